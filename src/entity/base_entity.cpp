/*
 * Carries an entity from its definition to its removal: Spawn fills the render, health and physics
 * settings from m_def, Think calls the stored callback, and Remove takes down the subtree and
 * queues the handle with the container. Other code can drive a live entity by text: SetProperty
 * and GetProperty try fixed keys and then the class descriptor, while AcceptEvent looks an action
 * up in that descriptor and calls its handler. Parents and children are linked by handles, and
 * parent lookups go through the container. Damage runs from TakeDamage to OnPain or Killed, and a
 * kill is reported to the attacker and on up its parents.
 */
#include "entity/base_entity.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"
#include "core/console/cvar_table.h"
#include "core/math/vec3.h"
#include "entity/action_events.h"
#include "entity/damage_info.h"
#include "entity/def_names_check.h"
#include "entity/entity_decals.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/obstacles.h"
#include "entity/relationship_table.h"
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "physics/physics_object.h"
#include "render/model/model_manager.h"
#include "script/script_dict.h"

namespace vk2::ai {

extern const ScriptMethod kBaseEntityScriptMethods[];

// constinit makes the compiler reject an initializer that would have to run at start-up, so this
// record is ready before any dynamic initialization. It refers to its parent class and method
// table by address alone.
constinit ClassInfo BaseEntity::s_classInfo("BaseEntity", sizeof(BaseEntity), &CreateClassInstance<BaseEntity>,
                                            &DestroyClassInstance, &vk2Unk::s_classInfo,
                                            kBaseEntityScriptMethods);

// The think stamp starts one frame behind, so it cannot equal the current frame count. Both bone
// pointers aim at the root matrix, which gives an entity without a model a valid skeleton of one
// matrix.
BaseEntity::BaseEntity() {
    SetClassInfo(&s_classInfo);
    m_thinkStamp = GameClock::frameCount - 1;
    m_boneWorld = &m_rootMatrix;
    m_boneLocal = &m_rootMatrix;
}

BaseEntity::~BaseEntity() {
    if (m_obstacle) UnregisterObstacle(static_cast<Obstacle*>(m_obstacle));
    m_obstacle = nullptr;
    ReleaseRenderParts();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Only m_color is keyed, so it is the one entry here that SetProperty and GetProperty can reach
// through the descriptor; the think callback is saved but has no key. The tables are local
// statics, built at the first call, so a derived class may ask for them during start-up in any
// order. The null parent ends the chain that ActionClearTargetEvents walks.
const ClassDesc& BaseEntity::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_color", offsetof(BaseEntity, m_color), PROP_COLOR,
                     DescFlags::kSaved | DescFlags::kKeyed, "color"),
        DescProperty("m_pfnThink", offsetof(BaseEntity, m_pfnThink), PROP_THINK, DescFlags::kSaved, nullptr),
        DescAction("ActionRemove", "Remove", &BaseEntity::ActionRemove),
        DescAction("ActionEnableDrawing", "EnableDrawing", &BaseEntity::ActionEnableDrawing),
        DescAction("ActionDisableDrawing", "DisableDrawing", &BaseEntity::ActionDisableDrawing),
        DescAction("ActionSetKinematic", "SetKinematic", &BaseEntity::ActionSetKinematic),
        DescAction("ActionSetDynamic", "SetDynamic", &BaseEntity::ActionSetDynamic),
        DescAction("ActionEnableCollision", "EnableCollision", &BaseEntity::ActionEnableCollision),
        DescAction("ActionDisableCollision", "DisableCollision", &BaseEntity::ActionDisableCollision),
        DescAction("ActionPutToSleep", "PutToSleep", &BaseEntity::ActionPutToSleep),
        DescAction("ActionWakeUp", "WakeUp", &BaseEntity::ActionWakeUp),
        DescAction("ActionSetRenderPin0", "SetRenderPin0", &BaseEntity::ActionSetRenderPin0),
        DescAction("ActionClearTargetEvents", "ClearTargetEvents", &BaseEntity::ActionClearTargetEvents),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BaseEntity",
                                nullptr};
    return desc;
}
#pragma GCC diagnostic pop

