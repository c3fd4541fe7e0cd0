// bookwriter: writes the opening book from a text file of opening lines.
//
//   bookwriter <lines file> <book file>
//
// Each line of the text is one opening line from the initial position in
// standard algebraic notation ("e4 e5 Nf3 Nc6 Bb5"); move numbers ("1.",
// "12...") are skipped and "#" starts a comment. Lines sharing a beginning
// share the tree's branch; alternatives keep the order in which the file
// first names them, and the engine prefers earlier ones. A move written "?"
// at its end ("f3?") is listed but never chosen by the engine.
//
// Every move is checked against the rules on the way: an illegal or
// ambiguous move, a promotion to anything but a queen (the format stores
// only queens) or a line deeper than the reader follows stops the tool with
// the line's number and a failing exit status, so a broken book never ships.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chessengine/chess_board.h"
#include "chessengine/chess_movegen.h"
#include "chessengine/opening_book.h"

namespace {

using namespace vk2;

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Node {
    uint8_t from = 0;   // book numbering: rank * 8 + file
    uint8_t to = 0;
    uint8_t moveClass = 0;
    std::vector<std::unique_ptr<Node>> children;
};

int BookSquare(int sq0x88) { return (sq0x88 & 7) * 8 + (sq0x88 >> 4); }

int PieceTypeOfLetter(char c)
{
    switch (c) {
    case 'K': return kKing;
    case 'Q': return kQueen;
    case 'R': return kRook;
    case 'B': return kBishop;
    case 'N': return kKnight;
    default: return -1;
    }
}

// Finds the one legal move a SAN text names; false with a reason otherwise.
bool ParseSan(ChessBoard& board, std::string san, ChessMove& out, std::string& why)
{
    while (!san.empty() && std::strchr("+#!?", san.back())) san.pop_back();
    ChessMove list[kMaxMoves];
    int n = GenerateAllMoves(board, list);
    std::vector<ChessMove> legal;
    for (int i = 0; i < n; ++i)
        if (IsLegalMove(board, list[i])) legal.push_back(list[i]);

    if (san == "O-O" || san == "0-0" || san == "O-O-O" || san == "0-0-0") {
        bool longSide = san.size() == 5;
        for (const ChessMove& m : legal) {
            if (!m.IsCastle()) continue;
            bool isLong = (m.to >> 4) == 2;
            if (isLong == longSide) {
                out = m;
                return true;
            }
        }
        why = "castling is not legal here";
        return false;
    }

    int promotion = -1;
    size_t eq = san.find('=');
    if (eq != std::string::npos) {
        if (eq + 2 != san.size()) {
            why = "bad promotion";
            return false;
        }
        promotion = PieceTypeOfLetter(san[eq + 1]);
        san.resize(eq);
        if (promotion != kQueen) {
            why = "the book stores promotions to a queen only";
            return false;
        }
    }
    if (san.size() < 2) {
        why = "too short";
        return false;
    }
    int piece = kPawn;
    size_t pos = 0;
    if (PieceTypeOfLetter(san[0]) >= 0) {
        piece = PieceTypeOfLetter(san[0]);
        pos = 1;
    }
    std::string dest = san.substr(san.size() - 2);
    if (dest[0] < 'a' || dest[0] > 'h' || dest[1] < '1' || dest[1] > '8') {
        why = "no target square";
        return false;
    }
    int to = (dest[0] - 'a') * 16 + (dest[1] - '1');
    std::string middle = san.substr(pos, san.size() - 2 - pos);
    if (!middle.empty() && middle.back() == 'x') middle.pop_back();
    int fromFile = -1, fromRank = -1;
    for (char c : middle) {
        if (c >= 'a' && c <= 'h') fromFile = c - 'a';
        else if (c >= '1' && c <= '8') fromRank = c - '1';
        else {
            why = "unreadable";
            return false;
        }
    }
    int found = 0;
    for (const ChessMove& m : legal) {
        if (m.to != to || PieceType(board.PieceAt(m.from)) != piece) continue;
        if (fromFile >= 0 && (m.from >> 4) != fromFile) continue;
        if (fromRank >= 0 && (m.from & 7) != fromRank) continue;
        if (m.IsPromotion() && PieceType(m.piece) != kQueen) continue;
        if (m.IsPromotion() != (promotion >= 0)) continue;
        out = m;
        ++found;
    }
    if (found == 1) return true;
    why = found == 0 ? "not a legal move" : "ambiguous";
    return false;
}

bool IsMoveNumber(const std::string& t)
{
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return false;
    size_t i = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    return i < t.size() && t.substr(i).find_first_not_of('.') == std::string::npos;
}

void Write(const std::vector<std::unique_ptr<Node>>& nodes, std::vector<uint8_t>& out)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = *nodes[i];
        uint8_t b0 = n.from;
        if (i + 1 == nodes.size()) b0 |= 0x40;
        if (n.children.empty()) b0 |= 0x80;
        out.push_back(b0);
        out.push_back(uint8_t(n.to | (n.moveClass << 6)));
        Write(n.children, out);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bookwriter <lines file> <book file>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "bookwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::unique_ptr<Node>> roots;
    ChessBoard board;
    std::string text;
    int lineNo = 0, lines = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::vector<std::string> tokens;
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            size_t j = i;
            while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
            if (j > i) {
                std::string t = text.substr(i, j - i);
                // "1.e4" carries its number.
                size_t dot = t.find_last_of('.');
                if (dot != std::string::npos && dot + 1 < t.size() && IsMoveNumber(t.substr(0, dot + 1)))
                    t = t.substr(dot + 1);
                if (!IsMoveNumber(t)) tokens.push_back(t);
            }
            i = j;
        }
        if (tokens.empty()) continue;
        if (int(tokens.size()) > kMaxBookDepth) {
            std::fprintf(stderr, "%s:%d: line of %zu moves, deeper than %d\n", argv[1], lineNo, tokens.size(), kMaxBookDepth);
            return 1;
        }
        board.SetFen(kStartFen);
        board.ResetSearchState();
        std::vector<std::unique_ptr<Node>>* level = &roots;
        for (const std::string& tok : tokens) {
            ChessMove m;
            std::string why;
            if (!ParseSan(board, tok, m, why)) {
                std::fprintf(stderr, "%s:%d: move '%s': %s\n", argv[1], lineNo, tok.c_str(), why.c_str());
                return 1;
            }
            uint8_t cls = tok.back() == '?' ? 2 : 0;
            uint8_t from = uint8_t(BookSquare(m.from)), to = uint8_t(BookSquare(m.to));
            Node* node = nullptr;
            for (auto& c : *level)
                if (c->from == from && c->to == to) node = c.get();
            if (!node) {
                level->push_back(std::make_unique<Node>());
                node = level->back().get();
                node->from = from;
                node->to = to;
                node->moveClass = cls;
            } else if (node->moveClass != cls) {
                std::fprintf(stderr, "%s:%d: move '%s' marked differently on an earlier line\n", argv[1], lineNo, tok.c_str());
                return 1;
            }
            // A fresh position each move keeps the ply stack and the in-check flag current.
            board.MakeMove(m);
            ChessPosition p;
            board.GetPosition(p);
            board.SetPosition(p);
            board.ResetSearchState();
            level = &node->children;
        }
        ++lines;
    }
    if (roots.empty()) {
        std::fprintf(stderr, "%s: no opening lines\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    Write(roots, bytes);
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "bookwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("bookwriter: %d lines, %zu moves\n", lines, bytes.size() / 2);
    return 0;
}
