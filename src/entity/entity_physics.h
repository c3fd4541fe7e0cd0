#pragma once
// The entity side of the physics world: the pair records of each sub-step
// turned into StartTouch / EndTouch and OnContact calls on the entities,
// tracked per pair of entities in two hashed pair sets and in link lists on
// each entity. Events gather during the sub-steps and are handed out once
// after the step. Main thread only.
#include <cstdint>
#include <vector>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "entity/entity_list.h"
#include "physics/physics_types.h"

namespace vk2::ai {

class BaseEntity;

namespace PairState {
constexpr int32_t kTouchBegin = 10;
constexpr int32_t kTouchEnd = 11;
constexpr int32_t kTouchOn = 12;
constexpr int32_t kContactBegin = 20;
constexpr int32_t kContactEnd = 21;
constexpr int32_t kContactOn = 22;
constexpr int32_t kDead = 255;
}  // namespace PairState

// Up to four points of one contact, as the physics layer reported them.
struct ContactPointBlock {
    int32_t count = 0;
    ContactPoint points[4];
};

// The mean of the block's point positions weighted by their impulses (the
// plain mean when the weights sum to 0); false for an empty block.
bool GetWeightedContactCenter(Vec3& out, const ContactPointBlock& block);

// What OnContact receives. A is the entity with the smaller handle.
struct ContactEvent {
    int32_t state = 0;
    BaseEntity* a = nullptr;
    BaseEntity* b = nullptr;
    Matrix44 matrixA;
    Matrix44 matrixB;
    PhysicsObject* bodyA = nullptr;
    PhysicsObject* bodyB = nullptr;
    // A1, B1, A2, B2, A3, B3, A4, B4: velocities before and after the
    // sub-step, then angular velocities before and after.
    Vec3 motion[8];
    Vec3 pointPosition;
    Vec3 pointNormal;
    const ContactPointBlock* block = nullptr;
};

// The pair key of two handles and its bucket among 2048.
int32_t PairKey(int32_t handleA, int32_t handleB);
int32_t PairBucket(int32_t key);

// Called by the physics world after each sub-step (set as its hooks).
void RecordContacts(const ContactRecord* records, int count);
void RecordTouches(int count, const ContactRecord* records);
// Hands out the gathered events, then empties the queues.
void ProcessTouchEvents();

void ReservePhysicsEvents();
void ResetPhysicsEvents();
void FreePhysicsEvents();

// An entity leaving: every touch ends (partner first), contacts are dropped.
void ClearTouches(BaseEntity* entity);
void ClearContacts(BaseEntity* entity);

// A character moves by sweeps and has no body that the physics step pairs
// with trigger volumes: its mover hands over, each move, the entities whose
// bodies its hull overlaps, and their touches begin and end as a body's
// would (StartTouch and EndTouch on both, the touch lists kept).
void SetHullTouches(BaseEntity* entity, const std::vector<BaseEntity*>& overlapped);

// The handles of the entities that touch entity now, in its list's order,
// replacing what handles held. Callers that act on the partners walk this
// copy: ending a touch (a removal) unlinks the pair from the list.
void CollectTouching(const BaseEntity* entity, std::vector<EntityHandle>& handles);

// Inspection (tests and debugging).
int TouchPairCount();
int ContactPairCount();
int TouchLinkCount(const BaseEntity* entity, const BaseEntity* partner);
bool HasContactPartner(const BaseEntity* entity, const BaseEntity* partner);

}  // namespace vk2::ai
