#pragma once
// The record that travels with every hit: who dealt it, who is responsible,
// where and in which direction it struck, how much and of which kind.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/class_desc.h"

namespace vk2 {
class PhysicsObject;
}

namespace vk2::ai {

class BaseEntity;
class SaveGame;

namespace DamageType {
constexpr uint32_t kGeneric = 0x1;
constexpr uint32_t kSword = 0x2;
constexpr uint32_t kBullet = 0x4;
constexpr uint32_t kClub = 0x8;
constexpr uint32_t kExplosion = 0x10;
constexpr uint32_t kSteam = 0x20;
constexpr uint32_t kHeat = 0x40;
constexpr uint32_t kPlasma = 0x80;
constexpr uint32_t kPhysics = 0x100;
constexpr uint32_t kFall = 0x200;
constexpr uint32_t kExplosiveBullet = 0x400;
constexpr uint32_t kPoison = 0x800;
constexpr uint32_t kNeverGib = 0x100000;
constexpr uint32_t kAlwaysGib = 0x200000;
constexpr uint32_t kIgnoreDamageScale = 0x400000;
constexpr uint32_t kCastTargetAway = 0x800000;
constexpr uint32_t kBlastNoStun = 0x1000000;
constexpr uint32_t kQuickAttack = 0x2000000;
constexpr uint32_t kStrongAttack = 0x4000000;
}  // namespace DamageType

struct DamageInfo {
    BaseEntity* inflictor = nullptr;
    BaseEntity* attacker = nullptr;
    Vec3 point;
    Vec3 direction;
    float amount = 0.0f;
    uint32_t type = 0;
    int32_t extra = 0;
    // The body struck, when the hit knows it (a hit box); not saved.
    PhysicsObject* body = nullptr;

    DamageInfo() = default;
    void Init(BaseEntity* inflictor, BaseEntity* attacker, float amount, uint32_t type);
    void InitAtPoint(const Vec3& point, float amount, BaseEntity* inflictor, BaseEntity* attacker, uint32_t type);
    void InitWithDirection(const Vec3& direction, const Vec3& point, float amount, BaseEntity* inflictor,
                           BaseEntity* attacker, uint32_t type);

    static const ClassDesc& StaticClassDesc();
    // Save image form: both handles, point, direction, amount, type and a
    // zero word in place of extra (44 bytes).
    void Save(SaveGame& save) const;
    void Load(SaveGame& save);
};

// The lowest base type's name followed by the flags' names, in one static
// buffer of at most 67 characters that the next call overwrites.
const char* GetDamageTypeName(uint32_t type);
// One console line describing the hit.
void LogDamage(const BaseEntity* target, const DamageInfo& damage);

}  // namespace vk2::ai
