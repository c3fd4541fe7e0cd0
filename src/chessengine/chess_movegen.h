#pragma once
// Move generation (captures and promotions, quiet moves, check evasions),
// static exchange evaluation and the staged move picker of each ply.
#include "chessengine/chess_board.h"

namespace vk2 {

// Picker stages.
enum ChessPickerStage : int32_t {
    kStageStart = 0, kStageGoodCaptures = 1, kStageKillerDone = 2, kStageBadCaptures = 3,
    kStageQuietGenerate = 4, kStageQuietSelect = 5, kStageQuietRest = 6, kStageDone = 7,
};

// Exchange value of a move on its target square, in piece-value units.
int StaticExchange(const ChessBoard& b, ChessMove m);

// Generators. Each appends to `out` and returns the number written; with
// `scores` non-null each move gets its ordering score (exchange value for
// captures and evasions, history for quiet moves).
int GenerateCaptures(const ChessBoard& b, ChessMove* out, int32_t* scores, bool capturesOnly);
int GenerateQuiets(const ChessBoard& b, ChessMove* out, int32_t* scores);
int GenerateEvasions(const ChessBoard& b, ChessMove* out, int32_t* scores, bool capturesOnly);
// Every pseudo-legal move (evasions when in check), unscored.
int GenerateAllMoves(const ChessBoard& b, ChessMove* out);

// Resets the current frame's picker; in check all evasions are generated and
// sorted at once and the evasion counts are filled.
void InitMovePicker(ChessBoard& b, bool capturesOnly);
// The next move in order, or kNoMove when the ply is exhausted.
ChessMove NextMove(ChessBoard& b, int32_t* score);

// Whether a pseudo-legal move leaves the own king safe, without making it when
// that can be decided from the tables (exact).
bool IsLegalMove(ChessBoard& b, ChessMove m);

// What the rules say about the board's position and one move on it.
struct ChessMoveQuery {
    bool moveLegal = false;        // the move is one of the legal moves
    bool anyLegal = false;         // the side to move has a legal move
    bool inCheck = false;          // the side to move is in check
    ChessMove legalMove = kNoMove; // the generated move that matched
};

// Answers from the generator on the board's position at its current ply (its
// in-check flag must be current). A move matches a legal move by from-square, to-square and, for a
// promotion, the new piece's type; a promotion without a piece is a queen.
void QueryChessMove(ChessBoard& b, ChessMove move, ChessMoveQuery& out);

}  // namespace vk2
