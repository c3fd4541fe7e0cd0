// The player's locomotion states: standing (Idle, Relax, Threat), running
// (Move), jumping and falling with their landings and the fall damage, and
// the knock-back (CastedAway); with the activity choice the states share
// and the weapon-at-rest and fire-energy tests the state choice reads.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "actors/player_character.h"
#include "app/clock/game_clock.h"
#include "app/input/controller_rumble.h"
#include "core/console/cvar_table.h"
#include "entity/damage_info.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"

namespace vk2::ai {

namespace {

// The handlers tell the state thread to wait, to continue at a stage or to switch state. Idle,
// Relax, Move and Threat follow SelectState, which ranks the player's wishes; Jump, Fall and
// CastedAway run through their own stages and are not cut short by it. Movement is not applied
// directly: the handlers choose activities, ask for rotations and add to m_addDisplacement. Jump
// and Fall share m_moveJump, m_moveJumpYaw and m_jumpSpeed, which are set as the state begins and
// read by the helpers for turning, carried speed and the choice of activity.
constexpr float kDegrees = 57.29578f;
// Every landing shakes the pad: both motors at 0.2 (0x3333) for 0.2 s.
constexpr float kLandingRumble = 0.2f;
constexpr float kLandingRumbleTime = 0.2f;

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The ground part has to be longer than 1e-6; a vertical or zero vector has no heading to compare.
bool HasHeading(const Vec3& d) { return IsFinite(d) && d.x * d.x + d.z * d.z > 1e-12f; }

// Brings an angle into -180 up to but not including 180, so that differences of headings take the
// short way round: 170 - (-170) = 340 becomes -20. fmod keeps the sign of its input, hence the
// correction below 0. A non-finite angle counts as 0.
float Wrap180(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    degrees = std::fmod(degrees + 180.0f, 360.0f);
    if (degrees < 0.0f) degrees += 360.0f;
    return degrees - 180.0f;
}

// The heading of a direction: atan2(x, -z) in degrees (facing -z is 0, +x 90).
float Heading(const Vec3& d) { return std::atan2(d.x, -d.z) * kDegrees; }

// The vector turned about the vertical axis by degrees, as headings grow.
Vec3 TurnAboutY(const Vec3& v, float degrees) {
    const float a = degrees / kDegrees, c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

int Activity(const char* name) { return rend::GetActivityId(name); }

int ContinueAt(int stage) { return StageResult::kContinueAt + stage; }

}  // namespace

// --- Weapon rest, fire energy and the state choice.

bool PlayerCharacter::IsWeaponLowered() const {
    // In the melee form a wish to aim counts just on a turret, and not at all during a swarm
    // isolate.
    const bool aiming = m_wantAim && (!m_meleeMode || Resolve(m_turret)) && !m_doSwarmIsolate;
    // A friend in the sights or a wall in the way lowers the weapon even while aiming. Otherwise
    // it stays up while the player aims or fires and until m_weaponLowerTimer has run out.
    return m_aimingToFriendly || m_weaponBlockedByWall || (!aiming && !m_wantFire && m_weaponLowerTimer <= 0.0f);
}

// An aimed shot is measured against the cost of a single shot, an unaimed one against that of
// automatic fire. The energizer and the ranged weapon need no weapon energy.
bool PlayerCharacter::HasFireEnergy() const {
    if (energizer || m_useRangedWeapon) return true;
    return m_weaponEnergy >= (m_wantAim ? m_fireOnceEnergy : m_fireAutoEnergy);
}

// The order of the tests is the priority: falling beats all wishes, then come jump, throw,
// harvest, weapon pick-up, melee, reload, fire, block and move. A fire wish that is not possible,
// for want of energy or because of a wall, does not stop the search, so the player can still block
// or run.
int PlayerCharacter::SelectState() {
    using namespace PlayerState;
    if (m_fallTime < 0.0f) return kFall;
    if (m_wantJump) return kJump;
    if (m_wantThrowGrenade) return m_rollGrenade ? kRollGrenade : kThrow;
    if (m_wantHarvest) return kHarvest;
    if (m_isPickingUpMelee || m_isPickingUpRanged) return kPickingUpWeapon;
    // A kick is a melee attack of its own, with or without a blow running.
    if (m_isHitting || m_meleeHitKick) return Resolve(m_fatalityTarget) ? kMeleeAttack2 : kMeleeAttack;
    if (m_wantReload && !m_meleeMode) return kReload;
    if (m_wantFire && !m_meleeMode && !m_aimingToFriendly && !m_weaponBlockedByWall && HasFireEnergy())
        return kRangeAttack;
    if (m_wantBlocking) return kBlock;
    if (m_moveInput.IsActive()) return kMove;
    return kIdle;
}

// --- Activities.

bool PlayerCharacter::HasSequenceFor(int activity) const {
    // The range test comes before the lookup, so kActivityNone and numbers past the table do not
    // reach the model.
    const rend::RenderModel* model = GetModel();
    return model && activity > kActivityNone && activity < rend::kActivityCount &&
           model->FindSequenceForActivity(activity, nullptr);
}

int PlayerCharacter::TranslateActivity(int activity) {
    // The weapons' own variants of the activities join with the weapons;
    // until a weapon offers one, the plain activity plays in both forms.
    return activity;
}

int PlayerCharacter::IdleActivity() {
    if (m_meleeMode) return Activity("IDLE");
    return TranslateActivity(Activity(IsWeaponLowered() ? "IDLE" : "STAND_AIM"));
}

int PlayerCharacter::RunActivity() {
    if (m_meleeMode) return Activity("RUN");
    return TranslateActivity(Activity(IsWeaponLowered() ? "RUN" : "RUN_AIM"));
}

int PlayerCharacter::JumpActivity() { return TranslateActivity(Activity(m_moveJump ? "RUN_JUMP" : "STAND_JUMP")); }

int PlayerCharacter::FallActivity(bool loop) {
    if (loop) return TranslateActivity(Activity(m_moveJump ? "RUN_LONG_FALL" : "LONG_FALL"));
    return TranslateActivity(Activity(m_moveJump ? "RUN_FALL" : "FALL"));
}

// Reads m_moveJump, so the states call it before they change that flag for the landing. After a
// running jump, no input or a pull back gives the stopping variant.
int PlayerCharacter::LandingActivity(bool hurt) {
    const char* name;
    if (hurt)
        name = m_moveJump ? "RUN_LONG_LANDING" : "STAND_LONG_LANDING";
    else if (m_moveJump)
        name = !m_moveInput.IsActive() || m_moveInput.IsBackPressed() ? "RUN_STOP_LANDING" : "RUN_LANDING";
    else
        name = "STAND_LANDING";
    return TranslateActivity(Activity(name));
}

// Tries the best variant first and falls back to what the model has. Aiming left with a yaw of 150
// asks for AIM_ROT_BACK_LEFT, then AIM_ROT_LEFT, then ROT_LEFT.
int PlayerCharacter::TurnActivity(bool left) {
    const bool aimTurn = !m_meleeMode && !IsWeaponLowered();
    const int back = Activity(aimTurn ? (left ? "AIM_ROT_BACK_LEFT" : "AIM_ROT_BACK_RIGHT")
                                      : (left ? "ROT_BACK_LEFT" : "ROT_BACK_RIGHT"));
    const int plain = Activity(aimTurn ? (left ? "AIM_ROT_LEFT" : "AIM_ROT_RIGHT") : (left ? "ROT_LEFT" : "ROT_RIGHT"));
    const int fallback = Activity(left ? "ROT_LEFT" : "ROT_RIGHT");
    const auto translated = [this](int a) { return m_meleeMode ? a : TranslateActivity(a); };
    const int backT = translated(back);
    // A turn to the back that is already playing is kept, since m_desiredAimYaw shrinks below 140
    // as the body turns and the activity would otherwise change halfway.
    if (m_currentActivity == backT) return backT;
    if (std::fabs(m_desiredAimYaw) > 140.0f && HasSequenceFor(backT)) return backT;
    const int plainT = translated(plain);
    if (HasSequenceFor(plainT)) return plainT;
    return translated(fallback);
}

// --- Turning in the air and on landing.

Vec3 PlayerCharacter::JumpDirection() const { return TurnAboutY(m_cameraDir, m_moveJumpYaw); }

// In a running jump the turn is timed to finish with the animation blend; after that, and in a
// standing jump, the player turns at the normal rate. For a standing jump the yaw is 0, which
// means the camera's direction.
void PlayerCharacter::TurnInAir() {
    if (m_moveJump && IsAnimationBlending())
        RotateToDirectionSmooth(JumpDirection(), GetBlendTimeLeft());
    else
        RotateTowards(JumpDirection());
}

// The turn is spread over the blend, or over the rest of the landing once the blend is done.
void PlayerCharacter::TurnWhileLanding() {
    RotateToDirectionSmooth(JumpDirection(), IsAnimationBlending() ? GetBlendTimeLeft() : GetTimeLeft());
}

// Just the horizontal part is carried; the fall itself runs on m_verticalSpeed and gravity.
void PlayerCharacter::CarryJumpSpeed() {
    m_addDisplacement = m_addDisplacement + Vec3{m_jumpSpeed.x, 0.0f, m_jumpSpeed.z} * GameClock::delta;
}

// A jump out of a fall needs more than the wish: the player must have been sliding for longer than
// the cvar's time.
bool PlayerCharacter::WantsAirJump() const {
    return m_wantJump && m_slideTime > cvars::game_slideTimeBeforeJump.GetFloat();
}

// Returns whether the landing hurt, which decides the landing activity and stage. Between the two
// heights the damage grows evenly: with 5 as the harmless height, 15 as the fatal one and 200
// health, a drop of 10 costs 100 and one of 20 is capped at 200.
bool PlayerCharacter::ApplyFallDamage() {
    AddPrimaryControllerRumble2(-1, kLandingRumble, kLandingRumbleTime, kLandingRumble);
    const float h = m_fallStartHeight - GetPos().y;
    // Written as a negated test so that a NaN height also counts as harmless.
    if (!(h > m_safeFallHeight)) return false;
    const float maximum = GetMaxHealth();
    // Heights that are equal or the wrong way round would divide by 0 or turn the sign, so such a
    // drop costs the full maximum.
    float amount = m_safeFallHeight < m_fatalFallHeight
                       ? (h - m_safeFallHeight) / (m_fatalFallHeight - m_safeFallHeight) * maximum
                       : maximum;
    amount = std::clamp(std::isfinite(amount) ? amount : maximum, 0.0f, std::max(maximum, 0.0f));
    DamageInfo info;
    info.Init(nullptr, nullptr, amount, DamageType::kFall | DamageType::kIgnoreDamageScale);
    TakeDamage(info);
    return true;
}

// --- The states.

int PlayerCharacter::StateIdle(int&) {
    const int next = SelectState();
    if (next != PlayerState::kIdle) return m_stateThread.SwitchState(next);
    int activity;
    if (m_rotDir == 1 && !m_meleeMode && !IsWeaponLowered())
        activity = TurnActivity(true);
    else if (m_rotDir == 2 && !m_meleeMode && !IsWeaponLowered())
        activity = TurnActivity(false);
    else
        activity = IdleActivity();
    // The activity is refreshed before the relax test, so idle has its animation even on the
    // update that leaves it.
    UpdateActivity(activity, false, true);
    if (m_relaxTimer <= 0.0f) return m_stateThread.SwitchState(PlayerState::kRelax);
    return StageResult::kWait;
}

int PlayerCharacter::StateRelax(int& stage) {
    switch (stage) {
        case 0: {
            const int relax = m_meleeMode ? Activity("RELAX") : TranslateActivity(Activity("RELAX"));
            // Idle switches here as soon as the timer is at 0 or below. Going back without raising
            // the timer would make the two states alternate without end.
            if (!HasSequenceFor(relax)) {
                // No relaxing until something resets the timer.
                m_relaxTimer = FLT_MAX;
                return m_stateThread.SwitchState(PlayerState::kIdle);
            }
            PlayActivity(relax, false, true, false);
            return ContinueAt(1);
        }
        case 1: {
            const int next = SelectState();
            if (next != PlayerState::kIdle && next != PlayerState::kRelax) return m_stateThread.SwitchState(next);
            // A mutant change cuts the relax animation short.
            if (!IsActivityDone() && !m_mutantChanging) return StageResult::kWait;
            return m_stateThread.SwitchState(PlayerState::kIdle);
        }
        default:
            return StageResult::kFailed;
    }
}

int PlayerCharacter::StateMove(int&) {
    const int next = SelectState();
    // Idle is let through here because it is what SelectState returns without input; the next line
    // handles that case.
    if (next != PlayerState::kIdle && next != PlayerState::kMove) return m_stateThread.SwitchState(next);
    if (!m_moveInput.IsActive()) return m_stateThread.SwitchState(PlayerState::kIdle);
    // The run loops; its root motion carries the character along the way it
    // faces, which turns toward the camera's view turned by the input.
    UpdateActivity(RunActivity(), true, !IsRunningActivity());
    // Crouched, the character sneaks: its run plays at half pace.
    m_speedFactor = IsCrouching() ? kCrouchPace : 1.0f;
    RotateTowards(TurnAboutY(m_cameraDir, m_moveInput.GetAngle()));
    return StageResult::kWait;
}

// m_jumpStage tells how far the jump is: 1 take-off, 2 its later part, 3 falling, 4 landed and 0
// when over. Gravity is off through 1 and 2, where the animation carries the player, and comes
// back on with the fall or an early landing.
int PlayerCharacter::StateJump(int& stage) {
    switch (stage) {
        case 0:
            // Pulling back counts as a standing jump, as does no input.
            m_moveJump = m_moveInput.IsActive() && !m_moveInput.IsBackPressed();
            // Used up here; left set, it would start another jump as soon as SelectState is asked
            // again.
            m_wantJump = false;
            m_jumpStage = 1;
            PlayActivity(JumpActivity(), false, true, false);
            m_gravityEnabled = false;
            m_verticalSpeed = 0.0f;
            UpdateElevatorVelocity();
            m_jumpSpeed = Vec3{};
            m_moveJumpYaw = m_moveJump ? m_moveInput.lastMoveAngle : 0.0f;
            return ContinueAt(1);
        case 1:
            TurnInAir();
            ApplyAirControl();
            m_jumpSpeed = GetMoverVelocity();
            // The take-off goes on until the player moves downward with the blend finished, or
            // until the activity ends. A speed left over in the second case is cleared.
            // m_standingOnCollision is not read in this stage, so the ground being left is not
            // taken for a landing.
            if (m_jumpSpeed.y >= -0.001f || IsAnimationBlending()) {
                if (!IsActivityDone()) return StageResult::kWait;
                m_jumpSpeed = Vec3{};
            }
            m_jumpStage = 2;
            return ContinueAt(2);
        case 2:
            // m_fallStartHeight is set on the way into stage 3, so this early landing does not go
            // through ApplyFallDamage and uses the unhurt activity.
            if (m_standingOnCollision) {
                // Landed before the take-off ended.
                m_gravityEnabled = true;
                m_verticalSpeed = 0.0f;
                m_elevMemory = Vec3{};
                m_jumpStage = 4;
                PlayActivity(LandingActivity(false), false, true, false);
                m_moveJump = m_moveJump && m_moveInput.IsActive();
                return ContinueAt(4);
            }
            TurnInAir();
            ApplyAirControl();
            if (IsActivityDone()) {
                m_gravityEnabled = true;
                // Gravity takes over from the speed the animation had last, so the fall starts
                // without a jerk.
                m_verticalSpeed = m_jumpSpeed.y;
                m_elevMemory = Vec3{};
                m_jumpStage = 3;
                // The drop is measured from where the fall begins, not from where the player
                // jumped.
                m_fallStartHeight = GetPos().y;
                PlayActivity(FallActivity(false), false, true, false);
                return ContinueAt(3);
            }
            {
                const Vec3 v = GetMoverVelocity();
                // A velocity without vertical motion is not stored, so the last one that had some
                // stays for the start of the fall.
                if (std::fabs(v.y) > 0.0001f) m_jumpSpeed = v;
            }
            return StageResult::kWait;
        case 3:
            if (m_standingOnCollision) {
                m_jumpStage = 4;
                const bool hurt = ApplyFallDamage();
                PlayActivity(LandingActivity(hurt), false, true, false);
                // Changed after the landing activity was chosen, since LandingActivity needs the
                // value from the jump. From here on it says whether the player may steer during
                // the landing.
                m_moveJump = m_moveJump && !hurt && m_moveInput.IsActive() && !m_moveInput.IsBackPressed();
                return ContinueAt(hurt ? 5 : 4);
            }
            CarryJumpSpeed();
            TurnInAir();
            ApplyAirControl();
            if (IsActivityDone()) PlayActivity(FallActivity(true), true, true, false);
            if (WantsAirJump()) return m_stateThread.SwitchState(PlayerState::kJump);
            return StageResult::kWait;
        case 4:
            if (IsActivityDone()) {
                m_jumpStage = 0;
                return m_stateThread.SwitchState(PlayerState::kIdle);
            }
            if (m_moveJump) {
                // The yaw follows the input during the landing, so a run can go on in a new
                // direction; without input it returns to the camera's.
                m_moveJumpYaw = m_moveInput.IsActive() && !m_moveInput.IsBackPressed() ? m_moveInput.lastMoveAngle : 0.0f;
                TurnWhileLanding();
            }
            return StageResult::kWait;
        case 5:
            if (!IsActivityDone()) return StageResult::kWait;
            m_jumpStage = 0;
            return m_stateThread.SwitchState(PlayerState::kIdle);
        default:
            return StageResult::kFailed;
    }
}

// The same fall as the later stages of StateJump, for a player who left the ground without
// jumping. Speed and yaw are taken as the state begins.
int PlayerCharacter::StateFall(int& stage) {
    switch (stage) {
        case 0:
            m_jumpStage = 3;
            m_fallStartHeight = GetPos().y;
            m_moveJump = m_moveInput.IsActive() && !m_moveInput.IsBackPressed();
            m_jumpSpeed = GetMoverVelocity();
            m_moveJumpYaw = m_moveJump ? m_moveInput.lastMoveAngle : 0.0f;
            UpdateActivity(FallActivity(false), false, true);
            return ContinueAt(1);
        case 1:
            if (m_standingOnCollision) {
                m_jumpStage = 4;
                const bool hurt = ApplyFallDamage();
                UpdateActivity(LandingActivity(hurt), false, true);
                // Steering ends with a hurt landing, without input or when pulling back. Stage 2
                // then turns with the yaw from the start of the fall.
                m_moveJump = m_moveJump && !hurt && m_moveInput.IsActive() && !m_moveInput.IsBackPressed();
                return ContinueAt(hurt ? 3 : 2);
            }
            TurnInAir();
            ApplyAirControl();
            CarryJumpSpeed();
            if (WantsAirJump()) return m_stateThread.SwitchState(PlayerState::kJump);
            if (IsActivityDone()) PlayActivity(FallActivity(true), true, true, false);
            return StageResult::kWait;
        case 2:
            if (!IsActivityDone()) {
                if (m_moveJump) TurnWhileLanding();
                return StageResult::kWait;
            }
            m_jumpStage = 0;
            return m_stateThread.SwitchState(PlayerState::kIdle);
        case 3:
            if (!IsActivityDone()) return StageResult::kWait;
            m_jumpStage = 0;
            return m_stateThread.SwitchState(PlayerState::kIdle);
        default:
            return StageResult::kFailed;
    }
}

int PlayerCharacter::StateCastedAway(int& stage) {
    switch (stage) {
        case 0: {
            const Vec3 push{m_castedAwayDir.x, 0.0f, m_castedAwayDir.z};
            // The push's yaw relative to the facing: positive to the right.
            const float a = HasHeading(push) ? Wrap180(Heading(push) - Heading(GetDirection())) : 0.0f;
            const char* name;
            // A push roughly along the facing turns the player with it, and one from roughly ahead
            // turns the player against it, so the body turns by less than 45 degrees. A push
            // without a heading has a = 0 and lands in this case.
            if (std::fabs(a) < 45.0f) {
                FaceDirection(push);
                name = "CASTED_AWAY_FRONT";
            } else if (std::fabs(a) > 135.0f) {
                FaceDirection(push * -1.0f);
                name = "CASTED_AWAY_BACK";
            } else {
                // Side on to the push, the push at its side.
                FaceDirection(TurnAboutY(push, a > 0.0f ? -90.0f : 90.0f));
                // Facing 0 with a push toward 100 gives a = 100: the new facing is 10, which
                // leaves the push exactly 90 degrees to the right.
                name = a > 0.0f ? "CASTED_AWAY_LEFT" : "CASTED_AWAY_RIGHT";
            }
            PlayActivity(Activity(name), false, true, false);
            m_isCastedAway = true;
            return ContinueAt(1);
        }
        case 1: {
            // Without ground below, the knock-back gives way to a fall, but not before half of its
            // animation has played.
            if (m_fallTime < 0.0f && m_sequence && GetLocalTime() > 0.5f) {
                m_isCastedAway = false;
                return m_stateThread.SwitchState(PlayerState::kFall);
            }
            // The knock-back's displacement eases out over the animation left.
            const float t = m_sequence ? GetTimeLeft() : 0.0f;
            const float dt = GameClock::delta;
            Vec3& pending = m_castedAwayAddDisp;
            // A broken displacement is dropped here, before it can reach the player's position.
            if (!IsFinite(pending)) pending = Vec3{};
            if (t > dt && dt > 0.0f) {
                const float k = dt / t;
                // Taking 2k - k * k leaves (1 - k) squared, which is fast at first and slow at the
                // end. With 4 units, 1 s left and steps of 0.25 s, the first step moves 1.75 and
                // leaves 2.25, and the second leaves 1.
                const Vec3 part = pending * (2.0f * k - k * k);
                m_addDisplacement = m_addDisplacement + part;
                pending = pending - part;
            } else {
                m_addDisplacement = m_addDisplacement + pending;
                pending = Vec3{};
            }
            if (!IsActivityDone()) return StageResult::kWait;
            m_isCastedAway = false;
            return m_stateThread.SwitchState(PlayerState::kIdle);
        }
        default:
            return StageResult::kFailed;
    }
}

// Plays the threat once and then returns to idle; another state chosen by SelectState interrupts
// it.
int PlayerCharacter::StateThreat(int& stage) {
    switch (stage) {
        case 0:
            PlayActivity(TranslateActivity(Activity("THREAT")), false, true, false);
            return ContinueAt(1);
        case 1: {
            const int next = SelectState();
            if (next != PlayerState::kIdle && next != PlayerState::kThreat) return m_stateThread.SwitchState(next);
            if (!IsActivityDone()) return StageResult::kWait;
            return m_stateThread.SwitchState(PlayerState::kIdle);
        }
        default:
            return StageResult::kFailed;
    }
}

}  // namespace vk2::ai
