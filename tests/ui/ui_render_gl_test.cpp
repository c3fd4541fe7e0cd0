// The window tree drawn by the UI manager on the GL device (off-screen on
// software GL): layers under and over a child, clipping to the parent, and
// a window that draws only its children.
#include <cstring>

#include "platform/window/window.h"
#include "render/device/render_device.h"
#include "ui_manager_fixture.h"

namespace vk2::test {
namespace {

// Coloured layers are drawn through the real render path into a hidden window, and single pixels
// are read back to see which layer ended on top. Draw records a viewport, a clear and the window
// tree, and then calls Frame, which swaps the command lists and executes what was recorded. Pixel
// is meaningful only after that. The colours are compared without alpha.
constexpr unsigned kWidth = 1024, kHeight = 768;
constexpr uint32_t kClear = 0xFF202020u;

class UiRenderGlTest : public UiManagerTest {
protected:
    void SetUp() override {
        UiManagerTest::SetUp();
        plat::WindowDesc desc;
        desc.title = "ui test";
        desc.width = int(kWidth);
        desc.height = int(kHeight);
        desc.hidden = true;
        // The order is fixed: the device needs the window, and the readback surface needs the
        // device.
        m_window = plat::Window::Create(desc);
        ASSERT_TRUE(m_window) << plat::WindowError();
        cvars::r_fullscreen.SetInt(0);
        rend::SetGpuSystemFactory(nullptr);
        ASSERT_TRUE(rend::InitDeviceGlobals(m_window.get()));
        ASSERT_TRUE(rend::CreateDevice(kWidth, kHeight, false));
        // The surface lies in system memory and matches the target in size and format, so that the
        // target can be copied into it and locked for reading.
        ASSERT_EQ(rend::GetDevice()->CreateOffscreenPlainSurface(kWidth, kHeight, plat::FMT_X8R8G8B8,
                                                                 plat::POOL_SYSTEMMEM, &m_readback),
                  plat::GPU_OK);
        StartManager();
        g_pixelLayers = true;
    }
    void TearDown() override {
        // The surface must be released while its device exists. The check covers a SetUp that
        // stopped before the device was created.
        if (rend::GetDevice()) rend::GetDevice()->Release(m_readback);
        rend::DestroyDevice();
        m_window.reset();
        UiManagerTest::TearDown();
    }
    void Frame() {
        // Recording and execution use separate lists, so without the swap the commands just
        // recorded would not be run.
        rend::SwapRenderCommandLists();
        ASSERT_TRUE(rend::DeviceTestCooperativeLevel());
        ASSERT_TRUE(rend::DeviceBeginScene());
        rend::ExecuteRenderCommands();
        rend::DeviceEndScene();
        rend::DevicePresent();
    }
    uint32_t Pixel(uint32_t x, uint32_t y) {
        EXPECT_EQ(rend::GetDevice()->GetRenderTargetData(rend::BackBufferSurface(), m_readback), plat::GPU_OK);
        plat::GpuLockedRect lr;
        EXPECT_EQ(rend::GetDevice()->LockRect(m_readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        uint32_t p = 0;
        // Rows are addressed by the pitch, which may be larger than 4 bytes times the width. Pixel
        // 110, 110 lies at 110 * pitch + 440.
        std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4, 4);
        rend::GetDevice()->UnlockRect(m_readback, 0, 0);
        return p & 0x00FFFFFFu;
    }
    void Draw() {
        // The whole target first, then the tree.
        const uint32_t idx = rend::AllocFloat4(1);
        const uint32_t v[4] = {0, 0, kWidth, kHeight};
        // The viewport numbers are integers placed in a float slot. Copying the bytes keeps their
        // bits, where an assignment would convert them to floats.
        std::memcpy(rend::RecordingFloat4(idx)->v, v, sizeof v);
        rend::AppendRenderCommand(rend::kOpSetViewport, idx);
        rend::CmdClear(1, kClear);
        manager->Render(0.0f);
        Frame();
    }

    std::unique_ptr<plat::Window> m_window;
    plat::GpuHandle m_readback = plat::kNoGpuHandle;
};

// Window a covers 100 to 300 across and 100 to 200 down. Its child b is 250 wide and would reach
// 350, so the pixel at 320 is inside b but outside a and must show the clear colour.
TEST_F(UiRenderGlTest, LayersChildrenAndOverlays) {
    Wnd* a = NewWnd("a", {100, 100, 200, 100});
    auto* red = static_cast<TestTextureLayer*>(a->CreateLayer(kLayerTexture, 0, 0));
    auto* blue = static_cast<TestTextureLayer*>(a->CreateLayer(kLayerTexture, 1, 0));
    ASSERT_TRUE(red && blue);
    red->colour = 0xFFFF0000u;
    red->rect = {0, 0, 200, 100};
    blue->colour = 0xFF0000FFu;
    blue->rect = {0, 0, 20, 20};
    // Layer 0 is drawn before the children, and layers from index 1 on are drawn after them.
    a->SetFirstOverlayLayer(1);
    Wnd* b = NewWnd("b", {0, 0, 250, 50});
    auto* green = static_cast<TestTextureLayer*>(b->CreateLayer(kLayerTexture, 0, 0));
    ASSERT_NE(green, nullptr);
    green->colour = 0xFF00FF00u;
    green->rect = {0, 0, 250, 50};
    ASSERT_TRUE(a->AddChild(b, false, true));
    ASSERT_TRUE(manager->ShowWindow(a->GetUiHandle(), false));

    Draw();
    EXPECT_EQ(Pixel(110, 110), 0x0000FFu);  // the overlay over the child
    EXPECT_EQ(Pixel(150, 125), 0x00FF00u);  // the child over the first layer
    EXPECT_EQ(Pixel(150, 175), 0xFF0000u);
    EXPECT_EQ(Pixel(320, 125), kClear & 0xFFFFFFu);  // the child cut at its parent
    EXPECT_EQ(Pixel(50, 50), kClear & 0xFFFFFFu);

    // The window's own layers go, red included, while the green child is still drawn.
    a->SetStyle(kWndNoLayers);
    Draw();
    EXPECT_EQ(Pixel(150, 175), kClear & 0xFFFFFFu);
    EXPECT_EQ(Pixel(150, 125), 0x00FF00u);
}

}  // namespace
}  // namespace vk2::test
