// Environment effects: the shake's and the fade's settings and clamps as
// the player view receives them, the pusher's modes and faulty targets, the
// blood decal's projection, and the static shield's width, fading and pins.
#include <cmath>
#include <limits>
#include <cstring>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "app/cameras/player_view.h"
#include "level/blast_fixture.h"
#include "level/env_effects.h"
#include "physics/physics_object.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Records the decals it receives; its body drives bone 7.
class SplatCatcher : public BaseEntity {
public:
    // This member is defined after the class, where its initialiser can name the create and
    // destroy templates for the finished type.
    static ClassInfo s_classInfo;
    SplatCatcher() { SetClassInfo(&s_classInfo); }
    void AddDecal(const char* name, const Vec3& point, const Vec3& normal, const Vec3& tangent, float size,
                  int bone) override {
        decals.push_back(name);
        lastPoint = point;
        lastNormal = normal;
        lastTangent = tangent;
        lastSize = size;
        lastBone = bone;
    }
    // A body other than the catcher's own gets -1, so a recorded bone of 7 shows that the decal
    // asked with the very body its ray struck.
    int GetBoneForBody(PhysicsObject* object) override { return object == GetPhysicsObject() ? 7 : -1; }
    std::vector<std::string> decals;
    Vec3 lastPoint, lastNormal, lastTangent;
    float lastSize = 0.0f;
    int lastBone = -1;
};
// The last argument makes the class a kind of BaseEntity. The 'catcher' definition finds it by the
// name string, so SetUp registers it before the definitions are read.
ClassInfo SplatCatcher::s_classInfo("SplatCatcher", sizeof(SplatCatcher), &CreateClassInstance<SplatCatcher>,
                                    &DestroyClassInstance, &BaseEntity::s_classInfo);

// The last parameters and pins each render entity received.
struct RenderRecord {
    std::map<int, float> params;
    std::map<int, uint32_t> pins;
};
// The key is the pointer that the create hook returned. The map outlives a single test, so SetUp
// empties it. Indexing creates an empty record on first use, which means that a parameter or pin
// that was not sent reads as 0 and not as an error.
std::map<void*, RenderRecord>& Records() {
    static std::map<void*, RenderRecord> records;
    return records;
}

