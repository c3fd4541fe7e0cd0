// The text box over the fixture fonts: scroll range, page and step from the
// measured text, scrolling by bar and wheel, the hide style, steps taken
// from the font, vertical alignment, and the clip of its text.
#include <cfloat>
#include <memory>

#include "ui/fonts/text_layout.h"
#include "ui/widgets/textbox/text_box_wnd.h"
#include "list_widget_fixture.h"

namespace vk2::test {
namespace {

const char16_t kLongText[] =
    u"The quick brown fox jumps over the lazy dog while the knight rides out across the board, past the "
    u"bishop and the rook, towards the king who waits behind a wall of pawns for the battle to begin. "
    u"Each square holds a story and every capture ends one of them, until the last piece stands alone.";

// Builds text boxes over the fixture fonts. Expected ranges come from measuring the same text at
// the width the box should use, so they hold for whatever heights the font gives.
class TextBoxTest : public ListWidgetTest {
protected:
    void SetUp() override {
        ListWidgetTest::SetUp();
        StartDevice();
        RegisterClassInfo(WStr::s_classInfo);
        Start();
        StartFonts();
        // A line height of 0 would make the step comparisons below meaningless.
        ASSERT_GT(symbol, 0.0f);
        proto = ScrollPrototype();
    }

    // The height is left unbounded, so the result is the full height of the text wrapped at the
    // given width.
    float Measure(const char16_t* text, float width, uint32_t flags = TF_LEFT | TF_TOP | TF_WORDBREAK) {
        TextRect out;
        fonts->MeasureText(text, font, TextRect{0, 0, width, FLT_MAX}, flags, nullptr, kDefaultSpacing,
                           kDefaultSpacing, kDefaultSpacing, &out);
        return out.h;
    }
    void Set(TextBoxWnd* box, const char* name, float v) {
        UiValue value;
        value.SetFloat(v);
        box->SetProperty(box->GetPropertyId(name), value, {});
    }
    // A loaded box of width 300 at (100, 100): client margins 10 / 20,
    // the bar 16 wide with a gap of 4 and 2 from the right edge.
    TextBoxWnd* MakeBox(float height, const char16_t* text, uint32_t flags = TF_LEFT | TF_TOP | TF_WORDBREAK,
                        int32_t style = 0, bool withPrototype = true) {
        // The box is filled in completely before PostLoad, which creates the bar from the
        // prototype and takes the steps. The client area is 40 lower than the box, from 20 above
        // and 20 below.
        auto* box = Create<TextBoxWnd>("TextBoxWnd", "box", {100, 100, 300, height});
        BindWindowScriptTable(box, "box", "");
        auto* layer = static_cast<TextLayer*>(box->CreateLayer(kLayerText, 0, WA_NORMAL));
        layer->SetFont(font);
        layer->formatFlags = flags;
        layer->SetText(text);
        box->SetTextLayer(0);
        Set(box, "clientLeft", 10);
        Set(box, "clientRight", 10);
        Set(box, "clientTop", 20);
        Set(box, "clientBottom", 20);
        Set(box, "spaceBwClientAndScroll", 4);
        Set(box, "scrollRight", 2);
        Set(box, "scrollTop", 5);
        Set(box, "scrollBottom", 5);
        Set(box, "scrollWheelStep", 20);
        box->SetTextBoxStyle(style);
        if (withPrototype) box->SetScrollPrototype("ScrollProto");
        box->PostLoad();
        manager->ShowWindow(box->GetUiHandle(), false);
        return box;
    }
    // The client width with a bar, 268: left margin, gap, bar and right distance are taken off,
    // and clientRight is not used. Without a bar both margins count, which gives 280.
    static constexpr float kBeside = 300 - 10 - 4 - 16 - 2;
    static constexpr float kPlain = 300 - 20;

