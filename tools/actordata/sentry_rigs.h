#pragma once
// The emplacements' and the rammer's models of actordata (Def.SentryGun,
// Def.Disrupter and Def.Annihilator in monsters.lua).
#include <filesystem>

namespace actordata {

// Writes below the two folders, each a figure of boxes facing -z, standing
// on the origin (the sentry's origin is its gun's pivot, 1.15 above its
// feet), on the shared skeleton ("root", "body", "mover",
// "chest", "head", "arm_l", "arm_r", "leg_l", "leg_r") plus its own bones:
//   models/actors/sentry.*       "joint7" (the barrel's muzzle, on the head)
//                                and "joint8" (the status lamp); IDLE, OPEN,
//                                CLOSE (the folded pose at its end), FIRE
//   models/actors/disrupter.*    "Fire_01" (the muzzle); IDLE, and FIRE
//                                looping with "ai_attack2" each 0.6 s
//   models/actors/annihilator.*  "Fire_01" on the head; the ram rides
//                                "head", the hip box "body"; IDLE, WALK,
//                                RUN, GALLOP ("screen_shake" at each stride),
//                                ROT_LEFT, ROT_RIGHT, STAND_FIRE
//                                ("ai_attack2"), STAND_ATTACK ("ai_attack1",
//                                "screen_shake"), THREAT, STUN, DEATH1
//   textures/actors/<name>_default.dds (one colour each)
// False when a file could not be written.
bool WriteSentryRigs(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
