// A running script server with the chess game manager on top, fake network
// hooks that record what would go to the peer, and frame pumping.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "chess/chess_game_manager.h"
#include "chess/chess_hooks.h"
#include "chessengine/chess_position.h"
#include "core/console/cvar_table.h"
#include "core/jobs/jobs.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {

// What the fake network layer was asked to send, one text a message.
struct FakeNet {
    static std::vector<std::string>& Sent()
    {
        static std::vector<std::string> sent;
        return sent;
    }
    static bool& NetworkGame()
    {
        static bool on = false;
        return on;
    }
    static bool& Client()
    {
        static bool on = false;
        return on;
    }
    static void Install()
    {
        Sent().clear();
        NetworkGame() = false;
        Client() = false;
        ChessGameHooks& h = GetChessGameHooks();
        h = ChessGameHooks();
        h.isNetworkGame = [] { return NetworkGame(); };
        h.isNetworkClient = [] { return Client(); };
        h.sendStartSession = [] { Sent().push_back("start"); };
        h.sendMove = [](uint8_t, ChessMove m) { Sent().push_back(std::string("move ") + ChessEngine::MoveToText(m)); };
        h.sendMoveText = [](uint8_t, const char* t) { Sent().push_back(std::string("text ") + t); };
        h.sendNewPosition = [](const char* t) { Sent().push_back(std::string("new ") + t); };
        h.sendReplacePosition = [](const char* t) { Sent().push_back(std::string("replace ") + t); };
        h.sendRethink = [] { Sent().push_back("rethink"); };
        h.sendTacticFen = [](const char* t) { Sent().push_back(std::string("tactic ") + t); };
        h.sendSpawnPiece = [](const char* t) { Sent().push_back(std::string("spawn ") + t); };
        h.sendEndGameOffer = [](int32_t t, int32_t i) { Sent().push_back("offer " + std::to_string(t) + " " + std::to_string(i)); };
        h.sendEndGameAccept = [](int32_t i) { Sent().push_back("accept " + std::to_string(i)); };
    }
};

class JobThreadsEnvironment : public ::testing::Environment {
public:
    void TearDown() override { StopWorkerThreads(); }
};

// Two strengths: a quick shallow one and a slow deep one (for thinks that
// must still run while the test acts).
inline const char* const kDefaultChessAi =
    "chess_ai = { difficultTypeCount = 2, difficultTypes = {"
    " { time = 30, depth = 3, elo = 1200 }, { time = 30, depth = 60 } } }";

inline const char* const kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class ChessGameTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        RegisterStaticCVars();
        cvars::chess_useThreading.SetInt(1);
        FakeNet::Install();
        StartManager(kDefaultChessAi);
    }
    void TearDown() override
    {
        DestroyChessGameManager();
        GetChessGameHooks() = ChessGameHooks();
        cvars::chess_useThreading.SetInt(1);
        ScriptTest::TearDown();
    }

    // A new manager over the given chess_ai script (empty: no table).
    void StartManager(const std::string& chessAi)
    {
        DestroyChessGameManager();
        ASSERT_TRUE(Run("chess_ai = nil " + chessAi)) << g_scriptServer.GetLastError();
        ASSERT_NE(CreateChessGameManager(), nullptr);
    }

    ChessGameManager& M() { return *g_chessGameManager; }
    ChessSession& S() { return *g_chessGameManager->sessions[0]; }
    ChessEngine& E() { return *g_chessGameManager->engine; }

    // Frames of 10 ms until the condition holds; false after `seconds`.
    bool PumpUntil(const std::function<bool()>& done, double seconds = 30.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            M().Update(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool WaitForCurrentMove() { return PumpUntil([&] { ChessPlayer* p = S().GetCurrentPlayer(); return p && p->IsMoveReady(); }); }

    // Creates a player of the kind and places it at the colour; its index.
    int32_t Place(int32_t kind, int32_t colour, int32_t difficulty = 0)
    {
        const int32_t index = M().CreatePlayer(kind);
        if (kind == kChessPlayerAi) static_cast<ChessPlayerAI*>(M().players[index])->SetDifficulty(M().difficulties[difficulty]);
        M().SetPlayerToSession(index, 0, colour);
        return index;
    }

    // The colour of the piece standing on the from-square of a coordinate move in the engine's position.
    int MoverColour(const char* moveText)
    {
        ChessPosition pos;
        if (!pos.ReadFen(E().GetFen())) return -1;
        ChessMove m = ChessEngine::MoveFromText(moveText);
        if (!m.IsValid() || pos.board[m.from] == kEmptySquare) return -1;
        return PieceColor(pos.board[m.from]);
    }
    bool IsLegalNow(ChessMove m)
    {
        ChessMoveQuery q;
        return E().QueryMove(m, q) && q.moveLegal;
    }

    LogCapture log;
};

}  // namespace vk2::test
