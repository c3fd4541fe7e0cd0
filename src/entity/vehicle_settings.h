#pragma once
// The game-wide table of vehicle settings that wheeled vehicles look up by
// name at spawn: named entries (the physics layer's settings block of 70
// words, a base kit of stat points and the few values the driving code
// reads beside the block), the upgrade, team and award kits, and the ranges
// and scales that turn stat points into physics values.
//
// The game logic creates the registry at start-up, clears it whenever the
// world is cleared and destroys it at shutdown. The entries come from the
// global script table "VehicleSettings", read at the first Find after a
// creation or a clear; a broken entry is logged and skipped. Main thread.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"

namespace vk2 {
class ScriptDict;
}

namespace vk2::ai {

// Five signed stat points: speed, acceleration, boost, off-road, durability.
struct VehicleKit {
    int32_t spd = 0;
    int32_t acc = 0;
    int32_t bst = 0;
    int32_t ofr = 0;
    int32_t drb = 0;

    VehicleKit& operator+=(const VehicleKit& o) {
        spd += o.spd;
        acc += o.acc;
        bst += o.bst;
        ofr += o.ofr;
        drb += o.drb;
        return *this;
    }
    bool operator==(const VehicleKit& o) const = default;
};

constexpr uint32_t kVehicleSettingsNameLength = 59;
constexpr int kVehicleSettingsBlockWords = 70;
// Words of the block that the driving code reads (the physics layer's
// layout): the chassis' linear damping, the four suspension values and the
// grip value.
constexpr int kSettingsWordLinearDamping = 3;
constexpr int kSettingsWordSuspension = 8;
constexpr int kSettingsWordGrip = 12;

struct VehicleSettings {
    FixedString<kVehicleSettingsNameLength> name;
    // The physics settings block, handed to the physics layer as it stands.
    uint32_t block[kVehicleSettingsBlockWords] = {};
    VehicleKit baseKit;
    // Linear damping while a wheel touches the ground (default: word 3).
    float groundDamping = 0.0f;
    // Grip while a handbrake turn applies (default: the grip word).
    float handbrakeGrip = 0.0f;
    float waterFactor = 1.0f;
    float frontAxle = 0.0f;
    float rearAxle = 0.0f;
    float frontWheel = 0.0f;
    float rearWheel = 0.0f;

    const void* Block() const { return block; }
    float Word(int n) const;
};

class VehicleSettingsRegistry {
public:
    static constexpr int kGrades = 6;
    static constexpr int kTeams = 4;
    static constexpr int kAwards = 5;
    static constexpr const char* kTableName = "VehicleSettings";

    // The one registry; null outside Create .. Destroy.
    static VehicleSettingsRegistry* Get();
    static VehicleSettingsRegistry* Create();
    static void Destroy();
    // Empties the registry; the next Find reads the script table again.
    static void Clear();
    // The entry of exactly this name (case-sensitive), or null (also without
    // a registry, and for null or an empty name).
    static const VehicleSettings* Find(const char* name);

    // Fills the registry from a table of the "VehicleSettings" form: false
    // when the argument is not a table (each broken entry is logged and
    // skipped, the rest kept).
    bool LoadFromTable(const ScriptDict& table);
    // Adds one entry; false (logged) for a name too long, empty or taken.
    bool AddEntry(const VehicleSettings& entry);
    int EntryCount() const { return static_cast<int>(entries.size()); }
    bool IsLoaded() const { return m_loaded; }
    // Marks the registry as read, so that Find no longer looks for the
    // script table (tests fill it by hand).
    void MarkLoaded() { m_loaded = true; }

    std::vector<VehicleSettings> entries;
    VehicleKit bodyUpgrades[kGrades];
    VehicleKit engineUpgrades[kGrades];
    VehicleKit chassisUpgrades[kGrades];
    VehicleKit teamBonuses[kTeams];
    VehicleKit awardBonuses[kAwards];
    float speedMin = 0.0f, speedMax = 0.0f;
    float accelMin = 0.0f, accelMax = 0.0f;
    float boostMin = 0.0f, boostMax = 0.0f, boostBase = 0.0f;
    float gripMin = 0.0f, gripMax = 0.0f;
    float gripPercentMin = 0.0f, gripPercentMax = 0.0f;
    float offroadBMin = 0.0f, offroadBMax = 0.0f;
    float offroadCMin = 0.0f, offroadCMax = 0.0f;
    float durabilityMin = 0.0f, durabilityMax = 0.0f;
    float statScaleA = 0.0f, statScaleB = 0.0f;

private:
    void Reset();
    bool m_loaded = false;
};

}  // namespace vk2::ai