    ScrollWnd* proto = nullptr;
};

TEST_F(TextBoxTest, RangeFromTheMeasuredTextAndScrolling) {
    const float h = Measure(kLongText, kBeside);
    ASSERT_GT(h, 60.0f);
    // The box is h high, so its client area is h - 40 and the text overflows by 40. That is the
    // expected maximum, and the client height is the page.
    TextBoxWnd* box = MakeBox(40 + h - 40, kLongText);
    ScrollWnd* bar = box->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), box);
    EXPECT_STREQ(bar->GetName(), "scroll");
    EXPECT_NEAR(bar->GetMin(), 0.0f, 0.01f);
    EXPECT_NEAR(bar->GetMax(), 40.0f, 0.01f);
    EXPECT_NEAR(bar->GetPageSize(), h - 40, 0.01f);
    EXPECT_FLOAT_EQ(bar->GetStepSize(), symbol);
    EXPECT_FLOAT_EQ(bar->GetRect().x, 300 - 2 - 16);
    // The bar's height is the box's h less scrollTop and scrollBottom of 5 each.
    EXPECT_FLOAT_EQ(bar->GetRect().h, h + 40 - 40 - 10);
    EXPECT_FLOAT_EQ(box->GetClientRect().w, kBeside);

    bar->SetPos(25, 8);  // as a drag would: event 22 to the box
    EXPECT_NEAR(box->GetLayerRectQuat(0, WA_NORMAL).y, 20 - 25, 0.01f);

    // The mouse is put over the box, so that the wheel reaches it. A notch takes 20 off: 25 goes
    // to 5, and the next one stops at 0 instead of -15.
    MoveTo(200, 150);
    Send(114, 1);
    EXPECT_NEAR(bar->GetPos(), 5.0f, 0.01f);
    Send(114, 1);
    EXPECT_NEAR(bar->GetPos(), 0.0f, 0.01f);
    EXPECT_NEAR(box->GetLayerRectQuat(0, WA_NORMAL).y, 20.0f, 0.01f);

    // Shutting the box down removes its bar.
    const UiHandle h2 = bar->GetUiHandle();
    manager->RemoveUiObj(box->GetUiHandle());
    EXPECT_EQ(manager->GetWindow(h2), nullptr);
}

TEST_F(TextBoxTest, HideStyleDetachesTheBarWhileTheTextFits) {
    // One line that fits the plain width but not the width beside the bar.
    const char16_t* line = u"Fits only without";
    const float lineWidth = [&] {
        TextRect out;
        fonts->MeasureText(line, font, TextRect{0, 0, 1000, FLT_MAX}, TF_LEFT | TF_TOP | TF_SINGLELINE, nullptr,
                           kDefaultSpacing, kDefaultSpacing, kDefaultSpacing, &out);
        return out.w;
    }();
    auto* box = Create<TextBoxWnd>("TextBoxWnd", "probe", {0, 0, 300, 100});
    const float boxWidth = lineWidth + 20 + 6;  // plain width lineWidth + 6, beside lineWidth - 16
    manager->RemoveUiObj(box->GetUiHandle());
    const float oneLine = Measure(line, boxWidth - 20);
    // Makes sure the line really needs more rows once the width shrinks; otherwise the test could
    // not tell the two widths apart.
    ASSERT_LT(oneLine, Measure(line, boxWidth - 20 - 22));

    box = MakeBox(40 + oneLine, line, TF_LEFT | TF_TOP | TF_WORDBREAK, TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL);
    // The client height now equals one row. The text has to be tried at the plain width first,
    // since beside a bar it would wrap, overflow and keep the bar.
    box->SetRect({100, 100, boxWidth, 40 + oneLine});
    ScrollWnd* bar = box->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // The bar is detached but still owned by the box, so the same window can come back for a
    // longer text.
    EXPECT_EQ(bar->GetParent(), nullptr);
    EXPECT_FLOAT_EQ(box->GetClientRect().w, boxWidth - 20);
    EXPECT_FLOAT_EQ(box->GetClientRect().x, 10);

    // A long text brings the bar back, and the text makes room for it.
    box->SetScrollText(kLongText);
    EXPECT_EQ(bar->GetParent(), box);
    EXPECT_FLOAT_EQ(box->GetClientRect().w, boxWidth - 10 - 4 - 16 - 2);
    EXPECT_GT(bar->GetMax(), 0.0f);

    // Without the style a fitting text keeps a bar of [0, 0].
    box->SetTextBoxStyle(0);
    box->SetScrollText(u"Short");
    EXPECT_EQ(bar->GetParent(), box);
    EXPECT_FLOAT_EQ(bar->GetMin(), 0.0f);
    EXPECT_FLOAT_EQ(bar->GetMax(), 0.0f);

    UiValue v;
    ASSERT_TRUE(box->GetProperty(box->GetPropertyId("textBoxStyle"), v));
    EXPECT_STREQ(v.ToString(), "");
    // Words that are not style names are skipped. The raw id 76 names the same property as
    // "textBoxStyle".
    v.SetString("x TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL");
    box->SetProperty(76, v, {});
    EXPECT_EQ(box->GetTextBoxStyle(), TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL);
    ASSERT_TRUE(box->GetProperty(76, v));
    EXPECT_STREQ(v.ToString(), "TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL");
    // Changing the style lays the box out again at once, without a new text.
    EXPECT_EQ(bar->GetParent(), nullptr);  // the short text fits
}