namespace {
// Builds the descriptor at start-up.
[[maybe_unused]] const ClassDesc& g_baseEntityDesc = BaseEntity::StaticClassDesc();
}  // namespace

const ClassDesc* BaseEntity::GetClassDesc() const { return &StaticClassDesc(); }

// The scene item is made first, then the model, then health and physics settings, and children
// come after those, so they are spawned under a parent that is already set up. A null m_def is
// allowed: the entity then casts shadows, is not damageable and gets no model here.
void BaseEntity::Spawn(const ScriptDict& defTable) {
    m_sceneItem = AllocEntitySceneItem(HasFlag(EntityFlags::kAlwaysVisible) ? 1 : 0,
                                       HasFlag(EntityFlags::kHidden));
    const EntityDef* def = m_def;
    if (def && !def->model.IsEmpty()) {
        if (ModelFileExists(def->model.CStr())) {
            SetModelByName(def->skin.CStr(), def->model.CStr());
        } else {
            // Told once; the entity plays on without a model to draw.
            TellMissingName(def, "model", kMissingModel, def->model.CStr());
        }
    }
    CheckDefinitionNames(*this);
    SetCastShadows(def ? def->shadowCaster : true);
    SetFlag(EntityFlags::kDamageable, def && def->damageable);
    if (def) {
        // The maximum only rises to meet the health: with a maximum of 0 and a definition health
        // of 50 both become 50, while a maximum of 80 stays 80.
        m_health = def->health;
        if (m_maxHealth < m_health) m_maxHealth = m_health;
    }
    // A damageable entity must not start at zero health, since its first hit would kill it. A
    // definition health of 0 therefore becomes 100, with a maximum of at least 100.
    if (HasFlag(EntityFlags::kDamageable) && m_health <= 0.0f) {
        if (m_maxHealth < 100.0f) m_maxHealth = 100.0f;
        m_health = 100.0f;
    }
    SetMaxViewDist(def ? def->maxViewDist : 0.0f);
    if (def) {
        m_physicsDesc = def->solidType;
        m_physicsFlags = def->physicsFlags;
    }
    ScriptDict children;
    if (defTable.IsValid() && defTable.GetDict(children, "children")) SpawnChildren(this, children);
    bool simpleObstacle = false;
    // The flag must be both present and true. The box takes the local bounds as they stand at this
    // point, so it has to come after the model is set.
    if (defTable.IsValid() && defTable.GetBool("simple_obstacle", simpleObstacle) && simpleObstacle)
        AddObstacleBox(m_localMin, m_localMax, 0);
}

// True means there is nothing to load or the manager accepted the model. A missing file or a
// missing manager gives false.
bool BaseEntity::Precache() {
    if (!m_def || m_def->model.IsEmpty()) return true;
    // A missing model is told when the entity spawns.
    if (!ModelFileExists(m_def->model.CStr())) return false;
    rend::ModelManager* models = rend::GetModelManager();
    return models && models->Precache(m_def->model.CStr(), false);
}

const char* BaseEntity::GetName() const { return m_name.CStr(); }

// The callback is a pointer to a member function, so it is called on this object; without one a
// think does nothing.
void BaseEntity::Think() {
    if (m_pfnThink) (this->*m_pfnThink)();
}

namespace {
// More children than the container can hold means a chain that loops.
constexpr int kMaxChildWalk = 2 * EntityContainer::kMaxSpawned;
}  // namespace

