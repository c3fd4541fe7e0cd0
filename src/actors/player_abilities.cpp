// The player character's abilities and the energy that pays for them: the
// levels from the gene puzzle, rage mode, alien view, blocking, swarm
// isolation and health regeneration.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/monster_link.h"
#include "actors/player_character.h"
#include "actors/player_hooks.h"
#include "actors/player_state.h"
#include "actors/weapons/melee_weapon.h"
#include "actors/weapons/shield.h"
#include "app/cameras/cinematics.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "entity/entity_defs.h"
#include "entity/game_materials.h"
#include "physics/physics_object.h"

namespace vk2::ai {

namespace {

// Turns ability levels into the numbers that price and scale the player's powers, and runs the
// modes that live on energy. UpdateAbilities and SetAbilityAllowed ask the gene puzzle for two
// levels per ability and hand them to SetAbilityLevels, which reads the matching def values
// through LevelValue. CmdAlienView and CmdBlock pay an activation price with SpendEnergy;
// UpdateRageMode and UpdateAlienView then take a cost per unit of time and end the mode once the
// pool cannot cover it. Rage mode and swarm isolation both write GameClock::timeFactor, so
// starting alien view or blocking ends them first.
constexpr int32_t kMsgRageMode = 50014;

// The ability's value at a level from the def's list of six (level 0 the
// first); the default for a missing key or element.
float LevelValue(const EntityDef* def, const char* key, int level, float fallback) {
    if (!def || !def->table.IsValid()) return fallback;
    ScriptDict list;
    // A list under the key is indexed by level, a plain number serves for any level. With a list
    // of three, level 2 reads the third element and level 4 gives the fallback, not the last
    // element.
    if (def->table.GetDict(list, key)) {
        float v = fallback;
        return level >= 0 && level < list.GetLength() && list.GetFloatAt(level, v) ? v : fallback;
    }
    float v = fallback;
    return def->table.GetFloat(key, v) ? v : fallback;
}

// Without a message bus the message is dropped; the change of state it reports stands.
void PostMessage(int32_t id, int32_t a, int32_t b) {
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{id, a, b});
}

bool CinematicPlaying() {
    const Cinematics* c = GetCinematics();
    return c && c->IsPlaying();
}

}  // namespace

void PlayerCharacter::PlayDefSoundKey(const char* key) { PlayDefSound(key, this, -1, 0); }
// Heard when the energy does not cover a price; the commands' other refusals, such as being dead
// or harvesting, are silent.
void PlayerCharacter::PlayAbilityFailedSound() { PlayDefSoundKey("ability_failed_sound"); }

// --- Levels.

