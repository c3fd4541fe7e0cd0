#pragma once
// What the level tools (arenagen, racegen) share: their seeded generator and
// value noise, the files they write by name and the all-or-nothing writer,
// the seed argument, textures, the static pattern's meshes of boxes and
// quads, and the scene file's entity lines.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/math/vec3.h"
#include "render/model/model_writer.h"
#include "world/landscape/land_writer.h"

namespace levelkit {

// splitmix64: the tools' own generator, the same on every platform.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Unit() { return float(Next() >> 40) / float(1u << 24); }
    float Range(float a, float b) { return a + (b - a) * Unit(); }
};

// Value noise over a lattice of random values in [lo, hi), smoothly
// interpolated; it wraps every `n` lattice steps.
struct Noise {
    uint32_t size;
    std::vector<float> lattice;
    Noise(Random& r, uint32_t n, float lo = 0.0f, float hi = 1.0f);
    float At(float x, float z) const;
};

// Files by their path below the output folder.
using Files = std::map<std::string, std::vector<uint8_t>>;

inline std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// A seed: decimal digits only, within 64 bits.
bool ParseSeed(const char* text, uint64_t& seed);

// The arguments "<output folder> [seed]" (the seed 1 when left out): 0 when
// they are good, else 2 after a usage line naming the tool on stderr.
int ParseLevelArguments(const char* tool, int argc, char** argv, std::filesystem::path& root, uint64_t& seed);

// Writes every file under a temporary name ("<name>.<tool>-tmp"), then
// renames them all into place; on a failure nothing half-written stays and
// the temporary files are removed. `tool` names the messages too.
bool WriteAll(const std::filesystem::path& root, const Files& files, const char* tool);

float Smooth(float t);
uint32_t Argb(float r, float g, float b, float a = 1.0f);

// An uncompressed A8R8G8B8 texture file of the pixels (row-major).
std::vector<uint8_t> Texture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// A 64 x 64 tiling texture: a base colour with seeded flecks; with `tiles`
// a darker grout line every 16 texels.
std::vector<uint8_t> SurfaceTexture(Random& r, float cr, float cg, float cb, float grain, bool tiles = false);

// --- Landscapes (cells of `cell` round the origin, 32 x 32 to a sector).

// The height at (x, z) on the triangles of a square grid of `cells` cells
// a side ((cells + 1)^2 heights, row-major in z), as the land file holds it;
// clamped to the grid's edges.
float GridHeightAt(const std::vector<float>& heights, uint32_t cells, float cell, float x, float z);

// The land file's sectors, each with one layer per surface its triangles
// span. A layer's weight follows the surface number across a triangle, so a
// triangle from surface 0 to 2 passes 1 on the way: that layer draws it
// too, or the weights there fall short of one and the base shows through.
void AddSectorLayers(vk2::rend::land::LandFile& f, uint32_t surfaceCount);

// The light map (a low sun from the south-west) and the colour map (warmer
// up to `colourHeight`) of a square landscape of `cells` cells under
// `folder` ("lightmaps/landscape.dds", "colormap/land_colormap_0_0.dds" and
// its "_lm", the light map again).
void AddLandMaps(Files& files, const std::string& folder, uint32_t cells, float cell,
                 const std::function<float(float, float)>& height, float colourHeight);

// A box by its two corners.
struct Box {
    vk2::Vec3 min, max;
};

// A mesh of the static pattern (position, packed normal, packed uv).
struct MeshBuilder {
    vk2::rend::writer::Mesh mesh;
    vk2::rend::writer::MeshStream stream;
    explicit MeshBuilder(uint32_t slot);
    void Vertex(const vk2::Vec3& p, const vk2::Vec3& n, float u, float v);
    // A quad of four corners in order round it, facing n: each triangle
    // (a, b, c) is wound so that (c - a) x (b - a) points along n, as the
    // table zone's are.
    void Quad(const vk2::Vec3 (&p)[4], const vk2::Vec3& n);
    // The six faces of a box.
    void AddBox(const Box& b);
    vk2::rend::writer::Mesh Take();
};

// --- The scene file ("Scene.xml").

std::string Num(float v);
std::string V3(const vk2::Vec3& p);

// One FireAction of an action list.
struct Fire {
    Fire(std::string t, std::string a, std::string p = "", int n = 0)
        : target(std::move(t)), action(std::move(a)), params(std::move(p)), times(n) {}
    std::string target, action, params;
    int times;  // 0: every time
};

struct Scene {
    std::string xml;
    void Add(const std::string& name, const std::string& def, const vk2::Vec3& pos, const std::string& attrs = "",
             const std::vector<std::pair<std::string, std::vector<Fire>>>& lists = {}, const std::string& rot = "",
             const std::string& inner = "");
};

}  // namespace levelkit
