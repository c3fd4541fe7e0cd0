#pragma once
// The render device on OpenGL for tests: a window (hidden when there is no
// display, so Mesa renders off-screen), the device created on it, one frame
// in the shell's order, and reading back-buffer pixels through a system-memory
// surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/window/window.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/queue/render_queue.h"
#include "render/render_fixture.h"

namespace vk2::rend::test {

class GlWindowDevice {
public:
    // Opens a size x size window and creates the GL device on it, logging
    // its capabilities into the test's own folder. Fatal failures on error:
    // call it under ASSERT_NO_FATAL_FAILURE.
    void Open(const char* title, unsigned size) {
        plat::WindowDesc desc;
        desc.title = title;
        desc.width = int(size);
        desc.height = int(size);
        desc.hidden = !plat::IsDisplayAvailable();
        window = plat::Window::Create(desc);
        ASSERT_TRUE(window) << plat::WindowError();
        cvars::r_fullscreen.SetInt(0);
        SetDeviceCapsLogFolder(TestFolder().c_str());
        SetGpuSystemFactory(nullptr);
        ASSERT_TRUE(InitDeviceGlobals(window.get()));
        ASSERT_TRUE(CreateDevice(size, size, false));
    }
    // The surface Pixel reads the back buffer into.
    void CreateReadback(unsigned size) {
        ASSERT_EQ(GetDevice()->CreateOffscreenPlainSurface(size, size, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM,
                                                           &readback),
                  plat::GPU_OK);
    }
    // The back buffer's colour at (x, y), without alpha.
    uint32_t Pixel(uint32_t x, uint32_t y) {
        EXPECT_EQ(GetDevice()->GetRenderTargetData(BackBufferSurface(), readback), plat::GPU_OK);
        plat::GpuLockedRect lr;
        EXPECT_EQ(GetDevice()->LockRect(readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        uint32_t p = 0;
        std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch) + x * 4, 4);
        GetDevice()->UnlockRect(readback, 0, 0);
        return p & 0x00FFFFFFu;
    }
    // Releases the read-back surface, destroys the device, closes the window.
    void Close() {
        if (GetDevice() && readback != plat::kNoGpuHandle) GetDevice()->Release(readback);
        readback = plat::kNoGpuHandle;
        DestroyDevice();
        window.reset();
    }

    std::unique_ptr<plat::Window> window;
    plat::GpuHandle readback = plat::kNoGpuHandle;
};

// One frame in the shell's order with what was recorded: the queue (when
// asked for), then the command lists. Fatal failures when the device cannot
// begin the scene.
inline void RunGlFrame(bool withQueue) {
    SwapRenderCommandLists();
    ASSERT_TRUE(DeviceTestCooperativeLevel());
    ASSERT_TRUE(DeviceBeginScene());
    if (withQueue) ExecuteRenderQueue();
    ExecuteRenderCommands();
    DeviceEndScene();
    DevicePresent();
}

}  // namespace vk2::rend::test
