// The BaseMonster class: members and defaults, the descriptor, spawn and
// precache, registration with the AI manager, removal, the physics
// answers, the save image, the simple actions and the debug label.
#include "ai/base_monster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "ai/ai_manager.h"
#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/math/vec2.h"
#include "entity/def_names_check.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/entity_view_world.h"
#include "entity/game_materials.h"
#include "entity/save_game.h"
#include "level/gibs.h"
#include "render/commands/debug_draw.h"
#include "render/model/anim_names.h"
#include "render/model/model_manager.h"
#include "render/model/render_model.h"
#include "script/script_method_args.h"

namespace vk2::ai {

// The class record. While it is null, Cast and the script methods find no monster and the
// constructor sets no class info.
ClassInfo* BaseMonster::s_record = nullptr;

namespace {

// Descriptor flags: kSaveOnly members are only saved, kLevel members also carry a level key, and
// kEventList marks the event lists.
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
constexpr float kDegToRad = 0.017453292f;

// The move order's save form (36 bytes).
class MoveOrderSerializer : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override { static_cast<MoveOrder*>(member)->Save(save); }
    void Load(void* member, SaveGame& save) const override { static_cast<MoveOrder*>(member)->Load(save); }
    // One shared static object, because the descriptor table stores the serializer's address and
    // needs it to stay valid.
    static const MoveOrderSerializer& Instance() {
        static const MoveOrderSerializer s;
        return s;
    }
};

template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    // The cast from a derived class's member pointer to the general handler type is valid only
    // while the handler is called on an object that really is a T.
    return DescAction(member, key, static_cast<ActionHandler>(fn), PROP_STRING);
}

ClassDescEntry State(const char* key, const char* member, int id, int (BaseMonster::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    // DescState is given no key, so the key is filled in afterwards.
    e.key = key;
    return e;
}

// Gives null when the class record is not set, so each script method has to test the result.
BaseMonster* SelfOf(ScriptMethodArgs* a) {
    return BaseMonster::s_record ? a->Self<BaseMonster>(*BaseMonster::s_record) : nullptr;
}
int ScriptSetActive(ScriptMethodArgs* a) {
    // A call on something that is not a monster is ignored.
    if (BaseMonster* m = SelfOf(a)) m->SetActiveState(a->GetBool(1));
    return 0;
}
int ScriptIsStunned(ScriptMethodArgs* a) {
    BaseMonster* m = SelfOf(a);
    // Pushes false when there is no monster, so the script gets one value in either case, matching
    // the returned count of 1.
    a->PushBool(m && m->IsStunned());
    return 1;
}
// The null pair ends the table, so new methods go above it.
const ScriptMethod kMethods[] = {
    {"SetActive", &ScriptSetActive},
    {"IsStunned", &ScriptIsStunned},
    {nullptr, nullptr},
};

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Returns a pointer into the entity's definition, not a copy, or null when there is no definition
// or its table is invalid.
const ScriptDict* DefTableOf(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}

}  // namespace

const ScriptMethod* BaseMonster::ScriptMethods() { return kMethods; }

