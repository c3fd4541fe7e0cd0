/*
 * Makes message boxes from Lua prototypes and checks their size, buttons, keys and the answer they
 * send. SetUp installs a font manager, defines the prototypes and subscribes a window named "Rec",
 * whose hooked script method records answers as "-1 result handle". Box then asks the manager for
 * a box, and a key, press or Close ends it. The answer can pass through both the message bus and
 * the UI events, so tests run FrameWithBus twice before they read Calls. Expected sizes are worked
 * out from Measure with the font that the boxes use.
 */
#include "ui/widgets/controls/msg_box_wnd.h"

#include <memory>

#include "controls_fixture.h"
#include "platform/fonts/font_face.h"
#include "ui/fonts/font_manager.h"
#include "ui/widgets/controls/button_wnd.h"

namespace vk2::test {
namespace {

// The box and button prototypes of the bundled data's shape, on the fixture
// fonts, sizes in 1024 x 768 units: edges 10, gaps 5, 8, 6, min 200 x 100, buttons 80 x 30.
const char kPrototypes[] = R"(
UI = UI or {}
local function button(name, word)
  return { def = { className = 'ButtonWnd',
    props = { name = name, isPrototype = true, style = 0x2040, rectAbs = Quat(0, 0, 80, 30), btnStyle = 7 },
    layers = { { layerType = 1 }, { layerType = 8, text = word } } } }
end
UI.MsgBtnOk = button('MsgBtnOk', 'OK')
UI.MsgBtnYes = button('MsgBtnYes', 'Yes')
UI.MsgBtnNo = button('MsgBtnNo', 'No')
UI.MsgBtnCancel = button('MsgBtnCancel', 'Cancel')
UI.MsgBox = { def = { className = 'MsgBoxWnd',
  props = { name = 'MsgBox', isPrototype = true, style = 0x20, bgLayerIdx = 0, captionLayerIdx = 1, msgLayerIdx = 2,
    edgesAbs = Quat(10, 10, 10, 10), spaceBwCaptionAndMsgAbs = 5, spaceBwMsgAndBtnsAbs = 8, spaceBwBtnsAbs = 6,
    minRectAbs = Quat(0, 0, 200, 100), maxRectAbs = Quat(0, 0, 600, 400),
    okBtnPrototype = 'MsgBtnOk', yesBtnPrototype = 'MsgBtnYes', noBtnPrototype = 'MsgBtnNo',
    cancelBtnPrototype = 'MsgBtnCancel' },
  layers = { { layerType = 1 }, { layerType = 8, formatFlags = 0x111 }, { layerType = 8, formatFlags = 0x111 } } } }
UI.NoText = { def = { className = 'MsgBoxWnd',
  props = { name = 'NoText', isPrototype = true, bgLayerIdx = 0, captionLayerIdx = 0, msgLayerIdx = 2 },
  layers = { { layerType = 1 }, { layerType = 8 }, { layerType = 8 } } } }
UI.NoBg = { def = { className = 'MsgBoxWnd',
  props = { name = 'NoBg', isPrototype = true, bgLayerIdx = 3, captionLayerIdx = 1, msgLayerIdx = 2 },
  layers = { { layerType = 1 }, { layerType = 8 }, { layerType = 8 } } } }
)";

class MsgBoxTest : public ControlsTest {
protected:
    // The order matters: the fonts and their manager come first, then the prototypes, then the
    // font is set on the prototype, and this has to be done before a test makes a box from it.
    void SetUp() override {
        ControlsTest::SetUp();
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
        ASSERT_TRUE(Run(kPrototypes)) << g_scriptServer.GetLastError();
        ASSERT_TRUE(DefineIn("PROTOTYPE",
                             "\"UI.MsgBtnOk\" \"UI.MsgBtnYes\" \"UI.MsgBtnNo\" \"UI.MsgBtnCancel\" \"UI.MsgBox\" "
                             "\"UI.NoText\" \"UI.NoBg\"",
                             "ui\\protos.txt"));
        Wnd* proto = manager->GetWindow(manager->GetPrototypeByName("MsgBox"));
        ASSERT_NE(proto, nullptr);
        // Layers 1 and 2 are the caption and the message. They get the font that Measure uses, so
        // the box's layout and the expected numbers rest on the same metrics.
        ASSERT_TRUE(proto->SetFont(font, 1, 0));
        ASSERT_TRUE(proto->SetFont(font, 2, 0));
        Run("UI.Rec = UI.Rec or {}");
        rec = Make("Wnd", "Rec", {0, 0, 1, 1});
        manager->Events()->Subscribe(rec->GetUiHandle(), kUiEventMsgBoxRet);
        Hook("Rec", "F_OnEventMsgBoxRet");
    }
    void TearDown() override {
        // The earlier manager is put back before this one is freed, or the global pointer would be
        // left pointing at a destroyed object.
        SetFontManager(m_saved);
        fonts.reset();
        plat::UseFontDirectory(nullptr);
        ControlsTest::TearDown();
    }
    UiMsgBoxWnd* Box(const char16_t* caption, const char16_t* message, int32_t style) {
        const UiHandle h = manager->MessageBox(caption, message, style);
        // The cast gives null for a window that is missing or of another class, so callers can
        // test for a box with a plain null check.
        return dynamic_cast<UiMsgBoxWnd*>(manager->GetWindow(h));
    }
    Wnd* Button(UiMsgBoxWnd* box, int32_t i) { return manager->GetWindow(box->GetButton(i)); }
    TextRect Measure(const char16_t* text, float w, float h) {
        TextRect out;
        const TextRect area{0, 0, w, h};
        // 0x111 is the format of the caption and message layers in the MsgBox prototype. With
        // other flags the measured size could differ from that of the box.
        fonts->MeasureText(text, font, area, 0x111, &area, kDefaultSpacing, kDefaultSpacing, kDefaultSpacing, &out);
        return out;
    }
    // Sends the press without the release, as a box closes on the press. A caller that goes on to
    // use the mouse has to send the release itself.
    void ClickAt(Wnd* w) {
        const UiPoint p = w->AbsolutePosition();
        MoveTo(p.x + 5, p.y + 5);
        Send(111, 0);
    }
    void FrameWithBus() {
        GetMessageBus()->DispatchQueued();
        Frame();
    }

