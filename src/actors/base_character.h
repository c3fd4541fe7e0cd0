#pragma once
// The entity beneath every walking character (the player character, the
// monsters, the zombies): a navigation hull, the eyes and a view cone, the
// character controller slot, the elevator it stands on, the hit-box bodies
// with their damage scales, the turning helpers and the mover that carries
// it through the level (MoveCharacter). Subclasses create the physics; this
// class keeps and releases it.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/animated_entity.h"

namespace vk2 {
class PhysicsController;
class PhysicsObject;
}  // namespace vk2

namespace vk2::ai {

struct DamageInfo;

// No hull: subclasses pick one before Spawn.
constexpr int kNoHull = 7;
constexpr uint32_t kCharacterClipMask = 0x943;
constexpr int kMaxCharacterHitBoxes = 33;
// Ground steeper than this (the normal's height below it) does not carry.
constexpr float kWalkableNormalY = 0.7f;
// Collision group of the bodies a character picks up when it touches them.
constexpr int kPickUpGroup = 5;
// Collision groups of enabled and disabled hit boxes.
constexpr int kHitBoxGroupEnabled = 7;
constexpr int kHitBoxGroupDisabled = 2;

struct CharacterHitBox {
    PhysicsObject* body = nullptr;
    int32_t index = -1;  // hit-box record in the model
    float damageScale = 1.0f;
};

class BaseCharacter : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    BaseCharacter();
    ~BaseCharacter() override;

    // --- Overridden operations.
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void DrawDebug() override;
    // The aim point: the origin raised 0.8 of the way to the eyes.
    Vec3 GetCenter() override;
    bool CreatePhysics() override;
    void DestroyPhysics() override;
    void UpdateFromPhysics() override;
    void TeleportPhysics() override;
    void MovePhysicsKinematic() override;
    void UpdateKinematicPhysics(const BoneMask& bones) override;
    // One byte: 1 with a controller, else 0.
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;
    // The footstep commands step (the base handling follows).
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;

    // --- Operations added by this class.
    // 1 here; the player character answers 2, monster kinds 4 and up.
    virtual int GetCharacterType();
    // Factor on the sight distances of monsters looking at this character.
    virtual float GetVisibilityScale();
    // The ground the mover stands on (null when none): m_elevator becomes
    // its handle when it is an Elevator, else -1.
    virtual void SetElevator(BaseEntity* entity, const Vec3& normal, int materialId);
    virtual void OnActiveChanged(bool active);
    // An entity of the pick-up group that the mover touched.
    virtual void PickUpItem(BaseEntity* item);
    // A body the mover ran into, with the velocity it ran at.
    virtual void OnBumpEntity(BaseEntity* entity, const Vec3& velocity);
    // Another mover landed on this character.
    virtual void OnSteppedOn(BaseEntity* entity);
    // Scales the amount by the hit box whose body the info names; the
    // box's index, or -1 when none scaled it (ignore-scale damage, no body,
    // a body that is no hit box of this character).
    virtual int ScaleDamageByHitBox(DamageInfo& info);

    // --- Eyes, view and aim.
    static bool IsInViewCone(BaseCharacter* character, BaseEntity* target);
    Vec3 GetEyePosition();
    Vec3 EyePositionAt(const Vec3& point);
    // m_elevMemory from the elevator in m_elevator (zero without one).
    void UpdateElevatorVelocity();

    // The unit direction from one point to another for a head or aim look;
    // false (out untouched) when the points coincide or either is not
    // finite, so that the caller keeps its old angles.
    static bool LookDirection(const Vec3& from, const Vec3& to, Vec3& out);

    // --- Turning about the vertical axis. A zero or non-finite direction
    // keeps the facing.
    void FaceDirection(const Vec3& direction);
    void RotateToDirectionSmooth(const Vec3& direction, float time);
    void RotateToDirection(const Vec3& direction, float degreesPerSecond);

