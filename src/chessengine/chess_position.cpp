/*
 * Turns FEN and coordinate move text into position records and writes records back as FEN. ReadFen
 * and ApplyMoveText both work on a separate record, put it through IsSound, and assign it to the
 * object only on success. Squares are file * 16 + rank, so adding 1 goes up one rank and e4 is
 * 0x43. Square 0 is a1, which can't be an en-passant target, so 0 can stand for none. The
 * constructor itself goes through ParseFen, so parsing must not construct a default ChessPosition
 * or it would recurse without end.
 */
#include "chessengine/chess_position.h"

#include <cstdio>
#include <cstring>

#include "core/kernel/logger.h"

namespace vk2 {

namespace {

const char* const kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Gives 0..7 for a file letter in either case and -1 for other characters, the terminator
// included, so callers that test it first do not read past the end of a short text.
int LowerFile(int c)
{
    if (c >= 'A' && c <= 'H') return c - 'A';
    if (c >= 'a' && c <= 'h') return c - 'a';
    return -1;
}

// Parses into `out`; on failure returns the reason.
const char* ParseFen(const char* text, ChessPosition& out)
{
    if (!text) return "no text";
    const char* p = text;
    while (IsBlank(*p)) ++p;
    // Digits and an early '/' only skip squares, so the board must start out empty.
    out.Clear();
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        for (;;) {
            char c = *p;
            if (c == 0) return "the placement ends early";
            if (c == '/' || IsBlank(c)) break;
            if (c >= '1' && c <= '8') {
                file += c - '0';
                if (file > 8) return "too many squares in a rank";
                ++p;
                continue;
            }
            int code = PieceFromLetter(c);
            if (code == 7) return "a bad letter in the placement";
            // A digit may bring file to exactly 8, as in "8P"; a piece there would get index 0x80
            // or more, beyond the 128-byte board.
            if (file >= 8) return "too many squares in a rank";
            out.board[MakeSq(file, rank)] = uint8_t(code);
            ++file;
            ++p;
        }
        // A '/' may end a rank early; ranks 8..2 end with '/', rank 1 with a blank.
        if (rank > 0) {
            if (*p != '/') return "too few ranks";
            ++p;
        } else if (!IsBlank(*p)) {
            return "too many ranks";
        }
    }
    while (IsBlank(*p)) ++p;
    if (*p == 'w' || *p == 'W') out.side = 0;
    else if (*p == 'b' || *p == 'B') out.side = 1;
    else return "no side to move";
    out.opponent = uint8_t(out.side ^ 1);
    ++p;
    if (!IsBlank(*p)) return "no castling field";
    while (IsBlank(*p)) ++p;
    if (*p == 0) return "no castling field";
    uint8_t rights = 0;
    if (*p == '-') {
        ++p;
    } else {
        for (; *p && !IsBlank(*p); ++p) {
            switch (*p) {
            case 'K':
                // A right is granted only when king and rook stand at home; otherwise the letter
                // is dropped without refusing the text, so "KQkq" with just the h1 rook missing
                // keeps the other three.
                if (out.board[0x40] == kWhiteKing && out.board[0x70] == kWhiteRook) rights |= kCastleWK;
                break;
            case 'Q':
                if (out.board[0x40] == kWhiteKing && out.board[0x00] == kWhiteRook) rights |= kCastleWQ;
                break;
            case 'k':
                if (out.board[0x47] == kBlackKing && out.board[0x77] == kBlackRook) rights |= kCastleBK;
                break;
            case 'q':
                if (out.board[0x47] == kBlackKing && out.board[0x07] == kBlackRook) rights |= kCastleBQ;
                break;
            default: return "a bad letter in the castling field";
            }
        }
    }
    if (!IsBlank(*p)) return "no en-passant field";
    out.castling = rights;
    while (IsBlank(*p)) ++p;
    if (*p == '-') {
        out.enPassant = 0;
        ++p;
    } else {
        int f = LowerFile(p[0]);
        if (f < 0 || (p[1] != '3' && p[1] != '6')) return "a bad en-passant field";
        out.enPassant = uint8_t(MakeSq(f, p[1] - '1'));
        p += 2;
    }
    if (*p != 0 && !IsBlank(*p)) return "a bad en-passant field";
    const char* why = nullptr;
    if (!out.IsSound(&why)) return why;
    return nullptr;
}

}  // namespace

