// Materials, the render queue and the screen rectangles on OpenGL (Mesa's
// software renderer), with the bundled data: its patterns, its GLSL shaders
// and the shader cache the build made from them.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/files/file_server.h"
#include "platform/window/window.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/commands/tracked_states.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/gl_fixture.h"
#include "render/material/material_manager.h"
#include "render/queue/global_shader_params.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"

namespace vk2::rend::test {
namespace {

// Side of the window, the readback and the drawn rectangles, so pixel coordinates run from 0 to
// 127.
constexpr unsigned kSize = 128;

// Each test opens its own window, device and file server, and holds one reference to a small
// texture of one colour that the draws sample.
class MaterialGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartEngineServices();
        namespace fs = std::filesystem;
        // Test name and process id together keep tests that run side by side from overwriting each
        // other's list file.
        m_list = fs::temp_directory_path() /
                 ("vk2_matgl_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()) + ".txt");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before FileServer::Init reads it.
        std::ofstream(m_list) << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init(m_list.c_str()));
        // An ASSERT inside Open() returns only from Open(); the wrapper makes SetUp() stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(m_gl.Open("material test", kSize));
        ASSERT_GE(InitMaterialManager(), 3) << "the bundled patterns and shader cache";
        StartRenderer();
        ASSERT_TRUE(RenderQueueReady());
        ASSERT_NO_FATAL_FAILURE(m_gl.CreateReadback(kSize));
        m_texture = CreateDynamicTexture("test", 4, 4, 16, false);
        ASSERT_TRUE(m_texture);
        // The fixture's own reference, dropped in TearDown(). Draws take theirs on top of it, so
        // tests compare the count with its value at their start.
        AddTextureRef(m_texture);
        uint32_t pixels[16];
        // Red 0x20, green 0xC0, blue 0x40, read back without alpha as 0x20C040. With all 16 texels
        // equal, the result doesn't depend on filtering or on exact texture coordinates.
        for (uint32_t& p : pixels) p = 0xFF20C040u;
        ASSERT_TRUE(WriteTexturePixels(pixels, 4, m_texture, 4));
    }
    // The texture is released while the device is still open. The error_code form of remove() does
    // not throw when the list file was not written.
    void TearDown() override {
        ReleaseTexture(m_texture);
        m_gl.Close();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove(m_list, ec);
    }
    // One frame in the shell's order.
    void Frame() {
        ASSERT_NO_FATAL_FAILURE(RunGlFrame(true));
        EXPECT_EQ(DeviceLastResult(), plat::GPU_OK) << GetDeviceErrorText(DeviceLastResult());
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return m_gl.Pixel(x, y); }
    // The instance comes back with one reference, which the caller must give up with
    // ReleaseInstanceRef().
    MaterialInstance* Rect2DInstance() {
        MaterialInstance* i = CreateMaterialInstance(CreateMaterialFromPattern(FindMaterialPattern("misc/rect2d")));
        AddInstanceRef(i);
        i->pinWord = SetPin(1, kPinTextured, 0);
        // The running selection stamp skips 255, so the instance can't match it and doesn't count
        // as up to date after its pin word changed.
        i->stamp = 255;
        return i;
    }

    std::filesystem::path m_list;
    test::GlWindowDevice m_gl;
    Texture* m_texture = nullptr;
    LogCapture m_log;
};

TEST_F(MaterialGlTest, EveryBundledPatternValidatesWithCompiledShaders) {
    for (const auto& [name, pattern] : GetMaterialManager()->Patterns()) {
        if (pattern == GetMaterialManager()->DefaultPattern()) continue;
        EXPECT_TRUE(pattern->ValidateAll()) << name;
        for (const Technique* t : pattern->techniques) {
            // Fatal, because the next checks dereference both slots.
            ASSERT_TRUE(t->vertexSlot && t->pixelSlot) << name;
            EXPECT_TRUE(t->vertexSlot->shader) << name << " " << t->vertexName.CStr();
            EXPECT_TRUE(t->pixelSlot->shader) << name << " " << t->pixelName.CStr();
            // A technique whose vertex shader is missing gets the default slot, which does have a
            // shader; only this comparison tells that fallback from a real one.
            EXPECT_NE(t->vertexSlot, &GetMaterialManager()->DefaultVertexSlot()) << name;
        }
    }
}

TEST_F(MaterialGlTest, AQueuedTexturedQuadReachesTheFrame) {
    MaterialInstance* inst = Rect2DInstance();
    // The left half of the target: x from 0 to 63 over the full height. Below, x = 10 lies inside
    // and x = 118 outside.
    const float rect[4] = {0, 0, kSize / 2, kSize};
    SetMaterialParamFloat4(inst->GetParam(kParamUserParam1Float4), rect);
    SetMaterialParamTexture(inst->GetParam(kParamDiffuseSampler), m_texture);
    // Opacity draws go into the scene colour target; the transparency pass
    // copies it into "backBuffer", which the frame shows with mode 7 as it
    // does when post effects are off.
    CmdClear(3, 0xFF000000u);
    QueueGeometryDraw(nullptr, RenderQueueUnitQuad(), inst, 0, 0, 0, nullptr, 0, 0, 0);
    DrawTexturedRect2D(SceneTexture(kSceneBackBuffer), Vec2(0, 0), Vec2(kSize, kSize), 0xFFFFFFFFu, kRect2DModeCopy);
    Frame();
    EXPECT_EQ(Pixel(10, 64), 0x20C040u);
    EXPECT_EQ(Pixel(kSize - 10, 64), 0x000000u);
    ReleaseInstanceRef(inst);
}

