/*
 * Drives an edit box through typed characters, keys, the mouse and the clipboard, and checks its
 * text, caret, selection and layers. Keys and characters go over the message bus and reach the box
 * only while it has the keyboard focus, so tests that type set the focus first. The events it
 * raises arrive with the next frame at a recorder window, whose script hooks log them for Calls.
 * The clipboard is a pair of globals behind a backend, which lets a test read what was copied or
 * plant what will be pasted.
 */
#include "ui/widgets/controls/edit_wnd.h"

#include <memory>
#include <string>

#include "app/input/input_devices.h"
#include "controls_fixture.h"
#include "platform/fonts/font_face.h"
#include "platform/os/clipboard.h"
#include "ui/fonts/font_manager.h"
#include "ui/fonts/text_layout.h"

namespace vk2::test {
namespace {

// The clipboard's content as UTF-8 bytes, while the edit box itself works in UTF-16.
std::string g_clip;
// Kept apart from the text, so a clipboard can hold something and still be empty: clearing g_clip
// alone leaves this flag as it was.
bool g_clipHas = false;
bool GetClip(std::string& text, bool& has) {
    text = g_clip;
    has = g_clipHas;
    return true;
}
// A null text is stored as an empty one and still counts as content.
bool SetClip(const char* text) {
    g_clip = text ? text : "";
    g_clipHas = true;
    return true;
}
// Installed by address, so it has static lifetime; TearDown removes it again.
const plat::ClipboardBackend kClipboard{GetClip, SetClip};

// An edit box on the fixture's monospaced font: a text layer 0 in a 300 x 30
// box with edges 5, a cursor layer 1 (2 wide) and a selection layer 2.
class EditTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        CreateInputDevices();
        plat::SetClipboardBackend(&kClipboard);
        g_clip.clear();
        g_clipHas = false;
        ASSERT_TRUE(plat::UseFontDirectory((std::string(VK2_FIXTURES_DIR) + "/fonts").c_str()));
        // The previous manager is kept so that TearDown can restore it. The test's own one must be
        // current before any edit box is made, as NewEdit sets a font handle obtained from it.
        m_saved = GetFontManager();
        fonts = std::make_unique<FontManager>();
        SetFontManager(fonts.get());
        FontDesc d;
        d.fontName = "DejaVu Sans Mono";
        d.isMonospaced = true;
        d.codePage = 1252;
        font = fonts->ObtainFontHandleByFontDesc(d, 16, false);
        ASSERT_GE(font, 0);
        // The script table has to exist before Hook runs, because Hook writes its functions into
        // it.
        Run("UI.Rec = UI.Rec or {}");
        rec = Make("Wnd", "Rec", {0, 0, 1, 1});
        for (int e : {kUiEventEditChange, kUiEventEditInvalidInput, kUiEventEditTextLimit})
            manager->Events()->Subscribe(rec->GetUiHandle(), e);
        Hook("Rec", "F_OnEventEditChange");
        Hook("Rec", "F_OnEventEditInvalidInput");
        Hook("Rec", "F_OnEventEditTextLimit");
        edit = NewEdit("E", {100, 100, 300, 30});
    }
    void TearDown() override {
        // The global pointer is moved back before the test's font manager is destroyed, so it
        // never points at a dead object.
        SetFontManager(m_saved);
        fonts.reset();
        plat::UseFontDirectory(nullptr);
        plat::SetClipboardBackend(nullptr);
        DestroyInputDevices();
        ControlsTest::TearDown();
    }
    // The layers are created before the properties that name them by index, and PostLoad comes
    // last, when the layers, font, edges and style are all set. A style of 0 gives a box without
    // auto-scroll.
    EditWnd* NewEdit(const char* name, UiRect rect, uint32_t style = ES_AUTOSCROLL) {
        auto* e = Make<EditWnd>("EditWnd", name, rect);
        EXPECT_NE(e, nullptr);
        if (!e) return nullptr;
        e->CreateLayer(kLayerText, 0, 0);
        e->SetFont(font, 0, 0);
        e->SetTextFormatFlags(TF_LEFT | TF_TOP | TF_SINGLELINE, 0, 0);
        e->CreateLayer(kLayerTexture, 1, 0);
        e->SetLayerRect({0, 0, 2, 10}, 1, 0);
        e->CreateLayer(kLayerTexture, 2, 0);
        UiValue v;
        const std::pair<const char*, int> ints[] = {{"textLayer", 0}, {"cursorLayer", 1}, {"selectionLayer", 2}};
        for (const auto& [prop, value] : ints) {
            v.SetInt(value);
            e->SetProperty(e->GetPropertyId(prop), v, {});
        }
        // Edges of 5 on each side leave a text area 10 narrower than the box, which is where the 5
        // and 10 in the layout checks come from.
        v.SetVector4(5, 5, 5, 5);
        e->SetProperty(e->GetPropertyId("textLayerEdges"), v, {});
        e->SetEditStyle(style);
        e->PostLoad();
        return e;
    }
    // Unlike the base fixture's Key, which calls the manager directly, this goes over the message
    // bus.
    void BusKey(int key, bool down) { GetMessageBus()->Send(BusMessage{down ? 109 : 110, key, 0}); }
    // The held keys go down before the key and come up after it, so they count as held for both
    // its press and its release.
    void Press(int key, std::initializer_list<int> held = {}) {
        for (int h : held) BusKey(h, true);
        BusKey(key, true);
        BusKey(key, false);
        for (int h : held) BusKey(h, false);
    }
    void Type(int32_t cp) { GetMessageBus()->Send(BusMessage{115, cp, 0}); }
    // The frame delivers the events caused by the new text and Calls discards them, so a later
    // Calls shows only what the test did afterwards.
    void Set(const std::u16string& text) {
        edit->SetEditText(text, 1);
        Frame();
        Calls();
    }
    std::u16string Text() { return edit->GetEditText(); }
    // One letter is enough because the font is monospaced, and the area is wide enough not to
    // limit the measurement.
    float CharW() {
        TextRect out;
        const TextRect area{0, 0, 1000, 100};
        fonts->MeasureText(u"a", font, area, TF_LEFT | TF_TOP | TF_SINGLELINE, nullptr, kDefaultSpacing,
                           kDefaultSpacing, kDefaultSpacing, &out);
        return out.w;
    }

