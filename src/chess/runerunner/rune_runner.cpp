// The rune runner's game: its board, the closing spiral, the end check,
// stopping, the player slots, rumble, the mission's settings and natives.
#include "chess/runerunner/rune_runner.h"
#include "platform/random.h"

#include <cmath>

#include "app/clock/game_clock.h"
#include "app/input/controller_rumble.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "script/lua_api.h"
#include "script/native_args.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {

// FindPlayerInLine returns indices into this order (0 is +z, 1 is -z, 2 is +x, 3 is -x), so the
// two must change together.
const Vec3 kBoardDirections[4] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};

namespace RuneRunner {

namespace {

// The single game that the functions here share. State 0 accepts settings, 2 is a running game and
// 3 a finished one; Stop leads back to 0.
RuneRunnerGame g_game;

// Cells store handles, not pointers, and go through here at each use. A null result is what the
// rest of the code treats as an empty place.
BaseEntity* Resolve(EntityHandle h)
{
    EntityContainer* c = GetEntityContainer();
    return c && h != kNoEntity ? c->GetEntity(h) : nullptr;
}

// Takes the handle by reference and clears it, so the cell counts as empty at once, even if the
// entity was already removed.
void RemoveHandle(EntityHandle& h)
{
    if (BaseEntity* e = Resolve(h))
        if (!e->IsRemoved())
            e->Remove();
    h = kNoEntity;
}

bool Alive(const RuneRunnerPiece* p) { return p && !p->IsDead(); }

// The spiral's 64 cells, made once.
struct Spiral {
    // Two parallel arrays: entry n of both together names the nth cell to close.
    int8_t column[kRuneRunnerCells];
    int8_t row[kRuneRunnerCells];
    Spiral()
    {
        int n = 0;
        auto add = [&](int c, int r) {
            column[n] = int8_t(c);
            row[n] = int8_t(r);
            ++n;
        };
        // Each pass walks one ring from the edge inwards, and the offsets of 1 keep corners from
        // being added twice. Ring 0 runs (0,7) to (7,7), to (7,0), to (0,0), then up to (0,6). The
        // rings hold 28, 20, 12 and 4 cells, which fills the 64 entries exactly.
        for (int k = 0; k < 4; ++k) {
            const int lo = k, hi = 7 - k;
            for (int c = lo; c <= hi; ++c) add(c, hi);
            for (int r = hi - 1; r >= lo; --r) add(hi, r);
            for (int c = hi - 1; c >= lo; --c) add(c, lo);
            for (int r = lo + 1; r <= hi - 1; ++r) add(lo, r);
        }
    }
};

// Infinities and NaN are refused here because callers convert the result to int or count down with
// it.
bool FiniteNumber(const ScriptDict& t, const char* key, float& out)
{
    return t.GetFloat(key, out) && std::isfinite(out);
}

void Place(BaseEntity* e, int column, int row)
{
    // Puts the entity at the cell's centre, the inverse of GetCell: cells are 4 units wide and the
    // board is centred on the origin, so column 0 gives x = -14 and column 7 gives x = 14.
    e->SetPosition(Vec3{float(column - 4) * 4.0f + 2.0f, 0.0f, float(row - 4) * 4.0f + 2.0f});
}

// One {col, row, def} entry of the settings: the cell and the spawned
// entity, or false (logged).
BaseEntity* SpawnEntry(const ScriptDict& entry, const char* what, int index, int& column, int& row)
{
    float c = 0.0f, r = 0.0f;
    const char* def = nullptr;
    if (!FiniteNumber(entry, "col", c) || !FiniteNumber(entry, "row", r) || !entry.GetString("def", def)) {
        VK2_ERROR("RuneRunner_Prepare: %s %d needs col, row and def", what, index + 1);
        return nullptr;
    }
    // Floor, not truncation: -0.5 becomes -1 and is refused below, where a plain cast would put it
    // in column 0.
    column = int(std::floor(c));
    row = int(std::floor(r));
    if (column < 0 || column > 7 || row < 0 || row > 7) {
        VK2_ERROR("RuneRunner_Prepare: %s %d lies off the board (%d, %d)", what, index + 1, column, row);
        return nullptr;
    }
    // Spawning comes after the checks, so a refused entry leaves no entity behind.
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container ? container->SpawnEntityByDefName(def, nullptr) : nullptr;
    if (!e) {
        VK2_ERROR("RuneRunner_Prepare: %s %d: can not spawn def '%s'", what, index + 1, def);
        return nullptr;
    }
    return e;
}

void PrepareWalls(const ScriptDict& walls)
{
    const int n = walls.GetLength();
    // A bad entry is logged and skipped, and the others are still placed. Messages count from 1,
    // as script lists do.
    for (int i = 0; i < n; ++i) {
        ScriptDict entry;
        if (!walls.GetDictAt(entry, i)) {
            VK2_ERROR("RuneRunner_Prepare: wall %d is not a table", i + 1);
            continue;
        }
        int c = 0, r = 0;
        BaseEntity* e = SpawnEntry(entry, "wall", i, c, r);
        if (!e)
            continue;
        // CellAt can not return null here, since SpawnEntry only succeeds with both indices in 0
        // to 7.
        RuneRunnerCell& cell = *CellAt(c, r);
        if (!RuneRunnerWall::Cast(e) || Resolve(cell.wall)) {
            VK2_ERROR("RuneRunner_Prepare: wall %d: %s", i + 1,
                      RuneRunnerWall::Cast(e) ? "the cell already holds a wall" : "the def is not a RuneRunnerWall");
            // The entity already exists but no cell holds it, so Stop would not find it; it has to
            // be removed here.
            e->Remove();
            continue;
        }
        Place(e, c, r);
        cell.wall = e->GetHandle();
        // A pickup under a wall is not drawn until RevealPickup. PreparePickups does the same for
        // the opposite order of placing.
        if (BaseEntity* pickup = Resolve(cell.pickup))
            pickup->SetDrawingDisabled(true);
    }
}

void PreparePickups(const ScriptDict& pickups)
{
    const int n = pickups.GetLength();
    for (int i = 0; i < n; ++i) {
        ScriptDict entry;
        if (!pickups.GetDictAt(entry, i)) {
            VK2_ERROR("RuneRunner_Prepare: pickup %d is not a table", i + 1);
            continue;
        }
        float type = 0.0f;
        // Checked before SpawnEntry so that a bad type spawns nothing. Whole numbers only: 2.5 is
        // refused.
        if (!FiniteNumber(entry, "type", type) || type < 1.0f || type > 4.0f || type != std::floor(type)) {
            VK2_ERROR("RuneRunner_Prepare: pickup %d has no type 1 to 4", i + 1);
            continue;
        }
        int c = 0, r = 0;
        BaseEntity* e = SpawnEntry(entry, "pickup", i, c, r);
        if (!e)
            continue;
        RuneRunnerCell& cell = *CellAt(c, r);
        if (Resolve(cell.pickup)) {
            VK2_ERROR("RuneRunner_Prepare: pickup %d: the cell already holds a pickup", i + 1);
            e->Remove();
            continue;
        }
        Place(e, c, r);
        cell.pickup = e->GetHandle();
        // The type is kept in the cell because CollectPickup hands it to the piece from there.
        cell.pickupType = int(type);
        if (Resolve(cell.wall))
            e->SetDrawingDisabled(true);
    }
}

// Returns whether the mission was called, not whether it succeeded: a script error is logged and
// still gives true.
bool CallMission(bool won, float h0, bool two, float h1)
{
    if (!g_scriptServer.IsRunning())
        return false;
    ScriptDict mission, fn;
    // Looking the function up first lets a mission without it pass silently.
    if (!ScriptDict::GetGlobalTable(mission, "Mission") || !mission.GetFunction(fn, "OnRuneRunnerFinish"))
        return false;
    if (!mission.BeginMethodCall("OnRuneRunnerFinish"))
        return false;
    mission.PushBool(won);
    mission.PushFloat(h0);
    // The second health is pushed only when slot 1 is filled, so the script gets two or three
    // arguments.
    if (two)
        mission.PushFloat(h1);
    if (!mission.Call())
        VK2_ERROR("Mission:OnRuneRunnerFinish: %s", g_scriptServer.GetLastError());
    return true;
}

// --- Natives.

int NativePrepare(NativeArgs* a)
{
    // Without an argument, or with nil, the settings stay invalid and Prepare returns true without
    // changing anything.
    ScriptDict settings;
    if (a->count >= 1 && a->GetType(0) != kScriptNil)
        settings = a->GetDict(0);
    a->PushBool(Prepare(settings));
    return 1;
}

int NativeStart(NativeArgs* a)
{
    if (a->count != 0)
        return a->WrongCount(0);
    Start();
    // The return value is the number of results pushed for the script, here none; it has to match
    // the pushes.
    return 0;
}

int NativeStop(NativeArgs* a)
{
    if (a->count != 0)
        return a->WrongCount(0);
    Stop();
    return 0;
}

int NativeGetPlayerPiece(NativeArgs* a)
{
    int player = 0;
    // Only the number 1 selects the second player; a missing argument or another value gives the
    // first.
    if (a->count >= 1 && a->GetType(0) == kScriptNumber)
        player = a->GetInt(0) == 1 ? 1 : 0;
    RuneRunnerPiece* piece = GetPlayerPiece(player);
    if (piece)
        a->PushObject(piece);
    else
        a->PushNil();
    return 1;
}

}  // namespace

RuneRunnerGame& Game() { return g_game; }

void RegisterNatives()
{
    g_game.state = 0;
    g_scriptServer.RegisterNative("RuneRunner_Prepare", "void RuneRunner_Prepare( table settings )", "",
                                  NativePrepare);
    g_scriptServer.RegisterNative("RuneRunner_Start", "void RuneRunner_Start()", "", NativeStart);
    g_scriptServer.RegisterNative("RuneRunner_Stop", "void RuneRunner_Stop()", "", NativeStop);
    g_scriptServer.RegisterNative("RuneRunner_GetPlayerPiece", "void RuneRunner_GetPlayerPiece( i32 playerIdx )",
                                  "", NativeGetPlayerPiece);
}

bool GetCell(const Vec3& p, int& column, int& row)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.z))
        return false;
    // The range is tested on floats, before the cast, so a huge coordinate never reaches the int
    // conversion. x = -16 gives column 0, x = 15.9 gives 7 and x = 16 gives 8, off the board. On
    // false the outputs are untouched.
    const float c = std::floor(p.x / 4.0f) + 4.0f, r = std::floor(p.z / 4.0f) + 4.0f;
    if (c < 0.0f || c > 7.0f || r < 0.0f || r > 7.0f)
        return false;
    column = int(c);
    row = int(r);
    return true;
}

