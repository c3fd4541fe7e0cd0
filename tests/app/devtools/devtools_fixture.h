/*
 * Starts the console input, a recording GPU device, the debug text, the file server and the script
 * server for a test, so that what a tool draws becomes data to compare. Strings arrive through the
 * text observer in Texts, while rectangles, shapes and state changes are read from the recording
 * command list by Recorded, RectOf and BlendBalance. A derived fixture calls this SetUp before its
 * own steps and this TearDown after them, because those steps use the variables and servers
 * started here.
 */
#pragma once
// Shared fixture of the developer tools' tests: the recording GPU backend,
// the debug text with an 8 x 8 font of the test's own, a 1024 x 768 screen,
// a running script server over an empty data folder, and every text the
// debug text draws.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/debug_text/debug_text.h"
#include "app/debug_text/quad2d_buffer.h"
#include "app/test_support.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "platform/gpu/recording_device.h"
#include "render/commands/render_commands.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "script/script_server.h"

namespace vk2::test {

class EightByEightFont : public DebugFontSource {
public:
    // A font exists for height 8 alone; other heights get -1, the value for no font.
    int CreateFont(const char*, int, float height) override { return height == 8.0f ? 0 : -1; }
    bool GetMetrics(int font, float* height, float* width) override
    {
        if (font != 0)
            return false;
        *height = 8.0f;
        *width = 8.0f;
        return true;
    }
    bool GetGlyph(int, unsigned char c, DebugGlyph* out) override
    {
        // The space and the control codes have no glyph. For the rest the first three values, 0 +
        // 6 + 2, add up to the 8 pixels GetMetrics gives as width, so the tests can count 8 pixels
        // per character.
        if (c < 33)
            return false;
        *out = DebugGlyph{0.0f, 6.0f, 2.0f, 0, 0, 0.1f, 0.1f};
        return true;
    }
    rend::Texture* GetTexture(int) override { return nullptr; }
};

// Owns a copy of the text, as the observer is handed a bare pointer and a length.
struct DrawnText {
    float x, y;
    std::string text;
    uint32_t colour;
};

class DevToolsFixture : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        // TearDown leaves the logger in place, so a later test in the same process finds it
        // already there.
        if (!GetLogger())
            CreateLogger();
        cvars::r_msaa.SetInt(0);
        cvars::r_fullscreen.SetInt(0);
        rend::SetDeviceCapsLogFolder(std::filesystem::temp_directory_path().c_str());
        // Set before the device globals and the device are created, so that they are built on the
        // recording system and need no graphics hardware.
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(64, 64, false));
        ASSERT_TRUE(DebugText::CreateBuffers());
        // The device itself is 64 x 64. The tools lay themselves out by these two variables, so
        // the tests can reckon in 1024 x 768.
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        SetDebugFontSource(&font_);
        DebugText::Init();
        // The list is static and outlives a test, so the texts of the previous one are dropped
        // here.
        Texts().clear();
        // The lambda captures nothing and reaches the list through the static Texts. The string is
        // built from the count, not from a terminator.
        DebugText::SetTextObserver([](float x, float y, const char* text, int count, uint32_t colour) {
            Texts().push_back({x, y, std::string(text, size_t(count)), colour});
        });
        // The process id and the test name keep tests that run side by side out of each other's
        // folder.
        root_ = std::filesystem::temp_directory_path() /
                ("vk2_devtools_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root_ / "scripts");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when Init reads it.
        std::ofstream(root_ / "datasources.txt") << root_.string() << "\n";
        ASSERT_TRUE(FileServer::Init((root_ / "datasources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        // Swapping twice leaves an empty recording list whatever the setup recorded; tests that
        // expect a command count of 0 rely on it.
        rend::SwapRenderCommandLists();
        rend::SwapRenderCommandLists();
    }
    void TearDown() override
    {
        // The servers stop before the folder they work on is removed.
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        std::filesystem::remove_all(root_);
        DebugText::SetTextObserver(nullptr);
        DebugText::Shutdown();
        // font_ is a member of the fixture, so the pointer to it is withdrawn before the object
        // goes away.
        SetDebugFontSource(nullptr);
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
        InputFixture::TearDown();
    }
    static std::vector<DrawnText>& Texts()
    {
        static std::vector<DrawnText> texts;
        return texts;
    }
    bool RunScript(const char* text) { return g_scriptServer.ExecString(text, "test"); }
    // A file in the scratch data folder, known to the file server.
    void WriteDataFile(const std::string& name, const std::string& contents)
    {
        std::filesystem::path path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        // Init ran before this file existed, so it has to be added by hand.
        FileServer::AddFile(path.c_str());
    }
    // The recorded commands of one opcode, in order.
    static std::vector<rend::RenderCommand> Recorded(uint32_t opcode)
    {
        // Holds copies, so a result stays valid when more commands are recorded.
        std::vector<rend::RenderCommand> out;
        const rend::RenderCommand* c = rend::RecordingCommands();
        for (uint32_t i = 0; i < rend::RecordingCommandCount(); ++i)
            if (c[i].opcode == opcode)
                out.push_back(c[i]);
        return out;
    }
    // The rectangle of a recorded 2D rectangle: x0, y0, x1, y1.
    static std::vector<float> RectOf(const rend::RenderCommand& c)
    {
        // The command carries an index into the recorded Float4 values, which hold position and
        // size. A stored 98, 98, 280, 204 comes back as the corners 98, 98, 378, 302.
        const rend::Float4* f = rend::RecordingFloat4(uint32_t(c.c));
        return {f->v[0], f->v[1], f->v[0] + f->v[2], f->v[1] + f->v[3]};
    }
    // Pushes minus pops of the blend slot in the recording list.
    static int BlendBalance()
    {
        int balance = 0;
        const rend::RenderCommand* c = rend::RecordingCommands();
        for (uint32_t i = 0; i < rend::RecordingCommandCount(); ++i) {
            // Field a names the state slot, and slot 0 is the blend state; pushes of other slots
            // are left out of the sum.
            if (c[i].opcode == rend::kOpPushState && c[i].a == 0)
                ++balance;
            if (c[i].opcode == rend::kOpPopState && c[i].a == 0)
                --balance;
        }
        return balance;
    }

    EightByEightFont font_;
    std::filesystem::path root_;
};

}  // namespace vk2::test
