// The plasma bolt: its def keys and their clamps, the ray or sweep of its
// flight, the end of its range, the impact step (damage, alert, explosion
// with its flash), reflection by hand and static shields, the player's
// launch, its save image and its class pool.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/weapons/shield.h"
#include "ai/disrupter_projectile.h"
#include "ai/monster_fixture.h"
#include "entity/effect_entity.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "level/env_effects.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "platform/random.h"
#include "support/log_capture.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Fixture for bolts spawned by def name in the monster fixture's container. A test either lets Fly
// run the container's think pass, so that a bolt moves, hits and dies by itself, or calls
// FlyThink, Impact and ImpactThink directly to look at one step. Both ways read the static
// GameClock, so a test that calls a think by hand has to set the clock values it depends on first.
// Scene lights are global too and are reset around each test, which is what lets a test expect a
// count of zero.
class DisrupterProjectileTest : public MonsterTest {
protected:
    void SetUp() override {
        MonsterTest::SetUp();
        rend::Scene::ResetLights();
        plat::SeedRandom(7);
        // Has to follow the base SetUp, as m_table belongs to the base fixture. Without this entry
        // the damage tests would have no hostile pair to rely on.
        m_table->Set(0, 1, 2);  // the player's side is hostile to the monsters'
        // 'bolt' sets nothing but its class and so shows the defaults. The numeric variants change
        // only the keys under test, so a wrong value points at one key. 0/0 gives NaN and 1/0
        // infinity, the two kinds of non-finite input.
        ASSERT_TRUE(PlayerDefs(std::string(kMonsterDefs) + R"(
            bolt = { class = 'DisrupterProjectile' },
            slow = { class = 'DisrupterProjectile', speed = 0 },
            fast = { class = 'DisrupterProjectile', speed = 1000 },
            nan_speed = { class = 'DisrupterProjectile', speed = 0/0 },
            nan_range = { class = 'DisrupterProjectile', speed = 50, range = 1/0 },
            thin = { class = 'DisrupterProjectile', radius = 0.005 },
            edge = { class = 'DisrupterProjectile', radius = 0.01 },
            wide = { class = 'DisrupterProjectile', radius = 0.6 },
            below = { class = 'DisrupterProjectile', radius = -1 },
            nan_radius = { class = 'DisrupterProjectile', radius = 0/0 },
            red = { class = 'DisrupterProjectile', light_color = '255 0 0' },
            murky = { class = 'DisrupterProjectile', light_color = 'dark blue' },
            carried = { class = 'DisrupterProjectile', model = 'beast', effect = 'sparks', effect_joint = 'b1' },
            lost_joint = { class = 'DisrupterProjectile', model = 'beast', effect = 'sparks', effect_joint = 'nope' },
            heavy = { class = 'DisrupterProjectile', mass = 2, damage = 30 },
            hand_shield = { class = 'Shield' },
            glass = { class = 'StaticShield' },
            glass_only = { class = 'StaticShield', only_shield = true },
            shooter = { class = 'BaseEntity', damageable = true, health = 100,
                        physics = { solid_type = 2 } },
        )"));
    }
    void TearDown() override {
        // Entities go first, while the scene and the base fixture they refer to are still up:
        // bolts hold light handles, and resetting the lights before them would leave those handles
        // stale.
        m_container->Clear();
        rend::Scene::ResetLights();
        MonsterTest::TearDown();
    }

    // Spawns a bolt and places it, by default one unit up and facing -z. A failed spawn is
    // reported here but still returns null, since a fatal assertion cannot be used in a function
    // that returns a value.
    DisrupterProjectile* Bolt(const char* def = "bolt", const Vec3& at = {0, 1, 0}, const Vec3& dir = {0, 0, -1}) {
        auto* b = DisrupterProjectile::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(b, nullptr) << def;
        // SetPositionDirection takes the direction first and the position second, the reverse of
        // this helper's own parameters. Both are Vec3, so a swap would compile.
        if (b) b->SetPositionDirection(dir, at);
        return b;
    }
    // Frames of the container's think pass with the game clock.
    void Fly(int frames, float dt = 0.02f) {
        // The clock moves before the pass, so the thinks of frame n see a game time n * dt later
        // than at the call. GameClock::delta keeps the last dt after the loop, and a later direct
        // call of FlyThink would use it.
        for (int i = 0; i < frames; ++i) {
            GameClock::delta = dt;
            GameClock::gameTime += dt;
            Frame(dt);
        }
    }
    // Places a box-shaped body given by its half extents. A negative group leaves the collision
    // group that Place set up.
    BaseEntity* Body(const char* def, const Vec3& at, const Vec3& half, int group) {
        BaseEntity* e = Place(def, at, half);
        if (e && group >= 0) EXPECT_TRUE(e->GetPhysicsObject()->SetCollisionGroup(group));
        return e;
    }
    static bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return (a - b).Length() < eps; }
};