// Takes the entity out in a fixed order: children, parent link, flags, container, hook, contacts,
// physics. A second call returns at once because the removed flag is set by then.
void BaseEntity::Remove() {
    if (IsRemoved()) return;
    // The whole subtree goes with the entity. A listed child that names
    // another parent (a save read into a bound entity) is only dropped from
    // the list, and the walk is bounded: a broken sibling chain cannot hold
    // the removal for ever.
    for (int walked = 0; walked < kMaxChildWalk; ++walked) {
        BaseEntity* child = GetFirstChild();
        if (!child) break;
        if (child->m_parent != m_handle) {
            m_firstChild = child->m_nextSibling;
            continue;
        }
        // The child is unlinked before its own removal, so the list head has moved on by the time
        // the child tears down its subtree.
        RemoveChild(child);
        child->Remove();
    }
    // Whatever the bounded walk left in the list is dropped here, so no child handle stays
    // reachable from a removed entity.
    m_firstChild = m_lastChild = kNoEntity;
    m_childCount = 0;
    if (BaseEntity* parent = GetParent()) parent->RemoveChild(this);
    m_flags = static_cast<uint16_t>((m_flags | EntityFlags::kDead | EntityFlags::kRemoved |
                                     EntityFlags::kNothingToRender) &
                                    ~EntityFlags::kUpdating);
    EntityContainer* container = GetEntityContainer();
    // The handle is queued while the lines below still use this object, so QueueRemoval must not
    // destroy it on the spot. The update slot is given back first, and only if the entity holds
    // one.
    if (container && m_handle != kNoEntity) {
        if (m_updateSlot != kNoEntity) container->SetUpdating(this, false);
        container->QueueRemoval(m_handle);
    }
    if (EntityRemovedHook hook = GetEntityRemovedHook()) hook(this);
    ClearContactLinks();
    DestroyPhysics();
}

void BaseEntity::OnBreak(BaseEntity*) {}

// The obstacle record is registered with the first box and reused for later ones; the destructor
// unregisters it. False means that no record could be had or that the record refused the box.
bool BaseEntity::AddObstacleBox(const Vec3& min, const Vec3& max, int id) {
    if (!m_obstacle) m_obstacle = RegisterObstacle(this);
    if (!m_obstacle) return false;
    return static_cast<Obstacle*>(m_obstacle)->AddBox(min, max, id);
}

// Returns the number of boxes copied, not the number held: with five boxes and a capacity of three
// it returns three.
int BaseEntity::GetObstacleBoxes(ObstacleBox* out, int capacity) const {
    const Obstacle* record = static_cast<const Obstacle*>(m_obstacle);
    if (!record || !out) return 0;
    int n = 0;
    for (uint32_t i = 0; i < record->boxCount && n < capacity; ++i) out[n++] = record->boxes[i];
    return n;
}

