#pragma once
// The four firearms on WeaponBase: the assault rifle, the shotgun, the
// pistol and the monsters' chain gun.
#include "actors/weapons/weapon_base.h"

namespace vk2::ai {

// Player shotgun pellets and everyone else's.
constexpr uint32_t kShotgunPelletsPlayer = 8;
constexpr uint32_t kShotgunPelletsOther = 6;

// Automatic rifle: muzzle flash, camera shake, rumble; the player's first
// three shots of a burst spread less (x 0.2, 0.4, 0.7).
class WeaponAKM : public WeaponBase {
public:
    static ClassInfo* s_record;
    WeaponAKM();
    ~WeaponAKM() override;
    void Update() override;
    bool SetFire(bool on) override;
    int GetAmmoType() override { return kAmmoRifle; }
    int TranslateActivity(int activity, bool aiming) override;
    void OnShot() override;
    MuzzleFlash& GetMuzzleFlash() { return m_flash; }

protected:
    MuzzleFlash m_flash;
};

// Single-shot shotgun, reloaded one shell at a time.
class WeaponShotgun : public WeaponBase {
public:
    static ClassInfo* s_record;
    WeaponShotgun();
    ~WeaponShotgun() override;
    void Update() override;
    bool SetFire(bool on) override;
    int AddAmmo(int count) override;
    int GetAmmoType() override { return kAmmoShells; }
    int TranslateActivity(int activity, bool aiming) override;
    void OnShot() override;
    MuzzleFlash& GetMuzzleFlash() { return m_flash; }

protected:
    MuzzleFlash m_flash;
};

// Single-shot pistol.
class WeaponPM : public WeaponBase {
public:
    static ClassInfo* s_record;
    WeaponPM();
    int GetAmmoType() override { return kAmmoPistol; }
    void OnShot() override;
};

// Warm-up states of the chain gun.
namespace ChainGunState {
constexpr int32_t kIdle = 0;
constexpr int32_t kWarmUpStart = 1;
constexpr int32_t kSpinning = 2;
constexpr int32_t kFiring = 3;
}  // namespace ChainGunState

// The monsters' chain gun: spins up with looping sounds and fires while its
// fire flag is set, without a clip.
class WeaponChainGun : public WeaponBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    WeaponChainGun();
    ~WeaponChainGun() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Update() override;
    // The carrier drives m_fire; this does nothing (false).
    bool SetFire(bool on) override;
    void OnShot() override;

    void WarmUp();
    void StopFire();
    // The carrying monster holds the trigger.
    void SetFireFlag(bool on) { m_fire = on; }
    MuzzleFlash& GetMuzzleFlash() { return m_flash; }

    int32_t m_state = ChainGunState::kIdle;

protected:
    MuzzleFlash m_flash;
};

}  // namespace vk2::ai
