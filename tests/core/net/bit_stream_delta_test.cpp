// Delta coding against a base stream and the quantisers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/kernel/logger.h"
#include "core/net/bit_stream_delta.h"

namespace vk2::net {
namespace {

// Stores each message and its level at the same index in two vectors, so a test can check them as
// pairs. The text is copied into a string and does not depend on the caller's buffer.
struct CaptureSink : LogSink {
    std::vector<std::string> lines;
    std::vector<uint32_t> levels;
    void Write(uint32_t level, const char*, int, const char* message) override
    {
        lines.emplace_back(message);
        levels.push_back(level);
    }
};

TEST(BitStreamDelta, UnchangedValueIsOneBitChangedOneIsItsDifference)
{
    for (uint8_t value : {uint8_t(5), uint8_t(7)}) {
        BitStream base, next, out;
        base.WriteByte(5);
        // The constructor takes the old base, the new base, the delta output and the delta input,
        // in that order. A null stream is one this pass does not use.
        BitStreamDelta writer(&base, &next, &out, nullptr);
        writer.WriteByte(value);
        if (value == 5) {
            EXPECT_EQ(out.BitsUsed(), 1);
            EXPECT_EQ(out.Data()[0] & 1, 0);
            EXPECT_FALSE(writer.Changed());
        } else {
            // One change bit plus the eight bits of the difference.
            EXPECT_EQ(out.BitsUsed(), 9);
            EXPECT_EQ(out.Data()[0] & 1, 1);
            // The difference starts at bit 1, so its top bit falls into the second byte. For 7
            // against 5 it is 2: the first byte holds binary 101, and shifting out the change bit
            // leaves 2.
            EXPECT_EQ((out.Data()[0] >> 1) | ((out.Data()[1] & 1) << 7), 2);
            EXPECT_TRUE(writer.Changed());
        }
        EXPECT_EQ(next.BitsUsed(), 8);  // the new base has it at full width
        // Writing a delta also reads the base, so the base must be rewound before the reader can
        // compare against the same value.
        base.SetReadPosition(0);
        BitStream again;
        BitStreamDelta reader(&base, &again, nullptr, &out);
        uint8_t read = 0;
        ASSERT_TRUE(reader.ReadByte(read));
        EXPECT_EQ(read, value);
        EXPECT_EQ(reader.Changed(), value != 5);
        // The reader rebuilds the full-width value in its own new base, which keeps both ends
        // ready for the next delta.
        EXPECT_EQ(again.Data()[0], value);
    }
}

TEST(BitStreamDelta, AllWidthsRoundTripAgainstABase)
{
    BitStream base;
    // With no base the values go out in full, which makes this stream usable as the base for the
    // second pass.
    BitStreamDelta first(nullptr, nullptr, &base, nullptr);
    first.WriteByte(200);
    first.WriteUInt16(65000);
    first.WriteFloat(1.5f);
    first.WriteBit(true);
    first.WriteVector(Vec3(3, 4, 0));
    first.WriteQuat(Quat(0, 0, 0, 1));

    BitStream out;
    BitStreamDelta writer(&base, nullptr, &out, nullptr);
    // The difference sent is 66, since 10 - 200 = -190 and -190 + 256 = 66. The reader gets 200 +
    // 66 = 266, which is 10 in a byte.
    writer.WriteByte(10);        // wraps: 10 - 200 mod 256
    writer.WriteUInt16(65000);   // same
    writer.WriteFloat(-2.25f);
    writer.WriteBit(false);
    writer.WriteVector(Vec3(3, 4, 0));
    writer.WriteQuat(Quat(0, 0, 0, -1));

    base.SetReadPosition(0);
    BitStreamDelta reader(&base, nullptr, nullptr, &out);
    uint8_t b;
    uint16_t w;
    float f;
    bool bit;
    Vec3 v;
    Quat q;
    // Reads must follow the order and types of the writes, because the stream holds only change
    // bits and differences and nothing that identifies a field.
    ASSERT_TRUE(reader.ReadByte(b) && reader.ReadUInt16(w) && reader.ReadFloat(f) && reader.ReadBit(bit) &&
                reader.ReadVector(v) && reader.ReadQuat(q));
    EXPECT_EQ(b, 10);
    EXPECT_EQ(w, 65000);
    EXPECT_EQ(f, -2.25f);
    EXPECT_FALSE(bit);
    // Components are stored as 16-bit fractions of the length, here 5. One step is 2 * 5 / 65535,
    // about 0.00015, and that is the error allowed.
    EXPECT_NEAR(v.x, 3.0f, 2 * 5.0f / 65535);
    EXPECT_NEAR(v.y, 4.0f, 2 * 5.0f / 65535);
    // The sign of w has its own bit, so a negated quaternion keeps its sign even though it stands
    // for the same rotation.
    EXPECT_LT(q.w, 0.0f);
    EXPECT_TRUE(reader.Changed());
    EXPECT_EQ(out.BitsLeft(), 0);
}

TEST(BitStreamDelta, EmptyBaseLogsAndWritesNothingAndTruncatedInputFails)
{
    CaptureSink sink;
    // The sink lives on this test's stack, so it has to be removed from the logger before the test
    // returns.
    GetLogger()->AddSink(&sink, uint32_t(LogLevel::FATAL));
    BitStream base, out;
    BitStreamDelta writer(&base, nullptr, &out, nullptr);
    // The base has no byte to compare with, so the write is dropped whole: not even a change bit
    // goes out.
    writer.WriteByte(1);
    EXPECT_EQ(out.BitsUsed(), 0);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "BitStreamDelta::OnWriteFailed()");
    EXPECT_EQ(sink.levels[0], uint32_t(LogLevel::FATAL));