Vec3 GetCellCentre(const Vec3& p)
{
    // Keeps the height and does not check the board's limits: x = 5 gives floor(1.25) * 4 + 2 = 6.
    return {std::floor(p.x / 4.0f) * 4.0f + 2.0f, p.y, std::floor(p.z / 4.0f) * 4.0f + 2.0f};
}

RuneRunnerCell* CellAt(int column, int row)
{
    if (column < 0 || column > 7 || row < 0 || row > 7)
        return nullptr;
    // The board is stored column by column: column 2, row 3 is index 19.
    return &g_game.board[column * 8 + row];
}

RuneRunnerCell* CellAt(const Vec3& p)
{
    int c = 0, r = 0;
    return GetCell(p, c, r) ? CellAt(c, r) : nullptr;
}

void SpiralCell(int step, int& column, int& row)
{
    static const Spiral spiral;
    // The second remainder brings negative steps into range: -1 becomes 63, the last cell (3,3),
    // and 64 starts again at (0,7).
    const int i = ((step % kRuneRunnerCells) + kRuneRunnerCells) % kRuneRunnerCells;
    column = spiral.column[i];
    row = spiral.row[i];
}

BaseEntity* GetWallAt(const Vec3& p)
{
    RuneRunnerCell* cell = CellAt(p);
    return cell ? Resolve(cell->wall) : nullptr;
}

