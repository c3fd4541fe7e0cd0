// chess_bench: command-line measurements of the chess engine.
//   chess_bench perft FEN DEPTH [--bulk]
//   chess_bench perft-suite FILE [MAXDEPTH]
//   chess_bench search FILE (--depth N | --movetime MS)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "chessengine/chess_board.h"
#include "chessengine/chess_engine.h"
#include "chessengine/chess_perft.h"
#include "chessengine/chess_search.h"

using namespace vk2;

namespace {

// Runs one of three chess engine measurements, chosen by the first argument, and prints its
// results as text. Each command checks its own argument count, reads its position or file, and
// takes wall time through Seconds on a steady clock. The two file commands trim each line, skip
// blank ones and those starting with '#', and print a line per position before the totals. The
// exit status is 2 for wrong usage and 1 for an unreadable file, a bad FEN given to perft or a
// failed suite.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Trim(const std::string& s)
{
    // The carriage return is in the set so that files with Windows line ends parse too. For " ab "
    // the ends are 1 and 2, which gives a length of 2.
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Returns the exit status itself, so a command can print the help and leave in one statement.
int Usage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  chess_bench perft FEN DEPTH [--bulk]\n"
                 "  chess_bench perft-suite FILE [MAXDEPTH]\n"
                 "  chess_bench search FILE (--depth N | --movetime MS)\n");
    return 2;
}

int CmdPerft(int argc, char** argv)
{
    if (argc < 4) return Usage();
    bool bulk = argc > 4 && std::strcmp(argv[4], "--bulk") == 0;
    ChessBoard board;
    if (!board.SetFen(argv[2])) {
        std::fprintf(stderr, "bad FEN\n");
        return 1;
    }
    int depth = std::atoi(argv[3]);
    auto start = std::chrono::steady_clock::now();
    uint64_t nodes = Perft(board, depth, bulk);
    double s = Seconds(start);
    // The rate is guarded against a run too short for the clock to show, which would divide by
    // zero. The cast makes the count match %llu on platforms where uint64_t is another type.
    std::printf("nodes %llu  time %.3f s  %.0f nodes/s\n", (unsigned long long)nodes, s, s > 0 ? nodes / s : 0.0);
    return 0;
}

int CmdPerftSuite(int argc, char** argv)
{
    if (argc < 3) return Usage();
    // Without the argument the limit is 99, far deeper than a perft count can practically go.
    int maxDepth = argc > 3 ? std::atoi(argv[3]) : 99;
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    ChessBoard board;
    std::string line;
    uint64_t total = 0;
    bool failed = false;
    auto start = std::chrono::steady_clock::now();
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        size_t semi = line.find(';');
        // With no semicolon the position is npos and substr takes the whole line. Such a line has
        // no counts to check and is reported ok once its FEN parses.
        std::string fen = Trim(line.substr(0, semi));
        if (!board.SetFen(fen.c_str())) {
            std::printf("%s: FAIL bad FEN\n", fen.c_str());
            failed = true;
            continue;
        }
        bool ok = true;
        std::string report;
        // Walks the operations from semicolon to semicolon: "FEN ;D1 20 ;D2 400" yields "D1 20",
        // then "D2 400".
        while (semi != std::string::npos) {
            size_t nextSemi = line.find(';', semi + 1);
            std::string op = Trim(line.substr(semi + 1, nextSemi == std::string::npos ? std::string::npos : nextSemi - semi - 1));
            // Moves on before the checks below, because their continue would otherwise meet the
            // same operation forever.
            semi = nextSemi;
            if (op.size() < 2 || op[0] != 'D') continue;
            int depth = std::atoi(op.c_str() + 1);
            // For "D3 8902" atoi stops at the space and gives depth 3, and the expected count is
            // read after the space. A depth that is not a number becomes 0 and is skipped.
            size_t sp = op.find(' ');
            if (depth <= 0 || sp == std::string::npos || depth > maxDepth) continue;
            uint64_t expect = std::strtoull(op.c_str() + sp + 1, nullptr, 10);
            // The board is set once a line, so each further depth relies on Perft leaving the
            // position as it found it.
            uint64_t got = Perft(board, depth, true);
            total += got;
            if (got != expect) {
                ok = false;
                char buf[160];
                std::snprintf(buf, sizeof buf, " FAIL depth %d expected %llu got %llu", depth, (unsigned long long)expect,
                              (unsigned long long)got);
                report += buf;
            }
        }
        // Each mismatch is appended with a leading space, so the first character is dropped. The
        // report cannot be empty here when ok is false.
        std::printf("%s: %s\n", fen.c_str(), ok ? "ok" : report.c_str() + 1);
        std::fflush(stdout);
        if (!ok) failed = true;
    }
    double s = Seconds(start);
    std::printf("total nodes %llu  time %.3f s  %.0f nodes/s\n", (unsigned long long)total, s, s > 0 ? total / s : 0.0);
    return failed ? 1 : 0;
}

