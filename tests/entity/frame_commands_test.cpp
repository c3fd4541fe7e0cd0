// Frame commands of animated entities: the window a think fires, command
// times at a cycle's start, and the generic kinds.
#include <string>
#include <vector>

#include "animated_entity_fixture.h"
#include "entity/effect_entity.h"

namespace vk2::ai::test {
namespace {

// Plays small made-up sequences on a RecordingAnimated entity and checks which frame commands
// fire, with what offset, and what the generic kinds do. Commands come either from the stretch of
// the sequence that one step covers, or straight from the tests' local fire helpers, which call
// HandleFrameCommand with offset 0. The results show in the entity's recorded list, in its skin,
// gesture and loop effect slots, in child EffectEntity objects, or in hooks that a test installs
// with SetFrameCommandHooks. Functions used as hooks report through static variables, which a test
// resets before use.
constexpr int kIdle = 1;

TEST_F(AnimatedTest, WindowOfOneThink) {
    AnimModel& m = MakeModel({{-1, {}, {}}});
    // Command positions are fractions of the sequence, not seconds: 0.2 of this 2-second sequence
    // is reached after 0.4 s at speed 1.
    const rend::Sequence* s = m.Add({.name = "idle",
                                     .activity = kIdle,
                                     .length = 2.0f,
                                     .commands = {{0.05f, 0, "a"}, {0.2f, 0, "b"}, {0.5f, 0, "c"}, {0.95f, 0, "d"}}});
    RecordingAnimated* e = SpawnRec();
    e->PlayActivity(kIdle, true);
    struct Case {
        float from, to, speed;
        std::vector<std::pair<std::string, float>> fired;  // text, offset
    };
    // An offset is the time from the command to the end of the window: (0.5 - 0.2) x 2 s / 1 =
    // 0.6. For the wrapped window, d gives (1.1 - 0.95) x 2 = 0.3. Commands come in list order,
    // not time order, so a is listed before d although d was passed first.
    const Case cases[] = {
        {0.2f, 0.5f, 1.0f, {{"b", 0.6f}}},                 // the start fires, the end waits
        {0.9f, 0.1f, 1.0f, {{"a", 0.1f}, {"d", 0.3f}}},    // wrapped: end points 0.1 and 1.1
        {0.9f, 0.1f, 2.0f, {{"a", 0.05f}, {"d", 0.15f}}},  // offsets shrink with the speed
        {0.5f, 0.5f, 1.0f, {}},
    };
    for (const Case& c : cases) {
        // The list grows with each call, so it is emptied to leave one case's commands in it.
        e->handled.clear();
        e->m_speedFactor = c.speed;
        e->FireSequenceFrameCommands(s, c.from, c.to);
        ASSERT_EQ(e->handled.size(), c.fired.size()) << c.from << " " << c.to;
        for (size_t i = 0; i < c.fired.size(); ++i) {
            EXPECT_EQ(e->handled[i].text, c.fired[i].first);
            EXPECT_NEAR(e->handled[i].offset, c.fired[i].second, 1e-5f);
        }
    }
}

TEST_F(AnimatedTest, CommandAtTheStartOfEachCycle) {
    AnimModel& m = MakeModel({{-1, {}, {}}});
    m.Add({.name = "idle", .activity = kIdle, .randomStart = 0.5f, .commands = {{0.0f, 0, "start"}}});
    // Counts over all steps so far, since Fired() keeps the commands of earlier steps; the
    // expected totals below therefore grow from 1 to 2.
    auto starts = [](RecordingAnimated* e) {
        int n = 0;
        for (const Handled& h : e->Fired()) n += h.text == "start";
        return n;
    };
    // From time 0: the first think fires it, and so does each wrap.
    RecordingAnimated* e = SpawnRec();
    e->PlayActivity(kIdle, true, true, false);
    Step(e, 0.3f);
    EXPECT_EQ(starts(e), 1);
    for (int i = 0; i < 3; ++i) Step(e, 0.3f);  // 0.6, 0.9, wrap to 0.2
    EXPECT_EQ(starts(e), 2);
    // A random start above 0 skips it in the first cycle only.
    RecordingAnimated* late = SpawnRec();
    // A fixed seed makes the random start the same in each run.
    plat::SeedRandom(3);
    late->PlayActivity(kIdle, true, true, true);
    // A start at exactly 0 would fire the command at once, and the next check would then test
    // nothing.
    ASSERT_GT(late->m_localTime, 0.0f);
    Step(late, 0.05f);
    EXPECT_EQ(starts(late), 0);
    while (!late->m_playingLastFrame) Step(late, 0.3f);
    // The loop above ends with the step that sets m_playingLastFrame. By then the wrap has passed
    // position 0 for the first time, which gives the single firing.
    EXPECT_EQ(starts(late), 1);
}

TEST_F(AnimatedTest, SkinGestureAndBattleKinds) {
    AnimModel& m = MakeModel({{-1, {}, {}}}, "m", 3);
    m.Add({.name = "idle", .activity = kIdle, .length = 1.0f});
    m.Add({.name = "wave",
           .activity = 2,
           .length = 0.5f,
           .commands = {{0.5f, 0, "mid"}, {0.9f, 0, "after the end"}}});
    RecordingAnimated* e = SpawnRec();
    auto fire = [&](uint32_t kind, const char* text) {
        rend::FrameCommand c;
        c.command = kind;
        c.text = text;
        e->HandleFrameCommand(c, 0.0f);
    };
    // The text is read as a number, with a 0x prefix or a leading zero allowed. Missing text
    // counts as 0 and goes back to the first skin.
    fire(FrameCommandKind::kSetSkin, "0x2");
    EXPECT_EQ(e->GetSkinIndex(), 2);
    fire(FrameCommandKind::kSetSkin, "01");
    EXPECT_EQ(e->GetSkinIndex(), 1);
    fire(FrameCommandKind::kSetSkin, nullptr);
    EXPECT_EQ(e->GetSkinIndex(), 0);

    LogCapture log;
    // The text holds a sequence name and an optional slot. An unknown name is logged as an error
    // and leaves the gesture unset.
    fire(FrameCommandKind::kPlayGesture, "missing 0");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Cant find sequence 'missing' for gesture frame command in ''"));
    EXPECT_EQ(e->m_gestureSequence, nullptr);
    fire(FrameCommandKind::kPlayGesture, "wave 1");  // one gesture slot: another slot is ignored
    EXPECT_EQ(e->m_gestureSequence, nullptr);
    // Without a number the gesture goes to slot 0, the one that exists.
    fire(FrameCommandKind::kPlayGesture, "wave");
    ASSERT_NE(e->m_gestureSequence, nullptr);
    // The gesture runs beside the sequence and ends past 1.0; its later
    // commands are not fired. Offsets are in the playing sequence's seconds.
    e->PlayActivity(kIdle, true);
    // Starting an activity leaves the gesture running. The list is emptied so that the commands
    // fired by hand above are not counted.
    e->handled.clear();
    // The gesture lasts 0.5 s, so a step of 0.3 s takes it to 0.3 / 0.5 = 0.6, past "mid" at 0.5.
    Step(e, 0.3f);  // gesture 0.6
    std::vector<Handled> fired = e->Fired();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].text, "mid");
    // Measured with the gesture's own 0.5 s the offset would be 0.05; the 1 s of the idle sequence
    // makes it 0.1.
    EXPECT_NEAR(fired[0].offset, 0.1f, 1e-5f);  // (0.6 - 0.5) x 1 s
    // This step passes 0.9 as well, but the gesture is over before its remaining commands are
    // looked at, so the total stays at 1.
    Step(e, 0.3f);  // gesture 1.2: over
    EXPECT_EQ(e->m_gestureSequence, nullptr);
    EXPECT_EQ(e->Fired().size(), 1u);

