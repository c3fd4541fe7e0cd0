#pragma once
// The camera of the chess board: it orbits a look point at a horizontal
// angle, a vertical angle (from the vertical axis) and a distance, moves the
// look point from the board centre towards the selected square as it comes
// close, widens its field of view with the distance, can shift the picture
// on the screen, and tells the scripts its horizontal angle.
#include "core/math/vec3.h"
#include "render/camera/camera.h"

namespace vk2 {

// The horizontal angle from which each side sees the board: white 0, black pi.
constexpr float kChessSideAngles[2] = {0.0f, 3.14159265f};
constexpr float kTwoPi = 6.2831855f;

inline float ChessSideAngle(int side) { return kChessSideAngles[side == 1 ? 1 : 0]; }

struct ChessCameraAngles {
    float horizontal;
    float vertical;
};

class ChessCamera : public rend::Camera {
public:
    ChessCamera();
    ~ChessCamera() override = default;

    // Shifts the picture by cc_cameraScreenOffsetX/Y in device units.
    Matrix44* GetProjectionMatrix(Matrix44* out) const override;

    void ResetToDefaults();
    ChessCameraAngles GetDefaultAngles(int side) const;
    // Speeds in units per second over the real frame time.
    void Rotate(float zoomSpeed, float horizontalSpeed, float verticalSpeed);
    // Mouse look: the horizontal angle is not wrapped.
    void AddAngles(float horizontalDelta, float verticalDelta);
    void UpdateOrbit();

    Vec3 farLookPoint{0, 0, 0};
    Vec3 nearLookPoint{0, 0, 0};
    float horizontalAngle = 0.0f;
    float verticalAngle = 0.0f;
    float distance = 0.0f;
    bool allowHorizontal = true;
    bool allowVertical = true;
    bool allowZoom = true;

private:
    void TellScripts() const;
};

// (value - low) / (high - low), 0 when the range is empty.
float ChessRangeRatio(float value, float low, float high);
float ChessClamp(float value, float low, float high);

}  // namespace vk2
