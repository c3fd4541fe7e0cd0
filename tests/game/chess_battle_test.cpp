// A capture fought as a battle in the running game: the human, as white by
// clicks, captures; both pieces stand on their squares with bodies, the
// battle camera frames the human's piece, and its attacks (the pad's A,
// bound to char_attack) beat a defender that never attacks. The capture
// stands and the engine agrees.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chess/virtual_pad.h"
#include "core/console/cvar_table.h"
#include "core/math/matrix44.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/random.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

struct BattleDriver {
    int phase = 0;
    int frames = 0;
    int input = 0;
    int presses = 0;
    bool held = false;
    test::VirtualPad* pad = nullptr;
};
BattleDriver* g_battle = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_battle->phase = 99;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

void OnBattleFrame()
{
    BattleDriver& d = *g_battle;
    if (d.phase == 99) return;
    if (++d.frames > 6000)
        return Finish("FAIL stuck in phase " + std::to_string(d.phase) + ": mission " + LuaString("Mission.pos:Fen()") +
                      ", fight " + LuaString("Mission.fight ~= nil") + ", cam " +
                      std::to_string(cvars::cam_mode.GetInt()) + ", pieces " +
                      LuaString("#GetChessBattlePieceList()"));
    static const char* kMove = "e4d5";
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission.pos ~= nil") != "true" || !rend::GetActiveCamera()) return;
        cvars::timer_fixedstep.SetInt(1);
        cvars::timer_fixedvalue.SetFloat(0.05f);
        g_scriptServer.ExecString("Mission.captureMode = 'battle'; Def.Battle_BlackPawn.attack_prob = 0; "
                                  "Mission:NewGame('4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1')",
                                  "battle");
        plat::SeedRandom(1);
        d.phase = 1;
        return;
    case 1:
        if (LuaString("#board.slides == 0 and Mission.fight == nil") != "true") return;
        if (LuaString("Mission:HumanMayAct()") != "true") return;
        d.phase = 2;
        return;
    case 2: {
        const bool second = d.input >= 3;
        const int column = kMove[second ? 2 : 0] - 'a' + 1, row = kMove[second ? 3 : 1] - '0';
        int x = 0, y = 0;
        if (!SquareOnScreen(row, column, kWidth, kHeight, x, y)) return Finish("FAIL square off the screen");
        switch (d.input % 3) {
        case 0: PushMotion(x, y); break;
        case 1: PushMouseButton(x, y, SDL_BUTTON_LEFT, true); break;
        case 2: PushMouseButton(x, y, SDL_BUTTON_LEFT, false); break;
        }
        if (++d.input == 6) d.phase = 3;
        return;
    }
    case 3:
        if (LuaString("Mission.fight ~= nil and Mission.fight.battle == true") != "true") return;
        if (cvars::cam_mode.GetInt() != 6) return;
        Report("FIGHT cam " + std::to_string(cvars::cam_mode.GetInt()) + " pieces " +
               LuaString("#GetChessBattlePieceList()") + " player " +
               LuaString("GetPlayerBattlePiece() ~= nil"));
        d.phase = 4;
        d.frames = 0;
        return;
    case 4:
        if (LuaString("Mission.fight == nil") == "true") {
            if (d.held) d.pad->Button(0, false);
            d.phase = 5;
            d.frames = 0;
            return;
        }
        // A press every fourth frame, released two frames later.
        if (d.frames % 4 == 0) {
            d.pad->Button(0, true);
            d.held = true;
            ++d.presses;
        } else if (d.frames % 4 == 2 && d.held) {
            d.pad->Button(0, false);
            d.held = false;
        }
        return;
    case 5: {
        if (LuaString("#board.slides == 0") != "true") return;
        if (++d.frames < 60) return;
        Report("END " + FenHead(LuaString("Chess_GetChessEngineFen()")) + " AGREE " +
               LuaString("ChessRules.SamePosition(Mission.pos:Fen(), Chess_GetChessEngineFen())") + " CAM " +
               std::to_string(cvars::cam_mode.GetInt()) + " PIECES " + LuaString("#GetChessBattlePieceList()") +
               " PRESSES " + (d.presses > 0 ? "some" : "none"));
        return Finish("DONE");
    }
    default: return;
    }
}

class ChessBattle : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(ChessBattle, TheCapturerBeatsADefenderThatNeverAttacks)
{
    const std::string outPath = (root / "battle.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_battle = new BattleDriver();
            SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
            g_battle->pad = new test::VirtualPad();
            if (!g_battle->pad->ok()) Report(std::string("FAIL no virtual pad: ") + SDL_GetError());
            ListenToTicks(OnBattleFrame);
        },
        600);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ASSERT_EQ(lines.size(), 3u) << all;
    EXPECT_EQ(lines[0], "FIGHT cam 6 pieces 2 player true");
    // The capture stood and the computer answered; the fighters are gone.
    EXPECT_NE(lines[1].find(" w - AGREE true CAM 8 PIECES 0 PRESSES some"), std::string::npos) << all;
    EXPECT_EQ(lines[1].find("4P3"), std::string::npos) << all;
    EXPECT_NE(lines[1].find("/3P4/"), std::string::npos) << all;
    EXPECT_EQ(lines[2], "DONE");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("Chess: the capture e4d5 is fought out as a battle"), std::string::npos) << log;
    EXPECT_NE(log.find("Chess: the capturer wins: e4d5 stands"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
