#pragma once
// Basic encodings of the chess engine: 0x88 squares, piece codes, the packed
// four-byte move and the values every other part of the engine shares.
#include <cstdint>
#include <cstring>

namespace vk2 {

// A square is file * 16 + rank (a1 = 0x00, a8 = 0x07, h1 = 0x70, h8 = 0x77).
// Any value with a bit of 0x88 set lies off the board.
inline bool OnBoard(int sq) { return (sq & 0x88) == 0; }
inline int SqFile(int sq) { return sq >> 4; }
inline int SqRank(int sq) { return sq & 7; }
inline int MakeSq(int file, int rank) { return file * 16 + rank; }
// King distance: the larger of the file and rank distances.
inline int SqDistance(int a, int b)
{
    int df = SqFile(a) - SqFile(b), dr = SqRank(a) - SqRank(b);
    if (df < 0) df = -df;
    if (dr < 0) dr = -dr;
    return df > dr ? df : dr;
}
// Light squares: a1 is dark.
inline bool IsLightSquare(int sq) { return ((SqFile(sq) + SqRank(sq)) & 1) != 0; }

// Steps: the eight king steps (diagonals first; also the queen's directions,
// bishops 0-3, rooks 4-7) and the knight's jumps.
inline constexpr int kKingSteps[8] = {-15, 17, -17, 15, 1, -16, 16, -1};
inline constexpr int kKnightSteps[8] = {-14, 18, 33, 31, 14, -18, -33, -31};

// Piece codes; bit 3 marks black.
enum ChessPieceCode : uint8_t {
    kWhiteKing = 0, kWhiteBishop = 1, kWhiteKnight = 2, kWhiteRook = 3, kWhitePawn = 4,
    kWhiteQueen = 5, kOffBoard = 6, kEmptySquare = 7,
    kBlackKing = 8, kBlackBishop = 9, kBlackKnight = 10, kBlackRook = 11, kBlackPawn = 12,
    kBlackQueen = 13,
};
// Piece types (code & 7).
enum ChessPieceType : uint8_t { kKing = 0, kBishop = 1, kKnight = 2, kRook = 3, kPawn = 4, kQueen = 5 };

constexpr int kWhite = 0;
constexpr int kBlack = 1;

inline int PieceType(int code) { return code & 7; }
inline int PieceColor(int code) { return (code >> 3) & 1; }
inline bool IsPiece(int code) { return (code & 7) < 6; }
inline bool IsSlider(int code) { return IsPiece(code) && (code & 1) != 0; }
inline int MakePiece(int color, int type) { return (color << 3) | type; }

// Letters of the codes 0..15, used for promotion letters in move text.
constexpr char kPieceLetters[] = "KBNRPQ# kbnrpq%";

// Values by code: material counts, exchanges and move ordering.
constexpr int kPieceValue[16] = {20000, 330, 330, 560, 100, 1040, 0, 0,
                                 20000, 330, 330, 560, 100, 1040, 0, 0};

// Move flags (byte 3): low nibble the captured code (7 none).
constexpr uint8_t kMovePromotion = 0x10;
constexpr uint8_t kMoveCastle = 0x20;
constexpr uint8_t kMoveEnPassant = 0x40;
constexpr uint8_t kMoveCapture = 0x80;
constexpr uint8_t kQuietFlags = 0x07;

// The packed move: from, piece (the new piece for a promotion), to, flags.
struct ChessMove {
    uint8_t from = 0x88;
    uint8_t piece = 6;
    uint8_t to = 0x88;
    uint8_t flags = 6;

    constexpr ChessMove() = default;
    constexpr ChessMove(uint8_t f, uint8_t p, uint8_t t, uint8_t fl) : from(f), piece(p), to(t), flags(fl) {}

    uint32_t Word() const { return from | (uint32_t(piece) << 8) | (uint32_t(to) << 16) | (uint32_t(flags) << 24); }
    static ChessMove FromWord(uint32_t w)
    {
        return ChessMove(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
    }
    bool IsValid() const { return (from & 0x88) == 0; }
    bool IsNull() const { return Word() == 0; }
    bool IsQuiet() const { return flags < 0x10; }
    bool IsCapture() const { return (flags & kMoveCapture) != 0; }
    bool IsPromotion() const { return (flags & kMovePromotion) != 0; }
    bool IsCastle() const { return (flags & kMoveCastle) != 0; }
    bool IsEnPassant() const { return (flags & kMoveEnPassant) != 0; }
    int Captured() const { return flags & 15; }
    bool operator==(const ChessMove& o) const { return Word() == o.Word(); }
    bool operator!=(const ChessMove& o) const { return Word() != o.Word(); }
};
static_assert(sizeof(ChessMove) == 4, "ChessMove is four bytes");

// The move written into empty move slots.
constexpr ChessMove kEmptyMove{0x78, 0x0E, 0x78, 0x0E};
// The answer when there is no move.
constexpr ChessMove kNoMove{0x88, 0x06, 0x88, 0x06};
// Passing the turn.
constexpr ChessMove kNullMove{0, 0, 0, 0};

// The four castling moves.
constexpr ChessMove kCastleWhiteShort{0x40, 0, 0x60, 0x27};
constexpr ChessMove kCastleWhiteLong{0x40, 0, 0x20, 0x27};
constexpr ChessMove kCastleBlackShort{0x47, 8, 0x67, 0x27};
constexpr ChessMove kCastleBlackLong{0x47, 8, 0x27, 0x27};

// Castling rights.
constexpr uint8_t kCastleWK = 1, kCastleWQ = 2, kCastleBK = 4, kCastleBQ = 8;

// Largest number of moves a frame or the root list holds. A legal position has
// at most 218 moves; this bound covers every pseudo-legal list a position of at
// most 16 pieces a side can produce.
constexpr int kMaxMoves = 512;
// Ply stack: the root and 60 more plies; the search stops at ply 58.
constexpr int kMaxPly = 61;

// Score conventions.
constexpr int kMateScore = 32000;
constexpr int kKingCaptureScore = 32001;
constexpr int kMateBound = 30000;

// Letter of a piece code: 'K' 0 ... 'q' 13, 7 for anything else.
int PieceFromLetter(int c);

}  // namespace vk2
