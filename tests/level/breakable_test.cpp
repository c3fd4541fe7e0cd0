// Breakable entities: idle and break activities, burning, breaking into
// debris by damage, action and contact, line-of-sight blocking, drops and
// precaching.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "entity/damage_info.h"
#include "level/blast_fixture.h"
#include "level/breakable.h"
#include "level/gibs.h"
#include "render/model/anim_names.h"

namespace vk2::ai::test {
namespace {

// Shared setup for the breakable tests. SetUp builds the models and defs, Breakable spawns one
// entity with physics, Hit damages it without going through a weapon, and Pieces finds the debris
// that a break left behind.
class BreakableTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        // Two bones, the second a child of the root at 0 1 0, so that the burner's origin 'b1'
        // resolves to index 1 and can be told from the root.
        AnimModel& m = MakeModel({{}, {0, {0, 1, 0}, {}}}, "crate_model");
        m.Add({.name = "idle", .activity = kActivityIdle, .length = 1.0f});
        m.Add({.name = "break", .activity = rend::GetActivityId("DIE"), .length = 1.0f});
        // SetBounds takes half sizes: the slab is 0.5 thick and 2 by 2 across, the cube is 2 on
        // each side. The line-of-sight test depends on that difference.
        SetBounds(MakeModel({}, "slab"), {0.25f, 1, 1});
        SetBounds(MakeModel({}, "cube"), {1, 1, 1});
        // The crate lists four pieces on purpose: two that spawn, one whose def does not exist and
        // one that is a plain string. Its drop chance of 0 keeps dropped items out of the debris
        // counts. loop_a and loop_b name each other, and loop_b also names itself, to give
        // precaching a cycle.
        ASSERT_TRUE(Defs(R"(
            shard = { class = 'BaseEntity', physics = { solid_type = 2, mass = 1 } },
            potion = { class = 'BaseEntity' }, ammo = { class = 'BaseEntity' }, armour = { class = 'BaseEntity' },
            crate = { class = 'BreakableEntity', damageable = true, health = 100, physics = { solid_type = 2 },
                      broken_defs = { { def = 'shard' }, { def = 'shard' }, { def = 'no_such_piece' }, 'junk' },
                      become_debris = true, drop_chance = 0 },
            idle_crate = { class = 'BreakableEntity', model = 'crate_model', idle_activity = 'ACTIVE' },
            staying = { class = 'BreakableEntity', model = 'crate_model', damageable = true, health = 10,
                        break_activity = 'DIE' },
            burner = { class = 'BreakableEntity', model = 'crate_model', damageable = true, health = 100,
                       burn_level = 0.3, burn_rate_self = 4, burn_effect = 'fire', burn_origin = 'b1' },
            hard = { class = 'BreakableEntity', physics = { solid_type = 2 }, hard_impulse_off = true },
            glass = { class = 'BreakableEntity', damageable = true, health = 100,
                      physics = { solid_type = 2, material = 'glass' } },
            slab = { class = 'BreakableEntity', model = 'slab' },
            slab_blocking = { class = 'BreakableEntity', model = 'slab', block_los = true },
            cube = { class = 'BreakableEntity', model = 'cube' },
            cube_open = { class = 'BreakableEntity', model = 'cube', block_los = false },
            dropper = { class = 'BreakableEntity', drop_chance = 1, drop_item = 'potion ammo  armour' },
            empty_dropper = { class = 'BreakableEntity', drop_chance = 1, drop_item = '' },
            bad_chance = { class = 'BreakableEntity', drop_chance = 2, drop_item = '' },
            loop_a = { class = 'BreakableEntity', broken_defs = { { def = 'loop_b' } } },
            loop_b = { class = 'BreakableEntity', broken_defs = { { def = 'loop_a' } }, broken_def = 'loop_b' },
        )"));
    }
    // The six floats are the minimum corner followed by the maximum corner, so the box is centred
    // on the model's origin.
    static void SetBounds(AnimModel& m, const Vec3& half) {
        const float b[6] = {-half.x, -half.y, -half.z, half.x, half.y, half.z};
        std::copy(b, b + 6, m.model.bounds);
    }
    // ASSERT macros need a function that returns void, so a failed spawn is recorded with EXPECT
    // and the null pointer is handed back.
    BreakableEntity* Breakable(const char* def, const Vec3& at = {}, const char* name = nullptr) {
        auto* b = SpawnAs<BreakableEntity>(def, name);
        EXPECT_NE(b, nullptr) << def;
        if (b) {
            b->SetPosition(at);
            b->CreatePhysics();
        }
        return b;
    }
    static void Hit(BaseEntity* e, float amount, uint32_t type = DamageType::kGeneric, const Vec3& dir = {}) {
        DamageInfo info;
        info.InitWithDirection(dir, e->GetPos(), amount, nullptr, nullptr, type);
        e->TakeDamage(info);
    }
    // The live entities of a def.
    int CountOf(const char* def) const {
        int n = 0;
        for (int i = 0; i < m_container->Entities().Count(); ++i) {
            BaseEntity* e = m_container->Entities().At(i);
            const char* name = e->GetEntityDefName();
            if (name && std::string(name) == def && !e->IsRemoved()) ++n;
        }
        return n;
    }
    // Returns a separate vector, so callers can remove the pieces while they walk it.
    std::vector<BaseEntity*> Pieces() const {
        std::vector<BaseEntity*> out;
        for (int i = 0; i < m_container->Entities().Count(); ++i) {
            BaseEntity* e = m_container->Entities().At(i);
            const char* name = e->GetEntityDefName();
            // The def name can be null, and building a std::string from null is undefined, so the
            // pointer is tested first. Removed entities can still be in the list and are filtered
            // out here.
            if (name && std::string(name) == "shard" && !e->IsRemoved()) out.push_back(e);
        }
        return out;
    }
};

TEST_F(BreakableTest, AnIdleActivityPlaysIdleWhateverItsName) {
    BreakableEntity* b = Breakable("idle_crate");
    EXPECT_EQ(b->m_idleActivity, rend::GetActivityId("ACTIVE"));
    // Without this check the test could pass for the wrong reason: if both names had the same id,
    // the next line would not show that idle plays in place of ACTIVE.
    EXPECT_NE(b->m_idleActivity, kActivityIdle);
    EXPECT_EQ(b->GetCurrentActivity(), kActivityIdle);
    EXPECT_TRUE(b->HasFlag(EntityFlags::kUpdating));
    EXPECT_FALSE(Breakable("cube")->HasFlag(EntityFlags::kUpdating));
}

TEST_F(BreakableTest, FireStartsAtTheBurnLevelAndEatsTwoEveryHalfSecond) {
    BreakableEntity* b = Breakable("burner");
    Hit(b, 65);
    EXPECT_FLOAT_EQ(b->GetHealth(), 35.0f);
    EXPECT_FALSE(b->m_burning);
    // 35 - 5 = 30, which is exactly burn_level 0.3 of the 100 health, so reaching the threshold is
    // enough to ignite. At 35 the entity did not burn yet.
    Hit(b, 5);
    ASSERT_TRUE(b->m_burning);
    // The effect is kept as a handle and has to be looked up in the container.
    BaseEntity* fx = m_container->GetEntity(b->m_burnEffect);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetParent(), b);
    EXPECT_EQ(fx->GetBoneIndex(), 1);  // "burn_origin" b1
    // Five steps of 0.1 make half a second, and burn_rate_self 4 per second takes 2 health in that
    // time: 30 to 28 here, then 28 to 26 in the second loop. The clock is moved by hand because
    // BurnThink is called directly, without running a frame.
    for (int i = 0; i < 5; ++i) {
        GameClock::gameTime += 0.1f;
        b->BurnThink();
    }
    EXPECT_NEAR(b->GetHealth(), 28.0f, 1e-4f);
    for (int i = 0; i < 5; ++i) {
        GameClock::gameTime += 0.1f;
        b->BurnThink();
    }
    EXPECT_NEAR(b->GetHealth(), 26.0f, 1e-4f);
}

