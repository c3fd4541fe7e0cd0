#pragma once
// One melee swing. The owner starts it with a duration and the transform of
// the striking part, then updates it each frame with the part's new
// transform: the record sweeps a small box from the last transform to the
// new one, strikes what it touches (each entity once per swing), plays the
// impact effects and pushes loose bodies.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2 {
class PhysicsObject;
}

namespace vk2::ai {

class BaseEntity;
class SaveGame;

namespace MeleeFlags {
constexpr uint8_t kQueryStatic = 0x01;   // also static world bodies until a solid one was struck
constexpr uint8_t kPush = 0x02;          // push struck non-solid bodies
constexpr uint8_t kImpactEffect = 0x04;  // an impact effect on every struck body
constexpr uint8_t kNoise = 0x08;         // a noise at the first strike of a swing
constexpr uint8_t kSubStep = 0x10;       // sub-steps in proportion to the frame time
constexpr uint8_t kExtraGroups = 0x20;   // the groups 0x30 join the query
constexpr uint8_t kHitFriends = 0x40;    // the owner's friends can be struck
}  // namespace MeleeFlags

struct MeleeBox {
    Vec3 min;
    Vec3 max;
};

struct MeleeAttack {
    static constexpr int kMaxHits = 16;

    MeleeAttack();

    void Start(float duration, const Matrix44& transform);
    // Returns the number of entities struck in this update.
    int Update(const Matrix44& transform, float frameTime, uint32_t damageType, const char* impactType,
               float damageScale, BaseEntity* attacker);
    void SetBox(const MeleeBox& box)
    {
        boxMin = box.min;
        boxMax = box.max;
    }
    // The i-th entity struck in the last update; null when its handle is stale.
    BaseEntity* GetNewHit(int i) const;
    bool WasHit(const BaseEntity* entity) const;
    bool IsInHitList(EntityHandle handle) const;
    bool IsActive() const { return timeLeft > 0.0f; }

    void Save(SaveGame& save) const;
    // Reads what the image holds; of a longer hit list the first 16 stay.
    void Load(SaveGame& save);

    uint8_t flags = MeleeFlags::kImpactEffect | MeleeFlags::kNoise | MeleeFlags::kSubStep;
    Vec3 boxMin{-0.2f, -0.2f, -0.2f};
    Vec3 boxMax{0.2f, 0.2f, 0.2f};
    BaseEntity* owner = nullptr;
    float damage = 0.0f;
    float timeLeft = 0.0f;
    int32_t hitCount = 0;
    EntityHandle hitList[kMaxHits] = {};
    int32_t hitsAtUpdateStart = 0;
    Matrix44 previousTransform;
    Vec3 sweepDirection;
    bool playerStruck = false;
    bool solidStruck = false;

private:
    bool StrikeTest(const Matrix44& m, float damageAmount, uint32_t damageType, const char* impactType,
                    BaseEntity* attacker);
};

// Steps a swing of that frame time is tested in (with sub-stepping).
int MeleeSubSteps(float frameTime);
// The velocity change given to a pushed body of that mass.
float MeleePushSpeed(float mass);

}  // namespace vk2::ai
