/*
 * Runs a melee monster whose weapon is a separate entity bound to one of its bones. The attack
 * state plays the animation, the animation's frame commands open and close the swing on the
 * weapon, and Update moves the open swing along with the hand each frame. GetWeapon is the one way
 * to the weapon and finds it again when the stored handle no longer serves. m_nextAttackTime
 * spaces the attacks, and both attack states go through the same two stages.
 */
#include "ai/monsters/marauder.h"

#include <cmath>
#include <cstddef>

#include "actors/weapons/melee_weapon.h"
#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "physics/physics_world.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"

namespace vk2::ai {

// Filled by RegisterMonsterKindClasses; until then Cast returns null for every entity.
ClassInfo* Marauder::s_record = nullptr;

namespace {

// DescState fills the entry, then its key is replaced, so a state carries both a key such as
// STATE_MELEE_ATTACK and a member name such as StateAttack.
ClassDescEntry State(const char* key, const char* member, int id, int (Marauder::*handler)(int&)) {
    ClassDescEntry e = DescState(member, id, handler);
    e.key = key;
    return e;
}

// The figure's box when the model gives no bounds.
constexpr Vec3 kBodyLow{-0.3f, 0.0f, -0.3f};
// With the low corner at y = 0 the box stands on the origin, 0.6 wide and deep and 1.8 high.
constexpr Vec3 kBodyHigh{0.3f, 1.8f, 0.3f};

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// Never null: a missing def, table or key gives "", so callers can test the first character
// directly.
const char* DefText(const BaseEntity& e, const char* key) {
    const EntityDef* def = e.GetDef();
    if (!def || !def->table.IsValid()) return "";
    const char* text = def->table.GetStringDefault(key, "");
    return text ? text : "";
}

// Clears the queue and queues the state alone, without the squad slot.
int LeaveTo(BaseMonster& m, int stateId) {
    m.VacateSquadSlot();
    m.m_bestSoundLocked = false;
    m.m_stateThread.ClearStates();
    return m.m_stateThread.QueueState(stateId, 0.0f);
}

}  // namespace

const ClassDesc& Marauder::StaticClassDesc() {
    // Static, because the descriptor keeps pointing at the entries after the call.
    static const ClassDescEntry entries[] = {
        State("STATE_MELEE_ATTACK", "StateAttack", MarauderState::kAttack, &Marauder::StateMarauderAttack),
        State("STATE_DESTROY", "StateDestroy", MarauderState::kDestroy, &Marauder::StateDestroy),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Marauder",
                                &BaseMonster::StaticClassDesc()};
    return desc;
}

Marauder* Marauder::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Marauder*>(entity) : nullptr;
}

Marauder::Marauder() {
    if (s_record) SetClassInfo(s_record);
    m_hullType = 0;
}

void Marauder::Spawn(const ScriptDict& defTable) {
    BaseMonster::Spawn(defTable);
    // The base has already spawned; an invalid table only leaves the member defaults of 7 and 5 in
    // place.
    if (!defTable.IsValid()) return;
    m_timeBetweenAttacks = FiniteOr(defTable.GetFloatDefault("time_between_attacks", 7.0f), 7.0f);
    m_distToWalkAfterRun = FiniteOr(defTable.GetFloatDefault("dist_to_walk_after_run", 5.0f), 5.0f);
}

bool Marauder::CreatePhysics() {
    // The shared hit boxes; a model without a hit-box table or bounds gets
    // the box of a standing figure.
    const rend::RenderModel* model = GetModel();
    Vec3 low, high;
    GetLocalBounds(low, high);
    // The standing box is used only when the hit boxes are missing and the bounds are empty on
    // some axis. Written as a negated test so that NaN bounds count as missing too.
    if ((!model || model->hitBoxCount == 0) && !(high.x > low.x && high.y > low.y && high.z > low.z))
        SetLocalBounds(kBodyLow, kBodyHigh);
    // Comes last, so that the bounds are in place when the base builds the physics.
    return BaseMonster::CreatePhysics();
}

MeleeWeaponBase* Marauder::GetWeapon() const {
    EntityContainer* container = GetEntityContainer();
    MeleeWeaponBase* weapon = container ? MeleeWeaponBase::Cast(container->GetEntity(m_weapon)) : nullptr;
    // A weapon that now hangs on another parent no longer counts as held.
    if (weapon && weapon->GetParent() == this) return weapon;
    // The handle is not saved: a loaded marauder finds its weapon among its
    // children (the save keeps the child and its binding).
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (MeleeWeaponBase* held = MeleeWeaponBase::Cast(child); held && !held->IsRemoved()) {
            // Stored so that the next call takes the short way; m_weapon is mutable for this write
            // in a const method.
            m_weapon = held->GetHandle();
            return held;
        }
    return nullptr;
}

