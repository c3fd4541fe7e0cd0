// Whole games of chess in the running application on the bundled data
// (SDL off-screen, software GL, 640 x 480): the test plays white as a user
// would, moving the mouse to the projected centre of a square and clicking,
// choosing its moves with an engine of its own at a fixed depth, against the
// weakest computer. After every ply the engine's position must be the one
// the test replays itself, and every piece entity must stand on its square;
// the game must end with the result the test derives on its own. Seen from
// straight above at the start and after the last move, every square's
// centre shows the colour class of what stands there, and the result text
// leaves ink in its rectangle. Through a whole game at the bundled settings
// every frame draws the sun's shadow map: valid shadow data and casters.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "chessengine/chess_engine.h"
#include "chessengine/chess_player.h"
#include "chessengine/chess_position.h"
#include "app/input/impulse_manager.h"
#include "core/console/cvar_table.h"
#include "core/math/matrix44.h"
#include "game/main_window.h"
#include "game/shell_hooks.h"
#include "core/kernel/message_bus.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "platform/window/window_base.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/device/render_device.h"
#include "script/script_server.h"
#include "render/queue/render_queue.h"
#include "world/scene.h"
#include "world/scene_pass_callback.h"
#include "support/chess_colours.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

using vk2::test::ChessColourClass;
using vk2::test::ChessColourDistance;
using vk2::test::ReadChessColourTable;

constexpr int kWidth = 640, kHeight = 480;
constexpr int kMaxPlies = 300;
constexpr int kSearchDepth = 3;
constexpr int kVkN = 78;
constexpr int kVkCloseBracket = 221;

// The frames the run reads back.
FrameCapture g_capture{kWidth, kHeight};
void OnPresented(const char* kind) { g_capture.OnPresented(kind); }

// A piece's top, seen from above, lies in its own shade: down to 0.3 of its colour.
constexpr float kTopViewMinScale = 0.3f;

// The engine of the test: one think at a fixed depth, no book.
class Chooser : public ChessPlayer {
public:
    Chooser() : ChessPlayer(kChessPlayerAi) {}
    bool IsMoveReady() override { return done.load(); }
    ChessMove GetNextMove() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return best;
    }
    void GetMoveList(ChessMoveList&, ChessMoveList&, ChessMoveList&) override {}
    const char* GetMoveText() override { return nullptr; }
    int32_t GetMoveKind() override { return 1; }
    void OnEngineLine(ChessMoveLine line) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (line.count > 0) best = line.moves[0];
    }
    void OnEngineSearchEnd(ChessEngine&, const ChessThinkParams&) override { done.store(true); }

    std::mutex lock;
    ChessMove best = kNoMove;
    std::atomic<bool> done{false};
};

// One game of the run: a start position (empty: the bundled start), white's
// moves (empty: the test's engine chooses), and the result it must end with
// ("" when the case stops after its moves).
struct GameCase {
    std::string fen;
    std::vector<std::string> white;
    std::string result;
    // When set: the mission's own position is replaced by this one once the
    // game stands, so that it parts from the engine's at the next move.
    std::string corrupt = "";
};

// The child's state: the cases still to play, the replayed position and the
// step of the user's input.
struct Driver {
    std::vector<GameCase> cases;
    size_t current = 0;
    bool pictures = false;  // the top view at the start and after the first case's end
    int restarts = 0;  // extra new games after the cases (entity count check)
    ChessEngine* engine = nullptr;
    Chooser chooser;
    ChessThinkParams params{120.0f, kSearchDepth};
    ChessPosition replay;
    std::map<std::string, int> seen;
    int halfmoves = 0;
    bool answered = false;  // the question before abandoning a game answered
    bool abandoned = false;  // the restarts' first game left through the question
    int plies = 0;
    int whiteMoves = 0;
    std::string lastEngineFen;
    std::string pendingMove;
    enum Step { kWaitBoard, kNewGame, kWaitGame, kPlay, kThinking, kInput, kAwaitWhite, kSettle, kAfterEnd, kRestarts, kPicture, kDone } step = kWaitBoard;
    // The picture in progress: its frame count, whether it is the end's,
    // and the step after it.
    int pictureFrame = 0;
    bool pictureAtEnd = false;
    Step afterPicture = kDone;
    int shots = 0;
    FrameCapture withText, withoutText;
    int inputStep = 0;
    int waitFrames = 0;
    int entitiesAtStart = -1;
    bool failed = false;
    bool watchShadows = false;  // counts the frames that draw the shadow map
};
Driver* g_driver = nullptr;

