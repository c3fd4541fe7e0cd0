#pragma once
// The race's four cars (defs RaceCar_1 .. RaceCar_4 in vehicles.lua).
#include <cstdint>
#include <filesystem>

namespace vehicledata {

// The racer colours (RGB) the racer table gives when no script table
// replaces them; each car carries one skin "racer_rrggbb" of each.
constexpr int kRaceColourCount = 18;
constexpr uint32_t kRaceColours[kRaceColourCount] = {
    0x0000FFu, 0x00FF00u, 0x00FFFFu, 0xFF0000u, 0xFF00FFu, 0xFFFF00u, 0x00FF80u, 0xFF0080u, 0xFF8000u,
    0x0080FFu, 0x8000FFu, 0x80FF00u, 0x000080u, 0x008000u, 0x008080u, 0x800000u, 0x800080u, 0x808000u};

// The zones of a car's texture: its texels in columns of two, the alpha
// telling the vehicle material what the surface is (paint and trim take
// the dirt; glass shatters; the brake and reverse lamps light up).
enum class Zone : uint8_t { kPaint, kTrim, kGlass, kBrake, kReverse, kLamp, kTyre, kCount };
constexpr uint8_t kZoneAlpha[int(Zone::kCount)] = {255, 240, 192, 128, 64, 224, 240};

// Writes below the two folders (models/vehicles, textures/vehicles), for
// each car N of 1..4 (a buggy, a pickup, a rally coupe and a van, facing
// -z, the origin between the axles at the wheels' centres):
//   RaceCar_N         the body; skins "racer_rrggbb" (the first the
//                     first colour), the collision model (a body box and
//                     four wheels); bones "root", the spin bones "FL",
//                     "FR", "RL", "RR", the exhausts "Smoke_01",
//                     "Smoke_02", the lamps "Light_01", "Light_02",
//                     "Stop_01", "Stop_02", and "Engine_01"
//   RaceCar_N_Wheel_FL .. _RR   a tyre with its hub, on its origin
//   RaceCar_N_Engine  the engine under the bonnet with the exhaust bones
//   RaceCar_N_Cabin   the body seen from the driver's seat
// The paint textures (race_paint_rrggbb) and the parts' texture are
// shared by the four cars. False when a file could not be written.
bool WriteRaceCarModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace vehicledata
