/*
 * Checks window animations that are defined in script tables and played by hand. Each test writes
 * a UI table in Lua, builds the window from it, starts an animation through the window and steps
 * it with Update(), so no real clock is involved. Results are read back from the window's
 * rectangle and layer colours, from the animation's own tracks, or from Lua globals that the
 * callbacks write. Those globals and the window carry state from one step to the next, so the
 * order of the steps within a test matters. The last tests cover animations taken over from a
 * prototype window and the one that runs with an edit box's caret.
 */
#include "ui/widgets/animation/ui_animation.h"

#include <string>

#include "controls_fixture.h"
#include "ui/widgets/controls/edit_wnd.h"
#include "ui/manager/ui_script_tables.h"

namespace vk2::test {
namespace {

class AnimationTest : public ControlsTest {
protected:
    // A window UI.<name> with one texture layer, made from its definition.
    Wnd* Window(const std::string& name, const std::string& animations) {
        // An EXPECT and not an ASSERT, because ASSERT macros return without a value and this
        // helper returns a pointer. A failed script is therefore reported and the code goes on,
        // which is why the tests check the window for null.
        EXPECT_TRUE(Run("UI." + name + " = { def = { className = 'Wnd', props = { name = '" + name +
                        "', rectAbs = Quat(10, 20, 100, 50) }, layers = { { layerType = 1, color = 0xFF112233 } } }, "
                        "animations = " + animations + " }"))
            << g_scriptServer.GetLastError();
        Wnd* w = manager->GetWindow(CreateUiObjFromScript(("UI." + name).c_str()));
        if (w) manager->ShowWindow(w->GetUiHandle(), false);
        return w;
    }
    // Gives null for an unknown name as well as for an object of another class, since dynamic_cast
    // passes null through.
    UiAnimation* Anim(Wnd* w, const char* name) { return dynamic_cast<UiAnimation*>(w->GetAnimationByName(name)); }
};

TEST_F(AnimationTest, TrackValues) {
    Wnd* w = Window("A", R"({
      move = { length = 2, paramInfo = { x = { type = 0 } }, keys = { { time = 0, x = 0 }, { time = 1, x = 100 } } },
      colour = { length = 1, paramInfo = { c = { type = 9, layer = 0 } },
                 keys = { { time = 0, c = 0xFF000000 }, { time = 1, c = 0xFFFF0000 } } },
      exact = { length = 1, paramInfo = { c = { type = 9, layer = 0 } }, keys = { { time = 0, c = 0xFF112233 } } },
      alpha = { length = 1, paramInfo = { a = { type = 8, layer = 0 } }, keys = { { time = 0, a = 128 } } },
      int = { length = 1, paramInfo = { v = { type = 0, valType = 'INT' } },
              keys = { { time = 0, v = function() return 0 end }, { time = 1, v = function() return 10 end } } },
      late = { length = 1, paramInfo = { x = { type = 1 } }, keys = { { time = 0, x = 5 }, { time = 1.5, x = 99 } } },
      secs = { length = 2, paramInfo = { x = { type = 1 } }, keys = { { timeSec = 0.5, x = 1 }, { x = 3 } } },
    })");
    ASSERT_NE(w, nullptr);
    UiAnimation* move = Anim(w, "move");
    ASSERT_NE(move, nullptr);
    w->StartAnimation(move, 0);
    move->Update(0.5f);
    // Key times are fractions of the length: 0.5 s of 2 s is 0.25, a quarter of the way from 0 to
    // 100. The value replaces the window's x of 10 and is not added to it.
    EXPECT_FLOAT_EQ(w->GetRect().x, 25);

    w->StartAnimation(Anim(w, "colour"), 0);
    Anim(w, "colour")->Update(0.5f);
    // Each channel is blended by itself: red goes half way from 0 to 255, and 127.5 is cut to
    // 0x7F, while alpha stays at 0xFF.
    EXPECT_EQ(w->GetColor(0, 0), 0xFF7F0000u);
    w->StartAnimation(Anim(w, "exact"), 0);
    // No Update() comes before this check, so starting the animation has already applied the key
    // at time 0.
    EXPECT_EQ(w->GetColor(0, 0), 0xFF112233u);
    w->StartAnimation(Anim(w, "alpha"), 0);
    // An alpha track replaces the top byte only (128 is 0x80). The 112233 below it was left by
    // "exact", so that animation has to run just before this one.
    EXPECT_EQ(w->GetColor(0, 0), 0x80112233u);