// True means that the key was recognized and dealt with, not that the value took effect: an
// unknown skin or a failed bind still returns true. Empty text is refused for name, model and
// skin, and a position or rotation that does not parse changes nothing. Fixed keys come first, so
// a keyed descriptor entry with the same name would not be reached.
bool BaseEntity::SetProperty(const char* key, const char* text) {
    if (!key) return false;
    const bool empty = !text || !*text;
    if (std::strcmp(key, "name") == 0) {
        if (empty) return false;
        // The container does the renaming when there is one, so that its own record of names can
        // follow; the member is written directly only without a container.
        if (EntityContainer* container = GetEntityContainer()) container->RenameEntity(m_handle, text);
        else m_name = text;
        return true;
    }
    if (std::strcmp(key, "model") == 0) {
        if (empty) return false;
        // NULL is the text GetProperty gives for an entity without a model, so a value read there
        // can be written back here. For a real model the current skin name is kept.
        if (std::strcmp(text, "NULL") == 0) SetModel(nullptr, 0);
        else SetModelByName(GetSkinName(), text);
        return true;
    }
    if (std::strcmp(key, "skin") == 0) {
        if (empty) return false;
        const int skin = FindSkin(text);
        if (skin != -1) SetSkinIndex(skin);
        return true;
    }
    if (std::strcmp(key, "pos") == 0) {
        Vec3 v;
        if (!ParseVec3(text, v)) return false;
        SetPosition(v);
        return true;
    }
    if (std::strcmp(key, "rot") == 0) {
        Quat q;
        if (!ParseVec4(text, q)) return false;
        SetRotation(q);
        return true;
    }
    if (std::strcmp(key, "relationshipGroup") == 0) {
        // A negative number wraps to a huge unsigned one, -1 to 4294967295, and the range check in
        // ApplyRelationshipGroup refuses it.
        ApplyRelationshipGroup(static_cast<uint32_t>(StrToInt(text)));
        return true;
    }
    if (std::strcmp(key, "collision") == 0) {
        // The stored bit means collisions are off, so a true text clears it. Only the entity's
        // flags change here; the two collision actions are what reach the physics objects.
        if (StrToBool(text)) m_physicsFlags &= ~kCollisionsOffFlag;
        else m_physicsFlags |= kCollisionsOffFlag;
        return true;
    }
    if (std::strcmp(key, "shadowCaster") == 0) {
        SetCastShadows(StrToBool(text));
        return true;
    }
    if (std::strcmp(key, "maxViewDist") == 0) {
        m_maxViewDist = StrToFloat(text);
        return true;
    }
    if (std::strcmp(key, "bindTo") == 0) {
        if (empty) {
            if (BaseEntity* parent = GetParent()) parent->RemoveChild(this);
            return true;
        }
        BaseEntity* target = nullptr;
        int bone = 0;
        // The old parent is left only after the string has parsed and the new target is accepted,
        // so a bad bind string keeps the present binding.
        if (ParseBindString(text, target, bone) && CanBindTo(target)) {
            if (BaseEntity* parent = GetParent()) parent->RemoveChild(this);
            BindToBone(bone, this, target);
        } else {
            VK2_ERROR("Failed to bind '%s' using '%s' bind string", GetName(), text);
        }
        return true;
    }
    const ClassDescEntry* entry = FindKeyedEntry(GetClassDesc(), key);
    return entry && SetMemberFromText(this, *entry, text);
}

// The reading side of SetProperty, with the same fixed keys in front of the descriptor. A known
// key without a value still returns true: the skin of an entity without a model reads as none.
bool BaseEntity::GetProperty(const char* key, Variant& value) {
    if (!key) return false;
    if (std::strcmp(key, "name") == 0) {
        value.SetString(GetName());
        return true;
    }
    if (std::strcmp(key, "model") == 0) {
        rend::RenderModel* model = GetModel();
        value.SetString(model ? model->name.CStr() : "NULL");
        return true;
    }
    if (std::strcmp(key, "skin") == 0) {
        const char* skin = GetSkinName();
        if (GetModel() && skin) value.SetString(skin);
        else value.SetNone();
        return true;
    }
    if (std::strcmp(key, "pos") == 0) {
        value.SetVector3(GetPos());
        return true;
    }
    if (std::strcmp(key, "rot") == 0) {
        value.SetQuaternion(GetRot());
        return true;
    }
    if (std::strcmp(key, "relationshipGroup") == 0) {
        value.SetInt(static_cast<int32_t>(m_relationshipGroup));
        return true;
    }
    if (std::strcmp(key, "collision") == 0) {
        value.SetBool((m_physicsFlags & kCollisionsOffFlag) == 0);
        return true;
    }
    if (std::strcmp(key, "shadowCaster") == 0) {
        value.SetBool(HasFlag(EntityFlags::kCastShadows));
        return true;
    }
    if (std::strcmp(key, "maxViewDist") == 0) {
        value.SetFloat(m_maxViewDist);
        return true;
    }
    if (std::strcmp(key, "bindTo") == 0) {
        const char* bind = GetBindString();
        value.SetString(bind ? bind : "");
        return true;
    }
    const ClassDescEntry* entry = FindKeyedEntry(GetClassDesc(), key);
    return entry && GetMemberValue(this, *entry, value);
}

