#pragma once
// The arena's props of actordata (the Arena_* defs of level.lua).
#include <filesystem>

namespace actordata {

// Writes below the models folder's parent ("models/") and the textures
// folder (textures/actors/, files "arena_*.dds"):
//   objects/arena/door.*       a frame and a leaf (bone "leaf") that slides
//                              aside over OPEN (frame command "open" at its
//                              end) and back over CLOSE; IDLE holds it shut
//   objects/arena/lever.*      a pedestal and a handle (bone "handle") that
//                              swings forward over OPEN and back over CLOSE
//   objects/arena/valve.*      a stand and a wheel (bone "wheel") turned
//                              by the pose parameter User1 over -180..180
//   objects/arena/button.*     a wall plate and a cap (bone "cap") pushed in
//                              over CLOSE and out over OPEN
//   objects/arena/generator.*  a machine whose rotor spins up (OPEN), runs
//                              (IDLE, looped) and stops (CLOSE); its work
//                              effect sits on the bone "exhaust"
//   objects/arena/crate.*      a crate 1 x 1 x 1 on its bottom face, with its
//                              collision box, and crate_gib.* (a plank, with
//                              its own box), the pieces it breaks into
//   objects/arena/lamp.*       a lamp hanging 1.4 below its origin (the
//                              joint's anchor), its collision box round the
//                              shade so that it swings as a pendulum
//   objects/arena/plant.*      a tree with a trunk and a crown that sways
//                              (IDLE) and bends over (FALL)
//   objects/arena/bird.*       a ground bird facing -z with the activities
//                              an animal plays (IDLE, WALK, ROT_LEFT,
//                              ROT_RIGHT, STAND_ATTACK, AGGRESSIVE_IDLE)
//   objects/arena/skydome.*    a dome of radius 220 seen from inside, an
//                              unlit blue gradient from the zenith down
// The folder is emptied first. False when a file could not be written.
bool WriteLevelProps(const std::filesystem::path& models, const std::filesystem::path& textures);

}  // namespace actordata
