// Fights as a player meets them in the running game (SDL off-screen,
// software GL, 800 x 600, bundled data and the generated chess data):
// - a free battle chosen in New game and fought on the full board after
//   1. e4 e5 2. d4 exd4, every move by mouse clicks and the fight by the keys
//   the help names (the arrows move, Space attacks): each sample of the
//   fight shows both fighters inside their projected boxes, no fighter colour
//   strays far outside them, the player's fighter is on the screen and not
//   covered by board pieces; the player wins and the board comes back whole;
// - a quick-time fight on a crowded middle-game position: both fighters are
//   seen unobstructed, and every board piece stands again after the fight.
//
// A sample holds the game's time and reads four frames: as drawn, with the
// board pieces hidden (the fighters alone), with the fighters hidden too
// (the empty board), and the board pieces without the fighters. What the
// fighters draw is where the second and third differ; a fighter is covered
// where a board piece draws over it too and the frame as drawn is nearer to
// the piece's pixel than to the fighter's.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chess/battle/chess_battle_piece.h"
#include "core/console/cvar_table.h"
#include "entity/animated_entity.h"
#include "entity/entity_container.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "menu_driving.h"
#include "platform/random.h"
#include "render/model/anim_names.h"
#include "support/chess_colours.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

using vk2::test::ChessColourClass;
using vk2::test::ReadChessColourTable;

constexpr int kWidth = 800, kHeight = 600;

FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }
std::map<std::string, uint32_t> g_table;

using Box = ScreenBox;

Box BoxOf(ai::BaseEntity* e) { return FighterScreenBox(e, kWidth, kHeight); }

std::string ClassOf(uint32_t pixel) { return ChessColourClass(pixel, g_table, 0.25f); }

// The two fighters: index 0 the player's (the side given by its skin).
struct Fighter {
    ai::BaseEntity* entity = nullptr;
    std::string colour;  // "white_piece" or "black_piece"
};

// One sample of the fight's view (see the file's head).
struct Sample {
    int stage = 0, wait = 0;
    Fighter fighters[2];
    Box boxes[2];
    std::vector<uint32_t> drawn, alone, empty, pieces;
    // Results: own-coloured pixels of each fighter alone, the share of them
    // covered as drawn, fighter-coloured pixels drawn far from both boxes.
    int own[2] = {0, 0};
    double covered[2] = {0, 0};
    int stray = 0;
    // Board pieces drawn over a fighter's box and nearer to the camera.
    int inTheWay = 0;

