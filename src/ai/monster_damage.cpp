// BaseMonster damage, pain, death, the corpse, fatality checks and swarm
// isolation.
#include <cmath>

#include "actors/player_character.h"
#include "actors/weapons/turret.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/game_materials.h"
#include "level/blast_wave.h"
#include "level/gibs.h"
#include "level/ragdoll.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/model/render_model.h"

namespace vk2::ai {

namespace {

// Damage kinds that may tear a body into gibs.
constexpr uint32_t kGibbingTypes = DamageType::kSword | DamageType::kClub | DamageType::kExplosion |
                                   DamageType::kPlasma | DamageType::kExplosiveBullet;  // 0x49a
// Damage kinds that leave a blood decal.
constexpr uint32_t kBleedingTypes = DamageType::kSword | DamageType::kBullet | DamageType::kClub |
                                    DamageType::kExplosion | DamageType::kFall |
                                    DamageType::kExplosiveBullet;  // 0x61e
// Counts hits taken while dead; the seventh and later ones leave no decal.
constexpr int32_t kMaxCorpseBloodSplats = 6;
// A living monster bleeds at most once in this many seconds.
constexpr float kBloodDecalInterval = 0.7f;
// Explosion damage above this share of the maximum health knocks back.
constexpr float kKnockBackShare = 0.2f;
constexpr int kMaxGibs = 12;
// Degrees to either side of the facing, so the attacker must stand within a 150 degree sector.
constexpr float kFatalityMaxYaw = 75.0f;
constexpr float kFatalityMaxHeight = 0.2f;
constexpr const char* kIsolationExplosion = "Explosions_IsolateFromSwarm";
// The instance's highlight: the first render pin's field (bits 16 to 19).
constexpr uint32_t kPin0Field = 0xFu << kRenderPin0Shift;
constexpr uint32_t kHighlightPinValue = 1;

// Null when there is no definition or its table is not valid. Callers then use their own default
// values.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e->GetDef();
    return def && def->table.IsValid() ? &def->table : nullptr;
}

bool LowViolence() { return cvars::lowViolence.GetInt() != 0; }

float RandUnit() { return float(GameRand()) / float(kGameRandMax); }

// An entity already marked as removed counts as gone, even while its handle can still be resolved.
BaseEntity* Resolve(EntityHandle handle) {
    EntityContainer* c = GetEntityContainer();
    BaseEntity* e = c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

void SetMaterialParam(BaseEntity* e, int slot, float value) {
    EntityRenderInstance* instance = e->GetRenderInstance();
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, slot, value);
}

// Writes the first render pin's field (0 clears it).
void SetPin0(BaseEntity* e, uint32_t value) {
    EntityRenderInstance* instance = e->GetRenderInstance();
    if (!instance) return;
    // Replaces the four bits and leaves the rest of the word alone: value 1 sets bit 16 and clears
    // bits 17 to 19. The instance keeps the value even without a render entity; the hook below
    // passes it on at once when there is one.
    instance->pinWord = (instance->pinWord & ~kPin0Field) | ((value & 0xFu) << kRenderPin0Shift);
    instance->pinMask |= kPin0Field;
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, kRenderPin0, value & 0xFu);
}

}  // namespace

// --- Damage.

