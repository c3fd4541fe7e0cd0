/*
 * Checks what a progress bar and a tooltip compute: the bar's rectangle and texture coordinates
 * from style, steps and position, and the tooltip's size and place from its text. The bar cases
 * share one window whose state carries over, so style, steps and position are set again before
 * results are read. The tooltip tests install a global font manager before obtaining a font, and
 * expected sizes come from measuring the same text with that font.
 */
#include <memory>

#include "controls_fixture.h"
#include "platform/fonts/font_face.h"
#include "ui/fonts/font_manager.h"
#include "ui/fonts/text_layout.h"
#include "ui/widgets/controls/progress_bar_wnd.h"
#include "ui/widgets/controls/tooltip_wnd.h"

namespace vk2::test {
namespace {

using ProgressBarTest = ControlsTest;

TEST_F(ProgressBarTest, BarRectanglesAndTextureCoordinates) {
    auto* p = Make<ProgressBarWnd>("ProgressBarWnd", "Bar", {0, 0, 200, 40});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->CreateLayer(kLayerTexture, 0, 0), nullptr);
    UiValue edges;
    edges.SetVector4(4, 4, 4, 4);
    ASSERT_TRUE(p->SetProperty(p->GetPropertyId("barEdges"), edges, {}));
    p->SetBarLayer(0);
    p->SetRange(0, 100);
    // Edges of 4 leave 192 by 32 of the window. A position of 25 fills 48, which from right to
    // left starts at 4 + 192 - 48 = 148, and clamped coordinates cover the same share of the
    // texture. With ten steps a partly reached step counts whole: 4 gives one step of 19.2, 15
    // gives two, 0 gives none. Repeat lays the texture once per filled step, five at 50, and once
    // without steps.
    struct Case {
        uint32_t style;
        int32_t steps;
        float pos;
        UiRect rect;
        float u0, v0, u1, v1;
    } cases[] = {
        {PBS_LEFT_TO_RIGHT | PBS_TEXTURE_CLAMP, -1, 25, {4, 4, 48, 32}, 0, 0, 0.25f, 1},
        {PBS_RIGHT_TO_LEFT | PBS_TEXTURE_CLAMP, -1, 25, {148, 4, 48, 32}, 0.75f, 0, 1, 1},
        {PBS_BOTTOM_TO_TOP | PBS_TEXTURE_CLAMP, -1, 50, {4, 20, 192, 16}, 0, 0.5f, 1, 1},
        {PBS_LEFT_TO_RIGHT | PBS_TEXTURE_STRETCH, 10, 4, {4, 4, 19.2f, 32}, 0, 0, 1, 1},
        {PBS_LEFT_TO_RIGHT | PBS_TEXTURE_STRETCH, 10, 5, {4, 4, 19.2f, 32}, 0, 0, 1, 1},
        {PBS_LEFT_TO_RIGHT | PBS_TEXTURE_STRETCH, 10, 15, {4, 4, 38.4f, 32}, 0, 0, 1, 1},
        {PBS_LEFT_TO_RIGHT | PBS_TEXTURE_STRETCH, 10, 0, {4, 4, 0, 32}, 0, 0, 1, 1},
        {PBS_LEFT_TO_RIGHT | PBS_TEXTURE_REPEAT, 10, 50, {4, 4, 96, 32}, 0, 0, 5, 1},
        {PBS_LEFT_TO_RIGHT | PBS_TEXTURE_REPEAT, -1, 50, {4, 4, 96, 32}, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " steps " << c.steps << " pos " << c.pos);
        p->SetProgressBarStyle(c.style);
        p->SetNumSteps(c.steps);
        p->SetPos(c.pos);
        const UiRect r = p->GetLayerRectQuat(0, 0);
        EXPECT_FLOAT_EQ(r.x, c.rect.x);
        EXPECT_FLOAT_EQ(r.y, c.rect.y);
        EXPECT_NEAR(r.w, c.rect.w, 1e-4);
        EXPECT_FLOAT_EQ(r.h, c.rect.h);
        EXPECT_NEAR(p->GetTextureU0(0, 0), c.u0, 1e-5);
        EXPECT_NEAR(p->GetTextureV0(0, 0), c.v0, 1e-5);
        EXPECT_NEAR(p->GetTextureU1(0, 0), c.u1, 1e-5);
        EXPECT_NEAR(p->GetTextureV1(0, 0), c.v1, 1e-5);
    }
    // A resize lays the bar out again.
    p->SetProgressBarStyle(PBS_LEFT_TO_RIGHT | PBS_TEXTURE_CLAMP);
    p->SetNumSteps(-1);
    p->SetPos(50);
    // The inner width is now 108 - 8 = 100, and position 50 without steps fills half of it.
    p->SetRect({0, 0, 108, 40});
    EXPECT_FLOAT_EQ(p->GetLayerRectQuat(0, 0).w, 50);
    // No client area: an empty bar with whole texture coordinates.
    p->SetRect({0, 0, 8, 40});
    EXPECT_FLOAT_EQ(p->GetLayerRectQuat(0, 0).w, 0);
    EXPECT_FLOAT_EQ(p->GetTextureU1(0, 0), 1);
}

TEST_F(ProgressBarTest, RangeStepsAndStyles) {
    auto* p = Make<ProgressBarWnd>("ProgressBarWnd", "Bar", {0, 0, 200, 40});
    EXPECT_EQ(p->GetProgressBarStyle(), 65u);
    // The maximum wins when the ends cross: here, and at SetMax(3) under a minimum of 5, the
    // minimum is pulled down to it. The range is then empty and its fill length is 0.
    p->SetRange(10, 5);
    EXPECT_EQ(p->GetMin(), 5);
    EXPECT_EQ(p->GetMax(), 5);
    EXPECT_EQ(p->GetFillLength({0, 0, 100, 10}), 0);
    p->SetMin(5);
    p->SetMax(3);
    EXPECT_EQ(p->GetMin(), 3);
    EXPECT_EQ(p->GetMax(), 3);
    p->SetRange(0, 100);
    p->SetPos(200);
    EXPECT_EQ(p->GetPos(), 100);
    p->SetNumSteps(1);
    EXPECT_EQ(p->GetNumSteps(), -1);
    // The low four bits hold the direction and the next ones the texture mode; of several bits in
    // a group the lowest is kept, so 0x3A becomes 0x12. An empty group takes its default, 0x01 or
    // 0x40, so 0 becomes 65 and 0x0C becomes 0x44.
    struct {
        uint32_t given, stored;
    } styles[] = {{0, 65}, {0x3A, 0x12}, {0x4 | 0x8, 0x44}};
    for (const auto& s : styles) {
        p->SetProgressBarStyle(s.given);
        EXPECT_EQ(p->GetProgressBarStyle(), s.stored) << s.given;
    }
    UiValue v;
    v.SetString("PBS_RIGHT_TO_LEFT PBS_TEXTURE_REPEAT");
    ASSERT_TRUE(p->SetProperty(p->GetPropertyId("pbStyle"), v, {}));
    EXPECT_EQ(p->GetProgressBarStyle(), 0x22u);
    ASSERT_TRUE(Run("UI.Bar.w:SetRange(0, 10) UI.Bar.w:SetPos(4) __p = UI.Bar.w:GetPos()"));
    int pos = 0;
    ASSERT_TRUE(g_scriptServer.Globals().GetInt("__p", pos));
    EXPECT_EQ(pos, 4);
    // A bar layer outside the layers changes nothing and does not fail.
    p->SetBarLayer(3);
    p->SetPos(5);
    EXPECT_EQ(p->GetPos(), 5);
}

class TooltipTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The directory is set before the font is obtained, as the font is to come from the
        // fixtures.
        ASSERT_TRUE(plat::UseFontDirectory((std::string(VK2_FIXTURES_DIR) + "/fonts").c_str()));
        m_saved = GetFontManager();
        fonts = std::make_unique<FontManager>();
        SetFontManager(fonts.get());
        FontDesc d;
        d.fontName = "DejaVu Sans Mono";
        d.isMonospaced = true;
        d.codePage = 1252;
        font = fonts->ObtainFontHandleByFontDesc(d, 16, false);
        ASSERT_GE(font, 0);
        tip = Make<UiTooltipWnd>("TooltipWnd", "Tip", {0, 0, 10, 10});
        ASSERT_NE(tip, nullptr);
        ASSERT_NE(tip->CreateLayer(kLayerText, 0, 0), nullptr);
        ASSERT_TRUE(tip->SetFont(font, 0, 0));
        ASSERT_TRUE(tip->SetTextFormatFlags(TF_LEFT | TF_TOP | TF_WORDBREAK, 0, 0));
        tip->textLayer = 0;
        for (float& e : tip->textEdges) e = 4;
        tip->minSize[0] = 60, tip->minSize[1] = 40;
        tip->maxSize[0] = 200, tip->maxSize[1] = 100;
    }
    void TearDown() override {
        // The global pointer goes back first, so that it does not name a destroyed manager.
        SetFontManager(m_saved);
        fonts.reset();
        plat::UseFontDirectory(nullptr);
        ControlsTest::TearDown();
    }
    TextRect Measure(const char16_t* text, float w, float h) {
        TextRect out;
        const TextRect area{0, 0, w, h};
        fonts->MeasureText(text, font, area, tip->GetTextFormatFlags(0, 0), &area, kDefaultSpacing, kDefaultSpacing,
                           kDefaultSpacing, &out);
        return out;
    }

    std::unique_ptr<FontManager> fonts;
    FontManager* m_saved = nullptr;
    int font = -1;
    UiTooltipWnd* tip = nullptr;
};

