// The debug draw queue: its records, its bound, the projection to screen
// pixels, text at world points and the frame's recording that empties it.
#include <gtest/gtest.h>

#include "app/devtools/debug_draw_queue.h"
#include "devtools_fixture.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/debug_draw.h"

namespace vk2 {
namespace {

// Each test gets a fresh queue installed as the one behind the static DebugDraw calls, so the
// tests add shapes through the static interface and read the records back from queue_ with Count
// and At. Drawn text and recorded commands are read through the base fixture, whose SetUp has to
// run first and whose TearDown has to run last.
class DebugDrawQueueTest : public test::DevToolsFixture {
protected:
    void SetUp() override
    {
        DevToolsFixture::SetUp();
        queue_ = std::make_unique<DebugDraw>();
        DebugDraw::Set(queue_.get());
    }
    void TearDown() override
    {
        // TextAtWorldPoints publishes a camera that lives on its own stack, so the pointer is
        // withdrawn here before later code can follow it.
        rend::PublishActiveCamera(nullptr);
        // Set was given a raw pointer and queue_ keeps the ownership, so the queue is uninstalled
        // before the fixture object destroys it.
        DebugDraw::Set(nullptr);
        DevToolsFixture::TearDown();
    }
    std::unique_ptr<DebugDraw> queue_;
};

TEST_F(DebugDrawQueueTest, RecordsKeepTheirShapes)
{
    DebugDraw::AddLine(Vec3{1, 2, 3}, Vec3{4, 5, 6}, 0.5f, 0xFFFF0000u);
    DebugDraw::AddTransformedBox(Matrix44::FromTranslation(Vec3{5, 0, 0}), Vec3{-1, -2, -3}, Vec3{1, 2, 3},
                                 0xFF00FF00u, 2.0f);
    DebugDraw::AddSphere(Vec3{7, 8, 9}, 1.5f, 0.0f, 0xFF0000FFu);
    DebugDraw::AddPoint(Vec3{1, 1, 1}, 0xFFFFFFFFu, 4.0f);
    ASSERT_EQ(queue_->Count(), 4);

    const DebugPrimitive& line = queue_->At(0);
    EXPECT_EQ(line.kind, kDebugLine);
    EXPECT_EQ(line.parameter, 0.5f);
    const float ends[6] = {1, 2, 3, 4, 5, 6};
    // A line fills the first six floats with its two ends; the other ten have to read zero, not
    // leftovers.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(line.shape[i], i < 6 ? ends[i] : 0.0f) << "float " << i;

    const DebugPrimitive& box = queue_->At(1);
    EXPECT_EQ(box.kind, kDebugBox);
    EXPECT_EQ(box.parameter, 2.0f);
    EXPECT_EQ(box.colour, 0xFF00FF00u);
    // Floats 6 to 8 are the box centre moved by the matrix, 9 to 11 the half extents and 12 to 15
    // the identity rotation. The corners -1,-2,-3 and 1,2,3 give centre 0 and half extents 1,2,3,
    // and the translation puts the centre at 5,0,0.
    const float shape[16] = {0, 0, 0, 0, 0, 0, 5, 0, 0, 1, 2, 3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(box.shape[i], shape[i]) << "float " << i;

    EXPECT_EQ(queue_->At(2).kind, kDebugSphere);
    // The radius follows the three floats of the centre.
    EXPECT_EQ(queue_->At(2).shape[3], 1.5f);
    EXPECT_EQ(queue_->At(3).kind, kDebugPoint);
}

TEST_F(DebugDrawQueueTest, BoundedAndSilentWithoutTheQueue)
{
    // One more than the bound. The line with x 300 is dropped and nothing older is overwritten, so
    // the last record is still the one with x 299.
    for (int i = 0; i < 301; ++i)
        DebugDraw::AddLine(Vec3{float(i), 0, 0}, Vec3{0, 0, 0}, 0, 0xFFFFFFFFu);
    EXPECT_EQ(queue_->Count(), 300);
    EXPECT_EQ(queue_->At(299).shape[0], 299.0f);

    queue_->Clear();
    // From here the static calls have no queue to write to. queue_ itself still exists, which lets
    // the count prove that nothing reached it.
    DebugDraw::Set(nullptr);
    DebugDraw::AddLine(Vec3{}, Vec3{}, 0, 0);
    DebugDraw::AddSphere(Vec3{}, 1, 0, 0);
    DebugDraw::AddTransformedBox(Matrix44{}, Vec3{}, Vec3{}, 0, 0);
    DebugDraw::TextAt3D(Vec3{0, 0, 5}, 0xFFFFFFFFu, 0, "x");
    EXPECT_EQ(queue_->Count(), 0);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DebugDrawQueueTest, ProjectionToScreen)
{
    Matrix44 projection;
    // At depth 10 an offset of 1 becomes 0.1 of half the screen: 512 + 51.2 = 563.2 across and, as
    // y runs downwards, 384 - 38.4 = 345.6. The returned z keeps the depth.
    const Vec3 p = ProjectToScreen(Vec3{1, 1, 10}, Matrix44{}, projection, 1024, 768);
    EXPECT_FLOAT_EQ(p.x, 563.2f);
    EXPECT_FLOAT_EQ(p.y, 345.6f);
    EXPECT_FLOAT_EQ(p.z, 10.0f);
    const Vec3 centre = ProjectToScreen(Vec3{0, 0, 3}, Matrix44{}, projection, 1024, 768);
    EXPECT_FLOAT_EQ(centre.x, 512.0f);
    EXPECT_FLOAT_EQ(centre.y, 384.0f);

    Vec3 out{-1, -1, -1};
    // No camera is published, so the call fails and leaves out as it was; the -1 values are there
    // to show a stray write.
    EXPECT_FALSE(WorldToScreen(Vec3{1, 1, 10}, out));
    EXPECT_EQ(out.x, -1.0f);
}

TEST_F(DebugDrawQueueTest, TextAtWorldPoints)
{
    // No camera: nothing at all.
    DebugDraw::TextAt3D(Vec3{0, 0, 5}, 0xFFFFFFFFu, 0, "none");
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(rend::RecordingCommandCount(), 0u);

    // The camera looks along +z from the origin, so z 5 lies in front of it and z -5 behind.
    rend::Camera camera;
    camera.position = Vec3{0, 0, 0};
    camera.target = Vec3{0, 0, 1};
    rend::PublishActiveCamera(&camera);
    // Behind the camera: no text, and the push is still popped.
    DebugDraw::TextAt3D(Vec3{0, 0, -5}, 0xFFFFFFFFu, 0, "behind");
    EXPECT_TRUE(Texts().empty());
    // The push is recorded even though no text follows, so the path that gives up on a point
    // behind the camera has to pop as well.
    EXPECT_EQ(Recorded(rend::kOpPushState).size(), 1u);
    EXPECT_EQ(BlendBalance(), 0);

    // On the view axis: the screen centre, a line lower per offset.
    DebugDraw::TextAt3D(Vec3{0, 0, 5}, 0xFFFF0000u, 2, "id %d", 7);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "id 7");
    EXPECT_FLOAT_EQ(Texts()[0].x, 512.0f);
    // An offset of 2 moves the text down two lines of 8 pixels.
    EXPECT_FLOAT_EQ(Texts()[0].y, 384.0f + 16.0f);
    DebugDraw::TextAt3DCentered(Vec3{0, 0, 5}, 0xFFFF0000u, 0, "abcd");
    ASSERT_EQ(Texts().size(), 2u);
    // Four characters of 8 pixels are 32 wide, so centring starts the text 16 left of the middle.
    EXPECT_FLOAT_EQ(Texts()[1].x, 512.0f - 16.0f);
    EXPECT_EQ(BlendBalance(), 0);
}

TEST_F(DebugDrawQueueTest, FrameRecordsAndEmptiesTheQueue)
{
    DebugDraw::AddLine(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, 0xFFFF0000u);
    DebugDraw::AddLineKind1(Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0, 0xFF00FF00u);
    DebugDraw::AddBox(OrientedBox{Vec3{}, Vec3{1, 1, 1}, Quat{}}, 0, 0xFF0000FFu);
    DebugDraw::AddSphere(Vec3{}, 2, 0, 0xFFFFFF00u);
    DebugDraw::AddPoint(Vec3{}, 0xFFFFFFFFu, 3.0f);
    RecordDebugDrawQueue();
    EXPECT_EQ(queue_->Count(), 0);
    ASSERT_EQ(Recorded(rend::kOpDebugLine).size(), 1u);
    EXPECT_EQ(Recorded(rend::kOpDebugLineAlt).size(), 1u);
    EXPECT_EQ(Recorded(rend::kOpDebugSphere).size(), 1u);
    EXPECT_EQ(Recorded(rend::kOpDebugPoint).size(), 1u);
    // The first recording emptied the queue, so a second one may not add a single command.
    const size_t before = rend::RecordingCommandCount();
    RecordDebugDrawQueue();
    EXPECT_EQ(rend::RecordingCommandCount(), before);
}

}  // namespace
}  // namespace vk2
