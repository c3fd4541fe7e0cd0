#pragma once
// What the navigation and actor tools among the console commands work on:
// the navigation world graph, the monsters and the vehicles. The subsystems
// that own them fill these interfaces when they start; while one is unset,
// its commands check their arguments and do nothing. Main thread.
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2 {

class WorldGraphTarget {
public:
    virtual ~WorldGraphTarget() = default;
    // Rebuilt since the last change (only a valid graph is saved).
    virtual bool IsValid() const = 0;
    virtual void CreateNode(const Vec3& point) = 0;
    virtual void DeleteNode(const Vec3& origin, const Vec3& direction) = 0;
    virtual void TestRoute(const Vec3& point) = 0;
    virtual void Rebuild() = 0;
    virtual void Destroy() = 0;
    virtual bool SaveText(const char* path) = 0;
    virtual bool SaveBinary(const char* path) = 0;
    virtual bool LoadText(const char* path) = 0;
    virtual bool LoadBinary(const char* path) = 0;
};

// Monsters and vehicles are numbered by the target from 0; -1 is none.
class ActorTargets {
public:
    virtual ~ActorTargets() = default;
    // --- Monsters.
    virtual int MonsterCount() const = 0;
    // The monster of an entity id, or of an entity name.
    virtual int FindMonsterById(int32_t id) const = 0;
    virtual int FindMonsterByName(const char* name) const = 0;
    virtual const char* MonsterName(int monster) const = 0;
    // How far above the ground the monster's hull stands.
    virtual float HullHeightOffset(int monster) const = 0;
    virtual void GoTo(int monster, const Vec3& point) = 0;
    virtual void SetPosition(int monster, const Vec3& point) = 0;
    virtual bool IsActive(int monster) const = 0;
    virtual uint32_t StateFlags(int monster) const = 0;
    // Off: drawing, activation hooks, activity NONE, hit boxes, state bit 1
    // set, marked inactive. On: the reverse; a monster that was inactive
    // also thinks at once (update time -3, think timer 0).
    virtual void SwitchOff(int monster) = 0;
    virtual void SwitchOn(int monster, bool wasInactive) = 0;
    // --- Vehicles.
    virtual int VehicleCount() const = 0;
    virtual int FindVehicleById(int32_t id) const = 0;
    virtual int FindVehicleByName(const char* name) const = 0;
    virtual const char* VehicleName(int vehicle) const = 0;
    virtual void DriveTo(int vehicle, const Vec3& point, int flag) = 0;
};

// The installed targets (null for none).
void SetWorldGraphTarget(WorldGraphTarget* graph);
WorldGraphTarget* GetWorldGraphTarget();
void SetActorTargets(ActorTargets* actors);
ActorTargets* GetActorTargets();

namespace ai {
class BaseEntity;
}

// What is under the mouse cursor: a ray from the current camera through the
// cursor, `length` long, traced with the mask and tested against what is
// drawn (the zones' geometry, reported as the scene physics entity, and,
// when the entity is asked for, the visible entities' models), the nearest
// taken; the hit point, the entity hit (null for none) and, when asked for,
// the surface normal there ((0, 1, 0) from a test's pick). Tests put a pick of their own in place (null
// restores the traced one).
using CursorPick = bool (*)(uint32_t mask, float length, Vec3* hit, ai::BaseEntity** entity);
bool PickUnderCursor(uint32_t mask, float length, Vec3* hit, ai::BaseEntity** entity, Vec3* normal = nullptr);
// The point alone, with the navigation tools' ray of 2000.
bool PickPointUnderCursor(uint32_t mask, Vec3* hit);
void SetCursorPick(CursorPick pick);

}  // namespace vk2
