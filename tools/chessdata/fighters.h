#pragma once
// The six piece kinds as rigged low-poly fighters: their meshes, skeleton,
// the shared keyframed animations and the model descriptions that name the
// board's, the battles' and the quick-time sequences.
#include <filesystem>
#include <string>
#include <vector>

namespace chessdata {

// The skeleton every fighter shares, by index.
extern const char* const kFighterBones[];
extern const int kFighterBoneCount;

// Writes "<kind>.mdl" and "<kind>.model" for the six kinds and the shared
// "fighter_<sequence>.anim" files into the models folder. The skins
// "piece_white" and "piece_black" are the caller's. False (with a message on
// stderr) when a rig or an animation is faulty or a file cannot be written.
bool WriteFighters(const std::filesystem::path& models);

// "spark.dds" into the textures folder: a white round spot fading to
// transparent at its edge, the sprite of the battles' and board's effects.
bool WriteEffectTextures(const std::filesystem::path& textures);

}  // namespace chessdata
