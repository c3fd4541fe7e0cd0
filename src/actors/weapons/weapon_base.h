#pragma once
// The ranged weapon: an animated entity held in a character's hand or lying
// loose. It keeps the clip, the rate of fire and the ballistics of its
// bullets, decides when a shot is due and calls OnShot, which the firearms
// fill with their volley. Weapons stay off the update list: the holder
// calls Update once per frame.
#include <cstdint>

#include "actors/weapons/hitscan.h"
#include "core/math/vec3.h"
#include "entity/animated_entity.h"

namespace vk2::ai {

class SaveGame;

// Ammunition kinds; kAmmoNone is a weapon without ammunition.
constexpr int kAmmoPistol = 0;
constexpr int kAmmoRifle = 1;
constexpr int kAmmoShells = 2;
constexpr int kAmmoNone = 3;
// What GetUseableType answers for a ranged weapon.
constexpr int kUseableRangedWeapon = 1;
// The collision group of a loose weapon's body.
constexpr int kLooseWeaponGroup = 4;
// Render pin the use-target highlight sets (bit 28 of the pin word).
constexpr int kUsablePin = 15;
// Fire modes.
constexpr int32_t kFireModeSingle = 0;
constexpr int32_t kFireModeAuto = 1;
// The descriptor entries of WeaponBase.
constexpr int kWeaponBasePropertyCount = 25;

// The dynamic light of a muzzle: one scene light flickering while a weapon
// fires. Shared by the firearms, the turret and the sentry gun.
struct MuzzleFlash {
    float minIntensity = 1.5f;
    float maxIntensity = 3.0f;
    float radius = 4.0f;
    float nextFlickerTime = 0.0f;
    uint8_t light = 255;  // scene light index, 255 when none

    // On: a light (while cl_muzzleFlash is not 0 and none is held). Off:
    // the light goes.
    void Enable(bool on);
    // Keeps the light at the position and flickers it every 0.03 to 0.08 s.
    void Update(const Vec3& position);
    // The four floats in order (each only while the image holds 4 bytes).
    void Load(SaveGame& save);
    void Save(SaveGame& save) const;
};

class WeaponBase : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    WeaponBase();
    ~WeaponBase() override;

    // The entity as a weapon, or null.
    static WeaponBase* Cast(BaseEntity* entity);

    // --- Overridden operations.
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    int GetUseableType() override { return kUseableRangedWeapon; }
    // Owned: no body (true). Loose: a body in group 4; false when none can
    // be built.
    bool CreatePhysics() override;
    // The saved block, then its values brought into range (a damaged image
    // must not give endless fire or a clip below 0).
    void LoadProperties(SaveGame& save) override;

    // --- Operations added by this class, in this order.
    // Once per frame from the holder: animation, the rate timer, automatic
    // fire, the sound emitter.
    virtual void Update();
    // Render pin 15 on (on >= 1) or off; nothing without a model instance.
    virtual void SetPinFlag(int on);
    // Trigger: true when on and the clip is not empty. Automatic weapons
    // hold the result; single-shot ones fire at once on true.
    virtual bool SetFire(bool on);
    // Moves cartridges into the clip; the count not taken.
    virtual int AddAmmo(int count);
    virtual int GetAmmoType() { return kAmmoNone; }
    // The holder's activity for this weapon (identity here).
    virtual int TranslateActivity(int activity, bool aiming);
    // The shot itself (nothing here).
    virtual void OnShot() {}

    // --- Ownership and handling.
    // The character (null: none) takes the weapon; its damage comes from
    // "bullet_damage" for the current player, "bullet_damage_npc" otherwise.
    static void SetOwner(BaseEntity* character, WeaponBase* weapon);
    // Loose again, with a body thrown at the velocity.
    static void Drop(const Vec3& velocity, WeaponBase* weapon);
    static void SetAmmoInClip(WeaponBase* weapon, int count);
    // The holder's bone the weapon binds to ("bind_bone", "LP_left").
    static const char* GetBindBone(const WeaponBase* weapon);
    // One shot now: a cartridge, OnShot, the stimulus and the shot effect.
    static void FireOnce(WeaponBase* weapon);
    BaseEntity* GetOwner() const;

    // --- Aim.
    // m_npcAimingPoint, or straight ahead at the range when that point lies
    // behind the muzzle.
    static Vec3 GetAimPoint(WeaponBase* weapon);
    // A character owner's eyes, else the barrel.
    static Vec3 GetShotOrigin(WeaponBase* weapon);
    // The spread half-angle of the next shot.
    static float GetDispersion(WeaponBase* weapon);
    static void ApplyShake(WeaponBase* weapon);
    Vec3 GetBarrelPosition();
    Matrix44 GetBarrelTransform();
    // The volley of the weapon's ballistics from origin towards direction.
    void FireVolley(const Vec3& origin, const Vec3& direction, float spread, float damage, uint32_t count);

    // Script methods GetAmmoInClip and GetAmmo.
    int GetAmmoInClip() const { return m_ammoLeft; }
    bool IsFiring() const { return m_fire; }
    ShotImpactRecord& GetImpactRecord() { return m_impact; }

    // --- Saved fields, in descriptor order.
    EntityHandle m_owner = kNoEntity;
    float m_timeBetweenShots = 1.0f;
    float m_shotDispersion = 0.0f;
    float m_fireRange = 300.0f;
    int32_t m_shotsFired = 0;
    float m_timeFromLastShot = 1.0f;
    int32_t m_clipSize = 10;
    int32_t m_ammoLeft = 10;
    int32_t m_barrelJointIdx = -1;
    int32_t m_sightJoint = -1;
    float m_bulletSpeed = 200.0f;
    float m_bulletMass = 0.03f;
    float m_bulletDamage = 1.0f;
    bool m_fire = false;
    int32_t m_fireMode = kFireModeAuto;
    EntityHandle m_shotEffect = kNoEntity;
    bool m_playEndSound = false;
    bool m_applyShake = false;
    float m_shakeRadius = 0.0f;
    float m_shakeAmplitude = 0.0f;
    float m_shakeFrequency = 0.0f;
    float m_shakeDuration = 0.0f;
    float m_shakeRate = 0.0f;
    float m_nextShakeTime = 0.0f;
    Vec3 m_npcAimingPoint;

protected:
    void StartShotEffect();
    // The owner is the current player.
    bool OwnerIsPlayer() const;

    ShotImpactRecord m_impact;
};

// Plays the def's "change_sound" (cue 0, mode 3).
void PlayChangeSound(BaseEntity* entity);

// Reads a rate of fire ("shots per minute") into seconds between shots:
// false (ERROR naming the def and key) for a value <= 0 or not finite,
// leaving out untouched.
bool ReadFireInterval(const ScriptDict& defTable, const char* key, const char* defName, float& out);

void RegisterWeaponClasses();

}  // namespace vk2::ai
