#pragma once
// The hand weapons' models of actordata: the sword, the shield and the two
// grenades.
#include <filesystem>

namespace actordata {

// Writes below the two folders (models/actors/weapons/, textures/actors/):
//   sword.mdl, sword.model, sword_default.mdf, sword_bloody.mdf: a blade
//     along -z on "root" (0), with "blade_base" (1, the trail's base at the
//     guard) and "blade_tip" (2, the striking part); skins "default" and
//     "bloody";
//   shield.mdl, shield.model, shield.mdp: a plate 1.2 wide and 1.6 high,
//     facing -z, with its collision box;
//   hand_grenade.*, rolling_grenade.*: a 0.16 box, a disc 0.26 across and
//     0.1 thick, each with its collision
//     box (the throw builds the body from it);
//   textures/actors/weapon_<name>.dds, one colour each.
// False when a file could not be written.
bool WriteHandWeaponModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
