/*
 * Turns the text span of one token into integers, floats, unescaped characters or dotted parts,
 * without changing the token. The parse methods accept just the spellings they can represent and
 * report failure otherwise. The To methods build on them: each tries its own form first, falls
 * back on the other, and ends at zero. Loops are bounded by the end pointer rather than by a
 * terminator.
 */
#include <cstring>

#include "core/lexan/lexan.h"
#include "core/text/text_parse.h"

namespace vk2 {

namespace {

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

}  // namespace

// Comparing lengths first stops a prefix from matching and keeps memcmp inside both texts.
bool LexanToken::Equals(const char* text) const
{
    if (!text || !begin)
        return false;
    size_t length = std::strlen(text);
    return length == Length() && std::memcmp(begin, text, length) == 0;
}

bool LexanToken::IsChar(char c) const
{
    return begin && Length() == 1 && begin[0] == c;
}

// Accumulates unsigned, so large values wrap modulo 2^32 instead of overflowing: 0xFFFFFFFF comes
// out as -1. On failure the value is set to 0.
bool LexanToken::ParseInt(int* value) const
{
    uint32_t v = 0;
    bool ok = true;
    switch (NumberKind()) {
    case kNumberDecimal:
        for (const char* p = begin; p < end; ++p)
            v = v * 10u + static_cast<uint32_t>(*p - '0');
        break;
    case kNumberHex:
        // Starts after the two-character prefix and stops at the first character that is not a hex
        // digit.
        for (const char* p = begin + 2; p < end; ++p) {
            int h = HexDigitValue(*p);
            if (h < 0)
                break;
            v = v * 16u + static_cast<uint32_t>(h);
        }
        break;
    case kNumberOctal:
        for (const char* p = begin; p < end; ++p)
            v = v * 8u + static_cast<uint32_t>(*p - '0');
        break;
    default: ok = false; break;
    }
    if (Kind() != kTokenNumber)
        ok = false;
    if (value)
        *value = ok ? static_cast<int>(v) : 0;
    return ok;
}

// Handles unsigned float spellings; a sign is the caller's business. For 2.5e3 the digits give 2 +
// 5 * 0.1 = 2.5, then the power 1000 gives 2500.
bool LexanToken::ParseFloat(float* value) const
{
    if (Kind() != kTokenNumber || NumberKind() != kNumberFloat) {
        if (value)
            *value = 0.0f;
        return false;
    }
    float v = 0.0f;
    const char* p = begin;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        v = v * 10.0f + static_cast<float>(*p - '0');
    if (p < end && *p == '.') {
        ++p;
        float step = 0.1f;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            v += static_cast<float>(*p - '0') * step;
            step *= 0.1f;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        int e = 0;
        // Digits are ignored once the exponent reaches 1000, so it stays at or below 9999 and
        // cannot overflow.
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            if (e < 1000)
                e = e * 10 + (*p - '0');
        float power = 1.0f;
        // Strides of eight decades shorten the loop: an exponent of 19 takes two factors of 1e8
        // and three of 10. An overflowed power is infinite, which turns a negative exponent's
        // result into 0.
        for (int i = 0; i < e / 8; ++i)
            power *= 1e8f;
        for (int i = 0; i < e % 8; ++i)
            power *= 10.0f;
        // Zero stays zero whatever its exponent (0 times an overflowed power is NaN).
        if (v != 0.0f)
            v = negative ? v / power : v * power;
    }
    if (value)
        *value = v;
    return true;
}

int LexanToken::ToInt() const
{
    if (Kind() != kTokenNumber)
        return 0;
    int i = 0;
    if (ParseInt(&i))
        return i;
    float f = 0.0f;
    if (ParseFloat(&f)) {
        // Truncation toward zero, saturated to the int range.
        if (f >= 2147483647.0f)
            return 2147483647;
        if (f <= -2147483648.0f)
            return -2147483647 - 1;
        // NaN fails both comparisons above and must not reach the cast.
        if (f != f)
            return 0;
        return static_cast<int>(f);
    }
    return 0;
}

float LexanToken::ToFloat() const
{
    if (Kind() != kTokenNumber)
        return 0.0f;
    float f = 0.0f;
    if (ParseFloat(&f))
        return f;
    int i = 0;
    // The bits are read back as unsigned, so 3000000000 stays positive although ParseInt returned
    // it as a negative int.
    if (ParseInt(&i))
        return static_cast<float>(static_cast<uint32_t>(i));
    return 0.0f;
}

// Returns the number of characters written and adds no terminator; the caller must add one if it
// needs it.
int LexanToken::GetString(char* destination, int maximum) const
{
    if (!destination || !begin || maximum <= 0)
        return 0;
    int written = 0;
    const char* p = begin;
    while (p < end && written < maximum) {
        if (*p != '\\') {
            destination[written++] = *p++;
            continue;
        }
        if (end - p < 2)
            break;  // an escape without its character ends the copy
        char c = p[1];
        char out = 0;
        int used = 2;
        switch (c) {
        case '"': out = '"'; break;
        case '\'': out = '\''; break;
        case '?': out = '?'; break;
        case '\\': out = '\\'; break;
        case 'a': out = '\a'; break;
        case 'b': out = '\b'; break;
        case 'f': out = '\f'; break;
        case 'n': out = '\n'; break;
        case 'r': out = '\r'; break;
        case 't': out = '\t'; break;
        case 'v': out = '\v'; break;
        case 'x':
            // The escape spans four characters, as in \x41, which gives 4 * 16 + 1 = 65. One cut
            // short by the end of the token ends the copy.
            if (end - p < 4)
                return written;
            if (HexDigitValue(p[2]) < 0 || HexDigitValue(p[3]) < 0) {
                // Without two hex digits only the x is produced, and what follows is copied as
                // ordinary text.
                out = c;
                break;
            }
            out = static_cast<char>(HexDigitValue(p[2]) * 16 + HexDigitValue(p[3]));
            used = 4;
            break;
        default:
            if (IsOctal(c)) {
                if (end - p < 4)
                    return written;
                // Three octal digits form one character: \101 gives 64 + 0 + 1 = 65. Otherwise the
                // first digit stands for itself.
                if (IsOctal(p[2]) && IsOctal(p[3])) {
                    out = static_cast<char>((c - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
                    used = 4;
                    break;
                }
            }
            out = c;  // an unknown escape gives its character
            break;
        }
        destination[written++] = out;
        p += used;
    }
    return written;
}

int LexanToken::GetDottedCount() const
{
    if (Kind() != kTokenDotted)
        return 0;
    int dots = 0;
    for (const char* p = begin; p < end; ++p)
        if (*p == '.')
            ++dots;
    return dots + 1;
}

// Parts count from 0: in 1.20.3, part 1 is 20. A part past the end gives 0, just like a real zero,
// so GetDottedCount is needed to tell them apart.
int LexanToken::GetDottedPart(int n) const
{
    if (Kind() != kTokenDotted || n < 0)
        return 0;
    const char* p = begin;
    for (int part = 0; part < n; ++part) {
        while (p < end && *p != '.')
            ++p;
        if (p >= end)
            return 0;
        ++p;
    }
    uint32_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    return static_cast<int>(value);
}

}  // namespace vk2
