// Fonts under test: the engine services, the render device on the recording
// backend (real texture memory), a file server mounted on a temporary folder
// of the test's own, font matching limited to the fixture fonts, a running
// script server with a language of a chosen code page, and helpers that
// write files and read page pixels back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/debug_text/quad2d_buffer.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "core/registry/class_registry.h"
#include "platform/fonts/font_face.h"
#include "platform/gpu/recording_device.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "script/object_binding.h"
#include "script/script_server.h"
#include "support/log_capture.h"
#include "ui/fonts/font.h"
#include "ui/fonts/font_internal.h"
#include "ui/fonts/font_manager.h"
#include "ui/locale/vk2_locale.h"
#include "ui/locale/wstr.h"

namespace vk2::test {

inline std::string FixtureFonts() { return std::string(VK2_FIXTURES_DIR) + "/fonts"; }

class BusIds : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { ids.push_back(m.id); }
    int Count(int32_t id) const {
        int n = 0;
        for (int32_t i : ids) n += i == id;
        return n;
    }
    std::vector<int32_t> ids;
};

class FontFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        if (!GetMessageBus()) CreateMessageBus();
        static bool pools = (Lexan::InitPools(), true);
        (void)pools;
        cvars::r_msaa.SetInt(0);
        cvars::r_fullscreen.SetInt(0);
        m_root = fs::temp_directory_path() /
                 ("vk2_font_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "fonts");
        std::ofstream(m_root / "datasources.txt") << m_root.string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        rend::SetDeviceCapsLogFolder(m_root.c_str());
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(64, 64, false));
        ASSERT_TRUE(DebugText::CreateBuffers());
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        ASSERT_TRUE(plat::UseFontDirectory(FixtureFonts().c_str()));
        ResetClassRegistry();
        for (ClassInfo* c : {&WStr::s_classInfo, &Font::s_classInfo, &FontInternal::s_classInfo,
                             &FontManager::s_classInfo})
            RegisterClassInfo(*c);
        ASSERT_TRUE(g_scriptServer.Init()) << g_scriptServer.GetLastError();
        SetCodePage(1252);
        ResetHieroglyphSlotTable();
        m_busSlot = GetMessageBus()->AddListener(&m_bus);
        GetMessageBus()->Subscribe(m_busSlot, 125);
    }

    void TearDown() override {
        GetMessageBus()->RemoveListener(m_busSlot);
        m_manager.reset();
        Vk2Locale::Shutdown();
        g_scriptServer.Shutdown();
        plat::UseFontDirectory(nullptr);
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
        FileServer::Shutdown();
        cvars::r_width.SetInt(1024);
        cvars::r_height.SetInt(768);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // Selects a language of that code page; a manager on the bus hears 50051.
    void SetCodePage(int codePage, bool hieroglyphic = false) {
        const std::string name = "L" + std::to_string(codePage) + (hieroglyphic ? "h" : "");
        ASSERT_TRUE(g_scriptServer.ExecString(("locale = locale or { languages = {} } locale.languages." + name +
                                               " = { codePage = " + std::to_string(codePage) +
                                               ", isHieroglyphic = " + (hieroglyphic ? "true" : "false") + " }")
                                                  .c_str(),
                                              "test"));
        ASSERT_TRUE(Vk2Locale::SetLanguage(name.c_str()));
    }

    FontManager& Manager() {
        if (!m_manager) m_manager = std::make_unique<FontManager>();
        return *m_manager;
    }

    // Writes a file below the mounted folder and enters it into the table.
    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::path p = m_root / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        FileServer::AddFile(p.c_str());
        return p.string();
    }
    std::string Path(const std::string& name) const { return (m_root / name).string(); }

    static FontDesc Desc(const char* name, int style = kFontNormal, int creation = kFontWindows, int codePage = 1252,
                         bool mono = false, bool hieroglyphic = false, bool system = false) {
        FontDesc d;
        d.fontName = name;
        d.style = style;
        d.creationType = creation;
        d.codePage = codePage;
        d.isMonospaced = mono;
        d.isHieroglyphic = hieroglyphic;
        d.isSystem = system;
        return d;
    }

    // The fixture face's own answers at a pixel height.
    static std::unique_ptr<plat::FontFace> Face(const char* family, int pixelHeight, bool bold = false,
                                                bool italic = false) {
        plat::FontFaceRequest r;
        r.family = family;
        r.pixelHeight = pixelHeight;
        r.bold = bold;
        r.italic = italic;
        r.codePage = 1252;
        return plat::FontFace::Open(r);
    }

    // Page pixels (ARGB) read back from the device texture.
    static std::vector<uint32_t> Pixels(rend::Texture* page, uint32_t* w = nullptr, uint32_t* h = nullptr) {
        uint32_t pw = 0, ph = 0;
        rend::GetTextureSize(page, &pw, &ph);
        std::vector<uint32_t> px(size_t(pw) * ph);
        EXPECT_TRUE(rend::ReadTexturePixels(px.data(), ph, page, pw));
        if (w) *w = pw;
        if (h) *h = ph;
        return px;
    }

    std::filesystem::path m_root;
    std::unique_ptr<FontManager> m_manager;
    LogCapture m_log;
    BusIds m_bus;
    int m_busSlot = -1;
};

}  // namespace vk2::test