    std::unique_ptr<FontManager> fonts;
    FontManager* m_saved = nullptr;
    int font = -1;
    Wnd* rec = nullptr;
};

// A failure is reported at the lines in here, not at the caller's, so look at the values to tell
// which rectangle was wrong.
void ExpectRect(const UiRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.w, w);
    EXPECT_FLOAT_EQ(r.h, h);
}

TEST_F(MsgBoxTest, LayoutByTextsAndButtons) {
    UiMsgBoxWnd* box = Box(u"", u"", 0);
    ASSERT_NE(box, nullptr);
    // Style 0 is completed to 1 | 8: the OK button, and the first button as default.
    EXPECT_EQ(box->GetMsgBoxStyle(), 9);
    ASSERT_NE(box->GetChildByName("MsgBtn_0"), nullptr);
    EXPECT_EQ(box->GetChildByName("MsgBtn_1"), nullptr);
    // The box's own name is part of the button's table name, so buttons of boxes with different
    // names don't share a table.
    EXPECT_EQ(box->GetChildByName("MsgBtn_0")->GetScriptTableName(),
              "UI." + std::string(box->GetName()) + "_MsgBtn_0");
    // Empty texts leave the minimum of 200 x 100, centred on the screen: (1024 - 200) / 2 = 412
    // and (768 - 100) / 2 = 334. The button sits at (200 - 80) / 2 = 60 and, above the lower edge,
    // at 100 - 10 - 30 = 60.
    ExpectRect(box->GetRect(), 412, 334, 200, 100);
    ExpectRect(Button(box, 0)->GetRect(), 60, 60, 80, 30);
    ExpectRect(box->GetLayerRectQuat(0, 0), 0, 0, 200, 100);
    // Of several button sets the lowest bit wins, and the same goes for the default bits: 6 keeps
    // 2 and gains the default 8, while 0x31 keeps 1 and 0x10 and drops 0x20.
    EXPECT_EQ(UiMsgBoxWnd::NormalizeMsgBoxStyle(6), 10);
    EXPECT_EQ(UiMsgBoxWnd::NormalizeMsgBoxStyle(0x31), 0x11);

    const char16_t* caption = u"A caption";
    const char16_t* message = u"A message a good deal longer than the caption is";
    UiMsgBoxWnd* yn = Box(caption, message, 2);
    ASSERT_NE(yn, nullptr);
    // The message is measured first, in the largest box less its edges (600 - 20 = 580 wide) and
    // less the button row and the gap above it. The caption gets the height that is then left,
    // less the gap of 5.
    const TextRect m = Measure(message, 580, 400 - 20 - 30 - 8);
    const TextRect c = Measure(caption, 580, 400 - 20 - 30 - 8 - 5 - m.h);
    // 166 is the button row, 80 + 6 + 80. The widest of the caption, the message and this row sets
    // the width, but not below 200.
    const float width = std::max(200.0f, 20 + std::max({c.w, m.w, 166.0f}));
    // 63 is what the height needs besides the texts: edges 20, gaps 5 and 8, buttons 30.
    const float height = std::max(100.0f, c.h + m.h + 63);
    ExpectRect(yn->GetRect(), (1024 - width) / 2, (768 - height) / 2, width, height);
    ExpectRect(yn->GetLayerRectQuat(1, 0), (width - c.w) / 2, 10, c.w, c.h);
    ExpectRect(yn->GetLayerRectQuat(2, 0), (width - m.w) / 2, 10 + c.h + 5, m.w, m.h);
    EXPECT_EQ(Button(yn, 0), nullptr);
    // The row's centre lies 25 above the box's bottom, the edge of 10 plus half a button, and half
    // the height of 30 is taken off again. The next button follows 80 + 6 = 86 further on.
    ExpectRect(Button(yn, 1)->GetRect(), (width - 166) / 2, height - 25 - 15, 80, 30);
    ExpectRect(Button(yn, 2)->GetRect(), (width - 166) / 2 + 86, height - 25 - 15, 80, 30);
    EXPECT_EQ(std::u16string(yn->GetCaptionText()), caption);

    // A later style changes neither buttons nor layout.
    yn->SetMsgBoxStyle(4);
    EXPECT_EQ(yn->GetMsgBoxStyle(), 12);
    // Style 4 would have brought a button 3 if it had been given when the box was made.
    EXPECT_EQ(Button(yn, 3), nullptr);
    EXPECT_FLOAT_EQ(yn->GetRect().w, width);

    // OK, then YES/NO, then OK: the removed OK button is made again.
    box->Setup(u"", u"", 2);
    EXPECT_EQ(Button(box, 0), nullptr);
    ASSERT_NE(Button(box, 1), nullptr);
    // Called with no frame since the last Setup, so the OK button removed there may still be
    // waiting to be destroyed when its successor is made under the same name.
    box->Setup(u"", u"", 1);
    Frame();
    ASSERT_NE(Button(box, 0), nullptr);
    EXPECT_EQ(Button(box, 1), nullptr);
    EXPECT_EQ(box->GetChildByName("MsgBtn_1"), nullptr);

    // Without button prototypes: texts, gaps and edges alone.
    Wnd* proto = manager->GetWindow(manager->GetPrototypeByName("MsgBox"));
    UiValue empty;
    empty.SetString("");
    // Properties 22 to 25 name the four button prototypes. They are cleared on the box's
    // prototype, so the next box is made without buttons and still keeps the minimum size.
    for (int id = 22; id <= 25; ++id) proto->SetProperty(id, empty, {});
    UiMsgBoxWnd* bare = Box(u"", u"", 0);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetFirstChild(), nullptr);
    ExpectRect(bare->GetRect(), 412, 334, 200, 100);
}

