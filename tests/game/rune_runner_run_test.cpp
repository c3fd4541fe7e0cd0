// The rune runner in the running game: the bundled level started with -s,
// the player's piece steered by a virtual pad's left stick, its runes
// dropped by the pad's A (bound to char_attack). A rune dropped next to a
// still computer piece burns it while the player steps off the cross (a
// win); a player that stays on its own runes loses. On the first frames the
// player's white pawn is looked for where its centre projects.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../chess/virtual_pad.h"
#include "../support/chess_colours.h"
#include "app/clock/game_clock.h"
#include "chess/runerunner/rune_runner.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "entity/entity_container.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/random.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "script/script_server.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 320, kHeight = 240;

struct RunnerDriver {
    bool win = true;
    int phase = 0;
    int frames = 0;
    int wait = 0;
    test::VirtualPad* pad = nullptr;
    int fire = 0;  // 0 not looked at, 1 asked for a frame, 2 reported
    int burning = 0;  // frames the first rune's cell has burnt
};
RunnerDriver* g_runner = nullptr;
FrameCapture g_capture{kWidth, kHeight};

void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// A world point in the window's pixels through the active camera.
bool OnScreen(const Vec3& p, int& x, int& y) { return ProjectToScreen(p, kWidth, kHeight, x, y); }

// Pixels of the flames' orange: strong red, green well under it, little blue
// (the light squares' yellow has green near its red).
int FirePixels()
{
    int n = 0;
    for (uint32_t px : g_capture.pixels) {
        const int r = int(px >> 16) & 0xFF, g = int(px >> 8) & 0xFF, b = int(px) & 0xFF;
        n += r > 180 && g * 4 < r * 3 && b * 2 < r;
    }
    return n;
}

// The colour class most pixels of the 3 x 3 block around (x, y) belong to.
// The camera looks down on the pawn's unlit side, which shows its white at
// under half its brightness: the classes are tried from 0.3 times theirs.
std::string ClassAround(int x, int y)
{
    static const std::map<std::string, uint32_t> table = test::ReadChessColourTable();
    std::map<std::string, int> votes;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            ++votes[test::ChessColourClass(g_capture.At(x + dx, y + dy), table, 0.3f)];
    std::string best;
    int most = 0;
    for (const auto& [name, n] : votes)
        if (n > most)
            most = n, best = name;
    return best;
}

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
    // Once the first rune's cell has burnt a quarter of a second (its
    // flames have started), one frame is looked at for fire; the game may
    // end meanwhile: the frame is still waited for.
    if (d.win && d.fire == 0 && d.phase >= 2 && ai::RuneRunner::IsBurning(Vec3{-10.0f, 0.0f, -10.0f}) &&
        ++d.burning >= 5) {
        g_capture.state = 1;
        d.fire = 1;
    } else if (d.fire == 1) {
        if (g_capture.state.load() != 2)
            return;
        Report(std::string("FIRE ") + (FirePixels() > 20 ? "seen" : "missing"));
        d.fire = 2;
    }
    if (d.win && d.fire < 2 && d.burning > 0)
        return;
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
            d.phase = 5;
            return;
        }
        case 5:
            // A few frames under the rune runner's camera, then one read back.
            if (++d.wait < 10)
                return;
            g_capture.state = 1;
            d.wait = 0;
            d.phase = 6;
            return;
        case 6: {
            if (g_capture.state.load() != 2)
                return;
            int x = -1, y = -1;
            if (!OnScreen(player->GetBoundsCenter(), x, y))
                return Finish("FAIL the player is off the screen");
            Report("PLAYER " + ClassAround(x, y) + (FirePixels() > 20 ? " with fire" : ""));
            d.pad->Button(SDL_CONTROLLER_BUTTON_A, true);
            d.phase = 1;
            return;
        }
        case 1:
            d.pad->Button(SDL_CONTROLLER_BUTTON_A, false);
            d.phase = d.win ? 2 : 10;
            return;
        case 2:
            // Forward (the camera looks along -x) to column 0.
            if (column == 0 && Centred(player)) {
                d.pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
                d.phase = 3;
                return;
            }
            d.pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, -32767);
            return;
        case 3:
            // Left (-z, the screen's left under the camera at +x) off the rune's row.
            if (row == 0 && Centred(player)) {
                d.pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
                d.phase = 4;
                return;
            }
            if (d.wait++ >= 1)
                d.pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
            return;
        case 4:
            return;
        case 10:
            // Stays and drops again whenever it can.
            d.pad->Button(SDL_CONTROLLER_BUTTON_A, d.frames % 20 < 2);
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
                g_runner->pad = OpenVirtualPad("rune runner pad");
                GetShellObservers().framePresented = OnPresented;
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
    EXPECT_EQ(out, "PLAYER white_piece\nFIRE seen\nSTATUS You won state 3\n") << log;
    EXPECT_NE(log.find("RuneRunner: finished true "), std::string::npos) << log;
    EXPECT_EQ(log.find("RuneRunner: finished true 0"), std::string::npos) << log;
    // The rune's explosion and flames are bundled effects.
    EXPECT_EQ(log.find("unavailable"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

TEST_F(RuneRunnerRun, APlayerOnItsOwnRunesLoses)
{
    std::string log;
    const std::string out = Play(false, log);
    EXPECT_EQ(out, "PLAYER white_piece\nSTATUS You lost state 3\n") << log;
    EXPECT_NE(log.find("RuneRunner: finished false 0"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
