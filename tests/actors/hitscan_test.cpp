// Hitscan volleys: damage and its merging, the impact throttle, friends,
// relatives and hidden entities, shields, sweeps and tracers, and the
// spread helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "actors/weapon_fixture.h"
#include "app/clock/game_clock.h"
#include "physics/physics_object.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Adds no state of its own: the targets, the volleys, m_impact and the recorded particles come
// from WeaponTest.
class HitscanTest : public WeaponTest {};

TEST_F(HitscanTest, SingleBulletDamagesWithTheStruckBody) {
    ASSERT_TRUE(WeaponDefs());
    ShotTarget* t = Target({0, 0, -10});
    FireBullets(m_impact, Volley(nullptr, 1, 5.0f));
    ASSERT_EQ(t->damage.size(), 1u);
    const DamageInfo& d = t->damage[0];
    EXPECT_FLOAT_EQ(d.amount, 5.0f);
    EXPECT_EQ(d.type, DamageType::kBullet);
    EXPECT_EQ(d.body, t->GetPhysicsObject());
    // The hit is on the box's near face, 0.2 in front of its centre at z -10.
    EXPECT_NEAR(d.point.z, -9.8f, 1e-3f);
    EXPECT_TRUE(NearVec(d.direction, {0, 0, -1}));
}

TEST_F(HitscanTest, VolleyAtOneEntityMergesIntoOneDamage) {
    ASSERT_TRUE(WeaponDefs());
    ShotTarget* t = Target({0, 0, -10});
    FireBullets(m_impact, Volley(nullptr, 8, 2.0f));
    // Eight bullets of 2.0 arrive as a single entry of 16, not as eight entries, so a target
    // reacts once to a volley.
    ASSERT_EQ(t->damage.size(), 1u);
    EXPECT_FLOAT_EQ(t->damage[0].amount, 16.0f);
    // A lone bullet is of type kBullet. A merged volley is kExplosiveBullet, and kCastTargetAway
    // is added here because all eight bullets struck.
    EXPECT_EQ(t->damage[0].type, DamageType::kExplosiveBullet | DamageType::kCastTargetAway);
    EXPECT_EQ(t->damage[0].body, t->GetPhysicsObject());
    // Bullets that miss: no cast-away flag. A wide spread over a narrow target.
    t->damage.clear();
    VolleyParams wide = Volley(nullptr, 16, 1.0f);
    wide.spread = 0.05f;
    ShotTarget* narrow = Target({0, 0, -20}, {0.3f, 0.3f, 0.2f});
    // The first target is wider and stands in front of the narrow one, so it must be gone before
    // the next volley or it would stop the bullets.
    t->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    LogCapture log;
    wide.count = 20;  // above the largest volley: 16 and an ERROR
    FireBullets(m_impact, wide);
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "20 bullets")) << log.All();
    ASSERT_EQ(narrow->damage.size(), 1u);
    const DamageInfo& d = narrow->damage[0];
    // A spread of 0.05 at a distance of 20 strays by up to about 1.0, far past the 0.3 target.
    // With 1.0 a bullet the sum is the number of hits: at least one, but fewer than the 16 fired.
    EXPECT_GE(d.amount, 1.0f);
    EXPECT_LT(d.amount, 16.0f);
    EXPECT_EQ(d.type & DamageType::kCastTargetAway, 0u);
}

TEST_F(HitscanTest, RapidImpactsAtOneSpotShareTheParticles) {
    ASSERT_TRUE(WeaponDefs());
    Target({0, 0, -10});
    FireBullets(m_impact, Volley(nullptr, 1));
    EXPECT_EQ(m_particles.spawned.size(), 1u);
    EXPECT_EQ(DecalCount(), 1);
    // 0.1 s later within 0.2: decal, no particles.
    GameClock::gameTime += 0.1f;
    FireBullets(m_impact, Volley(nullptr, 1));
    EXPECT_EQ(m_particles.spawned.size(), 1u);
    EXPECT_EQ(DecalCount(), 2);
    // 0.3 s later: all again.
    GameClock::gameTime += 0.3f;
    // It is now 0.3 s since the second shot and 0.4 s since the last particles. Both are over 0.2,
    // so this step holds whichever of the two the throttle counts from.
    FireBullets(m_impact, Volley(nullptr, 1));
    EXPECT_EQ(m_particles.spawned.size(), 2u);
    EXPECT_EQ(DecalCount(), 3);
    // Eight pellets at one point of one material: one decal, one effect.
    GameClock::gameTime += 1.0f;
    FireBullets(m_impact, Volley(nullptr, 8));
    EXPECT_EQ(m_particles.spawned.size(), 3u);
    EXPECT_EQ(DecalCount(), 4);
}

