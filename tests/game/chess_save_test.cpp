// A game of chess saved mid-game and loaded again in the running
// application on the bundled data (SDL off-screen, software GL): the save
// and load messages go over the bus as the game's own commands post them.
// After the load the mission's position, the engine's and the side to move
// are the saved ones, every piece entity stands on its square with no
// stray piece left, the players and the computer's strength are the saved
// ones, and the game goes on: the computer answers and a further move of
// white is taken. A save whose chess state names an illegal move is refused
// by the mission, and the load fails with the reason.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/kernel/message_bus.h"
#include "core/text/murmur_hash.h"
#include "entity/save_game.h"
#include "game/game_app.h"
#include "game/main_window.h"
#include "game_run.h"
#include "platform/window/window.h"
#include "script/script_server.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

// "ok", or what is wrong with the piece entities of the mission's position:
// each piece has its entity of the right def on its square, and no other
// piece entity is alive.
const char* kCheckPieces = R"((function()
    local kinds = { p = 'pawn', n = 'knight', b = 'bishop', r = 'rook', q = 'queen', k = 'king' }
    local pos = Mission.pos
    local pieces = 0
    for row = 1, 8 do for col = 1, 8 do
        local name = ChessRules.SquareName(row, col)
        local letter = pos:PieceAt(name)
        if letter then
            pieces = pieces + 1
            local e = board.pieces[name]
            if not e then return 'no entity on ' .. name end
            local side = letter == string.upper(letter) and 'white' or 'black'
            if e:GetDefName() ~= 'chess_' .. side .. '_' .. kinds[string.lower(letter)] then
                return name .. ' holds ' .. tostring(e:GetDefName()) end
            local p = e:GetPos()
            if math.abs(p.x - (18 - 4 * row)) > 0.01 or math.abs(p.z - (-18 + 4 * col)) > 0.01 then
                return name .. ' entity stands at ' .. p.x .. ' ' .. p.z end
        end
    end end
    local alive = 0
    local container = SystemGetGlobalObject('EntityContainer')
    for i = 1, board.names do
        if container:FindEntityByName('Piece_' .. i) then alive = alive + 1 end
    end
    -- A taken piece still falling is one more for a moment.
    alive = alive - #(board.falls or {})
    if alive ~= pieces then return alive .. ' piece entities for ' .. pieces .. ' pieces' end
    return 'ok'
end)())";

// The UI table's save and load hooks, wrapped so that the test learns what
// was saved and what stood right after the load.
const char* kWrapHooks = R"(
local save, load = UI.SaveRuntime, UI.LoadRuntime
local function State()
    return Mission.pos:Fen() .. '|' .. Mission.pos:Side() .. '|' .. #Mission.moves .. '|' ..
           Chess_GetSessionPlayerType(0, 0) .. ' ' .. Chess_GetSessionPlayerType(0, 1) .. '|' ..
           Mission.playedDifficulty .. ' ' .. Mission.difficulty
end
function UI:SaveRuntime() save(self); __saved = State() end
function UI:LoadRuntime()
    load(self)
    __loaded = State()
    __loadedEngine = Chess_GetChessEngineFen() .. '|' .. Chess_GetCurrentPlayerColor(0)
end
)";

struct Driver {
    enum Step { kWaitBoard, kFirstMove, kFirstAnswer, kSecondMove, kSaved, kPlayOn, kLoaded, kGoesOn, kWhiteAfterLoad, kRefused, kDone };
    Step step = kWaitBoard;
    int frames = 0;
    bool entered = false;  // white's move of this step has gone in
    std::string saved;
    std::string savePath;  // the save file of the messages without a name
};
Driver* g_driver = nullptr;

void Finish(const std::string& line)
{
    Report(line);
    g_driver->step = Driver::kDone;
    plat::PushCloseRequest(GetMainWindow()->Native());
}

bool WhiteMayMove()
{
    return LuaString("Mission:HumanMayAct()") == "true";
}

void Post(int32_t id)
{
    GetMessageBus()->Post(BusMessage{id, 0, 0});
}

