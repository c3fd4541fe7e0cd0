#pragma once
// The firearms' models of actordata: the rifle and the shotgun.
#include <filesystem>

namespace actordata {

// Writes below the two folders:
//   models/actors/weapons/akm.mdl, akm.model, akm_default.mdf
//   models/actors/weapons/shotgun.mdl, shotgun.model, shotgun_default.mdf
//   textures/actors/weapon_akm.dds, weapon_shotgun.dds (one colour each)
// Each model: "root" (0), "Fire_01" (1, the muzzle, ahead along -z) and
// "Sight" (2, above the receiver); boxes on the root. False when a file
// could not be written.
bool WriteWeaponModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
