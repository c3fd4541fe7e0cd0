#pragma once
// The base of every AI monster: a character with a state machine, a think
// loop that sleeps far from the camera, perception and the choice of an
// enemy, move orders, turning and ground probing, squad membership with
// attack slots, and damage, death and the corpse. The class, descriptor,
// save image and debug drawing are in base_monster.cpp; the think loop in
// monster_think.cpp; movement and scripted orders in monster_movement.cpp;
// squads in monster_squads.cpp; damage and death in monster_damage.cpp;
// perception in monster_perception.cpp; the shared state handlers in
// monster_states.cpp.
#include <cstdint>
#include <vector>

#include "actors/base_character.h"
#include "actors/monster_link.h"
#include "ai/move_order.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "entity/action_events.h"
#include "entity/damage_info.h"
#include "entity/nav_path.h"
#include "entity/perception_memory.h"
#include "entity/state_thread.h"
#include "entity/stimulus_list.h"

namespace vk2::ai {

class SquadLink;
class TagPoint;

// The monster flag bytes (m_flagsA .. m_flagsD).
namespace MonsterFlagA {
constexpr uint8_t kDeactivated = 0x01;
constexpr uint8_t kDormant = 0x02;
constexpr uint8_t kLightFrame = 0x04;  // no perception tick in this frame
constexpr uint8_t kRendered = 0x08;
constexpr uint8_t kScripted = 0x10;  // only forced state changes
constexpr uint8_t kIgnoreEnemies = 0x20;
constexpr uint8_t kNoDamage = 0x40;  // set by a frame command
constexpr uint8_t kInFatality = 0x80;
}  // namespace MonsterFlagA
namespace MonsterFlagB {
constexpr uint8_t kMoveFailed = 0x01;
constexpr uint8_t kRoutePending = 0x02;
constexpr uint8_t kGoalReached = 0x04;
constexpr uint8_t kOnGround = 0x08;
constexpr uint8_t kTookDamage = 0x10;
constexpr uint8_t kMeleeHit = 0x20;
constexpr uint8_t kRangedHit = 0x40;
constexpr uint8_t kNewEnemy = 0x80;
// Cleared at the end of every Update.
constexpr uint8_t kOneUpdate = 0xf0;
}  // namespace MonsterFlagB
namespace MonsterFlagC {
constexpr uint8_t kEnemyInFatality = 0x01;
constexpr uint8_t kEnemyVisible = 0x02;
constexpr uint8_t kEnemySeen = 0x04;
constexpr uint8_t kEnemyInSector = 0x08;
constexpr uint8_t kInAttackReach = 0x10;
constexpr uint8_t kCanRangeAttack = 0x20;
constexpr uint8_t kSwarmIsolated = 0x40;
constexpr uint8_t kHeardNoise = 0x80;
// The sense bits refreshed with the enemy.
constexpr uint8_t kEnemySenses = 0x3f;
}  // namespace MonsterFlagC
namespace MonsterFlagD {
constexpr uint8_t kHeardDanger = 0x01;
constexpr uint8_t kHeardFootsteps = 0x02;
// The corpse dissolves at once with the "alien_dissolve" sound (set by a
// kind's fatality end).
constexpr uint8_t kAlienDissolve = 0x04;
}  // namespace MonsterFlagD

// m_memory bits.
namespace MonsterMemory {
constexpr int32_t kUseGraph = 0x10;     // navigation: plan over the graph next
constexpr int32_t kGraphRetry = 0x20;   // navigation: the graph failed, retrying
constexpr int32_t kSeenPlayer = 0x4000;
constexpr int32_t kEnemyIsOther = 0x8000;
constexpr int32_t kEnemyIsPlayer = 0x10000;
constexpr int32_t kEnemyVisible = 0x20000;
}  // namespace MonsterMemory

// The monster's state ids (shared with the player character's).
namespace MonsterState {
constexpr int kIdle = 1;
constexpr int kCombat = 16;
constexpr int kApproaching = 17;
constexpr int kInvestigateSound = 18;
constexpr int kFaceBestSound = 19;
constexpr int kFaceEnemy = 20;
constexpr int kSeek = 21;
constexpr int kFlee = 22;
constexpr int kMeleeAttack = 23;
constexpr int kPain = 26;
constexpr int kDissolve = 28;
constexpr int kRoam = 30;
constexpr int kEvade = 31;
constexpr int kScriptRunTo = 32;
constexpr int kThreat = 33;
constexpr int kCastedAway = 34;
constexpr int kSideways = 35;
constexpr int kCombatWait = 37;
constexpr int kScriptPatrol = 39;
constexpr int kTakeCoverFromDamage = 43;
constexpr int kTakeCoverFromBestSound = 44;
constexpr int kWaitInCover = 48;
constexpr int kPlayActivity = 57;
constexpr int kSwarmIsolateStart = 74;
constexpr int kConvulsion = 75;
}  // namespace MonsterState
constexpr int kMonsterStateCount = 25;

// Activities the monster plays by number.
namespace MonsterActivity {
constexpr int kWalk = 9;
constexpr int kRun = 10;
constexpr int kRotLeft = 12;
constexpr int kRotRight = 13;
constexpr int kRunScary = 61;
constexpr int kCastedAwayFront = 128;
constexpr int kRotBackLeft = 172;
constexpr int kRotBackRight = 173;
}  // namespace MonsterActivity

// Bus message of the action AddHealthBar (a: the monster's handle).
constexpr int32_t kMsgAddHealthBar = 50027;
// Frame-command kinds a monster handles.
constexpr int kFrameCommandEnableDamage = 23;
constexpr int kFrameCommandDisableDamage = 24;
constexpr int kFrameCommandGravityDisable = 33;
constexpr int kFrameCommandGravityEnable = 34;
// Seconds between perception ticks.
constexpr float kPerceptionInterval = 0.1f;
// Seconds after the last time near the camera before a monster sleeps.
constexpr float kDormantDelay = 5.0f;

class BaseMonster : public BaseCharacter, public MonsterLink {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    // The script methods of the class record (SetActive, IsStunned).
    static const ScriptMethod* ScriptMethods();

