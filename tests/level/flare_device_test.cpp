// A lens flare on the recording render device: its occlusion query comes
// from the device, and the result is asked for without flushing.
#include <gtest/gtest.h>

#include "level/lens_flare.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"
#include "world/scene.h"
#include "world/scene_item.h"

namespace vk2::ai::test {
namespace {

class FlareDeviceTest : public rend::test::RecordingDeviceFixture {};

TEST_F(FlareDeviceTest, TheQueryResultIsReadWithoutFlushing) {
    rend::Camera camera;
    camera.target = {0, 0, 1};
    rend::PublishActiveCamera(&camera);
    const uint16_t index = rend::Scene::AllocItem(0, false);
    rend::SceneItem* item = rend::Scene::GetItem(index);
    // Render takes a query only for an item stamped with the current frame and visible in the
    // flare's view; bit 0 stands for view 0.
    item->frameStamp = rend::GetSceneState().frameCounter;
    item->visibility = 1;
    LensFlare f;
    const Matrix44 world = Matrix44::FromTranslation({0, 0, 10});
    m_system->ClearCalls();
    f.Render(world, index);
    ASSERT_NE(f.querySlot, 0xFFFF);
    EXPECT_NE(rend::OcclusionQueryObject(f.querySlot), 0u);
    // A result is first asked for at the draw after three updates, so four rounds are enough to
    // reach that call.
    for (int i = 0; i < 4; ++i) {
        f.UpdateVisibility();
        f.Render(world, index);
    }
    EXPECT_GE(m_system->CountCalls("GetQueryData("), 1u) << m_system->CallText();
    // The prefix test picks the query reads out of the log. Their last argument is the flags
    // value, and 0 there means that the device is not told to flush.
    for (const std::string& call : m_system->Calls())
        if (call.rfind("GetQueryData(", 0) == 0) EXPECT_NE(call.find(", 0)"), std::string::npos) << call;
    f.Release();
    rend::Scene::FreeItem(index);
    rend::PublishActiveCamera(nullptr);
}

}  // namespace
}  // namespace vk2::ai::test
