// A capture fought as a battle in the running game: the human, as white by
// clicks, captures; both pieces stand on their squares with bodies, the
// battle camera frames the human's piece, and its attacks (the pad's A,
// bound to char_attack) beat a defender that never attacks: the fighters'
// skeletons move while they fight and the loser plays its death. The capture
// stands and the engine agrees. With fights off, a taken piece falls with
// its death before it is removed.
#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chess/battle/chess_battle_piece.h"
#include "chess/virtual_pad.h"
#include "entity/animated_entity.h"
#include "entity/entity_container.h"
#include "render/model/anim_names.h"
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
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// Two tick-driven scripts play the game while the test bodies wait. Each test starts the game with
// Run, whose callback creates a driver, stores it in a global because the tick handler takes no
// arguments, and registers that handler. On each tick the handler does at most one step of its
// current phase, polling Lua state before it moves on, and reports lines of text. Closing the
// window ends the run, and only then does the test compare the reported lines and game.log with
// what it expects. A phase that never completes ends in a FAIL line.
constexpr int kWidth = 640, kHeight = 480;

struct BattleDriver {
    // 0 waits for the mission and a camera, 1 for a board at rest, 2 clicks the move, 3 waits for
    // the battle, 4 fights, 5 lets the board settle, 99 is finished.
    int phase = 0;
    // Ticks since the last reset, not since the start: phases 0 to 3 share one budget, and phases
    // 4 and 5 each begin again from 0.
    int frames = 0;
    int input = 0;
    int presses = 0;
    bool held = false;
    test::VirtualPad* pad = nullptr;
    // The fighters' weapon bones as first seen, whether one moved, whether
    // a fighter played its death.
    Vec3 weapons[2];
    // A bit for each fighter whose starting weapon position is stored: 1 for index 0, 2 for index
    // 1, so 3 means both.
    int seen = 0;
    bool moved = false, death = false;
};
BattleDriver* g_battle = nullptr;

