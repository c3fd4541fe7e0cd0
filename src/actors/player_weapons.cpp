// The player character's weapon handling: the def keys of the weapons and
// melee slots, the switch between melee and ranged mode, the inventory and
// the weapons given by the console, fire and reload requests, shield and
// turret, the per-frame aim trace, melee swing windows, fire and weapon
// fade-in, the energy shots and the grenade release.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actors/items.h"
#include "actors/launched_projectile.h"
#include "actors/monster_link.h"
#include "actors/player_character.h"
#include "actors/weapons/grenades.h"
#include "actors/weapons/hitscan.h"
#include "actors/weapons/melee_weapon.h"
#include "actors/weapons/shield.h"
#include "actors/weapons/turret.h"
#include "actors/weapons/weapon_base.h"
#include "app/clock/game_clock.h"
#include "app/input/controller_rumble.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/registry/class_registry.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/stimulus_list.h"
#include "entity/traces.h"
#include "physics/physics_object.h"
#include "platform/random.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/anim_names.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"

namespace vk2::ai {

namespace {

// Arms the player and turns attack commands into swings and shots. The def readers set the limits
// and melee slots; equipping binds a weapon to a bone and chooses the mode, and m_meleeMode then
// decides which weapon shows and whether an attack command swings or asks for fire. Weapons,
// shield and turret are held as handles and looked up at each use, so a null result is an ordinary
// case throughout. In a frame, UpdateAim sets the aiming point first, and UpdateMelee, UpdateFire
// and UpdateWeaponFade follow once the animation has moved. A def without a ranged weapon fires
// energy shots from a joint instead.
constexpr int32_t kMsgUseTargetChanged = 50019;
constexpr const char* kSwordDef = "Weapons_Sword";
constexpr const char* kAkmDef = "Weapons_AKM";
constexpr const char* kShotgunDef = "Weapons_Shotgun";
constexpr uint32_t kAimGroup = 3;
constexpr uint32_t kAimMask = 0xB3;
constexpr float kNoHitDistance = 1000.0f;
constexpr float kBlockedDistance = 0.9f;
// Trail sub-steps per second of a swing.
constexpr float kSubStepsPerSecond = 333.33334f;
constexpr uint32_t kSlotTailColour = 0x70101015u;
constexpr int kCastedAwayStateId = 34;

// Null for a null entity, one without a def or one whose def table is not valid. The pointer leads
// into the def itself, so the caller does not own it.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    return def && def->table.IsValid() ? &def->table : nullptr;
}

// An empty string counts as a missing key, so the fallback is used for both.
const char* DefString(const BaseEntity* e, const char* key, const char* fallback) {
    const ScriptDict* t = DefTable(e);
    const char* out = nullptr;
    return t && t->GetString(key, out) && out && *out ? out : fallback;
}

// A null entity or one without a def name matches nothing, so the Give functions go ahead when the
// hand is empty.
bool DefNameIs(const BaseEntity* e, const char* name) {
    const char* def = e ? e->GetEntityDefName() : nullptr;
    return def && std::strcmp(def, name) == 0;
}

int Activity(const char* name) { return rend::GetActivityId(name); }

// A vector key written as Vec3(x, y, z) or as a list of three numbers.
bool ReadVector(const ScriptDict& table, const char* key, Vec3& out) {
    if (table.GetVec3(key, out)) return true;
    ScriptDict list;
    float v[3];
    // The numbers are collected in v first, so a list of the wrong length or with a bad number
    // leaves out untouched. Callers rely on this: they fill in their default beforehand and ignore
    // the result.
    if (!table.GetDict(list, key) || list.GetLength() != 3) return false;
    for (int i = 0; i < 3; ++i)
        if (!list.GetFloatAt(i, v[i]) || !std::isfinite(v[i])) return false;
    out = Vec3{v[0], v[1], v[2]};
    return true;
}

}  // namespace

// --- Def keys.

void PlayerCharacter::ReadRangedWeaponDef(const ScriptDict& def) {
    m_useRangedWeapon = def.GetBoolDefault("use_ranged_weapon", true);
    m_maxAmmo[kAmmoRifle] = def.GetIntDefault("ammo_max_akm", 300);
    m_maxAmmo[kAmmoShells] = def.GetIntDefault("ammo_max_shotgun", 60);
    m_maxGrenadeCount = def.GetIntDefault("max_grenade", 10);
    m_rollGrenadeEnergy = def.GetFloatDefault("roll_grenade_energy", 50.0f);
    // The keys below matter only to a player without a ranged weapon.
    if (m_useRangedWeapon) return;
    // Energy shots from a joint of the player's own model.
    m_fireJoint = FindBone(def.GetStringDefault("fire_joint", "Fire_01"));
    float v = 0.0f;
    // The key counts shots a minute, the field holds seconds between shots: 300 gives 0.2. The
    // clamp turns 1200 (0.05) into 0.1 and 3 (20 seconds) into 10.
    if (def.GetFloat("fire_rate", v) && v > 0.0f) m_timeBetweenShots = std::clamp(60.0f / v, 0.1f, 10.0f);
    if (def.GetFloat("fire_dispersion", v) && std::isfinite(v)) m_shotDispersion = v;
}

