#pragma once
// The root of every object placed in a level or created by the game: its
// fields with their initial values, its class record and descriptor, and
// its operations in their fixed order. The bodies live in base_entity.cpp
// (spawning, removal, properties, actions, damage, relationships),
// entity_transform.cpp (placement, bones, children), entity_render.cpp
// (model, scene item, sounds, contact links), entity_level_io.cpp (the
// level-file form) and entity_script.cpp (the script methods).
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "core/registry/class_registry.h"
#include "core/text/fixed_string.h"
#include "core/xml/xml_document.h"
#include "entity/class_desc.h"
#include "entity/entity_list.h"

namespace vk2 {
class ScriptDict;
class PhysicsObject;
struct SoundEmitter;
}  // namespace vk2

namespace vk2::rend {
class RenderModel;
struct ModelPhysics;
}

namespace vk2::net {
class BitStream;
class BitStreamDelta;
}

namespace vk2::ai {

struct EntityDef;
struct DamageInfo;
class EffectEntity;
struct EntityRenderInstance;
using net::BitStream;
using net::BitStreamDelta;

// 256 bits, bit i for bone i.
struct BoneMask {
    uint32_t words[8] = {};
    bool Has(uint32_t bone) const { return bone < 256 && ((words[bone >> 5] >> (bone & 31)) & 1u); }
    void Set(uint32_t bone) {
        if (bone < 256) words[bone >> 5] |= 1u << (bone & 31);
    }
    void Clear(uint32_t bone) {
        if (bone < 256) words[bone >> 5] &= ~(1u << (bone & 31));
    }
    bool Any() const {
        for (uint32_t w : words)
            if (w) return true;
        return false;
    }
    static BoneMask All() {
        BoneMask m;
        for (uint32_t& w : m.words) w = 0xFFFFFFFFu;
        return m;
    }
};

// The state an entity sends and receives over the network.
struct EntityNetState {
    Vec3 position;
    Quat rotation;
    Vec3 linearVelocity;
    Vec3 angularVelocity;
};

// A box movers avoid, in its entity's frame.
struct ObstacleBox {
    Vec3 min;
    Vec3 max;
    int32_t id = 0;
};

// One node of an entity's contact-link list.
struct ContactLink {
    ContactLink* next;
    ContactLink* prev;
    EntityHandle entity;
};

namespace EntityFlags {
constexpr uint16_t kDead = 1u << 0;
constexpr uint16_t kNoTarget = 1u << 1;  // enemies do not pick it (notarget)
constexpr uint16_t kDamageable = 1u << 2;
constexpr uint16_t kRemoved = 1u << 3;
constexpr uint16_t kSpawnedByParent = 1u << 4;  // made by its parent's def; not written to levels
constexpr uint16_t kHidden = 1u << 5;
constexpr uint16_t kNothingToRender = 1u << 6;
constexpr uint16_t kUsable = 1u << 7;  // the player's use-target search may pick it
constexpr uint16_t kUpdating = 1u << 8;
constexpr uint16_t kAlwaysVisible = 1u << 9;
constexpr uint16_t kCastShadows = 1u << 10;
constexpr uint16_t kNoPhysics = 1u << 11;
constexpr uint16_t kBlocksSight = 1u << 12;
constexpr uint16_t kNetworked = 1u << 13;
constexpr uint16_t kInitial = kCastShadows | kBlocksSight | kNetworked;  // 0x3400
}  // namespace EntityFlags

constexpr uint32_t kEntityNameLength = 59;
using EntityName = FixedString<kEntityNameLength>;

class BaseEntity : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    using ThinkFn = void (BaseEntity::*)();
    using DescriptionText = FixedString<187>;

    BaseEntity();
    ~BaseEntity() override;

