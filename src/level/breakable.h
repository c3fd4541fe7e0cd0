#pragma once
// A placeable object that can be damaged, set on fire and broken: by its
// health running out, the action "Break", the script method Break or a hard
// physics contact. Broken, it plays a break animation and stays, or turns
// into debris pieces, may drop one item and disappears.
#include <cstddef>

#include "entity/action_events.h"
#include "entity/animated_entity.h"

namespace vk2::ai {

class BreakableEntity : public AnimatedEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kBurnCue = 27;

    // Instances come from the class pool of 32 KB pages.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    BreakableEntity();
    ~BreakableEntity() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    bool Precache() override;
    void Think() override { BaseEntity::Think(); }
    void TakeDamage(const DamageInfo& info) override;
    void Killed(const DamageInfo& info) override;
    void OnContact(const void* contactEvent, int side) override;
    virtual void SpawnBrokenDefs();
    virtual void DropItems();

    void DoBreak();
    void StartBurning();
    void BurnThink();
    // AnimatedEntity's think as a think callback.
    void AnimateThink() { AnimatedEntity::Think(); }

    void ActionBreak(const ActionArgs& args);
    void ActionDisableDamage(const ActionArgs& args);
    void ActionEnableDamage(const ActionArgs& args);
    void ActionHideBreakable(const ActionArgs& args);
    void ActionShowBreakable(const ActionArgs& args);

    Vec3 m_damageDir;
    float m_damageDone = 0.0f;
    float m_burnLevel = 0.0f;
    float m_burnRate = 3.0f;
    float m_burnRateSelf = 3.0f;
    EntityHandle m_burnEffect = kNoEntity;
    float m_nextBurnDamageTime = 0.0f;
    bool m_burning = false;
    EntityHandle m_lastDamageSource = kNoEntity;
    bool m_disableHardImpulse = false;
    float m_hardDeltaVelocity = 11.111112f;
    int32_t m_idleActivity = 0;
    int32_t m_breakActivity = 0;
    ActionList m_breakEvent;
    bool m_breakOnVehicleContact = true;
    bool m_removalPending = false;
};

// Precaches the def's model, material, debris defs (each def once, also on
// a cycle) and drop items; false (ERROR) for a def that does not exist.
bool PrecacheBreakableDef(const char* defName);

// The pages of the breakable pool (when none is alive), and how many live.
void FreeBreakablePool();
size_t LiveBreakables();

void RegisterBreakableClass();

}  // namespace vk2::ai
