/*
 * Finds book moves for a position by replaying the whole book, a tree of lines stored as two-byte
 * records, and comparing each position reached with the wanted one. The comparison also covers the
 * colour-swapped, rank-flipped position, so one book line serves both sides. CollectCandidates
 * drives a Replay through the records and skips subtrees that can no longer reach the target. The
 * two pick methods filter its list and choose a move at random, returning kNoMove when nothing is
 * left.
 */
#include "chessengine/opening_book.h"

#include <cstring>

#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "platform/random.h"

namespace vk2 {

namespace {

// Book piece codes: 0 empty, 1 king, 2 queen, 3 knight, 4 bishop, 5 rook, 6 pawn, +8 black.
constexpr uint8_t kBookKing = 1, kBookQueen = 2, kBookRook = 5, kBookPawn = 6, kBookBlack = 8;

// The engine and the book number the piece types differently but both mark black with bit 3, so
// only the low three bits go through the map.
uint8_t EngineToBook(int code)
{
    static const uint8_t kMap[8] = {1, 4, 3, 5, 6, 2, 0, 0};
    if (!IsPiece(code)) return 0;
    return uint8_t(kMap[code & 7] | (code & 8));
}

// Book squares count along ranks while the boards here are stored file by file: e2 is book square
// 12 and board index 33.
inline int Idx(int bookSq) { return (bookSq & 7) * 8 + (bookSq >> 3); }  // rank*8+file -> file*8+rank
inline int FileOf(int bookSq) { return bookSq & 7; }
inline int RankOf(int bookSq) { return bookSq >> 3; }
// Keeps the file and mirrors the rank, so e2 (12) becomes e7 (52). Applying it twice gives the
// square back, so it also converts a mirrored book move to the real board.
inline int FlipRank(int bookSq) { return ((7 - RankOf(bookSq)) << 3) | FileOf(bookSq); }
// Empty squares must stay 0; flipping the colour bit on them would make 8, which matches no empty
// square in a comparison.
inline uint8_t SwapColour(uint8_t c) { return c ? uint8_t(c ^ kBookBlack) : 0; }

void InitialBoard(uint8_t* b)
{
    static const uint8_t kBack[8] = {5, 3, 4, 2, 1, 4, 3, 5};
    std::memset(b, 0, 64);
    for (int f = 0; f < 8; ++f) {
        b[f * 8 + 0] = kBack[f];
        b[f * 8 + 1] = kBookPawn;
        b[f * 8 + 6] = kBookPawn | kBookBlack;
        b[f * 8 + 7] = uint8_t(kBack[f] | kBookBlack);
    }
}

void Count(const uint8_t* b, int* counts)
{
    // The totals at 0 and 2 include the pawns, which are counted again at 1 and 3.
    counts[0] = counts[1] = counts[2] = counts[3] = 0;
    for (int i = 0; i < 64; ++i) {
        if (!b[i]) continue;
        int black = (b[i] & kBookBlack) ? 2 : 0;
        counts[black]++;
        if ((b[i] & 7) == kBookPawn) counts[black + 1]++;
    }
}

// Start squares (bits 0-7 a2..h2, 8-15 a7..h7) that no longer hold their pawn.
uint16_t PawnsLeft(const uint8_t* b)
{
    uint16_t m = 0;
    for (int f = 0; f < 8; ++f) {
        if (b[f * 8 + 1] != kBookPawn) m |= uint16_t(1u << f);
        if (b[f * 8 + 6] != (kBookPawn | kBookBlack)) m |= uint16_t(1u << (8 + f));
    }
    return m;
}

// Uses the same bit layout as PawnsLeft, so the two masks can be compared directly. Squares off
// the second and seventh ranks give 0 and leave the touched mask unchanged.
uint16_t StartBit(int bookSq)
{
    int r = RankOf(bookSq), f = FileOf(bookSq);
    if (r == 1) return uint16_t(1u << f);
    if (r == 6) return uint16_t(1u << (8 + f));
    return 0;
}

// The state of one probe.
struct Replay {
    uint8_t replay[64];
    int replayCounts[4];  // white pieces, white pawns, black pieces, black pawns
    // Start squares that some replayed move has left or entered. The original pawn of such a
    // square is gone for good, as pawns never move back, so bits are only added until Reset.
    uint16_t touched = 0;
    uint8_t target[64];
    uint8_t mirror[64];
    int targetSide = 0;
    uint8_t targetCastling = 0;
    int targetCounts[4];
    int mirrorCounts[4];
    uint16_t targetLeft = 0;  // start squares whose pawn has left, in the target
    uint16_t mirrorLeft = 0;

