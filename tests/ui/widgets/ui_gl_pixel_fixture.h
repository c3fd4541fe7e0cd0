/*
 * Renders UI windows on a real device behind a hidden window and lets a test compare single
 * pixels. SetUp writes the textures and resource lists to disk first, then starts the file server,
 * device, scripts, fonts and finally the UI manager that reads them; TearDown takes these down
 * with the manager first. A test makes windows and layers through the manager, then calls Frame,
 * which waits for pending reads, records the commands, executes them and copies the back buffer
 * into m_pixels. Pixel and Near read that copy, so they show the last frame drawn, not later
 * changes to a window.
 */
#pragma once
// The UI pixel tests' fixture: the GL device off-screen on software GL at
// 1024 x 768 under a UI manager with the widget library, a scratch data
// folder the tests write definitions and DDS textures into, and the
// rendered frame read back.
#include <gtest/gtest.h>
#include <unistd.h>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <chrono>
#include <vector>
#include "app/debug_text/debug_text.h"
#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/async_reads.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "core/registry/class_registry.h"
#include "platform/window/window.h"
#include "render/commands/render_commands.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/material_param.h"
#include "render/queue/render_queue.h"
#include "render/texture/dds.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "ui/fonts/debug_font_source.h"
#include "ui/fonts/font_manager.h"
#include "ui/locale/vk2_locale.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/objects/ui_obj.h"
#include "ui/widgets/drawing/ui_drawer.h"
#include "ui/widgets/effects/ui_effect.h"
#include "ui/widgets/streams/ui_vertex_stream.h"
#include "ui/widgets/frames/wnd_frame.h"
#include "ui/widgets/layers/ui_layers.h"
#include "ui/widgets/resources/ui_resource_store.h"
#include "ui/widgets/ui_widgets.h"
#include "ui/window/wnd.h"
#include "ui/widgets/lists/string_list.h"
#include "ui/widgets/scroll/scroll_wnd.h"
#include "ui/widgets/textbox/text_box_wnd.h"

