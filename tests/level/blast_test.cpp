// Blast waves, explosions and directed waves: falloff, pushes, damage,
// occlusion, the explosion's life and the travelling wave.
#include <cmath>

#include <gtest/gtest.h>

#include "entity/damage_info.h"
#include "level/blast_fixture.h"
#include "level/blast_wave.h"

namespace vk2::ai::test {
namespace {

// Each test places bodies or targets around a wave, sets it off and reads velocities and lost
// health. The plain "blast" def leaves its distances and damage to the class: a radius of 50, a
// minimum distance of 0 and a damage of 120, the numbers used in the sums below.
class BlastTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        ASSERT_TRUE(Defs(R"(
            blast = { class = 'BlastWave', apply_shake = false },
            blast_ranged = { class = 'BlastWave', apply_shake = false, blast_radius = 50, blast_minDistance = 0 },
            blast_velocity = { class = 'BlastWave', apply_shake = false, direct_velocity_change = true },
            blast_flags = { class = 'BlastWave', apply_shake = false, never_gib = true, no_stun = true },
            blast_inverted = { class = 'BlastWave', apply_shake = false, blast_radius = 5, blast_minDistance = 8 },
            blast_flat = { class = 'BlastWave', apply_shake = false, blast_radius = 0 },
            boom = { class = 'PhysExplosion', apply_shake = false, blast_radius = 10 },
            not_boom = { class = 'BlastWave', apply_shake = false },
            wave = { class = 'DirectedBlastWave', velocity = 10, distance = 30 },
            still_wave = { class = 'DirectedBlastWave', velocity = 0 },
            scorcher = { class = 'BlastWave', apply_shake = false, blast_radius = 10, impact_type = 'blast' },
        )"));
    }
    // Spawns the wave without setting it off, so a test can still change its fields. It goes off
    // through Blast() or on its first think.
    BlastWave* Wave(const char* def, const Vec3& at = {}) {
        auto* w = SpawnAs<BlastWave>(def);
        EXPECT_NE(w, nullptr);
        if (w) w->SetPosition(at);
        return w;
    }
    // What the target lost.
    static float Damage(BaseEntity* e) { return 1000.0f - e->GetHealth(); }
};

TEST_F(BlastTest, FalloffTable) {
    struct Case {
        float k, x, expected;
    };
    BlastWave* w = Wave("blast_ranged");
    // The factor is 1 - k × x / 50, never below 0, and 0 from the radius on. With k = 2 and x = 10
    // it is 1 - 20/50 = 0.6, and at x = 25 it has already reached 0. With k = 0 it stays at 1
    // inside the radius.
    for (const Case& c : {Case{1, 0, 1}, Case{1, 10, 0.8f}, Case{1, 50, 0}, Case{1, 51, 0}, Case{0, 10, 1},
                          Case{0, 49, 1}, Case{2, 10, 0.6f}, Case{2, 25, 0}, Case{2, 30, 0}}) {
        // TearDown puts back the value the variable had before the test.
        cvars::game_linearExplosions.SetFloat(c.k);
        EXPECT_NEAR(w->GetFalloff(c.x), c.expected, 1e-5f) << "k " << c.k << " x " << c.x;
    }
}

TEST_F(BlastTest, PushFallsOffFromSeventyPercentAtTheCentreToNothingBeyond35) {
    BaseEntity* centre = Place("box", {0, 0, 0});
    BaseEntity* middle = Place("box", {20, 0, 0});
    // The push counts 15 units on top of the distance: 0 + 15 gives 0.7 and 20 + 15 gives 0.3. At
    // 36 the sum is 51, past the radius, so nothing is left.
    BaseEntity* far = Place("box", {36, 0, 0});
    Wave("blast")->Blast();
    // 500 × 0.7 on a mass of 10, straight up (the up term alone).
    EXPECT_NEAR(Velocity(centre).y, 35.0f, 0.05f);
    EXPECT_NEAR(Velocity(centre).x, 0.0f, 0.05f);
    // 500 × (1 − 35/50) = 150 along the offset tilted by the up term.
    EXPECT_NEAR(Velocity(middle).Length(), 15.0f, 0.05f);
    EXPECT_GT(Velocity(middle).x, 0.0f);
    EXPECT_NEAR(Velocity(far).Length(), 0.0f, 1e-4f);
}

TEST_F(BlastTest, LevelNodeWithoutDistancesReadsOneAndOne) {
    BlastWave* w = Wave("blast_ranged");
    xml::Document doc;
    xml::Node node = doc.Pugi().append_child("Entity");
    node.append_attribute("Pos") = "0 0 0";
    // Load replaces the def's radius of 50 when the node names no distances, so both become 1.
    ASSERT_TRUE(w->Load(node));
    EXPECT_FLOAT_EQ(w->m_blastMinDistance, 1.0f);
    EXPECT_FLOAT_EQ(w->m_blastMaxDistance, 1.0f);
}

TEST_F(BlastTest, BoundsCentreBeyondTheRadiusIsNotPushedAndTakesTheMinimumDamage) {
    BaseEntity* t = Place("target", {45, 0, 0});
    // The origin at 45 lies inside the radius of 50 while the centre of the bounds does not, which
    // shows that the distance is measured to the centre.
    t->SetLocalBounds(Vec3{10, -0.5f, -0.5f}, Vec3{11, 0.5f, 0.5f});  // centre at 55.5
    Wave("blast")->Blast();
    EXPECT_NEAR(Velocity(t).Length(), 0.0f, 1e-4f);
    // The falloff is 0 here, yet a target that was reached loses at least one point.
    EXPECT_FLOAT_EQ(Damage(t), 1.0f);
}

TEST_F(BlastTest, ItReachesTheMovingBodiesOfItsGroupsAndTheCharactersButNotSwitchedOffHitBoxes) {
    // Defines "blast" again because this call replaces the defs from SetUp. The target is
    // kinematic, so the push can't move it.
    ASSERT_TRUE(Defs("still_target = { class = 'BaseEntity', damageable = true, health = 1000,"
                     " physics = { solid_type = 2, kinematic = true } },"
                     "blast = { class = 'BlastWave', apply_shake = false },"));
    struct Case {
        int group;
        bool reached;
    };
    // 7: the characters' hit boxes and the player's body; 2: hit boxes
    // switched off; 3: trigger volumes; 5: settled debris.
    for (const Case& c : {Case{0, true}, Case{4, true}, Case{7, true}, Case{13, true}, Case{17, true},
                          Case{2, false}, Case{3, false}, Case{5, false}}) {
        SCOPED_TRACE("group " + std::to_string(c.group));
        BaseEntity* t = Place("still_target", {3, 0, 0});
        ASSERT_NE(t->GetPhysicsObject(), nullptr);
        // The group is changed after the body is made and before the blast gathers its bodies.
        t->GetPhysicsObject()->SetCollisionGroup(c.group);
        Wave("blast")->Blast();
        EXPECT_EQ(Damage(t) > 0.0f, c.reached);
        // Taken away so that the next round's target is the only one at this spot.
        t->Remove();
        m_container->DeleteRemovedEntities();
    }
}

// An entity with two bodies of its own.
class TwoBodies : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    TwoBodies() { SetClassInfo(&s_classInfo); }
    bool CreatePhysics() override {
        PhysicsBodyParams p;
        for (int i = 0; i < 2; ++i) {
            // The bodies stand at z - 1 and z + 1 from the entity: i × 2 - 1 for i = 0 and 1.
            const Matrix44 at = Matrix44::FromTranslation(GetPos() + Vec3{0, 0, i * 2.0f - 1.0f});
            bodies[i] = PhysicsWorld::CreateBox(Matrix44{}, at, Vec3{0.5f, 0.5f, 0.5f}, 0, p);
            // The owner leads from a body that was hit back to the entity, so that both bodies
            // count as one target.
            bodies[i]->m_owner = this;
        }
        m_physicsObject = bodies[0];
        return true;
    }
    void DestroyPhysics() override {
        for (PhysicsObject*& b : bodies)
            if (b) {
                // The link is cut before the body is handed over for removal, so no body points at
                // an entity that is going away. The reference in the loop clears the array itself,
                // which makes a second call harmless.
                b->m_owner = nullptr;
                PhysicsWorld::RemoveObject(b);
                b = nullptr;
            }
        // This is the same body as bodies[0], already handed over above, so the pointer is just
        // cleared.
        m_physicsObject = nullptr;
    }
    int GetPhysicsObjects(PhysicsObject** out, int capacity) override {
        int n = 0;
        for (PhysicsObject* b : bodies)
            if (b && n < capacity) out[n++] = b;
        return n;
    }
    PhysicsObject* bodies[2] = {};
};
ClassInfo TwoBodies::s_classInfo("TwoBodies", sizeof(TwoBodies), &CreateClassInstance<TwoBodies>,
                                 &DestroyClassInstance, &BaseEntity::s_classInfo);