// Spawned entities reach two observers here: render parameters and pins land in Records() through
// the hooks, and shakes and fades land in the global player view. Both are shared between tests,
// so SetUp and TearDown put them back.
class EnvEffectsTest : public LevelWorldTest {
protected:
    // The order matters: the base world first, then the catcher's class and the render hooks, then
    // models and definitions that refer to them. If the definitions fail to load, the fatal
    // assertion makes googletest skip the test body, while TearDown still runs.
    void SetUp() override {
        LevelWorldTest::SetUp();
        RegisterClassInfo(SplatCatcher::s_classInfo);
        Records().clear();
        EntityRenderHooks r;
        // A render entity is a heap int whose value is not used; its address is a unique key.
        // Release erases the record before the delete, so a later allocation at the same address
        // does not inherit old parameters.
        r.create = []() -> void* { return new int(0); };
        r.release = [](void* p) {
            Records().erase(p);
            delete static_cast<int*>(p);
        };
        r.setPin = [](void* p, int pin, uint32_t v) { Records()[p].pins[pin] = v; };
        r.setMaterialParam = [](void* p, int slot, float v) { Records()[p].params[slot] = v; };
        SetEntityRenderHooks(r);
        // A shield model: the root, then the two joints the width moves.
        AnimModel& wall = MakeModel({{}, {0, {-1, 0, 0}, {}}, {0, {1, 0, 0}, {}}}, "wall_model");
        // Bone 0 is the root, so indices 1 and 2 are the children at x = -1 and x = +1. Their
        // names mark them as the joints to move; the width tests then read the same two indices
        // back.
        std::snprintf(wall.model.skeleton.bones[1].name, sizeof wall.model.skeleton.bones[1].name, "joint_left");
        std::snprintf(wall.model.skeleton.bones[2].name, sizeof wall.model.skeleton.bones[2].name, "joint_right");
        // Its one child also sits at x = -1 but gets no joint name here, so the shield has to cope
        // with a failed joint lookup.
        MakeModel({{}, {0, {-1, 0, 0}, {}}}, "plain_model");
        ASSERT_TRUE(Defs(R"(
            EnvShake = { class = 'EnvShake' },
            strong_shake = { class = 'EnvShake', amplitude = 3, frequency = 20, radius = 50, duration = 1,
                             player_oriented = true },
            EnvFade = { class = 'EnvFade' },
            red_fade = { class = 'EnvFade', fade_color = { 1, 0, 0 }, fade_time = 0 },
            PhysPusher = { class = 'PhysPusher' },
            BloodSplatDecal = { class = 'BloodSplatDecal' },
            catcher = { class = 'SplatCatcher', physics = { solid_type = 2, static = true } },
            shield = { class = 'StaticShield', model = 'wall_model' },
            only_shield = { class = 'StaticShield', model = 'wall_model', only_shield = true },
            jointless_shield = { class = 'StaticShield', model = 'plain_model' },
        )"));
        GetPlayerView().Reset();
    }
    // The container is emptied while the hooks are still installed, so render entities freed on
    // the way go through the release lambda that knows them to be ints. Clearing the hooks first
    // would leave them without it.
    void TearDown() override {
        m_container->Clear();
        SetEntityRenderHooks({});
        GetPlayerView().Reset();
        LevelWorldTest::TearDown();
    }
    // The result says whether the entity knows the action, not whether the action had an effect: a
    // StartShake refused for a NaN amplitude still returns true. Without a param the variant stays
    // as default constructed.
    bool Act(BaseEntity* e, const char* action, const char* param = nullptr) {
        Variant v;
        if (param) v.SetString(param);
        return e->AcceptEvent(action, nullptr, nullptr, v);
    }
    // The entity must already have a render instance, because the pointer is followed unchecked.
    // The reference stays valid while other records are added, as std::map does not move its
    // nodes, but ends when the release hook erases the entry.
    static RenderRecord& Render(BaseEntity* e) { return Records()[e->GetRenderInstance()->renderEntity]; }
    // A static box of collision group 1 (what the decal's ray sees).
    SplatCatcher* Catcher(const Vec3& at, const Vec3& half) {
        // The cast relies on the 'catcher' definition naming SplatCatcher. The second argument
        // holds half extents: a box at z = 6 with 0.5 has its near face at z = 5.5, which is where
        // the decal test expects the hit.
        auto* c = static_cast<SplatCatcher*>(Place("catcher", at, half));
        if (c && c->GetPhysicsObject()) c->GetPhysicsObject()->SetCollisionGroup(1);
        return c;
    }
};

// Each setting has 0 as its lower bound, with upper bounds of 20 for amplitude, 200 for frequency,
// 1000 for radius and 360 for duration. A value inside the range, such as 2.5, passes unchanged,
// and the text "nan" ends at 0, so a NaN does not slip through the comparisons.
TEST_F(EnvEffectsTest, ShakeSettingsAreClampedToTheirRanges) {
    auto* shake = SpawnAs<EnvShake>("EnvShake", "shake");
    ASSERT_NE(shake, nullptr);
    struct Case {
        const char* action;
        const char* value;
        // A pointer to member lets one loop read back whichever field the action in that row
        // writes.
        float EnvShake::*member;
        float expected;
    };
    const Case cases[] = {
        {"SetAmplitude", "50", &EnvShake::m_amplitude, 20.0f},   {"SetAmplitude", "-1", &EnvShake::m_amplitude, 0.0f},
        {"SetAmplitude", "2.5", &EnvShake::m_amplitude, 2.5f},   {"SetFrequency", "500", &EnvShake::m_frequency, 200.0f},
        {"SetFrequency", "-3", &EnvShake::m_frequency, 0.0f},    {"SetRadius", "2000", &EnvShake::m_radius, 1000.0f},
        {"SetRadius", "-1", &EnvShake::m_radius, 0.0f},          {"SetDuration", "400", &EnvShake::m_duration, 360.0f},
        {"SetDuration", "-0.5", &EnvShake::m_duration, 0.0f},    {"SetDuration", "nan", &EnvShake::m_duration, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Act(shake, c.action, c.value)) << c.action;
        EXPECT_FLOAT_EQ(shake->*c.member, c.expected) << c.action << " " << c.value;
    }
}

TEST_F(EnvEffectsTest, ShakeGoesToThePlayerViewAtTheShakerWithoutAPlayer) {
    auto* plain = SpawnAs<EnvShake>("EnvShake", "plain");
    // The definition sets no keys, so these four are the class's own defaults.
    EXPECT_FLOAT_EQ(plain->m_amplitude, 0.8f);
    EXPECT_FLOAT_EQ(plain->m_frequency, 80.0f);
    EXPECT_FLOAT_EQ(plain->m_radius, 30.0f);
    EXPECT_FLOAT_EQ(plain->m_duration, 5.0f);
    EXPECT_TRUE(plain->HasFlag(EntityFlags::kNothingToRender));
    EXPECT_TRUE(plain->HasFlag(EntityFlags::kNoPhysics));
    EXPECT_FALSE(plain->HasFlag(EntityFlags::kUpdating));

    // This definition asks for a shake at the player, but the test has none, so the shake has to
    // fall back to the shaker's own position, (4, 5, 6).
    auto* shake = SpawnAs<EnvShake>("strong_shake", "shake");
    ASSERT_TRUE(shake->m_playerOriented);
    shake->SetPosition({4, 5, 6});
    ASSERT_TRUE(Act(shake, "StartShake"));
    ASSERT_TRUE(Act(shake, "StartShake"));
    // Id -1 starts a new shake each time.
    PlayerView& view = GetPlayerView();
    ASSERT_EQ(view.shakeCount, 2);
    // The second entry is the one inspected. It exists only if the second StartShake took a new
    // slot instead of refreshing the first.
    const PlayerView::Shake& s = view.shakes[1];
    EXPECT_TRUE(Near(s.position, {4, 5, 6}));
    EXPECT_FLOAT_EQ(s.amplitude, 3.0f);
    EXPECT_FLOAT_EQ(s.frequency, 20.0f);
    EXPECT_FLOAT_EQ(s.radius, 50.0f);
    EXPECT_FLOAT_EQ(s.duration, 1.0f);
}

// The colour is packed as alpha, red, green, blue with alpha fixed at FF. A channel is clamped to
// 0..1, multiplied by 255 and truncated: 0.5 gives 127.5, so 7F. Clamping has to come first
// because converting a float such as 1e30 to an integer type that can't hold it is undefined. NaN
// counts as 0.
TEST_F(EnvEffectsTest, FadeColourChannelsAreClampedBeforeTheConversion) {
    auto* fade = SpawnAs<EnvFade>("EnvFade", "fade");
    EXPECT_EQ(fade->m_color, 0xFF000000u);
    EXPECT_FLOAT_EQ(fade->m_fadeTime, 2.0f);
    struct Case {
        const char* rgb;
        uint32_t expected;
    };
    const Case cases[] = {
        {"1 0.5 0", 0xFFFF7F00u}, {"0 0 1", 0xFF0000FFu},      {"2 -1 0.5", 0xFFFF007Fu},
        {"1e30 -1e30 1", 0xFFFF00FFu}, {"nan 1 1e9", 0xFF00FFFFu}, {"1 1", 0xFF000000u},
    };
    // The rows share one entity, so the last one shows more than a default: "1 1" has too few
    // numbers and turns the previous 0xFF00FFFF into opaque black instead of keeping it.
    for (const Case& c : cases) {
        ASSERT_TRUE(Act(fade, "SetFadeColor", c.rgb));
        EXPECT_EQ(fade->m_color, c.expected) << c.rgb;
    }
}

TEST_F(EnvEffectsTest, FadeWithTimeZeroAppliesAtOnce) {
    auto* fade = SpawnAs<EnvFade>("red_fade", "fade");
    EXPECT_EQ(fade->m_color, 0xFFFF0000u);
    // The alpha of the fade is a setting of its own; the FF in the top byte of m_color does not
    // decide it, as the 0.75 below shows.
    ASSERT_TRUE(Act(fade, "SetFadeAlpha", "0.75"));
    ASSERT_TRUE(Act(fade, "StartFade"));
    const FadeColor c = GetPlayerView().fadeCurrent;
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 0.75f);
    // With a time above 0 the same action sets a target and a countdown instead of the current
    // colour. No frame runs before the reads, so the full 4 seconds are still left.
    ASSERT_TRUE(Act(fade, "SetFadeTime", "4"));
    ASSERT_TRUE(Act(fade, "SetFadeColor", "0 0 1"));
    ASSERT_TRUE(Act(fade, "StartFade"));
    EXPECT_FLOAT_EQ(GetPlayerView().fadeRemaining, 4.0f);
    EXPECT_FLOAT_EQ(GetPlayerView().fadeTarget.b, 1.0f);
}

