#pragma once
// The game position record exchanged between the engine wrapper and the search
// board, with reading and writing in Forsyth-Edwards Notation and the
// application of coordinate move text.
#include <cstdint>

#include "chessengine/chess_types.h"

namespace vk2 {

struct ChessPosition {
    // Piece code per 0x88 index: on-board squares 0..13 or 7, off-board bytes 6.
    uint8_t board[128];
    uint8_t side = 0;      // 0 white, 1 black to move
    uint8_t opponent = 1;
    uint8_t castling = 0;  // kCastleWK | kCastleWQ | kCastleBK | kCastleBQ
    uint8_t enPassant = 0; // target square, 0 none

    ChessPosition();

    // Empties the board (7 on the board, 6 off it).
    void Clear();
    // The standard start position.
    void SetStart();

    // Reads a FEN text: placement, side, castling and en-passant fields are
    // required; the two counters are optional and ignored. A malformed text or
    // an impossible position (no king, more than 16 pieces a side, a pawn on the
    // first or last rank, an en-passant field without the pawn that moved) is
    // refused with a logged error and leaves the record unchanged.
    bool ReadFen(const char* text);

    // Plays coordinate move text such as "e2e4" or "e7e8q" on the record without
    // a legality test. Refused (false, record unchanged) when the text is not
    // two squares a1..h8 with an optional promotion letter, or when the result
    // would not be a position (a king taken).
    bool ApplyMoveText(const char* text);

    // Checks the invariants the search board relies on; `why` receives the reason.
    bool IsSound(const char** why) const;
};

// Parses "e2e4" / "e7e8q": file letters a-h in either case, ranks 1-8, an
// optional promotion letter q, r, b or n in either case. False for anything else.
bool ParseMoveSquares(const char* text, int* from, int* to, int* promoLetter);

// The FEN of a position record; counters are always written as "0 1". The text
// lives in a per-thread buffer that the next call overwrites.
const char* WriteFen(const ChessPosition& pos);

}  // namespace vk2
