#pragma once
// The DDS container as the texture loader reads it (a 128-byte header,
// ten pixel formats, 2D textures and full cube maps), our DDS writer, and
// the pixel conversions that stand for the image library: DXT block
// decoding, decoding any supported format to 32-bit ARGB and encoding ARGB
// into the uncompressed formats. Pure functions, no device.
#include <cstdint>
#include <vector>

namespace vk2::rend {

constexpr uint32_t kDdsHeaderSize = 128;
constexpr uint32_t kDdsMax2DLevels = 12;
constexpr uint32_t kDdsMaxCubeLevels = 9;

struct DdsLevel {
    uint32_t width = 0, height = 0;
    uint32_t size = 0;   // bytes
    uint32_t pitch = 0;  // bytes of a row (of blocks when compressed)
    uint32_t offset = 0; // in the file
};

struct DdsInfo {
    uint32_t width = 0, height = 0;
    uint32_t levels = 0;  // per face
    uint32_t format = 0;
    uint32_t bitsPerPixel = 0;
    bool compressed = false;
    bool cube = false;
    // [face][level]; one face for a 2D texture.
    DdsLevel level[6][kDdsMax2DLevels];
    uint32_t dataEnd = 0;  // offset after the last level
};

enum class DdsStatus {
    kOk,
    kNotDds,          // magic or required flags missing, zero size
    kUnknownFormat,   // no row of the format table matches
    kUnsupportedType, // caps2 neither 2D nor a full cube map
    kBadCube,         // a cube map whose height differs from its width
    kTooManyLevels,   // more levels than the tables or the size allow
    kTruncated,       // the file ends before the last level
};

// Reads the header (at least kDdsHeaderSize bytes) of a file of fileSize bytes.
DdsStatus ParseDdsHeader(const uint8_t* header, uint64_t fileSize, DdsInfo* info);

// A DDS file: header for the format (the table's pixel format block where
// the format has a row, else its number as four-character code), then the
// payload as given (2D: levels in order; cube: each face's levels; volume:
// each level's slices).
std::vector<uint8_t> BuildDdsHeader(uint32_t format, uint32_t width, uint32_t height, uint32_t depth,
                                    uint32_t levels, bool cube);

// 16 ARGB pixels of one 4x4 block, rows in order.
void DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t out[16]);
// Whether DecodeToArgb / EncodeFromArgb know the format.
bool CanDecodeFormat(uint32_t format);
bool CanEncodeFormat(uint32_t format);
// w x h pixels of an image in the format, rows pitch bytes apart (block rows
// for compressed formats), into ARGB rows of w values.
bool DecodeToArgb(uint32_t format, const uint8_t* bits, uint32_t pitch, uint32_t w, uint32_t h, uint32_t* out);
bool EncodeFromArgb(uint32_t format, const uint32_t* argb, uint32_t w, uint32_t h, uint8_t* bits, uint32_t pitch);
// Box filter from sw x sh to dw x dh ARGB (a plain copy at equal sizes).
void BoxFilterArgb(const uint32_t* source, uint32_t sw, uint32_t sh, uint32_t* dest, uint32_t dw, uint32_t dh);

}  // namespace vk2::rend
