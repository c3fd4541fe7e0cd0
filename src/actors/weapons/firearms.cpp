// The rifle, the shotgun, the pistol and the chain gun.
#include "actors/weapons/firearms.h"

#include <cstddef>

namespace vk2::ai {

ClassInfo* WeaponAKM::s_record = nullptr;
ClassInfo* WeaponShotgun::s_record = nullptr;
ClassInfo* WeaponPM::s_record = nullptr;
ClassInfo* WeaponChainGun::s_record = nullptr;

WeaponAKM::WeaponAKM() { SetClassInfo(s_record); }
WeaponAKM::~WeaponAKM() = default;
void WeaponAKM::Update() { WeaponBase::Update(); }
bool WeaponAKM::SetFire(bool on) { return WeaponBase::SetFire(on); }
int WeaponAKM::TranslateActivity(int activity, bool aiming) { return WeaponBase::TranslateActivity(activity, aiming); }
void WeaponAKM::OnShot() {}

WeaponShotgun::WeaponShotgun() { SetClassInfo(s_record); }
WeaponShotgun::~WeaponShotgun() = default;
void WeaponShotgun::Update() { WeaponBase::Update(); }
bool WeaponShotgun::SetFire(bool on) { return WeaponBase::SetFire(on); }
int WeaponShotgun::AddAmmo(int count) { return count; }
int WeaponShotgun::TranslateActivity(int activity, bool aiming) {
    return WeaponBase::TranslateActivity(activity, aiming);
}
void WeaponShotgun::OnShot() {}

WeaponPM::WeaponPM() { SetClassInfo(s_record); }
void WeaponPM::OnShot() {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& WeaponChainGun::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_state", offsetof(WeaponChainGun, m_state), PROP_INT, DescFlags::kSaved, nullptr),
    };
    static const ClassDesc desc{entries, 1, "WeaponChainGun", &WeaponBase::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
WeaponChainGun::WeaponChainGun() { SetClassInfo(s_record); }
WeaponChainGun::~WeaponChainGun() = default;
void WeaponChainGun::Update() {}
bool WeaponChainGun::SetFire(bool on) {
    (void)on;
    return false;
}
void WeaponChainGun::OnShot() {}
void WeaponChainGun::WarmUp() {}
void WeaponChainGun::StopFire() {}

}  // namespace vk2::ai