TEST_F(HitscanTest, FriendIsPushedNotHarmed) {
    ASSERT_TRUE(WeaponDefs());
    ShotTarget* attacker = SpawnAs<ShotTarget>("shot_target");
    // The attacker and the box share group 3, which makes them friends here.
    attacker->ApplyRelationshipGroup(3);
    ShotTarget* friendBox = Target({0, 0, -10}, {1, 1, 0.2f}, "shot_box");
    friendBox->ApplyRelationshipGroup(3);
    VolleyParams v = Volley(attacker, 1);
    // A fast and heavy bullet gives the box a push that shows clearly in its velocity below.
    v.speed = 1000.0f;
    v.mass = 1.0f;
    int shieldHits = 0;
    // The hooks are plain function pointers, so their lambdas can't capture the local counter. A
    // static pointer leads them to it and is set anew on each run.
    static int* s_hits = nullptr;
    s_hits = &shieldHits;
    SetShieldBulletHooks([](BaseEntity*) { return true; },
                         [](BaseEntity*, const Vec3&, float, float, float, float, float) { ++*s_hits; });
    FireBullets(m_impact, v);
    EXPECT_TRUE(friendBox->damage.empty());
    // The push goes along the shot, towards negative z, although no damage was dealt.
    EXPECT_LT(Velocity(friendBox).z, -1.0f);
    EXPECT_EQ(shieldHits, 1);  // a struck shield hears of it all the same
    EXPECT_EQ(m_particles.spawned.size(), 1u);
    // Hostile: harmed.
    ASSERT_TRUE(m_table->Set(3, 4, 2));
    // With the box in group 4 the relation just set from 3 to 4 applies, and the same volley now
    // does harm.
    friendBox->ApplyRelationshipGroup(4);
    FireBullets(m_impact, v);
    EXPECT_EQ(friendBox->damage.size(), 1u);
}

TEST_F(HitscanTest, RelativesAndHiddenEntitiesArePassed) {
    ASSERT_TRUE(WeaponDefs());
    // Group 0 regards itself as friend: the attacker stands apart.
    ShotTarget* attacker = SpawnAs<ShotTarget>("shot_target");
    ShotTarget* child = Target({0, 0, -2});
    // The child stands first on the line of fire at z -2 and the hidden target next at -4. The
    // bullet has to pass both to reach the one at -10.
    BaseEntity::BindToBone(0, child, attacker);
    attacker->ApplyRelationshipGroup(2);
    ShotTarget* hidden = Target({0, 0, -4});
    hidden->SetDrawingDisabled(true);
    ShotTarget* back = Target({0, 0, -10});
    FireBullets(m_impact, Volley(attacker, 1));
    EXPECT_TRUE(child->damage.empty());
    EXPECT_TRUE(hidden->damage.empty());
    EXPECT_EQ(back->damage.size(), 1u);
    // From a child (beside the first line), its parent in front is passed as well.
    ShotTarget* parent = Target({5, 0, -6});
    ShotTarget* own = SpawnAs<ShotTarget>("shot_target");
    // Now the shooter is the bound one and its parent is in the way, so the relation is tested in
    // the other direction.
    BaseEntity::BindToBone(0, own, parent);
    parent->ApplyRelationshipGroup(2);
    ShotTarget* back2 = Target({5, 0, -10});
    VolleyParams v = Volley(own, 1);
    // The second column stands at x 5. Without this origin the shot would go down the first
    // column, at x 0.
    v.origin = Vec3{5, 0, 0};
    FireBullets(m_impact, v);
    EXPECT_TRUE(parent->damage.empty());
    EXPECT_EQ(back2->damage.size(), 1u);
}

