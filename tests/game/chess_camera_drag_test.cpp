// The board camera under the mouse, in the running application on the
// bundled data and bindings (SDL off-screen, software GL, 640 x 480), as a
// new player would use it: the keyboard chooses the e2 pawn (its outline
// marker shows), then the right button held drags the camera round and up
// and down across the window; every frame the camera stays within the board
// camera's angle and distance limits and above the board. N then starts a
// new game, which clears the chosen piece's marker: it is hidden, not left
// anywhere in the scene.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/chess_board_controller.h"
#include "chess/chess_camera.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kVkEnter = 13, kVkN = 78;

// The second drag: from the centre up to the top edge and past it, down
// past the bottom edge, then round to the side, in steps of a fast hand.
std::vector<SDL_Point> RoundPath()
{
    std::vector<SDL_Point> path;
    int x = 320, y = 240;
    auto go = [&](int dx, int dy, int steps) {
        for (int i = 0; i < steps; ++i) path.push_back({x += dx, y += dy});
    };
    go(4, -30, 12);
    go(0, 40, 18);
    go(45, -10, 14);
    return path;
}

// The first drag, the player's first use of the mouse: straight to the
// right from the centre of the window, 10 pixels a frame.
std::vector<SDL_Point> SidewaysPath()
{
    std::vector<SDL_Point> path;
    for (int i = 1; i <= 20; ++i) path.push_back({320 + 10 * i, 240});
    return path;
}

struct Driver {
    // 0 board, 1 choose, 2 sideways drag, 3 round drag, 4 new game, 5 settle, 6 done
    int phase = 0;
    int frame = 0;
    size_t point = 0;
    std::vector<SDL_Point> path;
    float startVertical = 0.0f, startHorizontal = 0.0f;
    float lowestVertical = 10.0f, highestVertical = -10.0f;
    float lowestDistance = 1e9f, highestDistance = -1e9f;
    float lowestEye = 1e9f;
    std::string sideways;
};
Driver* g_driver = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_driver->phase = 6;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

ChessCamera* BoardCamera() { return dynamic_cast<ChessCamera*>(rend::GetActiveCamera()); }

void PushMotion(SDL_Point p, bool held)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = GetMainWindow()->Native()->Id();
    e.motion.state = held ? SDL_BUTTON_RMASK : 0;
    e.motion.x = p.x;
    e.motion.y = p.y;
    SDL_PushEvent(&e);
}

void Track(const ChessCamera& c)
{
    Driver& d = *g_driver;
    d.lowestVertical = std::min(d.lowestVertical, c.verticalAngle);
    d.highestVertical = std::max(d.highestVertical, c.verticalAngle);
    d.lowestDistance = std::min(d.lowestDistance, c.distance);
    d.highestDistance = std::max(d.highestDistance, c.distance);
    d.lowestEye = std::min(d.lowestEye, c.position.y);
}

// The chosen piece's marker: "hidden", or where it stands.
std::string PieceMarker()
{
    ai::EntityContainer* container = ai::GetEntityContainer();
    ai::BaseEntity* marker = container ? container->GetEntityByName("Selection_Piece") : nullptr;
    if (!marker) return "missing";
    if (marker->HasFlag(ai::EntityFlags::kHidden)) return "hidden";
    char at[64];
    std::snprintf(at, sizeof at, "shown at %g,%g,%g", marker->GetPos().x, marker->GetPos().y, marker->GetPos().z);
    return at;
}

// One drag along d.path: the button goes down where the path starts,
// a point a frame, then the button comes up; true once done.
bool Drag(SDL_Point from)
{
    Driver& d = *g_driver;
    if (d.frame == 1) PushMouseButton(from.x, from.y, SDL_BUTTON_RIGHT, true);
    if (d.frame < 3) return false;
    if (d.point < d.path.size()) {
        PushMotion(d.path[d.point++], true);
        return false;
    }
    if (d.point == d.path.size()) {
        PushMouseButton(d.path.back().x, d.path.back().y, SDL_BUTTON_RIGHT, false);
        ++d.point;
        d.frame = 0;
        return false;
    }
    return d.frame > 30;  // the camera coasts to a stop
}

