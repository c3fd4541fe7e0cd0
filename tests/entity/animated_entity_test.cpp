// Animated entities: choosing and starting activities, the advance of a
// think with its wrap, end and fade, root motion, the pose, the class
// record, the saved form and jiggle bones.
#include <cmath>
#include <cstring>

#include "animated_entity_fixture.h"
#include "entity/save_game.h"
#include "physics/physics_world.h"
#include "world/scene.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {
namespace {

constexpr int kIdle = 1;
constexpr int kActive = 2;
constexpr int kWalk = 9;

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Three bones in a chain: b0 the root, b1 at (0, 1, 0), b2 at (0, 1, 0) above it.
std::vector<BoneShape> Chain() { return {{-1, {}, {}}, {0, {0, 1, 0}, {}}, {1, {0, 1, 0}, {}}}; }

TEST_F(AnimatedTest, StartingActivities) {
    AnimModel& m = MakeModel(Chain());
    m.Add({.name = "idle", .activity = kIdle, .length = 1.0f, .blend = 0.2f});
    m.Add({.name = "active", .activity = kActive, .length = 1.0f, .randomStart = 0.5f});
    RecordingAnimated* e = SpawnRec();
    ASSERT_NE(e, nullptr);

    // A random start range of 0 starts at 0 even when asked for a random start.
    e->PlayActivity(kIdle, true, true, true);
    EXPECT_EQ(e->m_localTime, 0.0f);
    EXPECT_EQ(e->m_prevLocalTime, 0.0f);
    EXPECT_TRUE(e->m_cycled);
    EXPECT_EQ(e->GetCurrentActivity(), kIdle);
    EXPECT_FALSE(e->IsActivityDone());
    // Every start signals kind 20 "-1" at offset 0.
    ASSERT_EQ(e->handled.size(), 1u);
    EXPECT_EQ(e->handled[0].kind, FrameCommandKind::kLegIkDisable);
    EXPECT_EQ(e->handled[0].text, "-1");

    // The playing activity asked again restarts with a fade from where it was;
    // UpdateActivity leaves it alone.
    Step(e, 0.4f);
    e->PlayActivity(kIdle, true, true, true);
    EXPECT_EQ(e->m_localTime, 0.0f);
    EXPECT_EQ(e->m_blendSequence, e->m_sequence);
    EXPECT_NEAR(e->m_blendSequenceTime, 0.4f, 1e-6f);
    EXPECT_EQ(e->m_blendFactor, 1.0f);
    EXPECT_EQ(e->m_blendLength, 0.2f);
    Step(e, 0.1f);
    EXPECT_NEAR(e->m_blendFactor, 0.5f, 1e-5f);
    EXPECT_NEAR(e->GetBlendTimeLeft(), 0.1f, 1e-5f);
    EXPECT_TRUE(e->IsAnimationBlending());
    EXPECT_FALSE(e->UpdateActivity(kIdle, false));
    EXPECT_NEAR(e->m_localTime, 0.1f, 1e-6f);
    EXPECT_FALSE(e->m_cycled);
    EXPECT_FALSE(e->m_queuedCycleFlag);
    EXPECT_TRUE(e->UpdateActivity(kActive, true));

    // A random start inside the sequence's range (the choice of the sequence
    // draws first).
    plat::SeedRandom(7);
    plat::Random();
    const int r = plat::Random();
    plat::SeedRandom(7);
    e->PlayActivity(kActive, false, true, true);
    EXPECT_NEAR(e->m_localTime, static_cast<float>(r) * 0.5f / 32767.0f, 1e-6f);
    EXPECT_EQ(e->m_prevLocalTime, e->m_localTime);
    // Without resetTime the times stay.
    e->m_localTime = 0.3f;
    e->PlayActivity(kIdle, false, false, true);
    EXPECT_EQ(e->m_localTime, 0.3f);

    // Unknown names change nothing; an activity without a sequence stops.
    LogCapture log;
    e->SetActivityByName("NOT_AN_ACTIVITY", true);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can't find activity name 'NOT_AN_ACTIVITY' in SetActivity() for entity ''"));
    EXPECT_EQ(e->GetCurrentActivity(), kIdle);
    EXPECT_FALSE(e->HasActivity("NOT_AN_ACTIVITY"));
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Can't find activity name"), 2);
    EXPECT_TRUE(e->HasActivity("ACTIVE"));
    EXPECT_FALSE(e->HasActivity("WALK"));
    e->SetActivityByName("WALK", true);
    EXPECT_EQ(e->m_sequence, nullptr);
    EXPECT_EQ(e->GetCurrentActivity(), 0);
    EXPECT_TRUE(e->IsActivityDone());
    EXPECT_EQ(e->GetLocalTime(), 0.0f);
    EXPECT_EQ(e->GetTimeLeft(), 0.0f);
}

TEST_F(AnimatedTest, TransitionThenGoal) {
    AnimModel& m = MakeModel(Chain());
    m.Add({.name = "idle", .activity = kIdle});
    m.Add({.name = "active", .activity = kActive, .commands = {{0.0f, 0, "goal start"}}});
    m.Add({.name = "idle_to_active",
           .activity = rend::kActivityTransition,
           .length = 0.5f,
           .from = kIdle,
           .to = kActive,
           .commands = {{0.9f, 0, "transition end"}}});
    RecordingAnimated* e = SpawnRec();
    e->PlayActivity(kIdle, true);
    e->PlayActivity(kActive, true);
    EXPECT_EQ(e->m_sequence->name, "idle_to_active");
    EXPECT_EQ(e->GetCurrentActivity(), kActive);
    EXPECT_FALSE(e->m_cycled);
    EXPECT_TRUE(e->m_queuedCycleFlag);
    EXPECT_TRUE(e->IsTransitionPlaying());
    // UpdateActivity keeps a transition from looping.
    EXPECT_FALSE(e->UpdateActivity(kActive, true));
    EXPECT_FALSE(e->m_cycled);

    Step(e, 0.3f);
    EXPECT_TRUE(e->IsTransitionPlaying());
    e->handled.clear();
    Step(e, 0.3f);  // past the end: the goal's own sequence starts in this think
    EXPECT_FALSE(e->IsTransitionPlaying());
    EXPECT_EQ(e->m_sequence->name, "active");
    EXPECT_TRUE(e->m_cycled);
    EXPECT_FALSE(e->IsActivityDone());
    std::vector<Handled> fired = e->Fired();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].text, "transition end");
    // The goal's commands run from its start.
    e->handled.clear();
    Step(e, 0.1f);
    fired = e->Fired();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].text, "goal start");
}

