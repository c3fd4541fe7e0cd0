// What the debug and immediate drawing recorders store.
#include <cmath>

#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/render_fixture.h"
#include "render/texture/texture.h"

namespace vk2::rend::test {
namespace {

// Calls the drawing recorders and reads back what they stored: a command with its opcode and
// words, floats in a pool the command points into by index, and vertices in a buffer shared by the
// line shapes. Swapping the lists ends a frame and empties that buffer, so the tests start from a
// known count. Only the texture test runs a list, to see when the records give up their
// references.
class DebugDrawTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        SwapRenderCommandLists();  // an empty recording list and vertex buffer
        SwapRenderCommandLists();
    }
    // Needs at least one recorded command, since a count of zero would put the index out of range.
    const RenderCommand& Last() { return RecordingCommands()[RecordingCommandCount() - 1]; }
    // A pool index counts entries of four floats, so a 4x4 matrix takes four entries and data
    // stored after it begins at float 16.
    const float* Pool(CommandWord index) { return RecordingFloat4(uint32_t(index))->v; }
};

TEST_F(DebugDrawTest, BoxMatrixMapsTheUnitCube) {
    DebugDrawBox({{1, 2, 3}, {2, 4, 6}}, Matrix44{}, 0xFF00FF00u);
    ASSERT_EQ(Last().opcode, uint32_t(kOpDebugBox));
    EXPECT_EQ(Last().b, 0xFF00FF00u);
    const float* m = Pool(Last().c);
    // The diagonal holds the box's size, (2-1, 4-2, 6-3) = (1, 2, 3), and the last row its minimum
    // corner, so (0,0,0) maps to (1,2,3) and (1,1,1) to (2,4,6).
    const float expected[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;
    // The oriented form: half extents around the centre.
    DebugDrawOrientedBox({{10, 0, 0}, {1, 1, 1}, Quat{}}, 1);
    m = Pool(Last().c);
    // A half extent of 1 gives a full size of 2, and the minimum corner lies at 10 - 1 = 9.
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[12], 9.0f);
}

TEST_F(DebugDrawTest, AlphaGoesIntoTheColourAndTheBlendWord) {
    struct Case {
        float alpha;
        uint32_t colour, stored, blend;
    } cases[] = {{0.5f, 0x00FF0000u, 0x80FF0000u, 2}, {1.0f, 0x00FF0000u, 0xFFFF0000u, 0}, {0.0f, 0xFF123456u, 0x00123456u, 2}};
    for (const Case& c : cases) {
        DebugDrawPoint({1, 2, 3}, 0.5f, c.alpha, c.colour);
        EXPECT_EQ(Last().opcode, uint32_t(kOpDebugPoint));
        EXPECT_EQ(Last().b, c.stored);
        EXPECT_EQ(Last().d, c.blend);
        EXPECT_EQ(Pool(Last().c)[3], 0.5f);
    }
}

TEST_F(DebugDrawTest, ArcOfOneRadian) {
    Matrix44 m;
    m.SetTranslation({5, 0, 0});
    DebugDrawArc(m, 1.0f, 0xFFFFFFFFu);
    ASSERT_EQ(Last().opcode, uint32_t(kOpDebugLineStrip));
    EXPECT_EQ(Last().b, 7u);  // centre, 5 arc points, centre
    EXPECT_EQ(Last().c, 0u);
    ASSERT_EQ(DebugVertexCount(), 7u);
    const DebugVertex* v = DebugVertices();
    EXPECT_EQ(v[0].x, 5.0f);
    // The arc has radius 1 and starts on the x axis, at 5 + 1 = 6; its fifth point is at the full
    // angle of one radian.
    EXPECT_EQ(v[1].x, 6.0f);
    EXPECT_NEAR(v[5].x, 5.0f + std::cos(1.0f), 1e-6);
    EXPECT_NEAR(v[5].y, std::sin(1.0f), 1e-6);
    EXPECT_EQ(v[6].x, 5.0f);
}

