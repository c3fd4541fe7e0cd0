/*
 * Owns the engine, the players and the session, and hands the latter two out by index. The create
 * methods only append, so an index keeps its meaning until the manager is destroyed. Computer
 * players and the session borrow the one engine, which is why Init builds it first. Starting,
 * readying or stopping a session moves currentSession; while that is -1, Update runs the engine
 * alone.
 */
#include "chess/chess_game_manager.h"

#include <cmath>

#include "app/debug_text/debug_text.h"
#include "chess/chess_hooks.h"
#include "chess/chess_natives.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/math/vec2.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

ChessGameManager* g_chessGameManager = nullptr;

ChessGameManager::ChessGameManager() = default;

ChessGameManager::~ChessGameManager()
{
    // The players go after the engine has stopped thinking for them.
    delete engine;
    engine = nullptr;
    // The test comes before the decrement, so the unsigned index does not wrap inside the loop: a
    // count of 3 visits 2, 1, 0.
    for (uint32_t i = playerCount; i-- > 0;) {
        // A computer player borrowed the engine deleted above; clearing its pointer first keeps
        // its own destruction from reaching freed memory.
        if (players[i] && players[i]->kind == kChessPlayerAi) static_cast<ChessPlayerAI*>(players[i])->engine = nullptr;
        delete players[i];
        players[i] = nullptr;
    }
    playerCount = 0;
    // The help player is one of the players just deleted, so its pointer is only cleared.
    helpPlayer = nullptr;
    for (uint32_t i = sessionCount; i-- > 0;) {
        delete sessions[i];
        sessions[i] = nullptr;
    }
    sessionCount = 0;
    currentSession = -1;
    difficultyCount = 0;
}

void ChessGameManager::Init()
{
    engine = new ChessEngine();
    engine->Init();
    difficultyCount = 0;
    // Must precede the first computer player, because MakePlayer gives it difficulties[0].
    ReadDifficulties();
    CreateSession();
    // The help player takes the first slot of the ordinary list, so FindOrCreatePlayer finds it
    // first when asked for a computer player.
    int32_t help = CreatePlayer(kChessPlayerAi);
    ChessPlayer* p = help >= 0 ? players[help] : nullptr;
    if (!p) VK2_ERROR("There are no player with index %d", help);
    else helpPlayer = static_cast<ChessPlayerAI*>(p);
}

void ChessGameManager::ReadDifficulties()
{
    if (!g_scriptServer.IsRunning()) return;
    ScriptDict table;
    if (!ScriptDict::GetGlobalTable(table, "chess_ai")) return;
    float countValue = 0.0f;
    table.GetFloat("difficultTypeCount", countValue);
    const int32_t count = int32_t(std::trunc(countValue));
    // The upper bound protects the fixed array: Init has reset difficultyCount, so ten entries at
    // most fill indices 0 to 9.
    if (count < 1 || count > int32_t(kMaxDifficulties)) {
        VK2_ERROR("Bad chess ai types");
        return;
    }
    ScriptDict types;
    if (!table.GetDict(types, "difficultTypes")) {
        VK2_ERROR("Bad chess ai types: no difficultTypes table");
        return;
    }
    for (int32_t i = 1; i <= count; ++i) {
        ScriptDict entry;
        // i counts from 1 for the messages, while the positions in the table count from 0.
        if (types.GetTypeAt(i - 1) != kScriptTable || !types.GetDictAt(entry, i - 1)) {
            VK2_ERROR("Bad chess ai type %d: not a table", i);
            continue;
        }
        ChessDifficulty d;
        d.elo = ScriptTruncToInt(entry.GetFloatDefault("elo", 0.0f));
        d.time = entry.GetFloatDefault("time", 1.0f);
        d.depth = uint8_t(ScriptTruncToInt(entry.GetFloatDefault("depth", 10.0f)));
        // Skipped entries leave no gap: if the second of three is bad, the third is stored at
        // index 1.
        difficulties[difficultyCount++] = d;
    }
}

void ChessGameManager::Update(float dt)
{
    if (engine) engine->Update();
    // GetSession treats -1 as a fatal error, so the idle state has to leave before it is asked.
    if (currentSession == -1) return;
    if (helpPlayer) helpPlayer->Update(dt);
    if (ChessSession* s = GetSession(currentSession)) s->Update(dt);
}

ChessPlayer* ChessGameManager::MakePlayer(int32_t kind)
{
    switch (kind) {
    case kChessPlayerAi: {
        ChessPlayerAI* ai = new ChessPlayerAI(engine);
        ai->name = "ai player";
        // Without strength records the player is still returned, with the strength it was
        // constructed with.
        if (difficultyCount == 0) VK2_ERROR("Bad chess ai param index");
        else ai->SetDifficulty(difficulties[0]);
        return ai;
    }
    case kChessPlayerLocal: return new ChessPlayerLocal();
    case kChessPlayerRemote: return new ChessPlayerRemote();
    default: return nullptr;
    }
}

