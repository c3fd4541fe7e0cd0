// Playing on the board without the mouse, in the running application on the
// bundled data and bindings (SDL off-screen, software GL, 640 x 480): the
// keyboard alone enters a move (arrows step the selection, enter takes it),
// then a virtual SDL game pad does (left stick steps, A takes); a mouse move
// afterwards shows the pointer again: the interface's animated cursor, whose
// frames the GL device is handed in turn.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "chess/virtual_pad.h"
#include "core/kernel/message_bus.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/gpu/gl_device.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "render/device/render_device.h"
#include "script/script_server.h"
#include "ui/manager/ui_manager.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kVkEnter = 13, kVkUp = 38;

// The placement and the side to move of a FEN.
std::string Head(const std::string& fen)
{
    std::istringstream in(fen);
    std::string placement, side;
    in >> placement >> side;
    return placement + " " + side;
}

// One input of the script below, held for two frames and released for two.
struct Input {
    enum Kind { kKey, kStick, kButton, kMotion } kind;
    int code;   // virtual key, SDL axis or SDL button
    int value;  // stick deflection
};

// The board's two moves: e2e4 by the keyboard from the selection's start
// on e2, then d2d4 by the pad from e4 (where the selection was left).
const std::vector<Input> kKeyboardMove = {
    {Input::kKey, kVkEnter, 0}, {Input::kKey, kVkUp, 0}, {Input::kKey, kVkUp, 0}, {Input::kKey, kVkEnter, 0}};
const std::vector<Input> kPadMove = {
    {Input::kStick, SDL_CONTROLLER_AXIS_LEFTX, -32767}, {Input::kStick, SDL_CONTROLLER_AXIS_LEFTY, 32767},
    {Input::kStick, SDL_CONTROLLER_AXIS_LEFTY, 32767},  {Input::kButton, SDL_CONTROLLER_BUTTON_A, 0},
    {Input::kStick, SDL_CONTROLLER_AXIS_LEFTY, -32767}, {Input::kStick, SDL_CONTROLLER_AXIS_LEFTY, -32767},
    {Input::kButton, SDL_CONTROLLER_BUTTON_A, 0}};

struct Driver {
    test::VirtualPad* pad = nullptr;
    // 0 wait for the board, 1 keyboard, 2 reply, 3 pad, 4 reply, 5 pointer,
    // 6 cursor frames, 7 done
    int phase = 0;
    size_t input = 0;
    int frame = 0;
    int waited = 0;
    uint32_t start = 0;
    int framesSeen = 0;  // bit k: the kept cursor image was frame k
};
Driver* g_driver = nullptr;
// The pixels of the bundled arrow cursor's frames (past the DDS header).
std::vector<uint8_t> g_arrowFrames[4];

