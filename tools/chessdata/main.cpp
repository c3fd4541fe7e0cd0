// chessdata: writes the chess game's generated data into a folder that the
// game mounts after data/: the board, the six piece kinds and the selection
// markers as models, their skins, animations and textures, and a table of
// the four colours that tell squares and pieces apart in a picture.
//
//   chessdata <output folder>
//
// Written below the folder:
//   models/chess/board.model     the board: 64 squares of 4 units on the
//                                board's pick grid (row r, column c centred
//                                at x = 18 - 4r, z = -18 + 4c), top at y = 0,
//                                (r, c) dark when r + c is even, a frame
//                                with the files (a-h) and ranks (1-8)
//                                on it, readable from either side
//   models/chess/<kind>.model    pawn, knight, bishop, rook, queen, king:
//                                rigged fighters (fighters.cpp) in the skins
//                                "white" and "black" (the figure, and the
//                                kind's symbol for the top view), with the
//                                board's sequences "idle" (IDLE) and "move"
//                                (MOVE_1) and those of the battles and the
//                                quick-time fights; standing on the origin,
//                                bases under 3 units across, facing -z (the
//                                entity's facing direction)
//   models/chess/fighter_*.anim  the fighters' shared animations and each
//                                kind's own blows (fighter_<kind>_*), the rune
//                                runner's RR_ sequences and CHARGE among them
//                                (root motion: the mover bone walks 4 units
//                                a second forward, 8 charging)
//   models/chess/rune.model      the rune runner's rune (IDLE), its wall
//   models/chess/wall.model      (IDLE, DEATH1) and broken wall
//   models/chess/wall_broken.model
//   models/chess/marker.model    flat marks just above the board: skin
//                                "current" (the cursor), "piece" (the chosen
//                                piece, a smaller ring), "target" (a legal
//                                target, a small plate) and "last" (the last
//                                move's squares, a ring inside the others)
//   textures/chess/*.dds         one solid colour each, and "spark.dds"
//                                (the effects' round spot)
//   chess_colours.txt            "<class> AARRGGBB" lines: light_square,
//                                dark_square, white_piece, black_piece
//   levels/work/mainmenu/table   the board level's zone (.mdl and .mdf): one
//                                open zone whose box holds the board
//                                camera's whole range, its four leaves each
//                                carrying a quarter of the table square under
//                                the board (y = -1.5), drawn with the static
//                                pattern
// Every model has the bones "root" (0) and "body" (1, on root); the board's
// and the markers' meshes hang on body.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpu/gpu_types.h"
#include "render/geometry/vertex_types.h"
#include "render/model/model_writer.h"
#include "render/texture/dds.h"
#include "world/zone_writer.h"
#include "fighters.h"
#include "winding.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Vec3;

namespace {

// The colours of the data (ARGB).
constexpr uint32_t kLightSquare = 0xFFE3C16Fu;
constexpr uint32_t kDarkSquare = 0xFF2F6B4Fu;
constexpr uint32_t kWhitePiece = 0xFFF4F1EAu;
constexpr uint32_t kBlackPiece = 0xFF601824u;
constexpr uint32_t kFrame = 0xFF6B4226u;
constexpr uint32_t kMarkerCurrent = 0xFFFFD21Eu;
constexpr uint32_t kMarkerPiece = 0xFF2EC8FFu;
constexpr uint32_t kMarkerTarget = 0xFFFF6A3Du;
constexpr uint32_t kMarkerLast = 0xFFF4F4EEu;
constexpr uint32_t kTable = 0xFF46607Au;
constexpr uint32_t kLabel = 0xFFF2E6C8u;
// The kinds' symbols for the top view (fighters.cpp): dark blue on the
// white pieces, pale rose on the black ones; thin, so that a piece still
// shows mostly its side's colour.
constexpr uint32_t kSymbolOnWhite = 0xFF2A3450u;
constexpr uint32_t kSymbolOnBlack = 0xFFD8B0B8u;

constexpr const char* kPattern = "chess/skinned";
constexpr const char* kStaticPattern = "chess/static";
constexpr uint8_t kBodyBone = 1;

// A vertex of the meshes built here.
struct Vertex {
    Vec3 p, n;
    float u = 0, v = 0;
};

struct Shape {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;