int32_t ChessGameManager::CreatePlayer(int32_t kind)
{
    if (playerCount == kMaxPlayers) {
        VK2_ERROR("Can not create player, because to many players created.");
        return -1;
    }
    // An unknown kind stores null yet still takes a slot, so the loops over players test each
    // entry before using it.
    players[playerCount] = MakePlayer(kind);
    return int32_t(playerCount++);
}

int32_t ChessGameManager::FindOrCreatePlayer(int32_t kind)
{
    for (uint32_t i = 0; i < playerCount; ++i)
        if (players[i] && players[i]->kind == kind) return int32_t(i);
    return CreatePlayer(kind);
}

ChessPlayer* ChessGameManager::GetPlayer(int32_t index)
{
    if (index >= 0 && uint32_t(index) < playerCount) return players[index];
    VK2_ERROR("There are no player with index %d", index);
    return nullptr;
}

int32_t ChessGameManager::IndexOfPlayer(const ChessPlayer* player) const
{
    // The test of player keeps a null argument from matching an empty slot.
    for (uint32_t i = 0; i < playerCount; ++i)
        if (player && players[i] == player) return int32_t(i);
    return -1;
}

int32_t ChessGameManager::CreateSession()
{
    // Init already fills the single slot, so a later call gets -1.
    if (sessionCount == kMaxSessions) {
        VK2_ERROR("Can not create session, because to many sessions created.");
        return -1;
    }
    sessions[sessionCount] = new ChessSession(engine);
    return int32_t(sessionCount++);
}

ChessSession* ChessGameManager::GetSession(int32_t index)
{
    if (index >= 0 && uint32_t(index) < sessionCount) return sessions[index];
    // A bad session index is reported as fatal, where a bad player index is an ordinary error.
    VK2_FATAL("There are no session with index %d", index);
    return nullptr;
}

bool ChessGameManager::HasSession(int32_t index) { return GetSession(index) != nullptr; }

void ChessGameManager::SetPlayerToSession(int32_t playerIndex, int32_t sessionIndex, int32_t colour)
{
    ChessPlayer* player = GetPlayer(playerIndex);
    ChessSession* session = GetSession(sessionIndex);
    if (player && session) session->SetPlayer(player, colour);
}

bool ChessGameManager::StartSession(int32_t index)
{
    if (!HasSession(index)) return false;
    // A failed start leaves currentSession as it was.
    if (!sessions[index]->Start()) return false;
    currentSession = index;
    return true;
}

void ChessGameManager::StopSession(int32_t index)
{
    if (!HasSession(index)) return;
    sessions[index]->Stop();
    currentSession = -1;
}

void ChessGameManager::SetSessionReady(int32_t index)
{
    if (!HasSession(index)) return;
    if (index == currentSession) {
        VK2_ERROR("Session with index %d already started", index);
        return;
    }
    // The session becomes current only if SetReady returns true; otherwise Update goes on without
    // it.
    if (sessions[index]->SetReady()) currentSession = index;
}

const ChessDifficulty* ChessGameManager::GetDifficulty(int32_t index)
{
    // The cast turns -1 into 4294967295, so one comparison rejects negative indices as well.
    if (uint32_t(index) < difficultyCount) return &difficulties[index];
    VK2_ERROR("Bad chess ai param index");
    return nullptr;
}

void ChessGameManager::FindHelpMove(int32_t difficultyIndex)
{
    if (!helpPlayer || !engine) return;
    // This comes before the busy test, so a refused request also leaves the help player
    // unattached.
    helpPlayer->Attach(nullptr);
    // The engine is shared with the session's players. A request made while it thinks is dropped,
    // not queued.
    if (engine->IsThinking()) {
        VK2_ERROR("Chess Engine is thinking previous move. Can not think help move.");
        return;
    }
    const ChessDifficulty* d = GetDifficulty(difficultyIndex);
    if (!d) return;
    helpPlayer->SetDifficulty(*d);
    // The log setting is silenced just for Rethink. The early returns all lie above, so none can
    // leave it at 0.
    const int32_t showLog = cvars::chess_showLog.GetInt();
    cvars::chess_showLog.SetInt(0);
    helpPlayer->Rethink();
    cvars::chess_showLog.SetInt(showLog);
}