TEST_F(EnvEffectsTest, PusherSetsVelocityAlongItsZAndSpinsTheBody) {
    BaseEntity* box = Place("box", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, "box");
    auto* pusher = SpawnAs<PhysPusher>("PhysPusher", "pusher");
    // Local Z turned onto world +x.
    pusher->SetRotation(Quat::FromAxisAngle({0, 1, 0}, 1.5707964f));
    // Row 2 is the pusher's Z axis in world space. Reading it from the matrix, rather than writing
    // (1, 0, 0), keeps the rounding of the quarter turn out of the comparison.
    const Vec3 d = pusher->GetWorldTransform().GetRow(2);
    ASSERT_TRUE(pusher->SetProperty("mode", "2"));
    ASSERT_TRUE(pusher->SetProperty("value", "3"));
    ASSERT_TRUE(pusher->SetProperty("target1", "box"));
    ASSERT_TRUE(Act(pusher, "Trigger"));
    EXPECT_TRUE(Near(box->GetPhysicsObject()->GetLinearVelocity(), d * 3.0f, 1e-4f));
    // The spin runs around the push axis and does not scale with the value of 3, which affects the
    // linear part only.
    EXPECT_TRUE(Near(box->GetPhysicsObject()->GetAngularVelocity(), d * 7.853982f, 1e-4f));
}

