/*
 * Connects console commands to the chess board controller, its camera and the game scripts. Most
 * handlers first ask CheckChessControllerTurn whether the controller number in their argument may
 * act now, then either call a function of a global script table or change the board controller.
 * The handlers keep no state of their own: they fetch the controller from the application on every
 * call and do nothing when there is none. Template parameters fix the direction, bit or script
 * function of a command, so one body serves many names. RegisterChessCommands ties the names to
 * these functions, with "+" for a press and "-" for its release.
 */
#include "game/chess_commands.h"

#include <cmath>
#include <cstdlib>

#include "chess/chess_board_controller.h"
#include "chess/chess_camera.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "game/game_app.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// Errors of these commands carry this source name.
constexpr const char* kSource = "GameAppCommands";

// Null before the application or its board controller exists, so each caller has to test it. The
// application keeps ownership.
ChessBoardController* Controller()
{
    GameApp* app = GetGameApp();
    return app ? app->boardController.get() : nullptr;
}

// table:method(numbers...) when the global table has that function; a missing
// table or function is no error.
void CallScript(const char* table, const char* method, int argCount = 0, int a = 0, int b = 0)
{
    ScriptDict dict;
    // A successful BeginMethodCall opens a call that takes its arguments from the pushes below, in
    // order, and ends with Call.
    if (!ScriptDict::GetGlobalTable(dict, table) || !dict.BeginMethodCall(method))
        return;
    // The count decides what is passed, not the values, so a 0 is a real argument: moving down
    // calls Arrow with 0 and 1.
    if (argCount > 0) dict.PushInt(a);
    if (argCount > 1) dict.PushInt(b);
    if (!dict.Call()) ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
}

// The command's own name, with the argument it takes.
void BadArguments(const CommandArgs& args)
{
    Log(LogLevel::ERROR, kSource, __LINE__, "%s: bad arguments (usage: %s <controller 0-3>)", args[0], args[0]);
}

// Asked for controller numbers 2 and 3, which on a two-headed board may act only when neither the
// primary nor the secondary controller has the turn.
bool NeitherControllersTurn(const ChessBoardController& c)
{
    return !c.IsPrimaryControllerTurn() && !c.IsSecondaryControllerTurn();
}

// Has its own turn rules instead of CheckChessControllerTurn, because number 2 also needs a picked
// square. The number itself goes on to the script's Action.
void CmdChessAction(const CommandArgs& args)
{
    if (args.Count() != 2) {
        BadArguments(args);
        return;
    }
    const int i = std::atoi(args[1]);
    ChessBoardController* c = Controller();
    if (!c) return;
    bool run = true;
    // On a board that is not two-headed, 0 and 3 always run, 1 never does, and 2 runs only with a
    // picked square. On a two-headed board 0 and 1 need their own turn. Other numbers run
    // unchecked.
    switch (i) {
    case 0: run = !c->twoHeaded || c->IsPrimaryControllerTurn(); break;
    case 1: run = c->twoHeaded && c->IsSecondaryControllerTurn(); break;
    case 2: run = c->HasPickedSquare() && (!c->twoHeaded || NeitherControllersTurn(*c)); break;
    case 3: run = !c->twoHeaded || NeitherControllersTurn(*c); break;
    default: break;
    }
    // A click acts on the square under the pointer now: the pointer may have
    // moved in this frame, before the board's hover had followed it.
    if (run && i == 2) c->HoverPick();
    if (run) CallScript("control", "Action", 1, i);
}

// The turn-checked commands that only call the scripts.
template <const char* Table, const char* Method>
void CmdScript(const CommandArgs& args)
{
    if (CheckChessControllerTurn(args)) CallScript(Table, Method);
}

// X and Y are the step handed to the script: left and right are -1 and 1 in X, up and down are -1
// and 1 in Y.
template <int X, int Y>
void CmdArrow(const CommandArgs& args)
{
    if (CheckChessControllerTurn(args)) CallScript("control", "Arrow", 2, X, Y);
}

// A string literal cannot be a template argument, so the names CmdScript takes are arrays with
// static storage.
constexpr char kControl[] = "control";
constexpr char kDemo[] = "demo";
constexpr char kCancel[] = "Cancel";
constexpr char kHelp[] = "Help";
constexpr char kMenu[] = "Menu";
constexpr char kPrev[] = "Prev";
constexpr char kNext[] = "Next";
constexpr char kUnArrow[] = "unArrow";

