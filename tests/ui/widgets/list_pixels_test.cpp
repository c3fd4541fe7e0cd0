// The lists and the text box drawn on the GL device (off-screen, software
// GL, 1024 x 768) by UiManager::Render: the string list's highlights by
// item state, its texts inside their items and its client area, the order
// of the selection and items layers, and a scrolled text box's clip.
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
#include "ui/widgets/frames/wnd_frame.h"
#include "ui/widgets/layers/ui_layers.h"
#include "ui/widgets/resources/ui_resource_store.h"
#include "ui/widgets/lists/string_list.h"
#include "ui/widgets/scroll/scroll_wnd.h"
#include "ui/widgets/textbox/text_box_wnd.h"
#include "ui/widgets/ui_widgets.h"
#include "ui/window/wnd.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;
constexpr uint32_t kW = 1024, kH = 768;

// A DDS of A8R8G8B8 pixels given row by row.
std::vector<uint8_t> Dds(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> file = rend::BuildDdsHeader(plat::FMT_A8R8G8B8, w, h, 1, 1, false);
    for (uint32_t p : pixels)
        for (int b = 0; b < 4; ++b) file.push_back(uint8_t(p >> (8 * b)));
    return file;
}
std::vector<uint8_t> Solid(uint32_t w, uint32_t h, uint32_t colour) {
    return Dds(w, h, std::vector<uint32_t>(size_t(w) * h, colour));
}
// Left half one colour, right half another.
std::vector<uint8_t> Halves(uint32_t left, uint32_t right) {
    std::vector<uint32_t> p;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p.push_back(x < 2 ? left : right);
    return Dds(4, 4, p);
}

class ListPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        CreateLogger();
        if (!GetMessageBus()) CreateMessageBus();
        static bool pools = (Lexan::InitPools(), true);
        (void)pools;
        m_root = fs::temp_directory_path() /
                 ("vk2_uidraw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        WriteTextures();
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
        ASSERT_EQ(rend::GetDevice()->CreateOffscreenPlainSurface(kW, kH, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM,
                                                                 &m_readback),
                  plat::GPU_OK);

        ResetClassRegistry();
        for (ClassInfo* c : {&UiObj::s_classInfo, &Wnd::s_classInfo, &WStr::s_classInfo, &WndFrame::s_classInfo,
                             &UiManager::s_classInfo})
            RegisterClassInfo(*c);
        ASSERT_TRUE(g_scriptServer.Init()) << g_scriptServer.GetLastError();
        ASSERT_TRUE(g_scriptServer.ExecString("locale = { languages = { ENGLISH = { codePage = 1252 } } }", "t"));
        Vk2Locale::SetLanguage("ENGLISH");
        ASSERT_TRUE(StartFontManager());
        InstallDebugFontSource();
        m_debugText = DebugText::Init();

        RegisterUiWidgets();
        cvars::ui_enableStatus.SetInt(4);
        m_savedLists[0] = cvars::ui_pathToSysUiResources.GetString();
        m_savedLists[1] = cvars::ui_pathToUiResources.GetString();
        m_savedLists[2] = cvars::ui_pathToUiBase.GetString();
        cvars::ui_pathToSysUiResources.SetString("test\\sys.txt");
        cvars::ui_pathToUiResources.SetString("test\\ui.txt");
        cvars::ui_pathToUiBase.SetString("test\\none.lua");
        manager = UiManager::Create();
        g_uiManager = manager;
        manager->Init(-1, -1, nullptr, nullptr);
        drawer = UiQuadDrawer::Get();
        ASSERT_NE(drawer, nullptr);
        ASSERT_NE(drawer->Material(), nullptr);
    }
    void TearDown() override {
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
        if (rend::GetDevice()) rend::GetDevice()->Release(m_readback);
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        m_window.reset();
        FileServer::Shutdown();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path p = m_root / "test" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
    }
    void WriteText(const std::string& name, const std::string& text) {
        Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void WriteTextures() {
        Write("halves.dds", Halves(0xFFFF0000u, 0xFF0000FFu));
        Write("green.dds", Solid(4, 4, 0xFF00FF00u));
        Write("red.dds", Solid(4, 4, 0xFFFF0000u));
        Write("blue.dds", Solid(4, 4, 0xFF0000FFu));
        Write("white.dds", Solid(4, 4, 0xFFFFFFFFu));
        Write("mask.dds", Halves(0x00FFFFFFu, 0xFFFFFFFFu));
        Write("yellow.dds", Solid(32, 32, 0xFFFFFF00u));
        std::string textures;
        for (const char* n : {"halves", "green", "red", "blue", "white", "mask", "yellow"})
            textures += std::string("Texture { name \"") + n + "\" fileName \"test\\" + n + ".dds\" }\n";
        WriteText("textures.txt", textures);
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
        WriteText("sys.txt", item("textures.txt", "TEXTURE") + item("frames.txt", "FRAME") +
                                 item("cursors.txt", "CURSOR"));
        WriteText("ui.txt", "");
    }

    Wnd* NewWindow(const char* name, const UiRect& rect) {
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
        EXPECT_TRUE(g_scriptServer.ExecString(("UI_T = " + entry).c_str(), "t")) << g_scriptServer.GetLastError();
        ScriptDict t;
        ScriptDict::GetGlobalTable(t, "UI_T");
        WndLayer* l = w->CreateLayer(type, index, 0);
        EXPECT_NE(l, nullptr);
        if (l) l->Load(t, false);
        return static_cast<T*>(l);
    }

    // The textures' levels stream in: their reads are finished first.
    void Frame(uint32_t clear = 0xFF000000u) {
        for (int i = 0; i < 500; ++i) {
            StartAsyncLoading(nullptr);
            if (!DispatchAsyncLoadCallbacks()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        DrawOnce(clear);
    }
    void DrawOnce(uint32_t clear) {
        const uint32_t idx = rend::AllocFloat4(1);
        const uint32_t v[4] = {0, 0, kW, kH};
        std::memcpy(rend::RecordingFloat4(idx)->v, v, sizeof v);
        rend::AppendRenderCommand(rend::kOpSetViewport, idx);
        rend::CmdClear(1, clear);
        manager->Render(0.0f);
        Show();
    }
    void Show() {
        DebugText::UploadVertices();
        rend::SwapRenderCommandLists();
        ASSERT_TRUE(rend::DeviceBeginScene());
        rend::ExecuteRenderQueue();
        rend::ExecuteRenderCommands();
        rend::DeviceEndScene();
        ASSERT_EQ(rend::GetDevice()->GetRenderTargetData(rend::BackBufferSurface(), m_readback), plat::GPU_OK);
        plat::GpuLockedRect lr;
        ASSERT_EQ(rend::GetDevice()->LockRect(m_readback, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        m_pixels.resize(size_t(kW) * kH);
        for (uint32_t y = 0; y < kH; ++y)
            std::memcpy(&m_pixels[size_t(y) * kW], static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch), kW * 4);
        rend::GetDevice()->UnlockRect(m_readback, 0, 0);
        rend::DevicePresent();
    }
    uint32_t Pixel(uint32_t x, uint32_t y) const { return m_pixels[size_t(y) * kW + x] & 0xFFFFFFu; }
    static bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
        return true;
    }

    fs::path m_root;
    std::unique_ptr<plat::Window> m_window;
    plat::GpuHandle m_readback = plat::kNoGpuHandle;
    std::vector<uint32_t> m_pixels;
    std::string m_savedLists[3];
    bool m_debugText = false;
    UiManager* manager = nullptr;
    UiQuadDrawer* drawer = nullptr;
};

#define EXPECT_PIXEL(x, y, colour) \
    EXPECT_TRUE(Near(Pixel(x, y), colour)) << "(" << (x) << ", " << (y) << ") is " << std::hex << Pixel(x, y)

bool Bright(uint32_t p) { return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0; }

class ListPixels : public ListPixelTest {
protected:
    // A text layer entry in the Default font, white.
    static std::string TextLayer(const char* rect, const char* flags = "0xA1") {
        return std::string("{ rectAbs = ") + rect + ", color = 0xFFFFFFFF, formatFlags = " + flags +
               ", font = { patternName = 'Default', height = 24 } }";
    }
    // A vertical bar of its parts as a child named "scroll".
    ScrollWnd* AddBar(Wnd* parent, float x, float height) {
        const UiHandle h = manager->CreateUiObj("ScrollWnd", true, -1);
        auto* bar = static_cast<ScrollWnd*>(manager->GetWindow(h));
        bar->SetName("scroll");
        bar->SetRect({x, 0, 16, height});
        for (const char* part : {"btnPrev", "btnNext", "pagePrev", "pageNext", "thumb"}) {
            Wnd* w = manager->GetWindow(manager->CreateUiObj("Wnd", true, -1));
            w->SetName(part);
            w->SetRect({0, 0, 16, 16});
            bar->AddChild(w, false, true);
        }
        bar->SetScrollStyle(SWS_VERTICAL | SWS_THUMB_RESIZABLE);
        bar->PostLoad();
        parent->AddChild(bar, false, true);
        return bar;
    }
    // A shown string list at (100, 100) whose layers are `itemsLayer` and
    // the selection layer, items in the Default font.
    StringList* MakeList(int itemsLayer, int selectionLayer, std::initializer_list<const char16_t*> texts,
                         float height = 200, bool withBar = false) {
        const UiHandle h = manager->CreateUiObj("StringList", true, -1);
        auto* l = static_cast<StringList*>(manager->GetWindow(h));
        l->SetName("list");
        l->SetRect({100, 100, 300, height});
        AddLayer<vk2::TextLayer>(l, kLayerText, 0, TextLayer("Quat(0, 0, 300, 200)"));
        AddLayer<vk2::TextLayer>(l, kLayerText, 1, TextLayer("Quat(0, 0, 300, 200)"));
        l->SetItemsLayer(itemsLayer);
        l->SetSelectionLayer(selectionLayer);
        if (withBar) AddBar(l, 300 - 16, height);
        l->PostLoad();
        for (const char16_t* t : texts) l->InsertItemText(t, l->GetNumItems());
        EXPECT_TRUE(manager->ShowWindow(h, false));
        return l;
    }
    void Highlights(StringList* l) {
        l->SetItemsBgTexture("white", ITEM_STATE_ALL);
        l->SetItemsBgColor(0xFFFF0000u, ITEM_STATE_SELECTED);
        l->SetItemsBgColor(0xFF0000FFu, ITEM_STATE_OVERROLED);
        l->SetItemsBgColor(0xFF00FF00u, ITEM_STATE_SELECTED_OVERROLED);
    }
    uint32_t AtItem(StringList* l, int i) {
        const UiRect r = l->ToScreen(l->GetItemRect(i));
        return Pixel(uint32_t(r.x + r.w / 2), uint32_t(r.y + r.h / 2));
    }
    // Bright pixels inside and outside a screen rectangle.
    void Ink(const UiRect& r, int& inside, int& outside) {
        inside = outside = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                if (!Bright(Pixel(x, y))) continue;
                const bool in = x + 1 >= r.x && x <= r.x + r.w && y + 1 >= r.y && y <= r.y + r.h;
                (in ? inside : outside)++;
            }
    }
};

TEST_F(ListPixels, HighlightsByItemState) {
    StringList* l = MakeList(1, 0, {u"", u"", u""});
    ASSERT_GT(l->GetItemSize(0), 10.0f);
    Highlights(l);
    l->SetOverroledItem(1);
    l->SelectItem(2, 0);
    Frame();
    EXPECT_PIXEL(uint32_t(l->ToScreen(l->GetItemRect(1)).x + 5), uint32_t(l->ToScreen(l->GetItemRect(1)).y + 5),
                 0x0000FFu);
    EXPECT_TRUE(Near(AtItem(l, 1), 0x0000FFu)) << std::hex << AtItem(l, 1);
    EXPECT_TRUE(Near(AtItem(l, 2), 0xFF0000u)) << std::hex << AtItem(l, 2);
    EXPECT_TRUE(Near(AtItem(l, 0), 0x000000u)) << std::hex << AtItem(l, 0);

    l->SetOverroledItem(2);
    Frame();
    EXPECT_TRUE(Near(AtItem(l, 2), 0x00FF00u)) << std::hex << AtItem(l, 2);
    EXPECT_TRUE(Near(AtItem(l, 1), 0x000000u)) << std::hex << AtItem(l, 1);

    l->SetItemsBgTexture("", ITEM_STATE_ALL);  // a colour alone draws nothing
    Frame();
    EXPECT_TRUE(Near(AtItem(l, 2), 0x000000u)) << std::hex << AtItem(l, 2);
}

TEST_F(ListPixels, TextsStayInTheirItemsAndTheClientArea) {
    StringList* l = MakeList(0, 1, {u"WWWWWW", u"WWWWWW", u"WWWWWW", u"WWWWWW", u"WWWWWW", u"WWWWWW", u"WWWWWW",
                                    u"WWWWWW", u"WWWWWW", u"WWWWWW"},
                             100, true);
    l->SetSpaceBetweenItems(12);
    ScrollWnd* bar = l->GetAttachedScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->GetMax(), 50.0f);
    bar->SetPos(l->GetItemOffset(1) + l->GetItemSize(1) / 2, 8);  // item 1 cut in half at the top
    Frame();
    const UiRect client = l->ToScreen(l->GetClientRect());
    int inside = 0, outside = 0;
    Ink(client, inside, outside);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // No ink in the gaps between the items.
    int inGaps = 0;
    for (uint32_t y = uint32_t(client.y); y < uint32_t(client.y + client.h); ++y)
        for (uint32_t x = uint32_t(client.x); x < uint32_t(client.x + client.w); ++x) {
            const int i = l->GetItemAtPoint(float(x) - 100.0f, float(y) - 100.0f);
            const int above = l->GetItemAtPoint(float(x) - 100.0f, float(y) - 101.0f);
            const int below = l->GetItemAtPoint(float(x) - 100.0f, float(y) - 99.0f);
            if (i == -1 && above == -1 && below == -1 && Bright(Pixel(x, y))) ++inGaps;
        }
    EXPECT_EQ(inGaps, 0);
}

