#pragma once
// The battles' console commands. The char_* commands steer the battle piece
// of the player slot that sv_splitScreenControllerMode and their argument
// select (split_screen.h); chess_createPlayer and chess_createNpc spawn
// battle pieces by relationship group; chess_testQte fights a quick-time
// event of two piece defs ("Anim_WhitePawn" and "Anim_BlackPawn" at first; a
// given def replaces the second with the argument 1, else the first), head
// to head.
namespace vk2 {
class CommandArgs;
class CompletionList;
}

namespace vk2::ai {

class ChessBattlePiece;

// The char_* steering commands of the two battle slots, chess_createPlayer,
// chess_createNpc and chess_testQte.
void RegisterCharacterControlCommands();

// The slot's piece a steering command with these arguments drives, null
// when the slot table maps it to none or the slot is empty.
ChessBattlePiece* CommandPiece(const CommandArgs& args);
// chess_createPlayer def [1] and chess_createNpc def.
void CreatePlayerCommand(const CommandArgs& args);
void CreateNpcCommand(const CommandArgs& args);

// The handler and completion of chess_testQte (for tests).
void TestQteCommand(const CommandArgs& args);
void CompleteQteDefs(const CommandArgs& typed, CompletionList& list);
// The two defs chess_testQte fights next.
const char* TestQteDef(int index);

}  // namespace vk2::ai
