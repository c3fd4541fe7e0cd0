// The shield: return shots (delay, range, limit, firing into a target),
// damage passed on and thrown back, the spread from the def, levels and
// models, raising and lowering, the light and the save block.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/weapons/shield.h"
#include "app/clock/game_clock.h"
#include "entity/damage_info.h"
#include "entity/save_game.h"
#include "weapons_fixture.h"

namespace vk2::ai::test {
namespace {

// Spawns shields from small defs, feeds them bullets and damage, steps the clock and checks what
// comes out the other side. A bullet hit joins a queue of return shots with an absolute fire time,
// and stepping the world fires those that are due. Damage goes through the shield to its bearer,
// so most tests raise one on a bearer, while loose shields serve for the def values, for loading
// and for the case without a bearer. Raising and lowering run over time and control both the light
// and the updating flag.
class ShieldTest : public WeaponsTest {
protected:
    // The shield def has no spread, so its return shots fly exactly at the aiming point. The
    // levels def has tables of three and two entries and a single number, has no model1 and
    // switches the light off.
    static constexpr const char* kDefs = R"(
        shield = { class = 'Shield', model = 'grenade', model1 = 'blade', shot_dispertion = 0 },
        wide = { class = 'Shield', model = 'grenade', shot_dispertion = 60 },
        narrow = { class = 'Shield', model = 'grenade', shot_dispertion = 10 },
        plain = { class = 'Shield', model = 'grenade' },
        backwards = { class = 'Shield', model = 'grenade', shot_dispertion = -5 },
        levels = { class = 'Shield', model = 'grenade', damage_scale = {0.1, 0.2, 0.3},
                   return_damage_scale = {0.5, 0.6}, return_melee_scale = 0.25, no_dynamic_light = true },
        modelless = { class = 'Shield' },
    )";
    // Fire times are absolute, so with the clock at 100 a delay of 0.3 s reads as 100.3.
    void SetUp() override {
        WeaponsTest::SetUp();
        ASSERT_TRUE(CharacterDefs(kDefs));
        GameClock::gameTime = 100.0f;
    }
    // A shield held by a bearer standing well off the line of fire.
    Shield* Raised(const char* def = "shield", bool raise = true) {
        // Each call makes a new bearer and m_bearer follows the latest one. The def name also
        // serves as the entity's name, which is the prefix the log checks look for. The shield is
        // attached before it is raised. A failed spawn is reported without stopping, because a
        // gtest assertion cannot return from a function with a result, so callers check for null.
        m_bearer = Hero({20, 0, 20});
        auto* s = Shield::Cast(m_container->SpawnEntityByDefName(def, def));
        EXPECT_NE(s, nullptr) << def;
        if (!s || !m_bearer) return s;
        m_bearer->AddChild(s);
        if (raise) s->Activate();
        return s;
    }
    // Neither attached nor raised, so a state seen after loading can only come from the save
    // image.
    Shield* Loose() { return Shield::Cast(m_container->SpawnEntityByDefName("shield", nullptr)); }
    TestCharacter* m_bearer = nullptr;
};

TEST_F(ShieldTest, ABulletComesBackAfterItsTravelTimeWithWhatIsLeftOfItsRange) {
    Shield* s = Raised();
    ASSERT_NE(s, nullptr);
    // The arguments are the point, the distance flown, the damage, the speed, the mass and the
    // bullet's range. Half of the damage and half of the mass go back.
    s->OnBulletHit({0, 1, 0}, 30.0f, 10.0f, 200.0f, 2.0f, 300.0f);
    s->OnBulletHit({0, 1, 0}, 295.0f, 10.0f, 50.0f, 2.0f, 300.0f);
    ASSERT_EQ(s->GetReturnShotCount(), 2u);
    const ReturnShot& a = s->GetReturnShot(0);
    EXPECT_FLOAT_EQ(a.damage, 5.0f);
    EXPECT_FLOAT_EQ(a.mass, 1.0f);
    EXPECT_FLOAT_EQ(a.speed, 200.0f);
    EXPECT_NEAR(a.fireTime, 100.3f, 1e-4f);  // 30 / min(200, 100)
    EXPECT_FLOAT_EQ(a.range, 270.0f);
    const ReturnShot& b = s->GetReturnShot(1);
    // Only 300 - 295 = 5 of the range is left, and it is raised to the minimum of 15.
    EXPECT_FLOAT_EQ(b.range, 15.0f);
    EXPECT_NEAR(b.fireTime, 105.9f, 1e-3f);  // 295 / 50
    // A speed of 0 or less goes back at the delay of the fastest bullet.
    s->OnBulletHit({0, 1, 0}, 30.0f, 10.0f, 0.0f, 2.0f, 300.0f);
    s->OnBulletHit({0, 1, 0}, 30.0f, 10.0f, -50.0f, 2.0f, 300.0f);
    EXPECT_NEAR(s->GetReturnShot(2).fireTime, 100.3f, 1e-4f);
    EXPECT_NEAR(s->GetReturnShot(3).fireTime, 100.3f, 1e-4f);
    // Eight at most; the ninth is not returned.
    for (int i = 0; i < 6; ++i) s->OnBulletHit({0, 1, 0}, 30.0f, 10.0f, 200.0f, 2.0f, 300.0f);
    EXPECT_EQ(s->GetReturnShotCount(), Shield::kMaxReturnShots);
    // Lowering drops them all.
    s->Deactivate();
    EXPECT_EQ(s->GetReturnShotCount(), 0u);
}

// The bullet flew 30 at a counted speed of 100, so its return is due after 0.3 s: still waiting
// after five steps, gone after seven. The target loses half of the bullet's 10 damage.
TEST_F(ShieldTest, AReturnShotFlysIntoTheAimedTargetWhenItsTimeComes) {
    BaseEntity* target = Place("target", {0, 1, -10});
    Shield* s = Raised();
    ASSERT_NE(s, nullptr);
    s->SetAimingPoint({0, 1, -10});
    s->OnBulletHit({0, 1, 0}, 30.0f, 10.0f, 200.0f, 2.0f, 300.0f);
    for (int i = 0; i < 5; ++i) Step(0.05f);  // 0.25 s
    EXPECT_FLOAT_EQ(target->GetHealth(), 1000.0f);
    EXPECT_EQ(s->GetReturnShotCount(), 1u);
    for (int i = 0; i < 2; ++i) Step(0.05f);
    EXPECT_EQ(s->GetReturnShotCount(), 0u);
    EXPECT_NEAR(target->GetHealth(), 995.0f, 1e-3f);
    // A bullet near the end of its range still comes back 15 units far,
    // which reaches the target 10 away.
    s->OnBulletHit({0, 1, 0}, 295.0f, 10.0f, 1000.0f, 2.0f, 300.0f);
    // The speed of 1000 counts as 100, so the delay is 295 / 100 = 2.95 s, and 80 steps cover 4 s.
    for (int i = 0; i < 80; ++i) Step(0.05f);
    EXPECT_EQ(s->GetReturnShotCount(), 0u);
    EXPECT_NEAR(target->GetHealth(), 990.0f, 1e-3f);
}

// A raised shield lets a tenth through to the bearer: 40 becomes 4 and 30 becomes 3. Half of a
// blow, 20, goes back to the attacker in the opposite direction, with the shield as inflictor and
// the bearer as attacker.
TEST_F(ShieldTest, RaisedItDropsExplosionsAndPassesAShareOfBlowsAndBullets) {
    TestCharacter* attacker = Hero({-20, 0, 20});
    ASSERT_NE(attacker, nullptr);
    Shield* s = Raised();
    ASSERT_NE(s, nullptr);
    DamageInfo blast;
    blast.InitAtPoint({0, 0, 0}, 50.0f, nullptr, attacker, DamageType::kExplosion);
    s->TakeDamage(blast);
    EXPECT_TRUE(m_bearer->damage.empty());
    DamageInfo blow;
    blow.InitWithDirection({0, 0, -1}, {0, 1, 0}, 40.0f, attacker, attacker, DamageType::kSword);
    s->TakeDamage(blow);
    ASSERT_EQ(m_bearer->damage.size(), 1u);
    EXPECT_FLOAT_EQ(m_bearer->damage[0].amount, 4.0f);
    ASSERT_EQ(attacker->damage.size(), 1u);
    EXPECT_FLOAT_EQ(attacker->damage[0].amount, 20.0f);
    EXPECT_EQ(attacker->damage[0].inflictor, s);
    EXPECT_EQ(attacker->damage[0].attacker, m_bearer);
    EXPECT_FLOAT_EQ(attacker->damage[0].direction.z, 1.0f);
    DamageInfo bullet;
    bullet.InitAtPoint({0, 1, 0}, 30.0f, nullptr, attacker, DamageType::kBullet);
    s->TakeDamage(bullet);
    ASSERT_EQ(m_bearer->damage.size(), 2u);
    EXPECT_NEAR(m_bearer->damage[1].amount, 3.0f, 1e-5f);
    // The bullet's damage throws nothing back at the attacker here; returned bullets come from the
    // queue that OnBulletHit fills.
    EXPECT_EQ(attacker->damage.size(), 1u);

    // Lowered, everything reaches the bearer in full.
    s->Deactivate();
    // The same blast that the raised shield swallowed now arrives with its full 50.
    s->TakeDamage(blast);
    ASSERT_EQ(m_bearer->damage.size(), 3u);
    EXPECT_FLOAT_EQ(m_bearer->damage[2].amount, 50.0f);
    // Without a bearer the damage goes nowhere.
    auto* loose = Shield::Cast(m_container->SpawnEntityByDefName("shield", nullptr));
    ASSERT_NE(loose, nullptr);
    loose->TakeDamage(blast);
    EXPECT_EQ(m_bearer->damage.size(), 3u);
}

// The def gives degrees and the field holds radians. Values are held between 0 and 45, so 60
// becomes 45 and -5 becomes 0; a def without the key gets 2.
TEST_F(ShieldTest, TheDefSpreadIsClampedToFortyFiveDegrees) {
    const std::pair<const char*, float> cases[] = {
        {"wide", 45.0f}, {"narrow", 10.0f}, {"plain", 2.0f}, {"backwards", 0.0f}, {"shield", 0.0f}};
    for (const auto& [def, degrees] : cases) {
        auto* s = Shield::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        ASSERT_NE(s, nullptr) << def;
        EXPECT_NEAR(s->m_shotDispersion, degrees * 0.017453292f, 1e-5f) << def;
    }
    // With no aiming point the shots go along the shield's own axis.
    auto* s = Shield::Cast(m_container->SpawnEntityByDefName("shield", nullptr));
    // The new shield is not turned, so its own axis is -x, and a spread of 0 keeps the direction
    // exact.
    const Vec3 d = s->GetReturnDirection({0, 0, 0});
    EXPECT_NEAR(d.x, -1.0f, 1e-4f);
}

// The first argument of SetLevel picks the model, the second the entry in the scale tables. Index
// 2 reads 0.3 from the table of three; the table of two has no such entry and gives its last, 0.6.
TEST_F(ShieldTest, LevelsPickScalesFromTablesAndMissingModelsAreLogged) {
    Shield* s = Raised("levels", false);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->m_damageScale, 0.1f);
    EXPECT_FLOAT_EQ(s->m_returnDamageScale, 0.5f);
    EXPECT_FLOAT_EQ(s->m_returnMeleeDamageScale, 0.25f);
    LogCapture log;
    s->SetLevel(1, 2);
    EXPECT_FLOAT_EQ(s->m_damageScale, 0.3f);
    EXPECT_FLOAT_EQ(s->m_returnDamageScale, 0.6f);
    EXPECT_EQ(s->GetLookLevel(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "levels: not seted 'model1'"));
    // The level counts as set even though its model is missing, and the model in use stays.
    EXPECT_EQ(s->GetModel(), &Models()["grenade"]->model);
    // A model for the level: set.
    Shield* m = Raised("shield", false);
    m->SetLevel(1, 0);
    EXPECT_EQ(m->GetModel(), &Models()["blade"]->model);
    // Without any model key: logged at spawn, no crash.
    LogCapture none;
    ASSERT_NE(m_container->SpawnEntityByDefName("modelless", "modelless"), nullptr);
    EXPECT_TRUE(none.Contains(LogLevel::ERROR, "modelless: not seted 'model'"));
}