    UiAnimation* integer = Anim(w, "int");
    w->StartAnimation(integer, 0);
    // Blending would give 9 here. The keys of this track also hold functions, whose results serve
    // as the values.
    integer->Update(0.9f);
    EXPECT_FLOAT_EQ(w->GetRect().x, 0);  // an INT track holds until the next key

    UiAnimation* late = Anim(w, "late");
    w->StartAnimation(late, 0);
    // The key beyond the end does not pull on the value either: blending towards it would give
    // about 67 at this time (5 + 94 * 0.66).
    late->Update(0.99f);
    EXPECT_FLOAT_EQ(w->GetRect().y, 5);  // the key at 1.5 is never reached

    // Seconds turn into fractions of the length; the key without time is dropped.
    UiAnimation* secs = Anim(w, "secs");
    ASSERT_EQ(secs->Tracks().size(), 1u);
    // Of the two keys in the script one is left: timeSec 0.5 in a length of 2 becomes 0.25.
    ASSERT_EQ(secs->Tracks()[0].keys.size(), 1u);
    EXPECT_FLOAT_EQ(secs->Tracks()[0].keys[0].time, 0.25f);
    // The key remembers its seconds, so a new length moves its fraction: 0.5 / 4 is 0.125.
    secs->SetLength(4);
    EXPECT_FLOAT_EQ(secs->Tracks()[0].keys[0].time, 0.125f);
    // At length 0 a key in seconds is never reached (no NaN).
    secs->SetLength(0);
    EXPECT_TRUE(std::isinf(secs->Tracks()[0].keys[0].time));
}

TEST_F(AnimationTest, StepTracksAndIndexedKeys) {
    ASSERT_TRUE(Run("__sets = 0"));
    Wnd* w = Window("S", R"({
      step = { length = 1, paramInfo = { s = { interpolation = 2, setVal = function() __sets = __sets + 1 end } },
               keys = { { time = 0, s = 1 }, { time = 0.5, s = 2 } } },
      idx = { length = 1, paramInfo = { alpha = { type = 8, layer = 0 } }, keys = {},
              more = { { time = 0, alpha = 10 } } },
    })");
    ASSERT_NE(w, nullptr);
    UiAnimation* step = Anim(w, "step");
    w->StartAnimation(step, 0);
    // Seven steps of 0.1 go past the key at 0.5 but stay short of the end. A setter called at each
    // update would count at least seven.
    for (int i = 0; i < 7; ++i) step->Update(0.1f);
    int sets = 0;
    ASSERT_TRUE(g_scriptServer.Globals().GetInt("__sets", sets));
    EXPECT_EQ(sets, 2);  // once a key change

    UiAnimation* idx = Anim(w, "idx");
    // The range 1 to 3 includes both ends. Each index makes a track of its own, named after the
    // parameter with the index appended, and takes over the type that paramInfo gives for "alpha".
    ASSERT_TRUE(Run("UI.S.w:GetAnimationByName('idx'):AddKeys('more', 0, 1, 3)")) << g_scriptServer.GetLastError();
    ASSERT_EQ(idx->Tracks().size(), 3u);
    EXPECT_STREQ(idx->Tracks()[0].name.CStr(), "alpha_1");
    EXPECT_STREQ(idx->Tracks()[2].name.CStr(), "alpha_3");
    EXPECT_EQ(idx->Tracks()[1].type, 8);
    // Neither an unknown list name nor a range that runs backwards adds a track; the count stays
    // at three.
    idx->AddKeys("missing", 0, 1, 3);
    idx->AddKeys("more", 0, 3, 1);
    EXPECT_EQ(idx->Tracks().size(), 3u);
}

