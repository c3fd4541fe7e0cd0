// Google Benchmark measurements of the chess engine's hot operations.
#include <benchmark/benchmark.h>

#include "chessengine/chess_board.h"
#include "chessengine/chess_eval.h"
#include "chessengine/chess_movegen.h"
#include "chessengine/chess_perft.h"
#include "chessengine/chess_search.h"

namespace {

// The well-known Kiwipete perft position, White to move with castling open to both sides. Its pins
// and many captures exercise move generation far more than the start position does.
const char* const kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

void BM_PerftStart(benchmark::State& state)
{
    vk2::ChessBoard board;
    uint64_t nodes = 0;
    for (auto _ : state) nodes += vk2::Perft(board, 4);
    // kIsRate divides the sum over all iterations by the elapsed time, so nodes has to add up
    // across the loop: 10 passes of 200,000 nodes in 0.5 s show as 4 million a second.
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PerftStart)->Unit(benchmark::kMillisecond);

void BM_PerftKiwipete(benchmark::State& state)
{
    vk2::ChessBoard board;
    board.SetFen(kKiwipete);
    uint64_t nodes = 0;
    for (auto _ : state) nodes += vk2::Perft(board, 3);
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PerftKiwipete)->Unit(benchmark::kMillisecond);

void BM_GenerateAndSee(benchmark::State& state)
{
    vk2::ChessBoard board;
    board.SetFen(kKiwipete);
    vk2::ChessMove moves[vk2::kMaxMoves];
    int32_t scores[vk2::kMaxMoves];
    for (auto _ : state) {
        int n = vk2::GenerateCaptures(board, moves, scores, false);
        // Quiets go in behind the captures: after 8 captures they start at index 8 of both arrays,
        // so moves[i] and scores[i] stay paired. Both lists together must fit in kMaxMoves.
        n += vk2::GenerateQuiets(board, moves + n, scores + n);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_GenerateAndSee);

void BM_MakeUnmake(benchmark::State& state)
{
    vk2::ChessBoard board;
    board.SetFen(kKiwipete);
    vk2::ChessMove moves[vk2::kMaxMoves];
    int n = vk2::GenerateAllMoves(board, moves);
    int64_t made = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            // The whole list belongs to the root position, so each move is taken back before the
            // next is made.
            board.MakeMove(moves[i]);
            board.UnmakeMove();
        }
        made += n;
    }
    state.SetItemsProcessed(made);
}
BENCHMARK(BM_MakeUnmake);

void BM_EvaluateUncached(benchmark::State& state)
{
    vk2::ChessSearchCore core;
    vk2::ChessPosition pos;
    pos.ReadFen("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -");
    core.SetPosition(pos, true);
    // The loop evaluates one unchanged position, so with caches on, later passes could return a
    // stored score instead of computing it.
    core.eval->useCaches = 0;
    for (auto _ : state) benchmark::DoNotOptimize(vk2::Evaluate(*core.eval));
}
BENCHMARK(BM_EvaluateUncached);

// Fixed-depth searches of the middlegame positions of the search bench.
void BM_SearchDepth(benchmark::State& state)
{
    static const char* const kFens[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
        "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - -",
    };
    uint64_t nodes = 0;
    for (auto _ : state) {
        for (const char* fen : kFens) {
            // A new core for each search keeps what one search stored in its core from helping the
            // next; building it and reading the FEN fall inside the timed loop.
            vk2::ChessSearchCore core;
            vk2::ChessPosition pos;
            pos.ReadFen(fen);
            core.SetPosition(pos, true);
            core.depthLimit = int(state.range(0));
            core.thinkTime.store(1000.0f);
            // Cleared after SetPosition, so that only nodes counted from here on enter the total.
            core.board->nodes = 0;
            vk2::ChessMove m;
            int score;
            core.Search(&m, &score);
            nodes += core.board->nodes;
        }
    }
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchDepth)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