TEST_F(DisrupterProjectileTest, DefNumbersAreClampedAndNonFiniteOnesTakeTheDefault) {
    // The life time is range / speed, with a default range of 100: 100 / 80 = 1.25 s. Speed is
    // clamped to 1..300 before the division, so 'slow' lives 100 / 1 = 100 s and 'fast' 100 / 300
    // s. An infinite range falls back to 100, giving 100 / 50 = 2 s. Radius is clamped to 0..0.5,
    // but NaN takes the default 0.1 instead of either bound.
    struct Case {
        const char* def;
        float speed, ttl, radius;
    } cases[] = {
        {"bolt", 80, 1.25f, 0.1f},       {"slow", 1, 100, 0.1f},       {"fast", 300, 100.0f / 300, 0.1f},
        {"nan_speed", 80, 1.25f, 0.1f},  {"nan_range", 50, 2.0f, 0.1f}, {"wide", 80, 1.25f, 0.5f},
        {"below", 80, 1.25f, 0.0f},      {"nan_radius", 80, 1.25f, 0.1f},
    };
    for (const Case& c : cases) {
        DisrupterProjectile* b = Bolt(c.def);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->m_speed, c.speed) << c.def;
        EXPECT_FLOAT_EQ(b->m_ttl, c.ttl) << c.def;
        EXPECT_FLOAT_EQ(b->m_radius, c.radius) << c.def;
        EXPECT_FLOAT_EQ(b->m_damageVal, 10.0f);
        EXPECT_EQ(b->m_color, 0xff8ce7ffu);
        EXPECT_TRUE(b->HasFlag(EntityFlags::kUpdating));
        EXPECT_NE(b->m_lightHandle, rend::kNoLight);
        b->Remove();
    }
    // No frame has run since the removals, so this shows that Remove gives the light back at once
    // and does not wait for the entity to be deleted.
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
}

TEST_F(DisrupterProjectileTest, AnUnreadableColourAndAMissingJointAreLoggedAndFallBack) {
    EXPECT_EQ(Bolt("red")->m_color, 0xFFFF0000u);
    {
        // The inner scope ends this capture before the one for the missing joint begins, so each
        // count covers its own spawn only.
        LogCapture log;
        DisrupterProjectile* b = Bolt("murky");
        EXPECT_EQ(b->m_color, 0xff8ce7ffu);
        EXPECT_EQ(log.Count(LogLevel::ERROR, "Can't read 'light_color'"), 1);
    }
    DisrupterProjectile* carried = Bolt("carried");
    BaseEntity* effect = m_container->GetEntity(carried->m_effect);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetParentHandle(), carried->GetHandle());
    // 'b1' resolves to bone index 1, which differs from the fallback index 0 below; a lookup that
    // failed quietly would show here.
    EXPECT_EQ(effect->GetBoneIndex(), 1);

    LogCapture log;
    DisrupterProjectile* lost = Bolt("lost_joint");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "joint 'nope' not found! effect will be in center!"), 1);
    BaseEntity* centred = m_container->GetEntity(lost->m_effect);
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->GetBoneIndex(), 0);
    // Removing the bolt takes the effect with it.
    lost->Remove();
    // Both ends of the link are checked: the bolt drops its handle and the effect no longer names
    // the bolt as its parent.
    EXPECT_EQ(lost->m_effect, kNoEntity);
    EXPECT_EQ(centred->GetParentHandle(), kNoEntity);
}

