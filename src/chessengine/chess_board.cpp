/*
 * Holds a chess position for a search and updates it move by move. MakeMove copies the ply state
 * to the next entry of `states` and changes attacks, occupancy, keys and material there;
 * UnmakeMove steps back to the old entry and undoes by hand only the shared board, slots, lists
 * and masks, so moves must be undone in reverse order. A square holds its file in the high nibble
 * and its rank in the low one, and squares[sq + 8] holds the slot of the piece on sq. Bit i of a
 * mask or attack entry means slot i of that colour. SetPosition builds everything through Rebuild.
 */
#include "chessengine/chess_board.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vk2 {

namespace {

// Favours the d and e files, then c and f. It only breaks ties in AdvanceRank.
const int kFileCentre[8] = {0, 0, 1, 2, 2, 1, 0, 0};

// Order of equal pieces in a list: advancement, then centrality.
int AdvanceRank(int code, int sq)
{
    // Counts ranks from the piece's own side, and the home rank gives 0 on any file. A white pawn
    // on e4 gets 3 + 2 = 5, as does a black one on e5.
    int r = PieceColor(code) == kWhite ? SqRank(sq) : 7 - SqRank(sq);
    return r == 0 ? 0 : r + kFileCentre[SqFile(sq)];
}

// The per-ply copy of the state. A plain memcpy of this size becomes a string
// move, whose start-up costs more than the copy itself.
inline void CopyPlyState(ChessPlyState* dst, const ChessPlyState* src)
{
#if defined(__SSE2__)
    // The loop copies whole 16-byte vectors, so a size that is no multiple of 16 would lose its
    // tail. The load and store used also need both addresses aligned to 16 bytes.
    static_assert(sizeof(ChessPlyState) % 16 == 0, "whole vectors");
    constexpr int kVectors = int(sizeof(ChessPlyState) / 16);
    const __m128i* s = reinterpret_cast<const __m128i*>(src);
    __m128i* d = reinterpret_cast<__m128i*>(dst);
#pragma GCC unroll 32
    for (int i = 0; i < kVectors; ++i) _mm_store_si128(d + i, _mm_load_si128(s + i));
#else
    std::memcpy(dst, src, sizeof(ChessPlyState));
#endif
}

// XORs `bit` into the entries of the step targets of a king or a knight.
inline void XorTargets(uint16_t* att, const ChessStepTargets& st, uint16_t bit)
{
    const uint8_t* to = st.to;
    // Enters at the number of targets and falls through the rest, so a knight in a corner with two
    // targets runs only the last two steps.
    switch (st.count) {
    case 8: att[to[7]] ^= bit; [[fallthrough]];
    case 7: att[to[6]] ^= bit; [[fallthrough]];
    case 6: att[to[5]] ^= bit; [[fallthrough]];
    case 5: att[to[4]] ^= bit; [[fallthrough]];
    case 4: att[to[3]] ^= bit; [[fallthrough]];
    case 3: att[to[2]] ^= bit; [[fallthrough]];
    case 2: att[to[1]] ^= bit; [[fallthrough]];
    case 1: att[to[0]] ^= bit; [[fallthrough]];
    default: break;
    }
}

// XORs `bit` into the squares of ray D from `sq` up to and including the
// first occupied one (to the edge when none). The nearest blocker is the
// lowest set bit on rays of rising squares (positive steps) and the highest
// on falling ones; the ray's stop bit makes the set never empty. `rays` and
// `stops` are the square's rows of rayMasks and rayStops, `distance` its row
// of squareBitDistance, `a` its entry in the colour's attack table.
template <int D>
inline void XorRay(uint16_t* a, const uint64_t* rays, const uint64_t* stops, const uint8_t* distance,
                   uint64_t occ, uint16_t bit)
{
    // For a rook on a1 looking up the file with a piece on a4, the lowest set bit is a4, at
    // distance 3, and a4, a3 and a2 are toggled. The stop bit matters because counting zeros of an
    // empty set is undefined.
    constexpr int step = kKingSteps[D];
    uint64_t set = (rays[D] & occ) | stops[D];
    // Falls through from the farthest square toward `sq`.
    switch (distance[step > 0 ? __builtin_ctzll(set) : 63 - __builtin_clzll(set)]) {
    case 7: a[7 * step] ^= bit; [[fallthrough]];
    case 6: a[6 * step] ^= bit; [[fallthrough]];
    case 5: a[5 * step] ^= bit; [[fallthrough]];
    case 4: a[4 * step] ^= bit; [[fallthrough]];
    case 3: a[3 * step] ^= bit; [[fallthrough]];
    case 2: a[2 * step] ^= bit; [[fallthrough]];
    case 1: a[step] ^= bit; [[fallthrough]];
    case 0: break;
    default: __builtin_unreachable();
    }
}

// XORs the attacks of piece `code` on `sq` (slot bit `bit`) into its
// colour's attack table `att`; sliders' rays stop at the pieces of `occ`.
__attribute__((always_inline)) inline void XorOwnAttacks(uint16_t* att, int sq, int code, uint16_t bit,
                                                         uint64_t occ)
{
    // One routine both adds and removes, since a second XOR cancels the first. A slider's attacks
    // therefore cancel only if `occ` gives the same rays the table holds at that moment.
    switch (PieceType(code)) {
    case kKing: XorTargets(att, Tables().kingTargets[sq], bit); break;
    case kKnight: XorTargets(att, Tables().knightTargets[sq], bit); break;
    case kPawn:
        if (PieceColor(code) == kWhite) {
            if (OnBoard(sq - 15)) att[sq - 15] ^= bit;
            if (OnBoard(sq + 17)) att[sq + 17] ^= bit;
        } else {
            if (OnBoard(sq - 17)) att[sq - 17] ^= bit;
            if (OnBoard(sq + 15)) att[sq + 15] ^= bit;
        }
        break;
    default: {
        const ChessTables& tb = Tables();
        const uint64_t* rays = tb.rayMasks[sq];
        const uint64_t* stops = tb.rayStops[sq];
        const uint8_t* distance = tb.squareBitDistance[sq];
        uint16_t* a = att + sq;
        // Directions in the order of kKingSteps: -15, 17, -17, 15, 1, -16, 16, -1.
        if (PieceType(code) != kRook) {
            XorRay<0>(a, rays, stops, distance, occ, bit);
            XorRay<1>(a, rays, stops, distance, occ, bit);
            XorRay<2>(a, rays, stops, distance, occ, bit);
            XorRay<3>(a, rays, stops, distance, occ, bit);
        }
        if (PieceType(code) != kBishop) {
            XorRay<4>(a, rays, stops, distance, occ, bit);
            XorRay<5>(a, rays, stops, distance, occ, bit);
            XorRay<6>(a, rays, stops, distance, occ, bit);
            XorRay<7>(a, rays, stops, distance, occ, bit);
        }
        break;
    }
    }
}

// The rook's squares of a castling move by the king from `from` to `to`.
inline void CastleRookSquares(int from, int to, int& rookFrom, int& rookTo)
{
    int rank = SqRank(from);
    // From e1 to g1 the rook goes from h1 to f1, from e1 to c1 it goes from a1 to d1.
    bool kingSide = SqFile(to) > SqFile(from);
    rookFrom = MakeSq(kingSide ? 7 : 0, rank);
    rookTo = MakeSq(kingSide ? 5 : 3, rank);
}

// The lowest bit of `hi` holds the side to move, which lets MakeMove flip it with a single XOR.
void SetSideBit(ChessKey& k, int side) { k.hi = (k.hi & ~1u) | uint32_t(side); }

}  // namespace

