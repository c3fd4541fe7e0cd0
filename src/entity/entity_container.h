#pragma once
// The owner of every entity of the running world: creation from definitions,
// registration under handles and names, the per-frame think pass, deferred
// deletion of removed entities, reading and writing a level's entity node,
// and the script class "EntityContainer". Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "core/registry/class_registry.h"
#include "core/xml/xml_document.h"
#include "entity/entity_list.h"
#include "entity/tag_point_list.h"

namespace vk2::ai {

class BaseEntity;
struct EntityDef;

// How the running game takes part in a network game.
enum class NetworkRole { SinglePlayer, Server, Client };
void SetNetworkRole(NetworkRole role);
// Told of every entity that BaseEntity::Remove takes out (the network layer
// tells the clients of networked ones); none by default.
using EntityRemovedHook = void (*)(BaseEntity* entity);
void SetEntityRemovedHook(EntityRemovedHook hook);
EntityRemovedHook GetEntityRemovedHook();
NetworkRole GetNetworkRole();
// The current gameplay's bit, or all bits when no gameplay rules run.
void SetGameplayMask(uint32_t mask);
uint32_t GetGameplayMask();

class EntityContainer : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    static constexpr int kMaxSpawned = 2048;
    static constexpr uint32_t kMsgCleared = 50003;

    EntityContainer();
    ~EntityContainer() override;

    // --- Lookups: null or -1 for -1, stale handles and null or empty names.
    BaseEntity* GetEntity(EntityHandle handle) const { return m_entities.Get(handle); }
    BaseEntity* GetEntityByNetId(EntityHandle netId) const { return m_networked.Get(netId); }
    BaseEntity* GetEntityByName(const char* name) const;
    EntityHandle GetIdByName(const char* name) const;
    int GetNumEntities() const { return m_entities.Count(); }
    // The handle lookups made through GetEntityByHandle (entity_helpers.h).
    void CountLookup() const { ++m_lookups; }
    uint32_t LookupCount() const { return m_lookups; }

    // --- Creation.
    EntityHandle SpawnEntity(const EntityDef* def, const char* defName, const char* entityName,
                             EntityHandle forcedHandle, bool doSpawn);
    BaseEntity* SpawnEntityByDefName(const char* defName, const char* entityName);
    BaseEntity* SpawnEntityForLoad(const char* defName, const char* entityName, EntityHandle savedHandle);
    EntityHandle AddEntity(BaseEntity* entity);
    bool AddEntityWithId(BaseEntity* entity);

    // --- Bookkeeping used by the entities.
    void SetUpdating(BaseEntity* entity, bool on);
    bool RenameEntity(EntityHandle handle, const char* name);
    // Queues the handle for deletion at the end of the next frame.
    void QueueRemoval(EntityHandle handle);
    // prefix followed by one more than the largest number that follows the
    // prefix (compared without case) in an entity's name.
    const char* MakeUniqueName(const char* prefix) const;

    // --- World operations.
    void Think(float frameTime);
    void DeleteRemovedEntities();
    void Clear();
    bool CreateAllPhysics();
    bool ReadEntities(xml::Node node);
    bool ReadEntitiesPrecached(xml::Node node);
    EntityHandle ReadEntity(xml::Node node);
    bool WriteEntities(xml::Node node);
    void DumpLists() const;

    const EntityList& Entities() const { return m_entities; }
    const EntityList& Updating() const { return m_updating; }
    const EntityList& Networked() const { return m_networked; }
    // Registers an entity in the network list: under the given id, or a new
    // one when the id is kNoEntity. The id, or kNoEntity when refused.
    EntityHandle AddNetworked(BaseEntity* entity, EntityHandle netId = kNoEntity);
    TagPointList& TagPoints() { return m_tagPoints; }
    int NameCount() const { return static_cast<int>(m_names.size()); }

private:
    struct RemovalBuffer {
        uint32_t count;
        EntityHandle handles[EntityList::kSlots];
    };

    void ThinkEntity(BaseEntity* entity, float frameTime);
    bool ReadEntityNode(xml::Node node, bool excludeNetworkClasses);
    // Drops the name's entry when it holds this handle.
    void DropName(const char* name, EntityHandle handle);
    void DestroyEntity(BaseEntity* entity);

    EntityList m_entities;
    EntityList m_updating;
    EntityList m_networked;
    std::map<std::string, EntityHandle> m_names;
    RemovalBuffer m_pending[2];
    int m_currentPending = 0;
    TagPointList m_tagPoints;
    mutable uint32_t m_lookups = 0;
};

// What higher libraries do when a container is made and destroyed (their
// entity pools): created runs at the end of the constructor, destroyed in
// the destructor once every entity is gone. Either may be null.
struct EntityContainerLifeHooks {
    void (*created)(EntityContainer* container) = nullptr;
    void (*destroyed)(EntityContainer* container) = nullptr;
};
// Adds a pair to the hooks run, in the order added; a pair already added is
// not added again (registrations run again in tests). False when the table
// of kMaxContainerLifeHooks is full.
inline constexpr int kMaxContainerLifeHooks = 16;
bool AddEntityContainerLifeHooks(const EntityContainerLifeHooks& hooks);
bool HasEntityContainerLifeHooks(const EntityContainerLifeHooks& hooks);

// The one container: created, published under "EntityContainer" and
// destroyed by the game logic.
EntityContainer* CreateEntityContainer();
void DestroyEntityContainer();
EntityContainer* GetEntityContainer();

}  // namespace vk2::ai
