/*
 * Holds the table of entity classes and enters it into the class registry. Classes without code of
 * their own have a bare record here, which FillEntityClassRecord can complete in place with a
 * size, a factory and script methods. RegisterEntityClasses then registers the fixed table,
 * followed by the records added through AppendEntityClassRecord. Parents have to be registered
 * before their children, and the last table entry serves as the sign that the fixed part is done.
 * Other code refers to a record by its address, so records are changed in place and never copied.
 */
#include "entity/entity_classes.h"

#include <algorithm>
#include <vector>

#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "core/text/string_util.h"
#include "entity/animated_entity.h"
#include "entity/base_entity.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/env_fog.h"
#include "entity/env_fogscape.h"
#include "entity/environment_settings.h"
#include "entity/relationship_table.h"
#include "entity/scene_physics_entity.h"

namespace vk2::ai {
namespace {

// Records of the classes that are not built yet: a name and a parent, no
// factory. Each class replaces its record with its own when it lands.
#define VK2_CLASS_RECORD(name, parent) \
    constinit ClassInfo name(#name, 0, nullptr, &DestroyClassInstance, parent)

// The first argument becomes both the variable and the class name: this line makes a record
// TagPoint named "TagPoint" with size 0 and a null factory. constinit makes the compiler prove
// that no start-up code is needed, so records can be filled or used as parents from any static
// initializer.
VK2_CLASS_RECORD(TagPoint, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(PointTeleport, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(EnvShake, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(EnvFade, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(EnvBeam, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(Tracer, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(BloodSplatDecal, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(BaseClip, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(PhysPusher, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(EnvSoundscape, &BaseEntity::s_classInfo);
// A parent has to stand above its children here, because the macro takes the parent's address and
// the name must already be declared.
VK2_CLASS_RECORD(LogicBase, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(LogicCounter, &LogicBase);
VK2_CLASS_RECORD(LogicTimer, &LogicBase);
VK2_CLASS_RECORD(LogicMapLoad, &LogicBase);
VK2_CLASS_RECORD(LogicRelay, &LogicBase);
VK2_CLASS_RECORD(LogicBranch, &LogicBase);
VK2_CLASS_RECORD(LogicHudMessage, &LogicBase);
VK2_CLASS_RECORD(LogicConsoleCommand, &LogicBase);
VK2_CLASS_RECORD(LogicEvalScript, &LogicBase);
VK2_CLASS_RECORD(LogicChangeRelationship, &LogicBase);
VK2_CLASS_RECORD(LogicChangeLevel, &LogicBase);
VK2_CLASS_RECORD(LogicAutoSave, &LogicBase);
VK2_CLASS_RECORD(LogicCorpseManager, &LogicBase);
VK2_CLASS_RECORD(LogicLevelRules, &LogicBase);
VK2_CLASS_RECORD(BlastWave, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(PhysExplosion, &BlastWave);
// Hangs directly on BaseEntity, so a test for BlastWave does not match it, although it does match
// PhysExplosion.
VK2_CLASS_RECORD(DirectedBlastWave, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(CameraEntity, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(PointLight, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(Touchable, &BaseEntity::s_classInfo);
// Touchable, TriggerBase and the triggers form a chain of three. CheckPoint, further down, joins
// at Touchable and so is no TriggerBase.
VK2_CLASS_RECORD(TriggerBase, &Touchable);
VK2_CLASS_RECORD(Location, &TriggerBase);
VK2_CLASS_RECORD(TriggerHurt, &TriggerBase);
VK2_CLASS_RECORD(TriggerRemove, &TriggerBase);
VK2_CLASS_RECORD(PathObject, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(SkyDome, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(Projector, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(AmbientSound, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(EnvSoundGroupVolume, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(BaseFilter, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(FilterClass, &BaseFilter);
VK2_CLASS_RECORD(FilterName, &BaseFilter);
VK2_CLASS_RECORD(FilterPlayer, &BaseFilter);
VK2_CLASS_RECORD(RagdollEntity, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(MeleeWeaponBase, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(WeaponBase, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(WeaponAKM, &WeaponBase);
VK2_CLASS_RECORD(WeaponShotgun, &WeaponBase);
VK2_CLASS_RECORD(WeaponPM, &WeaponBase);
VK2_CLASS_RECORD(WeaponChainGun, &WeaponBase);
VK2_CLASS_RECORD(ChessPieceEntity, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(ChessBattlePiece, &ChessPieceEntity);
VK2_CLASS_RECORD(RuneRunnerPiece, &ChessPieceEntity);
VK2_CLASS_RECORD(RuneRunnerBomb, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(RuneRunnerWall, &AnimatedEntity::s_classInfo);
// Counts as a ChessPieceEntity, so whatever tests for that class takes this one in as well.
VK2_CLASS_RECORD(AnimSequencer, &ChessPieceEntity);
VK2_CLASS_RECORD(Turret, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(SimpleDoor, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(SwitchLever, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(Valve, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(MonsterButton, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(Elevator, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(Generator, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(PlayerInHud, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(VehicleInHud, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(ItemBase, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(ItemHealthkit, &ItemBase);
VK2_CLASS_RECORD(ItemAmmoBox, &ItemBase);
VK2_CLASS_RECORD(ItemAmmoBoxDynamic, &ItemBase);
VK2_CLASS_RECORD(ItemGrenadeBox, &ItemBase);
// Moving a class under or out of this one changes more than its parent: BaseCharacter is in
// kNetworkExcluded, so players, monsters and zombies are kept out of network games through it.
VK2_CLASS_RECORD(BaseCharacter, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(PlayerCharacter, &BaseCharacter);
VK2_CLASS_RECORD(BaseMonster, &BaseCharacter);
VK2_CLASS_RECORD(Kamikadze, &BaseMonster);
VK2_CLASS_RECORD(Marauder, &BaseMonster);
VK2_CLASS_RECORD(Soldier, &BaseMonster);
VK2_CLASS_RECORD(Hunter, &BaseMonster);
VK2_CLASS_RECORD(Terminator, &BaseMonster);
VK2_CLASS_RECORD(Explorer, &BaseMonster);
VK2_CLASS_RECORD(Sparg, &BaseMonster);
VK2_CLASS_RECORD(Gunner, &BaseMonster);
VK2_CLASS_RECORD(SentryGun, &BaseMonster);
VK2_CLASS_RECORD(Disrupter, &BaseMonster);
VK2_CLASS_RECORD(Colossus, &BaseMonster);
VK2_CLASS_RECORD(Annihilator, &BaseMonster);
VK2_CLASS_RECORD(Surgeon, &BaseMonster);
VK2_CLASS_RECORD(Parasite, &BaseMonster);
VK2_CLASS_RECORD(BreakableEntity, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(SimpleGib, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(MonsterSpawner, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(Squad, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(DisrupterProjectile, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(BulletLauncherEntity, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(Flare, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(BeamEntity, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(Shield, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(StaticShield, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(Cocoon, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(GuardCocoon, &Cocoon);
VK2_CLASS_RECORD(BaseGrenade, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(HandGrenade, &BaseGrenade);
VK2_CLASS_RECORD(RollingGrenade, &BaseGrenade);
VK2_CLASS_RECORD(PhysJointEntity_Base, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(PhysSphericalJointEntity, &PhysJointEntity_Base);
VK2_CLASS_RECORD(Tornado, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(Snowstorm, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(Lightning, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(PathTrackedEntity, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(SpawnSpot, &BaseEntity::s_classInfo);
// Shares its parent with the filters far above. Its place here follows the table below, where
// position sets the registration order.
VK2_CLASS_RECORD(FilterPlayerVehicle, &BaseFilter);
VK2_CLASS_RECORD(Bonus, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(PhysBonus, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(GameFlag, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(VehicleDriver, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(Cabin, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(Wheeled, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(Vehicle, &Wheeled);
VK2_CLASS_RECORD(PhantomEntity, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(HudPortrait, &PhantomEntity);
VK2_CLASS_RECORD(CheckPoint, &Touchable);
VK2_CLASS_RECORD(VehiclePart, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(CheckpointGate, &BaseEntity::s_classInfo);
VK2_CLASS_RECORD(RoadTrain, &AnimatedEntity::s_classInfo);
VK2_CLASS_RECORD(Artifact, &AnimatedEntity::s_classInfo);
// A BaseCharacter too, so it would be kept out of network games even without its own entry in
// kNetworkExcluded.
VK2_CLASS_RECORD(BaseZombie, &BaseCharacter);
VK2_CLASS_RECORD(ArmedZombie, &BaseZombie);
VK2_CLASS_RECORD(ExplosiveZombie, &BaseZombie);
VK2_CLASS_RECORD(Vegetation, &AnimatedEntity::s_classInfo);
// Not a BaseCharacter, which is why kNetworkExcluded has to name it separately.
VK2_CLASS_RECORD(Animal, &AnimatedEntity::s_classInfo);
// Last in the table as well, and so the record whose index tells whether the fixed classes are
// registered. A class added after it takes over that part without further change, since the code
// looks at the last position, not at this name.
VK2_CLASS_RECORD(NavigationHelper, &BaseEntity::s_classInfo);
#undef VK2_CLASS_RECORD

// Registration order: each parent comes before its children.
ClassInfo* const kEntityClasses[] = {
    &EntityContainer::s_classInfo,
    &RelationshipTable::s_classInfo,
    &BaseEntity::s_classInfo,
    &EnvironmentSettings::s_classInfo,
    &EnvFog::s_classInfo,
    &EnvFogscape::s_classInfo,
    &TagPoint,
    &PointTeleport,
    &EnvShake,
    &EnvFade,
    &EnvBeam,
    &Tracer,
    &BloodSplatDecal,
    &BaseClip,
    &PhysPusher,
    &EnvSoundscape,
    &LogicBase,
    &LogicCounter,
    &LogicTimer,
    &LogicMapLoad,
    &LogicRelay,
    &LogicBranch,
    &LogicHudMessage,
    &LogicConsoleCommand,
    &LogicEvalScript,
    &LogicChangeRelationship,
    &LogicChangeLevel,
    &LogicAutoSave,
    &LogicCorpseManager,
    &LogicLevelRules,
    &BlastWave,
    &PhysExplosion,
    &DirectedBlastWave,
    &CameraEntity,
    &EffectEntity::s_classInfo,
    &PointLight,
    &Touchable,
    &TriggerBase,
    &Location,
    &TriggerHurt,
    &TriggerRemove,
    &PathObject,
    &SkyDome,
    &Projector,
    &AmbientSound,
    &EnvSoundGroupVolume,
    &BaseFilter,
    &FilterClass,
    &FilterName,
    &FilterPlayer,
    &AnimatedEntity::s_classInfo,
    &RagdollEntity,
    &MeleeWeaponBase,
    &WeaponBase,
    &WeaponAKM,
    &WeaponShotgun,
    &WeaponPM,
    &WeaponChainGun,
    &ChessPieceEntity,
    &ChessBattlePiece,
    &RuneRunnerPiece,
    &RuneRunnerBomb,
    &RuneRunnerWall,
    &AnimSequencer,
    &Turret,
    &SimpleDoor,
    &SwitchLever,
    &Valve,
    &MonsterButton,
    &Elevator,
    &Generator,
    &PlayerInHud,
    &VehicleInHud,
    &ItemBase,
    &ItemHealthkit,
    &ItemAmmoBox,
    &ItemAmmoBoxDynamic,
    &ItemGrenadeBox,
    &BaseCharacter,
    &PlayerCharacter,
    &BaseMonster,
    &Kamikadze,
    &Marauder,
    &Soldier,
    &Hunter,
    &Terminator,
    &Explorer,
    &Sparg,
    &Gunner,
    &SentryGun,
    &Disrupter,
    &Colossus,
    &Annihilator,
    &Surgeon,
    &Parasite,
    &BreakableEntity,
    &SimpleGib,
    &MonsterSpawner,
    &Squad,
    &ScenePhysicsEntity::s_classInfo,
    &DisrupterProjectile,
    &BulletLauncherEntity,
    &Flare,
    &BeamEntity,
    &Shield,
    &StaticShield,
    &Cocoon,
    &GuardCocoon,
    &BaseGrenade,
    &HandGrenade,
    &RollingGrenade,
    &PhysJointEntity_Base,
    &PhysSphericalJointEntity,
    &Tornado,
    &Snowstorm,
    &Lightning,
    &PathTrackedEntity,
    &SpawnSpot,
    &FilterPlayerVehicle,
    &Bonus,
    &PhysBonus,
    &GameFlag,
    &VehicleDriver,
    &Cabin,
    &Wheeled,
    &Vehicle,
    &PhantomEntity,
    &HudPortrait,
    &CheckPoint,
    &VehiclePart,
    &CheckpointGate,
    &RoadTrain,
    &Artifact,
    &BaseZombie,
    &ArmedZombie,
    &ExplosiveZombie,
    &Vegetation,
    &Animal,
    &NavigationHelper,
};

// The count is used as the bound in EntityClassAt and to find the last entry. Adding a class to
// the table without raising the constant stops the build here, before either could go wrong.
static_assert(sizeof(kEntityClasses) / sizeof(kEntityClasses[0]) == kEntityClassCount);

// The classes whose entities stay out of network games, in the order tested.
const ClassInfo* const kNetworkExcluded[] = {
    &BreakableEntity, &RagdollEntity, &Tornado, &Snowstorm, &Lightning,
    &BaseZombie, &Elevator, &BaseCharacter, &Animal,
};

// The records appended after the fixed ones, in their order.
std::vector<ClassInfo*>& AppendedRecords() {
    // Built on first use, so a record can be appended from another file's static initializer. The
    // list holds bare pointers and owns nothing: an appended record has to live as long as
    // registration may still be run.
    static std::vector<ClassInfo*> records;
    return records;
}

// The index alone is not enough, as the registry slot might hold another record. With an index of
// 5 the record counts as registered only if slot 5 points back to it; a negative index is turned
// away before the lookup.
bool IsRegistered(const ClassInfo& record) {
    return record.classIndex >= 0 && ClassRegistryAt(record.classIndex) == &record;
}

// Calling it again for a registered record changes nothing and succeeds. Otherwise the parent must
// already be in the registry; a record without a parent is refused too, so no new root class can
// be appended.
bool RegisterAppended(ClassInfo& record) {
    if (IsRegistered(record)) return true;
    if (!record.parent || !IsRegistered(*record.parent)) {
        VK2_ERROR("Entity class '%s': parent class is not registered", record.name ? record.name : "");
        return false;
    }
    return RegisterClassInfo(record);
}

}  // namespace

void RegisterEntityClasses() {
    // Registered once; resetting the class registry unregisters every record,
    // which makes the next call register them again.
    if (kEntityClasses[kEntityClassCount - 1]->classIndex < 0)
        for (ClassInfo* record : kEntityClasses) RegisterClassInfo(*record);
    // Runs on each call, also when the fixed table was already in place. The result is not used: a
    // record whose parent is absent logs an error, stays in the list and is tried again next time.
    // Records go in the order they were appended, so a child appended before its parent fails on
    // the first pass and succeeds on the second.
    for (ClassInfo* record : AppendedRecords()) RegisterAppended(*record);
}

// True has two meanings: before the fixed classes are registered the record is only queued, and a
// missing parent comes to light later, in RegisterEntityClasses. Afterwards the record is
// registered at once.
bool AppendEntityClassRecord(ClassInfo& record) {
    // Before the fixed records are registered (the start-up fills records
    // first) the record waits for them: RegisterEntityClasses registers it.
    const bool fixedRegistered = IsRegistered(*kEntityClasses[kEntityClassCount - 1]);
    // A refused record returns before the list is touched, so it is not tried again unless the
    // caller appends it anew.
    if (fixedRegistered && !RegisterAppended(record)) return false;
    std::vector<ClassInfo*>& records = AppendedRecords();
    // Registered records are listed too, because after a registry reset this list is what brings
    // them back. The search keeps a record appended twice from being listed twice.
    if (std::find(records.begin(), records.end(), &record) == records.end()) records.push_back(&record);
    return true;
}

// Counts positions in the fixed table, so appended records are not reached. An index below zero or
// at kEntityClassCount and above gives null.
const ClassInfo* EntityClassAt(int index) {
    return index >= 0 && index < kEntityClassCount ? kEntityClasses[index] : nullptr;
}

// Completes a fixed record by name. Children and kNetworkExcluded point at the record itself, so
// they see the new values without being touched. Null comes back for a null or unknown name, and
// for an appended class, since only the fixed table is searched.
ClassInfo* FillEntityClassRecord(const char* name, uint32_t instanceSize, ClassCreateFn create,
                                 const ScriptMethod* methods) {
    for (ClassInfo* record : kEntityClasses) {
        if (!name || StrCompare(record->name, name) != 0) continue;
        record->instanceSize = instanceSize;
        // The record's destroy function is not replaced, so the factory given here must make
        // objects which that function can destroy. The parent stays as declared, too.
        record->create = create;
        record->methods = methods;
        return record;
    }
    return nullptr;
}

// Tests the def's class against each excluded class as a kind, not for equality. A def of class
// Soldier is excluded because Soldier is a BaseMonster and that is a BaseCharacter; one of class
// PointLight passes all the tests and gives false. A null def is not excluded.
bool IsNetworkExcludedClass(const EntityDef* def) {
    if (!def) return false;
    for (const ClassInfo* excluded : kNetworkExcluded)
        if (IsKindOf(def->classInfo, excluded)) return true;
    return false;
}

}  // namespace vk2::ai
