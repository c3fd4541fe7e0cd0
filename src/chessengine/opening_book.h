#pragma once
// The opening book: one tree of move sequences from the initial position in
// pre-order, two bytes a move. A probe replays the tree on a small board of
// its own and collects every book move played from the probed position or
// from its colour-mirrored image.
#include <cstddef>
#include <cstdint>

#include "chessengine/chess_board.h"

namespace vk2 {

// Book file of the game data.
constexpr const char* kOpeningBookFile = "gamedata\\Openings.fbk";
constexpr int kMaxBookCandidates = 256;
// Deepest line the replay follows; a deeper file is treated as corrupt from there on.
constexpr int kMaxBookDepth = 128;

struct BookCandidate {
    uint8_t from;       // rank * 8 + file
    uint8_t to;
    uint8_t promotion;  // 2 queen, 0 none
    uint8_t weight;     // 1, 2, 4 or 3 by move class
};

class OpeningBook {
public:
    OpeningBook() = default;
    virtual ~OpeningBook();
    OpeningBook(const OpeningBook&) = delete;
    OpeningBook& operator=(const OpeningBook&) = delete;

    // Reads the book file whole through the file server. False (and no book)
    // when nothing could be read.
    bool Open();
    // Takes a copy of book bytes (tests, tools). An odd trailing byte is ignored.
    bool OpenFromMemory(const uint8_t* data, size_t size);
    virtual bool IsOpen() const { return size_ >= 2; }

    // All candidates for a position in book order, at most 256. Safe to call
    // from two threads at once: the replay lives on the caller's stack.
    virtual int CollectCandidates(const ChessPosition& pos, BookCandidate* out) const;
    int CollectCandidates(const ChessBoard& board, BookCandidate* out) const;
    // Keeps the candidates whose weight is at most 3 (class 2 moves are never played).
    virtual int FilterCandidates(BookCandidate* list, int count) const;
    // Collects, filters and draws one: earlier moves more likely.
    virtual ChessMove PickWeighted(const ChessBoard& board);
    virtual ChessMove PickUniform(const ChessBoard& board);

    // A candidate as an engine move: squares converted, a promotion becomes a
    // queen of the side to move; piece and flags 0 otherwise.
    static ChessMove ToMove(const BookCandidate& c, int sideToMove);

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    bool fromFileServer_ = false;
};

}  // namespace vk2
