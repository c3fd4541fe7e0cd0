#pragma once
// Values coded against a base stream: an unchanged value costs one 0 bit, a
// changed one a 1 bit and its difference; without a base every value goes
// at full width. A new base, when given, receives every value at full width
// for a later round. Also the quantisers of unit quaternions (49 bits) and
// vectors (64 bits).
#include <cstdint>

#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "core/net/bit_stream.h"

namespace vk2::net {

struct QuantizedQuat {
    uint16_t x = 0, y = 0, z = 0;
    uint8_t wNegative = 0;
};

struct QuantizedVector {
    uint16_t x = 0, y = 0, z = 0;
    uint16_t length = 0;
};

// One component in -1..1 to 0..65535 (NaN gives 0).
uint16_t QuantizeUnit(float c);
QuantizedQuat QuantizeQuat(const Quat& q);
Quat DequantizeQuat(const QuantizedQuat& q);
// The length is the magnitude rounded up, at most 32767 (also for a
// magnitude that is not finite).
QuantizedVector QuantizeVector(const Vec3& v);
Vec3 DequantizeVector(const QuantizedVector& v);

class BitStreamDelta {
public:
    // Any stream may be absent. With no base and in = out the delta is the
    // plain form: every value at full width, no change bits.
    BitStreamDelta(BitStream* base, BitStream* newBase, BitStream* out, BitStream* in)
        : m_base(base), m_newBase(newBase), m_out(out), m_in(in)
    {
    }

    void WriteByte(uint8_t value);
    void WriteUInt16(uint16_t value);
    void WriteFloat(float value);
    void WriteBit(bool value);
    void WriteVector(const Vec3& value);
    void WriteQuat(const Quat& value);

    // False when the value was given up (a base or in stream ran out).
    bool ReadByte(uint8_t& value);
    bool ReadUInt16(uint16_t& value);
    bool ReadFloat(float& value);
    bool ReadBit(bool& value);
    bool ReadVector(Vec3& value);
    bool ReadQuat(Quat& value);

    bool Changed() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

private:
    template <typename T>
    void WriteValue(T value);
    template <typename T>
    bool ReadValue(T& value);

    BitStream* m_base;
    BitStream* m_newBase;
    BitStream* m_out;
    BitStream* m_in;
    bool m_changed = false;
};

}  // namespace vk2::net
