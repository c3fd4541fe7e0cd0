#pragma once
// Static evaluation: the evaluation context with its four caches, the cached
// records (material, pawn structure, kings and pawns) and the pipeline that
// combines them. Scores are centipawns from white's view.
#include <cstdint>

#include "chessengine/chess_board.h"
#include "chessengine/chess_trans_table.h"

namespace vk2 {

// Material flags.
constexpr uint8_t kMaterialDrawn = 1;
constexpr uint8_t kMaterialFewPieces = 2;
// Race verdict of a drawn race.
constexpr int32_t kDrawnRace = 22222;

struct ChessMaterialEntry {
    int32_t score;
    uint8_t flags;
    uint8_t endgameClass;
    uint8_t phase;
    uint8_t attackWeight[2];
};

struct ChessPawnStructure {
    uint64_t passed[2];
    uint64_t weak[2];
    // Squares each side's pawns can still attack some day; a square outside the
    // enemy's set is an outpost.
    uint64_t controllable[2];
    uint8_t onLight[2];
    uint8_t onDark[2];
    uint8_t passedFlags;
    int32_t score;
    // Parts of the score, white minus black.
    int16_t doubled;
    int16_t isolated;
};

struct ChessKingPawnRecord {
    int32_t mgKing;
    int32_t egKing;
    int32_t shelter[2];
    uint8_t openFiles[8];  // bit 0 no white pawn, bit 1 no black pawn
    int32_t passedScore[2];
    int32_t raceVerdict;   // pawn-ending value, kDrawnRace for a drawn race
    bool raceKnown;        // the pawn-ending value is computed on first need
};

struct ChessEvalCacheEntry {
    ChessKey key;
    int32_t score;
};
struct ChessMaterialCacheEntry {
    uint32_t key1;
    uint32_t key2;
    ChessMaterialEntry entry;
};
struct ChessPawnCacheEntry {
    ChessKey key;
    ChessPawnStructure record;
};
struct ChessKingPawnCacheEntry {
    ChessKey key;
    ChessKingPawnRecord record;
};

struct ChessEvalContext {
    ChessEvalContext() = default;
    ~ChessEvalContext();
    ChessEvalContext(const ChessEvalContext&) = delete;
    ChessEvalContext& operator=(const ChessEvalContext&) = delete;

    // Allocates the caches with their keys zeroed.
    void Allocate(const ChessCacheSizes& sizes);
    void ClearCaches();

    ChessBoard* board = nullptr;
    ChessMaterialEntry material{};
    ChessPawnStructure pawns{};
    ChessKingPawnRecord kp{};
    uint8_t kingSquare[2] = {0, 0};
    uint8_t useCaches = 1;
    ChessEvalCacheEntry* evalCache = nullptr;
    uint32_t evalMask = 0;
    ChessPawnCacheEntry* pawnCache = nullptr;
    uint32_t pawnMask = 0;
    ChessMaterialCacheEntry* materialCache = nullptr;
    uint32_t materialMask = 0;
    ChessKingPawnCacheEntry* kpCache = nullptr;
    uint32_t kpMask = 0;
    bool oppositeBishops = false;
    int attackUnits[2] = {0, 0};  // units of each side against the enemy king
};

// The evaluation of a position missing from the final-score cache, before
// the fifty-move scaling; stores the score into `ec` when that is non-null.
int EvaluateUncached(ChessEvalContext& ctx, ChessEvalCacheEntry* ec);

// The whole evaluation, white's view. A final-score cache hit needs no
// set-up, so it is answered inline without a call.
inline int Evaluate(ChessEvalContext& ctx)
{
    const ChessPlyState& st = *ctx.board->state;
    ctx.oppositeBishops = false;
    ChessEvalCacheEntry* ec = ctx.evalCache ? &ctx.evalCache[st.mainKey.hi & ctx.evalMask] : nullptr;
    int score = ctx.useCaches && ec && ec->key == st.mainKey ? ec->score : EvaluateUncached(ctx, ec);
    if (st.clock > 80) score = (100 - st.clock) * score / 20;
    return score;
}

// The same from the side to move's view.
inline int EvaluateForSide(ChessEvalContext& ctx)
{
    int v = Evaluate(ctx);
    return ctx.board->side == kWhite ? v : -v;
}

void EvaluateMaterial(const ChessEvalContext& ctx, ChessMaterialEntry* out);
void EvaluatePawnStructure(const ChessEvalContext& ctx, ChessPawnStructure* out);
void EvaluateKingsAndPawns(const ChessEvalContext& ctx, ChessKingPawnRecord* out);

// Piece terms (white minus black); they read the records in the context.
int TermPassedPawns(ChessEvalContext& ctx);
int TermWeakPawns(ChessEvalContext& ctx);
int TermKnights(ChessEvalContext& ctx);
int TermBishops(ChessEvalContext& ctx);
int TermRooks(ChessEvalContext& ctx);
int TermQueens(ChessEvalContext& ctx);
int TermKingSafety(ChessEvalContext& ctx);
int TermKingMobility(ChessEvalContext& ctx);
int TermDevelopment(ChessEvalContext& ctx);

// Shared weights.
extern const int kEvalWeights[168];
extern const int kPassedScale[32];
// Piece-square tables of pawns, bishops, knights and rooks for white
// (black reads sq ^ 7), 128 entries a type, by type.
extern const int8_t* const kPieceSquare[6];
inline int PieceSquareValue(int code, int sq)
{
    const int8_t* t = kPieceSquare[code & 7];
    return t ? t[(code & 8) ? (sq ^ 7) : sq] : 0;
}

// Scaling of a score with opposite-coloured bishops: `pieces` counts the
// non-pawn pieces, king included, of the side ahead.
int ScaleForOppositeBishops(int score, int balance, int pieces);

// The pawn-ending value of the context's king-and-pawn record (computed once).
int PawnEndingValue(ChessEvalContext& ctx);

}  // namespace vk2
