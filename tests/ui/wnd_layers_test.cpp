// Window layers: inheritance between appearances and copy on first change,
// text on the normal appearance, layer sizes, getters without layers, and
// the drawing of the tree with overlays, clipping and script-drawn layers.
#include "ui_manager_fixture.h"

namespace vk2::test {
namespace {

// Packed with alpha in the top byte, then red, green and blue, so kRed is opaque with only its red
// byte set.
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// Each test starts with a running manager. Layers go in through Tex, and what a draw did is read
// back from g_layerDraws through DrawnColours.
class WndLayersTest : public UiManagerTest {
protected:
    void SetUp() override {
        UiManagerTest::SetUp();
        StartManager();
    }
    // The last argument of CreateLayer is the appearance, 0 for the normal one. A failed creation
    // is reported with EXPECT because gtest's ASSERT macros need a function that returns void.
    TestTextureLayer* Tex(Wnd* w, int index, uint32_t colour = 0xFFFFFFFFu, UiRect rect = {0, 0, 10, 10}) {
        auto* l = static_cast<TestTextureLayer*>(w->CreateLayer(kLayerTexture, index, 0));
        EXPECT_NE(l, nullptr);
        if (l) {
            l->colour = colour;
            l->rect = rect;
        }
        return l;
    }
    // Gives the colours in draw order. The list behind it keeps growing from one draw to the next,
    // so a test that draws twice clears it in between.
    std::vector<uint32_t> DrawnColours() {
        std::vector<uint32_t> v;
        for (const auto& d : g_layerDraws) v.push_back(d.colour);
        return v;
    }
    // The clip area equals the rectangle itself, so only the nesting of windows can narrow it.
    static WndDrawContext Context(UiRect r) {
        WndDrawContext c;
        c.x = r.x, c.y = r.y, c.width = r.w, c.height = r.h;
        c.clipX = r.x, c.clipY = r.y, c.clipWidth = r.w, c.clipHeight = r.h;
        return c;
    }
};

TEST_F(WndLayersTest, AFocusedColourIsACopyOfTheNormalLayer) {
    Wnd* w = NewWnd("w", {0, 0, 100, 100});
    Tex(w, 0);
    EXPECT_FALSE(w->SetColor(kRed, 0, 1));  // one appearance only
    w->SetStyle(kWndAppearances);
    EXPECT_FALSE(w->SetColor(0xFFFFFFFFu, 0, 1));  // what it inherits already
    // The refused call must leave no copy behind. An empty list is how an appearance inherits.
    EXPECT_TRUE(w->LayerList(WA_FOCUSED).empty());
    // Red differs from the inherited white, so this first real change copies the normal layer into
    // the focused list.
    EXPECT_TRUE(w->SetColor(kRed, 0, 1));
    ASSERT_EQ(w->LayerList(WA_FOCUSED).size(), 1u);
    EXPECT_NE(w->LayerList(WA_FOCUSED)[0], w->LayerList(WA_NORMAL)[0]);
    EXPECT_EQ(w->GetColor(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(w->GetColor(0, 1), kRed);
    EXPECT_EQ(w->GetColor(0, 2), 0xFFFFFFFFu);  // the grayed one still inherits
    // A later change to the normal layer reaches the grayed appearance, which holds no copy, but
    // not the focused one, whose copy now stands alone.
    EXPECT_TRUE(w->SetColor(kBlue, 0, 0));
    EXPECT_EQ(w->GetColor(0, 1), kRed);
    EXPECT_EQ(w->GetColor(0, 2), kBlue);
    EXPECT_FALSE(w->SetColor(kRed, 0, 3));   // no such appearance
    EXPECT_FALSE(w->SetColor(kRed, 5, 0));   // no such layer
}

TEST_F(WndLayersTest, TheFirstLayerOfAWantedTypeIsFoundInTheNormalList) {
    Wnd* w = NewWnd("w", {0, 0, 100, 100});
    w->SetStyle(kWndAppearances);
    // Placing a layer at index 1 leaves slot 0 empty, which is why the count below is 2 and not 1.
    Tex(w, 1, kBlue);
    ASSERT_EQ(w->GetNumLayers(), 2);
    // Index -1 asks for the first suitable layer. The focused list is still empty, so the search
    // runs over the normal list, passes the null slot 0 and stops at 1. The copy keeps that index,
    // and the gap is carried over with it.
    EXPECT_TRUE(w->SetColor(kRed, -1, 1));
    ASSERT_EQ(w->LayerList(WA_FOCUSED).size(), 2u);
    EXPECT_EQ(w->LayerList(WA_FOCUSED)[0], nullptr);
    EXPECT_NE(w->LayerList(WA_FOCUSED)[1], nullptr);
    EXPECT_EQ(w->GetColor(-1, 1), kRed);
    EXPECT_EQ(w->GetColor(-1, 0), kBlue);
    EXPECT_FALSE(w->SetFont(3, -1, 0));  // no text layer
}

TEST_F(WndLayersTest, LayersLearnTheWindowSize) {
    Wnd* w = NewWnd("w", {0, 0, 100, 50});
    TestTextureLayer* l = Tex(w, 0);
    EXPECT_TRUE(w->SetLayerRect({1, 2, 3, 4}, 0, 0));
    ASSERT_EQ(l->layouts.size(), 1u);
    // The first pair is the current window size. In the second layout below the last pair is still
    // 100 by 50, the size before the resize, so a layer can work out how far the window grew.
    EXPECT_EQ(l->layouts[0], (std::array<float, 4>{100, 50, 100, 50}));
    EXPECT_EQ(l->rect.w, 3);
    w->SetRect({0, 0, 120, 60});
    ASSERT_EQ(l->layouts.size(), 2u);
    EXPECT_EQ(l->layouts[1], (std::array<float, 4>{120, 60, 100, 50}));
    // Only the width is replaced. The x of 1 from the earlier SetLayerRect has to survive.
    EXPECT_TRUE(w->SetLayerWidth(7, 0, 0));
    EXPECT_EQ(w->GetLayerRectQuat(0, 0).w, 7);
    EXPECT_EQ(w->GetLayerRectQuat(0, 0).x, 1);
}

TEST_F(WndLayersTest, TextLivesInTheNormalAppearance) {
    Wnd* w = NewWnd("w", {0, 0, 100, 50});
    w->SetStyle(kWndAppearances);
    auto* normal = static_cast<TestTextLayer*>(w->CreateLayer(kLayerText, 0, 0));
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(w->SetTextFormatFlags(0x22, 0, 1));  // a focused copy
    auto* focused = static_cast<TestTextLayer*>(w->LayerList(WA_FOCUSED)[0]);
    ASSERT_NE(focused, nullptr);
    // Cleared by hand, so that the check further down sees only what SetText does.
    focused->dirty = false;
    // Asked for appearance 1, the text still goes to the normal layer. The focused copy stays
    // empty and is only marked dirty.
    EXPECT_TRUE(w->SetText(u"hello", 0, 1));
    EXPECT_EQ(normal->text.Text(), u"hello");
    EXPECT_TRUE(focused->text.IsEmpty());
    EXPECT_TRUE(focused->dirty);
    EXPECT_EQ(std::u16string(w->GetText(0)), u"hello");
    // Format flags, unlike the text, are kept per appearance: 0x11 stays in the normal layer while
    // the copy holds 0x22.
    EXPECT_EQ(w->GetTextFormatFlags(0, 0), 0x11u);
    EXPECT_EQ(w->GetTextFormatFlags(0, 1), 0x22u);
    EXPECT_FALSE(w->SetText(u"x", 1, 0));
}

TEST_F(WndLayersTest, GettersWithoutALayer) {
    Wnd* w = NewWnd("w");
    // With no layer to ask, the getters return fixed fallbacks. Some of them, such as opaque white
    // or a blend mode of 2, are also ordinary values, so they do not tell a caller that the layer
    // is missing.
    EXPECT_EQ(w->GetTextCharSpacing(-1, 0), -666);
    EXPECT_EQ(w->GetTextLineSpacing(0, 0), -666);
    EXPECT_EQ(w->GetTextureU1(-1, 0), 1.0f);
    EXPECT_EQ(w->GetTextureU0(-1, 0), 0.0f);
    EXPECT_EQ(w->GetColor(-1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(w->GetBlendMode(-1, 0), 2);
    EXPECT_EQ(w->GetFont(-1, 0), -1);
    EXPECT_EQ(w->GetTexture(-1, 0), -1);
    EXPECT_EQ(w->GetText(-1), nullptr);
    EXPECT_FALSE(w->IsLayerVisible(0, 0));
    Tex(w, 0);
    EXPECT_EQ(w->GetTextCharSpacing(-1, 0), -666);  // a texture layer has no text
}

TEST_F(WndLayersTest, OverlayLayersDrawOverTheChildren) {
    Wnd* a = NewWnd("a", {0, 0, 100, 100});
    // The low byte of each colour is the layer index and the child uses 9, so the drawn colours
    // read directly as the drawing order.
    for (int i = 0; i < 4; ++i) Tex(a, i, 0xFF000000u + uint32_t(i));
    Wnd* b = NewWnd("b", {0, 0, 50, 50});
    Tex(b, 0, 0xFF000009u);
    ASSERT_TRUE(a->AddChild(b, false, true));
    // Layers from index 2 on wait until the children are drawn, which gives 0, 1, the child's 9,
    // then 2 and 3.
    a->SetFirstOverlayLayer(2);
    a->Draw(Context({0, 0, 100, 100}));
    EXPECT_EQ(DrawnColours(),
              (std::vector<uint32_t>{0xFF000000u, 0xFF000001u, 0xFF000009u, 0xFF000002u, 0xFF000003u}));
    g_layerDraws.clear();
    // This style drops the window's own layers, overlays included, but the child is still drawn.
    a->SetStyle(kWndNoLayers);
    a->Draw(Context({0, 0, 100, 100}));
    EXPECT_EQ(DrawnColours(), (std::vector<uint32_t>{0xFF000009u}));
}

TEST_F(WndLayersTest, ChildrenAreClippedToTheirParent) {
    Wnd* a = NewWnd("a", {10, 10, 100, 100});
    // It starts exactly at the parent's width of 100, while the next window starts one unit
    // further. The pair pins down the edge between drawn and skipped.
    Wnd* touching = NewWnd("t", {100, 0, 20, 20});
    Wnd* outside = NewWnd("o", {101, 0, 20, 20});
    Tex(outside, 0, kRed);
    ASSERT_TRUE(Run("UI.t = { clip = '' } function UI.t:F_Draw(x, y, w, h, cx, cy, cw, ch) "
                    "self.clip = cx .. ',' .. cy .. ',' .. cw .. ',' .. ch end"));
    ASSERT_TRUE(touching->SetupWndInheritance("UI.t"));
    ASSERT_TRUE(a->AddChild(touching, false, true));
    ASSERT_TRUE(a->AddChild(outside, false, true));
    a->Draw(Context({10, 10, 100, 100}));
    ASSERT_TRUE(Run("__clip = UI.t.clip"));
    // The parent covers x from 10 to 110 and the child starts at 10 + 100 = 110, so its clip is
    // zero wide. It is drawn all the same, whereas the window at 101 is left out.
    EXPECT_EQ(GlobalString("__clip"), "110,10,0,20");
    EXPECT_TRUE(g_layerDraws.empty());
}

TEST_F(WndLayersTest, AScriptDrawnLayerNeedsItsScript) {
    Wnd* w = NewWnd("w", {0, 0, 100, 100});
    // This style hands the drawing of the layer to the script's F_DrawLayer.
    Tex(w, 0, kRed)->layerStyle = kLayerOwnerDraw;
    ASSERT_TRUE(Run("UI.w = {}"));
    ASSERT_TRUE(w->SetupWndInheritance("UI.w"));
    // The table is bound but has no F_DrawLayer yet, so the layer is skipped and not drawn in the
    // usual way.
    w->Draw(Context({0, 0, 100, 100}));
    EXPECT_TRUE(g_layerDraws.empty());
    // A direct DrawLayer call ignores the owner-draw style and draws the layer itself.
    w->DrawLayer(Context({0, 0, 100, 100}), 0);
    EXPECT_EQ(DrawnColours(), (std::vector<uint32_t>{kRed}));

    g_layerDraws.clear();
    ASSERT_TRUE(Run("function UI.w:F_DrawLayer(x, y, w, h, cx, cy, cw, ch, i) self.index = i end"));
    w->Draw(Context({0, 0, 100, 100}));
    // The script was called but drew nothing, and the window does not draw the layer in its place.
    EXPECT_TRUE(g_layerDraws.empty());
    ASSERT_TRUE(Run("__i = tostring(UI.w.index)"));
    EXPECT_EQ(GlobalString("__i"), "0");
}

// Writes each call into a list held by the test, so the order across several layers can be
// compared as one string. The result of Start is fixed at construction, which lets one layer fail
// on purpose.
class TestEffectLayer : public EffectLayer {
public:
    TestEffectLayer(std::vector<std::string>* log, bool starts) : m_log(log), m_starts(starts) {}
    vk2Unk* GetEffectsPool() override { return nullptr; }
    bool Start() override {
        m_log->push_back("start " + std::to_string(colour));
        return m_starts;
    }
    // Logged in whole tenths, so a step of 0.5 appears as 5.
    void UpdateEffects(float dt) override { m_log->push_back("update " + std::to_string(int(dt * 10))); }
    void MoveEffectsTo(float x, float y) override {
        m_log->push_back("move " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }

private:
    std::vector<std::string>* m_log;
    bool m_starts;
};

TEST_F(WndLayersTest, EffectLayersStartUpdateAndFollowTheWindow) {
    std::vector<std::string> calls;
    Wnd* w = NewWnd("w", {30, 40, 10, 10});
    auto* first = new TestEffectLayer(&calls, true);
    auto* second = new TestEffectLayer(&calls, false);
    first->colour = 1, second->colour = 2;
    first->main = true;
    EXPECT_TRUE(second->updatable);  // new effect layers update
    // With updates off, the new frame below passes this layer by, and the log holds a single
    // update.
    second->updatable = false;
    ASSERT_TRUE(w->PlaceLayer(first, 0, 0));
    ASSERT_TRUE(w->PlaceLayer(second, 1, 0));
    EXPECT_FALSE(w->PostLoad());  // the second fails, both are tried, last first
    EXPECT_EQ(Join(calls), "start 2|start 1");
    calls.clear();
    UiEvent e;
    e.id = kUiEventNewFrame;
    e.value1.SetFloat(0.5f);
    e.value2.SetFloat(0.0f);
    // The first value carries the frame time: 0.5 reaches UpdateEffects and is logged as 5.
    EXPECT_TRUE(w->OnUiEvent(e));
    // Only the layer flagged as main is moved, to the window's position of 30, 40.
    w->ValidateMainEffectPos();
    EXPECT_EQ(Join(calls), "update 5|move 30,40");
}

}  // namespace
}  // namespace vk2::test