void ExpectRect(const UiRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
}

TEST_F(TooltipTest, SizeAndPlace) {
    // One character near the bottom right: the minimum size, kept on screen.
    tip->Show(u"x", 1000, 740);
    // The corner is 1024 - 60 and 768 - 40: the tooltip is moved back until it fits the screen.
    // Its text layer is the window less 4 on each side.
    ExpectRect(tip->GetRect(), 964, 728, 60, 40);
    ExpectRect(tip->GetLayerRectQuat(0, 0), 4, 4, 52, 32);
    EXPECT_EQ(std::u16string(tip->GetText(0)), u"x");

    // A long text is laid out within the maximum less the edges.
    const char16_t* longText = u"a few words that are much too wide for one line of the tooltip";
    // 192 by 92 is the maximum less both edges; the window adds the 8 back and is then held
    // between minimum and maximum.
    const TextRect m = Measure(longText, 192, 92);
    ASSERT_GT(m.w, 0);
    tip->Show(longText, 10, 10);
    EXPECT_FLOAT_EQ(tip->GetRect().w, std::min(200.0f, std::max(60.0f, m.w + 8)));
    EXPECT_FLOAT_EQ(tip->GetRect().h, std::min(100.0f, std::max(40.0f, m.h + 8)));
    EXPECT_FLOAT_EQ(tip->GetRect().y, 10);  // no cursor: the mouse's y

    // The minimum over the maximum: a short text takes the minimum.
    tip->minSize[0] = 300, tip->minSize[1] = 200;
    tip->Show(u"x", 0, 0);
    ExpectRect(tip->GetRect(), 0, 0, 300, 200);

    // Without a text layer Show leaves the earlier text and rectangle alone, even with the mouse
    // given at (50, 50).
    tip->textLayer = -1;
    tip->Show(u"other", 50, 50);
    EXPECT_EQ(std::u16string(tip->GetText(0)), u"x");
    ExpectRect(tip->GetRect(), 0, 0, 300, 200);
}

}  // namespace
}  // namespace vk2::test
