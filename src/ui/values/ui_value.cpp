/*
 * Stores one typed value in four 32-bit words plus a tag, and converts, prints, scales and adds
 * such values. Numbers, vectors and object pointers lie directly in the words, as does text of up
 * to 16 bytes; longer text goes to a heap block whose pointer is kept in the words, marked by a
 * flag in the tag. Setters release the old content through Clear, so a value owns at most one
 * block. Conversions read the words by type and split vector text with the shared UI tokenizer.
 * The arithmetic builds on these conversions and returns new values.
 */
#include "ui/values/ui_value.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/kernel/heap.h"
#include "core/text/format_temp.h"
#include "core/text/text_parse.h"
#include "ui/locale/vk2_locale.h"
#include "ui/values/string_tokenizer.h"

namespace vk2 {

namespace {

// The position of a name is its UiValueType number, so the order must match the enum: "FLOAT" at
// index 2 is type 2.
constexpr const char* kTypeNames[] = {
    "INT",     "UINT",    "FLOAT",      "STRING",    "BOOL",        "BOUNDS",
    "POINTF",  "POINTI",  "VECTOR4",    "VECTOR3",   "VECTOR2",     "QUATERNION",
    "INT_ARRAY", "UINT_ARRAY", "FLOAT_ARRAY", "OBJ", "WSTRING",
};

// Truncation toward zero without undefined behaviour: NaN gives 0 and values
// outside the int range saturate.
int32_t TruncToInt(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

size_t WideLength(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// The tokens of a text when it splits into exactly n of them.
bool SplitInto(const char* text, int n) {
    if (!text) return false;
    StringTokenizer& t = GetUiTokenizer();
    // The tokens stay in the shared tokenizer, where the caller must read them before anything
    // splits another text.
    t.Tokenize(text);
    return t.Count() == n;
}

}  // namespace

StringTokenizer& GetUiTokenizer() {
    static StringTokenizer tokenizer(" \t\n\r");
    return tokenizer;
}

// The match is exact and case-sensitive: "INT" gives type 0, while "int", null and unknown names
// give kUiEmpty.
UiValueType UiValueTypeFromName(const char* name) {
    if (!name) return kUiEmpty;
    for (int i = 0; i < static_cast<int>(std::size(kTypeNames)); ++i)
        if (std::strcmp(kTypeNames[i], name) == 0) return static_cast<UiValueType>(i);
    return kUiEmpty;
}

const char* UiValueTypeName(int32_t type) {
    if (type < 0 || type >= static_cast<int32_t>(std::size(kTypeNames))) return nullptr;
    return kTypeNames[type];
}

// ---- Storage

UiValue::UiValue(UiValue&& other) noexcept {
    // Copies the words as they are, block pointer included. Zeroing the source then leaves one
    // owner, so the block is freed once.
    std::memcpy(m_words, other.m_words, sizeof(m_words));
    m_tag = other.m_tag;
    std::memset(other.m_words, 0, sizeof(other.m_words));
    other.m_tag = kUiEmpty;
}

UiValue& UiValue::operator=(UiValue&& other) noexcept {
    // Without this test a self-move would free its own block and end up empty.
    if (this != &other) {
        FreeBlock();
        std::memcpy(m_words, other.m_words, sizeof(m_words));
        m_tag = other.m_tag;
        std::memset(other.m_words, 0, sizeof(other.m_words));
        other.m_tag = kUiEmpty;
    }
    return *this;
}

// Keeps the type but drops the heap flag, so a freed STRING reads as an empty one. An inline value
// is not touched at all.
void UiValue::FreeBlock() {
    if (!IsHeap()) return;
    void* block = nullptr;
    std::memcpy(&block, m_words, sizeof(block));
    if (block) GlobalHeap().Free(block);
    std::memset(m_words, 0, sizeof(m_words));
    m_tag &= 0x7FFFFFFF;
}

// Zeroed words are the neutral content of the new type: 0, a null object, or text made of just its
// terminator. The block goes first, while the words still hold its pointer.
void UiValue::Clear(UiValueType type) {
    FreeBlock();
    std::memset(m_words, 0, sizeof(m_words));
    m_tag = type;
}

void UiValue::Assign(const UiValue& source) {
    // FreeBlock would otherwise destroy the text that is about to be copied.
    if (this == &source) return;
    FreeBlock();
    m_tag = source.m_tag;
    if (!source.IsHeap()) {
        std::memcpy(m_words, source.m_words, sizeof(m_words));
        return;
    }
    std::memset(m_words, 0, sizeof(m_words));
    // Word 3 holds the block's size in bytes, terminator included. The copy gets a block of its
    // own of that size, so the two values share nothing.
    const uint32_t bytes = source.m_words[3];
    m_words[3] = bytes;
    if (bytes != 0) {
        void* block = GlobalHeap().Alloc(bytes);
        std::memcpy(block, source.TextBytes(), bytes);
        std::memcpy(m_words, &block, sizeof(block));
    }
}

void UiValue::SetEmpty() { Clear(kUiEmpty); }
void UiValue::SetInt(int32_t v) {
    Clear(kUiInt);
    std::memcpy(&m_words[0], &v, 4);
}
void UiValue::SetUInt(uint32_t v) {
    Clear(kUiUInt);
    m_words[0] = v;
}
void UiValue::SetFloat(float v) { SetFloats(kUiFloat, 1, &v); }
void UiValue::SetBool(bool v) {
    Clear(kUiBool);
    m_words[0] = v ? 1 : 0;
}
void UiValue::SetBounds(float left, float top, float width, float height) {
    const float f[4] = {left, top, width, height};
    SetFloats(kUiBounds, 4, f);
}
void UiValue::SetPointF(float x, float y) {
    const float f[2] = {x, y};
    SetFloats(kUiPointF, 2, f);
}
void UiValue::SetPointI(int32_t x, int32_t y) {
    Clear(kUiPointI);
    std::memcpy(&m_words[0], &x, 4);
    std::memcpy(&m_words[1], &y, 4);
}
void UiValue::SetVector4(float x, float y, float z, float w) {
    const float f[4] = {x, y, z, w};
    SetFloats(kUiVector4, 4, f);
}
void UiValue::SetVector3(float x, float y, float z) {
    const float f[3] = {x, y, z};
    SetFloats(kUiVector3, 3, f);
}
void UiValue::SetVector2(float x, float y) {
    const float f[2] = {x, y};
    SetFloats(kUiVector2, 2, f);
}
void UiValue::SetQuaternion(float x, float y, float z, float w) {
    const float f[4] = {x, y, z, w};
    SetFloats(kUiQuaternion, 4, f);
}
// Keeps the bare pointer: the object is neither owned nor kept alive, and Clear does not delete
// it.
void UiValue::SetObj(vk2Unk* object) {
    Clear(kUiObj);
    std::memcpy(m_words, &object, sizeof(object));
}

// Clear runs before the copy, so f must not point into this value's own words; the setters above
// pass locals or parameters. Words beyond n stay 0.
void UiValue::SetFloats(UiValueType type, int n, const float* f) {
    Clear(type);
    std::memcpy(m_words, f, sizeof(float) * static_cast<size_t>(n));
}

// Stores text inline when it fits the 16 bytes of the words. "abc" needs 4 bytes and a
// 15-character string exactly 16, so both stay inline, while 16 characters need 17 and get a heap
// block. For WSTRING the limit is 7 units, as 2 * 7 + 2 = 16.
void UiValue::SetText(UiValueType type, const void* data, uint32_t bytes) {
    // bytes includes the terminator.
    if (bytes <= sizeof(m_words)) {
        uint32_t copy[4] = {0, 0, 0, 0};  // the text may be this value's own
        std::memcpy(copy, data, bytes);
        Clear(type);
        std::memcpy(m_words, copy, sizeof(copy));
        return;
    }
    // Allocated and filled before Clear, because data may lie in the block that Clear frees.
    void* block = GlobalHeap().Alloc(bytes);
    std::memcpy(block, data, bytes);
    Clear(type);
    std::memcpy(m_words, &block, sizeof(block));
    m_words[3] = bytes;
    // Set after Clear, which writes the plain type; the flag makes TextBytes and FreeBlock read
    // the words as a pointer.
    m_tag = static_cast<int32_t>(static_cast<uint32_t>(type) | kHeapFlag);
}

void UiValue::SetString(const char* text) {
    if (!text || !*text) {
        Clear(kUiString);
        return;
    }
    // Copy first: the text may be this value's own.
    const size_t n = std::strlen(text);
    SetText(kUiString, text, static_cast<uint32_t>(n + 1));
}

void UiValue::SetWString(const char16_t* text) {
    if (!text || !*text) {
        Clear(kUiWString);
        return;
    }
    const size_t n = WideLength(text);
    SetText(kUiWString, text, static_cast<uint32_t>(2 * n + 2));
}

const void* UiValue::TextBytes() const {
    // Inline text is returned as a pointer into the value itself, so it ends when the value is
    // changed, moved or destroyed.
    if (!IsHeap()) return m_words;
    const void* block = nullptr;
    std::memcpy(&block, m_words, sizeof(block));
    return block;
}

const char* UiValue::StringData() const {
    if (Type() != kUiString) return nullptr;
    const void* p = TextBytes();
    // The null check covers a heap tag without a block, which Assign leaves when the stored size
    // is 0.
    return p ? static_cast<const char*>(p) : "";
}

const char16_t* UiValue::WStringData() const {
    if (Type() != kUiWString) return nullptr;
    const void* p = TextBytes();
    return p ? static_cast<const char16_t*>(p) : u"";
}

vk2Unk* UiValue::GetObj() const {
    if (Type() != kUiObj) return nullptr;
    vk2Unk* object = nullptr;
    std::memcpy(&object, m_words, sizeof(object));
    return object;
}

float UiValue::FloatAt(int i) const {
    float f;
    std::memcpy(&f, &m_words[i], 4);
    return f;
}

const char* UiValue::SourceText() const {
    if (Type() == kUiString) return StringData();
    if (Type() == kUiWString) return Vk2Locale::ToMultiByte(kConvertLanguage, WStringData());
    return nullptr;
}

// ---- Conversions

int32_t UiValue::AsInt() const {
    switch (Type()) {
        case kUiInt:
        case kUiUInt:
        case kUiBool:
        case kUiObj:
            // The bits are taken as signed: UINT 4000000000 gives -294967296.
            return static_cast<int32_t>(m_words[0]);
        case kUiFloat:
            return TruncToInt(FloatAt(0));
        case kUiString:
        case kUiWString:
            return StrToInt(SourceText());
        default:
            return 0;
    }
}

bool UiValue::AsBool() const {
    switch (Type()) {
        case kUiInt:
        case kUiUInt:
        case kUiBool:
            return m_words[0] != 0;
        case kUiObj:
            // Tests the whole pointer, as word 0 alone holds just half of a 64-bit one.
            return GetObj() != nullptr;
        case kUiFloat:
            return FloatAt(0) != 0.0f;  // NaN compares unequal: true
        case kUiString:
        case kUiWString: {
            const char* s = SourceText();
            // Just these three texts count, in lower case: "TRUE" and "2" are false, although INT
            // 2 is true.
            return s && (std::strcmp(s, "1") == 0 || std::strcmp(s, "true") == 0 ||
                         std::strcmp(s, "yes") == 0);
        }
        default:
            return false;
    }
}

float UiValue::AsFloat() const {
    switch (Type()) {
        case kUiInt:
        case kUiUInt:
        case kUiBool:
        case kUiObj:
            return static_cast<float>(static_cast<int32_t>(m_words[0]));
        case kUiFloat:
            return FloatAt(0);
        case kUiString:
        case kUiWString:
            return StrToFloat(SourceText());
        default:
            return 0.0f;
    }
}

// Components are separated by spaces, where the text conversions split, so a printed vector can be
// read back to three decimals. VECTOR2 (1.5, 2) becomes "1.500 2.000", while FLOAT 1.5 prints six
// decimals. A STRING returns its own storage without formatting.
const char* UiValue::ToString() const {
    switch (Type()) {
        case kUiInt:
        case kUiBool:
            return FormatTemp("%d", static_cast<int32_t>(m_words[0]));
        case kUiObj:
            return FormatTemp("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(GetObj())));
        case kUiUInt:
            return FormatTemp("%u", m_words[0]);
        case kUiFloat:
            return FormatTemp("%f", static_cast<double>(FloatAt(0)));
        case kUiString:
            return StringData();
        case kUiBounds:
        case kUiVector4:
        case kUiQuaternion:
            return FormatTemp("%.3f %.3f %.3f %.3f", static_cast<double>(FloatAt(0)),
                              static_cast<double>(FloatAt(1)), static_cast<double>(FloatAt(2)),
                              static_cast<double>(FloatAt(3)));
        case kUiPointF:
        case kUiVector2:
            return FormatTemp("%.3f %.3f", static_cast<double>(FloatAt(0)),
                              static_cast<double>(FloatAt(1)));
        case kUiPointI:
            return FormatTemp("%d %d", static_cast<int32_t>(m_words[0]),
                              static_cast<int32_t>(m_words[1]));
        case kUiVector3:
            return FormatTemp("%.3f %.3f %.3f", static_cast<double>(FloatAt(0)),
                              static_cast<double>(FloatAt(1)), static_cast<double>(FloatAt(2)));
        case kUiWString:
            return SourceText();
        default:
            // The empty value, the array types and unknown tags have no text.
            return nullptr;
    }
}

const char16_t* UiValue::AsWideText() const {
    if (Type() == kUiWString) return WStringData();
    const char* text = ToString();
    return Vk2Locale::ToWide(kConvertLanguage, text);
}

// Fills in four floats or none: the text "1 2 3 4" gives 1, 2, 3, 4, but "1 2 3" has the wrong
// count and gives zeros. A VECTOR3 is not widened either.
std::array<float, 4> UiValue::AsVector4() const {
    std::array<float, 4> out{};
    switch (Type()) {
        case kUiBounds:
        case kUiVector4:
        case kUiQuaternion:
            for (int i = 0; i < 4; ++i) out[i] = FloatAt(i);
            break;
        case kUiString:
        case kUiWString:
            if (SplitInto(SourceText(), 4))
                for (int i = 0; i < 4; ++i) out[i] = StrToFloat(GetUiTokenizer().Token(i));
            break;
        default:
            break;
    }
    return out;
}

std::array<float, 3> UiValue::AsVector3() const {
    std::array<float, 3> out{};
    switch (Type()) {
        case kUiVector3:
            for (int i = 0; i < 3; ++i) out[i] = FloatAt(i);
            break;
        case kUiString:
        case kUiWString:
            if (SplitInto(SourceText(), 3))
                for (int i = 0; i < 3; ++i) out[i] = StrToFloat(GetUiTokenizer().Token(i));
            break;
        default:
            break;
    }
    return out;
}

std::array<float, 2> UiValue::AsVector2() const {
    std::array<float, 2> out{};
    switch (Type()) {
        case kUiPointF:
        case kUiVector2:
            out = {FloatAt(0), FloatAt(1)};
            break;
        case kUiPointI:
            out = {static_cast<float>(static_cast<int32_t>(m_words[0])),
                   static_cast<float>(static_cast<int32_t>(m_words[1]))};
            break;
        case kUiString:
        case kUiWString:
            if (SplitInto(SourceText(), 2))
                for (int i = 0; i < 2; ++i) out[i] = StrToFloat(GetUiTokenizer().Token(i));
            break;
        default:
            break;
    }
    return out;
}

// Float points are cut toward zero, so (2.9, -2.9) gives (2, -2). Text is parsed as integers,
// token by token.
std::array<int32_t, 2> UiValue::AsPointI() const {
    std::array<int32_t, 2> out{};
    switch (Type()) {
        case kUiPointI:
            out = {static_cast<int32_t>(m_words[0]), static_cast<int32_t>(m_words[1])};
            break;
        case kUiPointF:
        case kUiVector2:
            out = {TruncToInt(FloatAt(0)), TruncToInt(FloatAt(1))};
            break;
        case kUiString:
        case kUiWString:
            if (SplitInto(SourceText(), 2))
                for (int i = 0; i < 2; ++i) out[i] = StrToInt(GetUiTokenizer().Token(i));
            break;
        default:
            break;
    }
    return out;
}

// ---- Arithmetic
// Integers wrap modulo 2^32 instead of overflowing.

namespace {

// Keeps the low 32 bits: 2147483647 + 1, computed in 64 bits, comes back as -2147483648.
int32_t WrapInt(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

UiValue Scale(const UiValue& value, float factor) {
    UiValue r = UiValue::Empty();
    // Integer types use the factor cut to a whole number: INT 10 times 1.5 stays 10, while FLOAT
    // 10 gives 15, and a factor of 0.5 turns integers into 0.
    const int64_t k = TruncToInt(factor);
    switch (value.Type()) {
        case kUiInt:
            r.SetInt(WrapInt(int64_t{value.AsInt()} * k));
            break;
        case kUiUInt:
            // The largest UINT times the largest k is still below 2^63, so the signed product
            // cannot overflow before it is cut to 32 bits.
            r.SetUInt(static_cast<uint32_t>(int64_t{value.Word(0)} * k));
            break;
        case kUiPointI: {
            const auto p = value.AsPointI();
            r.SetPointI(WrapInt(int64_t{p[0]} * k), WrapInt(int64_t{p[1]} * k));
            break;
        }
        case kUiFloat:
            r.SetFloat(value.AsFloat() * factor);
            break;
        case kUiPointF: {
            const auto v = value.AsVector2();
            r.SetPointF(v[0] * factor, v[1] * factor);
            break;
        }
        case kUiVector2: {
            const auto v = value.AsVector2();
            r.SetVector2(v[0] * factor, v[1] * factor);
            break;
        }
        case kUiVector3: {
            const auto v = value.AsVector3();
            r.SetVector3(v[0] * factor, v[1] * factor, v[2] * factor);
            break;
        }
        case kUiQuaternion: {
            const auto v = value.AsVector4();
            r.SetQuaternion(v[0] * factor, v[1] * factor, v[2] * factor, v[3] * factor);
            break;
        }
        // BOOL, OBJ, text, BOUNDS, VECTOR4 and arrays are not scaled and give the empty value.
        default:
            break;
    }
    return r;
}

namespace {

// sign = +1 for Add, -1 for Subtract; b is converted to a's type.
UiValue Combine(const UiValue& a, const UiValue& b, int sign) {
    // The left operand sets the result type, so order matters: INT 5 plus FLOAT 2.7 is INT 7, but
    // FLOAT 2.7 plus INT 5 is FLOAT 7.7. An operand b with no conversion to that type counts as
    // zero.
    UiValue r = UiValue::Empty();
    const float s = static_cast<float>(sign);
    switch (a.Type()) {
        case kUiInt:
            r.SetInt(WrapInt(int64_t{a.AsInt()} + sign * int64_t{b.AsInt()}));
            break;
        case kUiUInt:
            // As unsigned, the sign -1 is 2^32 - 1, and multiplying by it negates modulo 2^32: 3
            // minus 5 gives 4294967294.
            r.SetUInt(static_cast<uint32_t>(a.AsInt()) +
                      static_cast<uint32_t>(sign) * static_cast<uint32_t>(b.AsInt()));
            break;
        case kUiFloat:
            r.SetFloat(a.AsFloat() + s * b.AsFloat());
            break;
        case kUiPointF:
        case kUiVector2: {
            const auto x = a.AsVector2(), y = b.AsVector2();
            if (a.Type() == kUiPointF)
                r.SetPointF(x[0] + s * y[0], x[1] + s * y[1]);
            else
                r.SetVector2(x[0] + s * y[0], x[1] + s * y[1]);
            break;
        }
        case kUiPointI: {
            const auto x = a.AsPointI(), y = b.AsPointI();
            r.SetPointI(WrapInt(int64_t{x[0]} + sign * int64_t{y[0]}),
                        WrapInt(int64_t{x[1]} + sign * int64_t{y[1]}));
            break;
        }
        case kUiVector3: {
            const auto x = a.AsVector3(), y = b.AsVector3();
            r.SetVector3(x[0] + s * y[0], x[1] + s * y[1], x[2] + s * y[2]);
            break;
        }
        case kUiQuaternion: {
            const auto x = a.AsVector4(), y = b.AsVector4();
            r.SetQuaternion(x[0] + s * y[0], x[1] + s * y[1], x[2] + s * y[2], x[3] + s * y[3]);
            break;
        }
        // As in Scale, a type without arithmetic gives the empty value, whatever b holds.
        default:
            break;
    }
    return r;
}

}  // namespace

UiValue Add(const UiValue& a, const UiValue& b) { return Combine(a, b, 1); }
UiValue Subtract(const UiValue& a, const UiValue& b) { return Combine(a, b, -1); }

}  // namespace vk2