TEST_F(AnimatedTest, AdvanceWrapEndAndOneFrame) {
    AnimModel& m = MakeModel(Chain());
    m.Add({.name = "idle", .activity = kIdle, .blend = 0.5f, .commands = {{0.1f, 0, "early"}, {0.95f, 0, "late"}}});
    RecordingAnimated* e = SpawnRec();

    // Wind yaw: the z axis (1, 0, 0) is a yaw of -90.
    Matrix44 turned;
    turned.SetAxes({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    e->SetTransform(turned);
    cvars::mp_poseWindYaw.SetFloat(120.0f);
    e->PlayActivity(kIdle, true);
    e->m_localTime = 0.9f;
    e->handled.clear();
    Step(e, 0.3f);
    cvars::mp_poseWindYaw.SetFloat(0.0f);
    EXPECT_NEAR(e->m_poseParameters[kPoseWindYaw], -150.0f, 1e-3f);
    // The wrap fades out from the end and goes on at the fraction, from 0.
    EXPECT_EQ(Bits(e->m_blendSequenceTime), 0x3F7FFFEFu);
    EXPECT_NEAR(e->m_localTime, 0.2f, 1e-5f);
    EXPECT_EQ(e->m_prevLocalTime, 0.0f);
    EXPECT_TRUE(e->m_playingLastFrame);
    EXPECT_FALSE(e->m_blendCycled);  // the same sequence chosen again
    std::vector<Handled> fired = e->Fired();
    ASSERT_EQ(fired.size(), 1u);  // "late" (after 0.9) is not fired
    EXPECT_EQ(fired[0].text, "early");
    EXPECT_NEAR(fired[0].offset, 0.1f, 1e-5f);

    // A non-looping end holds the last time; the next think ends it.
    e->PlayActivity(kIdle, false);
    e->m_localTime = 0.8f;
    Step(e, 0.5f);
    EXPECT_EQ(Bits(e->m_localTime), 0x3F7FFFEFu);
    EXPECT_TRUE(e->m_lastFrame);
    EXPECT_TRUE(e->IsActivityDone());
    EXPECT_EQ(e->GetCurrentActivity(), kIdle);
    Step(e, 0.1f);
    EXPECT_EQ(e->m_sequence, nullptr);
    EXPECT_EQ(e->GetCurrentActivity(), 0);
    EXPECT_FALSE(e->m_lastFrame);

    // One frame asked of a looping activity ends it after one advance.
    e->PlayActivity(kIdle, true);
    e->m_playOneFrame = true;
    Step(e, 0.1f);
    EXPECT_TRUE(e->m_lastFrame);
    EXPECT_FALSE(e->m_playOneFrame);
    Step(e, 0.1f);
    EXPECT_TRUE(e->IsActivityDone());
    EXPECT_EQ(e->m_sequence, nullptr);
}

TEST_F(AnimatedTest, RootMotionFromTheMoverBone) {
    AnimModel& m = MakeModel(Chain());
    m.model.moverBone = 0;
    // Two units a second along z.
    m.Add({.name = "walk",
           .activity = kWalk,
           .tracks = {Slide(0, {0, 0, 0}, {0, 0, 2}), Slide(2, {0, 0, 0}, {1, 0, 0})},
           .blend = 0.1f});
    RecordingAnimated* e = SpawnRec();
    Matrix44 start;
    start.SetRotationY(1.5707963f);
    start.SetTranslation({10, 0, 5});
    e->SetTransform(start);
    e->PlayActivity(kWalk, true);
    Step(e, 0.25f);
    EXPECT_TRUE(Near(e->m_moverDelta, {0, 0, 0.5f}));
    EXPECT_TRUE(Near(e->m_moverBoneVel, {0, 0, 2}));
    // The step goes along the entity's own z axis, and it keeps its rotation.
    EXPECT_TRUE(Near(e->GetPos(), Vec3{10, 0, 5} + start.GetRow(2) * 0.5f));
    EXPECT_TRUE(Near(e->GetWorldTransform().GetRow(2), start.GetRow(2)));
    EXPECT_TRUE(Near(e->GetMoverVelocity(), start.GetRow(2) * 2.0f));

    // A think across the wrap takes the last velocity.
    e->m_localTime = 0.9f;
    Step(e, 0.3f);
    EXPECT_TRUE(e->m_playingLastFrame);
    EXPECT_TRUE(Near(e->m_moverDelta, {0, 0, 0.6f}));
    // A zero-length frame leaves the velocity.
    e->m_moverBoneVel = {1, 2, 3};
    Step(e, 0.0f);
    EXPECT_EQ(e->m_moverBoneVel, Vec3(1, 2, 3));

    // The predicted matrix adds the mover velocity over the time asked.
    const Matrix44 now = e->GetWorldTransform();
    const Matrix44 ahead = e->GetBoneTransformAtTime(0, 0.5f);
    EXPECT_TRUE(Near(ahead.GetTranslation(), now.GetTranslation() + now.TransformVector({1, 2, 3}) * 0.5f));

    // Posing again at other times moves the bones, not the entity: its root
    // motion was taken by the think.
    e->m_localTime = 0.5f;
    e->UpdatePose();
    EXPECT_TRUE(NearMatrix(e->GetWorldTransform(), now));
    EXPECT_TRUE(Near(e->GetBoneLocalTransform(2).GetTranslation(), {0.5f, 1, 0}));
}

TEST_F(AnimatedTest, PoseFadeAndBindPose) {
    AnimModel& m = MakeModel(Chain());
    const Quat bend = Quat::FromAxisAngle({1, 0, 0}, 0.5f);
    m.Add({.name = "bend", .activity = kIdle, .tracks = {Turn(2, bend)}, .blendTo = {{kActive, 0.0f}}});
    m.Add({.name = "lift", .activity = kActive, .tracks = {Slide(1, {0, 1, 0}, {0, 1, 0})}, .blend = 0.0f});
    RecordingAnimated* e = SpawnRec();
    Matrix44 bind2 = Matrix44::FromTranslation({0, 1, 0});
    e->PlayActivity(kIdle, true);
    Step(e, 0.1f);
    Matrix44 bent = Matrix44::FromQuat(bend);
    bent.SetTranslation({0, 1, 0});
    EXPECT_TRUE(NearMatrix(e->GetBoneLocalTransform(2), bent));
    EXPECT_TRUE(NearMatrix(e->GetBoneLocalTransform(1), bind2));
    // The next sequence does not animate bone 2: it returns to its bind pose,
    // and bone 1 takes the sample on top of its bind position.
    e->PlayActivity(kActive, true);
    EXPECT_EQ(e->m_blendSequence, nullptr);  // blend time 0 to ACTIVE
    Step(e, 0.1f);
    EXPECT_TRUE(NearMatrix(e->GetBoneLocalTransform(2), bind2));
    EXPECT_TRUE(NearMatrix(e->GetBoneLocalTransform(1), Matrix44::FromTranslation({0, 2, 0})));
    EXPECT_TRUE(Near(e->GetBoneTransform(2).GetTranslation(), {0, 3, 0}));
    // Bone -1 is the identity, a bone past the skeleton the entity itself.
    EXPECT_TRUE(NearMatrix(e->GetBoneTransformAtTime(-1, 0.2f), Matrix44{}));
    EXPECT_TRUE(NearMatrix(e->GetBoneTransformAtTime(40, 0.0f), e->GetWorldTransform()));
    EXPECT_TRUE(Near(e->GetBoneTransformAtTime(2, 0.2f).GetTranslation(), {0, 3, 0}));
    const int bones[] = {-1, 2, 99};
    Vec3 before[3], after[3];
    Quat rb[3], ra[3];
    e->ThinkAndSampleBones(bones, 3, {1, 0, 0}, before, rb, after, ra);
    EXPECT_EQ(before[0], Vec3());
    EXPECT_TRUE(Near(after[1], {1, 3, 0}));
    EXPECT_TRUE(Near(after[2], e->GetPos() + Vec3{1, 0, 0}));
}

TEST_F(AnimatedTest, SequencesWithoutLength) {
    AnimModel& m = MakeModel(Chain());
    m.Add({.name = "flat", .activity = kIdle, .length = 0.0f});
    m.Add({.name = "flat_gesture", .activity = kActive, .length = 0.0f});
    RecordingAnimated* e = SpawnRec();
    // Looping: restarts at 0 each think; the times stay numbers.
    e->PlayActivity(kIdle, true);
    Step(e, 0.1f);
    EXPECT_EQ(e->m_localTime, 0.0f);
    EXPECT_TRUE(e->m_playingLastFrame);
    EXPECT_FALSE(std::isnan(e->m_blendFactor));
    EXPECT_TRUE(std::isfinite(e->GetBoneTransformAtTime(2, 1.0f).GetTranslation().y));
    e->PlayGesture("flat_gesture");
    EXPECT_NE(e->m_gestureSequence, nullptr);
    Step(e, 0.0f);
    EXPECT_EQ(e->m_gestureSequence, nullptr);  // ended in its first advance
    // Not looping: ends in its first advance.
    e->PlayActivity(kIdle, false);
    Step(e, 0.0f);
    EXPECT_TRUE(e->m_lastFrame);
    EXPECT_EQ(Bits(e->m_localTime), 0x3F7FFFEFu);
}

TEST_F(AnimatedTest, ClassRecordAndSpawn) {
    const ClassDesc& desc = AnimatedEntity::StaticClassDesc();
    ASSERT_EQ(desc.count, 19);
    const char* saved[] = {"m_isPlayed", "m_currentActivity", "m_localTime", "m_prevLocalTime", "m_speedFactor",
                           "m_cycled", "m_queuedCycleFlag", "m_moverBoneVel", "m_blendSequenceTime",
                           "m_blendMoverSpeed", "m_blendSpeedFactor", "m_blendFactor", "m_blendLength",
                           "m_blendCycled", "m_lastFrame", "m_playOneFrame", "m_playingLastFrame"};
    const uint32_t types[] = {1, 1, 3, 3, 3, 4, 4, 8, 3, 8, 3, 3, 3, 4, 4, 4, 4};
    for (int i = 0; i < 17; ++i) {
        EXPECT_STREQ(desc.entries[i].memberName, saved[i]);
        EXPECT_EQ(desc.entries[i].type, types[i]) << saved[i];
        EXPECT_TRUE(desc.entries[i].flags & DescFlags::kSaved) << saved[i];
    }
    EXPECT_STREQ(desc.entries[0].key, "isPlayed");
    EXPECT_STREQ(desc.entries[17].key, "SetActivity");
    EXPECT_STREQ(desc.entries[18].key, "SetActivityLooped");

    AnimModel& m = MakeModel(Chain());
    m.Add({.name = "idle", .activity = kIdle});
    m.Add({.name = "move", .activity = rend::GetActivityId("MOVE_1")});
    // isPlayed: nothing, IDLE once, IDLE looped.
    const struct {
        const char* value;
        bool plays, looped;
    } cases[] = {{"0", false, false}, {"1", true, false}, {"2", true, true}};
    for (const auto& c : cases) {
        auto* e = static_cast<AnimatedEntity*>(m_container->SpawnEntityByDefName("anim", nullptr));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetUpdateSlot() != kNoEntity, true);  // thinks every frame
        EXPECT_TRUE(e->SetProperty("isPlayed", c.value));
        ASSERT_TRUE(e->PostSpawn());
        EXPECT_EQ(e->GetCurrentActivity() == kIdle, c.plays) << c.value;
        EXPECT_EQ(e->m_cycled, c.looped) << c.value;
        EXPECT_FALSE(e->HasFlag(EntityFlags::kAlwaysVisible));
    }
    auto* shown = static_cast<AnimatedEntity*>(m_container->SpawnEntityByDefName("visible", nullptr));
    ASSERT_TRUE(shown->PostSpawn());
    EXPECT_TRUE(shown->HasFlag(EntityFlags::kAlwaysVisible));

    // Scripts and events reach the activities by name.
    ASSERT_TRUE(Run("SystemGetGlobalObject('EntityContainer'):FindEntity(" + std::to_string(shown->GetHandle()) +
                    "):SetActivity('MOVE_1', false)"))
        << g_scriptServer.GetLastError();
    EXPECT_EQ(shown->m_sequence->name, "move");
    ASSERT_TRUE(Run("local e = SystemGetGlobalObject('EntityContainer'):FindEntity(" + std::to_string(shown->GetHandle()) +
                    ")\nassert(e:HasActivity('IDLE') and not e:IsTransitionPlaying() and not e:IsActivityFinished()"
                    " and not e:IsAnimationBlending())"))
        << g_scriptServer.GetLastError();
    Variant idle;
    idle.SetString("IDLE");
    EXPECT_TRUE(shown->AcceptEvent("SetActivityLooped", nullptr, nullptr, idle));
    EXPECT_EQ(shown->m_sequence->name, "idle");
    EXPECT_TRUE(shown->m_cycled);
}

// What a board piece does: spawned from a def with a model, told by script
// to play its idle and be always visible, drawn through the render slot
// with the animated bones.
TEST_F(AnimatedTest, PlaysAndDrawsThroughTheRenderSlot) {
    static std::vector<Vec3> s_drawnBone1;
    s_drawnBone1.clear();
    EntitySceneHooks scene;
    scene.allocItem = [](int kind, bool hidden) -> uint16_t {
        return hidden ? SceneItems::kHidden : kind == 1 ? SceneItems::kAlwaysVisible : SceneItems::kFirstOwn;
    };
    scene.drawnThisFrame = [](uint16_t item, uint32_t) { return item == SceneItems::kAlwaysVisible; };
    SetEntitySceneHooks(scene);
    EntityRenderHooks render;
    render.create = []() -> void* { return new int(0); };
    render.release = [](void* p) { delete static_cast<int*>(p); };
    render.draw = [](void*, const Matrix44* bones, uint16_t, bool) { s_drawnBone1.push_back(bones[1].GetTranslation()); };
    SetEntityRenderHooks(render);

    AnimModel& m = MakeModel(Chain());
    m.Add({.name = "idle", .activity = kIdle, .tracks = {Slide(1, {0, 0, 0}, {0, 2, 0})}});
    m.Add({.name = "move", .activity = rend::GetActivityId("MOVE_1")});
    auto* piece = static_cast<AnimatedEntity*>(m_container->SpawnEntityByDefName("anim", "piece"));
    ASSERT_NE(piece, nullptr);
    piece->PrepareRender();  // not visible yet
    ASSERT_TRUE(Run("local p = SystemGetGlobalObject('EntityContainer'):FindEntityByName('piece')\n"
                    "p:SetActivity('IDLE', true)\np:AlwaysVisible(true)"))
        << g_scriptServer.GetLastError();
    GameClock::delta = 0.5f;
    Frame(0.5f);
    piece->PrepareRender();
    ASSERT_EQ(s_drawnBone1.size(), 1u);
    EXPECT_TRUE(Near(s_drawnBone1[0], {0, 2, 0}));  // bind (0, 1, 0) plus half the slide
    EXPECT_EQ(piece->GetCurrentActivity(), kIdle);
    EXPECT_TRUE(piece->m_cycled);

    // Removal is deferred: clear the container while the hooks that made the
    // render slot can still release it.
    m_container->Clear();
    SetEntitySceneHooks({});
    SetEntityRenderHooks({});
}

// A model without a mover bone that places bone 0 itself: with
// "wrap_world_transform" the placement comes back into the looping world by
// the centre of the entity's body.
TEST_F(AnimatedTest, WrapsIntoTheLoopingWorld) {
    PhysicsWorld::Init();
    ASSERT_TRUE(PhysicsWorld::CreateWorld());
    rend::SceneState& scene = rend::GetSceneState();
    const rend::SceneState saved = scene;
    scene.worldSize = {1000, 1000, 1000};
    scene.wrapMinX = scene.wrapMinZ = -500;
    scene.wrapMaxX = scene.wrapMaxZ = 500;
    scene.wrapHeightStep = 0;
    AnimModel& m = MakeModel(Chain());
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    std::memcpy(m.model.bounds, box, sizeof box);
    m.Add({.name = "drift", .activity = kIdle, .tracks = {Slide(0, {600, 0, 20}, {600, 0, 20})}});
    for (const char* def : {"wrapping", "rec"}) {
        RecordingAnimated* e = SpawnRec(def);
        ASSERT_EQ(e->m_wrapWorldTransform, def == std::string("wrapping"));
        ASSERT_TRUE(e->CreatePhysics());
        e->PlayActivity(kIdle, true);
        Step(e, 0.1f);
        const Vec3 expected = e->m_wrapWorldTransform ? Vec3{-400, 0, 20} : Vec3{600, 0, 20};
        EXPECT_TRUE(Near(e->GetPos(), expected)) << def;
        e->Remove();
    }
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    PhysicsWorld::DeletePendingObjects();
    PhysicsWorld::DestroyWorld();
    scene.worldSize = saved.worldSize;
    scene.wrapMinX = saved.wrapMinX, scene.wrapMaxX = saved.wrapMaxX;
    scene.wrapMinZ = saved.wrapMinZ, scene.wrapMaxZ = saved.wrapMaxZ;
    scene.wrapHeightStep = saved.wrapHeightStep;
}

TEST_F(AnimatedTest, SavedForm) {
    AnimModel& m = MakeModel(Chain());
    m.Add({.name = "walk", .activity = kWalk, .blend = 0.3f});
    m.Add({.name = "idle", .activity = kIdle});
    RecordingAnimated* e = SpawnRec();
    e->PlayActivity(kWalk, true);
    e->m_poseParameters[3] = 7.0f;
    e->m_prevBoneMask.Set(2);
    SaveGame base, full;
    e->BaseEntity::SaveRuntime(base);
    e->SaveRuntime(full);
    ASSERT_EQ(full.Size() - base.Size(), 166u);  // 1 + 4 + 4 + 1 + 12 + 16 + 96 + 32

    auto load = [&](SaveGame& image) {
        RecordingAnimated* copy = SpawnRec();
        image.SetReadPos(0);
        copy->LoadRuntime(image);
        return copy;
    };
    RecordingAnimated* copy = load(full);
    ASSERT_NE(copy->m_sequence, nullptr);
    EXPECT_EQ(copy->m_sequence->name, "walk");
    EXPECT_EQ(copy->GetCurrentActivity(), kWalk);
    EXPECT_EQ(copy->m_poseParameters[3], 7.0f);
    EXPECT_TRUE(copy->m_prevBoneMask.Has(2));
    EXPECT_EQ(copy->m_blendSequence, nullptr);

    // The name is matched exactly: "Walk" is no sequence of the model.
    SaveGame renamed = full;
    renamed.Bytes()[base.Size() + 5] = 'W';
    copy = load(renamed);
    EXPECT_EQ(copy->m_sequence, nullptr);
    EXPECT_EQ(copy->GetCurrentActivity(), 0);
    // A name longer than what is left fails that read only.
    SaveGame damaged = full;
    const uint32_t huge = 0x7FFFFFFFu;
    std::memcpy(damaged.Bytes().data() + base.Size() + 1, &huge, 4);
    copy = load(damaged);
    EXPECT_EQ(copy->m_sequence, nullptr);
    // Cut short: the fixed parts keep their values.
    SaveGame cut;
    cut.Assign(full.Bytes().data(), base.Size() + 20);
    copy = load(cut);
    EXPECT_EQ(copy->m_sequence->name, "walk");
    EXPECT_EQ(copy->m_poseParameters[3], 0.0f);
    EXPECT_EQ(copy->m_moverRotation, Quat::Identity());

    // A fade travels by the faded sequence's name.
    e->PlayActivity(kIdle, true);
    ASSERT_NE(e->m_blendSequence, nullptr);
    SaveGame fading;
    e->SaveRuntime(fading);
    copy = load(fading);
    ASSERT_NE(copy->m_blendSequence, nullptr);
    EXPECT_EQ(copy->m_blendSequence->name, "walk");
    EXPECT_EQ(copy->m_sequence->name, "idle");
}

TEST_F(AnimatedTest, JiggleBoneStates) {
    AnimModel& m = MakeModel(Chain());
    m.AddJiggle(1, 0.5f);
    m.AddJiggle(2, 0.25f);
    m.AddJiggle(40, 1.0f);  // past the skeleton: never indexed
    RecordingAnimated* e = SpawnRec();
    ASSERT_EQ(e->GetSpringBones().size(), 3u);
    for (int k = 0; k < 2; ++k) {
        const JiggleState& s = e->GetSpringBones()[static_cast<size_t>(k)];
        const Matrix44 bone = e->GetBoneTransform(k + 1);
        EXPECT_EQ(s.time, -1.0f);
        EXPECT_EQ(s.currentLength, k == 0 ? 0.5f : 0.25f);
        EXPECT_TRUE(Near(s.tip, bone.GetTranslation() + bone.GetRow(0) * s.currentLength));
        EXPECT_TRUE(s.tipVelocity.IsZero());
    }
    // The springs run in a think without a sequence, and restart on request.
    GameClock::gameTime = 3.0f;
    Step(e, 0.02f);
    EXPECT_EQ(e->GetSpringBones()[0].time, GameClock::gameTime);
    e->ResetSpringBones();
    for (int k = 0; k < 2; ++k) {
        const JiggleState& s = e->GetSpringBones()[static_cast<size_t>(k)];
        EXPECT_TRUE(Near(s.tip, e->GetBoneTransform(k + 1).GetTranslation()));
        EXPECT_TRUE(s.tipVelocity.IsZero());
        EXPECT_EQ(s.time, GameClock::gameTime);
    }
    // Another model, other states.
    MakeModel(Chain(), "plain");
    e->SetModelByName(nullptr, "plain");
    EXPECT_TRUE(e->GetSpringBones().empty());
}

TEST_F(AnimatedTest, ModelSwitchKeepsTheAnimation) {
    AnimModel& a = MakeModel(Chain());
    a.Add({.name = "idle", .activity = kIdle, .blend = 0.5f});
    a.Add({.name = "walk", .activity = kWalk});
    AnimModel& b = MakeModel(Chain(), "other");
    b.Add({.name = "idle_b", .activity = kIdle});
    b.Add({.name = "walk_b", .activity = kWalk});
    MakeModel(Chain(), "empty");
    RecordingAnimated* e = SpawnRec();
    Matrix44 place = Matrix44::FromTranslation({4, 5, 6});
    e->SetTransform(place);
    e->PlayActivity(kIdle, true);
    e->PlayActivity(kWalk, true);
    e->m_localTime = 0.25f;
    e->ChangeModelKeepAnimation("other");
    EXPECT_EQ(e->GetModel(), &b.model);
    EXPECT_EQ(e->m_sequence->name, "walk_b");
    EXPECT_EQ(e->m_blendSequence->name, "idle_b");
    EXPECT_EQ(e->m_localTime, 0.25f);
    EXPECT_TRUE(Near(e->GetPos(), {4, 5, 6}));
    // A model without the activity: nothing of the old model stays.
    e->ChangeModelKeepAnimation("empty");
    EXPECT_EQ(e->m_sequence, nullptr);
    EXPECT_EQ(e->m_blendSequence, nullptr);
    EXPECT_EQ(e->GetCurrentActivity(), 0);
}

}  // namespace
}  // namespace vk2::ai::test
