/*
 * Lets scripts set and read the battle piece a player steers, and fetch the battle pieces as a
 * table. No state is kept here: the functions check and convert script values and leave the rest
 * to the chess battle code.
 */
#include "game/natives/battle_natives.h"

#include "chess/battle/chess_battle_piece.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "script/script_dict.h"
#include "script/script_types.h"

namespace vk2::natives {

int SetPlayerBattlePiece(NativeArgs* a) {
    if (a->count < 1) return 0;
    const int player = a->count > 1 ? a->GetInt(1) : 0;
    if (a->GetType(0) != kScriptObject) return a->BadType(0, "object");
    vk2Unk* object = a->GetObject(0);
    // A null object skips the class check and is passed on as a null piece, while an object of
    // another class is logged and returns -1 before the player's piece is touched.
    ai::ChessBattlePiece* piece = nullptr;
    if (object) {
        piece = ai::ChessBattlePiece::s_record && object->IsKindOf(*ai::ChessBattlePiece::s_record)
                    ? static_cast<ai::ChessBattlePiece*>(object)
                    : nullptr;
        if (!piece) {
            const ClassInfo* info = object->GetClassInfo();
            VK2_ERROR("need specify ChessBattlePiece entity in SetPlayerBattlePiece() (and got type '%s')",
                      info && info->name ? info->name : "");
            return -1;
        }
    }
    ai::SetControlledBattlePiece(piece, player);
    return 0;
}

int GetPlayerBattlePiece(NativeArgs* a) {
    // Only the number 1 selects player 1; a missing argument, another type or a number such as 2
    // means player 0.
    const int player = a->count > 0 && a->GetType(0) == kScriptNumber && a->GetInt(0) == 1 ? 1 : 0;
    if (ai::ChessBattlePiece* piece = ai::GetControlledBattlePiece(player)) a->PushObject(piece);
    else a->PushNil();
    return 0;
}

int GetChessBattlePieceList(NativeArgs* a) {
    ScriptDict table;
    ScriptDict::CreateTable(a->L, table);
    ai::GetBattlePieceHandles(table);
    a->PushDict(table);
    return 0;
}

}  // namespace vk2::natives
