#pragma once
// The fighting chess piece of the capture battles: it stands on the plane
// y = 0, walks by its animation's root motion through a swept collision
// move, turns, swings up to three melee boxes, blocks, leaps, takes damage
// and pain, dies and dissolves. A piece in one of the two player slots is
// steered by its player (pad sticks, the char_* commands); any other runs
// its own combat AI. Its behaviour over time is a state thread of eight
// states. Scripts spawn the pieces from defs, give them to player slots and
// hear of a death through Mission:OnBattlePieceKilled.
#include <cstdint>

#include "chess/battle/chess_piece_entity.h"
#include "core/math/vec3.h"
#include "entity/melee_attack.h"
#include "entity/move_input.h"
#include "entity/state_thread.h"

namespace vk2::ai {

struct DamageInfo;

constexpr int kMaxBattlePieces = 32;
constexpr int kBattleMeleeBoxes = 3;
// The bus message a spawned battle piece posts {id, handle, 0}.
constexpr int32_t kMsgBattlePieceSpawned = 50027;
// Sent at once before the developer commands spawn a battle piece.
constexpr int32_t kMsgBattlePieceCreate = 125;

// State ids of the battle piece.
namespace BattleState {
constexpr int kIdle = 1;
constexpr int kApproaching = 17;
constexpr int kMeleeAttack = 23;
constexpr int kPain = 26;
constexpr int kDeath = 27;
constexpr int kIdleWait = 37;
constexpr int kPlayActivity = 57;
constexpr int kLeap = 88;
}  // namespace BattleState

class ChessBattlePiece : public ChessPieceEntity {
public:
    static ClassInfo* s_record;
    static ChessBattlePiece* Cast(BaseEntity* entity);

    ChessBattlePiece();
    ~ChessBattlePiece() override;

    void Spawn(const ScriptDict& defTable) override;
    bool PostSpawn() override;
    bool CreatePhysics() override;
    void TeleportPhysics() override;
    void MovePhysicsKinematic() override;
    void UpdateKinematicPhysics(const BoneMask& bones) override;
    void UpdateFromPhysics() override {}
    Vec3 GetCenter() override;
    void TakeDamage(const DamageInfo& info) override;
    void Killed(const DamageInfo& info) override;
    void Think() override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;

    // The state handler of an id, null for ids without one.
    using Handler = int (ChessBattlePiece::*)(int&);
    Handler GetStateHandler(int stateId);

    // Pad sticks: the move stick steers; a flick of the leap stick out of
    // 0.3 requests a leap along it.
    void SetMoveInput(float moveX, float moveY, float leapX, float leapY);
    void RequestQuickAttack();
    void RequestStrongAttack();
    void AddHealth(float amount);
    void Rumble(float strength, float duration);
    void ResetSteering();
    void StopMelee();
    // Turns about y toward a horizontal direction by at most rate x delta.
    void RotateTowards(const Vec3& dir, float rate);
    // The horizontal move with sweeps, slides and pushes, ending on y = 0.
    void CollisionMove(const Vec3& move);
    // Among hostile listed pieces within 10 and 90 degrees of dir, the one
    // nearest in angle gives the direction; else dir.
    Vec3 PickAttackDirection(const Vec3& dir);
    // The offset (degrees) the approach turns away from the enemy's yaw.
    float ChooseApproachOffset();
    void UpdatePerception();
    void SelectEnemy();
    // Sets attackDamage and attackIsStrong for an attack request.
    void SetAttackDamage(int request);
    void RunAreaAttack();
    void SetScriptedActivity(const char* name);
    bool IsControlled() const;
    bool IsDead() const { return HasFlag(EntityFlags::kDead); }
    float Yaw();

    // --- State handlers.
    int StateIdle(int& stage);
    int StateApproaching(int& stage);
    int StateMeleeAttack(int& stage);
    int StatePain(int& stage);
    int StateDeath(int& stage);
    int StateIdleWait(int& stage);
    int StatePlayActivity(int& stage);
    int StateLeap(int& stage);

    StateThread<ChessBattlePiece> stateThread{this};
    float stateTimer = 0.0f;
    MoveInput moveInput;
    int32_t moveDirIndex = 0;
    float moveAngle = 0.0f;
    MeleeAttack meleeAttacks[kBattleMeleeBoxes];
    int32_t meleeBones[kBattleMeleeBoxes] = {-1, -1, -1};
    EntityHandle meleeEffects[kBattleMeleeBoxes] = {kNoEntity, kNoEntity, kNoEntity};
    float attackDamage = 1.0f;
    bool attackIsStrong = false;
    float rotationSpeed = 720.0f;
    float lastLeapStick[2] = {0.0f, 0.0f};
    Vec3 referenceDir{0.0f, 0.0f, -1.0f};
    Vec3 attackDir{0.0f, 0.0f, -1.0f};
    int32_t requestedAttack = 0;
    bool blockRequested = false;
    bool leapRequested = false;
    uint8_t painKind = 0;
    bool attackWasBlocked = false;
    Vec3 leapDir;
    int32_t scriptedActivity = 0;
    float attackProb = 0.8f;
    float strongAttackProb = 0.25f;
    float blockProb = 0.15f;
    int32_t maxEnemyAttackers = 2;
    float physicsRadius = 1.0f;
    float halfHeight = 2.0f;
    Vec3 pushVector;
    Vec3 knockback;
    float approachOffset = 0.0f;
    float armor = 0.0f;
    float rage = 0.0f;
    uint8_t aiFlags = 0;
    EntityHandle enemy = kNoEntity;
    float enemyYawDiff = 0.0f;
    float enemyDistance = 0.0f;
    bool aiEnabled = true;

private:
    bool InState(int id) const;
    void PlayBattleActivity(int activity);
    void LoopActivity(int activity);
    bool ActivityEnded() const;
    bool ModelHas(int activity) const;
    ChessBattlePiece* Enemy() const;
    int CountAttackersOf(EntityHandle target) const;
    void StartMeleeSwing(int index);
    void StopMeleeSwing(int index);
    void UpdateMeleeSwings(float dt);
    bool m_listed = false;
};

// --- The shared battle state.

// The piece of player slot 0 or 1 (any other index: 0), null when empty.
ChessBattlePiece* GetControlledBattlePiece(int slot);
// Puts the piece in the slot (slot 1 the second player, any other the
// first): out of the other slot first; the flag notarget stays with the slot.
void SetControlledBattlePiece(ChessBattlePiece* piece, int slot);
bool IsControlledBattlePiece(const ChessBattlePiece* piece);
int BattlePieceCount();
ChessBattlePiece* BattlePieceAt(int index);
// Fills a script table with the listed pieces' handles at 1..n.
void GetBattlePieceHandles(ScriptDict& table);

// Fills the ChessBattlePiece class record (RegisterChessPieceClasses calls it).
void RegisterChessBattlePieceClass();

// The activity id of a name (the table's count for unknown names).
int BattleActivity(const char* name);

}  // namespace vk2::ai
