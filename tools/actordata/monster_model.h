#pragma once
// The generic monster's model of actordata (Def.Monster in monsters.lua).
#include <filesystem>

namespace actordata {

// Writes below the two folders:
//   models/actors/monster.mdl, monster.model, monster_default.mdf,
//   monster_*.anim   a hunched figure of boxes, 1.6 units tall, standing on
//                    the origin and facing -z; root motion on "mover": WALK
//                    1.5 units a second, RUN 4
//   textures/actors/monster_default.dds (one colour)
// The skeleton: "root" (0), "body" (1), "mover" (2), "chest" (3, the
// def's chest bone), "head" (4), "arm_l", "arm_r", "leg_l", "leg_r".
// Sequences: IDLE, WALK, RUN, ROT_LEFT, ROT_RIGHT, ROT_BACK_LEFT,
// ROT_BACK_RIGHT, THREAT, CASTED_AWAY_FRONT and DEATH1; a hit box a bone
// (bone_boxes.h). False when a file
// could not be written.
bool WriteMonsterModel(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