// Takes the entry's name from the member itself, so renaming a member also renames its descriptor
// entry. No level key is given.
#define P(member, type) DescProperty(#member, offsetof(BaseMonster, member), type, kSaveOnly, nullptr)
#define SER(member, serializer) \
    DescProperty(#member, offsetof(BaseMonster, member), PROP_SERIALIZED, kSaveOnly, nullptr, &(serializer))
#define EV(member, key) DescProperty(#member, offsetof(BaseMonster, member), PROP_EVENT_LIST, kEventList, key)
// One name yields three things: ACT(Threat) makes the entry "ActionThreat" with the key "Threat"
// and the handler BaseMonster::ActionThreat.
#define ACT(name) Action("Action" #name, #name, &BaseMonster::Action##name)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Built once, on the first call, and handed out by reference afterwards. The entries find members
// by offsetof, which C++ supports only conditionally for a class like this, hence the silenced
// warning. STATE_SIDEWAYS shares the StateAttack handler with STATE_MELEE_ATTACK, so a change to
// that handler affects both states.
const ClassDesc& BaseMonster::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        // Events.
        EV(m_diedEvent, "OnDie"),
        EV(m_onLoad, "OnLoad"),
        EV(m_goalReachedEvent, "OnGoalReached"),
        EV(m_attackedEvent, "OnAttacked"),
        EV(m_harvestedEvent, "OnHarvested"),
        EV(m_lostPlayerEvent, "OnLostPlayer"),
        EV(m_lostEnemyEvent, "OnLostEnemy"),
        EV(m_firstTimeSeePlayerEvent, "OnFirstTimeSeePlayer"),
        EV(m_returnToIdleEvent, "ReturnToIdleState"),
        // Actions.
        ACT(ActivateMonster),
        ACT(DeactivateMonster),
        ACT(ScriptRunTo),
        ACT(ForceScriptRunTo),
        ACT(ScriptRunScaryTo),
        ACT(Threat),
        ACT(ScriptRotateTo),
        ACT(SetEnemy),
        ACT(DisableAmbush),
        ACT(SetActivity),
        ACT(SetActivityLooped),
        ACT(IgnoreEnemies),
        ACT(NonIgnoreEnemies),
        ACT(ScriptAttack),
        ACT(ScriptPatrol),
        ACT(IsolateFromSwarm),
        ACT(AddHealthBar),
        ACT(SetDamageable),
        ACT(SetUndamageable),
        // States.
        State("STATE_IDLE", "StateIdle", MonsterState::kIdle, &BaseMonster::StateIdle),
        State("STATE_COMBAT", "StateCombat", MonsterState::kCombat, &BaseMonster::StateCombat),
        State("STATE_APPROACHING", "StateApproaching", MonsterState::kApproaching, &BaseMonster::StateApproaching),
        State("STATE_INVESTIGATE_SOUND", "StateInvestigate", MonsterState::kInvestigateSound,
              &BaseMonster::StateInvestigate),
        State("STATE_FACE_BESTSOUND", "StateRotateToBestSound", MonsterState::kFaceBestSound,
              &BaseMonster::StateRotateToBestSound),
        State("STATE_FACE_ENEMY", "StateRotateToEnemy", MonsterState::kFaceEnemy, &BaseMonster::StateRotateToEnemy),
        State("STATE_SEEK", "StateSeek", MonsterState::kSeek, &BaseMonster::StateSeek),
        State("STATE_FLEE", "StateFlee", MonsterState::kFlee, &BaseMonster::StateFlee),
        State("STATE_MELEE_ATTACK", "StateAttack", MonsterState::kMeleeAttack, &BaseMonster::StateAttack),
        State("STATE_PAIN", "StatePain", MonsterState::kPain, &BaseMonster::StatePain),
        State("STATE_DISSOLVE", "StateDissolve", MonsterState::kDissolve, &BaseMonster::StateDissolve),
        State("STATE_ROAM", "StateRoam", MonsterState::kRoam, &BaseMonster::StateRoam),
        State("STATE_EVADE", "StateEvade", MonsterState::kEvade, &BaseMonster::StateEvade),
        State("STATE_SCRIPT_RUNTO", "StateScriptRunTo", MonsterState::kScriptRunTo, &BaseMonster::StateScriptRunTo),
        State("STATE_THREAT", "StateThreat", MonsterState::kThreat, &BaseMonster::StateThreat),
        State("STATE_CASTED_AWAY", "StateCastedAway", MonsterState::kCastedAway, &BaseMonster::StateCastedAway),
        State("STATE_SIDEWAYS", "StateSideways", MonsterState::kSideways, &BaseMonster::StateAttack),
        State("STATE_COMBAT_WAIT", "StateCombatWait", MonsterState::kCombatWait, &BaseMonster::StateCombatWait),
        State("STATE_SCRIPT_PATROL", "StateScriptPatrol", MonsterState::kScriptPatrol,
              &BaseMonster::StateScriptPatrol),
        State("STATE_TAKE_COVER_FROM_DAMAGE", "StateCoverFromDamage", MonsterState::kTakeCoverFromDamage,
              &BaseMonster::StateCoverFromDamage),
        State("STATE_TAKE_COVER_FROM_BEST_SOUND", "StateCoverFromBestSound", MonsterState::kTakeCoverFromBestSound,
              &BaseMonster::StateCoverFromBestSound),
        State("STATE_WAIT_IN_COVER", "StateWaitInCover", MonsterState::kWaitInCover, &BaseMonster::StateWaitInCover),
        State("STATE_PLAY_ACTIVITY", "StatePlayActivity", MonsterState::kPlayActivity,
              &BaseMonster::StatePlayActivity),
        State("STATE_SWARM_ISOLATE_START", "StateSwarmIsolateStart", MonsterState::kSwarmIsolateStart,
              &BaseMonster::StateSwarmIsolateStart),
        State("STATE_CONVULSION", "StateConvulsion", MonsterState::kConvulsion, &BaseMonster::StateConvulsion),
        // Properties.
        P(m_memory, PROP_INT),
        SER(m_stateThread, EntityStateThreadSerializer::Instance()),
        SER(m_stateTimer, StateTimerSerializer::Instance()),
        DescProperty("m_startInactive", offsetof(BaseMonster, m_startInactive), PROP_BOOL, kLevel, "start_inactive"),
        DescProperty("m_ignoreDormant", offsetof(BaseMonster, m_ignoreDormant), PROP_BOOL, kLevel, "ignore_dormant"),
        DescProperty("m_notNeedDissolve", offsetof(BaseMonster, m_notNeedDissolve), PROP_BOOL, kLevel,
                     "corpse_not_dissolve"),
        DescProperty("m_ambush", offsetof(BaseMonster, m_ambush), PROP_BOOL, kLevel, "start_ambush"),
        P(m_deadBloodSplats, PROP_INT),
        P(m_lastDamageTime, PROP_FLOAT),
        P(m_lastDamageDir, PROP_VECTOR),
        P(m_castedAwayDir, PROP_VECTOR),
        P(m_nextPainTime, PROP_FLOAT),
        P(m_autoFatalityProb, PROP_FLOAT),
        P(m_distToAttack, PROP_FLOAT),
        P(m_distToFlee, PROP_FLOAT),
        P(m_distToAware, PROP_FLOAT),
        P(m_distToFeel, PROP_FLOAT),
        P(m_minDotProductToFace, PROP_FLOAT),
        P(m_yawToFace, PROP_FLOAT),
        P(m_squad, PROP_HANDLE),
        DescProperty("m_squadName", offsetof(BaseMonster, m_squadName), PROP_NAME, kLevel, "squad_name"),
        P(m_squadSlot, PROP_INT),
        P(m_enemy, PROP_HANDLE),
        P(m_scriptedEnemy, PROP_HANDLE),
        P(m_distToEnemy, PROP_FLOAT),
        P(m_distToEnemy2d, PROP_FLOAT),
        P(m_yawToEnemy, PROP_FLOAT),
        P(m_enemyLastKnownPos, PROP_VECTOR),
        P(m_timeLastLookPlayer, PROP_FLOAT),
        P(m_timeLastLookNpc, PROP_FLOAT),
        P(m_skipChangeEnemy, PROP_BOOL),
        P(m_patrolTarget, PROP_HANDLE),
        P(m_savePosition, PROP_VECTOR),
        P(m_idealYaw, PROP_FLOAT),
        P(m_hearingSensitivity, PROP_FLOAT),
        P(m_bestSoundLocked, PROP_BOOL),
        SER(m_goal, MoveOrderSerializer::Instance()),
        SER(m_route, NavPathSerializer()),
        SER(m_facingTargets, FacingTargets::Serializer()),
        P(m_timePathRebuildFail, PROP_FLOAT),
        P(m_timePathRebuildNext, PROP_FLOAT),
        P(m_nextSimplifyTime, PROP_FLOAT),
        P(m_lastRouteUpdateTime, PROP_FLOAT),
        P(m_bDeathPose, PROP_BOOL),
        P(m_corpseChestBone, PROP_INT),
        P(m_corpseCharge, PROP_FLOAT),
        P(m_corpseUser, PROP_HANDLE),
        P(m_glowFadeoutTimer, PROP_FLOAT),
        P(m_glowFadeoutOnDeath, PROP_BOOL),
        P(m_swarmIsolateFullTime, PROP_FLOAT),
        P(m_swarmIsolateTimer, PROP_FLOAT),
        P(m_isolateHighlightTime, PROP_FLOAT),
        SER(m_dormantTimer, StateTimerSerializer::Instance()),
    };
    // Counts 9 events, 19 actions, the states and 53 properties. Adding or removing an entry stops
    // the build until the matching number is changed too.
    static_assert(sizeof(entries) / sizeof(entries[0]) == 9 + 19 + kMonsterStateCount + 53);
    // Links to BaseCharacter's descriptor, so inherited members are described there and not
    // repeated here.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BaseMonster",
                                &BaseCharacter::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P
