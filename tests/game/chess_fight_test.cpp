// Fought captures in the running game: the human, as white by clicks,
// captures from fixture positions; a quick-time event starts in its camera
// mode and is answered by keys. Right at the beat the capture stands; wrong
// presses until the computer kills leave the position before the move
// without the capturer; and a computer's forced capture that loses ends in
// the same rule through the session's replaced position.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/input/key_names.h"
#include "chess/virtual_pad.h"
#include "core/console/cvar_table.h"
#include "core/math/matrix44.h"
#include "entity/animated_entity.h"
#include "entity/entity_container.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/random.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/anim_names.h"
#include "script/script_server.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kWidth = 640, kHeight = 480;

struct FightCase {
    std::string fen;
    std::string humanMove;  // empty: the computer moves first
    bool pressRight;
    bool pad = false;  // answers by the virtual pad's buttons
};

struct FightDriver {
    std::vector<FightCase> cases;
    size_t current = 0;
    int phase = 0;
    int frames = 0;
    int input = 0;
    int presses = 0;
    double lastPrompt = -1;
    test::VirtualPad* pad = nullptr;
    int padDown = -1;  // the button held since the last frame
    // The fighters' weapon bones at the fight's start, whether one moved,
    // whether the loser played its death, deaths over all cases.
    Vec3 weapons[2];
    int seen = 0;
    bool moved = false, death = false;
    int deaths = 0;
};

// The quick-time fighters' skeletons: a weapon that moves, a death played.
void WatchFighters(FightDriver& d)
{
    ai::EntityContainer* container = ai::GetEntityContainer();
    for (int i = 0; i < 2 && container; ++i) {
        ai::BaseEntity* e = container->GetEntityByName(i ? "QteFighterB" : "QteFighterA");
        auto* a = e ? ClassCast<ai::AnimatedEntity>(e, ai::AnimatedEntity::s_classInfo) : nullptr;
        if (!a) continue;
        const Vec3 w = a->GetBoneTransform(a->FindBone("Weapon_01")).GetTranslation() - a->GetPos();
        if (d.seen & (1 << i))
            d.moved = d.moved || (w - d.weapons[i]).Length() > 0.2f;
        else
            d.weapons[i] = w, d.seen |= 1 << i;
        d.death = d.death || a->GetCurrentActivity() == rend::GetActivityId("QTE_DEATH");
    }
}
FightDriver* g_fight = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_fight->phase = 99;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

void StartCase(FightDriver& d)
{
    const FightCase& c = d.cases[d.current];
    g_scriptServer.ExecString(("Mission.captureMode = 'qte'; Mission:NewGame('" + c.fen + "')").c_str(), "fight");
    plat::SeedRandom(1);
    d.phase = 1;
    d.frames = 0;
    d.input = 0;
    d.presses = 0;
    d.lastPrompt = -1;
}