    void Hide(bool pieces, bool fighters)
    {
        LuaString(std::string("(function() C1_kept = C1_kept or {} for k, e in pairs(board.pieces) do "
                              "if C1_kept[k] == nil then C1_kept[k] = e:IsHidden() end e:SetHidden(") +
                  (pieces ? "true" : "C1_kept[k]") + ") end if not " + (pieces ? "true" : "false") +
                  " then C1_kept = nil end return true end)()");
        for (const Fighter& f : this->fighters)
            if (f.entity) f.entity->SetDrawingDisabled(fighters);
    }
    bool Grab(std::vector<uint32_t>& into)
    {
        if (++wait < 3) return false;
        if (g_capture.state.load() == 0) g_capture.state.store(1);
        if (g_capture.state.load() != 2) return false;
        into = g_capture.pixels;
        g_capture.state.store(0);
        wait = 0;
        return true;
    }
    // One tick's work; true once the sample is read and the game goes on.
    bool Step()
    {
        switch (stage) {
        case 0:
            cvars::timer_fixedvalue.SetFloat(0.0f);
            wait = 0;
            stage = 1;
            return false;
        case 1:
            if (!Grab(drawn)) return false;
            for (int i = 0; i < 2; ++i) boxes[i] = BoxOf(fighters[i].entity);
            CountInTheWay();
            Hide(true, false);
            stage = 2;
            return false;
        case 2:
            if (!Grab(alone)) return false;
            Hide(true, true);
            stage = 3;
            return false;
        case 3:
            if (!Grab(empty)) return false;
            Hide(false, true);
            stage = 4;
            return false;
        case 4:
            if (!Grab(pieces)) return false;
            Hide(false, false);
            cvars::timer_fixedvalue.SetFloat(0.05f);
            Measure();
            stage = 0;
            return true;
        }
        return false;
    }
    void CountInTheWay()
    {
        inTheWay = 0;
        const rend::Camera* camera = rend::GetActiveCamera();
        ai::EntityContainer* c = ai::GetEntityContainer();
        if (!camera || !c) return;
        std::istringstream ids(LuaString("(function() local t = {} for _, e in pairs(board.pieces) do "
                                         "if not e:IsHidden() then t[#t + 1] = e:GetId() end end "
                                         "return table.concat(t, ' ') end)()"));
        for (int id = 0; ids >> id;) {
            ai::BaseEntity* e = c->GetEntity(id);
            if (!e) continue;
            const Box b = BoxOf(e);
            for (int i = 0; i < 2; ++i) {
                const Box& f = boxes[i];
                if (b.Empty() || f.Empty() || b.x1 < f.x0 || b.x0 > f.x1 || b.y1 < f.y0 || b.y0 > f.y1) continue;
                if ((e->GetPos() - camera->position).Length() <
                    (fighters[i].entity->GetPos() - camera->position).Length())
                    ++inTheWay;
            }
        }
    }
    void Measure()
    {
        for (int i = 0; i < 2; ++i) own[i] = 0, covered[i] = 0;
        stray = 0;
        int coveredCount[2] = {0, 0};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t at = size_t(y) * kWidth + size_t(x);
                if (MaxChannelDifference(alone[at], empty[at]) < 30) continue;
                const std::string cls = ClassOf(alone[at]);
                bool near = false;
                for (int i = 0; i < 2; ++i) {
                    if (boxes[i].Empty() || !boxes[i].Has(x, y, 8)) continue;
                    near = true;
                    if (!boxes[i].Has(x, y) || cls != fighters[i].colour) continue;
                    ++own[i];
                    // A board piece drawn here too, and the frame as drawn
                    // nearer to the piece's pixel than to the fighter's.
                    if (MaxChannelDifference(pieces[at], empty[at]) >= 30 &&
                        MaxChannelDifference(drawn[at], pieces[at]) < MaxChannelDifference(drawn[at], alone[at]))
                        ++coveredCount[i];
                }
                if (!near && (cls == fighters[0].colour || cls == fighters[1].colour)) ++stray;
            }
        for (int i = 0; i < 2; ++i) covered[i] = own[i] ? double(coveredCount[i]) / double(own[i]) : 1.0;
    }
};

// Whether a fighter's box lies on the screen.
bool OnScreen(const Box& b) { return !b.Empty() && b.x0 > 0 && b.y0 > 0 && b.x1 < kWidth - 1 && b.y1 < kHeight - 1; }

std::string Colour(ai::BaseEntity* e)
{
    const char* skin = e ? e->GetSkinName() : nullptr;
    return skin && std::string(skin) == "white" ? "white_piece" : "black_piece";
}

// Worst values over the samples of a fight.
struct Worst {
    int samples = 0, leastOwn[2] = {1 << 30, 1 << 30}, mostStray = 0, mostInTheWay = 0;
    double mostCovered[2] = {0, 0};
    void Add(const Sample& s)
    {
        ++samples;
        for (int i = 0; i < 2; ++i) {
            leastOwn[i] = std::min(leastOwn[i], s.own[i]);
            mostCovered[i] = std::max(mostCovered[i], s.covered[i]);
        }
        mostStray = std::max(mostStray, s.stray);
        mostInTheWay = std::max(mostInTheWay, s.inTheWay);
        Reportf("SAMPLE own %d %d covered %.3f %.3f stray %d in the way %d", s.own[0], s.own[1], s.covered[0],
                s.covered[1], s.stray, s.inTheWay);
    }
    void Report(const char* tag) const
    {
        Reportf("%s samples %d own %d %d covered %.3f %.3f stray %d", tag, samples, leastOwn[0], leastOwn[1],
                mostCovered[0], mostCovered[1], mostStray);
        Reportf("%s in the way %d", tag, mostInTheWay);
    }
};

int HiddenBoardPieces()
{
    return std::atoi(LuaString("(function() local n = 0 for _, e in pairs(board.pieces) do "
                               "if e:IsHidden() then n = n + 1 end end return n end)()")
                         .c_str());
}

// A board move by the mouse: the from square clicked, then the to square.
struct MouseMove {
    std::string move;
    int tick = 0;
    // True once both clicks are sent.
    bool Step()
    {
        const int click = tick / 6, part = tick % 6;
        ++tick;
        if (click > 1) return true;
        const char* sq = move.c_str() + click * 2;
        int x = 0, y = 0;
        if (!SquareOnScreen(sq[1] - '0', sq[0] - 'a' + 1, kWidth, kHeight, x, y)) return false;
        if (part == 0) PushMotion(x, y);
        if (part == 2) PushMouseButton(x, y, SDL_BUTTON_LEFT, true);
        if (part == 4) PushMouseButton(x, y, SDL_BUTTON_LEFT, false);
        return false;
    }
};