void BaseMonster::TakeDamage(const DamageInfo& info) {
    // Such a monster ignores the hit completely: no flags, no memory of the attacker, no decal.
    if (m_flagsA & (MonsterFlagA::kNoDamage | MonsterFlagA::kInFatality)) return;
    // A working copy, because a melee hit replaces it below. It feeds the hit side and the blood
    // decal.
    Vec3 direction = info.direction;
    if (IsDead()) {
        // A corpse skips the reactions of the living and can be torn apart here, provided it has
        // ragdoll bodies. In either case it goes on to the shared steps at the end.
        if (!LowViolence() && !m_ragdollBodies.empty() && !m_notNeedDissolve && (info.type & kGibbingTypes) &&
            ShouldGib(info, true)) {
            Gib(info);
            Remove();
        }
    } else {
        m_flagsB |= MonsterFlagB::kTookDamage;
        if (info.type & (DamageType::kSword | DamageType::kClub)) m_flagsB |= MonsterFlagB::kMeleeHit;
        if (info.type & (DamageType::kBullet | DamageType::kPlasma | DamageType::kExplosiveBullet))
            m_flagsB |= MonsterFlagB::kRangedHit;
        m_ambush = false;
        // A friend's hit still hurts but neither makes the friend a target nor fires the attacked
        // event.
        if (info.attacker && !IsFriend(this, info.attacker)) {
            RememberTarget(info.attacker, info.attacker->GetPos(), nullptr, false, true);
            m_attackedEvent.Fire(Variant{}, info.attacker, this);
        }
        // A turret is remembered as a target of its own, besides the attacker. The record is
        // tested first because it is dereferenced for the class check.
        if (info.inflictor && Turret::s_record && info.inflictor->IsKindOf(*Turret::s_record) &&
            !IsFriend(this, info.inflictor))
            RememberTarget(info.inflictor, info.inflictor->GetPos(), nullptr, false, true);
        // For melee the push runs from the attacker to the monster, whatever direction the damage
        // carried.
        if ((info.type & (DamageType::kSword | DamageType::kClub)) && info.attacker)
            direction = GetPos() - info.attacker->GetPos();
        // The side the hit came from, in the monster's own axes.
        const Matrix44& m = GetWorldTransform();
        const Vec3 from = -direction;
        // Facing is -row 2, so a negative z means a hit from the front. With an unrotated monster
        // at the origin and a melee attacker at (0, 0, -2), direction is (0, 0, 2) and the result
        // (0, 0, -2). The length is not normalized.
        m_lastDamageDir = Vec3{Dot(from, m.GetRow(0)), Dot(from, m.GetRow(1)), Dot(from, m.GetRow(2))};
        // With a maximum health of 100, an explosion must deal more than 20 to knock back;
        // kCastTargetAway does so at any amount.
        if ((info.type & DamageType::kCastTargetAway) ||
            ((info.type & DamageType::kExplosion) && info.amount > kKnockBackShare * GetMaxHealth()))
            OnHitImpulse(info);
        // A true result ends the call: no health is taken here, no decal is made and the time of
        // the last hit stays as it was.
        if (HandleDamage(info)) return;
    }
    // The hit box factor goes into a copy, so the decal step below still works from the unscaled
    // damage.
    DamageInfo scaled = info;
    ScaleDamageByHitBox(scaled);
    BaseEntity::TakeDamage(scaled);
    DamageInfo bleed = info;
    bleed.direction = direction;
    BloodDecalOnDamage(bleed);
    // Must follow the decal call, which measures the time since the previous hit. Set earlier,
    // that time would be 0 and a living monster would leave no decal. Hits that leave no blood
    // move it on too.
    m_lastDamageTime = GameClock::gameTime;
}

void BaseMonster::BloodDecalOnDamage(const DamageInfo& info) {
    if (LowViolence() || !(info.type & kBleedingTypes) || m_deadBloodSplats >= kMaxCorpseBloodSplats) return;
    const bool dead = IsDead();
    if (!dead && GameClock::gameTime - m_lastDamageTime < kBloodDecalInterval) return;
    ScriptDict blood;
    const ScriptDict* def = DefTable(this);
    if (def && def->GetDict(blood, "blood_splat")) {
        Vec3 d = info.direction;
        // Shifts each component by -0.2 to 0.2, so that repeated hits from one side do not mark
        // the same spot.
        d.x += RandUnit() * 0.4f - 0.2f;
        d.y += RandUnit() * 0.4f - 0.2f;
        d.z += RandUnit() * 0.4f - 0.2f;
        ProjectBloodDecal(blood, info.point, d.GetNormalized(), 1.0f);
    }
    // Counts the hit even when the definition has no blood table.
    if (dead) ++m_deadBloodSplats;
}

void BaseMonster::ProjectBloodDecal(const ScriptDict& bloodTable, const Vec3& point, const Vec3& direction,
                                    float sizeFactor) {
    // An empty or missing table makes no decal (no entry to pick).
    ProjectRandomDecal(bloodTable, point, direction, sizeFactor);
}

