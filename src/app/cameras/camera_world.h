#pragma once
// What the camera manager needs of the game beyond the entity basics of
// ViewWorld: the players and their characters and vehicles, the game's
// character list, the physics traces, the sound listener, the scene's wrap
// rectangle, the debug picker, the quick-time-event camera routine, the
// chess board (its camera and controller) and the battle and rune-runner
// pieces the game pads steer. Each owner fills its part when it starts
// (SetCameraWorld, SetCameraBoard); the empty world answers "none" to
// everything, and the camera manager then takes its fall-backs.
#include <cstdint>
#include <string>
#include <vector>

#include "app/cameras/view_world.h"
#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2 {

namespace rend {
class Camera;
}

// A vehicle as the chase and cabin cameras see it.
struct CameraVehicle {
    EntityId entity = kNoEntityId;
    Matrix44 world;
    Vec3 boxMin, boxMax;        // local bounding box
    Vec3 velocityAfterStep;     // linear velocity sampled after the physics step
    Vec3 velocityBeforeStep;    // ... and before it
    // The physics world's interpolation fraction of its fixed step.
    float interpolation = 0;
    float speedKmh = 0;
    Vec3 facing{0, 0, 1};
    std::string gameCamera = "Default";  // the definition's "gameCamera"
    bool hasWheels = false;
    Vec3 wheels[2];             // world positions of the first two wheels
    float steering = 0;
    bool cabinAllowed = true;   // the vehicle's state allows the cabin view
};

// The scene's wrap rectangle.
struct WrapRect {
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    float width = 0, depth = 0, shift = 0;
};

// The developer picker's cursor feed, installed by the side that owns the
// picker; null when none.
using PickerFeed = void (*)(bool picking, float x, float y);
void SetPickerFeed(PickerFeed feed);
PickerFeed GetPickerFeed();

class CameraWorld {
public:
    virtual ~CameraWorld() = default;

    // --- game logic and players ---------------------------------------------
    virtual bool HasGameLogic() const { return false; }
    // The character entity of player 1 (index 0) or 2 (index 1).
    virtual EntityId GetPlayerCharacter(int) const { return kNoEntityId; }
    // Number of players of the game and the second player's entity.
    virtual int GetPlayerCount() const { return 0; }
    virtual EntityId GetSecondPlayer() const { return kNoEntityId; }
    // The camera look angle (radians) and look-back flag of a player's
    // controller record (0 the current player, 1 the second).
    virtual bool GetPlayerLook(int, float*, bool*) const { return false; }
    // Positions of the game's character list.
    virtual void GetCharacterPositions(std::vector<Vec3>*) const {}
    virtual Vec3 GetFacing(EntityId) const { return {0, 0, 1}; }
    // A model attachment's world position; false when the model has none.
    virtual bool GetAttachment(EntityId, const char*, Vec3*) const { return false; }
    virtual Vec3 GetListenerPoint(EntityId id) const { return GetViewWorld().GetPos(id); }
    // The vehicle an entity is or drives.
    virtual bool GetVehicle(EntityId, CameraVehicle*) const { return false; }
    // Tells the player's vehicle that the cabin view went on or off.
    virtual void SetCabinView(EntityId, bool) {}
    // A level camera entity and its field of view (horizontal, radians).
    virtual bool IsCameraEntity(EntityId) const { return false; }
    virtual bool GetCameraEntityFov(EntityId, float*) const { return false; }

    // --- traces (collision group and mask as the game logic names them) ----
    // The free fraction of a sphere swept along the displacement; false
    // without a hit.
    virtual bool SweepSphere(const Vec3&, const Vec3&, float, int, uint32_t, EntityId, float*) const {
        return false;
    }
    // A ray; on a hit its point and distance from start.
    virtual bool TraceLine(const Vec3&, const Vec3&, int, uint32_t, EntityId, Vec3*, float*) const {
        return false;
    }
    // Whether a sphere overlaps anything.
    virtual bool TestSphere(const Vec3&, float, int, uint32_t) const { return false; }

    // --- sound, scene, debug -------------------------------------------------
    virtual void SetListener(const Vec3& /*position*/, const Vec3& /*forward*/, const Vec3& /*up*/,
                             const Vec3& /*velocity*/) {}
    virtual bool GetWrapRect(WrapRect*) const { return false; }
    // The debug entity picker fed with the cursor.
    virtual void FeedPicker(bool picking, float x, float y) {
        if (PickerFeed feed = GetPickerFeed()) feed(picking, x, y);
    }
    // The chess battle's quick-time-event camera: places the camera and
    // returns the new up vector; false when no battle runs.
    virtual bool PlaceQteCamera(rend::Camera*, float /*hFov*/, float /*vFov*/, Vec3*) { return false; }

    // --- pieces steered by the pads ------------------------------------------
    virtual void SetBattlePieceInput(int /*player*/, float, float, float, float) {}
    virtual void SetRunnerPieceInput(int /*player*/, float, float) {}
};

// The chess board as the camera manager reaches it (mode 8).
class CameraBoard {
public:
    virtual ~CameraBoard() = default;
    virtual rend::Camera* GetCamera() { return nullptr; }
    virtual void Activate() {}
    // Drops the selection and resets the cursor mode; true when the cursor
    // mode was on.
    virtual bool Leave() { return false; }
    virtual void Update(float /*mouseDx*/, float /*mouseDy*/) {}
    virtual bool CursorShown() const { return false; }
};

// Never null: the empty world or board by default; null restores them.
CameraWorld& GetCameraWorld();
void SetCameraWorld(CameraWorld* world);
CameraBoard& GetCameraBoard();
void SetCameraBoard(CameraBoard* board);

}  // namespace vk2
