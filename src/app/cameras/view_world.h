#pragma once
// What the cameras, the player view and the cinematics need of the entities
// and the game logic, which are built above this library: one small
// interface that the entity side fills in when it starts (SetViewWorld).
// The empty world answers "none" to everything: no entities, no local
// player, no hits, no environment settings.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"

namespace vk2 {

// An entity handle of the entity container; -1 is none.
using EntityId = int32_t;
constexpr EntityId kNoEntityId = -1;

// Entity flag: not saved with the level.
constexpr uint32_t kEntityFlagNotSaved = 0x10;

// The effect names of the current environment settings entity.
struct EnvironmentEffects {
    const char* areaEffect = "";
    const char* areaEffect2 = "";
    const char* areaEffectSpeed = "";
};

class ViewWorld {
public:
    virtual ~ViewWorld() = default;

    // --- entities --------------------------------------------------------------
    // The entity of a live handle exists.
    virtual bool IsValid(EntityId) const { return false; }
    virtual EntityId FindByName(const char*) const { return kNoEntityId; }
    virtual const char* GetName(EntityId) const { return ""; }
    virtual Vec3 GetPos(EntityId) const { return {}; }
    virtual Quat GetRot(EntityId) const { return Quat::Identity(); }
    virtual Vec3 GetVelocity(EntityId) const { return {}; }
    virtual int GetBoneCount(EntityId) const { return 0; }
    // The bone index of a joint name in the entity's render model, -1 when absent.
    virtual int GetBoneIndex(EntityId, const char*) const { return -1; }
    // The bone's world transform (its translation row is the bone's position).
    virtual Matrix44 GetBoneTransform(EntityId, int) const { return Matrix44{}; }
    // A camera entity's aim property ("entity" or "entity:joint").
    virtual const char* GetAimObject(EntityId) const { return ""; }
    virtual EntityId GetLocalPlayer() const { return kNoEntityId; }
    virtual void SetTransform(EntityId, const Matrix44&) {}
    virtual void MoveTransform(EntityId, const Matrix44&) {}
    virtual void UpdateRenderSlot(EntityId) {}
    virtual void SetFlags(EntityId, uint32_t) {}
    virtual void Remove(EntityId) {}

    // --- effect entities -------------------------------------------------------
    virtual EntityId CreateEffectEntity() { return kNoEntityId; }
    virtual void SetEffectByName(EntityId, const char*) {}
    virtual void StartPlaying(EntityId, bool /*killAfterPlay*/) {}
    virtual void StopPlaying(EntityId) {}
    // The effect the entity plays ("" for none).
    virtual const char* GetEffectName(EntityId) const { return ""; }
    // Restarts every particle system of the effect, then stops its emission.
    virtual void ClearEffectParticles(EntityId) {}

    // --- game logic --------------------------------------------------------------
    // A ray from start to end; on a hit, the game material index of the
    // surface (-1 when it has none).
    virtual bool TraceLine(EntityId /*ignore*/, const Vec3&, const Vec3&, int /*group*/, uint32_t /*mask*/,
                           int* /*material*/) const {
        return false;
    }
    // A string field of a game material's script table (null when absent).
    virtual const char* GetGameMaterialString(int, const char*) const { return nullptr; }
    // False without a current environment settings entity.
    virtual bool GetEnvironmentEffects(EnvironmentEffects*) const { return false; }
    virtual bool IsEditor() const { return false; }
    // An action event with no sender and no activator.
    virtual void DispatchAction(EntityId, const char* /*targetName*/, const char* /*action*/,
                                const char* /*parameter*/) {}
};

// The world the shell's cameras see; never null (the empty world by default).
ViewWorld& GetViewWorld();
// Null restores the empty world.
void SetViewWorld(ViewWorld* world);

}  // namespace vk2