    std::unique_ptr<FontManager> fonts;
    FontManager* m_saved = nullptr;
    int font = -1;
    Wnd* rec = nullptr;
    EditWnd* edit = nullptr;
};

TEST_F(EditTest, KeysSelectionsAndLimits) {
    manager->SetKeyboardFocus(edit->GetUiHandle());
    Set(u"abcdef");
    edit->MoveCaret(false, 4);
    // The selection is anchored at 4 and its other end follows the caret: two steps left give 2 to
    // 4, and the step back right shrinks it to 3 to 4.
    Press(37, {16});
    Press(37, {16});
    EXPECT_EQ(edit->GetSelStart(), 2);
    EXPECT_EQ(edit->GetSelEnd(), 4);
    Press(39, {16});
    EXPECT_EQ(edit->GetSelStart(), 3);
    EXPECT_EQ(edit->GetSelEnd(), 4);

    Set(u"abcde");
    // An end of -1 means the end of the text, here 5. Equal ends, as in the next call, leave no
    // selection, and its start then reads -1.
    edit->SetSel(3, -1);
    EXPECT_EQ(edit->GetSelStart(), 3);
    EXPECT_EQ(edit->GetSelEnd(), 5);
    edit->SetSel(2, 2);
    EXPECT_EQ(edit->GetSelStart(), -1);

    // A starting text and caret, a key with those held down, and the text and caret expected
    // after. With 17 held, a step right from 0 in "abc   def" stops at 4: past the word and one
    // space, not at the next word.
    struct Case {
        std::u16string text;
        int32_t caret;
        int key;
        std::initializer_list<int> held;
        std::u16string after;
        int32_t caretAfter;
    } cases[] = {
        {u"abc def", 7, 8, {17}, u"abc ", 4},
        {u"abc def", 7, 37, {17}, u"abc def", 4},
        {u"abc   def", 0, 39, {17}, u"abc   def", 4},
        {u"abc def", 7, 8, {}, u"abc de", 6},
        {u"abc def", 0, 46, {}, u"bc def", 0},
        {u"abc def", 1, 36, {}, u"abc def", 0},
        {u"abc def", 1, 35, {}, u"abc def", 7},
        {u"abc", 3, 'A', {17}, u"abca", 4},
    };
    for (const Case& c : cases) {
        Set(c.text);
        edit->MoveCaret(false, c.caret);
        Press(c.key, c.held);
        EXPECT_EQ(Text(), c.after) << std::string(c.text.begin(), c.text.end()) << " key " << c.key;
        EXPECT_EQ(edit->GetCaret(), c.caretAfter) << c.key;
    }
    // Enter goes on to the parents; a letter is taken but types nothing.
    Set(u"abc");
    EXPECT_FALSE(edit->OnKeyboardKeyDown(13, edit->GetUiHandle()));
    EXPECT_TRUE(edit->OnKeyboardKeyDown('A', edit->GetUiHandle()));
    EXPECT_EQ(Text(), u"abc");

    // The limit, a forbidden character and the change events of the next frame.
    edit->SetTextLimit(5);
    Set(u"abcde");
    // The text is already at the limit of 5, so the letter is refused and a limit event is raised
    // instead of a change.
    Type('f');
    Frame();
    EXPECT_EQ(Text(), u"abcde");
    EXPECT_EQ(Calls(), "Rec.F_OnEventEditTextLimit " + std::to_string(edit->GetUiHandle()));
    // The limit holds for typing only in this check: text set by code goes in whole, with all 10
    // characters.
    EXPECT_TRUE(edit->SetEditText(u"0123456789", 1));
    EXPECT_EQ(Text(), u"0123456789");
    edit->SetTextLimit(-1);
    edit->ForbiddenChars().Assign(u"x");
    Set(u"ab");
    Type('x');
    Type('c');
    EXPECT_EQ(Text(), u"abc");
    EXPECT_EQ(Calls(), "");  // next frame
    Frame();
    const std::string h = std::to_string(edit->GetUiHandle());
    // The refused x and the accepted c give one event each, in the order they were typed. The x
    // causes no change event.
    EXPECT_EQ(Calls(), "Rec.F_OnEventEditInvalidInput " + h + " x|Rec.F_OnEventEditChange " + h + " 0");
}