ChessBoard::ChessBoard()
{
    InitChessTables();
    // Each ply takes one entry of states and one of frames, so a line can go at most kMaxPly - 1
    // moves deep from the root.
    states = new ChessPlyState[kMaxPly];
    frames = new ChessPlyFrame[kMaxPly];
    pawnCache = new PawnCacheEntry[kPawnCacheSize];
    history = new int32_t[kHistorySize];
    std::memset(pawnCache, 0, sizeof(PawnCacheEntry) * kPawnCacheSize);
    std::memset(history, 0, sizeof(int32_t) * kHistorySize);
    std::memset(states, 0, sizeof(ChessPlyState) * kMaxPly);
    for (int i = 0; i < kMaxPly; ++i) {
        ChessPlyFrame& f = frames[i];
        std::memset(&f.pawns, 0, sizeof(f.pawns));
        f.inCheck = 0;
        f.move = kEmptyMove;
        f.capturedSlot = kNoSlot;
        f.promoPrev = kNoLink;
        f.capturesOnly = 0;
        f.stage = 7;
        f.next = f.end = f.count = f.captureEnd = f.selections = 0;
        f.hashMove = kEmptyMove;
        f.killer = kEmptyMove;
        f.evasions = f.evasionsGood = f.evasionsEven = 0;
        f.triedCount = 0;
    }
    state = states;
    frame = frames;
    ChessPosition start;
    // Comes last, because Rebuild writes into the arrays and caches set up above.
    SetPosition(start);
}

ChessBoard::~ChessBoard()
{
    delete[] states;
    delete[] frames;
    delete[] pawnCache;
    delete[] history;
}

// Text that cannot be read or gives an unsound position returns false and leaves the current
// position as it was.
bool ChessBoard::SetFen(const char* text)
{
    ChessPosition pos;
    if (!pos.ReadFen(text)) return false;
    return SetPosition(pos);
}

bool ChessBoard::SetPosition(const ChessPosition& pos)
{
    const char* why = nullptr;
    // Checked before the first write, so a refused position changes nothing on the board.
    if (!pos.IsSound(&why)) return false;
    for (int sq = 0; sq < 128; ++sq) squares[sq] = OnBoard(sq) ? pos.board[sq] : kNoSlot;
    side = pos.side;
    opponent = uint8_t(side ^ 1);
    ply = 0;
    state = states;
    frame = frames;
    std::memset(state, 0, sizeof(ChessPlyState));
    state->castling = pos.castling;
    state->enPassant = pos.enPassant;
    state->clock = 0;
    Rebuild();
    return true;
}

void ChessBoard::GetPosition(ChessPosition& out) const
{
    // The entries off the board hold slot numbers here, so they are replaced by kOffBoard in the
    // copy handed out.
    for (int sq = 0; sq < 128; ++sq) out.board[sq] = OnBoard(sq) ? squares[sq] : uint8_t(kOffBoard);
    out.side = side;
    out.opponent = opponent;
    out.castling = state->castling;
    out.enPassant = state->enPassant;
}

// Builds all derived data from squares, side, castling and enPassant. Slots come first, then
// occupancy, then attacks, which need both, and last the keys and the check flag.
void ChessBoard::Rebuild()
{
    struct Item {
        uint8_t code, sq;
    };
    Item items[2][32];
    int n[2] = {0, 0};
    for (int sq = 0; sq < 128; ++sq) {
        if (!OnBoard(sq)) continue;
        squares[sq + 8] = kNoSlot;
        int c = squares[sq];
        if (c == kEmptySquare) continue;
        int color = PieceColor(c);
        items[color][n[color]++] = {uint8_t(c), uint8_t(sq)};
    }
    std::memset(masks, 0, sizeof(masks));
    for (int color = 0; color < 2; ++color) {
        Item* it = items[color];
        // Sorted by value, then code, then advancement. The king has to come out last, because
        // kingSquare is read from the tail of the list below.
        std::stable_sort(it, it + n[color], [](const Item& a, const Item& b) {
            int va = kPieceValue[a.code], vb = kPieceValue[b.code];
            if (va != vb) return va < vb;
            if (a.code != b.code) return a.code < b.code;
            return AdvanceRank(a.code, a.sq) < AdvanceRank(b.code, b.sq);
        });
        // A colour owns 16 slots, White 0 to 15 and Black 16 to 31, so slot >> 4 gives the colour
        // and slot & 15 the mask bit.
        for (int i = 0; i < 16; ++i) slots[color * 16 + i] = ChessPieceSlot();
        for (int i = 0; i < n[color]; ++i) {
            int s = color * 16 + i;
            ChessPieceSlot& slot = slots[s];
            slot.piece = it[i].code;
            slot.square = it[i].sq;
            slot.prev = i > 0 ? uint8_t(s - 1) : kNoLink;
            slot.next = i + 1 < n[color] ? uint8_t(s + 1) : kNoLink;
            squares[it[i].sq + 8] = uint8_t(s);
            masks[it[i].code] |= uint16_t(1u << i);
        }
        head[color] = n[color] ? uint8_t(color * 16) : kNoLink;
        tail[color] = n[color] ? uint8_t(color * 16 + n[color] - 1) : kNoLink;
        kingSquare[color] = n[color] ? slots[tail[color]].square : 0;
    }
    ChessPlyState& s = *state;
    // The attacks are built by XOR, so they must start from zero.
    std::memset(s.attacks, 0, sizeof(s.attacks));
    // The occupancy must be complete before the first ToggleAttacks, because the sliders' rays
    // stop at it.
    s.occupied = 0;
    for (int sq = 0; sq < 128; ++sq)
        if (OnBoard(sq) && squares[sq] != kEmptySquare) s.occupied |= SquareMask(sq);
    s.material[0] = s.material[1] = 0;
    // White's slider slots fill the low 16 bits and Black's the high 16, so bit i of this word is
    // slot i.
    s.sliders = uint32_t(masks[kWhiteBishop] | masks[kWhiteRook] | masks[kWhiteQueen]) |
                uint32_t(masks[kBlackBishop] | masks[kBlackRook] | masks[kBlackQueen]) << 16;
    for (int color = 0; color < 2; ++color) {
        s.count[color] = uint8_t(n[color]);
        for (int i = 0; i < n[color]; ++i) {
            const ChessPieceSlot& slot = slots[color * 16 + i];
            // The occupancy is already final and each ray comes out right the first time; toggling
            // the rays through the square as well would spoil them.
            ToggleAttacks(slot.square, true);
            if (PieceType(slot.piece) != kKing) s.material[color] += kPieceValue[slot.piece];
        }
    }
    s.balance = s.material[0] - s.material[1];
    ComputeKeys(s);
    ComputePawnSummary(frame->pawns);
    // The index is the low bits of the key, which needs kPawnCacheSize to be a power of two.
    PawnCacheEntry& e = pawnCache[s.pawnKey.hi & (kPawnCacheSize - 1)];
    e.key = s.pawnKey;
    e.summary = frame->pawns;
    // Needs the finished attacks and king squares, as it works out the check flag.
    ResetSearchState();
}

