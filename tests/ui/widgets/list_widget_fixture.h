// The UI manager under input (the routing fixture) with the scroll bars,
// sliders, text box and lists installed, and helpers that build them from
// plain child windows.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/debug_text/quad2d_buffer.h"
#include "core/registry/class_registry.h"
#include "platform/fonts/font_face.h"
#include "platform/gpu/recording_device.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "ui/fonts/font.h"
#include "ui/fonts/font_desc.h"
#include "ui/fonts/font_internal.h"
#include "ui/fonts/font_manager.h"
#include "ui/ui_routing_fixture.h"
#include "ui/widgets/lists/list_widgets.h"
#include "ui/widgets/scroll/scroll_wnd.h"

namespace vk2::test {

class ListWidgetTest : public UiRoutingTest {
protected:
    void SetUp() override {
        UiRoutingTest::SetUp();
        InstallListWidgetClasses();
    }
    void TearDown() override {
        UiRoutingTest::TearDown();
        if (!m_fontsOn) return;
        SetFontManager(nullptr);
        fonts.reset();
        plat::UseFontDirectory(nullptr);
        DebugText::DestroyBuffers();
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
    }
    // A recording device of 1024 x 768 (virtual units are pixels) and the
    // fixture fonts; call before Start.
    void StartDevice() {
        rend::SetDeviceCapsLogFolder(std::filesystem::temp_directory_path().c_str());
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(1024, 768, false));
        ASSERT_TRUE(DebugText::CreateBuffers());
        ASSERT_TRUE(plat::UseFontDirectory((std::string(VK2_FIXTURES_DIR) + "/fonts").c_str()));
        m_fontsOn = true;
    }
    // The font manager with DejaVu Sans at 16 (after Start).
    void StartFonts() {
        RegisterClassInfo(Font::s_classInfo);
        RegisterClassInfo(FontInternal::s_classInfo);
        RegisterClassInfo(FontManager::s_classInfo);
        fonts = std::make_unique<FontManager>();
        SetFontManager(fonts.get());
        FontDesc d;
        d.fontName = "DejaVu Sans";
        d.creationType = kFontWindows;
        d.codePage = 1252;
        font = fonts->ObtainFontHandleByFontDesc(d, 16, false);
        ASSERT_GE(font, 0);
        symbol = fonts->GetFontSymbolHeight(font);
    }
    // A scroll bar prototype "ScrollProto" 16 wide, entered as a PROTOTYPE.
    ScrollWnd* ScrollPrototype() {
        ScrollWnd* p = MakeBar("ScrollWnd", "ScrollProto", {0, 0, 16, 100}, nullptr);
        store->Resource(store->Add("ScrollProto", kResPrototype))->object = p->GetUiHandle();
        return p;
    }
    void Start() {
        StartManager(-1, 32);
        ASSERT_TRUE(manager->IsInitialised());
        ClearUiCalls();
    }
    template <typename T = Wnd>
    T* Create(const char* className, const char* name, UiRect rect, Wnd* parent = nullptr) {
        const UiHandle h = manager->CreateUiObj(className, true, -1);
        Wnd* w = manager->GetWindow(h);
        if (!w) return nullptr;
        w->SetName(name);
        w->SetRect(rect);
        if (parent) parent->AddChild(w, false, true);
        return static_cast<T*>(w);
    }
    // A bar of the class with its five parts: buttons `button` long across
    // the whole width, the thumb 20 long; vertical 16 x length, else
    // length x 16. Loaded with 2 as both spaces.
    template <typename T = ScrollWnd>
    T* MakeBar(const char* className, const char* name, UiRect rect, Wnd* parent, bool vertical = true,
               float button = 16.0f) {
        T* bar = Create<T>(className, name, rect, parent);
        if (!bar) return nullptr;
        if (!vertical) bar->SetScrollStyle(SWS_HORIZONTAL);
        const float across = vertical ? rect.w : rect.h;
        for (const char* part : {"btnPrev", "btnNext", "pagePrev", "pageNext", "thumb"}) {
            const float len = std::string(part) == "thumb" ? 20.0f : button;
            Create("Wnd", part,
                   vertical ? UiRect{0, 0, across, len} : UiRect{0, 0, len, across}, bar);
        }
        bar->SetSpaceBtnBar(2.0f);
        bar->SetSpaceEdgeBtn(2.0f);
        bar->PostLoad();
        return bar;
    }
    std::unique_ptr<FontManager> fonts;
    int font = -1;
    float symbol = 0;
    bool m_fontsOn = false;

    Wnd* Child(Wnd* w, const char* name) { return w->GetChildByName(name); }
    void Click(float x, float y, int button = 0) {
        MoveTo(x, y);
        Send(111, button);
        Send(112, button);
    }
};

}  // namespace vk2::test
