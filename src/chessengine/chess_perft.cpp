/*
 * Counts move paths recursively, pairing each MakeMove with an UnmakeMove so the board is restored
 * at every level.
 */
#include "chessengine/chess_perft.h"

#include "chessengine/chess_movegen.h"

namespace vk2 {

uint64_t Perft(ChessBoard& b, int depth, bool bulk)
{
    if (depth <= 0) return 1;
    // Each ply's list lives in its own frame.
    ChessMove* moves = b.frame->moves;
    int n = GenerateAllMoves(b, moves);
    uint64_t total = 0;
    if (bulk && depth == 1) {
        for (int i = 0; i < n; ++i)
            if (IsLegalMove(b, moves[i])) ++total;
        return total;
    }
    for (int i = 0; i < n; ++i) {
        b.MakeMove(moves[i]);
        // Legality is tested after the move is made, so illegal moves are undone without being
        // counted.
        if (!b.LastMoveIllegal()) total += depth == 1 ? 1 : Perft(b, depth - 1, bulk);
        b.UnmakeMove();
    }
    return total;
}

}  // namespace vk2
