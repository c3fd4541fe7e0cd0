/*
 * Owns the world's entities and takes them from creation to deletion. A spawn, whether from
 * script, by definition name or from a level node, builds the object through its class record and
 * registers it under a handle and, if it has one, a name; updating entities also sit in a second
 * list and networked ones in a third. Think runs the updating entities, while removal is split in
 * two: QueueRemoval notes a handle, and DeleteRemovedEntities later unregisters and destroys the
 * entity. Other code reaches the container through g_container, which CreateEntityContainer sets
 * and DestroyEntityContainer clears.
 */
#include "entity/entity_container.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/registry/global_objects.h"
#include "core/text/format_temp.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/obstacles.h"
#include "physics/physics_world.h"
#include "script/script_method_args.h"
#include "script/script_server.h"

namespace vk2::ai {
namespace {

EntityContainer* g_container = nullptr;
NetworkRole g_networkRole = NetworkRole::SinglePlayer;
uint32_t g_gameplayMask = 0xFFFFFFFFu;

EntityContainer* SelfOf(ScriptMethodArgs* a) {
    return a->Self<EntityContainer>(EntityContainer::s_classInfo);
}

int ScriptFindEntity(ScriptMethodArgs* a) {
    EntityContainer* self = SelfOf(a);
    a->PushObject(self->GetEntity(a->GetInt(1)));
    return 1;
}

int ScriptFindEntityByName(ScriptMethodArgs* a) {
    EntityContainer* self = SelfOf(a);
    a->PushObject(self->GetEntityByName(a->GetString(1)));
    return 1;
}

int ScriptGetNumEntities(ScriptMethodArgs* a) {
    a->PushInt(SelfOf(a)->GetNumEntities());
    return 1;
}

int ScriptSpawnEntity(ScriptMethodArgs* a) {
    EntityContainer* self = SelfOf(a);
    const char* defName = a->GetString(1);
    const char* name = a->Count() > 2 ? a->GetString(2) : nullptr;
    a->PushObject(self->SpawnEntityByDefName(defName, name));
    return 1;
}

int ScriptGenerateUniqueName(ScriptMethodArgs* a) {
    EntityContainer* self = SelfOf(a);
    a->PushString(self->MakeUniqueName(a->GetString(1)));
    return 1;
}

int ScriptDump(ScriptMethodArgs* a) {
    SelfOf(a)->DumpLists();
    return 0;
}

const ScriptMethod kContainerMethods[] = {
    {"FindEntity", ScriptFindEntity},
    {"FindEntityByName", ScriptFindEntityByName},
    {"GetNumEntities", ScriptGetNumEntities},
    {"SpawnEntity", ScriptSpawnEntity},
    {"GenerateUniqueName", ScriptGenerateUniqueName},
    {"Dump", ScriptDump},
    {nullptr, nullptr},
};

// "GameplaysMask" as strtoul with base 0 reads it: all bits when absent or
// out of range.
uint32_t ReadGameplaysMask(xml::Node node) {
    pugi::xml_attribute attr = node.attribute("GameplaysMask");
    if (!attr) return 0xFFFFFFFFu;
    errno = 0;
    const unsigned long long v = std::strtoull(attr.value(), nullptr, 0);
    // Values beyond 32 bits give all bits, and so does -1, which strtoull wraps to the 64-bit
    // maximum. Text without a number reads as 0 and matches no gameplay.
    if (errno == ERANGE || v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(v);
}

}  // namespace

constinit ClassInfo EntityContainer::s_classInfo("EntityContainer", sizeof(EntityContainer),
                                                 &CreateClassInstance<EntityContainer>, &DestroyClassInstance,
                                                 &vk2Unk::s_classInfo, kContainerMethods);

void SetNetworkRole(NetworkRole role) { g_networkRole = role; }
namespace {
EntityRemovedHook g_removedHook = nullptr;
EntityContainerLifeHooks g_lifeHooks[kMaxContainerLifeHooks];
int g_lifeHookCount = 0;
}
bool HasEntityContainerLifeHooks(const EntityContainerLifeHooks& hooks) {
    for (int i = 0; i < g_lifeHookCount; ++i)
        if (g_lifeHooks[i].created == hooks.created && g_lifeHooks[i].destroyed == hooks.destroyed) return true;
    return false;
}

// The check for a known pair comes first, so adding one again succeeds even with a full table. The
// created function runs only from the constructor: a pair added while a container exists gets just
// the destroyed call for that one.
bool AddEntityContainerLifeHooks(const EntityContainerLifeHooks& hooks) {
    if (HasEntityContainerLifeHooks(hooks)) return true;
    if (g_lifeHookCount >= kMaxContainerLifeHooks) {
        VK2_ERROR("AddEntityContainerLifeHooks: the table of %d is full", kMaxContainerLifeHooks);
        return false;
    }
    g_lifeHooks[g_lifeHookCount++] = hooks;
    return true;
}
void SetEntityRemovedHook(EntityRemovedHook hook) { g_removedHook = hook; }
EntityRemovedHook GetEntityRemovedHook() { return g_removedHook; }
NetworkRole GetNetworkRole() { return g_networkRole; }
void SetGameplayMask(uint32_t mask) { g_gameplayMask = mask; }
uint32_t GetGameplayMask() { return g_gameplayMask; }

// A new container restarts game time, with the frame counter at 1. The think and fade lists are
// global, not members, so what an earlier world left in them is dropped here.
EntityContainer::EntityContainer() {
    SetClassInfo(&s_classInfo);
    m_pending[0].count = 0;
    m_pending[1].count = 0;
    GameClock::gameTime = 0.0f;
    GameClock::delta = 0.0f;
    GameClock::frameCount = 1;
    GetAlwaysThinkList().Clear();
    GetAutoFadeRemoveList().Clear();
    BindEntitiesToScene();
    for (int i = 0; i < g_lifeHookCount; ++i)
        if (g_lifeHooks[i].created) g_lifeHooks[i].created(this);
}

// Clear runs first, while the render pools and whatever the hooks look after still exist. The old
// pointer is put back at the end because this container need not be the published one.
EntityContainer::~EntityContainer() {
    // Entities look the container up while they go.
    EntityContainer* previous = g_container;
    g_container = this;
    Clear();
    FreeEntityRenderPools();
    for (int i = 0; i < g_lifeHookCount; ++i)
        if (g_lifeHooks[i].destroyed) g_lifeHooks[i].destroyed(this);
    g_container = previous;
}

EntityContainer* CreateEntityContainer() {
    if (g_container) return g_container;
    g_container = new EntityContainer;
    ReserveObstacleBlock();
    RegisterGlobalObject("EntityContainer", g_container);
    return g_container;
}

// Withdraws the container before deleting it: first the global object, then the script values
// ai.Container and Entities, so that scripts no longer find it there. Obstacles are freed once the
// entities are gone.
void DestroyEntityContainer() {
    if (!g_container) return;
    UnregisterGlobalObject("EntityContainer");
    if (g_scriptServer.IsRunning()) {
        ScriptDict ai;
        if (g_scriptServer.Globals().GetDict(ai, "ai")) ai.SetNil("Container");
        g_scriptServer.Globals().SetNil("Entities");
    }
    const ClassInfo* info = g_container->GetClassInfo();
    // Ends in the destructor, which puts back the value g_container had on entry, here this same
    // pointer; the assignment below is what clears it.
    info->destroy(g_container);
    g_container = nullptr;
    FreeObstacles();
}

EntityContainer* GetEntityContainer() { return g_container; }

BaseEntity* EntityContainer::GetEntityByName(const char* name) const {
    return GetEntity(GetIdByName(name));
}

EntityHandle EntityContainer::GetIdByName(const char* name) const {
    if (!name || !*name) return kNoEntity;
    auto it = m_names.find(name);
    return it == m_names.end() ? kNoEntity : it->second;
}

// Only frees the object; a registered entity has to be taken out of the lists and the name map by
// the caller first. The class's own destroy is preferred, as the counterpart of the create that
// made the object.
void EntityContainer::DestroyEntity(BaseEntity* entity) {
    const ClassInfo* info = entity->GetClassInfo();
    if (info && info->destroy) info->destroy(entity);
    else delete entity;
}

// Common path of the spawn calls. With kNoEntity as forcedHandle the entity gets a new handle;
// otherwise it must get exactly that one or is destroyed. doSpawn false leaves out Spawn, though
// Precache still runs.
EntityHandle EntityContainer::SpawnEntity(const EntityDef* def, const char* defName, const char* entityName,
                                          EntityHandle forcedHandle, bool doSpawn) {
    if (m_entities.Count() >= kMaxSpawned) {
        VK2_ERROR("Maximum allowed entities (%d) reached, for game mode creation of '%s' (%s) is forbidden",
                  kMaxSpawned, entityName ? entityName : "n/a", defName ? defName : "n/a");
        return kNoEntity;
    }
    const ClassInfo* info = def ? def->classInfo : nullptr;
    vk2Unk* object = info && info->create ? info->create() : nullptr;
    if (!object) {
        VK2_ERROR("SpawnEntity: could create entity of class '%s' for entityDef '%s'",
                  info && info->name ? info->name : "n/a", defName ? defName : "n/a");
        return kNoEntity;
    }
    if (!object->IsKindOf(BaseEntity::s_classInfo)) {
        VK2_ERROR("SpawnEntity: object of class '%s' for entityDef '%s' is not Entity",
                  info->name ? info->name : "n/a", defName ? defName : "n/a");
        const ClassInfo* made = object->GetClassInfo();
        if (made && made->destroy) made->destroy(object);
        else delete object;
        return kNoEntity;
    }
    BaseEntity* entity = static_cast<BaseEntity*>(object);
    entity->m_def = def;
    if (entityName && *entityName) entity->m_name = entityName;
    EntityHandle handle;
    if (forcedHandle == kNoEntity) {
        handle = AddEntity(entity);
    } else {
        entity->m_handle = forcedHandle;
        if (!AddEntityWithId(entity)) {
            BaseEntity::DescriptionText text;
            VK2_ERROR("EntityContainer::CreateEntityForLoad: Could not add object with own id: '%s'",
                      entity->GetDescription(text));
            DestroyEntity(entity);
            return kNoEntity;
        }
        handle = forcedHandle;
    }
    entity->Precache();
    if (doSpawn) entity->Spawn(def->table);
    if (GetNetworkRole() == NetworkRole::Server) entity->SetFlag(EntityFlags::kNetworked, false);
    return handle;
}

BaseEntity* EntityContainer::SpawnEntityByDefName(const char* defName, const char* entityName) {
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs ? defs->Find(defName) : nullptr;
    if (!def) return nullptr;
    return GetEntity(SpawnEntity(def, defName, entityName, kNoEntity, true));
}

BaseEntity* EntityContainer::SpawnEntityForLoad(const char* defName, const char* entityName,
                                                EntityHandle savedHandle) {
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs ? defs->Find(defName) : nullptr;
    if (!def) return nullptr;
    return GetEntity(SpawnEntity(def, defName, entityName, savedHandle, false));
}

// The slot from the updating list is kept in the entity for its later removal. Names need not be
// unique here: with two entities called Box, the map leads to the one added last.
EntityHandle EntityContainer::AddEntity(BaseEntity* entity) {
    const EntityHandle handle = m_entities.Add(entity);
    entity->m_handle = handle;
    if (handle == kNoEntity) return kNoEntity;
    if (entity->HasFlag(EntityFlags::kUpdating)) entity->m_updateSlot = m_updating.Add(entity);
    if (!entity->m_name.IsEmpty()) m_names[entity->m_name.CStr()] = handle;
    return handle;
}

// Expects the caller to have set m_handle, and m_netId if there is one. The updating list and the
// name map are touched only after both ids are granted, so a refusal has just one step to undo.
bool EntityContainer::AddEntityWithId(BaseEntity* entity) {
    if (!m_entities.AddForceId(entity, entity->m_handle)) return false;
    if (entity->m_netId != kNoEntity && !m_networked.AddForceId(entity, entity->m_netId)) {
        m_entities.Remove(entity->m_handle);  // leave no trace of a refused entity
        return false;
    }
    if (entity->HasFlag(EntityFlags::kUpdating)) entity->m_updateSlot = m_updating.Add(entity);
    if (!entity->m_name.IsEmpty()) m_names[entity->m_name.CStr()] = entity->m_handle;
    return true;
}

EntityHandle EntityContainer::AddNetworked(BaseEntity* entity, EntityHandle netId) {
    if (!entity || entity->m_netId != kNoEntity) return kNoEntity;
    if (netId == kNoEntity) {
        netId = m_networked.Add(entity);
        if (netId == kNoEntity) return kNoEntity;
    } else if (!m_networked.AddForceId(entity, netId)) {
        return kNoEntity;
    }
    entity->m_netId = netId;
    return netId;
}

// Changes only the list, not the kUpdating flag, which ThinkEntity checks as well. The slot
// doubles as the sign of being listed, so repeated calls do nothing.
void EntityContainer::SetUpdating(BaseEntity* entity, bool on) {
    if (!entity || entity->m_handle == kNoEntity) return;
    if (!on) {
        if (entity->m_updateSlot != kNoEntity) {
            m_updating.Remove(entity->m_updateSlot);
            entity->m_updateSlot = kNoEntity;
        }
    } else if (entity->m_updateSlot == kNoEntity) {
        entity->m_updateSlot = m_updating.Add(entity);
    }
}

void EntityContainer::DropName(const char* name, EntityHandle handle) {
    if (!name || !*name) return;
    auto it = m_names.find(name);
    // A newer entity of the same name keeps its entry.
    if (it != m_names.end() && it->second == handle) m_names.erase(it);
}

// Returns false for a stale handle or an unchanged name. The old map entry has to go before m_name
// changes, as it is looked up by the old name.
bool EntityContainer::RenameEntity(EntityHandle handle, const char* name) {
    BaseEntity* entity = GetEntity(handle);
    if (!entity || StrCompare(entity->m_name.CStr(), name) == 0) return false;
    DropName(entity->m_name.CStr(), handle);
    entity->m_name = name;
    if (!entity->m_name.IsEmpty()) m_names[entity->m_name.CStr()] = handle;
    const ClassInfo* info = entity->GetClassInfo();
    if (info && info->name && std::strcmp(info->name, "TagPoint") == 0) m_tagPoints.Sort();
    return true;
}

void EntityContainer::QueueRemoval(EntityHandle handle) {
    RemovalBuffer& buffer = m_pending[m_currentPending];
    if (buffer.count < static_cast<uint32_t>(EntityList::kSlots)) buffer.handles[buffer.count++] = handle;
}

// With the prefix Door and entities door3 and Door12, best goes from 1 to 4 to 13 and the result
// is Door13. With no matching name the number is 1. A minus sign is dropped, so Door-5 counts as
// 5.
const char* EntityContainer::MakeUniqueName(const char* prefix) const {
    const size_t n = StrLength(prefix);
    long long best = 1;
    for (int i = 0; i < m_entities.Count(); ++i) {
        const char* name = m_entities.At(i)->GetName();
        if (n && !StrEqualNoCaseN(name, prefix, n)) continue;
        long long v = StrToInt(name + n);
        if (v < 0) v = -v;
        if (v >= best) best = v + 1;  // 64 bits: the largest int still gets its successor
    }
    return FormatTemp("%s%lld", prefix ? prefix : "", best);
}

// The delay counts down by frame time until it falls below the threshold: 0.1 at 0.04 a frame goes
// to 0.06, 0.02 and -0.02, and Think runs on the fourth frame. The stamp gives an entity reached
// both as a parent and from the list a single turn per frame.
void EntityContainer::ThinkEntity(BaseEntity* e, float frameTime) {
    const int32_t stamp = GameClock::frameCount;
    if (e->m_thinkStamp == stamp || !e->HasFlag(EntityFlags::kUpdating)) return;
    const float t = e->m_thinkDelay;
    // Set before the parent is visited, so a loop of parents ends instead of recursing forever.
    e->m_thinkStamp = stamp;
    if (t < 0.000001f) {
        // The parent takes its turn first, so a due child thinks after the parent's state for this
        // frame is settled; the parent's own delay still applies.
        BaseEntity* parent = GetEntity(e->m_parent);
        if (parent && parent->HasFlag(EntityFlags::kUpdating)) ThinkEntity(parent, frameTime);
        e->Think();
    }
    e->m_thinkDelay -= frameTime;
}

// Works on a copy of the updating list, because a Think can add or remove entities while the loop
// runs. Entities removed meanwhile still exist, as their deletion waits for DeleteRemovedEntities.
void EntityContainer::Think(float frameTime) {
    if (cvars::ai_update.GetInt() == 0) return;
    BaseEntity* snapshot[EntityList::kSlots];
    const int n = m_updating.Count();
    for (int i = 0; i < n; ++i) snapshot[i] = m_updating.At(i);
    for (int i = 0; i < n; ++i) ThinkEntity(snapshot[i], frameTime);
    GetAlwaysThinkList().Run();
    GetAutoFadeRemoveList().Update(frameTime);
    UpdateTrafficatorGlow();
}

void EntityContainer::DeleteRemovedEntities() {
    // Switches to the buffer filled before the previous pass. Handles queued in frame 1 go to
    // buffer 0; the pass ending frame 1 works on buffer 1, and the one ending frame 2 returns to
    // buffer 0 and deletes them.
    m_currentPending ^= 1;
    RemovalBuffer& buffer = m_pending[m_currentPending];
    const uint32_t count = buffer.count;
    for (uint32_t i = 0; i < count; ++i) {
        const EntityHandle handle = buffer.handles[i];
        BaseEntity* e = GetEntity(handle);
        if (!e) continue;
        if (e->m_updateSlot != kNoEntity) {
            m_updating.Remove(e->m_updateSlot);
            e->m_updateSlot = kNoEntity;
        }
        if (e->m_netId != kNoEntity) {
            m_networked.Remove(e->m_netId);
            e->m_netId = kNoEntity;
        }
        DropName(e->m_name.CStr(), handle);
        // Unregistered before it is destroyed, so lookups made during destruction no longer find
        // it by handle.
        m_entities.Remove(handle);
        DestroyEntity(e);
    }
    // Handles queued while this pass ran stay for a later pass.
    const uint32_t added = buffer.count - count;
    // With 3 handles at the start and 2 queued during the pass, the last 2 move to the front and
    // count becomes 2. The ranges can overlap, hence memmove.
    std::memmove(buffer.handles, buffer.handles + count, added * sizeof(EntityHandle));
    buffer.count = added;
}

// Two passes are needed after the Remove calls because the buffers alternate and the first pass
// only handles the older one. Physics objects are deleted after each pass, when the entities of
// that pass are already gone.
void EntityContainer::Clear() {
    for (int i = 0; i < m_entities.Count(); ++i) {
        BaseEntity* e = m_entities.At(i);
        if (!e->IsRemoved()) e->Remove();
    }
    for (int round = 0; round < 2; ++round) {
        DeleteRemovedEntities();
        PhysicsWorld::DeletePendingObjects();
    }
    // Entities queued while they were being deleted.
    for (int round = 0; round < 8 && (m_pending[0].count || m_pending[1].count); ++round) {
        DeleteRemovedEntities();
        PhysicsWorld::DeletePendingObjects();
    }
    m_entities.Clear();
    m_updating.Clear();
    m_networked.Clear();
    m_names.clear();
    m_pending[0].count = 0;
    m_pending[1].count = 0;
    m_tagPoints.Clear();
    GetAlwaysThinkList().Clear();
    GetAutoFadeRemoveList().Clear();
    if (MessageBus* bus = GetMessageBus()) bus->Send({static_cast<int32_t>(kMsgCleared), 0, 0});
}

bool EntityContainer::CreateAllPhysics() {
    for (int i = 0; i < m_entities.Count(); ++i) {
        BaseEntity* e = m_entities.At(i);
        if (!e->HasFlag(EntityFlags::kRemoved) && !e->HasFlag(EntityFlags::kNoPhysics)) e->CreatePhysics();
    }
    return true;
}

bool EntityContainer::ReadEntities(xml::Node node) {
    return ReadEntityNode(node, GetNetworkRole() == NetworkRole::Server);
}

bool EntityContainer::ReadEntitiesPrecached(xml::Node node) { return ReadEntityNode(node, true); }

bool EntityContainer::ReadEntityNode(xml::Node node, bool excludeNetworkClasses) {
    if (!node || std::strcmp(node.name(), "EntityContainer") != 0) return false;
    const uint32_t mask = GetGameplayMask();
    EntityDefs* defs = GetEntityDefs();
    for (xml::Node child = node.child("Entity"); child; child = child.next_sibling("Entity")) {
        // One common bit is enough: a node mask of 0x6 is read under gameplay mask 0x4 and skipped
        // under 0x1.
        if (!(ReadGameplaysMask(child) & mask)) continue;
        if (excludeNetworkClasses) {
            const char* defName = child.attribute("Def").value();
            const EntityDef* def = (defName && *defName && defs) ? defs->Find(defName) : nullptr;
            // With exclusion on, an unknown definition is skipped quietly here; with it off, the
            // same node reaches ReadEntity, which logs an error and fails the read.
            if (!def || IsNetworkExcludedClass(def)) continue;
        }
        if (ReadEntity(child) == kNoEntity) return false;
    }
    m_tagPoints.Sort();
    return true;
}

// Name, definition and duplicates are checked before anything is created, so a refusal there
// leaves nothing behind. Load comes after Spawn and so works on an entity already set up from its
// definition.
EntityHandle EntityContainer::ReadEntity(xml::Node node) {
    const EntityName name(node.attribute("Name").value());
    if (name.IsEmpty()) {
        VK2_ERROR("EntityContainer::ReadEntity: No name for the entity");
        return kNoEntity;
    }
    const char* defName = node.attribute("Def").value();
    if (!defName || !*defName) {
        VK2_ERROR("EntityContainer::ReadEntity: No prototype name for entity '%s'", name.CStr());
        return kNoEntity;
    }
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs ? defs->Find(defName) : nullptr;
    if (!def) {
        VK2_ERROR("EntityContainer::ReadEntity: Unknown prototype for entity '%s': '%s'", name.CStr(), defName);
        return kNoEntity;
    }
    if (GetIdByName(name.CStr()) != kNoEntity) {
        VK2_ERROR("EntityContainer::ReadEntity: Attempting to load object '%s' of prototype '%s' but an object "
                  "with this name already exists",
                  name.CStr(), defName);
        return kNoEntity;
    }
    const EntityHandle handle = SpawnEntity(def, defName, name.CStr(), kNoEntity, true);
    if (handle == kNoEntity) return kNoEntity;
    BaseEntity* entity = GetEntity(handle);
    if (!entity) {
        VK2_ERROR("EntityContainer::ReadEntity: Object with id %d was created but not loaded", handle);
        return kNoEntity;
    }
    return entity->Load(node) ? handle : kNoEntity;
}

bool EntityContainer::WriteEntities(xml::Node node) {
    for (int i = 0; i < m_entities.Count(); ++i) {
        BaseEntity* e = m_entities.At(i);
        if (e->HasFlag(EntityFlags::kSpawnedByParent)) continue;
        xml::Node child = xml::AppendChild(node, "Entity");
        // The child node has to exist before Save can fill it, so it is taken out again when Save
        // declines.
        if (!e->Save(child)) node.remove_child(child);
    }
    return true;
}

void EntityContainer::DumpLists() const {
    BaseEntity::DescriptionText text;
    const EntityList* lists[] = {&m_entities, &m_updating, &m_networked};
    for (const EntityList* list : lists)
        for (int i = 0; i < list->Count(); ++i) ConsolePrintf("%s", list->At(i)->GetDescription(text));
}

}  // namespace vk2::ai