#undef SER
#undef EV
#undef ACT

// --- Construction and destruction.

BaseMonster::BaseMonster() : m_stateThread(this) {
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kDamageable, true);
    m_hullType = 0;
    // 0 to 0.1: the monsters' perception ticks fall on different frames
    // (the game's 15-bit rand: the C library's reaches 2^31 here).
    m_perceptionTimer = static_cast<float>(GameRand()) * 3.051851e-6f;
    // An absolute game time, not a remaining duration.
    m_dormantTimer = GameClock::gameTime + kDormantDelay;
    // Uses the member's default angle; Spawn computes it again once the definition's sector is
    // known.
    m_minDotProductToFace = std::cos(m_yawToFace * kDegToRad);
    m_bestSound.source = kNoEntity;
    m_bestSound.target = kNoEntity;
    // Remembers whether the manager accepted the monster; a full list refuses it.
    if (AIManager* manager = AIManager::Get()) m_listedInManager = manager->AddMonster(this);
}

BaseMonster::~BaseMonster() {
    // Leaves the list first, so the manager cannot hand out a monster that is being torn down.
    if (AIManager* manager = AIManager::Get()) manager->RemoveMonster(this);
    // The ragdoll's bodies belong to its set: never released here.
    if (!m_ragdollBodies.empty()) {
        // The pointer is dropped together with the body list, so what runs afterwards finds no
        // physics object here.
        m_physicsObject = nullptr;
        m_ragdollBodies.clear();
    }
    m_diedEvent.Clear();
    m_onLoad.Clear();
    m_goalReachedEvent.Clear();
    m_attackedEvent.Clear();
    m_harvestedEvent.Clear();
    m_lostPlayerEvent.Clear();
    m_lostEnemyEvent.Clear();
    m_firstTimeSeePlayerEvent.Clear();
    m_returnToIdleEvent.Clear();
    m_stateThread.Release();
}

