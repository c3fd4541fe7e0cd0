// ddswriter: writes a checkerboard texture as an A8R8G8B8 DDS file with its
// full mip chain, through the engine's own DDS writer (the default texture
// "textures\misc\no_texture.dds" of data/ is made with it), or one frame of
// the interface's animated arrow cursor.
//
//   ddswriter <output.dds> [size] [colour0] [colour1]
// size: a power of two (default 32); colours: ARGB in hex (default
// FFFF00FF and FF000000), squares of size / 4.
//
//   ddswriter --mips <output.dds> <size>
// Every level one flat colour of its own (red, green, blue, yellow, cyan,
// magenta, white, grey, then black), for the textures' mip display.
//
//   ddswriter --arrow <output.dds> <frame>
// A 32 x 32 arrow, one level, its tip at (0, 0): a black outline around a
// white body across which a band of gold runs; frame 0 ... 3 moves the band.
//
//   ddswriter --glow <output.dds> <size>
// A soft round glow, one level: warm white whose alpha falls from the
// centre to nothing at the edge (the status panel's thinking light).
//
//   ddswriter --soft-spot <output.dds> <size> [power]
// A soft white spot with its full mip chain: colour and alpha both fall
// from 1 at the centre to 0 at the rim, as (1 - r^2)^power (default 2), and
// the outermost texels are black so a wrapping or clamping sampler shows
// nothing outside the spot (the projectors' spot, the flares' star).
//
//   ddswriter --orb <output.dds> <size> <colour>
//   ddswriter --key <output.dds> <size> <down|right|left|up>
//   ddswriter --button <output.dds> <size> <colour>
// The quick-time overlay's glass orbs, arrow keycaps and pad face buttons
// (hud_art.cpp), one level each.
//
//   ddswriter --splat ...
// A decal's blot (decal_art.cpp).
//
//   ddswriter --headlight <output.dds> <size> <pair|single>
// A car's headlight beam for its projector, with its full mip chain: warm
// white ovals, wider than high, brightest a little below the middle where
// the road lies, in a faint spill; "pair" puts two side by side (both lamps), "single" one
// (a car that lost a lamp). The rim texels are black so nothing shows
// outside the frustum. Written through a temporary name.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decal_art.h"
#include "hud_art.h"
#include "platform/gpu/gpu_types.h"
#include "render/texture/dds.h"

namespace {

bool WriteFile(const char* path, const std::vector<uint8_t>& file) {
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) {
        std::fprintf(stderr, "ddswriter: cannot write %s\n", path);
        if (f) std::fclose(f);
        return false;
    }
    std::fclose(f);
    return true;
}

// Inside the arrow: the classic pointer, a triangle with a short tail.
bool InArrow(int x, int y) {
    if (y < 0 || x < 0) return false;
    if (y < 17) return x <= y * 11 / 16;                            // the head
    if (y < 26) return x >= (y - 17) / 2 + 3 && x <= (y - 17) / 2 + 6;  // the tail
    return false;
}

int WriteArrow(const char* path, int frame) {
    constexpr uint32_t kSize = 32;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kSize, kSize, 1, 1, false);
    for (int y = 0; y < int(kSize); ++y)
        for (int x = 0; x < int(kSize); ++x) {
            uint32_t c = 0;  // transparent
            if (InArrow(x, y)) {
                const bool edge = !InArrow(x - 1, y) || !InArrow(x + 1, y) || !InArrow(x, y - 1) || !InArrow(x, y + 1);
                const bool band = (y / 4) % 4 == frame;
                c = edge ? 0xFF000000u : band ? 0xFFFFC020u : 0xFFFFFFFFu;
            }
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(c >> (8 * i)));
        }
    return WriteFile(path, file) ? 0 : 1;
}

int WriteGlow(const char* path, uint32_t size) {
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, size, size, 1, 1, false);
    const float half = float(size) * 0.5f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            float f = 1.0f - (dx * dx + dy * dy);
            f = f > 0.0f ? f * f : 0.0f;
            const uint32_t a = uint32_t(f * 255.0f + 0.5f);
            const uint32_t c = (a << 24) | 0x00FFE8A0u;
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(c >> (8 * i)));
        }
    return WriteFile(path, file) ? 0 : 1;
}