    // --- Operations in their fixed order (derived classes append after the
    // last one).
    virtual const ClassDesc* GetClassDesc() const;
    virtual void Spawn(const ScriptDict& defTable);
    virtual bool Precache();
    virtual const char* GetName() const;
    virtual void Think();
    virtual void Remove();
    virtual void OnBreak(BaseEntity* entity);
    virtual bool Save(xml::Node node);
    virtual bool Load(xml::Node node);
    virtual bool PostSpawn();
    virtual void SaveRuntime(SaveGame& save);
    virtual void LoadRuntime(SaveGame& save);
    virtual void BindToSavedParent();
    virtual void SetModel(rend::RenderModel* model, int skin);
    virtual void PrepareRender();
    virtual void DrawDebug();
    virtual void DrawDebugInfo(bool selected, uint32_t word0, uint32_t word1, float alpha);
    virtual void AddChild(BaseEntity* child);
    virtual void RemoveChild(BaseEntity* child);
    virtual bool SetProperty(const char* key, const char* text);
    virtual bool GetProperty(const char* key, Variant& value);
    virtual bool AcceptEvent(const char* action, BaseEntity* activator, BaseEntity* caller,
                             const Variant& parameter);
    virtual void SetTransform(const Matrix44& m);
    virtual void MoveTransform(const Matrix44& m);
    virtual Vec3 GetCenter();
    virtual bool Use(BaseEntity* user, BaseEntity* caller, int how);
    virtual int GetUseableType();
    virtual uint32_t GetMinimapColor(uint32_t viewer);
    virtual bool IsAlwaysVisibleOnMinimap(uint32_t viewer);
    virtual int GetMinimapPriority(uint32_t viewer);
    virtual void TakeDamage(const DamageInfo& info);
    virtual void Killed(const DamageInfo& info);
    virtual void OnPain(const DamageInfo& info);
    virtual void OnHitOther(BaseEntity* victim, const DamageInfo& info, float& amount);
    virtual int OnEntityKilled(BaseEntity* victim, const DamageInfo& info);
    // An impact decal of the named description at the point; the normal
    // faces out of the hit surface. The base marks the render model there
    // (MarkEntity, of the size's radius) and projects the decal onto the
    // surface where the entity stands (ProjectEntityDecal).
    virtual void AddDecal(const char* name, const Vec3& point, const Vec3& normal, const Vec3& tangent, float size,
                          int bone);
    virtual bool CreatePhysics();
    virtual void DestroyPhysics();
    virtual int GetPhysicsObjects(PhysicsObject** objects, int capacity);
    virtual PhysicsObject* GetBodyForBone(int bone);
    virtual void UpdateFromPhysics();
    virtual void TeleportPhysics();
    virtual void MovePhysicsKinematic();
    virtual void UpdateKinematicPhysics(const BoneMask& bones);
    virtual void SavePhysicsState(SaveGame& save);
    virtual void LoadPhysicsState(SaveGame& save);
    virtual void StartTouch(BaseEntity* other);
    virtual void EndTouch(BaseEntity* other);
    virtual void OnContact(const void* contactEvent, int side);
    // The network state through the delta coder: position and rotation,
    // and the body's velocities unless the no-physics flag is set. A blend
    // of 1 applies a read state at once, 0 only consumes it.
    virtual void WriteNetState(BitStreamDelta& delta);
    virtual void ReadNetState(BitStreamDelta& delta, float blend);
    virtual void Reserved52(int a, int b);
    virtual bool PropertyToString(xml::Node node);
    virtual bool LoadActionList(xml::Node node);
    virtual void SaveProperties(SaveGame& save);
    virtual void LoadProperties(SaveGame& save);
    virtual void UpdateRenderSlot();
    // The bone a physics object of this entity drives: 0 here (the entity
    // itself); -1 from a class with bodies of its own for a foreign object.
    virtual int GetBoneForBody(PhysicsObject* object) {
        (void)object;
        return 0;
    }

    // --- Thinking and bookkeeping.
    // Stores the callback; the entity thinks exactly while it is set.
    void SetThink(ThinkFn callback);
    template <typename T>
    void SetThink(void (T::*callback)()) {
        SetThink(static_cast<ThinkFn>(callback));
    }
    ThinkFn GetThink() const { return m_pfnThink; }
    // Sets or clears the updating flag and joins or leaves the container's
    // updating list.
    void SetUpdating(bool on);
    BaseEntity* GetParent() const;
    // The def's name; null without a def.
    const char* GetEntityDefName() const;
    // "Type: '%s', id: %d" [", netId = %d"] [", def = '%s'"] [", name = '%s'"].
    const char* GetDescription(DescriptionText& out) const;

