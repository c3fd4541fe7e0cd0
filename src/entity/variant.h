#pragma once
// The typed value of the entity framework: action parameters, the values
// properties are read into, event parameters stored as text. A 16-byte
// payload and a type word; bit 31 of the type word marks a payload held in a
// heap block that the value owns (word 0 points to it, word 3 holds its size:
// bytes for a text including its zero, elements for an array).
#include <cstdint>

#include "core/math/quat.h"
#include "core/math/vec2.h"
#include "core/math/vec3.h"

namespace vk2::ai {

enum VariantType : uint32_t {
    VALUE_INT = 0,
    VALUE_UINT = 1,
    VALUE_FLOAT = 2,
    VALUE_STRING = 3,
    VALUE_BOOL = 4,
    VALUE_BOUNDS = 5,
    VALUE_POINTF = 6,
    VALUE_POINTI = 7,
    VALUE_VECTOR4 = 8,
    VALUE_VECTOR3 = 9,
    VALUE_VECTOR2 = 10,
    VALUE_QUATERNION = 11,
    VALUE_INT_ARRAY = 12,
    VALUE_UINT_ARRAY = 13,
    VALUE_FLOAT_ARRAY = 14,
    VALUE_OBJ = 15,
    VALUE_NONE = 16,
};

struct PointI {
    int32_t x = 0;
    int32_t y = 0;
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

class Variant {
public:
    static constexpr uint32_t kHeapBit = 0x80000000u;
    static constexpr int kInlineText = 16;  // texts shorter than this stay inline

    Variant() = default;
    Variant(const Variant& other) { Assign(other); }
    Variant& operator=(const Variant& other) {
        Assign(other);
        return *this;
    }
    ~Variant() { Free(); }

    // Releases an owned heap payload; the value is then empty.
    void Free();
    // Deep copy; nothing when other is this value.
    void Assign(const Variant& other);

    void SetInt(int32_t v);
    void SetUInt(uint32_t v);
    void SetFloat(float v);
    void SetBool(bool v);
    void SetString(const char* text);
    void SetVector3(const Vec3& v);
    void SetQuaternion(const Quat& q);
    void SetBounds(const float v[4]);
    void SetVector4(const float v[4]);
    void SetNone();

    VariantType Type() const { return static_cast<VariantType>(m_type & ~kHeapBit); }
    bool OwnsBlock() const { return (m_type & kHeapBit) != 0; }
    // Word 3: the heap block's size (texts: bytes with the zero).
    uint32_t BlockSize() const { return m_words[3]; }

    int32_t AsInt() const;
    uint32_t AsUInt() const;
    float AsFloat() const;
    Vec2 AsVec2() const;
    PointI AsPointI() const;
    Vec3 AsVec3() const;
    Vec4 AsVec4() const;
    // Numbers and vectors in a rotating temporary buffer, arrays in one
    // static buffer, a text its own storage; null for VALUE_NONE.
    const char* ToString() const;

    // Builds v from text as the given type. False for an empty text (except
    // for VALUE_STRING), for VALUE_OBJ (ERROR) and for unknown types; v is
    // then VALUE_NONE.
    static bool FromString(const char* text, Variant& v, uint32_t type);

private:
    void Clear();
    void SetFloats(VariantType type, const float* v, int n);
    const char* Text() const;
    // Array payload and its element count (null for other types).
    const void* ArrayData(uint32_t& count) const;

    uint32_t m_words[4] = {};
    uint32_t m_type = VALUE_NONE;
};

}  // namespace vk2::ai
