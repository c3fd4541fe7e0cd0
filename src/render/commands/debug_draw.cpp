/*
 * Turns a drawing call into at most one render command plus the numbers it refers to, to be drawn
 * later. Commands hold indices into the float4 pool or the vertex array, and which of the words a
 * to d holds what differs by opcode, so each Record call has to agree with the case for that
 * opcode in AppendDebugRecordLines. Put and Put2D advance the shared g_count, so a recorder notes
 * the first index before it writes vertices. The array must exist before vertices can be stored,
 * and the globals are changed without a lock.
 */
#include "render/commands/debug_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/commands/render_commands.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture_ref.h"

namespace vk2::rend {

namespace {

// Owned here from InitDebugVertexBuffer to ShutdownDebugVertexBuffer; while it is null, the
// recorders that need vertices store none.
DebugVertex* g_vertices = nullptr;
// Index of the next free vertex. Commands keep such indices, so once it returns to 0, new vertices
// overwrite those that earlier commands refer to.
uint32_t g_count = 0;

// Copies the bits and converts nothing, so an integer can travel in a float slot and be read back
// exactly.
float AsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Replaces whatever alpha the colour had. Alpha 0.5 gives 127.5, rounded to 128, so 0x00FFFFFF
// becomes 0x80FFFFFF.
uint32_t WithAlpha(uint32_t colour, float alpha) {
    float a = std::clamp(alpha, 0.0f, 1.0f);
    return (colour & 0x00FFFFFFu) | uint32_t(std::lround(a * 255.0f)) << 24;
}

CommandWord BlendWord(float alpha) { return alpha < 1.0f ? 2 : 0; }

// Pool slots for v (n float4 values); the index of the first.
uint32_t PoolStore(const float* v, uint32_t n) {
    // The index is returned even when the last slot is not available and the copy is skipped, so
    // whoever reads the pool has to check the range. n must be at least 1, because the test looks
    // at slot index + n - 1.
    uint32_t index = AllocFloat4(n);
    if (RecordingFloat4(index + n - 1)) std::memcpy(RecordingFloat4(index)->v, v, size_t(n) * 16);
    return index;
}

uint32_t PoolMatrix(const Matrix44& m) { return PoolStore(&m.m[0][0], 4); }

uint32_t PoolPair(const Vec3& a, float wa, const Vec3& b, float wb) {
    const float v[8] = {a.x, a.y, a.z, wa, b.x, b.y, b.z, wb};
    return PoolStore(v, 2);
}

// Stores corner and size, not two corners: (10, 20) and (110, 70) become 10, 20, 100, 50.
uint32_t PoolRect(const Vec2& a, const Vec2& b) {
    const float v[4] = {a.x, a.y, b.x - a.x, b.y - a.y};
    return PoolStore(v, 1);
}

// The unit cube onto the box, then M.
Matrix44 BoxMatrix(const DebugBox& box, const Matrix44& m) {
    // Relies on a new Matrix44 being the identity. Point (0, 0, 0) goes to box.min and (1, 1, 1)
    // to box.min + size = box.max before m is applied.
    Matrix44 s;
    Vec3 size = box.max - box.min;
    s.m[0][0] = size.x;
    s.m[1][1] = size.y;
    s.m[2][2] = size.z;
    s.SetTranslation(box.min);
    return Matrix44::Multiply(s, m);
}

// Returns the record just appended, so that a caller can still turn it into a no-op; the pointer
// may be null, which MakeNop checks.
RenderCommand* Record(uint32_t opcode, CommandWord a = 0, CommandWord b = 0, CommandWord c = 0, CommandWord d = 0) {
    AppendRenderCommand(opcode, a, b, c, d);
    return LastRecordedCommand();
}

void Put(const Vec3& p, uint32_t colour) {
    g_vertices[g_count++] = {p.x, p.y, p.z, colour};
}

// Leaves the slot's colour as it was, since the 2D records carry their colour in the command.
void Put2D(const Vec2& p) {
    DebugVertex& v = g_vertices[g_count++];
    v.x = p.x;
    v.y = p.y;
    v.z = 0.0f;
}

// The stride is in bytes, so points may lie inside larger structures.
const Vec3& PointAt(const Vec3* points, uint32_t i, uint32_t stride) {
    return *reinterpret_cast<const Vec3*>(reinterpret_cast<const uint8_t*>(points) + size_t(i) * stride);
}

// Turns the last record into the no-op.
void MakeNop(RenderCommand* c) {
    if (c) c->opcode = kOpNop;
}

}  // namespace

void InitDebugVertexBuffer() {
    // A second call keeps the array and only resets the count.
    if (!g_vertices) g_vertices = new DebugVertex[kDebugVertexCapacity]();
    g_count = 0;
}

void ShutdownDebugVertexBuffer() {
    delete[] g_vertices;
    g_vertices = nullptr;
    g_count = 0;
}

void ResetDebugVertexBuffer() { g_count = 0; }
uint32_t DebugVertexCount() { return g_count; }
const DebugVertex* DebugVertices() { return g_vertices; }

void DebugDrawLineBuffered(const Vec3& a, const Vec3& b, uint32_t colour) {
    // The last start that passes is 4093, which fills slots 4093 and 4094. A line without room
    // leaves no record at all, unlike the strips below.
    if (!g_vertices || g_count + 2 >= kDebugVertexCapacity) return;
    Record(kOpDebugLineBuffered, g_count);
    Put(a, colour);
    Put(b, colour);
}

void DebugDrawLineStrip(const Vec3* points, uint32_t count, uint32_t stride, bool closed, bool keepInPool,
                        uint32_t colour) {
    // The pool form copies no points: the command keeps the caller's pointer, so the points must
    // stay alive until the command has been read. Count, stride, the closed flag and colour share
    // one pool slot as raw bits.
    if (keepInPool) {
        const uint32_t v[4] = {count, stride, closed ? 1u : 0u, colour};
        float f[4];
        std::memcpy(f, v, 16);
        Record(kOpDebugLineStripPool, 0, PoolStore(f, 1), CommandWord(points));
        return;
    }
    int64_t first = g_count;
    // A closed strip needs one more vertex for the repeated first point, so its room is one
    // smaller.
    int64_t room = (closed ? 4095 : 4096) - first;
    uint32_t n = uint32_t(std::clamp<int64_t>(std::min<int64_t>(count, room), 0, 4096));
    uint32_t c = closed ? 1 : 0;
    RenderCommand* rc = Record(kOpDebugLineStrip, 0, n + c, CommandWord(first), colour);
    // A strip is stored whole or not at all. From slot 4090, five open points end at 4095 and
    // stay; six end at 4096 and the record becomes a no-op.
    if (!g_vertices || !points || first + n + c > 4095) {
        MakeNop(rc);
        return;
    }
    // Vertex colour is 0 here because the record's own colour is used when the strip is expanded.
    for (uint32_t i = 0; i < n; ++i) Put(PointAt(points, i, stride), 0);
    if (closed) Put(PointAt(points, 0, stride), 0);
}

void DebugDrawArc(const Matrix44& m, float angle, uint32_t colour) {
    float product = angle * 3.1830988f;
    // The number of steps grows with the angle: 3.14 gives 9.99, rounded up to 10. A negative
    // angle gives 0, and an infinite or NaN one gives 8192, which cannot fit and so ends as a
    // no-op. The bounds also keep the conversion to an integer in range.
    int64_t s = std::isfinite(product) ? int64_t(std::max(0.0f, std::min(std::ceil(product), 8192.0f))) : 8192;
    uint32_t first = g_count;
    // s steps need s + 1 points on the arc, plus the centre at the start and at the end: s + 3
    // vertices.
    RenderCommand* rc = Record(kOpDebugLineStrip, 0, CommandWord(s + 3), first, colour);
    if (!g_vertices || first + s + 3 >= 4096) {
        MakeNop(rc);
        return;
    }
    Vec3 t = m.GetTranslation(), r0 = m.GetRow(0), r1 = m.GetRow(1);
    Put(t, colour);
    for (int64_t i = 0; i <= s; ++i) {
        // With s = 0 the single arc point lies at angle 0, and the test avoids 0 / 0.
        float a = s ? angle * float(i) / float(s) : 0.0f;
        Put(r0 * std::cos(a) + r1 * std::sin(a) + t, colour);
    }
    Put(t, colour);
}

void DebugDrawLines(const float* segments, const uint32_t* colours, uint32_t count, uint32_t segStride,
                    uint32_t colStride, bool keepInPool, const Matrix44& m) {
    if (keepInPool) {
        // Six pool slots: floats 0-15 are the matrix, 16-19 the two pointers as 64-bit values,
        // 20-23 the strides and two zeros. Segments and colours stay with the caller and must
        // outlive the command.
        float block[24];
        std::memcpy(block, &m.m[0][0], 64);
        uint64_t p[2] = {uint64_t(uintptr_t(segments)), uint64_t(uintptr_t(colours))};
        std::memcpy(block + 16, p, 16);
        const uint32_t strides[4] = {segStride, colStride, 0, 0};
        std::memcpy(block + 20, strides, 16);
        Record(kOpDebugLinesPool, 0, count, PoolStore(block, 6));
        return;
    }
    uint32_t first = g_count;
    // Two vertices per segment. From slot 0, 2047 segments end at 4094 and are kept, while 2048
    // end at 4096 and become a no-op.
    uint32_t n = std::min<uint32_t>(count, (4096 - std::min(first, 4096u)) / 2);
    RenderCommand* rc = Record(kOpDebugLines, 0, n, PoolMatrix(m), first);
    if (!g_vertices || !segments || first + 2 * n > 4095) {
        MakeNop(rc);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const float* s = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(segments) + size_t(i) * segStride);
        uint32_t c = colours ? *reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(colours) +
                                                                  size_t(i) * colStride)
                             : 0xFFFFFFFFu;
        // Points are stored untransformed; the matrix in the pool is applied when the record is
        // expanded. Without a colour array, each segment is opaque white.
        Put({s[0], s[1], s[2]}, c);
        Put({s[3], s[4], s[5]}, c);
    }
}

