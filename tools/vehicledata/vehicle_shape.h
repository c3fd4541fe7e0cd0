// The test vehicle's measures, shared by vehicledata and the tests that
// build the same vehicle in memory: a box body on four wheels, facing -z
// (its right at +x), the origin between the axles at the wheels' centres.
#pragma once

namespace vehicledata {

constexpr float kWheelX = 0.8f;       // half the track
constexpr float kWheelZ = 1.3f;       // half the wheel base
constexpr float kWheelRadius = 0.4f;
constexpr float kWheelWidth = 0.3f;
// The body box: half extents and the centre's height.
constexpr float kBodyHalfX = 0.9f, kBodyHalfY = 0.35f, kBodyHalfZ = 2.0f;
constexpr float kBodyY = 0.35f;
// The wheels in the order FL, FR, RL, RR.
constexpr float kWheelPositions[4][3] = {
    {-kWheelX, 0.0f, -kWheelZ}, {kWheelX, 0.0f, -kWheelZ}, {-kWheelX, 0.0f, kWheelZ}, {kWheelX, 0.0f, kWheelZ}};
constexpr const char* kWheelBones[4] = {"FL", "FR", "RL", "RR"};
// The exhausts at the back.
constexpr float kExhaustX = 0.4f, kExhaustY = 0.1f, kExhaustZ = 2.05f;

}  // namespace vehicledata
