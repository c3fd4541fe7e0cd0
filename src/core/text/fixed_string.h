// Fixed-capacity strings: the text lives inside the object, never on the heap.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vk2 {

namespace detail {
// Shared bodies of the FixedString operations, so the template stays thin.
// Each works on a buffer of capacity + 1 bytes and a length word.
void FixedInsert(char* chars, uint32_t& length, uint32_t capacity, uint32_t index,
                 const char* first, const char* last);
void FixedErase(char* chars, uint32_t& length, uint32_t first, uint32_t last);
void FixedReplace(char* chars, uint32_t& length, uint32_t capacity, uint32_t first,
                  uint32_t last, const char* srcFirst, const char* srcLast);
void FixedVPrintf(char* chars, uint32_t& length, uint32_t capacity, const char* format,
                  va_list args);
}  // namespace detail

// A string of at most N characters, always followed by a zero byte.
// Every operation cuts its result to N characters: the first N are kept.
template <uint32_t N>
class FixedString {
public:
    static constexpr uint32_t kCapacity = N;

    FixedString() { m_chars[0] = 0; }
    FixedString(const char* text) { Assign(text); }  // implicit on purpose: paths from literals
    FixedString(const char* first, const char* last) { AssignRange(first, last); }
    template <uint32_t M>
    FixedString(const FixedString<M>& other) { CopyFrom(other); }

    FixedString(const FixedString&) = default;
    FixedString& operator=(const FixedString&) = default;
    FixedString& operator=(const char* text) { Assign(text); return *this; }
    template <uint32_t M>
    FixedString& operator=(const FixedString<M>& other) { CopyFrom(other); return *this; }

    uint32_t Length() const { return m_length; }
    static constexpr uint32_t Capacity() { return N; }
    bool IsEmpty() const { return m_length == 0; }
    const char* CStr() const { return m_chars; }
    operator const char*() const { return m_chars; }
    char* Data() { return m_chars; }
    char* begin() { return m_chars; }
    char* end() { return m_chars + m_length; }
    const char* begin() const { return m_chars; }
    const char* end() const { return m_chars + m_length; }
    char Back() const { return m_length ? m_chars[m_length - 1] : 0; }

    void Clear() { m_length = 0; m_chars[0] = 0; }

    // Inserts [first, last) before index (clamped to the length).
    void InsertRange(uint32_t index, const char* first, const char* last) {
        detail::FixedInsert(m_chars, m_length, N, index, first, last);
    }
    void InsertRange(const char* pos, const char* first, const char* last) {
        InsertRange(IndexOf(pos), first, last);
    }
    void InsertChar(uint32_t index, char c) { InsertRange(index, &c, &c + 1); }

    void Assign(const char* text) {
        Clear();
        if (text) InsertRange(0u, text, text + std::strlen(text));
    }
    void AssignRange(const char* first, const char* last) {
        // The source may lie inside this string: insert into a copy's place safely.
        if (first >= m_chars && first <= m_chars + N) {
            uint32_t a = IndexOf(first), b = IndexOf(last);
            Erase(b, m_length);
            Erase(0u, a);
            return;
        }
        Clear();
        InsertRange(0u, first, last);
    }
    void Append(const char* text) {
        if (text) InsertRange(m_length, text, text + std::strlen(text));
    }
    void AppendRange(const char* first, const char* last) { InsertRange(m_length, first, last); }
    void Append(char c) { InsertChar(m_length, c); }
    template <uint32_t M>
    void CopyFrom(const FixedString<M>& other) { AssignRange(other.begin(), other.end()); }

    // Removes [first, last); a range past the end stops at the end.
    void Erase(uint32_t first, uint32_t last) { detail::FixedErase(m_chars, m_length, first, last); }
    void Erase(const char* first, const char* last) { Erase(IndexOf(first), IndexOf(last)); }

    // Replaces [first, last) by [srcFirst, srcLast), cut to N.
    void Replace(uint32_t first, uint32_t last, const char* srcFirst, const char* srcLast) {
        detail::FixedReplace(m_chars, m_length, N, first, last, srcFirst, srcLast);
    }
    void Replace(const char* first, const char* last, const char* srcFirst, const char* srcLast) {
        Replace(IndexOf(first), IndexOf(last), srcFirst, srcLast);
    }

    // Cuts the text to at most len characters.
    void Truncate(uint32_t len) {
        if (len < m_length) { m_length = len; m_chars[len] = 0; }
    }
    // Takes the length from the zero byte after characters written through Data().
    void SyncLength() {
        m_chars[N] = 0;
        m_length = static_cast<uint32_t>(std::strlen(m_chars));
    }

    // printf-style formatting into the string (replacing its text), cut to N.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        detail::FixedVPrintf(m_chars, m_length, N, format, args);
        va_end(args);
    }
    void VPrintf(const char* format, va_list args) {
        detail::FixedVPrintf(m_chars, m_length, N, format, args);
    }

    bool operator==(const char* text) const {
        return text ? std::strcmp(m_chars, text) == 0 : m_length == 0;
    }
    template <uint32_t M>
    bool operator==(const FixedString<M>& other) const {
        return m_length == other.Length() && std::memcmp(m_chars, other.CStr(), m_length) == 0;
    }

private:
    uint32_t IndexOf(const char* p) const {
        if (p <= m_chars) return 0;
        if (p >= m_chars + m_length) return m_length;
        return static_cast<uint32_t>(p - m_chars);
    }

    uint32_t m_length = 0;
    char m_chars[N + 1];
};

// Paths and names: with the length and the terminator it fills exactly 256 bytes.
using PathString = FixedString<251>;
static_assert(sizeof(PathString) == 256);

}  // namespace vk2