// --- The free battle.

struct BattleRun {
    int phase = 0, frames = 0, moveIndex = 0, fightTicks = 0;
    FrameWait wait;
    MouseMove mouse;
    Sample sample;
    bool sampling = false, upHeld = false, shiftHeld = false;
    int offScreen = 0;
    Worst worst;
};
BattleRun* g_battle = nullptr;
const char* const kBattleMoves[4] = {"e2e4", "e7e5", "d2d4", "e5d4"};

void FinishRun(const std::string& line)
{
    Report(line);
    plat::PushCloseRequest(GetMainWindow()->Native());
}

void OnBattleTick()
{
    BattleRun& d = *g_battle;
    if (d.phase == 99) return;
    if (++d.frames > 9000) {
        d.phase = 99;
        return FinishRun("FAIL stuck in phase " + std::to_string(d.phase));
    }
    switch (d.phase) {
    case 0:  // the title menu
        if (Shown() != "Title" || !rend::GetActiveCamera()) return;
        cvars::timer_fixedstep.SetInt(1);
        cvars::timer_fixedvalue.SetFloat(0.05f);
        d.phase = 1;
        return;
    case 1:  // Enter on New game
        if (!d.wait.KeyPress(13, 12)) return;
        Reportf("MENU %s", Shown().c_str());
        d.phase = 2;
        return;
    case 2:  // a second player here; down to the captures, a free battle; down to Start
        if (!d.wait.Keys({39, 40, 40, 40, 40, 39, 40}, 4, 6)) return;
        Reportf("CHOSEN %s %s", LuaString("UiMenu.Value('NewGame', 'Opponent')").c_str(),
                LuaString("UiMenu.Value('NewGame', 'Fights')").c_str());
        d.phase = 3;
        return;
    case 3:
        if (!d.wait.KeyPress(13, 4)) return;
        plat::SeedRandom(7);
        d.phase = 4;
        return;
    case 4:  // the board settled, the side to move may act
        if (LuaString("Mission.HumanMayAct and Mission:HumanMayAct() and #board.slides == 0") != "true") return;
        if (!d.wait.After(10)) return;
        d.mouse = MouseMove{kBattleMoves[d.moveIndex]};
        d.phase = 5;
        return;
    case 5:
        if (!d.mouse.Step()) return;
        d.phase = 6;
        return;
    case 6:  // the move made (the last one starts the fight)
        if (d.moveIndex == 3) {
            if (LuaString("Mission.fight ~= nil and Mission.fight.battle == true") != "true" ||
                cvars::cam_mode.GetInt() != 6)
                return;
            ai::ChessBattlePiece* player = ai::GetControlledBattlePiece(0);
            for (int i = 0; i < ai::BattlePieceCount(); ++i) {
                ai::ChessBattlePiece* p = ai::BattlePieceAt(i);
                d.sample.fighters[p == player ? 0 : 1] = {p, Colour(p)};
            }
            Reportf("FIGHT player %s", d.sample.fighters[0].colour.c_str());
            d.phase = 7;
            return;
        }
        if (LuaString("#Mission.moves") != std::to_string(d.moveIndex + 1)) return;
        ++d.moveIndex;
        d.phase = 4;
        return;
    case 7: {  // the fight, by the arrows and Space
        if (LuaString("Mission.fight == nil") == "true") {
            if (d.upHeld) plat::PushKeyEvent(GetMainWindow()->Native(), 38, false);
            if (d.shiftHeld) plat::PushKeyEvent(GetMainWindow()->Native(), 16, false);
            d.worst.Report("BATTLE");
            Reportf("OFFSCREEN %d", d.offScreen);
            d.phase = 8;
            d.frames = 0;
            return;
        }
        if (d.sampling) {
            if (d.sample.Step()) d.sampling = false, d.worst.Add(d.sample);
            return;
        }
        ai::BaseEntity* player = d.sample.fighters[0].entity;
        ai::BaseEntity* enemy = d.sample.fighters[1].entity;
        ai::EntityContainer* c = ai::GetEntityContainer();
        if (!c || !c->GetEntity(player->GetHandle()) || !c->GetEntity(enemy->GetHandle())) return;
        if (!OnScreen(BoxOf(player))) ++d.offScreen;
        const bool alive = !(ai::ChessBattlePiece::Cast(player)->IsDead() ||
                             ai::ChessBattlePiece::Cast(enemy)->IsDead());
        // A sample at the fight's first step, then every 25 (a quick win
        // still shows the fight twice).
        if (alive && (++d.fightTicks == 1 || d.fightTicks % 25 == 5)) {
            if (d.upHeld) plat::PushKeyEvent(GetMainWindow()->Native(), 38, false), d.upHeld = false;
            if (d.shiftHeld) plat::PushKeyEvent(GetMainWindow()->Native(), 16, false), d.shiftHeld = false;
            d.sampling = true;
            return;
        }
        // As a player plays it: Shift blocks while the enemy swings; else
        // the up arrow walks toward it and Space strikes once it is near.
        Vec3 to = enemy->GetPos() - player->GetPos();
        to.y = 0;
        auto* foe = ClassCast<ai::AnimatedEntity>(enemy, ai::AnimatedEntity::s_classInfo);
        const std::string swing = foe ? rend::GetActivityName(foe->GetCurrentActivity()) : "";
        const bool block = swing.find("ATTACK") != std::string::npos;
        if (block != d.shiftHeld) {
            plat::PushKeyEvent(GetMainWindow()->Native(), 16, block);
            d.shiftHeld = block;
        }
        const bool far = !block && to.Length() > 5.0f;
        if (far != d.upHeld) {
            plat::PushKeyEvent(GetMainWindow()->Native(), 38, far);
            d.upHeld = far;
        }
        if (!block && to.Length() < 6.5f && d.fightTicks % 3 == 0) Key(32);
        return;
    }
    case 8:  // the board back
        if (LuaString("#board.slides == 0") != "true" || !d.wait.After(20)) return;
        Reportf("AFTER cam %d hidden %d d4 %s", cvars::cam_mode.GetInt(), HiddenBoardPieces(),
                LuaString("Mission.pos:PieceAt('d4')").c_str());
        Reportf("FIXED %s", cvars::cam_charFixedPos.GetString());
        d.phase = 99;
        return FinishRun("DONE");
    default: return;
    }
}