TEST_F(MaterialGlTest, TheDefaultProgramShowsDepthColour) {
    Geometry* g = CreateDynamicGeometry(3, 0, kPrimTriangleList, FindVertexType("X"));
    ASSERT_NE(g, nullptr);
    AddGeometryRef(g);
    GeometryWriter* w = LockGeometry(g, 3, 0, 0, 0, 0);
    // One triangle covers the whole clip square: its long edge is the line x + y = 2, which passes
    // through the corner (1, 1).
    const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};  // counter-clockwise: the reset cull keeps it
    for (const auto& c : corners) WriteVertexElement(w, kWriterPosition, c[0], c[1], 0.8f, 0);
    UnlockGeometry(g);
    // An unknown name yields the default pattern, and with it the default shaders under test.
    MaterialInstance* inst = CreateMaterialInstance(CreateMaterialFromPattern(FindMaterialPattern("no/such/pattern")));
    AddInstanceRef(inst);
    // Cleared to green, so a green channel of 0 below proves that the triangle covered the pixel.
    CmdClear(3, 0xFF00FF00u);
    CmdDrawGeometry(g, inst, 0, 0);
    Frame();
    uint32_t p = Pixel(64, 64);
    EXPECT_LE((p >> 16) & 0xFF, 2u);  // c = 0.8 x 0.005
    EXPECT_EQ((p >> 8) & 0xFF, 0u);
    // Blue fits 1 - c: 0.996 x 255 is about 254, while red is 0.004 x 255, about 1.
    EXPECT_GE(p & 0xFF, 253u);
    ReleaseInstanceRef(inst);
    ReleaseGeometry(g);
}

TEST_F(MaterialGlTest, ScreenRectanglesDrawAndDropTheirReferences) {
    int32_t before = m_texture->refCount.load();
    CmdClear(1, 0xFF000000u);
    CmdDrawScreenRect(m_texture, 10, 10, 40, 40, 1.0f);
    DrawTexturedRect2D(m_texture, Vec2(60, 10), Vec2(90, 40), 0xFFFFFFFFu, 0);
    DrawRect2D(Vec2(10, 60), Vec2(40, 90), 2, 0.5f, 0xFFFF0000u);
    // Each of the two textured draws holds a reference until the frame has run; the plain
    // rectangle has no texture to hold.
    EXPECT_EQ(m_texture->refCount.load(), before + 2);
    Frame();
    EXPECT_EQ(m_texture->refCount.load(), before);
    // Left and top edges are inside, right and bottom edges outside: 10 to 39 are covered, 9 and
    // 40 are not. It also shows that the arguments are two corners, not a corner and a size.
    EXPECT_EQ(Pixel(10, 10), 0x20C040u);
    EXPECT_EQ(Pixel(39, 39), 0x20C040u);
    EXPECT_EQ(Pixel(40, 40), 0x000000u);
    EXPECT_EQ(Pixel(9, 10), 0x000000u);
    EXPECT_EQ(Pixel(75, 25), 0x20C040u);
    uint32_t half = Pixel(25, 75);
    // Full red at 0.5 over black: 255 x 0.5 = 127.5, with room for rounding.
    EXPECT_NEAR(double((half >> 16) & 0xFF), 128.0, 2.0);
    EXPECT_EQ(half & 0xFFFF, 0u);
    EXPECT_EQ(Pixel(25, 95), 0x000000u);
}

TEST_F(MaterialGlTest, AFullscreenQuadCoversTheTarget) {
    MaterialInstance* inst = Rect2DInstance();
    const float rect[4] = {0, 0, kSize, kSize};
    SetMaterialParamFloat4(inst->GetParam(kParamUserParam1Float4), rect);
    SetMaterialParamTexture(inst->GetParam(kParamDiffuseSampler), m_texture);
    // This draw goes straight to the device between begin and end of the scene, so no recorded
    // commands and no Frame() are involved.
    ASSERT_TRUE(DeviceBeginScene());
    DeviceClear(0xFF000000u, 1);
    DrawFullscreenQuad(inst);
    DeviceEndScene();
    // The two values of c, each with its mirrored y, visit all four corners.
    for (uint32_t c : {0u, kSize - 1}) {
        EXPECT_EQ(Pixel(c, c), 0x20C040u);
        EXPECT_EQ(Pixel(c, kSize - 1 - c), 0x20C040u);
    }
    ReleaseInstanceRef(inst);
}

}  // namespace
}  // namespace vk2::rend::test
