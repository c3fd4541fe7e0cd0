// Grenades: the countdown, the contact sweep and its thrower, kicks and
// blows, the pings, the rolling grenade's blast and light, and the faults
// of a grenade without a collision model or an explosion.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "actors/weapons/grenades.h"
#include "app/clock/game_clock.h"
#include "entity/damage_info.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "weapons_fixture.h"

namespace vk2::ai::test {
namespace {

// An explosion that notes where each one was set off.
class NotedExplosion : public PhysExplosion {
public:
    static ClassInfo s_classInfo;
    NotedExplosion() { SetClassInfo(&s_classInfo); }
    // Adds one point for each Think, so the tests read the size of the list as the number of
    // blasts.
    void Think() override {
        points().push_back(GetPos());
        PhysExplosion::Think();
    }
    // Shared by all instances, because the grenade spawns its explosion itself and the test never
    // holds a pointer to it. The list outlives a test, so SetUp empties it.
    static std::vector<Vec3>& points() {
        static std::vector<Vec3> p;
        return p;
    }
};
// The parent is null here and is set in SetUp from PhysExplosion::s_record, before the record is
// registered.
inline ClassInfo NotedExplosion::s_classInfo("NotedExplosion", sizeof(NotedExplosion),
                                             &CreateClassInstance<NotedExplosion>, &DestroyClassInstance, nullptr);

// Stands in for the monsters: an entity of the "BaseMonster" record.
class FakeMonster : public BaseEntity {
public:
    // Takes the record by name, so SetUp has to fill "BaseMonster" before a monster is spawned.
    FakeMonster() { SetClassInfo(FindClassInfo("BaseMonster")); }
};

class GrenadesTest : public WeaponsTest {
protected:
    // The defs differ in what a test needs: 'slow' runs long enough to show the first ping
    // interval, 'bare' has a model without collision, and 'dud' names no explosion.
    static constexpr const char* kDefs = R"(
        boom = { class = 'NotedExplosion', apply_shake = false, blast_radius = 6 },
        hand = { class = 'HandGrenade', model = 'grenade', countdown = 3, explosion = 'boom',
                 ping_effect = 'ping', damageable = true, health = 1, physics = { solid_type = 1, mass = 1 } },
        slow = { class = 'HandGrenade', model = 'grenade', countdown = 10, explosion = 'boom', ping_effect = 'ping' },
        quick = { class = 'HandGrenade', model = 'grenade', countdown = 0.3, explosion = 'boom' },
        bare = { class = 'HandGrenade', model = 'bare_grenade', countdown = 3, explosion = 'boom' },
        dud = { class = 'HandGrenade', model = 'grenade', countdown = 0.1 },
        roller = { class = 'RollingGrenade', model = 'grenade', countdown = 0.1, explosion = 'boom' },
        monster = { class = 'BaseMonster', damageable = true, health = 1000, physics = { solid_type = 2 } },
    )";
    void SetUp() override {
        WeaponsTest::SetUp();
        NotedExplosion::s_classInfo.parent = PhysExplosion::s_record;
        RegisterClassInfo(NotedExplosion::s_classInfo);
        FillEntityClassRecord("BaseMonster", sizeof(FakeMonster), &CreateClassInstance<FakeMonster>, nullptr);
        ASSERT_TRUE(CharacterDefs(kDefs));
        NotedExplosion::points().clear();
    }
    // The world goes first, so no FakeMonster is left when its record is emptied.
    void TearDown() override {
        WeaponsTest::TearDown();
        FillEntityClassRecord("BaseMonster", 0, nullptr, nullptr);
    }
    // The cast is unchecked: T has to be the class the def names, so the 'roller' def needs
    // RollingGrenade given explicitly.
    template <typename T = HandGrenade>
    T* Grenade(const char* def, const Vec3& at, const char* name = nullptr) {
        T* g = static_cast<T*>(m_container->SpawnEntityByDefName(def, name));
        EXPECT_NE(g, nullptr) << def;
        if (g) g->SetPosition(at);
        return g;
    }
    // A dynamic body the grenade's sweep meets (the group of the bodies
    // thrown grenades strike).
    BaseEntity* Plate(const Vec3& at, const Vec3& half, int group = 12) {
        BaseEntity* e = Place("box", at, half);
        if (e && e->GetPhysicsObject()) e->GetPhysicsObject()->SetCollisionGroup(group);
        return e;
    }
    // Removed, or already deleted.
    bool Gone(EntityHandle handle) const {
        // Looked up by handle each time, since a pointer to a grenade that was deleted in a step
        // could not be asked.
        BaseEntity* e = m_container->GetEntity(handle);
        return !e || e->IsRemoved();
    }
    // Counts from full health, so it holds for entities that spawn with their maximum.
    static float Damage(BaseEntity* e) { return e->GetMaxHealth() - e->GetHealth(); }
};

TEST_F(GrenadesTest, ALyingGrenadeGoesOffInTheFrameItsCountdownPassesZero) {
    BaseEntity* target = Place("target", {2, 0, 0});
    HandGrenade* g = Grenade("hand", {0, 0, 0});
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->HasFlag(EntityFlags::kUpdating));
    g->Throw({0, 0, 0}, nullptr);
    ASSERT_NE(g->GetPhysicsObject(), nullptr);
    EXPECT_FLOAT_EQ(g->m_detonateCountdown, 3.0f);
    EXPECT_FLOAT_EQ(g->m_sweepRadius, 0.1f);
    // The def gives a mass of 1, but the thrown body weighs 7: the grenade sets its own mass.
    EXPECT_FLOAT_EQ(g->GetPhysicsObject()->GetMass(), 7.0f);
    const EntityHandle handle = g->GetHandle();
    // 0.25 is exact in binary, so twelve steps bring 3.0 to exactly 0 without rounding. The
    // grenade goes off only below 0, which is why it is still there after this loop and gone one
    // step later.
    for (int i = 0; i < 12; ++i) Step(0.25f);  // 3 s: at 0, not below
    ASSERT_EQ(m_container->GetEntity(handle), g);
    EXPECT_TRUE(NotedExplosion::points().empty());
    Step(0.25f);
    EXPECT_TRUE(Gone(handle));
    // The grenade leaves in one step and its explosion thinks in the next, so the blast can be
    // counted only now.
    Step(0.25f);
    ASSERT_EQ(NotedExplosion::points().size(), 1u);
    EXPECT_GT(Damage(target), 0.0f);
}

