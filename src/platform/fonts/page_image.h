// Reading image files (TGA, PNG, BMP, JPEG) held in memory into 32-bit ARGB
// pixels, rows from the top: the glyph pages of font files and other images
// the engine reloads that it wrote itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk2::plat {

// False (out emptied) for a file that is not a readable image. `channels`,
// when given, receives the channels the file holds (4 for a 32-bit image).
bool DecodeImageArgb(const void* bytes, size_t size, std::vector<uint32_t>* out, int* width, int* height,
                     int* channels = nullptr);

}  // namespace vk2::plat