ChessPosition::ChessPosition() { SetStart(); }

void ChessPosition::Clear()
{
    for (int i = 0; i < 128; ++i) board[i] = OnBoard(i) ? kEmptySquare : kOffBoard;
    side = 0;
    opponent = 1;
    castling = 0;
    enPassant = 0;
}

void ChessPosition::SetStart()
{
    ParseFen(kStartFen, *this);
}

// The reason is written on failure without a null test, so callers must pass a real pointer; on
// success it is left untouched.
bool ChessPosition::IsSound(const char** why) const
{
    int kings[2] = {0, 0}, count[2] = {0, 0};
    for (int sq = 0; sq < 128; ++sq) {
        if (!OnBoard(sq)) continue;
        int c = board[sq];
        if (c == kEmptySquare) continue;
        if (!IsPiece(c)) { *why = "a bad piece code"; return false; }
        ++count[PieceColor(c)];
        if (PieceType(c) == kKing) ++kings[PieceColor(c)];
        if (PieceType(c) == kPawn && (SqRank(sq) == 0 || SqRank(sq) == 7)) {
            *why = "a pawn on the first or last rank";
            return false;
        }
    }
    if (kings[0] != 1 || kings[1] != 1) { *why = "not one king a side"; return false; }
    if (count[0] > 16 || count[1] > 16) { *why = "more than 16 pieces a side"; return false; }
    if (side > 1) { *why = "a bad side to move"; return false; }
    if (enPassant) {
        // The target lies behind a pawn of the side that just moved, on an empty square.
        int t = enPassant;
        bool ok = OnBoard(t) && board[t] == kEmptySquare;
        // With white to move the target is on rank index 5: for e6 (0x45) a black pawn must stand
        // on e5 (0x44), and e7 (0x46), where it came from, must be empty. Black to move mirrors
        // this on index 2.
        if (ok && side == 0) ok = SqRank(t) == 5 && board[t - 1] == kBlackPawn && board[t + 1] == kEmptySquare;
        if (ok && side == 1) ok = SqRank(t) == 2 && board[t + 1] == kWhitePawn && board[t - 1] == kEmptySquare;
        if (!ok) { *why = "an en-passant field without the pawn that moved"; return false; }
    }
    return true;
}

bool ChessPosition::ReadFen(const char* text)
{
    ChessPosition tmp;
    const char* why = ParseFen(text, tmp);
    if (why) {
        VK2_ERROR("Brenk: refused FEN \"%.100s\": %s", text ? text : "(null)", why);
        return false;
    }
    *this = tmp;
    return true;
}

bool ParseMoveSquares(const char* text, int* from, int* to, int* promoLetter)
{
    if (!text) return false;
    int f0 = LowerFile(text[0]);
    if (f0 < 0 || text[1] < '1' || text[1] > '8') return false;
    int f1 = LowerFile(text[2]);
    if (f1 < 0 || text[3] < '1' || text[3] > '8') return false;
    int promo = 0;
    if (text[4] != 0) {
        char c = text[4];
        // The terminator was ruled out above, which matters because strchr would count it as a
        // match; text[5] must then end the string.
        if (!std::strchr("qrbnQRBN", c) || text[5] != 0) return false;
        promo = c;
    }
    *from = MakeSq(f0, text[1] - '1');
    *to = MakeSq(f1, text[3] - '1');
    if (promoLetter) *promoLetter = promo;
    return true;
}

