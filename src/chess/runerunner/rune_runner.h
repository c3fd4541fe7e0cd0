#pragma once
// The rune runner: a mini-game on the 8 x 8 chess board. Player pieces run
// along the lanes through the cell centres and drop runes that explode in a
// cross of flames; computer pieces move by their chess kind and hurt a
// player piece they touch; walls stop pieces and flames, breakable ones
// break; pickups raise a player's health, runes, reach or speed. Once a
// countdown has run out the board closes in, one cell a second, along an
// inward spiral. The mission script drives the game through four natives
// and hears the outcome through Mission:OnRuneRunnerFinish. One game, on
// the main thread, counted on the game clock.
#include <cstdint>
#include <vector>

#include "chess/battle/chess_piece_entity.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "entity/entity_list.h"
#include "entity/move_input.h"
#include "entity/state_thread.h"

namespace vk2 {
class ScriptDict;
}

namespace vk2::ai {

class RuneRunnerPiece;
class RuneRunnerBomb;
class RuneRunnerWall;

constexpr int kRuneRunnerColumns = 8;
constexpr int kRuneRunnerCells = 64;
constexpr float kRuneRunnerCellSize = 4.0f;
constexpr int kMaxRuneRunnerPieces = 16;

struct RuneRunnerCell {
    EntityHandle wall = kNoEntity;
    EntityHandle rune = kNoEntity;
    EntityHandle pickup = kNoEntity;
    float explodingUntil = 0.0f;  // game-clock seconds
    int32_t pickupType = 0;       // 1 health, 2 rune count, 3 rune reach, 4 speed-up
};

struct RuneRunnerGame {
    FixedString<59> closingWallDef;
    int32_t state = 0;  // 0 stopped, 2 running, 3 finished
    RuneRunnerCell board[kRuneRunnerCells];
    float closingTimer = 0.0f;
    int32_t closingCounter = 0;
    bool closing = false;
    float aiSpeed = 0.0f;
    int32_t pieceCount = 0;
    RuneRunnerPiece* pieces[kMaxRuneRunnerPieces] = {};
    RuneRunnerPiece* playerPieces[2] = {};
};

// What ExplodeCell tells the flame: whether it goes on, whether it shows.
struct FlameStep {
    bool goOn = false;
    bool show = false;
};

namespace RuneRunner {

RuneRunnerGame& Game();
void Update();
void Stop();
void CheckFinish();
// The settings of the mission (only while stopped); true.
bool Prepare(const ScriptDict& settings);
void Start();
void SetPlayerPiece(RuneRunnerPiece* piece, int player);
bool IsPlayerPiece(const RuneRunnerPiece* piece);
RuneRunnerPiece* GetPlayerPiece(int player);
void Rumble(const RuneRunnerPiece* piece, float strength, float duration);

// Cells: column c = floor(x / 4) + 4, row r = floor(z / 4) + 4.
bool GetCell(const Vec3& p, int& column, int& row);
// The centre of the point's cell, keeping y.
Vec3 GetCellCentre(const Vec3& p);
RuneRunnerCell* CellAt(const Vec3& p);
RuneRunnerCell* CellAt(int column, int row);
// The cell of closing step `step` (taken mod 64).
void SpiralCell(int step, int& column, int& row);
BaseEntity* GetWallAt(const Vec3& p);
RuneRunnerBomb* GetRuneAt(const Vec3& p);
RuneRunnerPiece* GetPlayerPieceAt(const Vec3& p);
bool IsBurning(const Vec3& p);
// a: pass solid walls, b: pass breakable walls, c: pass runes.
bool CanEnter(const Vec3& p, bool a, bool b, bool c);
FlameStep ExplodeCell(const Vec3& p, RuneRunnerBomb* rune, BaseEntity* owner, float duration);
void CollectPickup(const Vec3& p, RuneRunnerPiece* piece);
void RevealPickup(const Vec3& p);
int CountRunes(const RuneRunnerPiece* piece);
bool SpawnRune(const char* defName, const Vec3& p, RuneRunnerPiece* owner, int radius);
// The direction (0..3 of the board directions) toward a player in the
// queen's line, -1 for none; sets the queen's charge target.
int FindPlayerInLine(RuneRunnerPiece* queen);

// Piece registration (construction and destruction of the pieces).
bool RegisterPiece(RuneRunnerPiece* piece);
void UnregisterPiece(RuneRunnerPiece* piece);

// RuneRunner_Prepare, _Start, _Stop, _GetPlayerPiece; the state becomes 0.
void RegisterNatives();

}  // namespace RuneRunner

// The four board directions: +z, -z, +x, -x.
extern const Vec3 kBoardDirections[4];

namespace RunnerState {
constexpr int kIdle = 1;
constexpr int kPain = 26;
constexpr int kDeath = 27;
}  // namespace RunnerState

class RuneRunnerPiece : public ChessPieceEntity {
public:
    static ClassInfo* s_record;
    static RuneRunnerPiece* Cast(BaseEntity* entity);

