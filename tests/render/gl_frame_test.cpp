// The render device on OpenGL: a window (on screen when a display is
// present, off-screen otherwise), whole frames through the command lists,
// the multisampling choice on GL, and handing the device to another thread.
#include <cstring>
#include <thread>

#include "platform/window/window.h"
#include "render/gl_fixture.h"
#include "support/gl_library.h"
#include "render/commands/render_commands.h"
#include "render/commands/tracked_states.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/render_fixture.h"

namespace vk2::rend::test {
namespace {

constexpr unsigned kSize = 128;  // r_width and r_height start at 128

class GlFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        ::vk2::test::KeepGlLibraryLoaded();
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("render test", kSize));
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
    }
    void TearDown() override {
        m_gl.Close();
        SetDeviceCapsLogFolder(nullptr);
        RemoveTestFolder();
    }
    // Runs one frame of the shell's order with what was recorded.
    void Frame() {
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(false));
        EXPECT_EQ(DeviceLastResult(), plat::GPU_OK);
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return m_gl.Pixel(x, y); }

    test::GlWindowDevice m_gl;
    LogCapture m_log;
};

TEST_F(GlFrameTest, ClearedFrameReadsBack) {
    CmdClear(1, 0xFF336699u);
    Frame();
    EXPECT_EQ(Pixel(0, 0), 0x336699u);
    EXPECT_EQ(Pixel(kSize - 1, kSize - 1), 0x336699u);
}

TEST_F(GlFrameTest, GeometryDrawsThroughATechnique) {
    const char* vs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_COLOR0) in vec4 inColour;
out vec4 vColour;
void main() { gl_Position = vec4(inPos, 1.0); vColour = inColour; }
)";
    const char* ps = "in vec4 vColour;\nvoid main() { vk2_Color0 = vColour; }\n";
    Technique tech;
    ASSERT_EQ(GetDevice()->CreateVertexShader(vs, &tech.vertexShader), plat::GPU_OK);
    ASSERT_EQ(GetDevice()->CreatePixelShader(ps, &tech.pixelShader), plat::GPU_OK);
    tech.stateMask = 1u << kSlotCull;  // Cull NONE: the reset state culls clockwise faces
    tech.stateValues[kSlotCull] = 0;
    tech.valid = 1;  // shaders set directly: nothing to validate
    MaterialPattern pattern;
    pattern.techniques.push_back(&tech);
    pattern.conditions.push_back({});
    tech.pattern = &pattern;
    Material material;
    material.pattern = &pattern;
    MaterialInstance instance;
    instance.pattern = &pattern;
    instance.material = &material;

    Geometry* g = CreateDynamicGeometry(3, 0, kPrimTriangleList, FindVertexType("XC"));
    ASSERT_NE(g, nullptr);
    AddGeometryRef(g);
    GeometryWriter* w = LockGeometry(g, 3, 0, 0, 0, 0);
    const float corners[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
    for (const auto& c : corners) {
        WriteVertexElement(w, kWriterPosition, c[0], c[1], 0.5f, 0);
        WriteVertexElement(w, kWriterColour0, 1.0f, 0.0f, 0.0f, 1.0f);
    }
    UnlockGeometry(g);
    EXPECT_EQ(g->vertexCount, 3u);
    CmdClear(1, 0xFF000000u);
    CmdDrawGeometry(g, &instance, 0, 0);
    Frame();
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0xFF0000u) << "last result " << GetDeviceErrorText(DeviceLastResult());
    ReleaseGeometry(g);
    GetDevice()->Release(tech.vertexShader);
    GetDevice()->Release(tech.pixelShader);
}

TEST_F(GlFrameTest, CoverageModesAreUnsupported) {
    struct {
        const char* mode;
        uint32_t samples;
    } cases[] = {{"4x2", 0}, {"16xC", 0}, {"8xCSAA", 0}, {"none", 0}};
    cvars::r_msaa.SetInt(1);
    for (const auto& c : cases) {
        cvars::r_msaaMode.SetString(c.mode);
        ReleaseSceneSurfaces();
        CreateSceneSurfaces();
        EXPECT_EQ(DeviceMultisampleType(), c.samples) << c.mode;
    }
    // Plain sample counts work when the adapter has them (one quality level each).
    if (IsMultisampleSupported(4, 0)) {
        EXPECT_FALSE(IsMultisampleSupported(4, 1));
        cvars::r_msaaMode.SetString("4xMSAA");
        ReleaseSceneSurfaces();
        CreateSceneSurfaces();
        EXPECT_EQ(DeviceMultisampleType(), 4u);
        EXPECT_NE(SceneColourSurface(), plat::kNoGpuHandle);
    }
}

TEST_F(GlFrameTest, ADeviceClaimedByAnotherThreadRendersThere) {
    EXPECT_EQ(DeviceOwnerThread(), std::this_thread::get_id());
    ReleaseDeviceFromThisThread();
    bool claimed = false;
    std::thread worker([&] {
        claimed = ClaimDeviceForThisThread();
        CmdClear(1, 0xFF00FF00u);
        SwapRenderCommandLists();
        ExecuteRenderCommands();
        ReleaseDeviceFromThisThread();
    });
    worker.join();
    ASSERT_TRUE(claimed);
    ASSERT_TRUE(ClaimDeviceForThisThread());
    EXPECT_EQ(DeviceOwnerThread(), std::this_thread::get_id());
    EXPECT_EQ(Pixel(3, 3), 0x00FF00u);
}

TEST_F(GlFrameTest, SimulatedLossReleasesAndRestores) {
    GetDevice()->SimulateDeviceLoss();
    EXPECT_FALSE(DeviceTestCooperativeLevel());
    EXPECT_TRUE(DeviceTestCooperativeLevel());  // reset and restored in the same frame
    EXPECT_NE(SceneColourSurface(), plat::kNoGpuHandle);
    CmdClear(1, 0xFF0000FFu);
    Frame();
    EXPECT_EQ(Pixel(1, 1), 0x0000FFu);
}

}  // namespace
}  // namespace vk2::rend::test
