#pragma once
// A creature of the race levels: it idles, follows a navigation path while
// steering around obstacles, keeps its body upright and rams the vehicle
// that bumped into it. Its behaviour is a state thread of three states.
#include <cstdint>

#include "entity/animated_entity.h"
#include "entity/nav_path.h"
#include "entity/state_thread.h"

namespace vk2::ai {

// One obstacle as steering sees it: its world matrix and boxes in its frame.
struct SteeringObstacle {
    Matrix44 world;
    const ObstacleBox* boxes = nullptr;
    int count = 0;
};

// The steering of a mover at origin toward target over 32 sectors of
// 11.25 degrees (sector 16 straight ahead): each obstacle box fills the
// sectors its corners span (wrapping modulo 32) with the distance to its
// centre; the first clear sector outward from straight ahead gives the
// direction (both sides clear: the one closer to previous, on a tie the
// negative side). Horizontal unit result; the straight direction when no
// sector is clear.
Vec3 SteerAround(const Vec3& origin, const Vec3& target, const Vec3& previous, const SteeringObstacle* obstacles,
                 int count);
// The sector of an angle (radians, 0 straight ahead) and the range of
// sectors a span of angles covers, as non-negative indices modulo 32.
int SteeringSectorFloor(float angle);
int SteeringSectorCeil(float angle);

class Animal : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static constexpr int kStateIdle = 1;
    static constexpr int kStatePatrol = 40;
    static constexpr int kStateRamAttack = 71;
    static constexpr int kActivityWalk = 9;
    static constexpr int kActivityRotLeft = 12;
    static constexpr int kActivityRotRight = 13;
    static constexpr int kActivityStandAttack = 26;
    static constexpr int kActivityAggressiveIdle = 145;
    static constexpr int kMaxObstacles = 32;
    static constexpr float kScanRadius = 30.0f;

    using StageFn = int (Animal::*)(int& stage);

    Animal();
    ~Animal() override;
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    bool PostSpawn() override;
    void LoadRuntime(SaveGame& save) override;
    void DrawDebug() override;
    bool CreatePhysics() override;
    void MovePhysicsKinematic() override;
    void UpdateKinematicPhysics(const BoneMask& bones) override;
    void OnContact(const void* contactEvent, int side) override;

    // The stage handler of "Idle", "Patrol" or "RamAttack"; null otherwise.
    virtual StageFn GetStateHandler(int stateId);

    int StageIdle(int& stage);
    int StagePatrol(int& stage);
    int StageRamAttack(int& stage);

    // Drops the reached waypoints (nearer than half the larger horizontal
    // extent of the bounds).
    void DropReachedWaypoints();
    // Refills the obstacle list at the scan time, else erases the gone.
    void ScanObstacles();
    // The new steering direction toward the point, stored.
    Vec3 SteerToward(const Vec3& point);
    // Upright torque and spin damping on the body.
    void ApplyRightingTorques();
    BaseEntity* GetThreat() const;

    StateThread<Animal> m_stateThread;
    float m_decisionTimer = 0.0f;
    NavPath m_path;
    int32_t m_obstacleCount = 0;
    EntityHandle m_obstacles[kMaxObstacles] = {};
    float m_nextScanTime = 0.0f;
    Vec3 m_steerDirection{0.0f, 0.0f, -1.0f};
    EntityHandle m_threat = kNoEntity;

private:
    void AddBoundsObstacle();
    // Signed yaw in degrees from the facing to the direction (positive to
    // the left), and the turn by it about the up axis.
    float YawTo(const Vec3& direction);
    void Turn(float degrees);
};

void RegisterAnimalClass();

}  // namespace vk2::ai