void PlayerCharacter::ReadMeleeDef(const ScriptDict& def) {
    m_useMeleeWeapon = def.GetBoolDefault("use_melee_weapon", true);
    ScriptDict list;
    // Without the list the slots stay as they were.
    if (!def.GetDict(list, "melee")) return;
    DescriptionText text;
    const char* me = GetDescription(text);
    for (int i = 0; i < kPlayerMeleeSlots; ++i) {
        PlayerMeleeSlot& slot = m_meleeSlots[i];
        // The slot is switched off first and gets its joint only after the name has resolved to a
        // bone. UpdateMelee skips a slot whose joint is negative, so a bad entry disables just
        // that slot.
        slot.joint = -1;
        ScriptDict entry;
        if (!list.GetDictAt(entry, i)) continue;
        const char* joint = nullptr;
        if (!entry.GetString("joint", joint) || !joint || !*joint) {
            VK2_ERROR("'%s' Not seted joint in melee[ %d ]", me, i);
            continue;
        }
        const int bone = FindBone(joint);
        if (bone < 0) {
            VK2_ERROR("'%s' Wrong joint name '%s' in melee[ %d ]", me, joint, i);
            continue;
        }
        slot.joint = bone;
        // A box of 0.2 a side around the joint, for entries that give no corners.
        Vec3 boxMin{-0.1f, -0.1f, -0.1f}, boxMax{0.1f, 0.1f, 0.1f};
        ReadVector(entry, "box_min", boxMin);
        ReadVector(entry, "box_max", boxMax);
        slot.attack.SetBox(MeleeBox{boxMin, boxMax});
        slot.attack.owner = this;
        slot.attack.damage = entry.GetFloatDefault("damage", 0.0f);
        slot.kick = entry.GetBoolDefault("kick", false);
        if (slot.kick) {
            // A kick draws no trail, so the trail set-up below is skipped for it.
            slot.attack.flags |= 0x20u;
            continue;
        }
        if (slot.slashTail) {
            slot.slashTail->Reset();
            slot.slashTail->Setup(nullptr, nullptr, kSlotTailColour, slot.slashTail->lifetime);
        }
        // The trail's outer end defaults to the box corner farther from the joint. With corners
        // (-0.1, -0.1, -0.1) and (0, 0, 0.8) the lengths are about 0.17 and 0.8, so the second is
        // taken; tail_offset overrides the choice.
        slot.tailOffset = boxMin.Length() > boxMax.Length() ? boxMin : boxMax;
        ReadVector(entry, "tail_offset", slot.tailOffset);
    }
}

// --- Mode switching.

void PlayerCharacter::EnableRangedMode() {
    if (!m_meleeMode) return;
    m_meleeMode = false;
    ShowRangedWeapon();
    // Only a player in mutant form has a form to change back from.
    if (m_isMutant) StartFormChange(false);
}

void PlayerCharacter::EnableMeleeMode() {
    if (m_meleeMode) return;
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{kMsgPlayerShield, 0, 0});
    // The mode changes before the weapons are shown, and the pending reload, fire and aim requests
    // are dropped because they belong to the ranged weapon.
    m_meleeMode = true;
    m_wantReload = false;
    SetWantFire(false);
    StopAiming();
    ShowMeleeWeapon();
    StartFormChange(true);
}

// Index 0 is melee, 1 and 2 both mean the ranged weapon, and other values are refused. Selecting
// the current index again still returns true, but changes no index and plays no sound.
bool PlayerCharacter::SelectWeapon(int index, bool playSound) {
    if (index == 0) {
        // A missing weapon refuses the switch only if the def uses one. A player whose def has no
        // melee weapon may still enter the mode and strike with its joint slots.
        if (m_useMeleeWeapon && !MeleeWeapon()) return false;
        EnableMeleeMode();
    } else if (index == 1 || index == 2) {
        if ((m_useRangedWeapon && !RangedWeapon()) || rageMode) return false;
        EnableRangedMode();
        if (IsClipEmpty() && CanRefill()) StartReload();
    } else {
        return false;
    }
    if (index != m_curWeaponIdx) {
        // The previous index is stored only on a real change; otherwise choosing the same weapon
        // twice would lose the one to go back to.
        m_prevWeaponIdx = m_curWeaponIdx;
        m_curWeaponIdx = index;
        if (playSound) PlayWeaponChangeSound();
    }
    return true;
}

namespace {

// A weapon coming into the hand starts invisible when it was hidden and a
// blend time is set; UpdateWeaponFade brings it in.
void PrepareFade(PlayerCharacter& player, BaseEntity* weapon) {
    if (!weapon || !weapon->HasFlag(EntityFlags::kHidden) || cvars::game_weaponBlendTime.GetFloat() <= 0.0f) return;
    weapon->ApplyTransparency(0.0f);
    // Starting at -1 and not 0 keeps the weapon invisible for one whole blend time before it fades
    // in, since UpdateWeaponFade clamps negative values to 0. With a blend time of 0.2 it appears
    // after 0.2 seconds and is opaque at 0.4.
    player.m_weaponTransparencyVal = -1.0f;
}

}  // namespace

void PlayerCharacter::ShowMeleeWeapon() {
    if (BaseEntity* ranged = RangedWeapon()) ranged->SetDrawingDisabled(true);
    if (MeleeWeaponBase* melee = MeleeWeaponBase::Cast(MeleeWeapon())) {
        // This comes before the weapon is unhidden, because PrepareFade looks at the hidden flag.
        PrepareFade(*this, melee);
        melee->SetHidden(false);
    }
}

void PlayerCharacter::ShowRangedWeapon() {
    if (BaseEntity* ranged = RangedWeapon()) {
        PrepareFade(*this, ranged);
        ranged->SetDrawingDisabled(false);
    }
    if (MeleeWeaponBase* melee = MeleeWeaponBase::Cast(MeleeWeapon())) melee->SetHidden(true);
}