TEST_F(BreakableTest, BreakThrowsDebrisAlongTheFacingAndABlowAlongItsDirection) {
    struct Case {
        bool byBlow;
        Vec3 expected;
    };
    // The two expected directions are at right angles, so debris that followed the facing in the
    // blow case, or the reverse, would give a dot product near 0 and fail.
    for (const Case& c : {Case{false, Vec3{0, 0, -1}}, Case{true, Vec3{1, 0, 0}}}) {
        Vec3 sum;
        for (int round = 0; round < 20; ++round) {
            BreakableEntity* b = Breakable("crate", {0, 0, 50.0f * round});
            // 1000 damage against 100 health breaks the crate in one blow, and the blow's
            // direction is what the debris has to follow.
            if (c.byBlow) Hit(b, 1000, DamageType::kGeneric, Vec3{1, 0, 0});
            else EXPECT_TRUE(b->AcceptEvent("Break", nullptr, nullptr, Variant{}));
            EXPECT_TRUE(b->IsRemoved());
            for (BaseEntity* p : Pieces()) {
                sum += Velocity(p);
                // Pieces are removed after being summed, otherwise the next round would find them
                // again and add their velocity twice.
                p->Remove();
            }
        }
        // A single piece may fly off at an angle, so the velocities of 20 crates are summed. A dot
        // product above 0.5 puts the sum within 60 degrees of the expected direction.
        EXPECT_GT(sum.GetNormalized().Dot(c.expected), 0.5f) << c.byBlow;
    }
}