// The render value runs between 0 and 2 at 4 a second, so 0.375 s gives 1.5 and half a second the
// full way. A step of 0.125 is exact in binary, so the sums do not drift.
TEST_F(ShieldTest, RaisingAndLoweringTakeHalfASecondAndTheLightFollows) {
    Shield* s = Raised("shield", false);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->HasFlag(EntityFlags::kUpdating));
    s->Activate();
    EXPECT_TRUE(s->IsActive());
    EXPECT_TRUE(s->HasFlag(EntityFlags::kUpdating));
    ASSERT_NE(s->GetLightIndex(), rend::kNoLight);
    for (int i = 0; i < 3; ++i) Step(0.125f);
    EXPECT_FLOAT_EQ(s->m_renderValue, 1.5f);
    Step(0.125f);
    EXPECT_FLOAT_EQ(s->m_renderValue, 2.0f);
    EXPECT_FLOAT_EQ(rend::Scene::GetLightDesc(s->GetLightIndex()).intensity, 1.0f);
    s->Deactivate();
    for (int i = 0; i < 3; ++i) Step(0.125f);
    EXPECT_FLOAT_EQ(s->m_renderValue, 0.5f);
    // A lowered shield has to keep updating until its value reaches 0, or it would stay half
    // visible; only then do the updates and the light end.
    EXPECT_TRUE(s->HasFlag(EntityFlags::kUpdating));
    Step(0.125f);
    EXPECT_FLOAT_EQ(s->m_renderValue, 0.0f);
    EXPECT_FALSE(s->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(rend::Scene::CountLights(), 0u);
    // At once, and the light of a shield that has none stays off.
    s->Activate();
    Step(0.1f);
    s->DeactivateImmediately();
    EXPECT_FLOAT_EQ(s->m_renderValue, 0.0f);
    EXPECT_FALSE(s->HasFlag(EntityFlags::kUpdating));
    Shield* dark = Raised("levels");
    EXPECT_EQ(dark->GetLightIndex(), rend::kNoLight);
}