    BaseMonster();
    ~BaseMonster() override;

    // The entity as a monster, null for another class.
    static BaseMonster* Cast(BaseEntity* entity);

    // --- Overridden operations (base_monster.cpp unless noted).
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;  // monster_think.cpp
    void Remove() override;
    bool PostSpawn() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    // 3 while dead, else 8.
    int GetUseableType() override;
    void TakeDamage(const DamageInfo& info) override;  // monster_damage.cpp
    void Killed(const DamageInfo& info) override;      // monster_damage.cpp
    void OnPain(const DamageInfo& info) override;      // monster_damage.cpp
    // No body: false.
    bool CreatePhysics() override;
    void DestroyPhysics() override;
    int GetPhysicsObjects(PhysicsObject** objects, int capacity) override;
    // The bone of the hit box whose body it is, 0 when none.
    int GetBoneForBody(PhysicsObject* object) override;
    void TeleportPhysics() override;
    // One byte (1 with a ragdoll body set) and, when it is 0, a second (1
    // with a controller).
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;  // monster_think.cpp
    // After a load: saved members out of their range back to defaults.
    void RepairLoadedValues();

    // --- Operations added by this class, in table order.
    // The debug label (handle and name, state, health) and the first
    // applicable of the health bar, the squad lines and the route lines.
    virtual void DrawAIDebugInfo();
    // True keeps other monsters from choosing it as a target.
    virtual bool IsIgnoredAsTarget();
    virtual void OnSquadMemberDied();
    // Sets render pin bit 28 on the render instance (the level is unused).
    virtual void SetPinFlag(int level);
    bool CanDoFatality(BaseEntity* attacker) override;  // monster_damage.cpp
    int GetFatalityActivity() override;
    void OnFatalityStart(BaseEntity* player) override;
    void OnFatalityEnd(BaseEntity* player) override;
    float GetShotAccuracy(int shots) override;
    virtual bool IsStunned();
    virtual void UpdateCorpse();  // monster_damage.cpp
    // The AI update of a living monster: senses, states, navigation,
    // activity choice (monster_think.cpp).
    virtual void Update();
    virtual void PostThink();
    virtual void SpawnAdditionalEntities();
    virtual void OnInactiveChanged(bool inactive);
    // The animation's velocity in world space for the frame; the base
    // moves the character with it (MoveCharacter), which reports bumps and
    // step-ons.
    virtual void MoveByVelocity(const Vec3& velocity, float dt);
    // The animation's turn of the mover bone in the frame (its rotations'
    // yaw), given to the monster itself; the turn is used up.
    void TurnByMover();
    virtual void SelectActivity();
    virtual void OnEnemyChanged(BaseEntity* enemy);
    virtual void OnEnemyLost();
    virtual void PlayPain();
    // True ends TakeDamage before the damage is applied.
    virtual bool HandleDamage(const DamageInfo& info);
    virtual void OnHitImpulse(const DamageInfo& info);  // monster_damage.cpp
    virtual void Gib(const DamageInfo& info);           // monster_damage.cpp
    virtual void OnKilled(const DamageInfo& info);      // monster_damage.cpp
    // The def's "ragdoll" posed like the monster takes its place; false
    // when the def names none or it could not be made.
    bool FallAsRagdoll();                               // monster_damage.cpp
    virtual void OnDied(BaseEntity* killer);            // monster_damage.cpp
    virtual bool ShouldGib(const DamageInfo& info, bool corpse);
    virtual const char* GetGibMaterialName();
    // False when not forced during a scripted run; else the state is queued
    // alone (monster_think.cpp).
    virtual bool SetState(int stateId, bool force);
    // The state to go to from idle, and the combat hub's next state (kinds
    // add their own states; monster_states.cpp).
    virtual int SelectIdleState();
    virtual int SelectCombatState();
    virtual void UpdateSenses();       // monster_perception.cpp
    // Null: the default rule decides.
    virtual BaseEntity* ChooseEnemy(BaseEntity* best, BaseEntity* candidate);
    virtual void UpdateAttackFlags();  // monster_perception.cpp
    virtual int GetHearingMask();
    virtual int GetStimulusPriority(const Stimulus& stimulus);  // monster_perception.cpp
    virtual int GetDeathActivity(const DamageInfo& info);
    virtual int TranslateActivity(int activity);
    // The steering step toward the move order (monster_movement.cpp).
    virtual void NavigationStep();
    // Degrees per second.
    virtual float GetRotationSpeed();
    virtual bool ReactToDamage(const DamageInfo& info);