// Phase 99 makes later ticks return at once, so nothing more is reported while the close request
// is being handled.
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
    // Counted before the switch, so every phase sees frames as 1 or more on its first tick after a
    // reset.
    if (++d.frames > 6000)
        return Finish("FAIL stuck in phase " + std::to_string(d.phase) + ": mission " + LuaString("Mission.pos:Fen()") +
                      ", fight " + LuaString("Mission.fight ~= nil") + ", cam " +
                      std::to_string(cvars::cam_mode.GetInt()) + ", pieces " +
                      LuaString("#GetChessBattlePieceList()"));
    static const char* kMove = "e4d5";
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission.pos ~= nil") != "true" || !rend::GetActiveCamera()) return;
        // A fixed step keeps the game time that passes per tick independent of how fast the
        // machine renders.
        cvars::timer_fixedstep.SetInt(1);
        cvars::timer_fixedvalue.SetFloat(0.05f);
        // The capture mode and the defender's attack_prob are set ahead of NewGame in the same
        // chunk. The position has only the kings on e1 and e8, a white pawn on e4 and a black one
        // on d5, with white to move, so e4d5 is legal at once.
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
        // Inputs 0 to 2 go to the from square and 3 to 5 to the target. For "e4d5" that gives
        // column 5, row 4, then column 4, row 5.
        const bool second = d.input >= 3;
        const int column = kMove[second ? 2 : 0] - 'a' + 1, row = kMove[second ? 3 : 1] - '0';
        int x = 0, y = 0;
        if (!SquareOnScreen(row, column, kWidth, kHeight, x, y)) return Finish("FAIL square off the screen");
        // One event a tick: move, button down, button up. The game gets a frame between them
        // instead of a whole click at once.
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
        // The script's fight and the camera mode are polled separately, so the report waits until
        // both are in place.
        if (cvars::cam_mode.GetInt() != 6) return;
        Report("FIGHT cam " + std::to_string(cvars::cam_mode.GetInt()) + " pieces " +
               LuaString("#GetChessBattlePieceList()") + " player " +
               LuaString("GetPlayerBattlePiece() ~= nil"));
        d.phase = 4;
        // The fight gets its own 6000 ticks, and the press rhythm below counts from here.
        d.frames = 0;
        return;
    case 4:
        // Checked before the fighters are sampled, so movement and death have to be seen on ticks
        // when the fight is still on.
        if (LuaString("Mission.fight == nil") == "true") {
            // The fight can end between a press and its release; without this the pad's button
            // would stay down into the board phase.
            if (d.held) d.pad->Button(0, false);
            Report(std::string("ANIM moved ") + (d.moved ? "yes" : "no") + " death " + (d.death ? "yes" : "no"));
            d.phase = 5;
            d.frames = 0;
            return;
        }
        // Bounded by two as well as by the list, since weapons has two slots.
        for (int i = 0; i < ai::BattlePieceCount() && i < 2; ++i) {
            ai::ChessBattlePiece* p = ai::BattlePieceAt(i);
            if (!p) continue;
            // Taken relative to the piece's own position, so a fighter that merely slides across
            // the board without animating does not count as moved.
            const Vec3 w = p->GetBoneTransform(p->FindBone("Weapon_01")).GetTranslation() - p->GetPos();
            // The first sight of a fighter only stores its reference; later ticks compare with
            // that, not with the previous tick, so slow movement adds up until it passes 0.2.
            if (d.seen & (1 << i))
                d.moved = d.moved || (w - d.weapons[i]).Length() > 0.2f;
            else
                d.weapons[i] = w, d.seen |= 1 << i;
            // Latched, because the death activity need only show on one tick and either fighter
            // may be the one playing it.
            d.death = d.death || p->GetCurrentActivity() == rend::GetActivityId("BATTLE_DEATH");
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
        // The counter also went up at the top of the function, so it gains two on a tick with no
        // slides: a board at rest throughout reports on the 30th tick.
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
        // Must be the same size that phase 2 hands to SquareOnScreen, or the clicks would land on
        // other squares.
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
            // The driver and its pad must exist before the handler is registered, as OnBattleFrame
            // uses both without a null check.
            g_battle = new BattleDriver();
            g_battle->pad = OpenVirtualPad();
            ListenToTicks(OnBattleFrame);
        },
        600);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    // FIGHT, ANIM, END and DONE. The joined text is printed on failure, so a FAIL line from the
    // driver shows up there.
    ASSERT_EQ(lines.size(), 4u) << all;
    EXPECT_EQ(lines[0], "FIGHT cam 6 pieces 2 player true");
    EXPECT_EQ(lines[1], "ANIM moved yes death yes");
    // The capture stood and the computer answered; the fighters are gone.
    EXPECT_NE(lines[2].find(" w - AGREE true CAM 8 PIECES 0 PRESSES some"), std::string::npos) << all;
    // "4P3" was the rank of the pawn on e4, so its absence shows that the pawn left.
    EXPECT_EQ(lines[2].find("4P3"), std::string::npos) << all;
    // The pawn now stands alone on the d5 rank. Black's reply can only be a king move, and from e8
    // the king cannot reach d5, so this holds whatever the computer plays.
    EXPECT_NE(lines[2].find("/3P4/"), std::string::npos) << all;
    EXPECT_EQ(lines[3], "DONE");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("Chess: the capture e4d5 is fought out as a battle"), std::string::npos) << log;
    EXPECT_NE(log.find("Chess: the capturer wins: e4d5 stands"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FATAL]"), std::string::npos) << log;
}

// With fights off the taken pawn stays a moment, playing its death, then is
// gone; the move stands.
struct FallDriver {
    int phase = 0, frames = 0, input = 0;
    // lowest starts far above any real height, so the first sample replaces it.
    float y0 = 0, lowest = 1e9f;
    // The entity is looked up by name each tick instead of through a kept pointer, which would
    // dangle once the piece is removed.
    std::string name;
};
FallDriver* g_fall = nullptr;
// Lua run just before the new game; the test sets it from its parameter before starting the run.
const char* g_fallSetup = "Mission.captureMode = 'none'";

