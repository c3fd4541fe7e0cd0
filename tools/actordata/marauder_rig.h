#pragma once
// The marauder's model of actordata (Def.Marauder in monsters.lua).
#include <filesystem>

namespace actordata {

// Writes below the two folders:
//   models/actors/marauder.mdl, marauder.model, marauder_default.mdf,
//   marauder_*.anim  an upright figure of boxes, 1.8 units tall, standing
//                    on the origin and facing -z; root motion on "mover":
//                    WALK 1.5 units a second, RUN 4
//   textures/actors/marauder_default.dds (one colour)
// The skeleton: "root" (0), "body" (1), "mover" (2), "chest" (3), "head"
// (4), "arm_l", "arm_r", "leg_l", "leg_r" (the hips), "knee_l", "knee_r",
// "foot_l", "foot_r", "toe_l", "toe_r", "LP_left" and "LP_right" (the
// hands' weapon bones) and "r_hand_low_joint". Two leg chains (hip, knee,
// foot, toe). One sequence per activity the states play; STAND_ATTACK
// opens the sword's swing (ai_attack1_start) and closes it
// (ai_attack1_stop). Shoulder plates widen its outline; a hit box a bone
// (bone_boxes.h); marauder_ragdoll.model and .mdp are its ragdoll. False
// when a file could not be written.
bool WriteMarauderModel(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