class ChessFightView : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(kWidth, kHeight);
    }
    std::string OutPath() const { return (root / "fight.txt").string(); }
    static std::string Field(const std::string& text, const std::string& tag)
    {
        const size_t at = text.find(tag);
        if (at == std::string::npos) return "";
        return text.substr(at, text.find('\n', at) - at);
    }
};

TEST_F(ChessFightView, AFreeBattleFromNewGameIsSeenAndWonByTheHelpKeys)
{
    const std::string out = OutPath();
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"",
                        [out] {
                            g_out = std::fopen(out.c_str(), "w");
                            g_table = ReadChessColourTable();
                            g_battle = new BattleRun();
                            ListenToTicks(OnBattleTick);
                            GetShellObservers().framePresented = OnPresented;
                        },
                        600);
    const std::string text = ReadFile(out);
    ASSERT_EQ(r.exitCode, 0) << text << OutputTail(r);
    ASSERT_NE(text.find("DONE"), std::string::npos) << text;
    EXPECT_NE(text.find("MENU NewGame"), std::string::npos) << text;
    EXPECT_NE(text.find("CHOSEN human battle"), std::string::npos) << text;
    // Black's pawn takes, and the player who made the capture steers it.
    EXPECT_NE(text.find("FIGHT player black_piece"), std::string::npos) << text;
    int samples = 0, own[2] = {0, 0}, stray = -1, offScreen = -1;
    double covered[2] = {1, 1};
    ASSERT_EQ(std::sscanf(Field(text, "BATTLE ").c_str(), "BATTLE samples %d own %d %d covered %lf %lf stray %d",
                          &samples, &own[0], &own[1], &covered[0], &covered[1], &stray),
              6)
        << text;
    ASSERT_EQ(std::sscanf(Field(text, "OFFSCREEN ").c_str(), "OFFSCREEN %d", &offScreen), 1) << text;
    EXPECT_GE(samples, 2) << text;
    // Both fighters drawn in their boxes, nothing of theirs drawn far away.
    EXPECT_GT(own[0], 150) << text;
    EXPECT_GT(own[1], 150) << text;
    EXPECT_LT(stray, 40) << text;
    // The player's fighter stays on the screen and in view.
    EXPECT_EQ(offScreen, 0) << text;
    EXPECT_LT(covered[0], 0.1) << text;
    EXPECT_NE(text.find("BATTLE in the way 0"), std::string::npos) << text;
    // The player won: black's pawn stands on d4, the board is back whole.
    EXPECT_NE(text.find("AFTER cam 8 hidden 0 d4 p"), std::string::npos) << text;
    // The battle's camera placement was the fight's own.
    EXPECT_NE(text.find("FIXED 0 15 20"), std::string::npos) << text;
    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("the capturer wins: e5d4 stands"), std::string::npos) << text;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

