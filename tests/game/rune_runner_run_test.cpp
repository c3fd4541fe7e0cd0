// The rune runner in the running game: the bundled level started with -s,
// the player's piece steered by the character commands its keys are bound
// to. A rune dropped next to a still computer piece burns it while the
// player steps off the cross (a win); a player that stays on its own runes
// loses.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/clock/game_clock.h"
#include "chess/runerunner/rune_runner.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/entity_container.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/random.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

struct RunnerDriver {
    bool win = true;
    int phase = 0;
    int frames = 0;
    int wait = 0;
};
RunnerDriver* g_runner = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_runner->phase = 99;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

bool CellOf(ai::BaseEntity* e, int& column, int& row)
{
    return e && ai::RuneRunner::GetCell(e->GetPos(), column, row);
}

bool Centred(ai::BaseEntity* e)
{
    const Vec3 p = e->GetPos(), c = ai::RuneRunner::GetCellCentre(p);
    return std::fabs(p.x - c.x) < 0.2f && std::fabs(p.z - c.z) < 0.2f;
}

void OnRunnerFrame()
{
    RunnerDriver& d = *g_runner;
    if (d.phase == 99)
        return;
    if (++d.frames > 3000)
        return Finish("FAIL stuck in phase " + std::to_string(d.phase));
    ai::EntityContainer* container = ai::GetEntityContainer();
    ai::RuneRunnerPiece* player = ai::RuneRunner::GetPlayerPiece(0);
    const std::string status = LuaString("Mission and Mission.status");
    if (status == "You won" || status == "You lost") {
        int column = -1, row = -1;
        CellOf(player, column, row);
        return Finish("STATUS " + status + " state " + std::to_string(ai::RuneRunner::Game().state));
    }
    if (!container || !player)
        return;
    int column = -1, row = -1;
    CellOf(player, column, row);
    switch (d.phase) {
        case 0: {
            if (ai::RuneRunner::Game().state != 2)
                return;
            cvars::timer_fixedstep.SetInt(1);
            cvars::timer_fixedvalue.SetFloat(0.05f);
            plat::SeedRandom(1);
            // The rook leaves; the pawn stands still two cells ahead of the player.
            if (ai::BaseEntity* rook = container->GetEntityByName("RrRook1"))
                rook->Remove();
            auto* pawn = ai::RuneRunnerPiece::Cast(container->GetEntityByName("RrPawn1"));
            if (!pawn)
                return Finish("FAIL no pawn");
            pawn->aiEnabled = false;
            // Cell (1, 2) in reach of the rune, or (6, 6) far from it.
            pawn->SetPosition(d.win ? Vec3{-10.0f, 0.0f, -6.0f} : Vec3{10.0f, 0.0f, 10.0f});
            d.phase = 1;
            return;
        }
        case 1:
            AppendCommandText("char_attack\n");
            d.phase = d.win ? 2 : 10;
            return;
        case 2:
            // Forward (the camera looks along -x) to column 0.
            if (column == 0 && Centred(player)) {
                AppendCommandText("-char_move_fwd\n");
                d.phase = 3;
                return;
            }
            if (d.wait++ == 0)
                AppendCommandText("+char_move_fwd\n");
            return;
        case 3:
            // Right (-z) off the rune's row.
            if (row == 0 && Centred(player)) {
                AppendCommandText("-char_move_right\n");
                d.phase = 4;
                return;
            }
            if (d.wait++ == 1)
                AppendCommandText("+char_move_right\n");
            return;
        case 4:
            return;
        case 10:
            // Stays and drops again whenever it can.
            if (d.frames % 20 == 0)
                AppendCommandText("char_attack\n");
            return;
        default: return;
    }
}

class RuneRunnerRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
    std::string Play(bool win, std::string& log)
    {
        const std::string outPath = (root / "runner.txt").string();
        ChildResult r = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\" -s levels/work/runerunner",
            [&]() {
                g_out = std::fopen(outPath.c_str(), "w");
                g_runner = new RunnerDriver();
                g_runner->win = win;
                ListenToTicks(OnRunnerFrame);
            },
            300);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        log = ReadFile(UserFolder() / "game.log");
        std::string all;
        for (const std::string& line : Lines(ReadFile(outPath)))
            all += line + "\n";
        return all;
    }
};

TEST_F(RuneRunnerRun, ARuneBurnsTheStillPawnWhileThePlayerStepsAside)
{
    std::string log;
    const std::string out = Play(true, log);
    EXPECT_EQ(out, "STATUS You won state 3\n") << log;
    EXPECT_NE(log.find("RuneRunner: finished true "), std::string::npos) << log;
    EXPECT_EQ(log.find("RuneRunner: finished true 0"), std::string::npos) << log;
}

TEST_F(RuneRunnerRun, APlayerOnItsOwnRunesLoses)
{
    std::string log;
    const std::string out = Play(false, log);
    EXPECT_EQ(out, "STATUS You lost state 3\n") << log;
    EXPECT_NE(log.find("RuneRunner: finished false 0"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