void DebugDrawPoints(const Vec3* points, const uint32_t* colours, uint32_t count, uint32_t pStride,
                     uint32_t cStride, bool keepInPool) {
    // Five slots, an identity matrix and four parameters, are stored for both forms. Count and
    // strides go in as raw bits, while 5.0f is an ordinary float.
    float block[20];
    Matrix44 identity;
    std::memcpy(block, &identity.m[0][0], 64);
    block[16] = AsFloat(count);
    block[17] = 5.0f;
    block[18] = AsFloat(pStride);
    block[19] = AsFloat(cStride);
    uint32_t index = PoolStore(block, 5);
    if (keepInPool) {
        Record(kOpDebugPointsPool, 0, index, CommandWord(points), CommandWord(colours));
        return;
    }
    uint32_t first = g_count;
    uint32_t n = std::min<uint32_t>(count, 4096 - std::min(first, 4096u));
    RenderCommand* rc = Record(kOpDebugPoints, 0, index, n, first);
    if (!g_vertices || !points || first + n > 4095) {
        MakeNop(rc);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t c = colours ? *reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(colours) +
                                                                  size_t(i) * cStride)
                             : 0xFFFFFFFFu;
        Put(PointAt(points, i, pStride), c);
    }
}

void DebugDrawLine(const Vec3& a, const Vec3& b, uint32_t colour) {
    Record(kOpDebugLine, 0, colour, PoolPair(a, 0, b, 0));
}

