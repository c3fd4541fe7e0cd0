#pragma once
// The explorer's, the sparg's and the gunner's models of actordata (their
// defs in monsters.lua).
#include <filesystem>

namespace actordata {

// Writes below the two folders, for each kind K of explorer, sparg, gunner:
//   models/actors/K.mdl, K.model, K_default.mdf, K_*.anim   a figure of
//                    boxes standing on the origin and facing -z, root motion
//                    on "mover" (WALK 1.5 units a second, RUN 4)
//   textures/actors/K_default.dds (one colour)
// The skeleton: "root", "body", "mover", "chest", "head", "arm_l", "arm_r",
// "leg_l", "leg_r", then the kind's bones:
//   explorer "eye" (on the head; its x axis the scan beam's), "Rwrist",
//            "Lwrist"; scans in EXPLORATION (tail_start, tail_stop), flashes
//            in SPEC_ATTACK (ai_attack2), strikes in STAND_ATTACK
//            (ai_attack1_start, ai_attack1_stop)
//   sparg    "RightBB", "LeftBB" (the blades), "Fire_01", "Fire_02"; strikes
//            in STAND_ATTACK and ATTACK (a two-blade combo), fires both
//            bones in STAND_FIRE, taunts in THREAT, falls in SPARG_FATALITY
//   gunner   "Fire_01", "LShield", "RShield"; fires in STAND_FIRE and
//            WALK_FIRE (ai_attack2), flinches in PAIN
// Every kind has IDLE, WALK, RUN, ROT_LEFT, ROT_RIGHT, AGGRESSIVE_IDLE,
// THREAT and DEATH1, and a hit box a bone (bone_boxes.h). Each kind has
// parts of its own: the explorer a lens, a feeler and a dish, the sparg blades and
// spines, the gunner a generator on its back and a gun barrel. False when a
// file could not be written.
bool WriteLightKindModels(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