// The id of an EPD line (its `id "..."` operation) or its line number.
std::string LineId(const std::string& line, int number)
{
    // The opening mark is four characters long, so id "A7" gives the two characters between the
    // quotes. Without a closing quote the line number is used instead, as in "#12".
    size_t p = line.find("id \"");
    if (p != std::string::npos) {
        size_t q = line.find('"', p + 4);
        if (q != std::string::npos) return line.substr(p + 4, q - p - 4);
    }
    return "#" + std::to_string(number);
}

// FEN part of an EPD or FEN line: the first four fields (and the counters when
// they are numbers).
std::string FenOf(const std::string& line)
{
    std::string head = line.substr(0, line.find(';'));
    std::vector<std::string> fields;
    size_t i = 0;
    // Splitting into fields and joining them again also turns runs of blanks and tabs into single
    // spaces.
    while (i < head.size() && fields.size() < 6) {
        size_t a = head.find_first_not_of(" \t", i);
        if (a == std::string::npos) break;
        size_t b = head.find_first_of(" \t", a);
        fields.push_back(head.substr(a, b == std::string::npos ? std::string::npos : b - a));
        i = b == std::string::npos ? head.size() : b;
    }
    std::string fen;
    for (size_t k = 0; k < fields.size(); ++k) {
        // The first field past the fourth that is not all digits ends the FEN. In "... w - - bm
        // Qd1" it stops at "bm", while in "... w - - 0 1" both counters are kept.
        if (k >= 4 && fields[k].find_first_not_of("0123456789") != std::string::npos) break;
        if (k) fen += ' ';
        fen += fields[k];
    }
    return fen;
}

int CmdSearch(int argc, char** argv)
{
    if (argc < 5) return Usage();
    // The option replaces just one of the two limits, and the other keeps this loose default. A
    // movetime of 500 becomes 0.5 seconds.
    int depth = 60;
    float seconds = 1.0e6f;
    if (!std::strcmp(argv[3], "--depth")) depth = std::atoi(argv[4]);
    else if (!std::strcmp(argv[3], "--movetime")) seconds = float(std::atof(argv[4]) / 1000.0);
    else return Usage();
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    std::string line;
    int number = 0;
    uint64_t totalNodes = 0;
    double totalSeconds = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in an id matches the
        // line in the file.
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::string fen = FenOf(line);
        ChessPosition pos;
        if (!pos.ReadFen(fen.c_str())) {
            std::printf("%s; bad FEN\n", LineId(line, number).c_str());
            continue;
        }
        // A fresh engine state for every position.
        ChessSearchCore core;
        core.SetPosition(pos, true);
        core.depthLimit = depth;
        core.thinkTime.store(seconds);
        // Zeroed right before the search, so the count read afterwards belongs to this position
        // alone.
        core.board->nodes = 0;
        ChessMove move;
        int score = 0;
        auto start = std::chrono::steady_clock::now();
        core.Search(&move, &score);
        double s = Seconds(start);
        uint64_t nodes = core.board->nodes;
        totalNodes += nodes;
        totalSeconds += s;
        // The fields are the id, the move, the score, the searcher's iteration, the nodes and the
        // milliseconds.
        std::printf("%s; %s; %d; %d; %llu; %.0f\n", LineId(line, number).c_str(),
                    move.IsValid() ? ChessEngine::MoveToText(move) : "none", score, core.searcher->Iteration(),
                    (unsigned long long)nodes, s * 1000.0);
        std::fflush(stdout);
    }
    std::printf("total nodes %llu  time %.3f s  %.0f nodes/s\n", (unsigned long long)totalNodes, totalSeconds,
                totalSeconds > 0 ? totalNodes / totalSeconds : 0.0);
    // A bad FEN shows only in the output here and does not change the exit status.
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to come first, as the comparisons below read argv[1].
    if (argc < 2) return Usage();
    if (!std::strcmp(argv[1], "perft")) return CmdPerft(argc, argv);
    if (!std::strcmp(argv[1], "perft-suite")) return CmdPerftSuite(argc, argv);
    if (!std::strcmp(argv[1], "search")) return CmdSearch(argc, argv);
    return Usage();
}
