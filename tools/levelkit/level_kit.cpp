// The level tools' shared pieces (see level_kit.h).
#include "level_kit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/gpu/gpu_types.h"
#include "render/geometry/vertex_types.h"
#include "render/texture/dds.h"

namespace levelkit {

namespace fs = std::filesystem;
using vk2::Vec3;

// Fills an n x n lattice with one draw a cell, whatever the range, so the generator moves on by n
// * n draws. With lo = -1 and hi = 1 a draw of 0.75 becomes 0.5.
Noise::Noise(Random& r, uint32_t n, float lo, float hi) : size(n), lattice(size_t(n) * n) {
    for (float& v : lattice) v = lo == 0.0f && hi == 1.0f ? r.Unit() : r.Unit() * (hi - lo) + lo;
}

// Blends the four lattice values round the point, first along x and then along z. The lattice
// wraps, so the noise repeats every `size` units on both axes.
float Noise::At(float x, float z) const {
    const float fx = std::floor(x), fz = std::floor(z);
    const float tx = x - fx, tz = z - fz;
    auto L = [&](int64_t i, int64_t j) {
        // The remainder of a negative index can be negative, so size is added and the remainder
        // taken again: for size 8, index -1 becomes 7.
        i = ((i % size) + size) % size;
        j = ((j % size) + size) % size;
        return lattice[size_t(j) * size + size_t(i)];
    };
    // The eased weights have no slope at 0 and 1, which hides the lattice lines that straight
    // blending would show. A fraction of 0.25 becomes 0.15625.
    const float sx = tx * tx * (3 - 2 * tx), sz = tz * tz * (3 - 2 * tz);
    const int64_t i = int64_t(fx), j = int64_t(fz);
    const float a = L(i, j) + (L(i + 1, j) - L(i, j)) * sx;
    const float b = L(i, j + 1) + (L(i + 1, j + 1) - L(i, j + 1)) * sx;
    return a + (b - a) * sz;
}

// Accepts decimal digits only and leaves seed untouched on failure. Twenty characters are enough
// for the largest 64-bit value, 18446744073709551615.
bool ParseSeed(const char* text, uint64_t& seed) {
    if (!text || !*text || std::strlen(text) > 20) return false;
    // strtoull alone would take leading spaces and signs, and would wrap "-1" to a huge number.
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good seed.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno == ERANGE || !end || *end) return false;
    seed = v;
    return true;
}

// Returns 0 when the tool may go on, or 2 as its exit status after printing the reason and the
// usage.
int ParseLevelArguments(const char* tool, int argc, char** argv, fs::path& root, uint64_t& seed) {
    auto usage = [tool](const char* why) {
        std::fprintf(stderr, "%s: %s\nusage: %s <output folder> [seed]\n", tool, why, tool);
        return 2;
    };
    if (argc < 2 || argc > 3) return usage("expected an output folder and an optional seed");
    root = argv[1];
    if (root.empty()) return usage("the output folder is empty");
    std::error_code ec;
    // A folder that does not exist yet is accepted, because WriteAll creates it; only an existing
    // path of another kind is refused.
    if (fs::exists(root, ec) && !fs::is_directory(root, ec)) return usage("the output path is not a folder");
    seed = 1;
    if (argc == 3 && !ParseSeed(argv[2], seed)) return usage("the seed must be a decimal number");
    return 0;
}

