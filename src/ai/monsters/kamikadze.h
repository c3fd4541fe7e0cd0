#pragma once
// The Kamikadze: a small monster that runs at its enemy, leaps at it and
// bursts when it dies. It may hang from a ceiling until told to drop; a
// melee blow that casts away kicks it off as a tumbling rigid body that
// bursts at its next contact or a few seconds later; a character that
// lands on it (and is not its friend) bursts it too.
#include "ai/base_monster.h"

namespace vk2::ai {

namespace KamikadzeState {
constexpr int kHang = 64;
constexpr int kFall = 77;
}  // namespace KamikadzeState

namespace KamikadzeActivity {
constexpr int kAttack = 14;
constexpr int kStandJump = 20;
constexpr int kFall = 22;
constexpr int kStandLanding = 24;
constexpr int kRunJump = 55;
constexpr int kRunFall = 56;
constexpr int kRunLanding = 58;
constexpr int kPain = 135;
constexpr int kThreat = 146;
constexpr int kHang = 176;
}  // namespace KamikadzeActivity

class Kamikadze : public BaseMonster {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    Kamikadze();

    // --- Overridden operations.
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    bool PostSpawn() override;
    void TakeDamage(const DamageInfo& info) override;
    int GetCharacterType() override { return 4; }
    // Kicked: the plain entity's rigid body; else the monster's.
    bool CreatePhysics() override;
    void DestroyPhysics() override;
    int GetPhysicsObjects(PhysicsObject** objects, int capacity) override;
    int GetBoneForBody(PhysicsObject* object) override;
    void UpdateFromPhysics() override;
    void TeleportPhysics() override;
    void MovePhysicsKinematic() override;
    void UpdateKinematicPhysics(const BoneMask& bones) override;
    // Kicked: one byte, 1 with the rigid body; else the monster's image.
    void SavePhysicsState(SaveGame& save) override;
    void LoadPhysicsState(SaveGame& save) override;
    void OnContact(const void* contactEvent, int side) override;
    void OnSteppedOn(BaseEntity* entity) override;
    // Running or leaping into a character that is not its friend bursts it.
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override;
    void MoveByVelocity(const Vec3& velocity, float dt) override;
    void OnKilled(const DamageInfo& info) override;
    bool SetState(int stateId, bool force) override;
    int SelectIdleState() override;
    int SelectCombatState() override;

    // The burst: effect, sound, blood decal, the blast on the characters
    // around, then removal. fromDeath: Killed already ran the death
    // bookkeeping (OnDied), which runs here otherwise.
    void Burst(bool fromDeath);
    // The melee kick along the hit's direction.
    void Kick(const Vec3& direction);

    void ActionJumpDown(const ActionArgs& args);

    int StateAttack(int& stage);
    int StateApproaching(int& stage);
    int StateHang(int& stage);
    int StateFall(int& stage);
    int StateThreat(int& stage);

    // --- Members (the reflected ones keep their member names).
    bool m_hang = false;
    float m_damage = 5.0f;
    float m_blastDistance = 2.0f;
    Vec3 m_addDisplacement;
    Vec3 m_fallVel;
    bool m_kicked = false;
    float m_blowTimeout = 3.0f;
    float m_minBlowTimeout = 0.5f;
    ActionList m_onLandingEvent;

    // Run time: a kicked Kamikadze loaded without its body bursts at its
    // next think.
    bool m_burstPending = false;
};

}  // namespace vk2::ai