    void Reset();
    void Apply(int from, int to);
    bool Prune(int from, int to, bool pawnMove, bool captured, bool special) const;
};

}  // namespace

OpeningBook::~OpeningBook()
{
    // The flag records where the buffer came from: one loaded by the file server goes back through
    // ReleaseTempBuffer, one copied by OpenFromMemory was made with new[].
    if (fromFileServer_) ReleaseTempBuffer(data_);
    else delete[] data_;
}

bool OpeningBook::Open()
{
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(kOpeningBookFile, &buffer, &size) || !buffer) return false;
    if (size < 2) {
        ReleaseTempBuffer(buffer);
        return false;
    }
    if (size & 1) VK2_WARNING("Brenk: opening book \"%s\" has an odd size (%u bytes)", kOpeningBookFile, size);
    data_ = static_cast<uint8_t*>(buffer);
    // Records are two bytes long, so a trailing odd byte is dropped.
    size_ = size & ~1u;
    fromFileServer_ = true;
    return true;
}

bool OpeningBook::OpenFromMemory(const uint8_t* data, size_t size)
{
    if (fromFileServer_) ReleaseTempBuffer(data_);
    else delete[] data_;
    // Cleared before the new data is checked, so a refused call leaves no pointer to the freed
    // buffer.
    data_ = nullptr;
    size_ = 0;
    fromFileServer_ = false;
    if (!data || size < 2 || size > 0x7FFFFFFEu) return false;
    size_ = uint32_t(size) & ~1u;
    data_ = new uint8_t[size_];
    std::memcpy(data_, data, size_);
    return true;
}

void Replay::Reset()
{
    InitialBoard(replay);
    replayCounts[0] = 16;
    replayCounts[1] = 8;
    replayCounts[2] = 16;
    replayCounts[3] = 8;
    touched = 0;
}

void Replay::Apply(int from, int to)
{
    uint8_t* b = replay;
    int fi = Idx(from), ti = Idx(to);
    uint8_t piece = b[fi];
    uint8_t victim = b[ti];
    if (victim) {
        int black = (victim & kBookBlack) ? 2 : 0;
        replayCounts[black]--;
        if ((victim & 7) == kBookPawn) replayCounts[black + 1]--;
    }
    int type = piece & 7;
    bool black = (piece & kBookBlack) != 0;
    // A pawn that changes file onto an empty square can only be capturing en passant. The rank
    // test holds for a white pawn on the fifth rank or a black one on the fourth.
    if (type == kBookPawn && !victim && FileOf(from) != FileOf(to) && RankOf(from) == (black ? 3 : 4)) {
        // En passant: the pawn beside the target goes.
        int vi = FileOf(to) * 8 + RankOf(from);
        if (b[vi]) {
            int vb = (b[vi] & kBookBlack) ? 2 : 0;
            replayCounts[vb]--;
            replayCounts[vb + 1]--;
            b[vi] = 0;
        }
    }
    b[ti] = piece;
    b[fi] = 0;
    // The book stores castling as the king's move alone, so the rook is brought over here: h-file
    // to f-file, or a-file to d-file.
    if (type == kBookKing && FileOf(from) == 4 && RankOf(from) == RankOf(to) && RankOf(from) == (black ? 7 : 0)) {
        int r = RankOf(from);
        if (FileOf(to) == 6) {
            b[5 * 8 + r] = b[7 * 8 + r];
            b[7 * 8 + r] = 0;
        } else if (FileOf(to) == 2) {
            b[3 * 8 + r] = b[0 * 8 + r];
            b[0 * 8 + r] = 0;
        }
    }
    // A record has no field for the promotion piece, so the replay always makes a queen.
    if (type == kBookPawn && (RankOf(to) == 7 || RankOf(to) == 0)) b[ti] = uint8_t(kBookQueen | (piece & kBookBlack));
    touched |= StartBit(from) | StartBit(to);
}