TEST_F(EditTest, TypedTextInsertsWholeCharacters) {
    manager->SetKeyboardFocus(edit->GetUiHandle());
    Set(u"ab");
    edit->MoveCaret(false, 1);
    // The caret counts UTF-16 units: from 1, two characters of one unit and one of two units bring
    // it to 5.
    for (int32_t cp : {0xE9, 0x416, 0x1F600}) Type(cp);
    EXPECT_EQ(Text(), u"a\u00E9\u0416\U0001F600b");
    EXPECT_EQ(edit->GetCaret(), 5);
    Press(8);  // the two units of U+1F600 together
    EXPECT_EQ(Text(), u"a\u00E9\u0416b");
    Type(0x1F600);
    // A lone surrogate, a value above the Unicode range and a line feed all leave the text as it
    // is.
    for (int32_t cp : {0xD800, 0x110000, 10}) Type(cp);  // no characters
    EXPECT_EQ(Text(), u"a\u00E9\u0416\U0001F600b");

    // Typing needs both UI control mode and the focus. Each is taken away in turn, and neither z
    // arrives.
    SetControlMode(kControlGame);
    Type('z');
    SetControlMode(kControlUi);
    manager->SetKeyboardFocus(rec->GetUiHandle());
    Type('z');
    EXPECT_EQ(Text(), u"a\u00E9\u0416\U0001F600b");
}