// One level of the soft spot: each texel the falloff at its centre.
void AppendSoftSpotLevel(std::vector<uint8_t>& file, uint32_t side, float power) {
    const float half = float(side) * 0.5f;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float r2 = dx * dx + dy * dy;
            const bool rim = x == 0 || y == 0 || x + 1 == side || y + 1 == side;
            float f = (rim && side > 2) || r2 >= 1.0f ? 0.0f : std::pow(1.0f - r2, power);
            if (side <= 2) f = 0.25f;  // the last levels: the spot's average, about a quarter
            const uint32_t v = uint32_t(f * 255.0f + 0.5f);
            const uint32_t c = (v << 24) | (v << 16) | (v << 8) | v;
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(c >> (8 * i)));
        }
}

int WriteSoftSpot(const char* path, uint32_t size, float power) {
    uint32_t levels = 1;
    while ((size >> (levels - 1)) > 1) ++levels;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, size, size, 1, levels, false);
    for (uint32_t l = 0; l < levels; ++l) AppendSoftSpotLevel(file, size >> l, power);
    return WriteFile(path, file) ? 0 : 1;
}

// One level of the headlight beam.
void AppendHeadlightLevel(std::vector<uint8_t>& file, uint32_t side, bool pair) {
    const float half = float(side) * 0.5f;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const float px = (float(x) + 0.5f - half) / half, py = (float(y) + 0.5f - half) / half;
            float f = 0.0f;
            for (int lamp = 0; lamp < (pair ? 2 : 1); ++lamp) {
                const float cx = pair ? (lamp ? 0.32f : -0.32f) : 0.0f;
                const float dx = (px - cx) / (pair ? 0.7f : 0.95f), dy = (py - 0.1f) / 0.85f;
                const float r2 = dx * dx + dy * dy;
                if (r2 < 1.0f) f = std::max(f, 1.0f - r2 * r2);
            }
            // The spill round the beams.
            f = std::max(f, 0.25f * std::max(0.0f, 1.0f - (px * px + py * py) * 0.5f));
            const bool rim = x == 0 || y == 0 || x + 1 == side || y + 1 == side;
            if (rim && side > 2) f = 0.0f;
            if (side <= 2) f = 0.2f;
            const uint32_t r = uint32_t(f * 255.0f + 0.5f), g = uint32_t(f * 246.0f + 0.5f),
                           b = uint32_t(f * 225.0f + 0.5f);
            const uint32_t c = (r << 24) | (r << 16) | (g << 8) | b;
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(c >> (8 * i)));
        }
}

int WriteHeadlight(const char* path, uint32_t size, bool pair) {
    uint32_t levels = 1;
    while ((size >> (levels - 1)) > 1) ++levels;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, size, size, 1, levels, false);
    for (uint32_t l = 0; l < levels; ++l) AppendHeadlightLevel(file, size >> l, pair);
    const std::string temporary = std::string(path) + ".part";
    if (!WriteFile(temporary.c_str(), file) || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "ddswriter: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

int WriteMips(const char* path, uint32_t size) {
    static constexpr uint32_t kColours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu,
                                            0xFFFF00FFu, 0xFFFFFFFFu, 0xFF808080u};
    uint32_t levels = 1;
    while ((size >> (levels - 1)) > 1) ++levels;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, size, size, 1, levels, false);
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t side = size >> l;
        const uint32_t c = l < sizeof kColours / sizeof kColours[0] ? kColours[l] : 0xFF000000u;
        for (uint32_t i = 0; i < side * side; ++i)
            for (int b = 0; b < 4; ++b) file.push_back(uint8_t(c >> (8 * b)));
    }
    return WriteFile(path, file) ? 0 : 1;
}

}  // namespace

// The overlay's pictures; -1 when argv names none of them.
int WriteHudArt(int argc, char** argv) {
    if (argc < 2) return -1;
    const std::string mode = argv[1];
    if (mode != "--orb" && mode != "--key" && mode != "--button") return -1;
    const uint32_t size = argc == 5 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 0;
    if (size < 8 || size > 1024 || (size & (size - 1))) {
        std::fprintf(stderr, "usage: ddswriter %s <output.dds> <size, a power of two from 8 to 1024> <%s>\n",
                     mode.c_str(), mode == "--key" ? "down|right|left|up" : "colour");
        return 2;
    }
    if (mode == "--key") {
        const int direction = ddswriter::KeyDirection(argv[4]);
        if (direction < 0) {
            std::fprintf(stderr, "ddswriter: unknown key '%s' (down, right, left or up)\n", argv[4]);
            return 2;
        }
        return ddswriter::WriteKeyCap(argv[2], size, direction);
    }
    char* end = nullptr;
    const uint32_t colour = uint32_t(std::strtoul(argv[4], &end, 16));
    if (!end || *end || end == argv[4]) {
        std::fprintf(stderr, "ddswriter: bad colour '%s' (ARGB in hex)\n", argv[4]);
        return 2;
    }
    return mode == "--orb" ? ddswriter::WriteOrb(argv[2], size, colour)
                           : ddswriter::WritePadButton(argv[2], size, colour);
}