    // --- Relationships (the table holds how one group regards another).
    // Stores the group in the entity and its descendants; false (ERROR)
    // above 31.
    bool ApplyRelationshipGroup(uint32_t group);
    static bool IsRelated(const BaseEntity* a, const BaseEntity* b);
    static bool IsEnemy(const BaseEntity* a, const BaseEntity* b);
    static bool IsFriend(const BaseEntity* a, const BaseEntity* b);
    static bool PrecacheDef(const char* defName);
    static bool PrecacheEntityDef(const EntityDef* def);

    // --- Placement: row 3 is the position, -row 2 the facing direction.
    const Matrix44& GetWorldTransform();
    Vec3 GetPos();
    Quat GetRot();
    Vec3 GetDirection();
    Vec3 GetUpVector();
    void SetPosition(const Vec3& position);
    void SetRotation(const Quat& rotation);
    void SetPositionRotation(const Quat& rotation, const Vec3& position);
    void SetPositionDirection(const Vec3& direction, const Vec3& position);
    void MovePosition(const Vec3& position);

    // --- Bones: bone 0 is the entity itself; -1 reads the identity; an index
    // at or above the bone count stands for bone 0.
    Matrix44 GetBoneTransform(int bone);
    Matrix44 GetBoneLocalTransform(int bone);
    void SetBoneTransform(int bone, const Matrix44& m);
    void SetBoneLocalTransform(int bone, const Matrix44& m);
    void UpdateBoneTransforms();
    void SetBoneTransformAndChildren(const Matrix44& m, int bone);
    void UpdateChildTransforms(const BoneMask& bones);
    int FindBone(const char* name) const;
    uint32_t GetBoneCount() const { return m_boneCount; }
    int GetBoneIndex() const { return m_boneIndex; }
    const Matrix44* GetBoneWorldArray() const { return m_boneWorld; }

    // --- Bounds.
    void SetLocalBounds(const Vec3& min, const Vec3& max);
    void GetLocalBounds(Vec3& min, Vec3& max) const {
        min = m_localMin;
        max = m_localMax;
    }
    void GetWorldBounds(Vec3& min, Vec3& max);
    // The world box of a local box under a transform (its eight corners).
    static void TransformBounds(const Matrix44& m, const Vec3& min, const Vec3& max, Vec3& outMin, Vec3& outMax);
    Vec3 GetBoundsCenter();
    static Vec3 ClosestPointOnOrientedBox(const Matrix44& m, const Vec3& point, const Vec3& boxMin,
                                          const Vec3& boxMax);

    // --- Children.
    static void BindToBone(int bone, BaseEntity* child, BaseEntity* parent);
    static void BindToBoneByName(BaseEntity* child, BaseEntity* parent, const char* boneName);
    static void SpawnChildren(BaseEntity* entity, const ScriptDict& children);
    // "parent" or "parent:bone"; null without a live parent.
    const char* GetBindString() const;
    static bool ParseBindString(const char* text, BaseEntity*& entity, int& bone);
    BaseEntity* GetFirstChild() const;
    BaseEntity* GetNextSibling() const;
    uint32_t GetChildCount() const { return m_childCount; }
    // True when this entity is other or one of other's ancestors.
    bool IsAncestorOf(const BaseEntity* other) const;

    // --- Motion.
    Vec3 GetVelocity();
    void SetVelocity(const Vec3& v);
    void SetAngularVelocity(const Vec3& v);
    // Blends the received state in (0 or less: nothing; 1 or more: the
    // received values); ReadNetState ends here once the stream is read.
    void ApplyNetState(const EntityNetState& state, bool withVelocities, float blend);
    EntityNetState GetNetState();