// --- The quick-time fight on a crowded board.

struct QteRun {
    int phase = 0, frames = 0;
    FrameWait wait;
    MouseMove mouse{"c4d5"};
    Sample sample;
    Worst worst;
};
QteRun* g_qte = nullptr;
// A middle game: white's pawn takes on d5 among both sides' pieces.
const char* const kCrowdedFen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

void OnQteTick()
{
    QteRun& d = *g_qte;
    if (d.phase == 99) return;
    if (++d.frames > 9000) {
        d.phase = 99;
        return FinishRun("FAIL stuck in phase " + std::to_string(d.phase));
    }
    switch (d.phase) {
    case 0:
        if (LuaString("Mission and Mission.HumanMayAct and Mission:HumanMayAct()") != "true" ||
            !rend::GetActiveCamera())
            return;
        cvars::timer_fixedstep.SetInt(1);
        cvars::timer_fixedvalue.SetFloat(0.05f);
        LuaString(std::string("(function() Mission:NewGame('") + kCrowdedFen + "') return true end)()");
        d.phase = 1;
        return;
    case 1:
        if (LuaString("Mission:HumanMayAct() and #board.slides == 0") != "true" || !d.wait.After(10)) return;
        d.phase = 2;
        return;
    case 2:
        if (d.mouse.Step()) d.phase = 3;
        return;
    case 3: {  // the arena, its camera settled
        if (LuaString("Mission.fight ~= nil") != "true" || cvars::cam_mode.GetInt() != 9) return;
        if (!d.wait.After(30)) return;
        ai::EntityContainer* c = ai::GetEntityContainer();
        for (int i = 0; i < 2; ++i) {
            ai::BaseEntity* e = c ? c->GetEntityByName(i == 0 ? "QteFighterA" : "QteFighterB") : nullptr;
            d.sample.fighters[i] = {e, Colour(e)};
        }
        d.phase = 4;
        return;
    }
    case 4:
        if (!d.sample.Step()) return;
        d.worst.Add(d.sample);
        if (d.worst.samples < 2) {
            d.phase = 5;
            return;
        }
        d.worst.Report("QTE");
        d.phase = 6;
        return;
    case 5:
        if (d.wait.After(25)) d.phase = 4;
        return;
    case 6:  // nobody answers: the fight plays out by itself
        if (LuaString("Mission.fight == nil and #board.slides == 0") != "true" || !d.wait.After(20)) return;
        Reportf("AFTER cam %d hidden %d", cvars::cam_mode.GetInt(), HiddenBoardPieces());
        d.phase = 99;
        return FinishRun("DONE");
    default: return;
    }
}

TEST_F(ChessFightView, AQuickTimeFightOnACrowdedBoardIsSeenUnobstructed)
{
    const std::string out = OutPath();
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
                        [out] {
                            g_out = std::fopen(out.c_str(), "w");
                            g_table = ReadChessColourTable();
                            g_qte = new QteRun();
                            ListenToTicks(OnQteTick);
                            GetShellObservers().framePresented = OnPresented;
                        },
                        600);
    const std::string text = ReadFile(out);
    ASSERT_EQ(r.exitCode, 0) << text << OutputTail(r);
    ASSERT_NE(text.find("DONE"), std::string::npos) << text;
    int samples = 0, own[2] = {0, 0}, stray = -1;
    double covered[2] = {1, 1};
    ASSERT_EQ(std::sscanf(Field(text, "QTE ").c_str(), "QTE samples %d own %d %d covered %lf %lf stray %d",
                          &samples, &own[0], &own[1], &covered[0], &covered[1], &stray),
              6)
        << text;
    EXPECT_GT(own[0], 400) << text;
    EXPECT_GT(own[1], 400) << text;
    EXPECT_LT(covered[0], 0.1) << text;
    EXPECT_LT(covered[1], 0.1) << text;
    EXPECT_NE(text.find("QTE in the way 0"), std::string::npos) << text;
    EXPECT_NE(text.find("AFTER cam 8 hidden 0"), std::string::npos) << text;
}

}  // namespace
}  // namespace vk2::game_test