    void Append(const Shape& o) {
        const uint16_t base = uint16_t(vertices.size());
        vertices.insert(vertices.end(), o.vertices.begin(), o.vertices.end());
        for (uint16_t i : o.indices) indices.push_back(uint16_t(base + i));
    }
    // A flat quad of four corners in order round its edge, facing n.
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n) {
        const uint16_t base = uint16_t(vertices.size());
        vertices.push_back({a, n, 0, 0});
        vertices.push_back({b, n, 1, 0});
        vertices.push_back({c, n, 1, 1});
        vertices.push_back({d, n, 0, 1});
        indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                       uint16_t(base + 3)});
    }
    void Move(const Vec3& by) {
        for (Vertex& v : vertices) v.p = v.p + by;
    }
};

// The vertices of a mesh the writer library built ("XNT": position, normal
// as four signed shorts, texture coordinate).
Shape FromWriterMesh(const w::Mesh& m) {
    Shape s;
    if (m.streams.empty()) return s;
    const std::vector<uint8_t>& bytes = m.streams[0].bytes;
    constexpr size_t kStride = 28;
    for (size_t off = 0; off + kStride <= bytes.size(); off += kStride) {
        float f[3], uv[2];
        int16_t n[4];
        std::memcpy(f, &bytes[off], 12);
        std::memcpy(n, &bytes[off + 12], 8);
        std::memcpy(uv, &bytes[off + 20], 8);
        s.vertices.push_back({{f[0], f[1], f[2]}, {n[0] / 32767.0f, n[1] / 32767.0f, n[2] / 32767.0f}, uv[0], uv[1]});
    }
    s.indices = m.indices;
    return s;
}

int16_t Snorm16(float v) {
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return int16_t(std::lround(v * 32767.0f));
}

// A skinned mesh of the shape, every vertex on one bone: "XNTIW" in stream
// 0 and the marks hits paint on ("C", dent, scratch, blood, spare; all 0
// here) in stream 1.
w::Mesh SkinnedMesh(const Shape& s, uint32_t slot, uint8_t bone = kBodyBone) {
    w::Mesh m;
    m.materialSlot = slot;
    m.vertexType = vk2::rend::ParseVertexType("0XNTIW_1C");
    m.vertexCount = uint32_t(s.vertices.size());
    w::MeshStream stream;
    stream.typeId = vk2::rend::FindVertexType("XNTIW");
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        stream.bytes.insert(stream.bytes.end(), b, b + n);
    };
    for (const Vertex& v : s.vertices) {
        const float pos[3] = {v.p.x, v.p.y, v.p.z};
        put(pos, 12);
        const int16_t n[4] = {Snorm16(v.n.x), Snorm16(v.n.y), Snorm16(v.n.z), 0};
        put(n, 8);
        const float uv[2] = {v.u, v.v};
        put(uv, 8);
        const uint8_t ids[4] = {bone, 0, 0, 0};
        put(ids, 4);
        const int16_t weights[4] = {Snorm16(1.0f), 0, 0, 0};
        put(weights, 8);
    }
    m.streams.push_back(std::move(stream));
    w::MeshStream marks;
    marks.typeId = vk2::rend::FindVertexType("C");
    marks.bytes.assign(size_t(m.vertexCount) * 4, 0);
    m.streams.push_back(std::move(marks));
    m.indices = s.indices;
    chessdata::FaceAlongNormals(s.vertices, m.indices);
    m.firstPaletteBone = -1;  // the palette holds every bone
    m.paletteBoneCount = 0;
    return m;
}

// A box between two corners, each face flat.
Shape Box(const Vec3& lo, const Vec3& hi) {
    const Vec3 h = (hi - lo) * 0.5f;
    Shape s = FromWriterMesh(w::MakeBoxMesh(h));
    s.Move(lo + h);
    return s;
}