// Hiding covers both weapons, while showing brings back only the one of the current mode.
void PlayerCharacter::SetWeaponsHidden(bool hide) {
    if (!hide) {
        if (m_meleeMode) ShowMeleeWeapon();
        else ShowRangedWeapon();
        return;
    }
    if (MeleeWeaponBase* melee = MeleeWeaponBase::Cast(MeleeWeapon())) melee->SetHidden(true);
    if (BaseEntity* ranged = RangedWeapon()) ranged->SetDrawingDisabled(true);
}

// --- Inventory.

bool PlayerCharacter::AddAmmo(int type, int count) {
    if (type < 0 || type >= kPlayerAmmoTypes) return false;
    // A full reserve returns false. Otherwise what does not fit is lost: 290 rounds plus 30 with a
    // maximum of 300 gives 300 and true.
    if (m_ammo[type] >= m_maxAmmo[type]) return false;
    m_ammo[type] = std::clamp(m_ammo[type] + count, 0, m_maxAmmo[type]);
    return true;
}

bool PlayerCharacter::AddGrenades(int count) {
    if (m_grenadeCount >= m_maxGrenadeCount) return false;
    m_grenadeCount = std::clamp(count + m_grenadeCount, 0, m_maxGrenadeCount);
    // Once set, this stays set when the grenades run out; in this code only ApplyCarryState clears
    // it.
    if (m_grenadeCount > 0) m_alreadyHadGrenades = true;
    return true;
}

void PlayerCharacter::GiveSword() {
    if (!m_useMeleeWeapon || DefNameIs(MeleeWeapon(), kSwordDef)) return;
    if (BaseEntity* weapon = SpawnMeleeWeapon(kSwordDef)) EquipMeleeWeapon(weapon);
}

namespace {

void GiveRanged(PlayerCharacter& player, const char* defName) {
    if (!player.m_useRangedWeapon || DefNameIs(player.RangedWeapon(), defName)) return;
    WeaponBase* weapon = WeaponBase::Cast(PlayerCharacter::SpawnRangedWeapon(defName));
    if (!weapon) return;
    // The clip is filled before equipping, because EquipRangedWeapon starts a reload when it finds
    // the clip empty.
    WeaponBase::SetAmmoInClip(weapon, weapon->m_clipSize);
    player.EquipRangedWeapon(weapon);
}

}  // namespace

void PlayerCharacter::GiveAKM() { GiveRanged(*this, kAkmDef); }
void PlayerCharacter::GiveShotgun() { GiveRanged(*this, kShotgunDef); }

void PlayerCharacter::EquipRangedWeapon(BaseEntity* entity) {
    WeaponBase* weapon = WeaponBase::Cast(entity);
    // Equipping the weapon already held does nothing. Without this test it would be dropped as the
    // old weapon just below.
    if (!weapon || entity == RangedWeapon()) return;
    if (WeaponBase* old = WeaponBase::Cast(RangedWeapon())) {
        // The old weapon is unbound and dropped before m_rangedWeapon is overwritten, as that
        // handle is the way to reach it.
        RemoveChild(old);
        WeaponBase::Drop(Vec3{}, old);
    }
    m_rangedWeapon = weapon->GetHandle();
    WeaponBase::SetOwner(this, weapon);
    BindToBoneByName(weapon, this, WeaponBase::GetBindBone(weapon));
    if (m_meleeMode) weapon->SetDrawingDisabled(true);
    // In rage the new weapon is owned and bound to its bone, but the mode, the index and the
    // reload are left alone.
    if (rageMode) return;
    EnableRangedMode();
    if (IsClipEmpty() && CanRefill()) StartReload();
    if (m_curWeaponIdx != 1) {
        m_prevWeaponIdx = m_curWeaponIdx;
        // Any ranged weapon equipped this way is recorded as index 1, the shotgun included.
        m_curWeaponIdx = 1;
    }
}

void PlayerCharacter::EquipMeleeWeapon(BaseEntity* entity) {
    MeleeWeaponBase* weapon = MeleeWeaponBase::Cast(entity);
    if (!weapon) return;
    // Equipping the same weapon again is allowed here, so the old one is dropped only if it
    // differs.
    if (MeleeWeaponBase* old = MeleeWeaponBase::Cast(MeleeWeapon()); old && old != weapon) {
        RemoveChild(old);
        old->Drop(Vec3{});
    }
    m_meleeWeapon = weapon->GetHandle();
    weapon->SetOwner(this);
    weapon->EnableBloodDrops(true);
    BindToBoneByName(weapon, this, DefString(this, "melee_weapon_lp", "LP_right"));
    // Coming from ranged mode the weapon is hidden first, and EnableMeleeMode then shows it with
    // the fade. When melee mode is already on, that call returns at once.
    if (!m_meleeMode) weapon->SetHidden(true);
    EnableMeleeMode();
    if (m_curWeaponIdx != 0) m_prevWeaponIdx = m_curWeaponIdx;
    m_curWeaponIdx = 0;
}

// One call finishes one pick-up. If both flags are set, the ranged weapon is equipped now and the
// melee one waits for the next call.
void PlayerCharacter::FinishPickUp() {
    if (m_isPickingUpRanged) {
        EquipRangedWeapon(NewRangedWeapon());
        m_newRangedWeapon = kNoEntity;
        m_isPickingUpRanged = false;
    } else if (m_isPickingUpMelee) {
        EquipMeleeWeapon(NewMeleeWeapon());
        m_newMeleeWeapon = kNoEntity;
        m_isPickingUpMelee = false;
    }
}

