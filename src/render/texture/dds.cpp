/*
 * Reads and writes DDS headers and converts pixels between GPU formats and 32-bit ARGB with alpha
 * in the top byte. One format table serves both header directions: parsing looks for an exact
 * match in it and then lays out each level's offset, pitch and size, while building copies a row's
 * fields out. The pixel functions don't depend on the headers and work on one surface at a time,
 * in buffers the caller owns. Compressed formats can be decoded but not encoded.
 */
#include "render/texture/dds.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/gpu_types.h"

namespace vk2::rend {

namespace {

using namespace plat;

struct PixelFormatBlock {
    uint32_t size, flags, fourCC, bits, r, g, b, a;
};

// bitsPerPixel drives the pitch calculation in ParseDdsHeader; for compressed formats it is the
// average over a 4x4 block, so 4 stands for 8 bytes a block.
struct FormatRow {
    PixelFormatBlock block;
    uint32_t bitsPerPixel;
    bool compressed;
    uint32_t format;
};

constexpr uint32_t kFlagAlphaPixels = 0x1, kFlagAlpha = 0x2, kFlagFourCC = 0x4, kFlagRgb = 0x40,
                   kFlagLuminance = 0x20000;

// A header must match all eight fields of a row. DXT1 has two rows, so files with and without the
// alpha flag are both read. BuildDdsHeader takes the first row of a format, so the order of those
// two decides that DXT1 is written without the flag.
const FormatRow kFormatRows[] = {
    {{32, kFlagAlpha, 0, 8, 0, 0, 0, 0xFF}, 8, false, FMT_A8},
    {{32, kFlagLuminance, 0, 8, 0xFF, 0, 0, 0}, 8, false, FMT_L8},
    {{32, kFlagLuminance | kFlagAlphaPixels, 0, 16, 0xFF, 0, 0, 0xFF00}, 16, false, FMT_A8L8},
    {{32, kFlagRgb, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, 16, false, FMT_R5G6B5},
    {{32, kFlagRgb, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}, 32, false, FMT_X8R8G8B8},
    {{32, kFlagRgb | kFlagAlphaPixels, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 32, false, FMT_A8R8G8B8},
    {{32, kFlagFourCC, FMT_DXT1, 0, 0, 0, 0, 0}, 4, true, FMT_DXT1},
    {{32, kFlagFourCC | kFlagAlphaPixels, FMT_DXT1, 0, 0, 0, 0, 0}, 4, true, FMT_DXT1},
    {{32, kFlagFourCC, FMT_DXT3, 0, 0, 0, 0, 0}, 8, true, FMT_DXT3},
    {{32, kFlagFourCC, FMT_DXT5, 0, 0, 0, 0, 0}, 8, true, FMT_DXT5},
};

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Overwrites in place, so the vector must already hold at + 4 bytes.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// Counts the levels down to 1x1, holding the shorter side at 1: 8x2, 4x1, 2x1 and 1x1 make 4.
uint32_t FullChain(uint32_t w, uint32_t h) {
    uint32_t n = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++n;
    }
    return n;
}

// Repeats the top bits in the freed low bits, so the full range is reached: 31 becomes 248 | 7 =
// 255, where the shift alone would stop at 248.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

void DecodeColourBlock(const uint8_t* p, bool allowTransparent, uint32_t out[16]) {
    uint16_t c0 = Le16(p), c1 = Le16(p + 2);
    uint32_t r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    r[0] = Expand5(c0 >> 11), g[0] = Expand6((c0 >> 5) & 63), b[0] = Expand5(c0 & 31);
    r[1] = Expand5(c1 >> 11), g[1] = Expand6((c1 >> 5) & 63), b[1] = Expand5(c1 & 31);
    // The order of the two endpoints selects the mode. With c0 > c1 there are two blends at
    // thirds, so reds of 255 and 0 add 170 and 85. Otherwise DXT1 gets one midpoint, and index 3
    // means transparent black. The other formats keep their alpha elsewhere and pass false, which
    // holds them in the first mode.
    if (c0 > c1 || !allowTransparent) {
        r[2] = (2 * r[0] + r[1]) / 3, g[2] = (2 * g[0] + g[1]) / 3, b[2] = (2 * b[0] + b[1]) / 3;
        r[3] = (r[0] + 2 * r[1]) / 3, g[3] = (g[0] + 2 * g[1]) / 3, b[3] = (b[0] + 2 * b[1]) / 3;
    } else {
        r[2] = (r[0] + r[1]) / 2, g[2] = (g[0] + g[1]) / 2, b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = 0;
        a[3] = 0;
    }
    uint32_t bits = Le32(p + 4);
    // Two bits a pixel, row by row from the lowest: pixel 5 (x 1, y 1) uses bits 10 and 11.
    for (int i = 0; i < 16; ++i) {
        uint32_t k = (bits >> (2 * i)) & 3;
        out[i] = Argb(a[k], r[k], g[k], b[k]);
    }
}

// Cuts off the low bits without rounding, which exactly undoes Expand5 and Expand6: 25 expands to
// 206, and 206 >> 3 is 25 again.
uint8_t Top(uint32_t v, int bits) { return uint8_t(v >> (8 - bits)); }

}  // namespace

// Reads header bytes only and uses fileSize to check that the levels fit. The info is reset first
// and filled in as checks pass, so it can be half filled on any status but kOk.
DdsStatus ParseDdsHeader(const uint8_t* h, uint64_t fileSize, DdsInfo* info) {
    *info = DdsInfo{};
    // The size test has to come first, as all the reads below rely on a whole header being there.
    if (fileSize < kDdsHeaderSize || std::memcmp(h, "DDS ", 4) != 0) return DdsStatus::kNotDds;
    const uint32_t required = 0x1 | 0x2 | 0x4 | 0x1000;
    if ((Le32(h + 8) & required) != required) return DdsStatus::kNotDds;
    info->height = Le32(h + 12);
    info->width = Le32(h + 16);
    if (info->width == 0 || info->height == 0 || info->width > 0x8000 || info->height > 0x8000)
        return DdsStatus::kNotDds;
    uint32_t mips = Le32(h + 28);
    // A count of 0 means that just the main image is stored.
    if (mips == 0) mips = 1;
    const uint32_t fields[8] = {Le32(h + 76), Le32(h + 80), Le32(h + 84), Le32(h + 88),
                                Le32(h + 92), Le32(h + 96), Le32(h + 100), Le32(h + 104)};
    const FormatRow* row = nullptr;
    for (const FormatRow& r : kFormatRows) {
        const uint32_t want[8] = {r.block.size, r.block.flags, r.block.fourCC, r.block.bits,
                                  r.block.r,    r.block.g,     r.block.b,      r.block.a};
        if (std::memcmp(want, fields, sizeof(want)) == 0) {
            row = &r;
            break;
        }
    }
    if (!row) return DdsStatus::kUnknownFormat;
    uint32_t caps2 = Le32(h + 112);
    // 0xFE00 marks a cube map with all six faces. Partial cubes and volumes are refused, so the
    // volume headers that BuildDdsHeader can write aren't accepted here.
    if (caps2 == 0xFE00)
        info->cube = true;
    else if (caps2 != 0)
        return DdsStatus::kUnsupportedType;
    if (info->cube && info->width != info->height) return DdsStatus::kBadCube;
    // The fixed limits bound the level index used below, and FullChain refuses chains that go on
    // past 1x1, such as 5 levels for 8x8, which has 4.
    if (mips > (info->cube ? kDdsMaxCubeLevels : kDdsMax2DLevels) || mips > FullChain(info->width, info->height))
        return DdsStatus::kTooManyLevels;
    info->levels = mips;
    info->format = row->format;
    info->bitsPerPixel = row->bitsPerPixel;
    info->compressed = row->compressed;
    uint64_t offset = kDdsHeaderSize;
    uint32_t b = row->bitsPerPixel;
    // The data holds all levels of one face before the next face starts.
    for (uint32_t f = 0; f < (info->cube ? 6u : 1u); ++f) {
        for (uint32_t l = 0; l < mips; ++l) {
            DdsLevel& lv = info->level[f][l];
            lv.width = std::max(1u, info->width >> l);
            lv.height = std::max(1u, info->height >> l);
            if (row->compressed) {
                // The pitch covers a row of 4x4 blocks, with the width rounded up, at 2 * b bytes
                // a block. For DXT1 at 256x256 that is 64 * 8 = 512 bytes, and 64 block rows make
                // 32768. A 1x1 level still takes a whole block.
                lv.pitch = ((lv.width + 3) / 4) * 2 * b;
                lv.size = lv.pitch * ((lv.height + 3) / 4);
            } else {
                lv.pitch = lv.width * b / 8;
                lv.size = lv.pitch * lv.height;
            }
            lv.offset = uint32_t(offset);
            offset += lv.size;
            if (offset > fileSize) return DdsStatus::kTruncated;
        }
    }
    // Bytes after the last level are not an error; this tells where they begin.
    info->dataEnd = uint32_t(offset);
    return DdsStatus::kOk;
}

std::vector<uint8_t> BuildDdsHeader(uint32_t format, uint32_t width, uint32_t height, uint32_t depth,
                                    uint32_t levels, bool cube) {
    // Starts zeroed, so the fields not set below, such as the pitch at byte 20, stay 0.
    std::vector<uint8_t> v(kDdsHeaderSize, 0);
    std::memcpy(v.data(), "DDS ", 4);
    Put32(v, 4, 124);
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    if (levels > 1) flags |= 0x20000;
    if (depth > 1) flags |= 0x800000;
    Put32(v, 8, flags);
    Put32(v, 12, height);
    Put32(v, 16, width);
    Put32(v, 24, depth > 1 ? depth : 0);
    Put32(v, 28, levels);
    const FormatRow* row = nullptr;
    for (const FormatRow& r : kFormatRows)
        if (r.format == format) {
            row = &r;
            break;
        }
    // A format outside the table is written as its own number in the fourCC field. R8G8B8 is not
    // in the table either and needs plain colour masks, so the next line replaces the block.
    PixelFormatBlock pf = row ? row->block : PixelFormatBlock{32, kFlagFourCC, format, 0, 0, 0, 0, 0};
    if (format == FMT_R8G8B8) pf = {32, kFlagRgb, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    const uint32_t fields[8] = {pf.size, pf.flags, pf.fourCC, pf.bits, pf.r, pf.g, pf.b, pf.a};
    for (int i = 0; i < 8; ++i) Put32(v, 76 + 4 * i, fields[i]);
    uint32_t caps = 0x1000;
    if (levels > 1 || cube || depth > 1) caps |= 0x8;
    if (levels > 1) caps |= 0x400000;
    Put32(v, 108, caps);
    // The cube flag wins if a depth above 1 is passed as well.
    Put32(v, 112, cube ? 0xFE00u : depth > 1 ? 0x200000u : 0u);
    return v;
}

// The block must hold 8 bytes for DXT1 and 16 for the others, whose alpha half comes first. DXT2
// and DXT4 colours come out as stored, still multiplied by alpha.
void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t out[16]) {
    if (format == FMT_DXT1) {
        DecodeColourBlock(block, true, out);
        return;
    }
    DecodeColourBlock(block + 8, false, out);
    if (format == FMT_DXT2 || format == FMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
            // Multiplying by 17 spreads 4 bits over 8: 15 becomes 255 and 8 becomes 136.
            out[i] = (out[i] & 0xFFFFFF) | (a * 17) << 24;
        }
        return;
    }
    uint32_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    // The order of the endpoints selects the mode here too. 200 and 60 give six blends, the first
    // (6 * 200 + 60) / 7 = 180. 60 and 200 give four, the first (4 * 60 + 200) / 5 = 88, and leave
    // the last two slots for exactly 0 and 255.
    if (a[0] > a[1]) {
        for (int k = 1; k < 7; ++k) a[k + 1] = ((7 - k) * a[0] + k * a[1]) / 7;
    } else {
        for (int k = 1; k < 5; ++k) a[k + 1] = ((5 - k) * a[0] + k * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    uint64_t bits = 0;
    // The 3-bit indices cross byte borders (pixel 5 uses bits 15 to 17), so all 48 bits are
    // gathered first.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFF) | a[(bits >> (3 * i)) & 7] << 24;
}

// Must stay in step with DecodeToArgb, whose last case reads whatever is left as A8L8.
bool CanDecodeFormat(uint32_t f) {
    switch (f) {
        case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_R8G8B8: case FMT_R5G6B5: case FMT_X1R5G5B5:
        case FMT_A1R5G5B5: case FMT_A4R4G4B4: case FMT_X4R4G4B4: case FMT_L8: case FMT_A8: case FMT_A8L8:
        case FMT_DXT1: case FMT_DXT2: case FMT_DXT3: case FMT_DXT4: case FMT_DXT5: return true;
        default: return false;
    }
}

bool CanEncodeFormat(uint32_t f) { return CanDecodeFormat(f) && !IsCompressedFormat(f); }

// The pitch is in bytes, per block row for compressed formats. The output is packed to w * h
// pixels and stays untouched when the result is false.
bool DecodeToArgb(uint32_t format, const uint8_t* bits, uint32_t pitch, uint32_t w, uint32_t h, uint32_t* out) {
    if (!CanDecodeFormat(format)) return false;
    if (IsCompressedFormat(format)) {
        uint32_t blockBytes = format == FMT_DXT1 ? 8 : 16;
        for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
            for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
                uint32_t px[16];
                DecodeDxtBlock(format, bits + size_t(by) * pitch + size_t(bx) * blockBytes, px);
                for (uint32_t i = 0; i < 16; ++i) {
                    uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Edge blocks reach past the image: at width 6 the second block covers x 4 to
                    // 7, and only 4 and 5 are kept.
                    if (x < w && y < h) out[size_t(y) * w + x] = px[i];
                }
            }
        }
        return true;
    }
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = bits + size_t(y) * pitch;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v;
            switch (format) {
                case FMT_A8R8G8B8: v = Le32(row + 4 * x); break;
                case FMT_X8R8G8B8: v = Le32(row + 4 * x) | 0xFF000000u; break;
                case FMT_R8G8B8: v = Argb(255, row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
                case FMT_R5G6B5: {
                    uint16_t p = Le16(row + 2 * x);
                    v = Argb(255, Expand5(p >> 11), Expand6((p >> 5) & 63), Expand5(p & 31));
                    break;
                }
                case FMT_X1R5G5B5:
                case FMT_A1R5G5B5: {
                    uint16_t p = Le16(row + 2 * x);
                    uint32_t a = format == FMT_X1R5G5B5 || (p & 0x8000) ? 255 : 0;
                    v = Argb(a, Expand5((p >> 10) & 31), Expand5((p >> 5) & 31), Expand5(p & 31));
                    break;
                }
                case FMT_A4R4G4B4:
                case FMT_X4R4G4B4: {
                    uint16_t p = Le16(row + 2 * x);
                    uint32_t a = format == FMT_X4R4G4B4 ? 255 : (p >> 12) * 17;
                    v = Argb(a, ((p >> 8) & 15) * 17, ((p >> 4) & 15) * 17, (p & 15) * 17);
                    break;
                }
                case FMT_L8: v = Argb(255, row[x], row[x], row[x]); break;
                case FMT_A8: v = Argb(row[x], 0, 0, 0); break;
                default: v = Argb(row[2 * x + 1], row[2 * x], row[2 * x], row[2 * x]); break;  // A8L8
            }
            out[size_t(y) * w + x] = v;
        }
    }
    return true;
}