RuneRunnerBomb* GetRuneAt(const Vec3& p)
{
    RuneRunnerCell* cell = CellAt(p);
    return cell ? RuneRunnerBomb::Cast(Resolve(cell->rune)) : nullptr;
}

// Compares cells, not distances. Only the two player slots are searched, and slot 0 wins when both
// stand in the cell.
RuneRunnerPiece* GetPlayerPieceAt(const Vec3& p)
{
    int c = 0, r = 0;
    if (!GetCell(p, c, r))
        return nullptr;
    for (RuneRunnerPiece* piece : g_game.playerPieces) {
        int pc = 0, pr = 0;
        if (piece && GetCell(piece->GetPos(), pc, pr) && pc == c && pr == r)
            return piece;
    }
    return nullptr;
}

bool IsBurning(const Vec3& p)
{
    RuneRunnerCell* cell = CellAt(p);
    // The cell stores an end time, so the burning runs out by itself as game time passes and
    // nothing has to reset it.
    return cell && cell->explodingUntil > GameClock::gameTime;
}

// Cells off the board are refused whatever the flags. `a` admits unbreakable walls, `b` breakable
// ones and `c` cells holding a rune.
bool CanEnter(const Vec3& p, bool a, bool b, bool c)
{
    RuneRunnerCell* cell = CellAt(p);
    if (!cell)
        return false;
    if (BaseEntity* wall = Resolve(cell->wall)) {
        const bool breakable = wall->HasFlag(EntityFlags::kDamageable);
        if ((!breakable && !a) || (breakable && !b))
            return false;
    }
    if (!c && Resolve(cell->rune))
        return false;
    return true;
}