TEST_F(DisrupterProjectileTest, ThinBoltsTraceARayAndThickerOnesSweep) {
    for (const char* def : {"thin", "edge"}) {
        DisrupterProjectile* b = Bolt(def);
        // The counter is cumulative over the process, so only the difference across one FlyThink
        // counts.
        const uint32_t before = GetTraceStats().lineAll;
        GameClock::delta = 0.02f;
        b->FlyThink();
        // The limit is strict: 0.005 uses a line trace, while exactly 0.01 already sweeps and
        // leaves the line counter alone. Both kinds cover the same way in free air, 80 * 0.02 =
        // 1.6 units.
        EXPECT_EQ(GetTraceStats().lineAll - before, std::string(def) == "thin" ? 1u : 0u) << def;
        EXPECT_TRUE(Near(b->GetPos(), {0, 1, -1.6f})) << def;
        b->Remove();
    }
}

TEST_F(DisrupterProjectileTest, ABoltFliesAlongItsFacingAndIsGoneAfterItsRange) {
    DisrupterProjectile* b = Bolt("bolt", {0, 1, 0}, {1, 0, 0});
    // The handle is taken while the bolt lives, because the pointer dangles once the entity is
    // deleted; the final lookup goes through the handle.
    const EntityHandle handle = b->GetHandle();
    GameClock::delta = 0.0f;
    b->FlyThink();  // a frame of no time does nothing
    EXPECT_EQ(b->m_flyTime, 0.0f);
    // Ten frames of 0.05 s are 0.5 s, and at speed 80 that is 40 units along +x.
    Fly(10, 0.05f);
    EXPECT_NEAR(b->GetPos().x, 40.0f, 1e-3f);
    EXPECT_NEAR(b->m_flyTime, 0.5f, 1e-5f);
    const rend::LightDesc light = rend::Scene::GetLightDesc(b->m_lightHandle);
    EXPECT_TRUE(Near(light.position, b->GetPos()));
    // Radius and intensity are checked as ranges, not exact values; only the position has to match
    // the bolt.
    EXPECT_GE(light.innerRadius, 0.5f);
    EXPECT_LE(light.innerRadius, 0.8f);
    EXPECT_GE(light.intensity, 0.4f);
    EXPECT_LE(light.intensity, 1.0f);
    Fly(16, 0.05f);  // 1.3 s: past 1.25
    // Reading the bolt here is possible because a removed entity stays allocated for further
    // passes. Running many more frames in the Fly above would make this a read of freed memory.
    ASSERT_TRUE(b->IsRemoved());
    Fly(2);  // deleted two passes later
    EXPECT_EQ(m_container->GetEntity(handle), nullptr);
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
}

