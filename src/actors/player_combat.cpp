// The player character's combat states: fire and reload, grenade throw and
// roll, the melee blows and their combo, block and weapon pick-up, with
// the frame commands of their animations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/monster_link.h"
#include "actors/player_character.h"
#include "actors/weapons/weapon_base.h"
#include "app/input/controller_rumble.h"
#include "core/text/text_parse.h"
#include "entity/entity_render.h"
#include "entity/stimulus_list.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"

namespace vk2::ai {

namespace {

// The footsteps' stimulus: heard within 4 units for 0.4 s.
constexpr float kFootstepStimulusRadius = 4.0f;
constexpr float kFootstepStimulusLifetime = 0.4f;
// The blows' pad rumble: 0.2 plus up to 0.1, for 0.2 s.
constexpr float kBlowRumble = 0.2f;
constexpr float kBlowRumbleSpread = 0.1f;
constexpr float kBlowRumbleTime = 0.2f;

int Activity(const char* name) { return rend::GetActivityId(name); }
// Packs a stage number into the result a state returns, so that its next call enters the switch at
// that stage.
int ContinueAt(int stage) { return StageResult::kContinueAt + stage; }

bool Is(const char* name, const char* wanted) { return name && std::strcmp(name, wanted) == 0; }

// A slot number of a frame command, clamped to 0..4.
int SlotParameter(const char* text) { return std::clamp(text && *text ? StrToInt(text) : 0, 0, 4); }

// Indexed by blow number minus one: blow 1 plays ATTACK_STEP1 and blow 5 plays ATTACK_STEP5, so a
// caller must keep the number within 1..5.
const char* const kBlows[] = {"ATTACK_STEP1", "ATTACK_STEP2", "ATTACK_STEP3", "ATTACK_STEP4", "ATTACK_STEP5"};

}  // namespace

// --- Helpers.

bool PlayerCharacter::IsAutomaticFire() const {
    // With a ranged weapon in use its fire mode decides, and a failed cast counts as not
    // automatic. Otherwise the fire is automatic whenever the player is not aiming.
    if (m_useRangedWeapon) {
        const WeaponBase* weapon = WeaponBase::Cast(RangedWeapon());
        return weapon && weapon->m_fireMode == kFireModeAuto;
    }
    return !m_wantAim;
}

// Picks the animation for firing on the spot. Only automatic fire mixes in the turns: m_rotDir 1
// turns left, 2 turns right, and any other value keeps the plain fire cycle. A turn with no
// sequence for it also falls back to that cycle.
int PlayerCharacter::StandFireActivity() {
    if (!IsAutomaticFire()) return TranslateActivity(Activity("STAND_AIM_FIRE"));
    int activity = Activity("STAND_AIM_FIRE_CYCLE");
    if (m_rotDir == 1 || m_rotDir == 2) {
        const bool left = m_rotDir == 1;
        const int back = Activity(left ? "AIM_ROT_BACK_LEFT" : "AIM_ROT_BACK_RIGHT");
        const int turn = Activity(left ? "AIM_ROT_LEFT" : "AIM_ROT_RIGHT");
        // The turn to the back starts above 140 degrees and then holds for as long as it is the
        // current activity. A yaw of 150 starts it, and a fall to 120 while it plays does not swap
        // it for the ordinary turn.
        if (m_currentActivity == TranslateActivity(back) ||
            (std::fabs(m_desiredAimYaw) > 140.0f && HasSequenceFor(TranslateActivity(back))))
            activity = back;
        else if (HasSequenceFor(TranslateActivity(turn)))
            activity = turn;
    }
    return TranslateActivity(activity);
}

int PlayerCharacter::MoveFireActivity() {
    return TranslateActivity(Activity(IsAutomaticFire() ? "RUN_AIM_FIRE_CYCLE" : "RUN_AIM_FIRE"));
}

void PlayerCharacter::PlayAlliesAttackFailedSound() { PlayDefSoundKey("allies_attack_failed_sound"); }

// Decides whether a melee attack may go on. Only a living friend under the aim refuses it, with a
// sound; no target, a target that is no monster link and a dead friend all let it pass.
bool PlayerCharacter::ConsultMeleeTarget() {
    BaseEntity* target = Resolve(m_aimingEntity);
    if (!target || !AsMonsterLink(target)) return true;
    if (IsFriend(this, target) && !target->HasFlag(EntityFlags::kDead)) {
        PlayAlliesAttackFailedSound();
        return false;
    }
    // A successful roll leaves its result in m_fatalityTarget, which StateHit reads right after
    // this call to move on to kMeleeAttack2 instead of playing a blow.
    if (RollFatality(target)) m_fatalityTarget = target->GetHandle();
    return true;
}

// --- Fire and reload.

int PlayerCharacter::StateFire(int& stage) {
    const bool automatic = IsAutomaticFire();
    // Checked on every call, before the stage is looked at. A friend under the aim, a wall in the
    // way or a lack of fire energy stops automatic fire only; a single shot goes on in spite of
    // them.
    const bool stop = m_fallTime < 0.0f || m_wantJump || m_wantThrowGrenade || m_wantReload || m_wantHarvest ||
                      m_meleeMode || m_isHitting || (m_aimingToFriendly && automatic) ||
                      (!m_weaponBlockedByWall && automatic && !HasFireEnergy()) ||
                      (m_weaponBlockedByWall && automatic);
    const auto toIdle = [this]() {
        StopFire();
        m_isFiring = false;
        return m_stateThread.SwitchState(PlayerState::kIdle);
    };
    if (stop) return toIdle();
    WeaponBase* weapon = m_useRangedWeapon ? WeaponBase::Cast(RangedWeapon()) : nullptr;
    const bool moving = m_moveInput.IsActive();
    // Run on each waiting call of stage 3, so the animation follows the player as he starts or
    // stops moving, or turns on the spot, while the fire goes on.
    const auto playFire = [this](bool moving) {
        if (moving)
            UpdateActivity(MoveFireActivity(), true, !IsRunningActivity());
        else
            UpdateActivity(StandFireActivity(), IsAutomaticFire(), true);
    };
    switch (stage) {
        case 0:
            // A turn on the spot ends: the shot goes where the camera looks.
            FaceDirection(m_cameraDir);
            // Cleared before the activity is chosen, because StandFireActivity reads m_rotDir and
            // the desired yaw and would otherwise start the fire with a turn.
            m_rotDir = 0;
            m_desiredAimYaw = 0.0f;
            m_currentAimYaw = 0.0f;
            // Automatic fire ignores the delay. A single shot has to wait until m_fireOnceDelay
            // has run down to zero, or leaving and entering the state again would fire faster than
            // the animation allows.
            if (automatic || m_fireOnceDelay <= 0.0f) {
                if (moving)
                    PlayActivity(MoveFireActivity(), automatic, !IsRunningActivity(), false);
                else
                    PlayActivity(StandFireActivity(), automatic, true, false);
                ResetLowerTimer();
                if (automatic) {
                    if (weapon) weapon->SetFire(true);
                    m_isFiring = true;
                    return ContinueAt(3);
                }
                // The delay is the length left of the shot's animation. It outlives this state, so
                // a shot broken off by a change of movement still holds back the next one.
                m_fireOnceDelay = GetTimeLeft();
                return ContinueAt(moving ? 2 : 1);
            }
            // Still waiting for the delay: letting go of the trigger leaves the state, holding it
            // keeps stage 0 running with the ordinary run or idle animation.
            if (!m_wantFire) return m_stateThread.SwitchState(PlayerState::kIdle);
            UpdateActivity(moving ? RunActivity() : IdleActivity(), true, true);
            return StageResult::kWait;
        case 1:
        case 2: {
            const bool wanted = stage == 2;
            // The shot ends when its animation is done or when the player's movement no longer
            // matches the stage. In stage 1, for example, starting to run leaves for idle at once
            // with the delay kept; only a finished animation clears it below.
            if (!IsActivityDone() && moving == wanted) return StageResult::kWait;
            ResetLowerTimer();
            if (IsActivityDone()) {
                m_fireOnceDelay = 0.0f;
                if (IsClipEmpty() && CanRefill()) {
                    if (CanPlayReloadActivity()) {
                        // Set before the switch, since StateReload asks SelectState first and ends
                        // at once when the answer is not kReload. Its end clears the wish again.
                        m_wantReload = true;
                        return m_stateThread.SwitchState(PlayerState::kReload);
                    }
                    QuickReload();
                }
            }
            return m_stateThread.SwitchState(PlayerState::kIdle);
        }
        case 3:
            if (!m_wantFire) return toIdle();
            ResetLowerTimer();
            // Without a ranged weapon there is no clip to watch, and the fire runs until the
            // trigger is let go or a stop condition holds.
            if (weapon && IsClipEmpty()) {
                // Nothing left to load: the wish to fire is dropped together with the fire, unlike
                // in toIdle, which leaves m_wantFire as it is.
                if (!CanRefill()) {
                    StopFire();
                    m_isFiring = false;
                    m_wantFire = false;
                    return m_stateThread.SwitchState(PlayerState::kIdle);
                }
                if (CanPlayReloadActivity()) {
                    StopFire();
                    m_isFiring = false;
                    m_wantReload = true;
                    return m_stateThread.SwitchState(PlayerState::kReload);
                }
                // Refilled at once: the fire goes on.
                QuickReload();
                weapon->SetFire(true);
            }
            playFire(moving);
            return StageResult::kWait;
        default:
            return StageResult::kFailed;
    }
}

// Stage 0 stops the fire and starts the animation, then stage 1 (standing) or 2 (moving) waits for
// it and moves the ammunition. Every way out through end clears m_wantReload, so the request does
// not outlive the state.
int PlayerCharacter::StateReload(int& stage) {
    const auto end = [this]() {
        m_wantReload = false;
        ResetLowerTimer();
        return m_stateThread.SwitchState(PlayerState::kIdle);
    };
    if (SelectState() != PlayerState::kReload) return end();
    const bool moving = m_moveInput.IsActive();
    const auto playReload = [this](bool moving) {
        PlayActivity(TranslateActivity(Activity(moving ? "RUN_RELOAD_AG" : "STAND_RELOAD_AG")), false, true, false);
        // Holds the time left of the reload animation while it plays, and goes back to zero once
        // the ammunition has been handed over.
        m_reloadDelay = GetTimeLeft();
        return ContinueAt(moving ? 2 : 1);
    };
    switch (stage) {
        case 0:
            StopFire();
            m_isFiring = false;
            return playReload(moving);
        case 1:
        case 2: {
            if (!IsActivityDone() && moving == (stage == 2)) return StageResult::kWait;
            if (WeaponBase* weapon = WeaponBase::Cast(RangedWeapon())) {
                const int type = weapon->GetAmmoType();
                // A weapon without an ammunition type takes 100 and touches no reserve. For the
                // others AddAmmo is given the reserve and its result becomes the new reserve,
                // never below zero. The range test guards the index into m_ammo.
                if (type == kAmmoNone)
                    weapon->AddAmmo(100);
                else if (type >= 0 && type < kPlayerAmmoTypes)
                    m_ammo[type] = std::max(weapon->AddAmmo(m_ammo[type]), 0);
            }
            m_reloadDelay = 0.0f;
            // Reloads again for as long as a refill is possible, so a weapon may load in several
            // passes; a wish to fire ends the series after the current pass.
            if (CanRefill() && !m_wantFire) return playReload(moving);
            return end();
        }
        default:
            return StageResult::kFailed;
    }
}

// --- Grenades.

int PlayerCharacter::HoldGrenade(BaseEntity* grenade, const char* activity) {
    if (!grenade) {
        m_wantThrowGrenade = false;
        return m_stateThread.SwitchState(PlayerState::kIdle);
    }
    PlayActivity(Activity(activity), false, true, false);
    SetWeaponsHidden(true);
    m_grenade = grenade->GetHandle();
    BindToBone(std::max(GetThrowBone(), 0), grenade, this);
    return ContinueAt(1);
}

// Undoes HoldGrenade: removes the entity in the hand, if it still exists, and shows the weapons
// again. Both grenade states must end through here once the grenade is held, or the weapons would
// stay hidden.
int PlayerCharacter::LetGoOfGrenade() {
    if (BaseEntity* held = Resolve(m_grenade)) held->Remove();
    m_grenade = kNoEntity;
    m_wantThrowGrenade = false;
    SetWeaponsHidden(false);
    return m_stateThread.SwitchState(PlayerState::kIdle);
}

int PlayerCharacter::StateThrow(int& stage) {
    switch (stage) {
        case 0:
            return HoldGrenade(SpawnHandGrenade("HandGrenade"), "THROW");
        case 1:
            if (!IsActivityDone()) return StageResult::kWait;
            return LetGoOfGrenade();
        default:
            return StageResult::kFailed;
    }
}

int PlayerCharacter::StateRoll(int& stage) {
    switch (stage) {
        case 0: {
            if (!energizer) {
                // The roll costs weapon energy unless energizer is set. Having exactly the price
                // is enough: at a price of 20, an energy of 20 rolls and leaves 0, while 19 drops
                // the request.
                if (!(m_weaponEnergy >= m_rollGrenadeEnergy)) {
                    m_wantThrowGrenade = false;
                    return m_stateThread.SwitchState(PlayerState::kIdle);
                }
                m_weaponEnergy -= m_rollGrenadeEnergy;
            }
            return HoldGrenade(SpawnRollingGrenade("RollingGrenade"), "ROLL");
        }
        case 1:
            if (!IsActivityDone()) {
                // The grenade's own roll follows the player's animation.
                if (BaseEntity* held = Resolve(m_grenade)) {
                    EntityRenderInstance* instance = held->GetRenderInstance();
                    const EntityRenderHooks& hooks = GetEntityRenderHooks();
                    if (instance && instance->renderEntity && hooks.setMaterialParam)
                        hooks.setMaterialParam(instance->renderEntity, 0, 2.0f * GetLocalTime());
                }
                return StageResult::kWait;
            }
            return LetGoOfGrenade();
        default:
            return StageResult::kFailed;
    }
}

// --- Melee.

int PlayerCharacter::StateHit(int& stage) {
    const auto end = [this]() {
        m_isHitting = false;
        m_meleeHitKick = false;
        StopMelee();
        return m_stateThread.SwitchState(PlayerState::kIdle);
    };
    // Another state is wanted: a fatality target that still exists turns the attack into
    // kMeleeAttack2, anything else ends it.
    if (SelectState() != PlayerState::kMeleeAttack) {
        if (Resolve(m_fatalityTarget)) {
            StopMelee();
            return m_stateThread.SwitchState(PlayerState::kMeleeAttack2);
        }
        return end();
    }
    const auto blow = [this](int n) {
        PlayActivity(Activity(kBlows[n - 1]), false, true, false);
        return ContinueAt(n + 1);
    };
    // Without a break, the next blow the combo counter asks for.
    const auto next = [&](int wanted) { return !m_breakCombo && m_hitInCombo == wanted; };
    switch (stage) {
        case 0:
            if (!ConsultMeleeTarget()) return end();
            if (Resolve(m_fatalityTarget)) {
                StopMelee();
                return m_stateThread.SwitchState(PlayerState::kMeleeAttack2);
            }
            if (m_meleeHitKick) {
                PlayActivity(Activity("ATTACK_KICK"), false, true, false);
                return ContinueAt(1);
            }
            // A new chain starts with no break pending and no time for its first blow. It may
            // start in the middle: a counter of 3 plays ATTACK_STEP3 and goes on at stage 4.
            m_breakCombo = false;
            m_lastTimeOfFirstAttack = 0.0f;
            if (m_hitInCombo < 1 || m_hitInCombo > 5) {
                // Logged by the state thread; the attack ends rather than
                // failing again next frame.
                m_isHitting = false;
                StopMelee();
                return StageResult::kFailed;
            }
            return blow(m_hitInCombo);
        case 1:
            if (!IsActivityDone()) return StageResult::kWait;
            return end();
        case 2:
            if (!IsActivityDone()) return StageResult::kWait;
            // Noted when the first blow ends, not when it starts, and again each time the chain
            // comes back to blow 1 through stage 4.
            m_lastTimeOfFirstAttack = GameClock::gameTime;
            return next(2) ? blow(2) : end();
        case 3:
            if (!IsActivityDone()) return StageResult::kWait;
            return next(3) ? blow(3) : end();
        case 4:
            if (!IsActivityDone()) return StageResult::kWait;
            // After the third blow the combo forks: a counter of 4 goes on to the fourth blow, a
            // counter of 1 starts over from the first, and any other value ends the attack.
            if (next(4)) return blow(4);
            return next(1) ? blow(1) : end();
        case 5:
            if (!IsActivityDone()) return StageResult::kWait;
            return next(5) ? blow(5) : end();
        case 6:
            if (!IsActivityDone()) return StageResult::kWait;
            if (next(1)) {
                // The last blow of the combo: it ends after this one.
                PlayActivity(Activity(kBlows[0]), false, true, false);
                return ContinueAt(1);
            }
            return end();
        default:
            return StageResult::kFailed;
    }
}

// --- Block and pick-up.

int PlayerCharacter::StateBlock(int& stage) {
    if (SelectState() != PlayerState::kBlock) {
        DeactivateShield();
        return m_stateThread.SwitchState(PlayerState::kIdle);
    }
    const bool moving = m_moveInput.IsActive();
    switch (stage) {
        case 0:
            // Tested on entry only, before the shield goes up, so this way out has no shield to
            // lower. The wish is cleared as well, to keep the block from being asked for again.
            if (m_energy <= 0.0f) {
                m_wantBlocking = false;
                return m_stateThread.SwitchState(PlayerState::kIdle);
            }
            ActivateShield();
            PlayActivity(Activity(moving ? "WALK_BLOCK" : "STAND_BLOCK"), true, true, false);
            return ContinueAt(moving ? 2 : 1);
        case 1:
            if (moving) {
                PlayActivity(Activity("WALK_BLOCK"), true, true, false);
                return ContinueAt(2);
            }
            UpdateActivity(Activity(m_rotDir == 1 ? "BLOCK_ROT_LEFT" : m_rotDir == 2 ? "BLOCK_ROT_RIGHT" : "STAND_BLOCK"),
                           true, true);
            return StageResult::kWait;
        case 2:
            if (!moving) {
                PlayActivity(Activity("STAND_BLOCK"), true, true, false);
                return ContinueAt(1);
            }
            // While the walk animation blends in, the body turns over the blend time that is left;
            // after that it is locked to the camera's direction on each call.
            if (IsAnimationBlending())
                RotateToDirectionSmooth(m_cameraDir, GetBlendTimeLeft());
            else
                FaceDirection(m_cameraDir);
            return StageResult::kWait;
        default:
            return StageResult::kFailed;
    }
}

// The pick-up itself is done at once in stage 0; the rest only plays the leave animation. Without
// a sequence for it the state ends straight away, and both ways out clear the two pick-up flags.
int PlayerCharacter::StatePickingUpWeapon(int& stage) {
    const auto end = [this]() {
        m_isPickingUpMelee = false;
        m_isPickingUpRanged = false;
        return m_stateThread.SwitchState(PlayerState::kIdle);
    };
    switch (stage) {
        case 0: {
            FinishPickUp();
            const int leave = Activity(m_moveInput.IsActive() ? "RUN_AIM_LEAVE" : "STAND_AIM_LEAVE");
            if (!HasSequenceFor(leave)) return end();
            PlayActivity(leave, false, true, false);
            return ContinueAt(1);
        }
        case 1:
            if (!IsActivityDone()) return StageResult::kWait;
            return end();
        default:
            return StageResult::kFailed;
    }
}

// --- Frame commands.

void PlayerCharacter::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    const char* kind = rend::GetFrameCommandName(static_cast<int>(command.command));
    const char* text = command.text;
    if (Is(kind, "ai_jump") || Is(kind, "ai_attack1")) return;
    if (Is(kind, "ai_attack2")) {
        if (!m_meleeMode) {
            FireOnce();
            return;
        }
        return BaseCharacter::HandleFrameCommand(command, offset);
    }
    if (Is(kind, "ai_attack4")) return ThrowGrenade();
    if (Is(kind, "footstep_left") || Is(kind, "footstep_right")) {
        PlayFootstep();
        StimulusList* stimuli = StimulusList::Get();
        // The step sounds in any case, but the stimulus needs a ground material and footing on a
        // collision. Crouching scales its radius by kCrouchPace.
        if (m_groundMaterial != 0 && m_standingOnCollision && stimuli)
            stimuli->Add(this, GetPos(), StimulusKind::kFootsteps,
                         kFootstepStimulusRadius * (IsCrouching() ? kCrouchPace : 1.0f), kFootstepStimulusLifetime,
                         StimulusKey::kFootstep);
        return;
    }
    if (Is(kind, "ai_start_pull")) return PlayHarvestEffect(text);
    // A command without text passes -1 in place of a number.
    if (Is(kind, "fatality_harvest")) return OnFatalityHarvest(text && *text ? StrToFloat(text) : -1.0f);
    if (Is(kind, "fatality_ragdoll")) return OnFatalityRagdoll();
    if (Is(kind, "ai_attack1_start")) {
        const int slot = SlotParameter(text);
        m_meleeAnimRestTime = GetTimeLeft();
        // Slot 0 is the melee weapon in hand; slots 1 to 4 are the entries 0 to 3 of m_meleeSlots.
        // Text of "7" is clamped to 4 and so reaches entry 3, within the array.
        if (slot == 0) {
            if (MeleeWeapon() && m_isHitting) {
                m_meleeStartExceedTime = offset;
                m_meleeNeedToStart = true;
            }
            return;
        }
        // The cast to float comes before the division, which in whole numbers would drop the
        // random part. The strength lies between 0.2 and 0.3.
        const float strength = kBlowRumble + kBlowRumbleSpread * static_cast<float>(plat::Random()) / plat::kRandMax;
        AddPrimaryControllerRumble(-1, strength, kBlowRumbleTime);
        PlayerMeleeSlot& s = m_meleeSlots[slot - 1];
        // A slot with a negative joint is skipped. A kick may start its slot without m_isHitting,
        // which the other slots need.
        if (s.joint >= 0 && (m_isHitting || s.kick)) {
            s.startTime = offset;
            s.needToStart = true;
        }
        return;
    }
    if (Is(kind, "ai_attack1_stop")) {
        const int slot = SlotParameter(text);
        if (slot == 0) {
            if (MeleeWeapon()) {
                m_meleeStopExceedTime = offset;
                m_meleeNeedToStop = true;
            }
            return;
        }
        PlayerMeleeSlot& s = m_meleeSlots[slot - 1];
        // Unlike the start, the stop does not ask for m_isHitting, so a blow whose attack has just
        // ended can still be closed.
        if (s.joint >= 0) {
            s.stopTime = offset;
            s.needToStop = true;
        }
        return;
    }
    BaseCharacter::HandleFrameCommand(command, offset);
}

}  // namespace vk2::ai