TEST_F(DebugDrawTest, ShapesThatDoNotFitBecomeNoOps) {
    std::vector<Vec3> points(5000, Vec3{1, 1, 1});
    DebugDrawLineStrip(points.data(), 4000, sizeof(Vec3), false, false, 7);
    ASSERT_EQ(Last().opcode, uint32_t(kOpDebugLineStrip));
    EXPECT_EQ(DebugVertexCount(), 4000u);
    uint32_t before = RecordingCommandCount();
    DebugDrawLineStrip(points.data(), 200, sizeof(Vec3), true, false, 7);
    // A strip that is refused still takes up one command, as a no-op, but leaves the vertex count
    // alone so that smaller shapes can follow.
    EXPECT_EQ(RecordingCommandCount(), before + 1);
    EXPECT_EQ(Last().opcode, uint32_t(kOpNop));
    EXPECT_EQ(DebugVertexCount(), 4000u);
    DebugDrawArc(Matrix44{}, 100.0f, 7);
    EXPECT_EQ(Last().opcode, uint32_t(kOpNop));
    DebugDrawFrustum({0, 0, 0}, Matrix44{}, 1.0f, 1.0f, 1.0f, 10.0f, 7);
    EXPECT_EQ(Last().opcode, uint32_t(kOpDebugFrustum));  // 17 vertices still fit
    DebugDrawLineStrip(points.data(), 77, sizeof(Vec3), false, false, 7);
    // 4000 + 17 + 77 = 4094; the two refused shapes added nothing.
    EXPECT_EQ(DebugVertexCount(), 4094u);
    // The recorders that check first record nothing.
    before = RecordingCommandCount();
    DebugDrawLineBuffered({0, 0, 0}, {1, 1, 1}, 7);
    // The points are refused, so their values don't matter; the array is merely large enough to be
    // read as 100 Vec2.
    DrawPolyline2D(reinterpret_cast<const Vec2*>(points.data()), 100, true, 7);
    EXPECT_EQ(RecordingCommandCount(), before);
    // The next frame starts with an empty buffer.
    SwapRenderCommandLists();
    EXPECT_EQ(DebugVertexCount(), 0u);
}

TEST_F(DebugDrawTest, FrustumAndLineRecords) {
    // Half the field of view is atan(1), so at the near distance of 1 the half height is 1 and the
    // aspect ratio of 2 makes the half width 2.
    DebugDrawFrustum({0, 0, 0}, Matrix44{}, 2.0f * std::atan(1.0f), 2.0f, 1.0f, 2.0f, 0xFF0000FFu);
    ASSERT_EQ(Last().opcode, uint32_t(kOpDebugFrustum));
    EXPECT_EQ(Last().b, 17u);
    const DebugVertex* v = DebugVertices();
    // Corner 0: forward 1, up 1, right 2.
    EXPECT_NEAR(v[0].x, 2.0f, 1e-6);
    EXPECT_NEAR(v[0].y, 1.0f, 1e-6);
    EXPECT_NEAR(v[0].z, 1.0f, 1e-6);
    DebugDrawCapsule({1, 2, 3}, {4, 5, 6}, 0.25f, 9);
    const float* p = Pool(Last().c);
    EXPECT_EQ(p[3], 0.25f);
    // The radius fills the fourth float beside the first end, so the second end begins at the next
    // pool entry.
    EXPECT_EQ(p[4], 4.0f);
    DrawTwoColourRect2D({10, 20}, {30, 60});
    EXPECT_EQ(Last().a, 1u);
    // The call passes no colours, so both come from the recorder.
    EXPECT_EQ(Last().c, 0xFFFF0000u);
    EXPECT_EQ(Last().d, 0xFF800000u);
    p = Pool(Last().b);
    // The pool keeps the size after the position, not the second corner: 30 - 10 = 20 and 60 - 20
    // = 40.
    EXPECT_EQ(p[2], 20.0f);
    EXPECT_EQ(p[3], 40.0f);
}

TEST_F(DebugDrawTest, TexturedRecordsHoldAReferenceUntilRunOrDropped) {
    Texture* t = CreateTextureHandle();
    AddTextureRef(t);
    DebugDrawTexturedBox({{0, 0, 0}, {2, 4, 8}}, Matrix44{}, t, 2.0f, 0.5f);
    EXPECT_EQ(Last().b, 0x80FFFFFFu);
    const float* scale = Pool(Last().c) + 16;
    // The texture scale is the box size divided by 2: (2, 4, 8) gives 1 in x and 4 in z.
    EXPECT_EQ(scale[0], 1.0f);
    EXPECT_EQ(scale[2], 4.0f);
    DrawTexturedRect2D(t, {0, 0}, {8, 8}, 0xFFFFFFFFu, 0x1FF);
    // Only the low eight bits of the last argument are kept.
    EXPECT_EQ(Last().a, 0xFFu);
    // One reference is the test's own and each of the two records holds another.
    EXPECT_EQ(t->refCount.load(), 3);
    SwapRenderCommandLists();
    ExecuteRenderCommands();
    EXPECT_EQ(t->refCount.load(), 1);
    DrawTexturedRect2D(t, {0, 0}, {8, 8}, 0xFFFFFFFFu, 0);
    ReleasePendingRenderCommands();
    EXPECT_EQ(t->refCount.load(), 1);
    DebugDrawTexturedBox({{0, 0, 0}, {1, 1, 1}}, Matrix44{}, t, 0.0f, 1.0f);
    ShutdownRenderCommandLists();
    EXPECT_EQ(t->refCount.load(), 1);
    // The lists are brought up again because the shutdown took down what the fixture had set up.
    InitRenderCommandLists();
    ReleaseTexture(t);
}

}  // namespace
}  // namespace vk2::rend::test