// A prism: a polygon in the z-y plane (star-shaped about its centroid),
// extruded from x = -half to x = +half.
[[maybe_unused]] Shape Extrude(const std::vector<std::pair<float, float>>& polygon, float half) {
    Shape s;
    const size_t n = polygon.size();
    float cz = 0, cy = 0, area = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % n];
        cz += a.first / float(n);
        cy += a.second / float(n);
        area += a.first * b.second - b.first * a.second;
    }
    const float turn = area >= 0 ? 1.0f : -1.0f;
    for (float side : {-1.0f, 1.0f}) {
        const uint16_t centre = uint16_t(s.vertices.size());
        const Vec3 normal(side, 0, 0);
        s.vertices.push_back({{side * half, cy, cz}, normal, 0.5f, 0.5f});
        for (const auto& p : polygon) s.vertices.push_back({{side * half, p.second, p.first}, normal, 0, 0});
        for (size_t i = 0; i < n; ++i)
            s.indices.insert(s.indices.end(), {centre, uint16_t(centre + 1 + i), uint16_t(centre + 1 + (i + 1) % n)});
    }
    for (size_t i = 0; i < n; ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % n];
        // Outward in the z-y plane: the edge turned away from the inside.
        float nz = (b.second - a.second) * turn, ny = -(b.first - a.first) * turn;
        const float len = std::sqrt(nz * nz + ny * ny);
        if (len > 0) nz /= len, ny /= len;
        const Vec3 normal(0, ny, nz);
        s.Quad({-half, a.second, a.first}, {half, a.second, a.first}, {half, b.second, b.first},
               {-half, b.second, b.first}, normal);
    }
    return s;
}

[[maybe_unused]] Shape Lathe(const std::vector<std::pair<float, float>>& profile) {
    return FromWriterMesh(w::MakeLatheMesh(profile, 24));
}

