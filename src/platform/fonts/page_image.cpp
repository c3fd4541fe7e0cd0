/*
 * Decodes an image file held in memory through stb_image, compiled into this source with internal
 * linkage, and repacks its bytes as ARGB words.
 */
#include "platform/fonts/page_image.h"

#include <climits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace vk2::plat {

bool DecodeImageArgb(const void* bytes, size_t size, std::vector<uint32_t>* out, int* width, int* height,
                     int* channels) {
    if (out) out->clear();
    if (!bytes || !out || size == 0 || size > size_t(INT_MAX)) return false;
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA output whatever the file holds, while n still receives the file's
    // own channel count.
    unsigned char* rgba =
        stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &n, 4);
    if (!rgba) return false;
    out->resize(size_t(w) * size_t(h));
    // Bytes 11 22 33 FF in R, G, B, A order become 0xFF112233.
    for (size_t i = 0; i < out->size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        (*out)[i] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    stbi_image_free(rgba);
    if (width) *width = w;
    if (height) *height = h;
    if (channels) *channels = n;
    return true;
}

}  // namespace vk2::plat
