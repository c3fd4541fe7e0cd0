// The text layer with a font manager that counts what it is asked: the
// text and its string resource, loading, when the layout is rebuilt, copies
// for other appearances, blend modes and the order against the UI's quads.
#include <functional>

#include "drawing_fixture.h"
#include "script/lua_api.h"
#include "script/object_binding.h"
#include "script/script_dict.h"
#include "ui/fonts/font_manager.h"
#include "ui/widgets/layers/ui_layers.h"

namespace vk2::test {
namespace {

// Draws nothing and records each request instead. layouts counts the rebuilds, drawn and
// drawCommandsBefore grow together with one entry per text draw, and modes keeps the blend modes
// in call order.
class CountingFonts : public FontManager {
public:
    int PrepareTextLayout(TextLayout*& slot, const char16_t* text, int handle, const TextRect& rect,
                          uint32_t colour, uint32_t flags, const TextRect* clip, int cs, int ws, int ls) override {
        ++layouts;
        // A layout is made only for an empty slot, so one that the layer allocated while loading
        // stays in place. The font handle goes back unchanged.
        if (!slot) CreateTextLayout(slot, 2, 1);
        return handle;
    }
    int DrawTextLayout(const char16_t* text, int, const TextLayout*) override {
        drawn.push_back(text ? text : u"");
        // The number of render commands recorded so far is noted at the moment of the text draw.
        // It shows later whether a quad went out before the text.
        drawCommandsBefore.push_back(rend::RecordingCommandCount());
        return 0;
    }
    void SetBlendMode(int mode) override { modes.push_back(mode); }