    RuneRunnerPiece();
    ~RuneRunnerPiece() override;

    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;
    bool PostSpawn() override;
    Vec3 GetCenter() override;
    void TakeDamage(const DamageInfo& info) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;

    using Handler = int (RuneRunnerPiece::*)(int&);
    Handler GetStateHandler(int stateId);
    int SwitchState(int stateId) { return states.SwitchState(stateId, 0.0f); }

    void SetMoveInput(float x, float y);
    void ResetInput();
    void DropRune();
    void ApplyPickup(int type, BaseEntity* pickup);
    // Faces the direction projected on the ground; a direction without a
    // ground part keeps the old facing.
    void SetFacing(const Vec3& direction);
    // The camera's view snapped to a board axis.
    static Vec3 SnapCameraForward(const Vec3& view, const Vec3& up);
    // Moves from P by the world motion d along the lanes (the charge
    // permissions of the playing activity apply).
    Vec3 LaneMove(const Vec3& p, Vec3 d);
    bool IsDead() const { return HasFlag(EntityFlags::kDead); }
    bool IsInvulnerable() const;
    Vec3 Facing();
    bool IsCharging() const;

    // --- States.
    int StateIdle(int& stage);
    int StatePain(int& stage);
    int StateDeath(int& stage);
    // The behaviour of the piece's kind, as a stage of "Idle".
    int RunBehaviour(int& stage);

    StateThread<RuneRunnerPiece> states{this};
    float nextDecision = 0.0f;
    float invulnerableUntil = 0.0f;
    MoveInput moveInput;
    int32_t moveDirIndex = 0;
    float moveAngle = 0.0f;
    Vec3 cameraForward{0.0f, 0.0f, -1.0f};
    bool aiEnabled = true;
    bool hit = false;
    bool speedUp = false;
    int32_t playerSide = 0;
    int32_t runeQuantity = 1;
    int32_t runeRadius = 2;
    int32_t aiBehavior = 0;  // 0 none, 1 bishop, 2 knight, 3 rook, 4 queen, 5 king
    float attackUntil = 0.0f;
    Vec3 chargeTarget;
    FixedString<59> runeDef{"RrRune"};
    bool listed = false;

private:
    int Wander(int& stage, float freeBase, float freeSpread, float blockedBase, float blockedSpread);
    void PlayLooped(const char* activity);
    void PlayOnce(const char* activity);
    bool ActivityFinished() const;
    void Delay(float base, float spread);
};

class RuneRunnerBomb : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static RuneRunnerBomb* Cast(BaseEntity* entity);

    RuneRunnerBomb();
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void Killed(const DamageInfo& info) override;
    void Explode();

    // A flame of the cross waiting to start: the effect entity and the
    // seconds left before it plays (one tenth of a second a cell out).
    struct PendingFlame {
        EntityHandle effect = kNoEntity;
        float delay = 0.0f;
    };

    float timer = 2.0f;
    int32_t radius = 2;
    bool exploded = false;
    EntityHandle owner = kNoEntity;
    std::vector<PendingFlame> pendingFlames;

private:
    void StartDueFlames(float dt);
};

class RuneRunnerWall : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static RuneRunnerWall* Cast(BaseEntity* entity);

    RuneRunnerWall();
    bool Precache() override;
    void Think() override;
    void Killed(const DamageInfo& info) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    void StartDropIn();
    bool SetPinValue(uint32_t pin, uint32_t value);
    bool SetMaterialParamValue(uint32_t index, float value);
    float GetMaterialParamValue(int index) const { return index >= 0 && index < 3 ? m_params[index] : 0.0f; }

    float dropInTimer = 0.0f;

private:
    float m_params[3] = {};
    bool m_paramSet[3] = {};
};

// Fills the three class records. Idempotent.
void RegisterRuneRunnerClasses();

}  // namespace vk2::ai