    // --- Hit boxes.
    void SetHitBoxesEnabled(bool enabled);
    void RemoveHitBoxes();
    void TeleportHitBoxes();
    // False when all entries are taken.
    bool AddHitBox(PhysicsObject* body, int modelIndex, float damageScale);
    uint32_t GetHitBoxCount() const { return m_hitBoxCount; }
    // Builds the model's hit-box bodies (kinematic boxes of group 7 at their
    // bones; one box of the local bounds on the root for a model without
    // any). True when the character has hit boxes afterwards; nothing is
    // built while it already has some or during a physics step.
    bool CreateHitBoxBodies();
    // Puts the hit boxes at their bones' current transforms; call after the
    // pose changes. Skipped during a physics step.
    void FollowHitBoxes();
    // Vehicles that touch the character get a contact with it (the hit boxes
    // collide with nothing in the simulation): begin on the first frame,
    // on while they stay. Only with the hit boxes enabled and alive.
    void ReportVehicleContacts();
    bool HitBoxesEnabled() const;
    const CharacterHitBox& GetHitBox(uint32_t i) const { return m_hitBoxes[i]; }

    // --- Movement. Moves the character by the displacement through the
    // level in dt seconds: gravity on m_verticalSpeed while enabled, the
    // elevator's velocity, up to four slide passes along what it runs into,
    // a ground probe (standing, sliding, the elevator), bumps, the character
    // stood on, and pick-ups touched. The entity's origin is at its feet.
    void MoveCharacter(const Vec3& displacement, float dt);
    bool IsSliding() const { return m_sliding; }

    // --- Footsteps. One step: the ground's footstep cue at the character
    // and its footstep effect at the feet; nothing off the ground or on
    // ground of no known material. True when a cue was played.
    bool PlayFootstep();
    // The footstep cue of the ground stood on, null when none.
    const char* FootstepSound() const;
    // Index of the game material stood on at the last move, -1 none.
    int GetFootMaterial() const { return m_footMaterial; }
    // Distance walked between two steps of a sequence without footstep
    // commands (def key "footstep_stride"; 0: such sequences do not step).
    float m_footstepStride = 0.0f;
    float GetHullRadius() const;

    // --- Actions.
    void ActionDie(const ActionArgs& args);

    // --- Fields (the reflected ones keep their member names).
    int32_t m_hullType = kNoHull;
    PhysicsController* m_controller = nullptr;
    float m_eyeOffset = 0.0f;
    int32_t m_eyeBone = -1;
    float m_halfAngleCos = 0.0f;
    float m_verticalSpeed = 0.0f;
    bool m_gravityEnabled = true;
    Vec3 m_compensationalTranslationDown;
    int32_t m_clipMask = static_cast<int32_t>(kCharacterClipMask);
    bool m_standingOnCollision = false;
    bool m_sliding = false;
    bool m_collisionEnabled = true;
    EntityHandle m_elevator = kNoEntity;
    Vec3 m_elevMemory;
    uint32_t m_hitBoxCount = 0;
    CharacterHitBox m_hitBoxes[kMaxCharacterHitBoxes];

private:
    static constexpr uint32_t kMaxVehicleContacts = 4;
    // Vehicles touching at the last report (not saved: a load starts over).
    EntityHandle m_vehicleContacts[kMaxVehicleContacts] = {};
    uint32_t m_vehicleContactCount = 0;
    PhysicsObject* MakeHitBoxBody(int bone, const Vec3& centre, const Vec3& halfExtents);
    // The walked distance counts towards the next step.
    void CountStride(float walked);
    bool SequenceSendsSteps() const;

    // Runtime only: the next move finds the ground again.
    int32_t m_footMaterial = -1;
    float m_strideLeft = 0.0f;
    mutable const rend::Sequence* m_stepSequence = nullptr;
    mutable bool m_stepSequenceSends = false;
};

// The character type of an entity for the level's hook: -1 for an entity
// that is no character.
int GetCharacterType(BaseEntity* entity);

// How the characters read an elevator's velocity of this frame; set by the
// side that owns the elevators. Unset, elevators carry nobody.
using ElevatorVelocityFn = Vec3 (*)(BaseEntity* elevator);
void SetElevatorVelocityHook(ElevatorVelocityFn hook);

}  // namespace vk2::ai
