/*
 * Converts zero-terminated text between a code page and UTF-16, one code point at a time. UTF-8 is
 * decoded and encoded by hand; the other pages go through iconv with UTF-32LE on the far side,
 * using descriptors cached per thread. Decoded characters pass through Utf16Writer, and encoding
 * makes the same room check inline, so both directions stop at the first character that does not
 * fit whole. The lookups between character sets and pages use only a table and need no iconv.
 */
#include "platform/text/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vk2::plat {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows code pages and the iconv names of the same character maps.
struct PageName {
    int codePage;
    const char* name;
};
// UTF-8 is handled before this table is searched. Any other page missing here, such as 42 of the
// symbol character set, counts as unsupported and converts to empty text.
constexpr PageName kPageNames[] = {
    {437, "CP437"},        {850, "CP850"},         {866, "CP866"},
    {874, "CP874"},        {932, "CP932"},         {936, "CP936"},
    {949, "CP949"},        {950, "CP950"},         {1250, "CP1250"},
    {1251, "CP1251"},      {1252, "CP1252"},       {1253, "CP1253"},
    {1254, "CP1254"},      {1255, "CP1255"},       {1256, "CP1256"},
    {1257, "CP1257"},      {1258, "CP1258"},       {1361, "JOHAB"},
    {10000, "MACINTOSH"},  {20127, "ASCII"},       {20866, "KOI8-R"},
    {21866, "KOI8-U"},     {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"}, {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"}, {28605, "ISO-8859-15"}, {54936, "GB18030"},
};

// Returns the table's own pointer. IconvCache compares names by address, so a page must give the
// same pointer on each call.
const char* IconvName(int codePage) {
    for (const PageName& p : kPageNames)
        if (p.codePage == codePage) return p.name;
    return nullptr;
}

// Windows' character sets by their documented numbers and code pages.
struct CharsetPage {
    int charset;
    int codePage;
};
// Searched in both directions. Each character set and each page appears once, so for listed
// numbers the two lookups undo each other.
constexpr CharsetPage kCharsets[] = {
    {0, 1252},    // ANSI_CHARSET
    {2, 42},      // SYMBOL_CHARSET
    {77, 10000},  // MAC_CHARSET
    {128, 932},   // SHIFTJIS_CHARSET
    {129, 949},   // HANGUL_CHARSET
    {130, 1361},  // JOHAB_CHARSET
    {134, 936},   // GB2312_CHARSET
    {136, 950},   // CHINESEBIG5_CHARSET
    {161, 1253},  // GREEK_CHARSET
    {162, 1254},  // TURKISH_CHARSET
    {163, 1258},  // VIETNAMESE_CHARSET
    {177, 1255},  // HEBREW_CHARSET
    {178, 1256},  // ARABIC_CHARSET
    {186, 1257},  // BALTIC_CHARSET
    {204, 1251},  // RUSSIAN_CHARSET
    {222, 874},   // THAI_CHARSET
    {238, 1250},  // EASTEUROPE_CHARSET
};