void OnTick()
{
    Driver& d = *g_driver;
    if (d.step == Driver::kDone) return;
    if (++d.frames > 3000)
        return Finish("FAIL stuck at step " + std::to_string(int(d.step)) + ": mission " +
                      LuaString("Mission and Mission.pos and Mission.pos:Fen()") + ", moves " +
                      LuaString("Mission and Mission.moves and #Mission.moves") + ", white may move " +
                      LuaString("Mission and Mission.pos and Mission:HumanMayAct()"));
    switch (d.step) {
    case Driver::kWaitBoard:
        if (LuaString("Mission and Mission.pos ~= nil and UI ~= nil") != "true" || !WhiteMayMove()) return;
        g_scriptServer.ExecString(kWrapHooks, "chess_save_test");
        // A new game against the third strength (as N starts one), whose
        // thinking (up to 3 s) is long enough for the save to find black on
        // turn; the strength of the next game is saved too.
        LuaString("Mission:ChangeDifficulty(2)");
        LuaString("demo:Menu()");
        LuaString("Mission:ChangeDifficulty(1)");
        d.step = Driver::kFirstMove;
        return;
    case Driver::kFirstMove:
        if (!WhiteMayMove()) return;
        LuaString("Chess_EnterLocalPlayerMove(ChessMissionPlayers.human, 'e2e4')");
        d.step = Driver::kFirstAnswer;
        return;
    case Driver::kFirstAnswer:
        if (LuaString("#Mission.moves") != "2" || !WhiteMayMove()) return;
        // White's second move, and the save at once: the computer is on
        // turn (or has just answered; the hooks tell which was saved).
        LuaString("Chess_EnterLocalPlayerMove(ChessMissionPlayers.human, 'g1f3')");
        d.step = Driver::kSecondMove;
        return;
    case Driver::kSecondMove:
        if (LuaString("#Mission.moves") != "3") return;
        Post(kMsgSaveGame);
        d.step = Driver::kSaved;
        return;
    case Driver::kSaved:
        if (LuaString("__saved") == "nil") return;
        if (LuaString("#board.slides") != "0") return;
        d.saved = LuaString("__saved");
        Report("SAVED " + d.saved);
        Report("PIECES AT SAVE " + LuaString(kCheckPieces));
        d.step = Driver::kPlayOn;
        return;
    case Driver::kPlayOn:
        // The game goes on past the save before the load: a move of each
        // side and the other strength.
        if (!d.entered && LuaString("#Mission.moves") == "4" && WhiteMayMove()) {
            LuaString("Chess_EnterLocalPlayerMove(ChessMissionPlayers.human, Mission.pos:LegalMoves()[1])");
            LuaString("Mission:ChangeDifficulty(-1)");
            d.entered = true;
            return;
        }
        if (LuaString("#Mission.moves") != "6" || !WhiteMayMove()) return;
        Report("BEFORE LOAD " + LuaString("Mission.pos:Fen()"));
        Post(kMsgLoadGame);
        d.step = Driver::kLoaded;
        return;
    case Driver::kLoaded:
        if (LuaString("__loaded") == "nil") return;
        Report("LOADED " + LuaString("__loaded"));
        Report("ENGINE " + LuaString("__loadedEngine"));
        d.step = Driver::kGoesOn;
        d.frames = 0;
        return;
    case Driver::kGoesOn:
        // The removed entities of the old world have been deleted by now.
        if (d.frames < 10 || !WhiteMayMove()) return;
        Report("PIECES AFTER LOAD " + LuaString(kCheckPieces));
        Report("MOVES AFTER LOAD " + LuaString("#Mission.moves"));
        LuaString("Chess_EnterLocalPlayerMove(ChessMissionPlayers.human, Mission.pos:LegalMoves()[1])");
        d.step = Driver::kWhiteAfterLoad;
        return;
    case Driver::kWhiteAfterLoad: {
        const std::string moves = LuaString("#Mission.moves");
        if (LuaString("#board.slides") != "0" || LuaString("ChessRules.SamePosition(Mission.pos:Fen(), Chess_GetChessEngineFen())") != "true")
            return;
        if (std::atoi(moves.c_str()) < 5) return;
        Report("MOVES LATER " + moves);
        Report("PIECES LATER " + LuaString(kCheckPieces));
        // The first move in the mission's state becomes an illegal one; the
        // image's checksum is made again, so the load reaches the mission.
        std::string bytes = ReadFile(d.savePath);
        const std::string first("\x04\0\0\0e2e4", 8);
        const size_t at = bytes.find(first);
        if (at == std::string::npos || bytes.size() < ai::SaveGame::kHeaderSize) return Finish("FAIL no e2e4 in the save");
        bytes[at + 7] = '5';
        const uint32_t sum = MurmurHash2(ai::SaveGame::kBuildNumber, bytes.data() + ai::SaveGame::kHeaderSize,
                                         bytes.size() - ai::SaveGame::kHeaderSize);
        bytes.replace(20, 4, reinterpret_cast<const char*>(&sum), 4);
        WriteFile(d.savePath, bytes);
        g_scriptServer.ExecString("__loaded = nil", "chess_save_test");
        Post(kMsgLoadGame);
        d.step = Driver::kRefused;
        d.frames = 0;
        return;
    }
    case Driver::kRefused:
        // The failed load is reported; the application runs on and quits
        // when asked.
        if (d.frames < 30) return;
        Report("REFUSED " + LuaString("__loaded"));
        return Finish("DONE");
    case Driver::kDone: return;
    }
}