void BaseMonster::OnHitImpulse(const DamageInfo& info) {
    const rend::RenderModel* model = GetModel();
    // Without a thrown animation in the model the monster cannot enter the cast away state, so the
    // impulse is dropped.
    if (!model || !model->FindSequenceForActivity(MonsterActivity::kCastedAwayFront, nullptr)) return;
    const float horizontal = std::sqrt(info.direction.x * info.direction.x + info.direction.z * info.direction.z);
    // A nearly vertical push gives no heading to be thrown along. Written as a negated test so
    // that NaN is rejected as well.
    if (!(horizontal > 0.001f)) return;
    // The direction is stored only when the state change was accepted.
    if (SetState(MonsterState::kCastedAway, true)) m_castedAwayDir = info.direction;
}

void BaseMonster::OnPain(const DamageInfo& info) {
    (void)info;
    // Pain sounds are spaced by the definition's time, 3 seconds by default, counted from the last
    // one played.
    if (IsDead() || GameClock::gameTime < m_nextPainTime) return;
    const ScriptDict* def = DefTable(this);
    m_nextPainTime = GameClock::gameTime + (def ? def->GetFloatDefault("time_between_pain", 3.0f) : 3.0f);
    PlayPain();
}

// --- Death.

void BaseMonster::Killed(const DamageInfo& info) {
    // A second kill does nothing, so the death event and the attacker's notice are not repeated.
    if (IsDead()) return;
    DamageInfo copy = info;
    if (m_flagsC & MonsterFlagC::kSwarmIsolated) {
        if (PhysExplosion* blast = SpawnPhysExplosion(kIsolationExplosion, GetPos())) blast->Explode(this);
        // Adding kExplosion gets the damage past the kGibbingTypes test in OnKilled, which looks
        // at this copy.
        copy.type |= DamageType::kExplosion | DamageType::kAlwaysGib;
    }
    SetFlag(EntityFlags::kDead, true);
    // The corpse stops bullets and vehicles no more; during a physics step
    // the next think removes the boxes.
    if (!PhysicsWorld::IsStepping()) RemoveHitBoxes();
    if (copy.attacker) copy.attacker->OnEntityKilled(this, copy);
    // OnDied has to run before OnKilled, since OnKilled may remove the entity while its squad and
    // event listeners still need it.
    OnDied(copy.attacker);
    OnKilled(copy);
}

void BaseMonster::OnDied(BaseEntity* killer) {
    m_diedEvent.Fire(Variant{}, killer, this);
    if (m_squad != kNoEntity) {
        // The slot and the squad are left while m_squad still names the squad; the handle is
        // cleared last.
        VacateSquadSlot();
        LeaveSquad(true);
        m_squad = kNoEntity;
    }
    if (AIManager* manager = AIManager::Get()) manager->DropPairs(GetHandle());
}

// Picks one of four endings in order: gibs, a ragdoll, a death animation, or plain removal when
// there is no animation. Low violence rules out gibs even with dbg_alwaysGib set.
void BaseMonster::OnKilled(const DamageInfo& info) {
    bool gib = false;
    if (!LowViolence())
        gib = cvars::dbg_alwaysGib.GetInt() != 0 ||
              (!m_notNeedDissolve && (info.type & kGibbingTypes) && ShouldGib(info, false));
    if (gib) {
        Gib(info);
        m_stateThread.ClearStates();
        if (!IsRemoved()) Remove();
        return;
    }
    BaseEntity::PlayDefSound("death_sound", this, 0, 3);
    m_stateThread.ClearStates();
    // A kind whose def names a ragdoll falls as one in place of its death
    // pose (a ragdoll that cannot be made leaves the death pose).
    const ScriptDict* def = DefTable(this);
    const char* ragdoll = def ? def->GetStringDefault("ragdoll", nullptr) : nullptr;
    if (ragdoll && *ragdoll) {
        if (PhysicsWorld::IsStepping()) {
            // No ragdoll is made while the physics is stepping. The flag records that one is still
            // due, and the monster stays until then.
            m_ragdollPending = true;
            return;
        }
        if (FallAsRagdoll()) {
            // The ragdoll is an entity of its own and takes the corpse's place, so the monster
            // goes.
            if (!IsRemoved()) Remove();
            return;
        }
    }
    const int activity = GetDeathActivity(info);
    if (activity == 0) {
        if (!IsRemoved()) Remove();
        return;
    }
    m_lastDamage = info;
    // The copy outlives this call while the entities and the body it points to may not, so the
    // pointers are cleared.
    m_lastDamage.inflictor = nullptr;
    m_lastDamage.attacker = nullptr;
    m_lastDamage.body = nullptr;
    PlayActivity(activity, false, true, false);
    m_bDeathPose = true;
}

