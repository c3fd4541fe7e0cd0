#pragma once
// The root of every object placed in a level or created by the game. This
// file lays down its fields with their initial values, its class record and
// descriptor, and the operations the entity container calls: naming,
// thinking, removal, properties by key and actions.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "core/registry/class_registry.h"
#include "core/text/fixed_string.h"
#include "core/xml/xml_document.h"
#include "entity/class_desc.h"
#include "entity/entity_list.h"

namespace vk2 {
class ScriptDict;
class PhysicsObject;
}  // namespace vk2

namespace vk2::ai {

struct EntityDef;

namespace EntityFlags {
constexpr uint16_t kDead = 1u << 0;
constexpr uint16_t kDamageable = 1u << 2;
constexpr uint16_t kRemoved = 1u << 3;
constexpr uint16_t kSpawnedByParent = 1u << 4;  // made by its parent's def; not written to levels
constexpr uint16_t kHidden = 1u << 5;
constexpr uint16_t kNothingToRender = 1u << 6;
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

    // --- Operations in their fixed order.
    virtual const ClassDesc* GetClassDesc() const;
    virtual void Spawn(const ScriptDict& defTable);
    virtual bool Precache();
    virtual const char* GetName() const;
    virtual void Think();
    virtual void Remove();
    virtual bool Save(xml::Node node);
    virtual bool Load(xml::Node node);
    virtual bool SetProperty(const char* key, const char* text);
    virtual bool GetProperty(const char* key, Variant& value);
    virtual bool AcceptEvent(const char* action, BaseEntity* activator, BaseEntity* caller,
                             const Variant& parameter);
    virtual bool CreatePhysics();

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
    void* m_renderInstance = nullptr;  // render-model instance
    uint16_t m_sceneItem = 0;
    float m_health = 0.0f;
    float m_maxHealth = 0.0f;
    PhysicsObject* m_physicsObject = nullptr;
    int32_t m_physicsDesc = 0;
    uint32_t m_physicsFlags = 0;
    uint32_t m_derivedWords[2] = {0, 0};
    void* m_touchLinks = nullptr;
    void* m_contactPartners = nullptr;
    void* m_contactLinks = nullptr;
    uint32_t m_relationshipGroup = 0;
    int32_t m_thinkStamp = 0;
    float m_lastCollisionSound = 0.0f;
    ThinkFn m_pfnThink = nullptr;
    Vec3 m_localMin{-1.0f, -1.0f, -1.0f};
    Vec3 m_localMax{1.0f, 1.0f, 1.0f};
    Matrix44* m_boneWorld = nullptr;
    Matrix44* m_boneLocal = nullptr;
    uint32_t m_worldDirty[8] = {};
    uint32_t m_localDirty[8] = {};
    uint32_t m_boneCount = 1;
    Matrix44 m_rootMatrix;
    uint8_t m_bonesChanged = 0;
    float m_maxViewDist = 0.0f;
    EntityName m_bindString;
    void* m_soundEmitter = nullptr;
    void* m_obstacle = nullptr;
    uint32_t m_gameplaysMask = 0xFFFFFFFFu;
};

}  // namespace vk2::ai