class ChessSave : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        // The UI's script table (data/ui, copied with the rest) carries the
        // scripts' part of a save.
        UseBundledSettings(320, 240);
    }
};

// Splits "fen|side|moves|players|strength".
std::vector<std::string> Fields(const std::string& state)
{
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t bar; (bar = state.find('|', at)) != std::string::npos; at = bar + 1) out.push_back(state.substr(at, bar - at));
    out.push_back(state.substr(at));
    return out;
}

TEST_F(ChessSave, AGameSavedMidGameGoesOnFromTheSamePositionAfterALoad)
{
    const std::string outPath = (root / "save.txt").string();
    ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_driver = new Driver();
            g_driver->savePath = (UserFolder() / "Saves" / "test.sav").string();
            ListenToTicks(OnTick);
        },
        300);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> lines = Lines(ReadFile(outPath));
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "DONE") << all;
    auto value = [&](const std::string& prefix) {
        for (const std::string& line : lines)
            if (line.rfind(prefix + " ", 0) == 0) return line.substr(prefix.size() + 1);
        return std::string();
    };
    const std::vector<std::string> saved = Fields(value("SAVED"));
    const std::vector<std::string> loaded = Fields(value("LOADED"));
    ASSERT_EQ(saved.size(), 5u) << all;
    // The save came after white's second move: three or four plies in.
    EXPECT_TRUE(saved[2] == "3" || saved[2] == "4") << all;
    EXPECT_EQ(saved[3], "local ai") << all;
    EXPECT_EQ(saved[4], "2 3") << all;
    EXPECT_EQ(value("PIECES AT SAVE"), "ok") << all;
    // The game had moved on before the load; the load brings the saved one back.
    EXPECT_NE(value("BEFORE LOAD"), saved[0]) << all;
    EXPECT_EQ(loaded, saved) << all;
    // The engine keeps no move counters: the placement, the side and the
    // castling rights.
    const std::vector<std::string> engine = Fields(value("ENGINE"));
    ASSERT_EQ(engine.size(), 2u) << all;
    EXPECT_EQ(FenHead(engine[0]), FenHead(saved[0])) << all;
    EXPECT_EQ(engine[1], saved[1]) << all;
    EXPECT_EQ(value("PIECES AFTER LOAD"), "ok") << all;
    // With black to move at the save, the computer answered after the load.
    EXPECT_EQ(value("MOVES AFTER LOAD"), "4") << all;
    EXPECT_EQ(value("PIECES LATER"), "ok") << all;
    // The damaged chess state: the mission took nothing of it.
    EXPECT_EQ(value("REFUSED"), "nil") << all;

    const std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("Chess: the saved game goes on, " + std::string(saved[1] == "0" ? "white" : "black") + " to move"),
              std::string::npos)
        << log;
    // The only errors are the refused load's: the mission's reason, then
    // the shell's.
    std::vector<std::string> errors;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find("[ERROR]") != std::string::npos) errors.push_back(line);
        EXPECT_EQ(line.find("[FATAL]"), std::string::npos) << line;
    }
    ASSERT_EQ(errors.size(), 2u) << log;
    EXPECT_NE(errors[0].find("Chess: the saved game is refused (move 1: illegal move 'e2e5')"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("is damaged or incomplete"), std::string::npos) << errors[1];
    EXPECT_NE(log.find("^1Failed to load game from '"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
