#pragma once
// What the gameplay rules and the race states ask of a racer's vehicle: who
// drives it (its player or its AI), its brake, its driving inputs, a full
// repair, a respawn on its track and its health. The vehicle entity of the
// vehicles library implements it; the rules reach it through the entity of
// a player slot. Main thread only.
#include "entity/entity_list.h"

namespace vk2::ai {

class BaseEntity;

class RaceVehicle {
public:
    virtual ~RaceVehicle() = default;

    // Player control: releasing it stops the engine cues and clears the
    // driving inputs the player held.
    virtual void SetControlledByPlayer(bool controlled) = 0;
    virtual bool IsControlledByPlayer() const = 0;
    // The AI drives when enabled and the player does not.
    virtual void SetAiEnabled(bool enabled) = 0;
    virtual bool IsAiEnabled() const = 0;
    // The brake holds the vehicle (the countdown releases it).
    virtual void SetBrake(bool on) = 0;
    virtual bool IsBrakeOn() const = 0;
    // Zeroes throttle and steering and clears the flip and boost requests.
    virtual void ClearDrivingInputs() = 0;
    // A full repair: undamaged model, health at its maximum, broken parts
    // re-created.
    virtual void Restore() = 0;
    // Puts the vehicle back on its track; false when it found no place.
    virtual bool RespawnOnTrack() = 0;
    virtual float GetVehicleHealth() const = 0;
    virtual float GetVehicleMaxHealth() const = 0;
    virtual void SetVehicleHealth(float health) = 0;
};

// The entity as a racer's vehicle: an entity of the "Vehicle" record that
// implements RaceVehicle; null otherwise (and for null).
RaceVehicle* AsRaceVehicle(BaseEntity* entity);
// The vehicle of a live entity handle, or null.
RaceVehicle* GetRaceVehicle(EntityHandle handle);

// Freezes a racer's vehicle: player control released, AI off, inputs
// cleared, brake set. Nothing for null.
void FreezeRaceVehicle(RaceVehicle* vehicle);

}  // namespace vk2::ai