namespace {

// One row loop per format: the format is chosen once, not per pixel.
template <typename Pixel>
void EncodeRows(const uint32_t* argb, uint32_t w, uint32_t h, uint8_t* bits, uint32_t pitch, Pixel pixel) {
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = bits + size_t(y) * pitch;
        const uint32_t* in = argb + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) pixel(row, x, in[x]);
    }
}

template <typename Pack>
void EncodeRows16(const uint32_t* argb, uint32_t w, uint32_t h, uint8_t* bits, uint32_t pitch, Pack pack) {
    EncodeRows(argb, w, h, bits, pitch, [&](uint8_t* row, uint32_t x, uint32_t p) {
        // The packer gets four 8-bit channels, and its result is stored low byte first, as Le16
        // reads it.
        const uint16_t s = pack(p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255);
        row[2 * x] = uint8_t(s), row[2 * x + 1] = uint8_t(s >> 8);
    });
}

// The weights add up to 256, so the shift by 8 keeps white at exactly 255.
uint32_t Luminance(uint32_t p) { return ((((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 150 + (p & 255) * 29) >> 8); }

}  // namespace

bool EncodeFromArgb(uint32_t format, const uint32_t* argb, uint32_t w, uint32_t h, uint8_t* bits, uint32_t pitch) {
    if (!CanEncodeFormat(format)) return false;
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            // Copied row by row because the pitch may be wider than the pixels. X8R8G8B8 keeps the
            // source alpha in its spare byte, and DecodeToArgb overrides it with 255.
            for (uint32_t y = 0; y < h; ++y) std::memcpy(bits + size_t(y) * pitch, argb + size_t(y) * w, size_t(w) * 4);
            return true;
        case FMT_R8G8B8:
            EncodeRows(argb, w, h, bits, pitch, [](uint8_t* row, uint32_t x, uint32_t p) {
                row[3 * x] = uint8_t(p), row[3 * x + 1] = uint8_t(p >> 8), row[3 * x + 2] = uint8_t(p >> 16);
            });
            return true;
        case FMT_L8:
            EncodeRows(argb, w, h, bits, pitch, [](uint8_t* row, uint32_t x, uint32_t p) { row[x] = uint8_t(Luminance(p)); });
            return true;
        case FMT_A8:
            EncodeRows(argb, w, h, bits, pitch, [](uint8_t* row, uint32_t x, uint32_t p) { row[x] = uint8_t(p >> 24); });
            return true;
        case FMT_A8L8:
            EncodeRows(argb, w, h, bits, pitch, [](uint8_t* row, uint32_t x, uint32_t p) {
                row[2 * x] = uint8_t(Luminance(p)), row[2 * x + 1] = uint8_t(p >> 24);
            });
            return true;
        case FMT_R5G6B5:
            EncodeRows16(argb, w, h, bits, pitch, [](uint32_t, uint32_t r, uint32_t g, uint32_t b) {
                return uint16_t(Top(r, 5) << 11 | Top(g, 6) << 5 | Top(b, 5));
            });
            return true;
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
            EncodeRows16(argb, w, h, bits, pitch, [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
                return uint16_t(Top(a, 1) << 15 | Top(r, 5) << 10 | Top(g, 5) << 5 | Top(b, 5));
            });
            return true;
        // Only the two 4-bit formats are left here, so a format added to CanEncodeFormat needs its
        // own case above.
        default:
            EncodeRows16(argb, w, h, bits, pitch, [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
                return uint16_t(Top(a, 4) << 12 | Top(r, 4) << 8 | Top(g, 4) << 4 | Top(b, 4));
            });
            return true;
    }
}