// Works in two passes: every file is written under a temporary name, and only when all have
// succeeded are they renamed. A failed write thus leaves the existing targets as they were, while
// a failed rename leaves those already renamed in place.
bool WriteAll(const fs::path& root, const Files& files, const char* tool) {
    const std::string suffix = std::string(".") + tool + "-tmp";
    std::vector<fs::path> temps;
    bool ok = true;
    for (const auto& [name, bytes] : files) {
        const fs::path target = root / name;
        // The temporary file lies beside its target, so the rename does not have to cross file
        // systems.
        const fs::path temp = target.string() + suffix;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // Noted before the result is known, so that a half-written file is removed as well.
        temps.push_back(temp);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        // Tested after close(), so that an error in flushing the last bytes counts too. A folder
        // that could not be created also shows up here, as a stream that did not open.
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", tool, temp.c_str());
            ok = false;
            break;
        }
    }
    if (ok)
        for (const auto& [name, bytes] : files) {
            const fs::path target = root / name;
            std::error_code ec;
            fs::rename(target.string() + suffix, target, ec);
            if (ec) {
                std::fprintf(stderr, "%s: cannot rename into %s: %s\n", tool, target.c_str(), ec.message().c_str());
                ok = false;
                break;
            }
        }
    // After a successful run the names are already gone, and removing a missing file is no error.
    for (const fs::path& t : temps) {
        std::error_code ec;
        fs::remove(t, ec);
    }
    return ok;
}

float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Each channel is clamped and rounded to the nearest byte: 0.5 gives 128.
uint32_t Argb(float r, float g, float b, float a) {
    auto c = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// The pixels follow the header row by row, lowest byte first, which is blue, green, red, alpha.
// The caller must supply width * height of them.
std::vector<uint8_t> Texture(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, width, height, 1, 1, false);
    for (uint32_t p : argb)
        for (int b = 0; b < 4; ++b) file.push_back(uint8_t(p >> (8 * b)));
    return file;
}

std::vector<uint8_t> SurfaceTexture(Random& r, float cr, float cg, float cb, float grain, bool tiles) {
    constexpr uint32_t kSize = 64;
    std::vector<uint32_t> px(kSize * kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            // The brightness varies by half the grain each way: 0.2 gives 0.9 to 1.1. One draw is
            // made a texel with or without tiles, so the flag does not shift later random numbers.
            float k = 1.0f + (r.Unit() - 0.5f) * grain;
            if (tiles && (x % 16 == 0 || y % 16 == 0)) k *= 0.6f;
            px[size_t(y) * kSize + x] = Argb(cr * k, cg * k, cb * k);
        }
    return Texture(kSize, kSize, px);
}

// The grid is centred on the origin and holds (cells + 1) x (cells + 1) heights, in rows along x.
// Points outside take the height of the nearest edge.
float GridHeightAt(const std::vector<float>& heights, uint32_t cells, float cell, float x, float z) {
    const float half = float(cells) * cell * 0.5f;
    float fc = (x + half) / cell, fr = (z + half) / cell;
    fc = std::clamp(fc, 0.0f, float(cells));
    fr = std::clamp(fr, 0.0f, float(cells));
    // On the far edge the cell index would be one too many: with 4 cells, fc = 4 gives c = 3 and u
    // = 1, which still reads the last column.
    const uint32_t c = std::min(uint32_t(fc), cells - 1), r = std::min(uint32_t(fr), cells - 1);
    const float u = fc - float(c), t = fr - float(r);
    auto H = [&](uint32_t cc, uint32_t rr) { return heights[size_t(rr) * (cells + 1) + cc]; };
    // Each cell is two triangles split from (c, r) to (c + 1, r + 1), and the height lies on the
    // plane of the one holding the point. On the diagonal both formulas agree.
    if (u >= t) return H(c, r) + u * (H(c + 1, r) - H(c, r)) + t * (H(c + 1, r + 1) - H(c + 1, r));
    return H(c, r) + t * (H(c, r + 1) - H(c, r)) + u * (H(c + 1, r + 1) - H(c, r + 1));
}