TEST_F(EnvEffectsTest, ForceAndImpulseModesPushAtThePusherOrAtTheCentre) {
    // Impulse (mode 1): mass 10, value 20 gives 2 units a second along Z.
    BaseEntity* box = Place("box", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, "box");
    auto* pusher = SpawnAs<PhysPusher>("PhysPusher", "pusher");
    pusher->SetPosition({0, 6, 0});
    pusher->m_impactMode = 1;
    pusher->m_value = 20.0f;
    pusher->m_target1 = "box";
    // The pusher sits one unit above the box's centre, yet the linear velocity is impulse over
    // mass, 20 / 10 = 2, wherever the impulse is applied.
    ASSERT_TRUE(Act(pusher, "Trigger"));
    EXPECT_TRUE(Near(box->GetPhysicsObject()->GetLinearVelocity(), {0, 0, 2}, 1e-3f));

    // Force (mode 0) at the pusher above the centre also turns the body;
    // at the centre (at_pos false) it only pushes.
    for (bool atPos : {true, false}) {
        BaseEntity* b = Place("box", {0, 20, 0}, {0.5f, 0.5f, 0.5f}, atPos ? "at_pusher" : "at_centre");
        // Bullet adds forces up until they are cleared, so the totals read below must start from
        // zero to hold the pusher's share alone.
        b->GetPhysicsObject()->GetBody()->clearForces();
        pusher->m_impactMode = 0;
        pusher->m_value = 500.0f;
        pusher->m_atPos = atPos;
        // The two boxes carry different names, so the second round finds its own box and not the
        // one pushed in the first.
        pusher->m_target1 = b->GetName();
        pusher->SetPosition({0, 21, 0});
        ASSERT_TRUE(Act(pusher, "Trigger"));
        const btRigidBody* rb = b->GetPhysicsObject()->GetBody();
        // The totals are read before a simulation step, which would consume them. With the pusher
        // at y = 21 and the centre at y = 20 the torque is (0, 1, 0) × (0, 0, 500) = (500, 0, 0),
        // well above 100; applied at the centre, the arm and the torque are zero.
        EXPECT_NEAR(rb->getTotalForce().z(), 500.0f, 1e-2f) << atPos;
        EXPECT_EQ(rb->getTotalTorque().length() > 100.0f, atPos) << atPos;
        EXPECT_TRUE(Near(b->GetPhysicsObject()->GetAngularVelocity(), Vec3{0, 0, PhysPusher::kSpin}, 1e-4f));
    }
}