// The shadow-map pass of every frame, seen through the scene's own callback
// (the render job calls it): frames, and frames that drew no shadow map nor
// kept the one drawn before.
std::atomic<int> g_shadowFrames{0};
std::atomic<int> g_shadowMisses{0};
bool g_shadowWatch = false;

bool WatchShadowPass(int pass, int instance, int unused, bool begin, int records, void* context)
{
    const bool drawn = rend::Scene::PassCallback(pass, instance, unused, begin, records, context);
    if (begin) {
        ++g_shadowFrames;
        if (!(drawn || rend::Scene::ShadowMapKept()) || records == 0) ++g_shadowMisses;
    }
    return drawn;
}

// Once the board stands: the scene's callback of the shadow-map pass goes
// through the counter (same context, so a job reading the hook meanwhile
// calls one or the other with it).
void WatchShadows()
{
    if (g_shadowWatch || !g_driver->watchShadows || !rend::GetSceneState().renderReady) return;
    g_shadowWatch = true;
    rend::SetPassCallback(rend::Scene::kPassShadowMap, WatchShadowPass, &rend::GetSceneState());
}

void Fail(const std::string& why)
{
    Reportf("FAIL %s", why.c_str());
    g_driver->failed = true;
    g_driver->step = Driver::kDone;
    if (GetMainWindow()) plat::PushCloseRequest(GetMainWindow()->Native());
}

// The repetition key of the replayed position: placement, side, castling,
// and the en-passant square only while a capture there is legal.
std::string RepetitionKey(Driver& d)
{
    const std::string fen = WriteFen(d.replay);
    std::istringstream in(fen);
    std::string placement, side, castling, ep;
    in >> placement >> side >> castling >> ep;
    if (ep != "-") {
        bool capture = false;
        d.engine->SetPositionFen(fen.c_str());
        const int dir = side == "w" ? -1 : 1;
        for (int df : {-1, 1}) {
            const char file = char(ep[0] + df);
            if (file < 'a' || file > 'h') continue;
            std::string move = std::string(1, file) + char(ep[1] + dir) + ep;
            ChessMoveQuery q;
            if (d.engine->QueryMove(ChessEngine::MoveFromText(move.c_str()), q) && q.moveLegal) capture = true;
        }
        if (!capture) ep = "-";
    }
    return placement + " " + side + " " + castling + " " + ep;
}

// The result the test derives for the replayed position, "" while it goes on.
std::string DerivedResult(Driver& d)
{
    const std::string fen = WriteFen(d.replay);
    d.engine->SetPositionFen(fen.c_str());
    ChessMoveQuery q;
    d.engine->QueryMove(ChessEngine::MoveFromText("a1a2"), q);
    if (!q.anyLegal) {
        if (!q.inCheck) return "Stalemate: draw";
        return d.replay.side == 0 ? "Checkmate: black wins" : "Checkmate: white wins";
    }
    if (d.seen[RepetitionKey(d)] >= 3) return "Draw by repetition";
    if (d.halfmoves >= 100) return "Draw by the fifty-move rule";
    return "";
}

// Plays a move on the replay, counting the quiet half-moves.
bool Replay(Driver& d, const std::string& move)
{
    int from = 0, to = 0, promo = 0;
    if (!ParseMoveSquares(move.c_str(), &from, &to, &promo)) return false;
    const int piece = d.replay.board[from];
    const bool quiet = !(PieceType(piece) == kPawn && piece != kEmptySquare) && d.replay.board[to] == kEmptySquare;
    if (!d.replay.ApplyMoveText(move.c_str())) return false;
    d.halfmoves = quiet ? d.halfmoves + 1 : 0;
    ++d.seen[RepetitionKey(d)];
    return true;
}

// The move that leads from the replayed position to the engine's: tried
// over every pair of squares (and promotion letter), legality by the test's engine.
std::string FindMoveTo(Driver& d, const std::string& engineFen)
{
    d.engine->SetPositionFen(WriteFen(d.replay));
    for (int from = 0; from < 128; ++from) {
        if (from & 0x88) continue;
        const int piece = d.replay.board[from];
        if (piece == kEmptySquare || !IsPiece(piece) || PieceColor(piece) != d.replay.side) continue;
        for (int to = 0; to < 128; ++to) {
            if (to & 0x88) continue;
            for (const char* promo : {"", "q", "r", "b", "n"}) {
                char text[8];
                std::snprintf(text, sizeof text, "%c%c%c%c%s", 'a' + (from >> 4), '1' + (from & 7), 'a' + (to >> 4),
                              '1' + (to & 7), promo);
                ChessPosition next = d.replay;
                if (!next.ApplyMoveText(text) || FenHead(WriteFen(next)) != FenHead(engineFen)) continue;
                ChessMoveQuery q;
                if (d.engine->QueryMove(ChessEngine::MoveFromText(text), q) && q.moveLegal) return text;
            }
        }
    }
    return "";
}

