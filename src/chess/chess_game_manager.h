#pragma once
// The owner of the chess game's logic objects: the engine wrapper, the
// computer players' strength records read from the script table `chess_ai`,
// every chess player, the one session and the help player that proposes
// moves to a human. One instance, reached through a global pointer.
#include <cstdint>

#include "chess/chess_players.h"
#include "chess/chess_session.h"
#include "chessengine/chess_engine.h"

namespace vk2 {

class CVar;

class ChessGameManager {
public:
    static constexpr uint32_t kMaxDifficulties = 10;
    static constexpr uint32_t kMaxPlayers = 100;
    static constexpr uint32_t kMaxSessions = 1;

    ChessGameManager();
    virtual ~ChessGameManager();
    ChessGameManager(const ChessGameManager&) = delete;
    ChessGameManager& operator=(const ChessGameManager&) = delete;

    void Init();
    void Update(float dt);
    // The engine's board as the debug overlay shows it (with chess_draw set).
    void DrawDebugInfo();
    int32_t CreatePlayer(int32_t kind);
    int32_t FindOrCreatePlayer(int32_t kind);
    ChessPlayer* GetPlayer(int32_t index);
    // The index of a player in the list, -1 when it is not there.
    int32_t IndexOfPlayer(const ChessPlayer* player) const;
    int32_t CreateSession();
    ChessSession* GetSession(int32_t index);
    ChessSession* GetCurrentSession() { return GetSession(currentSession); }
    void SetPlayerToSession(int32_t playerIndex, int32_t sessionIndex, int32_t colour);
    bool StartSession(int32_t index);
    void StopSession(int32_t index);
    void SetSessionReady(int32_t index);
    const ChessDifficulty* GetDifficulty(int32_t index);
    void FindHelpMove(int32_t difficultyIndex);
    void CreateRemoteSession(const char* fen, int32_t localColour, const char* remoteName, bool peerStarted);

    ChessEngine* engine = nullptr;
    uint32_t difficultyCount = 0;
    ChessDifficulty difficulties[kMaxDifficulties];
    uint32_t playerCount = 0;
    ChessPlayer* players[kMaxPlayers] = {};
    ChessPlayerAI* helpPlayer = nullptr;
    uint32_t sessionCount = 0;
    ChessSession* sessions[kMaxSessions] = {};
    int32_t currentSession = -1;

private:
    void ReadDifficulties();
    ChessPlayer* MakePlayer(int32_t kind);
    bool HasSession(int32_t index);
};

// The manager, null before creation and after destruction.
extern ChessGameManager* g_chessGameManager;

// Creates and initialises the manager, stores it in the global, registers the
// chess natives and installs the server settings' change callback.
ChessGameManager* CreateChessGameManager();
// Deletes the manager and clears the global.
void DestroyChessGameManager();

// Change callback of the sv_chess settings: announces the change on the bus
// ({50039, 0, 0}) and accepts it.
bool OnChessServerCvarChanged(CVar* variable, uint32_t userData);
constexpr int32_t kMsgChessServerSettingsChanged = 50039;

// The eight ranks of a FEN's placement as characters, ' ' for an empty square
// (a digit skips squares, '/' ends a rank early). False for a null text.
bool UnfoldFenBoard(const char* fen, char grid[8][8]);

}  // namespace vk2
