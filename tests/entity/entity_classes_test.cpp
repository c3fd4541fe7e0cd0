// The entity framework's class records: registration order, parents, the
// is-a matrix, and the classes left out of network games.
#include <sstream>

#include "entity_fixture.h"

namespace vk2::ai::test {
namespace {

// "name parent;" for every record, in registration order.
const char kClasses[] =
    "EntityContainer vk2Unk; RelationshipTable vk2Unk; BaseEntity vk2Unk; "
    "EnvironmentSettings BaseEntity; EnvFog BaseEntity; EnvFogscape BaseEntity; TagPoint BaseEntity; "
    "PointTeleport BaseEntity; EnvShake BaseEntity; EnvFade BaseEntity; EnvBeam BaseEntity; "
    "Tracer BaseEntity; BloodSplatDecal BaseEntity; BaseClip BaseEntity; PhysPusher BaseEntity; "
    "EnvSoundscape BaseEntity; LogicBase BaseEntity; LogicCounter LogicBase; LogicTimer LogicBase; "
    "LogicMapLoad LogicBase; LogicRelay LogicBase; LogicBranch LogicBase; LogicHudMessage LogicBase; "
    "LogicConsoleCommand LogicBase; LogicEvalScript LogicBase; LogicChangeRelationship LogicBase; "
    "LogicChangeLevel LogicBase; LogicAutoSave LogicBase; LogicCorpseManager LogicBase; "
    "LogicLevelRules LogicBase; BlastWave BaseEntity; PhysExplosion BlastWave; "
    "DirectedBlastWave BaseEntity; CameraEntity BaseEntity; EffectEntity BaseEntity; "
    "PointLight BaseEntity; Touchable BaseEntity; TriggerBase Touchable; Location TriggerBase; "
    "TriggerHurt TriggerBase; TriggerRemove TriggerBase; PathObject BaseEntity; SkyDome BaseEntity; "
    "Projector BaseEntity; AmbientSound BaseEntity; EnvSoundGroupVolume BaseEntity; "
    "BaseFilter BaseEntity; FilterClass BaseFilter; FilterName BaseFilter; FilterPlayer BaseFilter; "
    "AnimatedEntity BaseEntity; RagdollEntity AnimatedEntity; MeleeWeaponBase BaseEntity; "
    "WeaponBase AnimatedEntity; WeaponAKM WeaponBase; WeaponShotgun WeaponBase; WeaponPM WeaponBase; "
    "WeaponChainGun WeaponBase; ChessPieceEntity AnimatedEntity; ChessBattlePiece ChessPieceEntity; "
    "RuneRunnerPiece ChessPieceEntity; RuneRunnerBomb AnimatedEntity; RuneRunnerWall AnimatedEntity; "
    "AnimSequencer ChessPieceEntity; Turret AnimatedEntity; SimpleDoor AnimatedEntity; "
    "SwitchLever AnimatedEntity; Valve AnimatedEntity; MonsterButton AnimatedEntity; "
    "Elevator AnimatedEntity; Generator AnimatedEntity; PlayerInHud AnimatedEntity; "
    "VehicleInHud BaseEntity; ItemBase BaseEntity; ItemHealthkit ItemBase; ItemAmmoBox ItemBase; "
    "ItemAmmoBoxDynamic ItemBase; ItemGrenadeBox ItemBase; BaseCharacter AnimatedEntity; "
    "PlayerCharacter BaseCharacter; BaseMonster BaseCharacter; Kamikadze BaseMonster; "
    "Marauder BaseMonster; Soldier BaseMonster; Hunter BaseMonster; Terminator BaseMonster; "
    "Explorer BaseMonster; Sparg BaseMonster; Gunner BaseMonster; SentryGun BaseMonster; "
    "Disrupter BaseMonster; Colossus BaseMonster; Annihilator BaseMonster; Surgeon BaseMonster; "
    "Parasite BaseMonster; BreakableEntity AnimatedEntity; SimpleGib BaseEntity; "
    "MonsterSpawner BaseEntity; Squad BaseEntity; ScenePhysicsEntity BaseEntity; "
    "DisrupterProjectile BaseEntity; BulletLauncherEntity BaseEntity; Flare BaseEntity; "
    "BeamEntity BaseEntity; Shield BaseEntity; StaticShield BaseEntity; Cocoon AnimatedEntity; "
    "GuardCocoon Cocoon; BaseGrenade AnimatedEntity; HandGrenade BaseGrenade; "
    "RollingGrenade BaseGrenade; PhysJointEntity_Base BaseEntity; "
    "PhysSphericalJointEntity PhysJointEntity_Base; Tornado AnimatedEntity; Snowstorm BaseEntity; "
    "Lightning BaseEntity; PathTrackedEntity BaseEntity; SpawnSpot BaseEntity; "
    "FilterPlayerVehicle BaseFilter; Bonus BaseEntity; PhysBonus BaseEntity; GameFlag AnimatedEntity; "
    "VehicleDriver AnimatedEntity; Cabin AnimatedEntity; Wheeled AnimatedEntity; Vehicle Wheeled; "
    "PhantomEntity AnimatedEntity; HudPortrait PhantomEntity; CheckPoint Touchable; "
    "VehiclePart AnimatedEntity; CheckpointGate BaseEntity; RoadTrain AnimatedEntity; "
    "Artifact AnimatedEntity; BaseZombie BaseCharacter; ArmedZombie BaseZombie; "
    "ExplosiveZombie BaseZombie; Vegetation AnimatedEntity; Animal AnimatedEntity; "
    "NavigationHelper BaseEntity;";

// Turns the one long literal into (name, parent) pairs, keeping the order of the text, so that
// position i can be checked against record i. Extraction stops at any white space, so every piece
// of the literal must end in a blank, or two words would run together.
std::vector<std::pair<std::string, std::string>> Expected() {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(kClasses);
    std::string name, parent;
    while (in >> name >> parent) {
        // The semicolon comes along with the parent: "EnvFog BaseEntity;" is read as "EnvFog" and
        // "BaseEntity;", and the last character is then dropped.
        if (!parent.empty() && parent.back() == ';') parent.pop_back();
        out.emplace_back(name, parent);
    }
    return out;
}

class EntityClassesTest : public EntityTest {};

// Holds the registry against the table in several ways: the record at each position, its parent,
// its index, lookup by name and the is-a answer for every pair of records. A class added, removed
// or moved in the registration order needs the same change in kClasses and in the counts here.
TEST_F(EntityClassesTest, RecordsInTheirOrder) {
    const auto expected = Expected();
    // Fatal on purpose: the loop below indexes expected by record number, so a table of the wrong
    // length must stop the test before it is read.
    ASSERT_EQ(expected.size(), 139u);
    // Record 0 is the base for the index check. The records must follow one another without a gap,
    // but the block may begin at any index: EnvFog, at position 4, must have first->classIndex +
    // 4.
    const ClassInfo* first = EntityClassAt(0);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < kEntityClassCount; ++i) {
        const ClassInfo* record = EntityClassAt(i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(std::string(record->name), expected[i].first);
        // Even the topmost records have a parent, vk2Unk, which has no row of its own in the
        // table. The check is fatal because the next line reads the parent's name.
        ASSERT_NE(record->parent, nullptr) << record->name;
        EXPECT_EQ(std::string(record->parent->name), expected[i].second) << record->name;
        EXPECT_EQ(record->classIndex, first->classIndex + i) << record->name;
        // Compares pointers, so lookup by name must give the registered record itself and not an
        // equal copy.
        EXPECT_EQ(FindClassInfo(expected[i].first.c_str()), record);
        // Is-a against every ancestor and no unrelated record.
        for (int j = 0; j < kEntityClassCount; ++j) {
            const ClassInfo* other = EntityClassAt(j);
            bool ancestor = false;
            // The expected answer comes from walking the parent links, starting at the record
            // itself, so a class counts as a kind of itself. For TriggerHurt the walk passes
            // TriggerHurt, TriggerBase, Touchable, BaseEntity and vk2Unk; any other record must
            // give false.
            for (const ClassInfo* p = record; p; p = p->parent) ancestor |= p == other;
            EXPECT_EQ(IsKindOf(record, other), ancestor) << record->name << " / " << other->name;
        }
    }
    // An index just past the last record or below zero gives null instead of reading outside the
    // list.
    EXPECT_EQ(EntityClassAt(139), nullptr);
    EXPECT_EQ(EntityClassAt(-1), nullptr);
    // A spot check by name across two links: Kamikadze, BaseMonster, BaseCharacter.
    EXPECT_TRUE(IsKindOf(FindClassInfo("Kamikadze"), FindClassInfo("BaseCharacter")));
    // Registering a second time must add nothing, so callers may repeat the call.
    const int count = ClassRegistryCount();
    RegisterEntityClasses();
    EXPECT_EQ(ClassRegistryCount(), count);
}

// Exclusion does not spread upwards: AnimatedEntity is kept although RagdollEntity, Elevator and
// Tornado, which derive from it, are excluded.
TEST_F(EntityClassesTest, NetworkExcludedClasses) {
    const char* excluded[] = {"Kamikadze", "BreakableEntity", "RagdollEntity", "Tornado", "Snowstorm",
                              "Lightning", "BaseZombie", "Elevator", "BaseCharacter", "Animal", "ArmedZombie"};
    for (const char* name : excluded) {
        EntityDef def;
        // Only the class is filled in, so the answer has to come from the class alone and not from
        // the definition's other fields.
        def.classInfo = FindClassInfo(name);
        EXPECT_TRUE(IsNetworkExcludedClass(&def)) << name;
    }
    const char* kept[] = {"BaseGrenade", "BaseEntity", "AnimatedEntity", "Crate", "ChessPieceEntity"};
    for (const char* name : kept) {
        EntityDef def;
        def.classInfo = FindClassInfo(name);
        EXPECT_FALSE(IsNetworkExcludedClass(&def)) << name;
    }
    // A null definition is answered with false, the same as a class that is kept.
    EXPECT_FALSE(IsNetworkExcludedClass(nullptr));
}

}  // namespace
}  // namespace vk2::ai::test