void AddSectorLayers(vk2::rend::land::LandFile& f, uint32_t surfaceCount) {
    namespace land = vk2::rend::land;
    const uint32_t cols = f.width + 1;
    const std::vector<uint16_t> grid = land::SectorGridTriangles();
    for (uint32_t i = 0; i < f.height / 32; ++i)
        for (uint32_t j = 0; j < f.width / 32; ++j) {
            land::SectorRecord s;
            s.originX = 32 * j, s.originZ = 32 * i;
            for (uint32_t surface = 0; surface < surfaceCount; ++surface) {
                uint32_t count = 0;
                for (size_t t = 0; t < grid.size(); t += 3) {
                    uint32_t lo = 255, hi = 0;
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t v = grid[t + k];
                        // A sector has 33 vertices a side and shares its border with its
                        // neighbours. Vertex 35 is row 1, column 2 of the sector, and the origin
                        // moves that into the whole map.
                        const uint32_t at = f.surfaces[size_t(s.originZ + v / 33) * cols + s.originX + v % 33];
                        lo = std::min(lo, at), hi = std::max(hi, at);
                    }
                    // A triangle joins every surface from its lowest to its highest corner, even
                    // one that no corner has: corners 1, 1, 3 put it in layers 1, 2 and 3.
                    if (surface < lo || surface > hi) continue;
                    s.indices.insert(s.indices.end(), grid.begin() + long(t), grid.begin() + long(t) + 3);
                    count += 3;
                }
                // A surface without triangles gets no layer. The surfaces and counts stay in step,
                // and the indices follow in the same order, so a layer's start is the sum of the
                // counts before it.
                if (!count) continue;
                s.layerSurfaces.push_back(surface);
                s.layerCounts.push_back(count);
            }
            f.sectors.push_back(std::move(s));
        }
}

// The folder is joined to the file names as plain text and so must end in a slash. colourHeight is
// a divisor and must not be zero.
void AddLandMaps(Files& files, const std::string& folder, uint32_t cells, float cell,
                 const std::function<float(float, float)>& height, float colourHeight) {
    const uint32_t size = cells;
    const float half = float(cells) * cell * 0.5f;
    std::vector<uint32_t> light(size_t(size) * size), colour(size_t(size) * size);
    const Vec3 sun = Vec3{-0.4f, 0.8f, -0.45f}.GetNormalized();
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            // Texel row 0 is the far edge (v = 1 - r / height).
            const uint32_t row = size - 1 - y;
            const float wx = (float(x) + 0.5f) * cell - half;
            const float wz = (float(row) + 0.5f) * cell - half;
            // Slopes are taken across two world units whatever the cell size, so height may be
            // asked for points just beyond the grid's edge.
            const float gx = (height(wx + 1, wz) - height(wx - 1, wz)) / 2.0f;
            const float gz = (height(wx, wz + 1) - height(wx, wz - 1)) / 2.0f;
            const Vec3 n = Vec3{-gx, 1.0f, -gz}.GetNormalized();
            // Light runs from 0.3 facing away from the sun to 0.65 facing it.
            const float l = 0.3f + 0.35f * std::max(0.0f, n.Dot(sun));
            light[size_t(y) * size + x] = Argb(l, l, l);
            const float t = std::clamp(height(wx, wz) / colourHeight, 0.0f, 1.0f);
            colour[size_t(y) * size + x] = Argb(0.5f + 0.1f * t, 0.5f + 0.05f * t, 0.42f);
        }
    files[folder + "lightmaps/landscape.dds"] = Texture(size, size, light);
    files[folder + "colormap/land_colormap_0_0.dds"] = Texture(size, size, colour);
    files[folder + "colormap/land_colormap_0_0_lm.dds"] = Texture(size, size, light);
}

MeshBuilder::MeshBuilder(uint32_t slot) {
    mesh.materialSlot = slot;
    mesh.vertexType = vk2::rend::FindVertexType("XNpTn");
    stream.typeId = mesh.vertexType;
}

