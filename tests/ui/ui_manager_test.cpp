// The UI manager: initialisation from the base script, the ui_enableStatus
// gate, the per-frame order, level data, object services, device reset and
// shutdown.
#include "core/registry/global_objects.h"
#include "ui/manager/ui_script_tables.h"
#include "ui_manager_fixture.h"

namespace vk2::test {
namespace {

// Follows a default start from the script's numbers to the final UI:Init. The script asks for 10
// events and 1 reserved id, both below the manager's minimum of 32 and 2.
TEST_F(UiManagerTest, InitBuildsTheRootFromTheBaseScript) {
    StartManager();
    EXPECT_EQ(manager->Events()->NumEvents(), 32);  // 10 raised
    EXPECT_EQ(manager->Objects()->ReservedCount(), 2);  // 1 raised
    Wnd* root = Root();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Root");
    const UiRect r = root->GetRect();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 1024);
    EXPECT_EQ(r.h, 768);
    EXPECT_EQ(root->GetStyle(), 37u);
    // Publishing the window as a global lets Lua compare it with UI.Root.w. The result goes
    // through tostring because the test reads it back as a string.
    SetGlobalObject("__root", root);
    ASSERT_TRUE(Run("__class = UI.Root.def.className; __same = tostring(UI.Root.w == __root)"));
    EXPECT_EQ(GlobalString("__class"), "Wnd");
    EXPECT_EQ(GlobalString("__same"), "true");
    EXPECT_EQ(GetGlobalObject("UiManager"), static_cast<void*>(manager));
    EXPECT_EQ(GetGlobalObject("UiDrawer"), static_cast<void*>(manager->Drawer()));
    // The lists, the base group and the drawing material, then UI:Init last.
    EXPECT_EQ(Log().rfind("list UI\\SysUiResources.txt|list UI\\UiResources.txt|load BASE|drawer create", 0), 0u)
        << Log();
    EXPECT_EQ(UiCalls(), "Init");
    EXPECT_TRUE(manager->IsInitialised());