// The bytes 1252 leaves undefined; they stand for the controls of the same number.
bool IsUndefined1252(uint32_t c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Appends code points to a UTF-16 buffer while whole characters fit.
struct Utf16Writer {
    char16_t* out;
    size_t room;  // units before the terminator
    size_t count = 0;

    // Writes nothing and returns false when the character does not fit. Surrogates and values past
    // U+10FFFF are replaced before the size is measured, so they count as one unit.
    bool Put(char32_t c) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
        const size_t units = c >= 0x10000 ? 2 : 1;
        if (count + units > room) return false;
        if (units == 2) {
            // U+1F600 leaves 0xF600 here: the upper ten bits give 0xD83D and the lower ten 0xDE00.
            c -= 0x10000;
            out[count++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[count++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[count++] = static_cast<char16_t>(c);
        }
        return true;
    }
};

// One character of UTF-8 from p (at least one byte before the end). An
// invalid sequence gives the replacement character; its lead byte and the
// continuation bytes that fitted are consumed, so the next character is kept.
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end) {
    const unsigned char b = *p++;
    if (b < 0x80) return b;
    int extra;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2, c = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3, c = b & 0x07;
        if (b == 0xF0) lo = 0x90;  // overlong
        if (b == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
        // A stray continuation byte, C0, C1 or anything from F5 up cannot start a character, so
        // just that one byte is consumed.
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        // Only the second byte has a narrowed range. E0 80 80 therefore fails at the first 80, and
        // the three bytes give three replacement characters.
        const unsigned char first = i == 0 ? lo : 0x80, last = i == 0 ? hi : 0xBF;
        // The byte that breaks the sequence is not consumed: E2 82 41 gives one replacement
        // character and then "A".
        if (p >= end || *p < first || *p > last) return kReplacement;
        c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
}

// Writes one to four bytes without a terminator and returns their number, so out needs room for
// four. Surrogates are not checked here; the caller replaces them first. U+20AC gives E2 82 AC.
int EncodeUtf8(char32_t c, unsigned char* out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// One code point of UTF-16 from p; an unpaired surrogate is given back as it
// is (the caller decides what stands for it).
char32_t DecodeUtf16(const char16_t*& p) {
    const char32_t u = *p++;
    // Looking at the next unit stays inside the text, because a high surrogate is not the
    // terminator and the terminating zero fails the low-surrogate test. D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF) {
        const char32_t low = *p++;
        return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    return u;
}

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Open conversion descriptors, a few per thread, so that converting opens
// (and allocates) nothing once a page is in use.
class IconvCache {
public:
    static constexpr int kSize = 4;
    ~IconvCache() {
        for (Entry& e : m_entries)
            if (e.cd != kNone) iconv_close(e.cd);
    }
    // The descriptor in its initial state, or kNone when the page cannot be opened.
    iconv_t Get(const char* name, bool toWide) {
        // The two directions of one page are separate entries. Comparing the name's address is
        // enough because the names come from kPageNames.
        for (Entry& e : m_entries) {
            if (e.cd != kNone && e.name == name && e.toWide == toWide) {
                // A null input puts the descriptor back in its initial shift state, so an earlier
                // conversion does not affect this one.
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        }
        // iconv_open takes the target first. Naming the byte order keeps a byte order mark out of
        // the output and matches ReadLe32 and the bytes built in Utf16ToMultiByte.
        iconv_t cd = toWide ? iconv_open("UTF-32LE", name) : iconv_open(name, "UTF-32LE");
        // A failure is not remembered, so a page that cannot be opened is tried again on each
        // call.
        if (cd == kNone) return kNone;
        // Slots are replaced in turn, however recently they were used. A fifth page and direction
        // closes the oldest descriptor, so a caller must not keep one across later Get calls.
        Entry& slot = m_entries[m_next];
        m_next = (m_next + 1) % kSize;
        if (slot.cd != kNone) iconv_close(slot.cd);
        slot = {name, toWide, cd};
        return cd;
    }

    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

private:
    struct Entry {
        const char* name = nullptr;  // one of kPageNames' texts
        bool toWide = false;
        iconv_t cd = kNone;
    };
    Entry m_entries[kSize];
    int m_next = 0;
};

iconv_t CachedIconv(const char* name, bool toWide) {
    // A descriptor carries conversion state and cannot serve two threads at once. One cache per
    // thread avoids a lock, and its destructor closes the descriptors when the thread ends.
    thread_local IconvCache cache;
    return cache.Get(name, toWide);
}

// Selects the pages for which Utf16ToMultiByte copies characters below 0x80 directly. Other pages,
// KOI8-R among them, still go through iconv for those characters.
bool IsAsciiSuperset(int codePage) { return codePage >= 1250 && codePage <= 1258; }

uint32_t ReadLe32(const unsigned char* p) {
    // Reading byte by byte makes alignment and the host's byte order irrelevant. The cast keeps
    // the top byte from being shifted into the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void DecodeWithIconv(int codePage, const char* name, const char* text, Utf16Writer& w) {
    iconv_t cd = CachedIconv(name, true);
    if (cd == IconvCache::kNone) return;
    char* in = const_cast<char*>(text);
    size_t inLeft = std::strlen(text);
    // Holds 256 code points of four bytes; longer text takes several rounds of the loop.
    unsigned char chunk[1024];
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(chunk);
        size_t oLeft = sizeof(chunk);
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Copied at once, before a later call can change errno.
        const int err = errno;
        const size_t got = (sizeof(chunk) - oLeft) / 4;
        // What was converted before an error is delivered first, which keeps the replacement
        // character in its right place.
        for (size_t i = 0; i < got; ++i)
            if (!w.Put(ReadLe32(chunk + 4 * i))) return;
        if (r != static_cast<size_t>(-1)) break;
        // The chunk was full. iconv has already moved in and inLeft past what it used, so the next
        // round carries on from there.
        if (err == E2BIG) continue;
        if (err != EILSEQ && err != EINVAL) break;
        // A byte the page does not define (or a cut sequence at the end).
        const unsigned char b = static_cast<unsigned char>(*in);
        // Byte 0x81 of page 1252 becomes U+0081; an undefined byte of another page becomes U+FFFD.
        const char32_t c = (codePage == kCodePageWestern && IsUndefined1252(b)) ? b : kReplacement;
        if (!w.Put(c)) return;
        // Only one byte is skipped, so the byte after a bad lead byte gets its own chance to start
        // a character.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

}  // namespace

int ResolveCodePage(int codePage) {
    if (codePage == kCodePageAnsi || codePage == kCodePageThreadAnsi) return kCodePageWestern;
    if (codePage == kCodePageOem) return 437;
    return codePage;
}

// Tests by opening the decoding direction, which leaves the descriptor in this thread's cache and
// may push another one out.
bool IsCodePageSupported(int codePage) {
    codePage = ResolveCodePage(codePage);
    if (codePage == kCodePageUtf8) return true;
    const char* name = IconvName(codePage);
    return name && CachedIconv(name, true) != IconvCache::kNone;
}

size_t MultiByteToUtf16(int codePage, const char* text, char16_t* out, size_t capacity) {
    if (!out || capacity == 0) return 0;
    // Terminated before anything else, so that a null text also leaves a valid empty string.
    out[0] = 0;
    if (!text) return 0;
    codePage = ResolveCodePage(codePage);
    // One unit is held back for the terminator, so a capacity of 1 gives just the zero.
    Utf16Writer w{out, capacity - 1};
    if (codePage == kCodePageUtf8) {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        const auto* end = p + std::strlen(text);
        while (p < end)
            if (!w.Put(DecodeUtf8(p, end))) break;
    } else if (const char* name = IconvName(codePage)) {
        DecodeWithIconv(codePage, name, text, w);
    }
    out[w.count] = 0;
    return w.count;
}

size_t Utf16ToMultiByte(int codePage, const char16_t* text, char* out, size_t capacity) {
    if (!out || capacity == 0) return 0;
    out[0] = 0;
    if (!text) return 0;
    codePage = ResolveCodePage(codePage);
    const bool utf8 = codePage == kCodePageUtf8;
    // For UTF-8 both name and cd stay unset, and the loop below does not touch them.
    const char* name = utf8 ? nullptr : IconvName(codePage);
    if (!utf8 && !name) return 0;
    iconv_t cd = utf8 ? IconvCache::kNone : CachedIconv(name, false);
    if (!utf8 && cd == IconvCache::kNone) return 0;
    const bool ascii = IsAsciiSuperset(codePage);

    const size_t room = capacity - 1;
    size_t count = 0;
    const char16_t* p = text;
    while (*p) {
        char32_t c = DecodeUtf16(p);
        unsigned char bytes[16];
        int len = 0;
        if (utf8) {
            // An unpaired surrogate becomes U+FFFD here (EF BF BD), whereas on the other pages it
            // falls through to '?'.
            len = EncodeUtf8(IsSurrogate(c) ? kReplacement : c, bytes);
        } else if (ascii && c < 0x80) {
            bytes[0] = static_cast<unsigned char>(c);
            len = 1;
        } else if (codePage == kCodePageWestern && IsUndefined1252(c)) {
            bytes[0] = static_cast<unsigned char>(c);
            len = 1;
        } else if (!IsSurrogate(c)) {
            // The code point with its low byte first, as the UTF-32LE side of the descriptor
            // expects.
            unsigned char in4[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                    static_cast<unsigned char>(c >> 16),
                                    static_cast<unsigned char>(c >> 24)};
            char* in = reinterpret_cast<char*>(in4);
            size_t inLeft = 4;
            char* o = reinterpret_cast<char*>(bytes);
            size_t oLeft = sizeof(bytes);
            // The character counts as converted only if iconv reports no error and took all four
            // bytes. Otherwise len stays 0 and the descriptor is reset for the next character.
            if (iconv(cd, &in, &inLeft, &o, &oLeft) != static_cast<size_t>(-1) && inLeft == 0)
                len = static_cast<int>(sizeof(bytes) - oLeft);
            else
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (len == 0) {  // the page lacks the character
            bytes[0] = '?';
            len = 1;
        }
        // Stops instead of skipping, so the output is an unbroken prefix of the text. With a
        // capacity of 3, U+20AC in UTF-8 needs three bytes but has two, and the result is empty.
        if (count + static_cast<size_t>(len) > room) break;
        std::memcpy(out + count, bytes, static_cast<size_t>(len));
        count += static_cast<size_t>(len);
    }
    out[count] = 0;
    return count;
}

// The page is compared as given, without ResolveCodePage. Since 0 is also the answer for 1252, it
// does not tell an unknown page from the Western one.
int GetCharsetForCodePage(int codePage) {
    for (const CharsetPage& c : kCharsets)
        if (c.codePage == codePage) return c.charset;
    return 0;
}

int GetCodePageForCharset(int charset) {
    for (const CharsetPage& c : kCharsets)
        if (c.charset == charset) return c.codePage;
    // This is also kCodePageAnsi, so a conversion given the result for an unlisted character set
    // uses 1252.
    return 0;
}

bool IsMultiByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

}  // namespace vk2::plat
