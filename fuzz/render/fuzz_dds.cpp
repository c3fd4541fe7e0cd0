// Fuzz target: a DDS file through the header reader, then every level it
// describes through the pixel decoder, reading only the bytes given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/texture/dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < vk2::rend::kDdsHeaderSize) return 0;
    vk2::rend::DdsInfo info;
    if (vk2::rend::ParseDdsHeader(data, size, &info) != vk2::rend::DdsStatus::kOk) return 0;
    std::vector<uint32_t> pixels;
    for (uint32_t f = 0; f < (info.cube ? 6u : 1u); ++f) {
        for (uint32_t l = 0; l < info.levels; ++l) {
            const vk2::rend::DdsLevel& lv = info.level[f][l];
            if (uint64_t(lv.width) * lv.height > (1u << 22)) continue;  // keep each run small
            pixels.assign(size_t(lv.width) * lv.height, 0);
            vk2::rend::DecodeToArgb(info.format, data + lv.offset, lv.pitch, lv.width, lv.height, pixels.data());
        }
    }
    return 0;
}