TEST_F(EnvEffectsTest, MissingAndBodilessTargetsAreLoggedAndTheOthersPushed) {
    BaseEntity* box = Place("box", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, "box");
    SpawnAs<EnvShake>("EnvShake", "bodiless");
    auto* pusher = SpawnAs<PhysPusher>("PhysPusher", "pusher");
    pusher->m_impactMode = 2;
    pusher->m_value = 1.0f;
    pusher->m_target1 = "nobody";
    pusher->m_target2 = "bodiless";
    pusher->m_target4 = "box";
    // The capture starts after the spawns, so the exact comparison below sees just what Trigger
    // logs. Target 3 is not set here, and the two expected lines show that it is passed over
    // without an error. A faulty target does not stop the loop, because the fourth is still
    // pushed.
    LogCapture log;
    ASSERT_TRUE(Act(pusher, "Trigger"));
    EXPECT_EQ(log.Lines(LogLevel::ERROR),
              (std::vector<std::string>{"Could not find target 'nobody' for PhysPusher 'pusher'",
                                        "Target 'bodiless' for PhysPusher 'pusher' has no physics"}));
    EXPECT_TRUE(Near(box->GetPhysicsObject()->GetLinearVelocity(), {0, 0, 1}, 1e-4f));
}

// The decal stands at the origin and casts along +Z into the box, so the hit lies on the face at z
// = 5.5 with a normal of -Z. The tangent must be a unit vector in the plane of that face, and the
// size falls between half of m_maxSize and m_maxSize.
TEST_F(EnvEffectsTest, BloodDecalProjectsOntoTheSurfaceBehindAndRemovesItself) {
    SplatCatcher* wall = Catcher({0, 0, 6}, {3, 3, 0.5f});
    const std::set<std::string> names{"man_blood_01", "man_blood_02", "man_blood_03"};
    std::set<std::string> seen;
    for (int i = 0; i < 12; ++i) {
        auto* decal = SpawnAs<BloodSplatDecal>("BloodSplatDecal", nullptr);
        decal->m_maxSize = 3.0f;
        ASSERT_TRUE(decal->PostSpawn());
        EXPECT_TRUE(decal->HasFlag(EntityFlags::kUpdating));
        // Think is called directly: the first one casts the ray, hands over the decal and marks
        // the entity as removed. PostSpawn only arms it by setting the update flag.
        decal->Think();
        EXPECT_TRUE(decal->IsRemoved());
        ASSERT_EQ(wall->decals.size(), size_t(i + 1));
        seen.insert(wall->decals.back());
        EXPECT_NEAR(wall->lastPoint.z, 5.5f, 1e-3f);
        EXPECT_NEAR(wall->lastNormal.z, -1.0f, 1e-3f);
        EXPECT_NEAR(wall->lastTangent.Dot(wall->lastNormal), 0.0f, 1e-4f);
        EXPECT_NEAR(wall->lastTangent.Length(), 1.0f, 1e-3f);
        EXPECT_GE(wall->lastSize, 1.5f);
        EXPECT_LE(wall->lastSize, 3.0f);
        EXPECT_EQ(wall->lastBone, 7);
    }
    for (const std::string& n : seen) EXPECT_TRUE(names.count(n)) << n;
    // If the three names are drawn evenly, twelve equal draws happen once in 3^11 = 177147 runs,
    // so asking for two different names is a stable check of the random choice.
    EXPECT_GE(seen.size(), 2u);

    // Beyond the ray's 10 units: nothing placed, removed all the same.
    auto* far = SpawnAs<BloodSplatDecal>("BloodSplatDecal", nullptr);
    far->SetPosition({0, 0, -4.6f});  // the wall 10.1 units behind
    ASSERT_TRUE(far->PostSpawn());
    far->Think();
    EXPECT_TRUE(far->IsRemoved());
    EXPECT_EQ(wall->decals.size(), 12u);
}