void PlayerCharacter::SetAbilityLevels(int ability, int level1, int level2, bool forced) {
    if (ability < 0 || ability >= kPlayerAbilityCount) return;
    // An ability that is not allowed gets level 0 in both tables whatever was asked, so the
    // lookups below then read the first list element.
    const bool allowed = IsAbilityAllowed(ability);
    if (allowed) {
        level1 = std::clamp(level1, 0, kMaxAbilityLevel);
        level2 = std::clamp(level2, 0, kMaxAbilityLevel);
    } else {
        level1 = level2 = 0;
    }
    // Compared before the tables are overwritten, as the old levels are lost after that.
    const bool changed = m_abilityLevels2[ability] != level2 || m_abilityLevels1[ability] != level1;
    m_abilityLevels2[ability] = level2;
    m_abilityLevels1[ability] = level1;
    // Forcing matters when the levels stay equal but the permission does not: ability 5 at levels
    // 0 and 0 that is withdrawn shows no change here, yet its energy pool must still drop to 0.
    if (!changed && !forced) return;

    const EntityDef* def = GetDef();
    const int l1 = level1, l2 = level2;
    switch (ability) {
        case 0:
            m_harvestSoulScale = LevelValue(def, "harvest_soul_scale", l1, 1.0f);
            m_harvestGeneProb = LevelValue(def, "harvest_gene_prob", l2, 0.1f);
            break;
        case 1:
            // The first level sets the two prices of rage, the second its health absorption and
            // the scale of damage received.
            m_rageEnergyToActivate = LevelValue(def, "energy_rage_activate", l1, 10.0f);
            m_rageEnergyCost = LevelValue(def, "energy_rage_cost", l1, 50.0f);
            m_healthAbsorbInRage = LevelValue(def, "rage_health_absorb", l2, 1.0f);
            m_rageObtainedDamageScale = LevelValue(def, "rage_obtained_damage_scale", l2, 0.0f);
            break;
        case 2:
            m_alienViewEnergyToActivate = LevelValue(def, "energy_alienview_activate", l1, 10.0f);
            m_alienViewEnergyCost = LevelValue(def, "energy_alienview_cost", l1, 5.0f);
            break;
        case 3:
            m_shieldEnergyToActivate = LevelValue(def, "energy_shield_activate", l1, 10.0f);
            m_shieldEnergyCost = LevelValue(def, "energy_shield_cost", l1, 0.2f);
            // The shield takes the second level first. With no shield entity only the prices above
            // change.
            if (Shield* shield = Shield::Cast(Resolve(m_shield))) shield->SetLevel(l2, l1);
            break;
        case 4:
            m_swarmIsolateEnergy = LevelValue(def, "energy_swarm_isolate_activate", l1, 100.0f);
            m_timeToIsolateFromSwarm = LevelValue(def, "swarm_isolate_time", l2, 10.0f);
            break;
        case 5:
            if (allowed) {
                m_maxEnergy = LevelValue(def, "max_energy", l1, 100.0f);
                // A forced call refills the pool, others only trim it. With energy 120 and a new
                // maximum of 100 both end at 100; with energy 20 the forced call gives 100 and the
                // other keeps 20. The inner max keeps the clamp's bounds in order if the def gives
                // a negative maximum.
                if (forced)
                    m_energy = m_maxEnergy;
                else
                    m_energy = std::clamp(m_energy, 0.0f, std::max(m_maxEnergy, 0.0f));
            } else {
                m_maxEnergy = 0.0f;
                m_energy = 0.0f;
            }
            // Outside the branch on purpose of value: a player without ability 5 has no energy but
            // still regenerates health at the level 0 rate.
            m_healthRegenerateRate = LevelValue(def, "health_regenerate_rate", l2, 10.0f);
            break;
        case 6:
            if (allowed) {
                m_meleeDamageScale = LevelValue(def, "melee_damage_scale", l2, 1.0f);
                m_rangeDamageScale = LevelValue(def, "range_damage_scale", l1, 1.0f);
                m_weaponMaxEnergy = LevelValue(def, "max_weapon_energy", l1, 100.0f);
                m_weaponEnergyRegenerateRate = LevelValue(def, "weapon_energy_regenerate_rate", l1, 20.0f);
                if (forced)
                    m_weaponEnergy = m_weaponMaxEnergy;
                else
                    m_weaponEnergy = std::clamp(m_weaponEnergy, 0.0f, std::max(m_weaponMaxEnergy, 0.0f));
            } else {
                // The damage scales fall back to a neutral 1, while the weapon's energy pool and
                // its regeneration go to 0.
                m_meleeDamageScale = 1.0f;
                m_rangeDamageScale = 1.0f;
                m_weaponMaxEnergy = 0.0f;
                m_weaponEnergyRegenerateRate = 0.0f;
            }
            break;
        default:
            break;
    }
}

void PlayerCharacter::UpdateAbilities() {
    // The calls are forced, so each run also refills the energy and weapon energy of a player who
    // is allowed abilities 5 and 6.
    for (int i = 0; i < kPlayerAbilityCount; ++i)
        SetAbilityLevels(i, CallPuzzleGetNumActiveGenes(i, 1), CallPuzzleGetNumActiveGenes(i, 2), true);
}

void PlayerCharacter::SetAbilityAllowed(int ability, bool allowed) {
    // Bits outside the int's width are no abilities.
    if (ability < 0 || ability >= 32) return;
    // Unsigned, so that bit 31 can be shifted and inverted without signed overflow. Ability 5
    // gives the mask 32.
    const uint32_t bit = 1u << ability;
    const uint32_t bits = static_cast<uint32_t>(m_alowedAbilities);
    // Granting or withdrawing what already holds does nothing: no refill, no message.
    if (((bits & bit) != 0) == allowed) return;
    m_alowedAbilities = static_cast<int32_t>(allowed ? bits | bit : bits & ~bit);
    // Bits from kPlayerAbilityCount up to 31 can be granted too, but have no levels to recompute.
    if (ability < kPlayerAbilityCount)
        SetAbilityLevels(ability, CallPuzzleGetNumActiveGenes(ability, 1), CallPuzzleGetNumActiveGenes(ability, 2),
                         true);
    // A mode that is running when its ability is withdrawn ends here; the message goes out after
    // that.
    if (!allowed) {
        if (ability == 1 && rageMode) OnLeaveRageMode();
        if (ability == 2 && m_alienView) SetAlienView(false);
        if (ability == 3) m_wantBlocking = false;
    }
    PostMessage(kMsgAbilityAllowed, ability, allowed ? 1 : 0);
}

