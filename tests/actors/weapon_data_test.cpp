// The bundled firearms' defs and the bullet impact entry of the bundled
// materials, read from data/.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "actors/weapon_fixture.h"
#include "physics/physics_object.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Reads the bundled Lua text from the source tree and checks what the game classes make of it. One
// test loads the actor defs, builds small models for both firearms, spawns them and takes the AKM
// from loose to owned to dropped. The other swaps the fixture's material table for the bundled one
// and fires a single bullet at a wall. A file that can't be opened comes back as an empty string,
// which the first test rules out before it loads any defs.
std::string ReadData(const char* relative) {
    std::ifstream in(std::string(VK2_SOURCE_DATA_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WeaponDataTest : public WeaponTest {
protected:
    // The tests' player next to the bundled weapons.
    static constexpr const char* kWeaponDefsPrefix = "Def = { Player = { class = 'PlayerCharacter', model = 'human' } }\n";
};

TEST_F(WeaponDataTest, BundledFirearmsSpawnWithTheirValues) {
    const std::string actors = ReadData("gamedata/def/actors.lua");
    ASSERT_FALSE(actors.empty());
    ASSERT_TRUE(Run("Def = {}"));
    // The prefix assigns Def as a whole, so it has to come first; placed after the actors text it
    // would replace what Def held by then.
    ASSERT_TRUE(LoadDefs(std::string(kWeaponDefsPrefix) + actors));
    for (const char* name : {"models/actors/weapons/akm", "models/actors/weapons/shotgun"}) {
        auto& slot = Models()[name];
        // Bones 1 and 2 both hang from the root. The names copied into them below are why the
        // joint checks expect 1 for the barrel and 2 for the sight.
        slot = std::make_unique<AnimModel>(name, std::vector<BoneShape>{{-1, {}, {}}, {0, {0, 0, -0.6f}, {}},
                                                                        {0, {0, 0.08f, 0.1f}, {}}},
                                           1);
        std::strcpy(slot->model.skeleton.bones[1].name, "Fire_01");
        std::strcpy(slot->model.skeleton.bones[2].name, "Sight");
    }
    // The capture starts after the defs are loaded, so the error check covers the two spawns and
    // not the loading.
    LogCapture log;
    auto* akm = Weapon<WeaponAKM>("Weapons_AKM");
    auto* shotgun = Weapon<WeaponShotgun>("Weapons_Shotgun");
    ASSERT_NE(akm, nullptr);
    ASSERT_NE(shotgun, nullptr);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    EXPECT_TRUE(akm->IsKindOf(*WeaponAKM::s_record));
    EXPECT_TRUE(shotgun->IsKindOf(*WeaponShotgun::s_record));
    EXPECT_NEAR(akm->m_timeBetweenShots, 0.1f, 1e-6f);
    EXPECT_EQ(akm->m_ammoLeft, 30);
    EXPECT_EQ(akm->m_fireMode, kFireModeAuto);
    EXPECT_EQ(shotgun->m_fireMode, kFireModeSingle);
    for (WeaponBase* w : {static_cast<WeaponBase*>(akm), static_cast<WeaponBase*>(shotgun)}) {
        EXPECT_EQ(w->m_barrelJointIdx, 1);
        EXPECT_EQ(w->m_sightJoint, 2);
        EXPECT_TRUE(w->m_applyShake);
        EXPECT_GT(w->m_bulletDamage, 0.0f);
        EXPECT_STREQ(WeaponBase::GetBindBone(w), "LP_left");
        // Loose, the weapon has a body in group 4.
        EXPECT_TRUE(w->CreatePhysics());
        ASSERT_NE(w->GetPhysicsObject(), nullptr);
        EXPECT_EQ(w->GetPhysicsObject()->GetCollisionGroup(), kLooseWeaponGroup);
    }
    // Taken, it has none; dropped with a throw, a body again, moving.
    WeaponBase::SetOwner(m_container->SpawnEntityByDefName("Player", "player"), akm);
    EXPECT_EQ(akm->GetPhysicsObject(), nullptr);
    EXPECT_FLOAT_EQ(akm->m_bulletDamage, 10.0f);
    // The throw is -3 along Z, while the velocity check asks only for less than -1, so the body
    // need not keep the full speed.
    WeaponBase::Drop(Vec3{0, 0, -3}, akm);
    EXPECT_EQ(akm->m_owner, kNoEntity);
    ASSERT_NE(akm->GetPhysicsObject(), nullptr);
    EXPECT_LT(Velocity(akm).z, -1.0f);
}

TEST_F(WeaponDataTest, BundledDefaultMaterialPlaysBulletImpacts) {
    // SetUp has already made a manager from the fixture's own table. Its physics is released
    // before it is destroyed, and the new one loads the globals that main.lua has set before it
    // builds its physics.
    GameMaterialManager::Get()->ReleasePhysics();
    GameMaterialManager::Destroy();
    GameMaterialManager::Create();
    ASSERT_TRUE(Run(ReadData("gamedata/materials/main.lua")));
    ASSERT_TRUE(GameMaterialManager::Get()->LoadFromGlobals());
    GameMaterialManager::Get()->InitPhysics();
    ASSERT_TRUE(WeaponDefs());
    ShotTarget* wall = Target({0, 0, -10});
    LogCapture log;
    FireBullets(m_impact, Volley(nullptr, 1));
    EXPECT_EQ(wall->damage.size(), 1u);
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    ASSERT_EQ(m_particles.spawned.size(), 1u);
    // The fixture's table names its effect "sparks", so this name shows that the bundled table was
    // the one in use.
    EXPECT_EQ(m_particles.spawned[0], "particles/hit_sparks");
    EXPECT_EQ(DecalCount(), 1);
}

}  // namespace
}  // namespace vk2::ai::test
