#pragma once
// The GPS arrow the race rules float in front of the camera (Def.Arrow in
// vehicles.lua).
#include <filesystem>

namespace vehicledata {

// Writes models/vehicles/gps_arrow.mdl, gps_arrow.model, gps_arrow_yellow.mdf
// and textures/vehicles/gps_arrow_yellow.dds: one bone "root", a thin shaft
// and a wider head of boxes, 1.4 units long on the z axis, the head toward
// -z (the facing direction). False when a file could not be written.
bool WriteGpsArrowModel(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace vehicledata