    // --- Think loop, dormancy and activation (monster_think.cpp).
    // Activation (true) or deactivation, also on a corpse.
    void SetActiveState(bool active);
    // near: close to the camera, rendered or scripted this frame.
    void UpdateDormancy(bool near);
    bool IsDormant() const { return (m_flagsA & MonsterFlagA::kDormant) != 0; }
    bool IsDeactivated() const { return (m_flagsA & MonsterFlagA::kDeactivated) != 0; }
    bool IsScripted() const { return (m_flagsA & MonsterFlagA::kScripted) != 0; }
    bool IsDead() const { return HasFlag(EntityFlags::kDead); }
    // The id of the first queued state, 0 when none.
    int GetCurrentStateId() override;

    // --- Movement, turning and scripted orders (monster_movement.cpp).
    // Copies the order into m_goal, fills its defaults and starts it (flags
    // bit 1: plan now; bit 0: plan at the next update).
    bool StartMoveOrder(const MoveOrder& order, int flags);
    // The route upkeep of the move order (the navigation's).
    void UpdateRoute();
    void RotateToYaw(float yaw);
    int GetRotateActivity(float angle);
    bool StartTurnToIdealYaw();
    float FindOpenYaw(float yaw);
    void AlignToGround();
    Vec3 GetNearestRememberedPosition();
    Vec3 GetMoveDirection();
    // The root motion's world velocity carried along the steered direction.
    Vec3 GetSteeredMoverVelocity();
    bool ScriptRunTo(const char* targetName, BaseEntity* activator, BaseEntity* caller, bool force);
    void ScriptMoveToPoint(const Vec3& point);
    void ScriptPatrol(const char* tagPointName);
    TagPoint* GetNextPatrolPoint();
    // The patrol's current tag point, null when none or gone.
    TagPoint* GetPatrolTarget() const;