    // --- Model, skins and the render slot.
    rend::RenderModel* GetModel() const;
    // The collision model the render model carries, or null.
    const rend::ModelPhysics* GetCollisionModel() const;
    // An unnamed entity of the def "EffectEntity"; null (and the entity
    // removed) when its class is not the effect entity's or one derived.
    static EffectEntity* CreateEffectEntity();
    // An effect entity playing the effect the def of entity names under key
    // (removed after playing when asked); null when the def names none.
    static EffectEntity* CreateDefEffect(BaseEntity* entity, const char* key, bool killAfterPlay);
    // Plays once, free-standing, the effect the def of entity names under
    // key: at the unrotated position (distance 100), or at the matrix with
    // the value as its distance. Nothing when the def names none.
    static void PlayDefEffectAt(const Vec3& position, BaseEntity* entity, const char* key);
    static void PlayDefEffectAtMatrix(BaseEntity* entity, const char* key, const Matrix44& m, float value);
    void SetModelByName(const char* skinName, const char* modelName);
    void SetSkinIndex(int index);
    void SetSkinByName(const char* name);
    void SetRandomSkin();
    int FindSkin(const char* name) const;
    int GetSkinIndex() const;
    const char* GetSkinName() const;
    EntityRenderInstance* GetRenderInstance() const { return m_renderInstance; }
    uint16_t GetSceneItem() const { return m_sceneItem; }
    void SetDrawingDisabled(bool on);
    void SetHiddenFlag(bool on);
    void SetCastShadows(bool on);
    void SetAlwaysVisible(bool on);
    void ApplyTransparency(float value);
    void SetMaxViewDist(float distance);
    float GetMaxViewDist() const { return m_maxViewDist; }
    bool IsRenderedThisFrame(uint32_t viewMask) const;
    void ForceUpdateRenderMatrices();

    // --- Sounds: the entity's emitter is made on first use (the shared
    // silent one while sound is off).
    // Plays the event at the entity; a non-zero id first stops the cues of
    // that id. The cue handle, or -1.
    static int32_t PlaySound(BaseEntity* entity, int32_t id, const char* eventName, int32_t flags);
    // PlaySound with the event name the def table gives under key.
    static int32_t PlayDefSound(const char* key, BaseEntity* entity, int32_t id, int32_t flags);
    bool IsSoundPlaying(int32_t id) const;
    void SetSoundVolume(int32_t id, float volume);
    // The emitter goes to the image of the entity nearest to the listener.
    void UpdateSoundPosition();
    void StopAllSounds();
    SoundEmitter* GetSoundEmitter() const { return m_soundEmitter; }

    // --- Contact links (both sides hold one).
    static void LinkContacts(BaseEntity* a, BaseEntity* b);
    void AddContactLink(BaseEntity* other);
    void RemoveContactLink(BaseEntity* other);
    bool HasContactLink(const BaseEntity* other) const;

    // --- Obstacles: a box {min, max, id} in the entity's frame that movers
    // avoid. False while no obstacle registry takes the entity.
    bool AddObstacleBox(const Vec3& min, const Vec3& max, int id);
    // The entity's obstacle boxes (in its frame, under GetWorldTransform)
    // into out, at most capacity; their count, 0 while no registry holds it.
    int GetObstacleBoxes(ObstacleBox* out, int capacity) const;

    // --- Health.
    float GetHealth() const { return m_health; }
    float GetMaxHealth() const { return m_maxHealth; }
    // The maximum is raised to the value when lower.
    void SetHealth(float health);
    PhysicsObject* GetPhysicsObject() const { return m_physicsObject; }
    // The game time of the entity's last collision sound (a vehicle's hit
    // stamps both sides).
    float GetLastCollisionSound() const { return m_lastCollisionSound; }
    void SetLastCollisionSound(float time) { m_lastCollisionSound = time; }
    int32_t GetPhysicsDesc() const { return m_physicsDesc; }
    uint32_t GetPhysicsFlags() const { return m_physicsFlags; }
    const char* GetBindStringPending() const { return m_bindString.CStr(); }
    void SetGameplaysMask(uint32_t mask) { m_gameplaysMask = mask; }

    // --- Actions.
    void ActionRemove(const ActionArgs& args);
    void ActionEnableDrawing(const ActionArgs& args);
    void ActionDisableDrawing(const ActionArgs& args);
    void ActionSetKinematic(const ActionArgs& args);
    void ActionSetDynamic(const ActionArgs& args);
    void ActionEnableCollision(const ActionArgs& args);
    void ActionDisableCollision(const ActionArgs& args);
    void ActionPutToSleep(const ActionArgs& args);
    void ActionWakeUp(const ActionArgs& args);
    void ActionSetRenderPin0(const ActionArgs& args);
    void ActionClearTargetEvents(const ActionArgs& args);

    static const ClassDesc& StaticClassDesc();

