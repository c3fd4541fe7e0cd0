// The player character's script methods, its accuracy factor and the
// weapon change sound.
#include <algorithm>
#include <cmath>

#include "actors/player_character.h"
#include "actors/player_hooks.h"
#include "actors/weapons/melee_weapon.h"
#include "actors/weapons/weapon_base.h"
#include "app/clock/game_clock.h"
#include "entity/entity_defs.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"

namespace vk2::ai {

namespace {

// Script methods get their player through here. Without a class record there is nothing to match
// self against, so the result is null, which the callers answer with no pushed values.
PlayerCharacter* SelfOf(ScriptMethodArgs* a) {
    return PlayerCharacter::s_record ? a->Self<PlayerCharacter>(*PlayerCharacter::s_record) : nullptr;
}

// The fallback covers a missing def and an invalid table here, and is passed on to the table for a
// missing key, so callers need no checks of their own.
float DefFloat(const PlayerCharacter& p, const char* key, float fallback) {
    const EntityDef* def = p.GetDef();
    if (!def || !def->table.IsValid()) return fallback;
    return def->table.GetFloatDefault(key, fallback);
}

// The getters below differ only in what they read, so each passes a lambda that runs on a player
// already known to exist. The return value is the number of values pushed: 1 here, 0 without a
// player, 2 in GetAmmo.
template <typename Read>
int PushFloatOf(ScriptMethodArgs* a, Read read) {
    PlayerCharacter* p = SelfOf(a);
    if (!p) return 0;
    a->PushFloat(read(*p));
    return 1;
}

template <typename Read>
int PushIntOf(ScriptMethodArgs* a, Read read) {
    PlayerCharacter* p = SelfOf(a);
    if (!p) return 0;
    a->PushInt(read(*p));
    return 1;
}

template <typename Read>
int PushBoolOf(ScriptMethodArgs* a, Read read) {
    PlayerCharacter* p = SelfOf(a);
    if (!p) return 0;
    a->PushBool(read(*p));
    return 1;
}

int GetMaxEnergy(ScriptMethodArgs* a) { return PushFloatOf(a, [](PlayerCharacter& p) { return p.m_maxEnergy; }); }
int GetEnergy(ScriptMethodArgs* a) { return PushFloatOf(a, [](PlayerCharacter& p) { return p.m_energy; }); }

int GetRangedWeapon(ScriptMethodArgs* a) {
    PlayerCharacter* p = SelfOf(a);
    if (!p) return 0;
    // The weapon is pushed without a null check, so a player with no ranged weapon still yields
    // one result.
    a->PushObject(p->RangedWeapon());
    return 1;
}

int GetMeleeWeapon(ScriptMethodArgs* a) {
    PlayerCharacter* p = SelfOf(a);
    if (!p) return 0;
    a->PushObject(p->MeleeWeapon());
    return 1;
}

int GetCurWeapon(ScriptMethodArgs* a) { return PushIntOf(a, [](PlayerCharacter& p) { return p.m_curWeaponIdx; }); }
int GetPrevWeapon(ScriptMethodArgs* a) { return PushIntOf(a, [](PlayerCharacter& p) { return p.m_prevWeaponIdx; }); }

int UpdateAbility(ScriptMethodArgs* a) {
    PlayerCharacter* p = SelfOf(a);
    if (!p) return 0;
    const int ability = a->GetInt(1);
    // Only 0 to kPlayerAbilityCount - 1 passes; any other index leaves the abilities untouched.
    if (ability < 0 || ability >= kPlayerAbilityCount) return 0;
    // The script names just the ability. Its two levels are the active gene counts asked for here
    // with 1 and 2, so the caller can't set them directly.
    p->SetAbilityLevels(ability, CallPuzzleGetNumActiveGenes(ability, 1), CallPuzzleGetNumActiveGenes(ability, 2),
                        false);
    return 0;
}

int IsAbilityAllowed(ScriptMethodArgs* a) {
    PlayerCharacter* p = SelfOf(a);
    if (!p) return 0;
    // A negative argument names no ability (its remainder would shift by a
    // negative count).
    const int ability = a->GetInt(1);
    // Ability 5 tests mask 0x20. The remainder keeps the shift count below 32, the width of the
    // mask, and 1u keeps the shift to bit 31 unsigned.
    a->PushBool(ability >= 0 && (p->m_alowedAbilities & (1u << (ability % 32))) != 0);
    return 1;
}

int IsInRageMode(ScriptMethodArgs* a) { return PushBoolOf(a, [](PlayerCharacter& p) { return p.rageMode; }); }
int GetUseableEntity(ScriptMethodArgs* a) {
    return PushIntOf(a, [](PlayerCharacter& p) { return static_cast<int>(p.m_wouldBeUsedEntity); });
}
int GetWeaponEnergy(ScriptMethodArgs* a) { return PushFloatOf(a, [](PlayerCharacter& p) { return p.m_weaponEnergy; }); }
int GetWeaponMaxEnergy(ScriptMethodArgs* a) {
    return PushFloatOf(a, [](PlayerCharacter& p) { return p.m_weaponMaxEnergy; });
}
int GetGrenadeCount(ScriptMethodArgs* a) { return PushIntOf(a, [](PlayerCharacter& p) { return p.m_grenadeCount; }); }
int GetMaxGrenadeCount(ScriptMethodArgs* a) {
    return PushIntOf(a, [](PlayerCharacter& p) { return p.m_maxGrenadeCount; });
}
int UseRollingGrenades(ScriptMethodArgs* a) { return PushBoolOf(a, [](PlayerCharacter& p) { return p.m_rollGrenade; }); }
int EnoughEnergyForRollingGrenade(ScriptMethodArgs* a) {
    // Energy exactly equal to the cost is enough.
    return PushBoolOf(a, [](PlayerCharacter& p) { return p.m_weaponEnergy >= p.m_rollGrenadeEnergy; });
}
int IsAlreadyHadGrenade(ScriptMethodArgs* a) {
    return PushBoolOf(a, [](PlayerCharacter& p) { return p.m_alreadyHadGrenades; });
}

// The ranged weapon's rounds in the clip and the player's reserve of their
// kind, for the HUD; nothing (nil) without a ranged weapon or for one that
// takes no ammunition.
int GetAmmo(ScriptMethodArgs* a) {
    PlayerCharacter* p = SelfOf(a);
    WeaponBase* weapon = p ? WeaponBase::Cast(p->RangedWeapon()) : nullptr;
    if (!weapon) return 0;
    const int type = weapon->GetAmmoType();
    // The type indexes m_ammo below, so it is checked before the first push. The script therefore
    // gets both numbers or neither.
    if (type < 0 || type >= kPlayerAmmoTypes || type == kAmmoNone) return 0;
    a->PushInt(weapon->GetAmmoInClip());
    a->PushInt(p->m_ammo[type]);
    return 2;
}

int OnHarvestPuzzleComplete(ScriptMethodArgs* a) {
    // This handler and the three harvest unit handlers below pass their arguments on unchecked to
    // the player's method of the same name. They push nothing, and without a player the call is
    // dropped.
    if (PlayerCharacter* p = SelfOf(a)) p->OnHarvestPuzzleComplete(a->GetInt(1), a->GetBool(2));
    return 0;
}

int OnHarvestHealthUnit(ScriptMethodArgs* a) {
    if (PlayerCharacter* p = SelfOf(a)) p->OnHarvestHealthUnit(a->GetInt(1), a->GetInt(2));
    return 0;
}
int OnHarvestEnergyUnit(ScriptMethodArgs* a) {
    if (PlayerCharacter* p = SelfOf(a)) p->OnHarvestEnergyUnit(a->GetInt(1), a->GetInt(2));
    return 0;
}
int OnHarvestGeneUnit(ScriptMethodArgs* a) {
    if (PlayerCharacter* p = SelfOf(a)) p->OnHarvestGeneUnit(a->GetInt(1), a->GetInt(2));
    return 0;
}

// ScriptMethods hands this table out as a bare pointer with no length, so the null pair has to
// stay last and new methods go above it.
const ScriptMethod kMethods[] = {
    {"GetMaxEnergy", &GetMaxEnergy},
    {"GetEnergy", &GetEnergy},
    {"GetRangedWeapon", &GetRangedWeapon},
    {"GetMeleeWeapon", &GetMeleeWeapon},
    {"GetCurWeapon", &GetCurWeapon},
    {"GetPrevWeapon", &GetPrevWeapon},
    {"UpdateAbility", &UpdateAbility},
    {"IsAbilityAllowed", &IsAbilityAllowed},
    {"IsInRageMode", &IsInRageMode},
    {"GetUseableEntity", &GetUseableEntity},
    {"GetWeaponEnergy", &GetWeaponEnergy},
    {"GetWeaponMaxEnergy", &GetWeaponMaxEnergy},
    {"GetGrenadeCount", &GetGrenadeCount},
    {"GetMaxGrenadeCount", &GetMaxGrenadeCount},
    {"UseRollingGrenades", &UseRollingGrenades},
    {"EnoughEnergyForRollingGrenade", &EnoughEnergyForRollingGrenade},
    {"IsAlreadyHadGrenade", &IsAlreadyHadGrenade},
    {"OnHarvestPuzzleComplete", &OnHarvestPuzzleComplete},
    {"OnHarvestHealthUnit", &OnHarvestHealthUnit},
    {"OnHarvestEnergyUnit", &OnHarvestEnergyUnit},
    {"OnHarvestGeneUnit", &OnHarvestGeneUnit},
    {"GetAmmo", &GetAmmo},
    {nullptr, nullptr},
};

}  // namespace

const ScriptMethod* PlayerCharacter::ScriptMethods() { return kMethods; }

float PlayerCharacter::GetAccuracy() const {
    // Pain counts for less than one second of game time after the last hit, and an active block
    // cancels it.
    const bool pain = GameClock::gameTime - m_lastPainTime < 1.0f && !m_isBlockActive;
    // In melee mode, wanting to aim counts only while m_turret resolves to an entity. An active
    // block counts as aiming in either mode, even during m_doSwarmIsolate.
    const bool aiming = (m_wantAim && (!m_meleeMode || Resolve(m_turret)) && !m_doSwarmIsolate) || m_isBlockActive;
    const bool moving = m_moveInput.IsActive() || IsJumping();
    const float walk = DefFloat(*this, "walk_accuracy", 0.6f);
    const float hurt = DefFloat(*this, "pain_accuracy", 0.6f);
    // Pain is tested first, so aiming brings no bonus while hurt. Moving takes the worse factor:
    // with walk 0.4 and pain 0.5 a hurt player gets 0.4 on the move and 0.5 standing.
    if (pain) return moving ? std::min(walk, hurt) : hurt;
    if (moving) return aiming ? DefFloat(*this, "walk_aim_accuracy", 1.3f) : walk;
    // Standing unhurt without aiming is the fixed baseline of 1.0, which no def key changes. The
    // other cases scale around it, by default 2.0 for aiming at rest, 1.3 for aiming on the move
    // and 0.6 for walking.
    return aiming ? DefFloat(*this, "aim_accuracy", 2.0f) : 1.0f;
}

void PlayerCharacter::PlayWeaponChangeSound() {
    // The mode is read at the time of the call, so m_meleeMode must already hold the mode whose
    // sound is wanted. The player's own def sound is used only when that mode has no weapon
    // entity.
    BaseEntity* weapon = m_meleeMode ? MeleeWeapon() : RangedWeapon();
    if (weapon) PlayChangeSound(weapon);
    else PlayDefSound(m_meleeMode ? "melee_change_sound" : "range_change_sound", this, 0, 3);
}

}  // namespace vk2::ai