// Every piece of the replayed position has its entity on its square, and
// no other piece entity is on the board.
std::string CheckEntities(const std::string& fen)
{
    const std::string script =
        "(function() local want = assert(ChessRules.FromFen('" + fen + "'))\n"
        "local kinds = { p = 'pawn', n = 'knight', b = 'bishop', r = 'rook', q = 'queen', k = 'king' }\n"
        "local count = 0\n"
        "for _ in pairs(board.pieces) do count = count + 1 end\n"
        "local expected = 0\n"
        "for row = 1, 8 do for col = 1, 8 do\n"
        "  local name = ChessRules.SquareName(row, col)\n"
        "  local letter = want:PieceAt(name)\n"
        "  if letter then\n"
        "    expected = expected + 1\n"
        "    local e = board.pieces[name]\n"
        "    if not e then return 'no entity on ' .. name end\n"
        "    local side = letter == string.upper(letter) and 'white' or 'black'\n"
        "    local def = 'chess_' .. side .. '_' .. kinds[string.lower(letter)]\n"
        "    if e:GetDefName() ~= def then return name .. ' holds ' .. tostring(e:GetDefName()) end\n"
        "    local p = e:GetPos()\n"
        "    if math.abs(p.x - (18 - 4 * row)) > 0.01 or math.abs(p.z - (-18 + 4 * col)) > 0.01 or math.abs(p.y) > 0.01 then\n"
        "      return name .. ' entity stands at ' .. p.x .. ' ' .. p.y .. ' ' .. p.z end\n"
        "  end\n"
        "end end\n"
        "if count ~= expected then return count .. ' piece entities for ' .. expected .. ' pieces' end\n"
        "return 'ok' end)()";
    return LuaString(script);
}

void StartCase(Driver& d)
{
    const GameCase& c = d.cases[d.current];
    const std::string fen = c.fen.empty() ? "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" : c.fen;
    d.replay.ReadFen(fen.c_str());
    std::istringstream in(fen);
    std::string field;
    for (int i = 0; i < 5 && in >> field; ++i) d.halfmoves = i == 4 ? std::atoi(field.c_str()) : 0;
    d.seen.clear();
    ++d.seen[RepetitionKey(d)];
    d.plies = 0;
    d.whiteMoves = 0;
    // The next game's position, then "N" as the user presses it.
    g_scriptServer.ExecString(("game.nextFen = " + std::string(c.fen.empty() ? "nil" : "'" + c.fen + "'")).c_str(),
                              "chess_play_test");
    plat::PushKeyEvent(GetMainWindow()->Native(), kVkN, true);
    d.step = Driver::kNewGame;
    d.waitFrames = 0;
    d.answered = false;
}

void NextCase(Driver& d)
{
    ++d.current;
    if (d.current < d.cases.size()) {
        StartCase(d);
    } else if (d.restarts > 0) {
        d.step = Driver::kRestarts;
        d.waitFrames = 0;
    } else {
        if (d.watchShadows)
            Reportf("SHADOWS %d frames %d without, g_drawShadows %d", g_shadowFrames.load(), g_shadowMisses.load(),
                    cvars::g_drawShadows.GetInt());
        Reportf("DONE");
        d.step = Driver::kDone;
        plat::PushCloseRequest(GetMainWindow()->Native());
    }
}

void AfterPly(Driver& d, const std::string& engineFen)
{
    ++d.plies;
    if (FenHead(WriteFen(d.replay)) != FenHead(engineFen))
        return Fail("ply " + std::to_string(d.plies) + ": engine " + engineFen + ", replay " + WriteFen(d.replay));
    d.step = Driver::kSettle;
}