TEST_F(EditTest, MouseAndLayout) {
    const float cw = CharW();
    ASSERT_GT(cw, 0);
    Set(u"abcde fghi");
    const float left = 100 + 5;  // the text area's screen left
    // A double click on the second word.
    MoveTo(left + cw * 7.5f, 110);
    Send(111, 0);
    Send(112, 0);
    // A very short frame keeps the two clicks close enough in time to count as a double click. The
    // pointer is over unit 7, so the word from 6 to 10 is selected.
    Frame(0.01f);
    Send(111, 0);
    Send(112, 0);
    Frame(0.01f);
    EXPECT_EQ(edit->GetSelStart(), 6);
    EXPECT_EQ(edit->GetSelEnd(), 10);
    EXPECT_EQ(edit->GetCaret(), 10);
    // A press on a character's left half, then its right half.
    Frame(1.0f);
    // HitTest takes x from the window's left, so the edge of 5 is added. The result changes at the
    // middle of a character: 2.25 widths give 2 and 2.75 give 3.
    EXPECT_EQ(edit->HitTest(5 + cw * 2.25f, Text()), 2);
    EXPECT_EQ(edit->HitTest(5 + cw * 2.75f, Text()), 3);
    // A drag selects with the mouse captured, freed on release.
    MoveTo(left + cw * 1.2f, 110);
    Send(111, 0);
    EXPECT_EQ(manager->GetMouseCapture(), edit->GetUiHandle());
    // The press at 1.2 widths rounds to 1 and the drag to 4.2 rounds to 4, which gives the
    // selection its ends.
    MoveTo(left + cw * 4.2f, 110);
    EXPECT_EQ(edit->GetSelStart(), 1);
    EXPECT_EQ(edit->GetSelEnd(), 4);
    Send(112, 0);
    EXPECT_EQ(manager->GetMouseCapture(), kUiHandleNone);

    // The cursor layer: height of "A", left at the caret.
    edit->MoveCaret(false, 2);
    const UiRect c = edit->GetLayerRectQuat(1, 0);
    // Half of the cursor's width of 2 is taken off to centre it on the caret, and the result is
    // set on a half pixel. With characters 10 wide, 5 + 20 - 1 gives 24.5.
    EXPECT_FLOAT_EQ(c.x, std::trunc(5 + 2 * cw - 1) + 0.5f);
    EXPECT_GT(c.h, 0);
    // NewEdit does not ask for this flag; the edit box adds it by itself.
    EXPECT_TRUE(edit->GetTextFormatFlags(0, 0) & TF_IGNORE_FORMAT_SYMBOLS);

    // Auto-scroll: 3 past the area's right end moves the text left 13.
    EditWnd* narrow = NewEdit("N", {0, 300, 10 + cw * 4 - 3, 30});
    narrow->SetEditText(u"abcdefghij", 1);
    narrow->MoveCaret(false, 0);
    const float t0 = narrow->GetLayerRectQuat(0, 0).x;
    narrow->MoveCaret(false, 4);
    // The text area is 4 characters less 3 wide, so the caret at 4 lies 3 beyond it. The text
    // moves by those 3 and 10 more.
    EXPECT_NEAR(narrow->GetLayerRectQuat(0, 0).x, t0 - 13, 1e-3);

    // Without auto-scroll typing stops where the area is full.
    EditWnd* fixed = NewEdit("F", {0, 400, 10 + cw * 3.5f, 30}, 0);
    manager->SetKeyboardFocus(fixed->GetUiHandle());
    for (char ch : std::string("abcdef")) GetMessageBus()->Send(BusMessage{115, ch, 0});
    // The area holds three and a half characters, so a fourth would not fit and the rest is
    // dropped.
    EXPECT_EQ(fixed->GetEditText(), u"abc");
}

