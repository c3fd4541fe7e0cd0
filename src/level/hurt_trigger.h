#pragma once
// A trigger box that hurts every damageable entity inside it twice a second
// (half its damage rate a hit) and fires "OnHurtPlayer" when the victim is
// the current player character. It thinks only while it holds victims.
#include <cstdint>

#include "level/triggers.h"

namespace vk2::ai {

class TriggerHurt : public TriggerBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static constexpr int kMaxVictims = 64;
    static constexpr float kHitInterval = 0.5f;

    struct Victim {
        EntityHandle entity = kNoEntity;
        float timer = 0.0f;
    };

    TriggerHurt();
    ~TriggerHurt() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void DrawDebug() override;
    void StartTouch(BaseEntity* other) override;
    void EndTouch(BaseEntity* other) override;
    void Deactivate() override;

    void AddToDamageList(BaseEntity* entity);
    void HurtEntity(BaseEntity* victim, float amount);

    int VictimCount() const { return m_count; }
    const Victim& VictimAt(int index) const { return m_victims[index]; }

    float m_maxDamage = 10.0f;
    float m_minDamage = 10.0f;
    int32_t m_damageType = 0;
    ActionList m_hurtPlayerEvent;

private:
    int FindVictim(EntityHandle handle) const;
    void RemoveVictimAt(int index);

    Victim m_victims[kMaxVictims];
    int m_count = 0;
};

}  // namespace vk2::ai