    // A change bit announcing a difference that is not there.
    BitStream full, cut;
    full.WriteInt16(1);
    cut.Write1();
    BitStreamDelta reader(&full, nullptr, nullptr, &cut);
    uint16_t value = 77;
    EXPECT_FALSE(reader.ReadUInt16(value));
    // A failed read leaves the caller's variable as it was.
    EXPECT_EQ(value, 77);
    EXPECT_EQ(sink.lines.back(), "BitStreamDelta::OnReadFailed()");
    // Without a base a short read fails quietly.
    size_t logged = sink.lines.size();
    BitStream empty;
    BitStreamDelta plain(nullptr, nullptr, nullptr, &empty);
    EXPECT_FALSE(plain.ReadFloat(*reinterpret_cast<float*>(&value)));
    EXPECT_EQ(sink.lines.size(), logged);
    GetLogger()->RemoveSink(&sink);
}

TEST(Quantizers, TheEdgeValues)
{
    // Components are divided by the rounded length, then mapped from -1..1 to 0..65535. For -1.5
    // the length becomes 2, the fraction is -0.75, and 0.125 * 65535 rounds to 8192. The length is
    // capped at 32767, so 40000 yields a fraction above 1 that clamps to 65535. A NaN component
    // becomes 0 with the capped length.
    struct VectorCase {
        Vec3 in;
        uint16_t x, y, z, length;
    } vectors[] = {
        {Vec3(3, 4, 0), 52428, 58982, 32768, 5},
        {Vec3(-1.5f, 0, 0), 8192, 32768, 32768, 2},
        {Vec3(0, 0, 0), 32768, 32768, 32768, 0},
        {Vec3(40000, 0, 0), 65535, 32768, 32768, 32767},
        {Vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0), 0, 32768, 32768, 32767},
        {Vec3(std::numeric_limits<float>::infinity(), 0, 0), 65535, 32768, 32768, 32767},
    };
    for (const auto& c : vectors) {
        QuantizedVector q = QuantizeVector(c.in);
        EXPECT_EQ(q.x, c.x) << c.in.x;
        EXPECT_EQ(q.y, c.y) << c.in.x;
        EXPECT_EQ(q.z, c.z) << c.in.x;
        EXPECT_EQ(q.length, c.length) << c.in.x;
    }
    QuantizedQuat identity = QuantizeQuat(Quat(0, 0, 0, 1));
    // Zero maps to 32767.5, which no code can hold, so it rounds up to 32768 and decodes slightly
    // above zero, at 2^-16 in float precision.
    EXPECT_EQ(identity.x, 32768);
    EXPECT_EQ(identity.y, 32768);
    EXPECT_EQ(identity.z, 32768);
    EXPECT_EQ(identity.wNegative, 0);
    Quat back = DequantizeQuat(identity);
    EXPECT_EQ(back.x, 1.52587890625e-05f);
    EXPECT_EQ(back.y, 1.52587890625e-05f);
    EXPECT_EQ(back.z, 1.52587890625e-05f);
    // The size of w is not sent. It is rebuilt from the unit length of the quaternion, so the
    // small errors in x, y and z lower it a little.
    EXPECT_FLOAT_EQ(back.w, std::sqrt(1.0f - 3 * back.x * back.x));
    EXPECT_EQ(QuantizeUnit(1.0f), 65535);
    EXPECT_EQ(QuantizeUnit(-1.0f), 0);
    // NaN shares code 0 with -1 and anything below it, so the receiver cannot tell them apart.
    EXPECT_EQ(QuantizeUnit(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(QuantizeUnit(-5.0f), 0);
    EXPECT_EQ(QuantizeUnit(5.0f), 65535);
}

}  // namespace
}  // namespace vk2::net