int main(int argc, char** argv) {
    if (const int art = WriteHudArt(argc, argv); art >= 0) return art;
    if (const int decal = ddswriter::WriteDecalArt(argc, argv); decal >= 0) return decal;
    if (argc >= 2 && std::string(argv[1]) == "--mips") {
        const uint32_t size = argc == 4 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 0;
        if (size == 0 || size > 4096 || (size & (size - 1))) {
            std::fprintf(stderr, "usage: ddswriter --mips <output.dds> <size, a power of two up to 4096>\n");
            return 2;
        }
        return WriteMips(argv[2], size);
    }
    if (argc >= 2 && std::string(argv[1]) == "--soft-spot") {
        const uint32_t size = argc >= 4 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 0;
        const float power = argc == 5 ? std::strtof(argv[4], nullptr) : 2.0f;
        if (argc > 5 || size < 4 || size > 1024 || (size & (size - 1)) || !(power > 0.0f && power <= 16.0f)) {
            std::fprintf(stderr,
                         "usage: ddswriter --soft-spot <output.dds> <size, a power of two from 4 to 1024> "
                         "[power, above 0 up to 16]\n");
            return 2;
        }
        return WriteSoftSpot(argv[2], size, power);
    }
    if (argc >= 2 && std::string(argv[1]) == "--headlight") {
        const uint32_t size = argc == 5 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 0;
        const std::string kind = argc == 5 ? argv[4] : "";
        if (size < 4 || size > 1024 || (size & (size - 1)) || (kind != "pair" && kind != "single")) {
            std::fprintf(stderr,
                         "usage: ddswriter --headlight <output.dds> <size, a power of two from 4 to 1024> "
                         "<pair|single>\n");
            return 2;
        }
        return WriteHeadlight(argv[2], size, kind == "pair");
    }
    if (argc >= 2 && std::string(argv[1]) == "--glow") {
        const uint32_t size = argc == 4 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 0;
        if (size < 2 || size > 1024 || (size & (size - 1))) {
            std::fprintf(stderr, "usage: ddswriter --glow <output.dds> <size, a power of two from 2 to 1024>\n");
            return 2;
        }
        return WriteGlow(argv[2], size);
    }
    if (argc >= 2 && std::string(argv[1]) == "--arrow") {
        const int frame = argc > 3 ? std::atoi(argv[3]) : -1;
        if (argc != 4 || frame < 0 || frame > 3) {
            std::fprintf(stderr, "usage: ddswriter --arrow <output.dds> <frame 0-3>\n");
            return 2;
        }
        return WriteArrow(argv[2], frame);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: ddswriter <output.dds> [size] [colour0] [colour1]\n");
        return 2;
    }
    uint32_t size = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 32;
    uint32_t c0 = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 16)) : 0xFFFF00FFu;
    uint32_t c1 = argc > 4 ? uint32_t(std::strtoul(argv[4], nullptr, 16)) : 0xFF000000u;
    if (size == 0 || size > 4096 || (size & (size - 1))) {
        std::fprintf(stderr, "ddswriter: size must be a power of two up to 4096\n");
        return 2;
    }
    uint32_t levels = 1;
    while ((size >> (levels - 1)) > 1) ++levels;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, size, size, 1, levels, false);
    uint32_t square = size / 4 ? size / 4 : 1;
    for (uint32_t l = 0; l < levels; ++l) {
        uint32_t side = size >> l, cell = square >> l ? square >> l : 1;
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x) {
                uint32_t c = ((x / cell + y / cell) & 1) ? c1 : c0;
                if (side < 4) c = ((c0 >> 1) & 0x7F7F7F7Fu) + ((c1 >> 1) & 0x7F7F7F7Fu);  // the average
                for (int i = 0; i < 4; ++i) file.push_back(uint8_t(c >> (8 * i)));
            }
    }
    return WriteFile(argv[1], file) ? 0 : 1;
}
