// The material entry: score with imbalance corrections, phase, attack
// weights, draw flags and endgame class, all from piece counts alone.
#include <algorithm>
#include <cstdlib>

#include "chessengine/chess_eval.h"

namespace vk2 {

namespace {

// Special scores E(k, p): row k (0, 49, 58, ..., 148), p pawns (0..8).
const int kSpecialRows[12][9] = {
    {100, 70, 50, 30, -30, -100, -200, -300, -400},        // 0
    {300, 250, 200, 70, 0, -100, -200, -300, -400},        // 49
    {60, 50, 40, 30, 0, -100, -200, -300, -400},           // 58
    {50, 20, -50, -125, -225, -325, -425, -525, -625},     // 67
    {120, 80, 40, -60, -120, -190, -270, -350, -450},      // 76
    {350, 280, 240, 170, 70, -30, -130, -230, -330},       // 85
    {40, 0, -30, -80, -150, -250, -350, -450, -550},       // 94
    {120, 70, 40, -30, -110, -210, -310, -410, -510},      // 103
    {0, 0, -40, -110, -210, -310, -410, -510, -610},       // 112
    {0, 20, 0, -50, -120, -200, -300, -400, -500},         // 121
    {0, 100, 100, 70, -30, -130, -230, -330, -430},        // 130
    {-80, -70, -60, -40, -20, -20, -20, -20, -20},         // 139
};

// Keys from 49 up run in steps of nine, so (k - 49) / 9 + 1 gives the row: 67 lands on row 3. Key
// 148 has its own row below, and pawn counts above 8 share the last column.
int E(int k, int p)
{
    int row = k == 0 ? 0 : k == 148 ? -1 : (k - 49) / 9 + 1;
    if (p > 8) p = 8;
    if (row < 0) {
        static const int kRow148[9] = {90, 50, -10, -80, -170, -260, -350, -440, -530};
        return kRow148[p];
    }
    return kSpecialRows[row][p];
}

// M must equal B + N; the rules read it directly, and EvaluateMaterial fills it.
struct Side {
    int Q, R, B, N, P, M;
};

// StepB lets ImbalanceStepB adjust S further; Done marks S as a table value that no later
// imbalance rule, nor the mirrored pass, may change.
enum class Next { Continue, StepB, Done };

// Imbalance rules seen from `w` (the side whose advantage the rules describe);
// S is in w's view. Returns Done when a replacement ends the rules.
Next ImbalanceMinors(const Side& w, const Side& b, int& S)
{
    int dQ = w.Q - b.Q, dR = w.R - b.R, dM = w.M - b.M;
    if (dM == 0) return Next::StepB;
    if (dQ != 0 || std::abs(dR) >= 3) {
        if (dR != 0 || std::abs(dQ) != 1) {
            // Queen against rook and minor: with nothing else on the board, the raw 1040 - 570 -
            // 323 = 147 against a knight becomes 157.
            if (dQ == 1 && dR == -1 && dM == -1) S += 40 * (w.P - b.P) + 70 * w.R + 10;
        } else {
            if (dQ == -1 && dM >= 3) S += 120;
            else if (dQ == -1 && dM == 1) S -= 150;
        }
        return Next::StepB;
    }
    if (std::abs(dR) == 2) {
        if (dM >= 3) S += 120;
        return Next::StepB;
    }
    if (std::abs(dR) == 1) {
        if (dR == -1 && dM >= 2) {
            // With equal knight counts the extra minors are all bishops, which earn the larger
            // bonus.
            S += w.N == b.N ? 190 : 150;
        } else if (w.R == 1 && w.M == 0 && w.P == 0 && w.Q == 0 && b.M == 1 && b.R == 0 && b.Q == 0) {
            // Lone rook against lone minor: the minor side's pawns alone set the value, 50 with
            // none and 20 with one. Neither step B nor the mirrored pass matches this balance, so
            // the value stands.
            S = E(67, b.P);
        } else if (dR > 0 && dM == 1) {
            // This row is negative, from -80 without pawns to -20 with four or more, so it trims
            // the raw lead.
            S += E(139, w.P);
        } else if (w.Q == 0 && b.Q == 0 && dR == 1 && dM == -1 && w.P == 0) {
            S = E(148, b.P);
        }
        return Next::StepB;
    }
    // Queens and rooks equal.
    if (dM > 0) {
        // One minor here, with dM > 0, means the other side has none. Without pawns the extra
        // piece is hard to convert, so a table value replaces the raw count.
        if (w.Q == 0 && w.P == 0 && w.M == 1 && w.R >= 1) {
            if (w.R == 1) { S = E(0, b.P); return Next::Done; }
            if (w.R == 2) { S = E(49, b.P); return Next::Done; }
        }
        if (w.R == 0) {
            if (w.Q == 1 && w.P == 0 && w.M == 1) { S = E(58, b.P); return Next::Done; }
            if (w.Q == 0 && w.P == 0) {
                if (w.M == 1 && b.M == 0) { S = -10 * b.P; return Next::Done; }
                // Bishop and knight against a knight: E(103, 0) = 120 replaces the raw 340, and
                // three enemy pawns turn it into -30.
                if (w.M == 2 && b.M == 1) {
                    bool vsKnight = b.N == 1;
                    if (w.B == 1 && w.N == 1) S = E(vsKnight ? 103 : 94, b.P);
                    else if (w.N == 2) S = E(vsKnight ? 121 : 112, b.P);
                    else S = E(vsKnight ? 85 : 76, b.P);
                    return Next::Done;
                }
                // Two knights cannot force mate against a bare king, hence 0 without enemy pawns
                // but 100 with one.
                if (w.N == 2 && w.B == 0 && b.M == 0) { S = E(130, b.P); return Next::Done; }
            }
        }
        S += 80;
    }
    return Next::StepB;
}

void ImbalanceStepB(const Side& w, const Side& b, int& S)
{
    int dQ = w.Q - b.Q, dR = w.R - b.R, dM = w.M - b.M;
    if (dQ == 1 && dR == -2) S += dM > 0 ? 150 : 25 * w.M + 70;
    if (dQ == 0 && dR > 0 && dM == 0) S += 120;
    if (w.Q == 1 && b.Q == 0 && dR == -1 && dM == 0) S += 140;
    if (dQ == 1 && dR == -1 && dM == -2) S -= b.P >= 2 ? 100 : b.P == 1 ? 90 : 70;
}

// The first match wins, so the order of the tests matters. Most classes come in colour pairs, such
// as 5 and 6; 7 and 12 are symmetric.
int EndgameClass(const Side& w, const Side& b)
{
    if (w.R || w.Q || b.R || b.Q) return 0;
    int B = w.B, N = w.N, P = w.P, bb = b.B, n = b.N, p = b.P;
    int Mw = B + N, Mb = bb + n;
    if (Mw == 0 && Mb == 0) {
        if (P && !p) return 5;
        if (p && !P) return 6;
        if (P && p) return 7;
        return 0;
    }
    if (B == 1 && N == 0) {
        if (Mb == 0) return p == 0 ? 1 : 2;
        if (p == 0 && bb == 1 && n == 0 && (P == 1 || P == 2)) return 15;
    }
    if (bb == 1 && n == 0) {
        if (Mw == 0) return P == 0 ? 3 : 4;
        if (P == 0 && B == 1 && N == 0 && (p == 1 || p == 2)) return 16;
    }
    // A single bishop against no minors has already returned above, so this takes two or more.
    if (B > 0 && N == 0 && P == 0 && Mb == 0 && p > 0) return 8;
    if (bb > 0 && n == 0 && p == 0 && Mw == 0 && P > 0) return 9;
    if (P == 0 && p == 0) {
        if (B == 1 && N == 0 && bb == 0 && n == 1) return 10;
        if (N == 1 && B == 0 && bb == 1 && n == 0) return 11;
        if (N == 0 && n == 0) return 12;
    }
    if (Mw == 2 && Mb == 1 && p > 0 && P == 0) return 13;
    if (Mb == 2 && Mw == 1 && P > 0 && p == 0) return 14;
    if (P > 0 && p == 0 && n == 0 && bb > 0) return 18;
    // Without pawns of its own (the colour mirror of the next rule): a side with
    // pawns can still promote.
    if (B > 0 && N == 0 && P == 0 && (p > 0 || Mb > 0)) return 17;
    if (p == 0 && n == 0 && bb > 0 && (P > 0 || Mw > 0)) return 18;
    if (Mw == 0 && P == 0 && n == 1 && bb == 0 && p == 1) return 19;
    if (Mb == 0 && p == 0 && N == 1 && B == 0 && P == 1) return 20;
    return 0;
}

}  // namespace

void EvaluateMaterial(const ChessEvalContext& ctx, ChessMaterialEntry* out)
{
    const ChessBoard& bd = *ctx.board;
    Side s[2];
    for (int c = 0; c < 2; ++c) {
        s[c].Q = bd.CountOf(c * 8 + kQueen);
        s[c].R = bd.CountOf(c * 8 + kRook);
        s[c].B = bd.CountOf(c * 8 + kBishop);
        s[c].N = bd.CountOf(c * 8 + kKnight);
        s[c].P = bd.frame->pawns.count[c];
        s[c].M = s[c].B + s[c].N;
    }
    const Side& w = s[0];
    const Side& b = s[1];
    int u = 20000 + 960 * (w.Q + b.Q) + 520 * (w.R + b.R) + 340 * (w.B + b.B) + 325 * (w.N + b.N);
    // The starting set gives u = 26660 and (26660 - 21570) / 300 = 16, the top phase; without
    // queens it drops to 10.
    int phase = u <= 21870 ? 1 : std::min(16, (u - 21570) / 300);
    out->phase = uint8_t(std::max(1, phase));
    // A full starting set reaches exactly 3 * (4 + 3) + 10 = 31, so promoted pieces add nothing to
    // it.
    for (int c = 0; c < 2; ++c)
        out->attackWeight[c] = uint8_t(std::min(31, 3 * (s[c].B + s[c].N + 3 * s[c].Q) + 5 * s[c].R));

    int S = 340 * (w.B - b.B) + 323 * (w.N - b.N) + 1040 * (w.Q - b.Q) + 570 * (w.R - b.R) + 100 * (w.P - b.P);
    // The rules for white, then their colour mirror (black's view, sign reversed).
    bool done = false;
    Next r = ImbalanceMinors(w, b, S);
    if (r == Next::Done) done = true;
    else ImbalanceStepB(w, b, S);
    if (!done) {
        // The mirrored pass starts from the score white's rules left. Black's lone bishop against
        // two white pawns gives T = -20, so S = 20.
        int T = -S;
        Next rb = ImbalanceMinors(b, w, T);
        if (rb != Next::Done) ImbalanceStepB(b, w, T);
        S = -T;
    }
    // The side ahead gains from keeping pawns: four break even, eight add 20 and none costs 20.
    if (S > 99) S += 5 * w.P - 20;
    else if (S < -99) S += 20 - 5 * b.P;
    out->score = S;

    uint8_t flags = 0;
    bool noHeavy = !w.P && !b.P && !w.R && !b.R && !w.Q && !b.Q;
    if (noHeavy) {
        // True for a force of at most two knights or a single bishop, which cannot force mate
        // against a bare king.
        auto weak = [](const Side& x) { return (x.B == 0 && x.N <= 2) || (x.B == 1 && x.N == 0); };
        if ((b.M == 0 && weak(w)) || (w.M == 0 && weak(b)) || (w.B == 1 && w.N == 0 && b.B == 1 && b.N == 0))
            flags |= kMaterialDrawn;
    }
    // Kings and pawns are not counted, and one side below four pieces is enough.
    int piecesW = w.Q + w.R + w.M, piecesB = b.Q + b.R + b.M;
    if (piecesW < 4 || piecesB < 4) flags |= kMaterialFewPieces;
    out->flags = flags;
    out->endgameClass = uint8_t(EndgameClass(w, b));
}

}  // namespace vk2