BaseMonster* BaseMonster::Cast(BaseEntity* entity) {
    // The class test comes before the static_cast, which checks nothing itself. A null entity, an
    // unset record or another class gives null.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<BaseMonster*>(entity) : nullptr;
}

// --- Spawn and precache.

void BaseMonster::Spawn(const ScriptDict& defTable) {
    // The base class spawns first; the monster's own values are then read on top of it.
    BaseCharacter::Spawn(defTable);
    const bool valid = defTable.IsValid();
    // An invalid table yields the fallback for each key, so a monster without a usable definition
    // still gets working distances.
    auto number = [&](const char* key, float fallback) {
        return valid ? defTable.GetFloatDefault(key, fallback) : fallback;
    };
    m_distToAttack = number("attack_dist", 15.0f);
    m_distToFlee = number("flee_dist", 10.0f);
    m_distToAware = number("aware_dist", 30.0f);
    m_distToFeel = number("dist_to_feel", 6.0f);
    // The key holds the full sector while the member holds the half angle to either side: 90
    // degrees becomes 45.
    m_yawToFace = number("sector_to_face", 90.0f) * 0.5f;
    // Has to follow the line above: it is the cosine of the half angle, about 0.707 for 45
    // degrees, and the two must agree.
    m_minDotProductToFace = std::cos(m_yawToFace * kDegToRad);
    // The editor shows the monster alone, without its extra entities.
    if (!GetEntityViewWorld().IsEditor()) SpawnAdditionalEntities();
    m_hearingSensitivity = number("hearing_sensitivity", 1.0f);
    m_autoFatalityProb = number("auto_fatality_prob", 0.0f);
    // Cleared before queueing, so that idle is the only state waiting after a spawn.
    m_stateThread.ClearStates();
    m_stateThread.QueueState(MonsterState::kIdle);
    m_corpseCharge = number("corpse_charge", -1.0f);
    // Stays -1 when the definition names no bone or no model is loaded, since a bone can only be
    // looked up in a model.
    m_corpseChestBone = -1;
    const char* chestBone = valid ? defTable.GetStringDefault("chest_bone", nullptr) : nullptr;
    if (chestBone && *chestBone && GetModel()) m_corpseChestBone = FindBone(chestBone);
}

bool BaseMonster::Precache() {
    if (const ScriptDict* def = DefTableOf(this)) {
        // The file is checked before the model manager is asked, so a missing model is passed over
        // here and the gibs are still precached.
        const char* model = nullptr;
        // A missing model is told once when the monster spawns.
        if (def->GetString("model", model) && model && *model && ModelFileExists(model))
            if (rend::ModelManager* models = rend::GetModelManager()) models->Precache(model, false);
        PrecacheGibs(*def);
    }
    return BaseCharacter::Precache();
}

bool BaseMonster::PostSpawn() {
    if (!AnimatedEntity::PostSpawn()) return false;
    // In the editor the monster fires no events and joins no squad, but the spawn still counts as
    // successful.
    if (GetEntityViewWorld().IsEditor()) return true;
    // OnLoad fires before the squad is joined, so its handlers run while the monster has not yet
    // joined by name.
    m_onLoad.Fire(Variant(), this, this);
    if (!m_squadName.IsEmpty()) JoinSquad();
    return true;
}

