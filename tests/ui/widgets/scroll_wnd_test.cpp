// Scroll bars and sliders: styles and scaled properties, position changes
// and their events, thumb sizing and sides, prototypes, mouse and keys.
#include <cmath>
#include <limits>

#include "list_widget_fixture.h"

namespace vk2::test {
namespace {

// Puts a vertical bar of 16 by 240 at the left top of a shown panel. The panel subscribes to both
// scroll events and its script hooks log them, so Calls() shows what the parent heard. The log is
// cleared last, so a test starts without the events of the setup.
class ScrollTest : public ListWidgetTest {
protected:
    void SetUp() override {
        ListWidgetTest::SetUp();
        Start();
        panel = Shown("panel", {100, 100, 200, 300});
        manager->Events()->Subscribe(panel->GetUiHandle(), kUiEventHScrollChange);
        manager->Events()->Subscribe(panel->GetUiHandle(), kUiEventVScrollChange);
        Hook("panel", "F_OnEventVScrollChange");
        Hook("panel", "F_OnEventHScrollChange");
        bar = MakeBar("ScrollWnd", "bar", {0, 0, 16, 240}, panel);
        ASSERT_NE(bar, nullptr);
        ClearUiCalls();
    }
    // The "resizable [0, 90], page 10, at 45" bar: thumb 20 long at 110.
    void Resizable() {
        // The track is 200 long, so the thumb is 200 * 10 / (90 + 10) = 20. That leaves 180 to
        // travel, and 45 of 90 puts the thumb at 20 + 90 = 110.
        bar->SetScrollStyle(SWS_VERTICAL | SWS_THUMB_RESIZABLE);
        bar->SetRange(0, 90);
        bar->SetPageSize(10);
        bar->SetStepSize(5);
        bar->SetPos(45, -1);
        ClearUiCalls();
    }
    // A missing part gives a rectangle of -1, which fails the comparison instead of dereferencing
    // null.
    UiRect R(const char* part) { return Child(bar, part) ? Child(bar, part)->GetRect() : UiRect{-1, -1, -1, -1}; }
    // Builds the line the panel's hook logs: sender, reason, new position, old position. %g writes
    // whole floats without decimals, so 40.0f reads "40".
    std::string Ev(int reason, float now, float old) {
        char t[128];
        std::snprintf(t, sizeof t, "panel.F_OnEventVScrollChange %d %d %g %g", bar->GetUiHandle(), reason, now, old);
        return t;
    }
    Wnd* panel = nullptr;
    ScrollWnd* bar = nullptr;
};

TEST_F(ScrollTest, StylesAndScaledLengths) {
    EXPECT_FLOAT_EQ(bar->GetButtonSpan(), 20.0f);
    // The height of 240 less a button span of 20 at both ends.
    EXPECT_FLOAT_EQ(bar->GetTrack(), 200.0f);
    BindWindowScriptTable(bar, "bar", "");
    // Style 3 asks for two directions at once and comes back as 1, while 6 is kept whole.
    ASSERT_TRUE(Run("UI.bar.w:SetScrollWndStyle(3) __a = tostring(UI.bar.w:GetScrollWndStyle()) "
                    "UI.bar.w:SetScrollWndStyle(6) __b = tostring(UI.bar.w:GetScrollWndStyle())"));
    EXPECT_EQ(GlobalString("__a"), "1");
    EXPECT_EQ(GlobalString("__b"), "6");

    UiValue text;
    // Tabs and spaces both separate names, and case matters: the lower-case name adds nothing to
    // the 6 of the other two.
    text.SetString("SWS_HORIZONTAL\tSWS_THUMB_RESIZABLE sws_vertical");
    const UiResolution hd{1280, 720};
    bar->SetProperty(bar->GetPropertyId("scrollStyle"), text, hd);
    EXPECT_EQ(bar->GetScrollStyle(), 6);

    UiValue v;
    // Lengths are scaled from the given resolution to 1024 by 768 along the bar's axis: 36 * 768 /
    // 720 = 38.4 when vertical, 36 * 1024 / 1280 = 28.8 when horizontal. The style has to be set
    // before the property, because it picks the axis.
    v.SetFloat(36);
    bar->SetScrollStyle(SWS_VERTICAL);
    bar->SetProperty(bar->GetPropertyId("fixedThumbSize"), v, hd);
    EXPECT_FLOAT_EQ(bar->GetFixedThumbSize(), 38.4f);
    bar->SetScrollStyle(SWS_HORIZONTAL);
    bar->SetProperty(bar->GetPropertyId("fixedThumbSize"), v, hd);
    EXPECT_FLOAT_EQ(bar->GetFixedThumbSize(), 28.8f);
    EXPECT_EQ(bar->GetPropertyId("range"), 33);
    EXPECT_EQ(bar->GetPropertyId("spaceEdgeBtn"), 41);
    EXPECT_EQ(bar->GetPropertyId("rect"), 1);
}

TEST_F(ScrollTest, PositionsAndTheirEvents) {
    bar->SetRange(0, 10);
    bar->SetPos(5, -1);
    ClearUiCalls();
    // The result does not tell whether the bar moved: -5 is refused as asked, yet the position
    // goes to the near end and an event is sent. Below, 0.0005 is accepted, but the change is too
    // small to be stored or reported.
    EXPECT_FALSE(bar->SetPos(-5, -1));
    EXPECT_FLOAT_EQ(bar->GetPos(), 0.0f);
    EXPECT_EQ(Calls(), Ev(-1, 0, 5));  // delivered before SetPos returned

    ClearUiCalls();
    EXPECT_TRUE(bar->SetPos(0.0005f, 3));
    EXPECT_FLOAT_EQ(bar->GetPos(), 0.0f);
    EXPECT_EQ(Calls(), "");

    // Values that are not numbers change nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    bar->SetPos(5, -1);
    ClearUiCalls();
    EXPECT_FALSE(bar->SetPos(nan, -1));
    bar->SetPos(inf, -1);
    // One bad end rejects the pair, so the maximum stays 10 and does not become 4.
    bar->SetRange(nan, 4);
    bar->SetPageSize(inf);
    bar->SetStepSize(nan);
    UiValue v;
    v.SetFloat(nan);
    bar->SetProperty(34, v, {});
    EXPECT_FLOAT_EQ(bar->GetPos(), 5.0f);
    EXPECT_FLOAT_EQ(bar->GetMax(), 10.0f);
    EXPECT_FLOAT_EQ(bar->GetPageSize(), 1.0f);
    EXPECT_FLOAT_EQ(bar->GetStepSize(), 1.0f);
    EXPECT_EQ(Calls(), "");
}

TEST_F(ScrollTest, SliderTellsEverySubscriberNextFrame) {
    auto* slider = MakeBar<SliderWnd>("SliderWnd", "slider", {20, 0, 16, 240}, panel);
    ASSERT_NE(slider, nullptr);
    TestReceiver* a = NewReceiver({kUiEventSliderChange});
    TestReceiver* b = NewReceiver({kUiEventSliderChange});
    slider->SetRange(0, 100);
    // Flushes what setting the range may have queued, so that the counts below belong to SetPos
    // alone.
    Frame();
    a->received.clear();
    b->received.clear();
    slider->SetPos(30, 4);
    EXPECT_TRUE(a->received.empty());
    EXPECT_EQ(Calls(), "");  // the parent hears nothing of a slider
    Frame();
    ASSERT_EQ(a->received.size(), 1u);
    ASSERT_EQ(b->received.size(), 1u);
    EXPECT_EQ(a->received[0].id, kUiEventSliderChange);
    EXPECT_EQ(a->received[0].sender, slider->GetUiHandle());
    EXPECT_EQ(a->received[0].a, 4);
}

TEST_F(ScrollTest, ThumbLengthAndPlace) {
    Resizable();
    // The page areas fill what the thumb leaves of the track: 20 to 110 before it and 130 to 220
    // after it.
    EXPECT_FLOAT_EQ(R("thumb").h, 20.0f);
    EXPECT_FLOAT_EQ(R("thumb").y, 110.0f);
    EXPECT_FLOAT_EQ(R("pagePrev").y, 20.0f);
    EXPECT_FLOAT_EQ(R("pagePrev").h, 90.0f);
    EXPECT_FLOAT_EQ(R("pageNext").y, 130.0f);
    EXPECT_FLOAT_EQ(R("pageNext").h, 90.0f);
    EXPECT_FLOAT_EQ(R("btnPrev").y, 2.0f);
    EXPECT_FLOAT_EQ(R("btnNext").y, 222.0f);
    // The minimum overrides the computed length of 20. It is set back to 0 so that it plays no
    // part in the fixed size, where 250 is cut to the track's 200.
    bar->SetMinThumbSize(30);
    EXPECT_FLOAT_EQ(R("thumb").h, 30.0f);
    bar->SetMinThumbSize(0);
    bar->SetScrollStyle(SWS_VERTICAL);
    bar->SetFixedThumbSize(250);
    EXPECT_FLOAT_EQ(R("thumb").h, 200.0f);
}

TEST_F(ScrollTest, EmptyRangeSwitchesSidesOffAndTakesTheThumb) {
    constexpr uint32_t off = kWndIgnoreMouse | kWndNoFocus | kWndGrayed;
    // Taken while the thumb is still attached; afterwards it can be reached through the manager by
    // this handle, but not through the bar's children.
    const UiHandle thumb = bar->GetThumb();
    // Crossed ends collapse to the maximum, giving the empty range [0, 0].
    bar->SetRange(10, 0);
    EXPECT_FLOAT_EQ(bar->GetMin(), 0.0f);
    EXPECT_FLOAT_EQ(bar->GetMax(), 0.0f);
    for (const char* part : {"btnPrev", "btnNext", "pagePrev", "pageNext"})
        EXPECT_EQ(Child(bar, part)->GetStyle() & off, off) << part;
    // The thumb is detached, not destroyed, so a later range can attach the same window again.
    EXPECT_EQ(bar->GetChildByUiHandle(thumb), nullptr);
    EXPECT_NE(manager->GetWindow(thumb), nullptr);

    bar->SetRange(0, 10);
    EXPECT_NE(bar->GetChildByUiHandle(thumb), nullptr);
    EXPECT_EQ(Child(bar, "btnNext")->GetStyle() & off, 0u);
    // At the minimum there is nowhere to go back to, so only the forward side is switched on.
    // Moving to 5 opens both sides.
    EXPECT_EQ(Child(bar, "btnPrev")->GetStyle() & off, off);
    bar->SetPos(5, -1);
    EXPECT_EQ(Child(bar, "btnPrev")->GetStyle() & off, 0u);
    EXPECT_EQ(Child(bar, "pagePrev")->GetStyle() & off, 0u);

    bar->SetScrollStyle(SWS_VERTICAL | SWS_DISABLE_SCROLL_PREV);
    EXPECT_EQ(Child(bar, "btnPrev")->GetStyle() & off, off);
    EXPECT_EQ(Child(bar, "btnNext")->GetStyle() & off, 0u);
}

TEST_F(ScrollTest, CopiesFromPrototypes) {
    // A prototype whose thumb is out of its children (empty range).
    ScrollWnd* proto = MakeBar("ScrollWnd", "proto", {0, 0, 16, 240}, nullptr);
    proto->SetRange(0, 0);
    ASSERT_EQ(proto->GetChildByUiHandle(proto->GetThumb()), nullptr);
    auto* copy = Create<ScrollWnd>("ScrollWnd", "copy", {0, 0, 16, 240}, panel);
    BindWindowScriptTable(copy, "copy", "");
    ASSERT_TRUE(copy->InitFromPrototype(proto));
    // Looked up by handle, since a copy that walked the prototype's children would miss a detached
    // thumb.
    Wnd* thumb = manager->GetWindow(copy->GetThumb());
    ASSERT_NE(thumb, nullptr);
    EXPECT_NE(copy->GetThumb(), proto->GetThumb());
    EXPECT_STREQ(thumb->GetName(), "thumb");
    EXPECT_EQ(thumb->GetClass(), manager->GetWindow(proto->GetThumb())->GetClass());

    auto* sliderProto = MakeBar<SliderWnd>("SliderWnd", "sp", {0, 0, 16, 240}, nullptr);
    auto* other = Create<ScrollWnd>("ScrollWnd", "other", {0, 0, 16, 240});
    EXPECT_FALSE(other->InitFromPrototype(sliderProto));  // not a class of the bar's line

    // Shutting the copy down removes its own thumb.
    const UiHandle h = copy->GetThumb();
    // The handle is read before this call, as the copy is gone after it.
    manager->RemoveUiObj(copy->GetUiHandle());
    EXPECT_EQ(manager->GetWindow(h), nullptr);
}

TEST_F(ScrollTest, ButtonsAndPagesStepOncePerPress) {
    Resizable();
    // Screen: the bar's left top is (100, 100).
    Click(108, 108);  // btnPrev
    // One step of 5 back from 45. The thumb then spans 100 to 120, so a click at 200 lands on the
    // page area after it and adds a page of 10.
    EXPECT_FLOAT_EQ(bar->GetPos(), 40.0f);
    EXPECT_EQ(Calls(), Ev(2, 40, 45));
    ClearUiCalls();
    Click(108, 100 + 200);  // pageNext
    EXPECT_FLOAT_EQ(bar->GetPos(), 50.0f);
    EXPECT_EQ(Calls(), Ev(7, 50, 40));
    bar->SetPos(0, -1);
    ClearUiCalls();
    // At position 0 the button is switched off, so neither click logs an event.
    Click(108, 108);
    Click(108, 108);
    EXPECT_EQ(Calls(), "");
    MoveTo(108, 100 + 230);  // btnNext, held over frames
    Send(111, 0);
    // Holding the button over three frames still gives one step of 5.
    for (int i = 0; i < 3; ++i) Frame();
    Send(112, 0);
    EXPECT_FLOAT_EQ(bar->GetPos(), 5.0f);
}

TEST_F(ScrollTest, DraggingTheThumb) {
    Resizable();
    MoveTo(108, 100 + 115);  // 5 below the thumb's top
    Send(111, 0);
    EXPECT_TRUE(bar->IsDragging());
    EXPECT_EQ(manager->GetMouseCapture(), bar->GetThumb());
    // The grab offset of 5 is kept, so the thumb's top goes to 146, and (146 - 20) / 180 * 90 =
    // 63.
    MoveTo(108, 100 + 151);
    EXPECT_FLOAT_EQ(bar->GetPos(), 63.0f);
    EXPECT_EQ(Calls(), Ev(8, 63, 45));
    Send(112, 0);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(manager->GetMouseCapture(), kUiHandleNone);

    // Stepwise: the nearer multiple of the step, a tie upwards.
    bar->SetScrollStyle(SWS_VERTICAL | SWS_THUMB_RESIZABLE | SWS_STEPWISE_THUMB_MOVEMENT);
    bar->SetStepSize(10);
    bar->SetPos(45, -1);
    struct Case {
        float value, expected;
    };
    for (const Case c : {Case{63, 60}, Case{15, 20}, Case{14, 10}}) {
        bar->SetPos(45, -1);
        MoveTo(108, 100 + 115);
        Send(111, 0);
        // The drag formula turned round: 180 is the travel, and 25 is the track's start of 20 plus
        // the grab offset of 5. The position goes back to 45 before each press, so that the thumb
        // is at 110 again.
        MoveTo(108, 100 + c.value / 90.0f * 180.0f + 25.0f);
        EXPECT_FLOAT_EQ(bar->GetPos(), c.expected) << c.value;
        Send(112, 0);
    }
    // A step of 0 snaps nowhere.
    bar->SetStepSize(0);
    bar->SetPos(45, -1);
    MoveTo(108, 100 + 115);
    Send(111, 0);
    MoveTo(108, 100 + 151);
    EXPECT_FLOAT_EQ(bar->GetPos(), 63.0f);

    // Hiding ends the drag too.
    ASSERT_TRUE(bar->IsDragging());
    // The button is still held here, and it is the parent that gets hidden, not the bar.
    manager->HideWindow(panel->GetUiHandle(), true);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(manager->GetMouseCapture(), kUiHandleNone);
}

TEST_F(ScrollTest, AThumbFillingItsTrackDoesNotMoveWhenDragged) {
    bar->SetRange(0, 10);
    // With a travel of 0, turning the mouse's place into a position would divide by zero. The drag
    // still starts, but the position has to stay 5 and not become NaN.
    bar->SetFixedThumbSize(250);  // cut to the track: no room to travel
    bar->SetPos(5, -1);
    ClearUiCalls();
    MoveTo(108, 100 + 30);
    Send(111, 0);
    ASSERT_TRUE(bar->IsDragging());
    MoveTo(108, 100 + 90);
    EXPECT_FLOAT_EQ(bar->GetPos(), 5.0f);
    EXPECT_FALSE(std::isnan(bar->GetPos()));
    EXPECT_EQ(Calls(), "");
}

TEST_F(ScrollTest, FocusedSliderAnswersKeysAndLetsThemBubble) {
    auto* slider = MakeBar<SliderWnd>("SliderWnd", "slider", {20, 0, 200, 16}, panel, false);
    // The parts give up the focus, so that the slider itself is the window that holds it.
    for (Wnd* c = slider->GetFirstChild(); c; c = c->GetNextSibling()) c->SetStyle(c->GetStyle() | kWndNoFocus);
    slider->SetRange(0, 100);
    slider->SetPos(50, -1);
    slider->SetPageSize(10);
    slider->SetStepSize(1);
    // The hook answers false, so the panel sees the keys without claiming them.
    Hook("panel", "F_OnKeyboardKeyDown", "false");
    ASSERT_TRUE(manager->SetKeyboardFocus(slider->GetUiHandle()));
    TestReceiver* r = NewReceiver({kUiEventSliderChange});
    Frame();
    r->received.clear();
    ClearUiCalls();
    std::string seen;
    // Starting from 50, key 34 adds a page of 10, 37 and 38 take a step of 1 off, 39 and 40 add
    // one, and 33 takes a page off.
    for (int key : {34, 37, 38, 39, 40, 33}) {
        Send(109, key);
        seen += std::to_string(int(slider->GetPos())) + " ";
    }
    EXPECT_EQ(seen, "60 59 58 59 60 50 ");
    Frame();
    // The changes wait for the frame but are not merged: six keys give six events, with 10 as the
    // reason.
    ASSERT_EQ(r->received.size(), 6u);
    for (const auto& e : r->received) EXPECT_EQ(e.a, 10);
    EXPECT_NE(Calls().find("panel.F_OnKeyboardKeyDown 34"), std::string::npos);
    EXPECT_NE(Calls().find("panel.F_OnKeyboardKeyDown 33"), std::string::npos);
}

}  // namespace
}  // namespace vk2::test