// Each square's centre in the top view against the replayed position:
// "" when all 64 show their class, else the first that does not.
std::string CheckSquareClasses(Driver& d)
{
    const auto table = ReadChessColourTable();
    if (table.size() != 4) return "the colour table has " + std::to_string(table.size()) + " classes";
    for (int row = 1; row <= 8; ++row)
        for (int column = 1; column <= 8; ++column) {
            int x = 0, y = 0;
            if (!SquareOnScreen(row, column, kWidth, kHeight, x, y) || x < 0 || x >= kWidth || y < 0 || y >= kHeight)
                return "square " + std::to_string(row) + "," + std::to_string(column) + " off the screen";
            const int piece = d.replay.board[((column - 1) << 4) | (row - 1)];
            const std::string want = piece != kEmptySquare && IsPiece(piece)
                                         ? (PieceColor(piece) == 0 ? "white_piece" : "black_piece")
                                         : ((row + column) % 2 == 0 ? "dark_square" : "light_square");
            const uint32_t pixel = g_capture.At(x, y);
            const std::string got = ChessColourClass(pixel, table, kTopViewMinScale);
            if (got != want) {
                char text[160];
                std::snprintf(text, sizeof text, "%c%d at %d,%d shows %06x (%s), not %s", 'a' + column - 1, row, x, y,
                              pixel, got.c_str(), want.c_str());
                return text;
            }
        }
    return "";
}

// The result text's rectangle (the mission's, on its 1024 x 768 screen) in
// window pixels; the pixels that change when the text is not drawn must lie
// in it, and there must be some.
std::string CheckTextInk(const FrameCapture& withText, const FrameCapture& without)
{
    float r[4] = {};
    const char* fields[4] = {"x", "y", "z", "w"};
    for (int i = 0; i < 4; ++i) r[i] = std::strtof(LuaString(std::string("Mission.textRect.") + fields[i]).c_str(), nullptr);
    const float sx = float(kWidth) / 1024.0f, sy = float(kHeight) / 768.0f;
    const int x0 = int(r[0] * sx) - 2, y0 = int(r[1] * sy) - 2, x1 = int(r[2] * sx) + 2, y1 = int(r[3] * sy) + 2;
    // Ink: a bright pixel (the text is white) that is not there without it.
    auto bright = [](uint32_t p) { return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0; };
    int ink = 0;
    for (int y = std::max(y0, 0); y <= y1 && y < kHeight; ++y)
        for (int x = std::max(x0, 0); x <= x1 && x < kWidth; ++x)
            if (bright(withText.At(x, y)) && !bright(without.At(x, y))) ++ink;
    if (ink < 50)
        return "the text leaves " + std::to_string(ink) + " pixels of ink in its rectangle " + std::to_string(x0) + "," +
               std::to_string(y0) + "-" + std::to_string(x1) + "," + std::to_string(y1);
    return "";
}

void StartCase(Driver& d);

void BeginPicture(Driver& d, bool atEnd, Driver::Step then)
{
    d.pictureFrame = 0;
    d.pictureAtEnd = atEnd;
    d.afterPicture = then;
    d.step = Driver::kPicture;
}

// The top view, a frame read back and checked, then the default view
// again. At the end two more frames: one without the mission's text, and
// one with a font that the run asks for only now, in the middle of play,
// whose glyph pages are made while a frame's render may hold the device.
void PictureFrame(Driver& d)
{
    const int f = d.pictureFrame++;
    if (f < 10) return;  // the board camera settles
    // A taken piece still falling or dissolving on its square, or a piece
    // still on its way, is not the position yet: wait for the board.
    if (f == 10 && LuaString("#(board.falls or {}) + #board.slides") != "0") {
        d.pictureFrame = 10;
        return;
    }
    if (f == 10) {
        if (!d.pictureAtEnd) {
            // White's default view: rank 1 below rank 8, file a left of file h.
            int a1x = 0, a1y = 0, a8x = 0, a8y = 0, h1x = 0, h1y = 0;
            if (!SquareOnScreen(1, 1, kWidth, kHeight, a1x, a1y) || !SquareOnScreen(8, 1, kWidth, kHeight, a8x, a8y) ||
                !SquareOnScreen(1, 8, kWidth, kHeight, h1x, h1y))
                return Fail("a corner square is behind the camera");
            Reportf("VIEW %s %s", a1y > a8y ? "rank1-below" : "rank1-above", a1x < h1x ? "a-left" : "a-right");
        }
        // The picture checks squares and pieces: a capture's passing burst
        // goes first, and the end screen over the board.
        LuaString("RemoveAllUnattachedEffects()");
        LuaString("ChessHud and (function() ChessHud.endShown = true UiMenu.Hide() end)()");
        LuaString("RuleConsole('camShowTop')");
        return;
    }
    // A capture is asked for every 10 frames, once the one before is read
    // and the hidden end screen has slid out.
    if (f % 10 == 5 && g_capture.state.load() == 0 && NoMenuClosing()) g_capture.state.store(1);
    if (g_capture.state.load() != 2) {
        if (f > 400) Fail("no frame was read back");
        return;
    }
    const int shot = d.shots++;
    if (shot == 0) {
        const std::string classes = CheckSquareClasses(d);
        if (!classes.empty()) return Fail(std::string(d.pictureAtEnd ? "end" : "start") + " picture: " + classes);
        Reportf("PICTURE %s", d.pictureAtEnd ? "end" : "start");
    }
    if (d.pictureAtEnd && shot < 3) {
        if (shot == 0) {
            d.withText.pixels = g_capture.pixels;
            g_scriptServer.ExecString("Mission.shownFont = Mission.font; Mission.font = -1", "chess_play_test");
        } else if (shot == 1) {
            d.withoutText.pixels = g_capture.pixels;
            const std::string ink = CheckTextInk(d.withText, d.withoutText);
            if (!ink.empty()) return Fail(ink);
            Reportf("TEXT %s", LuaString("Mission.shownText").c_str());
            g_scriptServer.ExecString(
                "Mission.font = SystemGetGlobalObject('FontManager'):ObtainFontHandleByPatternName('Default', 20, true)",
                "chess_play_test");
        } else {
            const std::string ink = CheckTextInk(g_capture, d.withoutText);
            if (!ink.empty()) return Fail("a font made during play: " + ink);
            Reportf("LATE FONT %s", LuaString("Mission.font ~= Mission.shownFont").c_str());
        }
        // The next capture comes from frames recorded after the change.
        d.pictureFrame = 11 + 10 * (shot + 1);
        g_capture.state.store(0);
        return;
    }
    g_capture.state.store(0);
    d.shots = 0;
    LuaString("RuleConsole('camShowBase')");
    d.step = d.afterPicture;
    if (d.step == Driver::kNewGame) StartCase(d);
}