    // --- Fields.
    uint16_t GetFlags() const { return m_flags; }
    bool HasFlag(uint16_t flag) const { return (m_flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) {
        m_flags = static_cast<uint16_t>(on ? (m_flags | flag) : (m_flags & ~flag));
    }
    bool IsRemoved() const { return HasFlag(EntityFlags::kRemoved); }
    EntityHandle GetHandle() const { return m_handle; }
    EntityHandle GetUpdateSlot() const { return m_updateSlot; }
    EntityHandle GetNetId() const { return m_netId; }
    EntityHandle GetParentHandle() const { return m_parent; }
    const EntityDef* GetDef() const { return m_def; }
    float GetThinkDelay() const { return m_thinkDelay; }
    void SetThinkDelay(float seconds) { m_thinkDelay = seconds; }
    const EntityName& GetNameText() const { return m_name; }
    uint32_t GetColor() const { return m_color; }
    int32_t GetThinkStamp() const { return m_thinkStamp; }
    uint32_t GetRelationshipGroup() const { return m_relationshipGroup; }
    uint32_t GetGameplaysMask() const { return m_gameplaysMask; }

protected:
    friend class EntityContainer;

    static constexpr uint32_t kCollisionsOffFlag = 0x4;  // in m_physicsFlags
    // False (ERROR) when binding to target would close a cycle.
    bool CanBindTo(const BaseEntity* target) const;
    void UpdateSceneItemBox();
    // Local matrices of the bones in mask that are local-dirty, from their
    // world matrices.
    void RecomputeLocals(const BoneMask& mask);
    void SetupSkeleton(rend::RenderModel* model);
    void ReleaseBoneBlock();
    uint32_t ValidBone(int bone) const { return bone >= 0 && uint32_t(bone) < m_boneCount ? uint32_t(bone) : 0; }
    void ClearContactLinks();
    // Contact nodes, scene item, instance and bone block, at destruction.
    void ReleaseRenderParts();

    uint16_t m_flags = EntityFlags::kInitial;
    EntityHandle m_handle = kNoEntity;
    EntityHandle m_updateSlot = kNoEntity;
    EntityHandle m_netId = kNoEntity;
    EntityHandle m_parent = kNoEntity;
    EntityHandle m_firstChild = kNoEntity;
    EntityHandle m_lastChild = kNoEntity;
    EntityHandle m_nextSibling = kNoEntity;
    EntityHandle m_prevSibling = kNoEntity;
    int32_t m_boneIndex = -1;
    uint32_t m_childCount = 0;
    const EntityDef* m_def = nullptr;
    float m_thinkDelay = 0.0f;
    EntityName m_name;
    uint32_t m_color = 0xFFFFFFFFu;
    EntityRenderInstance* m_renderInstance = nullptr;  // render-model instance
    uint16_t m_sceneItem = 0;
    float m_health = 0.0f;
    float m_maxHealth = 0.0f;
    PhysicsObject* m_physicsObject = nullptr;
    int32_t m_physicsDesc = 0;
    uint32_t m_physicsFlags = 0;
    uint32_t m_derivedWords[2] = {0, 0};
    void* m_touchLinks = nullptr;
    void* m_contactPartners = nullptr;
    ContactLink* m_contactLinks = nullptr;
    uint32_t m_relationshipGroup = 0;
    int32_t m_thinkStamp = 0;
    float m_lastCollisionSound = 0.0f;
    ThinkFn m_pfnThink = nullptr;
    Vec3 m_localMin{-1.0f, -1.0f, -1.0f};
    Vec3 m_localMax{1.0f, 1.0f, 1.0f};
    Matrix44* m_boneWorld = nullptr;
    Matrix44* m_boneLocal = nullptr;
    BoneMask m_worldDirty;
    BoneMask m_localDirty;
    uint32_t m_boneCount = 1;
    Matrix44 m_rootMatrix;
    uint8_t m_bonesChanged = 0;
    float m_maxViewDist = 0.0f;
    EntityName m_bindString;
    SoundEmitter* m_soundEmitter = nullptr;
    void* m_obstacle = nullptr;
    uint32_t m_gameplaysMask = 0xFFFFFFFFu;
};

}  // namespace vk2::ai