// An unknown action returns false silently, since the caller may be trying a name this class
// lacks. A name that exists but is not an action, such as m_color, is logged as an error. True
// means the handler was called, not that it achieved anything.
bool BaseEntity::AcceptEvent(const char* action, BaseEntity* activator, BaseEntity* caller,
                             const Variant& parameter) {
    const ClassDescEntry* entry = FindDescEntry(GetClassDesc(), action);
    if (!entry) return false;
    if (!(entry->flags & DescFlags::kAction) || !entry->handler) {
        VK2_ERROR("AcceptEvent: bad action name");
        return false;
    }
    ActionArgs args;
    args.activator = activator;
    args.caller = caller;
    args.parameter = parameter;
    (this->*(entry->handler))(args);
    return true;
}

// --- Slots whose bodies belong to the game logic, the save image, the
// physics binding or the network; until those exist they do nothing.
void BaseEntity::DrawDebugInfo(bool, uint32_t, uint32_t, float) {}
bool BaseEntity::Use(BaseEntity*, BaseEntity*, int) { return false; }
int BaseEntity::GetUseableType() { return 0; }
uint32_t BaseEntity::GetMinimapColor(uint32_t) { return 0xFF000000u; }
bool BaseEntity::IsAlwaysVisibleOnMinimap(uint32_t) { return false; }
int BaseEntity::GetMinimapPriority(uint32_t) { return 0; }
void BaseEntity::OnPain(const DamageInfo&) {}
void BaseEntity::OnHitOther(BaseEntity*, const DamageInfo&, float&) {}
// An entity takes a decal as a dark mark (a dent) on its render model, and,
// without a body that could carry it away, as the named decal projected onto
// its surface where it stands; classes whose entities move keep the mark
// alone.
void BaseEntity::AddDecal(const char* name, const Vec3& point, const Vec3& normal, const Vec3& tangent, float size,
                          int) {
    // Infinite, NaN, zero and negative sizes all stop here, before any mark is made.
    if (!std::isfinite(size) || !(size > 0.0f)) return;
    MarkEntity(this, point, size, 0.4f, 0);
    // Room for one object is enough, because only whether the count is zero matters.
    PhysicsObject* body = nullptr;
    if (GetPhysicsObjects(&body, 1) == 0) ProjectEntityDecal(this, name, point, normal, tangent, size);
}
PhysicsObject* BaseEntity::GetBodyForBone(int) { return nullptr; }
void BaseEntity::StartTouch(BaseEntity*) {}
void BaseEntity::EndTouch(BaseEntity*) {}
void BaseEntity::Reserved52(int, int) {}

// m_parent arrives holding a handle without a completed bind. It is cleared before BindToBone so
// that the bind starts from an unbound entity; if the container cannot resolve it, the handle is
// left as it was.
void BaseEntity::BindToSavedParent() {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* parent = container ? container->GetEntity(m_parent) : nullptr;
    if (!parent) return;
    m_parent = kNoEntity;
    BindToBone(m_boneIndex, this, parent);
}

// --- Damage.
void BaseEntity::TakeDamage(const DamageInfo& info) {
    // Logging comes before the filters, so hits that are then ignored also appear in the log.
    if (cvars::cl_debugDamage.GetInt() != 0) LogDamage(this, info);
    if (info.inflictor == this || info.attacker == this || !HasFlag(EntityFlags::kDamageable)) return;
    float amount = info.amount;
    // The attacker receives the amount by reference and may scale or cancel it; a result of zero
    // or less ends the hit with no pain and no loss of health.
    if (info.attacker) info.attacker->OnHitOther(this, info, amount);
    if (amount <= 0.0f) return;
    m_health -= amount;
    if (m_health > 0.0f) {
        OnPain(info);
        return;
    }
    // Pain is reported only to survivors: health 30 less 50 gives -20 and goes on to here. The
    // floor keeps repeated hits on a dead entity from driving health down without end, so -9990
    // less 50 ends at -9999.
    if (m_health < -9999.0f) m_health = -9999.0f;
    // The dead flag lets the kill be reported once, however many hits follow.
    if (!HasFlag(EntityFlags::kDead)) Killed(info);
}