void OnFrame(const char* kind)
{
    Driver& d = *g_driver;
    if (std::strcmp(kind, "frame") != 0 || d.step == Driver::kDone) return;
    const std::string engineFen = LuaString("Chess_GetChessEngineFen()");
    switch (d.step) {
    case Driver::kWaitBoard:
        if (LuaString("Mission and Mission.pos ~= nil") != "true" || !rend::GetActiveCamera()) return;
        // These games play captures plainly; the fought captures have tests of their own.
        g_scriptServer.ExecString("Mission.captureMode = 'none'", "chess_play_test");
        d.entitiesAtStart = std::atoi(LuaString("SystemGetGlobalObject('EntityContainer'):GetNumEntities()").c_str());
        WatchShadows();
        d.engine = new ChessEngine();
        d.engine->Init();
        if (d.pictures) {
            d.replay.ReadFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
            return BeginPicture(d, false, Driver::kNewGame);
        }
        StartCase(d);
        return;
    case Driver::kNewGame:
        // The key goes up; the new game stands once the engine has its position.
        plat::PushKeyEvent(GetMainWindow()->Native(), kVkN, false);
        d.step = Driver::kWaitGame;
        return;
    case Driver::kWaitGame:
        // A game in progress asks before it is abandoned: down to Yes, Enter.
        if (!d.answered && LuaString("UiMenu.Shown()") == "AbandonAsk") {
            for (int vk : {40, 13}) {
                plat::PushKeyEvent(GetMainWindow()->Native(), vk, true);
                plat::PushKeyEvent(GetMainWindow()->Native(), vk, false);
            }
            d.answered = true;
            return;
        }
        if (FenHead(engineFen) != FenHead(WriteFen(d.replay)) || LuaString("#board.slides") != "0") {
            if (++d.waitFrames > 200)
                Fail("the new game did not start: engine " + engineFen + ", mission " + LuaString("Mission.pos:Fen()") +
                     ", control mode " + std::to_string(GetControlMode()));
            return;
        }
        d.lastEngineFen = engineFen;
        d.step = Driver::kSettle;
        if (!d.cases[d.current].corrupt.empty())
            g_scriptServer.ExecString(("Mission.pos = ChessRules.FromFen('" + d.cases[d.current].corrupt + "')").c_str(),
                                      "chess_play_test");
        return;
    case Driver::kSettle: {
        // A newer ply (the computer answered while the pieces still slid)
        // is taken first; the pieces are checked once they stand.
        if (engineFen != d.lastEngineFen) {
            d.step = Driver::kPlay;
            return OnFrame(kind);
        }
        // The pieces have reached their squares: check them, then the end.
        if (LuaString("#board.slides") != "0") return;
        const std::string entities = CheckEntities(WriteFen(d.replay));
        if (entities != "ok") return Fail("ply " + std::to_string(d.plies) + ": " + entities);
        const GameCase& c = d.cases[d.current];
        const std::string derived = DerivedResult(d);
        const std::string shown = LuaString("Mission.result");
        if (!derived.empty() || shown != "nil") {
            if (shown != derived) return Fail("the mission says " + shown + ", the test " + derived);
            if (c.result != "*" && c.result != derived) return Fail("case " + std::to_string(d.current) + " ended with " + derived);
            Reportf("RESULT %zu %s after %d plies", d.current, derived.c_str(), d.plies);
            // After the end, clicks on the board do nothing.
            d.step = Driver::kAfterEnd;
            d.inputStep = 0;
            if (d.pictures && d.current == 0) BeginPicture(d, true, Driver::kAfterEnd);
            return;
        }
        if (!c.white.empty() && d.whiteMoves == int(c.white.size()) && d.replay.side == 0) {
            if (!c.result.empty()) return Fail("case " + std::to_string(d.current) + " did not end");
            Reportf("RESULT %zu - after %d plies", d.current, d.plies);
            return NextCase(d);
        }
        if (d.plies >= kMaxPlies) return Fail("no end within " + std::to_string(kMaxPlies) + " plies");
        d.step = Driver::kPlay;
        return;
    }
    case Driver::kPlay:
        if (engineFen != d.lastEngineFen) {
            // The computer has moved: which move, and is it legal.
            const std::string move = FindMoveTo(d, engineFen);
            if (move.empty()) return Fail("no legal move leads to " + engineFen);
            Replay(d, move);
            d.lastEngineFen = engineFen;
            return AfterPly(d, engineFen);
        }
        if (d.replay.side != 0 || LuaString("Mission:HumanMayAct()") != "true") return;
        if (!d.cases[d.current].white.empty()) {
            d.pendingMove = d.cases[d.current].white[size_t(d.whiteMoves)];
            d.step = Driver::kInput;
            d.inputStep = 0;
            return;
        }
        d.engine->SetPositionFen(WriteFen(d.replay));
        d.chooser.done = false;
        d.chooser.best = kNoMove;
        d.engine->owner = &d.chooser;
        d.engine->thinkParams = &d.params;
        d.engine->StartThink();
        d.step = Driver::kThinking;
        return;
    case Driver::kThinking:
        d.engine->Update();
        if (!d.chooser.done.load()) return;
        d.pendingMove = ChessEngine::MoveToText(d.chooser.GetNextMove());
        // The board promotes to a queen.
        if (d.pendingMove.size() == 5) d.pendingMove[4] = 'q';
        d.step = Driver::kInput;
        d.inputStep = 0;
        return;
    case Driver::kInput: {
        // Pointer to the from-square, click; pointer to the to-square, click.
        const std::string& m = d.pendingMove;
        const bool second = d.inputStep >= 3;
        const int column = m[second ? 2 : 0] - 'a' + 1, row = m[second ? 3 : 1] - '0';
        int x = 0, y = 0;
        if (!SquareOnScreen(row, column, kWidth, kHeight, x, y)) return Fail("square of " + m + " not on the screen");
        switch (d.inputStep % 3) {
        case 0: PushMotion(x, y); break;
        case 1: PushMouseButton(x, y, SDL_BUTTON_LEFT, true); break;
        case 2: PushMouseButton(x, y, SDL_BUTTON_LEFT, false); break;
        }
        if (++d.inputStep < 6) return;
        // The move has been entered: it reaches the engine within a frame or two.
        Replay(d, m);
        ++d.whiteMoves;
        ++d.plies;
        d.waitFrames = 0;
        d.step = Driver::kAwaitWhite;
        return;
    }
    case Driver::kAwaitWhite:
        if (FenHead(engineFen) == FenHead(WriteFen(d.replay))) {
            d.lastEngineFen = engineFen;
            d.step = Driver::kSettle;
        } else if (engineFen != d.lastEngineFen) {
            // The computer has already answered: its move must start from
            // the position after white's.
            const std::string move = FindMoveTo(d, engineFen);
            if (move.empty())
                return Fail("ply " + std::to_string(d.plies) + ": white's " + d.pendingMove + " gave " + engineFen);
            Replay(d, move);
            d.lastEngineFen = engineFen;
            AfterPly(d, engineFen);
        } else if (LuaString("UiMenu.Shown()") == "Promotion") {
            // A pawn on the last rank asks what it becomes: Enter takes the
            // first answer, a queen.
            if (d.waitFrames++ % 10 == 0) {
                plat::PushKeyEvent(GetMainWindow()->Native(), 13, true);
                plat::PushKeyEvent(GetMainWindow()->Native(), 13, false);
            }
        } else if (++d.waitFrames > 300) {
            Fail("white's " + d.pendingMove + " was not taken");
        }
        return;
    case Driver::kAfterEnd: {
        // The white king and the square beside it, then a corner square and
        // off the board: nothing moves.
        int king = 0;
        for (int sq = 0; sq < 128; ++sq)
            if (!(sq & 0x88) && d.replay.board[sq] == kWhiteKing) king = sq;
        const int row = (king & 7) + 1, column = (king >> 4) + 1;
        const int clicks[4][2] = {{row, column}, {row < 8 ? row + 1 : row - 1, column}, {8, 8}, {0, 0}};
        if (d.inputStep < 12) {
            const int* square = clicks[d.inputStep / 3];
            int x = 2, y = 2;
            if (square[0] > 0 && !SquareOnScreen(square[0], square[1], kWidth, kHeight, x, y)) return Fail("square off the screen");
            switch (d.inputStep % 3) {
            case 0: PushMotion(x, y); break;
            case 1: PushMouseButton(x, y, SDL_BUTTON_LEFT, true); break;
            case 2: PushMouseButton(x, y, SDL_BUTTON_LEFT, false); break;
            }
            ++d.inputStep;
            return;
        }
        if (++d.inputStep < 20) return;
        if (engineFen != d.lastEngineFen) return Fail("a click after the end moved: " + engineFen);
        return NextCase(d);
    }
    case Driver::kRestarts:
        // The game played is in progress: N asks first, and Yes leaves it.
        if (!d.abandoned) {
            auto press = [](int vk) {
                plat::PushKeyEvent(GetMainWindow()->Native(), vk, true);
                plat::PushKeyEvent(GetMainWindow()->Native(), vk, false);
            };
            const std::string shown = LuaString("UiMenu.Shown()");
            if (shown == "AbandonAsk") {
                press(40);
                press(13);
            } else if (LuaString("GameMenu.InProgress()") == "true") {
                if (d.waitFrames++ % 20 == 0) press(kVkN);
                if (d.waitFrames > 400) Fail("N never asked before abandoning the game");
            } else if (shown == "nil") {
                d.abandoned = true;
                d.waitFrames = 0;
            }
            return;
        }
        // New games one after another, each from a position with black to
        // move (one the opening book does not hold) against the strongest
        // computer ("]" three times), so that every new game breaks into a
        // think; then the entity count and the players.
        if (d.waitFrames == 0) {
            for (int i = 0; i < 3; ++i) {
                plat::PushKeyEvent(GetMainWindow()->Native(), kVkCloseBracket, true);
                plat::PushKeyEvent(GetMainWindow()->Native(), kVkCloseBracket, false);
            }
            g_scriptServer.ExecString(
                "game.nextFen = 'rnbqkbnr/pppppppp/8/8/7P/8/PPPPPPP1/RNBQKBNR b KQkq h3 0 1'", "chess_play_test");
        }
        if (d.waitFrames % 2 == 0 && d.waitFrames < d.restarts * 4)
            plat::PushKeyEvent(GetMainWindow()->Native(), kVkN, d.waitFrames % 4 == 0);
        // Each bound press takes a frame of its own: the three "]" and the
        // first N have all acted by the eighth frame.
        if (d.waitFrames == 7 && (LuaString("Mission.playedDifficulty") != "3" ||
                                  LuaString("Chess_GetPlayerLeftTimeThink(ChessMissionPlayers.computer) > 0") != "true"))
            return Fail("the strongest computer is not thinking in the new game");
        if (++d.waitFrames < d.restarts * 4 + 20) return;
        Reportf("ENTITIES %d %s", d.entitiesAtStart,
                LuaString("SystemGetGlobalObject('EntityContainer'):GetNumEntities()").c_str());
        Reportf("PLAYER %s", LuaString("Chess_CreateChessPlayer('local')").c_str());
        Reportf("DONE");
        d.step = Driver::kDone;
        plat::PushCloseRequest(GetMainWindow()->Native());
        return;
    case Driver::kPicture:
        return PictureFrame(d);
    case Driver::kDone:
        return;
    }
}