TEST_F(BlastTest, EachBodyIsPushedAndTheEntityDamagedOnce) {
    // The class must be registered before a def that names it can be spawned.
    RegisterClassInfo(TwoBodies::s_classInfo);
    ASSERT_TRUE(Defs("pair = { class = 'TwoBodies', damageable = true, health = 1000 },"
                     "blast = { class = 'BlastWave', apply_shake = false },"));
    BaseEntity* e = Place("pair", {10, 0, 0});
    auto* pair = static_cast<TwoBodies*>(e);
    Wave("blast")->Blast();
    EXPECT_GT(pair->bodies[0]->GetLinearVelocity().Length(), 1.0f);
    EXPECT_GT(pair->bodies[1]->GetLinearVelocity().Length(), 1.0f);
    // 120 × (1 − 10/50), once.
    EXPECT_NEAR(1000.0f - e->GetHealth(), 96.0f, 1e-3f);
}

TEST_F(BlastTest, VelocityChangeMovesEveryMassAlikeAndSparesStaticAndKinematicBodies) {
    BaseEntity* light = Place("light_box", {0, 0, 10});
    BaseEntity* heavy = Place("heavy_box", {0, 0, -10});
    BaseEntity* still = Place("still_box", {10, 0, 0});
    BaseEntity* fixed = Place("wall", {-10, 0, 0});
    Wave("blast_velocity")->Blast();
    EXPECT_GT(Velocity(light).Length(), 1.0f);
    // Masses of 1 and 2 at equal distance end with equal speed, so the push is applied as a
    // velocity and not divided by mass.
    EXPECT_NEAR(Velocity(light).Length(), Velocity(heavy).Length(), 1e-3f);
    EXPECT_NEAR(Velocity(still).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR(Velocity(fixed).Length(), 0.0f, 1e-5f);
}

TEST_F(BlastTest, ActionOnOwnerFalseSparesTheOwnersLine) {
    BaseEntity* owner = Place("target", {5, 0, 0});
    BaseEntity* child = Place("target", {0, 0, 5});
    BaseEntity* other = Place("target", {-5, 0, 0});
    // The child makes the owner's line longer than one entity. It has to be spared as well, though
    // it is not the owner itself.
    owner->AddChild(child);
    BlastWave* w = Wave("blast");
    w->m_owner = owner->GetHandle();
    w->m_actionOnOwner = false;
    w->Blast();
    EXPECT_EQ(Damage(owner), 0.0f);
    EXPECT_EQ(Damage(child), 0.0f);
    EXPECT_NEAR(Velocity(owner).Length(), 0.0f, 1e-5f);
    // The third target is just as far away, so its damage shows that the wave did go off.
    EXPECT_GT(Damage(other), 0.0f);
}

TEST_F(BlastTest, AtMost128EntitiesAreDamaged) {
    std::vector<BaseEntity*> targets;
    // A grid of 13 by 10 with steps of 1.5, so x runs to 18 and z to 13.5. From the centre at (9,
    // 0, 7) the farthest is under 12 units away, so the limit on the count and not the radius
    // leaves two out.
    for (int i = 0; i < 130; ++i)
        targets.push_back(Place("target", {float(i % 13) * 1.5f, 0, float(i / 13) * 1.5f}, {0.3f, 0.3f, 0.3f}));
    Wave("blast", {9, 0, 7})->Blast();
    int damaged = 0;
    for (BaseEntity* t : targets) damaged += Damage(t) > 0.0f ? 1 : 0;
    EXPECT_EQ(damaged, 128);
}

TEST_F(BlastTest, OcclusionSparesAHiddenBodyAndTheDetourRoundsAThinWall) {
    // Behind a wide wall: neither the box nor the damageable target.
    Wall({3, 0, 0}, {0.05f, 3, 3});
    BaseEntity* box = Place("box", {6, 0, 0});
    BaseEntity* hidden = Place("target", {6, 0, 1});
    // A short wall hit at a slant: its edge lies within the sideways step.
    Wall({-2.05f, 0, 0.1f}, {0.05f, 1, 1.1f});
    // The straight line to it crosses the wall's front face, x = -2, at z = 1. The wall reaches to
    // z = 1.2, so the line is blocked, but the edge is close enough to be passed by a step to the
    // side.
    BaseEntity* rounded = Place("target", {-4, 0, 2}, {0.2f, 0.2f, 0.2f});
    BaseEntity* roundedBox = Place("box", {-4, 0, 1.9f}, {0.2f, 0.2f, 0.2f});
    BlastWave* w = Wave("blast");
    // The def leaves the check off, so without this line the walls would shield nothing.
    w->m_checkOcclusion = true;
    w->Blast();
    EXPECT_NEAR(Velocity(box).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(Damage(hidden), 0.0f);
    EXPECT_GT(Damage(rounded), 0.0f);
    // The detour counts for damage alone: a body behind the same wall gets no push.
    EXPECT_NEAR(Velocity(roundedBox).Length(), 0.0f, 1e-5f);
}

TEST_F(BlastTest, DamageTypeBitsAndTheDebugLines) {
    EXPECT_EQ(Wave("blast")->DamageType(), 0x10u | 0x200000u);
    // never_gib takes away the bit 0x200000 that a plain wave carries; 0x10 stays in both cases.
    EXPECT_EQ(Wave("blast_flags")->DamageType(), 0x10u | 0x100000u | 0x1000000u);
    cvars::cl_debugExplosions.SetInt(1);
    LogCapture log;
    // The name is given because the debug line prints it.
    BaseEntity* t = Place("target", {10, 0, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    Wave("blast")->Blast();
    // The total counts entities that can take damage, here the one target. Its own line follows
    // with 120 × (1 - 10/50) = 96.
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "^1Explosion: minDist 0.000, maxDist 50.000, maxDamage 120.000, "
                                           "total damageable entities: 1"),
              1);
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Entity 'crate', distance 10.000, damage 96.000"), 1);
    EXPECT_NEAR(Damage(t), 96.0f, 1e-3f);
}

struct SeenDecal {
    BaseEntity* entity;
    std::string name;
    Vec3 position, normal;
};
// Static, so the hook can reach the list without capturing anything. It outlives a test and must
// be cleared before use.
std::vector<SeenDecal>& SeenDecals() {
    static std::vector<SeenDecal> seen;
    return seen;
}

TEST_F(BlastTest, TheImpactDecalGoesOnTheNearestOfSixRays) {
    // Adds the entry that the wave's impact_type names to the default material, which the walls
    // fall back on here. The materials were loaded in SetUp and are not loaded again.
    ASSERT_TRUE(Run("Materials.Default.blast = { decal = 'scorch', decal_size = 1 }"));
    SeenDecals().clear();
    SetImpactDecalHook([](BaseEntity* e, const ImpactDecal& d) {
        SeenDecals().push_back({e, d.name ? d.name : "", d.position, d.normal});
    });
    BaseEntity* side = Wall({3, 0, 0}, {0.05f, 3, 3});
    // Its top lies at y = -1, nearer to the wave than the side wall's face at x = 2.95. The decal
    // must therefore go on the floor, and on it alone.
    BaseEntity* floor = Wall({0, -1.05f, 0}, {3, 0.05f, 3});
    (void)side;
    Wave("scorcher")->Blast();
    // Taken off before the first assertion, which would leave the test on failure and the hook in
    // place.
    SetImpactDecalHook(nullptr);
    ASSERT_EQ(SeenDecals().size(), 1u);
    EXPECT_EQ(SeenDecals()[0].entity, floor);
    EXPECT_EQ(SeenDecals()[0].name, "scorch");
    EXPECT_NEAR(SeenDecals()[0].position.y, -1.0f, 1e-3f);
    EXPECT_NEAR(SeenDecals()[0].normal.y, 1.0f, 1e-3f);
}

TEST_F(BlastTest, BadDefsAndRadiiAreRefusedSafely) {
    LogCapture log;
    // The error is logged while the wave is spawned, so the capture has to exist already. The
    // def's minimum of 8 exceeds its radius of 5 and is set to 0.
    BlastWave* inverted = Wave("blast_inverted");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "minDistance > maxDistance for BlastWave def 'blast_inverted'"), 1);
    EXPECT_EQ(inverted->m_blastMinDistance, 0.0f);
    // A radius of 0 reaches nothing and still removes the wave.
    BaseEntity* t = Place("target", {0, 0, 0});
    BlastWave* flat = Wave("blast_flat");
    flat->Blast();
    EXPECT_EQ(Damage(t), 0.0f);
    EXPECT_TRUE(flat->IsRemoved());
    // A def of another class: null, and the entity is gone.
    Frame();
    Frame();
    const int before = m_container->GetNumEntities();
    // The entity is spawned before its class is checked, so it must also be removed again; the
    // count below proves it. An unknown def spawns nothing to begin with.
    EXPECT_EQ(SpawnPhysExplosion("not_boom", {}), nullptr);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "EntityDef 'not_boom' is not PhysExplosion"), 1);
    EXPECT_EQ(SpawnPhysExplosion("no_such_def", {}), nullptr);
    Frame();
    Frame();
    EXPECT_EQ(m_container->GetNumEntities(), before);
}