void BaseMonster::Remove() {
    // Only a living monster on its first removal gets here; a repeated call or a corpse goes
    // straight to the base class.
    if (!IsDead() && !IsRemoved()) {
        LeaveSquad(false);
        // Cached sight answers are keyed by handle, so those naming this monster are forgotten
        // while the handle is still its own.
        if (AIManager* manager = AIManager::Get()) manager->DropPairs(GetHandle());
    }
    BaseCharacter::Remove();
}

int BaseMonster::GetUseableType() { return IsDead() ? 3 : 8; }

// --- Physics: a living monster is its model's hit boxes.

bool BaseMonster::CreatePhysics() {
    // Corpses and ragdolls get no hit boxes; false here means that nothing was made.
    if (IsDead() || !m_ragdollBodies.empty()) return false;
    // A monster placed inactive waits hidden, out of the fight and with its
    // boxes off, until it is activated.
    if (m_startInactive && !IsDeactivated()) SetActiveState(false);
    if (!CreateHitBoxBodies()) return false;
    // The boxes did not exist yet when the monster was deactivated, so they are switched off here.
    if (IsDeactivated()) SetHitBoxesEnabled(false);
    FollowHitBoxes();
    return true;
}

void BaseMonster::DestroyPhysics() {
    // Done in both cases, before the ragdoll test.
    RemoveHitBoxes();
    if (!m_ragdollBodies.empty()) {
        // The ragdoll's set owns these bodies, so the pointers are only forgotten and the base
        // class's teardown is skipped.
        m_physicsObject = nullptr;
        m_ragdollBodies.clear();
        return;
    }
    BaseCharacter::DestroyPhysics();
}

int BaseMonster::GetPhysicsObjects(PhysicsObject** objects, int capacity) {
    // A ragdoll reports no objects here, and objects is not written to when capacity is below 1.
    if (!m_ragdollBodies.empty() || !m_physicsObject || capacity < 1) return 0;
    objects[0] = m_physicsObject;
    return 1;
}

// Maps a hit box body back to its model bone. The answer 0 stands for bone 0, an unknown body and
// a box index outside the model alike, so a caller cannot tell them apart.
int BaseMonster::GetBoneForBody(PhysicsObject* object) {
    for (uint32_t i = 0; i < m_hitBoxCount; ++i)
        if (object && m_hitBoxes[i].body == object) {
            const rend::RenderModel* model = GetModel();
            const int index = m_hitBoxes[i].index;
            return model && index >= 0 && index < model->hitBoxCount ? model->hitBoxes[index].bone : 0;
        }
    return 0;
}

void BaseMonster::TeleportPhysics() {
    // Ragdoll bodies are not moved along with the entity.
    if (m_ragdollBodies.empty()) BaseCharacter::TeleportPhysics();
}

void BaseMonster::SavePhysicsState(SaveGame& save) {
    const bool ragdoll = !m_ragdollBodies.empty();
    save.WriteBool(ragdoll);
    // The second value is written only without a ragdoll, so the block's length varies;
    // LoadPhysicsState has to branch on the first value in the same way.
    if (!ragdoll) save.WriteBool(m_controller != nullptr);
}

void BaseMonster::LoadPhysicsState(SaveGame& save) {
    // Both bytes only keep the image aligned: the physics is made anew.
    bool ragdoll = false;
    // When even the first value cannot be read, the present physics is left alone.
    if (!save.ReadBool(ragdoll)) return;
    if (!ragdoll) {
        bool controller = false;
        save.ReadBool(controller);
    }
    // A corpse keeps no hit boxes (a level's monster has them from the
    // level's physics); a living monster the save brings gets its own.
    if (IsDead())
        RemoveHitBoxes();
    else if (m_ragdollBodies.empty() && m_hitBoxCount == 0 && !GetPhysicsObject() &&
             !HasFlag(EntityFlags::kNoPhysics))
        CreatePhysics();
}

// --- Save image.

void BaseMonster::SaveRuntime(SaveGame& save) {
    // The order of these writes is the format: LoadRuntime reads the same sequence, so a new field
    // needs a matching read in the same place.
    AnimatedEntity::SaveRuntime(save);
    save.WriteByte(m_flagsA);
    save.WriteByte(m_flagsB);
    save.WriteByte(m_flagsC);
    save.WriteByte(m_flagsD);
    m_lastDamage.Save(save);
    m_targetMemory.Save(save);
    m_soundMemory.Save(save);
    StimulusList::SaveEntry(m_bestSound, save);
}