// Returns false when no ragdoll could be spawned, and OnKilled then falls back to the death
// animation. Removing the monster after success is left to the caller.
bool BaseMonster::FallAsRagdoll() {
    // The corpse's own body would push the ragdoll's apart.
    DestroyPhysics();
    RagdollEntity* ragdoll = SpawnRagdoll(this, true, true);
    if (!ragdoll) return false;
    if (const char* skin = GetSkinName(); skin && *skin) ragdoll->SetSkinByName(skin);
    // The bodies go on as the animated figure moved.
    const Vec3 velocity = GetMoverVelocity();
    for (int i = 0; i < ragdoll->BodyCount(); ++i)
        if (PhysicsObject* body = ragdoll->BodyAt(i).object) body->SetLinearVelocity(velocity);
    return true;
}

// Spawns the pieces and a double-sized blood decal, cast straight down from 1 unit above the
// monster's position. It does not remove the monster; both callers do that afterwards.
void BaseMonster::Gib(const DamageInfo& info) {
    SpawnGibs(this, info.direction.GetNormalized(), kMaxGibs);
    ScriptDict blood;
    const ScriptDict* def = DefTable(this);
    if (def && def->GetDict(blood, "blood_splat"))
        ProjectBloodDecal(blood, GetPos() + Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, -1.0f, 0.0f}, 2.0f);
}

// --- The corpse.

void BaseMonster::UpdateCorpse() {
    const int state = GetCurrentStateId();
    if (state != MonsterState::kDissolve) VK2_FATAL("Monster Corpse in inaceptable state '%d'", state);
    // With no ragdoll bodies there is nothing left to dissolve, so the corpse is removed.
    if (m_ragdollBodies.empty() || state != MonsterState::kDissolve) {
        if (!IsRemoved()) Remove();
        return;
    }
    AnimatedEntity::Think();
    m_stateThread.RunStates();
}

void BaseMonster::UpdateGlowFadeout(float dt) {
    if (!IsDead() || m_ragdollBodies.empty() || !(m_glowFadeoutTimer > 0.0f)) return;
    // The glow follows the time left: 2 seconds give 1.0 and 1 second gives 0.5. It is written
    // before the timer is reduced.
    SetMaterialParam(this, 0, m_glowFadeoutTimer * 0.5f);
    m_glowFadeoutTimer -= dt;
    if (m_glowFadeoutTimer < 0.0f) SetPin0(this, 0);
}

Vec3 BaseMonster::GetCorpseChestPosition() {
    // -1 means that the model has no chest bone on record; the middle of the bounds stands in.
    if (m_corpseChestBone == -1) return GetBoundsCenter();
    return GetBoneTransform(m_corpseChestBone).GetTranslation();
}

bool BaseMonster::GetCorpseChestPosition(Vec3& out) {
    out = GetCorpseChestPosition();
    return true;
}

void BaseMonster::SetCorpseUser(EntityHandle user) { m_corpseUser = user; }

EntityHandle BaseMonster::GetCorpseUser() { return m_corpseUser; }

// Null when nobody uses the corpse or the user has been removed; the plain handle getter makes no
// such check.
BaseEntity* BaseMonster::GetCorpseUserEntity() { return Resolve(m_corpseUser); }

void BaseMonster::OnHarvested(BaseEntity* harvester) {
    // The event fires first, while the corpse user is still set for its listeners.
    m_harvestedEvent.Fire(Variant{}, harvester, this);
    SetFlag(EntityFlags::kUsable, false);
    m_corpseUser = kNoEntity;
}

// --- Fatalities.