TEST_F(BreakableTest, DebrisFadesInGroupFourAndBadPiecesAreSkipped) {
    BreakableEntity* b = Breakable("crate");
    b->DoBreak();
    const std::vector<BaseEntity*> pieces = Pieces();
    // Four entries, two pieces: the unknown def and the string are skipped without stopping the
    // others.
    ASSERT_EQ(pieces.size(), 2u);
    AutoFadeRemoveList& fades = GetAutoFadeRemoveList();
    // The count is exact, so the fade list has to be empty when the test begins.
    ASSERT_EQ(fades.Count(), 2);
    for (int i = 0; i < fades.Count(); ++i) {
        EXPECT_GE(fades.At(i).hideDelay, 3.0f);
        EXPECT_LE(fades.At(i).hideDelay, 7.0f);
    }
    for (BaseEntity* p : pieces) {
        // The group is a bit, not an index: group four reads as 16.
        EXPECT_EQ(p->GetPhysicsObject()->GetGroup(), 1u << 4);
        EXPECT_TRUE(p->HasFlag(EntityFlags::kDead));
    }
    EXPECT_FALSE(b->HasFlag(EntityFlags::kBlocksSight));
}

TEST_F(BreakableTest, HardContactsBreakUnlessTurnedOff) {
    struct Case {
        const char* def;
        float change;
        bool breaks;
    };
    // The same crate breaks at a change of 11.2 and survives 11.0, which places the limit between
    // them. The last case repeats the breaking value with hard_impulse_off set.
    for (const Case& c : {Case{"crate", 11.2f, true}, Case{"crate", 11.0f, false}, Case{"hard", 11.2f, false}}) {
        BreakableEntity* b = Breakable(c.def);
        ContactEvent ev;
        ev.state = PairState::kContactOn;
        ev.motion[1] = Vec3{0, 0, 0};
        ev.motion[3] = Vec3{0, c.change, 0};
        b->OnContact(&ev, 1);
        EXPECT_EQ(b->IsRemoved(), c.breaks) << c.def << " " << c.change;
        // This also runs for the crate that has just broken, so Remove must accept an entity that
        // is already removed.
        b->Remove();
    }
}

TEST_F(BreakableTest, LineOfSightBlockingFollowsTheBoxUnlessTheDefSays) {
    struct Case {
        const char* def;
        bool blocks;
    };
    // By default the thin slab lets sight through and the cube blocks it. The other two defs use
    // the same models with block_los set to the opposite, so an explicit value has to win in both
    // directions.
    for (const Case& c : {Case{"slab", false}, Case{"slab_blocking", true}, Case{"cube", true},
                          Case{"cube_open", false}})
        EXPECT_EQ(Breakable(c.def)->HasFlag(EntityFlags::kBlocksSight), c.blocks) << c.def;
}

TEST_F(BreakableTest, DropsPickEachNameAlikeInsideTheMiddleHalf) {
    std::map<std::string, int> counts;
    for (int round = 0; round < 300; ++round) {
        BreakableEntity* b = Breakable("dropper", {0, 0, 0});
        b->DoBreak();
        for (int i = 0; i < m_container->Entities().Count(); ++i) {
            BaseEntity* e = m_container->Entities().At(i);
            const char* name = e->GetEntityDefName();
            // The dropper itself is in the container too and must not be counted as a drop.
            if (!name || e->IsRemoved() || std::string(name) == "dropper") continue;
            ++counts[name];
            const Vec3 p = e->GetPos();
            for (int a = 0; a < 3; ++a) {
                EXPECT_GE(p[a], -0.5f - 1e-4f);
                EXPECT_LE(p[a], 0.5f + 1e-4f);
            }
            // Cleared here so that the next round counts its own drop and not this one again.
            e->Remove();
        }
    }
    // The drop list has two spaces before 'armour', and the names that drop must still be just the
    // three.
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [name, n] : counts) {
        // 300 rounds over three names give about 100 each, with a standard deviation near 8. The
        // limits of 70 and 130 leave room for chance but catch a name that is clearly favoured.
        EXPECT_GT(n, 70) << name;
        EXPECT_LT(n, 130) << name;
    }
}