void BaseMonster::LoadRuntime(SaveGame& save) {
    AnimatedEntity::LoadRuntime(save);
    // Runs once the base class has loaded, and before the flags and memories below are read.
    RepairLoadedValues();
    // Each field only while the image holds it.
    save.ReadByte(m_flagsA);
    save.ReadByte(m_flagsB);
    save.ReadByte(m_flagsC);
    save.ReadByte(m_flagsD);
    // The boxes were made before the monster's flags came back.
    if (m_hitBoxCount > 0) SetHitBoxesEnabled(!IsDeactivated());
    // An image that ends here is accepted, and the remaining fields keep their present values. The
    // same test stands before each later block.
    if (save.Remaining() == 0) return;
    // Read into a fresh local, so m_lastDamage is replaced as a whole.
    DamageInfo damage;
    damage.Load(save);
    m_lastDamage = damage;
    if (save.Remaining() == 0) return;
    // After a failed block the position in the image is no longer reliable, so the rest is not
    // read.
    if (!m_targetMemory.Load(save)) return;
    if (save.Remaining() == 0) return;
    if (!m_soundMemory.Load(save)) return;
    if (save.Remaining() == 0) return;
    Stimulus best;
    // The best sound is replaced only when its entry was read successfully.
    if (StimulusList::LoadEntry(best, save)) m_bestSound = best;
}

// Saved members that index or measure: values no monster could hold are
// put back to their defaults (logged), so that nothing later shifts by a
// slot past the mask or probes along a broken distance.
void BaseMonster::RepairLoadedValues() {
    bool repaired = false;
    auto finite = [&](float& v, float fallback) {
        // Only infinities and NaN are replaced; a finite value passes whatever its size.
        if (std::isfinite(v)) return;
        v = fallback;
        repaired = true;
    };
    // A slot is a bit position in a 32-bit mask, and -1 means that none is held. A loaded 32 would
    // shift past the mask, so it becomes -1.
    if (m_squadSlot < -1 || m_squadSlot > 31) {
        m_squadSlot = -1;
        repaired = true;
    }
    // An unknown kind discards the whole order, since its other fields mean little without it.
    if (m_goal.kind < MoveOrderKind::kNone || m_goal.kind > MoveOrderKind::kPosition) {
        m_goal = MoveOrder(MoveOrderKind::kNone);
        repaired = true;
    }
    // Kept inside 0 to kActivityCount - 1, where 0 is the fallback.
    if (m_goal.activity < 0 || m_goal.activity >= rend::kActivityCount) {
        m_goal.activity = 0;
        repaired = true;
    }
    if (!IsFinite(m_goal.point)) {
        m_goal.point = Vec3{};
        repaired = true;
    }
    finite(m_goal.distance1, -1.0f);
    finite(m_goal.distance2, -1.0f);
    finite(m_distToAttack, 15.0f);
    finite(m_distToFlee, 10.0f);
    finite(m_distToAware, 30.0f);
    finite(m_distToFeel, 6.0f);
    finite(m_yawToFace, 45.0f);
    // Has to come after m_yawToFace is repaired: when both are broken, this cosine is taken from
    // the restored 45 degrees and not from NaN.
    finite(m_minDotProductToFace, std::cos(m_yawToFace * kDegToRad));
    finite(m_idealYaw, 0.0f);
    finite(m_hearingSensitivity, 1.0f);
    // One message covers the whole pass, however many values were replaced.
    if (repaired) VK2_ERROR("BaseMonster '%s': the saved state held values out of range; defaults used", GetName());
}

// --- Simple operations of the table.

