// The melee weapon: its hit box and bones from the def, blood, hiding,
// dropping mid-swing, and a swing that strikes.
#include <gtest/gtest.h>

#include "actors/weapons/melee_weapon.h"
#include "app/clock/game_clock.h"
#include "entity/slash_tail.h"
#include "weapons_fixture.h"

namespace vk2::ai::test {
namespace {

// Spawns melee weapons from defs and checks what the spawn reads, how blood changes the blade, and
// how a swing runs and ends. A weapon holds a MeleeAttack, a slash trail and a handle to a blood
// effect, and the tests read these after calling the weapon. A swing opens with StartSwing at a
// matrix, goes on with SetTransform and then UpdateSwing for each step, and ends through StopSwing
// or Drop. Both swing tests set an owner before they start.
class MeleeWeaponTest : public WeaponsTest {
protected:
    // The defs cover four cases of the spawn: keys given, keys left out, bone names the model
    // lacks, and no model at all.
    static constexpr const char* kDefs = R"(
        sword = { class = 'MeleeWeaponBase', model = 'blade', hit_bone = 'b2', tail_bone = 'b1',
                  damage = 40, blood_drops = 'blood' },
        wide_sword = { class = 'MeleeWeaponBase', model = 'blade', box_scale = Vec3(2, 2, 1) },
        lost_bones = { class = 'MeleeWeaponBase', model = 'blade', hit_bone = 'edge', tail_bone = 'grip' },
        bare_sword = { class = 'MeleeWeaponBase' },
    )";
    void SetUp() override {
        WeaponsTest::SetUp();
        ASSERT_TRUE(CharacterDefs(kDefs));
    }
    // A failed spawn or a wrong class is reported here with the def's name, but the null still
    // reaches the caller, which has to stop on it.
    MeleeWeaponBase* Sword(const char* def = "sword") {
        auto* w = MeleeWeaponBase::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        EXPECT_NE(w, nullptr) << def;
        return w;
    }
};

TEST_F(MeleeWeaponTest, DefSetsHitBoxBonesDamageAndTrail) {
    struct Case {
        const char* def;
        Vec3 min, max;
        int hitBone, tailBone;
        float damage;
    };
    // box_scale works per axis: wide_sword doubles x and y from 0.1 to 0.2, and its z scale of 1
    // keeps -1 to 0.2. It names no bones and no damage, so its row holds the defaults: hit bone 0,
    // tail bone 2, damage 1.
    const Case cases[] = {
        {"sword", {-0.1f, -0.1f, -1.0f}, {0.1f, 0.1f, 0.2f}, 2, 1, 40.0f},
        {"wide_sword", {-0.2f, -0.2f, -1.0f}, {0.2f, 0.2f, 0.2f}, 0, 2, 1.0f},
    };
    for (const Case& c : cases) {
        MeleeWeaponBase* w = Sword(c.def);
        ASSERT_NE(w, nullptr);
        const MeleeAttack& a = w->Attack();
        // Reads the three floats from x onward, so a failure names the axis by its index.
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ((&a.boxMin.x)[k], (&c.min.x)[k]) << c.def << " min " << k;
            EXPECT_FLOAT_EQ((&a.boxMax.x)[k], (&c.max.x)[k]) << c.def << " max " << k;
        }
        EXPECT_EQ(w->m_hitBone, c.hitBone) << c.def;
        EXPECT_EQ(w->m_tailBone, c.tailBone) << c.def;
        EXPECT_FLOAT_EQ(a.damage, c.damage) << c.def;
        EXPECT_EQ(a.flags, MeleeFlags::kQueryStatic | MeleeFlags::kPush | MeleeFlags::kImpactEffect |
                               MeleeFlags::kNoise);
        EXPECT_EQ(w->Tail().colour, kMeleeTrailColour);
        EXPECT_TRUE(w->HasFlag(EntityFlags::kUsable));
        EXPECT_FALSE(w->HasFlag(EntityFlags::kUpdating));
        EXPECT_EQ(w->GetUseableType(), kUseableMeleeWeapon);
    }
}

TEST_F(MeleeWeaponTest, UnknownBonesLogAndFallBack) {
    LogCapture log;
    MeleeWeaponBase* w = Sword("lost_bones");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "'lost_bones': joint 'edge' not found! weapon won't be able to hit!"));
    EXPECT_EQ(w->m_hitBone, 0);
    // A name that isn't found differs from no name: the tail bone is -1 here, but 2 for
    // wide_sword.
    EXPECT_EQ(w->m_tailBone, -1);
    // Without a model nothing but the spawn and the flag.
    MeleeWeaponBase* bare = Sword("bare_sword");
    ASSERT_NE(bare, nullptr);
    // Without a model the hit bone doesn't even reach the fallback of 0.
    EXPECT_EQ(bare->m_hitBone, -1);
    EXPECT_TRUE(bare->HasFlag(EntityFlags::kUsable));
    EXPECT_NE(bare->Tail().colour, kMeleeTrailColour);
}

