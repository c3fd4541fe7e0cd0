// The game scripts' rules module (data/scripts/chess/rules.lua), run in the
// engine's Lua state and checked against the chess engine's own generator and
// position.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chessengine/chess_board.h"
#include "chessengine/chess_engine.h"
#include "chessengine/chess_perft.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first three FEN fields: placement, side to move, castling rights.
std::string Head(const std::string& fen)
{
    std::istringstream in(fen);
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

class ChessRulesScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        const std::string text = ReadText(std::string(VK2_FIXTURES_DIR) + "/../../data/scripts/chess/rules.lua");
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(g_scriptServer.ExecString(text.c_str(), "scripts/chess/rules.lua")) << g_scriptServer.GetLastError();
    }
    // The value of a Lua expression as text.
    std::string Eval(const std::string& expression)
    {
        EXPECT_TRUE(Run("__out = tostring((" + expression + "))")) << g_scriptServer.GetLastError();
        const char* out = "";
        g_scriptServer.Globals().GetString("__out", out);
        return out;
    }
};

TEST_F(ChessRulesScript, PerftToDepthThreeMatchesTheEngine)
{
    std::ifstream in(std::string(VK2_FIXTURES_DIR) + "/chess/perft.epd");
    ASSERT_TRUE(in.good());
    ChessBoard board;
    std::string line;
    int positions = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::string fen = line.substr(0, line.find(';'));
        ASSERT_TRUE(board.SetFen(fen.c_str())) << fen;
        ASSERT_TRUE(Run("__pos = assert(ChessRules.FromFen('" + fen + "'))")) << g_scriptServer.GetLastError();
        for (int depth = 1; depth <= 3; ++depth) {
            const std::string lua = Eval("ChessRules.Perft(__pos, " + std::to_string(depth) + ")");
            EXPECT_EQ(lua, std::to_string(Perft(board, depth))) << fen << " depth " << depth;
        }
        // Where the file gives the count, it agrees too.
        std::istringstream ops(line.substr(line.find(';')));
        std::string tok;
        while (std::getline(ops, tok, ';')) {
            int depth = 0;
            unsigned long long nodes = 0;
            if (std::sscanf(tok.c_str(), " D%d %llu", &depth, &nodes) == 2 && depth <= 3) {
                EXPECT_EQ(Eval("ChessRules.Perft(__pos, " + std::to_string(depth) + ")"), std::to_string(nodes)) << fen;
            }
        }
        // The walk leaves the position as it found it.
        EXPECT_EQ(Head(Eval("__pos:Fen()")), Head(fen + " 0 1")) << fen;
        ++positions;
    }
    EXPECT_EQ(positions, 21);
}

struct EndCase {
    const char* fen;
    const char* moves;   // played in order, blank-separated
    const char* status;  // Status() after them: "nil" while the game goes on
    bool inCheck;
};

