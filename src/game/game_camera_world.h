#pragma once
// What the cameras see of the running game beyond the entities: the game
// logic's players, the physics traces that keep cameras out of walls, the
// sound system's listener and the scene's wrap rectangle. Every call answers
// from the live managers, so it is safe before they exist and after they
// are gone. The level operations install it when a level starts and put
// the empty world back when the level ends. Main thread only.
#include "app/cameras/camera_world.h"

namespace vk2 {

class GameCameraWorld : public CameraWorld {
public:
    bool HasGameLogic() const override;
    EntityId GetPlayerCharacter(int index) const override;
    int GetPlayerCount() const override;
    EntityId GetSecondPlayer() const override;

    // Camera traces name (collision-group mask, object kinds) as the game
    // logic's traces name (group, mask) in reverse: 2 and 1 is static scene
    // geometry only, 1027 and 3 every body of groups 0, 1 and 10.
    bool SweepSphere(const Vec3& start, const Vec3& displacement, float radius, int group, uint32_t mask,
                     EntityId ignore, float* fraction) const override;
    bool TraceLine(const Vec3& start, const Vec3& end, int group, uint32_t mask, EntityId ignore, Vec3* point,
                   float* distance) const override;
    bool TestSphere(const Vec3& centre, float radius, int group, uint32_t mask) const override;

    void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up, const Vec3& velocity) override;
    bool GetWrapRect(WrapRect* rect) const override;
    // The quick-time event's framing of its two pieces.
    bool PlaceQteCamera(rend::Camera* camera, float hFov, float vFov, Vec3* up) override;
    // The pad sticks of a player steer that slot's battle piece.
    void SetBattlePieceInput(int player, float moveX, float moveY, float leapX, float leapY) override;
    // The pad stick of a player steers that player's rune-runner piece.
    void SetRunnerPieceInput(int player, float x, float y) override;
    // Input record i's aim angle and look-back control.
    bool GetPlayerLook(int index, float* yaw, bool* back) const override;
    // A driven vehicle ("Vehicle" with the control interface) as the chase
    // camera follows it.
    bool GetVehicle(EntityId id, CameraVehicle* vehicle) const override;
    void SetCabinView(EntityId id, bool on) override;
    // Level camera entities (CameraEntity) and their field of view in radians.
    bool IsCameraEntity(EntityId id) const override;
    bool GetCameraEntityFov(EntityId id, float* fov) const override;
};

// The one instance the level operations install.
GameCameraWorld& GetGameCameraWorld();

}  // namespace vk2