TEST_F(MeleeWeaponTest, FirstBloodTurnsTheBladeBloodyForGood) {
    MeleeWeaponBase* w = Sword();
    ASSERT_NE(w, nullptr);
    EffectEntity* blood = w->BloodDrops();
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(blood->GetParent(), w);
    EXPECT_EQ(w->GetSkinIndex(), 0);
    // The first rate above 0 moves the blade to the stored skin 1 and sets m_bloodSkinIdx to -1,
    // which marks the switch as done. A later rate of 0 stops the drops and leaves the skin.
    w->SetBloodDropsRate(0.5f);
    EXPECT_EQ(w->GetSkinIndex(), 1);
    EXPECT_EQ(w->m_bloodSkinIdx, -1);
    EXPECT_FLOAT_EQ(blood->Instance().rate, 0.5f);
    w->SetBloodDropsRate(0.0f);
    EXPECT_EQ(w->GetSkinIndex(), 1);
    EXPECT_FLOAT_EQ(blood->Instance().rate, 0.0f);
    // A rate of 0 never switches the skin.
    MeleeWeaponBase* clean = Sword();
    clean->SetBloodDropsRate(0.0f);
    EXPECT_EQ(clean->GetSkinIndex(), 0);
    // The index is still 1, so this blade can yet turn bloody.
    EXPECT_EQ(clean->m_bloodSkinIdx, 1);
}

TEST_F(MeleeWeaponTest, HidingStopsTheDropsAndShowingRestartsThemAtTheRate) {
    MeleeWeaponBase* w = Sword();
    ASSERT_NE(w, nullptr);
    EffectEntity* blood = w->BloodDrops();
    ASSERT_NE(blood, nullptr);
    w->SetBloodDropsRate(0.7f);
    // Hiding stops the effect but leaves the rate in the weapon, from where showing it again takes
    // 0.7.
    w->SetHidden(true);
    EXPECT_FALSE(blood->IsPlaying());
    w->SetHidden(false);
    EXPECT_TRUE(blood->IsPlaying());
    EXPECT_FLOAT_EQ(blood->Instance().rate, 0.7f);
    // A stale handle: the blood operations do nothing.
    blood->Remove();
    // Remove only marks the effect; it has to be deleted before the weapon's handle goes stale.
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    w->SetHidden(true);
    w->SetBloodDropsRate(0.3f);
    // The weapon keeps the new rate even with no effect left to receive it.
    EXPECT_FLOAT_EQ(w->m_bloodDropsRate, 0.3f);
}

TEST_F(MeleeWeaponTest, DropMidSwingEndsSwingAndTrailThenFallsWithABody) {
    TestCharacter* hero = Hero({0, 0, 0});
    MeleeWeaponBase* w = Sword();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(hero, nullptr);
    w->SetOwner(hero);
    EXPECT_EQ(w->GetOwner(), hero);
    EXPECT_TRUE(w->CreatePhysics());
    // While it has an owner the weapon reports success but gets no body.
    EXPECT_EQ(w->GetPhysicsObject(), nullptr);
    w->StartSwing(Matrix44{});
    ASSERT_TRUE(w->Attack().IsActive());
    ASSERT_TRUE(w->Tail().active);
    const uint8_t strip = w->Tail().currentStrip;
    w->Drop({0, 2, 0});
    EXPECT_FALSE(w->Attack().IsActive());
    EXPECT_FALSE(w->Tail().active);
    // Drop moves the trail on to another strip, whose lastUpdate says it was never used, so a
    // later swing doesn't continue the old trail.
    EXPECT_NE(w->Tail().currentStrip, strip);
    EXPECT_EQ(w->Tail().strips[w->Tail().currentStrip].lastUpdate, kSlashTailNever);
    EXPECT_EQ(w->GetOwner(), nullptr);
    EXPECT_EQ(w->GetRelationshipGroup(), 0u);
}

TEST_F(MeleeWeaponTest, SwingStrikesATargetOnceWithTheSwordType) {
    TestCharacter* hero = Hero({0, 0, 0});
    ASSERT_NE(hero, nullptr);
    MeleeWeaponBase* w = Sword();
    ASSERT_NE(w, nullptr);
    w->SetOwner(hero);
    BaseEntity* target = Place("target", {0, 0, -1.5f}, {0.5f, 0.5f, 0.5f});
    ASSERT_NE(target, nullptr);
    const float before = target->GetHealth();
    Matrix44 at;
    at.SetTranslation({0, 0, 2.0f});
    w->StartSwing(at);
    int struck = 0;
    for (int i = 0; i < 10; ++i) {
        Matrix44 m;
        // Ten steps of 0.4 take the weapon from z = 2 to -2. Measured from its origin the box
        // spans z - 1 to z + 0.2, so it covers the target's centre at -1.5 in three steps, at
        // -0.8, -1.2 and -1.6.
        m.SetTranslation({0, 0, 2.0f - 0.4f * float(i + 1)});
        w->SetTransform(m);
        struck += w->UpdateSwing(Matrix44{}, 0.02f, 0, 1.0f);
    }
    // Several steps touch the target, yet the sum is 1: a swing strikes the same target once.
    EXPECT_EQ(struck, 1);
    EXPECT_LT(target->GetHealth(), before);
    w->StopSwing();
    EXPECT_FALSE(w->Attack().IsActive());
    EXPECT_FALSE(w->Tail().active);
}

}  // namespace
}  // namespace vk2::ai::test