class ChessPlay : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(640, 480);
        outPath = (root / "play.txt").string();
    }
    // Plays the cases in one run; the lines the run reported.
    std::vector<std::string> Play(const std::vector<GameCase>& cases, int restarts = 0, int timeoutSeconds = 600,
                                  bool pictures = false, bool watchShadows = false)
    {
        const std::string out = outPath;
        ChildResult r = Run(
            "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
            [&]() {
                g_out = std::fopen(out.c_str(), "w");
                g_driver = new Driver();
                g_driver->cases = cases;
                g_driver->restarts = restarts;
                g_driver->pictures = pictures;
                g_driver->watchShadows = watchShadows;
                GetShellObservers().framePresented = OnPresented;
                // The driver runs on the main thread with the game: on each
                // tick of the main loop, before the application's frame.
                ListenToTicks([] { OnFrame("frame"); });
            },
            timeoutSeconds);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        const std::vector<std::string> lines = Lines(ReadFile(outPath));
        gameLog = ReadFile(UserFolder() / "game.log");
        std::istringstream log(gameLog);
        for (std::string line; std::getline(log, line);) {
            EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
            EXPECT_EQ(line.find("[FATAL]"), std::string::npos) << line;
        }
        return lines;
    }
    std::string outPath;
    std::string gameLog;
};

