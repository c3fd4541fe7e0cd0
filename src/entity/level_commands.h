#pragma once
// The console commands that start levels, run lists of levels for testing,
// and start, join and leave network games (registered with the others by
// RegisterGameCommands).
#include "core/console/console_commands.h"

namespace vk2::ai {

void CmdMapReload(const CommandArgs& args);
void CmdMap(const CommandArgs& args);
void CmdGame(const CommandArgs& args);
void CmdLoadMaps(const CommandArgs& args);
void CmdTestGameplays(const CommandArgs& args);
void CmdTestGameplaysNext(const CommandArgs& args);
void CmdServerStart(const CommandArgs& args);
void CmdServerStop(const CommandArgs& args);
void CmdAddBot(const CommandArgs& args);
void CmdKick(const CommandArgs& args);
void CmdFindLanGames(const CommandArgs& args);
void CmdConnect(const CommandArgs& args);
void CmdDisconnect(const CommandArgs& args);
void CmdSay(const CommandArgs& args);
void CmdDumpByteFreq(const CommandArgs& args);
void CmdDumpSnapshots(const CommandArgs& args);
void CmdContentLoad(const CommandArgs& args);
void CmdContentUnload(const CommandArgs& args);

void CompleteLevels(const CommandArgs& typed, CompletionList& list);
void CompleteGame(const CommandArgs& typed, CompletionList& list);
void CompleteConnect(const CommandArgs& typed, CompletionList& list);

}  // namespace vk2::ai