// --- Energy and health.

bool PlayerCharacter::SpendEnergy(float amount) {
    // With energizer on each price is met and the pool stays as it is.
    if (energizer) return true;
    // All or nothing: 8 energy against a price of 10 answers false and stays 8, while a price of
    // exactly 8 passes and leaves 0. Written as a negation so that a NaN on either side refuses.
    if (!(m_energy >= amount)) return false;
    m_energy -= amount;
    return true;
}

bool PlayerCharacter::Heal(float amount, bool playSound) {
    const float before = GetHealth();
    float health = before + amount;
    // A non-finite amount heals nothing.
    if (!std::isfinite(health)) return false;
    health = std::clamp(health, 0.0f, std::max(GetMaxHealth(), 0.0f));
    SetHealth(health);
    // True only when health really rose, so a caller can tell a useful heal from one at full
    // health. With 90 of 100, healing 25 stops at 100 and answers true; a second call answers
    // false.
    if (!(health > before)) return false;
    if (playSound && !rageMode) PlayDefSoundKey("heal_sound");
    return true;
}

void PlayerCharacter::ResetRegenerateTimer() { m_healthRegenerateTimer = cvars::game_timeBeforeRegenerate.GetFloat(); }

void PlayerCharacter::UpdateRegeneration() {
    // The timer is held, not reset, while the player is dead or a cinematic plays.
    if (IsDead() || CinematicPlaying()) return;
    m_healthRegenerateTimer -= GameClock::delta;
    float amount = 0.0f;
    // Health comes in one portion per period, not spread over it: with a period of 5 and a rate of
    // 10 nothing happens until the timer runs out, then 10 points arrive at once. The timer
    // restarts from the full period.
    if (m_healthRegenerateTimer <= 0.0f) {
        m_healthRegenerateTimer = cvars::game_timeBeforeRegenerate.GetFloat();
        amount = m_healthRegenerateRate;
    }
    if (amount > 0.0f) SetHealth(std::clamp(GetHealth() + amount, 0.0f, std::max(GetMaxHealth(), 0.0f)));
}

// --- Rage mode.

void PlayerCharacter::TakeUpMeleeForm() {
    // Kept for OnLeaveRageMode, which selects this weapon again; it must be read before the index
    // below becomes 0.
    m_weaponIdxBeforeRage = m_curWeaponIdx;
    // A player set to use a melee weapon but holding none stays in the present form.
    if (!m_useMeleeWeapon || MeleeWeapon()) {
        EnableMeleeMode();
        if (m_curWeaponIdx != 0) {
            m_prevWeaponIdx = m_curWeaponIdx;
            m_curWeaponIdx = 0;
        }
    }
}

void PlayerCharacter::OnEnterRageMode() {
    rageMode = true;
    GameClock::timeFactor = cvars::game_slomoScaleRage.GetFloat();
    TakeUpMeleeForm();
    PlayDefSoundKey("rage_start_sound");
    CallPostEffect("StartRageMode");
    PostMessage(kMsgRageMode, 1, 0);
    const int current = CurrentStateId();
    // Only the quiet states are switched to Threat; a jump, an attack or another action under way
    // runs on.
    if (current == PlayerState::kIdle || current == PlayerState::kRelax || current == PlayerState::kThreat ||
        current == PlayerState::kAlienView)
        m_stateThread.SwitchState(PlayerState::kThreat);
    // The speed that UpdateRageMode returns to after a killing blow has slowed time further.
    m_normalSlomoScale = GameClock::timeFactor;
}

void PlayerCharacter::OnLeaveRageMode() {
    rageMode = false;
    SelectWeapon(m_weaponIdxBeforeRage, false);
    PlayDefSoundKey("rage_stop_sound");
    CallPostEffect("StopRageMode");
    PostMessage(kMsgRageMode, 0, 0);
    GameClock::timeFactor = 1.0f;
}