    int layouts = 0;
    std::vector<std::u16string> drawn;
    std::vector<uint32_t> drawCommandsBefore;
    std::vector<int> modes;
};

class TextLayerTest : public DrawingTest {
protected:
    // The counting manager is installed before the layer is created. It is a member of the
    // fixture, so it outlives the layer, which TearDown deletes before the saved manager is put
    // back.
    void SetUp() override {
        DrawingTest::SetUp();
        m_saved = GetFontManager();
        SetFontManager(&fonts);
        layer = static_cast<UiTextLayer*>(CreateWndLayer(kLayerText, nullptr, nullptr, false));
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override {
        delete layer;
        SetFontManager(m_saved);
        DrawingTest::TearDown();
    }
    // Runs the text as a Lua table constructor and hands back the table. Each call overwrites the
    // global UI_T, and a syntax error fails the test with the script server's message.
    ScriptDict Entry(const std::string& text) {
        EXPECT_TRUE(Run("UI_T = " + text)) << g_scriptServer.GetLastError();
        ScriptDict t;
        ScriptDict::GetGlobalTable(t, "UI_T");
        return t;
    }
    void Draw(const UiRect& r = {10, 10, 100, 20}) { layer->Draw(r, r); }

    CountingFonts fonts;
    FontManager* m_saved = nullptr;
    UiTextLayer* layer = nullptr;
};

TEST_F(TextLayerTest, TextsAndStringResources) {
    ASSERT_TRUE(DefineIn("STRING", "\"Title\" \"The title\"", "ui\\strings.txt"));
    // Load fails for a layer without a font, so a handle is set by hand before entries that name
    // none.
    layer->font.handle = 3;
    ASSERT_TRUE(layer->Load(Entry("{ text = '^Title' }"), false));
    const UiResourceHandle title = Handle(kResString, "Title");
    EXPECT_EQ(layer->stringHandle, title);
    EXPECT_EQ(std::u16string(layer->GetTextObject()->GetText()), u"The title");
    Draw();
    ASSERT_EQ(fonts.drawn.size(), 1u);
    EXPECT_EQ(fonts.drawn[0], u"The title");

    // A caret name that matches no string resource is no error: the handle becomes -1 and the text
    // is kept literally, caret included.
    ASSERT_TRUE(layer->Load(Entry("{ text = '^NoSuch' }"), false));
    EXPECT_EQ(layer->stringHandle, -1);
    EXPECT_EQ(std::u16string(layer->text.GetText()), u"^NoSuch");

    // The layer holds one reference to its string resource. Setting the handle raises the count
    // from 1 to 2, and setting -1 gives that reference back and leaves the text empty as well.
    layer->SetTextHandle(title);
    EXPECT_EQ(Refs(title), 2);
    layer->SetTextHandle(-1);
    EXPECT_EQ(Refs(title), 1);
    EXPECT_EQ(std::u16string(layer->GetTextObject()->GetText()), u"");
    Draw();
    EXPECT_EQ(fonts.drawn.size(), 1u);  // no text, nothing drawn
}

// formatInfoSz must be a table of exactly two numbers, so three numbers or a bare 7 make Load
// fail. A font must also be there at the end, either set before or found through the entry; a
// pattern that does not exist fails even though handle 4 was set.
TEST_F(TextLayerTest, LoadingAsksForAFontAndAPairOfCapacities) {
    struct Case {
        const char* entry;
        int handleBefore;
        bool ok;
    };
    const Case cases[] = {
        {"{ text = 'x' }", -1, false},                          // no font at all
        {"{ text = 'x' }", 4, true},                            // one was set before
        {"{ formatInfoSz = { 2, 1, 3 } }", 4, false},
        {"{ formatInfoSz = 7 }", 4, false},
        {"{ formatInfoSz = { 5, 2 }, formatFlags = 'TF_HCENTER TF_VCENTER' }", 4, true},
        {"{ font = { patternName = 'NoSuchPattern', height = 10 } }", 4, false},
        {"{ charSpacing = 2, wordSpacing = 3, lineSpacing = 4 }", 4, true},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh layer, so a font, layout or spacing from one entry cannot help
        // the next one to pass.
        UiTextLayer* l = static_cast<UiTextLayer*>(CreateWndLayer(kLayerText, nullptr, nullptr, false));
        l->font.handle = c.handleBefore;
        EXPECT_EQ(l->Load(Entry(c.entry), false), c.ok) << c.entry;
        delete l;
    }
    layer->font.handle = 4;
    ASSERT_TRUE(layer->Load(Entry("{ formatInfoSz = { 5, 2 }, formatFlags = 'TF_HCENTER TF_VCENTER', "
                                  "charSpacing = 2 }"),
                            false));
    ASSERT_NE(layer->GetLayout(), nullptr);
    // The first number of formatInfoSz is the line capacity. It is a lower bound, so the layout
    // may hold more than the 5 asked for.
    EXPECT_GE(layer->GetLayout()->LineCapacity(), 5u);
    EXPECT_EQ(layer->formatFlags, 0x22u);
    EXPECT_EQ(layer->charSpacing, 2);
    // A layout that is there already stays.
    const TextLayout* before = layer->GetLayout();
    // The request for 100 is far above the 5 that were loaded, yet the same pointer must come
    // back: an existing layout is not replaced by a larger one.
    layer->ResizeTextFormatStructure(100, 10);
    EXPECT_EQ(layer->GetLayout(), before);
}

TEST_F(TextLayerTest, TheLayoutIsRebuiltOnlyWhenSomethingChanged) {
    layer->font.handle = 1;
    layer->SetText(u"Hello");
    Draw();
    Draw();
    EXPECT_EQ(fonts.layouts, 1);
    // Small shifts of the rectangle are tolerated. From 10 to 10.0005 the layout is kept, while
    // 10.002 is far enough to rebuild it. The repeated draw at 10.002 adds nothing, so the count
    // goes from 1 to 2 only.
    layer->Draw({10.0005f, 10, 100, 20}, {10.0005f, 10, 100, 20});
    EXPECT_EQ(fonts.layouts, 1);
    layer->Draw({10.002f, 10, 100, 20}, {10.002f, 10, 100, 20});
    layer->Draw({10.002f, 10, 100, 20}, {10.002f, 10, 100, 20});
    EXPECT_EQ(fonts.layouts, 2);
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Most cases go through a method that has to mark the layout as outdated by itself.
    // formatFlags is written as a plain field, so that case sets dirty by hand; a write to the
    // field alone is not what is tested here.
    const Change changes[] = {
        {"text", [&] { layer->SetText(u"Other"); }},
        {"flags", [&] { layer->formatFlags = 0x2, layer->dirty = true; }},
        {"font", [&] { layer->SetFont(2); }},
        {"colour", [&] { layer->SetColor(0xFF00FF00u); }},
        {"rect", [&] { layer->SetRect({0, 0, 5, 5}); }},
        {"reset", [&] { layer->OnResetDevice(); }},
        {"strings", [&] { layer->ReacquireResources(); }},
    };
    for (const Change& c : changes) {
        const int before = fonts.layouts;
        c.apply();
        // Both draws use the rectangle of the last rebuild, so the position cannot be the cause.
        // The first draw must rebuild and the second must not, which shows that the mark is
        // cleared once it has been served.
        layer->Draw({10.002f, 10, 100, 20}, {10.002f, 10, 100, 20});
        layer->Draw({10.002f, 10, 100, 20}, {10.002f, 10, 100, 20});
        EXPECT_EQ(fonts.layouts, before + 1) << c.what;
    }
    // Spacing through the script methods; SetFont(-1) answers false.
    lua_State* L = g_scriptServer.GetState();
    PushScriptObject(L, layer);
    lua_setglobal(L, "layer");
    // The script changes the spacing and then the font, but draws nothing in between. Several
    // changes before one draw cost a single rebuild.
    const int before = fonts.layouts;
    ASSERT_TRUE(Run("layer:SetCharSpacing(3) assert(layer:GetCharSpacing() == 3)\n"
                    "assert(layer:SetFont(-1) == false) assert(layer:SetFont(5) == true)\n"
                    "assert(layer:GetFont() == 5)"))
        << g_scriptServer.GetLastError();
    layer->Draw({10.002f, 10, 100, 20}, {10.002f, 10, 100, 20});
    EXPECT_EQ(fonts.layouts, before + 1);
}

TEST_F(TextLayerTest, ACopyForAnotherAppearanceDrawsTheNormalText) {
    layer->font.handle = 1;
    layer->SetText(u"Normal");
    layer->charSpacing = 7;
    // With false as the last argument the copy takes the font and the spacing but not the text;
    // with true, further down, it takes the text too.
    auto* copy = static_cast<UiTextLayer*>(CreateWndLayer(kLayerText, layer, nullptr, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy->text.GetText()), u"");
    EXPECT_EQ(copy->charSpacing, 7);
    EXPECT_EQ(copy->font.handle, 1);
    copy->Draw({0, 0, 10, 10}, {0, 0, 10, 10});
    EXPECT_TRUE(fonts.drawn.empty());
    // The copy has no text of its own, so its plain Draw stays silent. The caller passes in the
    // normal layer's text, which is then laid out with the copy's settings.
    copy->DrawText({0, 0, 10, 10}, {0, 0, 10, 10}, layer->GetTextObject()->GetText());
    ASSERT_EQ(fonts.drawn.size(), 1u);
    EXPECT_EQ(fonts.drawn[0], u"Normal");
    auto* full = static_cast<UiTextLayer*>(CreateWndLayer(kLayerText, layer, nullptr, true));
    EXPECT_EQ(std::u16string(full->text.GetText()), u"Normal");
    delete copy;
    delete full;
}

TEST_F(TextLayerTest, BlendModesAndTheOrderAgainstTheQuads) {
    const UiResourceHandle t = Texture("t", 8, 8);
    layer->font.handle = 1;
    layer->SetText(u"Text");
    layer->blendMode = 1;
    drawer->SetDrawing(true);
    drawer->DrawClippedRect({0, 0, 10, 10}, kScreen, t, 0xFFFFFFFFu, 0, 0, 1, 1);
    Mark();
    Draw();
    // Mode 1 is set for the text and mode 2 is put back after it. A layer whose own mode is 2
    // makes no call at all, which is why the list still has two entries at the end.
    EXPECT_EQ(fonts.modes, (std::vector<int>{1, 2}));
    // The quad before the text is drawn before it; quad drawing resumes.
    ASSERT_EQ(Commands(rend::kOpDrawGeometry).size(), 1u);
    ASSERT_EQ(fonts.drawCommandsBefore.size(), 1u);
    // At the text draw exactly one command has been added past m_start, the quad's own. The layer
    // has to flush pending quads first, or the text would come out beneath them.
    EXPECT_EQ(fonts.drawCommandsBefore[0], m_start + 1);
    EXPECT_TRUE(drawer->IsDrawing());
    layer->blendMode = 2;
    Draw();
    EXPECT_EQ(fonts.modes.size(), 2u);
}

}  // namespace
}  // namespace vk2::test