void DebugDrawLineAlt(const Vec3& a, const Vec3& b, uint32_t colour) {
    Record(kOpDebugLineAlt, 0, colour, PoolPair(a, 0, b, 0));
}

void DebugDrawCapsule(const Vec3& a, const Vec3& b, float radius, uint32_t colour) {
    Record(kOpDebugCapsule, 0, colour, PoolPair(a, radius, b, radius));
}

void DebugDrawSphere(const Vec3& c, float radius, uint32_t colour) {
    const float v[4] = {c.x, c.y, c.z, radius};
    Record(kOpDebugSphere, 0, colour, PoolStore(v, 1));
}

void DebugDrawRadius(const Vec3& c, float radius, uint32_t colour) {
    const float v[4] = {c.x, c.y, c.z, radius};
    Record(kOpDebugRadius, 0, colour, PoolStore(v, 1));
}

void DebugDrawRadiusHeight(float r, float h, const Matrix44& m, uint32_t colour) {
    Matrix44 s;
    // Scales a shape of radius 1 that runs from y = 0 to y = 1, so m's origin is the centre of the
    // base, not of the body.
    s.m[0][0] = r;
    s.m[1][1] = h;
    s.m[2][2] = r;
    Record(kOpDebugRadiusHeight, 0, colour, PoolMatrix(Matrix44::Multiply(s, m)));
}

