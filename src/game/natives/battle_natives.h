#pragma once
// Natives of the chess battles: the battle pieces the two players steer and
// the list of live battle pieces.
#include "script/native_args.h"

namespace vk2::natives {

int SetPlayerBattlePiece(NativeArgs* a);
int GetPlayerBattlePiece(NativeArgs* a);
int GetChessBattlePieceList(NativeArgs* a);

}  // namespace vk2::natives
