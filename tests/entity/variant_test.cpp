// Variant values: storage, readers, text forms and building from text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entity/variant.h"
#include "support/log_capture.h"

namespace vk2::ai {
namespace {

// Drives a tagged value through its setters, reads it back as number, vector or text, and builds
// values from text with FromString. The tests often reuse one Variant across setters, so a step
// also shows that the earlier content was replaced. Str turns a null text into "(null)", so
// comparisons can tell a value without text from an empty one, and no std::string is built from a
// null pointer.
std::string Str(const char* s) { return s ? s : "(null)"; }

TEST(VariantTest, TextsShortAreInlineLongOnTheHeap) {
    Variant v;
    // Fifteen characters and the terminator fill 16 bytes and stay inline; one more character
    // makes 17 bytes, which is the block size checked below.
    v.SetString("123456789012345");
    EXPECT_FALSE(v.OwnsBlock());
    EXPECT_EQ(Str(v.ToString()), "123456789012345");
    v.SetString("1234567890123456");
    EXPECT_TRUE(v.OwnsBlock());
    EXPECT_EQ(v.BlockSize(), 17u);
    EXPECT_EQ(Str(v.ToString()), "1234567890123456");

    Variant copy(v);
    EXPECT_NE(copy.ToString(), v.ToString());  // a block of its own
    // Overwriting the source while the copy lives would expose a shared block.
    v.SetString("gone");
    EXPECT_EQ(Str(copy.ToString()), "1234567890123456");
    Variant& self = copy;
    // Self-assignment must keep the text, which would be lost if the block were released before
    // being read.
    copy = self;
    EXPECT_EQ(Str(copy.ToString()), "1234567890123456");
    v.SetString(nullptr);
    EXPECT_EQ(Str(v.ToString()), "");
}

TEST(VariantTest, NumberReaders) {
    struct Case {
        const char* text;
        int32_t asInt;
        uint32_t asUInt;
        float asFloat;
    };
    // The signed reader is decimal, the unsigned one honours prefixes: "0x10" gives 0 and 16,
    // "010" gives 10 and octal 8. The float reader takes no hex, and a negative text wraps when
    // read as unsigned.
    const Case cases[] = {
        {"12abc", 12, 12, 12.0f},
        {"0x10", 0, 16, 0.0f},
        {"010", 10, 8, 10.0f},
        {"-3.5", -3, static_cast<uint32_t>(-3), -3.5f},
        {"abc", 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Variant v;
        v.SetString(c.text);
        EXPECT_EQ(v.AsInt(), c.asInt) << c.text;
        EXPECT_EQ(v.AsUInt(), c.asUInt) << c.text;
        EXPECT_FLOAT_EQ(v.AsFloat(), c.asFloat) << c.text;
    }
    Variant f;
    f.SetFloat(-2.9f);
    EXPECT_EQ(f.AsInt(), -2);
    EXPECT_EQ(f.AsUInt(), static_cast<uint32_t>(-2));
    // Floats beyond the integer range saturate; NaN reads as 0.
    Variant huge;
    huge.SetString("1e39");  // beyond the float range: infinity
    f.SetFloat(huge.AsFloat());
    EXPECT_EQ(f.AsInt(), INT32_MAX);
    f.SetFloat(-1e30f);
    EXPECT_EQ(f.AsInt(), INT32_MIN);
    f.SetFloat(std::nanf(""));
    EXPECT_EQ(f.AsInt(), 0);
    EXPECT_EQ(f.AsUInt(), 0u);
    // Floats just above 2^32 are 512 apart, so this sum is exact. Unlike AsInt, AsUInt does not
    // saturate here.
    f.SetFloat(4294967296.0f + 65536.0f * 4);  // 2^32 + 2^18: the low 32 bits are taken
    EXPECT_EQ(f.AsUInt(), 262144u);
    Variant b;
    b.SetBool(true);
    EXPECT_EQ(b.AsInt(), 1);
    EXPECT_FLOAT_EQ(b.AsFloat(), 1.0f);
    Variant none;
    EXPECT_EQ(none.AsInt(), 0);
    EXPECT_EQ(none.ToString(), nullptr);
}

TEST(VariantTest, VectorsNeedTheExactTokenCount) {
    Variant v;
    // A wrong token count gives zeros, not a partly filled vector: x is 0 although the first token
    // is 1.
    v.SetString("1 2");
    EXPECT_EQ(v.AsVec3().x, 0.0f);
    EXPECT_EQ(v.AsVec2().y, 2.0f);
    EXPECT_EQ(v.AsPointI().x, 1);
    v.SetString("1\t2\n'3'");
    const Vec3 p = v.AsVec3();
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_EQ(v.AsVec4().x, 0.0f);
    v.SetQuaternion(Quat(0, 0, 0, 1));
    EXPECT_EQ(v.AsVec4().w, 1.0f);
    EXPECT_EQ(v.AsVec3().x, 0.0f);  // a quaternion is no vector3
}

TEST(VariantTest, TextForms) {
    Variant v;
    v.SetFloat(1.5f);
    EXPECT_EQ(Str(v.ToString()), "1.500000");
    v.SetQuaternion(Quat(0, 0, 0, 1));
    EXPECT_EQ(Str(v.ToString()), "0.000 0.000 0.000 1.000");
    v.SetVector3(Vec3(1, 2.5f, -3));
    EXPECT_EQ(Str(v.ToString()), "1.000 2.500 -3.000");
    // Read as signed, these bits would print as -1.
    v.SetUInt(0xFFFFFFFFu);
    EXPECT_EQ(Str(v.ToString()), "4294967295");
    v.SetInt(-7);
    EXPECT_EQ(Str(v.ToString()), "-7");
    v.SetNone();
    EXPECT_EQ(v.ToString(), nullptr);
}

TEST(VariantTest, FromString) {
    struct Case {
        const char* text;
        uint32_t type;
        bool ok;
        uint32_t resultType;
        const char* shown;
    };
    // A true result does not mean the text was meaningful: "yes" becomes false and two tokens
    // become a zero vector3. Empty text fails for a number but is a valid string. Integer points
    // truncate towards zero, so "1.7 -2.2" gives 1 -2.
    const Case cases[] = {
        {"1", VALUE_BOOL, true, VALUE_BOOL, "1"},
        {"yes", VALUE_BOOL, true, VALUE_BOOL, "0"},
        {"", VALUE_INT, false, VALUE_NONE, nullptr},
        {nullptr, VALUE_FLOAT, false, VALUE_NONE, nullptr},
        {"", VALUE_STRING, true, VALUE_STRING, ""},
        {"0x1F", VALUE_UINT, true, VALUE_UINT, "31"},
        {"2.5", VALUE_FLOAT, true, VALUE_FLOAT, "2.500000"},
        {"1 2", VALUE_VECTOR3, true, VALUE_VECTOR3, "0.000 0.000 0.000"},
        {"1 2", VALUE_POINTF, true, VALUE_POINTF, "1.000 2.000"},
        {"1.7 -2.2", VALUE_POINTI, true, VALUE_POINTI, "1 -2"},
        {"1 2 3 4", VALUE_BOUNDS, true, VALUE_BOUNDS, "1.000 2.000 3.000 4.000"},
        {"0 0 0 1", VALUE_QUATERNION, true, VALUE_QUATERNION, "0.000 0.000 0.000 1.000"},
        {"1", VALUE_INT_ARRAY, false, VALUE_NONE, nullptr},
        {"1", 99, false, VALUE_NONE, nullptr},
    };
    for (const Case& c : cases) {
        Variant v;
        // Starting from a heap text shows that a failed conversion resets the output to none
        // instead of leaving the old value.
        v.SetString("previous value, long enough for the heap");
        EXPECT_EQ(Variant::FromString(c.text, v, c.type), c.ok) << Str(c.text) << " " << c.type;
        EXPECT_EQ(v.Type(), c.resultType) << Str(c.text) << " " << c.type;
        EXPECT_EQ(Str(v.ToString()), Str(c.shown)) << Str(c.text) << " " << c.type;
    }
    test::LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    Variant v;
    v.SetInt(5);
    EXPECT_FALSE(Variant::FromString("7", v, VALUE_OBJ));
    EXPECT_EQ(v.Type(), VALUE_NONE);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Converting Variant to VALUE_OBJ is not supported"});
}

}  // namespace
}  // namespace vk2::ai