TEST_F(ListPixels, ASelectionLayerAfterTheItemsHidesTheText) {
    StringList* l = MakeList(0, 1, {u"WWWWWW", u"WWWWWW", u"WWWWWW"});
    Highlights(l);
    l->SelectItem(1, 0);
    Frame();
    int inside = 0, outside = 0;
    Ink(l->ToScreen(l->GetItemRect(1)), inside, outside);
    EXPECT_EQ(inside, 0);
    EXPECT_GT(outside, 50);  // the other items' texts
    EXPECT_TRUE(Near(AtItem(l, 1), 0xFF0000u)) << std::hex << AtItem(l, 1);
}

TEST_F(ListPixels, AScrolledTextBoxInksOnlyInItsClientArea) {
    const UiHandle h = manager->CreateUiObj("TextBoxWnd", true, -1);
    auto* box = static_cast<TextBoxWnd*>(manager->GetWindow(h));
    box->SetName("box");
    box->SetRect({100, 100, 300, 150});
    AddLayer<vk2::TextLayer>(box, kLayerText, 0, TextLayer("Quat(0, 0, 300, 150)", "0x111"));
    box->SetTextLayer(0);
    UiValue v;
    v.SetFloat(20);
    for (const char* p : {"clientLeft", "clientTop", "clientRight", "clientBottom"})
        box->SetProperty(box->GetPropertyId(p), v, {});
    AddBar(box, 300 - 16, 150);
    box->SetText(u"WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW WWW", 0, 0);
    box->PostLoad();
    ASSERT_TRUE(manager->ShowWindow(h, false));
    ScrollWnd* bar = box->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->GetMax(), 40.0f);
    Frame();
    int inside = 0, outside = 0;
    Ink(box->ToScreen(box->GetClientRect()), inside, outside);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // Scrolled by 60: the text's first lines above the client area, its
    // rectangle still below the screen's top.
    bar->SetPos(60, 8);
    Frame();
    Ink(box->ToScreen(box->GetClientRect()), inside, outside);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace vk2::test