TEST_F(AnimationTest, PlaybackStopsLoopsAndActions) {
    ASSERT_TRUE(Run("__log = {}"));
    Wnd* w = Window("P", R"({
      once = { length = 1, onStop = function() table.insert(__log, 'stop') end,
               paramInfo = { x = { type = 0 } }, keys = { { time = 0, x = 0 }, { time = 1, x = 40 } } },
      loop = { length = 2, loop = true, keys = {
               { time = 0, action = function() table.insert(__log, 'a0') end },
               { time = 0.5, action = function() table.insert(__log, 'a1') end },
               { time = 0.9, action = function() table.insert(__log, 'a2') end } } },
      zero = { length = 0, keys = {} },
      zeroLoop = { length = 0, loop = true, keys = {} },
    })");
    ASSERT_NE(w, nullptr);
    Hook("P", "F_OnEventAnimationStop");
    Hook("P", "F_OnEventAfterAnimationStop");
    Wnd* other = Make("Wnd", "O", {0, 0, 1, 1});
    Hook("O", "F_OnEventAnimationStop");
    manager->Events()->Subscribe(w->GetUiHandle(), kUiEventAnimationStop);
    manager->Events()->Subscribe(w->GetUiHandle(), kUiEventAfterAnimationStop);
    // The other window subscribes to the same event and has a hook for it, yet the expected calls
    // name only P: the stop is reported to the window that owns the animation.
    manager->Events()->Subscribe(other->GetUiHandle(), kUiEventAnimationStop);

    UiAnimation* once = Anim(w, "once");
    w->StartAnimation(once, 0);
    // The step overshoots the length of 1 by half a second. The end value 40 is still applied
    // before the animation stops.
    once->Update(1.5f);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_FLOAT_EQ(w->GetRect().x, 40);
    EXPECT_EQ(Calls(), "P.F_OnEventAnimationStop -1 " + std::to_string(once->GetId()));
    // The stop event has arrived by the time Update() returns, whereas the "after" event needs a
    // frame of the manager.
    Frame();
    EXPECT_EQ(Calls(), "P.F_OnEventAfterAnimationStop -1 " + std::to_string(once->GetId()));
    // Joins and empties the log in one go, so that the next check sees only what is added from
    // here on.
    ASSERT_TRUE(Run("__s = table.concat(__log, ',') __log = {}"));
    const char* s = "";
    g_scriptServer.Globals().GetString("__s", s);
    EXPECT_STREQ(s, "stop");
    // Started again once stopped by itself.
    w->StartAnimation(once, 0);
    EXPECT_TRUE(once->IsPlaying());
    // Enable(true) ends a running animation and calls its onStop, which puts the leading "stop"
    // into the list checked below.
    once->Enable(true);
    EXPECT_FALSE(once->IsPlaying());

    UiAnimation* loop = Anim(w, "loop");
    w->StartAnimation(loop, 0);
    loop->Update(1.2f);  // 0.6: a1
    // The clock goes from 0.6 over the end to 0.25. The action at 0.9 lies in the skipped stretch
    // and is not called, so no a2 shows up in the log.
    loop->Update(1.3f);  // 2.5 s: 0.25, across the end only those from 0
    EXPECT_TRUE(loop->IsPlaying());
    // Elapsed time is in seconds, not a fraction: 2.5 less one length of 2.
    EXPECT_FLOAT_EQ(loop->GetElapsed(), 0.5f);
    ASSERT_TRUE(Run("__s = table.concat(__log, ',') __log = {}"));
    g_scriptServer.Globals().GetString("__s", s);
    EXPECT_STREQ(s, "stop,a0,a1,a0");  // the enabled one stopped first
    loop->ClearKeys();
    EXPECT_EQ(loop->ActionKeys().size(), 3u);  // refused while playing
    loop->DeactivateKeys(-1, -1);

    UiAnimation* zero = Anim(w, "zero");
    // With no length and no loop the animation is over as soon as it starts. The looping one below
    // keeps playing, and its clock stays at 0 however far it is stepped.
    w->StartAnimation(zero, 0);
    EXPECT_FALSE(zero->IsPlaying());
    UiAnimation* zeroLoop = Anim(w, "zeroLoop");
    w->StartAnimation(zeroLoop, 0);
    zeroLoop->Update(1.0f);
    EXPECT_TRUE(zeroLoop->IsPlaying());
    EXPECT_FLOAT_EQ(zeroLoop->GetElapsed(), 0);

    // The owner gone: nothing is called or applied.
    const UiHandle h = w->GetUiHandle();
    UiAnimation orphan;
    // Has to be loaded while the window still exists, because the definition table comes from the
    // window's own animation. Neither that animation nor the window is used after the removal.
    ASSERT_TRUE(orphan.LoadDefinition(h, 9, once->DefinitionTable(), "orphan"));
    manager->RemoveUiObj(h);
    Frame();
    orphan.Start(0);
    orphan.Update(0.5f);
    orphan.Stop();
    ASSERT_TRUE(Run("__s = table.concat(__log, ',')"));
    g_scriptServer.Globals().GetString("__s", s);
    // The log was last emptied after the loop check, and the definition loaded here has an onStop,
    // so an empty string shows that Stop() did not call it.
    EXPECT_STREQ(s, "");  // no onStop without the owner
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