// Tells whether the line just extended by Apply can no longer reach the target. It answers true
// only if both the direct and the mirrored position are ruled out, since either could still match
// further down. The evidence is what a game cannot undo: a pawn gone from its start square, or a
// piece or pawn total already below the target's.
bool Replay::Prune(int from, int to, bool pawnMove, bool captured, bool special) const
{
    if (pawnMove) {
        bool black = RankOf(to) < RankOf(from);
        bool ownHalf = black ? RankOf(to) >= 3 : RankOf(to) <= 4;
        if (ownHalf) {
            // A start square left in the replay but still holding its pawn in the target.
            bool direct = (touched & ~targetLeft) != 0;
            bool mirrored = (touched & ~mirrorLeft) != 0;
            if (direct && mirrored) return true;
        }
    }
    if (captured || special) {
        const int* r = replayCounts;
        bool direct = r[0] < targetCounts[0] || r[2] < targetCounts[2] || r[1] < targetCounts[1] ||
                      r[3] < targetCounts[3];
        bool mirrored = r[0] < mirrorCounts[0] || r[2] < mirrorCounts[2] || r[1] < mirrorCounts[1] ||
                        r[3] < mirrorCounts[3];
        if (direct && mirrored) return true;
    }
    return false;
}

int OpeningBook::CollectCandidates(const ChessBoard& board, BookCandidate* out) const
{
    ChessPosition pos;
    board.GetPosition(pos);
    return CollectCandidates(pos, out);
}

// Walks the records depth first and writes the book moves for the position to out, which must have
// room for kMaxBookCandidates entries. The same move reached through different lines is listed
// once for each, as duplicates are not merged.
int OpeningBook::CollectCandidates(const ChessPosition& pos, BookCandidate* out) const
{
    if (!IsOpen()) return 0;
    Replay rp;
    // Target and its colour rp.mirror.
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            uint8_t c = EngineToBook(pos.board[MakeSq(f, r)]);
            rp.target[f * 8 + r] = c;
            rp.mirror[f * 8 + (7 - r)] = SwapColour(c);
        }
    Count(rp.target, rp.targetCounts);
    Count(rp.mirror, rp.mirrorCounts);
    rp.targetLeft = PawnsLeft(rp.target);
    rp.mirrorLeft = PawnsLeft(rp.mirror);
    rp.targetSide = pos.side;
    rp.targetCastling = pos.castling;

    rp.Reset();
    uint8_t lineFrom[kMaxBookDepth], lineTo[kMaxBookDepth];
    bool branch[kMaxBookDepth];
    int depth = 0;
    int skip = 256;  // depth of the pruned record, 256 when not skipping
    int count = 0;
    const uint32_t records = size_ / 2;
    for (uint32_t i = 0; i < records; ++i) {
        // The low six bits of the bytes are the from and to squares. In the first byte, 0x80 ends
        // a line and a clear 0x40 means another move for this ply follows later; the top two bits
        // of the second select the weight.
        uint8_t b0 = data_[2 * i], b1 = data_[2 * i + 1];
        int from = b0 & 63, to = b1 & 63;
        if (depth >= kMaxBookDepth) {
            VK2_WARNING("Brenk: opening book line deeper than %d moves; the rest is ignored", kMaxBookDepth);
            break;
        }
        int d = depth;
        branch[d] = (b0 & 0x40) == 0;
        lineFrom[d] = uint8_t(from);
        lineTo[d] = uint8_t(to);
        depth = d + 1;
        if (skip == 256) {
            int replaySide = d & 1;
            int match = 0;
            // The test comes before the record's move is applied, so a match means that this move
            // is the book's answer to the wanted position. White moves at even depths, and a
            // mirrored match needs the opposite side to move.
            if (replaySide == rp.targetSide && std::memcmp(rp.replay, rp.target, 64) == 0) match = 1;
            else if (replaySide != rp.targetSide && std::memcmp(rp.replay, rp.mirror, 64) == 0) match = 2;
            if (match && count < kMaxBookCandidates) {
                int cf = match == 2 ? FlipRank(from) : from;
                int ct = match == 2 ? FlipRank(to) : to;
                uint8_t piece = rp.target[Idx(cf)];
                uint8_t dest = rp.target[Idx(ct)];
                int sideBit = rp.targetSide ? kBookBlack : 0;
                // The move is checked against the real position: it must start on a piece of the
                // side to move and must not end on one of that side's own.
                bool ok = piece != 0 && (piece & kBookBlack) == sideBit && cf != ct &&
                          (dest == 0 || (dest & kBookBlack) != sideBit);
                uint8_t promo = 0;
                if (ok && (piece & 7) == kBookPawn && RankOf(ct) == (rp.targetSide ? 0 : 7)) promo = 2;
                // Comparing the boards says nothing about castling rights, so a castling move also
                // needs its rook in the corner and the matching right.
                if (ok && (piece & 7) == kBookKing && FileOf(cf) == 4 && RankOf(cf) == RankOf(ct) &&
                    RankOf(cf) == (rp.targetSide ? 7 : 0)) {
                    int rank = RankOf(cf);
                    uint8_t rook = uint8_t(kBookRook | sideBit);
                    if (FileOf(ct) == 6)
                        ok = rp.target[7 * 8 + rank] == rook && (rp.targetCastling & (rp.targetSide ? kCastleBK : kCastleWK));
                    else if (FileOf(ct) == 2)
                        ok = rp.target[0 * 8 + rank] == rook && (rp.targetCastling & (rp.targetSide ? kCastleBQ : kCastleWQ));
                }
                if (ok) {
                    static const uint8_t kWeights[4] = {1, 2, 4, 3};
                    out[count++] = {uint8_t(cf), uint8_t(ct), promo, kWeights[b1 >> 6]};
                }
            }
            uint8_t piece = rp.replay[Idx(from)];
            bool pawnMove = (piece & 7) == kBookPawn;
            bool captured = rp.replay[Idx(to)] != 0;
            // An en passant capture leaves the target square empty and escapes the captured test,
            // so the piece totals before and after the move are compared as well.
            int before = rp.replayCounts[0] + rp.replayCounts[2];
            rp.Apply(from, to);
            bool special = pawnMove && (before != rp.replayCounts[0] + rp.replayCounts[2] || RankOf(to) == 0 || RankOf(to) == 7);
            if (rp.Prune(from, to, pawnMove, captured, special)) skip = d;
        }
        if (b0 & 0x80) {
            // End of the line: back to the deepest open branch point.
            int j = d;
            while (j >= 0 && !branch[j]) --j;
            if (j < 0) break;
            // The branch point still lies below the pruned move, so the replay stays idle and only
            // the depth is moved back.
            if (skip != 256 && j > skip) {
                depth = j;
                continue;
            }
            skip = 256;
            // Apply keeps nothing to undo a move with, so the shared beginning of the line is
            // replayed from the initial position.
            rp.Reset();
            for (int k = 0; k < j; ++k) rp.Apply(lineFrom[k], lineTo[k]);
            depth = j;
        }
    }
    return count;
}