void OnFrame()
{
    Driver& d = *g_driver;
    ++d.frame;
    ChessCamera* camera = BoardCamera();
    if (d.phase >= 2 && d.phase < 6 && camera) Track(*camera);
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission:HumanMayAct()") != "true" || !camera) {
            if (d.frame > 3000) Finish("FAIL the board never stood");
            return;
        }
        d.phase = 1;
        d.frame = 0;
        return;
    case 1:
        // Enter chooses the pawn under the selection (e2 at the start).
        if (d.frame == 1) plat::PushKeyEvent(GetMainWindow()->Native(), kVkEnter, true);
        if (d.frame == 3) plat::PushKeyEvent(GetMainWindow()->Native(), kVkEnter, false);
        if (d.frame < 6) return;
        Report("CHOSEN " + LuaString("Mission.from") + " marker " + PieceMarker());
        d.phase = 2;
        d.frame = 0;
        d.path = SidewaysPath();
        d.point = 0;
        d.startVertical = camera->verticalAngle;
        d.startHorizontal = camera->horizontalAngle;
        return;
    case 2: {
        if (!Drag({320, 240})) return;
        // The window never saw the pointer before this drag; what turns the
        // camera is the path's own travel from where the button went down
        // (the mouse filter may hold back a few pixels of it).
        float turned = d.startHorizontal - camera->horizontalAngle;
        if (turned < 0.0f) turned += kTwoPi;
        const float expected = float(d.path.back().x - 320) * cvars::mouse_sensitivity.GetFloat();
        char line[160];
        std::snprintf(line, sizeof line, "SIDEWAYS vertical %s turned %s (%.3f of %.3f)",
                      std::fabs(camera->verticalAngle - d.startVertical) < 1e-4f ? "kept" : "moved",
                      std::fabs(turned - expected) < 0.05f ? "by the path" : "otherwise", turned, expected);
        Report(line);
        d.phase = 3;
        d.frame = 0;
        d.path = RoundPath();
        d.point = 0;
        return;
    }
    case 3:
        if (!Drag({320, 240})) return;
        Report("AFTER DRAGS marker " + PieceMarker());
        d.phase = 4;
        d.frame = 0;
        return;
    case 4:
        if (d.frame == 1) plat::PushKeyEvent(GetMainWindow()->Native(), kVkN, true);
        if (d.frame == 3) plat::PushKeyEvent(GetMainWindow()->Native(), kVkN, false);
        if (d.frame < 10) return;
        d.phase = 5;
        d.frame = 0;
        return;
    case 5: {
        if (LuaString("Mission:HumanMayAct()") != "true") {
            if (d.frame > 3000) Finish("FAIL the new game never stood");
            return;
        }
        const float vmin = cvars::cc_vertAngleMin.GetFloat(), vmax = cvars::cc_vertAngleMax.GetFloat();
        const float dmin = cvars::cc_distanceMin.GetFloat(), dmax = cvars::cc_distanceMax.GetFloat();
        char line[256];
        std::snprintf(line, sizeof line, "LIMITS vertical %s distance %s eye %s (vertical %.3f..%.3f, eye %.2f)",
                      d.lowestVertical >= vmin - 1e-4f && d.highestVertical <= vmax + 1e-4f ? "kept" : "left",
                      d.lowestDistance >= dmin - 1e-3f && d.highestDistance <= dmax + 1e-3f ? "kept" : "left",
                      d.lowestEye > 1.0f ? "above" : "below", d.lowestVertical, d.highestVertical, d.lowestEye);
        Report(line);
        Finish("NEW GAME chosen " + LuaString("Mission.from") + " marker " + PieceMarker());
        return;
    }
    default: return;
    }
}

class ChessCameraDrag : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(640, 480);
    }
};

TEST_F(ChessCameraDrag, ADragKeepsTheLimitsAndNewGameHidesTheMarker)
{
    const std::string outPath = (root / "drag.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_driver = new Driver();
            g_out = std::fopen(outPath.c_str(), "w");
            ListenToTicks(OnFrame);
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    ASSERT_EQ(lines.size(), 5u) << ReadFile(outPath);
    EXPECT_EQ(lines[0], "CHOSEN e2 marker shown at 10,0.02,2");
    EXPECT_EQ(lines[1].substr(0, 40), "SIDEWAYS vertical kept turned by the pat") << lines[1];
    EXPECT_EQ(lines[2], "AFTER DRAGS marker shown at 10,0.02,2");
    EXPECT_EQ(lines[3].substr(0, 44), "LIMITS vertical kept distance kept eye above") << lines[3];
    EXPECT_EQ(lines[4], "NEW GAME chosen nil marker hidden");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