    // The quick-time attack goes to the battle's hook; kinds without a
    // handler here do nothing.
    static AnimatedEntity* s_attacker;
    // The hook lambda captures nothing and reports through this static, which would otherwise keep
    // its value if the test ran again.
    s_attacker = nullptr;
    FrameCommandHooks hooks;
    hooks.qteAttack = [](AnimatedEntity* who) { s_attacker = who; };
    SetFrameCommandHooks(hooks);
    fire(FrameCommandKind::kScriptRun, "print('no')");
    fire(FrameCommandKind::kEvent, "x");
    fire(99, nullptr);
    EXPECT_EQ(s_attacker, nullptr);
    fire(FrameCommandKind::kQteAttack, nullptr);
    EXPECT_EQ(s_attacker, e);
    // The one error is the missing gesture sequence: a refused slot and kinds without a handler
    // stay silent.
    EXPECT_TRUE(log.Errors().size() == 1u) << log.All();
}

TEST_F(AnimatedTest, EffectsAtBones) {
    // Bone 1 is turned a quarter circle about y and the entity below by 0.5. The bone's, the
    // entity's and the identity rotation therefore all differ, and a mix-up between the three
    // effect kinds would show.
    MakeModel({{-1, {}, {}}, {0, {0, 2, 0}, Quat::FromAxisAngle({0, 1, 0}, 1.5707963f)}});
    RecordingAnimated* e = SpawnRec();
    Matrix44 place;
    place.SetRotationY(0.5f);
    place.SetTranslation({1, 0, 0});
    e->SetTransform(place);
    struct Spawned {
        Matrix44 m;
        std::string name;
        float scale;
    };
    static std::vector<Spawned> s_spawned;
    s_spawned.clear();
    FrameCommandHooks hooks;
    hooks.spawnEffect = [](const Matrix44& m, const char* name, float scale) {
        s_spawned.push_back({m, name, scale});
    };
    SetFrameCommandHooks(hooks);
    auto fire = [&](uint32_t kind, const char* text) {
        rend::FrameCommand c;
        c.command = kind;
        c.text = text;
        e->HandleFrameCommand(c, 0.0f);
    };
    const Matrix44 bone = e->GetBoneTransform(1);
    fire(FrameCommandKind::kEffect, "b1 sparks");
    // Quotes join several words into one effect name, and in the next call a tab separates words
    // just as a space does.
    fire(FrameCommandKind::kEffectRotFree, "b1 'two words'");
    fire(FrameCommandKind::kEffectRotRoot, "b1\tsmoke");
    fire(FrameCommandKind::kEffect, "nobone sparks");  // bone -1: the identity
    fire(FrameCommandKind::kEffect, "b1");             // not two words
    fire(FrameCommandKind::kEffect, "b1 sparks extra");
    // While this variable is set, violence effects are dropped; it goes back to 0 because it is
    // shared by the whole process.
    cvars::lowViolence.SetInt(1);
    fire(FrameCommandKind::kViolenceEffect, "b1 blood");
    cvars::lowViolence.SetInt(0);
    fire(FrameCommandKind::kViolenceEffect, "b1 blood");
    // The five are sparks, two words, smoke, the sparks of the unknown bone, and the second blood.
    // Texts with one or three words spawn nothing.
    ASSERT_EQ(s_spawned.size(), 5u);
    EXPECT_TRUE(NearMatrix(s_spawned[0].m, bone));
    EXPECT_EQ(s_spawned[0].scale, 100.0f);
    // The rotation-free kind keeps the bone's position and drops its rotation.
    Matrix44 free = Matrix44::FromTranslation(bone.GetTranslation());
    EXPECT_TRUE(NearMatrix(s_spawned[1].m, free));
    EXPECT_EQ(s_spawned[1].name, "two words");
    // The root kind combines the entity's rotation with the bone's position.
    Matrix44 root = place;
    root.SetTranslation(bone.GetTranslation());
    EXPECT_TRUE(NearMatrix(s_spawned[2].m, root));
    EXPECT_TRUE(NearMatrix(s_spawned[3].m, Matrix44{}));
    EXPECT_EQ(s_spawned[4].name, "blood");
}

