#pragma once
// The entity side of what the cameras, the player view and the cinematics
// see of the world: entities by handle and name, their placement and bones,
// the local player, effect entities, traces, game materials, the current
// environment settings and action events. Every call answers from the live
// managers (the entity container, the game logic, the game materials), so
// it is safe before they exist and after they are gone. The game logic
// installs it when it starts and restores the empty world at shutdown.
// Main thread only.
#include <string>

#include "app/cameras/view_world.h"

namespace vk2::ai {

class BaseEntity;
class EffectEntity;

class EntityViewWorld : public ViewWorld {
public:
    bool IsValid(EntityId id) const override;
    EntityId FindByName(const char* name) const override;
    const char* GetName(EntityId id) const override;
    Vec3 GetPos(EntityId id) const override;
    Quat GetRot(EntityId id) const override;
    Vec3 GetVelocity(EntityId id) const override;
    int GetBoneCount(EntityId id) const override;
    int GetBoneIndex(EntityId id, const char* joint) const override;
    Matrix44 GetBoneTransform(EntityId id, int bone) const override;
    const char* GetAimObject(EntityId id) const override;
    EntityId GetLocalPlayer() const override;
    void SetTransform(EntityId id, const Matrix44& m) override;
    void MoveTransform(EntityId id, const Matrix44& m) override;
    void UpdateRenderSlot(EntityId id) override;
    void SetFlags(EntityId id, uint32_t flags) override;
    void Remove(EntityId id) override;

    EntityId CreateEffectEntity() override;
    void SetEffectByName(EntityId id, const char* name) override;
    void StartPlaying(EntityId id, bool killAfterPlay) override;
    void StopPlaying(EntityId id) override;
    const char* GetEffectName(EntityId id) const override;
    void ClearEffectParticles(EntityId id) override;

    bool TraceLine(EntityId ignore, const Vec3& from, const Vec3& to, int group, uint32_t mask,
                   int* material) const override;
    const char* GetGameMaterialString(int material, const char* key) const override;
    bool GetEnvironmentEffects(EnvironmentEffects* out) const override;
    bool IsEditor() const override { return m_editor; }
    void DispatchAction(EntityId target, const char* targetName, const char* action,
                        const char* parameter) override;

    // Whether the program runs as a level editor (off for the game).
    void SetEditor(bool on) { m_editor = on; }

private:
    static BaseEntity* Find(EntityId id);
    static EffectEntity* FindEffect(EntityId id);

    bool m_editor = false;
    mutable std::string m_aimObject;  // the text GetAimObject last gave
};

// The one instance that the game logic installs.
EntityViewWorld& GetEntityViewWorld();

}  // namespace vk2::ai