bool BaseMonster::IsIgnoredAsTarget() { return false; }
void BaseMonster::OnSquadMemberDied() {}
int BaseMonster::GetFatalityActivity() { return 0; }
void BaseMonster::OnFatalityStart(BaseEntity* player) { (void)player; }
void BaseMonster::OnFatalityEnd(BaseEntity* player) { (void)player; }
// The same accuracy however many shots have been fired.
float BaseMonster::GetShotAccuracy(int shots) {
    (void)shots;
    return 0.5f;
}
// This is the answer the script method IsStunned passes on.
bool BaseMonster::IsStunned() { return false; }
void BaseMonster::PostThink() {}
void BaseMonster::SpawnAdditionalEntities() {}
void BaseMonster::OnInactiveChanged(bool inactive) { (void)inactive; }
// The animation's mover velocity carries the monster through the level; the
// mover reports the bodies run into and the characters stood on.
void BaseMonster::MoveByVelocity(const Vec3& velocity, float dt) { MoveCharacter(velocity * dt, dt); }
void BaseMonster::SelectActivity() {}
void BaseMonster::OnEnemyChanged(BaseEntity* enemy) { (void)enemy; }
void BaseMonster::OnEnemyLost() {}
void BaseMonster::PlayPain() {}
// False: the base class does not take the damage over.
bool BaseMonster::HandleDamage(const DamageInfo& info) {
    (void)info;
    return false;
}
bool BaseMonster::ShouldGib(const DamageInfo& info, bool corpse) {
    (void)info;
    (void)corpse;
    return false;
}
const char* BaseMonster::GetGibMaterialName() { return "Flesh"; }
// The base class states no preference between the two and answers null.
BaseEntity* BaseMonster::ChooseEnemy(BaseEntity* best, BaseEntity* candidate) {
    (void)best;
    (void)candidate;
    return nullptr;
}
int BaseMonster::GetHearingMask() { return 1; }
int BaseMonster::GetDeathActivity(const DamageInfo& info) {
    (void)info;
    return 0;
}
// Identity here: the requested activity is the one played.
int BaseMonster::TranslateActivity(int activity) { return activity; }
float BaseMonster::GetRotationSpeed() { return 270.0f; }
bool BaseMonster::ReactToDamage(const DamageInfo& info) {
    (void)info;
    return false;
}

// The level is ignored; the same bit is set whichever level is asked for.
void BaseMonster::SetPinFlag(int level) {
    (void)level;
    EntityRenderInstance* instance = GetRenderInstance();
    // Without a render instance there is nothing to mark, and the request is not remembered for
    // later.
    if (!instance) return;
    constexpr uint32_t kBit = 1u << 28;
    // Both words get the bit, and the other bits keep their values.
    instance->pinWord |= kBit;
    instance->pinMask |= kBit;
    instance->changed = true;
}

// --- Actions.

void BaseMonster::ActionActivateMonster(const ActionArgs&) {
    if (IsDead()) return;
    // Cleared before waking, so that CreatePhysics does not deactivate the monster again later.
    m_startInactive = false;
    SetActiveState(true);
}
void BaseMonster::ActionDeactivateMonster(const ActionArgs&) {
    // m_startInactive is left alone: it records how the level placed the monster, not its present
    // state.
    if (!IsDead()) SetActiveState(false);
}
void BaseMonster::ActionThreat(const ActionArgs&) {
    if (!IsDead()) SetState(MonsterState::kThreat, false);
}
void BaseMonster::ActionDisableAmbush(const ActionArgs&) { m_ambush = false; }
void BaseMonster::ActionIgnoreEnemies(const ActionArgs&) { m_flagsA |= MonsterFlagA::kIgnoreEnemies; }
void BaseMonster::ActionNonIgnoreEnemies(const ActionArgs&) {
    // The complement is computed as int, so the result is cast back to the flag byte's type.
    m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kIgnoreEnemies);
}
void BaseMonster::ActionAddHealthBar(const ActionArgs&) {
    // Posts the handle rather than a pointer, so the message does not depend on the monster's
    // lifetime. Without a bus nothing happens.
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{kMsgAddHealthBar, GetHandle(), 0});
}
void BaseMonster::ActionSetDamageable(const ActionArgs&) { SetFlag(EntityFlags::kDamageable, true); }
void BaseMonster::ActionSetUndamageable(const ActionArgs&) { SetFlag(EntityFlags::kDamageable, false); }

// --- Debug label.

