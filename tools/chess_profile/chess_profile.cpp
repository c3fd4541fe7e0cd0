// chess_profile: the training run for the chess engine's profile-guided build.
// It searches twenty positions (openings, middle games and endings with either
// side to move; not the benchmark's own set) to a fixed depth and counts a
// short perft, so that the compiler sees the engine's usual branch and call
// frequencies.
#include <cstdio>

#include "chessengine/chess_board.h"
#include "chessengine/chess_perft.h"
#include "chessengine/chess_position.h"
#include "chessengine/chess_search.h"

namespace {

const char* const kPositions[] = {
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 8",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 13",
    "r3r1k1/pp3pbp/1qp3p1/2B5/2BP2b1/Q1n2N2/P4PPP/3RK2R b K - 0 17",
    "8/5pk1/6p1/8/3R4/6P1/5PKP/1r6 w - - 0 40",
    "6k1/pp3ppp/8/3n4/8/2N5/PP3PPP/6K1 w - - 0 30",
    "8/8/3k4/3p4/3P4/3K4/8/8 w - - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq - 2 5",
    "r1bq1rk1/pp3ppp/2nbpn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R b KQ - 3 8",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 b - - 0 13",
    "r4rk1/pp2qppp/2p2n2/3p4/3P4/2NBP3/PP3PPP/R2Q1RK1 b - - 0 12",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1b1/2NP1N2/PPP2PPP/R1B1KB1R w KQ - 0 9",
    "8/8/1p3k2/p1p2p2/P1P2P2/1P3K2/8/8 b - - 0 40",
    "3r2k1/5ppp/8/8/8/8/5PPP/2R3K1 b - - 0 30",
    "4k3/8/8/3PP3/8/8/8/4K3 w - - 0 1",
    "8/3k4/8/8/8/8/4KQ2/8 w - - 0 1",
};

}  // namespace

int main()
{
    using namespace vk2;
    unsigned long long nodes = 0;
    for (const char* fen : kPositions) {
        ChessPosition pos;
        if (!pos.ReadFen(fen)) {
            std::fprintf(stderr, "chess_profile: bad position %s\n", fen);
            return 1;
        }
        ChessSearchCore core;
        core.SetPosition(pos, true);
        core.depthLimit = 7;
        core.thinkTime.store(1.0e6f);
        core.board->nodes = 0;
        ChessMove move;
        int score = 0;
        core.Search(&move, &score);
        nodes += core.board->nodes;
    }
    ChessBoard board;
    if (!board.SetFen(kPositions[2])) return 1;
    nodes += Perft(board, 4);
    std::printf("chess_profile: %llu nodes\n", nodes);
    return 0;
}
