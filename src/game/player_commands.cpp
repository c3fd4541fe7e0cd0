// The players' and profiles' commands: the lobby's ready flag, the
// spectator's target and the player profiles.
#include <cstdlib>
#include <cstring>

#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/game_logic.h"
#include "entity/profile.h"
#include "game/game_commands.h"

namespace vk2 {

namespace {

using game_commands::Entry;
constexpr const char* kSource = "GameAppCommands";
constexpr int kInGame = 4;

// Moves the spectator's target to the next slot whose player is in the game, wrapping round after
// the last slot.
void CmdToggleSpectatorTarget(const CommandArgs&)
{
    ai::GameLogic* logic = ai::GetGameLogic();
    if (!logic)
        return;
    constexpr int n = ai::GameLogic::kPlayerSlots;
    int from = logic->spectatorTarget;
    // A target that is out of range or no longer in the game cannot serve as the starting point,
    // so the search starts from the local slot.
    if (from < 0 || from >= n || logic->playerSlots[from].state != kInGame)
        from = logic->localSlot;
    // Starting at 1 and stopping before n tries the other slots once each and leaves out the
    // start. If none is in the game, spectatorTarget keeps its value.
    for (int k = 1; k < n; ++k) {
        // Adding n before the second % keeps the index in range for a negative start: with n = 4,
        // from = -3 and k = 1, -2 % 4 is -2, and (-2 + 4) % 4 gives 2.
        const int slot = ((from + k) % n + n) % n;
        if (logic->playerSlots[slot].state == kInGame) {
            logic->spectatorTarget = slot;
            return;
        }
    }
}

void CmdReady(const CommandArgs& args)
{
    ai::GameLogic* logic = ai::GetGameLogic();
    if (!logic)
        return;
    // An argument sets the flag outright; without one the local player's current flag is flipped.
    const bool ready = args.Count() > 1 ? StrToBool(args[1]) : !logic->IsPlayerReady(logic->localSlot);
    logic->SetPlayerReady(ready);
}

void CmdProfileDump(const CommandArgs& args)
{
    ai::Profile* profile = ai::GetProfile();
    if (!profile)
        return;
    int level = args.Count() > 1 ? std::atoi(args[1]) : 0;
    // Limits the level to 0..3: -5 becomes 0, 2 stays 2 and 7 becomes 3. Text that is not a number
    // gives 0 from atoi.
    level = level < 1 ? 0 : (level > 2 ? 3 : level);
    profile->DumpSlot(level);
}

void CmdProfileCreate(const CommandArgs& args)
{
    if (ai::Profile* profile = ai::GetProfile())
        profile->Create(args.Count() > 1 ? args[1] : "player");
}

void CmdProfileLoad(const CommandArgs& args)
{
    ai::Profile* profile = ai::GetProfile();
    if (!profile)
        return;
    // The count includes the command word, so 2 means exactly one name.
    if (args.Count() != 2) {
        Log(LogLevel::ERROR, kSource, __LINE__, "usage: /profile_load <profile_name>");
        return;
    }
    profile->Load(args[1], 0);
}

void CmdProfileDelete(const CommandArgs& args)
{
    ai::Profile* profile = ai::GetProfile();
    if (!profile)
        return;
    if (args.Count() != 2) {
        Log(LogLevel::ERROR, kSource, __LINE__, "usage: /profile_delete <profile_name>");
        return;
    }
    profile->Delete(args[1]);
}

// Offers whole command lines, the typed command word followed by a profile name, so one function
// serves both loading and deleting.
void CompleteProfiles(const CommandArgs& typed, CompletionList& list)
{
    if (const ai::Profile* profile = ai::GetProfile())
        for (int i = 0; i < profile->Count(); ++i)
            list.AddFormatted("%s %s", typed[0], profile->Entry(i).name.c_str());
}

constexpr Entry kEntries[] = {
    {"cl_toggleSpectatorTarget", CmdToggleSpectatorTarget, nullptr},
    {"cl_ready", CmdReady, nullptr},
    {"profile_dump", CmdProfileDump, nullptr},
    {"profile_create", CmdProfileCreate, nullptr},
    {"profile_load", CmdProfileLoad, CompleteProfiles},
    {"profile_delete", CmdProfileDelete, CompleteProfiles},
};

}  // namespace

namespace game_commands {
// Compares whole names, case included, and returns null for an unknown one. `name` must not be
// null, as strcmp reads it. The result points into the constant table, so it stays valid and is
// not freed.
const Entry* FindPlayerCommand(const char* name)
{
    for (const Entry& e : kEntries)
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}
}  // namespace game_commands

}  // namespace vk2
