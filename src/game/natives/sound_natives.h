#pragma once
// Natives of the game's sounds that the UI's sound objects do not cover: a
// cue played at a place of the world (heard from the listener's side) and
// the soundscape of the level.
#include "script/native_args.h"

namespace vk2::natives {

// PlaySoundAt(event name, position): the cue's handle, -1 when it did not start.
int PlaySoundAt(NativeArgs* a);
// SetSoundscape(name): true when the soundscape is defined and now current
// (an unknown one leaves none current); an empty name fades the current one
// out.
int SetSoundscape(NativeArgs* a);

}  // namespace vk2::natives
