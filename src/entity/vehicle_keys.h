#pragma once
// The driving keys: console commands that the key bindings of the game's
// control mode run, each setting or clearing a bit of a player's input
// record (held keys as +/- pairs, one-shot actions once). The record is the
// local player's; in a split-screen game the keyboard's record, or with a
// pad number (0 or 1) as the argument, that pad's record. Main thread.

namespace vk2::ai {

struct PlayerInputRecord;

// Registers "+veh_forward"/"-veh_forward", back, left, right, handbrake,
// horn, boost and lookBack, and "veh_headlight", "veh_repair",
// "veh_respawn", "veh_tabNext", "veh_tabPrev"; nothing when registered
// already.
void RegisterVehicleKeyCommands();

// The record a key command writes (pad -1: the keyboard); null without
// game logic.
PlayerInputRecord* KeyCommandRecord(int pad);

}  // namespace vk2::ai