    // A second Init runs nothing.
    log->clear();
    // The null registry and store do no harm because an initialised manager returns true before it
    // uses them.
    EXPECT_TRUE(manager->Init(-1, -1, nullptr, nullptr));
    EXPECT_EQ(UiCalls(), "Init");
    EXPECT_EQ(Log(), "");
}

TEST_F(UiManagerTest, InitRegistersTheWindowClassWhenNobodyDid) {
    // Drops the classes that SetUp registered. Only the base object and the receiver are put back,
    // so the window class has a negative index until Init registers it.
    ResetClassRegistry();
    RegisterClassInfo(UiObj::s_classInfo);
    RegisterClassInfo(TestReceiver::s_classInfo);
    ASSERT_LT(Wnd::s_classInfo.classIndex, 0);
    StartManager();
    EXPECT_GE(Wnd::s_classInfo.classIndex, 0);
    EXPECT_NE(Root(), nullptr);
}

TEST_F(UiManagerTest, AFailingListFailsInitButBuildsTheRest) {
    // Set before the start, because StartManager copies it into the store before Init loads the
    // lists.
    failLists = {"UI\\UiResources.txt"};
    // The failure is remembered in the result, but Init goes on to the root and the script.
    EXPECT_FALSE(StartManager());
    EXPECT_EQ(logCapture.Count(LogLevel::ERROR,
                               "UiManager::LoadResourceList(): errors while loading resource list from file "
                               "\"UI\\UiResources.txt\""),
              1);
    EXPECT_NE(Root(), nullptr);
    EXPECT_EQ(UiCalls(), "Init");
    EXPECT_FALSE(manager->LoadResourceList(""));
    EXPECT_EQ(logCapture.Count(LogLevel::ERROR, "UiManager::LoadResourceList(): empty file name"), 1);
}

TEST_F(UiManagerTest, WithoutAStoreEveryListIsRefusedWithAWarning) {
    // StartManager then passes a null store to Init.
    noStore = true;
    EXPECT_FALSE(StartManager());
    EXPECT_EQ(logCapture.Count(LogLevel::WARNING,
                               "UiManager::LoadResourceList(): no resource manager for \"UI\\SysUiResources.txt\""),
              1);
    EXPECT_EQ(logCapture.Count(LogLevel::WARNING, "no resource manager for \"UI\\UiResources.txt\""), 1);
    // A missing store is reported once for each list as a warning, so the error of a list that was
    // tried and failed must not appear.
    EXPECT_EQ(logCapture.Count(LogLevel::ERROR, "LoadResourceList"), 0);
    // The rest is built and the script's Init still runs.
    EXPECT_NE(Root(), nullptr);
    EXPECT_EQ(UiCalls(), "Init");
}

TEST_F(UiManagerTest, StatesThatAreNoTableFailInitButBuildTheRest) {
    // Appended to the text before StartManager writes it to disk; it runs after the base script
    // has made the UI table.
    baseScript += "UI.states = 5\n";
    EXPECT_FALSE(StartManager());
    EXPECT_EQ(logCapture.Count(LogLevel::ERROR, "UiManager::Init(): UI.states is not a table"), 1);
    EXPECT_NE(Root(), nullptr);
    EXPECT_EQ(UiCalls(), "Init");
    // The false result reports the bad table, yet the manager counts as initialised and a second
    // Init would do nothing.
    EXPECT_TRUE(manager->IsInitialised());
}

TEST_F(UiManagerTest, ReservedIdsAreCutTo1024) {
    // An explicit number takes the place of the script's; the -1 leaves the number of events to
    // the script.
    StartManager(5000, -1);
    EXPECT_EQ(manager->Objects()->ReservedCount(), 1024);
    EXPECT_EQ(logCapture.Count(LogLevel::ERROR, "5000 reserved object ids"), 1);
}

// Sets up one waiting event and one waiting removal with the UI on, then turns it off and checks
// that neither moves and nothing is drawn.
TEST_F(UiManagerTest, TheGateAtZero) {
    StartManager();
    TestReceiver* r = NewReceiver({20});
    Wnd* offScreen = NewWnd("off");
    Wnd* child = NewWnd("child");
    Wnd* shown = NewWnd("shown");
    manager->SendUiEvent(20, -1, -1, kDeliverNextFrame);  // queued while open
    // The removal waits in the pending list for the next Update, which gives the count of 1 below.
    manager->RemoveUiObj(shown->GetUiHandle());
    cvars::ui_enableStatus.SetInt(0);

    // Sent with the gate closed, this event is dropped and not kept for later: the queue below
    // still holds just the one from before.
    manager->SendUiEvent(20, -1, -1, kDeliverImmediate);
    manager->DeliverEvents();
    manager->Update(0.1f, 0.1f);
    EXPECT_TRUE(r->received.empty());
    EXPECT_EQ(manager->Events()->NextFrameCount(), 1);  // nothing swapped
    EXPECT_EQ(manager->Objects()->PendingCount(), 1);   // nothing purged
    const uint32_t before = rend::RecordingCommandCount();
    manager->Render(0.1f);
    EXPECT_EQ(rend::RecordingCommandCount(), before);
    EXPECT_FALSE(manager->NeedInput());
    // At 0 a window cannot be added to the root, but one off-screen window can still be added to
    // another.
    EXPECT_FALSE(Root()->AddChild(offScreen, true, true));
    EXPECT_TRUE(offScreen->AddChild(child, false, true));
    EXPECT_EQ(UiCalls(), "Init");
}

// Level 1 delivers events and updates the objects without calling the script; level 2 adds event 5
// and UI:Update, but still draws nothing.
TEST_F(UiManagerTest, LevelsOneAndTwo) {
    StartManager();
    TestReceiver* r = NewReceiver({5, 20});
    cvars::ui_enableStatus.SetInt(1);
    manager->SendUiEvent(20, -1, -1, kDeliverNextFrame);
    manager->DeliverEvents();
    manager->Update(0.1f, 0.2f);
    // The receiver also listens to 5, so a single event with id 20 shows that the update event is
    // not sent at this level.
    ASSERT_EQ(r->received.size(), 1u);
    EXPECT_EQ(r->received[0].id, 20);
    EXPECT_EQ(UiCalls(), "Init");

    r->received.clear();
    UiValue dt;
    // value2 is read while the event is being delivered and copied out for the checks below.
    r->onEvent = [&](const UiEvent& e) {
        if (e.id == 5) dt = e.value2;
    };
    cvars::ui_enableStatus.SetInt(2);
    const uint32_t before = rend::RecordingCommandCount();
    // The limit applies to the first step only: 1.5 becomes 0, while 0.25 passes unchanged to the
    // script and into event 5.
    manager->Update(1.5f, 0.25f);  // a step above a second counts as 0
    manager->Render(0.0f);
    ASSERT_EQ(r->received.size(), 1u);
    EXPECT_EQ(r->received[0].id, 5);
    EXPECT_EQ(r->received[0].sender, -1);
    EXPECT_EQ(dt.Type(), kUiFloat);
    EXPECT_FLOAT_EQ(dt.AsFloat(), 0.25f);
    EXPECT_EQ(UiCalls(), "Init|Update 0 0.25");
    EXPECT_EQ(rend::RecordingCommandCount(), before);
}

TEST_F(UiManagerTest, NeedInputAsksTheScriptAtLevelThree) {
    StartManager();
    // Without a function the answer is no. With one, only an explicit false means no, so a
    // function that returns nil asks for input. The order matters: the last script stays in place
    // for the check at level 2.
    struct {
        const char* script;
        bool expected;
    } cases[] = {
        {"UI.NeedInput = nil", false},
        {"function UI:NeedInput() return nil end", true},
        {"function UI:NeedInput() return false end", false},
        {"function UI:NeedInput() return true end", true},
    };
    cvars::ui_enableStatus.SetInt(3);
    for (const auto& c : cases) {
        ASSERT_TRUE(Run(c.script));
        EXPECT_EQ(manager->NeedInput(), c.expected) << c.script;
    }
    cvars::ui_enableStatus.SetInt(2);
    // The script would still say true here, so the level alone makes this false.
    EXPECT_FALSE(manager->NeedInput());
}

TEST_F(UiManagerTest, LevelDataLoadsTheFirstLevelGroupOnce) {
    StartManager();
    // Makes the first attempt fail, to show that a failed group stays pending.
    store->failingGroups = {"FIRST_LEVEL"};
    log->clear();
    // The main menu does not count as the first level, so its path leaves the group unloaded and
    // pending.
    manager->LoadDataForLevel("Levels/MainMenu/MainMenu.lvl");
    EXPECT_EQ(Log(), "");
    manager->LoadDataForLevel("Levels\\Chess\\Board.lvl");  // fails: tried again
    EXPECT_TRUE(manager->FirstLevelPending());
    store->failingGroups.clear();
    manager->LoadDataForLevel("Levels\\Chess\\Board.lvl");
    manager->LoadDataForLevel("Levels\\Other.lvl");
    // The two lines are the failed attempt and the good one; Other.lvl comes after the success and
    // adds none.
    EXPECT_EQ(Log(), "load FIRST_LEVEL|load FIRST_LEVEL");
    EXPECT_FALSE(manager->FirstLevelPending());
    // The script is told of each call, including the menu and the level whose group failed.
    EXPECT_EQ(UiCalls(),
              "Init|Level Levels/MainMenu/MainMenu.lvl|Level Levels\\Chess\\Board.lvl|"
              "Level Levels\\Chess\\Board.lvl|Level Levels\\Other.lvl");
}

TEST_F(UiManagerTest, ObjectServices) {
    StartManager();
    TestReceiver* events = NewReceiver({6, 7});
    const UiHandle h = manager->CreateUiObj("Wnd", true, -1);
    Wnd* w = manager->GetWindow(h);
    ASSERT_NE(w, nullptr);
    // The test subscribed to nothing for this window: creating it already did, for the two events
    // that a reload sends around its work.
    EXPECT_TRUE(manager->Events()->IsSubscribed(h, 10));
    EXPECT_TRUE(manager->Events()->IsSubscribed(h, 11));
    EXPECT_EQ(manager->CreateUiObj("NoSuchClass", true, -1), -1);

    // Called with a colon, so `self` is UI.win and the count can be read from there once the
    // window has inherited the table.
    ASSERT_TRUE(Run("UI.win = { calls = 0 } function UI.win:F_OnAfterShowOnScreen() self.calls = self.calls + 1 end"));
    ASSERT_TRUE(w->SetupWndInheritance("UI.win"));
    EXPECT_TRUE(manager->ShowWindow(h, false));
    EXPECT_EQ(w->GetParent(), Root());
    EXPECT_TRUE(manager->IsWindowOnScreen(h));
    ASSERT_TRUE(Run("__n = tostring(UI.win.calls)"));
    EXPECT_EQ(GlobalString("__n"), "1");
    // Showing sends event 6 with the window's handle, and removing it sends event 7 further down.
    ASSERT_EQ(events->received.size(), 1u);
    EXPECT_EQ(events->received[0].id, 6);
    EXPECT_EQ(events->received[0].a, h);

    // Removal has two stages: the window is closed, unlinked and unsubscribed at once, but its
    // memory stays until the next Update, so `w` still points at an object until then.
    EXPECT_TRUE(manager->RemoveUiObj(h));
    ASSERT_EQ(events->received.size(), 2u);
    EXPECT_EQ(events->received[1].id, 7);
    EXPECT_EQ(Root()->GetFirstChild(), nullptr);
    EXPECT_FALSE(manager->Events()->IsSubscribed(h, 10));
    EXPECT_EQ(manager->GetWndByHandle(h), nullptr);     // shut down now
    EXPECT_NE(manager->Objects()->Get(h), nullptr);      // freed at the next Update
    manager->Update(0.0f, 0.0f);
    EXPECT_EQ(manager->Objects()->Get(h), nullptr);
    EXPECT_TRUE(manager->HideWindow(NewWnd("x")->GetUiHandle(), false));  // not on screen
}

// With the UI at 0 the removed window cannot leave its parent, so the later purge has to unlink it
// from the root and take its child along.
TEST_F(UiManagerTest, DestroyingAShownWindowWhileTheUiIsOff) {
    StartManager();
    Wnd* w = NewWnd("w");
    Wnd* child = NewWnd("c");
    ASSERT_TRUE(w->AddChild(child, false, true));
    ASSERT_TRUE(manager->ShowWindow(w->GetUiHandle(), false));
    cvars::ui_enableStatus.SetInt(0);
    // The handles are read now because both pointers are dead after the Update below.
    const UiHandle h = w->GetUiHandle(), ch = child->GetUiHandle();
    manager->RemoveUiObj(h);
    EXPECT_EQ(Root()->GetFirstChild(), w);  // the gate keeps it for now
    // Level 1 is enough for the purge to run.
    cvars::ui_enableStatus.SetInt(1);
    manager->Update(0.0f, 0.0f);
    EXPECT_EQ(manager->Objects()->Get(h), nullptr);
    EXPECT_EQ(Root()->GetFirstChild(), nullptr);
    EXPECT_EQ(manager->Objects()->Get(ch), nullptr);  // its child went with it
}

TEST_F(UiManagerTest, ResetWithANewAspectReloadsTheObjects) {
    StartManager();
    log->clear();
    // 720 / 1280 is 0.5625 where 768 / 1024 was 0.75, so the windows no longer fit and the reset
    // becomes a reload.
    cvars::r_width.SetInt(1280);
    cvars::r_height.SetInt(720);
    manager->OnResetDevice();
    // 0x46C contains the 0x68 of an object reload and adds bits 2 and 10.
    EXPECT_EQ(Log(), "drawer mapping|reload 0x46C '' ''") << Log();
    EXPECT_FLOAT_EQ(manager->Aspect(), 0.5625f);
}

// The aspect stays the same, so nothing is reloaded: windows on screen are reset at once, while
// one that is not shown is only marked.
TEST_F(UiManagerTest, ResetWithTheSameAspectResetsEveryWindow) {
    StartManager();
    Wnd* scripted = NewWnd("scripted");
    Wnd* shown = NewWnd("shown");
    Wnd* hidden = NewWnd("hidden");
    auto* layer = static_cast<TestTextureLayer*>(shown->CreateLayer(kLayerTexture, 0, 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(Run("UI.s = { n = 0 } function UI.s:F_OnResetDevice() self.n = self.n + 1 end"));
    ASSERT_TRUE(scripted->SetupWndInheritance("UI.s"));
    ASSERT_TRUE(manager->ShowWindow(scripted->GetUiHandle(), false));
    ASSERT_TRUE(manager->ShowWindow(shown->GetUiHandle(), false));  // the first show resets once
    EXPECT_EQ(layer->resets, 1);
    EXPECT_FALSE(shown->NeedsDeviceReset());
    hidden->OnResetDevice();
    log->clear();

    manager->OnResetDevice();
    EXPECT_EQ(Log(), "drawer mapping");
    EXPECT_EQ(layer->resets, 2);
    // Still marked, since it was never shown; `shown` lost its mark through its first show.
    EXPECT_TRUE(hidden->NeedsDeviceReset());
    ASSERT_TRUE(Run("__n = tostring(UI.s.n)"));
    // UI.s.n would be 1 if the manager's reset did not reach the script of a shown window.
    EXPECT_EQ(GlobalString("__n"), "2");  // its first show and this reset
}

// The order is UI:Shutdown first, with the windows still there, and then F_Shutdown of each window
// that has one.
TEST_F(UiManagerTest, ShutdownRunsTheScriptFirstAndFreesEverything) {
    StartManager();
    ASSERT_TRUE(Run("UI.w = {} function UI.w:F_Shutdown() table.insert(UI.calls, 'F_Shutdown') end"));
    Wnd* w = NewWnd("w");
    ASSERT_TRUE(w->SetupWndInheritance("UI.w"));
    ASSERT_TRUE(manager->ShowWindow(w->GetUiHandle(), false));
    // The counter is static and runs on across tests, so the difference is checked and not the
    // value.
    const int destroyedBefore = TestReceiver::s_destroyed;
    NewReceiver({});
    manager->Shutdown();
    // The Lua state belongs to the fixture and outlives Shutdown, so the calls can still be read;
    // the log likewise survives the store.
    EXPECT_EQ(UiCalls(), "Init|Shutdown|F_Shutdown");
    EXPECT_EQ(TestReceiver::s_destroyed, destroyedBefore + 1);
    EXPECT_EQ(manager->Objects(), nullptr);
    EXPECT_EQ(manager->Events(), nullptr);
    EXPECT_EQ(GetGlobalObject("UiManager"), nullptr);
    EXPECT_EQ(GetGlobalObject("UiDrawer"), nullptr);
    EXPECT_FALSE(manager->IsInitialised());
    EXPECT_NE(Log().find("store shutdown"), std::string::npos);
}

TEST_F(UiManagerTest, RenderRecordsTheBlendModeAroundTheTree) {
    StartManager();
    Wnd* w = NewWnd("w", {10, 10, 50, 50});
    ASSERT_NE(w->CreateLayer(kLayerTexture, 0, 0), nullptr);
    ASSERT_TRUE(w->SetLayerRect({0, 0, 50, 50}, 0, 0));
    ASSERT_TRUE(manager->ShowWindow(w->GetUiHandle(), false));
    g_pixelLayers = true;
    // Commands recorded before Render are skipped by their count, so the indices below start at
    // the first one of this frame.
    const uint32_t first = rend::RecordingCommandCount();
    log->clear();
    manager->Render(0.0f);
    const rend::RenderCommand* c = rend::RecordingCommands() + first;
    // The root has no drawing of its own here: the window's layer gives the two commands between
    // push and pop. The assertion also guards the four reads that follow.
    ASSERT_EQ(rend::RecordingCommandCount() - first, 4u);
    EXPECT_EQ(c[0].opcode, rend::kOpPushState);
    EXPECT_EQ(c[1].opcode, rend::kOpSetViewport);  // the window's layer
    EXPECT_EQ(c[2].opcode, rend::kOpClear);
    EXPECT_EQ(c[3].opcode, rend::kOpPopState);
    EXPECT_EQ(Log(), "drawer end");
}

}  // namespace
}  // namespace vk2::test