TEST_F(HitscanTest, StruckShieldIsTold) {
    ASSERT_TRUE(WeaponDefs());
    ShotTarget* shield = Target({0, 0, -10});
    static BaseEntity* s_struck = nullptr;
    static float s_values[5];
    // Statics outlive the test body, so the record is cleared in case the test runs again in the
    // same process.
    s_struck = nullptr;
    // While nothing has been struck, the first hook calls any entity a shield. After that it does
    // so only for the recorded one.
    SetShieldBulletHooks([](BaseEntity* e) { return e == s_struck || s_struck == nullptr; },
                         [](BaseEntity* e, const Vec3&, float distance, float damage, float speed, float mass,
                            float range) {
                             s_struck = e;
                             float v[5] = {distance, damage, speed, mass, range};
                             std::copy(v, v + 5, s_values);
                         });
    VolleyParams v = Volley(nullptr, 1, 4.0f);
    v.speed = 200.0f;
    FireBullets(m_impact, v);
    EXPECT_EQ(s_struck, shield);
    // The distance runs from the origin to the near face, 10 - 0.2 = 9.8, not to the centre of the
    // target.
    EXPECT_NEAR(s_values[0], 9.8f, 1e-3f);
    EXPECT_FLOAT_EQ(s_values[1], 4.0f);
    EXPECT_FLOAT_EQ(s_values[2], 200.0f);
    // The test sets neither mass nor range, so 0.03 and 100 are what Volley fills in.
    EXPECT_FLOAT_EQ(s_values[3], 0.03f);
    EXPECT_FLOAT_EQ(s_values[4], 100.0f);
}

TEST_F(HitscanTest, PlayerSweepsOnlyItsOddPellets) {
    ASSERT_TRUE(WeaponDefs());
    BaseEntity* player = m_container->SpawnEntityByDefName("Player", "player");
    // The sweeps depend on the shooter being the player, so the spawned entity must be the one
    // that s_player holds.
    ASSERT_EQ(player, PlayerCharacter::s_player);
    QueryRecorder::Install();
    FireBullets(m_impact, Volley(player, 1));
    ASSERT_EQ(QueryRecorder::Queries().size(), 1u);
    EXPECT_FALSE(QueryRecorder::Queries()[0].sweep);
    // Installing again starts an empty record. Otherwise the single query above would make the
    // next count 5.
    QueryRecorder::Install();
    FireBullets(m_impact, Volley(player, 4));
    ASSERT_EQ(QueryRecorder::Queries().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Pellets count from 0, so 1 and 3 are sweeps of radius 0.15 while 0 and 2 stay rays. A
        // single bullet is pellet 0 and therefore a ray.
        EXPECT_EQ(QueryRecorder::Queries()[i].sweep, i % 2 == 1) << i;
        if (i % 2) EXPECT_FLOAT_EQ(QueryRecorder::Queries()[i].radius, 0.15f);
    }
    // Anyone else: rays only.
    QueryRecorder::Install();
    FireBullets(m_impact, Volley(nullptr, 4));
    for (const auto& q : QueryRecorder::Queries()) EXPECT_FALSE(q.sweep);
}