TEST_F(BlastTest, ABlastWaveBlastsOnItsFirstThinkAndIsGone) {
    BaseEntity* t = Place("target", {10, 0, 0});
    Wave("blast");
    // Blast() is not called: the first think sets the wave off. The damage stays at 96 after a
    // second frame, so it happens once.
    Frame();
    EXPECT_NEAR(Damage(t), 96.0f, 1e-3f);
    Frame();
    EXPECT_NEAR(Damage(t), 96.0f, 1e-3f);
}

TEST_F(BlastTest, AnExplosionWaitsForExplodeAndNamesTheLastActivator) {
    BaseEntity* t = Place("target", {5, 0, 0});
    // Both activators stand far outside the explosion's radius of 10, so they matter by name
    // alone.
    BaseEntity* first = Place("box", {100, 0, 0});
    BaseEntity* second = Place("box", {-100, 0, 0});
    PhysExplosion* boom = SpawnPhysExplosion("boom", {0, 0, 0});
    ASSERT_NE(boom, nullptr);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Damage(t), 0.0f);
    EXPECT_FALSE(boom->IsRemoved());
    boom->Explode(first);
    // A second call before the next think replaces the activator but adds no second blast: the
    // damage below is 60, not 120.
    boom->Explode(second);
    EXPECT_EQ(boom->m_activator, second->GetHandle());
    EXPECT_TRUE(boom->m_checkOcclusion);
    // The handle is kept because the pointer is no longer valid once the entity has been deleted.
    // Looking it up then gives null.
    const EntityHandle handle = boom->GetHandle();
    Frame();
    // 120 × (1 − 5/10).
    EXPECT_NEAR(Damage(t), 60.0f, 1e-3f);
    Frame();
    EXPECT_EQ(m_container->GetEntity(handle), nullptr);
}

