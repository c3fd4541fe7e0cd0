#pragma once
// Natives of entities and the game state: entity positions, directions and
// screen positions, def precaching, camera-aligned effects, free-standing
// effects, the level and cinematic names, split screen and save permission.
// Each is named as the native it serves.
#include "script/native_args.h"

namespace vk2::natives {

int GetEntityPosProjective(NativeArgs* a);
int GetEntityPos3(NativeArgs* a);
int GetEntityDir3(NativeArgs* a);
int PrecacheDef(NativeArgs* a);
int AddCameraEffect(NativeArgs* a);
int RemoveAllUnattachedEffects(NativeArgs* a);
int GetLevelName(NativeArgs* a);
int GetCurrCinematicName(NativeArgs* a);
int IsSplitScreenGame(NativeArgs* a);
int SaveAllowed(NativeArgs* a);

// What GetEntityPosProjective answers for no entity or a point behind the
// camera's near plane.
constexpr float kOffScreen = -777.0f;

}  // namespace vk2::natives