TEST_F(HitscanTest, TracersFromEvenBulletsAtMostSpeed100) {
    ASSERT_TRUE(WeaponDefs());
    // The near face lies at -50.2 + 0.2 = -50, which gives the tracers a path of exactly 50.
    Target({0, 0, -50.2f});
    VolleyParams v = Volley(nullptr, 4);
    v.speed = 250.0f;
    v.tracerStart = Vec3{0, 0, 0};
    // A known frame length is needed, since a tracer's end time is shortened by one frame.
    GameClock::delta = 0.01f;
    FireBullets(m_impact, v);
    EXPECT_EQ(PooledTracerCount(), 2);  // bullets 0 and 2
    int seen = 0;
    for (int i = 0; i < m_container->Entities().Count(); ++i) {
        Tracer* t = Tracer::Cast(m_container->Entities().At(i));
        if (!t) continue;
        ++seen;
        // The bullets fly at 250, but their tracers are held to 100.
        EXPECT_FLOAT_EQ(t->m_speed, 100.0f);
        // A 50 path at 100: 0.5 s, less the streak's own length and a frame.
        Vec3 lo, hi;
        t->GetLocalBounds(lo, hi);
        // The streak lies along its local z, so hi.z - lo.z is its length. Divided by the speed of
        // 100, that is the time by which its tail would overrun the end of the path.
        EXPECT_NEAR(t->m_endTime - GameClock::gameTime, 0.5f - (hi.z - lo.z) / 100.0f - 0.01f, 1e-3f);
    }
    EXPECT_EQ(seen, 2);
}

TEST_F(HitscanTest, ShotgunPelletsByHolder) {
    // The def gives no spread, so all pellets fly along one line. The damage of 24 is for the
    // whole shot, not for each pellet.
    ASSERT_TRUE(WeaponDefs("tight = { class = 'WeaponShotgun', model = 'gun', bullet_damage = 24 },"));
    BaseEntity* player = m_container->SpawnEntityByDefName("Player", "player");
    auto* monster = SpawnAs<TestMonster>("monster");
    monster->ApplyRelationshipGroup(5);
    // Its eyes (the shot's origin) behind the muzzle, on the line.
    monster->SetPosition({0, 50, 5});
    struct Case {
        BaseEntity* owner;
        size_t pellets;
        size_t sweeps;
    };
    // The player fires 8 pellets, of which the 4 odd ones are sweeps. The monster fires 6, all of
    // them rays.
    for (const Case& c : {Case{player, 8, 4}, Case{monster, 6, 0}}) {
        SCOPED_TRACE(c.pellets);
        // A fresh gun for each case lets m_ammoLeft read 9 after one shot in both, whatever the
        // number of pellets.
        auto* gun = Weapon<WeaponShotgun>("tight", {0, 50, 0});
        WeaponBase::SetOwner(c.owner, gun);
        gun->m_npcAimingPoint = Vec3{0, 50, -40};
        QueryRecorder::Install();
        ASSERT_TRUE(gun->SetFire(true));
        size_t sweeps = 0;
        for (const auto& q : QueryRecorder::Queries()) sweeps += q.sweep ? 1 : 0;
        EXPECT_EQ(QueryRecorder::Queries().size(), c.pellets);
        EXPECT_EQ(sweeps, c.sweeps);
        EXPECT_EQ(gun->m_ammoLeft, 9);
        // Takes the recorder out again, so the shots after the loop run without it.
        SetTraceQueryHooks(nullptr);
    }
    // Spread 0 into a target: one damage of the whole shot.
    ShotTarget* t = Target({0, 50, -10});
    auto* gun = Weapon<WeaponShotgun>("tight", {0, 50, 0});
    WeaponBase::SetOwner(monster, gun);
    gun->m_npcAimingPoint = Vec3{0, 50, -40};
    ASSERT_TRUE(gun->SetFire(true));
    ASSERT_EQ(t->damage.size(), 1u);
    // The monster's 6 pellets carry 24 / 6 = 4 each, and merging brings them back to 24.
    EXPECT_FLOAT_EQ(t->damage[0].amount, 24.0f);
    EXPECT_EQ(t->damage[0].type, DamageType::kExplosiveBullet | DamageType::kCastTargetAway);
    // The gun counts as the inflictor and its owner as the attacker, so the two stay apart in the
    // damage record.
    EXPECT_EQ(t->damage[0].inflictor, gun);
    EXPECT_EQ(t->damage[0].attacker, monster);
}

