// BaseZombie: life, states, melee hit, death styles and respawn.
#include "vehicles/zombie.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "app/input/controller_rumble.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/math/scalar.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_helpers.h"
#include "entity/entity_list.h"
#include "entity/entity_render.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "level/gibs.h"
#include "level/ragdoll.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "vehicles/vehicle.h"
#include "world/scene.h"

namespace vk2::ai {

// Stays null until RegisterZombieClasses runs; up to then Cast answers null and the constructor
// skips SetClassInfo.
ClassInfo* BaseZombie::s_record = nullptr;

namespace {

constexpr uint32_t kSavedKeyed = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
// Damage of these types lets the killer's own motion carry over to the gibs and chopped parts, see
// GetKillerPush.
constexpr uint32_t kKillerPushTypes = DamageType::kSword | DamageType::kClub | DamageType::kPhysics;
// The animation frame command that marks the moment a swing lands; HandleFrameCommand ignores
// other numbers after passing them to the base.
constexpr uint32_t kMeleeFrameCommand = 13;
constexpr float kFadeOut = 60.0f;

// Raised by the constructor and lowered by the destructor, so it also counts dead zombies waiting
// to respawn. Passing the limit is logged and does not stop the creation.
int g_zombies = 0;
int g_alwaysThink = 0;

float Rand01() { return static_cast<float>(GameRand()) / static_cast<float>(kGameRandMax); }

int Activity(const char* name) { return rend::GetActivityId(name); }

bool IsDead(const BaseEntity* e) { return e->HasFlag(EntityFlags::kDead); }

// Accepts null and a missing game logic, which lets ChooseDeath pass an attacker that may not
// exist.
bool IsLocalPlayer(const BaseEntity* e) {
    const GameLogic* logic = GetGameLogic();
    return e && logic && logic->GetPlayerEntity(0) == e;
}

// Distances, headings and steps use this so that a height difference neither bends the heading nor
// lifts the zombie.
Vec3 Horizontal(const Vec3& v) { return Vec3(v.x, 0.0f, v.z); }

ClassDescEntry ThinkEntry(const char* name, EntityMethod method) {
    ClassDescEntry e;
    e.memberName = name;
    e.op2 = method;
    e.flags = DescFlags::kThinkFunction;
    return e;
}

template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    // The cast turns a pointer to a T method into the general handler type, so the entry is valid
    // only for objects that really are a T.
    return DescAction(member, key, static_cast<ActionHandler>(fn));
}

// --- Script methods.
BaseZombie* Self(ScriptMethodArgs* a) { return a->Self<BaseZombie>(*BaseZombie::s_record); }
int ScriptSetActive(ScriptMethodArgs* a) {
    if (BaseZombie* z = Self(a)) z->SetActive(a->GetBool(1));
    return 0;
}
int ScriptSetAlwaysThink(ScriptMethodArgs* a) {
    if (BaseZombie* z = Self(a)) z->SetAlwaysThink(a->GetBool(1));
    return 0;
}
// Reports the updating flag, not whether the zombie is alive. The handler returns 1 because it
// pushes one result; the others push none and return 0.
int ScriptIsActive(ScriptMethodArgs* a) {
    BaseZombie* z = Self(a);
    a->PushBool(z && z->HasFlag(EntityFlags::kUpdating));
    return 1;
}
// A null object is passed on as it is and clears the script target.
int ScriptSetAttackTarget(ScriptMethodArgs* a) {
    if (BaseZombie* z = Self(a))
        z->SetAttackTarget(static_cast<BaseEntity*>(a->GetObject(1, BaseEntity::s_classInfo)));
    return 0;
}
int ScriptGoToPos(ScriptMethodArgs* a) {
    BaseZombie* z = Self(a);
    const float* p = a->GetVec3(1);
    if (z && p) z->GoToPos(Vec3(p[0], p[1], p[2]));
    return 0;
}
int ScriptDie(ScriptMethodArgs* a) {
    BaseZombie* z = Self(a);
    // Calls Killed directly, so health is not consulted. The dead test keeps a second call from
    // firing the death event and leaving remains again. Generic damage leads to the random choice
    // of style in ChooseDeath.
    if (z && !IsDead(z)) {
        DamageInfo info;
        info.Init(z, z, 0.0f, DamageType::kGeneric);
        z->Killed(info);
    }
    return 0;
}
// The pair of nulls marks the end of the table, so new methods go above it.
const ScriptMethod kZombieMethods[] = {
    {"SetActive", &ScriptSetActive},
    {"SetAlwaysThink", &ScriptSetAlwaysThink},
    {"IsActive", &ScriptIsActive},
    {"SetAttackTarget", &ScriptSetAttackTarget},
    {"GoToPos", &ScriptGoToPos},
    {"Die", &ScriptDie},
    {nullptr, nullptr},
};

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// offsetof is applied to a class that is not standard layout, hence the silenced warning. The
// table is built on the first call and chained to BaseCharacter's. Each state queued or switched
// to below is bound to its handler here; the entry named STATE_INVESTIGATE_SOUND runs
// StateMoveToArtifact.
const ClassDesc& BaseZombie::StaticClassDesc() {
    using Z = BaseZombie;
    static const ClassDescEntry entries[] = {
        DescProperty("m_diedEvent", offsetof(Z, m_diedEvent), PROP_EVENT_LIST, kEventList, "OnDie"),
        DescProperty("m_onRespawnEvent", offsetof(Z, m_onRespawnEvent), PROP_EVENT_LIST, kEventList, "OnRespawn"),
        Action("ActionActivateZombie", "ActivateZombie", &Z::ActionActivateZombie),
        Action("ActionDeactivateZombie", "DeactivateZombie", &Z::ActionDeactivateZombie),
        Action("ActionSetAttackTarget", "SetAttackTarget", &Z::ActionSetAttackTarget),
        Action("ActionDie", "Die", &Z::ActionDie),
        Action("ActionScriptRunTo", "ScriptRunTo", &Z::ActionScriptRunTo),
        ThinkEntry("LifeThink", static_cast<EntityMethod>(&Z::LifeThink)),
        ThinkEntry("WaitRespawnThink", static_cast<EntityMethod>(&Z::WaitRespawnThink)),
        DescState("STATE_IDLE", ZombieState::kIdle, &Z::StateIdle),
        DescState("STATE_APPROACHING", ZombieState::kApproaching, &Z::StateApproaching),
        DescState("STATE_MELEE_ATTACK", ZombieState::kMeleeAttack, &Z::StateMeleeAttack),
        DescState("STATE_SCRIPT_RUNTO", ZombieState::kScriptRunTo, &Z::StateScriptRunTo),
        DescState("STATE_INVESTIGATE_SOUND", ZombieState::kMoveToArtifact, &Z::StateMoveToArtifact),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BaseZombie",
                                &BaseCharacter::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

BaseZombie* BaseZombie::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<BaseZombie*>(entity) : nullptr;
}

BaseZombie::BaseZombie() {
    if (s_record) SetClassInfo(s_record);
    // Gives a delay between 0.3 and 0.6, rolled again at each respawn.
    idleDelay = 0.3f + Rand01() * 0.3f;
    SetUpdating(true);
    SetThink(&BaseZombie::LifeThink);
    if (++g_zombies > kMaxZombies)
        VK2_ERROR("Too many Zombie on map (max allowed %d and try to spawn %dth)", kMaxZombies, g_zombies);
}

BaseZombie::~BaseZombie() {
    --g_zombies;
    // Gives back this zombie's share of the counter, which SetAlwaysThink would otherwise have
    // lowered.
    if (alwaysThink) --g_alwaysThink;
    m_stateThread.Release();
    m_diedEvent.Clear();
    m_onRespawnEvent.Clear();
}

int BaseZombie::LiveCount() { return g_zombies; }
int BaseZombie::AlwaysThinkCount() { return g_alwaysThink; }

const ScriptDict* BaseZombie::DefTable() const {
    return m_def && m_def->table.IsValid() ? &m_def->table : nullptr;
}

void BaseZombie::Spawn(const ScriptDict& def) {
    BaseCharacter::Spawn(def);
    if (def.IsValid()) {
        damage = def.GetFloatDefault("damage", 1.0f);
        lookRadius = def.GetFloatDefault("vehicle_look_radius", 35.0f);
        forMovie = def.GetBoolDefault("for_movie", false);
    }
    // A model without skins keeps the skin it has.
    if (const rend::RenderModel* model = GetModel(); model && model->skinCount > 0)
        SetSkinIndex(GameRand() % model->skinCount);
    // Scales the roll to a full circle, so zombies placed together do not all face the same way.
    const float yaw = static_cast<float>(GameRand()) * (2.0f * kPi / static_cast<float>(kGameRandMax));
    SetRotation(Quat::FromAxisAngle(Vec3(0, 1, 0), yaw));
    PlayActivity(kActivityIdle, true, true, true);
    m_stateThread.ClearStates();
    m_stateThread.QueueState(ZombieState::kIdle, 0.0f);
}

bool BaseZombie::Precache() {
    // The result is the base's alone: a missing ragdoll or a bad gib entry does not make
    // precaching fail.
    bool ok = BaseEntity::Precache();
    const ScriptDict* def = DefTable();
    if (!def) return ok;
    PrecacheGibs(*def);
    if (const char* ragdoll = def->GetStringDefault("ragdoll", nullptr); ragdoll && *ragdoll)
        BaseEntity::PrecacheDef(ragdoll);
    ScriptDict chop;
    if (def->GetDict(chop, "chop_gibs")) {
        const int n = chop.GetLength();
        for (int i = 0; i < n; ++i) {
            ScriptDict entry;
            if (!chop.GetDictAt(entry, i)) {
                VK2_ERROR("Bad gib index %d for EntityDef '%s'", i, GetEntityDefName() ? GetEntityDefName() : "");
                continue;
            }
            if (const char* d = entry.GetStringDefault("def", nullptr); d && *d) BaseEntity::PrecacheDef(d);
        }
    }
    return ok;
}

void BaseZombie::Think() {
    // At 0 this cvar keeps the base think from running, which holds zombies still without changing
    // their state.
    if (cvars::ai_zombieThink.GetInt() != 0) BaseEntity::Think();
}

void BaseZombie::Remove() {
    SetFiring(false);
    BaseEntity::Remove();
}

bool BaseZombie::PostSpawn() {
    if (!AnimatedEntity::PostSpawn()) return false;
    // Taken once, after the base has placed the entity. Killed moves the body back here and
    // Respawn starts from it.
    spawnPosition = GetPos();
    UpdatePose();
    return true;
}

void BaseZombie::OnBumpEntity(BaseEntity*, const Vec3&) { collided = true; }

void BaseZombie::LifeThink() {
    // The state handlers steer; the animation's root motion carries the
    // zombie (it has no body of its own).
    if (GetEntityByHandle(scriptTarget)) target = scriptTarget;
    // The script target was copied over the target just before, so while it exists it overrides
    // whatever the zombie was after.
    m_stateThread.RunStates();
    // A state handler can end in this zombie's death or removal, so nothing further may move it or
    // touch its hit boxes in that case.
    if (IsRemoved() || IsDead(this)) return;
    // Advances the animation before m_moverDelta is read below, so the step matches the pose of
    // this think.
    AnimatedEntity::Think();
    const Vec3 step = Horizontal(GetWorldTransform().TransformVector(m_moverDelta));
    // A NaN in the root motion would spoil the position for good, so such a step is dropped.
    // Height needs no test because Horizontal sets it to 0.
    if (step.LengthSq() > 0.0f && std::isfinite(step.x) && std::isfinite(step.z)) SetPosition(GetPos() + step);
    // Has to come after the move, otherwise the boxes would trail the visible body by one step
    // when contacts are reported.
    FollowHitBoxes();
    ReportVehicleContacts();
}

bool BaseZombie::CreatePhysics() {
    // A dead zombie gets no boxes, and one that is not updating gets them switched off. The method
    // still reports success if no boxes could be made.
    if (!IsDead(this) && CreateHitBoxBodies()) {
        SetHitBoxesEnabled(HasFlag(EntityFlags::kUpdating));
        FollowHitBoxes();
    }
    return true;
}

void BaseZombie::WaitRespawnThink() {
    // A death inside a physics step leaves the boxes for this think.
    if (GetHitBoxCount() > 0) RemoveHitBoxes();
    // Coming back to life beside the camera or in view would be seen, so the check is repeated a
    // second later until the spot is clear.
    if (IsNearCamera()) {
        SetThinkDelay(1.0f);
        return;
    }
    Respawn();
}

void BaseZombie::Respawn() {
    // Cleared first because CreatePhysics further down refuses to make hit boxes for a dead
    // zombie.
    SetFlag(EntityFlags::kDead, false);
    m_health = m_maxHealth;
    SetDrawingDisabled(false);
    OnActiveChanged(true);
    SetPosition(spawnPosition);
    // It stands at its spawn point: the clip it died in carries it no further.
    PlayActivity(kActivityIdle, true, true, true);
    m_blendSequence = nullptr;
    m_moverBoneVel = Vec3();
    m_moverDelta = Vec3();
    SetThink(&BaseZombie::LifeThink);
    // The target is forgotten but scriptTarget is kept, so LifeThink restores a living script
    // target on its next run.
    target = kNoEntity;
    idleDelay = 0.3f + Rand01() * 0.3f;
    m_stateThread.ClearStates();
    m_stateThread.QueueState(ZombieState::kIdle, 0.0f);
    if (!HasFlag(EntityFlags::kNoPhysics)) CreatePhysics();
    // Fired last, when the zombie already has its health, place and hit boxes back.
    m_onRespawnEvent.Fire(Variant(), this, this);
}

// --- Control.

void BaseZombie::SetActive(bool on) {
    SetUpdating(on);
    if (!on) SetFiring(false);
    // A dead zombie changes just its updating flag and stays hidden; drawing and hit boxes come
    // back through Respawn.
    if (!IsDead(this)) {
        SetDrawingDisabled(!on);
        OnActiveChanged(on);
        SetHitBoxesEnabled(on);
    }
}

void BaseZombie::SetAlwaysThink(bool on) {
    // Repeating the same setting must not count twice, or the destructor's single decrement would
    // leave the counter too high.
    if (on == alwaysThink) return;
    alwaysThink = on;
    if (on) {
        if (++g_alwaysThink > kMaxAlwaysThinkZombies)
            VK2_ERROR("Too many Zombies has flag always think (max allowed %d and try to set %dth)",
                      kMaxAlwaysThinkZombies, g_alwaysThink);
    } else {
        --g_alwaysThink;
    }
}

// Stores the wish in scriptTarget, and LifeThink copies it into target. A dead entity is refused
// and the earlier script target stays. Null clears target as well, but only if it came from the
// script, so a target found some other way survives.
void BaseZombie::SetAttackTarget(BaseEntity* entity) {
    if (entity) {
        if (IsDead(entity)) {
            VK2_ERROR("Zombie target '%s' already dead", entity->GetName());
            return;
        }
        scriptTarget = entity->GetHandle();
        return;
    }
    if (target == scriptTarget) target = kNoEntity;
    scriptTarget = kNoEntity;
}

void BaseZombie::GoToPos(const Vec3& position) {
    // A dead zombie keeps its respawn wait undisturbed. For a live one the queued states are
    // dropped, so the run starts at the next RunStates instead of behind them.
    if (IsDead(this)) return;
    SetFiring(false);
    goalPosition = position;
    m_stateThread.ClearStates();
    m_stateThread.QueueState(ZombieState::kScriptRunTo, 0.0f);
}

bool BaseZombie::IsNearCamera() {
    const rend::SceneState& s = rend::GetSceneState();
    // Falls back to the scene's own camera while no current one is set.
    const Vec3 camera = s.currentCamera ? s.currentCamera->position : s.ownCamera.position;
    const float r = kZombieNearCamera;
    // Squared lengths avoid a root. A zombie beyond the radius still counts as near if it was
    // rendered this frame.
    return (GetPos() - camera).LengthSq() < r * r || IsRenderedThisFrame(0xFFFFFFFFu);
}

bool BaseZombie::GetKillerPush(const DamageInfo& info, Vec3& out) {
    BaseEntity* attacker = info.attacker;
    // The attacker must be the local player, unless the zombie is flagged for a movie, and one of
    // the push types must be set. When this fails, out is left untouched and the callers must go
    // by the returned flag.
    if (!attacker || !(IsLocalPlayer(attacker) || forMovie) || !(info.type & kKillerPushTypes)) return false;
    // The velocity at the zombie's centre includes the spin of the attacker's body, so a car
    // swinging its tail pushes harder than its centre speed suggests. Without a body the plain
    // velocity is used.
    if (PhysicsObject* body = attacker->GetPhysicsObject()) out = body->GetVelocityAtPoint(GetBoundsCenter());
    else out = attacker->GetVelocity();
    return true;
}

void BaseZombie::RandomizeAnimSpeed() {
    // The factor is 0.4 / 32767, so rolls from 0 to 32767 give speeds of 0.8 to 1.2 and a group
    // does not move in step.
    m_speedFactor = static_cast<float>(GameRand()) * 1.2207405e-5f + 0.8f;
}

// --- States.

float BaseZombie::YawErrorTo(const Vec3& point) {
    // The result is in degrees, from -180 to 180, and measures heading alone.
    const Vec3 facing = Horizontal(GetDirection());
    const Vec3 to = Horizontal(point - GetPos());
    // With no horizontal direction there is no angle; 0 is returned, which the states read as
    // already facing the point.
    if (facing.LengthSq() < 1e-12f || to.LengthSq() < 1e-12f) return 0.0f;
    // Positive to the right of the facing (seen from above, y up).
    const float cross = facing.z * to.x - facing.x * to.z;
    const float dot = facing.x * to.x + facing.z * to.z;
    // Facing (0, 0, -1) with the point towards +x gives a cross of -1 and a dot of 0, so the angle
    // is +90, to the right.
    float deg = std::atan2(-cross, dot) * (180.0f / kPi);
    if (deg > 180.0f) deg -= 360.0f;
    if (deg < -180.0f) deg += 360.0f;
    return deg;
}

void BaseZombie::Turn(float yawError) {
    UpdateActivity(Activity(yawError < 0.0f ? "ROT_LEFT" : "ROT_RIGHT"), true);
}

void BaseZombie::PlayLooped(int activity) { PlayActivity(activity, true, true, false); }

void BaseZombie::WalkOrRun() {
    // The parity of the roll picks running or walking. The speed is randomized after the clip has
    // been started.
    PlayLooped(Activity(GameRand() % 2 ? "RUN" : "WALK"));
    RandomizeAnimSpeed();
}

int BaseZombie::StateIdle(int& stage) {
    // The comma runs SwitchState first and then returns kStop, a pattern all the states share.
    // Both tests come before the stages, so they are repeated on each run, and an artifact wins
    // over a target.
    if (GetEntityByHandle(artifact)) return m_stateThread.SwitchState(ZombieState::kMoveToArtifact), StageResult::kStop;
    if (GetEntityByHandle(target)) return m_stateThread.SwitchState(ZombieState::kApproaching), StageResult::kStop;
    switch (stage) {
        case 0:
            if (GetCurrentActivity() != kActivityIdle) {
                PlayActivity(kActivityIdle, true, true, true);
                RandomizeAnimSpeed();
            }
            // Leads to stage 1, where the zombie stays until one of the tests above finds
            // something to go to.
            return StageResult::kContinueAt + 1;
        case 1:
            return StageResult::kWait;
        default:
            return StageResult::kFailed;
    }
}

// Stage 0 decides, stage 1 turns on the spot and stage 2 walks while steering. Losing the target
// or reaching it ends the state from whichever stage is running.
int BaseZombie::StateApproaching(int& stage) {
    BaseEntity* t = GetEntityByHandle(target);
    if (!t) return m_stateThread.SwitchState(ZombieState::kIdle), StageResult::kStop;
    const Vec3 c = GetBoundsCenter();
    Vec3 lo, hi;
    t->GetLocalBounds(lo, hi);
    // Distance is measured to the nearest point of the target's box, so a long car can be attacked
    // at its bumper although its centre is far away.
    const Vec3 q = BaseEntity::ClosestPointOnOrientedBox(t->GetWorldTransform(), c, lo, hi);
    const Vec3 aim = t->GetBoundsCenter();
    const float yaw = YawErrorTo(aim);
    // The swing starts within 0.75 horizontally, with less than 20 degrees of heading error and
    // less than 4 of height difference.
    if (Horizontal(q - c).Length() < 0.75f && std::fabs(yaw) < 20.0f && std::fabs(q.y - c.y) < 4.0f)
        return m_stateThread.SwitchState(ZombieState::kMeleeAttack), StageResult::kStop;
    switch (stage) {
        case 0:
            if (std::fabs(yaw) <= 20.0f) {
                WalkOrRun();
                return StageResult::kContinueAt + 2;
            }
            Turn(yaw);
            return StageResult::kContinueAt + 1;
        case 1:
            if (std::fabs(yaw) < 10.0f) {
                WalkOrRun();
                return StageResult::kContinueAt + 2;
            }
            return StageResult::kWait;
        case 2:
            // The limits are staggered to prevent flicker: turning ends below 10 degrees and
            // starts again above 30. At 25 degrees a walking zombie keeps walking and steers,
            // while one just entering the state turns first.
            if (std::fabs(yaw) > 30.0f) {
                Turn(yaw);
                return StageResult::kContinueAt + 1;
            }
            RotateToDirection(Horizontal(aim - GetPos()), 90.0f);
            return StageResult::kWait;
        default:
            return StageResult::kFailed;
    }
}

// Plays the clip and follows the target; the damage itself comes from HandleFrameCommand during
// the clip. Afterwards the zombie goes idle, which leads back through approaching to the next
// swing if the target still exists.
int BaseZombie::StateMeleeAttack(int& stage) {
    switch (stage) {
        case 0:
            PlayActivity(Activity("ATTACK"), false, true, false);
            return StageResult::kContinueAt + 1;
        case 1:
            if (IsActivityDone() || m_cycled) return m_stateThread.SwitchState(ZombieState::kIdle), StageResult::kStop;
            // The target may vanish in mid swing; the clip is then played to its end without
            // turning.
            if (BaseEntity* t = GetEntityByHandle(target))
                RotateToDirection(Horizontal(t->GetBoundsCenter() - GetPos()), 20.0f);
            return StageResult::kWait;
        default:
            return StageResult::kFailed;
    }
}

int BaseZombie::StateScriptRunTo(int& stage) {
    const Vec3 d = goalPosition - GetPos();
    // Arrival ignores height, so a goal on a slope or above the ground can still be reached.
    if (Horizontal(d).Length() < 1.0f) return m_stateThread.SwitchState(ZombieState::kIdle), StageResult::kStop;
    const float yaw = YawErrorTo(goalPosition);
    const int run = Activity("RUN");
    switch (stage) {
        case 0:
            if (std::fabs(yaw) > 20.0f) {
                Turn(yaw);
                return StageResult::kContinueAt + 1;
            }
            PlayLooped(run);
            RandomizeAnimSpeed();
            return StageResult::kContinueAt + 2;
        case 1:
            if (std::fabs(yaw) < 10.0f) {
                PlayLooped(run);
                RandomizeAnimSpeed();
                return StageResult::kContinueAt + 2;
            }
            return StageResult::kWait;
        case 2:
            // Uses the same stages and angle limits as StateApproaching, but towards a fixed point
            // and at a run.
            if (std::fabs(yaw) > 30.0f) {
                Turn(yaw);
                return StageResult::kContinueAt + 1;
            }
            RotateToDirection(Horizontal(d), 90.0f);
            return StageResult::kWait;
        default:
            return StageResult::kFailed;
    }
}

// Adds a fourth stage to the turn and walk pattern: within approachDist the zombie stands stunned
// and faces the artifact. It returns to idle once the artifact is gone.
int BaseZombie::StateMoveToArtifact(int& stage) {
    BaseEntity* a = GetEntityByHandle(artifact);
    if (!a) return m_stateThread.SwitchState(ZombieState::kIdle), StageResult::kStop;
    const Vec3 centre = a->GetBoundsCenter();
    const Vec3 d = centre - GetPos();
    const float dist = Horizontal(d).Length();
    const float yaw = YawErrorTo(centre);
    const int walk = Activity("WALK");
    // The two helpers start a clip and return the stage that belongs to it, so clip and stage
    // cannot get out of step.
    auto stun = [&]() {
        PlayActivity(Activity("STUN"), true, true, true);
        RandomizeAnimSpeed();
        return StageResult::kContinueAt + 3;
    };
    auto walkOn = [&]() {
        PlayLooped(walk);
        RandomizeAnimSpeed();
        return StageResult::kContinueAt + 2;
    };
    switch (stage) {
        case 0: {
            const ScriptDict* def = DefTable();
            const float base = def ? def->GetFloatDefault("artifact_approach_dist", 20.0f) : 20.0f;
            // Rolled when the state is entered. The factor is 0.5 / 32767, so the default of 20
            // becomes a distance between 14 and 24 and a crowd does not stop on one circle.
            approachDist = base * (static_cast<float>(GameRand()) * 1.5259257e-5f + 0.7f);
            if (std::fabs(yaw) > 20.0f) {
                Turn(yaw);
                return StageResult::kContinueAt + 1;
            }
            return dist < approachDist ? stun() : walkOn();
        }
        case 1:
            if (std::fabs(yaw) >= 10.0f) return StageResult::kWait;
            return dist >= approachDist ? walkOn() : stun();
        case 2:
            if (std::fabs(yaw) > 30.0f) {
                Turn(yaw);
                return StageResult::kContinueAt + 1;
            }
            if (dist >= approachDist) {
                RotateToDirection(Horizontal(d), 90.0f);
                return StageResult::kWait;
            }
            return stun();
        case 3:
            if (std::fabs(yaw) > 20.0f) {
                Turn(yaw);
                return StageResult::kContinueAt + 1;
            }
            // The extra tenth keeps a zombie on the edge from switching back and forth: with a
            // distance of 20 it stops below 20 and walks again beyond 22.
            if (dist <= 1.1f * approachDist) {
                RotateToDirection(Horizontal(d), 20.0f);
                return StageResult::kWait;
            }
            return walkOn();
        default:
            return StageResult::kFailed;
    }
}

// --- The melee hit.

void BaseZombie::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    AnimatedEntity::HandleFrameCommand(command, offset);
    // The base has already had its turn with the command, so its own handling works for all of
    // them.
    if (command.command != kMeleeFrameCommand) return;
    BaseEntity* t = GetEntityByHandle(target);
    if (!t) return;
    // The command's text names the striking bone. Without a text, or if the bone is not found, the
    // hit is measured from the centre of the body.
    const int bone = command.text && *command.text ? FindBone(command.text) : -1;
    const Vec3 centre = GetBoundsCenter();
    const Vec3 s = bone >= 0 ? GetBoneTransform(bone).GetTranslation() : centre;
    Vec3 lo, hi;
    t->GetLocalBounds(lo, hi);
    const Vec3 q = BaseEntity::ClosestPointOnOrientedBox(t->GetWorldTransform(), s, lo, hi);
    const float yaw = YawErrorTo(t->GetBoundsCenter());
    // Tighter than the 0.75 that started the swing, and measured with height, so a target that
    // moved away is missed. Written as a negated test, it also rejects a NaN distance or angle.
    if (!((s - q).Length() < 0.5f && std::fabs(yaw) < 20.0f)) return;
    // The swing's direction: from the centre, or along the hitting bone.
    Vec3 dir = q - (bone >= 0 ? s - GetDirection() * 0.1f : centre);
    // The bone's start point was drawn back 0.1 along the facing, so a bone already touching the
    // box still yields the facing direction. A vector too short to normalize falls back to the
    // facing too.
    dir = dir.LengthSq() > 1e-12f ? dir.GetNormalized() : GetDirection();
    DamageInfo info;
    info.InitWithDirection(dir, q, damage, this, this, DamageType::kGeneric);
    t->TakeDamage(info);
    const ScriptDict* def = DefTable();
    const char* sound = def ? def->GetStringDefault("hit_sound", nullptr) : nullptr;
    if (sound && *sound)
        if (SoundSystem* sounds = SoundSystem::Get()) sounds->PlayCue(3, sound, q);
    if (PhysicsObject* body = t->GetPhysicsObject()) body->AddForceAtPos(dir, q, 1);
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (hooks.addDecal) {
        const float p[3] = {q.x, q.y, q.z};
        auto mark = [&](BaseEntity* e) {
            EntityRenderInstance* r = e->GetRenderInstance();
            if (r && r->renderEntity) hooks.addDecal(r->renderEntity, p, 0.2f, 0.2f, 0, 2);
        };
        mark(t);
        // Children carry their own render instances, so they are marked separately; deeper
        // descendants are not visited.
        for (BaseEntity* child = t->GetFirstChild(); child; child = child->GetNextSibling()) mark(child);
    }
    if (IsLocalPlayer(t)) AddPrimaryControllerRumble(0, 0.5f, 0.15f);
}

// --- Death.

ZombieDeath BaseZombie::ChooseDeath(const DamageInfo& info) {
    // Just the low 12 bits take part in the comparisons, so higher bits set on the damage do not
    // hide its type.
    const uint32_t type = info.type & 0xFFFu;
    // Rolls 0 to 79 out of 100 give the first style, the other 20 give the second.
    auto mostly = [](ZombieDeath first, ZombieDeath other) { return GameRand() % 100 < 80 ? first : other; };
    auto speedOf = [&]() { return info.attacker ? info.attacker->GetVelocity().Length() : 0.0f; };
    ZombieDeath style;
    if (type == DamageType::kHeat) return forMovie ? ZombieDeath::Ragdoll : ZombieDeath::BurningRagdoll;
    if (type == DamageType::kExplosion) return forMovie ? ZombieDeath::Ragdoll : ZombieDeath::Gibs;
    if (type == DamageType::kSword || type == DamageType::kClub) {
        // These are 30 and 80 divided by 3.6, so in metres per second a sword needs more than 30
        // km/h and a club more than 80 to make gibs the likely result. Without an attacker the
        // speed is 0.
        const float fast = type == DamageType::kSword ? 8.333334f : 22.222223f;
        style = speedOf() > fast ? mostly(ZombieDeath::Gibs, ZombieDeath::Ragdoll)
                                 : mostly(ZombieDeath::Ragdoll, ZombieDeath::Gibs);
    } else if (type == DamageType::kPhysics || type == DamageType::kFall) {
        style = mostly(ZombieDeath::Ragdoll, ZombieDeath::Gibs);
    } else {
        const int pick = GameRand() % 3;
        style = pick == 0 ? ZombieDeath::Gibs : pick == 1 ? ZombieDeath::Chopped : ZombieDeath::Ragdoll;
    }
    // Too many live ragdolls turn ragdoll and chopped deaths into gibs. The test is strict: with a
    // limit of 8, a ninth can still appear. Heat and explosions returned earlier and skip this.
    if (style != ZombieDeath::Gibs) {
        const int limit = IsLocalPlayer(info.attacker) ? 8 : 5;
        if (RagdollEntity::LiveCount() > limit) style = ZombieDeath::Gibs;
    }
    // Overrides everything chosen above, including the ragdoll limit.
    return forMovie ? ZombieDeath::Ragdoll : style;
}

void BaseZombie::Killed(const DamageInfo& info) {
    // Fired before the dead flag is set and before any remains appear.
    m_diedEvent.Fire(Variant(), info.attacker, this);
    SetFiring(false);
    // Set before the attacker is told and before the remains are made, so those steps already see
    // a dead entity.
    SetFlag(EntityFlags::kDead, true);
    // The pieces or the ragdoll take the body's place.
    if (!PhysicsWorld::IsStepping()) RemoveHitBoxes();
    if (info.attacker) info.attacker->OnEntityKilled(this, info);
    lastDeath = ChooseDeath(info);
    Vec3 push;
    // Applied to gibs and chopped parts; the ragdoll styles are not given it.
    const bool hasPush = GetKillerPush(info, push);
    switch (lastDeath) {
        case ZombieDeath::Gibs: DieAsGibs(info, hasPush, push); break;
        case ZombieDeath::Chopped: DieChopped(info, hasPush, push); break;
        case ZombieDeath::Ragdoll: DieAsRagdoll(info, false); break;
        case ZombieDeath::BurningRagdoll: DieAsRagdoll(info, true); break;
    }
    const GameLogic* logic = GetGameLogic();
    const bool respawn = logic ? logic->zombieAutoRespawn : true;
    // A missing game logic counts as respawning. A spawn position of exactly zero is taken as
    // none, so such a zombie is removed instead.
    if (respawn && spawnPosition.LengthSq() != 0.0f) {
        SetThinkDelay(cvars::game_zombieRespawnTimer.GetFloat());
        SetThink(&BaseZombie::WaitRespawnThink);
        SetDrawingDisabled(true);
        OnActiveChanged(false);
        // Comes after the remains are made, because the death methods read this entity's place and
        // pose; moved earlier, they would appear at the spawn point.
        SetPosition(spawnPosition);
    } else if (!IsRemoved()) {
        Remove();
    }
}

// Casts the decal straight down from one unit above the zombie's position. A definition without
// "blood_splat" leaves no mark.
void BaseZombie::ProjectBlood(float size) {
    const ScriptDict* def = DefTable();
    ScriptDict blood;
    if (def && def->GetDict(blood, "blood_splat"))
        ProjectRandomDecal(blood, GetPos() + Vec3(0, 1, 0), Vec3(0, -1, 0), size);
}

void BaseZombie::AddVehicleBlood(const DamageInfo& info, float radius, float depth) {
    // Blood (kind 2) on the car's body and on the parts the point reaches.
    if (Vehicle* vehicle = Vehicle::Cast(info.attacker)) vehicle->AddDamageDecal(0, info.point, radius, depth, 2);
}

void BaseZombie::DieAsGibs(const DamageInfo& info, bool hasPush, const Vec3& push) {
    const Vec3 d = info.direction;
    // The tiny term keeps the length above zero, so a hit without a direction divides to a zero
    // vector and not to NaN.
    const float len = std::sqrt(d.LengthSq() + 1.1920929e-7f);
    // Slots that SpawnGibs leaves unfilled stay null and are skipped below.
    BaseEntity* gibs[10] = {};
    SpawnGibs(this, d / len, 10, gibs);
    Vec3 shortened = push;
    if (hasPush) {
        // Takes 8 off the push and stops at zero: a push of 20 is scaled by 0.6 to 12, and one of
        // 8 or less moves nothing. The zero test avoids dividing by a zero length.
        const float l = push.Length();
        shortened = l > 0.0f ? push * std::max(0.0f, 1.0f - 8.0f / l) : Vec3();
    }
    for (BaseEntity* gib : gibs) {
        if (!gib) continue;
        gib->SetSkinByName(GetSkinName());
        if (hasPush)
            if (PhysicsObject* body = gib->GetPhysicsObject()) body->AddForceAtPos(shortened, gib->GetPos(), 1);
    }
    ProjectBlood(4.0f);
    AddVehicleBlood(info, 0.7f, 0.7f);
}

void BaseZombie::DieChopped(const DamageInfo& info, bool hasPush, const Vec3& push) {
    BaseEntity* parts[HumanEntity::kMaxChopParts] = {};
    const int n = HumanEntity::OnChop(this, parts);
    for (int i = 0; i < n; ++i) {
        BaseEntity* part = parts[i];
        if (!part) continue;
        // The factor is 5 / 32767, so parts get a first value between 10 and 15 and do not all go
        // at the same moment.
        GetAutoFadeRemoveList().Add(part, static_cast<float>(GameRand()) * 0.00015259255f + 10.0f, kFadeOut);
        part->SetSkinByName(GetSkinName());
        // Chopping can yield ragdolls among the parts; those are left out of the push.
        const bool ragdoll = RagdollEntity::s_record && part->IsKindOf(*RagdollEntity::s_record);
        if (hasPush && !ragdoll)
            if (PhysicsObject* body = part->GetPhysicsObject()) body->AddForceAtPos(push, part->GetPos(), 1);
    }
    ProjectBlood(3.5f);
    AddVehicleBlood(info, 0.3f, 0.65f);
}

void BaseZombie::DieAsRagdoll(const DamageInfo& info, bool burning) {
    const bool fall = (info.type & 0xFFFu) == DamageType::kFall;
    // Burning switches both options off, a fall just the second.
    RagdollEntity* ragdoll = SpawnRagdoll(this, !burning, !burning && !fall);
    if (ragdoll) {
        ragdoll->SetSkinByName(GetSkinName());
        GetAutoFadeRemoveList().Add(ragdoll, static_cast<float>(GameRand()) * 0.00015259255f + 10.0f, kFadeOut);
    }
    // A burned body leaves no blood on the ground or on the car, so the plain ragdoll is finished
    // here.
    if (!burning) {
        ProjectBlood(2.5f);
        AddVehicleBlood(info, 0.2f, 0.35f);
        return;
    }
    const ScriptDict* def = DefTable();
    const char* effect = def ? def->GetStringDefault("ignite_effect", nullptr) : nullptr;
    // A non-empty effect name implies that def is valid, which the later read of the bone name
    // relies on.
    if (!ragdoll || !effect || !*effect) return;
    EffectEntity* fx = BaseEntity::CreateEffectEntity();
    if (!fx) return;
    fx->SetEffectByName(effect);
    fx->SetPosition(ragdoll->GetPos());
    fx->StartPlaying(false);
    const char* boneName = def->GetStringDefault("ignite_effect_bone", nullptr);
    if (!boneName || !*boneName) {
        ragdoll->AddChild(fx);
        return;
    }
    // The bone is looked up on the zombie and the index is then used on the ragdoll, so both
    // models must number their bones alike.
    const int bone = FindBone(boneName);
    if (bone < 0) {
        VK2_ERROR("'%s': joint '%s' not found! effect will be in center!",
                  GetEntityDefName() ? GetEntityDefName() : "", boneName);
        // A wrong bone name costs just the placement: the effect still burns, attached to the
        // ragdoll as a whole.
        ragdoll->AddChild(fx);
        return;
    }
    BaseEntity::BindToBone(bone, fx, ragdoll);
}

// --- Actions.

void BaseZombie::ActionActivateZombie(const ActionArgs&) { SetActive(true); }
void BaseZombie::ActionDeactivateZombie(const ActionArgs&) { SetActive(false); }

void BaseZombie::ActionSetAttackTarget(const ActionArgs& args) {
    const char* name = args.parameter.Type() == VALUE_NONE ? nullptr : args.parameter.ToString();
    // No name clears the script target, while an unknown name is logged below and leaves it
    // unchanged.
    if (!name || !*name) {
        SetAttackTarget(nullptr);
        return;
    }
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container ? container->GetEntityByName(name) : nullptr;
    if (!e) {
        VK2_ERROR("Cann't find entity with name '%s'", name);
        return;
    }
    SetAttackTarget(e);
}

void BaseZombie::ActionDie(const ActionArgs& args) {
    if (IsDead(this)) return;
    BaseEntity* attacker = nullptr;
    // The parameter may name the entity to be credited with the kill. If it is missing or unknown
    // the attacker stays null, which Killed and its helpers accept.
    if (args.parameter.Type() != VALUE_NONE)
        if (const char* name = args.parameter.ToString(); name && *name)
            if (EntityContainer* container = GetEntityContainer()) attacker = container->GetEntityByName(name);
    DamageInfo info;
    info.Init(nullptr, attacker, 0.0f, DamageType::kGeneric);
    Killed(info);
}

void BaseZombie::ActionScriptRunTo(const ActionArgs& args) {
    const char* name = args.parameter.Type() == VALUE_NONE ? nullptr : args.parameter.ToString();
    if (!name || !*name) return;
    // The position is read once, so the zombie runs to where the entity stands now and does not
    // follow it afterwards.
    if (BaseEntity* e = ResolveEventTarget(name, args.activator, args.caller)) GoToPos(e->GetPos());
}

// Must run before the first zombie is created, because the constructor takes its class info from
// the record set here.
void RegisterZombieClasses() {
    BaseZombie::s_record = FillEntityClassRecord("BaseZombie", sizeof(BaseZombie),
                                                 &CreateClassInstance<BaseZombie>, kZombieMethods);
    ArmedZombie::s_record = FillEntityClassRecord("ArmedZombie", sizeof(ArmedZombie),
                                                  &CreateClassInstance<ArmedZombie>, nullptr);
    ExplosiveZombie::s_record = FillEntityClassRecord("ExplosiveZombie", sizeof(ExplosiveZombie),
                                                      &CreateClassInstance<ExplosiveZombie>, nullptr);
}

}  // namespace vk2::ai
