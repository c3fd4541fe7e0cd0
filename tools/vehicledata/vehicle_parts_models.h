#pragma once
// The test vehicle's parts, its cabin and the road train (defs in
// vehicles.lua).
#include <filesystem>

namespace vehicledata {

// Writes below the two folders, each with one skin of one colour:
//   models/vehicles/Vehicle_TEST1_Wheel_FL .. _RR   a wheel box
//                    (kWheelWidth x 2 kWheelRadius) centred on its origin,
//                    the part of slots 1..4 at the spin bones
//   models/vehicles/Vehicle_TEST1_Engine   a box under the bonnet with the
//                    exhaust bones "Smoke_01", "Smoke_02" (slot 18, at the
//                    vehicle's root)
//   models/vehicles/Vehicle_TEST1_Cabin    the body box, shown in place of
//                    the body
//   models/vehicles/road_train             a tractor and trailer with a looping IDLE
//                    clip that rocks it
//   textures/vehicles/*.dds
// False when a file could not be written.
bool WriteVehiclePartModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace vehicledata