// The two shots differ in every value, so a swapped field or record would show. The second one
// holds 20 x 0.5 = 10 damage and 100 - 60 = 40 range.
TEST_F(ShieldTest, PendingShotsRoundTripAndALongSavedListKeepsEight) {
    Shield* s = Raised();
    ASSERT_NE(s, nullptr);
    s->OnBulletHit({1, 2, 3}, 30.0f, 10.0f, 200.0f, 2.0f, 300.0f);
    s->OnBulletHit({4, 5, 6}, 60.0f, 20.0f, 80.0f, 4.0f, 100.0f);
    SaveGame save;
    save.Begin();
    s->SaveRuntime(save);
    save.Finish();
    // Loaded into fresh shields: the image names their bearer.
    Shield* copy = Loose();
    ASSERT_TRUE(save.CheckHeader());
    copy->LoadRuntime(save);
    // Nothing left over means that loading reads exactly as much as saving wrote.
    EXPECT_EQ(save.Remaining(), 0u);
    ASSERT_EQ(copy->GetReturnShotCount(), 2u);
    EXPECT_FLOAT_EQ(copy->GetReturnShot(1).damage, 10.0f);
    EXPECT_FLOAT_EQ(copy->GetReturnShot(1).range, 40.0f);
    EXPECT_FLOAT_EQ(copy->GetReturnShot(1).point.z, 6.0f);
    EXPECT_FLOAT_EQ(copy->GetReturnShot(0).fireTime, s->GetReturnShot(0).fireTime);
    EXPECT_TRUE(copy->IsActive());
    // The copy was never raised by hand, so loading itself has to bring back both the active state
    // and the light.
    EXPECT_NE(copy->GetLightIndex(), rend::kNoLight);

    // A count of 10: eight kept, the rest read past; a count larger than the
    // image: what is there.
    for (uint32_t count : {10u, 1000000u}) {
        SaveGame big;
        big.Begin();
        // The qualified call writes only the base part of the image, so the count and the records
        // after it can be written by hand.
        s->BaseEntity::SaveRuntime(big);
        big.WriteUInt(count);
        // Ten records are written whatever the count says. Each has five floats and a point, the
        // layout LoadRuntime expects, and carries its own index as its value.
        for (int i = 0; i < 10; ++i) {
            for (int k = 0; k < 5; ++k) big.WriteFloat(float(i));
            big.WriteVec3({float(i), 0, 0});
        }
        big.Finish();
        Shield* c = Loose();
        ASSERT_TRUE(big.CheckHeader());
        c->LoadRuntime(big);
        // With a count of 10 the two surplus records still have to be read past; with 1000000 the
        // reading has to stop at the end of the image.
        EXPECT_EQ(big.Remaining(), 0u) << count;
        ASSERT_EQ(c->GetReturnShotCount(), 8u) << count;
        // The last one kept is record 7, so the first eight are kept in their order.
        EXPECT_FLOAT_EQ(c->GetReturnShot(7).point.x, 7.0f);
    }
}

}  // namespace
}  // namespace vk2::ai::test
