/*
 * Turns a font request into a key, finds the file named by a hash of that key, and reads or writes
 * the glyph records and coverage pages in it. The request string picks the file and both key
 * strings are stored inside, so that loading can tell a hash collision from a stale face. Writer
 * and reader share one field order with no tags between fields, so the two must change together.
 * The folder is a global: while it is empty the path is empty too, and neither loading nor saving
 * does anything.
 */
#include "ui/fonts/glyph_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <zlib.h>

#include "core/kernel/logger.h"

namespace vk2 {
namespace {

// Raised whenever the file's layout or the way glyphs are placed changes.
constexpr uint32_t kFormatVersion = 1;
constexpr char kMagic[8] = {'V', 'K', '2', 'G', 'L', 'Y', 'P', 'H'};

std::string g_folder;

// Adler-32: a few megabytes of pages a start, checked at a fraction of a
// CRC's cost; enough to find a cut or damaged file.
uint32_t Checksum(const char* data, size_t size) {
    // With a null buffer adler32 returns its starting value. The loop then feeds at most 1 GiB a
    // turn, because zlib takes the length as a uInt, which may be narrower than size_t.
    uLong sum = adler32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt n = uInt(std::min<size_t>(size, 1u << 30));
        sum = adler32(sum, reinterpret_cast<const Bytef*>(data), n);
        data += n, size -= n;
    }
    return uint32_t(sum);
}

uint64_t Fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Numbers go out in the machine's own byte order, and Reader copies them back the same way.
void PutU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void PutF32(std::string& out, float v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void PutText(std::string& out, const std::string& s) {
    PutU32(out, uint32_t(s.size()));
    out += s;
}

// Reads the file's fields in order; any read past the end fails the reader.
struct Reader {
    const std::string& data;
    size_t at = 0;
    bool ok = true;
    bool Take(void* out, size_t n) {
        // at never passes data.size(), so the subtraction cannot wrap. After one failure each
        // later read fails too and the numeric readers return 0, which lets a caller read several
        // fields and test ok once.
        if (!ok || data.size() - at < n) return ok = false;
        std::memcpy(out, data.data() + at, n);
        at += n;
        return true;
    }
    uint32_t U32() {
        uint32_t v = 0;
        Take(&v, 4);
        return v;
    }
    float F32() {
        float v = 0;
        Take(&v, 4);
        return v;
    }
    std::string Text() {
        const uint32_t n = U32();
        // substr would quietly shorten a text that runs past the end; this check makes it a
        // failure instead.
        if (!ok || data.size() - at < n) {
            ok = false;
            return {};
        }
        std::string s = data.substr(at, n);
        at += n;
        return s;
    }
};

bool ReadWholeFile(const std::string& path, std::string* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->append(chunk, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

void SetGlyphCacheFolder(const std::string& folder) { g_folder = folder; }
const std::string& GlyphCacheFolder() { return g_folder; }

GlyphCacheKey MakeGlyphCacheKey(const FontDesc& desc, float height, int margin, int pageWidth, int pageHeight,
                                int drawPage, const char* facePath, const char* rasterizerVersion) {
    GlyphCacheKey key;
    struct stat st {};
    if (g_folder.empty() || !facePath || !*facePath || stat(facePath, &st) != 0) return key;
    char text[512];
    // The height is printed with %a, which is exact, so two sizes that differ only in the last bit
    // make different requests.
    std::snprintf(text, sizeof text, "%s|%s|%d|%d|%d|%d|%a|%d|%d|%d|%d", desc.fontName.CStr(),
                  FontStyleShortName(desc.style), desc.creationType, desc.codePage, int(desc.isMonospaced),
                  int(desc.isSystem), double(height), margin, pageWidth, pageHeight, drawPage);
    key.request = text;
    std::snprintf(text, sizeof text, "%u|%s|%lld|%lld.%09ld|%s", kFormatVersion, facePath,
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec), rasterizerVersion ? rasterizerVersion : "");
    key.source = text;
    return key;
}

std::string GlyphCacheFilePath(const GlyphCacheKey& key) {
    if (key.request.empty() || g_folder.empty()) return {};
    char name[40];
    std::snprintf(name, sizeof name, "glyphs_%016llx.bin",
                  static_cast<unsigned long long>(Fnv1a(key.request.data(), key.request.size())));
    return (std::filesystem::path(g_folder) / name).string();
}

bool LoadCachedGlyphs(const GlyphCacheKey& key, CachedGlyphs* out) {
    const std::string path = GlyphCacheFilePath(key);
    std::string data;
    if (path.empty() || !out || !ReadWholeFile(path, &data)) return false;
    const char* broken = nullptr;
    Reader r{data};
    char magic[8] = {};
    CachedGlyphs g;
    // The 16-byte minimum also keeps the size() - 4 below from wrapping.
    if (data.size() < 16 || !r.Take(magic, 8) || std::memcmp(magic, kMagic, 8) != 0) {
        broken = "not a glyph cache file";
    } else {
        // The checksum of everything before it closes the file.
        uint32_t stored = 0;
        std::memcpy(&stored, data.data() + data.size() - 4, 4);
        if (stored != Checksum(data.data(), data.size() - 4)) broken = "its checksum does not match";
    }
    if (!broken) {
        if (r.Text() != key.request) return false;  // another request under the same name: made again
        if (r.Text() != key.source) return false;   // stale: made again
        g.fontHeightInPixels = r.F32();
        g.symbolAverageWidth = r.F32();
        g.pageWidth = int(r.U32());
        g.pageHeight = int(r.U32());
        const uint32_t symbolCount = r.U32(), pageCount = r.U32();
        const size_t pageBytes = size_t(uint32_t(g.pageWidth)) * size_t(uint32_t(g.pageHeight));
        // Counts are bounded and matched against the bytes left before anything is resized, so a
        // damaged count cannot cause a huge allocation. A glyph record is nine 4-byte fields, 36
        // bytes: 100 glyphs and one 256 x 256 page need exactly 3600 + 65536 = 69136 bytes between
        // here and the checksum.
        if (!r.ok || g.pageWidth <= 0 || g.pageHeight <= 0 || g.pageWidth > 8192 || g.pageHeight > 8192 ||
            symbolCount > 65536 || pageCount == 0 || pageCount > 256 ||
            (data.size() - 4 - r.at) != size_t(symbolCount) * 36 + size_t(pageCount) * pageBytes) {
            broken = "its sizes do not add up";
        } else {
            g.symbols.resize(symbolCount);
            for (SymbolInfo& s : g.symbols) {
                const uint32_t character = r.U32();
                s.character = uint16_t(character);
                s.page = int32_t(r.U32());
                s.abcA = r.F32(), s.abcB = r.F32(), s.abcC = r.F32();
                s.uLeft = r.F32(), s.vTop = r.F32(), s.uRight = r.F32(), s.vBottom = r.F32();
                // The full 32-bit value is tested, since the uint16_t copy would turn 0x10041 into
                // 0x41 and hide the damage.
                if (character == 0 || character > 0xFFFF || s.page < 0 || uint32_t(s.page) >= pageCount)
                    broken = "a glyph record is out of range";
            }
            g.pages.resize(pageCount);
            for (auto& page : g.pages) {
                page.resize(pageBytes);
                r.Take(page.data(), pageBytes);
            }
            if (!r.ok && !broken) broken = "it is cut short";
        }
    }
    // out is written only after this test, so a failed load leaves the caller's glyphs as they
    // were.
    if (broken) {
        VK2_WARNING("Glyph cache file '%s' is ignored: %s", path.c_str(), broken);
        return false;
    }
    *out = std::move(g);
    return true;
}

// Builds the whole file in memory first, so that the checksum can cover every byte before it. Each
// page must hold pageWidth x pageHeight bytes, or the size test in LoadCachedGlyphs rejects the
// file.
bool SaveCachedGlyphs(const GlyphCacheKey& key, const CachedGlyphs& g) {
    const std::string path = GlyphCacheFilePath(key);
    if (path.empty()) return false;
    std::string data(kMagic, 8);
    PutText(data, key.request);
    PutText(data, key.source);
    PutF32(data, g.fontHeightInPixels);
    PutF32(data, g.symbolAverageWidth);
    PutU32(data, uint32_t(g.pageWidth));
    PutU32(data, uint32_t(g.pageHeight));
    PutU32(data, uint32_t(g.symbols.size()));
    PutU32(data, uint32_t(g.pages.size()));
    for (const SymbolInfo& s : g.symbols) {
        PutU32(data, s.character);
        PutU32(data, uint32_t(s.page));
        for (float v : {s.abcA, s.abcB, s.abcC, s.uLeft, s.vTop, s.uRight, s.vBottom}) PutF32(data, v);
    }
    for (const auto& page : g.pages) data.append(reinterpret_cast<const char*>(page.data()), page.size());
    const uint32_t sum = Checksum(data.data(), data.size());
    data.append(reinterpret_cast<const char*>(&sum), 4);

    std::error_code ec;
    std::filesystem::create_directories(g_folder, ec);
    // The process id keeps two running copies from writing the same temporary file, and the rename
    // puts a finished file in place in one step, so a reader does not meet half a file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands first so that it runs even after a short write. It also flushes buffered
    // bytes, so its result counts towards success.
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        VK2_WARNING("Glyph cache file '%s' cannot be written", path.c_str());
    }
    return ok;
}

}  // namespace vk2