TEST_F(TextBoxTest, StepsFromTheFontAndWithoutAPrototype) {
    TextBoxWnd* box = MakeBox(100, kLongText);
    // MakeBox gives no scroll step, so the font's line height is taken, while the wheel step of 20
    // it does set is kept.
    EXPECT_FLOAT_EQ(box->GetScrollStep(), symbol);
    EXPECT_FLOAT_EQ(box->GetScrollWheelStep(), 20.0f);
    manager->RemoveUiObj(box->GetUiHandle());

    // No scroll prototype: no bar; the rectangle beside it is all zero.
    box = MakeBox(100, kLongText, TF_LEFT | TF_TOP | TF_WORDBREAK, 0, false);
    EXPECT_EQ(box->GetScrollBar(), nullptr);
    EXPECT_FLOAT_EQ(box->GetClientRect().w, 0.0f);
    manager->RemoveUiObj(box->GetUiHandle());
    // With the hide style a box that has no bar uses the plain width, even for a long text.
    box = MakeBox(100, kLongText, TF_LEFT | TF_TOP | TF_WORDBREAK, TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL, false);
    EXPECT_FLOAT_EQ(box->GetClientRect().w, kPlain);
}

TEST_F(TextBoxTest, CentredTextGetsTheRangeOfATopAlignedOne) {
    const char16_t* five = u"one\ntwo\nthree\nfour\nfive";
    TextBoxWnd* top = MakeBox(60, five, TF_LEFT | TF_TOP | TF_WORDBREAK);
    // The client area is 20 high and the range is what five lines exceed it by. Centring or bottom
    // alignment would shift the text within the area, and that shift must not change the range.
    const float range = top->GetScrollBar()->GetMax();
    ASSERT_GT(range, 0.0f);
    manager->RemoveUiObj(top->GetUiHandle());
    for (uint32_t align : {uint32_t(TF_VCENTER), uint32_t(TF_BOTTOM)}) {
        TextBoxWnd* box = MakeBox(60, five, TF_LEFT | align | TF_WORDBREAK);
        EXPECT_FLOAT_EQ(box->GetScrollBar()->GetMax(), range) << align;
        manager->RemoveUiObj(box->GetUiHandle());
    }
}

TEST_F(TextBoxTest, ScrolledTextDrawsOnlyInItsClientArea) {
    TextBoxWnd* box = MakeBox(120, kLongText);
    box->GetScrollBar()->SetPos(30, 8);
    // Draws logged earlier are dropped, so that the loop sees this frame alone.
    g_layerDraws.clear();
    manager->Render(0.1f);
    ASSERT_FALSE(g_layerDraws.empty());
    const UiRect client = box->ToScreen(box->GetClientRect());
    bool textDrawn = false;
    for (const LayerDraw& d : g_layerDraws) {
        // The text is recognised by its width, equal to the client area's. Its full rectangle
        // starts at 20 - 30 = -10 in the box, above the client top, while the visible part has to
        // stay inside.
        if (d.screen.w != box->GetClientRect().w) continue;
        textDrawn = true;
        EXPECT_GE(d.visible.y, client.y);
        EXPECT_LE(d.visible.y + d.visible.h, client.y + client.h + 0.01f);
        EXPECT_LT(d.screen.y, client.y);  // scrolled up past the top
    }
    // Without this the test would pass when no draw matched the width.
    EXPECT_TRUE(textDrawn);
}

}  // namespace
}  // namespace vk2::test