TEST_F(GrenadesTest, AContactSetsItOffAtThePointButTheThrowerOnlyAfterAFifthOfASecond) {
    // Flying at a plate 1 unit ahead: the sweep of the frame reaches it.
    HandGrenade* g = Grenade("hand", {0, 0, 0});
    ASSERT_NE(g, nullptr);
    // The near face is at -1.6 + 0.5 = -1.1. At 30 units a second a 0.05 s step covers 1.5 units,
    // enough to reach it in a single sweep.
    Plate({0, 0, -1.6f}, {1, 1, 0.5f});
    g->Throw({0, 0, -30}, nullptr);
    Step(0.05f);
    EXPECT_TRUE(Gone(g->GetHandle()));
    Step(0.05f);
    ASSERT_EQ(NotedExplosion::points().size(), 1u);
    // The tolerance leaves room for the sweep radius of 0.1, whether the point is on the face or
    // at the grenade's centre.
    EXPECT_NEAR(NotedExplosion::points()[0].z, -1.1f, 0.15f);

    // Thrown at its thrower's own body: nothing for 0.2 s.
    NotedExplosion::points().clear();
    // The body's near face is at -0.2, and a speed of 4 covers 0.2 units a step, so the grenade
    // meets its thrower from the start and only the delay holds it back.
    BaseEntity* thrower = Plate({10, 0, -0.4f}, {0.2f, 0.2f, 0.2f});
    HandGrenade* own = Grenade("hand", {10, 0, 0});
    ASSERT_NE(own, nullptr);
    own->Throw({0, 0, -4}, thrower);
    EXPECT_EQ(own->GetOwner(), thrower);
    const EntityHandle handle = own->GetHandle();
    // Three steps make 0.15 s, still inside the delay. The fourth ends at about 0.2 s, where
    // rounding could decide, so the grenade is checked again only after the fifth, at 0.25 s.
    for (int i = 0; i < 3; ++i) Step(0.05f);
    EXPECT_FALSE(Gone(handle));
    Step(0.05f);
    Step(0.05f);
    EXPECT_TRUE(Gone(handle));
}

