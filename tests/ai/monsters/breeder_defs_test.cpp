// The bundled defs of the colossus, the surgeon and the parasite, read from
// data/: each spawns as its class with its keys, and the colossus's bolt is
// a disrupter bolt.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ai/disrupter_projectile.h"
#include "ai/monster_world_fixture.h"
#include "ai/monsters/colossus.h"
#include "ai/monsters/monster_kinds.h"
#include "ai/monsters/parasite.h"
#include "ai/monsters/surgeon.h"

namespace vk2::ai::test {
namespace {

std::string ReadData(const char* relative) {
    std::ifstream in(std::string(VK2_SOURCE_DATA_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using BreederDefsTest = MonsterWorldTest;

TEST_F(BreederDefsTest, TheBundledKindsSpawnAsTheirClassesWithTheirKeys) {
    RegisterMonsterKindClasses();
    const std::string monsters = ReadData("gamedata/def/monsters.lua");
    ASSERT_FALSE(monsters.empty());
    ASSERT_TRUE(Run("Def = {}"));
    ASSERT_TRUE(LoadDefs(monsters));
    LogCapture log;
    Colossus* c = Colossus::Cast(m_container->SpawnEntityByDefName("Colossus", "giant"));
    Surgeon* s = Surgeon::Cast(m_container->SpawnEntityByDefName("Surgeon", "doc"));
    Parasite* p = Parasite::Cast(m_container->SpawnEntityByDefName("Parasite", "bug"));
    BaseEntity* bolt = m_container->SpawnEntityByDefName("ColossusProjectile", nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(DisrupterProjectile::Cast(bolt), nullptr);
    EXPECT_FLOAT_EQ(c->m_meleeAttack1.damage, 40.0f);
    EXPECT_FLOAT_EQ(c->m_fatalHealth, 500.0f);
    EXPECT_FLOAT_EQ(c->m_distToAttackNear, 8.0f);
    // The swings' boxes are the def's (vectors), sized to the model's arms:
    // across its front and past attack_dist_near from the fist.
    for (const MeleeAttack* swing : {&c->m_meleeAttack1, &c->m_meleeAttack2}) {
        EXPECT_FLOAT_EQ(swing->boxMin.x, -3.0f);
        EXPECT_FLOAT_EQ(swing->boxMax.x, 3.0f);
        EXPECT_FLOAT_EQ(swing->boxMin.z, -12.0f);
    }
    EXPECT_FLOAT_EQ(s->m_melee1.damage, 10.0f);
    EXPECT_FLOAT_EQ(p->m_damage, 5.0f);
    EXPECT_EQ(c->GetRelationshipGroup(), s->GetRelationshipGroup());
    EXPECT_EQ(p->GetRelationshipGroup(), s->GetRelationshipGroup());
    for (BaseMonster* m : {static_cast<BaseMonster*>(c), static_cast<BaseMonster*>(s), static_cast<BaseMonster*>(p)})
        EXPECT_EQ(m->GetCurrentStateId(), MonsterState::kIdle);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
}

}  // namespace
}  // namespace vk2::ai::test
