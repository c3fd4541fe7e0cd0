/*
 * Formats text into two independent sets of rotating static buffers, one narrow and one UTF-16.
 * The variadic functions only wrap the va_list ones. The narrow path hands the whole job to
 * vsnprintf, while the wide path parses the format itself. It copies text and characters directly,
 * and for each numeric or pointer conversion rebuilds a small narrow format, runs snprintf on it
 * and widens the result. All wide output passes through one bounded writer, so overlong results
 * are cut instead of overflowing.
 */
#include "core/text/format_temp.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vk2 {

namespace {

// The rotating index is atomic only so that a stray call from another thread
// cannot tear it; the buffers themselves are not guarded.
char g_buffers[kFormatTempBuffers][kFormatTempSize];
std::atomic<unsigned> g_next{0};

char16_t g_wideBuffers[kFormatTempBuffers][kFormatTempSize];
std::atomic<unsigned> g_wideNext{0};

// Appends UTF-16 units to a bounded output, always leaving room for the terminator.
struct WideOut {
    char16_t* buf;
    int size;
    int pos = 0;
    // Units past the limit are dropped silently, so pos never exceeds size - 1 and callers need no
    // checks of their own.
    void Put(char16_t c) {
        if (pos < size - 1) buf[pos++] = c;
    }
    void PutNarrow(const char* s, int n) {
        // The cast keeps bytes from 128 up in the range 128 to 255; a signed char would otherwise
        // widen to a unit such as 0xFFE9.
        for (int i = 0; i < n; ++i) Put(static_cast<unsigned char>(s[i]));
    }
    void Pad(int n) {
        for (int i = 0; i < n; ++i) Put(u' ');
    }
};

// Consumes every digit but stops accumulating once n reaches 100000, which prevents overflow:
// "123456789" yields 123456. Without any digits it returns 0, so a bare "." means precision 0, as
// in printf.
int ReadNumber(const char16_t*& p) {
    int n = 0;
    while (*p >= u'0' && *p <= u'9') {
        if (n < 100000) n = n * 10 + (*p - u'0');
        ++p;
    }
    return n;
}

}  // namespace

char* FormatTempV(const char* format, va_list args) {
    // The unsigned counter may wrap without upsetting the rotation, because 16 divides its range
    // evenly.
    char* buffer = g_buffers[g_next.fetch_add(1, std::memory_order_relaxed) % kFormatTempBuffers];
    if (format) {
        std::vsnprintf(buffer, kFormatTempSize, format, args);
        buffer[kFormatTempSize - 1] = 0;
    }
    return buffer;
}

char* FormatTemp(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* result = FormatTempV(format, args);
    va_end(args);
    return result;
}