void CmdChessTab(const CommandArgs& args)
{
    if (!CheckChessControllerTurn(args)) return;
    ChessBoardController* c = Controller();
    // The tab reaches the script only in view mode 0; in the other modes it is dropped.
    if (c && c->viewMode == 0) CallScript("control", "Tab");
}

void CmdCamInitDefault(const CommandArgs&)
{
    if (ChessBoardController* c = Controller()) c->LoadZoomPresets();
}

// Each held key owns one bit of moveKeys, so keys combine: left (0x1) and up (0x4) together give
// 0x5, and releasing left leaves 0x4. TurnCheck false lets a command work whoever has the turn,
// and without an argument.
template <uint32_t Bit, bool Set, bool TurnCheck>
void CmdRotateBit(const CommandArgs& args)
{
    if (TurnCheck && !CheckChessControllerTurn(args)) return;
    if (ChessBoardController* c = Controller()) {
        if (Set) c->moveKeys |= Bit;
        else c->moveKeys &= ~Bit;
    }
}

void CmdShowTop2dPress(const CommandArgs& args)
{
    if (!CheckChessControllerTurn(args)) return;
    ChessBoardController* c = Controller();
    if (!c) return;
    // With the cvar set, the view is held: the press selects mode 1 and the release goes back to
    // 0. Without it each press switches between 0 and 1, and mode 2 is left alone.
    if (cvars::cc_toggle2d3dWhilePush.GetBool())
        c->SetViewMode(1, false);
    else if (c->viewMode != 2)
        c->SetViewMode(c->viewMode == 0 ? 1 : 0, false);
}

void CmdShowTop2dRelease(const CommandArgs& args)
{
    if (!CheckChessControllerTurn(args)) return;
    ChessBoardController* c = Controller();
    // Without the cvar the release must do nothing, or it would undo the switch made by the press.
    if (c && cvars::cc_toggle2d3dWhilePush.GetBool()) c->SetViewMode(0, false);
}

// Needs no controller argument and ignores the turn, as does camShowBase. Mode 2 set here is not
// changed by the switching form of +camShowTop2d; camShowBase returns to mode 0.
void CmdCamShowTop(const CommandArgs&)
{
    if (ChessBoardController* c = Controller()) c->SetViewMode(2, true);
}

void CmdCamShowBase(const CommandArgs&)
{
    if (ChessBoardController* c = Controller()) c->SetViewMode(0, true);
}

// Works on the application's camera directly, so it needs neither a board controller nor the turn.
void CmdSetCameraAngles(const CommandArgs& args)
{
    GameApp* app = GetGameApp();
    ChessCamera* camera = app ? app->chessCamera.get() : nullptr;
    if (!camera) {
        Log(LogLevel::ERROR, kSource, __LINE__, "Bad 'CmdChessSetCameraAngles' command call position");
        return;
    }
    if (args.Count() != 3) {
        Log(LogLevel::ERROR, kSource, __LINE__, "Bad 'CmdChessSetCameraAngles' command arguments");
        return;
    }
    // Both numbers are read and checked before either is stored, so a bad second one leaves the
    // camera as it was.
    const float horizontal = StrToFloat(args[1]);
    const float vertical = StrToFloat(args[2]);
    // A number past the float range would leave the orbit nowhere for good.
    if (!std::isfinite(horizontal) || !std::isfinite(vertical)) {
        Log(LogLevel::ERROR, kSource, __LINE__, "Bad 'CmdChessSetCameraAngles' command arguments");
        return;
    }
    camera->horizontalAngle = horizontal;
    camera->verticalAngle = vertical;
    // The board controller builds the orbit only while it has the control
    // (not under the title's menu): the angles take effect here as well.
    camera->UpdateOrbit();
}

// Zoom directions of the controller: 1 closer, 2 farther.
template <int Direction, bool Press, bool Instant>
void CmdZoom(const CommandArgs& args)
{
    // The instant commands are registered with Press false, so Instant is what tells them from a
    // release.
    if (!CheckChessControllerTurn(args)) return;
    if (ChessBoardController* c = Controller()) c->ZoomStep(Direction, Press, Instant);
}

}  // namespace