    // --- Navigation (monster_navigation.cpp): the move order planned into
    // m_route over the world graph or by a straight walk, kept up while the
    // goal moves, shortened when a shortcut opens, and followed by steering.
    // Step 6 of StartMoveOrder: plan now (flags bit 1), leave it to the next
    // update (bit 0) or run the timed re-plan at once.
    bool StartPlanning(int flags);
    // The route from the monster to the goal; false for a kind 1 order
    // whose target is gone or when no graph route or straight walk exists.
    bool PlanRoute();
    // The timed re-plan of a pending route; false when it gives up.
    bool ReplanRoute();
    void RefreshMovingGoal();
    void FollowRoute();
    void PassReachedWaypoints();
    // Shortcuts and the corner cut (only while ai_usePathSimplify is on).
    void SimplifyRoute(bool forced);
    // A wander route of the length over the graph, started as a kind 3
    // order to its end.
    bool StartWanderMove(float length, const Vec3& preferredDirection);
    Vec3 GetGoalPosition();
    // The enemy for kind 2, else the order's target; null when gone.
    BaseEntity* GetGoalEntity();
    void SteerTowards(const Vec3& direction);
    bool IsFacingNextWaypoint();
    // A clear ray (or one hitting the target) and a clear walk to the point.
    bool IsPointReachable(const Vec3& point, float tolerance, BaseEntity* target);

    // --- Squads and attack slots (monster_squads.cpp).
    SquadLink* GetSquad() const;
    BaseEntity* GetSquadEntity() const;
    bool OccupySquadSlot(int slot);
    bool OccupySquadSlotRange(int first, int last);
    void VacateSquadSlot();
    bool IsSquadSlotTaken(int slot);
    bool IsNearestSquadMember(const Vec3& point, bool defaultAnswer);
    int GetActiveSquadMemberCount();
    // Joins the squad named m_squadName (PostSpawn); false (logged) when it
    // names no squad or the squad refuses.
    bool JoinSquad();
    // Gives up the slot and leaves the squad (as a death or not).
    void LeaveSquad(bool death);

    // --- Damage, death and corpse (monster_damage.cpp).
    // One random decal of the "blood_splat" table along the direction.
    void ProjectBloodDecal(const ScriptDict& bloodTable, const Vec3& point, const Vec3& direction, float sizeFactor);
    // The hit decal of a damage (the gates of low violence, the mask, the
    // corpse count and the 0.7 s interval).
    void BloodDecalOnDamage(const DamageInfo& info);
    // The MonsterLink answers a harvester and the player's fatality ask.
    Vec3 GetFatalityDisplacement() override;
    int GetCorpseGenes() override;
    float GetCorpseCharge() override { return m_corpseCharge; }
    float GetAutoFatalityProb() override { return m_autoFatalityProb; }
    Vec3 GetCorpseChestPosition();
    bool GetCorpseChestPosition(Vec3& out) override;
    void SetCorpseUser(EntityHandle user) override;
    EntityHandle GetCorpseUser() override;
    // The corpse user as an entity, null when none or gone.
    BaseEntity* GetCorpseUserEntity();
    void OnHarvested(BaseEntity* harvester) override;
    void IsolateFromSwarm();
    // The isolation countdown of one think; true when it ended the monster.
    bool UpdateSwarmIsolation(float dt);
    void UpdateIsolateHighlight(float dt);
    void UpdateGlowFadeout(float dt);

