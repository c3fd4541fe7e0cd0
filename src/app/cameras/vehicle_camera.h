#pragma once
// The camera that follows a vehicle: a chase view behind it, smoothed in
// yaw, position and field of view and kept out of walls, or a view fixed to
// the vehicle body. Each vehicle type names a settings table in
// "GameData/VehicleCameraSettings.lua" whose numbered presets the
// vehicle-camera console variables mirror; changing one of those variables
// writes it into the table of the preset in use and reapplies the preset.
#include <cstdint>
#include <string>

#include "app/cameras/camera_world.h"
#include "core/math/quat.h"
#include "render/camera/camera.h"

namespace vk2 {

class CVar;

class VehicleCamera : public rend::Camera {
public:
    static constexpr const char* kSettingsScript = "GameData/VehicleCameraSettings.lua";

    VehicleCamera();

    // The built-in defaults of the settings (not the smoothing state).
    void ResetSettings();
    // The smoothing state; the current yaw is kept.
    void Reset();
    void SetPreset(int32_t preset, bool writeBack, bool force);
    // The local player's camera takes cam_vehPreset and writes back.
    void LoadSettings();
    // Once per frame with the game frame time.
    void Update(EntityId vehicle, float lookYaw, bool lookBack, float dt);

    // Whether this is the local player's camera (write-back, change callbacks).
    bool local = false;

    EntityId vehicle = kNoEntityId;
    bool lookBack = false;
    float lookYaw = 0;
    int32_t preset = 0;
    float distance = 8.0f;
    bool fixedPosition = false;
    float aimOffsetZ = -0.4f, aimOffsetY = 2.0f, aimOffsetX = 0;
    float posOffsetZ = 8.0f, posOffsetY = 2.0f, posOffsetX = 0;
    float pitch = 20.0f;
    float roll = 0;
    float fovInit = 75.0f;
    float fovMinSpeed = 30.0f;
    float fovScale = 0;
    float fovInert = 5.0f;
    float currentFov = 75.0f;
    Vec3 previousOffset;
    bool havePreviousOffset = false;
    Vec3 springVelocity;
    Vec3 springLag;
    Quat yawRotation = Quat::Identity();
    float currentYaw = 0;
    Vec3 filteredDirection;
    float filterWeight = 1.0f;
    // The vehicle's camera setting name seen last.
    std::string gameCamera = "Default";
};

// The local player's vehicle camera (the change callbacks' target), null
// when there is none.
void SetLocalVehicleCamera(VehicleCamera* camera);
VehicleCamera* GetLocalVehicleCamera();
// Change callbacks of cam_vehPreset and of the vehicle-camera settings.
bool OnVehicleCameraPresetChanged(CVar* variable, uint32_t userData);
bool OnVehicleCameraSettingChanged(CVar* variable, uint32_t userData);
// A view fixed to the vehicle body: the aim and position offsets (vehicle
// space), the field of view, and cam_vehFixedPos on.
void SetVehicleCameraFixed(const Vec3& aim, const Vec3& position, float fov);
// Loads the settings script once per process (when it exists).
void LoadVehicleCameraSettingsScript();
// Forgets that the settings script was loaded (tests).
void ResetVehicleCameraSettingsScript();

}  // namespace vk2