bool BaseMonster::CanDoFatality(BaseEntity* attacker) {
    // Checks run in order: attacker, activity and life, then health, angle and height. Failing one
    // of them refuses the fatality.
    if (!attacker || GetFatalityActivity() == 0 || IsDead()) return false;
    const ScriptDict* def = DefTable(this);
    const float share = def ? def->GetFloatDefault("fatality_health_percent", 0.5f) : 0.5f;
    // With the default share of 0.5 and a maximum health of 80, the monster must be at 40 or less.
    // The console variable waives this test but not the angle and height tests.
    if (cvars::dbg_alwaysFatality.GetInt() == 0 && GetHealth() > share * GetMaxHealth()) return false;
    const Vec3 at = attacker->GetPos();
    if (std::fabs(GetYawTo(at)) > kFatalityMaxYaw) return false;
    if (std::fabs(at.y - GetPos().y) > kFatalityMaxHeight) return false;
    return true;
}

Vec3 BaseMonster::GetFatalityDisplacement() {
    // The starting value serves a monster without a valid definition table.
    Vec3 v{0.0f, 0.0f, -1.5535f};
    if (const ScriptDict* def = DefTable(this)) def->GetVec3("fatality_disp", v);
    return v;
}

int BaseMonster::GetCorpseGenes() {
    const ScriptDict* def = DefTable(this);
    return def ? def->GetIntDefault("corpse_genes", 0) : 0;
}

// --- Swarm isolation.

void BaseMonster::IsolateFromSwarm() {
    if (m_flagsC & MonsterFlagC::kSwarmIsolated) return;
    // The full time is kept apart from the running timer because UpdateSwarmIsolation works out
    // its last tenth from it.
    m_swarmIsolateFullTime = 10.0f;
    SetState(MonsterState::kSwarmIsolateStart, true);
}

void BaseMonster::ActionIsolateFromSwarm(const ActionArgs& args) {
    (void)args;
    IsolateFromSwarm();
}

// Counts the isolation down and returns true in the frame that kills the monster, false otherwise.
// A timer of 0 or less means that no countdown is running.
bool BaseMonster::UpdateSwarmIsolation(float dt) {
    if (!(m_swarmIsolateTimer > 0.0f)) return false;
    m_swarmIsolateTimer -= dt;
    if (m_swarmIsolateTimer <= 0.0f) {
        BaseEntity* player = PlayerCharacter::s_player;
        DamageInfo info;
        // The damage equals the remaining health and names the player, who is thereby credited
        // with the kill.
        info.Init(player, player, GetHealth(), DamageType::kExplosion | DamageType::kAlwaysGib);
        Killed(info);
        return true;
    }
    const float lastTenth = 0.1f * m_swarmIsolateFullTime;
    if (m_swarmIsolateTimer < lastTenth) {
        // Stops the pulse of UpdateIsolateHighlight, which writes the same material parameter and
        // would fight with the ramp below.
        m_isolateHighlightTime = 0.0f;
        // Ramps the parameter from -0.25 to -0.8. With a full time of 10 the ramp lasts 1 second,
        // and at 0.5 seconds left the value is -0.525.
        SetMaterialParam(this, 1, -(0.25f + 0.55f * (1.0f - m_swarmIsolateTimer / lastTenth)));
    } else if (m_isolateHighlightTime == 0.0f) {
        // Zero means that no pulse is running, so a tiny positive number marks one as started
        // without shifting it visibly.
        m_isolateHighlightTime = 0.000001f;
        SetPin0(this, kHighlightPinValue);
    }
    return false;
}

void BaseMonster::UpdateIsolateHighlight(float dt) {
    const float old = m_isolateHighlightTime;
    if (old == 0.0f) return;
    float next = old + 4.0f * dt;
    // While the sign holds, the value is stored as negative, at least -1, and shown at a quarter
    // of its size. From the tiny start and a dt of 0.02 it becomes about -0.08, shown as -0.02.
    // Later frames add 4 per second until it rises above zero, which ends the pulse.
    if ((next > 0.0f) == (old > 0.0f)) {
        next = -std::fabs(next);
        if (next < -1.0f) next = -1.0f;
        m_isolateHighlightTime = next;
        SetMaterialParam(this, 1, next * 0.25f);
        return;
    }
    SetPin0(this, 0);
    SetMaterialParam(this, 1, 0.0f);
    // Back at 0, so UpdateSwarmIsolation can start the next pulse if the last tenth has not begun.
    m_isolateHighlightTime = 0.0f;
}

}  // namespace vk2::ai