bool ChessPosition::ApplyMoveText(const char* text)
{
    int from = 0, to = 0, promo = 0;
    if (!ParseMoveSquares(text, &from, &to, &promo)) return false;
    ChessPosition next = *this;
    uint8_t* b = next.board;
    int piece = b[from];
    bool pawn = PieceType(piece) == kPawn && piece != kEmptySquare;
    if (pawn && (SqRank(to) == 7 || SqRank(to) == 0)) {
        // A pawn reaching its last rank always becomes a piece: the letter's, or a queen.
        int type = promo ? PieceType(PieceFromLetter(promo)) : kQueen;
        piece = MakePiece(PieceColor(piece), type);
    }
    // A pawn moving diagonally onto an empty square takes the pawn beside it.
    if (pawn && SqFile(from) != SqFile(to) && b[to] == kEmptySquare) {
        int victim = MakeSq(SqFile(to), SqRank(from));
        if (PieceType(b[victim]) == kPawn && b[victim] != kEmptySquare && PieceColor(b[victim]) != PieceColor(piece))
            b[victim] = kEmptySquare;
    }
    b[from] = kEmptySquare;
    b[to] = uint8_t(piece);
    // Castling is recognised by the king moving two files along its rank: e1g1 brings the rook
    // from h1 to f1, e8c8 from a8 to d8. The castling rights are not consulted.
    if (PieceType(piece) == kKing && SqRank(from) == SqRank(to)) {
        int df = SqFile(to) - SqFile(from);
        int rookCode = MakePiece(PieceColor(piece), kRook);
        if (df == 2 && b[MakeSq(7, SqRank(from))] == rookCode) {
            b[MakeSq(7, SqRank(from))] = kEmptySquare;
            b[MakeSq(5, SqRank(from))] = uint8_t(rookCode);
        } else if (df == -2 && b[MakeSq(0, SqRank(from))] == rookCode) {
            b[MakeSq(0, SqRank(from))] = kEmptySquare;
            b[MakeSq(3, SqRank(from))] = uint8_t(rookCode);
        }
    }
    next.enPassant = 0;
    if (pawn) {
        int dr = SqRank(to) - SqRank(from);
        // The midpoint is the square passed over: e2e4 is 0x41 to 0x43, giving 0x42, e3.
        if (dr == 2 || dr == -2) next.enPassant = uint8_t((from + to) / 2);
    }
    // Clears rights by square, whatever piece moved; applied to both ends of the move, it also
    // covers a rook captured at home, so h1h8 drops K and k together.
    auto clearAt = [&](int sq) {
        if (sq == 0x40) next.castling &= ~(kCastleWK | kCastleWQ);
        if (sq == 0x70) next.castling &= ~kCastleWK;
        if (sq == 0x00) next.castling &= ~kCastleWQ;
        if (sq == 0x47) next.castling &= ~(kCastleBK | kCastleBQ);
        if (sq == 0x77) next.castling &= ~kCastleBK;
        if (sq == 0x07) next.castling &= ~kCastleBQ;
    };
    clearAt(from);
    clearAt(to);
    // The side must flip before IsSound runs, as its en-passant test depends on who is to move
    // next.
    next.side ^= 1;
    next.opponent = uint8_t(next.side ^ 1);
    const char* why = nullptr;
    // Keep the target only when it is a real one for the new side to move.
    if (next.enPassant && !next.IsSound(&why)) next.enPassant = 0;
    // Checked again because the target may just have been dropped: this pass refuses only for the
    // board itself, such as a captured king.
    if (!next.IsSound(&why)) return false;
    *this = next;
    return true;
}

const char* WriteFen(const ChessPosition& pos)
{
    // The longest text fits: 71 characters of placement, 3 for the side and its blanks, 4 of
    // castling, a blank, 2 of en passant and 5 for the counters with the terminator make 86.
    static thread_local char buffer[128];
    char* o = buffer;
    for (int rank = 7; rank >= 0; --rank) {
        int run = 0;
        for (int file = 0; file < 8; ++file) {
            int c = pos.board[MakeSq(file, rank)];
            if (c == kEmptySquare) {
                ++run;
                continue;
            }
            if (run) *o++ = char('0' + run);
            run = 0;
            *o++ = IsPiece(c) ? kPieceLetters[c] : '?';
        }
        if (run) *o++ = char('0' + run);
        if (rank) *o++ = '/';
    }
    *o++ = ' ';
    *o++ = pos.side == 1 ? 'b' : 'w';
    *o++ = ' ';
    if (!pos.castling) *o++ = '-';
    if (pos.castling & kCastleWK) *o++ = 'K';
    if (pos.castling & kCastleWQ) *o++ = 'Q';
    if (pos.castling & kCastleBK) *o++ = 'k';
    if (pos.castling & kCastleBQ) *o++ = 'q';
    *o++ = ' ';
    if (pos.enPassant) {
        *o++ = char('a' + SqFile(pos.enPassant));
        *o++ = char('1' + SqRank(pos.enPassant));
    } else {
        *o++ = '-';
    }
    std::memcpy(o, " 0 1", 5);
    return buffer;
}

}  // namespace vk2