    // --- Perception and enemy choice (monster_perception.cpp).
    BaseEntity* GetEnemy() const;
    void SetCurrentEnemy(BaseEntity* enemy);
    bool CanTarget(BaseEntity* target);
    bool HasLineOfSight(BaseEntity* target);
    bool HasLineOfSightTo(const Vec3& point);
    void RememberTarget(BaseEntity* target, const Vec3& position, BaseEntity* source, bool delayed, bool tellSquad);
    float GetYawTo(const Vec3& point);
    void UpdateSight();
    void UpdateHearing();
    void SelectEnemy();
    void MeasureEnemy();
    BaseEntity* ChooseBestTarget();
    bool IsAudible(const Stimulus& stimulus);
    // The sight test of one target with both distances scaled.
    bool TestSight(BaseEntity* target, float distanceScale);

    // --- Actions (base_monster.cpp; SetEnemy and ScriptAttack in
    // monster_perception.cpp, IsolateFromSwarm in monster_damage.cpp).
    void ActionActivateMonster(const ActionArgs& args);
    void ActionDeactivateMonster(const ActionArgs& args);
    void ActionScriptRunTo(const ActionArgs& args);
    void ActionForceScriptRunTo(const ActionArgs& args);
    void ActionScriptRunScaryTo(const ActionArgs& args);
    void ActionThreat(const ActionArgs& args);
    void ActionScriptRotateTo(const ActionArgs& args);
    void ActionSetEnemy(const ActionArgs& args);
    void ActionDisableAmbush(const ActionArgs& args);
    void ActionSetActivity(const ActionArgs& args);
    void ActionSetActivityLooped(const ActionArgs& args);
    void ActionIgnoreEnemies(const ActionArgs& args);
    void ActionNonIgnoreEnemies(const ActionArgs& args);
    void ActionScriptAttack(const ActionArgs& args);
    void ActionScriptPatrol(const ActionArgs& args);
    void ActionIsolateFromSwarm(const ActionArgs& args);
    void ActionAddHealthBar(const ActionArgs& args);
    void ActionSetDamageable(const ActionArgs& args);
    void ActionSetUndamageable(const ActionArgs& args);

    // --- The shared state handlers (monster_states.cpp); kinds replace a
    // state by registering their own entry with its id.
    int StateIdle(int& stage);
    int StateCombat(int& stage);
    int StateApproaching(int& stage);
    int StateInvestigate(int& stage);
    int StateRotateToBestSound(int& stage);
    int StateRotateToEnemy(int& stage);
    int StateSeek(int& stage);
    int StateFlee(int& stage);
    int StateAttack(int& stage);
    int StatePain(int& stage);
    int StateDissolve(int& stage);
    int StateRoam(int& stage);
    int StateEvade(int& stage);
    int StateScriptRunTo(int& stage);
    int StateThreat(int& stage);
    int StateCastedAway(int& stage);
    int StateCombatWait(int& stage);
    int StateScriptPatrol(int& stage);
    int StateCoverFromDamage(int& stage);
    int StateCoverFromBestSound(int& stage);
    int StateWaitInCover(int& stage);
    int StatePlayActivity(int& stage);
    int StateSwarmIsolateStart(int& stage);
    int StateConvulsion(int& stage);

