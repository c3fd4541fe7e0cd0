// Pawn-structure and king-and-pawn records, and the shared weights and
// piece-square tables of the positional evaluation.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chessengine/chess_endgame.h"
#include "chessengine/chess_eval.h"

namespace vk2 {

const int kEvalWeights[168] = {
    // 0-15 weak pawn by number of enemy attackers
    0, 8, 16, 27, 40, 45, 50, 55, 60, 60, 60, 60, 60, 60, 60, 60,
    // 16-23 doubled pawn by file
    7, 8, 9, 11, 11, 9, 8, 7,
    // 24-31 isolated pawn by file
    8, 10, 12, 15, 15, 12, 10, 8,
    // 32-39 passed pawn by rank
    0, 10, 15, 25, 40, 65, 90, 0,
    // 40-47 supported passed pawn extra by rank
    0, 2, 4, 7, 15, 25, 40, 0,
    // 48-55 unstoppable passed pawn by rank
    0, 700, 720, 740, 760, 780, 800, 0,
    // 56-63 race bonus by moves to promotion
    0, 600, 400, 200, 100, 50, 30, 0,
    // 64-71 unprotected pawn in pawn endings by enemy king distance
    0, 20, 10, 5, 0, 0, 0, 0,
    // 72-79 isolated pawn in pawn endings
    20, 20, 20, 20, 20, 20, 20, 20,
    // 80-87 doubled pawn in pawn endings by file
    15, 20, 22, 25, 25, 22, 20, 15,
    // 88-95 passed pawn the enemy king cannot stop, by rank
    0, 40, 50, 70, 90, 110, 120, 0,
    // 96-103 end-game king mobility by safe empty neighbour squares
    80, 40, 20, 0, 0, 0, 0, 0,
    // 104-118 unused
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 119-167 king-attack scale by attack units
    0, 10, 25, 48, 70, 105, 150, 200, 270, 350, 430, 510, 590, 670, 720, 750, 750, 750, 750, 750, 750, 750, 750,
    750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750, 750,
    750, 750, 750, 750};

const int kPassedScale[32] = {16, 16, 16, 16, 15, 14, 13, 12, 12, 11, 11, 11, 11, 10, 10, 10,
                              10, 10, 9, 9, 9, 9, 9, 8, 8, 8, 8, 8, 8, 8, 7, 7};

namespace {

// Piece-square tables for white, indexed by 0x88 square; black reads sq ^ 7.
struct Pst {
    int8_t pawn[128], knight[128], bishop[128], rook[128], kingMg[128], kingEg[128], kingQueenWing[128],
        kingKingWing[128];
    // The pawn table of each colour by square-set bit.
    int8_t pawnByBit[2][64];
    Pst()
    {
        static const int kPawnRank[8] = {0, 0, 1, 2, 3, 5, 7, 0};
        static const int kPawnFile[8] = {0, 1, 2, 3, 3, 2, 1, 0};
        static const int kKingMgRank[8] = {0, -8, -14, -20, -27, -27, -27, -27};
        static const int kKingMgBack[8] = {2, 2, 0, -4, -4, 0, 2, 2};
        static const int kWingFile[8] = {10, 20, 20, 20, 5, -15, -35, -55};
        static const int kWingRank[8] = {-25, -10, 0, 0, 0, 0, -10, -25};
        for (int sq = 0; sq < 128; ++sq) {
            if (!OnBoard(sq)) continue;
            int f = SqFile(sq), r = SqRank(sq);
            int cf = std::min(f, 7 - f), cr = std::min(r, 7 - r);
            int c = cf + cr;  // 0 in the corners, 6 in the centre
            pawn[sq] = int8_t(std::min(10, kPawnRank[r] + kPawnFile[f]));
            knight[sq] = int8_t(-30 + (c * 15) / 2 + (r >= 4 && r <= 5 ? 3 : 0) - (c == 6 ? 3 : 0));
            bishop[sq] = int8_t(-20 + 5 * c);
            int rk = 0;
            if (f == 3 || f == 4) rk = 4;
            if ((f == 0 || f == 7) && r >= 2 && r <= 5) rk = -10;
            rook[sq] = int8_t(rk);
            kingMg[sq] = int8_t(r == 0 ? kKingMgBack[f] : kKingMgRank[r]);
            kingEg[sq] = int8_t(-40 + 10 * c);
            kingQueenWing[sq] = int8_t(kWingFile[f] + kWingRank[r]);
            kingKingWing[sq] = int8_t(kWingFile[7 - f] + kWingRank[r]);
        }
        for (int bit = 0; bit < 64; ++bit) {
            int sq = MakeSq(bit >> 3, bit & 7);
            pawnByBit[kWhite][bit] = pawn[sq];
            pawnByBit[kBlack][bit] = pawn[sq ^ 7];
        }
    }
};

const Pst& PstTables()
{
    static const Pst pst;
    return pst;
}

inline int AbsRank(int color, int rr) { return color == kWhite ? rr : 7 - rr; }

// Pawn of `color` on file f at relative rank rr (seen from `color`).
inline bool PawnAt(const PawnSummary& ps, int color, int f, int rr)
{
    if (f < 0 || f > 7 || rr < 0 || rr > 7) return false;
    return (ps.rankMask[color][f] >> AbsRank(color, rr)) & 1;
}

// Square sets of the pawn structure (bit = file * 8 + rank). A shift by one
// bit moves a square one rank, by eight bits one file.
constexpr uint64_t kRank0Bits = 0x0101010101010101ull;
constexpr uint64_t kRank7Bits = 0x8080808080808080ull;
constexpr uint64_t kLightBits = 0x55AA55AA55AA55AAull;  // a1 is dark

inline uint64_t RankUp(uint64_t s) { return (s << 1) & ~kRank0Bits; }
inline uint64_t RankDown(uint64_t s) { return (s >> 1) & ~kRank7Bits; }
inline uint64_t FileUp(uint64_t s) { return s << 8; }
inline uint64_t FileDown(uint64_t s) { return s >> 8; }
// One rank toward C's promotion rank, and one away from it.
template <int C>
inline uint64_t Ahead(uint64_t s) { return C == kWhite ? RankUp(s) : RankDown(s); }
template <int C>
inline uint64_t Behind(uint64_t s) { return C == kWhite ? RankDown(s) : RankUp(s); }
// C's relative rank k on every file.
template <int C>
constexpr uint64_t RelRankBits(int k) { return kRank0Bits << (C == kWhite ? k : 7 - k); }

// Every square strictly in front of a square of the set on its file, for C.
template <int C>
inline uint64_t FrontSpan(uint64_t s)
{
    if (C == kWhite) {
        s = RankUp(s);
        s |= (s << 1) & 0xFEFEFEFEFEFEFEFEull;
        s |= (s << 2) & 0xFCFCFCFCFCFCFCFCull;
        s |= (s << 4) & 0xF0F0F0F0F0F0F0F0ull;
    } else {
        s = RankDown(s);
        s |= (s >> 1) & 0x7F7F7F7F7F7F7F7Full;
        s |= (s >> 2) & 0x3F3F3F3F3F3F3F3Full;
        s |= (s >> 4) & 0x0F0F0F0F0F0F0F0Full;
    }
    return s;
}

inline int PopCount64(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((x * 0x0101010101010101ull) >> 56);
}

// The weak pawns of C among `own`: a pawn is strong when
//  1. an own pawn protects it or stands beside it;
//  2. a neighbour pawn two ranks back can come up to protect it (not blocked,
//     and not stopped by an enemy pawn unless covered itself), or, for a pawn
//     on the fifth rank, a neighbour pawn at home can make the double step;
//  3. it can step up beside an own pawn without being taken on the way;
//  4. from its home rank, the double step brings it beside an own pawn.
// Ranks are seen from C. Each condition shifts the set it tests onto the
// pawns' squares: a square one rank in front of a pawn is Behind<C>(set), one
// two ranks back is Ahead<C>(Ahead<C>(set)). An enemy pawn on a pawn's own
// square cannot exist, so no rule needs to test for one.
template <int C>
uint64_t WeakPawnSet(uint64_t own, uint64_t enemy)
{
    const uint64_t all = own | enemy;
    const uint64_t ownSides = FileUp(own) | FileDown(own);
    const uint64_t enemySides = FileUp(enemy) | FileDown(enemy);
    // 1.
    uint64_t strong = ownSides | Ahead<C>(ownSides);
    // 2. The neighbour on the lower file (its pawn two ranks back maps onto the
    // pawn by one file up and two ranks ahead), then on the higher file.
    const uint64_t twoBack = Ahead<C>(Ahead<C>(own));
    {
        const uint64_t support = Ahead<C>(Ahead<C>(FileUp(own)));
        const uint64_t blocked = Ahead<C>(FileUp(enemy));
        const uint64_t covered = Ahead<C>(Ahead<C>(FileUp(FileUp(own)))) | twoBack;
        const uint64_t attacked = FileUp(FileUp(enemy)) & ~covered;
        strong |= support & ~blocked & ~attacked;
        const uint64_t upAll = FileUp(all);
        strong |= RelRankBits<C>(4) & Ahead<C>(Ahead<C>(Ahead<C>(FileUp(own)))) & ~Ahead<C>(Ahead<C>(upAll)) &
                  ~Ahead<C>(upAll) & ~FileUp(FileUp(enemy));
    }
    {
        const uint64_t support = Ahead<C>(Ahead<C>(FileDown(own)));
        const uint64_t blocked = Ahead<C>(FileDown(enemy));
        const uint64_t covered = Ahead<C>(Ahead<C>(FileDown(FileDown(own)))) | twoBack;
        const uint64_t attacked = FileDown(FileDown(enemy)) & ~covered;
        strong |= support & ~blocked & ~attacked;
        const uint64_t downAll = FileDown(all);
        strong |= RelRankBits<C>(4) & Ahead<C>(Ahead<C>(Ahead<C>(FileDown(own)))) &
                  ~Ahead<C>(Ahead<C>(downAll)) & ~Ahead<C>(downAll) & ~FileDown(FileDown(enemy));
    }
    // 3.
    const uint64_t frontAll = Behind<C>(all);
    const uint64_t frontAll2 = Behind<C>(frontAll);
    const uint64_t enemySides2 = Behind<C>(Behind<C>(enemySides));
    strong |= Behind<C>(ownSides) & ~frontAll & ~enemySides2;
    // 4.
    strong |= RelRankBits<C>(1) & ~frontAll & ~frontAll2 & Behind<C>(Behind<C>(ownSides)) &
              ~Behind<C>(enemySides2) & ~enemySides2;
    return own & ~strong;
}

// Pawn-structure record of one side: its score part (white's sign) and sets.
template <int C>
void PawnStructureOf(const PawnSummary& ps, ChessPawnStructure* out, int& score, int& doubled, int& isolated)
{
    constexpr int E = C ^ 1;
    constexpr int sign = C == kWhite ? 1 : -1;
    const uint64_t own = ps.pawns[C], enemy = ps.pawns[E];
    if (!own) return;
    const int8_t* pst = PstTables().pawnByBit[C];
    int squares = 0;
    for (uint64_t set = own; set; set &= set - 1) squares += pst[__builtin_ctzll(set)];
    score += sign * squares;
    const uint32_t files = ps.files[C];
    for (uint32_t fs = files; fs; fs &= fs - 1) {
        int f = __builtin_ctz(fs);
        int onFile = PopCount16(ps.rankMask[C][f]);
        if (onFile > 1) {
            doubled -= sign * onFile * kEvalWeights[16 + f];
            score -= sign * onFile * kEvalWeights[16 + f];
        }
        uint32_t fileBit = 1u << f;
        if (!(files & ((fileBit << 1) | (fileBit >> 1)))) {
            isolated -= sign * onFile * kEvalWeights[24 + f];
            score -= sign * onFile * kEvalWeights[24 + f];
        }
    }
    out->onLight[C] = uint8_t(PopCount64(own & kLightBits));
    out->onDark[C] = uint8_t(PopCount64(own & ~kLightBits));
    out->weak[C] = WeakPawnSet<C>(own, enemy);
    // The most advanced pawn of each passed file.
    const uint32_t passedFiles = ps.passedFiles[C];
    for (uint32_t fs = passedFiles; fs; fs &= fs - 1) {
        int f = __builtin_ctz(fs);
        uint32_t m = ps.rankMask[C][f];
        int most = C == kWhite ? 31 - __builtin_clz(m) : __builtin_ctz(m);
        out->passed[C] |= uint64_t(1) << (f * 8 + most);
    }
    if (passedFiles) {
        out->passedFlags |= uint8_t(1u << C);
        if (passedFiles & 0x07) out->passedFlags |= uint8_t(C == kWhite ? 0x10 : 0x40);
        if (passedFiles & 0xE0) out->passedFlags |= uint8_t(C == kWhite ? 0x20 : 0x80);
    }
    // Every pawn blocked: an enemy pawn right in front and none to take.
    const uint64_t enemySides = FileUp(enemy) | FileDown(enemy);
    if (!(own & ~(Behind<C>(enemy) & ~Behind<C>(enemySides)))) out->passedFlags |= uint8_t(C == kWhite ? 0x04 : 0x08);
    // Squares the pawns can still attack: those ahead on the neighbour files.
    const uint64_t front = FrontSpan<C>(own);
    out->controllable[C] = FileUp(front) | FileDown(front);
}

}  // namespace

const int8_t* const kPieceSquare[6] = {nullptr, PstTables().bishop, PstTables().knight, PstTables().rook,
                                       PstTables().pawn, nullptr};

void EvaluatePawnStructure(const ChessEvalContext& ctx, ChessPawnStructure* out)
{
    const PawnSummary& ps = ctx.board->frame->pawns;
    *out = ChessPawnStructure{};
    int score = 0, doubled = 0, isolated = 0;
    PawnStructureOf<kWhite>(ps, out, score, doubled, isolated);
    PawnStructureOf<kBlack>(ps, out, score, doubled, isolated);
    out->score = score;
    out->doubled = int16_t(doubled);
    out->isolated = int16_t(isolated);
}

namespace {

// One side's part of the king-and-pawn record: king squares, shelter, the
// castling side's pawns, the pawn storm and the passed pawns.
template <int C>
void KingAndPawnsOf(const ChessBoard& b, const PawnSummary& ps, const Pst& t, int& mg, int& eg,
                    ChessKingPawnRecord* out)
{
    constexpr int sign = C == kWhite ? 1 : -1;
    constexpr int E = C ^ 1;
    constexpr int kFlip = C == kWhite ? 0 : 7;
    const int k = b.kingSquare[C];
    const int ks = k ^ kFlip;  // king square seen from white
    const int kf = SqFile(k), kr = SqRank(k) ^ kFlip;
    mg += sign * t.kingMg[ks];
    const bool enemyQueenWing = (ps.files[E] & 0x0F) != 0, enemyKingWing = (ps.files[E] & 0xF0) != 0;
    if (enemyQueenWing && !enemyKingWing) eg += sign * t.kingQueenWing[ks];
    else if (enemyKingWing && !enemyQueenWing) eg += sign * t.kingKingWing[ks];
    else eg += sign * t.kingEg[ks];
    // Shelter of the three squares in front.
    int shelter = 0;
    for (int f = kf - 1; f <= kf + 1; ++f) {
        if (f < 0 || f > 7 || kr + 1 > 7) {
            shelter -= 12;
            continue;
        }
        if (PawnAt(ps, C, f, kr + 1)) continue;
        if (PawnAt(ps, C, f, kr + 2)) shelter -= 8;
        else shelter -= ps.rankMask[C][f] ? 26 : 43;
    }
    if (kf == 3 || kf == 4) shelter -= 20;
    out->shelter[C] = shelter;
    // While castling is still possible, the pawns of the castling side count.
    constexpr uint8_t kingSide = C == kWhite ? kCastleWK : kCastleBK, queenSide = C == kWhite ? kCastleWQ : kCastleBQ;
    const uint8_t rights = b.state->castling;
    if (rights & kingSide)
        for (int f = 5; f <= 7; ++f)
            if (!PawnAt(ps, C, f, 1)) mg -= sign * 6;
    if (rights & queenSide)
        for (int f = 0; f <= 1; ++f)
            if (!PawnAt(ps, C, f, 1)) mg -= sign * 6;
    // Pawn storm against a king on the other wing.
    const int ek = b.kingSquare[E];
    if (std::abs(SqFile(ek) - kf) > 3) {
        int lo = SqFile(ek) <= 3 ? 0 : 5;
        for (int f = lo; f < lo + 3; ++f) {
            uint32_t m = ps.rankMask[C][f];
            if (!m) continue;
            int ar = C == kWhite ? 31 - __builtin_clz(m) : __builtin_ctz(m);
            int rr = ar ^ kFlip;
            mg += sign * (2 * (rr - 1) - 10);
        }
    }
    // Passed pawns and the kings around them.
    int passed = 0;
    const uint32_t passedFiles = ps.passedFiles[C];
    for (uint32_t fs = passedFiles; fs; fs &= fs - 1) {
        const int f = __builtin_ctz(fs);
        uint32_t m = ps.rankMask[C][f];
        int ar = C == kWhite ? 31 - __builtin_clz(m) : __builtin_ctz(m);
        int rr = ar ^ kFlip;
        int sq = MakeSq(f, ar);
        int v = kEvalWeights[32 + rr];
        bool partner = false;
        for (int g = f - 1; g <= f + 1; g += 2) {
            if (g < 0 || g > 7 || !((passedFiles >> g) & 1)) continue;
            if (PawnAt(ps, C, g, rr - 1) || PawnAt(ps, C, g, rr)) partner = true;
        }
        if (partner) v += kEvalWeights[40 + rr];
        if (kr >= rr && std::abs(kf - f) <= 1) {
            if (rr == 5) v += 15;
            else if (rr == 6) v += 30;
        }
        int front = sq + (C == kWhite ? 1 : -1);
        if (OnBoard(front)) v += 2 * SqDistance(ek, front);
        v -= SqDistance(k, sq);
        passed += v;
    }
    out->passedScore[C] = passed;
}

// Bit f of a file set spread to byte f (as its bit 0), for the per-file
// bytes of the record; the record's bytes are in memory order, so this
// relies on a little-endian target.
struct FileBitSpreadTable {
    uint64_t bytes[256];
    constexpr FileBitSpreadTable() : bytes()
    {
        for (int m = 0; m < 256; ++m)
            for (int f = 0; f < 8; ++f)
                if ((m >> f) & 1) bytes[m] |= uint64_t(1) << (f * 8);
    }
};
constexpr FileBitSpreadTable kFileBitSpread{};

}  // namespace

void EvaluateKingsAndPawns(const ChessEvalContext& ctx, ChessKingPawnRecord* out)
{
    const ChessBoard& b = *ctx.board;
    const PawnSummary& ps = b.frame->pawns;
    const Pst& t = PstTables();
    *out = ChessKingPawnRecord{};
    const uint64_t open = kFileBitSpread.bytes[uint8_t(~ps.files[0])] | kFileBitSpread.bytes[uint8_t(~ps.files[1])] << 1;
    std::memcpy(out->openFiles, &open, sizeof(out->openFiles));
    int mg = 0, eg = 0;
    KingAndPawnsOf<kWhite>(b, ps, t, mg, eg, out);
    KingAndPawnsOf<kBlack>(b, ps, t, mg, eg, out);
    out->mgKing = mg;
    out->egKing = eg;
    out->raceKnown = false;
    out->raceVerdict = 0;
}

int PawnEndingValue(ChessEvalContext& ctx)
{
    if (!ctx.kp.raceKnown) {
        ctx.kp.raceVerdict = EvaluatePawnEnding(ctx);
        ctx.kp.raceKnown = true;
        if (ctx.kpCache) {
            ChessKingPawnCacheEntry& e = ctx.kpCache[ctx.board->state->kpKey.hi & ctx.kpMask];
            if (e.key == ctx.board->state->kpKey) e.record = ctx.kp;
        }
    }
    return ctx.kp.raceVerdict;
}

}  // namespace vk2
