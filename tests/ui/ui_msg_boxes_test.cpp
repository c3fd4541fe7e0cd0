// Message boxes across SaveUiStates and RestoreUiStates, UI state records
// and global sounds of the manager.
#include "ui_routing_fixture.h"

namespace vk2::test {
namespace {

// Message boxes are built from a prototype window that is found by resource name, and the tests
// follow them through failed creation, a save and restore, and closing by rebuild.
// StartWithPrototype has to run first in each test, because it starts the manager and stores the
// prototype. The last test uses the same start for state records and global sounds.
class UiMsgBoxesTest : public UiRoutingTest {
protected:
    void StartWithPrototype(const char* resourceName) {
        baseScript += "UI.NUM_EVENTS = 32\nUI.states = { volume = 4, music = 2 }\n";
        StartManager();
        ASSERT_TRUE(manager->IsInitialised());
        Wnd* proto = NewWnd("MsgBoxProto", {10, 10, 200, 100});
        proto->SetStyle(0x40);
        const UiResourceHandle res = store->Add(resourceName, kResPrototype);
        store->Resource(res)->object = proto->GetUiHandle();
    }
};

TEST_F(UiMsgBoxesTest, FailuresLeaveNoObject) {
    StartWithPrototype("Other");
    const int32_t before = manager->Objects()->UsedCount();
    EXPECT_EQ(manager->MessageBox(u"c", u"m", 1), kUiHandleNone);  // no "MsgBox"
    Run("UI.msgBoxProto = 'Missing'");
    EXPECT_EQ(manager->MessageBox(u"c", u"m", 1), kUiHandleNone);
    Run("UI.msgBoxProto = 'Other'");
    // The prototype name is valid by now, so this refusal comes from the status variable alone.
    // The same call succeeds at the end, once the value is back at 4.
    cvars::ui_enableStatus.SetInt(0);
    EXPECT_EQ(manager->MessageBox(u"c", u"m", 1), kUiHandleNone);
    cvars::ui_enableStatus.SetInt(4);
    // Purge comes before the count, so that objects already given up by the failed calls are not
    // counted.
    manager->Objects()->Purge();
    EXPECT_EQ(manager->Objects()->UsedCount(), before);
    EXPECT_NE(manager->MessageBox(u"c", u"m", 1), kUiHandleNone);
}

TEST_F(UiMsgBoxesTest, BoxesComeBackAfterARebuild) {
    StartWithPrototype("MsgBox");
    const UiHandle a = manager->MessageBox(u"first", u"one", 1);
    const UiHandle b = manager->MessageBox(u"second", u"two", 2);
    ASSERT_NE(a, kUiHandleNone);
    ASSERT_NE(b, kUiHandleNone);
    auto* box = static_cast<TestMsgBox*>(manager->GetWindow(a));
    EXPECT_EQ(std::string(box->GetName()), "Obj_" + std::to_string(a));
    EXPECT_EQ(std::string(box->GetScriptTableName()), "UI.Obj_" + std::to_string(a));
    EXPECT_TRUE(box->IsOnScreen());
    EXPECT_EQ(box->GetStyle(), 0x40u);  // from the prototype

    // The old handles and the box pointer end here. Restored boxes are looked up through
    // MessageBoxes(), which keeps the order of creation.
    manager->SaveUiStates();
    Frame();
    EXPECT_EQ(manager->MessageBoxes().Count(), 0);
    EXPECT_EQ(manager->GetWindow(a), nullptr);
    manager->RestoreUiStates();
    ASSERT_EQ(manager->MessageBoxes().Count(), 2);
    auto* first = static_cast<TestMsgBox*>(manager->GetWindow(manager->MessageBoxes()[0]));
    auto* second = static_cast<TestMsgBox*>(manager->GetWindow(manager->MessageBoxes()[1]));
    EXPECT_EQ(first->caption, u"first");
    EXPECT_EQ(first->message, u"one");
    EXPECT_EQ(first->style, 1);
    EXPECT_EQ(second->caption, u"second");
    EXPECT_EQ(second->style, 2);
}

TEST_F(UiMsgBoxesTest, StatesAndGlobalSounds) {
    StartWithPrototype("MsgBox");
    UiValue v;
    v.SetFloat(0.5f);
    manager->UiStates().Set(4, v);
    // The base script declares only ids 4 and 2, so the write to 3 is dropped: Get answers with a
    // false value and Find with null.
    manager->UiStates().Set(3, v);
    EXPECT_FLOAT_EQ(manager->UiStates().Get(4).AsFloat(), 0.5f);
    EXPECT_FALSE(manager->UiStates().Get(3).AsBool());
    EXPECT_EQ(manager->UiStates().Find(3), nullptr);

    g_widgetLog.clear();
    manager->PlayGlobalSound("menu", true, false);
    UiSound* s = manager->GetGlobalSound("menu");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->loop);
    EXPECT_FALSE(s->allowInterruptPrevious);
    // Asking for an existing name returns the same object and plays nothing, hence the single log
    // entry.
    EXPECT_EQ(manager->CreateGlobalSound("menu"), s);
    EXPECT_EQ(manager->CreateGlobalSound(""), nullptr);
    EXPECT_EQ(Join(g_widgetLog), "play menu");
}

}  // namespace
}  // namespace vk2::test