void Marauder::SpawnAdditionalEntities() {
    const char* weaponDef = DefText(*this, "melee_weapon");
    const char* bone = DefText(*this, "melee_weapon_lp");
    EntityContainer* container = GetEntityContainer();
    if (!*weaponDef || !*bone || !container) return;
    // The def name comes from data and may name any class, hence the cast and the removal below,
    // without which the wrong entity would stay in the world.
    BaseEntity* entity = container->SpawnEntityByDefName(weaponDef, nullptr);
    MeleeWeaponBase* weapon = MeleeWeaponBase::Cast(entity);
    if (!weapon) {
        if (entity) {
            VK2_ERROR("Marauder '%s': '%s' is no melee weapon", GetName(), weaponDef);
            entity->Remove();
        }
        return;
    }
    m_weapon = weapon->GetHandle();
    // The parent given here is what GetWeapon checks, so an unbound weapon would not be found.
    BindToBone(FindBone(bone), weapon, this);
    weapon->SetFlag(EntityFlags::kSpawnedByParent, true);
    weapon->SetOwner(this);
}

void Marauder::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    // May be null; the two swing commands are then still consumed and do not reach the base.
    MeleeWeaponBase* weapon = GetWeapon();
    switch (command.command) {
        case kFrameCommandAttackStart:
            if (weapon) weapon->StartSwing(weapon->GetWorldTransform());
            return;
        case kFrameCommandAttackStop:
            if (weapon) weapon->StopSwing();
            return;
        default: BaseMonster::HandleFrameCommand(command, offset);
    }
}

void Marauder::Update() {
    BaseMonster::Update();
    MeleeWeaponBase* weapon = GetWeapon();
    // The removal test follows the base update, which may have removed the marauder in this same
    // frame.
    if (!weapon || IsRemoved() || !weapon->Attack().IsActive()) return;
    const Matrix44 at = weapon->GetWorldTransform();
    if (weapon->m_hitBone >= 0) {
        // The weapon's own swing needs its hit bone, and the tail is drawn only on this path.
        weapon->UpdateSwing(at, GameClock::delta, 0, 1.0f);
        if (weapon->m_tailBone >= 0) weapon->UpdateTail(at, GameClock::gameTime, GameClock::delta);
    } else {
        // A blade without a hit bone strikes from its own origin.
        weapon->Attack().Update(at, GameClock::delta, DamageType::kSword, nullptr, 1.0f, this);
    }
}

void Marauder::OnInactiveChanged(bool inactive) {
    BaseMonster::OnInactiveChanged(inactive);
    // The weapon is an entity of its own, so hiding the marauder does not by itself hide it.
    if (MeleeWeaponBase* weapon = GetWeapon()) weapon->SetHidden(inactive);
}

int Marauder::StateMarauderAttack(int& stage) {
    switch (stage) {
        case 0:
            // Too early for another swing: the state leaves without playing anything. A stamp
            // equal to the current time already allows the attack.
            if (m_nextAttackTime > GameClock::gameTime) return LeaveTo(*this, MonsterState::kSideways);
            StartMoveOrder(MoveOrder(MoveOrderKind::kNone), 1);
            PlayActivity(kMarauderAttackActivity, false, true, false);
            return StageResult::kContinueAt + 1;
        case 1:
            if (!IsActivityDone()) {
                // Written again on each waiting pass, so the pause counts from the end of the
                // animation: a last wait at 12.0 with 7 seconds between attacks allows the next
                // one at 19.0.
                m_nextAttackTime = GameClock::gameTime + m_timeBetweenAttacks;
                return StageResult::kWait;
            }
            return LeaveTo(*this, MonsterState::kSideways);
        default: return StageResult::kFailed;
    }
}

int Marauder::StateDestroy(int& stage) {
    const int result = StateMarauderAttack(stage);
    // Anything but kQueued means that the attack is still running or has failed. kQueued comes
    // both after the swing and when stage 0 refuses it.
    if (result != StageResult::kQueued) return result;
    // Drops the pause. With a stamp of 19 at time 15, stage 0 queues kSideways; here the stamp
    // becomes 0 and LeaveTo replaces the queued state with kCombat, so the next attack is not held
    // back.
    m_nextAttackTime = 0.0f;
    return LeaveTo(*this, MonsterState::kCombat);
}

}  // namespace vk2::ai
