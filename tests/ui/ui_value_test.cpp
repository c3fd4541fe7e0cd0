// UI values: inline and heap storage, conversions between the types, text
// forms and parsing, arithmetic and the type names.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ui/locale/vk2_locale.h"
#include "ui/values/ui_value.h"

namespace vk2 {
namespace {

// Shorthand for building a text value inside an expression.
UiValue Str(const char* s) {
    UiValue v;
    v.SetString(s);
    return v;
}
UiValue Flt(float f) {
    UiValue v;
    v.SetFloat(f);
    return v;
}

TEST(UiValueTest, TextsInlineAndOnTheHeap) {
    UiValue v;
    EXPECT_EQ(v.Type(), kUiInt);
    v.SetString("123456789012345");  // 15 characters
    // A text is inline while it fits 16 bytes with its terminator, so 15 characters are the limit.
    // A negative tag marks a heap text, while Type() still reports the plain type.
    EXPECT_GE(v.Tag(), 0);
    EXPECT_STREQ(v.StringData(), "123456789012345");
    v.SetString("1234567890123456");  // 16
    EXPECT_LT(v.Tag(), 0);
    EXPECT_EQ(v.Type(), kUiString);
    // For a heap text, word 3 holds the size in bytes with the terminator: 16 + 1 = 17.
    EXPECT_EQ(v.Word(3), 17u);
    EXPECT_EQ(v.Word(2), 0u);
    EXPECT_STREQ(v.ToString(), "1234567890123456");

    // Wide characters take two bytes each. Seven and a terminator fill the 16 bytes exactly; eight
    // need 18 and go to the heap.
    v.SetWString(u"1234567");
    EXPECT_GE(v.Tag(), 0);
    EXPECT_EQ(std::u16string(v.WStringData()), u"1234567");
    v.SetWString(u"12345678");
    EXPECT_LT(v.Tag(), 0);
    EXPECT_EQ(v.Word(3), 18u);
    EXPECT_EQ(std::u16string(v.AsWideText()), u"12345678");

    // A setter replaces a heap text completely.
    v.SetInt(7);
    EXPECT_EQ(v.Tag(), kUiInt);
    EXPECT_EQ(v.Word(3), 0u);

    // A null pointer is stored as an empty text, so ToString gives "" here and not the null that
    // an empty value gives.
    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
        v.SetString(empty);
        EXPECT_EQ(v.Tag(), kUiString);
        ASSERT_NE(v.ToString(), nullptr);
        EXPECT_STREQ(v.ToString(), "");
    }
    // A value set from its own text.
    v.SetString("a long text that lives on the heap");
    // The source lies in the very block being replaced, so the setter must not release it before
    // the text is copied. The inline case below overlaps too: the text moves down by one byte.
    v.SetString(v.StringData());
    EXPECT_STREQ(v.StringData(), "a long text that lives on the heap");
    v.SetString("short");
    v.SetString(v.StringData() + 1);
    EXPECT_STREQ(v.StringData(), "hort");
}

TEST(UiValueTest, CopiesOwnTheirBlocks) {
    UiValue v = Str("a text longer than fifteen");
    // Self-assignment must not free the block it is about to read.
    v.Assign(v);
    EXPECT_STREQ(v.StringData(), "a text longer than fifteen");

    auto* first = new UiValue(v);
    UiValue copy;
    copy.Assign(*first);
    EXPECT_NE(copy.StringData(), first->StringData());
    // Deleting the source shows that the copy has a block of its own; a shared one would be
    // dangling here and freed twice later.
    delete first;
    EXPECT_STREQ(copy.StringData(), "a text longer than fifteen");

    UiValue moved(std::move(copy));
    EXPECT_STREQ(moved.StringData(), "a text longer than fifteen");
    // The source is left empty by the move, so the block has a single owner.
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(UiValueTest, NumbersAndTruth) {
    UiValue u;
    u.SetUInt(0x80000000u);
    UiValue b;
    b.SetBool(true);
    UiValue bounds;
    bounds.SetBounds(1, 2, 3, 4);

    // Conversion to an integer cuts towards zero, turns NaN into 0 and clamps values that are too
    // large.
    EXPECT_EQ(Flt(-2.7f).AsInt(), -2);
    EXPECT_EQ(Flt(std::numeric_limits<float>::quiet_NaN()).AsInt(), 0);
    EXPECT_EQ(Flt(1e20f).AsInt(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Str("  42abc").AsInt(), 42);
    EXPECT_EQ(bounds.AsInt(), 0);
    // Both parsers stop at trailing letters, but the float parser does not skip a leading space as
    // the integer parser does.
    EXPECT_FLOAT_EQ(Str("1.5abc").AsFloat(), 1.5f);
    EXPECT_FLOAT_EQ(Str(" 1.5abc").AsFloat(), 0.0f);
    // An unsigned value passes through the signed integer on its way to float, so 0x80000000 turns
    // negative.
    EXPECT_FLOAT_EQ(u.AsFloat(), -2147483648.0f);
    EXPECT_FLOAT_EQ(b.AsFloat(), 1.0f);

    struct Case {
        UiValue value;
        bool expected;
    };
    // Texts are compared exactly and with case, so "Yes" is false. NaN is true because it is not
    // equal to zero, while negative zero is equal to it. Bounds and empty values count as false.
    const Case truth[] = {
        {Str("yes"), true},  {Str("true"), true},   {Str("1"), true},
        {Str("Yes"), false}, {Str("TRUE"), false},  {Str("0"), false},
        {Str(""), false},    {Flt(0.0f), false},    {Flt(-0.0f), false},
        {Flt(std::numeric_limits<float>::quiet_NaN()), true},
        {b, true},           {bounds, false},       {UiValue::Empty(), false},
    };
    for (const Case& c : truth) EXPECT_EQ(c.value.AsBool(), c.expected) << c.value.ToString();

    UiValue w;
    // Wide texts follow the same rules as narrow ones for truth and numbers.
    w.SetWString(u"yes");
    EXPECT_TRUE(w.AsBool());
    w.SetWString(u" 17 ");
    EXPECT_EQ(w.AsInt(), 17);
}

TEST(UiValueTest, ObjectsKeepTheWholePointer) {
    // A pointer whose low word is zero still counts as an object.
    auto* fake = reinterpret_cast<vk2Unk*>(uintptr_t{0x700000000000});
    UiValue v;
    // The address leads to no object, so neither the setter nor the reads may follow it. AsInt
    // gives 0 here, which is why AsBool cannot be built on it.
    v.SetObj(fake);
    EXPECT_EQ(v.GetObj(), fake);
    EXPECT_TRUE(v.AsBool());
    EXPECT_EQ(v.AsInt(), 0);
    EXPECT_STREQ(v.ToString(), "123145302310912");
    v.SetObj(nullptr);
    EXPECT_FALSE(v.AsBool());
}

TEST(UiValueTest, TextForms) {
    UiValue v;
    struct Case {
        void (*set)(UiValue&);
        const char* text;
    };
    const Case cases[] = {
        {[](UiValue& x) { x.SetVector3(1, 2, 3); }, "1.000 2.000 3.000"},
        {[](UiValue& x) { x.SetFloat(0.5f); }, "0.500000"},
        {[](UiValue& x) { x.SetBool(true); }, "1"},
        {[](UiValue& x) { x.SetInt(-5); }, "-5"},
        {[](UiValue& x) { x.SetUInt(4294967295u); }, "4294967295"},
        {[](UiValue& x) { x.SetPointI(3, -4); }, "3 -4"},
        {[](UiValue& x) { x.SetPointF(0.5f, 1); }, "0.500 1.000"},
        {[](UiValue& x) { x.SetQuaternion(1, 2, 3, 4); }, "1.000 2.000 3.000 4.000"},
    };
    // One value is reused for all cases, so each setter also has to replace a value of another
    // type. A single float prints six decimals, the parts of a vector three.
    for (const Case& c : cases) {
        c.set(v);
        EXPECT_STREQ(v.ToString(), c.text);
    }
    // An empty value has no narrow text at all, yet its wide text is a readable empty string.
    EXPECT_EQ(UiValue::Empty().ToString(), nullptr);
    EXPECT_EQ(std::u16string(UiValue::Empty().AsWideText()), u"");
    v.SetInt(42);
    EXPECT_EQ(std::u16string(v.AsWideText()), u"42");
}

TEST(UiValueTest, VectorsFromTexts) {
    // Spaces, tabs and line breaks separate the numbers, and quotes around a number are dropped.
    EXPECT_EQ(Str("1\t2\n3").AsVector3(), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(Str("'1' \"2\" 3").AsVector3(), (std::array<float, 3>{1, 2, 3}));
    // Too few numbers give all zeros and not the part that could be read.
    EXPECT_EQ(Str("1 2").AsVector3(), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(Str("1 2 3 4").AsVector4(), (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(Str("7 -8").AsPointI(), (std::array<int32_t, 2>{7, -8}));
    UiValue v;
    v.SetVector3(1, 2, 3);
    // A three-part vector is not padded to four. Two-part values do convert between integer and
    // float, cutting towards zero: -1.5 becomes -1.
    EXPECT_EQ(v.AsVector4(), (std::array<float, 4>{0, 0, 0, 0}));
    v.SetPointI(3, 4);
    EXPECT_EQ(v.AsVector2(), (std::array<float, 2>{3, 4}));
    v.SetPointF(-1.5f, 2.9f);
    EXPECT_EQ(v.AsPointI(), (std::array<int32_t, 2>{-1, 2}));
}

TEST(UiValueTest, Arithmetic) {
    UiValue i;
    i.SetInt(10);
    EXPECT_EQ(Scale(i, 0.5f).Type(), kUiInt);
    // For an integer the factor is cut to a whole number before multiplying: 0.5 becomes 0, and
    // 2.9 becomes 2, which gives 20 and not 29.
    EXPECT_EQ(Scale(i, 0.5f).AsInt(), 0);
    EXPECT_EQ(Scale(i, 2.9f).AsInt(), 20);
    UiValue v2;
    v2.SetVector2(2, 4);
    EXPECT_EQ(Scale(v2, 0.5f).AsVector2(), (std::array<float, 2>{1, 2}));
    UiValue bounds;
    bounds.SetBounds(1, 2, 3, 4);
    // Types without arithmetic give an empty value, so a caller has to check the result.
    EXPECT_TRUE(Scale(bounds, 2).IsEmpty());
    EXPECT_TRUE(Scale(Str("x"), 2).IsEmpty());

    UiValue three;
    three.SetInt(3);
    // The result has the type of the left operand, so 3 plus 2.7 remains an integer.
    const UiValue sum = Add(three, Flt(2.7f));
    EXPECT_EQ(sum.Type(), kUiInt);
    EXPECT_EQ(sum.AsInt(), 5);

    UiValue q1, q2;
    q1.SetQuaternion(1, 2, 3, 4);
    q2.SetQuaternion(1, 1, 1, 1);
    const UiValue d = Subtract(q1, q2);
    EXPECT_EQ(d.Type(), kUiQuaternion);
    EXPECT_EQ(d.AsVector4(), (std::array<float, 4>{0, 1, 2, 3}));

    UiValue one, two;
    one.SetUInt(1);
    two.SetUInt(2);
    // Unsigned subtraction wraps: 1 - 2 gives the largest 32-bit value, and the type stays
    // unsigned.
    const UiValue wrap = Subtract(one, two);
    EXPECT_EQ(wrap.Type(), kUiUInt);
    EXPECT_EQ(wrap.Word(0), 4294967295u);
    EXPECT_TRUE(Add(bounds, bounds).IsEmpty());

    // An integer track stays at b until t reaches 1.
    UiValue a, b;
    a.SetInt(10);
    b.SetInt(4);
    // The difference is 6. A factor of 0.99 is cut to 0, giving 4 + 0; a factor of 1 gives 4 + 6 =
    // 10.
    EXPECT_EQ(Add(b, Scale(Subtract(a, b), 0.99f)).AsInt(), 4);
    EXPECT_EQ(Add(b, Scale(Subtract(a, b), 1.0f)).AsInt(), 10);
}

TEST(UiValueTest, TypeNamesAndOtherTags) {
    EXPECT_EQ(UiValueTypeFromName("QUATERNION"), 11);
    // Names are matched with case. An unknown or null name gives 17, which must be ruled out
    // before the result is used as a type.
    EXPECT_EQ(UiValueTypeFromName("quaternion"), 17);
    EXPECT_EQ(UiValueTypeFromName("WSTRING"), 16);
    EXPECT_EQ(UiValueTypeFromName(nullptr), 17);
    EXPECT_STREQ(UiValueTypeName(kUiObj), "OBJ");
    EXPECT_EQ(UiValueTypeName(kUiEmpty), nullptr);
    const UiValue e = UiValue::Empty();
    EXPECT_EQ(e.AsInt(), 0);
    EXPECT_FALSE(e.AsBool());
    EXPECT_EQ(e.AsFloat(), 0.0f);
    EXPECT_EQ(e.AsVector3(), (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace vk2
