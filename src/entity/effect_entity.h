#pragma once
// The entity that plays one particle effect in the world. Level designers
// place it, defs name it, and other entities make one for sparks, smoke,
// blood and trails, then start it, stop it or let it remove itself once the
// effect has played out. The effect sits at the entity's transform or at a
// fixed local transform from it. It thinks only while it plays or still has
// particles.
#include <string>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "entity/base_entity.h"
#include "entity/particle_effect.h"

namespace vk2::ai {

class EffectEntity : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();

    EffectEntity();
    ~EffectEntity() override;

    // The entity as an effect entity, or null when it is not one.
    static EffectEntity* Cast(BaseEntity* entity);
    // An unnamed entity of the def "EffectEntity", or null.
    static EffectEntity* Create();

    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& defTable) override;
    void Think() override;
    bool Save(xml::Node node) override;
    bool Load(xml::Node node) override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void PrepareRender() override;
    void DrawDebug() override;
    bool SetProperty(const char* key, const char* text) override;
    bool GetProperty(const char* key, Variant& value) override;
    void SetTransform(const Matrix44& m) override;
    void MoveTransform(const Matrix44& m) override;
    void UpdateRenderSlot() override;

    // --- Playing.
    // The set of that name (the particle storage's default for an unknown
    // one); without a set the name is kept and nothing plays.
    void SetEffectByName(const char* name);
    void SetEffect(const EffectSet* set);
    void StartPlaying(bool killAfterPlay);
    void RestartPlaying(bool killAfterPlay);
    // The entity removes itself once its last particle is gone.
    void SetKillAfterPlay();
    void PausePlaying();
    // Emission stops; the particles live out their lives.
    void StopPlaying();
    // Stops and removes itself once its particles are gone.
    void StopAndKill();
    bool IsPlaying() const { return m_effect.playing; }
    // A negative or NaN rate holds the effect still (as a loaded one does).
    void SetRate(float rate) { m_effect.rate = rate >= 0.0f ? rate : 0.0f; }

    // --- Placement relative to the entity.
    void SetLocalTransform(const Matrix44& m);
    void SetLocalOffset(const Vec3& offset);
    bool HasLocalTransform() const { return m_hasLocalTransform; }
    const Matrix44& GetLocalTransform() const { return m_localTransform; }
    // The entity's world transform, times the local transform when set.
    Matrix44 GetEffectMatrix();
    Vec3 GetEffectPosition();
    void GetEffectBounds(Vec3& min, Vec3& max);

    // The effect's name: its set's, or the name given while no set was found.
    const char* GetEffectName() const;
    bool HasEffectSet() const { return m_effectSet; }
    bool GetStartupPlay() const { return m_startupPlay; }
    ParticleEffectInstance& Instance() { return m_effect; }
    const ParticleEffectInstance& Instance() const { return m_effect; }

    void ActionStart(const ActionArgs& args);
    void ActionStartKillAfterPlay(const ActionArgs& args);
    void ActionStop(const ActionArgs& args);
    void ActionStopImmediately(const ActionArgs& args);
    void ActionPause(const ActionArgs& args);
    void ActionToggle(const ActionArgs& args);

    // Reflected fields.
    bool m_startupPlay = true;  // "isPlayed"
    bool m_hasLocalTransform = false;
    bool m_effectSet = false;
    // How strongly a screen effect shows (read by the player view).
    float m_screenStrength = 0.0f;

private:
    void PutOnUpdatingList();
    void TellSceneBounds();

    ParticleEffectInstance m_effect;
    Matrix44 m_localTransform;
    std::string m_effectName;
};

}  // namespace vk2::ai
