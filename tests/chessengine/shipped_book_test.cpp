// The opening book the game ships, as the build writes it from the written
// opening lines: the engine reads it back as the same tree, answers from it
// at once and varies its first moves.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chess_test_util.h"
#include "chessengine/chess_search.h"
#include "chessengine/opening_book.h"

namespace vk2 {
namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Reads raw bytes through stream buffer iterators, so no whitespace is skipped. A file that cannot
// be opened gives an empty vector, which the size check in SetUp turns into a failure.
std::vector<uint8_t> ReadShippedBook()
{
    std::ifstream in(VK2_OPENING_BOOK_FILE, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The book numbers squares 0 to 63 rank by rank, unlike the board's 0x41 style: 12 gives 12 % 8 =
// 4, file e, and 12 / 8 = 1, rank 2, hence "e2".
std::string SquareText(int sq) { return {char('a' + sq % 8), char('1' + sq / 8)}; }

// Keeps the order in which CollectCandidates delivers the moves, since one test relies on main
// lines coming first. The array has room for kMaxBookCandidates entries.
std::vector<std::string> Candidates(const OpeningBook& book, const ChessPosition& pos)
{
    BookCandidate c[kMaxBookCandidates];
    int n = book.CollectCandidates(pos, c);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(SquareText(c[i].from) + SquareText(c[i].to));
    return out;
}

// Loads the file anew for each test. bytes is declared before book and is therefore destroyed
// after it, so the buffer lasts as long as the book opened from it.
class ShippedBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = ReadShippedBook();
        ASSERT_GT(bytes.size(), 400u) << VK2_OPENING_BOOK_FILE;
        ASSERT_TRUE(book.OpenFromMemory(bytes.data(), bytes.size()));
    }
    std::vector<uint8_t> bytes;
    OpeningBook book;
};

TEST_F(ShippedBook, MainLinesComeFirst)
{
    ChessPosition pos;
    ASSERT_TRUE(pos.ReadFen(kStart));
    // Compares the whole list with its order, so adding or reordering a first move in the opening
    // lines means changing this expectation.
    EXPECT_EQ(Candidates(book, pos), (std::vector<std::string>{"e2e4", "d2d4", "g1f3", "c2c4", "g2g3", "b2b3"}));
    ASSERT_TRUE(pos.ApplyMoveText("e2e4"));
    std::vector<std::string> replies = Candidates(book, pos);
    ASSERT_GE(replies.size(), 6u);
    EXPECT_EQ(replies[0], "e7e5");
    EXPECT_EQ(replies[1], "c7c5");
    // Castling is stored as the king's two-file move and found again.
    ASSERT_TRUE(pos.ReadFen("r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 5"));
    EXPECT_EQ(Candidates(book, pos).front(), "e1g1");
}

// Every descent through the tree meets only legal moves: what the tool wrote
// is what the reader replays.
TEST_F(ShippedBook, EveryBookMoveIsLegalWhereTheReaderFindsIt)
{
    ChessEngine engine;
    test::ChessLogCapture log;
    ASSERT_TRUE(engine.Init());
    int deepest = 0, visited = 0;
    for (unsigned walk = 0; walk < 200; ++walk) {
        ChessPosition pos;
        // pos drives the book lookup and the engine judges legality. Both start from the same
        // position and must receive the same move at each step.
        ASSERT_TRUE(pos.ReadFen(kStart));
        engine.SetPositionFen(kStart);
        // Steers the descent without a random generator. Walk 5 takes entry 5 % 6, b2b3, at the
        // root and goes on with 5 * 7 + 3 = 38, so the 200 walks spread over the tree and are the
        // same on each run.
        unsigned pick = walk;
        // The loop has no depth limit: it ends when the book offers nothing more for the position.
        for (int depth = 0;; ++depth) {
            std::vector<std::string> moves = Candidates(book, pos);
            if (moves.empty()) {
                deepest = std::max(deepest, depth);
                break;
            }
            // All candidates are checked, not just the one followed, so side branches are covered
            // at each position passed.
            for (const std::string& m : moves) {
                ChessMoveQuery q;
                ASSERT_TRUE(engine.QueryMove(ChessEngine::MoveFromText(m.c_str()), q));
                ASSERT_TRUE(q.moveLegal) << m << " in " << engine.GetFen();
                ++visited;
            }
            const std::string& chosen = moves[pick % moves.size()];
            pick = pick * 7 + 3;
            ASSERT_TRUE(pos.ApplyMoveText(chosen.c_str()));
            engine.ApplyMoveChecked(chosen.c_str());
        }
    }
    EXPECT_GE(deepest, 16);
    EXPECT_GT(visited, 1000);
}

TEST_F(ShippedBook, TheEngineAnswersFromItAndVariesItsFirstMoves)
{
    test::ChessLogCapture log;
    ChessEngine engine;
    ASSERT_TRUE(engine.Init());
    auto* shipped = new OpeningBook;
    ASSERT_TRUE(shipped->OpenFromMemory(bytes.data(), bytes.size()));
    // The searcher holds its book by raw pointer. The old one is deleted before being replaced,
    // and the new one is allocated with new to match, as the test does not delete it.
    delete engine.Core()->searcher->book;
    engine.Core()->searcher->book = shipped;

    ChessPosition start;
    ASSERT_TRUE(start.ReadFen(kStart));
    std::vector<std::string> firstMoves = Candidates(book, start);
    std::set<std::string> played;
    for (int game = 0; game < 20; ++game) {
        // Seeds 1000 to 1019 differ between games but are the same on each run.
        std::srand(unsigned(1000 + game));
        engine.SetPositionFen(kStart);
        test::ChessPlayerAI player;
        ChessThinkParams params{30.0f, 60};
        engine.owner = &player;
        engine.thinkParams = &params;
        // The answer arrives on another thread. The lines are read only after ends has become
        // non-zero.
        engine.StartThink();
        while (player.ends.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A book answer is one line of one move: no iteration ran.
        ASSERT_EQ(player.LineCount(), 1u);
        EXPECT_EQ(player.lines[0].count, 1u);
        std::string move = ChessEngine::MoveToText(player.GetNextMove());
        EXPECT_NE(std::find(firstMoves.begin(), firstMoves.end(), move), firstMoves.end()) << move;
        played.insert(move);
        // player lives for one pass of the loop, so the engine must let go of its address before
        // the pass ends.
        engine.owner = nullptr;
    }
    EXPECT_GE(played.size(), 2u);
}

}  // namespace
}  // namespace vk2