// Logs the usage unless there is exactly one argument. Without a board controller the answer is
// false, so the turn-checked commands do nothing then.
bool CheckChessControllerTurn(const CommandArgs& args)
{
    if (args.Count() != 2) {
        BadArguments(args);
        return false;
    }
    // Text that is no number reads as 0 and so counts as the primary controller.
    const int i = std::atoi(args[1]);
    ChessBoardController* c = Controller();
    if (!c) return false;
    // Without two heads the turn is not looked at: every number except 1 passes.
    if (!c->twoHeaded) return i != 1;
    // Here 0 and 1 must have their own turn, while 2 and 3 pass only when neither has it. Any
    // other number, such as 7, passes.
    switch (i) {
    case 0: return c->IsPrimaryControllerTurn();
    case 1: return c->IsSecondaryControllerTurn();
    case 2:
    case 3: return NeitherControllersTurn(*c);
    default: return true;
    }
}

void RegisterChessCommands()
{
    RegisterCommand("camInitDefault", CmdCamInitDefault);
    // A press and its release must name the same bit, or the key would stay set. Free rotation is
    // the one pair here without the turn check.
    RegisterCommand("+camFreeRotate", CmdRotateBit<0x10, true, false>);
    RegisterCommand("-camFreeRotate", CmdRotateBit<0x10, false, false>);
    RegisterCommand("+camShowTop2d", CmdShowTop2dPress);
    RegisterCommand("-camShowTop2d", CmdShowTop2dRelease);
    RegisterCommand("camShowTop", CmdCamShowTop);
    RegisterCommand("camShowBase", CmdCamShowBase);
    RegisterCommand("chess_action", CmdChessAction);
    RegisterCommand("chess_cancel", CmdScript<kControl, kCancel>);
    RegisterCommand("chess_tab", CmdChessTab);
    RegisterCommand("chess_help", CmdScript<kDemo, kHelp>);
    RegisterCommand("chess_menu", CmdScript<kDemo, kMenu>);
    RegisterCommand("chess_prev", CmdScript<kControl, kPrev>);
    RegisterCommand("chess_next", CmdScript<kControl, kNext>);
    RegisterCommand("+chess_movedown", CmdArrow<0, 1>);
    RegisterCommand("+chess_moveleft", CmdArrow<-1, 0>);
    RegisterCommand("+chess_moveup", CmdArrow<0, -1>);
    RegisterCommand("+chess_moveright", CmdArrow<1, 0>);
    // The four releases share one script call without a direction, so the script is not told which
    // arrow was let go.
    RegisterCommand("-chess_movedown", CmdScript<kControl, kUnArrow>);
    RegisterCommand("-chess_moveleft", CmdScript<kControl, kUnArrow>);
    RegisterCommand("-chess_moveup", CmdScript<kControl, kUnArrow>);
    RegisterCommand("-chess_moveright", CmdScript<kControl, kUnArrow>);
    RegisterCommand("chess_setCameraAngles", CmdSetCameraAngles);
    RegisterCommand("camCloserInstant", CmdZoom<1, false, true>);
    RegisterCommand("+camCloser", CmdZoom<1, true, false>);
    RegisterCommand("-camCloser", CmdZoom<1, false, false>);
    RegisterCommand("camFartherInstant", CmdZoom<2, false, true>);
    RegisterCommand("+camFarther", CmdZoom<2, true, false>);
    RegisterCommand("-camFarther", CmdZoom<2, false, false>);
    RegisterCommand("+camRotateLeft", CmdRotateBit<0x1, true, true>);
    RegisterCommand("-camRotateLeft", CmdRotateBit<0x1, false, true>);
    RegisterCommand("+camRotateRight", CmdRotateBit<0x2, true, true>);
    RegisterCommand("-camRotateRight", CmdRotateBit<0x2, false, true>);
    RegisterCommand("+camRotateUp", CmdRotateBit<0x4, true, true>);
    RegisterCommand("-camRotateUp", CmdRotateBit<0x4, false, true>);
    RegisterCommand("+camRotateDown", CmdRotateBit<0x8, true, true>);
    RegisterCommand("-camRotateDown", CmdRotateBit<0x8, false, true>);
}

}  // namespace vk2
