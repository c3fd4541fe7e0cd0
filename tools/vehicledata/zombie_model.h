#pragma once
// The racing game's zombie (Def.Zombie in vehicles.lua).
#include <filesystem>

namespace vehicledata {

// Writes below the two folders:
//   models/vehicles/zombie.mdl, zombie.model, zombie_*.mdf, zombie_*.anim
//                    a stooped figure of boxes, 1.7 units tall, on the origin
//                    facing -z; root motion on "mover": WALK 1 unit a second,
//                    RUN 3; skins "grey" and "green"
//   models/vehicles/zombie.mdp   the ragdoll's collision model: one box body
//                    on each of body, chest, Head, the arms and the legs
//   models/vehicles/zombie_gib.mdl, zombie_gib.model   a gib, a small box
//                    with the zombie's skin names
//   textures/vehicles/zombie_*.dds (one colour each)
// The skeleton: "root" (0), "body", "mover", "chest", "Head", "arm_l",
// "arm_r", "leg_l", "leg_r", "Fire_01" (the right hand, where the armed
// zombie's flame sits). Sequences: IDLE, WALK, RUN, ATTACK (its hit, frame
// command "ai_attack1" on "arm_r", at 0.5), STUN, ROT_LEFT, ROT_RIGHT,
// SPEC_ATTACK. False when a file could not be written.
bool WriteZombieModel(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace vehicledata