// Nothing in the game writes the carry record yet: it holds its start
// values (no weapons, no ammunition), so only its effect on the mode is
// applied.
void PlayerCharacter::ApplyCarryState() {
    for (int i = 0; i < kPlayerAmmoTypes; ++i) m_ammo[i] = 0;
    m_grenadeCount = 0;
    m_alreadyHadGrenades = false;
    UpdateAbilities();
    if (!(m_useMeleeWeapon && !MeleeWeapon())) EnableMeleeMode();
    if (m_curWeaponIdx != 0) {
        m_prevWeaponIdx = m_curWeaponIdx;
        m_curWeaponIdx = 0;
    }
    // Needed as well as the mode switch, since EnableMeleeMode returns before showing anything if
    // the mode was already on.
    ShowMeleeWeapon();
}

// --- Fire and reload requests.

void PlayerCharacter::SetWantFire(bool on) {
    // Letting go of fire is accepted in every state; only a request to fire has to pass the tests
    // below.
    if (!on) {
        m_wantFire = false;
        return;
    }
    if (m_meleeMode || m_isHitting || m_isCastedAway || m_isHarvesting) return;
    if (m_aimingToFriendly) {
        PlayAlliesAttackFailedSound();
        return;
    }
    if (RangedWeapon() && IsClipEmpty()) {
        if (!CanRefill()) {
            // With an empty clip and no reserve the player falls back to melee, unless the def
            // calls for a melee weapon and none is held. Either way no fire is requested.
            if (!(m_useMeleeWeapon && !MeleeWeapon())) {
                EnableMeleeMode();
                if (m_curWeaponIdx != 0) {
                    m_prevWeaponIdx = m_curWeaponIdx;
                    m_curWeaponIdx = 0;
                    PlayWeaponChangeSound();
                }
            }
            return;
        }
        StartReload();
        // StartReload does not set the flag when it refuses or when it reloads at once through
        // QuickReload. This call then requests no fire, and the next one finds the clip as that
        // left it. With an animated reload pending, the fire request is kept beside it.
        if (!m_wantReload) return;
    } else {
        // Firing with rounds in the clip, or with no ranged weapon at all, cancels a reload that
        // was asked for.
        m_wantReload = false;
    }
    m_wantFire = true;
    m_usingEntity = kNoEntity;
    m_using = false;
}

// True only if the clip has room and the reserve of the weapon's own ammunition type is not zero.
// A clip of 12 out of 30 with an empty reserve gives false.
bool PlayerCharacter::CanRefill() const {
    WeaponBase* weapon = WeaponBase::Cast(RangedWeapon());
    if (!weapon || weapon->m_ammoLeft >= weapon->m_clipSize) return false;
    const int type = weapon->GetAmmoType();
    return type >= 0 && type < kPlayerAmmoTypes && type != kAmmoNone && m_ammo[type] != 0;
}

bool PlayerCharacter::IsClipEmpty() const {
    WeaponBase* weapon = WeaponBase::Cast(RangedWeapon());
    // No weapon counts as not empty, so a player firing energy shots is never sent to reload.
    return weapon && weapon->m_ammoLeft == 0;
}

bool PlayerCharacter::CanPlayReloadActivity() const {
    // The cast is there because TranslateActivity is not const. The activity is translated first,
    // so the test is for the sequence the player would really play.
    const int reload = const_cast<PlayerCharacter*>(this)->TranslateActivity(Activity("RUN_RELOAD_AG"));
    return reload > 0 && HasSequenceFor(reload);
}

void PlayerCharacter::StartReload() {
    if (m_meleeMode || !RangedWeapon() || !CanRefill()) return;
    if (IsJumping() || m_isCastedAway) return;
    // A model without the reload animation gets its rounds at once. The animated way only sets the
    // request here, ends any use of an entity and stops swarm isolate.
    if (!CanPlayReloadActivity()) {
        QuickReload();
        return;
    }
    m_wantReload = true;
    m_usingEntity = kNoEntity;
    m_using = false;
    StopSwarmIsolate();
}

void PlayerCharacter::QuickReload() {
    WeaponBase* weapon = WeaponBase::Cast(RangedWeapon());
    if (!weapon) return;
    const int type = weapon->GetAmmoType();
    if (type < 0 || type >= kPlayerAmmoTypes) return;
    // The weapon loads from the reserve; the reserve keeps what it leaves.
    for (int guard = 0; guard < 64 && weapon->m_ammoLeft < weapon->m_clipSize && m_ammo[type] >= 1; ++guard) {
        const int before = weapon->m_ammoLeft;
        // AddAmmo is offered the whole reserve, and its result becomes the new reserve. If a
        // weapon takes one shell a call, a clip of 5 out of 8 with 2 in reserve goes to 6 and 1,
        // then 7 and 0, and the loop ends.
        m_ammo[type] = std::max(weapon->AddAmmo(m_ammo[type]), 0);
        // A weapon that takes nothing would otherwise go round until the guard of 64 runs out.
        if (weapon->m_ammoLeft == before) break;
    }
    PlayDefSound("quick_weapon_reload_sound", this, 0, 3);
}

void PlayerCharacter::StopFire() {
    if (WeaponBase* weapon = WeaponBase::Cast(RangedWeapon())) weapon->SetFire(false);
}

void PlayerCharacter::ResetLowerTimer() { m_weaponLowerTimer = cvars::game_timeToLowerWeapon.GetFloat(); }

void PlayerCharacter::FireOnce() {
    if (WeaponBase* weapon = WeaponBase::Cast(RangedWeapon())) {
        // With a ranged weapon in hand the shot is left to the weapon, and no energy is used.
        weapon->SetFire(true);
    } else if (energizer || m_weaponEnergy >= m_fireOnceEnergy) {
        if (!energizer) m_weaponEnergy -= m_fireOnceEnergy;
        FireProjectile(true);
        // Restarting the clock makes the next automatic energy shot wait a full
        // m_timeBetweenShots.
        m_timeFromLastShot = 0.0f;
    } else {
        PlayAbilityFailedSound();
    }
    ResetLowerTimer();
}

