#pragma once
// The pick-ups' and cocoons' models of actordata.
#include <filesystem>

namespace actordata {

// Writes below the models folder (its parent "models/") and the textures
// folder (textures/actors/):
//   objects/items/healthkit.*, objects/items/grenade_box.*: small boxes;
//   objects/ammo_box/ammo_box.*: the rifle ammunition box;
//   objects/weapons/ammo/ammo_shotgun.*: the shotgun shells' box;
//   objects/cocoon/cocoon.*: an upright pod with the sequences IDLE and
//     HARVEST_WAIT (0.8 s);
//   each with a collision box and one skin of one colour.
// The folders are emptied first. False when a file could not be written.
bool WritePickupModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
