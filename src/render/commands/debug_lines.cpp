/*
 * Expands recorded debug commands into pairs of line vertices and draws them from one shared
 * geometry. BuildDebugLines walks the command list, lets AppendDebugRecordLines add each record's
 * lines to g_lines, notes the range under the command's index and uploads the array once.
 * DrawDebugLines later draws a single range, so the build for that list has to come first. The
 * build must also run before the debug vertex count is reset, since ranges beyond the count are
 * rejected.
 */
#include "render/commands/debug_lines.h"

#include <cmath>
#include <cstring>

#include "core/math/matrix44.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/material/material_param.h"
#include "render/queue/render_queue.h"

namespace vk2::rend {

namespace {

// Each circle costs 32 vertices, so a capsule takes 2 + 2 x 32 = 66.
constexpr int kCircleSegments = 16;

// Scratch storage shared by successive builds; clearing it keeps the memory. Once uploaded, the
// ranges refer to the geometry.
std::vector<DebugVertex> g_lines;

void Line(std::vector<DebugVertex>& out, const Vec3& a, const Vec3& b, uint32_t colour)
{
    out.push_back({a.x, a.y, a.z, colour});
    out.push_back({b.x, b.y, b.z, colour});
}

Vec3 PoolVec(const Float4* e)
{
    return Vec3{e->v[0], e->v[1], e->v[2]};
}

bool PoolMatrixAt(const Float4* pool, uint32_t poolCount, uint32_t index, Matrix44& m)
{
    // Added in 64 bits: in 32 bits, index 0xFFFFFFFF + 4 would wrap to 3 and pass. On failure m is
    // left as it was.
    if (uint64_t(index) + 4 > poolCount)
        return false;
    std::memcpy(&m.m[0][0], pool[index].v, 64);
    return true;
}

// A circle about centre in the plane of the two unit axes.
void Circle(std::vector<DebugVertex>& out, const Vec3& centre, const Vec3& u, const Vec3& v, float r, uint32_t colour)
{
    for (int i = 0; i < kCircleSegments; ++i) {
        // The end angle of one segment is the start angle of the next, and the last one ends at
        // the full turn, which closes the circle.
        const float a0 = 6.2831855f * float(i) / kCircleSegments, a1 = 6.2831855f * float(i + 1) / kCircleSegments;
        Line(out, centre + u * (r * std::cos(a0)) + v * (r * std::sin(a0)),
             centre + u * (r * std::cos(a1)) + v * (r * std::sin(a1)), colour);
    }
}

// The twelve edges of the unit cube under m.
void CubeEdges(std::vector<DebugVertex>& out, const Matrix44& m, uint32_t colour)
{
    // The bits of the index are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z, so corner 5
    // is (1, 0, 1). Each edge joins two indices that differ in one bit.
    Vec3 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = m.TransformPoint(Vec3{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges)
        Line(out, c[e[0]], c[e[1]], colour);
}

// Turns n strip points into n - 1 separate lines by repeating the inner points: 3 points give 4
// vertices. Fewer than two points, or a range that reaches past vertexCount, add nothing. The
// vertices' own colours count only with useOwnColour; otherwise colour replaces them in the
// copies.
void Strip(std::vector<DebugVertex>& out, const DebugVertex* v, uint32_t vertexCount, uint32_t first, uint32_t n,
           bool useOwnColour, uint32_t colour)
{
    if (n < 2 || uint64_t(first) + n > vertexCount)
        return;
    for (uint32_t i = 0; i + 1 < n; ++i) {
        DebugVertex a = v[first + i], b = v[first + i + 1];
        if (!useOwnColour)
            a.colour = b.colour = colour;
        out.push_back(a);
        out.push_back(b);
    }
}

}  // namespace

// Appends the lines of one record to out and returns whether any were added. Records that fail a
// range check, and opcodes without a case, leave out unchanged. Screen tells the caller that the
// coordinates are 2D positions and not world ones.
bool AppendDebugRecordLines(const RenderCommand& c, const Float4* pool, uint32_t poolCount, const DebugVertex* v,
                            uint32_t vertexCount, std::vector<DebugVertex>& out, bool& screen)
{
    const size_t before = out.size();
    screen = false;
    // Null when n slots from index do not all lie in the pool, which covers indices whose data
    // found no room at recording.
    auto entry = [&](CommandWord index, uint32_t n) -> const Float4* {
        return uint64_t(index) + n <= poolCount ? &pool[index] : nullptr;
    };
    switch (c.opcode) {
        // This record keeps its first vertex in word a, unlike the other vertex records, and its
        // colour only in the vertices.
        case kOpDebugLineBuffered: Strip(out, v, vertexCount, uint32_t(c.a), 2, true, 0); break;
        case kOpDebugLineStrip: Strip(out, v, vertexCount, uint32_t(c.c), uint32_t(c.b), false, uint32_t(c.d)); break;
        case kOpDebugLines: {
            Matrix44 m;
            const uint32_t first = uint32_t(c.d), n = uint32_t(c.b);
            // The matrix and the whole vertex range are checked before the loop, so a record is
            // expanded completely or not at all.
            if (!PoolMatrixAt(pool, poolCount, uint32_t(c.c), m) || uint64_t(first) + 2ull * n > vertexCount)
                break;
            for (uint32_t i = 0; i < n; ++i) {
                const DebugVertex& a = v[first + 2 * i];
                const DebugVertex& b = v[first + 2 * i + 1];
                // The first end's colour serves for both ends; the recorder stores the same one in
                // each.
                Line(out, m.TransformPoint(Vec3{a.x, a.y, a.z}), m.TransformPoint(Vec3{b.x, b.y, b.z}), a.colour);
            }
            break;
        }
        case kOpDebugPoints: {
            const uint32_t first = uint32_t(c.d), n = uint32_t(c.c);
            if (uint64_t(first) + n > vertexCount)
                break;
            for (uint32_t i = 0; i < n; ++i) {
                const Vec3 p{v[first + i].x, v[first + i].y, v[first + i].z};
                // A point becomes a cross of three lines along the world axes, each 0.1 long.
                const float s = 0.05f;
                Line(out, p - Vec3{s, 0, 0}, p + Vec3{s, 0, 0}, v[first + i].colour);
                Line(out, p - Vec3{0, s, 0}, p + Vec3{0, s, 0}, v[first + i].colour);
                Line(out, p - Vec3{0, 0, s}, p + Vec3{0, 0, s}, v[first + i].colour);
            }
            break;
        }
        case kOpDebugLine:
        case kOpDebugLineAlt:
            if (const Float4* e = entry(c.c, 2))
                Line(out, PoolVec(e), PoolVec(e + 1), uint32_t(c.b));
            break;
        case kOpDebugCapsule:
            if (const Float4* e = entry(c.c, 2)) {
                const Vec3 a = PoolVec(e), b = PoolVec(e + 1);
                const float r = e->v[3];
                // A simplified capsule: its axis and one circle at each end. The circles lie in
                // the xz plane whatever the direction of the axis, and the radius comes from the
                // first slot, as both hold the same value.
                Line(out, a, b, uint32_t(c.b));
                Circle(out, a, Vec3{1, 0, 0}, Vec3{0, 0, 1}, r, uint32_t(c.b));
                Circle(out, b, Vec3{1, 0, 0}, Vec3{0, 0, 1}, r, uint32_t(c.b));
            }
            break;
        case kOpDebugSphere:
            if (const Float4* e = entry(c.c, 1)) {
                const Vec3 p = PoolVec(e);
                const float r = e->v[3];
                // Three circles, one in each coordinate plane.
                Circle(out, p, Vec3{1, 0, 0}, Vec3{0, 1, 0}, r, uint32_t(c.b));
                Circle(out, p, Vec3{0, 1, 0}, Vec3{0, 0, 1}, r, uint32_t(c.b));
                Circle(out, p, Vec3{1, 0, 0}, Vec3{0, 0, 1}, r, uint32_t(c.b));
            }
            break;
        case kOpDebugRadius:
            if (const Float4* e = entry(c.c, 1))
                Circle(out, PoolVec(e), Vec3{1, 0, 0}, Vec3{0, 0, 1}, e->v[3], uint32_t(c.b));
            break;
        case kOpDebugRadiusHeight: {
            Matrix44 m;
            if (!PoolMatrixAt(pool, poolCount, uint32_t(c.c), m))
                break;
            // Radius and height are already in the matrix, so the loop works on a unit circle at y
            // = 0 and y = 1.
            for (int i = 0; i < kCircleSegments; ++i) {
                const float a0 = 6.2831855f * float(i) / kCircleSegments, a1 = 6.2831855f * float(i + 1) / kCircleSegments;
                for (float y : {0.0f, 1.0f})
                    Line(out, m.TransformPoint(Vec3{std::cos(a0), y, std::sin(a0)}),
                         m.TransformPoint(Vec3{std::cos(a1), y, std::sin(a1)}), uint32_t(c.b));
                // True for i = 0, 4, 8 and 12, which gives four uprights between the two circles.
                if (i % 4 == 0)
                    Line(out, m.TransformPoint(Vec3{std::cos(a0), 0, std::sin(a0)}),
                         m.TransformPoint(Vec3{std::cos(a0), 1, std::sin(a0)}), uint32_t(c.b));
            }
            break;
        }
        case kOpDebugBox:
        case kOpDebugBoxAlpha:
        case kOpDebugTexturedBox: {
            Matrix44 m;
            // The textured box is drawn as plain edges: colour is forced to white and only the
            // recorded alpha is kept. Its four matrix slots come first in its pool block, so the
            // same read works for all three kinds.
            const uint32_t colour = c.opcode == kOpDebugTexturedBox ? (uint32_t(c.b) | 0x00FFFFFFu) : uint32_t(c.b);
            if (PoolMatrixAt(pool, poolCount, uint32_t(c.c), m))
                CubeEdges(out, m, colour);
            break;
        }
        case kOpDebugFrustum: Strip(out, v, vertexCount, uint32_t(c.c), uint32_t(c.b), true, 0); break;
        case kOpDebugAxes: {
            Matrix44 m;
            if (!PoolMatrixAt(pool, poolCount, uint32_t(c.b), m))
                break;
            const Vec3 o = m.GetTranslation();
            // The rows are not normalised, so a scaled matrix shows longer or shorter axes.
            Line(out, o, o + m.GetRow(0), 0xFFFF0000u);
            Line(out, o, o + m.GetRow(1), 0xFF00FF00u);
            Line(out, o, o + m.GetRow(2), 0xFF0000FFu);
            break;
        }
        case kOpDebugPoint:
            if (const Float4* e = entry(c.c, 1)) {
                const Vec3 p = PoolVec(e);
                // The recorded radius is the half length of the cross; zero or less falls back to
                // 0.05.
                const float s = e->v[3] > 0.0f ? e->v[3] : 0.05f;
                Line(out, p - Vec3{s, 0, 0}, p + Vec3{s, 0, 0}, uint32_t(c.b));
                Line(out, p - Vec3{0, s, 0}, p + Vec3{0, s, 0}, uint32_t(c.b));
                Line(out, p - Vec3{0, 0, s}, p + Vec3{0, 0, s}, uint32_t(c.b));
            }
            break;
        case kOpLine2D:
            screen = true;
            // The line keeps its colour in b and its first vertex in c, while the polyline keeps
            // its first vertex in b, its count in c and its colour in d.
            Strip(out, v, vertexCount, uint32_t(c.c), 2, false, uint32_t(c.b));
            break;
        case kOpPolyline2D:
            screen = true;
            Strip(out, v, vertexCount, uint32_t(c.b), uint32_t(c.c), false, uint32_t(c.d));
            break;
        case kOpTwoColourRect2D:
            if (const Float4* e = entry(c.b, 1)) {
                screen = true;
                // The pool holds corner and size, so the far corner is a sum: 10, 20, 100, 50
                // gives x1 = 110 and y1 = 70.
                const float x0 = e->v[0], y0 = e->v[1], x1 = x0 + e->v[2], y1 = y0 + e->v[3];
                Line(out, Vec3{x0, y0, 0}, Vec3{x1, y0, 0}, uint32_t(c.c));
                Line(out, Vec3{x1, y0, 0}, Vec3{x1, y1, 0}, uint32_t(c.d));
                Line(out, Vec3{x1, y1, 0}, Vec3{x0, y1, 0}, uint32_t(c.d));
                Line(out, Vec3{x0, y1, 0}, Vec3{x0, y0, 0}, uint32_t(c.c));
            }
            break;
        default: break;
    }
    return out.size() > before;
}

void BuildDebugLines(const RenderCommand* commands, uint32_t count, const Float4* pool, uint32_t poolCount,
                     std::vector<DebugLineRange>& ranges)
{
    ranges.clear();
    g_lines.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t op = commands[i].opcode;
        // Lets through only the span of debug opcodes, without the textured and the plain 2D
        // rectangle, which are not made of lines.
        if (op < kOpDebugLineBuffered || op > kOpTwoColourRect2D || op == kOpTexturedRect2D || op == kOpRect2D)
            continue;
        const size_t first = g_lines.size();
        bool screen = false;
        if (!AppendDebugRecordLines(commands[i], pool, poolCount, DebugVertices(), DebugVertexCount(), g_lines, screen))
            continue;
        // When a record would exceed the capacity, its lines are taken back and the loop stops, so
        // no record is drawn in part and later ones get no lines.
        if (g_lines.size() > kDebugLineVertexCapacity) {
            g_lines.resize(first);
            break;
        }
        // Sized at the first record that yields lines, so ranges stays empty if none does;
        // afterwards it runs parallel to commands.
        if (ranges.size() < count)
            ranges.resize(count);
        ranges[i] = DebugLineRange{uint32_t(first), uint32_t(g_lines.size() - first), screen};
    }
    // With no lines the geometry is not locked and keeps its earlier contents, which no range
    // refers to.
    if (g_lines.empty())
        return;
    Geometry* lines = RenderQueueDebugLines();
    if (!lines)
        return;
    GeometryWriter* w = LockGeometry(lines, int32_t(g_lines.size()), 0, 0, 0, 0);
    if (w && w->vertexBase)
        GeometryWriter::AppendVertices(g_lines.data(), w, uint32_t(g_lines.size()));
    // Runs whether or not the lock gave a place to write, so the two calls stay paired.
    UnlockGeometry(lines);
}

void DrawDebugLines(const DebugLineRange& range)
{
    Geometry* lines = RenderQueueDebugLines();
    MaterialInstance* instance = RenderQueueDebugInstance();
    // A range of fewer than two vertices holds no line.
    if (!lines || !instance || range.count < 2)
        return;
    if (MaterialParamValue* p = instance->GetParam(kParamUserParam0Float4)) {
        // Written before each draw, for world lines too, because the instance is shared and would
        // otherwise keep the value of the previous range.
        const float mode[4] = {range.screen ? 1.0f : 0.0f, 0, 0, 0};
        SetMaterialParamFloat4(p, mode);
    }
    DrawGeometryImmediate(lines, instance, range.first, range.count, kPrimOwn, 0, 0);
}

}  // namespace vk2::rend