TEST_F(EnvEffectsTest, BloodDecalWithoutProjectOnStartWaitsForTheAction) {
    // The near face is at z = 3.5, well within the ray's reach, so an empty list after the first
    // frame comes from the setting and not from a miss.
    SplatCatcher* wall = Catcher({0, 0, 4}, {3, 3, 0.5f});
    auto* decal = SpawnAs<BloodSplatDecal>("BloodSplatDecal", nullptr);
    ASSERT_TRUE(decal->SetProperty("project_on_start", "false"));
    ASSERT_TRUE(decal->PostSpawn());
    EXPECT_FALSE(decal->HasFlag(EntityFlags::kUpdating));
    Frame(0.05f);
    EXPECT_TRUE(wall->decals.empty());
    ASSERT_TRUE(Act(decal, "ProjectDecal"));
    EXPECT_TRUE(decal->HasFlag(EntityFlags::kUpdating));
    Frame(0.05f);
    EXPECT_EQ(wall->decals.size(), 1u);
}

// The width is clamped to 2..20 and the joints go to minus and plus half of the stored value, not
// of the requested one: 25 is stored as 20 and puts them at -10 and +10. The local bounds must
// follow, or they would no longer match the visible width.
TEST_F(EnvEffectsTest, ShieldWidthIsClampedAndMovesItsJoints) {
    auto* shield = SpawnAs<StaticShield>("shield", "shield");
    ASSERT_NE(shield->GetModel(), nullptr);
    struct Case {
        float width, stored;
    };
    for (const Case& c : {Case{1, 2}, Case{7, 7}, Case{25, 20}, Case{-4, 2}}) {
        shield->SetWidth(c.width);
        EXPECT_FLOAT_EQ(shield->m_width, c.stored) << c.width;
        EXPECT_NEAR(shield->GetBoneLocalTransform(1).GetTranslation().x, -c.stored / 2, 1e-5f);
        EXPECT_NEAR(shield->GetBoneLocalTransform(2).GetTranslation().x, c.stored / 2, 1e-5f);
        Vec3 lo, hi;
        shield->GetLocalBounds(lo, hi);
        EXPECT_FLOAT_EQ(lo.x, -c.stored / 2);
        EXPECT_FLOAT_EQ(hi.x, c.stored / 2);
    }
    // Through the level key as well.
    ASSERT_TRUE(shield->SetProperty("width", "1"));
    EXPECT_FLOAT_EQ(shield->m_width, 2.0f);

    auto* only = SpawnAs<StaticShield>("only_shield", "only");
    ASSERT_TRUE(only->m_onlyShield);
    // With only_shield set, the requested 12 is replaced by 5 and the joint keeps its model offset
    // of -1, where half of the width would give -2.5.
    only->SetWidth(12.0f);
    EXPECT_FLOAT_EQ(only->m_width, 5.0f);
    EXPECT_NEAR(only->GetBoneLocalTransform(1).GetTranslation().x, -1.0f, 1e-5f);
}

