#pragma once
// The zombies of the racing game: pedestrians that vehicles run over.
// BaseZombie idles, approaches its target and hits it in melee, runs to a
// scripted point or walks to an artifact; it dies in one of four styles by
// the damage type and the killer's speed (gibs, chopped pieces, ragdoll,
// burning ragdoll) and respawns at its spawn point once nobody looks.
// ArmedZombie fires a flame in bursts at its target; ExplosiveZombie arms a
// detonator and explodes. Counted globally; main thread only.
#include <cstdint>

#include "actors/base_character.h"
#include "entity/action_events.h"
#include "entity/state_thread.h"

namespace vk2::ai {

struct DamageInfo;

constexpr int kMaxZombies = 300;
constexpr int kMaxAlwaysThinkZombies = 20;
// Within this distance of the camera a dead zombie waits to respawn.
constexpr float kZombieNearCamera = 35.0f;

namespace ZombieState {
constexpr int kIdle = 1;
constexpr int kActivate = 15;
constexpr int kApproaching = 17;
constexpr int kMoveToArtifact = 18;
constexpr int kMeleeAttack = 23;
constexpr int kRangeAttack = 25;
constexpr int kScriptRunTo = 32;
}  // namespace ZombieState

// How a zombie dies.
enum class ZombieDeath { Gibs, Chopped, Ragdoll, BurningRagdoll };

class BaseZombie : public BaseCharacter {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static BaseZombie* Cast(BaseEntity* entity);

    BaseZombie();
    ~BaseZombie() override;

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;
    void Remove() override;
    bool PostSpawn() override;
    void Killed(const DamageInfo& info) override;
    // The model's hit boxes (a zombie has no other body); true also without.
    bool CreatePhysics() override;
    void OnContact(const void*, int) override {}
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override;

    virtual void Respawn();
    virtual void SetFiring(bool on) { (void)on; }
    virtual void PauseFire(bool on) { (void)on; }

    void SetActive(bool on);
    void SetAlwaysThink(bool on);
    void SetAttackTarget(BaseEntity* entity);
    void GoToPos(const Vec3& position);
    bool IsNearCamera();
    // The attacker's velocity for a push of the pieces; false without one.
    bool GetKillerPush(const DamageInfo& info, Vec3& out);
    void RandomizeAnimSpeed();
    // The death style of a damage record (draws from GameRand).
    ZombieDeath ChooseDeath(const DamageInfo& info);

    // Think functions.
    void LifeThink();
    void WaitRespawnThink();

    // States.
    int StateIdle(int& stage);
    int StateApproaching(int& stage);
    int StateMeleeAttack(int& stage);
    int StateScriptRunTo(int& stage);
    int StateMoveToArtifact(int& stage);

    // Actions.
    void ActionActivateZombie(const ActionArgs& args);
    void ActionDeactivateZombie(const ActionArgs& args);
    void ActionSetAttackTarget(const ActionArgs& args);
    void ActionDie(const ActionArgs& args);
    void ActionScriptRunTo(const ActionArgs& args);

    static int LiveCount();
    static int AlwaysThinkCount();

    ActionList m_diedEvent;
    ActionList m_onRespawnEvent;
    EntityStateThread m_stateThread{this};
    Vec3 spawnPosition;
    float lookRadius = 35.0f;
    float damage = 1.0f;
    bool alwaysThink = false;
    bool forMovie = false;
    EntityHandle target = kNoEntity;
    EntityHandle scriptTarget = kNoEntity;
    float idleDelay = 0.3f;
    Vec3 goalPosition;
    float approachDist = 20.0f;
    EntityHandle artifact = kNoEntity;
    bool collided = false;
    // The style of the last death (tests and the debug view).
    ZombieDeath lastDeath = ZombieDeath::Gibs;

protected:
    const ScriptDict* DefTable() const;
    // The signed yaw, degrees in [-180, 180], from the facing to the point.
    float YawErrorTo(const Vec3& point);
    void Turn(float yawError);
    // WALK or RUN with equal chance.
    void WalkOrRun();
    void PlayLooped(int activity);
    void DieAsGibs(const DamageInfo& info, bool hasPush, const Vec3& push);
    void DieChopped(const DamageInfo& info, bool hasPush, const Vec3& push);
    void DieAsRagdoll(const DamageInfo& info, bool burning);
    void AddVehicleBlood(const DamageInfo& info, float radius, float depth);
    void ProjectBlood(float size);
};

class ArmedZombie : public BaseZombie {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    ArmedZombie();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void SetFiring(bool on) override;
    void PauseFire(bool on) override;

    void UpdateFire();
    int StateIdleArmed(int& stage);
    int StateRangeAttack(int& stage);

    bool firing = false;
    EntityHandle fireEffect = kNoEntity;
    float fireTimer = 1.0f;
};

class ExplosiveZombie : public BaseZombie {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    ExplosiveZombie();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Killed(const DamageInfo& info) override;
    void Respawn() override;

    void ActivateDetonator();
    void Explode();
    void DetonatorThink();
    int StateIdleExplosive(int& stage);
    int StateActivateDetonator(int& stage);

    bool armed = false;
    float detonationTime = 0.0f;
    EntityHandle detonationEffect = kNoEntity;
};

// Fills the three zombie records (from RegisterVehicleClasses).
void RegisterZombieClasses();

}  // namespace vk2::ai
