#pragma once
// The search board: piece codes and slots on one 0x88 array, piece lists in
// value order, per-code slot masks, and stacks of per-ply states (attack
// tables, keys, material) and per-ply frames (pawn summary, move picker).
#include <cstdint>

#include "chessengine/chess_position.h"
#include "chessengine/chess_tables.h"
#include "chessengine/chess_types.h"

namespace vk2 {

constexpr uint8_t kNoSlot = 32;
constexpr uint8_t kNoLink = 0xFF;

struct ChessPieceSlot {
    uint8_t piece = kEmptySquare;
    uint8_t square = 0;
    uint8_t prev = kNoLink;  // toward the head (cheaper pieces)
    uint8_t next = kNoLink;  // toward the tail (the king)
};

// What the evaluation and the generators need to know about the pawns; kept
// per ply and cached under the pawn key.
struct PawnSummary {
    uint64_t pawns[2];         // square sets (a1 bit 0, a2 bit 1, ... h8 bit 63)
    uint8_t rankMask[2][8];    // per file, the ranks holding pawns of each side
    uint8_t count[2];
    uint8_t files[2];          // files holding pawns of each side
    uint8_t passedFiles[2];    // files whose most advanced pawn is passed
    uint8_t seventh[2];        // a pawn on its seventh rank
};

struct PawnCacheEntry {
    ChessKey key;
    PawnSummary summary;
};

// Sixteen-byte aligned and sized so that MakeMove copies it in whole vectors.
struct alignas(16) ChessPlyState {
    // White attacks of square s at entry s, black attacks at entry s + 8.
    uint16_t attacks[128];
    ChessKey mainKey;
    ChessKey pawnKey;
    ChessKey kpKey;
    uint32_t materialKey;
    uint8_t castling;
    uint8_t enPassant;
    int16_t clock;
    int32_t balance;       // white material - black material
    int32_t material[2];   // piece values without the king
    uint8_t count[2];      // pieces including the king
    uint64_t occupied;     // squares holding a piece (square-set bits)
    uint32_t sliders;      // slots holding a bishop, rook or queen (white bits 0-15, black 16-31)
};

// Per-ply frame: the move made from this ply, and the move picker's lists.
struct ChessPlyFrame {
    PawnSummary pawns;
    uint8_t inCheck;
    ChessMove move;
    uint8_t capturedSlot;
    uint8_t promoPrev;
    uint8_t capturesOnly;
    int32_t stage;
    int16_t next, end, count, captureEnd, selections;
    ChessMove hashMove;
    ChessMove killer;
    int16_t evasions, evasionsGood, evasionsEven;
    int16_t triedCount;
    ChessMove moves[kMaxMoves];
    int32_t scores[kMaxMoves];
    ChessMove tried[kMaxMoves];
};

constexpr int kPawnCacheSize = 8192;
constexpr int kHistorySize = 16384;

class ChessBoard {
public:
    ChessBoard();
    ~ChessBoard();
    ChessBoard(const ChessBoard&) = delete;
    ChessBoard& operator=(const ChessBoard&) = delete;

    // Sets the board from FEN; false (board unchanged) for a refused text.
    bool SetFen(const char* text);
    // Copies a position record and rebuilds everything derived from it. The
    // record must be sound (ChessPosition::IsSound); false otherwise.
    bool SetPosition(const ChessPosition& pos);
    // The position record of the current board.
    void GetPosition(ChessPosition& out) const;

    // Ply 0, in-check flag of the frame, killers of every frame cleared.
    void ResetSearchState();
    // ResetSearchState, the pawn-summary cache emptied and the history zeroed.
    void ClearCaches();

    void MakeMove(ChessMove m);
    void UnmakeMove();

    // XORs the attacks of the piece on `sq` into its colour's table; unless
    // skipRay, also extends or cuts the rays of the sliders through `sq`.
    void ToggleAttacks(int sq, bool skipRay);

    // Accessors.
    int PieceAt(int sq) const { return squares[sq]; }
    int SlotAt(int sq) const { return squares[sq + 8]; }
    uint16_t Attacks(int color, int sq) const { return state->attacks[sq + color * 8]; }
    bool IsAttacked(int color, int sq) const { return state->attacks[sq + color * 8] != 0; }
    bool InCheck() const { return frame->inCheck != 0; }
    // True when the side that just moved left its king attacked.
    bool LastMoveIllegal() const { return IsAttacked(side, kingSquare[opponent]); }
    // True when the side to move can capture the enemy king.
    bool CanCaptureKing() const { return IsAttacked(side, kingSquare[opponent]); }
    uint16_t SliderMask(int color) const { return uint16_t(state->sliders >> (color * 16)); }
    uint16_t PieceMask(int code) const { return masks[code]; }
    int CountOf(int code) const { return PopCount16(masks[code]); }

    // Pin and check geometry.
    bool IsPinned(int sq, int kingSq) const;
    bool GivesDirectCheck(ChessMove m) const;
    bool GivesDiscoveredCheck(ChessMove m) const;
    bool IsMoveSafeForKing(ChessMove m) const;
    bool IsStoredMovePlayable(ChessMove m) const;

    // Checks every incrementally kept structure against a rebuild; for tests.
    bool VerifyAgainstRebuild(const char** why) const;

    // Board bytes: piece code at s, slot number at s + 8.
    uint8_t squares[128];
    uint8_t side = 0;
    uint8_t opponent = 1;
    int16_t ply = 0;
    ChessPlyState* states = nullptr;
    ChessPlyState* state = nullptr;
    PawnCacheEntry* pawnCache = nullptr;
    ChessPlyFrame* frames = nullptr;
    ChessPlyFrame* frame = nullptr;
    ChessPieceSlot slots[32];
    uint8_t head[2] = {kNoLink, kNoLink};
    uint8_t tail[2] = {kNoLink, kNoLink};
    uint8_t kingSquare[2] = {0, 0};
    uint16_t masks[16];
    int32_t* history = nullptr;
    uint64_t nodes = 0;

private:
    void Rebuild();
    void ComputeKeys(ChessPlyState& s) const;
    void ComputePawnSummary(PawnSummary& out) const;
    // The summary of a changed pawn structure, from the cache or computed.
    void UpdatePawnSummary();
    void RemovePiece(int sq, bool skipRay, int slot, int code);
    // The rays half of ToggleAttacks: the sliders through `sq`, both colours.
    void ToggleRaysThrough(int sq);
    void UnlinkSlot(int slot);
    void LinkSlotAfter(int slot, int prev);
};

// History index of a move: to * 128 + colour bit + from.
inline int HistoryIndex(ChessMove m) { return m.to * 128 + (m.piece & 8) + m.from; }

}  // namespace vk2