void OnFallFrame()
{
    FallDriver& d = *g_fall;
    if (d.phase == 99) return;
    auto finish = [&](const std::string& line) {
        Report(line);
        d.phase = 99;
        plat::PushCloseRequest(GetMainWindow()->Native());
    };
    if (++d.frames > 3000) return finish("FAIL stuck in phase " + std::to_string(d.phase));
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission.pos ~= nil") != "true" || !rend::GetActiveCamera()) return;
        cvars::timer_fixedstep.SetInt(1);
        cvars::timer_fixedvalue.SetFloat(0.05f);
        g_scriptServer.ExecString((std::string(g_fallSetup) + "; Mission:NewGame('4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1')").c_str(),
                                  "fall");
        d.phase = 1;
        return;
    case 1:
        if (LuaString("Mission:HumanMayAct()") != "true") return;
        // Select takes the row first: (4, 5) is e4 and (5, 4) is d5. The move is made through the
        // scripts here, without mouse events.
        g_scriptServer.ExecString("Mission:Select(4, 5); Mission:Action(); Mission:Select(5, 4); Mission:Action()",
                                  "fall");
        d.phase = 2;
        return;
    case 2: {
        if (LuaString("board.falls ~= nil and #board.falls == 1") != "true") return;
        d.name = LuaString("board.falls[1].entity:GetName()");
        ai::BaseEntity* e = ai::GetEntityContainer()->GetEntityByName(d.name.c_str());
        auto* a = e ? ClassCast<ai::AnimatedEntity>(e, ai::AnimatedEntity::s_classInfo) : nullptr;
        if (!a) return finish("FAIL no falling piece");
        // The head's height when the fall is first seen, the reference for how far the piece
        // drops.
        d.y0 = a->GetBoneTransform(a->FindBone("head")).GetTranslation().y;
        Report(std::string("FALL ") + (a->GetCurrentActivity() == rend::GetActivityId("QTE_DEATH") ? "death" : "other"));
        d.phase = 3;
        return;
    }
    case 3: {
        ai::BaseEntity* e = ai::GetEntityContainer()->GetEntityByName(d.name.c_str());
        // While the entity exists each tick only records the lowest head height; the lookup coming
        // back empty is the sign that the piece was removed.
        if (auto* a = e ? ClassCast<ai::AnimatedEntity>(e, ai::AnimatedEntity::s_classInfo) : nullptr) {
            d.lowest = std::min(d.lowest, a->GetBoneTransform(a->FindBone("head")).GetTranslation().y);
            return;
        }
        // The head must have sunk by more than 1 unit, so a piece that vanished while still
        // upright gives "no".
        Report(std::string("GONE lower ") + (d.lowest < d.y0 - 1.0f ? "yes" : "no") + " falls " +
               LuaString("#board.falls") + " " + FenHead(LuaString("Mission.pos:Fen()")));
        return finish("DONE");
    }
    default: return;
    }
}

// Derives from ChessBattle only for its SetUp; the battle test itself is not run again for this
// fixture.
class ChessFall : public ChessBattle, public ::testing::WithParamInterface<const char*> {};

// Fights off, and a fight whose fighter has no def (it stays a plain
// capture and says why).
TEST_P(ChessFall, ATakenPieceFallsBeforeItGoes)
{
    // Has to come before Run, since OnFallFrame reads it when it starts the game.
    g_fallSetup = GetParam();
    const std::string outPath = (root / "fall.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_fall = new FallDriver();
            ListenToTicks(OnFallFrame);
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ASSERT_EQ(lines.size(), 3u) << all;
    EXPECT_EQ(lines[0], "FALL death");
    // The pawn took d5 and stands there; the black pawn is gone.
    EXPECT_EQ(lines[1].rfind("GONE lower yes falls 0 ", 0), 0u) << all;
    EXPECT_NE(lines[1].find("/3P4/"), std::string::npos) << all;
    // Searches the whole line, which works because the fixed words before the FEN contain no "p"
    // and white's pawn is a capital P.
    EXPECT_EQ(lines[1].find("p"), std::string::npos) << all;
    EXPECT_EQ(lines[2], "DONE");
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
    // Only the second parameter contains "nil", so the log line must appear in that run and must
    // be absent from the 'none' run.
    const bool missing = std::string(GetParam()).find("nil") != std::string::npos;
    EXPECT_EQ(log.find("Chess: the capture e4d5 is not fought (a fighter's def is missing)") != std::string::npos,
              missing)
        << log;
}

INSTANTIATE_TEST_SUITE_P(Modes, ChessFall,
                         ::testing::Values("Mission.captureMode = 'none'",
                                           "Mission.captureMode = 'qte'; Def.Anim_BlackPawn = nil"));

}  // namespace
}  // namespace vk2::game_test
