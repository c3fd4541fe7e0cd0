/*
 * Turns texts into integers, booleans, floats and packed colours, with a fallback value instead of
 * an error in the single-value parsers. ParseFloats walks a text word by word and hands each start
 * to StrToFloat, which finds the end of the number itself. ParseColor splits with a Tokenizer and
 * picks the reading by the token count.
 */
#include "core/text/text_parse.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/text/string_util.h"
#include "core/text/tokenizer.h"

namespace vk2 {

int StrToInt(const char* s) {
    if (!s) return 0;
    long v = std::strtol(s, nullptr, 10);
    // Matters where long is wider than int; a plain cast would wrap a large value instead of
    // clamping it.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint32_t StrToUInt(const char* s) {
    if (!s) return 0;
    // strtoul semantics of a 32-bit unsigned long: overflow gives the maximum,
    // a leading '-' negates modulo 2^32.
    const char* p = s;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // The sign is taken off by hand so that the range test sees the magnitude and the negation
    // happens in 32 bits: "-2" gives 0xFFFFFFFE, not the overflow maximum.
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    // strtoull does not clear errno on success, so an old ERANGE would look like an overflow.
    errno = 0;
    // Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is 10.
    unsigned long long v = std::strtoull(p, nullptr, 0);
    if (errno == ERANGE || v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    auto r = static_cast<uint32_t>(v);
    return negative ? 0u - r : r;
}

bool StrToBool(const char* s) {
    if (!s) return false;
    // The whole text must match, so " yes" with a leading blank is false.
    return StrEqualNoCase(s, "1") || StrEqualNoCase(s, "true") || StrEqualNoCase(s, "yes");
}

float StrToFloat(const char* s) {
    if (!s) return 0.0f;
    // One state per part of the number. "12.5e2" builds 1, 12, then 12.5 in sum, reads 2 into exp,
    // and withExponent returns 12.5 * 10^2 = 1250.
    enum State { kStart, kInteger, kFraction, kExpSign, kExpDigits };
    State state = kStart;
    float sum = 0.0f;
    float step = 0.1f;
    float sign = 1.0f;
    int exp = 0;
    int expSign = 1;
    auto withExponent = [&]() {
        return static_cast<float>(sum * sign * std::pow(10.0, exp * expSign));
    };
    for (const char* p = s; *p; ++p) {
        char c = *p;
        bool digit = c >= '0' && c <= '9';
        switch (state) {
        case kStart:
            if (c == '-') { sign = -1.0f; state = kInteger; }
            else if (c == '+') state = kInteger;
            else if (c == '.') state = kFraction;
            else if (digit) { sum = static_cast<float>(c - '0'); state = kInteger; }
            else return 0.0f;
            break;
        case kInteger:
            if (digit) { sum = sum * 10.0f + static_cast<float>(c - '0'); break; }
            if (c == '.') { state = kFraction; break; }
            // Digits and '.' are handled above, so what falls through is either an exponent mark
            // or the end of the number.
            [[fallthrough]];
        case kFraction:
            if (digit) {
                sum += static_cast<float>(c - '0') * step;
                step *= 0.1f;
            } else if (c == 'e' || c == 'E') {
                state = kExpSign;
            } else {
                return sign * sum;
            }
            break;
        case kExpSign:
            if (c == '-') { expSign = -1; state = kExpDigits; }
            else if (c == '+') { expSign = 1; state = kExpDigits; }
            else if (digit) { exp = c - '0'; state = kExpDigits; }
            else return sign * sum;
            // A text that ends right after the 'e' leaves exp at 0, so "5e" gives 5.
            break;
        case kExpDigits:
            if (!digit) return withExponent();
            // Beyond this the power is infinite or zero anyway; the cap keeps int safe.
            if (exp < 100000) exp = exp * 10 + (c - '0');
            break;
        }
    }
    return withExponent();
}

namespace {
inline bool IsBlank(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}
}  // namespace

int ParseFloats(const char* text, float* out, int n) {
    if (!text || !out || n <= 0) return 0;
    const char* p = text;
    while (IsBlank(*p)) ++p;
    if (!*p) return 0;
    int i = 0;
    for (;;) {
        // StrToFloat stops at the blank after the word, so the text needs no cutting. "1 x 3"
        // stores 1, 0, 3.
        out[i++] = StrToFloat(p);
        if (i == n) break;
        while (static_cast<unsigned char>(*p) > 32) ++p;
        while (IsBlank(*p)) ++p;
        if (!*p) break;
    }
    return i;
}

bool ParseColor(const char* text, uint32_t& out) {
    if (!text) return false;
    Tokenizer<20, 4> tokens(" \t\n\r");
    tokens.Tokenize(text);
    // Keeps the low 8 bits instead of clamping: 256 becomes 0 and -1 becomes 255. The mask also
    // stops one channel from carrying into the next when they are added.
    auto channel = [&](int i) { return static_cast<uint32_t>(StrToInt(tokens[i])) & 255u; };
    switch (tokens.Count()) {
    case 1:
        out = StrToUInt(tokens[0]);
        return true;
    case 3:
        out = 0xFF000000u + (channel(0) << 16) + (channel(1) << 8) + channel(2);
        return true;
    case 4:
        // Alpha comes last in the text but goes into the top byte: "255 128 0 64" gives
        // 0x40FF8000.
        out = (channel(3) << 24) + (channel(0) << 16) + (channel(1) << 8) + channel(2);
        return true;
    default:
        return false;
    }
}

}  // namespace vk2