void BaseMonster::DrawAIDebugInfo() {
    const Vec3 eye = GetEyePosition();
    Vec3 screen;
    // The label is anchored 0.3 units above the eye.
    const bool projected = WorldToScreen(eye + Vec3{0.0f, 0.3f, 0.0f}, screen);
    // Depth is 0 when the projection fails, so the depth tests below also reject that case.
    const float depth = projected ? screen.z : 0.0f;
    float y = screen.y;
    // Text appears only in front of the camera and closer than 15, which keeps distant monsters
    // from cluttering the screen.
    const bool printed = projected && depth > 0.0f && depth < 15.0f;
    if (printed) {
        DebugText::TextColour() = 0xffffffffu;
        DebugText::Printf(screen.x, y, "%d:%s", GetHandle(), GetName());
        y += 10.0f;
        DebugText::TextColour() = 0xffffff00u;
        DebugText::Printf(screen.x, y, "%s", IsDormant() ? "Dormant" : StateName(GetCurrentStateId()));
        y += 10.0f;
        DebugText::Printf(screen.x, y, "HP: %0.2f / %0.2f", GetHealth(), GetMaxHealth());
    }
    // The health bar takes over: when this variable is on, the squad, route and enemy drawings
    // below are skipped.
    if (cvars::npc_dbgHealth.GetBool()) {
        if (!projected) return;
        const float max = GetMaxHealth();
        // A maximum of 0 counts as an empty bar and avoids the division; the clamp keeps health
        // above the maximum from overrunning the bar.
        const float fraction = max > 0.0f ? std::clamp(GetHealth() / max, 0.0f, 1.0f) : 0.0f;
        const float top = y + 10.0f;
        // With 30 of 120 health the fraction is 0.25, so red is 191, green is 63 and the bar is
        // 12.5 of its 50 units wide.
        const uint32_t red = static_cast<uint32_t>(255.0f * (1.0f - fraction));
        const uint32_t green = static_cast<uint32_t>(255.0f * fraction);
        rend::DrawRect2D(Vec2{screen.x - 25.0f, top}, Vec2{screen.x - 25.0f + 50.0f * fraction, top + 5.0f}, 0,
                         1.0f, 0xff000000u | (red << 16) | (green << 8));
        return;
    }
    EntityContainer* container = GetEntityContainer();
    BaseEntity* enemy = container && m_enemy != kNoEntity ? container->GetEntity(m_enemy) : nullptr;
    // Also ends the drawing, so route and memories do not mix with the squad lines. The colour of
    // the line to the squad tells whether a slot is held.
    if (cvars::npc_dbgSquad.GetBool() && depth > 0.0f) {
        BaseEntity* squad = GetSquadEntity();
        if (!squad) return;
        DebugDraw::AddLine(eye, squad->GetPos(), 0.0f, m_squadSlot != -1 ? 0xff00ff00u : 0xff0000ffu);
        if (enemy) DebugDraw::AddLine(eye, enemy->GetBoundsCenter(), 0.0f, 0xffff0000u);
        if (printed) {
            y += 10.0f;
            DebugText::Printf(screen.x, y, "Squad: %s", squad->GetName());
            if (m_squadSlot != -1) {
                y += 10.0f;
                // Prints -1 in place of the enemy's handle when the enemy no longer resolves.
                DebugText::Printf(screen.x, y, "Slot: %d - %d", enemy ? m_enemy : -1, m_squadSlot);
            }
        }
        return;
    }
    // The route is drawn only while a move is under way; the test for an empty route has to come
    // before Next() is asked for a point.
    if (m_goal.kind != MoveOrderKind::kNone && !(m_flagsB & MonsterFlagB::kMoveFailed) && !m_route.Empty()) {
        DebugDraw::AddLine(GetBoundsCenter(), m_route.Next().Position(), 0.0f, 0xffff0000u);
        m_route.DebugDraw(0xff0000ffu);
    }
    // The variable holds the handle of one monster, and only that monster draws its memories.
    if (cvars::npc_dbgEnemy.GetInt() != GetHandle()) return;
    if (enemy) DebugDraw::AddLine(eye, enemy->GetBoundsCenter(), 0.0f, 0xffffff00u);
    const float now = GameClock::gameTime;
    for (uint32_t i = 0; i < m_targetMemory.Count(); ++i) {
        const TargetEntry& entry = m_targetMemory.At(i);
        BaseEntity* target = container ? container->GetEntity(entry.entity) : nullptr;
        // Memories of entities that no longer exist are passed over.
        if (!target) continue;
        uint32_t colour = 0x99000000u;  // alpha 0.6
        // The low byte marks an investigated entry, and the byte set below marks one that the
        // sound memory holds at the same position.
        if (entry.investigated) colour |= 0xffu;
        if (m_soundMemory.Contains(entry.entity, entry.lastKnownPos)) colour |= 0xff0000u;
        // Fades with the time since the last sighting: 2 seconds give 153, and from 5 seconds on
        // it is 0.
        const float green = std::clamp(255.0f - 51.0f * (now - entry.lastSeenTime), 0.0f, 255.0f);
        colour |= static_cast<uint32_t>(green) << 8;
        DebugDraw::AddSphere(entry.lastKnownPos, 0.3f, 0.0f, colour);
    }
}

}  // namespace vk2::ai