// Computes the four keys from scratch. MakeMove changes the same keys step by step, so what enters
// a key here must match what is toggled there: castling goes into the main and king-and-pawn keys
// but not the pawn key, and en passant into all three.
void ChessBoard::ComputeKeys(ChessPlyState& s) const
{
    ChessKey main{0x12345678u, 0x9ABCDEF0u};
    ChessKey pawn = main;
    ChessKey kp{0, 0};
    uint32_t material = 0x12345678u;
    for (int sq = 0; sq < 128; ++sq) {
        if (!OnBoard(sq)) continue;
        int c = squares[sq];
        if (c == kEmptySquare) continue;
        const ChessKey& e = PieceKey(c, sq);
        main ^= e;
        if (PieceType(c) == kPawn) {
            pawn ^= e;
            kp ^= e;
        } else if (PieceType(c) == kKing) {
            kp ^= e;
        }
    }
    main ^= CastleKey(s.castling);
    kp ^= CastleKey(s.castling);
    // 0 can mean "none" because square 0 is a1, which no pawn passes over with a double step.
    if (s.enPassant) {
        const ChessKey& e = EnPassantKey(s.enPassant);
        main ^= e;
        pawn ^= e;
        kp ^= e;
    }
    SetSideBit(main, side);
    SetSideBit(pawn, side);
    SetSideBit(kp, side);
    for (int c = 0; c < 14; ++c) {
        // Piece codes are 0 to 5 for White and 8 to 13 for Black; 6 and 7 are no pieces.
        if (c == 6 || c == 7) continue;
        // Depends only on how many of each piece there are, not on where they stand.
        material ^= MaterialKeyPart(c, PopCount16(masks[c]));
    }
    s.mainKey = main;
    s.pawnKey = pawn;
    s.kpKey = kp;
    s.materialKey = material;
}