TEST_F(DisrupterProjectileTest, AWallExplodesTheBoltWithAFlashAndAHeardAlert) {
    // The owner stands behind the bolt, which starts at z 0 and flies towards -z, so it is not in
    // the line of flight.
    BaseEntity* owner = Body("shooter", {0, 1, 5}, {0.5f, 0.5f, 0.5f}, -1);
    Body("wall", {0, 1, -5}, {2, 2, 0.5f}, -1);
    DisrupterProjectile* b = Bolt();
    const EntityHandle handle = b->GetHandle();
    b->SetOwner(owner);
    // The wall's near face is at -5 + 0.5 = -4.5. The bolt reaches 1.6, then 3.2, and the third
    // step to 4.8 crosses it. The fourth frame already runs ImpactThink.
    Fly(4, 0.02f);  // 1.6 units a frame: the wall face at 4.5 is met in frame 3
    ASSERT_EQ(b->GetThink(), static_cast<BaseEntity::ThinkFn>(&DisrupterProjectile::ImpactThink));
    EXPECT_EQ(b->m_lightHandle, rend::kNoLight);
    ASSERT_NE(b->m_lightHandleImpact, rend::kNoLight);
    // Later times are set as offsets from this stamp, so the frame in which the hit fell does not
    // matter.
    const float impact = b->m_impactTime;
    rend::LightDesc light = rend::Scene::GetLightDesc(b->m_lightHandleImpact);
    // The flash sits 0.35 off the wall on the side the bolt came from, so at about -4.15, not
    // inside the surface.
    EXPECT_NEAR(light.position.z, -4.5f + 0.35f, 0.05f);
    EXPECT_FLOAT_EQ(light.innerRadius, 1.7f);
    EXPECT_FLOAT_EQ(light.outerRadius, 2.5f);

    // The alert: kind 1 from the owner, heard 20 units around for 0.3 s.
    StimulusList* list = StimulusList::Get();
    const int index = list->FindOrAlloc(owner, 3);
    ASSERT_GE(index, 0);
    const Stimulus& s = list->Entry(index);
    EXPECT_EQ(s.source, owner->GetHandle());
    EXPECT_EQ(s.target, kNoEntity);
    EXPECT_EQ(s.kind, 1u);
    EXPECT_FLOAT_EQ(s.radius, 20.0f);
    EXPECT_FLOAT_EQ(s.expiry, impact + 0.3f);
    EXPECT_NEAR(s.position.z, -4.5f, 0.05f);

    // The flash: up to 1 in 0.1 s, down to 0 at 0.5 s, then gone.
    struct Step {
        float t, intensity;
    } steps[] = {{0.05f, 0.5f}, {0.1f, 1.0f}, {0.3f, 0.5f}, {0.5f, 0.0f}};
    // The rise is t / 0.1 and the fall (0.5 - t) / 0.4: 0.05 s gives 0.5, and 0.3 s gives 0.2 /
    // 0.4 = 0.5. Game time is set outright, so errors of summed frames don't build up.
    for (const Step& st : steps) {
        GameClock::gameTime = impact + st.t;
        b->ImpactThink();
        EXPECT_NEAR(rend::Scene::GetLightDesc(b->m_lightHandleImpact).intensity, st.intensity, 1e-4f) << st.t;
    }
    GameClock::gameTime = impact + 0.51f;
    b->ImpactThink();
    EXPECT_EQ(b->m_lightHandleImpact, rend::kNoLight);
    // The light is gone after the call above; the bolt gets one more pass before it is expected to
    // be removed, and two further passes to be deleted.
    Fly(1);
    EXPECT_TRUE(b->IsRemoved());
    Fly(2);
    EXPECT_EQ(m_container->GetEntity(handle), nullptr);
}

TEST_F(DisrupterProjectileTest, HitsDamageAndPushWhatIsNotAFriend) {
    RecordingMonster* shooter = Monster({0, 0, 10});
    RecordingMonster* mate = Monster({0, 0, -3});
    PlayerCharacter* player = PlayerAt({5, 0, 0});
    DisrupterProjectile* b = Bolt("heavy");
    b->SetOwner(shooter);
    // SetOwner also hands over the owner's relationship group, and that group is what makes the
    // second monster a friend of the bolt.
    EXPECT_EQ(b->GetRelationshipGroup(), shooter->GetRelationshipGroup());
    // A friend of the bolt takes nothing; the bolt still explodes on it.
    EXPECT_EQ(b->Impact({0, 0, -80}, mate, nullptr, nullptr, {0, 1, -3}, {0, 0, 1}),
              DisrupterProjectile::kExploded);
    EXPECT_FLOAT_EQ(mate->GetHealth(), 100.0f);

    DisrupterProjectile* c = Bolt("heavy");
    c->SetOwner(shooter);
    const float before = player->GetHealth();
    c->Impact({0, 0, -80}, player, nullptr, nullptr, {5, 1, 0}, {0, 0, 1});
    EXPECT_FLOAT_EQ(player->GetHealth(), before - 30.0f);

    // A body is pushed by the velocity times the mass.
    BaseEntity* box = Body("box", {0, 1, -8}, {0.5f, 0.5f, 0.5f}, -1);
    DisrupterProjectile* d = Bolt("heavy");
    // The velocity and the hit body are passed by hand, so the bolt need not fly there. With mass
    // 2 the push is 2 * -80 = -160 along z. Only the sign is checked, since the resulting speed
    // also depends on the box.
    d->Impact({0, 0, -80}, box, box->GetPhysicsObject(), nullptr, {0, 1, -7.5f}, {0, 0, 1});
    PhysicsWorld::Step(0.02f);
    EXPECT_LT(box->GetPhysicsObject()->GetLinearVelocity().z, 0.0f);
}