bool PlayerCharacter::IsAiming() const {
    // In melee mode the wish to aim counts only at a turret, and during swarm isolate it does not
    // count at all.
    return m_wantAim && !(m_meleeMode && !Resolve(m_turret)) && !m_doSwarmIsolate;
}

void PlayerCharacter::StopAiming() {
    // Returning here keeps repeated calls from restarting the timer that lowers the weapon.
    if (!m_wantAim) return;
    m_wantAim = false;
    ResetLowerTimer();
}

// --- Shield and turret.

void PlayerCharacter::ActivateShield() {
    m_isBlockActive = true;
    if (Shield* shield = Shield::Cast(Resolve(m_shield))) shield->Activate();
    // Both weapons are hidden whatever the mode; DeactivateShield brings back only the current
    // mode's.
    if (MeleeWeaponBase* melee = MeleeWeaponBase::Cast(MeleeWeapon())) melee->SetHidden(true);
    if (BaseEntity* ranged = RangedWeapon()) ranged->SetDrawingDisabled(true);
}

void PlayerCharacter::DeactivateShield() {
    m_isBlockActive = false;
    if (Shield* shield = Shield::Cast(Resolve(m_shield))) shield->Deactivate();
    SetWeaponsHidden(false);
}

bool PlayerCharacter::EnterTurret(BaseEntity* entity) {
    Turret* turret = Turret::Cast(entity);
    // Refused in the middle of a shot or a swing, and while another turret is in use.
    if (!turret || m_isFiring || m_isHitting || Resolve(m_turret)) return false;
    ResetAbilities();
    m_turret = turret->GetHandle();
    // No turret camera exists: the player camera (mode 6) frames the turret
    // through the camera world's player look-up.
    SetHitBoxesEnabled(false);
    OnActiveChanged(false);
    SetDrawingDisabled(true);
    SetWeaponsHidden(true);
    if (m_wouldBeUsedEntity != kNoEntity) {
        m_wouldBeUsedEntity = kNoEntity;
        // The use target is cleared and announced here because Think returns before
        // UpdateUseTarget while a turret is held. The id is the same as that function's
        // kMsgUseTarget, so the two constants must stay equal.
        if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{kMsgUseTargetChanged, -1, 0});
    }
    turret->SetOwner(this);
    // LeaveTurret refuses until this has run out; Think counts it down at the turret too.
    m_turretUsingDelay = 0.2f;
    return true;
}

void PlayerCharacter::ClearTurretUse() {
    if (Turret* turret = Turret::Cast(Resolve(m_turret))) turret->m_fire = false;
}

bool PlayerCharacter::LeaveTurret() {
    Turret* turret = Turret::Cast(Resolve(m_turret));
    if (!turret || m_turretUsingDelay > 0.0f) return false;
    // The turret's fire is stopped while m_turret still leads to it; after the handle is cleared,
    // ClearTurretUse would find nothing.
    ClearTurretUse();
    turret->SetOwner(nullptr);
    m_turretUsingDelay = 0.2f;
    m_turret = kNoEntity;
    SetHitBoxesEnabled(true);
    OnActiveChanged(true);
    SetDrawingDisabled(false);
    SetWeaponsHidden(false);
    return true;
}

BaseEntity* PlayerCharacter::GetTurret() const { return Resolve(m_turret); }

// --- The per-frame steps.

float PlayerCharacter::AimTraceLength() const {
    // A tenth beyond the weapon's range, but at least 100: a range of 50 gives 55 and so 100, a
    // range of 200 gives 220.
    if (WeaponBase* weapon = WeaponBase::Cast(RangedWeapon())) return std::max(1.1f * weapon->m_fireRange, 100.0f);
    return 300.0f;
}

void PlayerCharacter::UpdateAim() {
    rend::Camera* camera = rend::GetActiveCamera();
    // Without a camera or a usable view direction, the aim of the last frame stays in force.
    if (!camera) return;
    Vec3 direction = camera->GetViewDirection();
    if (direction.LengthSq() <= 0.0f || !std::isfinite(direction.LengthSq())) return;
    direction = direction.GetNormalized();
    // On foot the trace starts at the point of the view line level with the player, so things
    // between a camera behind the player and the player are not aimed at. A turret is aimed from
    // the camera itself.
    const Vec3 start = Resolve(m_turret) ? camera->position : GetCameraAimPoint();

    ShotTraceFilter filter(this);
    TraceResult hit;
    TraceLine(&filter, start, start + direction * AimTraceLength(), hit, kAimGroup, kAimMask);
    WeaponBase* weapon = WeaponBase::Cast(RangedWeapon());
    Shield* shield = Shield::Cast(Resolve(m_shield));
    if (hit.count > 0) {
        BaseEntity* struck = hit.entity;
        // A solid body (one the simulation does not move: walls, floors)
        // names no entity; a character's hit boxes are kinematic bodies and
        // name their character.
        const bool noEntity = !struck || (hit.object && (hit.object->GetFlags() & ObjectFlags::kDynamic) == 0);
        m_aimingEntity = noEntity ? kNoEntity : struck->GetHandle();
        m_aimingPoint = hit.point;
        // Only a living monster on the player's side counts as a friend; SetWantFire refuses to
        // fire while this is set.
        m_aimingToFriendly = !noEntity && !struck->HasFlag(EntityFlags::kDead) && AsMonsterLink(struck) &&
                             BaseEntity::IsFriend(this, struck);
    } else {
        // When nothing is hit the point is still placed on the view line, so shots keep following
        // the camera.
        m_aimingPoint = start + direction * kNoHitDistance;
        m_aimingToFriendly = false;
        m_aimingEntity = kNoEntity;
    }
    if (weapon) weapon->m_npcAimingPoint = m_aimingPoint;
    if (shield) shield->SetAimingPoint(m_aimingPoint);

    const Vec3 right{m_cameraDir.z, 0.0f, -m_cameraDir.x};
    if (weapon) {
        const Vec3 test = GetPos() + Vec3{0.0f, 1.4f, 0.0f} + right * (m_useMeleeWeapon && MeleeWeapon() ? 0.1f : 0.35f);
        // Two ways to be blocked: the aiming point itself is within 0.9 of the test point, or,
        // failing that, a second trace toward it meets something that near. Aiming at a point 20
        // away past a corner 0.6 away is blocked by the second.
        bool blocked = (m_aimingPoint - test).Length() < kBlockedDistance;
        if (!blocked) {
            TraceResult near;
            TraceLine(&filter, test, m_aimingPoint, near, kAimGroup, kAimMask);
            blocked = near.count > 0 && near.distance < kBlockedDistance;
        }
        m_weaponBlockedByWall = blocked;
    } else {
        const Vec3 test = GetPos() + Vec3{0.0f, 1.3f, 0.0f} + right * 0.3f;
        // Without a ranged weapon only the distance to the aiming point is tested, with no second
        // trace.
        m_weaponBlockedByWall = (m_aimingPoint - test).Length() < kBlockedDistance;
    }
}

