// The evaluation pipeline and the piece terms.
#include "chessengine/chess_eval.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chessengine/chess_endgame.h"
#include "chessengine/chess_movegen.h"

namespace vk2 {

namespace {


inline int RelRank(int color, int sq) { return color == kWhite ? SqRank(sq) : 7 - SqRank(sq); }
inline int Forward(int color) { return color == kWhite ? 1 : -1; }
inline int Mirror(int color, int sq) { return color == kWhite ? sq : (sq ^ 7); }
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
    return kEvalWeights[119 + std::min(units, 48)] * attackWeight / 31;
}

// King-attack units of a rook or queen on its file (per unit `weight`).
int FileAttackUnits(const ChessBoard& b, int color, int sq, int weight)
{
    const PawnSummary& ps = b.frame->pawns;
    int e = color ^ 1;
    int ek = b.kingSquare[e];
    int f = SqFile(sq);
    if (std::abs(f - SqFile(ek)) > 1) return 0;
    int rr = RelRank(color, sq);
    uint32_t own = ps.rankMask[color][f], their = ps.rankMask[e][f];
    if (own) {
        int mostOwn = color == kWhite ? 31 - __builtin_clz(own) : 7 - __builtin_ctz(own);
        if (rr <= mostOwn) return 0;
    }
    if (their) {
        // The enemy's rearmost pawn there, in this side's ranks.
        int rear = color == kWhite ? 31 - __builtin_clz(their) : 7 - __builtin_ctz(their);
        if (rr <= rear) return 0;
    }
    int g = MakeSq(f, SqRank(ek));
    uint16_t bit = uint16_t(1u << (b.SlotAt(sq) & 15));
    if ((b.Attacks(color, g) & bit) && PopCount16(b.Attacks(color, g)) > PopCount16(b.Attacks(e, g))) return weight;
    int units = 0;
    int step = Forward(color);
    for (int t = sq + step; OnBoard(t); t += step) {
        int c = b.squares[t];
        if (t == g) {
            units += weight;
            if (c != kEmptySquare) break;
            continue;
        }
        if (c == kEmptySquare) continue;
        if (PieceColor(c) == e) break;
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

int Evaluate(ChessEvalContext& ctx)
{
    ChessBoard& b = *ctx.board;
    const ChessPlyState& st = *b.state;
    ctx.oppositeBishops = false;
    ctx.attackUnits[0] = ctx.attackUnits[1] = 0;
    ctx.kingSquare[0] = b.kingSquare[0];
    ctx.kingSquare[1] = b.kingSquare[1];
    int score;
    ChessEvalCacheEntry* ec = ctx.evalCache ? &ctx.evalCache[st.mainKey.hi & ctx.evalMask] : nullptr;
    if (ctx.useCaches && ec && ec->key == st.mainKey) {
        score = ec->score;
    } else {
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
        ChessPawnCacheEntry* pc = ctx.pawnCache ? &ctx.pawnCache[(st.pawnKey.hi >> 1) & ctx.pawnMask] : nullptr;
        if (ctx.useCaches && pc && pc->key == pawnKey) {
            ctx.pawns = pc->record;
        } else {
            EvaluatePawnStructure(ctx, &ctx.pawns);
            if (pc) {
                pc->key = pawnKey;
                pc->record = ctx.pawns;
            }
        }
        ChessKingPawnCacheEntry* kc = ctx.kpCache ? &ctx.kpCache[st.kpKey.hi & ctx.kpMask] : nullptr;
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
        score = ctx.pawns.score + kingScore;
        int cls = ctx.material.endgameClass;
        int positional = ctx.kp.passedScore[0] - ctx.kp.passedScore[1] + kingScore + ctx.pawns.score;
        if (cls >= 5 && cls <= 7) {
            int v = PawnEndingValue(ctx);
            score = v == kDrawnRace ? 0 : v;
        } else {
            score += TermPassedPawns(ctx) + TermWeakPawns(ctx) + TermKnights(ctx) + TermBishops(ctx) +
                     TermRooks(ctx) + TermQueens(ctx);
            if (phase < 4) {
                if (ctx.material.attackWeight[0] > 8 || ctx.material.attackWeight[1] > 8) score += TermKingMobility(ctx);
            } else {
                score += 2 * TermKingSafety(ctx);
            }
            if (phase > 5) score += TermDevelopment(ctx);
            score += ctx.material.score;
        }
        ChessClassRule rule = ApplyEndgameClass(ctx, positional);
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
    }
    if (st.clock > 80) score = (100 - st.clock) * score / 20;
    return score;
}

int TermPassedPawns(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    int total = 0;
    for (int c = 0; c < 2; ++c) {
        uint64_t set = ctx.pawns.passed[c];
        if (!set) continue;
        int e = c ^ 1;
        int sum = ctx.kp.passedScore[c];
        while (set) {
            int bit = __builtin_ctzll(set);
            set &= set - 1;
            int sq = SquareOfBit(bit);
            if (b.Attacks(e, sq) && CanBeWon(b, e, sq)) sum -= 25;
            int front = sq + Forward(c);
            if (RelRank(c, sq) == 6 && b.squares[front] == kEmptySquare) {
                ChessMove promo(uint8_t(sq), uint8_t(MakePiece(c, kQueen)), uint8_t(front), 0x17);
                int v = StaticExchange(b, promo);
                if (v > 0) sum += v / 4;
            } else if (OnBoard(front) && PopCount16(b.Attacks(c, front)) >= PopCount16(b.Attacks(e, front))) {
                sum += 4;
            }
        }
        sum = sum * kPassedScale[ctx.material.attackWeight[e]] / 10;
        total += c == kWhite ? sum : -sum;
    }
    return total;
}

int TermWeakPawns(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    const PawnSummary& ps = b.frame->pawns;
    int total = 0;
    for (int c = 0; c < 2; ++c) {
        uint64_t set = ctx.pawns.weak[c] & ~ctx.pawns.passed[c];
        int e = c ^ 1;
        int heavy = b.CountOf(e * 8 + kRook) + b.CountOf(e * 8 + kQueen);
        int sum = 0;
        while (set) {
            int bit = __builtin_ctzll(set);
            set &= set - 1;
            int sq = SquareOfBit(bit);
            int f = SqFile(sq);
            int front = sq + Forward(c);
            bool blocked = OnBoard(front) && b.squares[front] == MakePiece(e, kPawn);
            int v = blocked ? -13 : -5;
            v -= kEvalWeights[std::min(15, PopCount16(b.Attacks(e, sq)))];
            bool halfOpen = ps.rankMask[e][f] == 0;
            bool sideSupport = (f > 0 && ps.rankMask[e][f - 1]) || (f < 7 && ps.rankMask[e][f + 1]);
            if (halfOpen && sideSupport) {
                v -= 7 + 2 * heavy;
                uint32_t att = b.Attacks(e, sq) & (b.masks[e * 8 + kRook] | b.masks[e * 8 + kQueen]);
                if (att) {
                    bool inFront = false;
                    for (int t = front; OnBoard(t); t += Forward(c)) {
                        int pc = b.squares[t];
                        if (pc == kEmptySquare) continue;
                        inFront = pc == MakePiece(e, kRook);
                        break;
                    }
                    v -= inFront ? 15 : 7;
                }
            }
            sum += v;
        }
        total += c == kWhite ? sum : -sum;
    }
    return total;
}

int TermKnights(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    int phase = ctx.material.phase;
    int total = 0;
    for (int c = 0; c < 2; ++c) {
        int e = c ^ 1;
        int sum = 0;
        uint32_t m = b.masks[c * 8 + kKnight];
        while (m) {
            int i = __builtin_ctz(m);
            m &= m - 1;
            int sq = b.slots[c * 16 + i].square;
            sum += PieceSquareValue(MakePiece(c, kKnight), sq);
            if (!(ctx.pawns.controllable[e] & SquareMask(sq))) sum += phase;
            int w = Mirror(c, sq);
            int enemyPawn = MakePiece(e, kPawn);
            if ((w == 0x07 && b.squares[Mirror(c, 0x06)] == enemyPawn) ||
                (w == 0x77 && b.squares[Mirror(c, 0x76)] == enemyPawn))
                sum -= 130;
        }
        total += c == kWhite ? sum : -sum;
    }
    return total;
}

int TermBishops(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    int phase = ctx.material.phase;
    int total = 0;
    int colours[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        uint32_t m = b.masks[c * 8 + kBishop];
        while (m) {
            int i = __builtin_ctz(m);
            m &= m - 1;
            colours[c] |= IsLightSquare(b.slots[c * 16 + i].square) ? 2 : 1;
        }
    }
    for (int c = 0; c < 2; ++c) {
        int e = c ^ 1;
        int sum = 0;
        uint32_t m = b.masks[c * 8 + kBishop];
        int enemyPawn = MakePiece(e, kPawn);
        while (m) {
            int i = __builtin_ctz(m);
            m &= m - 1;
            int sq = b.slots[c * 16 + i].square;
            sum += PieceSquareValue(MakePiece(c, kBishop), sq);
            if (!(ctx.pawns.controllable[e] & SquareMask(sq))) sum += phase / 2;
            int w = Mirror(c, sq);
            auto pawnAt = [&](int wsq) { return b.squares[Mirror(c, wsq)] == enemyPawn; };
            auto safePawn = [&](int wsq) { return pawnAt(wsq) && !CanBeWon(b, c, Mirror(c, wsq)); };
            if ((w == 0x06 && safePawn(0x15)) || (w == 0x76 && safePawn(0x65))) sum -= 130;
            if ((w == 0x00 && pawnAt(0x22)) || (w == 0x70 && pawnAt(0x52))) sum -= 50;
        }
        if (colours[c] == 3) sum += 11;
        if (colours[c] == 1 || colours[c] == 2) {
            const ChessPawnStructure& p = ctx.pawns;
            bool light = colours[c] == 2;
            bool enemyOther = (colours[e] & (light ? 1 : 2)) != 0;
            if (!enemyOther) {
                int ownOnColour = light ? p.onLight[c] : p.onDark[c];
                sum -= ownOnColour * kPassedScale[ctx.material.attackWeight[c]] / 2;
            }
            if (phase == 1) sum += 3 * (light ? p.onLight[e] : p.onDark[e]);
        }
        total += c == kWhite ? sum : -sum;
    }
    if ((colours[0] == 1 || colours[0] == 2) && (colours[1] == 1 || colours[1] == 2) && colours[0] != colours[1])
        ctx.oppositeBishops = true;
    return total;
}

int TermRooks(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    const PawnSummary& ps = b.frame->pawns;
    int phase = ctx.material.phase;
    int total = 0;
    for (int c = 0; c < 2; ++c) {
        int e = c ^ 1;
        int sum = 0;
        int prevRook = -1;
        int ownPawn = MakePiece(c, kPawn);
        uint32_t rooks = b.masks[c * 8 + kRook];
        const int kf = SqFile(b.kingSquare[c]);
        const bool kingOnBackRank = RelRank(c, b.kingSquare[c]) == 0;
        const bool enemyKingOnBackRank = RelRank(c, b.kingSquare[e]) == 7;
        while (rooks) {
            int s = c * 16 + __builtin_ctz(rooks);
            rooks &= rooks - 1;
            int sq = b.slots[s].square;
            int f = SqFile(sq), rr = RelRank(c, sq);
            sum += PieceSquareValue(MakePiece(c, kRook), sq);
            if (prevRook >= 0 && (b.Attacks(c, b.slots[prevRook].square) & (1u << (s & 15)))) sum += 10;
            prevRook = s;
            if (!ps.rankMask[c][f]) sum += ps.rankMask[e][f] ? 8 : 20;
            // A corner rook hemmed in by its own pawns and its king on that wing.
            if (rr == 0 && (f == 0 || f == 7) && kingOnBackRank &&
                (f == 0 ? kf >= 1 && kf <= 3 : kf >= 5 && kf <= 6)) {
                int beside = MakeSq(f == 0 ? 1 : 6, SqRank(sq) + Forward(c));
                if (b.squares[beside] == ownPawn) {
                    if (b.squares[sq + Forward(c)] == ownPawn) sum -= 50;
                    else if (ps.rankMask[c][f]) sum -= 25;
                }
            }
            if (rr == 6) sum += enemyKingOnBackRank ? 20 : 10;
            if (phase < 6) {
                uint16_t bit = uint16_t(1u << (s & 15));
                uint64_t own = ctx.pawns.passed[c], their = ctx.pawns.passed[e];
                int ownMost = ps.rankMask[c][f] ? (c == kWhite ? 31 - __builtin_clz(ps.rankMask[c][f]) : __builtin_ctz(ps.rankMask[c][f])) : -1;
                if (ownMost >= 0 && (own & SquareMask(MakeSq(f, ownMost)))) {
                    int psq = MakeSq(f, ownMost);
                    if (RelRank(c, psq) > rr && (b.Attacks(c, psq) & bit)) sum += 15;
                }
                uint32_t em = ps.rankMask[e][f];
                if (em) {
                    int eMost = e == kWhite ? 31 - __builtin_clz(em) : __builtin_ctz(em);
                    int psq = MakeSq(f, eMost);
                    if ((their & SquareMask(psq)) && RelRank(c, psq) < rr && (b.Attacks(c, psq) & bit)) sum += 25;
                }
            }
            ctx.attackUnits[c] += FileAttackUnits(b, c, sq, 1);
        }
        total += c == kWhite ? sum : -sum;
    }
    return total;
}

int TermQueens(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    for (int c = 0; c < 2; ++c) {
        uint32_t m = b.masks[c * 8 + kQueen];
        while (m) {
            int i = __builtin_ctz(m);
            m &= m - 1;
            ctx.attackUnits[c] += FileAttackUnits(b, c, b.slots[c * 16 + i].square, 2);
        }
    }
    return 0;
}

int TermKingSafety(ChessEvalContext& ctx)
{
    const ChessBoard& b = *ctx.board;
    int phase = ctx.material.phase;
    int shelterSum[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        int e = c ^ 1;
        int k = b.kingSquare[c];
        int fwd = Forward(c);
        uint32_t bishops = b.masks[c * 8 + kBishop];
        // The three squares in front of the king (one file either side stays
        // on the same rank, so only the board edges need checking).
        if (OnBoard(k + fwd)) {
            for (int t : {k + fwd - 16, k + fwd, k + fwd + 16}) {
                if (!OnBoard(t)) continue;
                int pc = b.squares[t];
                bool held = pc == MakePiece(c, kPawn) || pc == MakePiece(c, kBishop);
                if (!held && !(b.Attacks(c, t) & bishops)) shelterSum[c] -= 5;
            }
        }
        uint16_t kingBit = uint16_t(1u << (b.SlotAt(k) & 15));
        const ChessStepTargets& zone = Tables().kingTargets[k];
        int units = 0;
        for (int i = 0; i < zone.count; ++i) {
            int t = zone.to[i];
            uint32_t att = b.Attacks(e, t);
            if (!att) continue;
            uint32_t def = b.Attacks(c, t) & ~kingBit;
            // Attackers at least as many as defenders; one attacker needs at
            // most one defender, which needs no count.
            if (!(att & (att - 1)) ? !(def & (def - 1)) : PopCount16(att) >= PopCount16(def)) ++units;
        }
        ctx.attackUnits[e] += units;
    }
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
    int total = 0;
    for (int c = 0; c < 2; ++c) {
        int sum = 0;
        auto at = [&](int wsq) { return b.squares[Mirror(c, wsq)]; };
        int pawn = MakePiece(c, kPawn), rook = MakePiece(c, kRook);
        uint8_t ks = c == kWhite ? kCastleWK : kCastleBK, qs = c == kWhite ? kCastleWQ : kCastleBQ;
        uint8_t rights = b.state->castling;
        if (rights & (ks | qs)) {
            if ((rights & ks) && !(rights & qs)) sum -= phase / 4;
            else if ((rights & qs) && !(rights & ks)) sum -= phase / 2;
        } else {
            int kf = SqFile(b.kingSquare[c]);
            if (kf <= 2 || kf >= 6) sum += phase;
            else sum -= phase;
            int k = Mirror(c, b.kingSquare[c]);
            if ((k == 0x50 && (at(0x60) == rook || at(0x70) == rook)) || (k == 0x60 && at(0x70) == rook) ||
                (k == 0x20 && (at(0x00) == rook || at(0x10) == rook)) || (k == 0x10 && at(0x00) == rook))
                sum -= 25;
        }
        for (int wsq : {0x31, 0x41})
            if (at(wsq) == pawn && at(wsq + 1) != kEmptySquare) sum -= 2 * phase;
        int knight = MakePiece(c, kKnight), bishop = MakePiece(c, kBishop);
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
        if (minors && at(0x30) != MakePiece(c, kQueen)) sum -= phase * minors / 2;
        total += c == kWhite ? sum : -sum;
    }
    return total;
}

}  // namespace vk2