char16_t* FormatTempWV(const char16_t* format, va_list args) {
    char16_t* buffer =
        g_wideBuffers[g_wideNext.fetch_add(1, std::memory_order_relaxed) % kFormatTempBuffers];
    if (!format) return buffer;

    WideOut out{buffer, kFormatTempSize};
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.Put(u'%');
            ++p;
            continue;
        }
        // Build the narrow conversion format with '*' resolved.
        char fmt[64];
        int sp = 0;
        fmt[sp++] = '%';
        bool leftAlign = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            if (*p == u'-') leftAlign = true;
            // At most seven flags are kept so that fmt has room for the rest. A '-' beyond that is
            // still recorded in leftAlign.
            if (sp < 8) fmt[sp++] = static_cast<char>(*p);
            ++p;
        }
        int width = -1;
        if (*p == u'*') {
            // Arguments are fetched in printf order: width, then precision, then the value. A
            // negative width means left alignment, so "%*d" with -5 becomes "%-5d".
            width = va_arg(args, int);
            if (width < 0) {
                leftAlign = true;
                if (sp < 8) fmt[sp++] = '-';
                width = -width;
            }
            if (width > 100000) width = 100000;
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            width = ReadNumber(p);
        }
        int precision = -1;
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                // A negative precision from the argument counts as none given, since the tests
                // below only act on values of 0 or more.
                precision = va_arg(args, int);
                ++p;
            } else {
                precision = ReadNumber(p);
            }
        }
        // Flags take up to 8 characters including the '%', width 6, precision 11, and modifier
        // with conversion 3. The total stays well below 64, so adding the snprintf return values
        // keeps sp inside fmt.
        if (width >= 0) sp += std::snprintf(fmt + sp, sizeof(fmt) - sp, "%d", width);
        if (precision >= 0) sp += std::snprintf(fmt + sp, sizeof(fmt) - sp, ".%d", precision);

        enum { kNone, kHH, kH, kL, kLL, kBigL, kZ, kJ, kT } len = kNone;
        if (*p == u'h') { ++p; len = kH; if (*p == u'h') { ++p; len = kHH; } }
        else if (*p == u'l') { ++p; len = kL; if (*p == u'l') { ++p; len = kLL; } }
        else if (*p == u'L') { ++p; len = kBigL; }
        else if (*p == u'z') { ++p; len = kZ; }
        else if (*p == u'j') { ++p; len = kJ; }
        else if (*p == u't') { ++p; len = kT; }
        char16_t conv = *p;
        // A format that ends in the middle of a conversion stops here, and the unfinished
        // conversion produces no output.
        if (!conv) break;
        ++p;

        char piece[512];
        int n = 0;
        switch (conv) {
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': {
            bool isSigned = conv == u'd' || conv == u'i';
            const char* mod = "";
            switch (len) {
            case kHH: mod = "hh"; break;
            case kH: mod = "h"; break;
            case kL: mod = "l"; break;
            case kLL: mod = "ll"; break;
            case kZ: mod = "z"; break;
            case kJ: mod = "j"; break;
            case kT: mod = "t"; break;
            default: break;
            }
            sp += std::snprintf(fmt + sp, sizeof(fmt) - sp, "%s%c", mod, static_cast<char>(conv));
            // The type given to va_arg must match the size the caller passed, or every later
            // argument is misread. The z and t forms rely on long being as wide as size_t and
            // ptrdiff_t.
            if (len == kL || len == kZ || len == kT) {
                n = isSigned ? std::snprintf(piece, sizeof(piece), fmt, va_arg(args, long))
                             : std::snprintf(piece, sizeof(piece), fmt, va_arg(args, unsigned long));
            } else if (len == kLL || len == kJ) {
                n = isSigned ? std::snprintf(piece, sizeof(piece), fmt, va_arg(args, long long))
                             : std::snprintf(piece, sizeof(piece), fmt,
                                             va_arg(args, unsigned long long));
            } else {
                // Arguments for h and hh arrive promoted to int. The modifier in fmt makes
                // snprintf narrow them again, so "%hhu" with 300 prints 44.
                n = isSigned ? std::snprintf(piece, sizeof(piece), fmt, va_arg(args, int))
                             : std::snprintf(piece, sizeof(piece), fmt, va_arg(args, unsigned));
            }
            break;
        }
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
            if (len == kBigL) {
                sp += std::snprintf(fmt + sp, sizeof(fmt) - sp, "L%c", static_cast<char>(conv));
                n = std::snprintf(piece, sizeof(piece), fmt, va_arg(args, long double));
            } else {
                sp += std::snprintf(fmt + sp, sizeof(fmt) - sp, "%c", static_cast<char>(conv));
                n = std::snprintf(piece, sizeof(piece), fmt, va_arg(args, double));
            }
            break;
        case u'p':
            sp += std::snprintf(fmt + sp, sizeof(fmt) - sp, "p");
            n = std::snprintf(piece, sizeof(piece), fmt, va_arg(args, void*));
            break;
        case u'c': {
            // The unit goes straight to the output because a narrow snprintf could not carry it.
            // Only width and '-' affect it.
            char16_t c = static_cast<char16_t>(va_arg(args, int));
            int pad = width > 1 ? width - 1 : 0;
            if (!leftAlign) out.Pad(pad);
            out.Put(c);
            if (leftAlign) out.Pad(pad);
            continue;
        }
        case u's': case u'S': {
            // Only h and hh select 8-bit text; both %s and %S otherwise read char16_t, with or
            // without l. Precision limits the units copied, also for the "(null)" substitute:
            // "%.3s" with a null pointer gives "(nu".
            bool narrow = len == kH || len == kHH;
            int count = 0;
            const char16_t* ws = nullptr;
            const char* ns = nullptr;
            if (narrow) {
                ns = va_arg(args, const char*);
                if (!ns) ns = "(null)";
                while (ns[count] && (precision < 0 || count < precision)) ++count;
            } else {
                ws = va_arg(args, const char16_t*);
                if (!ws) ws = u"(null)";
                while (ws[count] && (precision < 0 || count < precision)) ++count;
            }
            int pad = width > count ? width - count : 0;
            if (!leftAlign) out.Pad(pad);
            for (int i = 0; i < count; ++i)
                out.Put(narrow ? static_cast<char16_t>(static_cast<unsigned char>(ns[i])) : ws[i]);
            if (leftAlign) out.Pad(pad);
            continue;
        }
        // The pointer is still taken from the list so that the conversions after it read their own
        // arguments.
        case u'n':
            // Writing through an argument is never honoured.
            (void)va_arg(args, void*);
            continue;
        default:
            // Unknown conversion: written out as it stands.
            out.Put(u'%');
            out.Put(conv);
            continue;
        }
        // Only number and pointer conversions get here; the other cases use continue. As n is the
        // untruncated length, it is limited to the 511 characters that piece really holds.
        if (n > 0) out.PutNarrow(piece, n < static_cast<int>(sizeof(piece)) ? n : sizeof(piece) - 1);
    }
    buffer[out.pos] = 0;
    return buffer;
}

char16_t* FormatTempW(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    char16_t* result = FormatTempWV(format, args);
    va_end(args);
    return result;
}

}  // namespace vk2