TEST_F(HitscanTest, NoHitsNoEffects) {
    ASSERT_TRUE(WeaponDefs());
    ShotTarget* t = Target({0, 0, -10});
    VolleyParams v = Volley(nullptr, 3);
    v.range = 5.0f;  // short of the target
    FireBullets(m_impact, v);
    EXPECT_TRUE(t->damage.empty());
    EXPECT_TRUE(m_particles.spawned.empty());
    EXPECT_EQ(DecalCount(), 0);
    // Bad numbers fire nothing harmful either.
    v.count = 0;
    // A count of 0 fires no bullet at all.
    FireBullets(m_impact, v);
    v.count = 1;
    v.spread = std::numeric_limits<float>::quiet_NaN();
    v.range = 100.0f;
    FireBullets(m_impact, v);
    // The one entry comes from the last volley, whose range reaches the target again: with a NaN
    // spread the bullet still flies and strikes. The short volley and the empty one added nothing.
    EXPECT_EQ(t->damage.size(), 1u);
}

TEST(SpreadTest, BasisIsOrthonormalEverywhere) {
    // The diagonals have three equal components. Reordering those gives the same vector back, so a
    // basis made from such a reordering would collapse there.
    const Vec3 directions[] = {
        {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, Vec3{1, 1, 1}.GetNormalized(), Vec3{-1, -1, -1}.GetNormalized(),
        Vec3{1, 2, 3}.GetNormalized(),
    };
    for (const Vec3& v : directions) {
        SCOPED_TRACE(testing::Message() << v.x << " " << v.y << " " << v.z);
        const SpreadAxes a = SpreadBasis(v);
        EXPECT_NEAR(a.u.Length(), 1.0f, 1e-3f);
        EXPECT_NEAR(a.t.Length(), 1.0f, 1e-3f);
        EXPECT_NEAR(a.u.Dot(v), 0.0f, 1e-4f);
        EXPECT_NEAR(a.t.Dot(v), 0.0f, 1e-4f);
        EXPECT_NEAR(a.u.Dot(a.t), 0.0f, 1e-4f);
        // Along (1, 1, 1) a spread still spreads.
        plat::SeedRandom(3);
        float widest = 0.0f;
        for (int i = 0; i < 50; ++i) {
            const Vec3 d = RandomSpreadDirection(v, 0.2f);
            EXPECT_NEAR(d.Length(), 1.0f, 1e-3f);
            // Rounding can lift the dot product of two unit vectors just above 1, where acos gives
            // NaN, hence the fmin.
            EXPECT_LE(std::acos(std::fmin(1.0f, d.Dot(v))), 0.2f + 1e-3f);
            widest = std::fmax(widest, std::acos(std::fmin(1.0f, d.Dot(v))));
        }
        // A collapsed basis would return the direction itself each time and leave widest near 0.
        // With 50 draws in a cone of 0.2, at least one must stray by more than 0.05.
        EXPECT_GT(widest, 0.05f);
    }
    const SpreadAxes none = SpreadBasis(Vec3{0, 0, 0});
    // A zero vector has no direction, so the axes come back as zeros instead of the NaN that
    // normalizing it would give.
    EXPECT_EQ(none.u.LengthSq(), 0.0f);
    const Vec3 nan{std::numeric_limits<float>::quiet_NaN(), 0, 0};
    EXPECT_EQ(SpreadBasis(nan).t.LengthSq(), 0.0f);
    // Spread 0: exactly along the direction.
    EXPECT_TRUE(NearVec(RandomSpreadDirection(Vec3{0, 0, -1}, 0.0f), {0, 0, -1}, 1e-6f));
}

TEST(SpreadTest, DiscPointsStayInTheDisc) {
    // The fixed seed makes the 1000 draws the same on each run, as far as the generator repeats
    // itself.
    plat::SeedRandom(11);
    for (int i = 0; i < 1000; ++i) {
        const DiscPoint p = RandomDiscPoint();
        EXPECT_LE(p.x * p.x + p.y * p.y, 1.0f);
        // x is held tighter than the disc needs, to 0.99, while y is bound only by the disc.
        EXPECT_LE(std::fabs(p.x), 0.99f);
    }
}

}  // namespace
}  // namespace vk2::ai::test
