/*
 * Compares, copies, searches and formats zero-terminated texts, keeping no state between calls.
 * The compares settle null pointers first in NullCompare and then go byte by byte through
 * CompareBytes, whose template flag selects ASCII case folding. The bounded copies stop one byte
 * short of the buffer size so that the terminator fits, and StrAppend relies on StrCopy for that.
 */
#include "core/text/string_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vk2 {

// Formats twice: the first pass measures, the second writes into a string of that size. A failed
// or empty measurement gives "".
std::string StrFormat(const char* format, ...)
{
    if (!format) return {};
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(size_t(n));
        std::vsnprintf(text.data(), size_t(n) + 1, format, again);
    }
    va_end(again);
    return text;
}


namespace {

inline unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Null rules shared by the compares: 0 when the other side is empty,
// 1 when only a has text, -1 when only b has text. Returns false when both are set.
bool NullCompare(const char* a, const char* b, int& result) {
    // Leaves result unset, so callers may read it only after a true return.
    if (a && b) return false;
    bool aText = a && *a;
    bool bText = b && *b;
    result = aText ? 1 : (bText ? -1 : 0);
    return true;
}

// Folding to lower case also decides the order around '_': "Z" sorts before "_" in the plain
// compare but after it in the folded one.
template <bool kFold>
int CompareBytes(const char* a, const char* b, size_t n) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = kFold ? Lower(x[i]) : x[i];
        unsigned char d = kFold ? Lower(y[i]) : y[i];
        if (c != d) return c < d ? -1 : 1;
        // The bytes are equal here, so a zero ends both texts. This is what stops the callers that
        // pass the largest size_t as n. "ab" against "abc" has already returned -1 above, at 0 <
        // 'c'.
        if (!c) return 0;
    }
    return 0;
}

}  // namespace

bool StrIsEmpty(const char* s) { return !s || !*s; }

int StrCompare(const char* a, const char* b) {
    int r;
    if (NullCompare(a, b, r)) return r;
    return CompareBytes<false>(a, b, static_cast<size_t>(-1));
}

int StrCompareNoCase(const char* a, const char* b) {
    int r;
    if (NullCompare(a, b, r)) return r;
    return CompareBytes<true>(a, b, static_cast<size_t>(-1));
}

int StrCompareN(const char* a, const char* b, size_t n) {
    // Tested before the null rules: null against "abc" is equal for n = 0 but gives -1 for n = 3.
    if (n == 0) return 0;
    int r;
    if (NullCompare(a, b, r)) return r;
    return CompareBytes<false>(a, b, n);
}

bool StrEqualN(const char* a, const char* b, size_t n) {
    if (n == 0) return true;
    int r;
    if (NullCompare(a, b, r)) return r == 0;
    return CompareBytes<false>(a, b, n) == 0;
}

bool StrEqualNoCase(const char* a, const char* b) {
    int r;
    if (NullCompare(a, b, r)) return r == 0;
    return CompareBytes<true>(a, b, static_cast<size_t>(-1)) == 0;
}

bool StrEqualNoCaseN(const char* a, const char* b, size_t n) {
    if (n == 0) return true;
    int r;
    if (NullCompare(a, b, r)) return r == 0;
    return CompareBytes<true>(a, b, n) == 0;
}

size_t StrLength(const char* s) { return s ? std::strlen(s) : 0; }

char* StrCopy(size_t size, const char* src, char* dst) {
    if (!src || !dst || size == 0) return nullptr;
    size_t i = 0;
    for (; i + 1 < size && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

// The count test comes before src[i] is read, so src needs no terminator within its first count
// bytes. "abcdef" with count 3 gives "abc" in an 8-byte buffer but "ab" in a 3-byte one.
char* StrCopyN(size_t count, const char* src, char* dst, size_t dstSize) {
    if (!src || !dst || count == 0 || dstSize == 0) return nullptr;
    size_t i = 0;
    for (; i < count && i + 1 < dstSize && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

char* StrAppend(size_t size, const char* src, char* dst) {
    if (!dst) return nullptr;
    // A terminator found within size means used < size, so StrCopy gets room for at least the new
    // terminator. With size 6, "abc" plus "xyz" has 3 bytes left and becomes "abcxy".
    const void* end = std::memchr(dst, 0, size);
    if (!end) return nullptr;
    size_t used = static_cast<size_t>(static_cast<const char*>(end) - dst);
    if (src) StrCopy(size - used, src, dst + used);
    return dst;
}

const char* StrFind(const char* text, const char* needle) {
    if (!text || !needle) return nullptr;
    // The result points into needle, not text, so an offset from text has a meaning only for a
    // needle with characters.
    if (!*needle) return needle;
    return std::strstr(text, needle);
}

char* StrFind(char* text, const char* needle) {
    if (!text || !needle) return nullptr;
    if (!*needle) return const_cast<char*>(needle);
    return std::strstr(text, needle);
}

int StrPrintf(char* buffer, size_t size, const char* format, ...) {
    if (!buffer || !format || size == 0) return -1;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    // n leaves out the terminator, so n == size is already a cut: "abcd" in 4 bytes leaves "abc"
    // and returns -1.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[size - 1] = 0;
        return -1;
    }
    return n;
}

void StrLowerBackslash(char* buffer, size_t n) {
    if (!buffer) return;
    // Does not stop at a zero byte, so n must not exceed the buffer.
    for (size_t i = 0; i < n; ++i) {
        char c = buffer[i];
        if (c >= 'A' && c <= 'Z') buffer[i] = static_cast<char>(c - 'A' + 'a');
        else if (c == '/') buffer[i] = '\\';
    }
}

bool IsNumberText(const char* s) {
    if (!s) return false;
    // A sign is accepted in first place only, and '+' or an exponent is refused: "-1.5" passes,
    // "+1" and "1e5" do not.
    if (*s == '-') ++s;
    bool dot = false;
    for (; *s; ++s) {
        if (*s == '.') {
            if (dot) return false;
            dot = true;
        } else if (*s < '0' || *s > '9') {
            return false;
        }
    }
    return true;
}

char* IntToText(int value, char* buffer) {
    if (!buffer) return nullptr;
    char digits[12];
    int n = 0;
    // Work in unsigned so the most negative value has a magnitude.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and copied out backwards. Testing
    // at the end lets 0 still produce one digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    char* out = buffer;
    if (value < 0) *out++ = '-';
    while (n) *out++ = digits[--n];
    *out = 0;
    return buffer;
}

char16_t* WStrCopy1024(const char16_t* src, char16_t* dst) {
    if (!src || !dst) return nullptr;
    int i = 0;
    for (; i < 1023 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

int WStrCompareZeroText(const char16_t* s) {
    if (!s) return -1;
    static const char16_t kZero[] = u"0";
    // Ends by the second unit at the latest, inside kZero: "" gives -1, "0" gives 0, and "00"
    // gives 1 because its second '0' meets the terminator.
    for (int i = 0;; ++i) {
        char16_t a = s[i], b = kZero[i];
        if (a != b) return a < b ? -1 : 1;
        if (!a) return 0;
    }
}

}  // namespace vk2
