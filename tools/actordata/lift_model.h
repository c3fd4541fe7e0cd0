#pragma once
// The elevator's model of actordata (Def.Elevator in monsters.lua).
#include <filesystem>

namespace actordata {

// Writes below the models folder's parent ("models/") and the textures
// folder (textures/actors/):
//   objects/lift/lift.mdl, lift.model, lift_default.mdf, lift_open.anim,
//   lift.mdp   a platform 2 x 0.2 x 2 whose top face lies at the origin's
//              height, with its collision box and the looping sequence OPEN
//   textures/actors/lift_default.dds (one colour)
// The folder is emptied first. False when a file could not be written.
bool WriteLiftModel(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
