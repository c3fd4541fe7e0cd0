#pragma once
// Endgame and mate knowledge: the king-and-pawn bitbase, the pawn-ending
// evaluator, the endgame-class rules, the stalemate test and the static
// mate-in-one test.
#include "chessengine/chess_board.h"

namespace vk2 {

struct ChessEvalContext;

// Attacker (the pawn's side) wins with best play by the bitbase's rules.
// Squares are engine squares.
bool KpkProbe(int pawn, int pawnColor, int attackingKing, int defendingKing, bool attackerToMove);

// Pawn-only ending value from white's view.
int EvaluatePawnEnding(const ChessEvalContext& ctx);

// Endgame-class rule of the current material: whether each side cannot win
// and the small score the rule leaves.
struct ChessClassRule {
    bool whiteCannotWin = false;
    bool blackCannotWin = false;
    int score = 0;
};
ChessClassRule ApplyEndgameClass(const ChessEvalContext& ctx, int positionalSum);

// True when the side to move is not in check and has no legal-looking move.
bool HasNoMove(const ChessBoard& b);

// True when the side to move can mate in one. Never reports a mate that is not one.
bool HasMateInOne(ChessBoard& b);

}  // namespace vk2
