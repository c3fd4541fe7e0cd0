#pragma once
// The camera manager: owns every game camera, decides which one is active,
// switches between them when cam_mode changes, and moves the active one
// once per frame from the mouse, the movement axes, the game pads, entities
// and vehicles. It keeps the animated cameras of the "*.cam" files (those
// read at start stay, a level's go with it), ten numbered camera presets,
// the character, cabin and vehicle camera controllers, the sound listener
// that follows the active camera, and the world wrap of the camera.
//
// The active camera is published through PublishActiveCamera (render), and
// vehicle camera 2 as the second view camera. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/cameras/animated_camera.h"
#include "app/cameras/camera_recorder.h"
#include "app/cameras/camera_world.h"
#include "app/cameras/track_camera.h"
#include "app/cameras/vehicle_camera.h"
#include "render/camera/camera.h"

namespace vk2 {

class CVar;
class PlayerViewInterface;

// Bus messages of the camera manager.
enum : int32_t {
    kMsgCabinView = 50005,   // a = cabin view on (1) or off (0)
    kMsgCameraMode = 50006,  // a = the mode applied
};

// The input the cameras read: this frame's mouse motion, the held mouse
// buttons, the fly camera's movement axes and the pads' sticks (after the
// dead zone). The input glue and the frame fill it.
struct CameraInput {
    float mouseDelta[2] = {0, 0};
    bool mouseButtons[3] = {false, false, false};  // left, right, middle
    float movement[2] = {0, 0};                    // forward, sideways
    // Right x, right y, left x, left y of the primary, then the secondary pad.
    float sticks[8] = {};
    float cursor[2] = {0, 0};
};

// The offsets of the character camera from its settings: horizontal offset,
// minimum horizontal offset and the distance behind.
struct CharacterOffsets {
    float horizontal, minimum, back;
};
CharacterOffsets ComputeCharacterOffsets(float distance, float horizontal, float minimum);

class Cameras {
public:
    static constexpr int kMaxPresets = 10;
    static constexpr const char* kRelativeCamsFile = "cameras/relative_cams.xml";

    Cameras();
    ~Cameras();
    Cameras(const Cameras&) = delete;
    Cameras& operator=(const Cameras&) = delete;

    void Init();
    void Shutdown();
    bool IsInitialised() const { return freeCamera != nullptr; }

    // --- modes ----------------------------------------------------------------
    bool RequestModeUpdate();
    void ApplyMode();
    void Update(float dt);
    rend::Camera* ActiveCamera() const { return active; }

    // --- camera files ---------------------------------------------------------
    bool LoadCameraFiles(const char* folder);
    bool LoadCameraFile(const char* path);
    // The cameras of a whole camera file image (path names it in messages).
    bool LoadCameraImage(const char* path, const void* image, uint32_t size);
    void RemoveLevelCameras();
    bool SelectAnimatedCamera(const char* name);
    bool PlayAnimatedCamera(const char* name, bool loop);
    bool StopAnimatedCamera(const char* name);
    AnimatedCamera* FindAnimatedCamera(const char* name) const;
    int AnimatedCount() const { return int(animated.size()); }

    // --- targets --------------------------------------------------------------
    bool SetCameraEntityByName(const char* name);
    bool SetCameraEntityById(EntityId id);
    bool SetTarget(const char* entityName);
    bool SetRelativeCamera(const char* name);

    // --- presets --------------------------------------------------------------
    bool SavePreset(int index);
    bool RestorePreset(int index);
    void LoadPresets();

    // --- character and cabin cameras -----------------------------------------
    void UpdateCharacterLook(float gameFrameTime);
    void UpdateCharacterCamera(float dt);
    void BlendCharacterCamera(const Vec3& up, float dt, Vec3* position, Vec3* target);
    // Starts a blend from the active camera.
    void StartBlend();
    bool SweepCamera(const Vec3& start, Vec3* end, float radius, bool staticOnly, EntityId ignore) const;
    void UpdateCabinView(float dt);

    // --- collision and wrap ---------------------------------------------------
    void CollideCamera(const Vec3& target, Vec3* position, float radius, bool staticOnly,
                       EntityId ignore) const;
    void WrapCamera(rend::Camera* camera) const;

    // The shake of the player view moves the active camera (unless
    // cam_ignoreShakeData or the orthographic mode), then the player view
    // advances with the unshaken position.
    void ApplyShake(PlayerViewInterface& view, float gameDelta);

    // The change callback of cam_mode and cam_orbitFollowEntity.
    static bool ModeChanged(CVar* variable, uint32_t userData);

    // --- cameras --------------------------------------------------------------
    std::unique_ptr<rend::Camera> freeCamera;
    std::unique_ptr<TrackCamera> trackCamera;
    std::unique_ptr<AngleCamera> angleCamera;
    std::unique_ptr<OrthoCamera> orthoCamera;
    std::unique_ptr<rend::Camera> characterCamera;
    VehicleCamera vehicleCamera1;
    VehicleCamera vehicleCamera2;
    std::unique_ptr<RelativeCameraContainer> relativeCameras;
    std::unique_ptr<CameraRecorder> recorder;
    std::vector<std::unique_ptr<AnimatedCamera>> animated;
    rend::Camera* active = nullptr;

    // --- state ----------------------------------------------------------------
    int32_t currentMode = 0;
    bool modeChangePending = false;
    int permanentCount = 0;
    EntityId boundEntity = kNoEntityId;
    rend::Camera* boundCamera = nullptr;
    Vec3 orbitRefPosition;
    Quat orbitRefRotation = Quat::Identity();
    CameraInput input;
    int presetCount = 0;
    Vec3 presetPositions[kMaxPresets];
    Vec3 presetTargets[kMaxPresets];
    Vec3 characterLook{0, 0, 1};
    float characterFov = 0;
    bool cabinFirstFrame = false;
    bool wrapSuppressed = false;
    float screenAspect = 1.3333334f;
    float blendFactor = 0;
    Vec3 blendPosition, blendTarget, blendUp{0, 1, 0};
    Quat cabinRotation = Quat::Identity();
    float flySpeedFactor = 1.0f;
    float orthoSpeedFactor = 1.0f;
    float rememberedDistance = -1.0f;  // below 0 until the first frame
    float leftStickRamp = 0.0f;
    bool haveCabinFlag = false;
    bool cabinFlag = false;
    // The engine frame time for the orthographic camera (the game time when 0).
    float engineFrameTime = 0;
    // Shows or hides the cursor (the application's), when set.
    std::function<void(bool)> showCursor;

private:
    void ModeStep(float dt);
    void FlyMove(rend::Camera* camera, float dt, float* factor);
    void PlaceListenerAtActive();
    bool FixedFraming(Vec3* offset) const;
};

// The camera manager that the change callbacks reach (between Init and
// Shutdown), null otherwise.
Cameras* GetCameras();

// The field of view of a horizontal angle in degrees at 16:10.
float CameraVerticalFov(float horizontalDegrees);

}  // namespace vk2