void PlayerCharacter::UpdateRageMode() {
    if (!rageMode) return;
    const float dt = GameClock::delta;
    // Ends the extra slow motion of a killing blow. A time factor of exactly 1 means that normal
    // speed is already back, so the rage speed is not put over it.
    if (m_slomoDeadlyStrikeTimeout > 0.0f) {
        m_slomoDeadlyStrikeTimeout -= dt;
        if (m_slomoDeadlyStrikeTimeout <= 0.0f && GameClock::timeFactor != 1.0f)
            GameClock::timeFactor = m_normalSlomoScale;
    }
    if (energizer) return;
    // With a cost of 50 and a step of 0.02 each update takes 1 energy. When less than that is
    // left, the rest is dropped and rage ends.
    const float cost = m_rageEnergyCost * dt;
    if (m_energy >= cost) {
        m_energy -= cost;
        return;
    }
    m_energy = 0.0f;
    OnLeaveRageMode();
}

void PlayerCharacter::OnHitOther(BaseEntity* victim, const DamageInfo& info, float& amount) {
    BaseCharacter::OnHitOther(victim, info, amount);
    // Hits on anything but a monster neither heal, nor mark a flesh hit, nor slow time.
    if (!victim || !AsMonsterLink(victim)) return;
    if (info.inflictor && info.inflictor == MeleeWeapon() && info.body) {
        GameMaterialManager* materials = GameMaterialManager::Get();
        const GameMaterial* material = materials ? materials->FromPhysics(info.body->GetMaterial()) : nullptr;
        if (material && std::strcmp(material->GetName(), "Flesh") == 0) m_lastMeleeHitFleshTime = GameClock::gameTime;
    }
    if (!rageMode) return;
    // Sword and club damage in rage returns health: 40 damage at an absorption of 0.25 gives 10,
    // up to the maximum. A non-finite amount is passed over, as it would spoil the health value.
    if ((info.type & (DamageType::kSword | DamageType::kClub)) != 0 && std::isfinite(amount)) {
        const float absorbed = m_healthAbsorbInRage * amount;
        if (absorbed > 0.0f) SetHealth(std::clamp(GetHealth() + absorbed, 0.0f, std::max(GetMaxHealth(), 0.0f)));
    }
    // Damage that reaches the victim's health counts as a kill. The factor starts from the normal
    // rage speed, so 0.5 with a kill scale of 0.4 gives 0.2, and a further kill while the timer
    // runs does not prolong it.
    if (amount >= victim->GetHealth() && !(m_slomoDeadlyStrikeTimeout > 0.0f)) {
        GameClock::timeFactor = cvars::game_rageOnKillTimeScale.GetFloat() * m_normalSlomoScale;
        m_slomoDeadlyStrikeTimeout = cvars::game_rageOnKillTimeout.GetFloat();
    }
}

// --- Alien view.

void PlayerCharacter::SetAlienView(bool on) {
    // The effect and the events fire only on a real change, so starts and ends stay paired.
    if (m_alienView == on) return;
    m_alienView = on;
    CallPostEffect(on ? "StartAlienView" : "EndAlienView");
    if (on)
        EnvPlayerState::FireOnActivateAlienView(this);
    else
        EnvPlayerState::FireOnDeactivateAlienView(this);
}

void PlayerCharacter::CmdAlienView(bool on) {
    if (!on) {
        if (m_alienView) SetAlienView(false);
        return;
    }
    if (!IsAbilityAllowed(2) || IsDead() || m_isHarvesting || m_fatalityMode) return;
    // Paid before anything is changed, so a refusal leaves blocking, rage and swarm isolation as
    // they were.
    if (!SpendEnergy(m_alienViewEnergyToActivate)) {
        PlayAbilityFailedSound();
        return;
    }
    m_wantBlocking = false;
    if (rageMode) OnLeaveRageMode();
    StopSwarmIsolate();
    SetAlienView(true);
    // ForceState may refuse, for instance during a jump; the view is on all the same and only the
    // gesture is left out.
    ForceState(PlayerState::kAlienView);
}

void PlayerCharacter::UpdateAlienView() {
    if (!m_alienView || energizer) return;
    const float cost = m_alienViewEnergyCost * GameClock::delta;
    if (m_energy >= cost) {
        m_energy -= cost;
        return;
    }
    m_energy = 0.0f;
    SetAlienView(false);
}