// The frame's labels: the files a-h and the ranks 1-8 as glyphs of 5 x 7
// cells, one row a line from the top, '#' a raised cell.
const char* const kGlyphs[16][7] = {
    {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"},  // a
    {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####."},  // b
    {".....", ".....", ".####", "#....", "#....", "#....", ".####"},  // c
    {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"},  // d
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".####"},  // e
    {"..##.", ".#...", "####.", ".#...", ".#...", ".#...", ".#..."},  // f
    {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."},  // g
    {"#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"},  // h
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},  // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},  // 2
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},  // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},  // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},  // 5
    {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."},  // 6
    {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},  // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},  // 8
};

// A glyph lying just above the frame, centred at (x, z), its cells
// `cell` units across; it reads upright for a player on the white side
// (its right along +z, its top towards -x), or turned round for the black
// side. Each run of cells in a line is one quad.
void AddGlyph(Shape& s, int glyph, float x, float z, float cell, bool forWhite) {
    constexpr float kLift = -0.01f;  // above the frame, below the squares
    const float turn = forWhite ? 1.0f : -1.0f;
    for (int line = 0; line < 7; ++line) {
        const char* row = kGlyphs[glyph][line];
        for (int c = 0; c < 5;) {
            if (row[c] != '#') {
                ++c;
                continue;
            }
            int end = c;
            while (end < 5 && row[end] == '#') ++end;
            float z0 = z + turn * (float(c) - 2.5f) * cell, z1 = z + turn * (float(end) - 2.5f) * cell;
            float x0 = x + turn * (float(line) - 3.5f) * cell, x1 = x0 + turn * cell;
            if (z0 > z1) std::swap(z0, z1);
            if (x0 > x1) std::swap(x0, x1);
            s.Quad({x0, kLift, z0}, {x0, kLift, z1}, {x1, kLift, z1}, {x1, kLift, z0}, Vec3(0, 1, 0));
            c = end;
        }
    }
}

// The labels round the board: the files along the white and the black
// edges and the ranks along the two others, each readable from the side
// whose player sits nearest (white's left edge, black's left edge).
Shape BoardLabels() {
    Shape s;
    constexpr float kCell = 0.22f, kBand = 17.0f;
    for (int i = 1; i <= 8; ++i) {
        const float file = -18.0f + 4.0f * float(i), rank = 18.0f - 4.0f * float(i);
        AddGlyph(s, i - 1, kBand, file, kCell, true);
        AddGlyph(s, i - 1, -kBand, file, kCell, false);
        AddGlyph(s, 7 + i, rank, -kBand, kCell, true);
        AddGlyph(s, 7 + i, rank, kBand, kCell, false);
    }
    return s;
}

// Squares (slot 0 light, 1 dark), the frame (slot 2) with the board's
// sides, down to y = -1.5, and the labels on the frame (slot 3).
w::Model BoardModel() {
    Shape light, dark, frame;
    const Vec3 up(0, 1, 0);
    for (int r = 1; r <= 8; ++r) {
        for (int c = 1; c <= 8; ++c) {
            const float x = 18.0f - 4.0f * float(r), z = -18.0f + 4.0f * float(c);
            Shape& s = (r + c) % 2 == 0 ? dark : light;
            s.Quad({x - 2, 0, z - 2}, {x - 2, 0, z + 2}, {x + 2, 0, z + 2}, {x + 2, 0, z - 2}, up);
        }
    }
    // The frame lies a little below the squares and the labels between, so
    // that the squares' top stays the board's top.
    constexpr float kInner = 16.0f, kOuter = 18.0f, kBottom = -1.5f, kTop = -0.03f;
    frame.Quad({-kOuter, kTop, -kOuter}, {-kOuter, kTop, kOuter}, {-kInner, kTop, kOuter}, {-kInner, kTop, -kOuter}, up);
    frame.Quad({kInner, kTop, -kOuter}, {kInner, kTop, kOuter}, {kOuter, kTop, kOuter}, {kOuter, kTop, -kOuter}, up);
    frame.Quad({-kInner, kTop, -kOuter}, {-kInner, kTop, -kInner}, {kInner, kTop, -kInner}, {kInner, kTop, -kOuter}, up);
    frame.Quad({-kInner, kTop, kInner}, {-kInner, kTop, kOuter}, {kInner, kTop, kOuter}, {kInner, kTop, kInner}, up);
    frame.Append(Box({-kOuter, kBottom, -kOuter}, {kOuter, kTop - 0.01f, kOuter}));
    w::Model m;
    m.materialCount = 4;
    m.meshes = {SkinnedMesh(light, 0), SkinnedMesh(dark, 1), SkinnedMesh(frame, 2), SkinnedMesh(BoardLabels(), 3)};
    return m;
}

// A flat square ring of the given outer and inner half edges at height y.
Shape Ring(float outer, float inner, float y) {
    Shape s;
    const Vec3 up(0, 1, 0);
    s.Quad({-outer, y, -outer}, {-outer, y, outer}, {-inner, y, outer}, {-inner, y, -outer}, up);
    s.Quad({inner, y, -outer}, {inner, y, outer}, {outer, y, outer}, {outer, y, -outer}, up);
    s.Quad({-inner, y, -outer}, {-inner, y, -inner}, {inner, y, -inner}, {inner, y, -outer}, up);
    s.Quad({-inner, y, inner}, {-inner, y, outer}, {inner, y, outer}, {inner, y, inner}, up);
    return s;
}

// A flat filled square of the given half edge at height y.
Shape Plate(float half, float y) {
    Shape s;
    s.Quad({-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}, Vec3(0, 1, 0));
    return s;
}

// Meshes: the selection ring, the chosen piece's ring, a legal target's
// plate and the last move's ring, one skin each.
w::Model MarkerModel() {
    w::Model m;
    m.materialCount = 4;
    m.meshes = {SkinnedMesh(Ring(1.95f, 1.7f, 0.03f), 0), SkinnedMesh(Ring(1.62f, 1.42f, 0.04f), 1),
                SkinnedMesh(Plate(0.5f, 0.035f), 2), SkinnedMesh(Ring(1.3f, 1.12f, 0.035f), 3)};
    return m;
}

// The meshes' vertices numbered model-wide, one after another (the marks
// of a hit entity are kept in that numbering).
w::Model Numbered(w::Model m) {
    uint32_t first = 0;
    for (w::Mesh& mesh : m.meshes) {
        mesh.firstVertex = first;
        first += mesh.vertexCount;
    }
    return m;
}

void AddBones(w::Model& m) {
    w::Bone root, body;
    root.name = "root";
    body.name = "body";
    body.parent = 0;
    m.bones = {root, body};
}

// Position keys of the body bone (t from 0 to 1, offsets in y).
w::Animation BodyAnimation(float length, const std::vector<std::pair<float, float>>& keys) {
    w::Animation a;
    a.length = length;
    w::Track t;
    t.bone = kBodyBone;
    t.keyType = 1;
    for (const auto& [time, y] : keys) {
        w::Key k;
        k.time = time;
        k.position = {0, y, 0};
        t.keys.push_back(k);
    }
    a.tracks.push_back(t);
    return a;
}

// A solid-colour texture (one level: a solid colour looks the same at any size).
std::vector<uint8_t> SolidTexture(uint32_t argb) {
    constexpr uint32_t kSize = 8;
    uint32_t levels = 1;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kSize, kSize, 1, levels, false);
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t side = kSize >> l;
        for (uint32_t i = 0; i < side * side; ++i)
            for (int b = 0; b < 4; ++b) file.push_back(uint8_t(argb >> (8 * b)));
    }
    return file;
}