TEST_F(MsgBoxTest, KeysClicksAndTheAnswer) {
    struct {
        int32_t style, result;
    } escapes[] = {{0, 0}, {2, 2}, {4, 3}};
    for (const auto& e : escapes) {
        UiMsgBoxWnd* box = Box(u"Q", u"M", e.style);
        ASSERT_NE(box, nullptr);
        const UiHandle h = box->GetUiHandle();
        manager->SetKeyboardFocus(h);
        Key(27, true);
        Key(27, false);
        FrameWithBus();
        FrameWithBus();
        // The text is compared as a whole, so a second answer from the same box would fail as
        // well. The handle tells the receiver which box was answered.
        EXPECT_EQ(Calls(), "Rec.F_OnEventMsgBoxRet -1 " + std::to_string(e.result) + " " + std::to_string(h))
            << e.style;
        EXPECT_EQ(manager->GetWindow(h), nullptr);
    }

    // A press on YES closes at once with 1; the buttons go with the box.
    UiMsgBoxWnd* box = Box(u"Q", u"M", 2);
    const UiHandle h = box->GetUiHandle();
    const UiHandle yes = box->GetButton(1);
    ClickAt(Button(box, 1));
    // Checked before a frame runs: the box's handle stops resolving during the press itself, while
    // its button is looked up after the frames.
    EXPECT_EQ(manager->GetWindow(h), nullptr);
    FrameWithBus();
    FrameWithBus();
    EXPECT_EQ(manager->GetWindow(yes), nullptr);
    EXPECT_EQ(Calls(), "Rec.F_OnEventMsgBoxRet -1 1 " + std::to_string(h));
    // The release that ClickAt left out, so the next box doesn't begin with the button held.
    Send(112, 0);

    // The focus goes to the default button (NO), where Enter closes with 2.
    for (int key : {13, 32}) {
        // 0x10 makes the second button the default, which is NO in a YES/NO box. The focus given
        // to the box moves on to that button.
        box = Box(u"Q", u"M", 2 | 0x10);
        const UiHandle b = box->GetUiHandle();
        manager->SetKeyboardFocus(b);
        EXPECT_EQ(manager->FocusWnd(), box->GetButton(2));
        Key(key, true);
        FrameWithBus();
        FrameWithBus();
        EXPECT_EQ(Calls(), "Rec.F_OnEventMsgBoxRet -1 2 " + std::to_string(b)) << key;
        // Released after the check, so the key isn't still down in the next round.
        Key(key, false);
    }

    // Enter on a child that is no button, then the joystick keys.
    box = Box(u"Q", u"M", 4);
    Wnd* other = Make("Wnd", "Other", {0, 0, 5, 5}, box);
    other->SetActivationOrder(5);
    manager->SetKeyboardFocus(other->GetUiHandle());
    // The focus must really be on this child. Had it moved on to the default button, the Enter
    // below would answer the box and the test would say nothing about other children.
    ASSERT_EQ(manager->FocusWnd(), other->GetUiHandle());
    Key(13, true);
    Key(13, false);
    FrameWithBus();
    EXPECT_EQ(Calls(), "");
    EXPECT_NE(manager->GetWindow(box->GetUiHandle()), nullptr);
    UiHandle b = box->GetUiHandle();
    // 244 answers like Escape, with 3 for CANCEL, although the handle passed is not one of the
    // box's buttons.
    box->OnJoystickKeyDown(244, other->GetUiHandle(), 0);
    FrameWithBus();
    FrameWithBus();
    EXPECT_EQ(Calls(), "Rec.F_OnEventMsgBoxRet -1 3 " + std::to_string(b));
    box = Box(u"Q", u"M", 4);
    b = box->GetUiHandle();
    // 243 answers for the button whose handle is passed. The default in this box is the first
    // button, YES, so the 2 comes from the handle.
    box->OnJoystickKeyDown(243, box->GetButton(2), 0);
    FrameWithBus();
    FrameWithBus();
    EXPECT_EQ(Calls(), "Rec.F_OnEventMsgBoxRet -1 2 " + std::to_string(b));
}