TEST_F(DisrupterProjectileTest, HandShieldsSendBackOnlyWhatThePlayerIsInvolvedIn) {
    RecordingMonster* shooter = Monster({0, 0, 10});
    RecordingMonster* guard = Monster({0, 0, -5});
    PlayerCharacter* player = PlayerAt({5, 0, 0});
    auto* guardShield = Shield::Cast(m_container->SpawnEntityByDefName("hand_shield", nullptr));
    auto* playerShield = Shield::Cast(m_container->SpawnEntityByDefName("hand_shield", nullptr));
    ASSERT_TRUE(guardShield && playerShield);
    // The bearer is the shield's parent, and a returned bolt takes that parent as its new owner.
    BaseEntity::BindToBone(0, guardShield, guard);
    BaseEntity::BindToBone(0, playerShield, player);
    // With no dispersion the returned direction is exact and can be compared.
    guardShield->m_shotDispersion = 0.0f;
    playerShield->m_shotDispersion = 0.0f;
    playerShield->SetAimingPoint({0, 1, 10});

    // A monster's bolt passes a monster's shield.
    DisrupterProjectile* a = Bolt();
    a->SetOwner(shooter);
    EXPECT_EQ(a->Impact({0, 0, -80}, guardShield, nullptr, nullptr, {0, 1, -4}, {0, 0, 1}),
              DisrupterProjectile::kPassed);
    // A passed shield must leave the bolt's owner as it was, or its later hits would count for the
    // wrong side.
    EXPECT_EQ(a->m_owner, shooter->GetHandle());

    // The player's shield sends it back at the aimed point, for the player,
    // with the shield's share of the damage.
    DisrupterProjectile* b = Bolt();
    b->SetOwner(shooter);
    ASSERT_EQ(b->Impact({0, 0, -80}, playerShield, nullptr, nullptr, {0, 1, -4}, {0, 0, 1}),
              DisrupterProjectile::kPlaced);
    EXPECT_EQ(b->m_owner, player->GetHandle());
    EXPECT_EQ(b->GetRelationshipGroup(), player->GetRelationshipGroup());
    EXPECT_FLOAT_EQ(b->m_damageVal, 10.0f * playerShield->m_returnDamageScale);
    // From the hit point at z -4 to the aimed point at z 10 is straight along +z. The bolt is put
    // 0.11 along that way, slightly more than its radius of 0.1, so it starts clear of the hit
    // point.
    EXPECT_TRUE(Near(b->GetDirection(), {0, 0, 1}));
    EXPECT_TRUE(Near(b->GetPos(), {0, 1, -4 + 0.11f}));

    // The player's own bolt comes back from a monster's shield.
    DisrupterProjectile* c = Bolt();
    // Launch, unlike SetOwner alone, also marks the bolt as the player's. The scale of 1 keeps the
    // damage at 10, so the check below sees the shield's share alone.
    c->Launch(player->GetHandle(), 1.0f);
    ASSERT_EQ(c->Impact({0, 0, -80}, guardShield, nullptr, nullptr, {0, 1, -4}, {0, 0, 1}),
              DisrupterProjectile::kPlaced);
    EXPECT_EQ(c->m_owner, guard->GetHandle());
    EXPECT_FLOAT_EQ(c->m_damageVal, 10.0f * guardShield->m_returnDamageScale);
}