void OnFightFrame()
{
    FightDriver& d = *g_fight;
    if (d.phase == 99) return;
    if (++d.frames > 6000)
        return Finish("FAIL case " + std::to_string(d.current) + " stuck in phase " + std::to_string(d.phase) +
                      ": mission " + LuaString("Mission.pos:Fen()") + ", engine " +
                      LuaString("Chess_GetChessEngineFen()") + ", move " + LuaString("Chess_GetCurrentPlayerMove(0)") +
                      ", fight " + LuaString("Mission.fight ~= nil") + ", cam " +
                      std::to_string(cvars::cam_mode.GetInt()));
    const FightCase& c = d.cases[d.current];
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission.pos ~= nil") != "true" || !rend::GetActiveCamera()) return;
        cvars::timer_fixedstep.SetInt(1);
        cvars::timer_fixedvalue.SetFloat(0.05f);
        StartCase(d);
        return;
    case 1:
        // The computer moves first: its capture starts the fight by itself.
        if (c.humanMove.empty()) {
            d.phase = 3;
            return;
        }
        // The new game stands and its pieces are still.
        if (LuaString("#board.slides == 0 and Mission.fight == nil") != "true") return;
        if (LuaString("Mission:HumanMayAct()") != "true") return;
        d.phase = 2;
        return;
    case 2: {
        // Pointer to the from-square, click; pointer to the to-square, click.
        const bool second = d.input >= 3;
        const int column = c.humanMove[second ? 2 : 0] - 'a' + 1, row = c.humanMove[second ? 3 : 1] - '0';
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
        if (LuaString("Mission.fight ~= nil") != "true") return;
        if (cvars::cam_mode.GetInt() != 9) return;
        Report("CASE " + std::to_string(d.current) + " FIGHT cam " + std::to_string(cvars::cam_mode.GetInt()));
        d.seen = 0;
        d.death = false;
        d.phase = 4;
        return;
    case 4: {
        if (d.padDown >= 0) {
            d.pad->Button(d.padDown, false);
            d.padDown = -1;
        }
        if (LuaString("Mission.fight == nil") == "true") {
            d.deaths += d.death ? 1 : 0;
            d.phase = 5;
            d.frames = 0;
            return;
        }
        WatchFighters(d);
        if (LuaString("QTE_GetWaitInputParam(0).active") != "true") return;
        const double prompt = std::atof(LuaString("QTE_GetWaitInputParam(0).startTime").c_str());
        if (prompt == d.lastPrompt) return;
        const double expire = std::atof(LuaString("QTE_GetWaitInputParam(0).expireTime").c_str());
        const double target = std::atof(LuaString("QTE_GetWaitInputParam(0).targetTime").c_str());
        const int button = std::atoi(LuaString("QTE_GetWaitInputParam(0).button").c_str());
        // The key reaches the game one frame (0.05 s) after it is pushed.
        static const char* kKeys[4] = {"downarrow", "rightarrow", "leftarrow", "uparrow"};
        if (c.pressRight) {
            if (expire + 0.05 < target - 0.026) return;
            if (c.pad) {
                // Pad buttons 0..3 are A, B, X and Y, as the event counts them.
                d.padDown = button & 3;
                d.pad->Button(d.padDown, true);
            } else {
                PressKey(kKeys[button & 3]);
            }
        } else {
            PressKey(kKeys[(button + 1) & 3]);
        }
        d.lastPrompt = prompt;
        ++d.presses;
        return;
    }
    case 5: {
        // The board is back; the computer may answer.
        if (LuaString("#board.slides == 0") != "true") return;
        if (++d.frames < 60) return;
        const std::string engine = LuaString("Chess_GetChessEngineFen()");
        const std::string mission = LuaString("Mission.pos:Fen()");
        Report("CASE " + std::to_string(d.current) + " END " + FenHead(engine) + " AGREE " +
               LuaString("ChessRules.SamePosition(Mission.pos:Fen(), Chess_GetChessEngineFen())") + " CAM " +
               std::to_string(cvars::cam_mode.GetInt()) + " PRESSES " + (d.presses > 0 ? "some" : "none"));
        ++d.current;
        if (d.current < d.cases.size()) return StartCase(d);
        Report(std::string("ANIM moved ") + (d.moved ? "yes" : "no") + " deaths " + std::to_string(d.deaths));
        return Finish("DONE");
    }
    default: return;
    }
}

class ChessFight : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
};

TEST_F(ChessFight, CapturesAreFoughtOutAndTheirOutcomeCounts)
{
    const std::string outPath = (root / "fight.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_fight = new FightDriver();
            g_fight->cases = {
                // The white pawn takes on d5 and wins: the capture stands, the computer answers.
                {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true},
                // It takes and loses: the pawn is gone, the black pawn stays, black moves.
                {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", false},
                // Black's only move takes the knight, and the knight wins.
                {"7k/5Kp1/5NP1/8/8/8/8/8 b - - 0 1", "", true},
                // The first case again, answered by the pad.
                {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", true, true},
            };
            g_fight->pad = OpenVirtualPad();
            ListenToTicks(OnFightFrame);
        },
        600);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ASSERT_EQ(lines.size(), 10u) << all;
    EXPECT_EQ(lines[0], "CASE 0 FIGHT cam 9");
    // The capture stood and the computer has answered: white to move, the
    // pawn on d5 or taken back by the king.
    EXPECT_NE(lines[1].find(" w - AGREE true CAM 8 PRESSES some"), std::string::npos) << all;
    EXPECT_EQ(lines[1].find("4P3"), std::string::npos) << all;
    EXPECT_NE(lines[1].find("/3P4/"), std::string::npos) << all;
    EXPECT_EQ(lines[2], "CASE 1 FIGHT cam 9");
    // The capturer is gone, the black pawn stays, and the computer replied.
    EXPECT_NE(lines[3].find(" w - AGREE true CAM 8 PRESSES some"), std::string::npos) << all;
    const std::string placement = lines[3].substr(11, lines[3].find(' ', 11) - 11);
    EXPECT_EQ(placement.find('P'), std::string::npos) << all;
    EXPECT_NE(placement.find('p'), std::string::npos) << all;
    EXPECT_EQ(lines[4], "CASE 2 FIGHT cam 9");
    EXPECT_EQ(lines[5], "CASE 2 END 7k/5K2/5NP1/8/8/8/8/8 w - AGREE true CAM 8 PRESSES some") << all;
    EXPECT_EQ(lines[6], "CASE 3 FIGHT cam 9");
    EXPECT_NE(lines[7].find(" w - AGREE true CAM 8 PRESSES some"), std::string::npos) << all;
    EXPECT_EQ(lines[7].find("4P3"), std::string::npos) << all;
    EXPECT_NE(lines[7].find("/3P4/"), std::string::npos) << all;
    // The fighters swung, and every fight's loser played its death.
    EXPECT_EQ(lines[8], "ANIM moved yes deaths 4");
    EXPECT_EQ(lines[9], "DONE");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("Chess: the capturer wins: e4d5 stands"), std::string::npos) << log;
    EXPECT_NE(log.find("Chess: the capturer loses"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