TEST_F(BlastTest, TheExplodeActionSetsItOff) {
    BaseEntity* t = Place("target", {5, 0, 0});
    PhysExplosion* boom = SpawnPhysExplosion("boom", {0, 0, 0});
    ASSERT_NE(boom, nullptr);
    // The action does the same as a direct call: it arms the explosion, and the damage comes with
    // the next frame.
    EXPECT_TRUE(boom->AcceptEvent("Explode", t, t, Variant{}));
    Frame();
    EXPECT_NEAR(Damage(t), 60.0f, 1e-3f);
}

TEST_F(BlastTest, DirectedWaveGrowsTravelsAndEnds) {
    auto* wave = SpawnAs<DirectedBlastWave>("wave");
    ASSERT_NE(wave, nullptr);
    GameClock::delta = 0.5f;  // 5 units a think
    auto think = [this] {
        m_container->Think(0.5f);
        // An entity thinks once in a frame, so without a new frame number the following calls
        // would do nothing.
        ++GameClock::frameCount;
    };
    think();
    EXPECT_NEAR(wave->m_travelled, 5.0f, 1e-4f);
    // The box is sized by the distance covered: half its width is tan 15° × 5, about 1.34, and
    // half its depth is half of the 5 units of one step.
    EXPECT_NEAR(wave->m_boxHalfExtents.x, std::tan(15.0f * 0.017453292f) * 5.0f, 1e-4f);
    EXPECT_NEAR(wave->m_boxHalfExtents.z, 2.5f, 1e-4f);
    EXPECT_NEAR((wave->GetPos() - Vec3{0, 0, -5}).Length(), 0.0f, 1e-4f);  // along the facing (−z)
    // Six thinks make 6 × 5 = 30, equal to the def's distance. The wave ends when it has gone
    // farther, which the seventh brings about with 35.
    for (int i = 0; i < 5; ++i) think();
    EXPECT_FALSE(wave->IsRemoved());  // exactly 30: not past the limit
    think();
    EXPECT_TRUE(wave->IsRemoved());
    auto* still = SpawnAs<DirectedBlastWave>("still_wave");
    // With no velocity the distance covered stays 0, so the wave can't reach its end however long
    // it thinks.
    for (int i = 0; i < 20; ++i) think();
    EXPECT_FALSE(still->IsRemoved());
    EXPECT_EQ(still->m_travelled, 0.0f);
}

}  // namespace
}  // namespace vk2::ai::test
