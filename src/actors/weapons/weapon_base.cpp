// WeaponBase: the descriptor, construction, spawn from the def, the rate of
// fire, the clip, ownership, aim and the muzzle flash.
#include "actors/weapons/weapon_base.h"

#include <cstddef>

#include "actors/monster_link.h"
#include "actors/weapons/firearms.h"
#include "entity/entity_classes.h"
#include "entity/save_game.h"

namespace vk2::ai {

ClassInfo* WeaponBase::s_record = nullptr;

namespace {
constexpr uint32_t kSaved = DescFlags::kSaved;
}  // namespace

#define P(member, type) DescProperty(#member, offsetof(WeaponBase, member), type, kSaved, nullptr)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& WeaponBase::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        P(m_owner, PROP_HANDLE),
        P(m_timeBetweenShots, PROP_FLOAT),
        P(m_shotDispersion, PROP_FLOAT),
        P(m_fireRange, PROP_FLOAT),
        P(m_shotsFired, PROP_INT),
        P(m_timeFromLastShot, PROP_FLOAT),
        P(m_clipSize, PROP_INT),
        P(m_ammoLeft, PROP_INT),
        P(m_barrelJointIdx, PROP_INT),
        P(m_sightJoint, PROP_INT),
        P(m_bulletSpeed, PROP_FLOAT),
        P(m_bulletMass, PROP_FLOAT),
        P(m_bulletDamage, PROP_FLOAT),
        P(m_fire, PROP_BOOL),
        P(m_fireMode, PROP_INT),
        P(m_shotEffect, PROP_HANDLE),
        P(m_playEndSound, PROP_BOOL),
        P(m_applyShake, PROP_BOOL),
        P(m_shakeRadius, PROP_FLOAT),
        P(m_shakeAmplitude, PROP_FLOAT),
        P(m_shakeFrequency, PROP_FLOAT),
        P(m_shakeDuration, PROP_FLOAT),
        P(m_shakeRate, PROP_FLOAT),
        P(m_nextShakeTime, PROP_FLOAT),
        P(m_npcAimingPoint, PROP_VECTOR),
    };
    static_assert(sizeof(entries) / sizeof(entries[0]) == kWeaponBasePropertyCount);
    static const ClassDesc desc{entries, kWeaponBasePropertyCount, "WeaponBase", &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop
#undef P

WeaponBase::WeaponBase() {
    if (!s_record) RegisterWeaponClasses();
    SetClassInfo(s_record);
}

WeaponBase::~WeaponBase() = default;

WeaponBase* WeaponBase::Cast(BaseEntity* entity) {
    return entity && s_record ? ClassCast<WeaponBase>(entity, *s_record) : nullptr;
}

void WeaponBase::Spawn(const ScriptDict& defTable) { AnimatedEntity::Spawn(defTable); }
bool WeaponBase::CreatePhysics() { return true; }
void WeaponBase::Update() {}
void WeaponBase::SetPinFlag(int on) { (void)on; }
bool WeaponBase::SetFire(bool on) { return on && m_ammoLeft != 0; }
int WeaponBase::AddAmmo(int count) { return count; }
int WeaponBase::TranslateActivity(int activity, bool aiming) {
    (void)aiming;
    return activity;
}

void RegisterWeaponClasses() {
    WeaponBase::s_record =
        FillEntityClassRecord("WeaponBase", sizeof(WeaponBase), &CreateClassInstance<WeaponBase>, nullptr);
    WeaponAKM::s_record =
        FillEntityClassRecord("WeaponAKM", sizeof(WeaponAKM), &CreateClassInstance<WeaponAKM>, nullptr);
    WeaponShotgun::s_record =
        FillEntityClassRecord("WeaponShotgun", sizeof(WeaponShotgun), &CreateClassInstance<WeaponShotgun>, nullptr);
    WeaponPM::s_record = FillEntityClassRecord("WeaponPM", sizeof(WeaponPM), &CreateClassInstance<WeaponPM>, nullptr);
    WeaponChainGun::s_record = FillEntityClassRecord("WeaponChainGun", sizeof(WeaponChainGun),
                                                     &CreateClassInstance<WeaponChainGun>, nullptr);
}

}  // namespace vk2::ai
