#pragma once
// The arithmetic of the driving simulation, apart from the entity: the skid
// amount of a slip speed, the slide class of the four wheels, the boost
// tank and the drive balancing of a handicap. Plain values in and out, so
// that the vehicle and its tests share them.
#include <algorithm>
#include <cmath>

namespace vk2::ai::drive {

// A slip speed's skid amount for the range [low, high] (given either way
// round): 0 below the low end, else 0.1 rising to 1 at the high end. Equal
// ends give 1 at or above them.
inline float SkidAmount(float slip, float low, float high)
{
    const float lo = std::min(low, high), hi = std::max(low, high);
    const float s = std::fabs(slip);
    if (!(s >= lo))
        return 0.0f;
    if (!(hi > lo))
        return 1.0f;
    return (std::min(s, hi) - lo) / (hi - lo) * 0.9f + 0.1f;
}

// The skid of one wheel in contact: the flag is set by the longitudinal
// slip alone; the intensity is the larger of the two amounts.
struct WheelSkid {
    bool skidding = false;
    float intensity = 0.0f;
};
inline WheelSkid SkidOfWheel(float forwardSlip, float sideSlip, float fwdLow, float fwdHigh, float sideLow,
                             float sideHigh)
{
    const float a = SkidAmount(forwardSlip, fwdLow, fwdHigh);
    const float b = SkidAmount(sideSlip, sideLow, sideHigh);
    return {a > 0.0f, std::max(a, b)};
}

// The longitudinal slip that the skid reads. The raycast vehicle turns every
// wheel in contact as if it rolled (its spin follows the ground), so a wheel
// held by the handbrake or blocked would read almost no slip while it slides:
// a held wheel does not turn, and its slip is its whole speed over the ground.
inline float WheelForwardSlip(float forwardSlip, float spin, float radius, bool held)
{
    return held ? forwardSlip + spin * radius : forwardSlip;
}

// One wheel as the slide class reads it.
struct SlideWheel {
    bool inContact = false;
    float contactSpeed = 0.0f;  // length of the contact velocity
    float sideSlip = 0.0f;
};

enum SlideClass : int { kNoSlide = 0, kUndersteer = 1, kRearOut = 2, kSpinOut = 3 };

// Wheels FL, FR, RL, RR; the front and rear slip ratios come out too.
inline int ClassifySlide(const SlideWheel (&w)[4], float& front, float& rear)
{
    float ratio[4];
    for (int i = 0; i < 4; ++i)
        ratio[i] = w[i].inContact && w[i].contactSpeed > 0.001f ? w[i].sideSlip / w[i].contactSpeed : 0.0f;
    front = 0.5f * (ratio[0] + ratio[1]);
    rear = 0.5f * (ratio[2] + ratio[3]);
    if (std::fabs(front) <= 0.2f && std::fabs(rear) <= 0.4f)
        return kNoSlide;
    if (front * rear < 0.0f)
        return kSpinOut;
    if (std::fabs(rear) > std::fabs(front))
        return kRearOut;
    return kUndersteer;
}

// The boost tank over one think.
struct BoostTank {
    float fuel = 0.0f;  // 0..100
    bool locked = true;
};
inline void UpdateBoostTank(BoostTank& tank, bool active, bool braking, float dt, float consumption,
                            float accumulate, float emptyLevel, bool infinite)
{
    if (active) {
        if (!infinite)
            tank.fuel -= consumption * dt;
        if (tank.fuel <= 0.0f) {
            tank.fuel = 0.0f;
            tank.locked = true;
        }
        return;
    }
    if (braking)
        return;
    tank.fuel = std::min(tank.fuel + accumulate * dt, 100.0f);
    if (tank.fuel >= emptyLevel)
        tank.locked = false;
}

// The gear ratio scale of a handicap: 1 / handicap within [0.5, 2] (0
// gives 2); NaN gives 1.
inline float GearScaleOfHandicap(float handicap)
{
    const float g = 1.0f / handicap;
    if (std::isnan(g))
        return 1.0f;
    return std::clamp(g, 0.5f, 2.0f);
}

// The torque factor of a turn at forward value f (negative forward):
// clamp(-0.2 f, 0, 1).
inline float TurnSpeedFactor(float f) { return std::clamp(-0.2f * f, 0.0f, 1.0f); }

// The current steering angle over its limit; 0 without a limit.
inline float SteerRatio(float angle, float limit)
{
    return limit != 0.0f && std::isfinite(angle / limit) ? angle / limit : 0.0f;
}

}  // namespace vk2::ai::drive