TEST_F(EditTest, ClipboardAndFocus) {
    manager->SetKeyboardFocus(edit->GetUiHandle());
    Set(u"\u041F\u0440\u0438\u0432\u0435\u0442 abc");
    edit->SetSel(0, 6);
    Press('C', {17});
    // Six letters of two bytes each, so the 6 selected units become 12 bytes.
    EXPECT_EQ(g_clip, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    edit->MoveCaret(false, 10);
    // The paste goes in at the caret, which moves from 10 past the six new letters to 16.
    Press(45, {16});
    EXPECT_EQ(Text(), u"\u041F\u0440\u0438\u0432\u0435\u0442 abc\u041F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(edit->GetCaret(), 16);
    edit->SetSel(7, 10);
    Press('X', {17});
    EXPECT_EQ(g_clip, "abc");
    EXPECT_EQ(Text(), u"\u041F\u0440\u0438\u0432\u0435\u0442 \u041F\u0440\u0438\u0432\u0435\u0442");
    edit->SetSel(0, 1);
    Press(45, {17});
    EXPECT_EQ(g_clip, "\xD0\x9F");
    edit->SetSel(0, -1);
    // A paste replaces the selection; with everything selected, only the pasted letter remains.
    Press('V', {17});
    EXPECT_EQ(Text(), u"\u041F");

    g_clip.clear();
    // g_clipHas is still true from the copies above, so this is a clipboard with empty text, and
    // Paste reports that nothing was inserted.
    EXPECT_FALSE(edit->Paste(0));
    // 3,000 bytes: the first 2,047 or fewer, ending at a whole character.
    edit->SetTextLimit(5000);
    // The two-byte letter fills bytes 2,047 and 2,048 and so straddles the cut. It is dropped
    // whole, leaving 2,046 letters. The limit of 5000 is set high so that it is not what shortens
    // the text.
    g_clip = std::string(2046, 'a') + "\xD0\x96" + std::string(952, 'b');
    Set(u"");
    ASSERT_TRUE(edit->Paste(1));
    EXPECT_EQ(Text(), std::u16string(2046, u'a'));
    // A long selection is copied whole.
    Set(std::u16string(7000, u'q'));
    // The text of 7000 is longer than both the paste cut and the limit, and neither shortens the
    // copy.
    edit->SetSel(0, -1);
    edit->Copy();
    EXPECT_EQ(g_clip.size(), 7000u);

    // The focus selects all, shows the cursor; losing it clears both.
    Set(u"abc");
    manager->SetKeyboardFocus(rec->GetUiHandle());
    EXPECT_EQ(edit->GetSelStart(), -1);
    EXPECT_FALSE(edit->IsLayerVisible(1, 0));
    // Selecting everything on focus is asked for by this style, which is set while the box has no
    // focus so that the next change of focus uses it.
    edit->SetEditStyle(ES_AUTOSCROLL | ES_SELECT_ON_FOCUS);
    manager->SetKeyboardFocus(edit->GetUiHandle());
    EXPECT_EQ(edit->GetSelStart(), 0);
    EXPECT_EQ(edit->GetSelEnd(), 3);
    EXPECT_EQ(edit->GetCaret(), 3);
    EXPECT_TRUE(edit->IsLayerVisible(1, 0));
    // The selection layer shows because the whole text is selected; it is hidden again below, when
    // losing the focus clears the selection.
    EXPECT_TRUE(edit->IsLayerVisible(2, 0));
    manager->SetKeyboardFocus(rec->GetUiHandle());
    EXPECT_EQ(edit->GetSelStart(), -1);
    EXPECT_FALSE(edit->IsLayerVisible(1, 0));
    EXPECT_FALSE(edit->IsLayerVisible(2, 0));
}

}  // namespace
}  // namespace vk2::test
