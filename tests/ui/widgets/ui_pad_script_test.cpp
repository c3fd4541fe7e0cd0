// The shared pad function of data/ui/scripts: pad directions and A reach a
// list and a slider as arrows and Enter and stop there; a wheel notch over a
// slider is one arrow.
#include <fstream>
#include <sstream>

#include "list_widget_fixture.h"
#include "ui/widgets/lists/string_list.h"

namespace vk2::test {
namespace {

class UiPadScriptTest : public ListWidgetTest {
protected:
    void SetUp() override {
        ListWidgetTest::SetUp();
        RegisterClassInfo(WStr::s_classInfo);
        Start();
        std::ifstream in(std::string(VK2_FIXTURES_DIR) + "/../../data/ui/scripts/UiPad.lua");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty());
        ASSERT_TRUE(Run(text.str())) << g_scriptServer.GetLastError();
        panel = Shown("panel", {0, 0, 600, 400});
        Hook("panel", "F_OnJoystickKeyDown", "false");
        Hook("panel", "F_OnMouseWheel", "false");
    }
    Wnd* panel = nullptr;
};

TEST_F(UiPadScriptTest, PadDrivesASlider) {
    auto* slider = MakeBar<SliderWnd>("SliderWnd", "slider", {20, 20, 200, 16}, panel, false);
    BindWindowScriptTable(slider, "slider", "");
    Run("UI.slider.F_OnJoystickKeyDown = UiPad.OnJoystickKeyDown UI.slider.F_OnMouseWheel = UiPad.OnSliderWheel");
    slider->SetRange(0, 100);
    slider->SetStepSize(5);
    slider->SetPos(50, -1);
    ASSERT_TRUE(manager->SetKeyboardFocus(slider->GetUiHandle()));
    ClearUiCalls();
    Send(109, 39);
    EXPECT_FLOAT_EQ(slider->GetPos(), 55);
    Send(116, 234);
    EXPECT_FLOAT_EQ(slider->GetPos(), 60);
    Send(116, 233);
    EXPECT_FLOAT_EQ(slider->GetPos(), 55);
    MoveTo(100, 28);
    Send(114, 1);
    EXPECT_FLOAT_EQ(slider->GetPos(), 50);
    Send(114, -2);
    EXPECT_FLOAT_EQ(slider->GetPos(), 60);
    Send(116, 244);  // not one of the pad's keys: goes on to the parent
    EXPECT_EQ(Calls(), "panel.F_OnJoystickKeyDown 244 " + std::to_string(slider->GetUiHandle()) + " 2");
}

TEST_F(UiPadScriptTest, PadDrivesAList) {
    auto* list = Create<StringList>("StringList", "list", {20, 60, 200, 100}, panel);
    BindWindowScriptTable(list, "list", "");
    Run("UI.list.F_MeasureItem = function() return 20 end UI.list.F_OnJoystickKeyDown = UiPad.OnJoystickKeyDown");
    list->PostLoad();
    for (const char16_t* t : {u"a", u"b", u"c"}) list->InsertItemText(t, list->GetNumItems());
    list->SelectItem(0, 0);
    ASSERT_TRUE(manager->SetKeyboardFocus(list->GetUiHandle()));
    TestReceiver* r = NewReceiver({kUiEventListItemActivated});
    Send(116, 232);
    EXPECT_EQ(list->GetSelectedItem(), 1);
    Send(116, 231);
    EXPECT_EQ(list->GetSelectedItem(), 0);
    Send(116, 243);
    Frame();
    ASSERT_EQ(r->received.size(), 1u);
    EXPECT_EQ(r->received[0].a, 0);  // as the keyboard's Enter
    EXPECT_EQ(Calls(), "");          // consumed
}

}  // namespace
}  // namespace vk2::test