// The first result is true only when the flame fills an open cell; the second is also true for a
// breakable wall. A wall or another rune takes the damage and ends the step before the pickup is
// touched.
FlameStep ExplodeCell(const Vec3& p, RuneRunnerBomb* rune, BaseEntity* owner, float duration)
{
    RuneRunnerCell* cell = CellAt(p);
    if (!cell)
        return {false, false};
    DamageInfo info;
    info.Init(rune, owner, 1.0f, DamageType::kExplosion);
    if (BaseEntity* wall = Resolve(cell->wall)) {
        // Read before the damage is dealt, so the answer describes the wall as the flame met it.
        const bool show = wall->HasFlag(EntityFlags::kDamageable);
        wall->TakeDamage(info);
        return {false, show};
    }
    BaseEntity* other = Resolve(cell->rune);
    // The exploding rune is still in its own cell, so it must not count as an obstacle to its own
    // flame.
    if (other && other != rune) {
        other->TakeDamage(info);
        return {false, false};
    }
    if (BaseEntity* pickup = Resolve(cell->pickup))
        if (!pickup->HasFlag(EntityFlags::kHidden)) {
            pickup->Remove();
            cell->pickup = kNoEntity;
        }
    // At game time 10 with a duration of 0.5, IsBurning holds until 10.5.
    cell->explodingUntil = GameClock::gameTime + duration;
    return {true, true};
}

void CollectPickup(const Vec3& p, RuneRunnerPiece* piece)
{
    RuneRunnerCell* cell = CellAt(p);
    BaseEntity* pickup = cell ? Resolve(cell->pickup) : nullptr;
    if (!pickup || !piece)
        return;
    // The piece receives the pickup entity itself, so this has to come before the removal.
    // Clearing the handle then keeps it from being collected twice.
    piece->ApplyPickup(cell->pickupType, pickup);
    pickup->Remove();
    cell->pickup = kNoEntity;
}

void RevealPickup(const Vec3& p)
{
    RuneRunnerCell* cell = CellAt(p);
    if (BaseEntity* pickup = cell ? Resolve(cell->pickup) : nullptr)
        pickup->SetDrawingDisabled(false);
}

int CountRunes(const RuneRunnerPiece* piece)
{
    if (!piece)
        return 0;
    // Counted from the board each time instead of kept as a running total, so no removal path has
    // to update a counter. Runes flagged dead no longer count.
    int n = 0;
    for (const RuneRunnerCell& cell : g_game.board) {
        RuneRunnerBomb* rune = RuneRunnerBomb::Cast(Resolve(cell.rune));
        if (rune && !rune->HasFlag(EntityFlags::kDead) && rune->owner == piece->GetHandle())
            ++n;
    }
    return n;
}

bool SpawnRune(const char* defName, const Vec3& p, RuneRunnerPiece* owner, int radius)
{
    // Runes appear only in a running game, and a cell holds one at a time.
    if (g_game.state != 2)
        return false;
    RuneRunnerCell* cell = CellAt(p);
    if (!cell || Resolve(cell->rune))
        return false;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container && defName ? container->SpawnEntityByDefName(defName, nullptr) : nullptr;
    RuneRunnerBomb* rune = RuneRunnerBomb::Cast(e);
    if (!rune) {
        VK2_ERROR("Can not spawn rune from def '%s'", defName ? defName : "");
        // A def of another type has already spawned something, which would stay in the world
        // without an owner.
        if (e)
            e->Remove();
        return false;
    }
    rune->SetPosition(GetCellCentre(p));
    rune->radius = radius;
    rune->owner = owner ? owner->GetHandle() : kNoEntity;
    BaseEntity::PlayDefSound("spawn_sound", rune, 0, 3);
    cell->rune = rune->GetHandle();
    return true;
}