namespace {

// The sub-steps of one swing's frame: span d, n steps, base time.
struct SwingSpan {
    float span = 0.0f;
    int steps = 0;
    float base = 0.0f;
};

// Works out which part of the frame a swing covers, as times up to 0, the current pose. A plain
// frame of 0.016 gives ceil(5.33) = 6 steps. In a frame that stops the swing 0.006 before its end,
// the span is 0.010, the steps are 4 and the base is -0.006. Capping by restTime avoids sampling
// beyond the end of the animation.
SwingSpan SpanOf(float frameTime, float restTime, bool started, float startExceed, bool stopping, float stopExceed) {
    SwingSpan s;
    s.span = std::min(frameTime, restTime);
    if (started) s.span = startExceed;
    if (stopping) s.span -= stopExceed;
    // Written as a negation so that a NaN span also gives no steps, like a zero or negative one.
    if (!(s.span > 0.0f)) return s;
    s.steps = static_cast<int>(std::ceil(s.span * kSubStepsPerSecond));
    s.base = stopping ? -stopExceed : 0.0f;
    return s;
}

// A kick that struck a monster already knocked away waits game_kickTimeout
// before it knocks away again.
void KickTimeoutAfterStrike(PlayerCharacter& player, const MeleeAttack& attack, int struck) {
    for (int i = 0; i < struck; ++i) {
        MonsterLink* monster = AsMonsterLink(attack.GetNewHit(i));
        if (monster && monster->GetCurrentStateId() == kCastedAwayStateId)
            player.m_kickTimeout = cvars::game_kickTimeout.GetFloat();
    }
}

}  // namespace

