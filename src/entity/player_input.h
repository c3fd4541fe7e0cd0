#pragma once
// The input record of one local or remote player: the direction and button
// bits its key bindings set, its one-shot actions, and a copy of its game
// pad. Each frame the record is turned into the control values of the
// vehicle it drives; a server's snapshot carries the record bit-packed, and
// the camera asks it whether look-back is held. Main thread.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2::net {
class BitStream;
}

namespace vk2::ai {

class BaseEntity;

// The control members a driven vehicle exposes to its player's record.
struct VehicleControls {
    float steer = 0.0f;     // -1..1
    float throttle = 0.0f;  // -1..1
    bool keyFlag6 = false;  // key bit 6 held
    bool keyFlag7 = false;  // key bit 7 held
    bool button0 = false;   // button bit 0 held (its release stops sound 13)
    bool button2 = false;   // button bit 2 held
    float aimDegrees = 0.0f;
    bool switchOn = false;  // toggled by action bit 2
    bool playerDriven = false;
};

// What a vehicle entity implements for the player input: its control
// members, its blocking flag (which clears button bit 2), its speed along
// its facing, and stopping the sounds of one id on its emitter. Only
// entities of the "Vehicle" record count.
class PlayerDrivenVehicle {
public:
    virtual ~PlayerDrivenVehicle() = default;
    virtual VehicleControls& Controls() = 0;
    virtual bool IsControlBlocked() const = 0;
    virtual float ForwardSpeed() = 0;
    virtual void StopSoundsWithId(int id) = 0;
    // Attaching to (or detaching from) a player's record; a vehicle that
    // does more on a change of driver overrides it.
    virtual void SetPlayerDriven(bool driven) { Controls().playerDriven = driven; }
    // What the chase camera follows: the body's linear velocity sampled
    // after the physics step and before it; false when the vehicle keeps no
    // samples (its entity's velocity then stands for both).
    virtual bool GetVelocitySamples(Vec3& /*afterStep*/, Vec3& /*beforeStep*/) { return false; }
    // The world positions of the first two wheels; false without wheels.
    virtual bool GetFirstWheels(Vec3& /*first*/, Vec3& /*second*/) { return false; }
};

// The sound id that the release of button bit 0 stops.
constexpr int kVehicleHeldSound = 13;
// Bits of the snapshot form of a record.
constexpr int kPlayerInputSnapshotBits = 92;

namespace KeyBit {
constexpr uint8_t kForward = 1u << 0, kBack = 1u << 1, kLeft = 1u << 2, kRight = 1u << 3;
constexpr uint8_t kRightAfterLeft = 1u << 4, kForwardAfterBack = 1u << 5;
constexpr uint8_t kHeld6 = 1u << 6, kHeld7 = 1u << 7;
}  // namespace KeyBit
namespace ButtonBit {
constexpr uint8_t kHeldSound = 1u << 0, kLookBack = 1u << 1, kHeld2 = 1u << 2;
}
namespace ActionBit {
constexpr uint8_t kRequestRespawn = 1u << 0, kWantRespawn = 1u << 1, kToggleSwitch = 1u << 2;
}

// Where the record's input comes from.
enum InputSource : int32_t { kInputKeyboard = 0, kInputPad = 1, kInputRemote = 2 };

struct PlayerInputRecord {
    int32_t padIndex = 0;
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;
    uint8_t rightTrigger = 0;
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    uint8_t keyBits = 0;
    uint8_t buttonBits = 0;
    uint8_t actionBits = 0;
    int8_t wheelSteps = 0;
    EntityHandle vehicle = kNoEntity;
    int32_t source = kInputPad;
    float aimAngle = 0.0f;  // radians

    // Clears the pad's copy (buttons, triggers, sticks).
    void ClearPad();
    // Clears everything the player set (pad copy, bits, actions, aim).
    void ClearInput();
};

void InitRecord(PlayerInputRecord& record);
// The attached entity when it still exists, is a "Vehicle" and implements
// the control interface; else null (entity optional out).
PlayerDrivenVehicle* GetControlledVehicle(const PlayerInputRecord& record, BaseEntity** entity = nullptr);
// The entity as a driven vehicle: a "Vehicle" implementing the control
// interface; else null.
PlayerDrivenVehicle* AsDrivenVehicle(BaseEntity* entity);
// The vehicle the game logic's first input record drives, or null.
BaseEntity* GetLocalDrivenVehicle();
// Moves the player-driven flag from the previous vehicle to this one (null
// detaches).
void AttachVehicle(PlayerInputRecord& record, BaseEntity* vehicle);
// Copies the pad's latest state (sources 1 and 2 with a readable pad) and
// works out the aim angle of the right stick.
void SamplePad(PlayerInputRecord& record);
// Writes the record into its vehicle; with withActions the one-shot actions
// are carried out first.
void ApplyInput(PlayerInputRecord& record, bool withActions);
bool IsLookBackHeld(const PlayerInputRecord& record);

// The snapshot form: 92 bits. The writer clears wheelSteps and actionBits
// and reports whether any was set; action bit 0 does not travel.
bool WriteSnapshot(PlayerInputRecord& record, net::BitStream& stream);
// Stores the fields and ORs the carried action bits in. A cut stream or a
// non-finite aim angle leaves the record unchanged (false).
bool ReadSnapshot(PlayerInputRecord& record, net::BitStream& stream);

// Stick and trigger values: the dead zone of +-7849, and the trigger's
// threshold of 25.
float DeadZoneStick(int16_t v);
float TriggerValue(uint8_t t);
// The right stick's aim angle (radians, negative to the left): 0 unless the
// dead-zoned stick reaches past 0.75.
float AimAngleOf(int16_t rightX, int16_t rightY);

// The player slot of the game logic whose entity this is, -1 for none.
int GetPlayerSlotOfEntity(const BaseEntity* entity);

}  // namespace vk2::ai