// A round soft-edged mark of 32 x 32 texels for the decals: the colour
// `centre` in the middle towards `edge` at the rim, the alpha from
// `centreAlpha` to 0 (both squared in the distance from the middle).
std::vector<uint8_t> RadialTexture(uint32_t centre, uint32_t edge, uint8_t centreAlpha) {
    constexpr uint32_t kSize = 32;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kSize, kSize, 1, 1, false);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float dx = (float(x) + 0.5f) / (kSize / 2) - 1.0f, dy = (float(y) + 0.5f) / (kSize / 2) - 1.0f;
            const float f = std::min(1.0f, dx * dx + dy * dy);
            for (int b = 0; b < 3; ++b) {
                const float c = float((centre >> (8 * b)) & 0xFF), e = float((edge >> (8 * b)) & 0xFF);
                file.push_back(uint8_t(std::lround(c + (e - c) * f)));
            }
            file.push_back(uint8_t(std::lround(float(centreAlpha) * (1.0f - f))));
        }
    return file;
}

// A skin file of one material per texture, in slot order; `lighting` is the
// {ambient, diffuse} weight pair of the pattern.
std::string SkinFile(const std::vector<std::string>& textures, const char* lighting = nullptr,
                     const char* pattern = kPattern) {
    std::string out = "materials\n{\n";
    for (const std::string& t : textures) {
        out += std::string("\tmaterial \"") + pattern + "\"\n\t{\n";
        out += "\t\tparam DiffuseSampler { sampler { texture \"textures/chess/" + t + "\" } }\n";
        if (lighting) out += std::string("\t\tparam UserParam0_Float4 { default (") + lighting + ") }\n";
        out += "\t}\n";
    }
    out += "}\n";
    return out;
}

// The level's zone: the table square (half edge kTableHalf at y = -1.5)
// split into four quarters, one leaf and one part each, each triangle
// (a, b, c) wound so that (c - a) x (b - a) points up. The zone is open (no
// hull planes); its box holds every place of the board camera (70 units
// round the board at most), and the leaves share it out by quarter so that
// every item on or above the board links into a leaf.
constexpr float kTableHalf = 24.0f, kTableY = -1.5f;
constexpr float kZoneHalf = 80.0f, kZoneBottom = -8.0f, kZoneTop = 80.0f;

