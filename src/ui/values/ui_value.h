// The typed value of the user interface: a 16-byte payload and a type tag.
// Short texts live inline (up to 15 bytes or 7 UTF-16 units); longer ones in a
// block of the engine heap that the value owns (bit 31 of the tag set, payload
// words 0-1 the pointer, word 3 the block's length in bytes). Copies never
// share a block. Main thread only: the text conversions use shared buffers.
#pragma once

#include <array>
#include <cstdint>

namespace vk2 {

class vk2Unk;

enum UiValueType : int32_t {
    kUiInt = 0,
    kUiUInt = 1,
    kUiFloat = 2,
    kUiString = 3,
    kUiBool = 4,
    kUiBounds = 5,
    kUiPointF = 6,
    kUiPointI = 7,
    kUiVector4 = 8,
    kUiVector3 = 9,
    kUiVector2 = 10,
    kUiQuaternion = 11,
    kUiIntArray = 12,
    kUiUIntArray = 13,
    kUiFloatArray = 14,
    kUiObj = 15,
    kUiWString = 16,
    kUiEmpty = 17,
};

// The type whose data-file name ("INT" ... "WSTRING") equals the text exactly;
// kUiEmpty for null or no match.
UiValueType UiValueTypeFromName(const char* name);
// The data-file name of a type; null for kUiEmpty and unknown numbers.
const char* UiValueTypeName(int32_t type);

class UiValue {
public:
    static constexpr uint32_t kHeapFlag = 0x80000000u;

    // All zero: INT 0.
    UiValue() = default;
    UiValue(const UiValue& other) { Assign(other); }
    UiValue(UiValue&& other) noexcept;
    UiValue& operator=(const UiValue& other) {
        Assign(other);
        return *this;
    }
    UiValue& operator=(UiValue&& other) noexcept;
    ~UiValue() { FreeBlock(); }

    // The value that holds nothing (tag 17).
    static UiValue Empty() {
        UiValue v;
        v.SetEmpty();
        return v;
    }

    void Assign(const UiValue& source);

    void SetEmpty();
    void SetInt(int32_t v);
    void SetUInt(uint32_t v);
    void SetFloat(float v);
    void SetString(const char* text);  // null or "" give an inline empty text
    void SetBool(bool v);
    void SetBounds(float left, float top, float width, float height);
    void SetPointF(float x, float y);
    void SetPointI(int32_t x, int32_t y);
    void SetVector4(float x, float y, float z, float w);
    void SetVector3(float x, float y, float z);
    void SetVector2(float x, float y);
    void SetQuaternion(float x, float y, float z, float w);
    void SetObj(vk2Unk* object);
    void SetWString(const char16_t* text);

    // The type without the heap flag.
    UiValueType Type() const { return static_cast<UiValueType>(m_tag & 0x7FFFFFFF); }
    int32_t Tag() const { return m_tag; }
    bool IsHeap() const { return m_tag < 0; }
    bool IsEmpty() const { return Type() == kUiEmpty; }
    uint32_t Word(int i) const { return m_words[i & 3]; }

    // The value's own characters; null when it holds another type.
    const char* StringData() const;
    const char16_t* WStringData() const;
    // The object of an OBJ value (the whole pointer); null otherwise.
    vk2Unk* GetObj() const;

    // Conversions; the value is left unchanged.
    int32_t AsInt() const;
    bool AsBool() const;
    float AsFloat() const;
    // FormatTemp text, the value's own characters (STRING), the locale's
    // multi-byte buffer (WSTRING), or null for the empty value.
    const char* ToString() const;
    // The value's own characters (WSTRING) or the locale's wide buffer; never null.
    const char16_t* AsWideText() const;
    std::array<float, 4> AsVector4() const;
    std::array<float, 3> AsVector3() const;
    std::array<float, 2> AsVector2() const;
    std::array<int32_t, 2> AsPointI() const;

private:
    void FreeBlock();
    void Clear(UiValueType type);  // frees, zeroes, sets the tag
    void SetFloats(UiValueType type, int n, const float* f);
    void SetText(UiValueType type, const void* data, uint32_t bytes);
    const void* TextBytes() const;
    float FloatAt(int i) const;
    // The value as 8-bit text for the text paths (STRING or converted WSTRING).
    const char* SourceText() const;

    uint32_t m_words[4] = {0, 0, 0, 0};
    int32_t m_tag = 0;
};

// Arithmetic; the result has the type of the first value, or is the empty
// value for a type without arithmetic. Integers wrap modulo 2^32.
// Scale: INT, UINT and POINTI times the factor truncated toward zero (0.5
// gives 0, 2.9 doubles); FLOAT, POINTF, VECTOR2, VECTOR3 and QUATERNION times
// the factor. Add and Subtract convert b to a's type first and work on INT,
// UINT, FLOAT, POINTF, VECTOR2, POINTI, VECTOR3 and QUATERNION (component-wise).
UiValue Scale(const UiValue& value, float factor);
UiValue Add(const UiValue& a, const UiValue& b);
UiValue Subtract(const UiValue& a, const UiValue& b);

}  // namespace vk2
