// The game panel's script (data/scripts/chess/hud.lua) over the rules
// module in the engine's Lua state: moves in standard notation, the
// positions neither side can mate in, the taken pieces and the clock text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "script/script_fixture.h"

namespace vk2 {
namespace {

std::string ReadScript(const std::string& name)
{
    std::ifstream in(std::string(VK2_FIXTURES_DIR) + "/../../data/scripts/chess/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ChessHudScript : public test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        for (const char* name : {"rules.lua", "hud.lua"}) {
            const std::string text = ReadScript(name);
            ASSERT_FALSE(text.empty()) << name;
            ASSERT_TRUE(g_scriptServer.ExecString(text.c_str(), name)) << g_scriptServer.GetLastError();
        }
    }
    std::string Eval(const std::string& expression)
    {
        EXPECT_TRUE(Run("__out = tostring((" + expression + "))")) << g_scriptServer.GetLastError();
        const char* out = "";
        g_scriptServer.Globals().GetString("__out", out);
        return out;
    }
};

TEST_F(ChessHudScript, MovesAreWrittenInStandardNotation)
{
    struct Case {
        const char* fen;
        const char* move;
        const char* san;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "e4"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", "Nf3"},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5", "exd5"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "exd6"},               // en passant
        {"4k3/8/8/8/8/8/8/RN2KN2 w - - 0 1", "b1d2", "Nbd2"},              // file tells
        {"4k3/8/8/8/8/8/8/RN2K1NR w - - 0 1", "h1h2", "Rh2"},               // only one rook reaches
        {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "a1a2", "R1a2"},                 // same file: rank tells
        {"4k3/8/8/8/8/8/8/Q1Q1K3 w - - 0 1", "a1b2", "Qab2"},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},              // both needed
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"8/4P3/8/8/8/8/8/k3K3 w - - 0 1", "e7e8q", "e8=Q"},
        {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q+"},
        {"1r5k/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", "axb8=N"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", "d8h4", "Qh4#"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
        {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "e1e2", "Kxe2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("ChessHud.Notation(ChessRules.FromFen('") + c.fen + "'), '" + c.move + "')"), c.san)
            << c.fen << " " << c.move;
}

TEST_F(ChessHudScript, OnlyPositionsNobodyCanMateInAreInsufficient)
{
    const std::pair<const char*, bool> cases[] = {
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", true},        // king against king
        {"8/8/8/4k3/8/8/8/2N1K3 w - - 0 1", true},      // and a knight
        {"8/8/8/4k3/8/8/8/2B1K3 b - - 0 1", true},      // and a bishop
        {"8/8/2b5/4k3/8/8/8/2N1K3 w - - 0 1", false},   // a minor each: a mate can still come
        {"8/8/2b5/4k3/8/8/8/3BK3 w - - 0 1", true},     // bishops on squares of one colour
        {"8/8/2b5/4k3/8/8/8/2B1K3 w - - 0 1", false},   // bishops on both colours
        {"8/8/8/4k3/8/8/8/1NN1K3 w - - 0 1", false},    // two knights
        {"8/8/8/4k3/8/8/8/1BB1K3 w - - 0 1", false},    // two bishops
        {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", false},     // a pawn
        {"8/8/8/4k3/8/8/8/3RK3 w - - 0 1", false},      // a rook
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    };
    for (const auto& [fen, insufficient] : cases)
        EXPECT_EQ(Eval(std::string("ChessHud.InsufficientMaterial(ChessRules.FromFen('") + fen + "'))"),
                  insufficient ? "true" : "false")
            << fen;
}

TEST_F(ChessHudScript, TakenPiecesAreTheMissingOnesAndAPromotionCostsAPawn)
{
    ASSERT_TRUE(Run("start = ChessHud.Counts(ChessRules.Start())"));
    // White has lost a queen, a knight and two pawns; black a knight and
    // two pawns, one of which has become a second queen.
    ASSERT_TRUE(Run("now = ChessHud.Counts(ChessRules.FromFen('r1bqkbnr/pppp2pp/8/8/8/q7/PP1PP1PP/R1B1KBNR w - - 0 9'))"));
    EXPECT_EQ(Eval("ChessHud.Taken(start, now, 0)"), "QNPP");
    EXPECT_EQ(Eval("ChessHud.Taken(start, now, 1)"), "NP");
    EXPECT_EQ(Eval("ChessHud.Taken(start, start, 0)"), "");
}

TEST_F(ChessHudScript, ClocksShowMinutesAndTenthsInTheLastSeconds)
{
    const std::pair<const char*, const char*> cases[] = {
        {"300", "5:00"}, {"299.95", "4:59"}, {"61", "1:01"}, {"10", "0:10"},
        {"9.96", "0:09.9"}, {"0.04", "0:00.0"}, {"-3", "0:00.0"}, {"5400", "90:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Eval(std::string("ChessHud.ClockText(") + seconds + ")"), text) << seconds;
}

TEST_F(ChessHudScript, TheMoveListNumbersWhiteAndBlackMoves)
{
    ASSERT_TRUE(Run("ChessHud.Reset() ChessHud.AddMove('e4', 0, 1) ChessHud.AddMove('e5', 1, 1) "
                    "ChessHud.AddMove('Nf3', 0, 2)"));
    EXPECT_EQ(Eval("table.concat(ChessHud.rows, '|')"), "1. e4 e5|2. Nf3");
    // A game from a position with black to move.
    ASSERT_TRUE(Run("ChessHud.Reset() ChessHud.AddMove('Kd7', 1, 40) ChessHud.AddMove('Kf2', 0, 41)"));
    EXPECT_EQ(Eval("table.concat(ChessHud.rows, '|')"), "40... Kd7|41. Kf2");
}

TEST_F(ChessHudScript, TheListShowsTheLatestRowsAndTheWheelScrollsBack)
{
    ASSERT_TRUE(Run("ChessHud.Reset() for n = 1, 15 do ChessHud.AddMove('a' .. n, 0, n) end"));
    auto shown = [&] { return Eval("(function() local v = ChessHud.VisibleRows() return v[1] .. '..' .. v[#v] .. ' ' .. #v end)()"); };
    EXPECT_EQ(shown(), "4. a4..15. a15 12");
    ASSERT_TRUE(Run("ChessHud.Scroll(2)"));
    EXPECT_EQ(shown(), "2. a2..13. a13 12");
    // Never past the first row, nor below the latest.
    ASSERT_TRUE(Run("ChessHud.Scroll(10)"));
    EXPECT_EQ(shown(), "1. a1..12. a12 12");
    ASSERT_TRUE(Run("ChessHud.Scroll(-40)"));
    EXPECT_EQ(shown(), "4. a4..15. a15 12");
}

}  // namespace
}  // namespace vk2