TEST_F(DisrupterProjectileTest, StaticShieldsReflectThePlayersBoltsAndOnlyShieldsThePlayersOwn) {
    RecordingMonster* shooter = Monster({0, 0, 10});
    PlayerCharacter* player = PlayerAt({5, 0, 0});
    // The pane supplies the body that is hit, while the shield entities are passed separately, so
    // one pane serves all the cases.
    BaseEntity* pane = Body("wall", {0, 1, -5}, {2, 2, 0.1f}, DisrupterProjectile::kReflectingGroup);
    auto* glass = m_container->SpawnEntityByDefName("glass", "glass");
    auto* only = m_container->SpawnEntityByDefName("glass_only", "only");
    ASSERT_TRUE(glass && only && pane);
    // The two shields look at different things. Plain glass goes by the launch mark: it passes a
    // bolt the player owns but did not launch, and reflects a marked one owned by a monster. The
    // only_shield kind reflects on ownership by the player even without the mark.
    struct Case {
        BaseEntity* shield;
        BaseEntity* owner;
        bool launchedByPlayer;
        int result;
    } cases[] = {
        {glass, shooter, false, DisrupterProjectile::kPassed},
        {only, shooter, false, DisrupterProjectile::kPassed},
        {only, player, false, DisrupterProjectile::kPlaced},
        {glass, player, false, DisrupterProjectile::kPassed},
        {glass, shooter, true, DisrupterProjectile::kPlaced},
    };
    // Comes in at 45 degrees. Mirrored at a pane whose normal is +z, x stays and z changes sign,
    // so (1, 0, -1) leaves as (1, 0, 1).
    const Vec3 in = Vec3{1, 0, -1}.GetNormalized();
    for (const Case& c : cases) {
        DisrupterProjectile* b = Bolt("bolt", {-4, 1, -1}, in);
        b->SetOwner(c.owner);
        // Written directly, not through Launch, so that the mark and the owner can be varied
        // independently.
        b->m_lanchedByPlayer = c.launchedByPlayer;
        EXPECT_EQ(b->Impact(in * 80.0f, c.shield, pane->GetPhysicsObject(), nullptr, {0, 1, -4.9f}, {0, 0, 1}),
                  c.result)
            << c.shield->GetName() << " " << c.owner->GetName() << " " << c.launchedByPlayer;
        if (c.result == DisrupterProjectile::kPlaced) {
            const Vec3 out = Vec3{1, 0, 1}.GetNormalized();
            EXPECT_TRUE(Near(b->GetDirection(), out));
            EXPECT_TRUE(Near(b->GetPos(), Vec3{0, 1, -4.9f} + out * 0.11f));
            EXPECT_EQ(b->m_owner, c.shield->GetHandle());  // no parent: the shield itself
        } else {
            EXPECT_EQ(b->m_owner, c.owner->GetHandle());
        }
        b->Remove();
    }
}

TEST_F(DisrupterProjectileTest, ASentBackBoltHurtsItsShooter) {
    PlayerCharacter* player = PlayerAt({5, 0, 0});
    BaseEntity* shooter = Body("shooter", {0, 1, 6}, {0.5f, 0.5f, 0.5f}, -1);
    // Puts the shooter on the side that the table in SetUp makes hostile to the player's. The
    // returned bolt carries the player's group, and a friend would take no damage.
    shooter->ApplyRelationshipGroup(1);
    auto* shield = Shield::Cast(m_container->SpawnEntityByDefName("hand_shield", nullptr));
    BaseEntity::BindToBone(0, shield, player);
    shield->m_shotDispersion = 0.0f;
    shield->SetAimingPoint({0, 1, 6});
    DisrupterProjectile* b = Bolt("bolt", {0, 1, 0}, {0, 0, -1});
    b->SetOwner(shooter);
    ASSERT_EQ(b->Impact({0, 0, -80}, shield, nullptr, nullptr, {0, 1, 0}, {0, 0, 1}), DisrupterProjectile::kPlaced);
    // The bolt restarts at z 0.11 and the shooter's near face is at 5.5. Three steps of 1.6 reach
    // 4.91 and the fourth hits. The two frames left are far shorter than the 0.5 s flash, so
    // ImpactThink is still the current think.
    Fly(6, 0.02f);
    EXPECT_FLOAT_EQ(shooter->GetHealth(), 100.0f - 10.0f * shield->m_returnDamageScale);
    EXPECT_EQ(b->GetThink(), static_cast<BaseEntity::ThinkFn>(&DisrupterProjectile::ImpactThink));
}