// Returns an index into kBoardDirections, or -1 when no player is in a clear line. Slot 0 is tried
// first and wins even if slot 1 is nearer; chargeTarget changes only on a hit.
int FindPlayerInLine(RuneRunnerPiece* queen)
{
    if (!queen)
        return -1;
    const Vec3 q = queen->GetPos();
    int qc = 0, qr = 0;
    if (!GetCell(q, qc, qr))
        return -1;
    for (RuneRunnerPiece* player : g_game.playerPieces) {
        if (!Alive(player) || player->IsInvulnerable())
            continue;
        const Vec3 p = player->GetPos();
        int pc = 0, pr = 0;
        if (!GetCell(p, pc, pr))
            continue;
        int dir = -1;
        if (pc == qc && pr == qr) {
            const float dx = p.x - q.x, dz = p.z - q.z;
            // In the same cell the larger offset picks the axis, and a tie goes to z: dx = 1.5
            // with dz = -0.5 gives 2.
            dir = std::fabs(dx) > std::fabs(dz) ? (dx > 0.0f ? 2 : 3) : (dz > 0.0f ? 0 : 1);
        } else if (pc == qc || pr == qr) {
            const bool column = pc == qc;
            const int from = column ? qr : qc, to = column ? pr : pc;
            const int step = to > from ? 1 : -1;
            bool clear = true;
            // The walk skips the queen's own cell but includes the player's: from row 1 to row 4
            // it tests 2, 3 and 4. A rune under the player therefore blocks the line too.
            for (int i = from + step; clear; i += step) {
                RuneRunnerCell* cell = column ? CellAt(qc, i) : CellAt(i, qr);
                if (!cell || Resolve(cell->wall) || Resolve(cell->rune))
                    clear = false;
                if (i == to)
                    break;
            }
            if (clear)
                dir = column ? (step > 0 ? 0 : 1) : (step > 0 ? 2 : 3);
        }
        if (dir >= 0) {
            queen->chargeTarget = p;
            return dir;
        }
    }
    return -1;
}

bool RegisterPiece(RuneRunnerPiece* piece)
{
    if (g_game.pieceCount >= kMaxRuneRunnerPieces) {
        VK2_ERROR("Too many RuneRunnerPiece simultaneously. max allowed %d", kMaxRuneRunnerPieces);
        return false;
    }
    g_game.pieces[g_game.pieceCount++] = piece;
    // Whenever slot 0 is empty, the next piece to register becomes the first player's.
    if (!g_game.playerPieces[0])
        SetPlayerPiece(piece, 0);
    return true;
}

void UnregisterPiece(RuneRunnerPiece* piece)
{
    // The player slots hold raw pointers, so they are cleared even if the piece was never in the
    // list.
    for (RuneRunnerPiece*& slot : g_game.playerPieces)
        if (slot == piece)
            slot = nullptr;
    for (int i = 0; i < g_game.pieceCount; ++i)
        if (g_game.pieces[i] == piece) {
            // The last piece fills the gap, so the list stays dense but loses its order: removing
            // A from A, B, C leaves C, B.
            g_game.pieces[i] = g_game.pieces[g_game.pieceCount - 1];
            g_game.pieces[--g_game.pieceCount] = nullptr;
            return;
        }
}

void SetPlayerPiece(RuneRunnerPiece* piece, int player)
{
    if (player < 0 || player > 1)
        return;
    RuneRunnerPiece*& slot = g_game.playerPieces[player];
    // A piece can hold only one slot: giving the piece of slot 0 to player 1 leaves slot 0 empty.
    if (piece && g_game.playerPieces[1 - player] == piece)
        g_game.playerPieces[1 - player] = nullptr;
    if (slot == piece)
        return;
    RuneRunnerPiece* previous = slot;
    if (previous)
        previous->ResetInput();
    if (piece) {
        // The no-target flag passes from the old piece to the new one, and is cleared when the
        // slot was empty.
        piece->SetFlag(EntityFlags::kNoTarget, previous && previous->HasFlag(EntityFlags::kNoTarget));
        piece->ResetInput();
    }
    slot = piece;
}

bool IsPlayerPiece(const RuneRunnerPiece* piece)
{
    return piece && (g_game.playerPieces[0] == piece || g_game.playerPieces[1] == piece);
}

