/*
 * Formats text in the manner of printf using only the caller's buffer and the stack. SafeVFormat
 * walks the format string, parses each conversion into a Conversion record and fetches the
 * matching argument. PutNumber and PutField then lay out the field with its padding. Every
 * character goes through a Sink, which drops whatever does not fit, so the layout code needs no
 * bounds checks of its own.
 */
#include "platform/crash/safe_format.h"

#include <cstdint>

namespace vk2::plat {

namespace {

// Length counts the characters stored, not those offered, and stays below capacity as long as
// capacity is not zero.
struct Sink {
    char* out;
    size_t capacity;
    size_t length;

    void Put(char c)
    {
        // The spare place is for the terminator: with a capacity of 4, three characters are stored
        // and the rest are dropped.
        if (length + 1 < capacity)
            out[length++] = c;
    }
    void Repeat(char c, int count)
    {
        // A count of zero or less writes nothing.
        for (int i = 0; i < count; ++i)
            Put(c);
    }
};

struct Conversion {
    bool left = false;
    bool zero = false;
    int width = 0;
    // -1 means that no precision was given, which differs from 0: a precision of 0 prints no digit
    // for the value 0 and no characters of a string.
    int precision = -1;
};

// A field of `count` characters from text, padded to the width.
void PutField(Sink& sink, const Conversion& field, const char* text, int count)
{
    // Padding here is always spaces, as the zero flag applies only to numbers. A text longer than
    // the width is not cut.
    int pad = field.width > count ? field.width - count : 0;
    if (!field.left)
        sink.Repeat(' ', pad);
    for (int i = 0; i < count; ++i)
        sink.Put(text[i]);
    if (field.left)
        sink.Repeat(' ', pad);
}

// Takes the magnitude and the sign apart, so one routine serves signed, unsigned and pointer
// values. The order of output is spaces, sign, prefix, zeros, digits.
void PutNumber(Sink& sink, const Conversion& field, unsigned long long value, bool negative, unsigned base,
               bool upper, const char* prefix)
{
    const char* digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Enough for 64-bit values in the bases used: at most 20 digits in base 10 and 16 in base 16.
    char digits[32];
    int count = 0;
    // printf's rule: precision 0 with the value 0 prints no digit.
    if (!(value == 0 && field.precision == 0))
        do {
            // Digits come out lowest first and are printed backwards at the end: 42 is stored as
            // '2', '4'.
            digits[count++] = digitsOf[value % base];
            value /= base;
        } while (value != 0);
    int prefixLength = 0;
    while (prefix[prefixLength])
        ++prefixLength;
    int leadingZeros = field.precision > count ? field.precision - count : 0;
    int body = (negative ? 1 : 0) + prefixLength + leadingZeros + count;
    int pad = field.width > body ? field.width - body : 0;
    // Zero padding turns the pad into leading zeros, so that they follow the sign: "%06d" with -42
    // has a body of 3 and a pad of 3, giving "-00042". A precision or the '-' flag turns this off,
    // as in printf.
    if (field.zero && !field.left && field.precision < 0) {
        leadingZeros += pad;
        pad = 0;
    }
    if (!field.left)
        sink.Repeat(' ', pad);
    if (negative)
        sink.Put('-');
    for (int i = 0; i < prefixLength; ++i)
        sink.Put(prefix[i]);
    sink.Repeat('0', leadingZeros);
    while (count > 0)
        sink.Put(digits[--count]);
    if (field.left)
        sink.Repeat(' ', pad);
}

}  // namespace

size_t SafeVFormat(char* out, size_t capacity, const char* format, va_list args)
{
    Sink sink{out, capacity, 0};
    // Must come before any output, since even the terminator needs one byte.
    if (capacity == 0)
        return 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            sink.Put(*p);
            continue;
        }
        // Remembers the '%' so that a conversion that is not understood can be copied whole.
        const char* start = p++;
        Conversion field;
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '0')
                field.zero = true;
            else if (*p != '+' && *p != ' ' && *p != '#')
                break;
        }
        if (*p == '*') {
            field.width = va_arg(args, int);
            // A negative width from the arguments means left alignment: "%*d" with -6 and 42 gives
            // "42" and four spaces.
            if (field.width < 0) {
                field.left = true;
                field.width = -field.width;
            }
            ++p;
        } else {
            while (*p >= '0' && *p <= '9')
                field.width = field.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            // A '.' without digits after it means precision 0.
            field.precision = 0;
            if (*p == '*') {
                // A negative value is kept and later counts as no precision at all.
                field.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    field.precision = field.precision * 10 + (*p++ - '0');
            }
        }
        // 0 int, 1 long, 2 long long, 3 size_t, 4 intmax_t, 5 ptrdiff_t;
        // char and short arrive promoted to int.
        int size = 0;
        // Consumed without setting a size, so the value is printed as the full int and not
        // narrowed to short or char.
        if (*p == 'h') {
            ++p;
            if (*p == 'h')
                ++p;
        } else if (*p == 'l') {
            ++p;
            size = 1;
            if (*p == 'l') {
                ++p;
                size = 2;
            }
        } else if (*p == 'z') {
            ++p;
            size = 3;
        } else if (*p == 'j') {
            ++p;
            size = 4;
        } else if (*p == 't') {
            ++p;
            size = 5;
        }
        switch (*p) {
        case 'd':
        case 'i': {
            long long v;
            // The type fetched must match the one passed, or this argument and those after it are
            // misread.
            switch (size) {
            case 1: v = va_arg(args, long); break;
            case 2: v = va_arg(args, long long); break;
            case 3: v = static_cast<long long>(va_arg(args, size_t)); break;
            case 4: v = va_arg(args, intmax_t); break;
            case 5: v = va_arg(args, ptrdiff_t); break;
            default: v = va_arg(args, int); break;
            }
            // Negating in unsigned arithmetic also works for the lowest long long, whose magnitude
            // 2^63 does not fit the signed type.
            unsigned long long magnitude =
                v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            PutNumber(sink, field, magnitude, v < 0, 10, false, "");
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long v;
            switch (size) {
            case 1: v = va_arg(args, unsigned long); break;
            case 2: v = va_arg(args, unsigned long long); break;
            case 3: v = va_arg(args, size_t); break;
            case 4: v = va_arg(args, uintmax_t); break;
            case 5: v = static_cast<unsigned long long>(va_arg(args, ptrdiff_t)); break;
            default: v = va_arg(args, unsigned int); break;
            }
            PutNumber(sink, field, v, false, *p == 'u' ? 10 : 16, *p == 'X', "");
            break;
        }
        case 'p': {
            const void* v = va_arg(args, const void*);
            // A null pointer prints as a word, without the 0x prefix.
            if (!v)
                PutField(sink, field, "(nil)", 5);
            else
                PutNumber(sink, field, reinterpret_cast<uintptr_t>(v), false, 16, false, "0x");
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            int count = 0;
            // The precision caps the count: "%.3s" with "abcdef" prints "abc".
            while (text[count] && (field.precision < 0 || count < field.precision))
                ++count;
            PutField(sink, field, text, count);
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            PutField(sink, field, &c, 1);
            break;
        }
        case '%':
            sink.Put('%');
            break;
        default:
            // Not understood: copied as it stands (the end of the text too).
            for (const char* q = start; q <= p && *q; ++q)
                sink.Put(*q);
            // When the format ends inside a conversion, p stands on the terminator; stepping back
            // lets the loop's own increment land on it again and stop.
            if (!*p)
                --p;
            break;
        }
    }
    out[sink.length] = 0;
    return sink.length;
}

// Unlike snprintf, the result is the length actually stored, so a cut text cannot be recognised by
// a result larger than the capacity.
size_t SafeFormat(char* out, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t n = SafeVFormat(out, capacity, format, args);
    va_end(args);
    return n;
}

}  // namespace vk2::plat