void BoxFilterArgb(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t* dst, uint32_t dw, uint32_t dh) {
    for (uint32_t y = 0; y < dh; ++y) {
        // Each target row averages a span of source rows: 5 rows into 2 give 0 to 1 and 2 to 4.
        // When enlarging, the max keeps at least one row in the span.
        uint32_t y0 = uint32_t(uint64_t(y) * sh / dh), y1 = std::max(y0 + 1, uint32_t(uint64_t(y + 1) * sh / dh));
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t x0 = uint32_t(uint64_t(x) * sw / dw), x1 = std::max(x0 + 1, uint32_t(uint64_t(x + 1) * sw / dw));
            uint64_t sum[4] = {}, n = 0;
            for (uint32_t sy = y0; sy < y1 && sy < sh; ++sy)
                for (uint32_t sx = x0; sx < x1 && sx < sw; ++sx, ++n) {
                    uint32_t p = src[size_t(sy) * sw + sx];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255;
                }
            uint32_t v = 0;
            // Adding n / 2 rounds to nearest, so a sum of 10 over 4 pixels gives 3. Channels are
            // averaged separately, without weighting colour by alpha, and an empty source gives 0.
            for (int c = 0; c < 4; ++c) v |= uint32_t(n ? (sum[c] + n / 2) / n : 0) << (8 * c);
            dst[size_t(y) * dw + x] = v;
        }
    }
}

}  // namespace vk2::rend