TEST_F(DisrupterProjectileTest, ThePlayersLaunchOwnsScalesAndMarksTheBolt) {
    PlayerCharacter* player = PlayerAt({0, 0, 0});
    player->ApplyRelationshipGroup(3);
    DisrupterProjectile* b = Bolt();
    // Launched through the base type, as a caller that knows only LaunchedProjectile would do it.
    LaunchedProjectile* launched = b;
    launched->Launch(player->GetHandle(), 2.0f);
    EXPECT_EQ(b->GetOwner(), player);
    EXPECT_TRUE(b->m_lanchedByPlayer);
    EXPECT_FLOAT_EQ(b->m_damageVal, 20.0f);
    EXPECT_EQ(b->GetRelationshipGroup(), 3u);
    // A monster's launch is no player's.
    DisrupterProjectile* m = Bolt();
    m->Launch(Monster({1, 0, 0})->GetHandle(), 1.0f);
    EXPECT_FALSE(m->m_lanchedByPlayer);
    DisrupterProjectile* none = Bolt();
    // Launching for no entity is allowed and leaves the bolt without an owner.
    none->Launch(kNoEntity, 1.0f);
    EXPECT_EQ(none->GetOwner(), nullptr);
}

TEST_F(DisrupterProjectileTest, TheSaveImageKeepsTheFlightAndRepairsWhatNoBoltHolds) {
    DisrupterProjectile* b = Bolt("fast", {0, 1, 0}, {0, 0, -1});
    b->m_flyTime = 0.2f;
    SaveGame save;
    b->SaveRuntime(save);
    DisrupterProjectile* copy = Bolt("bolt", {9, 9, 9});
    // The copy gives up its own light first. Otherwise the check for a light after loading would
    // pass on the one it was spawned with.
    rend::Scene::RemoveLight(copy->m_lightHandle);
    copy->m_lightHandle = rend::kNoLight;
    // The image was just written to the same object, so reading has to start again from the
    // beginning.
    save.SetReadPos(0);
    copy->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    EXPECT_FLOAT_EQ(copy->m_speed, 300.0f);
    EXPECT_FLOAT_EQ(copy->m_flyTime, 0.2f);
    EXPECT_EQ(copy->GetThink(), static_cast<BaseEntity::ThinkFn>(&DisrupterProjectile::FlyThink));
    EXPECT_TRUE(Near(copy->GetPos(), {0, 1, 0}));
    EXPECT_NE(copy->m_lightHandle, rend::kNoLight);

    // Loading does not repeat the def clamps: a radius of 7 comes back as 0.1, not as the 0.5 a
    // def would get, and a NaN speed comes back as 80.
    b->m_speed = std::nanf("");
    b->m_radius = 7.0f;
    SaveGame broken;
    b->SaveRuntime(broken);
    DisrupterProjectile* repaired = Bolt();
    broken.SetReadPos(0);
    repaired->LoadRuntime(broken);
    EXPECT_FLOAT_EQ(repaired->m_speed, 80.0f);
    EXPECT_FLOAT_EQ(repaired->m_radius, 0.1f);
}

TEST_F(DisrupterProjectileTest, BoltsComeFromTheClassPoolAndGoBackWhenDeleted) {
    const size_t before = DisrupterProjectile::LiveInstances();
    DisrupterProjectile* a = Bolt();
    Bolt();
    EXPECT_EQ(DisrupterProjectile::LiveInstances(), before + 2);
    a->Remove();
    // Remove alone does not return the instance to the pool; the count drops when the entity is
    // deleted, two passes later.
    Fly(2);
    EXPECT_EQ(DisrupterProjectile::LiveInstances(), before + 1);
    m_container->Clear();
    // Clear deletes at once, with no passes needed, including the bolt that was never removed.
    EXPECT_EQ(DisrupterProjectile::LiveInstances(), 0u);
}

}  // namespace
}  // namespace vk2::ai::test
