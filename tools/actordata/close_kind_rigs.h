#pragma once
// The models of three monster kinds (Def.Kamikadze, Def.Hunter and
// Def.Terminator in monsters.lua), figures of boxes on the generic monster's
// first nine bones ("root", "body", "mover", "chest", "head", "arm_l",
// "arm_r", "leg_l", "leg_r"), facing -z, root motion on "mover":
//   models/actors/kamikadze.*   a squat runner 0.8 units tall; its leap
//                               (RUN_JUMP) rises and carries it forward
//   models/actors/hunter.*      a crouched figure 1.2 units tall with the
//                               bones "Rfing", "Lfing" and "tonque"; its
//                               swings (each a lunge of a unit forward)
//                               and its leap open and close their hit
//                               windows (ai_attack1_start/_stop), the
//                               devouring ends its pull (ai_stop_pull)
//   models/actors/terminator.*  a heavy figure 2.2 units tall with the gun
//                               bone "LP_left"; its gun-butt swings open and
//                               close their hit windows
//   models/actors/terminator_gun.* the chain gun (a box on its own root,
//                               the muzzle bone "Fire_01")
// with a one-colour texture each (actor_colours.h) and a hit box a bone
// (bone_boxes.h); the kamikadze has a swollen sack, the hunter long claws,
// a tongue and a tail, the terminator shoulder plates and a back pack.
// False when a file could not be written.
#include <filesystem>

namespace actordata {

bool WriteCloseKindModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