TEST_F(MsgBoxTest, AFullBusStillAnswersAndBrokenPrototypesMakeNoBox) {
    UiMsgBoxWnd* box = Box(u"Q", u"M", 0);
    const UiHandle h = box->GetUiHandle();
    // Post returns false once the queue is full, so the loop fills it with filler messages and
    // needs no body. Close then finds no room on the bus, and the answer still has to arrive,
    // once.
    while (GetMessageBus()->Post(BusMessage{200, 0, 0})) {
    }
    box->Close(0);
    GetMessageBus()->DispatchQueued();
    Frame();
    Frame();
    EXPECT_EQ(Calls(), "Rec.F_OnEventMsgBoxRet -1 0 " + std::to_string(h));

    // Counted after the frames above, when the first box is gone, so a difference later comes from
    // the failed boxes.
    const int before = manager->Objects()->UsedCount();
    // NoText gives layer 0, which is not a text layer, as its caption, and NoBg names background
    // layer 3 where the layers are 0 to 2.
    for (const char* proto : {"NoText", "NoBg"}) {
        ASSERT_TRUE(Run(std::string("UI.msgBoxProto = '") + proto + "'"));
        EXPECT_EQ(manager->MessageBox(u"Q", u"M", 0), -1) << proto;
        Frame();
        // The count must be the same again after one frame, so a box given up halfway leaves no
        // objects behind.
        EXPECT_EQ(manager->Objects()->UsedCount(), before) << proto;
    }
}

}  // namespace
}  // namespace vk2::test
