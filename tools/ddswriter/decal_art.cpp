// Decal splats: an irregular blot whose edge wobbles by a few seeded waves,
// its colour running from the centre colour to the rim colour, its alpha
// falling to nothing just inside the edge; a "drops" count scatters small
// round drops round the blot (blood). Full mip chain, every level drawn from
// the shape itself, so a far decal keeps its outline instead of a blur.
//
//   ddswriter --splat <output.dds> <size> <centre ARGB> <rim ARGB> <seed> [waves] [drops]
// size: a power of two from 8 to 1024; waves: 0..8 (default 3), how ragged
// the edge is; drops: 0..16 (default 0).
#include "decal_art.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"
#include "render/texture/dds.h"

namespace ddswriter {
namespace {

struct Splat {
    uint32_t centre = 0, rim = 0;
    int waves = 3;
    float amplitude[8] = {}, phase[8] = {};
    int drops = 0;
    float dropX[16] = {}, dropY[16] = {}, dropR[16] = {};
};

// A small fixed generator: the same seed gives the same splat everywhere.
struct Lcg {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    }
};

float Channel(uint32_t c, int shift) { return float((c >> shift) & 0xFFu); }

// Coverage and colour blend at a point of the unit square centred on 0.
void Sample(const Splat& sp, float x, float y, float& cover, float& t) {
    const float r = std::sqrt(x * x + y * y);
    const float angle = std::atan2(y, x);
    float edge = 0.62f;
    for (int i = 0; i < sp.waves; ++i) edge += sp.amplitude[i] * std::sin(float(i + 2) * angle + sp.phase[i]);
    edge = std::fmin(edge, 0.9f);
    t = std::fmin(r / edge, 1.0f);
    cover = r >= edge ? 0.0f : r <= edge * 0.85f ? 1.0f : (edge - r) / (edge * 0.15f);
    for (int i = 0; i < sp.drops; ++i) {
        const float dx = x - sp.dropX[i], dy = y - sp.dropY[i];
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < sp.dropR[i]) {
            const float c = std::fmin(1.0f, (sp.dropR[i] - d) / (sp.dropR[i] * 0.3f));
            if (c > cover) {
                cover = c;
                t = 0.3f;
            }
        }
    }
}

void AppendLevel(std::vector<uint8_t>& file, const Splat& sp, uint32_t side) {
    // Four samples a texel (two on the smallest levels' single texels too).
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int s = 0; s < 4; ++s) {
                const float px = (float(x) + 0.25f + 0.5f * float(s & 1)) / float(side) * 2.0f - 1.0f;
                const float py = (float(y) + 0.25f + 0.5f * float(s >> 1)) / float(side) * 2.0f - 1.0f;
                float cover = 0, t = 0;
                Sample(sp, px, py, cover, t);
                const float alpha = cover * (Channel(sp.centre, 24) * (1 - t) + Channel(sp.rim, 24) * t);
                a += alpha;
                r += alpha * (Channel(sp.centre, 16) * (1 - t) + Channel(sp.rim, 16) * t);
                g += alpha * (Channel(sp.centre, 8) * (1 - t) + Channel(sp.rim, 8) * t);
                b += alpha * (Channel(sp.centre, 0) * (1 - t) + Channel(sp.rim, 0) * t);
            }
            // Colour weighted by coverage, so the transparent texels round
            // the blot keep the blot's colour (no dark fringe when filtered).
            const float w = a > 0 ? a : 1;
            const uint32_t ca = uint32_t(a / 4 + 0.5f);
            const uint32_t cr = a > 0 ? uint32_t(r / w + 0.5f) : uint32_t(Channel(sp.rim, 16));
            const uint32_t cg = a > 0 ? uint32_t(g / w + 0.5f) : uint32_t(Channel(sp.rim, 8));
            const uint32_t cb = a > 0 ? uint32_t(b / w + 0.5f) : uint32_t(Channel(sp.rim, 0));
            const uint32_t c = (ca << 24) | (cr << 16) | (cg << 8) | cb;
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(c >> (8 * i)));
        }
}

bool ReadColour(const char* text, uint32_t& out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 16);
    if (!end || *end || end == text || v > 0xFFFFFFFFul) return false;
    out = uint32_t(v);
    return true;
}

bool ReadInt(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end && !*end && end != text && out >= lo && out <= hi;
}

}  // namespace

int WriteDecalArt(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "--splat") return -1;
    Splat sp;
    long size = 0, seed = 0, waves = 3, drops = 0;
    const bool ok = (argc >= 7 && argc <= 9) && ReadInt(argv[3], 8, 1024, size) && !(size & (size - 1)) &&
                    ReadColour(argv[4], sp.centre) && ReadColour(argv[5], sp.rim) &&
                    ReadInt(argv[6], 0, 0x7FFFFFFF, seed) && (argc < 8 || ReadInt(argv[7], 0, 8, waves)) &&
                    (argc < 9 || ReadInt(argv[8], 0, 16, drops));
    if (!ok) {
        std::fprintf(stderr,
                     "usage: ddswriter --splat <output.dds> <size, a power of two from 8 to 1024> <centre ARGB> "
                     "<rim ARGB> <seed> [waves 0-8] [drops 0-16]\n");
        return 2;
    }
    Lcg rng{uint32_t(seed) * 2654435761u + 1u};
    sp.waves = int(waves);
    for (int i = 0; i < sp.waves; ++i) {
        sp.amplitude[i] = 0.03f + 0.07f * rng.Next() / float(i + 1);
        sp.phase[i] = 6.2831853f * rng.Next();
    }
    sp.drops = int(drops);
    for (int i = 0; i < sp.drops; ++i) {
        const float angle = 6.2831853f * rng.Next(), dist = 0.68f + 0.2f * rng.Next();
        sp.dropX[i] = dist * std::cos(angle);
        sp.dropY[i] = dist * std::sin(angle);
        sp.dropR[i] = 0.03f + 0.05f * rng.Next();
    }
    uint32_t levels = 1;
    while ((uint32_t(size) >> (levels - 1)) > 1) ++levels;
    std::vector<uint8_t> file =
        vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, uint32_t(size), uint32_t(size), 1, levels, false);
    for (uint32_t l = 0; l < levels; ++l) AppendLevel(file, sp, uint32_t(size) >> l);
    // A temporary name first: a failed write leaves no half-written picture.
    const std::string path = argv[2], temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    const bool written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f && std::fclose(f) != 0) return std::remove(temp.c_str()), 1;
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "ddswriter: cannot write %s\n", path.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}

}  // namespace ddswriter
