/*
 * Checks ChessBoard's move generation and make/unmake by holding them against slower or outside
 * references. Node counts come from an EPD fixture, incremental data is compared with a rebuild
 * during random games, and HasMateInOne must match PlainMateInOne in both answer and node count.
 * Take and Same bracket a random game: the snapshot at the root must equal one taken after its
 * moves have been unmade. The random tests seed the shared generator first, so a failure comes
 * back at the same game and ply. Two further tests pin single rules on hand-made positions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "chessengine/chess_board.h"
#include "chessengine/chess_endgame.h"
#include "chessengine/chess_movegen.h"
#include "chessengine/chess_perft.h"
#include "platform/random.h"

namespace vk2 {
namespace {

// The suite's published counts up to a node budget that keeps the test fast;
// the deep counts run in the bench (chess_bench perft-suite).
TEST(ChessPerft, SuiteMatchesPublishedCountsAtShallowDepth)
{
    std::ifstream in(std::string(VK2_FIXTURES_DIR) + "/chess/perft.epd");
    ASSERT_TRUE(in.good());
    ChessBoard board;
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // The text before the first ';' is the position. The rest keeps its leading ';', so the
        // first token split off below is empty and is skipped by the sscanf test. A non-empty line
        // has to contain a ';', since substr throws when given npos.
        size_t semi = line.find(';');
        std::string fen = line.substr(0, semi);
        ASSERT_TRUE(board.SetFen(fen.c_str())) << fen;
        std::istringstream ops(line.substr(semi));
        std::string tok;
        while (std::getline(ops, tok, ';')) {
            int depth = 0;
            unsigned long long nodes = 0;
            // Both fields must parse and fit the budget: "D4 197281" would be checked, "D5
            // 4865609" passed over.
            if (std::sscanf(tok.c_str(), " D%d %llu", &depth, &nodes) != 2 || nodes > 1000000) continue;
            EXPECT_EQ(Perft(board, depth), nodes) << fen << " depth " << depth;
            EXPECT_EQ(Perft(board, depth, true), nodes) << fen << " depth " << depth << " (bulk)";
            ++checked;
        }
    }
    // Tokens that do not parse are skipped silently, so this floor catches a fixture whose format
    // has stopped matching.
    EXPECT_GT(checked, 20);
}

// Holds copies of the board's arrays and current ply state. The node counter is left out because
// it is a running total: the mate-in-one test reads its growth after moves have been made and
// unmade.
struct Snapshot {
    uint8_t squares[128];
    ChessPieceSlot slots[32];
    uint8_t head[2], tail[2], kings[2];
    uint16_t masks[16];
    ChessPlyState state;
    uint8_t side;
};

Snapshot Take(const ChessBoard& b)
{
    Snapshot s;
    std::memcpy(s.squares, b.squares, sizeof(s.squares));
    std::memcpy(s.slots, b.slots, sizeof(s.slots));
    std::memcpy(s.head, b.head, 2);
    std::memcpy(s.tail, b.tail, 2);
    std::memcpy(s.kings, b.kingSquare, 2);
    std::memcpy(s.masks, b.masks, sizeof(s.masks));
    // b.state is a pointer, so the state it points at is copied. Keeping the pointer would compare
    // the board with itself and hide a field that unmaking failed to restore.
    s.state = *b.state;
    s.side = b.side;
    return s;
}

bool Same(const Snapshot& a, const Snapshot& b)
{
    return std::memcmp(a.squares, b.squares, sizeof(a.squares)) == 0 &&
           std::memcmp(a.slots, b.slots, sizeof(a.slots)) == 0 && std::memcmp(a.head, b.head, 2) == 0 &&
           std::memcmp(a.tail, b.tail, 2) == 0 && std::memcmp(a.kings, b.kings, 2) == 0 &&
           std::memcmp(a.masks, b.masks, sizeof(a.masks)) == 0 &&
           std::memcmp(&a.state, &b.state, sizeof(a.state)) == 0 && a.side == b.side;
}

// Random games: after every make all incremental structures equal a rebuild,
// and unmaking back to the root restores the board exactly.
TEST(ChessMakeUnmake, RandomGamesKeepEverythingEqualToARebuild)
{
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
    };
    plat::SeedRandom(12345);
    ChessBoard board;
    int games = 0;
    // The five starts are used in rotation, 600 games each, and a game runs for at most 50 plies.
    for (int g = 0; g < 3000; ++g) {
        ASSERT_TRUE(board.SetFen(starts[g % 5]));
        Snapshot root = Take(board);
        int made = 0;
        for (int ply = 0; ply < 50; ++ply) {
            ChessMove moves[kMaxMoves];
            int n = GenerateAllMoves(board, moves);
            ChessMove legal[kMaxMoves];
            int ln = 0;
            for (int i = 0; i < n; ++i)
                if (IsLegalMove(board, moves[i])) legal[ln++] = moves[i];
            // Mate or stalemate ends the game early. It also keeps ln from being zero in the
            // modulo below.
            if (ln == 0) break;
            ChessMove m = legal[plat::Random() % ln];
            // About one move in sixteen becomes a null move, so its bookkeeping is checked too. It
            // is barred while in check, because passing would leave the king capturable and trip
            // the LastMoveIllegal assertion.
            if (!board.InCheck() && plat::Random() % 16 == 0) m = kNullMove;
            board.MakeMove(m);
            ++made;
            const char* why = "";
            ASSERT_TRUE(board.VerifyAgainstRebuild(&why)) << why << " game " << g << " ply " << ply;
            ASSERT_FALSE(board.LastMoveIllegal());
        }
        while (made--) board.UnmakeMove();
        ASSERT_TRUE(Same(root, Take(board))) << "game " << g;
        ++games;
    }
    EXPECT_EQ(games, 3000);
}

// The plain form of the mate-in-one test: every generated checking move made in
// turn. The engine's filtered form must give the same answer after making the
// same moves (the search counts them as nodes).
bool PlainMateInOne(ChessBoard& b)
{
    if (b.InCheck()) return false;
    // A king that can already be taken counts as a win, and no move is made, so no node is added.
    if (b.CanCaptureKing()) return true;
    // Leaves a margin below kMaxPly for the moves made from here.
    if (b.ply >= kMaxPly - 3) return false;
    ChessMove moves[kMaxMoves], replies[kMaxMoves];
    int n = GenerateAllMoves(b, moves);
    for (int i = 0; i < n; ++i) {
        ChessMove m = moves[i];
        // Castling and en passant are not tried, so a mate given only by one of them yields false.
        // The engine's form has to leave them out as well for the answers to agree.
        if (m.IsCastle() || m.IsEnPassant()) continue;
        if (!b.GivesDirectCheck(m) && !b.GivesDiscoveredCheck(m)) continue;
        b.MakeMove(m);
        bool mate = false;
        // After MakeMove the other side is to move: InCheck now speaks of the defender, while
        // LastMoveIllegal tells whether the mover exposed its own king.
        if (!b.LastMoveIllegal() && b.InCheck()) {
            // Mate is assumed until one legal evasion disproves it, and the loop stops at that
            // evasion.
            mate = true;
            int rn = GenerateEvasions(b, replies, nullptr, false);
            for (int j = 0; j < rn && mate; ++j)
                if (IsLegalMove(b, replies[j])) mate = false;
        }
        b.UnmakeMove();
        // Stopping at the first mate makes move order matter: the engine's form must try the
        // checks in an order that spends the same number of nodes.
        if (mate) return true;
    }
    return false;
}

TEST(ChessMateInOne, SameAnswerAndSameMovesMadeAsThePlainTest)
{
    const char* starts[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",          // back-rank mate
        "k7/8/1K6/8/8/8/8/7Q w - - 0 1",                 // queen mates on the long diagonal
        "4k3/8/4K3/8/8/8/8/B6R w - - 0 1",               // discovered and direct checks
        "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1",
    };
    plat::SeedRandom(777);
    ChessBoard board;
    int mates = 0, positions = 0;
    for (int g = 0; g < 400; ++g) {
        ASSERT_TRUE(board.SetFen(starts[g % 5]));
        int made = 0;
        for (int ply = 0; ply < 40; ++ply) {
            uint64_t before = board.nodes;
            bool plain = PlainMateInOne(board);
            uint64_t plainNodes = board.nodes - before;
            // The baseline is read again so that the nodes spent by the plain form are not charged
            // to HasMateInOne.
            before = board.nodes;
            bool fast = HasMateInOne(board);
            ASSERT_EQ(fast, plain) << "game " << g << " ply " << ply;
            ASSERT_EQ(board.nodes - before, plainNodes) << "game " << g << " ply " << ply;
            mates += plain;
            ++positions;
            ChessMove moves[kMaxMoves], legal[kMaxMoves];
            int n = GenerateAllMoves(board, moves), ln = 0;
            for (int i = 0; i < n; ++i)
                if (IsLegalMove(board, moves[i])) legal[ln++] = moves[i];
            if (ln == 0) break;
            board.MakeMove(legal[plat::Random() % ln]);
            ++made;
        }
        while (made--) board.UnmakeMove();
    }
    // Two functions that both returned false throughout would agree, so enough real mates must
    // turn up. At most 400 * 40 = 16000 positions can be visited.
    EXPECT_GT(mates, 50);
    EXPECT_GT(positions, 5000);
}

// Squares hold the file in the high four bits and the rank in the low four, so c2 is 0x21 and c3,
// the target after c2c4, is 0x22. Zero can stand for no target because a1 can never be one. The
// key must also return to its old value on unmaking.
TEST(ChessMakeUnmake, EnPassantTargetOnlyWhenAPawnCanTake)
{
    ChessBoard board;
    ASSERT_TRUE(board.SetFen("4k3/8/8/8/3p4/8/2P1P3/4K3 w - - 0 1"));
    ChessKey before = board.state->mainKey;
    board.MakeMove(ChessMove(0x21, kWhitePawn, 0x23, kQuietFlags));  // c2c4: d4 can take
    EXPECT_EQ(board.state->enPassant, 0x22);
    board.UnmakeMove();
    EXPECT_EQ(board.state->mainKey, before);
    board.MakeMove(ChessMove(0x41, kWhitePawn, 0x43, kQuietFlags));  // e2e4: d4 can take
    EXPECT_EQ(board.state->enPassant, 0x42);
    board.UnmakeMove();
    ASSERT_TRUE(board.SetFen("4k3/8/8/8/8/8/2P5/4K3 w - - 0 1"));
    board.MakeMove(ChessMove(0x21, kWhitePawn, 0x23, kQuietFlags));
    EXPECT_EQ(board.state->enPassant, 0);
}

TEST(ChessMakeUnmake, CastlingResetsClockAndPromotionSitsBeforeKing)
{
    ChessBoard board;
    ASSERT_TRUE(board.SetFen("4k3/1P6/8/8/8/8/8/R3K2R w KQ - 0 1"));
    // The clock is set by hand so that a reset can be seen. Castling is neither a capture nor a
    // pawn move, yet it starts this board's count again.
    board.state->clock = 7;
    board.MakeMove(kCastleWhiteShort);
    EXPECT_EQ(board.state->clock, 0);
    board.UnmakeMove();
    // The move carries the piece that arrives, a queen, rather than the pawn that leaves.
    board.MakeMove(ChessMove(0x16, kWhiteQueen, 0x17, 0x17));  // b7b8=Q
    // The piece list ends with the king, so the new queen must be linked in just before the tail
    // to keep the order a rebuild would give.
    int tail = board.tail[kWhite];
    EXPECT_EQ(board.slots[board.slots[tail].prev].piece, kWhiteQueen);
    const char* why = "";
    EXPECT_TRUE(board.VerifyAgainstRebuild(&why)) << why;
    board.UnmakeMove();
    EXPECT_TRUE(board.VerifyAgainstRebuild(&why)) << why;
}

}  // namespace
}  // namespace vk2