TEST_F(EnvEffectsTest, ShieldWithoutItsJointsLeavesTheEntityWhereItIs) {
    auto* shield = SpawnAs<StaticShield>("jointless_shield", "shield");
    shield->SetPosition({3, 0, 0});
    // The width is still stored when the joints are missing. The checks below make sure that
    // neither the entity nor the unnamed bone is moved in their place.
    shield->SetWidth(10.0f);
    EXPECT_FLOAT_EQ(shield->m_width, 10.0f);
    EXPECT_TRUE(Near(shield->GetPos(), {3, 0, 0}));
    EXPECT_NEAR(shield->GetBoneLocalTransform(1).GetTranslation().x, -1.0f, 1e-5f);
}

TEST_F(EnvEffectsTest, SwitchedOffShieldFadesOutInTwoSecondsThenHides) {
    auto* shield = SpawnAs<StaticShield>("shield", "shield");
    EXPECT_TRUE(shield->HasFlag(EntityFlags::kUpdating));
    BaseEntity* body = Place("still_box", {0, 0, 0});
    // The shield builds no body: it switches the one it is handed.
    EXPECT_FALSE(shield->CreatePhysics());
    // The pointer is borrowed: the body belongs to still_box, and the shield only toggles its
    // collision flag. It is set back to null at the end, before teardown destroys both entities.
    shield->m_shieldBody = body->GetPhysicsObject();
    ASSERT_TRUE(shield->SetProperty("active", "true"));
    EXPECT_FLOAT_EQ(shield->m_renderValue, 1.0f);
    EXPECT_FLOAT_EQ(Render(shield).params[0], 2.0f);
    EXPECT_EQ(Render(shield).pins[StaticShield::kHiddenPin], 0u);

    // Collisions go off with the action itself, before the first Think, while the picture still
    // has its two seconds to fade.
    ASSERT_TRUE(Act(shield, "Deactivate"));
    EXPECT_FALSE(shield->m_active);
    EXPECT_TRUE(body->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    // Each direct Think takes its step from this clock. The value falls by 0.05 / 2 = 0.025 a
    // call, so after twenty calls it is 0.5 and parameter 0, twice the value, is 1. The hidden pin
    // stays 0 until the value reaches zero.
    GameClock::delta = 0.05f;
    for (int i = 0; i < 40; ++i) {
        shield->Think();
        if (i == 19) {
            EXPECT_NEAR(shield->m_renderValue, 0.5f, 1e-4f);
            EXPECT_NEAR(Render(shield).params[0], 1.0f, 1e-4f);
            EXPECT_EQ(Render(shield).pins[StaticShield::kHiddenPin], 0u);
        }
    }
    EXPECT_NEAR(shield->m_renderValue, 0.0f, 1e-5f);
    if (shield->m_renderValue > 0.0f) shield->Think();  // rounding of forty steps
    EXPECT_EQ(Render(shield).pins[StaticShield::kHiddenPin], 1u);
    EXPECT_FALSE(shield->IsSoundPlaying(StaticShield::kHumCue));

    ASSERT_TRUE(Act(shield, "Activate"));
    EXPECT_FALSE(body->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff);
    // Activation restores collisions at once but lets the picture rise from 0, so the first step
    // gives 0.025 and already clears the hidden pin.
    shield->Think();
    EXPECT_NEAR(shield->m_renderValue, 0.025f, 1e-5f);
    EXPECT_EQ(Render(shield).pins[StaticShield::kHiddenPin], 0u);
    shield->m_shieldBody = nullptr;
}

TEST_F(EnvEffectsTest, ShieldPhysicsStateIsOneByteReadAndDropped) {
    auto* shield = SpawnAs<StaticShield>("shield", "shield");
    SaveGame save;
    save.Begin();
    shield->SavePhysicsState(save);
    EXPECT_EQ(save.Bytes().size(), size_t(SaveGame::kHeaderSize) + 1);
    save.SetReadPos(SaveGame::kHeaderSize);
    // The load has to take the byte although it builds nothing from it; leaving it would shift
    // each later read from the same image.
    shield->LoadPhysicsState(save);
    EXPECT_EQ(save.Remaining(), 0u);
    EXPECT_EQ(shield->GetPhysicsObject(), nullptr);
}

TEST_F(EnvEffectsTest, SettingsThatAreNotNumbersAreRefusedWithAnError) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogCapture log;
    auto* shake = SpawnAs<EnvShake>("EnvShake", "shake");
    // The field is written directly because the SetAmplitude action would turn the NaN into 0, and
    // the check at StartShake would not be reached.
    shake->m_amplitude = nan;
    ASSERT_TRUE(Act(shake, "StartShake"));
    EXPECT_EQ(GetPlayerView().shakeCount, 0);
    auto* fade = SpawnAs<EnvFade>("EnvFade", "fade");
    fade->m_fadeTime = inf;
    ASSERT_TRUE(Act(fade, "StartFade"));
    EXPECT_FLOAT_EQ(GetPlayerView().fadeRemaining, -1.0f);
    SplatCatcher* wall = Catcher({0, 0, 4}, {3, 3, 0.5f});
    auto* decal = SpawnAs<BloodSplatDecal>("BloodSplatDecal", "decal");
    decal->m_maxSize = nan;
    // A refused decal still removes itself, so a bad size does not leave an idle entity behind.
    decal->Think();
    EXPECT_TRUE(wall->decals.empty());
    EXPECT_TRUE(decal->IsRemoved());
    EXPECT_EQ(log.Lines(LogLevel::ERROR),
              (std::vector<std::string>{"EnvShake 'shake': settings are not finite numbers, no shake",
                                        "EnvFade 'fade': alpha or time is not a finite number, no fade",
                                        "BloodSplatDecal 'decal': bad max_size nan, no decal"}));
    // The shield's width through the level key: clamped, not a number at the low end.
    auto* shield = SpawnAs<StaticShield>("shield", "shield");
    // 1e39 is beyond the largest float, about 3.4e38, so it can arrive as infinity; the clamp must
    // still end on a finite width within 2..20.
    for (const char* text : {"1e39", "nan", "-1e39"}) {
        ASSERT_TRUE(shield->SetProperty("width", text));
        EXPECT_TRUE(std::isfinite(shield->m_width)) << text;
        EXPECT_GE(shield->m_width, 2.0f) << text;
        EXPECT_LE(shield->m_width, 20.0f) << text;
    }
}