// The flag is set before the attacker is told, so damage dealt from inside that callback cannot
// kill this entity again. Dying does not remove the entity; that takes Remove.
void BaseEntity::Killed(const DamageInfo& info) {
    SetFlag(EntityFlags::kDead, true);
    if (info.attacker) info.attacker->OnEntityKilled(this, info);
}

// Passes the report up the parent chain until an override handles it; a root without an override
// answers -1.
int BaseEntity::OnEntityKilled(BaseEntity* victim, const DamageInfo& info) {
    BaseEntity* parent = GetParent();
    return parent ? parent->OnEntityKilled(victim, info) : -1;
}

// Raises the maximum when needed but does not lower it, and leaves the dead flag alone even for a
// value of zero or less.
void BaseEntity::SetHealth(float health) {
    if (m_maxHealth < health) m_maxHealth = health;
    m_health = health;
}

// --- Relationships.
bool BaseEntity::ApplyRelationshipGroup(uint32_t group) {
    // The check comes before any write, so a refused group leaves the entity and its children
    // unchanged.
    if (group >= RelationshipTable::kGroups) {
        VK2_ERROR("Cannot set relationshipGroup to entity %s! Group index %d is invalid!", GetName(),
                  static_cast<int>(group));
        return false;
    }
    m_relationshipGroup = group;
    // Children take the group recursively and lose any group of their own.
    for (BaseEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        child->ApplyRelationshipGroup(group);
    return true;
}

// The walk starts at the other entity itself, so an entity counts as its own ancestor; null gives
// false.
bool BaseEntity::IsAncestorOf(const BaseEntity* other) const {
    // A parent chain is at most as long as the list of entities.
    int steps = EntityList::kSlots;
    for (const BaseEntity* e = other; e && steps-- > 0; e = e->GetParent())
        if (e == this) return true;
    return false;
}

// Related means the same entity, or one above the other in a parent chain. Two children of one
// parent are not related by this test.
bool BaseEntity::IsRelated(const BaseEntity* a, const BaseEntity* b) {
    if (!a) return false;
    return a == b || (b && (a->IsAncestorOf(b) || b->IsAncestorOf(a)));
}

// The table is asked with b's group first and a's second, so swapping the arguments may change the
// answer. Here 2 means enemy and in IsFriend 0 means friend; other values are neither. Without a
// table unrelated entities are neither as well.
bool BaseEntity::IsEnemy(const BaseEntity* a, const BaseEntity* b) {
    if (!a || !b || IsRelated(a, b)) return false;
    RelationshipTable* table = GetRelationshipTable();
    return table && table->Get(b->m_relationshipGroup, a->m_relationshipGroup) == 2;
}

// Relatives are friends whatever the table says, which matches IsEnemy ruling them out before its
// own lookup.
bool BaseEntity::IsFriend(const BaseEntity* a, const BaseEntity* b) {
    if (!a) return false;
    if (IsRelated(a, b)) return true;
    if (!b) return false;
    RelationshipTable* table = GetRelationshipTable();
    return table && table->Get(b->m_relationshipGroup, a->m_relationshipGroup) == 0;
}

namespace {
// Depth of nested def precaching; defs whose children name them again stop here.
int g_precacheDepth = 0;
// The first definition is handled at depth 0 and its children at depth 1, so eleven levels, 0 to
// 10, are precached and a definition met at depth 11 is cut off.
constexpr int kMaxDefDepth = 11;
}  // namespace

bool BaseEntity::PrecacheDef(const char* defName) {
    EntityDefs* defs = GetEntityDefs();
    const EntityDef* def = defs ? defs->Find(defName) : nullptr;
    if (!def) {
        VK2_ERROR("PrecacheDef: Failed to find EntityDef '%s'", defName ? defName : "");
        return false;
    }
    return PrecacheEntityDef(def);
}

// Calls itself through PrecacheDef for each child. Only a null definition gives false: a missing
// model, a failing child and the depth limit all still return true, so the result does not show
// that everything loaded.
bool BaseEntity::PrecacheEntityDef(const EntityDef* def) {
    if (!def) return false;
    if (g_precacheDepth >= kMaxDefDepth) {
        VK2_ERROR("PrecacheEntityDef: children of '%s' nest too deep, perhaps a cycle", def->name.CStr());
        return true;
    }
    if (!def->model.IsEmpty() && ModelFileExists(def->model.CStr()))
        if (rend::ModelManager* models = rend::GetModelManager()) models->Precache(def->model.CStr(), false);
    ScriptDict children;
    if (!def->table.IsValid() || !def->table.GetDict(children, "children")) return true;
    // The depth is shared by the whole recursion, so each increment needs its decrement; an early
    // return added to the loop would leave the limit lower for later calls.
    ++g_precacheDepth;
    for (int i = 0; i < children.GetLength(); ++i) {
        ScriptDict entry;
        const char* childDef = nullptr;
        if (children.GetDictAt(entry, i) && entry.GetString("def", childDef) && childDef && *childDef)
            PrecacheDef(childDef);
    }
    --g_precacheDepth;
    return true;
}

// Setting a callback also starts updates, and setting null stops them, so the two do not drift
// apart.
void BaseEntity::SetThink(ThinkFn callback) {
    m_pfnThink = callback;
    SetUpdating(callback != nullptr);
}

// The flag and the container's update list must change together, which is why callers go through
// here and not through SetFlag.
void BaseEntity::SetUpdating(bool on) {
    SetFlag(EntityFlags::kUpdating, on);
    if (EntityContainer* container = GetEntityContainer()) container->SetUpdating(this, on);
}

// The parent is kept as a handle and resolved at each call, so callers must be ready for null.
BaseEntity* BaseEntity::GetParent() const {
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetEntity(m_parent) : nullptr;
}

const char* BaseEntity::GetEntityDefName() const { return m_def ? m_def->name.CStr() : nullptr; }

// The text is built in a local buffer and copied to out. The returned pointer belongs to out, so
// it is good only while the caller keeps out alive and unchanged.
const char* BaseEntity::GetDescription(DescriptionText& out) const {
    const ClassInfo* info = GetClassInfo();
    char text[512];
    int n = std::snprintf(text, sizeof(text), "Type: '%s', id: %d", info && info->name ? info->name : "?",
                          m_handle);
    // snprintf returns the length the text would have needed, so n can pass the buffer size. If a
    // long name brings n to 600, the test against 512 skips later parts, and the text stays cut
    // off but terminated.
    auto append = [&](const char* format, auto value) {
        if (n >= 0 && n < static_cast<int>(sizeof(text)))
            n += std::snprintf(text + n, sizeof(text) - static_cast<size_t>(n), format, value);
    };
    if (m_netId != kNoEntity) append(", netId = %d", m_netId);
    const char* defName = GetEntityDefName();
    append(", def = '%s'", defName ? defName : "n/a");
    if (!m_name.IsEmpty()) append(", name = '%s'", m_name.CStr());
    out = text;
    return out.CStr();
}

void BaseEntity::ActionRemove(const ActionArgs&) {
    if (!IsRemoved()) Remove();
}

void BaseEntity::ActionEnableDrawing(const ActionArgs&) { SetDrawingDisabled(false); }
void BaseEntity::ActionDisableDrawing(const ActionArgs&) { SetDrawingDisabled(true); }

namespace {

constexpr int kMaxPhysicsObjects = 32;

// Does nothing unless the calling thread may touch physics. The count is clamped because
// GetPhysicsObjects may report more objects than the array holds, and null entries are skipped.
template <typename Fn>
void ForEachPhysicsObject(BaseEntity* entity, Fn fn) {
    if (!PhysicsThreadAllowed()) return;
    PhysicsObject* objects[kMaxPhysicsObjects];
    int n = entity->GetPhysicsObjects(objects, kMaxPhysicsObjects);
    if (n > kMaxPhysicsObjects) n = kMaxPhysicsObjects;
    for (int i = 0; i < n; ++i)
        if (objects[i]) fn(objects[i]);
}

bool IsDynamicObject(const PhysicsObject* o) { return (o->GetFlags() & ObjectFlags::kDynamic) != 0; }

}  // namespace

void BaseEntity::ActionSetKinematic(const ActionArgs&) {
    ForEachPhysicsObject(this, [](PhysicsObject* o) { o->SetKinematic(true); });
}
// The wake-up matters because Bullet does not simulate a sleeping body, so a freshly dynamic
// object could otherwise hang in place.
void BaseEntity::ActionSetDynamic(const ActionArgs&) {
    ForEachPhysicsObject(this, [](PhysicsObject* o) {
        o->SetKinematic(false);
        o->WakeUp();
    });
}
void BaseEntity::ActionEnableCollision(const ActionArgs&) {
    ForEachPhysicsObject(this, [](PhysicsObject* o) { o->EnableCollision(true); });
}
void BaseEntity::ActionDisableCollision(const ActionArgs&) {
    ForEachPhysicsObject(this, [](PhysicsObject* o) { o->EnableCollision(false); });
}
void BaseEntity::ActionPutToSleep(const ActionArgs&) {
    ForEachPhysicsObject(this, [](PhysicsObject* o) {
        // Static and kinematic objects have no use for sleep and are passed over. Bullet ignores
        // this call for a body whose deactivation or simulation is disabled.
        if (IsDynamicObject(o) && o->GetBody()) o->GetBody()->setActivationState(ISLAND_SLEEPING);
    });
}
void BaseEntity::ActionWakeUp(const ActionArgs&) {
    ForEachPhysicsObject(this, [](PhysicsObject* o) { o->WakeUp(); });
}

void BaseEntity::ActionSetRenderPin0(const ActionArgs& args) {
    EntityRenderInstance* instance = m_renderInstance;
    if (!instance) return;
    // The pin is four bits wide and higher bits are dropped, so a parameter of 18 becomes 2.
    const uint32_t value = args.parameter.AsUInt() & 0xFu;
    const uint32_t field = 0xFu << kRenderPin0Shift;
    // Clears the old four bits before writing the new ones, leaving the neighbouring pins as they
    // were. The mask records that this pin has been set, even when its value is 0.
    instance->pinWord = (instance->pinWord & ~field) | (value << kRenderPin0Shift);
    instance->pinMask |= field;
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    // The value is also handed over at once if a render entity exists; otherwise it stays in the
    // instance, marked as changed.
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, kRenderPin0, value);
}

void BaseEntity::ActionClearTargetEvents(const ActionArgs& args) {
    // No parameter and an empty one are treated alike: both reach RemoveTarget as null.
    const char* target = args.parameter.Type() == VALUE_NONE ? nullptr : args.parameter.ToString();
    if (target && !*target) target = nullptr;
    // Event lists may be declared at any level of the class, so the walk goes from the entity's
    // own descriptor up to the one without a parent.
    for (const ClassDesc* desc = GetClassDesc(); desc; desc = desc->parent)
        for (int i = 0; i < desc->count; ++i) {
            const ClassDescEntry& e = desc->entries[i];
            if (!(e.flags & DescFlags::kEvent) || e.type != PROP_EVENT_LIST) continue;
            // The offset counts from the start of the described class but is added to a BaseEntity
            // pointer, so BaseEntity must lie at the very start of each derived class.
            reinterpret_cast<ActionList*>(reinterpret_cast<char*>(this) + e.memberOffset)->RemoveTarget(target);
        }
}

}  // namespace vk2::ai
