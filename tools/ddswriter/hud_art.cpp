// The quick-time overlay's pictures: glass orbs (health, rage and the empty
// socket behind them), keyboard keycaps with an arrow, and the pad's round
// face buttons. Each is one level of A8R8G8B8, drawn with 4 x 4 samples a
// pixel so that the edges are smooth; the same arguments give the same bytes.
#include "hud_art.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gpu/gpu_types.h"
#include "render/texture/dds.h"

namespace ddswriter {
namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba FromArgb(uint32_t c)
{
    return {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f,
            float(c >> 24) / 255.0f};
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Draws size x size pixels from a shader of the point in -1..1 (y down);
// the samples' colours are averaged with their alpha as weight.
int Render(const char* path, uint32_t size, const std::function<Rgba(float, float)>& shade)
{
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, size, size, 1, 1, false);
    constexpr int kSamples = 4;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float px = (float(x) + (float(sx) + 0.5f) / kSamples) / float(size) * 2.0f - 1.0f;
                    const float py = (float(y) + (float(sy) + 0.5f) / kSamples) / float(size) * 2.0f - 1.0f;
                    const Rgba c = shade(px, py);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            const float n = float(kSamples * kSamples);
            uint32_t out = 0;
            if (a > 0.0f) {
                const auto byte = [](float v) { return uint32_t(Clamp01(v) * 255.0f + 0.5f); };
                out = (byte(a / n) << 24) | (byte(r / a) << 16) | (byte(g / a) << 8) | byte(b / a);
            }
            for (int i = 0; i < 4; ++i) file.push_back(uint8_t(out >> (8 * i)));
        }
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) {
        std::fprintf(stderr, "ddswriter: cannot write %s\n", path);
        if (f) std::fclose(f);
        return 1;
    }
    std::fclose(f);
    return 0;
}

// A glass ball: darker to its rim, a soft highlight up and to the left.
Rgba Orb(float x, float y, const Rgba& base)
{
    const float r2 = x * x + y * y;
    if (r2 > 0.92f * 0.92f) return {};
    const float r = std::sqrt(r2) / 0.92f;
    const float body = 0.45f + 0.55f * (1.0f - r * r);
    const float hx = x + 0.32f, hy = y + 0.38f;
    const float highlight = std::exp(-(hx * hx + hy * hy) * 14.0f) * 0.85f;
    const float rim = r > 0.88f ? 0.55f : 1.0f;
    Rgba c;
    c.r = base.r * body * rim + highlight;
    c.g = base.g * body * rim + highlight;
    c.b = base.b * body * rim + highlight;
    c.a = base.a;
    return c;
}

// A rounded square's signed distance (negative inside) for the half side h
// and the corner radius k.
float RoundedBox(float x, float y, float h, float k)
{
    const float qx = std::fabs(x) - (h - k), qy = std::fabs(y) - (h - k);
    const float ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
    const float inside = qx > qy ? qx : qy;
    return std::sqrt(ox * ox + oy * oy) + (inside < 0 ? inside : 0) - k;
}

// The arrow pointing down in key space, turned to `direction`.
bool InArrow(float x, float y, int direction)
{
    // Turn the point so that every arrow is tested as the one pointing down.
    float u = x, v = y;
    switch (direction) {
    case 1: u = y, v = x; break;    // right
    case 2: u = y, v = -x; break;   // left
    case 3: u = -x, v = -y; break;  // up
    default: break;
    }
    v += 0.06f;  // the key's face sits a little above its middle
    if (v >= 0.0f && v <= 0.42f) return std::fabs(u) <= (0.42f - v) * 0.95f;  // the head
    if (v < 0.0f && v >= -0.40f) return std::fabs(u) <= 0.11f;                 // the stem
    return false;
}

Rgba KeyCap(float x, float y, int direction)
{
    const float outer = RoundedBox(x, y, 0.92f, 0.22f);
    if (outer > 0.0f) return {};
    // The key's sides below the face, then its face and the dark outline.
    if (outer > -0.07f) return {0.12f, 0.12f, 0.14f, 1.0f};
    const float face = RoundedBox(x, y + 0.08f, 0.76f, 0.16f);
    if (face > 0.0f) return {0.55f, 0.56f, 0.60f, 1.0f};
    if (InArrow(x, y + 0.08f, direction)) return {0.10f, 0.10f, 0.12f, 1.0f};
    const float light = 0.86f + 0.10f * (-y);
    return {light, light, light * 1.02f, 1.0f};
}

Rgba PadButton(float x, float y, const Rgba& base)
{
    const float r = std::sqrt(x * x + y * y);
    if (r > 0.94f) return {};
    if (r > 0.84f) return {0.08f, 0.08f, 0.10f, 1.0f};
    const float shade = 0.80f + 0.30f * (-y) * 0.5f;
    const float hx = x + 0.30f, hy = y + 0.42f;
    const float highlight = std::exp(-(hx * hx + hy * hy) * 10.0f) * 0.45f;
    return {base.r * shade + highlight, base.g * shade + highlight, base.b * shade + highlight, 1.0f};
}

}  // namespace

int WriteOrb(const char* path, uint32_t size, uint32_t argb)
{
    const Rgba base = FromArgb(argb);
    return Render(path, size, [&](float x, float y) { return Orb(x, y, base); });
}

int WriteKeyCap(const char* path, uint32_t size, int direction)
{
    return Render(path, size, [&](float x, float y) { return KeyCap(x, y, direction); });
}

int WritePadButton(const char* path, uint32_t size, uint32_t argb)
{
    const Rgba base = FromArgb(argb);
    return Render(path, size, [&](float x, float y) { return PadButton(x, y, base); });
}

int KeyDirection(const char* name)
{
    static const char* kNames[4] = {"down", "right", "left", "up"};
    for (int i = 0; i < 4; ++i)
        if (name && std::strcmp(name, kNames[i]) == 0) return i;
    return -1;
}

}  // namespace ddswriter
