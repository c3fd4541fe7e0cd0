/*
 * Writes and reads values as differences from a base stream, with vectors and quaternions first
 * quantised to 16-bit codes. WriteValue and ReadValue mirror each other and take one value from
 * the base whether or not it changed, so both sides must handle the same fields in the same order
 * against equal bases. Vectors and quaternions are built from the 16-bit calls, while single bits
 * have their own path. m_changed gathers over the calls until ClearChanged.
 */
#include "core/net/bit_stream_delta.h"

#include <cmath>
#include <type_traits>

#include "core/kernel/logger.h"

namespace vk2::net {

namespace {

constexpr float kDequantizeStep = 2.0f / 65535.0f;

void LogFailure(const char* what)
{
    Log(LogLevel::FATAL, "BitStreamDelta", 0, "%s", what);
}

// Picks the stream call by type; whatever is neither one byte wide nor float goes out as 16 bits,
// so a wider type would need its own branch here and in Get.
template <typename T>
void Put(BitStream& stream, T value)
{
    if constexpr (sizeof(T) == 1)
        stream.WriteByte(value);
    else if constexpr (std::is_same_v<T, float>)
        stream.WriteFloat(value);
    else
        stream.WriteInt16(value);
}

template <typename T>
bool Get(BitStream& stream, T& value)
{
    if constexpr (sizeof(T) == 1)
        return stream.ReadByte(value);
    else if constexpr (std::is_same_v<T, float>)
        return stream.ReadFloat(value);
    else
        return stream.ReadInt16(value);
}

// Integers wrap at their width and Restore wraps back: 3 after 65535 is sent as 4, and 65535 + 4
// gives 3 again in 16 bits.
template <typename T>
T Difference(T value, T reference)
{
    if constexpr (std::is_same_v<T, float>)
        return value - reference;
    else
        return T(value - reference);
}

template <typename T>
T Restore(T reference, T difference)
{
    if constexpr (std::is_same_v<T, float>)
        return reference + difference;
    else
        return T(reference + difference);
}

}  // namespace

uint16_t QuantizeUnit(float c)
{
    float t = (c + 1.0f) * 0.5f;
    if (!(t >= 0.0f))  // also NaN
        t = 0.0f;
    // Adding a half rounds to the nearest code: 0 gives 32768, -1 gives 0. Values of 1 and above
    // are caught before the cast, which is undefined for a float outside the target's range.
    float scaled = t * 65535.0f + 0.5f;
    if (scaled >= 65535.0f)
        return 65535;
    return uint16_t(scaled);
}

QuantizedQuat QuantizeQuat(const Quat& q)
{
    QuantizedQuat out;
    out.x = QuantizeUnit(q.x);
    out.y = QuantizeUnit(q.y);
    out.z = QuantizeUnit(q.z);
    out.wNegative = q.w < 0.0f ? 1 : 0;
    return out;
}

Quat DequantizeQuat(const QuantizedQuat& q)
{
    Quat out;
    out.x = float(q.x) * kDequantizeStep - 1.0f;
    out.y = float(q.y) * kDequantizeStep - 1.0f;
    out.z = float(q.z) * kDequantizeStep - 1.0f;
    // Only the sign of w was kept, so its size follows from unit length. Rounded codes can push
    // the sum a little above 1, and the fabs keeps that from becoming NaN.
    out.w = std::sqrt(std::fabs(1.0f - (out.x * out.x + out.y * out.y + out.z * out.z)));
    if (q.wNegative)
        out.w = -out.w;
    return out;
}

QuantizedVector QuantizeVector(const Vec3& v)
{
    float magnitude = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Rounding the length up keeps the scaled components within -1 to 1. For (0, 0, 2.5) the
    // length is 3 and z becomes code 60074, which comes back as about 2.50002.
    float length = std::ceil(magnitude);
    if (!(length <= 32767.0f))  // above the range or not finite
        length = 32767.0f;
    float scale = length > 0.0f ? 1.0f / length : 0.0f;
    QuantizedVector out;
    out.length = uint16_t(length);
    out.x = QuantizeUnit(v.x * scale);
    out.y = QuantizeUnit(v.y * scale);
    out.z = QuantizeUnit(v.z * scale);
    return out;
}

Vec3 DequantizeVector(const QuantizedVector& v)
{
    float length = float(int16_t(v.length));
    return Vec3((float(v.x) * kDequantizeStep - 1.0f) * length, (float(v.y) * kDequantizeStep - 1.0f) * length,
                (float(v.z) * kDequantizeStep - 1.0f) * length);
}

template <typename T>
void BitStreamDelta::WriteValue(T value)
{
    // Has to come before value is replaced by the difference, as the new base holds full values.
    if (m_newBase)
        Put(*m_newBase, value);
    if (m_base) {
        T reference{};
        if (!Get(*m_base, reference)) {
            LogFailure("BitStreamDelta::OnWriteFailed()");
            return;
        }
        // Against a 16-bit base value of 100, 100 costs 1 bit and 103 costs 17: the change bit and
        // a 16-bit 3.
        if (value == reference) {
            if (m_out)
                m_out->Write0();
            return;
        }
        if (m_out)
            m_out->Write1();
        value = Difference(value, reference);
    }
    if (m_out)
        Put(*m_out, value);
    m_changed = true;
}

template <typename T>
bool BitStreamDelta::ReadValue(T& value)
{
    T result{};
    if (m_base) {
        T reference{};
        if (!Get(*m_base, reference)) {
            LogFailure("BitStreamDelta::OnReadFailed()");
            return false;
        }
        result = reference;
        if (m_in) {
            bool changed = m_in->ReadBit();
            // ReadBit returns false for a 0 bit and at the end of the data alike; only ReadOk
            // tells them apart.
            if (!m_in->ReadOk()) {
                LogFailure("BitStreamDelta::OnReadFailed()");
                return false;
            }
            if (changed) {
                T difference{};
                if (!Get(*m_in, difference)) {
                    LogFailure("BitStreamDelta::OnReadFailed()");
                    return false;
                }
                result = Restore(reference, difference);
                m_changed = true;
            }
        }
    } else {
        if (!m_in || !Get(*m_in, result))
            return false;
        m_changed = true;
    }
    if (m_newBase)
        Put(*m_newBase, result);
    value = result;
    return true;
}

void BitStreamDelta::WriteByte(uint8_t value)
{
    WriteValue(value);
}

void BitStreamDelta::WriteUInt16(uint16_t value)
{
    WriteValue(value);
}

void BitStreamDelta::WriteFloat(float value)
{
    WriteValue(value);
}

bool BitStreamDelta::ReadByte(uint8_t& value)
{
    return ReadValue(value);
}

bool BitStreamDelta::ReadUInt16(uint16_t& value)
{
    return ReadValue(value);
}

bool BitStreamDelta::ReadFloat(float& value)
{
    return ReadValue(value);
}

void BitStreamDelta::WriteBit(bool value)
{
    if (m_newBase)
        m_newBase->WriteBit(value);
    if (m_base) {
        bool reference = m_base->ReadBit();
        if (!m_base->ReadOk()) {
            LogFailure("BitStreamDelta::OnWriteFailed()");
            return;
        }
        // A change bit would cost as much as the value, so the bit itself is sent and the base
        // serves only to detect a change.
        if (m_out)
            m_out->WriteBit(value);
        if (value != reference)
            m_changed = true;
        return;
    }
    if (m_out)
        m_out->WriteBit(value);
    m_changed = true;
}

bool BitStreamDelta::ReadBit(bool& value)
{
    bool reference = false;
    if (m_base) {
        reference = m_base->ReadBit();
        if (!m_base->ReadOk()) {
            LogFailure("BitStreamDelta::OnReadFailed()");
            return false;
        }
    }
    if (!m_in)
        return false;
    bool bit = m_in->ReadBit();
    if (!m_in->ReadOk())
        return false;
    if (!m_base || bit != reference)
        m_changed = true;
    if (m_newBase)
        m_newBase->WriteBit(bit);
    value = bit;
    return true;
}

void BitStreamDelta::WriteVector(const Vec3& value)
{
    // Changes are judged on the codes, so with a base a move too small to alter one costs just
    // four 0 bits.
    QuantizedVector q = QuantizeVector(value);
    WriteUInt16(q.x);
    WriteUInt16(q.y);
    WriteUInt16(q.z);
    WriteUInt16(q.length);
}

bool BitStreamDelta::ReadVector(Vec3& value)
{
    QuantizedVector q;
    if (!ReadUInt16(q.x) || !ReadUInt16(q.y) || !ReadUInt16(q.z) || !ReadUInt16(q.length))
        return false;
    value = DequantizeVector(q);
    return true;
}

void BitStreamDelta::WriteQuat(const Quat& value)
{
    QuantizedQuat q = QuantizeQuat(value);
    WriteUInt16(q.x);
    WriteUInt16(q.y);
    WriteUInt16(q.z);
    // The sign goes as a plain bit, so against a base a quaternion takes 4 bits when unchanged and
    // 52 when everything differs.
    WriteBit(q.wNegative != 0);
}

bool BitStreamDelta::ReadQuat(Quat& value)
{
    QuantizedQuat q;
    bool negative = false;
    if (!ReadUInt16(q.x) || !ReadUInt16(q.y) || !ReadUInt16(q.z) || !ReadBit(negative))
        return false;
    q.wNegative = negative ? 1 : 0;
    value = DequantizeQuat(q);
    return true;
}

}  // namespace vk2::net
