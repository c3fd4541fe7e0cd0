/*
 * Keeps one table of function pointers, built on first use, and reads an unset network flag as
 * false.
 */
#include "chess/chess_hooks.h"

namespace vk2 {

ChessGameHooks& GetChessGameHooks()
{
    static ChessGameHooks hooks;
    return hooks;
}

bool ChessIsNetworkGame()
{
    auto fn = GetChessGameHooks().isNetworkGame;
    return fn && fn();
}

bool ChessIsNetworkClient()
{
    auto fn = GetChessGameHooks().isNetworkClient;
    return fn && fn();
}

}  // namespace vk2