w::Mesh TableQuarter(float x0, float z0, float x1, float z1) {
    w::Mesh m;
    m.materialSlot = 0;
    m.vertexType = vk2::rend::FindVertexType("XNpTn");
    w::MeshStream stream;
    stream.typeId = m.vertexType;
    const float corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    for (const auto& c : corners) {
        const float pos[3] = {c[0], kTableY, c[1]};
        const uint8_t* p = reinterpret_cast<const uint8_t*>(pos);
        stream.bytes.insert(stream.bytes.end(), p, p + 12);
        // Normal (0, 1, 0) as unsigned bytes n * 0.5 + 0.5.
        const uint8_t normal[4] = {128, 255, 128, 0};
        stream.bytes.insert(stream.bytes.end(), normal, normal + 4);
        const int16_t uv[2] = {Snorm16((c[0] + kTableHalf) / (2 * kTableHalf)),
                               Snorm16((c[1] + kTableHalf) / (2 * kTableHalf))};
        const uint8_t* t = reinterpret_cast<const uint8_t*>(uv);
        stream.bytes.insert(stream.bytes.end(), t, t + 4);
    }
    m.vertexCount = 4;
    m.streams.push_back(std::move(stream));
    // (0, 1, 3): (c - a) = +z, (b - a) = +x, +z x +x = +y.
    m.indices = {0, 1, 3, 1, 2, 3};
    return m;
}

std::vector<uint8_t> TableZoneFile() {
    namespace zw = vk2::rend::zone_writer;
    w::Model model;
    model.materialCount = 1;
    zw::Zone zone;
    zone.name = "table";
    zone.index = 1;
    const vk2::BoundingBox all{{-kZoneHalf, kZoneBottom, -kZoneHalf}, {kZoneHalf, kZoneTop, kZoneHalf}};
    zw::Inner root{all, all, {}};
    for (int q = 0; q < 4; ++q) {
        const float sx = (q & 1) ? 1.0f : -1.0f, sz = (q & 2) ? 1.0f : -1.0f;
        const float gx0 = std::min(0.0f, sx * kTableHalf), gx1 = std::max(0.0f, sx * kTableHalf);
        const float gz0 = std::min(0.0f, sz * kTableHalf), gz1 = std::max(0.0f, sz * kTableHalf);
        model.meshes.push_back(TableQuarter(gx0, gz0, gx1, gz1));
        const float bx0 = std::min(0.0f, sx * kZoneHalf), bx1 = std::max(0.0f, sx * kZoneHalf);
        const float bz0 = std::min(0.0f, sz * kZoneHalf), bz1 = std::max(0.0f, sz * kZoneHalf);
        zone.leaves.push_back({{{bx0, kZoneBottom, bz0}, {bx1, kZoneTop, bz1}}, {uint32_t(q)}});
        root.refs.push_back(-2 - q);
    }
    zone.inner.push_back(root);
    return zw::BuildZoneModelFile(model, {{zw::kQuadTreeChunk, zw::BuildQuadTreeChunk(zone)}});
}

bool g_failed = false;

