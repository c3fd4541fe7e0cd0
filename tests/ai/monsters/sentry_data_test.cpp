// The bundled defs of the sentry gun, the disrupter and the annihilator,
// read from data/ over models with the bones the actordata rigs carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/disrupter_projectile.h"
#include "ai/monster_world_fixture.h"
#include "ai/monsters/annihilator.h"
#include "ai/monsters/disrupter.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/sentry_gun.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Spawns three monsters by name from the shipped definitions and checks the keys and bone indices
// they end up with. ReadData supplies the script text for LoadDefs, and Rig registers a bare model
// under each path before the spawns look for bones in it. A file that can't be opened comes back
// as an empty string, so the failure shows up later in the test.
std::string ReadData(const char* relative) {
    std::ifstream in(std::string(VK2_SOURCE_DATA_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SentryDataTest : public MonsterWorldTest {
protected:
    // A model of the rig's name with the shared first bones and its own.
    void Rig(const char* name, const std::vector<const char*>& extras) {
        // Every bone starts as a child of bone 0, and the next line makes bone 0 the root. Two
        // extras give 11 bones, with joint7 at index 9 and joint8 at 10.
        std::vector<BoneShape> shapes(9 + extras.size(), BoneShape{0, {0, 0.5f, 0}, {}});
        shapes[0].parent = -1;
        auto& slot = Models()[name];
        slot = std::make_unique<AnimModel>(name, shapes, 1);
        const char* shared[] = {"root", "body", "mover", "chest", "head", "arm_l", "arm_r", "leg_l", "leg_r"};
        for (size_t i = 0; i < shapes.size(); ++i)
            std::snprintf(slot->model.skeleton.bones[i].name, sizeof slot->model.skeleton.bones[i].name, "%s",
                          i < 9 ? shared[i] : extras[i - 9]);
        slot->Add({"idle", kActivityIdle});
    }
};

TEST_F(SentryDataTest, TheBundledKindsSpawnWithTheirKeysAndBones) {
    RegisterMonsterKindClasses();
    ASSERT_TRUE(Run("Def = {}"));
    // The text assigns into Def, so the empty table has to exist first.
    ASSERT_TRUE(LoadDefs(ReadData("gamedata/def/monsters.lua") + "\nDef.EffectEntity = { class = 'EffectEntity' }"));
    Rig("models/actors/sentry", {"joint7", "joint8"});
    Rig("models/actors/disrupter", {"Fire_01"});
    Rig("models/actors/annihilator", {"Fire_01"});
    // Capture starts after the definitions are loaded, so the error check below is about the
    // spawns.
    LogCapture log;
    auto* gun = SentryGun::Cast(m_container->SpawnEntityByDefName("SentryGun", "gun"));
    auto* disrupter = Disrupter::Cast(m_container->SpawnEntityByDefName("Disrupter", "disrupter"));
    auto* rammer = Annihilator::Cast(m_container->SpawnEntityByDefName("Annihilator", "rammer"));
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(disrupter, nullptr);
    ASSERT_NE(rammer, nullptr);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    EXPECT_EQ(gun->m_gunBone, gun->FindBone("joint7"));
    // The comparison above would also hold if both sides were the same "not found" value; this
    // rules that out.
    EXPECT_GE(gun->m_gunBone, 0);
    EXPECT_NE(gun->m_activityEffect, kNoEntity);
    EXPECT_FLOAT_EQ(gun->m_fireRate, 120.0f);
    EXPECT_GE(disrupter->FindBone("Fire_01"), 0);
    EXPECT_EQ(rammer->m_ramBone, rammer->FindBone("head"));
    EXPECT_EQ(rammer->m_hipBone, rammer->FindBone("body"));
    EXPECT_EQ(rammer->m_fireBone, rammer->FindBone("Fire_01"));
    EXPECT_GE(rammer->m_fireBone, 0);
    EXPECT_FLOAT_EQ(rammer->m_fireProbability, 0.8f);
    const EntityDef* bolt = GetEntityDefs()->Find("AnnihilatorProjectile");
    ASSERT_NE(bolt, nullptr);
    // Compares the address of the class record, so the definition must resolve to exactly this
    // class.
    EXPECT_EQ(bolt->classInfo, DisrupterProjectile::s_record);
}

}  // namespace
}  // namespace vk2::ai::test
