#pragma once
// The colossus's, the surgeon's and the parasite's models of actordata
// (their defs in monsters.lua).
#include <filesystem>

namespace actordata {

// Writes below the two folders, for each of colossus, surgeon and parasite:
//   models/actors/<name>.mdl, <name>.model, <name>_default.mdf,
//   <name>_*.anim    a figure of boxes standing on the origin, facing -z
//                    (colossus 8 units tall, surgeon 2.2, parasite 0.5);
//                    root motion on "mover"
//   textures/actors/<name>_default.dds (one colour)
// Every skeleton starts "root", "body", "mover", "chest", "head", "arm_l",
// "arm_r", "leg_l", "leg_r"; then
//   colossus  "RWeaponEnd" (right hand), "fing22" (left hand), "Fire_01"
//             (ahead of the chest), "LFfoot", "RFfoot"; its two legs in
//             the description; WALK and RUN send footstep_left and
//             footstep_right, STAND_ATTACK swings arm 1, STAND_ATTACK2..4
//             arm 2, STAND_FIRE fires (ai_attack2)
//   surgeon   "LF22", "RF22" (the hands), "LParasitBorn", "RParasitBorn";
//             STAND_ATTACK swings both hands; SPEC_ATTACK gives birth
//   parasite  its birth (STAND_ATTACK) sends ai_toggle_light
// Each has a hit box a bone (bone_boxes.h) and parts of its own: the
// colossus a crest, horns and a hammer fist, the surgeon brood sacs and
// scalpels, the parasite a flat shell. False when a file could not be
// written.
bool WriteBreederModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
