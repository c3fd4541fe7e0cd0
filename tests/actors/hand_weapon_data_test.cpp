// The bundled defs of the sword, the shield and the grenades, read from
// data/ and spawned on models of the tests' own with the same bone names.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "actors/weapons/shield.h"
#include "weapons_fixture.h"

namespace vk2::ai::test {
namespace {

// A file that can't be opened gives an empty string, not an error, so SetUp asserts on the text of
// actors.lua before it goes on.
std::string ReadData(const char* relative) {
    std::ifstream in(std::string(VK2_SOURCE_DATA_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HandWeaponDataTest : public WeaponsTest {
protected:
    void SetUp() override {
        WeaponsTest::SetUp();
        const std::string actors = ReadData("gamedata/def/actors.lua");
        ASSERT_FALSE(actors.empty());
        // The three texts are joined into one script: the fixture's base defs create the Def table
        // first, then level.lua and actors.lua run on top of it.
        ASSERT_TRUE(LoadDefs(std::string("Def = {") + kBaseDefs + "}\n" + ReadData("gamedata/def/level.lua") + actors));
        // Bone 0 is the root, and bones 1 and 2 hang from it at z -0.05 and -0.9, the near and far
        // ends of the blade.
        auto sword = std::make_unique<AnimModel>(
            "models/actors/weapons/sword",
            std::vector<BoneShape>{{-1, {}, {}}, {0, {0, 0, -0.05f}, {}}, {0, {0, 0, -0.9f}, {}}}, 2);
        // The test expects these names to resolve to m_tailBone 1 and m_hitBone 2, and the skin
        // name "bloody" to m_bloodSkinIdx 1.
        std::strcpy(sword->model.skeleton.bones[1].name, "blade_base");
        std::strcpy(sword->model.skeleton.bones[2].name, "blade_tip");
        sword->model.skins[1].name = "bloody";
        Models()["models/actors/weapons/sword"] = std::move(sword);
        for (const char* name : {"models/actors/weapons/shield", "models/actors/weapons/hand_grenade",
                                 "models/actors/weapons/rolling_grenade"}) {
            AnimModel& m = SkinnedModel(name);
            // All three models borrow the fixture's one physics object, so TearDown has to take
            // the pointer back.
            m.model.physics = m_grenadePhysics;
        }
    }
    void TearDown() override {
        // This runs before the base TearDown, so that no model still holds the shared pointer
        // while the fixture is taken apart.
        for (auto& [name, model] : Models())
            if (model->model.physics == m_grenadePhysics) model->model.physics = nullptr;
        WeaponsTest::TearDown();
    }
};

TEST_F(HandWeaponDataTest, BundledHandWeaponsSpawnWithTheirValues) {
    LogCapture log;
    auto* sword = MeleeWeaponBase::Cast(m_container->SpawnEntityByDefName("Weapons_Sword", "sword"));
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->m_hitBone, 2);
    EXPECT_EQ(sword->m_tailBone, 1);
    EXPECT_EQ(sword->m_bloodSkinIdx, 1);
    EXPECT_FLOAT_EQ(sword->Attack().damage, 40.0f);
    EXPECT_TRUE(sword->CreatePhysics());
    EXPECT_NE(sword->GetPhysicsObject(), nullptr);

    auto* shield = Shield::Cast(m_container->SpawnEntityByDefName("PlayerShield", "shield"));
    ASSERT_NE(shield, nullptr);
    EXPECT_FLOAT_EQ(shield->m_damageScale, 0.1f);
    // Every level from 0 to kMaxLevel inclusive is set in turn, so the values below are those of
    // the top level. The damage scale has gone from 0.1 to 0, and the dispersion of 0.0349066 is 2
    // degrees in radians.
    for (int level = 0; level <= Shield::kMaxLevel; ++level) shield->SetLevel(level, level);
    EXPECT_FLOAT_EQ(shield->m_damageScale, 0.0f);
    EXPECT_FLOAT_EQ(shield->m_returnDamageScale, 1.0f);
    EXPECT_NEAR(shield->m_shotDispersion, 0.0349066f, 1e-5f);
    shield->Activate();
    EXPECT_NE(shield->GetPhysicsObject(), nullptr);

    auto* hand = static_cast<HandGrenade*>(m_container->SpawnEntityByDefName("HandGrenade", "hand"));
    auto* roller = static_cast<RollingGrenade*>(m_container->SpawnEntityByDefName("RollingGrenade", "roller"));
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(roller, nullptr);
    // static_cast checks nothing at run time, so the class records confirm that the defs made the
    // expected grenade types.
    EXPECT_TRUE(hand->IsKindOf(*HandGrenade::s_record));
    EXPECT_TRUE(roller->IsKindOf(*RollingGrenade::s_record));
    hand->Throw({0, 0, 0}, nullptr);
    roller->Throw({0, 0, 0}, nullptr);
    EXPECT_FLOAT_EQ(hand->m_detonateCountdown, 3.0f);
    EXPECT_FLOAT_EQ(roller->m_detonateCountdown, 2.0f);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    // Both go off with the bundled explosion.
    for (int i = 0; i < 70; ++i) Step(0.05f);
    // 70 steps of 0.05 s make 3.5 s, past both the 3 s and the 2 s countdown, so an error from
    // either explosion would be in the log by now.
    EXPECT_TRUE(log.Errors().empty()) << log.All();
}

}  // namespace
}  // namespace vk2::ai::test