namespace vk2::test {

namespace fs = std::filesystem;
// The window, device, viewport and readback surface all share this size, so a screen position is
// also an index into m_pixels.
inline constexpr uint32_t kW = 1024, kH = 768;

// A DDS of A8R8G8B8 pixels given row by row.
inline std::vector<uint8_t> Dds(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
    // The header describes w x h pixels but nothing checks the vector against it, so the caller
    // must pass exactly w * h values.
    std::vector<uint8_t> file = rend::BuildDdsHeader(plat::FMT_A8R8G8B8, w, h, 1, 1, false);
    // Bytes go out lowest first, the order A8R8G8B8 has in memory: 0xFFFF0000 (opaque red) is
    // written as 00 00 FF FF, that is blue, green, red, alpha.
    for (uint32_t p : pixels)
        for (int b = 0; b < 4; ++b) file.push_back(uint8_t(p >> (8 * b)));
    return file;
}
inline std::vector<uint8_t> Solid(uint32_t w, uint32_t h, uint32_t colour) {
    return Dds(w, h, std::vector<uint32_t>(size_t(w) * h, colour));
}
// Left half one colour, right half another.
inline std::vector<uint8_t> Halves(uint32_t left, uint32_t right) {
    // The image is 4 x 4, with columns 0 and 1 in the left colour and 2 and 3 in the right.
    std::vector<uint32_t> p;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p.push_back(x < 2 ? left : right);
    return Dds(4, 4, p);
}

class UiGlPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for every test in one process, so what outlives a test is created only if it
        // is not there yet.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        if (!GetMessageBus()) CreateMessageBus();
        // The initialiser of a function's static runs once per process, so the pools are set up by
        // the first test alone; the comma expression just gives the variable a value.
        static bool pools = (Lexan::InitPools(), true);
        (void)pools;
        // The test's name and the process id keep tests that run at the same time in separate
        // folders. Leftovers under the same name are removed before anything is written.
        m_root = fs::temp_directory_path() /
                 ("vk2_uidraw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        WriteTextures();
        // Two roots, one per line: the scratch folder, then the data folder. The stream is a
        // temporary that closes at the end of the statement, so the file is complete when Init
        // reads it. canonical throws if the data folder does not exist.
        std::ofstream(m_root / "sources.txt") << m_root.string() << "\n"
                                              << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));

        plat::WindowDesc desc;
        desc.title = "ui drawing test";
        desc.width = int(kW);
        desc.height = int(kH);
        desc.hidden = true;
        m_window = plat::Window::Create(desc);
        ASSERT_TRUE(m_window) << plat::WindowError();
        // Set before the device is created: windowed, and without multisampling so that edges are
        // not blended from several samples.
        cvars::r_fullscreen.SetInt(0);
        cvars::r_msaa.SetInt(0);
        rend::SetDeviceCapsLogFolder(fs::temp_directory_path().c_str());
        rend::SetGpuSystemFactory(nullptr);
        ASSERT_TRUE(rend::InitDeviceGlobals(m_window.get()));
        ASSERT_TRUE(rend::CreateDevice(kW, kH, false));
        cvars::r_width.SetInt(int(kW));
        cvars::r_height.SetInt(int(kH));
        ASSERT_GE(rend::InitMaterialManager(), 3);
        rend::StartRenderer();
        ASSERT_TRUE(DebugText::CreateBuffers());
        // The back buffer cannot be read directly here, so each frame is copied into this system
        // memory surface of the same size, which the CPU can lock.
        ASSERT_EQ(rend::GetDevice()->CreateOffscreenPlainSurface(kW, kH, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM,
                                                                 &m_readback),
                  plat::GPU_OK);

        // Starting from an empty registry keeps an earlier test's classes from staying registered.
        ResetClassRegistry();
        for (ClassInfo* c : {&UiObj::s_classInfo, &Wnd::s_classInfo, &WStr::s_classInfo, &WndFrame::s_classInfo,
                             &UiManager::s_classInfo})
            RegisterClassInfo(*c);
        ASSERT_TRUE(g_scriptServer.Init()) << g_scriptServer.GetLastError();
        // SetLanguage below names an entry of this table, so the script has to run first.
        ASSERT_TRUE(g_scriptServer.ExecString("locale = { languages = { ENGLISH = { codePage = 1252 } } }", "t"));
        Vk2Locale::SetLanguage("ENGLISH");
        ASSERT_TRUE(StartFontManager());
        InstallDebugFontSource();
        // The result is kept so that TearDown shuts the debug text down only if it started.
        m_debugText = DebugText::Init();

        RegisterUiWidgets();
        cvars::ui_enableStatus.SetInt(4);
        // Console variables outlive the test, so their values are saved here and put back in
        // TearDown.
        m_savedLists[0] = cvars::ui_pathToSysUiResources.GetString();
        m_savedLists[1] = cvars::ui_pathToUiResources.GetString();
        m_savedLists[2] = cvars::ui_pathToUiBase.GetString();
        // The paths must point into the scratch folder before the manager's Init below. They start
        // with "test\\" because Write puts its files in a folder of that name under the root.
        cvars::ui_pathToSysUiResources.SetString("test\\sys.txt");
        cvars::ui_pathToUiResources.SetString("test\\ui.txt");
        cvars::ui_pathToUiBase.SetString("test\\none.lua");
        manager = UiManager::Create();
        // The global is set before Init, so code that Init runs can already reach the manager
        // through it.
        g_uiManager = manager;
        manager->Init(-1, -1, nullptr, nullptr);
        drawer = UiQuadDrawer::Get();
        ASSERT_NE(drawer, nullptr);
        ASSERT_NE(drawer->Material(), nullptr);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so this can run with only
        // part of the setup done. The manager goes first, while the device, fonts and scripts it
        // was started on still exist; deleting null is harmless.
        delete manager;
        g_uiManager = nullptr;
        StopAsyncLoading();
        SetUiResourceManagerFactory(nullptr);
        SetUiDrawerFactory(nullptr);
        for (int32_t t : {1, 2, 4, 8}) SetWndLayerFactory(t, nullptr);
        cvars::ui_pathToSysUiResources.SetString(m_savedLists[0].c_str());
        cvars::ui_pathToUiResources.SetString(m_savedLists[1].c_str());
        cvars::ui_pathToUiBase.SetString(m_savedLists[2].c_str());
        if (m_debugText) DebugText::Shutdown();
        UninstallDebugFontSource();
        StopFontManager();
        Vk2Locale::Shutdown();
        g_scriptServer.Shutdown();
        // The surface belongs to the device and is released before it; the device may be absent if
        // SetUp stopped early.
        if (rend::GetDevice()) rend::GetDevice()->Release(m_readback);
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        // The device was created on this window, so the window goes after it.
        m_window.reset();
        FileServer::Shutdown();
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // A name may contain subfolders, which are created as needed. Writing "green.dds" makes
        // the file that definitions call "test\\green.dds".
        const fs::path p = m_root / "test" / name;
        fs::create_directories(p.parent_path());
        // Binary mode keeps the bytes of a texture unchanged, and the temporary stream closes at
        // once.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
    }
    void WriteText(const std::string& name, const std::string& text) {
        Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void WriteTextures() {
        // Colours are 0xAARRGGBB, so this is red on the left and blue on the right.
        Write("halves.dds", Halves(0xFFFF0000u, 0xFF0000FFu));
        Write("green.dds", Solid(4, 4, 0xFF00FF00u));
        Write("red.dds", Solid(4, 4, 0xFFFF0000u));
        Write("blue.dds", Solid(4, 4, 0xFF0000FFu));
        Write("white.dds", Solid(4, 4, 0xFFFFFFFFu));
        // Both halves are white and differ only in alpha, 0 on the left and 255 on the right, so a
        // masked picture should show its right half alone.
        Write("mask.dds", Halves(0x00FFFFFFu, 0xFFFFFFFFu));
        // At 32 x 32 the yellow texture matches the size the cursor definition below gives for its
        // frame.
        Write("yellow.dds", Solid(32, 32, 0xFFFFFF00u));
        std::string textures;
        for (const char* n : {"halves", "green", "red", "blue", "white", "mask", "yellow"})
            textures += std::string("Texture { name \"") + n + "\" fileName \"test\\" + n + ".dds\" }\n";
        WriteText("textures.txt", textures);
        // All eight edge parts use the green texture and no background is named, so the middle
        // shows what lies behind the frame.
        std::string frame = "Frame \"greenFrame\" { class BorderFrame borderWidth 10 cornerSize 10";
        for (const char* part : {"cornerLT", "cornerRT", "cornerLB", "cornerRB", "borderL", "borderT", "borderR",
                                 "borderB"})
            frame += std::string(" ") + part + " \"green\"";
        WriteText("frames.txt", frame + " }\n");
        WriteText("cursors.txt",
                  "Cursor { name \"default\" texture \"yellow\" numFrames 1 size 32 32 spot 2 3 fps 0 }\n");
        auto item = [](const char* file, const char* type) {
            return std::string("Item { fileName \"test\\") + file + "\" resourceType " + type +
                   " loadingGroups \"BASE\" }\n";
        };
        // Textures are listed ahead of the frames and the cursor that refer to them by name.
        WriteText("sys.txt", item("textures.txt", "TEXTURE") + item("frames.txt", "FRAME") +
                                 item("cursors.txt", "CURSOR"));
        WriteText("ui.txt", "");
    }

    Wnd* NewWindow(const char* name, const UiRect& rect) {
        // Failures here use EXPECT, because ASSERT can only be used in functions that return void.
        // A caller may therefore get null and has to check for it.
        const UiHandle h = manager->CreateUiObj("Wnd", true, -1);
        Wnd* w = manager->GetWindow(h);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        w->SetName(name);
        w->SetRect(rect);
        EXPECT_TRUE(manager->ShowWindow(h, false));
        return w;
    }
    // Loads one layer entry (a Lua table) into a new layer of the window.
    template <typename T>
    T* AddLayer(Wnd* w, int32_t type, int32_t index, const std::string& entry) {
        // Each call replaces the global UI_T, and the layer is loaded from it before the next call
        // can change it.
        EXPECT_TRUE(g_scriptServer.ExecString(("UI_T = " + entry).c_str(), "t")) << g_scriptServer.GetLastError();
        ScriptDict t;
        ScriptDict::GetGlobalTable(t, "UI_T");
        WndLayer* l = w->CreateLayer(type, index, 0);
        EXPECT_NE(l, nullptr);
        if (l) l->Load(t, false);
        // The cast is unchecked: T has to be the class that goes with the type passed in.
        return static_cast<T*>(l);
    }

    // The textures' levels stream in: their reads are finished first.
    void Frame(uint32_t clear = 0xFF000000u) {
        // Each round starts waiting reads and runs the callbacks of finished ones, until the
        // dispatcher reports nothing left. The cap of 500 rounds at 2 ms is about one second of
        // sleeping, after which the frame is drawn anyway.
        for (int i = 0; i < 500; ++i) {
            StartAsyncLoading(nullptr);
            if (!DispatchAsyncLoadCallbacks()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        DrawOnce(clear);
    }
    void DrawOnce(uint32_t clear) {
        // The viewport travels as four unsigned integers in a float4 slot. They are copied bit by
        // bit, as an assignment would convert 1024 to a float with another bit pattern. The
        // command itself carries only the slot's index.
        const uint32_t idx = rend::AllocFloat4(1);
        const uint32_t v[4] = {0, 0, kW, kH};
        std::memcpy(rend::RecordingFloat4(idx)->v, v, sizeof v);
        rend::AppendRenderCommand(rend::kOpSetViewport, idx);
        // The clear is recorded ahead of the UI so that the windows are drawn over it.
        rend::CmdClear(1, clear);
        manager->Render(0.0f);
        Show();
    }
    void Show() {
        // Vertices are uploaded and the command lists swapped before execution, so what was just
        // recorded is what runs.
        DebugText::UploadVertices();
        rend::SwapRenderCommandLists();
        ASSERT_TRUE(rend::DeviceBeginScene());
        rend::ExecuteRenderQueue();
        rend::ExecuteRenderCommands();
        rend::DeviceEndScene();
        // The copy is taken before presenting, since the back buffer's contents are not to be
        // relied on afterwards.
        ASSERT_EQ(rend::GetDevice()->GetRenderTargetData(rend::BackBufferSurface(), m_readback), plat::GPU_OK);
        plat::GpuLockedRect lr;
        ASSERT_EQ(rend::GetDevice()->LockRect(m_readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        m_pixels.resize(size_t(kW) * kH);
        // Rows are copied one at a time because the surface's pitch may be larger than the 1024 *
        // 4 = 4096 bytes of pixels in a row.
        for (uint32_t y = 0; y < kH; ++y)
            std::memcpy(&m_pixels[size_t(y) * kW], static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch), kW * 4);
        rend::GetDevice()->UnlockRect(m_readback, 0, 0);
        rend::DevicePresent();
    }
    // The top byte of X8R8G8B8 carries no colour and is masked off, so opaque green reads as
    // 0x00FF00. The position is not checked: x must be below kW, y below kH, and a frame must have
    // been drawn.
    uint32_t Pixel(uint32_t x, uint32_t y) const { return m_pixels[size_t(y) * kW + x] & 0xFFFFFFu; }
    static bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
        // Channels are compared one by one and the top byte is ignored. With the default tolerance
        // 0x00FD00 is near 0x00FF00, being 2 off, and 0x00FC00 is not.
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
        return true;
    }

    fs::path m_root;
    std::unique_ptr<plat::Window> m_window;
    plat::GpuHandle m_readback = plat::kNoGpuHandle;
    std::vector<uint32_t> m_pixels;
    // In order: the system list, the UI list and the base script path.
    std::string m_savedLists[3];
    bool m_debugText = false;
    // Owned by the fixture through a plain pointer: made in SetUp, deleted in TearDown.
    UiManager* manager = nullptr;
    // Borrowed from UiQuadDrawer::Get; the fixture does not delete it.
    UiQuadDrawer* drawer = nullptr;
};

}  // namespace vk2::test