void PlayerCharacter::UpdateMelee(float frameTime) {
    m_kickTimeout -= frameTime;
    float scale = m_meleeDamageScale;
    uint32_t flags = 0;
    if (rageMode) {
        flags |= DamageType::kIgnoreDamageScale;
        // The rage bonus waits until this timeout has run out. The gib chance is drawn once a
        // frame, so every strike of the frame shares the result.
        if (m_slomoDeadlyStrikeTimeout <= 0.0f) {
            scale *= m_rageDamageScale;
            if (static_cast<float>(plat::Random()) / static_cast<float>(plat::kRandMax) < m_rageGibProbability) flags |= DamageType::kAlwaysGib;
        }
    }
    const float now = GameClock::gameTime;

    if (MeleeWeaponBase* weapon = MeleeWeaponBase::Cast(MeleeWeapon())) {
        const int hand = weapon->GetBoneIndex();
        // The swing opened between two frames, so it starts from where the hand was then and not
        // from its present pose.
        if (m_meleeNeedToStart) weapon->StartSwing(GetBoneTransformAtTime(hand, -m_meleeStartExceedTime));
        if (weapon->Attack().IsActive()) {
            const SwingSpan s = SpanOf(frameTime, m_meleeAnimRestTime, m_meleeNeedToStart, m_meleeStartExceedTime,
                                       m_meleeNeedToStop, m_meleeStopExceedTime);
            // k counts down so that the samples run from the oldest to the newest. With 6 steps
            // over 0.016, t goes from about -0.0133 to 0.
            for (int k = s.steps - 1; k >= 0; --k) {
                const float t = s.base - static_cast<float>(k) * s.span / static_cast<float>(s.steps);
                const Matrix44 at = GetBoneTransformAtTime(hand, t);
                weapon->UpdateTail(at, now + t, s.span / static_cast<float>(s.steps));
                // The trail takes every step, the damage sweep only each third, which is why it is
                // given three steps' time. Since k ends at 0, the newest pose is always swept;
                // with 6 steps the sweeps fall at k = 3 and k = 0.
                if (k % 3 == 0) weapon->UpdateSwing(at, 3.0f * s.span / static_cast<float>(s.steps), flags, scale);
            }
            // The swing is stopped only after its last part has been swept, so hits just before
            // the stop still count.
            if (m_meleeNeedToStop) weapon->StopSwing();
        }
        m_meleeNeedToStart = m_meleeNeedToStop = false;
    }

    const int current = GetCurrentActivity();
    const bool lowKick = current == Activity("ATTACK_LOW_KICK") || current == Activity("ATTACK_LOW_KICK_AG");
    for (PlayerMeleeSlot& slot : m_meleeSlots) {
        if (slot.joint < 0) continue;
        if (slot.needToStart) {
            if (slot.slashTail && !slot.kick) slot.slashTail->Start(now);
            slot.attack.owner = this;
            // A swing starts 0.01 seconds before its window, which gives the first sweep a path to
            // cover; a kick starts at the present pose.
            slot.attack.Start(1.0f, slot.kick ? GetBoneTransform(slot.joint)
                                              : GetBoneTransformAtTime(slot.joint, -slot.startTime - 0.01f));
        }
        if (slot.attack.IsActive()) {
            if (!slot.kick) {
                const SwingSpan s = SpanOf(frameTime, m_meleeAnimRestTime, slot.needToStart, slot.startTime,
                                           slot.needToStop, slot.stopTime);
                for (int k = s.steps - 1; k >= 0; --k) {
                    const float t = s.base - static_cast<float>(k) * s.span / static_cast<float>(s.steps);
                    const Matrix44 at = GetBoneTransformAtTime(slot.joint, t);
                    if (slot.slashTail)
                        slot.slashTail->Update(at.GetTranslation(), at.TransformPoint(slot.tailOffset), now + t,
                                               s.span / static_cast<float>(s.steps));
                    if (k % 3 == 0)
                        slot.attack.Update(at, 3.0f * s.span / static_cast<float>(s.steps),
                                           flags | DamageType::kSword, nullptr, scale, this);
                }
            } else {
                const float play = GetLocalTime();
                // The bit is worked out anew each frame because the slot's flags persist: off for
                // a low kick and while the local time is below 0.2, on otherwise.
                if (lowKick || play < 0.2f) slot.attack.flags &= ~0x01u;
                else slot.attack.flags |= 0x01u;
                uint32_t kickFlags = flags | DamageType::kClub;
                // A kick knocks its target away only once the timeout has fallen below zero.
                if (m_kickTimeout < 0.0f) kickFlags |= DamageType::kCastTargetAway;
                const int struck =
                    slot.attack.Update(GetBoneTransform(slot.joint), frameTime, kickFlags, "kick", scale, this);
                // The timeout is set after the strike, so every target of this frame's kick was
                // hit with the same flags.
                if (m_kickTimeout < 0.0f) KickTimeoutAfterStrike(*this, slot.attack, struck);
            }
            if (slot.needToStop) {
                if (slot.slashTail && !slot.kick) slot.slashTail->Stop();
                slot.attack.timeLeft = 0.0f;
            }
        }
        slot.needToStart = slot.needToStop = false;
    }

    // Kept for the next frame, whose animation step comes before UpdateMelee: SpanOf then sees the
    // time that was left before that step. With 0.010 left and a frame of 0.016, only 0.010 is
    // sampled. Without a moving sequence it is 0 and gives no steps.
    m_meleeAnimRestTime = m_sequence && m_speedFactor != 0.0f ? GetTimeLeft() : 0.0f;
}

void PlayerCharacter::StopMelee() {
    if (MeleeWeaponBase* weapon = MeleeWeaponBase::Cast(MeleeWeapon())) weapon->StopSwing();
    // Every slot's swing ends, the first one's too: its one-second window
    // would otherwise strike on after the attack was broken off.
    for (PlayerMeleeSlot& slot : m_meleeSlots) {
        slot.attack.timeLeft = 0.0f;
        if (!slot.kick && slot.slashTail) slot.slashTail->Stop();
    }
}

void PlayerCharacter::UpdateFire(float frameTime) {
    if (m_isFiring) ResetLowerTimer();
    else if (m_weaponLowerTimer > 0.0f) m_weaponLowerTimer -= frameTime;
    WeaponBase* weapon = WeaponBase::Cast(RangedWeapon());
    if (weapon) weapon->Update();
    m_timeFromLastShot += frameTime;
    // A ranged weapon handles its own shots in Update; what follows is only for energy shots.
    if (weapon) return;
    auto regenerate = [&] {
        m_weaponEnergy = std::min(m_weaponEnergy + m_weaponEnergyRegenerateRate * frameTime, m_weaponMaxEnergy);
    };
    // Energy does not come back between shots, only after the interval has passed.
    if (m_timeFromLastShot <= m_timeBetweenShots) return;
    if (!m_isFiring) {
        regenerate();
        return;
    }
    if (energizer || m_fireAutoEnergy <= m_weaponEnergy) {
        if (!energizer) m_weaponEnergy -= m_fireAutoEnergy;
        // Taking off one interval keeps the remainder, so the rate does not depend on the frame
        // time: with 0.1 between shots, 0.116 leaves 0.016.
        m_timeFromLastShot -= m_timeBetweenShots;
        // After a long pause the remainder would allow a burst, one shot a frame, so it is
        // dropped: 5 seconds leave 4.9, which becomes 0.
        if (m_timeFromLastShot > m_timeBetweenShots) m_timeFromLastShot = 0.0f;
        FireProjectile(false);
    } else {
        // With fire held but too little energy, the player recharges until the next shot can be
        // paid for.
        regenerate();
    }
}

void PlayerCharacter::UpdateWeaponFade(float frameTime) {
    if (m_weaponTransparencyVal >= 1.0f) return;
    const float blend = cvars::game_weaponBlendTime.GetFloat();
    // With no blend time the weapon becomes opaque at once.
    m_weaponTransparencyVal = blend > 0.0f ? m_weaponTransparencyVal + frameTime / blend : 1.0f;
    BaseEntity* weapon = m_meleeMode ? MeleeWeapon() : RangedWeapon();
    if (weapon) weapon->ApplyTransparency(std::clamp(m_weaponTransparencyVal, 0.0f, 1.0f));
}