template <typename Bytes>
void Save(const fs::path& path, const Bytes& bytes) {
    if (!w::WriteFile(path.string(), bytes)) {
        std::fprintf(stderr, "chessdata: cannot write %s\n", path.c_str());
        g_failed = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chessdata <output folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path models = out / "models" / "chess", textures = out / "textures" / "chess";
    std::error_code ec;
    // What an earlier run wrote goes first, so that nothing stale stays mounted.
    fs::remove_all(models, ec);
    fs::remove_all(textures, ec);
    const fs::path level = out / "levels" / "work" / "mainmenu";
    fs::remove(level / "table.mdl", ec);
    fs::remove(level / "table.mdf", ec);
    fs::create_directories(models, ec);
    fs::create_directories(textures, ec);
    fs::create_directories(level, ec);
    if (!fs::is_directory(models) || !fs::is_directory(textures) || !fs::is_directory(level)) {
        std::fprintf(stderr, "chessdata: cannot make the folders below %s\n", out.c_str());
        return 1;
    }

    const std::pair<const char*, uint32_t> colours[] = {
        {"light", kLightSquare},   {"dark", kDarkSquare},       {"piece_white", kWhitePiece},
        {"piece_black", kBlackPiece}, {"frame", kFrame},        {"marker_current", kMarkerCurrent},
        {"marker_piece", kMarkerPiece}, {"marker_target", kMarkerTarget}, {"marker_last", kMarkerLast},
        {"table", kTable}, {"label", kLabel},
        {"symbol_white", kSymbolOnWhite}, {"symbol_black", kSymbolOnBlack}};
    for (const auto& [name, argb] : colours) Save(textures / (std::string(name) + ".dds"), SolidTexture(argb));
    // The decals' marks: the soft shadow blob under a piece (multiplied
    // into the board, white at its rim) and a scorch mark.
    Save(textures / "decal_blob.dds", RadialTexture(0x505050u, 0xFFFFFFu, 255));
    Save(textures / "decal_scorch.dds", RadialTexture(0x141210u, 0x302820u, 240));

    // The rune's and the walls' body bobs (their descriptions name them).
    Save(models / "idle.anim", w::BuildAnimationFile(BodyAnimation(2.0f, {{0, 0}, {0.5f, 0.06f}, {1, 0}})));
    Save(models / "move.anim", w::BuildAnimationFile(BodyAnimation(0.5f, {{0, 0}, {0.5f, 0.8f}, {1, 0}})));
    Save(models / "still.anim", w::BuildAnimationFile(BodyAnimation(1.0f, {{0, 0}})));

    w::Model board = BoardModel();
    AddBones(board);
    Save(models / "board.mdl", w::BuildModelFile(Numbered(board)));
    Save(models / "board.mdf", SkinFile({"light", "dark", "frame", "label"}));
    Save(models / "board.model",
         w::BuildModelDescription("board", {{"default", "board", {}}}, {{"idle", "still", "IDLE", 0}}));

    w::Model marker = MarkerModel();
    AddBones(marker);
    Save(models / "marker.mdl", w::BuildModelFile(Numbered(marker)));
    Save(models / "marker.mdf", SkinFile({"marker_current", "marker_piece", "marker_target", "marker_last"}, "1 0 0 0"));
    Save(models / "marker.model",
         w::BuildModelDescription("marker",
                                  {{"current", "marker", {0}},
                                   {"piece", "marker", {1}},
                                   {"target", "marker", {2}},
                                   {"last", "marker", {3}}},
                                  {{"idle", "still", "IDLE", 0}}));

    Save(models / "piece_white.mdf", SkinFile({"piece_white", "symbol_white"}));
    Save(models / "piece_black.mdf", SkinFile({"piece_black", "symbol_black"}));
    if (!chessdata::WriteFighters(models)) g_failed = true;
    if (!chessdata::WriteEffectTextures(textures)) g_failed = true;
    Save(models / "rune.model",
         w::BuildModelDescription("pawn", {{"default", "piece_black", {}}}, {{"idle", "idle", "IDLE", 0}}));
    Save(models / "wall.model", w::BuildModelDescription("rook", {{"default", "piece_white", {}}},
                                                         {{"idle", "still", "IDLE", 0}, {"death1", "move", "DEATH1", 0}}));
    Save(models / "wall_broken.model",
         w::BuildModelDescription("pawn", {{"default", "piece_white", {}}},
                                  {{"idle", "still", "IDLE", 0}, {"death1", "move", "DEATH1", 0}}));

    const std::vector<uint8_t> zone = TableZoneFile();
    if (zone.empty()) {
        std::fprintf(stderr, "chessdata: the table zone could not be built\n");
        g_failed = true;
    } else {
        Save(level / "table.mdl", zone);
        Save(level / "table.mdf", SkinFile({"table"}, nullptr, kStaticPattern));
    }

    char table[256];
    std::snprintf(table, sizeof table,
                  "# The colours that tell squares and pieces apart (ARGB of their textures).\n"
                  "light_square %08X\ndark_square %08X\nwhite_piece %08X\nblack_piece %08X\n",
                  kLightSquare, kDarkSquare, kWhitePiece, kBlackPiece);
    Save(out / "chess_colours.txt", std::string(table));
    return g_failed ? 1 : 0;
}