    // --- Members, in the order of the class (the reflected ones keep their
    // member names).
    uint8_t m_flagsA = 0;
    uint8_t m_flagsB = 0;
    uint8_t m_flagsC = 0;
    uint8_t m_flagsD = 0;
    int32_t m_memory = 0;
    EntityStateThread m_stateThread;
    float m_stateTimer = 0.0f;  // a game-time stamp
    bool m_startInactive = false;
    bool m_ignoreDormant = false;
    bool m_notNeedDissolve = false;
    bool m_ambush = false;
    int32_t m_deadBloodSplats = 0;
    float m_lastDamageTime = 0.0f;
    Vec3 m_lastDamageDir;
    Vec3 m_castedAwayDir;
    DamageInfo m_lastDamage;
    float m_nextPainTime = 0.0f;
    float m_autoFatalityProb = 0.0f;
    float m_distToAttack = 15.0f;
    float m_distToFlee = 10.0f;
    float m_distToAware = 30.0f;
    float m_distToFeel = 6.0f;
    float m_minDotProductToFace = 0.70710677f;
    float m_yawToFace = 45.0f;
    ActionList m_diedEvent;
    ActionList m_onLoad;
    ActionList m_goalReachedEvent;
    ActionList m_attackedEvent;
    ActionList m_harvestedEvent;
    ActionList m_lostPlayerEvent;
    ActionList m_lostEnemyEvent;
    ActionList m_firstTimeSeePlayerEvent;
    ActionList m_returnToIdleEvent;
    EntityHandle m_squad = kNoEntity;
    FixedString<59> m_squadName;
    int32_t m_squadSlot = -1;
    EntityHandle m_enemy = kNoEntity;
    EntityHandle m_scriptedEnemy = kNoEntity;
    float m_distToEnemy = 0.0f;
    float m_distToEnemy2d = 0.0f;
    float m_yawToEnemy = 0.0f;
    Vec3 m_enemyLastKnownPos;
    TargetMemory m_targetMemory;
    SoundMemory m_soundMemory;
    float m_timeLastLookPlayer = 0.0f;
    float m_timeLastLookNpc = 0.0f;
    bool m_skipChangeEnemy = false;
    // The patrol's tag point as a handle, so that a removed point reads as
    // none (saved as the handle).
    EntityHandle m_patrolTarget = kNoEntity;
    Vec3 m_savePosition;
    float m_idealYaw = 0.0f;
    float m_hearingSensitivity = 1.0f;
    Stimulus m_bestSound;
    bool m_bestSoundLocked = false;
    MoveOrder m_goal;
    NavPath m_route;
    FacingTargets m_facingTargets;
    FailedTargetMemory m_failedTargets;
    float m_timePathRebuildFail = 0.0f;
    float m_timePathRebuildNext = 0.0f;
    float m_nextSimplifyTime = 0.0f;
    float m_lastRouteUpdateTime = 0.0f;
    bool m_bDeathPose = false;
    int32_t m_corpseChestBone = -1;
    float m_corpseCharge = -1.0f;
    EntityHandle m_corpseUser = kNoEntity;
    float m_glowFadeoutTimer = -1.0f;
    bool m_glowFadeoutOnDeath = false;
    float m_swarmIsolateFullTime = 10.0f;
    float m_swarmIsolateTimer = -1.0f;
    float m_isolateHighlightTime = 0.0f;
    float m_dormantTimer = 0.0f;  // a game-time stamp
    float m_perceptionTimer = 0.0f;

    // --- Run-time members outside the descriptor and the save image.
    // The ragdoll's bodies while a ragdoll body set drives the corpse
    // (empty: none; the bodies belong to the set).
    std::vector<PhysicsObject*> m_ragdollBodies;
    // Killed inside a physics step, where no body can be made: the ragdoll
    // takes the corpse's place on its next think.
    bool m_ragdollPending = false;
    // Body tilt toward the ground (degrees) and the body's yaw offset from
    // the facing (set by this frame's steering, cleared each update).
    float m_tiltPitch = 0.0f;
    float m_tiltRoll = 0.0f;
    float m_bodyYawOffset = 0.0f;
    // Whether the monster is in the AI manager's list.
    bool m_listedInManager = false;
};

}  // namespace vk2::ai