TEST_F(BreakableTest, DropFaultsAreLoggedAndNothingDrops) {
    LogCapture log;
    const int before = m_container->GetNumEntities();
    Breakable("empty_dropper")->DoBreak();
    Breakable("bad_chance")->DoBreak();
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Bad 'drop_chance' value (2.0) for breakable EntityDef 'bad_chance'"), 1);
    // The count was taken before the droppers were spawned, so the broken droppers must have left
    // the container as well. The frames give removal time to finish.
    Frame();
    Frame();
    EXPECT_EQ(m_container->GetNumEntities(), before);
}

TEST_F(BreakableTest, ABreakActivityKeepsTheEntityAndFiresOnBreakEachTime) {
    BreakableEntity* b = Breakable("staying");
    auto* counter = SpawnAs<EventCounter>("counter", "witness");
    Wire(b->m_breakEvent, "witness", "Counted");
    b->DoBreak();
    EXPECT_EQ(b->GetCurrentActivity(), rend::GetActivityId("DIE"));
    EXPECT_FALSE(b->IsRemoved());
    EXPECT_FALSE(b->HasFlag(EntityFlags::kDamageable));
    // The first break cleared kDamageable, but a direct DoBreak still goes through and fires the
    // event a second time.
    b->DoBreak();
    Deliver();
    EXPECT_EQ(counter->actions.size(), 2u);
    EXPECT_FALSE(b->IsRemoved());
}

TEST_F(BreakableTest, MaterialFactorsAndRemovedBreakables) {
    BreakableEntity* g = Breakable("glass");
    Hit(g, 10, DamageType::kExplosion);
    // Glass takes half of an explosion, 100 - 5 = 95, and the full amount of generic damage, 95 -
    // 10 = 85.
    EXPECT_FLOAT_EQ(g->GetHealth(), 95.0f);
    Hit(g, 10, DamageType::kGeneric);
    EXPECT_FLOAT_EQ(g->GetHealth(), 85.0f);
    g->Remove();
    // Far more than the remaining health, yet the value stays at 85: a removed breakable ignores
    // damage.
    Hit(g, 1000);
    EXPECT_FLOAT_EQ(g->GetHealth(), 85.0f);
}

TEST_F(BreakableTest, PrecachingNamesTheMissingDefAndEndsOnACycle) {
    LogCapture log;
    EXPECT_FALSE(PrecacheBreakableDef("nope"));
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PrecacheBreakableDef: Failed to find EntityDef 'nope'"), 1);
    // loop_a leads to loop_b and back again, so this call returns only if defs already visited are
    // not followed a second time.
    EXPECT_TRUE(PrecacheBreakableDef("loop_a"));
    // A missing piece is logged but does not fail the def that lists it; the missing def 'nope'
    // asked for directly does.
    EXPECT_TRUE(PrecacheBreakableDef("crate"));
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PrecacheBreakableDef: Failed to find EntityDef 'no_such_piece'"), 1);
}

TEST_F(BreakableTest, TheBreakablesAndGibsGoBackToTheirPoolsWithTheContainer) {
    ASSERT_TRUE(Defs("simple_gib = { class = 'SimpleGib' },"));
    const size_t breakables = LiveBreakables(), gibs = LiveGibs();
    for (int i = 0; i < 3; ++i) Breakable("cube");
    ASSERT_NE(SpawnAs<BaseEntity>("simple_gib"), nullptr);
    EXPECT_EQ(LiveBreakables(), breakables + 3);
    EXPECT_EQ(LiveGibs(), gibs + 1);
    DestroyEntityContainer();
    // Compared with zero and not with the earlier counts, because destroying the container must
    // release whatever was alive before this test's own spawns too.
    EXPECT_EQ(LiveBreakables(), 0u);
    EXPECT_EQ(LiveGibs(), 0u);
    // The container that m_container referred to has just been destroyed, so the fixture gets a
    // new one.
    m_container = CreateEntityContainer();
}

}  // namespace
}  // namespace vk2::ai::test
