#pragma once
// The race course's models (Def.CheckpointGate_TEST and the pick-ups in
// vehicles.lua).
#include <filesystem>

namespace vehicledata {

// Writes below the two folders (models/vehicles, textures/vehicles):
//   race_gate        an arch 10 wide and 5 high over the origin, facing -z,
//                    its trigger the space under it; bones "root" and
//                    "Light_01".."Light_04" along the top beam
//   race_bonus       a cube of 1 on the origin (the fixed bonus)
//   race_phys_bonus  a crate of 0.8 on the origin, bone "Flare" on its top
//   race_parachute   a canopy 3 wide, 3 above the origin; IDLE sways it
//   race_artifact    a box 0.6 wide floating 1 up; IDLE turns it
//   race_flag        a pole 3 high with a cloth; skins "red", "blue",
//                    "green"; IDLE waves the cloth
//   race_flag_onboard  a small flag of the same skins for a vehicle's roof
//   race_driver      a seated figure, bones "root", "body", "Head"; IDLE
//                    and ROT_LEFT (looking back) turn the head
// One solid colour per skin. False when a file could not be written.
bool WriteRaceCourseModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace vehicledata
