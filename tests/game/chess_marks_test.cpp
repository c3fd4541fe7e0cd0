// The board's marks in the running game: the chosen piece's legal targets
// (none for a pinned piece, the castling squares only when castling is
// legal) and the last move's two squares.
#include <gtest/gtest.h>

#include <sstream>

#include "game/game_run.h"

namespace vk2::game_test {
namespace {

class ChessMarks : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
    }
};

struct MarkCase {
    const char* fen;  // empty: the start position
    int row, col;     // the square chosen (rank, file, 1..8)
    const char* targets;
};

TEST_F(ChessMarks, TheChosenPieceMarksItsLegalTargets)
{
    const MarkCase cases[] = {
        {"", 1, 7, "f3 h3"},                                               // the knight on g1
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", 2, 5, ""},                    // pinned: not even chosen
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1, 5, "c1 d1 d2 e2 f1 f2 g1"},  // both castlings
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", 1, 5, "c1 d1 f2"},  // the rook holds f1, d2, e2: no short castling
    };
    // The cases run from a script file of the test's, one after another.
    std::ostringstream lua;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const MarkCase& c = cases[i];
        lua << "Mission:NewGame(" << (*c.fen ? std::string("[[") + c.fen + "]]" : "nil") << ")\n"
            << "Mission:Select(" << c.row << ", " << c.col << ")\nMission:Action()\n"
            << "do local t = {} for _, s in ipairs(Mission.targetSquares) do t[#t + 1] = s end table.sort(t)\n"
            << "ScriptPrint('MARKS " << i << " ' .. table.concat(t, ' ')) end\n";
    }
    // Then a move of the human's: the computer answers and its move is marked.
    lua << "Mission:NewGame(nil)\nChess_EnterLocalPlayerMove(ChessMissionPlayers.human, 'e2e4')\n";
    WriteFile(root / "data" / "marks_test.lua", lua.str());
    const std::string last =
        "local e = Mission.marks.last ScriptPrint([[LAST ]] .. table.getn(Mission.moves) .. [[ ]] .. "
        "tostring(e[1] ~= nil and e[2] ~= nil))";
    const std::string commands =
        kOpenChessLevel + "; wait 100; scriptRun 'ExecScriptFile([[marks_test.lua]])'; wait 300; scriptRun '" + last + "'; quit";
    const ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\" -concmd \"" + commands + "\"");
    ASSERT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::string log = ReadFile(UserFolder() / "game.log");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string line = "MARKS " + std::to_string(i) + " " + cases[i].targets + "\r\n";
        EXPECT_NE(log.find(line), std::string::npos) << "case " << i << " wants '" << cases[i].targets << "':\n" << log;
    }
    EXPECT_NE(log.find("LAST 2 true"), std::string::npos) << log;
    EXPECT_EQ(log.find("[ERROR]"), std::string::npos) << log;
}

}  // namespace
}  // namespace vk2::game_test
