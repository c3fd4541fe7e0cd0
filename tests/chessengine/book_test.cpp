/*
 * Checks the opening book reader and the king-and-pawn bitbase against answers worked out
 * independently in the test. Book bytes are built in memory from a tree of moves, opened through
 * OpeningBook, and the candidates for a position are turned back into move texts for comparison;
 * two tests also put such a book into a searcher, which then owns the pointer. The bitbase is
 * compared position by position with a small recursive solver, for a white pawn and for its black
 * mirror. Squares come in three numberings here, so each helper converts between exactly two of
 * them.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "chess_test_util.h"
#include "chessengine/chess_endgame.h"
#include "chessengine/chess_search.h"
#include "chessengine/opening_book.h"
#include "platform/random.h"

namespace vk2 {
namespace {

// Writes a book in the two-byte pre-order format from a tree of move texts.
struct BookNode {
    std::string move;
    int moveClass = 0;
    std::vector<BookNode> children;
};

// Reads only the first two characters, so a caller passes the text plus 2 to get the target
// square. The result is rank * 8 + file: "e2" gives 1 * 8 + 4 = 12, which fits the low six bits of
// a book byte.
int BookSquare(const char* s) { return (s[1] - '1') * 8 + (s[0] - 'a'); }

// Each node is followed directly by its whole subtree, then by its next sibling, so two flags are
// enough to rebuild the tree: 0x40 marks the last sibling and 0x80 a node without children. The
// class takes the top two bits of the second byte and must be 0 to 3. For example c7c5, class 1,
// last and childless, becomes 50 | 0xC0 = 0xF2 and 34 | 0x40 = 0x62.
void WriteNodes(const std::vector<BookNode>& nodes, std::vector<uint8_t>& out)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        const BookNode& n = nodes[i];
        uint8_t b0 = uint8_t(BookSquare(n.move.c_str()));
        if (i + 1 == nodes.size()) b0 |= 0x40;
        if (n.children.empty()) b0 |= 0x80;
        out.push_back(b0);
        out.push_back(uint8_t(BookSquare(n.move.c_str() + 2) | (n.moveClass << 6)));
        WriteNodes(n.children, out);
    }
}

std::vector<uint8_t> WriteBook(const std::vector<BookNode>& roots)
{
    std::vector<uint8_t> out;
    WriteNodes(roots, out);
    return out;
}

std::vector<std::string> Texts(const OpeningBook& book, const ChessPosition& pos)
{
    BookCandidate list[kMaxBookCandidates];
    int n = book.CollectCandidates(pos, list);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        ChessMove m = OpeningBook::ToMove(list[i], pos.side);
        // Engine squares keep the file in the high nibble and the rank in the low bits, unlike
        // book squares: 0x41 is e2. The trailing zeros end the string.
        char t[6] = {char('a' + (m.from >> 4)), char('1' + (m.from & 7)), char('a' + (m.to >> 4)), char('1' + (m.to & 7)), 0, 0};
        out.push_back(t);
    }
    return out;
}

class ChessBook : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<BookNode> roots = {
            {"e2e4", 0, {{"e7e5", 0, {{"g1f3", 0, {}}}}, {"c7c5", 1, {}}}},
            {"d2d4", 1, {{"d7d5", 0, {}}}},
            {"c2c4", 2, {}},
            {"g1f3", 3, {}},
        };
        bytes = WriteBook(roots);
        ASSERT_TRUE(book.OpenFromMemory(bytes.data(), bytes.size()));
    }
    std::vector<uint8_t> bytes;
    OpeningBook book;
};

TEST_F(ChessBook, CandidatesFollowTheTree)
{
    ChessPosition pos;
    EXPECT_EQ(Texts(book, pos), (std::vector<std::string>{"e2e4", "d2d4", "c2c4", "g1f3"}));
    ASSERT_TRUE(pos.ApplyMoveText("e2e4"));
    EXPECT_EQ(Texts(book, pos), (std::vector<std::string>{"e7e5", "c7c5"}));
    ASSERT_TRUE(pos.ApplyMoveText("e7e5"));
    EXPECT_EQ(Texts(book, pos), (std::vector<std::string>{"g1f3"}));
    ASSERT_TRUE(pos.ApplyMoveText("g1f3"));
    EXPECT_TRUE(Texts(book, pos).empty());
    // The colour mirror of the position after 1.e4: black has pushed e5, white to move.
    ASSERT_TRUE(pos.ReadFen("rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    // The book's black replies e7e5 and c7c5 come back with their ranks flipped, as e2e4 and c2c4,
    // because ToMove is given the side to move.
    EXPECT_EQ(Texts(book, pos), (std::vector<std::string>{"e2e4", "c2c4"}));
}

TEST_F(ChessBook, ClassTwoIsListedButNeverPlayed)
{
    ChessBoard board;
    std::set<std::string> played;
    plat::SeedRandom(7);
    for (int i = 0; i < 400; ++i) {
        ChessMove m = book.PickWeighted(board);
        ASSERT_TRUE(m.IsValid());
        char t[5] = {char('a' + (m.from >> 4)), char('1' + (m.from & 7)), char('a' + (m.to >> 4)), char('1' + (m.to & 7)), 0};
        played.insert(t);
    }
    // The 400 draws from a fixed seed must bring up each of the other three first moves at least
    // once, while c2c4, class 2, must stay out. The listing below still counts all four.
    EXPECT_EQ(played, (std::set<std::string>{"e2e4", "d2d4", "g1f3"}));
    ChessEngine engine;
    ASSERT_TRUE(engine.Init());
    OpeningBook* b = new OpeningBook();
    ASSERT_TRUE(b->OpenFromMemory(bytes.data(), bytes.size()));
    // The searcher holds a plain pointer, so its old book is deleted before the new one takes its
    // place; b must not be deleted by the test afterwards.
    delete engine.Core()->searcher->book;
    engine.Core()->searcher->book = b;
    ChessOpeningMoves moves;
    engine.GetOpeningMoves(moves);
    EXPECT_EQ(moves.count, 4);
}

TEST(ChessBookPromotion, PromotionBecomesAQueenOfTheSideToMove)
{
    const char* line[] = {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "c8b7", "a6b7", "b8c6", "b7a8"};
    BookNode leaf{line[8], 0, {}};
    // Wraps the line from its end outwards, so that each move becomes the only child of the one
    // before it. The white pawn travels a2, a4, b5, a6, b7 and finally takes the rook on a8.
    for (int i = 7; i >= 0; --i) leaf = BookNode{line[i], 0, {leaf}};
    std::vector<uint8_t> bytes = WriteBook({leaf});
    OpeningBook book;
    ASSERT_TRUE(book.OpenFromMemory(bytes.data(), bytes.size()));
    ChessPosition pos;
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(pos.ApplyMoveText(line[i])) << line[i];
    BookCandidate list[kMaxBookCandidates];
    ASSERT_EQ(book.CollectCandidates(pos, list), 1);
    // The two book bytes name only squares and a class, so the queen has to be supplied by ToMove.
    // At this stage the flags hold the promotion alone; the captured rook appears only in the
    // search's answer below.
    ChessMove m = OpeningBook::ToMove(list[0], pos.side);
    EXPECT_EQ(m.piece, kWhiteQueen);
    EXPECT_EQ(m.flags, kMovePromotion);
    // The search plays it as the legal move it names.
    ChessSearchCore core;
    ASSERT_TRUE(core.SetPosition(pos, true));
    core.searcher->book = new OpeningBook();
    ASSERT_TRUE(core.searcher->book->OpenFromMemory(bytes.data(), bytes.size()));
    ChessMove answer;
    int score;
    core.Search(&answer, &score);
    // 0x16 is file 1, rank 6, so b7; 0x07 is a8.
    EXPECT_EQ(answer.from, 0x16);
    EXPECT_EQ(answer.to, 0x07);
    EXPECT_EQ(answer.piece, kWhiteQueen);
    EXPECT_EQ(answer.flags, 0x90 | kBlackRook);
    EXPECT_EQ(score, 0);
}

TEST(ChessBookInput, BrokenBooksAreBounded)
{
    OpeningBook book;
    ChessPosition pos;
    BookCandidate list[kMaxBookCandidates];
    // Odd size: the last byte is ignored.
    const uint8_t odd[] = {uint8_t(BookSquare("e2e4") | 0xC0), uint8_t(BookSquare("e2e4" + 2)), 0x55};
    // 0xC0 makes the first node both last and childless, a complete book in two bytes, with 0x55
    // left over.
    ASSERT_TRUE(book.OpenFromMemory(odd, sizeof odd));
    EXPECT_EQ(book.CollectCandidates(pos, list), 1);
    // One byte holds no whole node, so opening fails, and the book opened before must not go on
    // answering.
    EXPECT_FALSE(book.OpenFromMemory(odd, 1));
    EXPECT_EQ(book.CollectCandidates(pos, list), 0);
    // Three hundred first moves: at most 256 candidates.
    std::vector<uint8_t> many;
    // No node carries the last-sibling flag, so only the end of the data ends this list.
    for (int i = 0; i < 300; ++i) {
        many.push_back(uint8_t(BookSquare("e2e4") | 0x80));
        many.push_back(uint8_t(BookSquare("e2e4" + 2)));
    }
    ASSERT_TRUE(book.OpenFromMemory(many.data(), many.size()));
    EXPECT_EQ(book.CollectCandidates(pos, list), kMaxBookCandidates);
    // A line deeper than the replay follows, and random bytes.
    test::ChessLogCapture log;
    std::vector<uint8_t> deep;
    for (int i = 0; i < 1000; ++i) {
        deep.push_back(uint8_t((i * 37) & 63) | 0x40);
        deep.push_back(uint8_t((i * 11) & 63));
    }
    ASSERT_TRUE(book.OpenFromMemory(deep.data(), deep.size()));
    EXPECT_LE(book.CollectCandidates(pos, list), kMaxBookCandidates);
    plat::SeedRandom(99);
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> noise(2 * (1 + plat::Random() % 3000));
        for (uint8_t& b : noise) b = uint8_t(plat::Random());
        ASSERT_TRUE(book.OpenFromMemory(noise.data(), noise.size()));
        EXPECT_LE(book.CollectCandidates(pos, list), kMaxBookCandidates);
    }
}

// The bitbase's own rules, searched directly: the attacker only moves its
// pawn (from the start rank only the double step), the defender moves its
// king or stays, and a queen next to the defending king without the
// attacking king's cover is lost.
class KpkRules {
public:
    // Squares: rank from the promotion rank (0) in the high nibble, file low.
    bool Win(int p, int a, int d, bool attackerToMove)
    {
        // Squares are below 128, so each gets seven bits of its own and the side to move the
        // lowest one; no two positions share a key.
        int key = ((p * 128 + a) * 128 + d) * 2 + attackerToMove;
        auto it = memo_.find(key);
        if (it != memo_.end()) return it->second;
        // The recursion ends because each attacker move brings the pawn nearer to rank 0, so a
        // position can't come up again below itself.
        bool r = attackerToMove ? AttackerMove(p, a, d) : DefenderMove(p, a, d);
        memo_[key] = r;
        return r;
    }

private:
    // With the file in the low nibble, a step over the edge sets a 0x88 bit: 0x07 + 1 = 0x08 is
    // off the board. Negative squares are tested first.
    static bool Off(int s) { return s < 0 || (s & 0x88); }
    static bool Adjacent(int x, int y)
    {
        int dr = (x >> 4) - (y >> 4), df = (x & 15) - (y & 15);
        return dr >= -1 && dr <= 1 && df >= -1 && df <= 1;
    }
    bool AttackerMove(int p, int a, int d)
    {
        // A pawn still standing on rank 0 when the attacker's turn comes has survived the
        // defender's reply, which counts as the win.
        if ((p >> 4) == 0) return true;
        int target = p - 16;
        if (target == a || target == d) return false;
        // From the start rank both squares must be free: a pawn on 0x64 needs 0x54 and 0x44 empty
        // and lands on 0x44. A blocked pawn is no win, as the attacker has no other move.
        if ((p >> 4) == 6) {
            target = p - 32;
            if (target == a || target == d) return false;
        }
        return Win(target, a, d, false);
    }
    bool DefenderMove(int p, int a, int d)
    {
        static const int kSteps[9] = {0, -15, 17, -17, 15, 1, -16, 16, -1};
        for (int step : kSteps) {
            int t = d + step;
            // Adjacent is also true for equal squares, so this covers stepping onto the attacking
            // king. It also protects a pawn beside that king from capture, since the test comes
            // before the one for taking it.
            if (Off(t) || Adjacent(t, a) || t == p - 17 || t == p - 15) continue;  // illegal
            if (t == p) return false;  // the pawn (or its queen) is taken
            // Once the pawn has promoted, only its capture can save the defender, so other steps
            // are not searched further.
            if ((p >> 4) == 0) continue;
            if (!Win(p, a, t, true)) return false;
        }
        // No legal step took the pawn or reached a position that holds.
        return true;
    }
    std::map<int, bool> memo_;
};

int EngineSquare(int bb)  // bitbase square of a white pawn's world -> engine square
{
    return MakeSq(bb & 15, 7 - (bb >> 4));
}

TEST(ChessKpk, BitbaseEqualsItsRulesSearchedDirectly)
{
    InitChessTables();
    // One solver serves the whole loop, so results remembered for one position are reused by the
    // others.
    KpkRules rules;
    int compared = 0;
    for (int pr = 1; pr <= 6; ++pr)
        for (int pf = 0; pf < 8; ++pf)
            for (int a = 0; a < 128; ++a)
                for (int d = 0; d < 128; ++d) {
                    int p = pr * 16 + pf;
                    // Drops squares off the board and pieces sharing a square; touching kings are
                    // dropped next.
                    if ((a & 0x88) || (d & 0x88) || a == p || d == p || a == d) continue;
                    int dr = (a >> 4) - (d >> 4), df = (a & 15) - (d & 15);
                    if (dr >= -1 && dr <= 1 && df >= -1 && df <= 1) continue;
                    bool checked = d == p - 17 || d == p - 15;  // defender in check: only the defender may move
                    for (int stm = 0; stm < 2; ++stm) {
                        if (checked && stm == 1) continue;
                        bool expect = rules.Win(p, a, d, stm == 1);
                        bool got = KpkProbe(EngineSquare(p), kWhite, EngineSquare(a), EngineSquare(d), stm == 1);
                        ASSERT_EQ(got, expect) << "p " << p << " a " << a << " d " << d << " stm " << stm;
                        // The black pawn's mirror gives the same answer.
                        int pm = EngineSquare(p) ^ 7, am = EngineSquare(a) ^ 7, dm = EngineSquare(d) ^ 7;
                        ASSERT_EQ(KpkProbe(pm, kBlack, am, dm, stm == 1), expect);
                        ++compared;
                    }
                }
    // Guards against the filters skipping so much that the comparison would pass on few positions.
    EXPECT_GT(compared, 300000);
}

TEST(ChessKpk, KnownPositions)
{
    InitChessTables();
    // One step from promotion, the defender far away, attacker to move.
    EXPECT_TRUE(KpkProbe(0x46, kWhite, 0x00, 0x07, true));
    // The rules move only the pawn: e6/e5 against e8 is a real win the bitbase leaves clear.
    EXPECT_FALSE(KpkProbe(0x44, kWhite, 0x45, 0x47, true));
}

}  // namespace
}  // namespace vk2