void DebugDrawBox(const DebugBox& box, const Matrix44& m, uint32_t colour) {
    Record(kOpDebugBox, 0, colour, PoolMatrix(BoxMatrix(box, m)));
}

void DebugDrawOrientedBox(const DebugOrientedBox& box, uint32_t colour) {
    // The box is centred on the origin before the rotation, so it turns about its own centre and
    // then moves there.
    Matrix44 m = Matrix44::FromQuat(box.rotation);
    m.SetTranslation(box.centre);
    DebugDrawBox({-box.halfExtents, box.halfExtents}, m, colour);
}

void DebugDrawFrustum(const Vec3& eye, const Matrix44& v, float fovY, float aspect, float nearD, float farD,
                      uint32_t colour) {
    // The view matrix holds the camera's axes in its columns, as MatrixLookAt writes them.
    Vec3 right{v.m[0][0], v.m[1][0], v.m[2][0]}, up{v.m[0][1], v.m[1][1], v.m[2][1]},
        forward{v.m[0][2], v.m[1][2], v.m[2][2]};
    Vec3 corners[8];
    float t = std::tan(fovY * 0.5f);
    for (int k = 0; k < 2; ++k) {
        // With a vertical angle of 90 degrees t is 1, so at distance 2 and aspect 1.5 the half
        // height is 2 and the half width 3.
        float d = k ? farD : nearD, u = d * t, s = u * aspect;
        Vec3 c = eye + forward * d;
        corners[4 * k + 0] = c + up * u + right * s;
        corners[4 * k + 1] = c + up * u - right * s;
        corners[4 * k + 2] = c - up * u - right * s;
        corners[4 * k + 3] = c - up * u + right * s;
    }
    // One unbroken strip over all twelve edges. Corners 0-3 are near and 4-7 far; 17 points make
    // 16 segments, so four edges are drawn twice.
    static const int kPath[17] = {0, 1, 5, 4, 0, 3, 7, 4, 5, 6, 7, 3, 2, 6, 5, 1, 2};
    uint32_t first = g_count;
    uint32_t n = std::min<uint32_t>(17, 4096 - std::min(first, 4096u));
    RenderCommand* rc = Record(kOpDebugFrustum, 0, n, first);
    if (!g_vertices || first + n > 4095) {
        MakeNop(rc);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) Put(corners[kPath[i]], colour);
}

void DebugDrawAxes(const Matrix44& m) { Record(kOpDebugAxes, 0, PoolMatrix(m)); }

void DebugDrawAxesAt(const Vec3& position, const Matrix44& m) {
    Matrix44 at = m;
    at.SetTranslation(position);
    DebugDrawAxes(at);
}