const EndCase kEndCases[] = {
    // Checkmate: the quickest one; a mate on the hundredth quiet half-move is a mate.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "f2f3 e7e5 g2g4 d8h4", "checkmate", true},
    {"7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8", "checkmate", true},
    // A check that can be answered.
    {"7k/8/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "nil", true},
    // Stalemate by the queen's move; the same king boxed in with a flight square left.
    {"k7/8/8/1Q6/8/8/8/7K w - - 0 1", "b5b6", "stalemate", false},
    {"k7/8/8/1Q6/8/8/8/7K w - - 0 1", "b5b4", "nil", false},
    // Threefold repetition: the knights out and back twice; once back is twice only.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3 g8f6 f3g1 f6g8", "nil", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "repetition", false},
    // A king's move that loses the castling rights makes the same placement a new position.
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1 e8f8 f1e1 f8e8 e1f1 e8f8 f1e1 f8e8", "nil", false},
    // The fifty-move rule: halfmove clock 99 and one quiet move; a pawn move or a capture resets it.
    {"7k/8/8/8/8/8/P7/R6K w - - 99 80", "a1b1", "fifty", false},
    {"7k/8/8/8/8/8/P7/R6K w - - 99 80", "a2a3", "nil", false},
    {"7k/8/8/8/8/8/p7/R6K w - - 99 80", "a1a2", "nil", false},
};

TEST_F(ChessRulesScript, EndsOfTheGame)
{
    for (const EndCase& c : kEndCases) {
        std::string script = std::string("__pos = assert(ChessRules.FromFen('") + c.fen + "'))\n"
                             "for m in string.gmatch('" + c.moves + "', '%S+') do assert(__pos:Play(m)) end";
        ASSERT_TRUE(Run(script)) << c.fen << " " << c.moves << ": " << g_scriptServer.GetLastError();
        EXPECT_EQ(Eval("__pos:Status()"), c.status) << c.fen << " " << c.moves;
        EXPECT_EQ(Eval("__pos:InCheck()"), c.inCheck ? "true" : "false") << c.fen << " " << c.moves;
    }
}

TEST_F(ChessRulesScript, MovesReportWhatTheyDidOnTheBoard)
{
    struct PlayCase {
        const char* fen;
        const char* move;
        const char* report;  // text from to piece captured captureSquare rookFrom rookTo promotion
    };
    const PlayCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1 e1 g1 K nil nil h1 f1 nil"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8c8 e8 c8 k nil nil a8 d8 nil"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6 e5 d6 P p d5 nil nil nil"},
        {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8", "e7d8q e7 d8 P r d8 nil nil Q"},
        {"4k3/8/8/8/8/8/4p3/2K5 b - - 0 1", "e2e1N", "e2e1n e2 e1 p nil nil nil nil n"},
    };
    for (const PlayCase& c : cases) {
        std::string script = std::string("local pos = assert(ChessRules.FromFen('") + c.fen + "'))\n"
                             "local i = assert(pos:Play('" + c.move + "'))\n"
                             "local t = {}\n"
                             "for _, k in ipairs({'text','from','to','piece','captured','captureSquare',"
                             "'rookFrom','rookTo','promotion'}) do t[#t + 1] = tostring(i[k]) end\n"
                             "__report = table.concat(t, ' ')";
        ASSERT_TRUE(Run(script)) << c.fen << ": " << g_scriptServer.GetLastError();
        const char* report = "";
        g_scriptServer.Globals().GetString("__report", report);
        EXPECT_STREQ(report, c.report) << c.fen << " " << c.move;
    }
    // An illegal move is refused and leaves the position.
    EXPECT_EQ(Eval("select(2, ChessRules.Start():Play('e2e5'))"), "illegal move 'e2e5'");
    EXPECT_EQ(Eval("(function() local p = ChessRules.Start() p:Play('e1e2') return p:Fen() end)()"),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(Eval("table.concat(ChessRules.Start():MovesFrom('g1'), ' ')"), "g1f3 g1h3");
}

TEST_F(ChessRulesScript, RefusesBrokenFen)
{
    const char* bad[] = {
        "",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",              // seven ranks
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // nine squares
        "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // a bad letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",     // a bad side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1",     // a bad castling letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",    // no pawn passed e3
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1",     // a bad counter
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",       // no black king
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                               // a pawn on the last rank
        "4k2R/8/8/8/8/8/8/4K3 w - - 0 1",                               // the side not to move in check
    };
    for (const char* fen : bad)
        EXPECT_NE(Eval(std::string("select(2, ChessRules.FromFen('") + fen + "'))"), "nil") << fen;
    // The side to move may stand in check.
    EXPECT_EQ(Eval("select(2, ChessRules.FromFen('4k3/8/8/8/8/8/8/4K2r w - - 0 1'))"), "nil");
    EXPECT_EQ(Eval("select(2, ChessRules.FromFen(nil))"), "not a text");
    // Castling rights whose rook has gone are dropped, as the engine does.
    EXPECT_EQ(Eval("ChessRules.FromFen('4k3/8/8/8/8/8/8/4K2R w KQ - 0 1'):Fen()"), "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    // Counters of any length come back as the digits they were read from.
    const std::string huge = "4k3/8/8/8/8/8/8/4K3 w - - 100000000000000000000 1000000000000000";
    EXPECT_EQ(Eval("ChessRules.FromFen('" + huge + "'):Copy():Fen()"), huge);
}

TEST_F(ChessRulesScript, LongRandomGamesFollowTheEngine)
{
    test::LogCapture log;
    ChessEngine engine;
    ASSERT_TRUE(engine.Init());
    std::mt19937 random(20261227);
    int plies = 0;
    for (int game = 0; game < 4; ++game) {
        const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
        engine.SetPositionFen(start);
        ASSERT_TRUE(Run(std::string("__pos = ChessRules.FromFen('") + start + "')"));
        for (int ply = 0; ply < 400; ++ply) {
            ASSERT_TRUE(Run("__moves = __pos:LegalMoves() __status = tostring(__pos:Status())"));
            ScriptDict moves;
            ASSERT_TRUE(g_scriptServer.Globals().GetDict(moves, "__moves"));
            const int count = moves.GetLength();
            // Check and the existence of a legal move agree with the engine's generator.
            ChessMoveQuery q;
            ASSERT_TRUE(engine.QueryMove(ChessEngine::MoveFromText("a1a2"), q));
            EXPECT_EQ(q.anyLegal, count > 0) << engine.GetFen();
            EXPECT_EQ(q.inCheck, Eval("__pos:InCheck()") == "true") << engine.GetFen();
            if (Eval("__status") != "nil") break;
            std::vector<std::string> texts;
            for (int i = 0; i < count; ++i) {
                const char* text = "";
                moves.GetStringAt(i, text);
                texts.push_back(text);
                // Every move the rules allow, the engine allows.
                ASSERT_TRUE(engine.QueryMove(ChessEngine::MoveFromText(text), q));
                EXPECT_TRUE(q.moveLegal) << engine.GetFen() << " " << text;
            }
            const std::string move = texts[std::uniform_int_distribution<size_t>(0, texts.size() - 1)(random)];
            ASSERT_TRUE(Run("assert(__pos:Play('" + move + "'))")) << g_scriptServer.GetLastError();
            engine.ApplyMoveChecked(move.c_str());
            ASSERT_EQ(Head(Eval("__pos:Fen()")), Head(engine.GetFen())) << "after " << move;
            ++plies;
        }
    }
    EXPECT_GT(plies, 400);
}

}  // namespace
}  // namespace vk2
