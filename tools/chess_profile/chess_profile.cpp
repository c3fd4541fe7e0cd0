// chess_profile: the training run for the chess engine's profile-guided build.
// It searches a handful of positions (openings, middle games, endings; not the
// benchmark's own set) to a fixed depth and counts a short perft, so that the
// compiler sees the engine's usual branch and call frequencies.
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
