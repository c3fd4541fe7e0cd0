/*
 * Puts the application's console commands into the command table under a fixed list of names.
 * Registration walks that list and asks Lookup for each name's handler, which comes from one of
 * the command groups, from a few handlers kept here, or from a fallback that only logs. The chess
 * controls at the end of the list are registered by their own function, and the growth of the
 * command table shows whether they all went in. The remaining functions are helpers for command
 * handlers: a time stamp for file names, a check of file names and a reader for real numbers.
 */
#include "game/game_commands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/devtools/debug_menu.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "core/text/text_parse.h"
#include "game/chess_commands.h"
#include "platform/os/local_time.h"
#include "render/model/model_manager.h"

namespace vk2 {

namespace {

// Registration order; the chess controls close the list.
constexpr const char* kNames[kGameCommandCount] = {
    "resolution", "cam_fly", "+cam_moveForward", "-cam_moveForward", "+cam_moveForwardFast",
    "-cam_moveForwardFast", "+cam_moveBackward", "-cam_moveBackward", "+cam_moveBackwardFast",
    "-cam_moveBackwardFast", "+cam_strafeRight", "-cam_strafeRight", "+cam_strafeRightFast",
    "-cam_strafeRightFast", "+cam_strafeLeft", "-cam_strafeLeft", "+cam_strafeLeftFast",
    "-cam_strafeLeftFast", "cam_startRecording", "cam_stopRecording", "particles_stop", "particles_start",
    "particles_restart", "anim_play", "g_screenshot", "g_debugshot", "g_cubeScreenshot", "g_gameshot",
    "g_allaroundshot", "r_reloadPostEffects", "physics_cube", "physics_stack", "char_create", "cam_save",
    "cam_restore", "cam_set", "cam_setId", "cam_target", "cam_targetId", "cam_relative", "cam_animPlay",
    "cam_animStop", "cam_startBlend", "cam_vehSaveSettings", "cam_vehSaveFixedPosition", "add_decal",
    "add_warp", "setPin", "selector_models", "scriptDebugger", "showCursor", "hideCursor", "nav_generate",
    "nav_create", "nav_destroy", "nav_rebuild", "nav_save", "nav_test", "nav_dynamicLink", "wg_createNode",
    "wg_deleteNode", "wg_rebuild", "wg_destroy", "wg_testRoute", "wg_save", "wg_load", "npc_go",
    "npc_teleport", "npc_deactivateAll", "npc_activateAll", "veh_drive", "cl_toggleSpectatorTarget",
    "cl_ready", "rucap_saveIdealPos", "rucap_resetIdealPos", "displayCredits", "displayFinalCredits",
    "playVideo", "profile_save", "profile_dump", "profile_create", "profile_load", "profile_delete",
    "dummyMenu_up", "dummyMenu_down", "dummyMenu_confirm", "camInitDefault", "+camFreeRotate",
    "-camFreeRotate", "+camShowTop2d", "-camShowTop2d", "camShowTop", "camShowBase", "chess_action",
    "chess_cancel", "chess_tab", "chess_help", "chess_menu", "chess_prev", "chess_next", "+chess_movedown",
    "+chess_moveleft", "+chess_moveup", "+chess_moveright", "-chess_movedown", "-chess_moveleft",
    "-chess_moveup", "-chess_moveright", "chess_setCameraAngles", "camCloserInstant", "+camCloser",
    "-camCloser", "camFartherInstant", "+camFarther", "-camFarther", "+camRotateLeft", "-camRotateLeft",
    "+camRotateRight", "-camRotateRight", "+camRotateUp", "-camRotateUp", "+camRotateDown", "-camRotateDown",
};
// Index of "camInitDefault" in kNames. Adding or removing a name before it means changing this
// value and kGameCommandCount together, or the loop in RegisterGameCommands stops at the wrong
// name.
constexpr int kFirstChessCommand = 86;

// Commands kept for bindings and scripts that name them; they do nothing.
constexpr const char* kWithoutEffect[] = {
    "char_create", "scriptDebugger", "nav_generate", "nav_create", "nav_destroy", "nav_rebuild", "nav_save",
    "nav_test", "nav_dynamicLink", "rucap_saveIdealPos", "rucap_resetIdealPos", "profile_save",
};

// Registered instead of leaving the name out, so that a binding or script using it finds a command
// and gets no error.
void CmdNothing(const CommandArgs&) {}

// A command whose subsystem this build does not have says so.
void CmdUnavailable(const CommandArgs& args)
{
    Log(LogLevel::ERROR, "GameAppCommands", __LINE__, "'%s' is not available in this build", args[0]);
}

void CmdSelectorModels(const CommandArgs&)
{
    if (rend::ModelManager* models = rend::GetModelManager())
        models->OpenModelMenu();
}

// The first match wins: the five groups in the order listed, then the names without effect, then
// the handlers of this file. It always returns a usable entry, because a name nobody claims gets
// CmdUnavailable, which logs the name as typed.
game_commands::Entry Lookup(const char* name)
{
    using namespace game_commands;
    // The groups share one signature, so the loop runs over plain function pointers; a group
    // answers null for a name it does not know.
    for (const Entry* (*find)(const char*) : {FindCameraCommand, FindCaptureCommand, FindPlayerCommand, FindToolCommand, FindPreviewCommand})
        if (const Entry* e = find(name))
            return *e;
    for (const char* quiet : kWithoutEffect)
        if (std::strcmp(quiet, name) == 0)
            return {name, CmdNothing, nullptr};
    if (std::strcmp(name, "selector_models") == 0)
        return {name, CmdSelectorModels, nullptr};
    if (std::strcmp(name, "dummyMenu_up") == 0)
        return {name, [](const CommandArgs&) { DebugMenuUp(); }, nullptr};
    if (std::strcmp(name, "dummyMenu_down") == 0)
        return {name, [](const CommandArgs&) { DebugMenuDown(); }, nullptr};
    if (std::strcmp(name, "dummyMenu_confirm") == 0)
        return {name, [](const CommandArgs&) { ConfirmDebugMenuEntry(); }, nullptr};
    return {name, CmdUnavailable, nullptr};
}

}  // namespace

// An index outside 0 to kGameCommandCount - 1 gives null, so a caller can also walk the list until
// null.
const char* GameCommandName(int index)
{
    return index >= 0 && index < kGameCommandCount ? kNames[index] : nullptr;
}

bool RegisterGameCommands()
{
    for (int i = 0; i < kFirstChessCommand; ++i) {
        const game_commands::Entry e = Lookup(kNames[i]);
        // Stops at the first refusal. Commands registered before it stay in the table, and the
        // chess controls are not reached.
        if (!RegisterCommand(kNames[i], e.handler, e.complete))
            return false;
    }
    // The chess controls register themselves in the same order.
    const int before = CommandCount();
    // Success is judged by the count: 123 names less the 86 before the chess controls leaves 37
    // that must have been added. If even one is refused, the difference is smaller and the result
    // is false.
    RegisterChessCommands();
    return CommandCount() - before == kGameCommandCount - kFirstChessCommand;
}

// March 7th at 14:05:09 gives "03.07-14.05.09". That is 14 characters, so a buffer of 15 bytes
// holds it; snprintf cuts the text to fit a smaller one.
void GameCommandTimeStamp(char* out, size_t capacity)
{
    plat::CalendarTime t;
    // Cleared again on failure, so the text does not depend on what the failed call may have left
    // in the structure.
    if (!plat::CurrentLocalTime(&t))
        t = plat::CalendarTime{};
    std::snprintf(out, capacity, "%02d.%02d-%02d.%02d.%02d", t.month, t.day, t.hour, t.minute, t.second);
}

// A null name is refused as well and logged as empty text. Handlers must call this before joining
// the name to a folder.
bool CheckCommandFileName(const char* command, const char* name)
{
    if (name && PathIsSafeName(name))
        return true;
    Log(LogLevel::ERROR, "GameAppCommands", __LINE__, "%s: refused file name '%s'", command, name ? name : "");
    return false;
}

// On false the output keeps its previous value, so a handler can load a default first and ignore a
// bad argument.
bool ReadFiniteFloat(const char* text, float* out)
{
    const float v = StrToFloat(text);
    if (!std::isfinite(v))
        return false;
    *out = v;
    return true;
}

}  // namespace vk2
