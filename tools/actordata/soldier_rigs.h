#pragma once
// The soldier's model of actordata (Def.Soldier in monsters.lua).
#include <filesystem>

namespace actordata {

// Writes below the two folders:
//   models/actors/soldier.mdl, soldier.model, soldier_default.mdf,
//   soldier_*.anim   a figure of boxes, 1.8 units tall, standing on the
//                    origin and facing -z; root motion on "mover": WALK 1.5
//                    units a second, RUN 4, the evades one unit sideways
//   textures/actors/soldier_default.dds (one colour)
// The skeleton: "root", "body", "mover", "chest", "head", "arm_l", "arm_r",
// the two legs "leg_l"/"leg_r" (hips), "knee_*", "foot_*", "toe_*" (the
// model's two foot chains), "LP_left" (the weapon's bone, left hand) and
// "r_hand_low_joint" (the grenade's bone, right hand). A sequence per
// activity the soldier's states play, with the frame commands: the butt
// strike (ai_attack1), the single shot (ai_attack2), the grenade's release
// (ai_attack3), the feet released and planted during the evades
// (leg_ik_disable/leg_ik_enable) and the fatalities' end (start_ragdoll).
// A helmet and a pack set its outline apart, a hit box a bone
// (bone_boxes.h); soldier_ragdoll.model and .mdp are the ragdoll it falls
// as (its mesh over a body a bone). False when a file could not be written.
bool WriteSoldierModel(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