TEST_F(AnimationTest, PrototypeAnimationsAreInheritedThroughTheScripts) {
    // A small stand-alone merge: plain values are copied and tables are merged into tables of the
    // target, so the copy gets key tables of its own and does not share the prototype's.
    ASSERT_TRUE(Run(R"(
function UI:DeepInherit(target, source)
  for k, v in pairs(source or {}) do
    if type(v) == 'table' then target[k] = target[k] or {} self:DeepInherit(target[k], v) else target[k] = v end
  end
end)"));
    Wnd* proto = Window("Proto", "{ grow = { length = 1, paramInfo = { w = { type = 2 } }, "
                                 "keys = { { time = 0, w = 10 }, { time = 1, w = 30 } } } }");
    ASSERT_NE(proto, nullptr);
    const UiHandle h = manager->CreateUiObj("Wnd", true, -1);
    Wnd* copy = manager->GetWindow(h);
    copy->SetName("Copy");
    // The name and the script table are set up first, since the inherited animations end up in
    // UI.Copy, as the Lua assert below confirms.
    BindWindowScriptTable(copy, "Copy", "");
    ASSERT_TRUE(copy->InitFromPrototype(proto));
    UiAnimation* grow = Anim(copy, "grow");
    ASSERT_NE(grow, nullptr);
    ASSERT_TRUE(Run("assert(UI.Copy.animations.grow.keys[2].w == 30)"));
    copy->StartAnimation(grow, 0);
    grow->Update(0.5f);
    // Half way from 10 to 30. The width of 100 in the prototype's definition is overwritten.
    EXPECT_FLOAT_EQ(copy->GetRect().w, 20);

    // A failing DeepInherit: the copy has no animation.
    ASSERT_TRUE(Run("function UI:DeepInherit() error('no') end"));
    const UiHandle h2 = manager->CreateUiObj("Wnd", true, -1);
    Wnd* second = manager->GetWindow(h2);
    second->SetName("Second");
    BindWindowScriptTable(second, "Second", "");
    LogCapture log;
    EXPECT_FALSE(second->InitFromPrototype(proto));
    EXPECT_EQ(second->GetAnimationByName("grow"), nullptr);
}

TEST_F(AnimationTest, TheEditCaretTwinkles) {
    ASSERT_TRUE(Run(R"(UI.Ed = { def = { className = 'EditWnd',
      props = { name = 'Ed', rectAbs = Quat(0, 0, 200, 30), textLayer = 0, cursorLayer = 1, editStyle = 3 },
      layers = { { layerType = 8 }, { layerType = 1, rectAbs = Quat(0, 0, 2, 10) } } },
      animations = { CursorTwinkle = { length = 1, loop = true, keys = {} } } })"));
    auto* e = dynamic_cast<EditWnd*>(manager->GetWindow(CreateUiObjFromScript("UI.Ed")));
    ASSERT_NE(e, nullptr);
    manager->ShowWindow(e->GetUiHandle(), false);
    UiAnimation* twinkle = Anim(e, "CursorTwinkle");
    ASSERT_NE(twinkle, nullptr);
    EXPECT_FALSE(e->IsLayerVisible(1, 0));
    manager->SetKeyboardFocus(e->GetUiHandle());
    EXPECT_TRUE(e->IsLayerVisible(1, 0));
    EXPECT_TRUE(twinkle->IsPlaying());
    twinkle->Update(0.4f);
    e->SetEditText(u"ab", 1);  // the caret moves: the twinkle starts again
    // Without a restart the clock would still stand at 0.4, as the length of 1 leaves no room for
    // a wrap.
    EXPECT_FLOAT_EQ(twinkle->GetElapsed(), 0);
    Wnd* other = Make("Wnd", "Other", {300, 0, 10, 10});
    manager->SetKeyboardFocus(other->GetUiHandle());
    // Makes sure the focus really moved, or the two checks after it would say nothing about losing
    // it.
    ASSERT_EQ(manager->FocusWnd(), other->GetUiHandle());
    EXPECT_FALSE(twinkle->IsPlaying());
    EXPECT_FALSE(e->IsLayerVisible(1, 0));
}

}  // namespace
}  // namespace vk2::test
