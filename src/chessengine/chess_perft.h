#pragma once
// Move-path enumeration over the search board: the standard check of a move
// generator against published counts.
#include <cstdint>

#include "chessengine/chess_board.h"

namespace vk2 {

// Number of leaf positions `depth` plies below the board's position. Every
// generated move is made and kept when the own king is not attacked; with
// `bulk` the last ply is counted without making its moves.
uint64_t Perft(ChessBoard& b, int depth, bool bulk = false);

}  // namespace vk2
