// The UI manager under input (the routing fixture) with the scroll bars,
// sliders, text box and lists installed, and helpers that build them from
// plain child windows.
#pragma once

#include <string>

#include "core/registry/class_registry.h"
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
    Wnd* Child(Wnd* w, const char* name) { return w->GetChildByName(name); }
    void Click(float x, float y, int button = 0) {
        MoveTo(x, y);
        Send(111, button);
        Send(112, button);
    }
};

}  // namespace vk2::test
