#pragma once
// The small car the vehicle tests drive: its physics settings block (200 kg,
// soft springs, a flat torque curve, grip 2 on every wheel) and its
// collision image (a 2 x 0.6 x 4 m chassis box with four wheels of radius
// 0.35 m at x = +-0.8, z = +-1.3).
#include <array>
#include <cstdint>
#include <cstring>

#include "physics/collision_image.h"
#include "physics/collision_model.h"
#include "physics/physics_vehicle.h"

namespace vk2::test {

inline void SetVehicleWord(uint32_t* words, int n, float v) { std::memcpy(&words[n], &v, 4); }

// Writes the small car's words into `words` (kVehicleSettingsWords of them,
// zero beforehand).
inline void WriteSmallCarSettings(uint32_t* words)
{
    SetVehicleWord(words, 1, 200.0f);   // mass
    SetVehicleWord(words, 2, 0.0f);     // centre of mass y
    SetVehicleWord(words, 3, 0.0f);     // linear damping
    SetVehicleWord(words, 8, 50.0f);    // suspension travel, cm
    SetVehicleWord(words, 9, 60000.0f); // largest suspension force
    for (bool front : {true, false}) {
        SetVehicleWord(words, front ? 16 : 23, 10.0f); // wheel mass
        SetVehicleWord(words, front ? 17 : 27, 2.0f);  // friction slip
        SetVehicleWord(words, front ? 18 : 28, 0.1f);  // roll influence
        SetVehicleWord(words, front ? 19 : 24, 0.5f);  // rest length
        SetVehicleWord(words, front ? 20 : 25, 20.0f); // stiffness
        SetVehicleWord(words, front ? 21 : 26, 2.0f);  // damping
    }
    SetVehicleWord(words, 29, 30.0f);   // steering at low speed, degrees
    SetVehicleWord(words, 30, 10.0f);   // at high speed
    SetVehicleWord(words, 31, 10.0f);   // low speed, km/h
    SetVehicleWord(words, 32, 100.0f);  // high speed
    SetVehicleWord(words, 33, 60.0f);   // steering rates, degrees per second
    SetVehicleWord(words, 34, 30.0f);
    SetVehicleWord(words, 35, 90.0f);
    SetVehicleWord(words, 36, 0.1f);    // engine friction
    SetVehicleWord(words, 37, 8.0f);    // torque scale
    SetVehicleWord(words, 38, 3000.0f); // maximum engine speed, rpm
    for (int i = 0; i < 20; ++i)
        SetVehicleWord(words, 39 + i, 300.0f); // the torque curve
    words[59] = 5;                             // gears
    const float ratios[6] = {3.0f, 2.0f, 1.5f, 1.2f, 1.0f, -3.0f};
    for (int i = 0; i < 6; ++i)
        SetVehicleWord(words, 60 + i, ratios[i]);
    SetVehicleWord(words, 66, 2650.0f); // shift up, rpm
    SetVehicleWord(words, 67, 1000.0f); // shift down
    SetVehicleWord(words, 68, 1.0f);    // clutch coupling
    SetVehicleWord(words, 69, 50.0f);   // brake factor
}

inline std::array<uint32_t, kVehicleSettingsWords> SmallCarSettings()
{
    std::array<uint32_t, kVehicleSettingsWords> s{};
    WriteSmallCarSettings(s.data());
    return s;
}

inline CollisionImage SmallCarImage()
{
    CollisionImage image;
    image.bodies.push_back(CollisionImage::Body());
    image.shapes.push_back(CollisionImage::Box(1.0f, 0.3f, 2.0f));
    const float places[4][2] = {{0.8f, -1.3f}, {-0.8f, -1.3f}, {0.8f, 1.3f}, {-0.8f, 1.3f}};
    for (const auto& p : places) {
        CollisionImage::Shape s;
        s.type = CollisionShapeType::kWheel;
        s.params[0] = CollisionImage::Bits(0.35f);
        s.transform[9] = p[0];
        s.transform[11] = p[1];
        image.shapes.push_back(s);
    }
    image.bodies[0].count = static_cast<int32_t>(image.shapes.size());
    return image;
}

}  // namespace vk2::test
