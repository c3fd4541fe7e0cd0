#pragma once
// The battles' console commands. chess_testQte fights a quick-time event of
// two piece defs ("Anim_WhitePawn" and "Anim_BlackPawn" at first; a given def
// replaces the second with the argument 1, else the first), head to head.
namespace vk2 {
class CommandArgs;
class CompletionList;
}

namespace vk2::ai {

void RegisterCharacterControlCommands();

// The handler and completion of chess_testQte (for tests).
void TestQteCommand(const CommandArgs& args);
void CompleteQteDefs(const CommandArgs& typed, CompletionList& list);
// The two defs chess_testQte fights next.
const char* TestQteDef(int index);

}  // namespace vk2::ai