TEST_F(AnimatedTest, LoopEffectSlotsRefuseBadNumbers) {
    MakeModel({{-1, {}, {}}});
    RecordingAnimated* e = SpawnRec();
    LogCapture log;
    auto fire = [&](uint32_t kind, const char* text) {
        rend::FrameCommand c;
        c.command = kind;
        c.text = text;
        e->HandleFrameCommand(c, 0.0f);
    };
    // The 2 in the message is the number of slots, so 0 and 1 are valid and 2 is the first number
    // refused.
    fire(FrameCommandKind::kStopEffect, "2");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "invalid slot 2 for stop loop effect in model 'm' (max allowed 2)"));
    // Bone b0 exists in this model, so the slot number alone is what gets the command refused.
    fire(FrameCommandKind::kLoopEffect, "b0 fire 3");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "invalid slot 3 for attach loop effect 'fire' in model 'm' (max allowed 2)"));
    EXPECT_EQ(e->GetLoopEffect(0), kNoEntity);
    EXPECT_EQ(e->GetLoopEffect(1), kNoEntity);
    EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(AnimatedTest, LoopAndChildEffects) {
    MakeModel({{-1, {}, {}}, {0, {0, 2, 0}, {}}, {1, {0, 1, 0}, {}}});
    m_container->SpawnEntityByDefName("anim", "idle model holder");
    RecordingAnimated* e = SpawnRec();
    auto fire = [&](uint32_t kind, const char* text) {
        rend::FrameCommand c;
        c.command = kind;
        c.text = text;
        e->HandleFrameCommand(c, 0.0f);
    };
    // Turns a slot's handle into its effect, or null when the slot is empty.
    auto effectIn = [&](int slot) { return EffectEntity::Cast(m_container->GetEntity(e->GetLoopEffect(slot))); };

    // Two loop effects for one slot leave the second; the first stops and goes.
    fire(FrameCommandKind::kLoopEffect, "b1 fire");
    EffectEntity* first = effectIn(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetEffectName(), "fire");
    EXPECT_TRUE(first->HasFlag(EntityFlags::kSpawnedByParent));
    // A loop effect must not remove itself when it has played through. It is marked so only when
    // it is stopped or replaced.
    EXPECT_FALSE(first->Instance().killAfterPlay);
    EXPECT_EQ(first->GetParentHandle(), e->GetHandle());
    EXPECT_EQ(first->GetBoneIndex(), 1);
    EXPECT_TRUE(Near(first->GetPos(), e->GetBoneTransform(1).GetTranslation()));
    fire(FrameCommandKind::kLoopEffect, "b2 smoke 0");
    EffectEntity* second = effectIn(0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The replaced effect is not deleted on the spot: it stops playing and is marked to go once it
    // has played out.
    EXPECT_TRUE(first->Instance().killAfterPlay);
    EXPECT_FALSE(first->IsPlaying());
    fire(FrameCommandKind::kLoopEffect, "b1 sparks 1");
    ASSERT_NE(effectIn(1), nullptr);
    fire(FrameCommandKind::kLoopEffect, "b1");  // one word: nothing
    // Malformed text is rejected before the slot is touched, so the running effect is not stopped
    // by it.
    EXPECT_EQ(effectIn(0), second);

    // "stop_effect" "1" empties slot 1 only; an empty argument is slot 0.
    EffectEntity* third = effectIn(1);
    // The third effect was fetched beforehand, because the slot no longer leads to it after this
    // command.
    fire(FrameCommandKind::kStopEffect, "1");
    EXPECT_EQ(e->GetLoopEffect(1), kNoEntity);
    EXPECT_TRUE(third->Instance().killAfterPlay);
    EXPECT_EQ(effectIn(0), second);
    fire(FrameCommandKind::kStopEffect, "");
    EXPECT_EQ(e->GetLoopEffect(0), kNoEntity);
    // A slot whose entity has gone is empty.
    fire(FrameCommandKind::kLoopEffect, "b1 fire");
    effectIn(0)->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    // The slot still holds the handle of the deleted effect. Stopping it must cope with a handle
    // that finds nothing and still clear the slot.
    fire(FrameCommandKind::kStopEffect, "0");
    EXPECT_EQ(e->GetLoopEffect(0), kNoEntity);
    // Every activity start empties both slots.
    fire(FrameCommandKind::kLoopEffect, "b1 fire 0");
    fire(FrameCommandKind::kLoopEffect, "b2 fire 1");
    ASSERT_NE(effectIn(1), nullptr);
    e->PlayActivity(kIdle, true);
    EXPECT_EQ(e->GetLoopEffect(0), kNoEntity);
    EXPECT_EQ(e->GetLoopEffect(1), kNoEntity);

    // A child effect plays once at its bone and removes itself.
    const int before = m_container->GetNumEntities();
    for (const char* wrong : {"b1", "b1 sparks extra", ""}) fire(FrameCommandKind::kChildEffect, wrong);
    EXPECT_EQ(m_container->GetNumEntities(), before);
    fire(FrameCommandKind::kChildEffect, "b2 embers");
    ASSERT_EQ(m_container->GetNumEntities(), before + 1);
    EffectEntity* child = EffectEntity::Cast(e->GetFirstChild());
    // The entity may still have the stopped loop effects as children, so the new one is looked up
    // by its effect name.
    while (child && std::strcmp(child->GetEffectName(), "embers") != 0)
        child = EffectEntity::Cast(child->GetNextSibling());
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->HasFlag(EntityFlags::kSpawnedByParent));
    EXPECT_TRUE(child->Instance().killAfterPlay);
    EXPECT_EQ(child->GetBoneIndex(), 2);
    // The check after the two frames goes by handle, because the child pointer may be dangling by
    // then.
    const EntityHandle childHandle = child->GetHandle();
    Frame();
    Frame();
    EXPECT_EQ(m_container->GetEntity(childHandle), nullptr);  // no particles: gone after its think
    // Without a model the bone is the entity itself.
    RecordingAnimated* bare = SpawnRec("bare");
    rend::FrameCommand c;
    c.command = FrameCommandKind::kChildEffect;
    // The text names bone b2, but with no model there are no bones to search, so the effect is
    // attached with index 0.
    c.text = "b2 sparks";
    bare->HandleFrameCommand(c, 0.0f);
    EffectEntity* onBare = EffectEntity::Cast(bare->GetFirstChild());
    ASSERT_NE(onBare, nullptr);
    EXPECT_EQ(onBare->GetBoneIndex(), 0);
    // Without a model a loop effect does nothing.
    c.command = FrameCommandKind::kLoopEffect;
    // Same entity and same text as the child effect above, so only the kind decides that nothing
    // is attached here.
    bare->HandleFrameCommand(c, 0.0f);
    EXPECT_EQ(bare->GetLoopEffect(0), kNoEntity);
}

}  // namespace
}  // namespace vk2::ai::test
