// BaseMonster's think loop: dormancy far from the camera, the perception
// tick, the AI update, the state switch, activation and the frame commands
// a monster handles.
#include "ai/base_monster.h"

#include <cmath>

#include "ai/ai_manager.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_view_world.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/sequence.h"

namespace vk2::ai {

namespace {

// Scene visibility bits of the views a monster counts as rendered in.
constexpr uint32_t kRenderedViewMask = 0xffff;

void RequestManagerRebalance() {
    if (AIManager* manager = AIManager::Get()) manager->RequestRebalance();
}

}  // namespace

void BaseMonster::Think() {
    const float dt = GameClock::delta;
    if (IsDead()) {
        // A death inside a physics step leaves the boxes for this think.
        if (m_hitBoxCount > 0) RemoveHitBoxes();
        if (m_glowFadeoutTimer > 0.0f) UpdateGlowFadeout(dt);
        if (m_ragdollPending) {
            // Cleared first, so the fall is started once. The entity is removed afterwards unless
            // the fall has already done so.
            m_ragdollPending = false;
            FallAsRagdoll();
            if (!IsRemoved()) Remove();
            return;
        }
        // Without a death pose the corpse is left to UpdateCorpse. With one, the pose plays to its
        // end here and the entity is then removed.
        if (!m_bDeathPose) {
            UpdateCorpse();
            return;
        }
        AnimatedEntity::Think();
        if (GetCurrentActivity() != kActivityNone && !IsActivityDone()) return;
        if (!IsRemoved()) Remove();
        return;
    }
    // A frame without elapsed time changes nothing for a living monster, neither timers nor
    // animation.
    if (IsDeactivated() || !cvars::npc_think.GetBool() || GetEntityViewWorld().IsEditor() || dt == 0.0f) return;
    if (m_swarmIsolateTimer > 0.0f && UpdateSwarmIsolation(dt)) return;
    if (m_isolateHighlightTime != 0.0f) UpdateIsolateHighlight(dt);

    const bool rendered = IsRenderedThisFrame(kRenderedViewMask);
    m_flagsA = static_cast<uint8_t>(rendered ? (m_flagsA | MonsterFlagA::kRendered)
                                             : (m_flagsA & ~MonsterFlagA::kRendered));
    // A scripted monster counts as near at any distance. Without an active camera, being rendered
    // or scripted is all that can keep it awake.
    bool near = rendered || IsScripted();
    if (!near)
        if (const rend::Camera* camera = rend::GetActiveCamera()) {
            const float reach = cvars::ai_monsterDistToUpdate.GetFloat();
            // Both sides are squared: a reach of 30 is compared as 900.
            near = (camera->position - GetPos()).LengthSq() < reach * reach;
        }

    // Read before UpdateDormancy changes it. A monster that wakes now first runs Update on its
    // next think, and one that falls dormant now still finishes this one.
    const bool awake = !IsDormant();
    UpdateDormancy(near);
    if (awake) {
        m_flagsA |= MonsterFlagA::kLightFrame;
        m_perceptionTimer -= dt;
        if (m_perceptionTimer <= 0.0f) {
            m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kLightFrame);
            m_perceptionTimer += kPerceptionInterval;
            // Adding the interval keeps the rhythm; a long frame drops the ticks it missed. With
            // an interval of 0.1, a timer at -0.03 goes to 0.07, while one at -0.28 would still be
            // negative and is set to 0.1.
            if (m_perceptionTimer <= 0.0f) m_perceptionTimer = kPerceptionInterval;
        }
        Update();
        if (IsRemoved()) return;
    }
    // An unseen monster that is dormant or idle skips animation and movement altogether.
    if (rendered || (awake && GetCurrentActivity() != kActivityIdle)) {
        AnimatedEntity::Think();
        TurnByMover();
        MoveByVelocity(GetSteeredMoverVelocity(), dt);
    }
    if (awake && !IsDead() && !IsRemoved()) PostThink();
    // The boxes follow the pose of this frame.
    if (!IsDead() && !IsRemoved()) {
        FollowHitBoxes();
        ReportVehicleContacts();
    }
}

void BaseMonster::TurnByMover() {
    // Only the turn about the up axis: the model's mover stays upright.
    const Quat q = m_moverRotation;
    // Taken and reset before the early return, so a turn is used at most once.
    m_moverRotation = Quat::Identity();
    // Keeping y and w and scaling them to unit length leaves the turn about the up axis. From
    // (0.5, 0.5, 0.5, 0.5) remains (0, 0.707, 0, 0.707), a turn of 90 degrees. A length near zero
    // cannot be scaled and is skipped.
    const float length = std::sqrt(q.y * q.y + q.w * q.w);
    if (q.y == 0.0f || !std::isfinite(length) || length < 1e-6f) return;
    const Matrix44 turn = Matrix44::FromQuat(Quat(0.0f, q.y / length, 0.0f, q.w / length));
    const Matrix44& world = GetWorldTransform();
    Matrix44 m = Matrix44::Multiply(turn, world);
    // The old position is put back, so the turn cannot move the monster.
    m.SetTranslation(world.GetTranslation());
    SetBoneTransform(0, m);
}