void Finish(const std::string& line)
{
    Report(line);
    g_driver->phase = 7;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

void Apply(const Input& in, bool down)
{
    plat::Window* window = GetMainWindow()->Native();
    switch (in.kind) {
    case Input::kKey: plat::PushKeyEvent(window, in.code, down); break;
    case Input::kStick: g_driver->pad->Axis(in.code, down ? in.value : 0); break;
    case Input::kButton: g_driver->pad->Button(in.code, down); break;
    case Input::kMotion: {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window->Id();
        e.motion.x = 20 + g_driver->frame;
        e.motion.y = 20;
        e.motion.xrel = 1;
        SDL_PushEvent(&e);
        break;
    }
    }
}

// Plays the inputs one after another; true once all are played.
bool PlayInputs(const std::vector<Input>& inputs)
{
    Driver& d = *g_driver;
    if (d.input >= inputs.size()) return true;
    const int step = d.frame++ % 4;
    if (step == 0) Apply(inputs[d.input], true);
    if (step == 2) Apply(inputs[d.input], false);
    if (step == 3) ++d.input;
    return false;
}

void OnFrame()
{
    Driver& d = *g_driver;
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission:HumanMayAct()") != "true" || !rend::GetActiveCamera()) return;
        // The computer's captures here stay plain: the board camera stays.
        g_scriptServer.ExecString("Mission.captureMode = 'none'", "chess_input_test");
        Report("SELECT " + LuaString("select.row .. ',' .. select.col"));
        d.phase = 1;
        return;
    case 1:
        if (!PlayInputs(kKeyboardMove)) return;
        d.phase = 2;
        d.waited = 0;
        return;
    case 2: {
        // e2e4 reaches the engine, the computer answers.
        const std::string fen = LuaString("Chess_GetChessEngineFen()");
        if (LuaString("Mission.pos:PieceAt('e4')") != "P" || Head(fen).back() != 'w' ||
            LuaString("Mission:HumanMayAct()") != "true") {
            if (++d.waited > 600) Finish("FAIL keyboard: the engine stands at " + fen);
            return;
        }
        Report("KEYBOARD " + LuaString("Mission.pos:PieceAt('e2')") + " " + LuaString("Mission.pos:PieceAt('e4')") +
               " selection " + LuaString("select.row .. ',' .. select.col"));
        d.phase = 3;
        d.input = 0;
        d.frame = 0;
        return;
    }
    case 3:
        if (!PlayInputs(kPadMove)) return;
        d.phase = 4;
        d.waited = 0;
        return;
    case 4: {
        const std::string fen = LuaString("Chess_GetChessEngineFen()");
        // The third move of the game is the pad's (the computer's book reply
        // may take the pawn on d4 at once).
        if (LuaString("Mission.moves[3]") != "d2d4" || LuaString("#board.slides") != "0") {
            if (++d.waited > 600) Finish("FAIL pad: the engine stands at " + fen);
            return;
        }
        Report("PAD " + LuaString("Mission.pos:PieceAt('d2')") + " " + LuaString("Mission.moves[3]"));
        Report(std::string("POINTER BEFORE ") + (SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? "shown" : "hidden") +
               (g_uiManager && g_uiManager->CurrentCursor() == -1 ? ", no interface cursor" : ", an interface cursor"));
        d.phase = 5;
        d.input = 0;
        d.frame = 0;
        return;
    }
    case 5: {
        static const std::vector<Input> kMotion = {{Input::kMotion, 0, 0}};
        if (!PlayInputs(kMotion)) return;
        if (++d.waited < 4) return;
        Report(std::string("POINTER AFTER ") + (SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? "shown" : "hidden"));
        d.phase = 6;
        d.waited = 0;
        d.start = SDL_GetTicks();
        return;
    }
    case 6: {
        // Within a few seconds of frames the device's kept image takes each
        // of the four arrow frames' pixels (the arrow turns over about once a
        // second; a machine slowed by other work may draw only a few frames
        // in that time, and miss one frame of the arrow for a while).
        auto* gl = dynamic_cast<plat::gl::GlDevice*>(rend::GetDevice());
        if (gl) {
            const std::vector<uint8_t>& kept = gl->CursorPixels();
            for (int k = 0; k < 4; ++k)
                if (kept == g_arrowFrames[k]) d.framesSeen |= 1 << k;
        }
        if (SDL_GetTicks() - d.start < 6000 && d.framesSeen != 15) return;
        int seen = 0;
        for (int k = 0; k < 4; ++k) seen += (d.framesSeen >> k) & 1;
        Finish("CURSOR FRAMES " + std::to_string(seen));
        return;
    }
    default: return;
    }
}

class ChessInput : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(640, 480);
    }
};

TEST_F(ChessInput, TheKeyboardAndAPadEachPlayAMoveAndTheMouseShowsThePointer)
{
    const std::string outPath = (root / "input.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_driver = new Driver();
            for (int k = 0; k < 4; ++k) {
                const std::string dds =
                    ReadFile(BundledData() / "ui" / "cursor" / ("arrow_0" + std::to_string(k + 1) + ".dds"));
                if (dds.size() > 128) g_arrowFrames[k].assign(dds.begin() + 128, dds.end());
            }
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver->pad = OpenVirtualPad();
            ListenToTicks(OnFrame);
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    const std::vector<std::string> expected = {
        "SELECT 2,5",
        "KEYBOARD nil P selection 4,5",
        "PAD nil d2d4",
        "POINTER BEFORE hidden, no interface cursor",
        "POINTER AFTER shown",
        "CURSOR FRAMES 4",
    };
    EXPECT_EQ(lines, expected);
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