TEST_F(EnvEffectsTest, ShieldStateTravelsThroughTheSaveImage) {
    auto* saved = SpawnAs<StaticShield>("shield", "saved");
    saved->m_renderValue = 1.0f;
    saved->m_width = 9.0f;
    SaveGame save;
    save.Begin();
    saved->SaveRuntime(save);
    auto* loaded = SpawnAs<StaticShield>("shield", "loaded");
    // Dropping what the spawn sent means that the parameters checked below can only come from
    // LoadRuntime.
    Render(loaded).params.clear();
    save.SetReadPos(SaveGame::kHeaderSize);
    loaded->LoadRuntime(save);
    EXPECT_FLOAT_EQ(loaded->m_renderValue, 1.0f);
    EXPECT_FLOAT_EQ(loaded->m_width, 9.0f);
    EXPECT_TRUE(loaded->m_active);
    // At full intensity it shows at once; a new random glow phase.
    EXPECT_FLOAT_EQ(Render(loaded).params[0], 2.0f);
    EXPECT_EQ(Render(loaded).pins[StaticShield::kHiddenPin], 0u);
    // Only the presence of parameter 1 is checked, since its value is random.
    EXPECT_EQ(Render(loaded).params.count(1), 1u);
}

}  // namespace
}  // namespace vk2::ai::test