TEST_F(GrenadesTest, AKickIsHarmlessButASwordBlowSetsItOff) {
    HandGrenade* g = Grenade("hand", {0, 0, 0});
    ASSERT_NE(g, nullptr);
    DamageInfo kick;
    kick.InitAtPoint({0, 0, 0}, 50.0f, nullptr, nullptr, DamageType::kClub | DamageType::kCastTargetAway);
    g->TakeDamage(kick);
    // The blade does not matter while kCastTargetAway is set: this 50 point hit is ignored like
    // the club's, although the grenade has 1 health.
    kick.type = DamageType::kSword | DamageType::kCastTargetAway;
    g->TakeDamage(kick);
    EXPECT_FALSE(g->IsRemoved());
    EXPECT_FLOAT_EQ(g->GetHealth(), 1.0f);
    DamageInfo blow;
    blow.InitAtPoint({0, 0, 0}, 5.0f, nullptr, nullptr, DamageType::kSword);
    g->TakeDamage(blow);
    // The blow removes the grenade inside TakeDamage, before a frame runs; the step below is there
    // for the explosion to think.
    EXPECT_TRUE(g->IsRemoved());
    EXPECT_TRUE(g->HasFlag(EntityFlags::kDead));
    Step(0.05f);
    EXPECT_EQ(NotedExplosion::points().size(), 1u);
}

