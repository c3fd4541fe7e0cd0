/*
 * Keeps a typed value in four 32-bit words and converts it on request to integers, floats, small
 * vectors or text. The setters release the old payload through Clear, then write the type and the
 * words, so a value can change type at will. The readers switch on the type, parse a stored text
 * anew at each read, and give a zero or default result where there is no conversion. FromString
 * builds a typed value by reading a temporary text value back through those readers. Split and
 * ToString share static buffers between all values, so their results are short-lived and must not
 * be used from several threads at once.
 */
#include "entity/variant.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/text/format_temp.h"
#include "core/text/text_parse.h"
#include "core/text/tokenizer.h"

namespace vk2::ai {
namespace {

// Truncation toward zero that stays defined for every float: NaN gives 0,
// values beyond the range saturate.
int32_t FloatToInt32(float f) {
    // NaN fails both range tests below, and casting it to an integer is undefined, so it has to be
    // caught first.
    if (std::isnan(f)) return 0;
    // INT32_MAX has no exact float form, so the limit is 2^31 itself: 2147483520, the largest
    // float below it, still takes the cast.
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Goes through a signed 64-bit integer and keeps the low 32 bits, so values wrap instead of
// saturating at the 32-bit limits: -1.0 gives 4294967295 and 4294967296.0 gives 0.
uint32_t FloatToUInt32(float f) {
    if (std::isnan(f)) return 0;
    int64_t v;
    if (f >= 9223372036854775808.0f) v = INT64_MAX;
    else if (f <= -9223372036854775808.0f) v = INT64_MIN;
    else v = static_cast<int64_t>(f);
    return static_cast<uint32_t>(v);
}

// Payload words hold floats as raw bits, not as converted numbers. memcpy moves the bits without
// breaking the aliasing rules; FloatAsWord is the inverse.
float WordAsFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

uint32_t FloatAsWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

using SpaceTokenizer = Tokenizer<2048, 128>;

// The text split at space, tab, line feed and carriage return.
SpaceTokenizer& Split(const char* text) {
    // One static tokenizer serves all calls, so the tokens must be used before the next Split.
    static SpaceTokenizer tokenizer(" \t\n\r");
    tokenizer.Tokenize(text ? text : "");
    return tokenizer;
}

// Reads element i of an array payload as a float or an integer.
float ArrayFloat(uint32_t type, const void* data, uint32_t i) {
    // Elements are 32 bits wide whatever their type, so the word is fetched first and then read by
    // type: 0xFFFFFFFF is -1 in an int array and about 4.29e9 in a uint array. Callers check i
    // against the count beforehand.
    const uint32_t w = static_cast<const uint32_t*>(data)[i];
    switch (type) {
    case VALUE_INT_ARRAY: return static_cast<float>(static_cast<int32_t>(w));
    case VALUE_UINT_ARRAY: return static_cast<float>(w);
    default: return WordAsFloat(w);
    }
}

int32_t ArrayInt(uint32_t type, const void* data, uint32_t i) {
    const uint32_t w = static_cast<const uint32_t*>(data)[i];
    if (type == VALUE_FLOAT_ARRAY) return FloatToInt32(WordAsFloat(w));
    return static_cast<int32_t>(w);
}

// Each ToString call empties this buffer first, even a call on a number, so an array text must be
// copied before ToString runs again on any value.
char g_arrayText[1024];

}  // namespace

// Dropping the heap bit with the pointer lets a second call, or the destructor, find nothing left
// to delete. The type stays: a freed text is still VALUE_STRING and reads as empty.
void Variant::Free() {
    if (OwnsBlock()) {
        void* block;
        std::memcpy(&block, m_words, sizeof(block));
        ::operator delete(block);
    }
    std::memset(m_words, 0, sizeof(m_words));
    m_type &= ~kHeapBit;
}

// The setters call this before they write the type; overwriting m_type first would lose the heap
// bit and leak the block.
void Variant::Clear() {
    Free();
    std::memset(m_words, 0, sizeof(m_words));
}

void Variant::Assign(const Variant& other) {
    // Without this test Clear would free the block that is about to be copied.
    if (&other == this) return;
    Clear();
    // The heap bit comes along with the type, so the empty case below has to take it off again, as
    // no block is made there.
    m_type = other.m_type;
    if (other.OwnsBlock()) {
        const uint32_t size = other.m_words[3];
        m_words[3] = size;
        if (size) {
            // Word 3 counts differently by type: 17 means 17 bytes for a text but 68 bytes for an
            // array.
            const size_t bytes = Type() == VALUE_STRING ? size : size * 4u;
            void* block = ::operator new(bytes);
            const void* source;
            std::memcpy(&source, other.m_words, sizeof(source));
            std::memcpy(block, source, bytes);
            std::memcpy(m_words, &block, sizeof(block));
        } else {
            m_type &= ~kHeapBit;
        }
    } else {
        // This covers inline texts too, whose characters lie in these same words.
        std::memcpy(m_words, other.m_words, sizeof(m_words));
    }
}

void Variant::SetInt(int32_t v) {
    Clear();
    m_type = VALUE_INT;
    m_words[0] = static_cast<uint32_t>(v);
}

void Variant::SetUInt(uint32_t v) {
    Clear();
    m_type = VALUE_UINT;
    m_words[0] = v;
}

void Variant::SetFloat(float v) {
    Clear();
    m_type = VALUE_FLOAT;
    m_words[0] = FloatAsWord(v);
}

void Variant::SetBool(bool v) {
    Clear();
    m_type = VALUE_BOOL;
    m_words[0] = v ? 1u : 0u;
}

// Up to 15 characters go into the words; 16 characters make a 17-byte block with 17 in word 3.
// Null gives an empty text. The text must not lie in this value's own storage, which Clear wipes
// before the copy.
void Variant::SetString(const char* text) {
    Clear();
    m_type = VALUE_STRING;
    const size_t n = text ? std::strlen(text) : 0;
    if (n < static_cast<size_t>(kInlineText)) {
        // No zero is written here: Clear has zeroed all 16 bytes and at most 15 are filled, so the
        // text stays terminated.
        if (n) std::memcpy(m_words, text, n);
        return;
    }
    char* block = static_cast<char*>(::operator new(n + 1));
    std::memcpy(block, text, n + 1);
    std::memcpy(m_words, &block, sizeof(block));
    m_words[3] = static_cast<uint32_t>(n + 1);
    m_type |= kHeapBit;
}

// n must not exceed 4, the number of payload words; words past n stay zero from Clear.
void Variant::SetFloats(VariantType type, const float* v, int n) {
    Clear();
    m_type = type;
    for (int i = 0; i < n; ++i) m_words[i] = FloatAsWord(v[i]);
}

void Variant::SetVector3(const Vec3& v) {
    const float f[3] = {v.x, v.y, v.z};
    SetFloats(VALUE_VECTOR3, f, 3);
}

void Variant::SetQuaternion(const Quat& q) {
    const float f[4] = {q.x, q.y, q.z, q.w};
    SetFloats(VALUE_QUATERNION, f, 4);
}

void Variant::SetBounds(const float v[4]) { SetFloats(VALUE_BOUNDS, v, 4); }
void Variant::SetVector4(const float v[4]) { SetFloats(VALUE_VECTOR4, v, 4); }

void Variant::SetNone() {
    Clear();
    m_type = VALUE_NONE;
}

// The result points into the value, to its block or its inline words, and holds until the value is
// changed or destroyed. Callers test for VALUE_STRING first.
const char* Variant::Text() const {
    if (OwnsBlock()) {
        const char* block;
        std::memcpy(&block, m_words, sizeof(block));
        return block;
    }
    return reinterpret_cast<const char*>(m_words);
}

const void* Variant::ArrayData(uint32_t& count) const {
    const uint32_t t = Type();
    // Relies on the three array types standing next to each other in VariantType.
    if (t < VALUE_INT_ARRAY || t > VALUE_FLOAT_ARRAY || !OwnsBlock()) {
        count = 0;
        return nullptr;
    }
    count = m_words[3];
    const void* block;
    std::memcpy(&block, m_words, sizeof(block));
    return block;
}

// Integer, bool and object payloads return word 0 with its bits unchanged, so an unsigned value
// above INT32_MAX comes out negative.
int32_t Variant::AsInt() const {
    switch (Type()) {
    case VALUE_INT:
    case VALUE_UINT:
    case VALUE_BOOL:
    case VALUE_OBJ: return static_cast<int32_t>(m_words[0]);
    case VALUE_FLOAT: return FloatToInt32(WordAsFloat(m_words[0]));
    case VALUE_STRING: return StrToInt(Text());
    default: return 0;
    }
}

// Floats follow another rule than in AsInt: -1.0 wraps to 4294967295 here.
uint32_t Variant::AsUInt() const {
    switch (Type()) {
    case VALUE_INT:
    case VALUE_UINT:
    case VALUE_BOOL:
    case VALUE_OBJ: return m_words[0];
    case VALUE_FLOAT: return FloatToUInt32(WordAsFloat(m_words[0]));
    case VALUE_STRING: return StrToUInt(Text());
    default: return 0;
    }
}

float Variant::AsFloat() const {
    switch (Type()) {
    case VALUE_INT:
    case VALUE_UINT:
    case VALUE_BOOL:
    case VALUE_OBJ: return static_cast<float>(static_cast<int32_t>(m_words[0]));
    case VALUE_FLOAT: return WordAsFloat(m_words[0]);
    case VALUE_STRING: return StrToFloat(Text());
    default: return 0.0f;
    }
}

// A text must split into exactly two parts and an array must hold exactly two elements; another
// count gives the default value, not a partial one. The other vector readers work the same way
// with their own counts.
Vec2 Variant::AsVec2() const {
    uint32_t n;
    const void* data = ArrayData(n);
    switch (Type()) {
    case VALUE_STRING: {
        const SpaceTokenizer& t = Split(Text());
        if (t.Count() == 2) return {StrToFloat(t[0]), StrToFloat(t[1])};
        return {};
    }
    case VALUE_POINTF:
    case VALUE_VECTOR2: return {WordAsFloat(m_words[0]), WordAsFloat(m_words[1])};
    case VALUE_POINTI:
        return {static_cast<float>(static_cast<int32_t>(m_words[0])),
                static_cast<float>(static_cast<int32_t>(m_words[1]))};
    default:
        if (data && n == 2) return {ArrayFloat(Type(), data, 0), ArrayFloat(Type(), data, 1)};
        return {};
    }
}

// Float components are truncated toward zero, so 2.9 and -1.5 become 2 and -1.
PointI Variant::AsPointI() const {
    uint32_t n;
    const void* data = ArrayData(n);
    switch (Type()) {
    case VALUE_STRING: {
        const SpaceTokenizer& t = Split(Text());
        if (t.Count() == 2) return {StrToInt(t[0]), StrToInt(t[1])};
        return {};
    }
    case VALUE_POINTF:
    case VALUE_VECTOR2:
        return {FloatToInt32(WordAsFloat(m_words[0])), FloatToInt32(WordAsFloat(m_words[1]))};
    case VALUE_POINTI:
        return {static_cast<int32_t>(m_words[0]), static_cast<int32_t>(m_words[1])};
    default:
        if (data && n == 2) return {ArrayInt(Type(), data, 0), ArrayInt(Type(), data, 1)};
        return {};
    }
}

Vec3 Variant::AsVec3() const {
    uint32_t n;
    const void* data = ArrayData(n);
    switch (Type()) {
    case VALUE_STRING: {
        const SpaceTokenizer& t = Split(Text());
        if (t.Count() == 3) return {StrToFloat(t[0]), StrToFloat(t[1]), StrToFloat(t[2])};
        return {};
    }
    case VALUE_VECTOR3:
        return {WordAsFloat(m_words[0]), WordAsFloat(m_words[1]), WordAsFloat(m_words[2])};
    default:
        if (data && n == 3)
            return {ArrayFloat(Type(), data, 0), ArrayFloat(Type(), data, 1),
                    ArrayFloat(Type(), data, 2)};
        return {};
    }
}

Vec4 Variant::AsVec4() const {
    uint32_t n;
    const void* data = ArrayData(n);
    switch (Type()) {
    case VALUE_STRING: {
        const SpaceTokenizer& t = Split(Text());
        if (t.Count() == 4)
            return {StrToFloat(t[0]), StrToFloat(t[1]), StrToFloat(t[2]), StrToFloat(t[3])};
        return {};
    }
    case VALUE_BOUNDS:
    case VALUE_VECTOR4:
    case VALUE_QUATERNION:
        return {WordAsFloat(m_words[0]), WordAsFloat(m_words[1]), WordAsFloat(m_words[2]),
                WordAsFloat(m_words[3])};
    default:
        if (data && n == 4)
            return {ArrayFloat(Type(), data, 0), ArrayFloat(Type(), data, 1),
                    ArrayFloat(Type(), data, 2), ArrayFloat(Type(), data, 3)};
        return {};
    }
}

const char* Variant::ToString() const {
    g_arrayText[0] = 0;
    float f[4];
    // The bits are copied for every type, but f is used just in the float cases; for a text or a
    // block pointer the numbers mean nothing.
    for (int i = 0; i < 4; ++i) f[i] = WordAsFloat(m_words[i]);
    switch (Type()) {
    case VALUE_INT:
    case VALUE_BOOL:
    case VALUE_OBJ: return FormatTemp("%d", static_cast<int32_t>(m_words[0]));
    case VALUE_UINT: return FormatTemp("%u", m_words[0]);
    case VALUE_FLOAT: return FormatTemp("%f", static_cast<double>(f[0]));
    case VALUE_STRING: return Text();
    case VALUE_BOUNDS:
    case VALUE_VECTOR4:
    case VALUE_QUATERNION:
        return FormatTemp("%.3f %.3f %.3f %.3f", static_cast<double>(f[0]), static_cast<double>(f[1]),
                          static_cast<double>(f[2]), static_cast<double>(f[3]));
    case VALUE_POINTF:
    case VALUE_VECTOR2:
        return FormatTemp("%.3f %.3f", static_cast<double>(f[0]), static_cast<double>(f[1]));
    case VALUE_POINTI:
        return FormatTemp("%d %d", static_cast<int32_t>(m_words[0]), static_cast<int32_t>(m_words[1]));
    case VALUE_VECTOR3:
        return FormatTemp("%.3f %.3f %.3f", static_cast<double>(f[0]), static_cast<double>(f[1]),
                          static_cast<double>(f[2]));
    case VALUE_INT_ARRAY:
    case VALUE_UINT_ARRAY:
    case VALUE_FLOAT_ARRAY: {
        uint32_t n;
        const uint32_t* data = static_cast<const uint32_t*>(ArrayData(n));
        size_t used = 0;
        for (uint32_t i = 0; data && i < n && used + 1 < sizeof(g_arrayText); ++i) {
            const size_t room = sizeof(g_arrayText) - used;
            int written;
            if (Type() == VALUE_INT_ARRAY)
                written = std::snprintf(g_arrayText + used, room, "%d ", static_cast<int32_t>(data[i]));
            else if (Type() == VALUE_UINT_ARRAY)
                written = std::snprintf(g_arrayText + used, room, "%u ", data[i]);
            else
                written = std::snprintf(g_arrayText + used, room, "%.3fd ",
                                        static_cast<double>(WordAsFloat(data[i])));
            if (written < 0) break;
            // snprintf returns the length it wanted, which can exceed the room. Then used moves to
            // 1023, the test 1023 + 1 < 1024 fails, and the output ends with its last element cut
            // short.
            used += static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room - 1;
        }
        return g_arrayText;
    }
    default: return nullptr;
    }
}

// True means that the type was accepted, not that the text was well formed: a vector text with the
// wrong number of parts still returns true with default components. The text must not point into
// v, which is cleared at once.
bool Variant::FromString(const char* text, Variant& v, uint32_t type) {
    v.SetNone();
    const bool empty = !text || !*text;
    if (type == VALUE_STRING) {
        v.SetString(text);
        return true;
    }
    if (empty) return false;
    // Tested before the range check below, which would turn VALUE_OBJ away without the error.
    if (type == VALUE_OBJ) {
        VK2_ERROR("Converting Variant to VALUE_OBJ is not supported");
        return false;
    }
    // The array types and VALUE_NONE lie above VALUE_QUATERNION, so the default of the switch is
    // left with just the three four-float types.
    if (type > VALUE_QUATERNION) return false;
    Variant t;
    t.SetString(text);
    switch (type) {
    case VALUE_INT: v.SetInt(t.AsInt()); break;
    case VALUE_UINT: v.SetUInt(t.AsUInt()); break;
    case VALUE_FLOAT: v.SetFloat(t.AsFloat()); break;
    // Read as an integer first, so 2 counts as true and 0 as false.
    case VALUE_BOOL: v.SetBool(t.AsInt() != 0); break;
    case VALUE_POINTF:
    case VALUE_VECTOR2: {
        const Vec2 p = t.AsVec2();
        const float f[2] = {p.x, p.y};
        v.SetFloats(static_cast<VariantType>(type), f, 2);
        break;
    }
    case VALUE_POINTI: {
        const PointI p = t.AsPointI();
        v.Clear();
        v.m_type = VALUE_POINTI;
        v.m_words[0] = static_cast<uint32_t>(p.x);
        v.m_words[1] = static_cast<uint32_t>(p.y);
        break;
    }
    case VALUE_VECTOR3: v.SetVector3(t.AsVec3()); break;
    default: {  // bounds, vector4, quaternion
        const Vec4 q = t.AsVec4();
        const float f[4] = {q.x, q.y, q.z, q.w};
        v.SetFloats(static_cast<VariantType>(type), f, 4);
        break;
    }
    }
    return true;
}

}  // namespace vk2::ai