RuneRunnerPiece* GetPlayerPiece(int player) { return g_game.playerPieces[player == 1 ? 1 : 0]; }

void Rumble(const RuneRunnerPiece* piece, float strength, float duration)
{
    if (!piece || !IsPlayerPiece(piece))
        return;
    const int player = g_game.playerPieces[0] == piece ? 0 : 1;
    // Mode 0 gives the primary controller to player 1 alone and mode 1 to player 0 alone. In other
    // modes player 0 has the primary and player 1 the secondary.
    switch (cvars::sv_splitScreenControllerMode.GetInt()) {
        case 0:
            if (player == 1)
                AddPrimaryControllerRumble(-1, strength, duration);
            break;
        case 1:
            if (player == 0)
                AddPrimaryControllerRumble(-1, strength, duration);
            break;
        default:
            if (player == 0)
                AddPrimaryControllerRumble(-1, strength, duration);
            else
                AddSecondaryControllerRumble(strength, duration);
            break;
    }
}

bool Prepare(const ScriptDict& settings)
{
    // Settings are taken only in state 0; otherwise the call changes nothing and still returns
    // true.
    if (g_game.state != 0 || !settings.IsValid())
        return true;
    float f = 0.0f;
    if (settings.GetFieldType("ai_speed") != kScriptNil) {
        if (FiniteNumber(settings, "ai_speed", f))
            g_game.aiSpeed = f;
        else
            VK2_ERROR("RuneRunner_Prepare: ai_speed is not a number");
    }
    if (settings.GetFieldType("closing_delay") != kScriptNil) {
        if (FiniteNumber(settings, "closing_delay", f))
            g_game.closingTimer = f;
        else
            VK2_ERROR("RuneRunner_Prepare: closing_delay is not a number");
    }
    const char* text = nullptr;
    if (settings.GetString("closing_wall_def", text)) {
        EntityDefs* defs = GetEntityDefs();
        // An empty name is accepted: Update then clears the closing cells without dropping walls.
        // A name that is not found keeps the previous def.
        if (!text || (*text && (!defs || !defs->Find(text))))
            VK2_ERROR("RuneRunner_Prepare: closing_wall_def '%s' is no entity def", text ? text : "");
        else
            g_game.closingWallDef = text;
    }
    ScriptDict list;
    if (settings.GetDict(list, "walls"))
        PrepareWalls(list);
    if (settings.GetDict(list, "pickups"))
        PreparePickups(list);
    if (settings.GetFieldType("player2") != kScriptNil) {
        vk2Unk* object = nullptr;
        lua_State* L = settings.GetState();
        // PushSelf and lua_getfield leave two values on the Lua stack, and the lua_pop of 2
        // restores it. The object is read while it is still on the stack.
        settings.PushSelf();
        lua_getfield(L, -1, "player2");
        script_read::Object(L, -1, object);
        lua_pop(L, 2);
        RuneRunnerPiece* piece = RuneRunnerPiece::Cast(dynamic_cast<BaseEntity*>(object));
        if (piece)
            SetPlayerPiece(piece, 1);
        else
            VK2_ERROR("RuneRunner_Prepare: player2 is not a RuneRunnerPiece");
    }
    return true;
}

// closingTimer is left alone, as it may already hold the closing_delay taken by Prepare.
void Start()
{
    g_game.state = 2;
    g_game.closing = false;
}

void CheckFinish()
{
    if (g_game.state != 2)
        return;
    int players = 0, computers = 0;
    for (int i = 0; i < g_game.pieceCount; ++i) {
        RuneRunnerPiece* p = g_game.pieces[i];
        if (!Alive(p))
            continue;
        if (IsPlayerPiece(p))
            ++players;
        else
            ++computers;
    }
    // Play goes on while a living player still has an opponent, either a computer piece or the
    // other player. Two players without computers play on; one player alone has won; no player
    // left means a loss.
    if (players >= 1 && (computers >= 1 || players > 1))
        return;
    RuneRunnerPiece* p0 = g_game.playerPieces[0];
    RuneRunnerPiece* p1 = g_game.playerPieces[1];
    const float h0 = Alive(p0) ? p0->GetHealth() : 0.0f;
    const float h1 = Alive(p1) ? p1->GetHealth() : 0.0f;
    // Set before the script runs, so the finish is reported once and a Stop called from the
    // mission is not overwritten.
    g_game.state = 3;
    CallMission(players > 0, h0, p1 != nullptr, h1);
}