// Appends 20 bytes: three floats of position, four bytes of normal, two 16-bit texture
// coordinates. This must match the vertex type chosen in the constructor.
void MeshBuilder::Vertex(const Vec3& p, const Vec3& n, float u, float v) {
    const float pos[3] = {p.x, p.y, p.z};
    const auto* b = reinterpret_cast<const uint8_t*>(pos);
    stream.bytes.insert(stream.bytes.end(), b, b + 12);
    // Maps -1..1 to 0..255; a component of 0 becomes 128.
    auto pack = [](float c) { return uint8_t(std::clamp(std::lround((c * 0.5f + 0.5f) * 255.0f), 0L, 255L)); };
    const uint8_t normal[4] = {pack(n.x), pack(n.y), pack(n.z), 0};
    stream.bytes.insert(stream.bytes.end(), normal, normal + 4);
    // Coordinates outside -1..1 are clamped, so a texture cannot be repeated by larger values.
    auto snorm = [](float c) { return int16_t(std::lround(std::clamp(c, -1.0f, 1.0f) * 32767.0f)); };
    const int16_t uv[2] = {snorm(u), snorm(v)};
    const auto* t = reinterpret_cast<const uint8_t*>(uv);
    stream.bytes.insert(stream.bytes.end(), t, t + 4);
    ++mesh.vertexCount;
}

void MeshBuilder::Quad(const Vec3 (&p)[4], const Vec3& n) {
    // Indices are 16 bits wide, which limits one mesh to 65536 vertices.
    const uint16_t base = uint16_t(mesh.vertexCount);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) Vertex(p[i], n, uv[i][0], uv[i][1]);
    // Compares the corners' turning direction with the normal and swaps the triangles' order if
    // they disagree, so callers need only list the corners round the edge. AddBox's top and bottom
    // go round the same way with opposite normals, and one of them is swapped.
    const bool along = (p[2] - p[0]).Cross(p[1] - p[0]).Dot(n) > 0.0f;
    if (along)
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(uint16_t(base + i));
    else
        for (uint16_t i : {0, 2, 1, 0, 3, 2}) mesh.indices.push_back(uint16_t(base + i));
}

// Corners are not shared between faces, because each face needs its own normal: a box adds 24
// vertices and 36 indices.
void MeshBuilder::AddBox(const Box& b) {
    const Vec3& lo = b.min;
    const Vec3& hi = b.max;
    Quad({{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, {0, 1, 0});
    Quad({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}, {0, -1, 0});
    Quad({{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}, {1, 0, 0});
    Quad({{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}}, {-1, 0, 0});
    Quad({{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, {0, 0, 1});
    Quad({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}, {0, 0, -1});
}

// The vertex stream joins the mesh only here, and both are moved out, so a builder is finished
// after one call.
vk2::rend::writer::Mesh MeshBuilder::Take() {
    mesh.streams.push_back(std::move(stream));
    return std::move(mesh);
}

std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", double(v));
    return b;
}

std::string V3(const Vec3& p) { return Num(p.x) + " " + Num(p.y) + " " + Num(p.z); }

// Texts go into the XML as given, so they must already be escaped; attrs holds whole name="value"
// pairs.
void Scene::Add(const std::string& name, const std::string& def, const Vec3& pos, const std::string& attrs,
                const std::vector<std::pair<std::string, std::vector<Fire>>>& lists, const std::string& rot,
                const std::string& inner) {
    xml += "    <Entity Name=\"" + name + "\" Def=\"" + def + "\" Pos=\"" + V3(pos) + "\"";
    if (!rot.empty()) xml += " Rot=\"" + rot + "\"";
    if (!attrs.empty()) xml += " " + attrs;
    if (lists.empty() && inner.empty()) {
        xml += "/>\n";
        return;
    }
    xml += ">\n";
    // inner is written before the action lists and brings its own indentation and line ends.
    xml += inner;
    for (const auto& [list, fires] : lists) {
        xml += "      <ActionList Name=\"" + list + "\">";
        for (const Fire& f : fires) {
            xml += "<FireAction Target=\"" + f.target + "\" Action=\"" + f.action + "\"";
            if (!f.params.empty()) xml += " Params=\"" + f.params + "\"";
            // A count of 0 leaves the attribute out.
            if (f.times) xml += " TimesToFire=\"" + std::to_string(f.times) + "\"";
            xml += "/>";
        }
        xml += "</ActionList>\n";
    }
    xml += "    </Entity>\n";
}

}  // namespace levelkit