void ChessGameManager::CreateRemoteSession(const char* fen, int32_t localColour, const char* remoteName, bool peerStarted)
{
    // Only 0 and 1 work here, because the remote player gets 1 - localColour: local 1 makes remote
    // 0.
    if (localColour != 0 && localColour != 1) {
        VK2_ERROR("Can not create session with remote playerBad player color");
        return;
    }
    ChessSession* session = GetSession(0);
    if (!session) return;
    // Stopping also resets currentSession to -1; otherwise SetSessionReady(0) below could refuse
    // the session as already started.
    StopSession(0);
    // The position came from the peer: sending it back could undo its move.
    session->SetNewPosition(fen, false);
    // Reusing players keeps repeated remote games from using up the 100 slots.
    const int32_t local = FindOrCreatePlayer(kChessPlayerLocal);
    const int32_t remote = FindOrCreatePlayer(kChessPlayerRemote);
    SetPlayerToSession(remote, 0, 1 - localColour);
    SetPlayerToSession(local, 0, localColour);
    ChessPlayer* player = GetPlayer(remote);
    if (!player) {
        VK2_ERROR("Can not create session with remote player");
        return;
    }
    // The peer's state, the ready flag and the name are set before SetSessionReady, so the session
    // sees them when it decides whether to start.
    if (peerStarted) session->peerState = 2;
    ChessPlayerRemote* r = static_cast<ChessPlayerRemote*>(player);
    r->ready = true;
    r->name = remoteName ? remoteName : "";
    SetSessionReady(0);
}

void ChessGameManager::DrawDebugInfo()
{
    if (cvars::chess_draw.GetInt() == 0 || !engine) return;
    const char* fen = engine->GetFen();
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = 0xFF00FF00u;
    DebugText::PrintfRaw(50, 210, "Chess engine FEN:");
    DebugText::PrintfRaw(50, 220, "%s", fen ? fen : "");
    // The queued glyphs draw with the font bound when they are flushed: the
    // small font's lines go before the large font is chosen.
    DebugText::Flush();
    rend::CmdPushBlendMode(2);
    // The engine's board on a translucent chequer: white pieces in white,
    // black ones in black.
    DebugText::SetFont(DebugText::Font16());
    char grid[8][8];
    // With a null FEN the grid comes back blank and only the chequer is drawn.
    UnfoldFenBoard(fen, grid);
    const float h = DebugText::LineHeight();
    const float y0 = 220.0f + h;
    rend::DrawRect2D(Vec2(49.0f, y0 - 1.0f), Vec2(50.0f + 8.0f * h + 2.0f, y0 + 8.0f * h + 2.0f), 2, 0.2f,
                     0xFF000000u);
    for (int i = 0; i < 32; ++i) {
        // Visits just the 32 white squares, the dark ones being the rectangle behind. i = 5 gives
        // row 1, column 3; i = 0 is the white top left corner.
        const int row = i / 4, column = 2 * (i % 4) + row % 2;
        const Vec2 a(50.0f + float(column) * h, y0 + float(row) * h);
        rend::DrawRect2D(a, Vec2(a.x + h, a.y + h), 2, 0.2f, 0xFFFFFFFFu);
    }
    const float inset = (h - DebugText::CharWidth()) * 0.5f;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const char c = grid[row][column];
            if (c == ' ') continue;
            // Capitals are white pieces and small letters black; a character outside both ranges
            // shows in green.
            DebugText::TextColour() = c >= 'B' && c <= 'Y'   ? 0xFFFFFFFFu
                                      : c >= 'b' && c <= 'y' ? 0xFF000000u
                                                             : 0xFF00FF00u;
            DebugText::DrawText(50.0f + float(column) * h + inset, y0 + float(row) * h, &c, 1, false);
        }
    DebugText::TextColour() = 0xFFFFFFFFu;
    DebugText::Flush();
}

bool UnfoldFenBoard(const char* fen, char grid[8][8])
{
    // Blanking first means that short ranks, missing ranks and a null text leave spaces, not
    // undefined characters.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) grid[r][c] = ' ';
    if (!fen) return false;
    int row = 0, col = 0;
    for (const char* p = fen; *p && *p != ' ' && row < 8; ++p) {
        if (*p == '/') {
            ++row;
            col = 0;
        } else if (*p >= '1' && *p <= '9') {
            // For "3p4" the column goes to 3, the pawn lands there, and the 4 brings the column to
            // 8.
            col += *p - '0';
        } else {
            // An overlong rank still advances the column, but nothing is written past the eighth
            // square.
            if (col < 8) grid[row][col] = *p;
            ++col;
        }
    }
    return true;
}

bool OnChessServerCvarChanged(CVar*, uint32_t)
{
    // Uses only the bus and not the manager, so it also works when no manager exists.
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgChessServerSettingsChanged, 0, 0});
    return true;
}

ChessGameManager* CreateChessGameManager()
{
    ChessGameManager* manager = new ChessGameManager();
    // Set before Init, so code called during initialisation can already reach the manager through
    // the global.
    g_chessGameManager = manager;
    manager->Init();
    if (g_scriptServer.IsRunning()) RegisterChessNatives(g_scriptServer);
    InstallCVarHook(CVarHook::ChessServerSetting, &OnChessServerCvarChanged);
    return manager;
}

void DestroyChessGameManager()
{
    // The global still points to the manager while its destructor runs, and deleting null does
    // nothing.
    delete g_chessGameManager;
    g_chessGameManager = nullptr;
}

}  // namespace vk2