void Update()
{
    CheckFinish();
    // The state is tested again because CheckFinish may just have ended the game. The board closes
    // only when both player slots are filled.
    if (g_game.state != 2 || !g_game.playerPieces[0] || !g_game.playerPieces[1])
        return;
    g_game.closingTimer -= GameClock::delta;
    if (!g_game.closing) {
        // The timer first counts the closing delay, then one second per cell, so the first cell
        // closes a second after this point.
        if (g_game.closingTimer <= 0.0f) {
            g_game.closing = true;
            g_game.closingTimer = 1.0f;
            g_game.closingCounter = 0;
        }
        return;
    }
    if (g_game.closingTimer > 0.0f)
        return;
    int column = 0, row = 0;
    SpiralCell(g_game.closingCounter, column, row);
    g_game.closingTimer = 1.0f;
    RuneRunnerCell& cell = *CellAt(column, row);
    const Vec3 centre{float(column - 4) * 4.0f + 2.0f, 0.0f, float(row - 4) * 4.0f + 2.0f};
    // Only player pieces are crushed here, and before the wall is looked at.
    for (RuneRunnerPiece* p : g_game.playerPieces) {
        int pc = 0, pr = 0;
        if (Alive(p) && GetCell(p->GetPos(), pc, pr) && pc == column && pr == row) {
            DamageInfo info;
            // The damage equals the health left, and Killed is called directly instead of
            // TakeDamage.
            info.Init(nullptr, nullptr, p->GetHealth(), DamageType::kGeneric);
            p->Killed(info);
        }
    }
    RemoveHandle(cell.pickup);
    RemoveHandle(cell.rune);
    if (BaseEntity* wall = Resolve(cell.wall)) {
        if (!wall->HasFlag(EntityFlags::kDamageable)) {
            // An unbreakable wall stays, but the counter must still advance or the spiral would
            // stay on this cell.
            ++g_game.closingCounter;
            return;
        }
        RemoveHandle(cell.wall);
    }
    cell.wall = kNoEntity;
    if (!g_game.closingWallDef.IsEmpty()) {
        EntityContainer* container = GetEntityContainer();
        BaseEntity* e = container ? container->SpawnEntityByDefName(g_game.closingWallDef.CStr(), nullptr) : nullptr;
        if (RuneRunnerWall* wall = RuneRunnerWall::Cast(e)) {
            // Makes the dropped wall unbreakable, so a later round of the spiral leaves it
            // standing.
            wall->SetFlag(EntityFlags::kDamageable, false);
            cell.wall = wall->GetHandle();
            // Masking with 3 gives 0 to 3, one of the four board directions.
            wall->SetPositionDirection(kBoardDirections[plat::Random() & 3], centre);
            BaseEntity::PlayDefSound("spawn_sound", wall, 0, 3);
            wall->StartDropIn();
        } else if (e) {
            VK2_ERROR("closing_wall_def '%s' is not a RuneRunnerWall", g_game.closingWallDef.CStr());
            e->Remove();
        }
    }
    ++g_game.closingCounter;
}

void Stop()
{
    // The board is emptied before the script check below, so the entities go even when no scripts
    // run. The values taken by Prepare, such as aiSpeed and closingWallDef, are kept.
    for (RuneRunnerCell& cell : g_game.board) {
        RemoveHandle(cell.wall);
        RemoveHandle(cell.rune);
        RemoveHandle(cell.pickup);
        cell.explodingUntil = 0.0f;
        cell.pickupType = 0;
    }
    for (int i = 0; i < g_game.pieceCount; ++i)
        if (g_game.pieces[i] && !g_game.pieces[i]->IsRemoved())
            g_game.pieces[i]->Remove();
    g_game.state = 0;
    if (!g_scriptServer.IsRunning())
        return;
    ScriptDict ui, fn;
    // The chain reaches the error message only when the call itself fails; a missing table or
    // function is skipped silently.
    if (ScriptDict::GetGlobalTable(ui, "UI") && ui.GetFunction(fn, "HideRuneRunnerHud") &&
        ui.BeginMethodCall("HideRuneRunnerHud") && !ui.Call())
        VK2_ERROR("UI:HideRuneRunnerHud: %s", g_scriptServer.GetLastError());
}

}  // namespace RuneRunner

}  // namespace vk2::ai