void DebugDrawPoint(const Vec3& p, float radius, float alpha, uint32_t colour) {
    const float v[4] = {p.x, p.y, p.z, radius};
    Record(kOpDebugPoint, 0, WithAlpha(colour, alpha), PoolStore(v, 1), BlendWord(alpha));
}

void DebugDrawBoxAlpha(const DebugBox& box, const Matrix44& m, float alpha, uint32_t colour) {
    Record(kOpDebugBoxAlpha, 0, WithAlpha(colour, alpha), PoolMatrix(BoxMatrix(box, m)), BlendWord(alpha));
}

void DebugDrawTexturedBox(const DebugBox& box, const Matrix44& m, Texture* texture, float tileSize, float alpha) {
    float block[20];
    Matrix44 s = BoxMatrix(box, m);
    std::memcpy(block, &s.m[0][0], 64);
    Vec3 size = box.max - box.min;
    if (tileSize > 0.0f) {
        // Repeats along each axis: a side of 6 with tileSize 2 gives 3. A tileSize of 0 or less
        // gives 1 and avoids the division.
        block[16] = size.x / tileSize, block[17] = size.y / tileSize, block[18] = size.z / tileSize;
    } else {
        block[16] = block[17] = block[18] = 1.0f;
    }
    block[19] = 0.0f;
    // The command stores a bare pointer, so it takes a reference of its own to keep the texture
    // alive until then.
    AddTextureRef(texture);
    Record(kOpDebugTexturedBox, 0, WithAlpha(0x00FFFFFFu, alpha), PoolStore(block, 5), CommandWord(texture));
}

void DrawLine2D(const Vec2& a, const Vec2& b, uint32_t colour) {
    if (!g_vertices || g_count + 2 > 4095) return;
    Record(kOpLine2D, 0, colour, g_count, 1);
    Put2D(a);
    Put2D(b);
}

void DrawPolyline2D(const Vec2* points, uint32_t count, bool closed, uint32_t colour) {
    // The sum is made in 64 bits so that a huge count cannot wrap past the test. The extra vertex
    // is counted for open lines too.
    if (!g_vertices || !points || uint64_t(g_count) + count + 1 > 4095) return;
    Record(kOpPolyline2D, 0, g_count, count + (closed ? 1 : 0), colour);
    for (uint32_t i = 0; i < count; ++i) Put2D(points[i]);
    if (closed && count) Put2D(points[0]);
}

namespace {
// The textured rectangle's record; `mode` is the blend byte and its flags.
void RecordTexturedRect(Texture* texture, const Vec2& a, const Vec2& b, uint32_t colour, uint32_t mode) {
    AddTextureRef(texture);
    Record(kOpTexturedRect2D, mode, CommandWord(texture), PoolRect(a, b), colour);
}
}  // namespace

void DrawTexturedRect2D(Texture* texture, const Vec2& a, const Vec2& b, uint32_t colour, uint32_t blend) {
    // Cuts blend to its low byte, so a caller cannot set higher bits of the mode word.
    RecordTexturedRect(texture, a, b, colour, blend & 0xFF);
}

void DrawScenePresentation(const Vec2& size) {
    NoteScenePresentedAsItIs();
    RecordTexturedRect(SceneTexture(kSceneBackBuffer), Vec2(0.0f, 0.0f), size, 0xFFFFFFFFu,
                       kRect2DModeCopy | kRect2DScenePresentation);
}

void DrawRect2D(const Vec2& a, const Vec2& b, uint32_t blend, float alpha, uint32_t colour) {
    Record(kOpRect2D, 0, WithAlpha(colour, alpha), PoolRect(a, b), blend & 0xFF);
}

void DrawTwoColourRect2D(const Vec2& a, const Vec2& b) {
    // Both colours are fixed: the first goes to the top and left edges, the second to the right
    // and bottom ones.
    Record(kOpTwoColourRect2D, 1, PoolRect(a, b), 0xFFFF0000u, 0xFF800000u);
}

}  // namespace vk2::rend
