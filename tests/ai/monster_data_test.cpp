// The bundled generic monster's def, read from data/.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "ai/monster_world_fixture.h"

namespace vk2::ai::test {
namespace {

// Loads the monster defs from the source data directory into the test's Lua state, spawns one
// against a model built by hand, and checks that its keys reach the entity. ReadData yields an
// empty string when a file cannot be opened, so the caller asserts on the text before using it.
std::string ReadData(const char* relative) {
    std::ifstream in(std::string(VK2_SOURCE_DATA_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using MonsterDataTest = MonsterWorldTest;

TEST_F(MonsterDataTest, TheBundledMonsterSpawnsAsABaseMonsterWithItsKeys) {
    const std::string monsters = ReadData("gamedata/def/monsters.lua");
    ASSERT_FALSE(monsters.empty());
    EXPECT_NE(ReadData("gamedata/def/main.lua").find("dofile(\"GameData/def/monsters.lua\")"), std::string::npos);
    // Starts from an empty table, so a def set up earlier cannot stand in for one the file lacks.
    ASSERT_TRUE(Run("Def = {}"));
    ASSERT_TRUE(LoadDefs(monsters));
    // The model as actordata writes it: the chest bone among the bones.
    auto& slot = Models()["models/actors/monster"];
    slot = std::make_unique<AnimModel>("models/actors/monster",
                                       std::vector<BoneShape>{{-1, {}, {}}, {0, {0, 0.7f, 0}, {}}, {1, {0, 0.25f, 0}, {}}}, 1);
    AnimModel& model = *slot;
    // The names are written after construction but before the spawn, which looks the chest up;
    // index 2 is what m_corpseChestBone must hold.
    std::strcpy(model.model.skeleton.bones[1].name, "body");
    std::strcpy(model.model.skeleton.bones[2].name, "chest");
    model.Add({"idle", kActivityIdle});
    model.Add({"run", MonsterActivity::kRun});
    LogCapture log;
    BaseMonster* m = BaseMonster::Cast(m_container->SpawnEntityByDefName("Monster", "generic"));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    EXPECT_EQ(m->GetClassInfo(), BaseMonster::s_record);
    EXPECT_TRUE(m->HasFlag(EntityFlags::kDamageable));
    EXPECT_FLOAT_EQ(m->GetMaxHealth(), 100.0f);
    EXPECT_FLOAT_EQ(m->m_distToAware, 30.0f);
    EXPECT_FLOAT_EQ(m->m_yawToFace, 45.0f);
    EXPECT_EQ(m->m_corpseChestBone, 2);
    EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kIdle);
    m->m_goal.InitToPosition({3, 0, 3});
    // The goal was given just a point, so the run activity has to be filled in here.
    m->StartMoveOrder(m->m_goal, 1);
    EXPECT_EQ(m->m_goal.activity, MonsterActivity::kRun);
}

}  // namespace
}  // namespace vk2::ai::test