TEST_F(ChessPlay, AWholeGameAgainstTheWeakestComputer)
{
    // Any end will do, as long as it is the one the test derives.
    // Pictures at the start and after the last move.
    const std::vector<std::string> lines = Play({GameCase{"", {}, "*"}}, 0, 900, true, true);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("FAIL", 0), std::string::npos) << line;
    EXPECT_EQ(lines.back(), "DONE");
    auto has = [&](const std::string& prefix) {
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    };
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    EXPECT_TRUE(has("VIEW rank1-below a-left")) << all;
    EXPECT_TRUE(has("PICTURE start")) << all;
    EXPECT_TRUE(has("PICTURE end")) << all;
    EXPECT_TRUE(has("TEXT ")) << all;
    EXPECT_TRUE(has("LATE FONT true")) << all;
    // The text shown is the result.
    std::string result, text;
    for (const std::string& line : lines) {
        if (line.rfind("RESULT 0 ", 0) == 0) result = line.substr(9, line.find(" after ") - 9);
        if (line.rfind("TEXT ", 0) == 0) text = line.substr(5);
    }
    EXPECT_FALSE(result.empty()) << all;
    EXPECT_EQ(text.rfind(result, 0), 0u) << all;
    // Every board frame drew the sun's shadow map, at the shipped setting
    // (which the device's features choose: 1 on llvmpipe).
    int frames = -1, without = -1, mode = -1;
    for (const std::string& line : lines)
        if (line.rfind("SHADOWS ", 0) == 0)
            std::sscanf(line.c_str(), "SHADOWS %d frames %d without, g_drawShadows %d", &frames, &without, &mode);
    EXPECT_GT(frames, 100) << all;
    EXPECT_EQ(without, 0) << all;
    EXPECT_GE(mode, 1) << all;
}

