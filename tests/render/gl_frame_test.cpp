// The render device on OpenGL: a window (on screen when a display is
// present, off-screen otherwise), whole frames through the command lists,
// the multisampling choice on GL, and handing the device to another thread.
#include <cstring>
#include <thread>

#include "platform/window/window.h"
#include "render/gl_fixture.h"
#include "support/gl_library.h"
#include "render/commands/debug_draw.h"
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

// A red triangle over the whole screen at depth z, drawn by a technique of
// pass 4 with plain shaders and no culling.
struct RedScreenDraw {
    Technique tech;
    MaterialPattern pattern;
    Material material;
    MaterialInstance instance;
    Geometry* geometry = nullptr;

    void Make(float z) {
        const char* vs = R"(
layout(location = VK2_ATTR_POSITION) in vec3 inPos;
layout(location = VK2_ATTR_COLOR0) in vec4 inColour;
out vec4 vColour;
void main() { gl_Position = vec4(inPos, 1.0); vColour = inColour; }
)";
        const char* ps = "in vec4 vColour;\nvoid main() { vk2_Color0 = vColour; }\n";
        ASSERT_EQ(GetDevice()->CreateVertexShader(vs, &tech.vertexShader), plat::GPU_OK);
        ASSERT_EQ(GetDevice()->CreatePixelShader(ps, &tech.pixelShader), plat::GPU_OK);
        tech.stateMask = 1u << kSlotCull;  // Cull NONE: the reset state culls clockwise faces
        tech.stateValues[kSlotCull] = 0;
        tech.valid = 1;  // shaders set directly: nothing to validate
        tech.pass = 4;
        pattern.techniques.push_back(&tech);
        pattern.conditions.push_back({});
        tech.pattern = &pattern;
        material.pattern = &pattern;
        instance.pattern = &pattern;
        instance.material = &material;
        geometry = CreateDynamicGeometry(3, 0, kPrimTriangleList, FindVertexType("XC"));
        ASSERT_NE(geometry, nullptr);
        AddGeometryRef(geometry);
        GeometryWriter* w = LockGeometry(geometry, 3, 0, 0, 0, 0);
        const float corners[3][2] = {{-1, -1}, {-1, 3}, {3, -1}};
        for (const auto& c : corners) {
            WriteVertexElement(w, kWriterPosition, c[0], c[1], z, 0);
            WriteVertexElement(w, kWriterColour0, 1.0f, 0.0f, 0.0f, 1.0f);
        }
        UnlockGeometry(geometry);
    }
    ~RedScreenDraw() {
        if (geometry) ReleaseGeometry(geometry);
        if (GetDevice()) {
            if (tech.vertexShader) GetDevice()->Release(tech.vertexShader);
            if (tech.pixelShader) GetDevice()->Release(tech.pixelShader);
        }
    }
};

TEST_F(GlFrameTest, GeometryDrawsThroughATechnique) {
    RedScreenDraw draw;
    ASSERT_NO_FATAL_FAILURE(draw.Make(0.5f));
    EXPECT_EQ(draw.geometry->vertexCount, 3u);
    CmdClear(1, 0xFF000000u);
    CmdDrawGeometry(draw.geometry, &draw.instance, 0, 0);
    Frame();
    EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0xFF0000u) << "last result " << GetDeviceErrorText(DeviceLastResult());
}

TEST_F(GlFrameTest, TheSceneLeavesOnlyThePixelsUnderTheInterfacesOpaqueRectsUndrawn) {
    // Nearly at the near plane: only the pre-filled depth stops it.
    RedScreenDraw draw;
    ASSERT_NO_FATAL_FAILURE(draw.Make(0.001f));
    // The scene's passes as the scene has them: the depth cleared, then the
    // background.
    SetPassCallback(
        3, [](int, int, int, bool begin, int, void*) {
            if (begin) DeviceClear(0, 2);
            return true;
        },
        nullptr);
    SetPassCallback(
        4, [](int, int, int, bool begin, int, void*) {
            if (begin) DeviceClear(0xFF0000FFu, 1);
            return true;
        },
        nullptr);
    auto frame = [&](bool withRect) {
        EmptyRenderQueue();
        QueueGeometryDraw(nullptr, draw.geometry, &draw.instance, 0, 0, 0, nullptr, 0, 0, 0);
        DrawScenePresentation(Vec2(float(kSize), float(kSize)));
        // The left half of the top quarter, its right edge inside a pixel.
        if (withRect) NoteOpaqueScreenRect(0.0f, 0.0f, 0.5f + 0.5f / kSize, 0.25f);
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
    };
    ASSERT_NO_FATAL_FAILURE(frame(true));
    EXPECT_EQ(OpaqueScreenRectsApplied(), 1u);
    // Rows from the top: the pixels wholly inside keep the background, every
    // other pixel is the scene's.
    EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(kSize / 2 - 1, kSize / 4 - 1), 0x0000FFu);
    EXPECT_EQ(Pixel(kSize / 2, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(0, kSize / 4), 0xFF0000u);
    EXPECT_EQ(Pixel(kSize - 1, kSize - 1), 0xFF0000u);
    // The next frame without the interface draws the scene everywhere.
    ASSERT_NO_FATAL_FAILURE(frame(false));
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    SetPassCallback(3, nullptr, nullptr);
    SetPassCallback(4, nullptr, nullptr);
    EmptyRenderQueue();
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