void BaseMonster::UpdateDormancy(bool near) {
    const float now = GameClock::gameTime;
    if (m_ignoreDormant || cvars::npc_ignoreDormant.GetBool() || near) {
        if (IsDormant()) {
            m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kDormant);
            // Wakes with a perception tick in this very frame.
            m_perceptionTimer = 0.0f;
            RequestManagerRebalance();
        }
        // Pushed forward on each near call, so dormancy needs the whole delay without
        // interruption.
        m_dormantTimer = now + kDormantDelay;
        return;
    }
    if (now >= m_dormantTimer && !IsDormant()) {
        SetState(MonsterState::kIdle, true);
        // Set after SetState, which clears this same flag.
        m_flagsA |= MonsterFlagA::kDormant;
    }
}

void BaseMonster::Update() {
    // Only a frame that steers turns the body off its way.
    m_bodyYawOffset = 0.0f;
    UpdateSenses();
    m_stateThread.RunStates();
    // A state may kill or remove the monster, and then nothing further may steer it.
    if (IsDead() || IsRemoved()) return;
    // Routes are renewed only on perception ticks, whereas steps along them are taken on each
    // update.
    if (!(m_flagsA & MonsterFlagA::kLightFrame)) UpdateRoute();
    if (m_goal.kind != MoveOrderKind::kNone && !(m_flagsB & MonsterFlagB::kMoveFailed)) NavigationStep();
    SelectActivity();
    m_flagsB = static_cast<uint8_t>(m_flagsB & ~MonsterFlagB::kOneUpdate);
}

bool BaseMonster::SetState(int stateId, bool force) {
    if (!force && IsScripted()) return false;
    m_flagsA = static_cast<uint8_t>(m_flagsA & ~(MonsterFlagA::kDormant | MonsterFlagA::kScripted));
    // The slot is given up before the state that held it is cleared.
    VacateSquadSlot();
    m_stateThread.ClearStates();
    // An id the descriptor lacks is reported by the thread itself.
    m_stateThread.QueueState(stateId, 0.0f);
    return true;
}

void BaseMonster::SetActiveState(bool active) {
    if (active) {
        SetDrawingDisabled(false);
        OnInactiveChanged(false);
        OnActiveChanged(true);
        SetHitBoxesEnabled(true);
        SetFlag(EntityFlags::kNoTarget, false);
        // Tested before the flag is cleared below, so activating a monster that is already active
        // asks for no rebalance. The zero timer brings a perception tick on its first update.
        if (IsDeactivated()) {
            RequestManagerRebalance();
            m_perceptionTimer = 0.0f;
        }
        m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kDeactivated);
        return;
    }
    SetDrawingDisabled(true);
    OnInactiveChanged(true);
    PlayActivity(kActivityNone, false);
    OnActiveChanged(false);
    SetHitBoxesEnabled(false);
    SetFlag(EntityFlags::kNoTarget, true);
    m_flagsA |= MonsterFlagA::kDeactivated;
}

int BaseMonster::GetCurrentStateId() {
    const auto* head = m_stateThread.QueueHead();
    // The queue is asked before the pending list, and 0 means that neither holds a state.
    if (head) return head->stateId;
    const auto* pending = m_stateThread.PendingHead();
    return pending ? pending->stateId : 0;
}

void BaseMonster::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    BaseCharacter::HandleFrameCommand(command, offset);
    switch (command.command) {
        case kFrameCommandEnableDamage:
            // The monster's own flag and the entity flag change together, so that both give the
            // same answer about damage.
            m_flagsA = static_cast<uint8_t>(m_flagsA & ~MonsterFlagA::kNoDamage);
            SetFlag(EntityFlags::kDamageable, true);
            break;
        case kFrameCommandDisableDamage:
            m_flagsA |= MonsterFlagA::kNoDamage;
            SetFlag(EntityFlags::kDamageable, false);
            break;
        case kFrameCommandGravityDisable:
            m_gravityEnabled = false;
            m_verticalSpeed = 0.0f;
            UpdateElevatorVelocity();
            break;
        case kFrameCommandGravityEnable:
            m_gravityEnabled = true;
            // The vertical speed is zeroed on both switches, so the monster starts falling from
            // rest instead of resuming an older speed.
            m_verticalSpeed = 0.0f;
            m_elevMemory = Vec3{};
            break;
        default: break;
    }
}

}  // namespace vk2::ai