// Drops candidates of weight 4, which come from records whose top two bits are 2. The list is
// compacted in place and keeps its order, which PickWeighted relies on.
int OpeningBook::FilterCandidates(BookCandidate* list, int count) const
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (list[i].weight <= 3) list[n++] = list[i];
    return n;
}

ChessMove OpeningBook::ToMove(const BookCandidate& c, int sideToMove)
{
    if (c.from == c.to) return kEmptyMove;
    uint8_t from = uint8_t(MakeSq(FileOf(c.from), RankOf(c.from)));
    uint8_t to = uint8_t(MakeSq(FileOf(c.to), RankOf(c.to)));
    if (c.promotion) return ChessMove(from, uint8_t(MakePiece(sideToMove, kQueen)), to, kMovePromotion);
    // Only the squares are filled in; piece and flags stay 0 even for a capture or castling.
    return ChessMove(from, 0, to, 0);
}

// Favours candidates by their place in the list, not by their weight field, which counts only in
// the filter.
ChessMove OpeningBook::PickWeighted(const ChessBoard& board)
{
    BookCandidate list[kMaxBookCandidates];
    int a = FilterCandidates(list, CollectCandidates(board, list));
    if (a == 0) return kNoMove;
    if (a == 1) return ToMove(list[0], board.side);
    int total = a * (a + 1) / 2;
    int n = plat::Random() % total;
    // With three candidates, n runs from 0 to 5 and q takes 0, 0, 1, 2, 3, 4. The first is then
    // chosen for three values of n, the second for two and the third for one.
    int q = n > 0 ? n - 1 : 0;
    // Runs 0..a-1, 0..a-2, ..., 0: candidate k appears a - k times.
    for (int len = a; len > 0; --len) {
        if (q < len) return ToMove(list[q], board.side);
        q -= len;
    }
    return ToMove(list[0], board.side);
}

// Gives each list entry the same chance, so a move listed twice is twice as likely. The empty list
// is handled first, as the remainder by zero would be undefined.
ChessMove OpeningBook::PickUniform(const ChessBoard& board)
{
    BookCandidate list[kMaxBookCandidates];
    int a = FilterCandidates(list, CollectCandidates(board, list));
    if (a == 0) return kNoMove;
    return ToMove(list[plat::Random() % a], board.side);
}

}  // namespace vk2