TEST_F(GrenadesTest, PingsQuickenFromAThirdOfASecondAndStopForTheLastTenth) {
    struct Case {
        float ran;
        int step;
    };
    // The step is the tenth of the countdown that has run, held to 9. With 3 s, 0.31 s gives 1.03
    // and so step 1, 2.65 s gives 8.8 and so step 8, and the full 3 s would give 10 but stays at
    // 9.
    const Case steps[] = {{0.0f, 0}, {0.29f, 0}, {0.31f, 1}, {1.5f, 5}, {2.65f, 8}, {2.71f, 9}, {3.0f, 9}};
    for (const Case& c : steps) EXPECT_EQ(GrenadePingStep(3.0f, 3.0f - c.ran), c.step) << c.ran;
    // A countdown of no length counts as fully run instead of dividing by zero.
    EXPECT_EQ(GrenadePingStep(0.0f, 0.0f), 9);
    // A loaded countdown that is not finite gives an end of the range.
    EXPECT_EQ(GrenadePingStep(3.0f, std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(GrenadePingStep(3.0f, -std::numeric_limits<float>::infinity()), 9);
    EXPECT_EQ(GrenadePingStep(3.0f, std::numeric_limits<float>::quiet_NaN()), 0);

    // The countdown at each ping of a grenade of the def lying still.
    auto run = [this](const char* def, const Vec3& at) {
        std::vector<float> pings;
        HandGrenade* g = Grenade(def, at);
        // The empty list makes the caller's size check fail, so a def without a ping effect cannot
        // pass unnoticed.
        if (!g || !g->PingEffect()) return pings;
        g->Throw({0, 0, 0}, nullptr);
        EXPECT_TRUE(g->PingEffect()->IsPlaying());
        // m_currentTime holds the countdown as it was at the last ping, and Throw gives the first
        // ping at once.
        pings.push_back(g->m_currentTime);
        const EntityHandle handle = g->GetHandle();
        while (!Gone(handle)) {
            Step(0.01f);
            // A changed value means a new ping. Gone is asked first because the grenade may have
            // been deleted in this step. Sampling each 0.01 s is the reason for the tolerance of
            // 0.011 below.
            if (!Gone(handle) && g->m_currentTime != pings.back()) pings.push_back(g->m_currentTime);
        }
        return pings;
    };
    // A long countdown shows the first interval; a 3 s one the last.
    const std::vector<float> slow = run("slow", {0, 0, 0});
    ASSERT_GE(slow.size(), 3u);
    // A tenth of 10 s lasts a whole second, so a 0.35 s interval fits inside the first step. A
    // tenth of 3 s lasts 0.3 s and ends before that interval does.
    EXPECT_NEAR(slow[0] - slow[1], 0.35f, 0.011f);
    // Placed 50 units away, far outside the blast radius of 6, because the explosion of the slow
    // grenade may still be due and this one can be damaged.
    const std::vector<float> pings = run("hand", {50, 0, 0});
    ASSERT_GE(pings.size(), 10u);
    EXPECT_FLOAT_EQ(pings[0], 3.0f);
    EXPECT_NEAR(pings[pings.size() - 2] - pings.back(), 0.10f, 0.011f);
    // Each gap may be no longer than the one before it, give or take one sampling step.
    for (size_t i = 1; i + 1 < pings.size(); ++i)
        EXPECT_GE(pings[i - 1] - pings[i] + 0.011f, pings[i] - pings[i + 1]) << i;
    // Silent during the last 0.3 s.
    EXPECT_GT(pings.back(), 0.3f);
}

TEST_F(GrenadesTest, ARollingBlastPushesBodiesButHarmsLivingMonstersOnly) {
    BaseEntity* box = Place("target", {1.5f, 0, 0});
    BaseEntity* monster = Place("monster", {-1.5f, 0, 0});
    BaseEntity* corpse = Place("monster", {0, 0, 1.5f});
    ASSERT_NE(monster, nullptr);
    // Same def and class as the living monster, so only the dead flag can account for the
    // different result.
    corpse->SetFlag(EntityFlags::kDead, true);
    auto* g = Grenade<RollingGrenade>("roller", {0, 0, 0});
    ASSERT_NE(g, nullptr);
    g->Throw({0, 0, 0}, nullptr);
    // Throw lights the grenade; the count after the blast shows that the light is given back with
    // it.
    EXPECT_NE(g->GetLightIndex(), rend::kNoLight);
    EXPECT_EQ(rend::Scene::CountLights(), 1u);
    EXPECT_TRUE(g->HasFlag(EntityFlags::kUpdating));
    // The countdown of 0.1 s is below 0 by the third step of 0.05 s, and the fourth lets the
    // explosion think.
    for (int i = 0; i < 4; ++i) Step(0.05f);
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
    ASSERT_EQ(NotedExplosion::points().size(), 1u);
    EXPECT_GT(Damage(monster), 0.0f);
    EXPECT_EQ(Damage(corpse), 0.0f);
    EXPECT_EQ(Damage(box), 0.0f);
    // The box stands on the +X side of the blast, so a push away from it is a positive x.
    EXPECT_GT(Velocity(box).x, 0.0f);
}

TEST_F(GrenadesTest, WithoutACollisionModelItIsNotThrownAndWithoutAnExplosionItJustGoes) {
    LogCapture log;
    // Named because the logged error begins with the entity's name.
    HandGrenade* bare = Grenade("bare", {0, 0, 0}, "g1");
    ASSERT_NE(bare, nullptr);
    bare->Throw({0, 0, -5}, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "g1: No collision model for grenade def 'bare'"));
    EXPECT_FALSE(bare->HasFlag(EntityFlags::kUpdating));
    // Throw gives up before it starts the countdown, so this grenade will neither update nor go
    // off.
    EXPECT_EQ(bare->m_detonateCountdown, 0.0f);
    EXPECT_EQ(bare->GetPhysicsObject(), nullptr);

    HandGrenade* dud = Grenade("dud", {5, 0, 0});
    ASSERT_NE(dud, nullptr);
    dud->Throw({0, 0, 0}, nullptr);
    const EntityHandle handle = dud->GetHandle();
    for (int i = 0; i < 4; ++i) Step(0.05f);
    EXPECT_TRUE(Gone(handle));
    // An explosion would think in this step at the latest, so an empty list means that none was
    // spawned.
    Step(0.05f);
    EXPECT_TRUE(NotedExplosion::points().empty());
}

TEST_F(GrenadesTest, TheRollingGrenadeSavesTwoPhysicsBytes) {
    auto* g = Grenade<RollingGrenade>("roller", {0, 0, 0});
    ASSERT_NE(g, nullptr);
    SaveGame save;
    // Saved before Throw, when there is no physics yet: the first byte is 0 here and 1 once the
    // grenade has been thrown.
    g->SavePhysicsState(save);
    ASSERT_EQ(save.Size(), 2u);
    EXPECT_EQ(save.Bytes()[0], 0);
    EXPECT_EQ(save.Bytes()[1], 0);
    g->Throw({0, 0, 0}, nullptr);
    SaveGame thrown;
    g->SavePhysicsState(thrown);
    ASSERT_EQ(thrown.Size(), 2u);
    EXPECT_EQ(thrown.Bytes()[0], 1);
    // A set second byte and a short image read without harm.
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{0, 1}, std::vector<uint8_t>{0}, std::vector<uint8_t>{}}) {
        SaveGame in;
        in.Bytes() = bytes;
        // Loading starts at the read position, so it is put back to the front of the replaced
        // bytes.
        in.SetReadPos(0);
        g->LoadPhysicsState(in);
        // Holds for all three images: a set second byte brings no attachment back, and neither do
        // the images with one or both bytes left out.
        EXPECT_EQ(g->m_attachment, nullptr);
    }
}

}  // namespace
}  // namespace vk2::ai::test