TEST_F(ChessPlay, SpecialMovesAndEndsFromFixturePositions)
{
    const std::vector<GameCase> cases = {
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", {"e1g1"}, ""},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", {"e1c1"}, ""},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"e5d6"}, ""},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", {"b7b8"}, ""},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}, "Checkmate: white wins"},
        {"k7/8/8/1Q6/8/8/8/7K w - - 0 1", {"b5b6"}, "Stalemate: draw"},
        {"7k/8/8/8/8/8/8/R6K w - - 99 80", {"a1a2"}, "Draw by the fifty-move rule"},
        // The mission's position parts from the engine's (a rook too few):
        // it is logged and the board follows the engine.
        {"", {"e2e4"}, "", "1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk - 0 1"},
    };
    const std::vector<std::string> lines = Play(cases);
    std::vector<std::string> expected;
    for (size_t i = 0; i < cases.size(); ++i)
        expected.push_back("RESULT " + std::to_string(i) + " " + (cases[i].result.empty() ? "-" : cases[i].result) +
                           " after " + (cases[i].result.empty() ? "2" : "1") + " plies");
    expected.push_back("DONE");
    EXPECT_EQ(lines, expected);
    EXPECT_NE(gameLog.find("Chess: the position parted from the engine's after e2e4"), std::string::npos) << gameLog;
}

TEST_F(ChessPlay, FiftyNewGamesKeepThePlayersAndTheEntities)
{
    const std::vector<std::string> lines = Play({GameCase{"", {"e2e4"}, ""}}, 50);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "RESULT 0 - after 2 plies");
    int start = 0, end = 0;
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "ENTITIES %d %d", &start, &end), 2) << lines[1];
    EXPECT_EQ(start, end);
    EXPECT_EQ(lines[2], "PLAYER 3");
    EXPECT_EQ(lines[3], "DONE");
}

}  // namespace
}  // namespace vk2::game_test