int PlayerCharacter::StateInfravision(int& stage) {
    switch (stage) {
        case 0: {
            const int headlight = rend::GetActivityId("HEADLIGHT");
            // A headlight gesture already playing is not restarted, only kept from looping. An id
            // of kActivityNone must not match a character that plays no activity.
            if (m_currentActivity == headlight && headlight != kActivityNone) {
                m_cycled = false;
                m_lastFrame = false;
            } else {
                PlayActivity(headlight, false, true, false);
            }
            return StageResult::kContinueAt + 1;
        }
        case 1: {
            // Asked on each pass, so that a state other than Idle or Threat can cut the gesture
            // short.
            const int next = SelectState();
            if (next != PlayerState::kIdle && next != PlayerState::kThreat) return m_stateThread.SwitchState(next);
            if (!IsActivityDone()) return StageResult::kWait;
            return m_stateThread.SwitchState(PlayerState::kIdle);
        }
        default:
            return StageResult::kFailed;
    }
}

// --- Blocking.

void PlayerCharacter::CmdBlock(bool on) {
    if (!on) {
        m_wantBlocking = false;
        return;
    }
    if (!IsAbilityAllowed(3) || IsDead() || m_isHarvesting || m_fatalityMode || IsJumping() || m_isHitting) return;
    // The separate test for energy above 0 refuses an empty pool even when the price is 0 or
    // energizer would waive it.
    if (m_energy > 0.0f && SpendEnergy(m_shieldEnergyToActivate)) {
        m_wantBlocking = true;
        m_wantReload = false;
        m_wantFire = false;
        StopAiming();
        StopFire();
        m_isFiring = false;
        if (rageMode) OnLeaveRageMode();
        // The off call leaves m_wantBlocking alone, so the request made above survives it; the on
        // call would clear it.
        CmdAlienView(false);
        StopSwarmIsolate();
        return;
    }
    PlayAbilityFailedSound();
}

// --- Swarm isolation.

void PlayerCharacter::SetSwarmIsolate(bool on) {
    // Sets the visible side only: m_doSwarmIsolate belongs to the callers.
    SetWeaponsHidden(on);
    GameClock::timeFactor = on ? cvars::game_slomoScaleSwarmIsolate.GetFloat() : 1.0f;
}

void PlayerCharacter::StopSwarmIsolate() {
    // Without this test, a call outside swarm isolation would reset the slow motion of another
    // mode.
    if (!m_doSwarmIsolate) return;
    m_doSwarmIsolate = false;
    SetWeaponsHidden(false);
    GameClock::timeFactor = 1.0f;
}

int PlayerCharacter::StateSwarmIsolate(int& stage) {
    // Repeats the resets because StopSwarmIsolate returns early when the flag has already been
    // cleared elsewhere, which is one of the ways out of this state.
    const auto leave = [this](int next) {
        StopSwarmIsolate();
        SetWeaponsHidden(false);
        GameClock::timeFactor = 1.0f;
        return m_stateThread.SwitchState(next);
    };
    const int stand = rend::GetActivityId("SWARM_ISOLATE_STAND");
    const int walk = rend::GetActivityId("SWARM_ISOLATE_WALK");
    switch (stage) {
        case 0:
            SetSwarmIsolate(true);
            if (m_moveInput.IsActive()) {
                PlayActivity(walk, true, true, false);
                return StageResult::kContinueAt + 2;
            }
            PlayActivity(stand, true, true, false);
            return StageResult::kContinueAt + 1;
        case 1:
        // Both stages run the same loop, switching between walking and standing as the input
        // changes; which one was entered first makes no difference.
        case 2:
            if (!m_doSwarmIsolate) return leave(PlayerState::kIdle);
            if (m_fallTime < 0.0f) return leave(PlayerState::kFall);
            if (m_moveInput.IsActive()) {
                UpdateActivity(walk, true, true);
                RotateTowards(m_cameraDir);
            } else {
                UpdateActivity(stand, true, true);
            }
            return StageResult::kWait;
        default:
            return StageResult::kFailed;
    }
}

// --- All modes off.

void PlayerCharacter::ResetAbilities() {
    if (rageMode) OnLeaveRageMode();
    if (m_alienView) SetAlienView(false);
    // The flag goes first, then the weapons are shown and the time factor returns to 1.
    if (m_doSwarmIsolate) {
        m_doSwarmIsolate = false;
        SetSwarmIsolate(false);
    }
    m_explosionRing = false;
    m_explosionRingStarted = -1.0f;
}

}  // namespace vk2::ai
