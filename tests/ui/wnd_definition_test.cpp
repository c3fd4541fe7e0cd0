// Windows built from their script definitions and copied from prototypes,
// with their animations and sounds.
#include "ui_routing_fixture.h"

namespace vk2::test {
namespace {

class WndDefinitionTest : public UiRoutingTest {
protected:
    // Loads the definition at a script path and returns its window. A definition can be loaded
    // once only, so each test gives every window a table of its own.
    Wnd* Load(const std::string& path) { return manager->GetWindow(CreateUiObjFromScript(path.c_str())); }
    // Must be called before the load, because the definition picks its props table and scales its
    // rectangles by the screen size it finds then.
    void Screen(int w, int h) {
        cvars::r_width.SetInt(w);
        cvars::r_height.SetInt(h);
    }
};

// Each case fills the whole reference size of its table, so the window must come out as 1024 x 768
// every time. The ratio need not match exactly: 1366 x 768 still uses props_9x16. 1024 x 600 fits
// neither of the two shapes and falls back to props_ with a reference of 1280 x 720.
TEST_F(WndDefinitionTest, AspectTablesAndReferences) {
    StartManager();
    const struct {
        int w, h;
        const char* key;
        int refW, refH;
    } cases[] = {{1280, 720, "props_9x16", 1280, 720},
                 {1366, 768, "props_9x16", 1280, 720},
                 {1280, 1024, "props_4x5", 1280, 1024},
                 {1024, 600, "props_", 1280, 720}};
    int n = 0;
    for (const auto& c : cases) {
        Screen(c.w, c.h);
        const std::string name = "A" + std::to_string(n++);
        // The plain props hold a 1 x 1 rectangle. If the table for the aspect were not applied on
        // top, the size would show it at once.
        ASSERT_TRUE(Run("UI." + name + " = { def = { className = 'Wnd', props = { rect = Quat(0, 0, 1, 1) }, " + c.key +
                        " = { rect = Quat(0, 0, " + std::to_string(c.refW) + ", " + std::to_string(c.refH) + ") } } }"));
        Wnd* w = Load("UI." + name);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->GetRect().w, 1024) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(w->GetRect().h, 768) << c.w << "x" << c.h;
    }
    Screen(1280, 720);
    // rectAbs is taken as it stands, without scaling, so 30 stays 30. A stretched window's rect is
    // measured against 1280 x 960 instead, a factor of 0.8 both ways: 1280 becomes 1024 and 960
    // becomes 768, even on this wide screen.
    ASSERT_TRUE(Run("UI.Abs = { def = { className = 'Wnd', props = { rectAbs = Quat(1, 2, 30, 40) } } }\n"
                    "UI.Str = { def = { className = 'Wnd', stretch = true, props = { rect = Quat(0, 0, 1280, 960) } } }"));
    Wnd* abs = Load("UI.Abs");
    EXPECT_FLOAT_EQ(abs->GetRect().x, 1);
    EXPECT_FLOAT_EQ(abs->GetRect().w, 30);
    Wnd* str = Load("UI.Str");
    EXPECT_FLOAT_EQ(str->GetRect().w, 1024);
    EXPECT_FLOAT_EQ(str->GetRect().h, 768);
    // Loading uses the definition up: def is gone from the table afterwards, while the table
    // itself stays and now has the window in its field w.
    ASSERT_TRUE(Run("n = UI.Abs.def"));
    EXPECT_EQ(GlobalString("n"), "<none>");
    ASSERT_TRUE(Run("same = tostring(UI.Abs.w ~= nil)"));
    EXPECT_EQ(GlobalString("same"), "true");
}

TEST_F(WndDefinitionTest, LayerTablesAndTheirFaults) {
    StartManager();
    // The faults differ in what they leave behind. Mismatch has another layer type at the second
    // place of WA_FOCUSED than of WA_NORMAL and loses all its layers. Overlay names index 1 with
    // only one layer, so the layer stays and just the overlay index is dropped to -1. Empty and
    // Bad, with its negative count, end with no layers.
    ASSERT_TRUE(Run(R"(
UI.Good = { def = { className = 'Wnd', layers = { { layerType = 1 }, { layerType = 8 }, firstOverlayLayer = 1 } } }
UI.Mismatch = { def = { className = 'Wnd', props = { style = 0x2000 }, layers = {
  WA_NORMAL = { { layerType = 1 }, { layerType = 8 } },
  WA_FOCUSED = { { layerType = 1 }, { layerType = 1 } } } } }
UI.Overlay = { def = { className = 'Wnd', layers = { { layerType = 1 }, firstOverlayLayer = 1 } } }
UI.Empty = { def = { className = 'Wnd', layers = { } } }
UI.Bad = { def = { className = 'Wnd', layers = { numLayers = -2, { layerType = 1 } } } }
UI.Self = { def = { className = 'Wnd', children = { 'UI.Self' } } }
)"));
    const struct {
        const char* path;
        int layers;
        int overlay;
        bool ok;
    } cases[] = {{"UI.Good", 2, 1, true},     {"UI.Mismatch", 0, -1, false}, {"UI.Overlay", 1, -1, false},
                 {"UI.Empty", 0, -1, false},  {"UI.Bad", 0, -1, false},      {"UI.Self", 0, -1, true}};
    for (const auto& c : cases) {
        ScriptDict table;
        ASSERT_TRUE(GetScriptTableByPath(c.path, table));
        ScriptDict def;
        table.GetDict(def, "def");
        // The window is made by hand and loaded directly, because a load by path gives back only a
        // handle and not the result of LoadDefinition.
        const UiHandle h = manager->CreateUiObj("Wnd", true, -1);
        Wnd* w = manager->GetWindow(h);
        const bool ok = w->LoadDefinition(table, c.path);
        EXPECT_EQ(w->GetNumLayers(), c.layers) << c.path;
        EXPECT_EQ(w->GetFirstOverlayLayer(), c.overlay) << c.path;
        if (std::string(c.path) != "UI.Self") EXPECT_EQ(ok, c.ok) << c.path;
    }
    // The self-naming child is refused instead of loading without end.
    ScriptDict self;
    GetScriptTableByPath("UI.Self", self);
    // The def field is nil after the load, the same mark of a used definition as with any other
    // window.
    EXPECT_EQ(self.GetFieldType("def"), kScriptNil);
}

TEST_F(WndDefinitionTest, BadEntriesFailTheirStepTheRestLoads) {
    StartManager();
    // Seven entries are bad: the unknown property, the function as style, the sound that is no
    // table, the sound without a name, the child path that does not exist, the child that is a
    // number and the layer that is a string. Good entries stand next to them in each of these
    // tables.
    ASSERT_TRUE(Run(R"(
UI.Rough = { def = { className = 'Wnd',
                     props = { bogus = 1, rectAbs = Quat(5, 6, 70, 80), style = function() end },
                     sounds = { 'loose', { loop = true }, { name = 'ok', loop = true } },
                     children = { 'UI.Missing', 5, 'UI.Fine' },
                     layers = { { layerType = 1 }, 'x' } } }
UI.Fine = { def = { className = 'Wnd', props = { name = 'fine' } } }
)"));
    ScriptDict table;
    ASSERT_TRUE(GetScriptTableByPath("UI.Rough", table));
    Wnd* w = manager->GetWindow(manager->CreateUiObj("Wnd", true, -1));
    // The result is false because at least one step failed, but it does not mean that the window
    // is empty. The rectangle, the sound "ok" and the child "fine" must all be there.
    EXPECT_FALSE(w->LoadDefinition(table, "UI.Rough"));
    EXPECT_FLOAT_EQ(w->GetRect().w, 70);
    ASSERT_EQ(w->Sounds().size(), 1u);
    EXPECT_TRUE(w->GetSound("ok")->loop);
    EXPECT_NE(w->GetChildByName("fine"), nullptr);
    EXPECT_EQ(w->GetNumLayers(), 0);  // index 1 has no layer: the check drops them all
    EXPECT_GE(logCapture.Count(LogLevel::ERROR, "Wnd::"), 8);

    ScriptDict none;
    GetScriptTableByPath("UI.Fine", none);  // its def is used up
    EXPECT_FALSE(w->LoadDefinition(none, "UI.Fine"));
}

// A prototype with style, layers, sounds, animations and a child is copied into two windows whose
// script tables lie at different depths. The copies must take the contents but keep their own
// identity.
TEST_F(WndDefinitionTest, PrototypesAreCopied) {
    StartManager();
    ASSERT_TRUE(Run(R"(
UI.Proto = { def = { className = 'Wnd', props = { style = 0x40, activationOrder = 3, isPrototype = true,
                                                  rect = Quat(0, 0, 128, 96), tooltip = 'tip' },
                     layers = { { layerType = 1, color = 'FF00FF00' } },
                     sounds = { { name = 'click' }, { name = 'hover', loop = true } },
                     children = { 'UI.ProtoOk' } },
             animations = { Zoom = { }, appear = { }, fade = { } } }
UI.ProtoOk = { def = { className = 'Wnd' } }
UI.Menu = { }
UI.Menu.Dlg = { def = { className = 'Wnd' } }
Dlg = { def = { className = 'Wnd' } }
)"));
    Wnd* proto = Load("UI.Proto");
    ASSERT_NE(proto, nullptr);
    // Names are set after the load, since the definitions give none. They matter for the copies:
    // the table of a copied child is called after them.
    proto->SetName("Dlg");
    proto->SetNumUserData(2);
    proto->SetI(1, 9);
    // The child has no name yet, so the empty name finds it.
    Wnd* protoOk = proto->GetChildByName("");
    ASSERT_NE(protoOk, nullptr);
    protoOk->SetName("ok");
    // Links the name "Dlg" to this window as a prototype resource. The question for the kind of
    // prototype goes by resource name, so the entry has to exist before it is asked.
    const UiResourceHandle res = store->Add("Dlg", kResPrototype);
    store->Resource(res)->object = proto->GetUiHandle();

    // A window cannot be copied onto itself, and the attempt is refused before anything changes.
    EXPECT_FALSE(proto->InitFromPrototype(proto));
    for (const char* path : {"UI.Menu.Dlg", "Dlg"}) {
        Wnd* w = Load(path);
        ASSERT_NE(w, nullptr);
        // The name given before the copy must survive it, although the prototype is called "Dlg".
        w->SetName("copy");
        ASSERT_TRUE(w->InitFromPrototype(proto)) << path;
        EXPECT_STREQ(w->GetName(), "copy");
        EXPECT_EQ(w->GetStyle(), 0x40u);
        EXPECT_EQ(w->GetActivationOrder(), 3);
        // The prototype flag is not inherited. Otherwise every copy would count as a prototype
        // itself.
        EXPECT_FALSE(w->IsPrototype());
        EXPECT_EQ(w->GetI(1), 9);
        EXPECT_EQ(w->GetNumLayers(), 1);
        ASSERT_EQ(w->GetNumAnimations(), 3);
        // A Lua table has no fixed order, so the ids come from the sorted names. Capitals sort
        // before small letters, which gives Zoom 0, appear 1 and fade 2.
        EXPECT_STREQ(w->GetAnimationById(0)->GetName(), "Zoom");
        EXPECT_STREQ(w->GetAnimationById(2)->GetName(), "fade");
        EXPECT_NE(w->GetSound("hover"), nullptr);
        Wnd* ok = w->GetChildByName("ok");
        ASSERT_NE(ok, nullptr);
        // The copied child gets a new table next to its parent's, named after parent and child:
        // UI.Menu.Dlg gives UI.Menu.Dlg_ok. A parent in a global table has no table around it, so
        // its child goes below UI.
        const std::string table = std::string(path) == "Dlg" ? "UI.Dlg_ok" : "UI.Menu.Dlg_ok";
        EXPECT_STREQ(ok->GetScriptTableName(), table.c_str());
        // The new table's def points to the prototype's child by handle, so the child is built as
        // a copy of that window in turn.
        ASSERT_TRUE(Run("h = " + table + ".def.hPrototype"));
        EXPECT_EQ(GlobalString("h"), std::to_string(protoOk->GetUiHandle()));
        EXPECT_TRUE(w->IsKindOfPrototype("Dlg"));
        // The comparison of prototype names respects case.
        EXPECT_FALSE(w->IsKindOfPrototype("dlg"));
    }
    // Two prototypes of each other: the chain walk ends at the repeat.
    Wnd* p1 = NewWnd("A");
    Wnd* p2 = NewWnd("B");
    store->Resource(store->Add("A", kResPrototype))->object = p1->GetUiHandle();
    store->Resource(store->Add("B", kResPrototype))->object = p2->GetUiHandle();
    // After both copies each window names the other as its prototype, so following the chain from
    // p1 goes to B, then A, then B again.
    p1->InitFromPrototype(p2);
    p2->InitFromPrototype(p1);
    EXPECT_FALSE(p1->IsKindOfPrototype("zzz"));
    // The match lies two steps away: p1 was copied from B, and B from A. The stop at a repeat must
    // not come before A has been compared.
    EXPECT_TRUE(p1->IsKindOfPrototype("A"));
}

// The first of two playing animations removes the window while the window is still going through
// its list. The loop has to notice this and leave, or it would touch animations that are gone.
TEST_F(WndDefinitionTest, AWindowRemovedInsideItsOwnAnimationUpdate) {
    StartManager();
    ASSERT_TRUE(Run("UI.Gone = { def = { className = 'Wnd' }, animations = { a = { length = 5 }, b = { length = 5 } } }"));
    Wnd* w = Load("UI.Gone");
    ASSERT_NE(w, nullptr);
    const UiHandle h = w->GetUiHandle();
    // Animations start only for a window on screen, so it is shown first.
    manager->ShowWindow(h, false);
    w->StartAnimationByName("a", 0);
    w->StartAnimationByName("b", 0);
    // The callback keeps the handle and not the pointer, so the removal goes through the manager
    // as any script or widget would do it.
    static_cast<TestAnimation*>(w->GetAnimationByName("a"))->onUpdate = [h] { g_uiManager->RemoveUiObj(h); };
    g_widgetLog.clear();
    w->UpdateAnimations(0.1f, 0.1f);
    EXPECT_EQ(Join(g_widgetLog), "a 0.100000");  // b is not touched after the removal
    // Reading from w is still allowed here. Removal empties the window, but the object itself is
    // freed only by the Purge below, after which the handle gives null.
    EXPECT_EQ(w->GetNumAnimations(), 0);
    manager->Objects()->Purge();
    EXPECT_EQ(manager->GetWndByHandle(h), nullptr);
}

// The window's own F_Init runs before the F_PostLoad of its child, so a script may prepare things
// in the parent that the child then relies on.
TEST_F(WndDefinitionTest, PostLoadRunsInitAndTheChildren) {
    StartManager();
    ASSERT_TRUE(Run(R"(
UI.Outer = { def = { className = 'Wnd', children = { 'UI.Inner' } } }
UI.Inner = { def = { className = 'Wnd' } }
)"));
    Wnd* outer = Load("UI.Outer");
    ASSERT_NE(outer, nullptr);
    // The hooks are set after the load and the call list is cleared, so only the calls made by the
    // PostLoad below are compared.
    Hook("Outer", "F_Init");
    Hook("Inner", "F_PostLoad");
    ClearUiCalls();
    EXPECT_TRUE(outer->PostLoad());
    EXPECT_EQ(Calls(), "Outer.F_Init|Inner.F_PostLoad");
}

TEST_F(WndDefinitionTest, AnimationsPlayStopAndCompact) {
    StartManager();
    // Again the ids follow the sorted names. Only "appear" runs on game time, so it takes the
    // second value passed to Update, and the others take the first.
    ASSERT_TRUE(Run(R"(
UI.Anim = { def = { className = 'Wnd', props = { style = 0x200, onHideAnimation = 'fade' } },
            animations = { Zoom = { length = 0.25 }, appear = { length = 1, gameTime = true }, fade = { length = 0.25 } } }
)"));
    Wnd* w = Load("UI.Anim");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetAnimationByName("Zoom")->GetId(), 0);
    EXPECT_EQ(w->GetAnimationByName("appear")->GetId(), 1);
    EXPECT_EQ(w->GetAnimationByName("fade")->GetId(), 2);
    const UiHandle h = w->GetUiHandle();

    w->StartAnimationByName("Zoom", 0);  // not on screen: nothing
    EXPECT_FALSE(w->IsPlayingAnimation());
    manager->ShowWindow(h, false);
    w->StartAnimationByName("Zoom", 0);
    // A second start of a playing animation adds no second entry: Zoom and appear make 2, not 3.
    w->StartAnimationByName("Zoom", 0);
    w->StartAnimationByName("appear", 0);
    EXPECT_EQ(w->GetNumPlayingAnimations(), 2);
    EXPECT_TRUE(manager->Events()->IsSubscribed(h, kUiEventNewFrame));
    g_widgetLog.clear();
    manager->DeliverEvents();
    // Zoom receives 0.25, its whole length, and ends. The other one receives 0.5 of its length of
    // 1 and plays on, which keeps the window subscribed to new frames.
    manager->Update(0.25f, 0.5f);
    EXPECT_EQ(Join(g_widgetLog), "Zoom 0.250000|appear 0.500000");  // game time gets value2
    EXPECT_EQ(w->GetNumPlayingAnimations(), 1);
    EXPECT_TRUE(manager->Events()->IsSubscribed(h, kUiEventNewFrame));

    // Stopping everything from inside the update leaves the list to the end.
    static_cast<TestAnimation*>(w->GetAnimationByName("appear"))->onUpdate = [w] {
        // The call comes while the update is walking the list. Removing entries now would shift
        // the ones still to be visited, so they are only stopped, and the count remains 1 until
        // the walk is over.
        w->StopAllAnimations();
        EXPECT_EQ(w->GetNumPlayingAnimations(), 1);
    };
    manager->Update(0.1f, 0.1f);
    EXPECT_EQ(w->GetNumPlayingAnimations(), 0);
    // With the last animation gone the subscription ends too, so an idle window costs nothing per
    // frame.
    EXPECT_FALSE(manager->Events()->IsSubscribed(h, kUiEventNewFrame));
    // With 0x10 as well the window stays subscribed.
    w->SetStyle(0x200 | 0x10);
    w->StartAnimationByName("Zoom", 0);
    w->StopAllAnimations();
    EXPECT_TRUE(manager->Events()->IsSubscribed(h, kUiEventNewFrame));
    w->SetStyle(0x200);
    static_cast<TestAnimation*>(w->GetAnimationByName("appear"))->onUpdate = nullptr;

    // The hide animation keeps the window in the tree until it ends.
    manager->HideWindow(h, false);
    // HideWindow has returned, yet the window is still on screen: the fade of 0.25 has just
    // started. The update by 0.3 passes its end, and only then is the window taken out of the
    // tree.
    EXPECT_TRUE(w->IsOnScreen());
    EXPECT_TRUE(w->IsPlayingHidingAnimation());
    manager->Update(0.3f, 0.3f);
    EXPECT_FALSE(w->IsOnScreen());
    EXPECT_FALSE(w->IsPlayingHidingAnimation());
}

// A window shown again during its hide animation must give up the hide completely. If the pending
// removal were left behind, the window would vanish later although it had been shown.
TEST_F(WndDefinitionTest, AShowDuringTheHideStopsItAndPlaysTheShow) {
    StartManager();
    ASSERT_TRUE(Run(R"(
UI.Back = { def = { className = 'Wnd', props = { style = 0x200, onHideAnimation = 'fade', onShowAnimation = 'appear' } },
            animations = { appear = { length = 1 }, fade = { length = 0.25 } } }
)"));
    Wnd* w = Load("UI.Back");
    ASSERT_NE(w, nullptr);
    const UiHandle h = w->GetUiHandle();
    manager->ShowWindow(h, false);
    // The first show has already started "appear". Stopping it here makes sure that the check
    // further down sees the start made by the second show.
    w->StopAllAnimations();
    manager->HideWindow(h, false);
    ASSERT_TRUE(w->IsPlayingHidingAnimation());
    manager->ShowWindow(h, false);  // back while the hide still plays
    EXPECT_FALSE(w->IsPlayingHidingAnimation());
    EXPECT_FALSE(w->GetAnimationByName("fade")->IsPlaying());
    EXPECT_TRUE(w->GetAnimationByName("appear")->IsPlaying());
    // The hide's length passes: the window stays.
    manager->Update(0.3f, 0.3f);
    // The 0.3 that passed are more than the 0.25 of the fade, so a removal still waiting would
    // have struck by now. The show animation has a length of 1 and is still under way.
    EXPECT_TRUE(w->IsOnScreen());
    EXPECT_EQ(w->GetParent(), manager->GetWindow(0));
    // A later hide plays and ends as usual.
    w->StopAllAnimations();
    // The hide must work again after it was broken off once, so no trace of the first attempt may
    // block it.
    manager->HideWindow(h, false);
    EXPECT_TRUE(w->IsPlayingHidingAnimation());
    manager->Update(0.3f, 0.3f);
    EXPECT_FALSE(w->IsOnScreen());
}

// A name identifies one sound within a window. Adding it again returns the existing object and not
// a second one, and an empty name is refused with null.
TEST_F(WndDefinitionTest, SoundsAreUniqueByName) {
    StartManager();
    Wnd* w = NewWnd("W");
    UiSound* a = w->AddSound("a");
    EXPECT_EQ(w->AddSound("a"), a);
    w->AddSound("b");
    w->AddSound("c");
    EXPECT_EQ(w->AddSound(""), nullptr);
    w->RemoveSound("a");
    EXPECT_EQ(w->GetSound("a"), nullptr);
    ASSERT_EQ(w->Sounds().size(), 2u);
    // Removal moves the last sound into the free place: a, b, c becomes c, b. The order is not
    // kept, so sounds should be found by name and not by a remembered index.
    EXPECT_STREQ(w->Sounds()[0]->GetName(), "c");
    manager->ShowWindow(w->GetUiHandle(), false);
    g_widgetLog.clear();
    w->PlaySound("c");
    EXPECT_EQ(Join(g_widgetLog), "play c");
    // The request reaches the sound and is logged, but no cue comes to life, so a play call alone
    // does not make the sound count as playing.
    EXPECT_FALSE(w->IsSoundPlaying("c"));  // no cue without the sound system
}

}  // namespace
}  // namespace vk2::test
