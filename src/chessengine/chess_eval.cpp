// The evaluation pipeline and the piece terms.
#include "chessengine/chess_eval.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chessengine/chess_endgame.h"
#include "chessengine/chess_movegen.h"

namespace vk2 {

namespace {


inline int SquareOfBit(int bit) { return MakeSq(bit >> 3, bit & 7); }

// Slot of the cheapest attacker of `color` on sq, or -1.
int CheapestAttacker(const ChessBoard& b, int color, int sq)
{
    uint32_t a = b.Attacks(color, sq);
    if (!a) return -1;
    static const int kOrder[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};
    for (int type : kOrder) {
        uint32_t m = a & b.masks[color * 8 + type];
        if (m) return color * 16 + __builtin_ctz(m);
    }
    return -1;
}

// Whether `color` can win the piece on sq by an exchange.
bool CanBeWon(const ChessBoard& b, int color, int sq)
{
    int slot = CheapestAttacker(b, color, sq);
    if (slot < 0) return false;
    const ChessPieceSlot& ps = b.slots[slot];
    ChessMove m(ps.square, ps.piece, uint8_t(sq), uint8_t(b.squares[sq] | kMoveCapture));
    return StaticExchange(b, m) > 0;
}

int UnitScale(int units, int attackWeight)
{
    if (units <= 0) return 0;
    // Both factors are non-negative: an unsigned division is shorter.
    return int(unsigned(kEvalWeights[119 + std::min(units, 48)] * attackWeight) / 31u);
}

// The side-specific parts of the terms below take the colour as a template
// argument so that every colour choice (rank flips, steps, piece codes) is
// folded at compile time. Relative ranks are rank ^ kFlip.
template <int C>
constexpr int kFlipOf = C == kWhite ? 0 : 7;
template <int C>
constexpr int kForwardOf = C == kWhite ? 1 : -1;

constexpr uint64_t BitOfSquare(int sq) { return uint64_t(1) << ((sq >> 4) * 8 + (sq & 7)); }

// Whether a file lies within one file of the enemy king's file.
inline bool NearKingFile(int f, int kingFile) { return unsigned(f - kingFile + 1) <= 2u; }

// King-attack units of a rook or queen of side C (slot bit `bit`) on sq, per
// unit `weight`, for a piece within a file of the enemy king (NearKingFile):
// it counts only with no pawn ahead of it on its file.
template <int C>
int FileUnitsOf(const ChessBoard& b, int sq, uint32_t bit, int weight)
{
    constexpr int E = C ^ 1;
    const int ek = b.kingSquare[E];
    const int f = SqFile(sq);
    const PawnSummary& ps = b.frame->pawns;
    // No pawn of either side ahead on the file (none stands on the piece's rank).
    const uint32_t pawns = ps.rankMask[C][f] | ps.rankMask[E][f];
    const int r = SqRank(sq);
    if (C == kWhite ? (pawns >> r) != 0 : (pawns & ((2u << r) - 1)) != 0) return 0;
    const int g = MakeSq(f, SqRank(ek));
    const uint32_t ownAtG = b.Attacks(C, g);
    if ((ownAtG & bit) && PopCount16(ownAtG) > PopCount16(b.Attacks(E, g))) return weight;
    int units = 0;
    constexpr int step = kForwardOf<C>;
    for (int t = sq + step; OnBoard(t); t += step) {
        int c = b.squares[t];
        if (t == g) {
            units += weight;
            if (c != kEmptySquare) break;
            continue;
        }
        if (c == kEmptySquare) continue;
        if (PieceColor(c) == E) break;
        if (PieceType(c) == kQueen || PieceType(c) == kRook) units += 1;
    }
    return units;
}

}  // namespace

ChessEvalContext::~ChessEvalContext()
{
    delete[] evalCache;
    delete[] pawnCache;
    delete[] materialCache;
    delete[] kpCache;
}

void ChessEvalContext::Allocate(const ChessCacheSizes& sizes)
{
    delete[] evalCache;
    delete[] pawnCache;
    delete[] materialCache;
    delete[] kpCache;
    evalCache = new ChessEvalCacheEntry[sizes.evalEntries];
    evalMask = sizes.evalEntries - 1;
    pawnCache = new ChessPawnCacheEntry[sizes.pawnEntries];
    pawnMask = sizes.pawnEntries - 1;
    materialCache = new ChessMaterialCacheEntry[sizes.materialEntries];
    materialMask = sizes.materialEntries - 1;
    kpCache = new ChessKingPawnCacheEntry[sizes.kingPawnEntries];
    kpMask = sizes.kingPawnEntries - 1;
    ClearCaches();
}

void ChessEvalContext::ClearCaches()
{
    for (uint32_t i = 0; i <= evalMask && evalCache; ++i) evalCache[i] = ChessEvalCacheEntry{{0, 0}, 0};
    for (uint32_t i = 0; i <= pawnMask && pawnCache; ++i) pawnCache[i].key = ChessKey{0, 0};
    for (uint32_t i = 0; i <= materialMask && materialCache; ++i) materialCache[i].key1 = materialCache[i].key2 = 0;
    for (uint32_t i = 0; i <= kpMask && kpCache; ++i) kpCache[i].key = ChessKey{0, 0};
}

int ScaleForOppositeBishops(int score, int balance, int pieces)
{
    int k = std::clamp(pieces, 2, 5);
    static const double kNear[4] = {0.45, 0.65, 0.8, 0.9};
    static const double kFar[4] = {0.6, 0.8, 0.9, 0.95};
    double f = std::abs(balance) <= 200 ? kNear[k - 2] : kFar[k - 2];
    return int(score * f);
}

int EvaluateUncached(ChessEvalContext& ctx, ChessEvalCacheEntry* ec)
{
    ChessBoard& b = *ctx.board;
    const ChessPlyState& st = *b.state;
    ctx.attackUnits[0] = ctx.attackUnits[1] = 0;
    ctx.kingSquare[0] = b.kingSquare[0];
    ctx.kingSquare[1] = b.kingSquare[1];
    // Start the loads of the pawn and kings-and-pawns entries (a pawn
    // entry spans two cache lines) while the material is looked up.
    ChessPawnCacheEntry* pc = ctx.pawnCache ? &ctx.pawnCache[(st.pawnKey.hi >> 1) & ctx.pawnMask] : nullptr;
    ChessKingPawnCacheEntry* kc = ctx.kpCache ? &ctx.kpCache[st.kpKey.hi & ctx.kpMask] : nullptr;
    if (pc) {
        __builtin_prefetch(pc);
        __builtin_prefetch(reinterpret_cast<const char*>(pc + 1) - 1);
    }
    if (kc) {
        __builtin_prefetch(kc);
        __builtin_prefetch(reinterpret_cast<const char*>(kc + 1) - 1);
    }
    // Material.
    ChessMaterialCacheEntry* mc = ctx.materialCache ? &ctx.materialCache[st.materialKey & ctx.materialMask] : nullptr;
    if (ctx.useCaches && mc && mc->key1 == st.materialKey && mc->key2 == st.materialKey) {
        ctx.material = mc->entry;
    } else {
        EvaluateMaterial(ctx, &ctx.material);
        if (mc) {
            mc->key1 = mc->key2 = st.materialKey;
            mc->entry = ctx.material;
        }
    }
    auto store = [&](int v) {
        if (ec) {
            ec->key = st.mainKey;
            ec->score = v;
        }
        return v;
    };
    if (ctx.material.flags & kMaterialDrawn) return store(0);
    if ((ctx.material.flags & kMaterialFewPieces) && HasNoMove(b)) return store(0);
    // Pawn structure and kings and pawns.
    // The structure does not depend on the side to move: both share an entry.
    ChessKey pawnKey{st.pawnKey.lo, st.pawnKey.hi | 1u};
    if (ctx.useCaches && pc && pc->key == pawnKey) {
        ctx.pawns = pc->record;
    } else {
        EvaluatePawnStructure(ctx, &ctx.pawns);
        if (pc) {
            pc->key = pawnKey;
            pc->record = ctx.pawns;
        }
    }
    if (ctx.useCaches && kc && kc->key == st.kpKey) {
        ctx.kp = kc->record;
    } else {
        EvaluateKingsAndPawns(ctx, &ctx.kp);
        if (kc) {
            kc->key = st.kpKey;
            kc->record = ctx.kp;
        }
    }
    const int phase = ctx.material.phase;
    int kingScore = phase > 5 ? ctx.kp.mgKing : ctx.kp.egKing;
    int score = ctx.pawns.score + kingScore;
    int cls = ctx.material.endgameClass;
    int positional = ctx.kp.passedScore[0] - ctx.kp.passedScore[1] + kingScore + ctx.pawns.score;
    if (cls >= 5 && cls <= 7) {
        int v = PawnEndingValue(ctx);
        score = v == kDrawnRace ? 0 : v;
    } else {
        // The pawn terms are zero without passed or weak pawns; skip their calls.
        const ChessPawnStructure& p = ctx.pawns;
        if (p.passed[0] | p.passed[1]) score += TermPassedPawns(ctx);
        if ((p.weak[0] & ~p.passed[0]) | (p.weak[1] & ~p.passed[1])) score += TermWeakPawns(ctx);
        score += TermKnights(ctx) + TermBishops(ctx) + TermRooks(ctx) + TermQueens(ctx);
        if (phase < 4) {
            if (ctx.material.attackWeight[0] > 8 || ctx.material.attackWeight[1] > 8) score += TermKingMobility(ctx);
        } else {
            score += 2 * TermKingSafety(ctx);
        }
        if (phase > 5) score += TermDevelopment(ctx);
        score += ctx.material.score;
    }
    // Without a class, only a bare king's rule applies.
    ChessClassRule rule;
    if (cls != 0 || st.count[0] == 1 || st.count[1] == 1) rule = ApplyEndgameClass(ctx, positional);
    if (rule.whiteCannotWin && rule.blackCannotWin) score = 0;
    else if (rule.whiteCannotWin && score > 0) score = -rule.score;
    else if (rule.blackCannotWin && score < 0) score = rule.score;
    // Opposite-coloured bishops.
    int balance = st.balance;
    if (ctx.oppositeBishops && phase < 6 && std::abs(balance) <= 400) {
        int ahead = balance > 0 ? 0 : balance < 0 ? 1 : -1;
        auto pieces = [&](int c) { return st.count[c] - b.frame->pawns.count[c]; };
        int k = ahead >= 0 ? pieces(ahead) : std::max(pieces(0), pieces(1));
        score = ScaleForOppositeBishops(score, balance, k);
    }
    store(score);
    return score;
}

namespace {

template <int C>
int PassedPawnsOf(const ChessEvalContext& ctx, const ChessBoard& b)
{
    constexpr int E = C ^ 1;
    uint64_t set = ctx.pawns.passed[C];
    if (!set) return 0;
    int sum = ctx.kp.passedScore[C];
    while (set) {
        int bit = __builtin_ctzll(set);
        set &= set - 1;
        int sq = SquareOfBit(bit);
        if (b.Attacks(E, sq) && CanBeWon(b, E, sq)) sum -= 25;
        int front = sq + kForwardOf<C>;
        if ((SqRank(sq) ^ kFlipOf<C>) == 6 && b.squares[front] == kEmptySquare) {
            ChessMove promo(uint8_t(sq), uint8_t(C * 8 + kQueen), uint8_t(front), 0x17);
            int v = StaticExchange(b, promo);
            if (v > 0) sum += v / 4;
        } else if (OnBoard(front) && PopCount16(b.Attacks(C, front)) >= PopCount16(b.Attacks(E, front))) {
            sum += 4;
        }
    }
    return sum * kPassedScale[ctx.material.attackWeight[E]] / 10;
}

template <int C>
int WeakPawnsOf(const ChessEvalContext& ctx, const ChessBoard& b)
{
    constexpr int E = C ^ 1;
    uint64_t set = ctx.pawns.weak[C] & ~ctx.pawns.passed[C];
    if (!set) return 0;
    const PawnSummary& ps = b.frame->pawns;
    // Pawns with an enemy pawn right in front (no pawn stands on a back rank,
    // so the shift never carries a pawn across files).
    const uint64_t enemyPawns = ps.pawns[E];
    const uint64_t blockedSet = set & (C == kWhite ? enemyPawns >> 1 : enemyPawns << 1);
    // Files without an enemy pawn but with one on a neighbour file.
    const uint32_t enemyFiles = ps.files[E];
    const uint32_t halfOpen = ~enemyFiles & ((enemyFiles << 1) | (enemyFiles >> 1));
    int sum = 0;
    while (set) {
        const int bit = __builtin_ctzll(set);
        const uint64_t sm = set & (0 - set);
        set &= set - 1;
        const int sq = SquareOfBit(bit);
        int v = (blockedSet & sm) ? -13 : -5;
        const uint32_t att = b.Attacks(E, sq);
        v -= kEvalWeights[std::min(15, PopCount16(att))];
        if ((halfOpen >> (bit >> 3)) & 1) {
            const uint32_t heavy = b.masks[E * 8 + kRook] | b.masks[E * 8 + kQueen];
            v -= 7 + 2 * PopCount16(heavy);
            if (att & heavy) {
                // Whether the first piece ahead on the file is an enemy rook.
                const uint64_t file = uint64_t(0xFF) << (bit & 56);
                const uint64_t ahead = b.state->occupied & file &
                                       (C == kWhite ? ~((uint64_t(2) << bit) - 1) : (uint64_t(1) << bit) - 1);
                bool inFront = false;
                if (ahead) {
                    int first = C == kWhite ? __builtin_ctzll(ahead) : 63 - __builtin_clzll(ahead);
                    inFront = b.squares[SquareOfBit(first)] == E * 8 + kRook;
                }
                v -= inFront ? 15 : 7;
            }
        }
        sum += v;
    }
    return sum;
}

template <int C>
int KnightsOf(const ChessEvalContext& ctx, const ChessBoard& b, const int8_t* pst, int phase)
{
    constexpr int E = C ^ 1;
    constexpr int kFlip = kFlipOf<C>;
    // The far corners, where an enemy pawn beside the knight traps it.
    constexpr uint64_t kCorners = BitOfSquare(0x07 ^ kFlip) | BitOfSquare(0x77 ^ kFlip);
    uint32_t m = b.masks[C * 8 + kKnight];
    const uint64_t outposts = ~ctx.pawns.controllable[E];
    int sum = 0;
    while (m) {
        int i = __builtin_ctz(m);
        m &= m - 1;
        int sq = b.slots[C * 16 + i].square;
        sum += pst[sq ^ kFlip];
        const uint64_t sm = SquareMask(sq);
        if (outposts & sm) sum += phase;
        if (kCorners & sm) {
            int w = sq ^ kFlip;
            if ((w == 0x07 && b.squares[0x06 ^ kFlip] == E * 8 + kPawn) ||
                (w == 0x77 && b.squares[0x76 ^ kFlip] == E * 8 + kPawn))
                sum -= 130;
        }
    }
    return sum;
}

// Bishop squares and outposts of side C; `colours` gets bit 0 for a bishop on
// a dark square and bit 1 for one on a light square.
template <int C>
int BishopsOf(const ChessEvalContext& ctx, const ChessBoard& b, const int8_t* pst, int phase, int& colours)
{
    constexpr int E = C ^ 1;
    constexpr int kFlip = kFlipOf<C>;
    constexpr int enemyPawn = E * 8 + kPawn;
    // a7 / h7 (trapped by a pawn on b6 / g6) and a1 / h1 (blocked by a pawn on c3 / f3).
    constexpr uint64_t kSpecial = BitOfSquare(0x06 ^ kFlip) | BitOfSquare(0x76 ^ kFlip) |
                                  BitOfSquare(0x00 ^ kFlip) | BitOfSquare(0x70 ^ kFlip);
    uint32_t m = b.masks[C * 8 + kBishop];
    const uint64_t outposts = ~ctx.pawns.controllable[E];
    int sum = 0, col = 0;
    while (m) {
        int i = __builtin_ctz(m);
        m &= m - 1;
        int sq = b.slots[C * 16 + i].square;
        col |= IsLightSquare(sq) ? 2 : 1;
        sum += pst[sq ^ kFlip];
        const uint64_t sm = SquareMask(sq);
        if (outposts & sm) sum += phase / 2;
        if (kSpecial & sm) {
            int w = sq ^ kFlip;
            auto pawnAt = [&](int wsq) { return b.squares[wsq ^ kFlip] == enemyPawn; };
            auto safePawn = [&](int wsq) { return pawnAt(wsq) && !CanBeWon(b, C, wsq ^ kFlip); };
            if ((w == 0x06 && safePawn(0x15)) || (w == 0x76 && safePawn(0x65))) sum -= 130;
            if ((w == 0x00 && pawnAt(0x22)) || (w == 0x70 && pawnAt(0x52))) sum -= 50;
        }
    }
    colours = col;
    return sum;
}

// The bishop pair, and a lone bishop's own and enemy pawns on its colour.
template <int C>
int BishopColoursOf(const ChessEvalContext& ctx, int own, int enemy, int phase)
{
    constexpr int E = C ^ 1;
    if (own == 3) return 11;
    if (own == 0) return 0;
    const ChessPawnStructure& p = ctx.pawns;
    bool light = own == 2;
    int sum = 0;
    bool enemyOther = (enemy & (light ? 1 : 2)) != 0;
    if (!enemyOther) {
        int ownOnColour = light ? p.onLight[C] : p.onDark[C];
        sum -= ownOnColour * kPassedScale[ctx.material.attackWeight[C]] / 2;
    }
    if (phase == 1) sum += 3 * (light ? p.onLight[E] : p.onDark[E]);
    return sum;
}

// By side and king square: the corner where a rook is hemmed in by its king
// on the back rank of that wing (b1-d1 for a1, f1-g1 for h1), 0xFF for none.
struct RookHemmedCornerTable {
    uint8_t corner[2][128];
    constexpr RookHemmedCornerTable() : corner()
    {
        for (int c = 0; c < 2; ++c)
            for (int sq = 0; sq < 128; ++sq) {
                const int flip = c == kWhite ? 0 : 7, kf = sq >> 4;
                uint8_t v = 0xFF;
                if ((sq & 0x88) == 0 && ((sq & 7) ^ flip) == 0) {
                    if (kf >= 1 && kf <= 3) v = uint8_t(0x00 ^ flip);
                    else if (kf >= 5 && kf <= 6) v = uint8_t(0x70 ^ flip);
                }
                corner[c][sq] = v;
            }
    }
};
constexpr RookHemmedCornerTable kRookHemmedCorners{};

template <int C>
int RooksOf(ChessEvalContext& ctx, const ChessBoard& b, const int8_t* pst, int phase)
{
    constexpr int E = C ^ 1;
    constexpr int kFlip = kFlipOf<C>;
    constexpr int kFwd = kForwardOf<C>;
    constexpr int ownPawn = C * 8 + kPawn;
    uint32_t rooks = b.masks[C * 8 + kRook];
    if (!rooks) return 0;
    const PawnSummary& ps = b.frame->pawns;
    const int hemmedCorner = kRookHemmedCorners.corner[C][b.kingSquare[C]];
    const int seventhBonus = (b.kingSquare[E] & 7) == (7 ^ kFlip) ? 20 : 10;
    const int enemyKingFile = SqFile(b.kingSquare[E]);
    int sum = 0, units = 0, prevSq = -1;
    do {
        const int i = __builtin_ctz(rooks);
        rooks &= rooks - 1;
        const uint32_t bit = 1u << i;
        const int sq = b.slots[C * 16 + i].square;
        const int f = SqFile(sq), rr = SqRank(sq) ^ kFlip;
        sum += pst[sq ^ kFlip];
        // Connected with the previous rook.
        if (prevSq >= 0 && (b.Attacks(C, prevSq) & bit)) sum += 10;
        prevSq = sq;
        const uint32_t own = ps.rankMask[C][f];
        if (!own) sum += ps.rankMask[E][f] ? 8 : 20;
        // A corner rook hemmed in by its own pawns and its king on that wing.
        if (sq == hemmedCorner) {
            int beside = MakeSq(f == 0 ? 1 : 6, SqRank(sq) + kFwd);
            if (b.squares[beside] == ownPawn) {
                if (b.squares[sq + kFwd] == ownPawn) sum -= 50;
                else if (own) sum -= 25;
            }
        }
        if (rr == 6) sum += seventhBonus;
        if (phase < 6) {
            // Behind a passed pawn on its file; the passed sets hold only the
            // most advanced pawn of a side on a file.
            const uint32_t mine = uint32_t(ctx.pawns.passed[C] >> (f * 8)) & 0xFF;
            if (mine) {
                int ar = __builtin_ctz(mine);
                if ((ar ^ kFlip) > rr && (b.Attacks(C, MakeSq(f, ar)) & bit)) sum += 15;
            }
            const uint32_t theirs = uint32_t(ctx.pawns.passed[E] >> (f * 8)) & 0xFF;
            if (theirs) {
                int ar = __builtin_ctz(theirs);
                if ((ar ^ kFlip) < rr && (b.Attacks(C, MakeSq(f, ar)) & bit)) sum += 25;
            }
        }
        if (NearKingFile(f, enemyKingFile)) units += FileUnitsOf<C>(b, sq, bit, 1);
    } while (rooks);
    ctx.attackUnits[C] += units;
    return sum;
}

template <int C>
void QueensOf(ChessEvalContext& ctx, const ChessBoard& b)
{
    uint32_t m = b.masks[C * 8 + kQueen];
    const int enemyKingFile = SqFile(b.kingSquare[C ^ 1]);
    int units = 0;
    while (m) {
        int i = __builtin_ctz(m);
        m &= m - 1;
        const int sq = b.slots[C * 16 + i].square;
        if (NearKingFile(SqFile(sq), enemyKingFile)) units += FileUnitsOf<C>(b, sq, 1u << i, 2);
    }
    ctx.attackUnits[C] += units;
}

// The squares in front of C's king, and the enemy's units on the king's
// neighbour squares (added to the enemy's count).
template <int C>
int KingZoneOf(ChessEvalContext& ctx, const ChessBoard& b)
{
    constexpr int E = C ^ 1;
    const int k = b.kingSquare[C];
    int shelter = 0;
    // The three squares in front of the king (one file either side stays on
    // the same rank, so only the board edges need checking).
    const int front = k + kForwardOf<C>;
    if (OnBoard(front)) {
        const uint32_t bishops = b.masks[C * 8 + kBishop];
        for (int t : {front - 16, front, front + 16}) {
            if (!OnBoard(t)) continue;
            int pc = b.squares[t];
            bool held = pc == C * 8 + kPawn || pc == C * 8 + kBishop;
            if (!held && !(b.Attacks(C, t) & bishops)) shelter -= 5;
        }
    }
    const uint32_t kingBit = b.masks[C * 8 + kKing];  // the king's slot bit
    const ChessStepTargets& zone = Tables().kingTargets[k];
    const uint16_t* attacks = b.state->attacks;
    int units = 0;
    auto count = [&](int t) {
        uint32_t att = attacks[t + E * 8];
        if (!att) return;
        uint32_t def = attacks[t + C * 8] & ~kingBit;
        // Attackers at least as many as defenders; one attacker needs at
        // most one defender, which needs no count.
        if (!(att & (att - 1)) ? !(def & (def - 1)) : PopCount16(att) >= PopCount16(def)) ++units;
    };
    // Unrolled over the neighbour count (3 to 8), like the attack updates.
    const uint8_t* to = zone.to;
    switch (zone.count) {
    case 8: count(to[7]); [[fallthrough]];
    case 7: count(to[6]); [[fallthrough]];
    case 6: count(to[5]); [[fallthrough]];
    case 5: count(to[4]); [[fallthrough]];
    case 4: count(to[3]); [[fallthrough]];
    case 3: count(to[2]); [[fallthrough]];
    case 2: count(to[1]); [[fallthrough]];
    case 1: count(to[0]); [[fallthrough]];
    default: break;
    }
    ctx.attackUnits[E] += units;
    return shelter;
}

template <int C>
int DevelopmentOf(const ChessBoard& b, int phase)
{
    constexpr int kFlip = kFlipOf<C>;
    constexpr uint8_t ks = C == kWhite ? kCastleWK : kCastleBK, qs = C == kWhite ? kCastleWQ : kCastleBQ;
    constexpr int pawn = C * 8 + kPawn, rook = C * 8 + kRook, knight = C * 8 + kKnight,
                  bishop = C * 8 + kBishop, queen = C * 8 + kQueen;
    auto at = [&](int wsq) { return b.squares[wsq ^ kFlip]; };
    int sum = 0;
    const uint8_t rights = b.state->castling;
    if (rights & (ks | qs)) {
        if ((rights & ks) && !(rights & qs)) sum -= phase / 4;
        else if ((rights & qs) && !(rights & ks)) sum -= phase / 2;
    } else {
        int kf = SqFile(b.kingSquare[C]);
        if (kf <= 2 || kf >= 6) sum += phase;
        else sum -= phase;
        int k = b.kingSquare[C] ^ kFlip;
        if ((k == 0x50 && (at(0x60) == rook || at(0x70) == rook)) || (k == 0x60 && at(0x70) == rook) ||
            (k == 0x20 && (at(0x00) == rook || at(0x10) == rook)) || (k == 0x10 && at(0x00) == rook))
            sum -= 25;
    }
    for (int wsq : {0x31, 0x41})
        if (at(wsq) == pawn && at(wsq + 1) != kEmptySquare) sum -= 2 * phase;
    int minors = 0;
    for (int wsq : {0x10, 0x60})
        if (at(wsq) == knight) {
            sum -= phase / 2;
            ++minors;
        }
    for (int wsq : {0x20, 0x50})
        if (at(wsq) == bishop) {
            sum -= phase / 3;
            ++minors;
        }
    if (minors && at(0x30) != queen) sum -= phase * minors / 2;
    return sum;
}

}  // namespace

int TermPassedPawns(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    return PassedPawnsOf<kWhite>(ctx, b) - PassedPawnsOf<kBlack>(ctx, b);
}

int TermWeakPawns(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    return WeakPawnsOf<kWhite>(ctx, b) - WeakPawnsOf<kBlack>(ctx, b);
}

int TermKnights(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    const int8_t* pst = kPieceSquare[kKnight];
    int phase = ctx.material.phase;
    return KnightsOf<kWhite>(ctx, b, pst, phase) - KnightsOf<kBlack>(ctx, b, pst, phase);
}

int TermBishops(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    const int8_t* pst = kPieceSquare[kBishop];
    int phase = ctx.material.phase;
    int cw = 0, cb = 0;
    int total = BishopsOf<kWhite>(ctx, b, pst, phase, cw) - BishopsOf<kBlack>(ctx, b, pst, phase, cb);
    total += BishopColoursOf<kWhite>(ctx, cw, cb, phase) - BishopColoursOf<kBlack>(ctx, cb, cw, phase);
    if ((cw == 1 || cw == 2) && (cb == 1 || cb == 2) && cw != cb) ctx.oppositeBishops = true;
    return total;
}

int TermRooks(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    const int8_t* pst = kPieceSquare[kRook];
    int phase = ctx.material.phase;
    return RooksOf<kWhite>(ctx, b, pst, phase) - RooksOf<kBlack>(ctx, b, pst, phase);
}

int TermQueens(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    QueensOf<kWhite>(ctx, b);
    QueensOf<kBlack>(ctx, b);
    return 0;
}

int TermKingSafety(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    int phase = ctx.material.phase;
    int shelterSum[2] = {KingZoneOf<kWhite>(ctx, b), KingZoneOf<kBlack>(ctx, b)};
    for (int c = 0; c < 2; ++c) {
        uint8_t rights = b.state->castling & (c == kWhite ? (kCastleWK | kCastleWQ) : (kCastleBK | kCastleBQ));
        if (rights) continue;
        int pressure = ctx.attackUnits[c ^ 1];
        int sh = ctx.kp.shelter[c];
        shelterSum[c] += pressure > 3 ? sh : pressure >= 1 ? sh / 2 : sh / 3;
    }
    return (shelterSum[0] - shelterSum[1]) * phase / 16 +
           UnitScale(ctx.attackUnits[0], ctx.material.attackWeight[0]) -
           UnitScale(ctx.attackUnits[1], ctx.material.attackWeight[1]);
}

int TermKingMobility(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    int safe[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        const ChessStepTargets& zone = Tables().kingTargets[b.kingSquare[c]];
        for (int i = 0; i < zone.count; ++i) {
            int t = zone.to[i];
            if (b.squares[t] == kEmptySquare && !b.IsAttacked(c ^ 1, t)) ++safe[c];
        }
    }
    return kEvalWeights[96 + safe[1]] - kEvalWeights[96 + safe[0]];
}

int TermDevelopment(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    int phase = ctx.material.phase;
    return DevelopmentOf<kWhite>(b, phase) - DevelopmentOf<kBlack>(b, phase);
}

}  // namespace vk2