void ChessBoard::ComputePawnSummary(PawnSummary& out) const
{
    // Clears any padding too, as VerifyAgainstRebuild compares summaries byte by byte.
    std::memset(&out, 0, sizeof(out));
    // In a square set a file is one byte, rank 1 its lowest bit.
    constexpr uint64_t kNotRank8 = 0x7F7F7F7F7F7F7F7Full, kNotRank1 = 0xFEFEFEFEFEFEFEFEull;
    // Squares strictly below (above) a square of `x` on the same file.
    auto below = [](uint64_t x) {
        // Doubles the reach of the fill: a pawn on rank 5, byte 0x10, gives 0x08, then 0x0C, then
        // 0x0F, which is ranks 1 to 4. The masks keep shifted bits from leaking into the
        // neighbouring file.
        x = (x >> 1) & kNotRank8;
        x |= (x >> 1) & kNotRank8;
        x |= (x >> 2) & 0x3F3F3F3F3F3F3F3Full;
        x |= (x >> 4) & 0x0F0F0F0F0F0F0F0Full;
        return x;
    };
    auto above = [](uint64_t x) {
        // The same fill upward: 0x10 gives 0x20, then 0x60, then 0xE0, which is ranks 6 to 8.
        x = (x << 1) & kNotRank1;
        x |= (x << 1) & kNotRank1;
        x |= (x << 2) & 0xFCFCFCFCFCFCFCFCull;
        x |= (x << 4) & 0xF0F0F0F0F0F0F0F0ull;
        return x;
    };
    // Bit f set when byte f of `x` is not zero.
    auto fileBits = [](uint64_t x) {
        // Folds each byte into its lowest bit; what spills over from the next byte lands in higher
        // bits that the mask drops. The multiplication then gathers the eight low bits in the top
        // byte.
        x |= x >> 4;
        x |= x >> 2;
        x |= x >> 1;
        return uint8_t(((x & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
    };
    for (int color = 0; color < 2; ++color) {
        uint32_t m = masks[color * 8 + kPawn];
        uint64_t set = 0;
        while (m) {
            int i = __builtin_ctz(m);
            m &= m - 1;
            set |= SquareMask(slots[color * 16 + i].square);
        }
        out.pawns[color] = set;
        for (int f = 0; f < 8; ++f) out.rankMask[color][f] = uint8_t(set >> (f * 8));
        out.count[color] = uint8_t(PopCount16(masks[color * 8 + kPawn]));
        out.files[color] = fileBits(set);
        // The rank a pawn promotes from: rank 7 for White, rank 2 for Black.
        out.seventh[color] = (set & (color == kWhite ? 0x4040404040404040ull : 0x0202020202020202ull)) != 0;
    }
    // The most advanced pawn of a file is passed when no enemy pawn stands
    // ahead of it on its own or a neighbouring file.
    const uint64_t w = out.pawns[0], b = out.pawns[1];
    // A shift by 8 moves a set one file over, and at the a and h files it simply drops out. The
    // spread thus covers a pawn's own file and its neighbours.
    const uint64_t wSpread = w | (w << 8) | (w >> 8), bSpread = b | (b << 8) | (b >> 8);
    // A black pawn on d6 covers ranks 1 to 5 of the c, d and e files, so a white pawn on e5 is not
    // passed. With the black pawn on d5 the cover ends at rank 4 and e5 counts.
    out.passedFiles[0] = fileBits(w & ~below(w) & ~below(bSpread));
    out.passedFiles[1] = fileBits(b & ~above(b) & ~above(wSpread));
}

void ChessBoard::UpdatePawnSummary()
{
    const ChessKey& k = state->pawnKey;
    // One entry per index, overwritten on a miss. pawnKey holds the side and the en passant square
    // too, so the same pawns can take up more than one entry.
    PawnCacheEntry& e = pawnCache[k.hi & (kPawnCacheSize - 1)];
    if (e.key == k) {
        frame->pawns = e.summary;
        return;
    }
    ComputePawnSummary(frame->pawns);
    e.key = k;
    e.summary = frame->pawns;
}

void ChessBoard::ResetSearchState()
{
    ply = 0;
    // Moves the pointers back to the root without undoing moves on the board, so all moves must
    // have been unmade, or the board just rebuilt, before this runs.
    state = states;
    frame = frames;
    frame->inCheck = IsAttacked(opponent, kingSquare[side]) ? 1 : 0;
    // The history table is left alone here; ClearCaches is what empties it.
    for (int i = 0; i < kMaxPly; ++i) frames[i].killer = kEmptyMove;
}

void ChessBoard::ClearCaches()
{
    ResetSearchState();
    std::memset(pawnCache, 0, sizeof(PawnCacheEntry) * kPawnCacheSize);
    std::memset(history, 0, sizeof(int32_t) * kHistorySize);
    // The root summary stays valid; keep it findable.
    PawnCacheEntry& e = pawnCache[state->pawnKey.hi & (kPawnCacheSize - 1)];
    e.key = state->pawnKey;
    e.summary = frame->pawns;
}

__attribute__((always_inline)) inline void ChessBoard::ToggleRaysThrough(int sq)
{
    // A slider attacking `sq` sees past it once it empties and stops at it
    // once it fills: toggle its ray beyond `sq` up to the next piece. With
    // white's entry in the low half and black's in the high half, bit i of
    // the pair is slot i.
    uint16_t* attacks = state->attacks;
    uint32_t m = (attacks[sq] | uint32_t(attacks[sq + 8]) << 16) & state->sliders;
    while (m) {
        int i = __builtin_ctz(m);
        m &= m - 1;
        // The step leads away from the slider. With a rook on a1, a piece leaving a4 and the next
        // one on a7, the loop toggles a5, a6 and a7.
        int step = LineStep(slots[i].square, sq);
        uint16_t* catt = attacks + (i >> 4) * 8;
        uint16_t b = uint16_t(1u << (i & 15));
        for (int t = sq + step; OnBoard(t); t += step) {
            catt[t] ^= b;
            // Reads the board beyond `sq` but not `sq` itself, so the caller may clear or fill
            // that square before or after the call, while the squares beyond must be up to date.
            if (squares[t] != kEmptySquare) break;
        }
    }
}

void ChessBoard::ToggleAttacks(int sq, bool skipRay)
{
    // Piece and slot are read from the board, so the call has to come before a leaving piece is
    // cleared and after an arriving one is written.
    int code = squares[sq];
    XorOwnAttacks(state->attacks + PieceColor(code) * 8, sq, code, uint16_t(1u << (squares[sq + 8] & 15)),
                  state->occupied);
    if (!skipRay) ToggleRaysThrough(sq);
}

void ChessBoard::UnlinkSlot(int s)
{
    // The slot keeps its own prev and next after it is taken out. UnmakeMove relies on that to put
    // a captured piece back in the same place.
    ChessPieceSlot& slot = slots[s];
    int color = s >> 4;
    if (slot.prev != kNoLink) slots[slot.prev].next = slot.next;
    else head[color] = slot.next;
    if (slot.next != kNoLink) slots[slot.next].prev = slot.prev;
    else tail[color] = slot.prev;
}

// Links a slot after `prev` (at the head when prev is kNoLink).
void ChessBoard::LinkSlotAfter(int s, int prev)
{
    ChessPieceSlot& slot = slots[s];
    int color = s >> 4;
    // Read before any link changes, since slots[prev].next is overwritten below.
    int next = prev != kNoLink ? slots[prev].next : head[color];
    slot.prev = uint8_t(prev);
    slot.next = uint8_t(next);
    if (prev != kNoLink) slots[prev].next = uint8_t(s);
    else head[color] = uint8_t(s);
    if (next != kNoLink) slots[next].prev = uint8_t(s);
    else tail[color] = uint8_t(s);
}

// Takes a captured piece out of the tables (its square keeps its bytes).
__attribute__((always_inline)) inline void ChessBoard::RemovePiece(int sq, bool skipRay, int slot, int code)
{
    ChessPlyState& s = *state;
    int color = PieceColor(code);
    s.clock = 0;
    XorOwnAttacks(s.attacks + color * 8, sq, code, uint16_t(1u << (slot & 15)), s.occupied);
    // Skipped for a normal capture: the capturing piece fills the square, so rays that ended there
    // still do. In en passant the square really empties.
    if (!skipRay) ToggleRaysThrough(sq);
    masks[code] &= uint16_t(~(1u << (slot & 15)));
    // This word spans both colours, so it is indexed by the full slot number and not by slot & 15
    // as in masks.
    s.sliders &= ~(1u << slot);
    s.material[color] -= kPieceValue[code];
    s.count[color]--;
    const ChessKey& e = PieceKey(code, sq);
    s.mainKey ^= e;
    if (PieceType(code) == kPawn) {
        s.pawnKey ^= e;
        s.kpKey ^= e;
    }
    // Counted after the bit was cleared, so n + 1 is the old number and n the new one.
    int n = PopCount16(masks[code]);
    s.materialKey ^= MaterialKeyPart(code, n + 1) ^ MaterialKeyPart(code, n);
    UnlinkSlot(slot);
}

// Plays a move without testing it; legality is up to the caller. The move and what is needed to
// undo it go into the old frame, while the new frame gets the pawn summary and whether the side
// now to move is in check.
void ChessBoard::MakeMove(ChessMove m)
{
    ++nodes;
    ChessPlyFrame* f = frame;
    f->move = m;
    ChessPlyState* prev = state;
    state = prev + 1;
    CopyPlyState(state, prev);
    ++ply;
    frame = f + 1;
    uint8_t mover = side;
    side = opponent;
    opponent = mover;
    ChessPlyState& s = *state;
    // The right to capture en passant lasts one ply, so it leaves the keys before the move can set
    // a new one.
    if (s.enPassant) {
        const ChessKey& e = EnPassantKey(s.enPassant);
        s.mainKey ^= e;
        s.pawnKey ^= e;
        s.kpKey ^= e;
        s.enPassant = 0;
    }
    // Counts up for a quiet or null move. Captures, pawn moves and castling set it back to 0
    // below.
    ++s.clock;
    // Whether a pawn moved or was taken: otherwise the pawn summary carries over.
    bool pawnsMoved = false;
    // A null move only changes the side, drops en passant and raises the clock.
    if (!m.IsNull()) {
        int from = m.from, to = m.to;
        if (s.castling) {
            // Both squares are looked up, so a right is also lost when a piece is captured on the
            // square its mask covers, not only when king or rook moves.
            uint8_t nr = uint8_t(s.castling & Tables().castleMask[from] & Tables().castleMask[to]);
            if (nr != s.castling) {
                ChessKey d = CastleKey(s.castling);
                d ^= CastleKey(nr);
                s.mainKey ^= d;
                s.kpKey ^= d;
                s.castling = nr;
            }
        }
        if (m.flags & kMoveEnPassant) {
            // The victim stands one rank behind the target: for a white capture on d6 (0x35) it is
            // on d5 (0x34).
            int vs = mover == kWhite ? to - 1 : to + 1;
            // The victim is known to be a pawn: the inlined removal keeps
            // only the pawn case, which keeps MakeMove smaller.
            RemovePiece(vs, false, squares[vs + 8], MakePiece(mover ^ 1, kPawn));
            f->capturedSlot = squares[vs + 8];
            squares[vs] = kEmptySquare;
            squares[vs + 8] = kNoSlot;
            s.occupied &= ~SquareMask(vs);
            int code = squares[from], slot = squares[from + 8];
            // The pawn is lifted, the board updated, and the pawn set down, with a ray toggle at
            // both ends. Each toggle accounts for one square changing, so the squares must be
            // updated between them.
            ToggleAttacks(from, false);
            squares[from] = kEmptySquare;
            squares[from + 8] = kNoSlot;
            squares[to] = uint8_t(code);
            squares[to + 8] = uint8_t(slot);
            s.occupied ^= SquareMask(from) | SquareMask(to);
            slots[slot].square = uint8_t(to);
            ChessKey d = PieceKey(code, from);
            d ^= PieceKey(code, to);
            s.mainKey ^= d;
            s.pawnKey ^= d;
            s.kpKey ^= d;
            ToggleAttacks(to, false);
            s.clock = 0;
            pawnsMoved = true;
        } else if (m.flags & kMoveCastle) {
            int rookFrom, rookTo;
            CastleRookSquares(from, to, rookFrom, rookTo);
            int kcode = squares[from], kslot = squares[from + 8];
            int rcode = squares[rookFrom], rslot = squares[rookFrom + 8];
            // Rook off, king off, king on, rook on. The rook's new attacks are taken last so that
            // its rays stop at the king's new square.
            ToggleAttacks(rookFrom, false);
            squares[rookFrom] = kEmptySquare;
            squares[rookFrom + 8] = kNoSlot;
            s.occupied &= ~SquareMask(rookFrom);
            ToggleAttacks(from, false);
            squares[from] = kEmptySquare;
            squares[from + 8] = kNoSlot;
            squares[to] = uint8_t(kcode);
            squares[to + 8] = uint8_t(kslot);
            s.occupied = (s.occupied & ~SquareMask(from)) | SquareMask(to);
            slots[kslot].square = uint8_t(to);
            kingSquare[mover] = uint8_t(to);
            ToggleAttacks(to, false);
            squares[rookTo] = uint8_t(rcode);
            squares[rookTo + 8] = uint8_t(rslot);
            s.occupied |= SquareMask(rookTo);
            slots[rslot].square = uint8_t(rookTo);
            ToggleAttacks(rookTo, false);
            ChessKey kd = PieceKey(kcode, from);
            kd ^= PieceKey(kcode, to);
            ChessKey rd = PieceKey(rcode, rookFrom);
            rd ^= PieceKey(rcode, rookTo);
            s.kpKey ^= kd;
            s.mainKey ^= kd;
            // The rook enters the main key only, while the king's move changes the king-and-pawn
            // key as well.
            s.mainKey ^= rd;
            s.clock = 0;
        } else {
            bool capture = (m.flags & kMoveCapture) != 0;
            if (capture) {
                int victim = squares[to];
                f->capturedSlot = squares[to + 8];
                // The victim's attacks go while the old occupancy still holds. `to` stays
                // occupied, so the rays ending there are left as they are.
                RemovePiece(to, true, squares[to + 8], victim);
                pawnsMoved = PieceType(victim) == kPawn;
            }
            int code = squares[from], slot = squares[from + 8];
            pawnsMoved |= PieceType(code) == kPawn;
            uint16_t* att = s.attacks + mover * 8;
            uint16_t bit = uint16_t(1u << (slot & 15));
            // The mover's attacks are removed before the occupancy changes, and before the ray
            // toggles below, so that its own rays are not toggled with those of the other sliders.
            XorOwnAttacks(att, from, code, bit, s.occupied);
            const uint64_t occ = (s.occupied & ~SquareMask(from)) | SquareMask(to);
            s.occupied = occ;
            slots[slot].square = uint8_t(to);
            squares[to + 8] = uint8_t(slot);
            if (m.flags & kMovePromotion) {
                int newCode = m.piece;
                squares[to] = uint8_t(newCode);
                slots[slot].piece = uint8_t(newCode);
                // Kept so that UnmakeMove can put the pawn back behind the same neighbour.
                f->promoPrev = slots[slot].prev;
                // Relink before the first piece not cheaper than the new one.
                int value = kPieceValue[newCode];
                int w = slots[slot].next;
                while (w != kNoLink && kPieceValue[slots[w].piece] < value) w = slots[w].next;
                if (w != slots[slot].next) {
                    UnlinkSlot(slot);
                    // Read after the unlinking, so it cannot be the moved slot itself.
                    int before = w != kNoLink ? slots[w].prev : tail[mover];
                    LinkSlotAfter(slot, before);
                }
                const ChessKey& pe = PieceKey(code, from);
                s.mainKey ^= pe;
                s.pawnKey ^= pe;
                s.kpKey ^= pe;
                s.mainKey ^= PieceKey(newCode, to);
                masks[code] &= uint16_t(~bit);
                masks[newCode] |= bit;
                // Bishop, rook and queen have the odd codes 1, 3 and 5 (plus 8 for Black), so the
                // low bit says whether the new piece slides; a knight adds nothing.
                s.sliders |= uint32_t(newCode & 1) << slot;
                // 100 is the pawn's share of the material and must agree with kPieceValue, or the
                // total drifts from the one Rebuild computes.
                s.material[mover] += value - 100;
                int np = PopCount16(masks[code]);
                int nq = PopCount16(masks[newCode]);
                // Both counts are taken after the masks changed: the pawns went from np + 1 to np,
                // the new piece from nq - 1 to nq.
                s.materialKey ^= MaterialKeyPart(code, np + 1) ^ MaterialKeyPart(code, np);
                s.materialKey ^= MaterialKeyPart(newCode, nq - 1) ^ MaterialKeyPart(newCode, nq);
                s.clock = 0;
            } else {
                squares[to] = uint8_t(code);
                ChessKey d = PieceKey(code, from);
                d ^= PieceKey(code, to);
                int type = PieceType(code);
                if (type == kPawn) {
                    if (to - from == 2 || from - to == 2) {
                        int mid = (from + to) >> 1;
                        // En passant is recorded only if an enemy pawn attacks the skipped square.
                        // After e2 to e4 that is e3, (0x41 + 0x43) >> 1 = 0x42. Otherwise the
                        // position keeps the same key as one reached without the double step.
                        if (state->attacks[mid + side * 8] & masks[side * 8 + kPawn]) {
                            s.enPassant = uint8_t(mid);
                            d ^= EnPassantKey(mid);
                        }
                    }
                    s.pawnKey ^= d;
                    s.kpKey ^= d;
                    s.clock = 0;
                } else if (type == kKing) {
                    s.kpKey ^= d;
                    kingSquare[mover] = uint8_t(to);
                }
                s.mainKey ^= d;
            }
            // The rays through `to` are cut while `from` still holds the
            // piece, and then those through `from` reopened up to `to`: a
            // slider behind a move along its line (a pawn push in front of a
            // rook) is toggled once instead of past `to` and back.
            if (!capture) ToggleRaysThrough(to);
            squares[from] = kEmptySquare;
            squares[from + 8] = kNoSlot;
            ToggleRaysThrough(from);
            // Added last: had the mover's attacks been in the table already, the toggle through
            // `from` would have changed its rays too. Reading squares[to] picks up a promoted
            // piece.
            XorOwnAttacks(att, to, squares[to], bit, occ);
        }
        s.balance = s.material[0] - s.material[1];
    }
    // The side bit of the keys flips (the key entries keep it clear).
    s.mainKey.hi ^= 1u;
    s.pawnKey.hi ^= 1u;
    s.kpKey.hi ^= 1u;
    // Runs after the side bit was flipped, since the cache is looked up with the finished pawn
    // key. Without a pawn change the summary is carried over and the lookup saved.
    if (pawnsMoved) UpdatePawnSummary();
    else frame->pawns = f->pawns;
    frame->inCheck = IsAttacked(opponent, kingSquare[side]) ? 1 : 0;
}

void ChessBoard::UnmakeMove()
{
    --frame;
    // Brings back attacks, occupancy, keys, material, castling and clock in one step, as the
    // earlier entry was not touched by the move.
    --state;
    --ply;
    uint8_t mover = opponent;
    opponent = side;
    side = mover;
    ChessPlyFrame* f = frame;
    ChessMove m = f->move;
    if (m.IsNull()) return;
    int from = m.from, to = m.to;
    int slot = squares[to + 8];
    if (m.IsQuiet()) {
        // No capture, promotion, castling or en passant: the piece steps back.
        int code = squares[to];
        squares[from] = uint8_t(code);
        squares[from + 8] = uint8_t(slot);
        slots[slot].square = uint8_t(from);
        squares[to] = kEmptySquare;
        squares[to + 8] = kNoSlot;
        if (PieceType(code) == kKing) kingSquare[mover] = uint8_t(from);
        return;
    }
    if (m.flags & kMoveCastle) {
        int rookFrom, rookTo;
        CastleRookSquares(from, to, rookFrom, rookTo);
        int rslot = squares[rookTo + 8];
        squares[rookFrom] = squares[rookTo];
        squares[rookFrom + 8] = uint8_t(rslot);
        slots[rslot].square = uint8_t(rookFrom);
        squares[rookTo] = kEmptySquare;
        squares[rookTo + 8] = kNoSlot;
        squares[from] = squares[to];
        squares[from + 8] = uint8_t(slot);
        slots[slot].square = uint8_t(from);
        squares[to] = kEmptySquare;
        squares[to + 8] = kNoSlot;
        kingSquare[mover] = uint8_t(from);
        return;
    }
    if (m.flags & kMovePromotion) {
        int pawn = MakePiece(mover, kPawn);
        int newCode = squares[to];
        uint16_t bit = uint16_t(1u << (slot & 15));
        masks[newCode] &= uint16_t(~bit);
        masks[pawn] |= bit;
        slots[slot].piece = uint8_t(pawn);
        // Undone before the captured piece is linked in again, the reverse of the order in
        // MakeMove, so that the stored neighbours fit the list at each step. If the promotion did
        // not move the slot, the list is left alone.
        if (slots[slot].prev != f->promoPrev) {
            UnlinkSlot(slot);
            LinkSlotAfter(slot, f->promoPrev);
        }
        squares[from] = uint8_t(pawn);
    } else {
        squares[from] = squares[to];
        if (PieceType(squares[from]) == kKing) kingSquare[mover] = uint8_t(from);
    }
    squares[from + 8] = uint8_t(slot);
    slots[slot].square = uint8_t(from);
    if (m.flags & kMoveEnPassant) {
        squares[to] = kEmptySquare;
        squares[to + 8] = kNoSlot;
        int cs = f->capturedSlot;
        // The captured slot still has its square, piece and links from before the removal, so the
        // victim's place need not be worked out again.
        int vs = slots[cs].square;
        squares[vs] = slots[cs].piece;
        squares[vs + 8] = uint8_t(cs);
        masks[slots[cs].piece] |= uint16_t(1u << (cs & 15));
        LinkSlotAfter(cs, slots[cs].prev);
    } else if (m.flags & kMoveCapture) {
        int cs = f->capturedSlot;
        squares[to] = slots[cs].piece;
        squares[to + 8] = uint8_t(cs);
        masks[slots[cs].piece] |= uint16_t(1u << (cs & 15));
        // Its old prev is in the list again by now, because later moves have already been undone.
        LinkSlotAfter(cs, slots[cs].prev);
    } else {
        squares[to] = kEmptySquare;
        squares[to + 8] = kNoSlot;
    }
}

bool ChessBoard::IsPinned(int sq, int kingSq) const
{
    int step = LineStep(kingSq, sq);
    // No line joins the king and the piece, so it cannot be pinned.
    if (step == 0) return false;
    const int enemy = PieceColor(squares[sq]) ^ 1;
    // A pinner is the first piece beyond `sq`, so it attacks `sq`.
    uint32_t sliders = Attacks(enemy, sq) & SliderMask(enemy);
    if (!sliders) return false;
    const int d = StepDirection(step);
    // The king's ray is made of the squares up to `sq`, `sq` itself and those beyond. XOR with the
    // last two leaves the gap: for a king on e1 and a piece on e4 that is e2 and e3, which must be
    // empty.
    const uint64_t beyond = Tables().rayMasks[sq][d];
    // Nothing between the king and `sq`.
    if ((Tables().rayMasks[kingSq][d] ^ beyond ^ SquareMask(sq)) & state->occupied) return false;
    // An enemy slider on the ray beyond `sq` that attacks `sq` is the first
    // piece there and attacks along the ray, so it pins.
    do {
        if (beyond & SquareMask(slots[enemy * 16 + __builtin_ctz(sliders)].square)) return true;
        sliders &= sliders - 1;
    } while (sliders);
    return false;
}

bool ChessBoard::GivesDirectCheck(ChessMove m) const
{
    // The attack vectors by which each piece code can check.
    static constexpr uint8_t kChecks[16] = {0, kVecBishop, kVecKnight, kVecRook, kVecWhitePawn, kVecBishop | kVecRook, 0, 0,
                                            0, kVecBishop, kVecKnight, kVecRook, kVecBlackPawn, kVecBishop | kVecRook, 0, 0};
    // Asked before the move is made, so `opponent` owns the king that would be checked. m.piece is
    // the promoted piece in a promotion, so its attack counts and not the pawn's.
    int king = kingSquare[opponent];
    uint8_t v = AttackTypesFor(king - m.to) & kChecks[m.piece & 15];
    if (!v) return false;
    // Knights and pawns check from next to the king or a jump away.
    if (!(v & (kVecBishop | kVecRook))) return true;
    int step = LineStep(m.to, king);
    // The square the piece leaves does not block, as it will be empty once the move is made.
    for (int t = m.to + step; t != king; t += step)
        if (squares[t] != kEmptySquare && t != m.from) return false;
    return true;
}

bool ChessBoard::GivesDiscoveredCheck(ChessMove m) const
{
    int king = kingSquare[opponent];
    int step = LineStep(king, m.from);
    if (step == 0) return false;
    // A piece that stays on the same line from the king still blocks it, so nothing is uncovered.
    if (m.to != king && LineStep(king, m.to) == step) return false;
    if (LineStep(m.from, m.to) == -step) return false;
    // The uncovered slider is the first piece beyond m.from, so it attacks m.from.
    uint32_t sliders = Attacks(side, m.from) & SliderMask(side);
    if (!sliders) return false;
    const int d = StepDirection(step);
    const uint64_t beyond = Tables().rayMasks[m.from][d];
    if ((Tables().rayMasks[king][d] ^ beyond ^ SquareMask(m.from)) & state->occupied) return false;
    do {
        if (beyond & SquareMask(slots[side * 16 + __builtin_ctz(sliders)].square)) return true;
        sliders &= sliders - 1;
    } while (sliders);
    return false;
}

bool ChessBoard::IsMoveSafeForKing(ChessMove m) const
{
    int code = squares[m.from];
    int king = kingSquare[side];
    // For a king move only the target square's attack entry is asked.
    if (PieceType(code) == kKing) return !IsAttacked(opponent, m.to);
    int step = LineStep(king, m.from);
    if (step == 0) return true;
    // Moving along the line to the king keeps the shield in place, so the pin test is needed only
    // for a piece that leaves it.
    if (LineStep(king, m.to) == step || LineStep(m.to, king) == -step) return true;
    return !IsPinned(m.from, king);
}

// Tests whether a move remembered from another position fits this one: right piece, right victim,
// reachable target, free path. Pins and ordinary king steps onto attacked squares are not
// examined; IsMoveSafeForKing covers those.
bool ChessBoard::IsStoredMovePlayable(ChessMove m) const
{
    int from = m.from, to = m.to;
    if (!OnBoard(from) || !OnBoard(to) || from == to || m.IsNull()) return false;
    int pc = squares[from];
    if (pc == kEmptySquare || PieceColor(pc) != side) return false;
    if (m.flags & kMoveEnPassant) {
        // The low four bits name the victim: 12, a black pawn, when White captures, and 4, a white
        // pawn, when Black does.
        uint8_t expect = side == kWhite ? 0xCC : 0xC4;
        return m.flags == expect && to == state->enPassant && pc == m.piece &&
               PieceType(pc) == kPawn && (AttackTypesFor(to - from) & (side == kWhite ? kVecWhitePawn : kVecBlackPawn));
    }
    int victim = m.flags & 15;
    // The flags record what stood on the target square, so a move stored with a different victim
    // is turned down. From here on a move without a victim is known to have an empty target.
    if (victim != squares[to]) return false;
    if (victim != kEmptySquare) {
        if (!(m.flags & kMoveCapture) || PieceColor(victim) == side || PieceType(victim) == kKing) return false;
    } else if (m.flags & kMoveCapture) {
        return false;
    }
    int diff = to - from;
    if (m.flags & kMovePromotion) {
        if (pc != MakePiece(side, kPawn)) return false;
        int np = m.piece;
        if (!IsPiece(np) || PieceColor(np) != side || PieceType(np) == kPawn || PieceType(np) == kKing) return false;
        if (SqRank(to) != (side == kWhite ? 7 : 0)) return false;
        if (victim == kEmptySquare) return diff == (side == kWhite ? 1 : -1);
        return (AttackTypesFor(diff) & (side == kWhite ? kVecWhitePawn : kVecBlackPawn)) != 0;
    }
    if (pc != m.piece) return false;
    switch (PieceType(pc)) {
    case kKing:
        if (m.flags & kMoveCastle) {
            // Castling out of check is refused. Below, the squares the king crosses and lands on
            // must be empty and not attacked; on the long side the b-file square need only be
            // empty.
            if (frame->inCheck) return false;
            int opp = opponent;
            if (m == kCastleWhiteShort)
                return (state->castling & kCastleWK) && squares[0x50] == kEmptySquare && squares[0x60] == kEmptySquare &&
                       !IsAttacked(opp, 0x50) && !IsAttacked(opp, 0x60);
            if (m == kCastleWhiteLong)
                return (state->castling & kCastleWQ) && squares[0x10] == kEmptySquare && squares[0x20] == kEmptySquare &&
                       squares[0x30] == kEmptySquare && !IsAttacked(opp, 0x30) && !IsAttacked(opp, 0x20);
            if (m == kCastleBlackShort)
                return (state->castling & kCastleBK) && squares[0x57] == kEmptySquare && squares[0x67] == kEmptySquare &&
                       !IsAttacked(opp, 0x57) && !IsAttacked(opp, 0x67);
            if (m == kCastleBlackLong)
                return (state->castling & kCastleBQ) && squares[0x17] == kEmptySquare && squares[0x27] == kEmptySquare &&
                       squares[0x37] == kEmptySquare && !IsAttacked(opp, 0x37) && !IsAttacked(opp, 0x27);
            return false;
        }
        return (AttackTypesFor(diff) & kVecKing) != 0;
    case kKnight: return (AttackTypesFor(diff) & kVecKnight) != 0;
    case kPawn: {
        int fwd = side == kWhite ? 1 : -1;
        // A pawn reaching the last rank must carry the promotion flag, which was dealt with above.
        if (SqRank(to) == (side == kWhite ? 7 : 0)) return false;
        if (victim != kEmptySquare) return (AttackTypesFor(diff) & (side == kWhite ? kVecWhitePawn : kVecBlackPawn)) != 0;
        if (diff == fwd) return true;
        // A double step starts from the pawn's home rank and needs the square between to be empty;
        // the target was checked with the victim.
        if (diff == 2 * fwd) return SqRank(from) == (side == kWhite ? 1 : 6) && squares[from + fwd] == kEmptySquare;
        return false;
    }
    default: {
        uint8_t v = AttackTypesFor(diff);
        int type = PieceType(pc);
        uint8_t need = type == kBishop ? kVecBishop : type == kRook ? kVecRook : uint8_t(kVecBishop | kVecRook);
        if (!(v & need)) return false;
        int step = LineStep(from, to);
        // Looks only at the squares strictly between, as the target was settled by the victim
        // test.
        for (int t = from + step; t != to; t += step)
            if (squares[t] != kEmptySquare) return false;
        return true;
    }
    }
}

// Recomputes the derived data and compares it with what the moves left behind. On the first
// difference it names the part in *why and returns false; on success *why is not written. It walks
// plain steps and sets bits with OR, so it does not lean on the ray tables and toggles it is
// checking.
bool ChessBoard::VerifyAgainstRebuild(const char** why) const
{
    // Attack tables from scratch.
    uint16_t att[128];
    std::memset(att, 0, sizeof(att));
    int count[2] = {0, 0}, material[2] = {0, 0};
    uint16_t m2[16];
    std::memset(m2, 0, sizeof(m2));
    for (int sq = 0; sq < 128; ++sq) {
        if (!OnBoard(sq)) continue;
        int code = squares[sq];
        int slot = squares[sq + 8];
        if (code == kEmptySquare) {
            if (slot != kNoSlot) { *why = "slot on an empty square"; return false; }
            continue;
        }
        // The range test comes first, so that a bad slot number is not used as an index.
        if (slot >= 32 || slots[slot].square != sq || slots[slot].piece != code) { *why = "slot board"; return false; }
        int color = PieceColor(code);
        if ((slot >> 4) != color) { *why = "slot colour"; return false; }
        m2[code] |= uint16_t(1u << (slot & 15));
        ++count[color];
        if (PieceType(code) != kKing) material[color] += kPieceValue[code];
        else if (kingSquare[color] != sq) { *why = "king square"; return false; }
        uint16_t bit = uint16_t(1u << (slot & 15));
        uint16_t* a = att + color * 8;
        int type = PieceType(code);
        auto add = [&](int t) { if (OnBoard(t)) a[t] |= bit; };
        if (type == kKing) for (int s : kKingSteps) add(sq + s);
        else if (type == kKnight) for (int s : kKnightSteps) add(sq + s);
        else if (type == kPawn) {
            if (color == kWhite) { add(sq - 15); add(sq + 17); }
            else { add(sq - 17); add(sq + 15); }
        } else {
            // The first four king steps are the diagonals and the last four the straight lines: a
            // bishop takes 0 to 3, a rook 4 to 7, a queen all eight.
            int first = type == kRook ? 4 : 0, last = type == kBishop ? 4 : 8;
            for (int d = first; d < last; ++d)
                for (int t = sq + kKingSteps[d]; OnBoard(t); t += kKingSteps[d]) {
                    a[t] |= bit;
                    if (squares[t] != kEmptySquare) break;
                }
        }
    }
    if (std::memcmp(att, state->attacks, sizeof(att)) != 0) { *why = "attack tables"; return false; }
    uint64_t occ = 0;
    for (int sq = 0; sq < 128; ++sq)
        if (OnBoard(sq) && squares[sq] != kEmptySquare) occ |= SquareMask(sq);
    if (occ != state->occupied) { *why = "occupancy"; return false; }
    for (int c = 0; c < 16; ++c)
        if (c != 6 && c != 7 && m2[c] != masks[c]) { *why = "piece masks"; return false; }
    uint32_t sliders = uint32_t(m2[kWhiteBishop] | m2[kWhiteRook] | m2[kWhiteQueen]) |
                       uint32_t(m2[kBlackBishop] | m2[kBlackRook] | m2[kBlackQueen]) << 16;
    if (sliders != state->sliders) { *why = "slider slots"; return false; }
    for (int c = 0; c < 2; ++c) {
        if (count[c] != state->count[c]) { *why = "piece counts"; return false; }
        if (material[c] != state->material[c]) { *why = "material"; return false; }
        // The list holds every piece of the side in value order, the king last.
        int n = 0, prevValue = 0, prev = kNoLink;
        for (int s = head[c]; s != kNoLink; s = slots[s].next) {
            // The limit of 16 also ends the walk if broken links form a loop.
            if (++n > 16 || slots[s].prev != prev) { *why = "piece list links"; return false; }
            if (squares[slots[s].square] != slots[s].piece || SlotAt(slots[s].square) != s) { *why = "piece list squares"; return false; }
            int v = kPieceValue[slots[s].piece];
            if (v < prevValue) { *why = "piece list order"; return false; }
            prevValue = v;
            prev = s;
        }
        if (n != count[c] || tail[c] != prev || PieceType(slots[prev].piece) != kKing) { *why = "piece list length"; return false; }
    }
    if (state->balance != material[0] - material[1]) { *why = "balance"; return false; }
    // The copy brings the castling and en passant state that ComputeKeys reads, and lets it write
    // its keys without touching the live ones.
    ChessPlyState fresh = *state;
    ComputeKeys(fresh);
    if (fresh.mainKey != state->mainKey) { *why = "main key"; return false; }
    if (fresh.pawnKey != state->pawnKey) { *why = "pawn key"; return false; }
    if (fresh.kpKey != state->kpKey) { *why = "king-and-pawn key"; return false; }
    if (fresh.materialKey != state->materialKey) { *why = "material key"; return false; }
    PawnSummary ps;
    ComputePawnSummary(ps);
    if (std::memcmp(&ps, &frame->pawns, sizeof(ps)) != 0) { *why = "pawn summary"; return false; }
    if ((frame->inCheck != 0) != IsAttacked(opponent, kingSquare[side])) { *why = "in-check flag"; return false; }
    return true;
}

}  // namespace vk2