// The energy shot: a projectile of the def's class that launches itself
// (the monsters' bolt); another entity is removed and nothing is fired.
void PlayerCharacter::FireProjectile(bool single) {
    if (m_fireJoint < 0) return;
    const char* defName = DefString(this, single ? "fire_once_def" : "fire_auto_def", "DisrupterProjectile");
    EntityContainer* container = GetEntityContainer();
    BaseEntity* entity = container ? container->SpawnEntityByDefName(defName, nullptr) : nullptr;
    if (!entity) return;
    const ClassInfo* record = FindClassInfo("DisrupterProjectile");
    LaunchedProjectile* projectile = dynamic_cast<LaunchedProjectile*>(entity);
    if (!record || !entity->IsKindOf(*record) || !projectile) {
        // The entity has already been spawned, so one of the wrong kind has to be removed or it
        // would stay in the level.
        entity->Remove();
        return;
    }
    const Matrix44 joint = GetBoneTransform(m_fireJoint);
    const Vec3 forward = joint.TransformVector(Vec3{0.0f, 0.0f, -1.0f}).GetNormalized();
    const Vec3 start = joint.GetTranslation() - forward * 0.2f;
    Vec3 direction = (m_aimingPoint - start).GetNormalized();
    // An aiming point behind the joint would send the shot backward, so it follows the joint
    // instead.
    if (direction.Dot(forward) < 0.0f) direction = forward;
    const float accuracy = GetAccuracy();
    // Lower accuracy widens the spread: a dispersion of 2 at accuracy 0.5 gives 4. The floor of
    // 0.1 limits the widening to ten times, and an accuracy that is not finite counts as 1.
    direction = RandomSpreadDirection(direction,
                                      m_shotDispersion / std::max(std::isfinite(accuracy) ? accuracy : 1.0f, 0.1f));
    entity->ApplyRelationshipGroup(GetRelationshipGroup());
    entity->SetPositionDirection(direction, start);
    projectile->Launch(GetHandle(), m_rangeDamageScale);

    const char* sound = DefString(this, single ? "fire_once_sound" : "fire_auto_sound", nullptr);
    if (sound) {
        PlaySound(this, 0, sound, 3);
    }
    if (EffectEntity* effect = CreateDefEffect(this, single ? "fire_once_effect" : "fire_auto_effect", true))
        BindToBone(m_fireJoint, effect, this);
    AddPrimaryControllerRumble2(-1, 0.3f, 0.2f, 0.3f);
    if (StimulusList* stimuli = StimulusList::Get()) stimuli->Add(this, start, 1, 20.0f, 0.5f, 2);
}

int PlayerCharacter::GetThrowBone() const { return FindBone(DefString(this, "throw_bone", "LP_right")); }

void PlayerCharacter::ThrowGrenade() {
    BaseEntity* held = Resolve(m_grenade);
    if (!held) return;
    const Vec3 facing = GetDirection();
    // The record is tested first, as it is null until the class is registered.
    if (RollingGrenade::s_record && held->IsKindOf(*RollingGrenade::s_record)) {
        held->SetPositionDirection(-facing, held->GetPos());
        // The rolling look of its material.
        if (EntityRenderInstance* instance = held->GetRenderInstance()) {
            const EntityRenderHooks& hooks = GetEntityRenderHooks();
            if (instance->renderEntity && hooks.setMaterialParam) hooks.setMaterialParam(instance->renderEntity, 0, 2.0f);
        }
        // The grenade is unbound from the hand before the throw, so that it no longer follows the
        // bone.
        RemoveChild(held);
        static_cast<BaseGrenade*>(held)->Throw(facing * 10.0f, this);
    } else {
        // Forward under the player's rotation, raised about its own X axis.
        const float pitch = (m_currentAimPitch + 15.0f) * 0.017453292f;
        const Vec3 up = GetWorldTransform().GetRow(1).GetNormalized();
        const Vec3 direction = (facing * std::cos(pitch) + up * std::sin(pitch)).GetNormalized();
        RemoveChild(held);
        if (BaseGrenade* grenade = BaseGrenade::Cast(held)) grenade->Throw(direction * 15.0f, this);
        // Only this kind of throw uses up a grenade; the rolling one leaves the count as it is.
        m_grenadeCount -= 1;
    }
    // Emptying the handle makes a second call return at the top instead of throwing the same
    // grenade again.
    m_grenade = kNoEntity;
}

// --- Pick-ups touched by the mover.

void PlayerCharacter::PickUpItem(BaseEntity* item) {
    if (ItemBase* pickUp = ItemBase::Cast(item)) ItemBase::Take(this, pickUp);
}

// --- The attack commands.

void PlayerCharacter::CommandAttack() {
    if (IsDead()) return;
    if (m_meleeMode) {
        if (!m_isHitting) {
            m_isHitting = true;
            m_hitInCombo = 1;
        } else {
            // Each further command moves the combo on, from 1 up to 5 and then back to 1.
            m_hitInCombo = m_hitInCombo >= 5 ? 1 : m_hitInCombo + 1;
        }
        return;
    }
    SetWantFire(true);
}

void PlayerCharacter::CommandAttack2() {
    if (IsDead()) return;
    // In melee mode this only sets the request for a kick; in ranged mode the same command
    // reloads.
    if (m_meleeMode) m_meleeHitKick = true;
    else StartReload();
}

}  // namespace vk2::ai
