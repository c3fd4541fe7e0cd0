/*
 * Runs box-shaped trigger volumes, from level data to touch events. A size becomes local bounds
 * and then a static body that pushes nothing; switching a trigger on or off switches that body's
 * collision. When another body starts or stops touching, Location asks the filter and fires its
 * event lists, while CheckPoint accepts vehicles only and also tells the gameplay rules.
 * TriggerRemove instead waits for an action and then removes what touches it. Filters are named in
 * level data, resolved to a handle after spawning and looked up again at each use.
 */
#include "level/triggers.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_physics.h"
#include "entity/gameplay_rules.h"
#include "level/filters.h"
#include "level/level_register.h"
#include "level/reverb_volumes.h"
#include "physics/physics_object.h"
#include "render/commands/debug_draw.h"

namespace vk2::ai {

ClassInfo* Touchable::s_record = nullptr;
ClassInfo* TriggerBase::s_record = nullptr;
ClassInfo* Location::s_record = nullptr;
ClassInfo* TriggerRemove::s_record = nullptr;
ClassInfo* CheckPoint::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
constexpr int kTriggerGroup = 3;
constexpr uint32_t kNoResponseFlag = 0x2;  // m_physicsFlags: the body pushes nothing
constexpr int kBoxShape = 2;

// Looks the class up by name on each call; while no "Vehicle" class is registered, nothing counts
// as a vehicle.
bool IsVehicle(const BaseEntity* e) {
    const ClassInfo* vehicle = FindClassInfo("Vehicle");
    return e && vehicle && e->IsKindOf(*vehicle);
}

}  // namespace

bool IsValidBoxSize(const Vec3& s) {
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && s.x > 0.0f && s.y > 0.0f &&
           s.z > 0.0f;
}

// Reads "10, 5 2" as 10, 5 and 2. "1 2" fails on the final count and "1 2 3 4" fails at the fourth
// number. The result is written only on success, so a failed call leaves out as it was. strtof
// also accepts "inf" and "nan", which is why a size still needs IsValidBoxSize.
bool ParseThreeNumbers(const char* text, Vec3& out) {
    if (!text) return false;
    float v[3];
    int n = 0;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == ',' || *p == '\r' || *p == '\n') ++p;
        if (!*p) break;
        if (n == 3) return false;
        char* end = nullptr;
        v[n] = std::strtof(p, &end);
        // No characters consumed means the text here is not a number; going on would loop on the
        // same spot.
        if (end == p) return false;
        ++n;
        p = end;
    }
    if (n != 3) return false;
    out = Vec3{v[0], v[1], v[2]};
    return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each class describes its own fields and actions and links to its parent's description. The entry
// count is written by hand and must change with the table. m_active is saved but has no level key,
// so a level sets the starting state through start_disabled.
const ClassDesc& Touchable::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_startDisabled", offsetof(Touchable, m_startDisabled), PROP_BOOL, kLevel, "start_disabled"),
        DescProperty("m_active", offsetof(Touchable, m_active), PROP_BOOL, DescFlags::kSaved, nullptr),
        DescProperty("m_size", offsetof(Touchable, m_size), PROP_VECTOR, kLevel, "box_dimensions"),
        DescAction("ActionActivateTrigger", "ActivateTrigger",
                   static_cast<ActionHandler>(&Touchable::ActionActivateTrigger)),
        DescAction("ActionDeactivateTrigger", "DeactivateTrigger",
                   static_cast<ActionHandler>(&Touchable::ActionDeactivateTrigger)),
        DescAction("ActionToggleTrigger", "ToggleTrigger",
                   static_cast<ActionHandler>(&Touchable::ActionToggleTrigger)),
    };
    static const ClassDesc desc{entries, 6, "Touchable", &BaseEntity::StaticClassDesc()};
    return desc;
}

// The level supplies only the filter's name; the handle is saved but has no key of its own.
const ClassDesc& TriggerBase::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_filter", offsetof(TriggerBase, m_filter), PROP_HANDLE, DescFlags::kSaved, nullptr),
        DescProperty("m_filterName", offsetof(TriggerBase, m_filterName), PROP_NAME, kLevel, "filter"),
        DescProperty("m_enterEvent", offsetof(TriggerBase, m_enterEvent), PROP_EVENT_LIST, kEventList, "OnEnter"),
        DescProperty("m_leaveEvent", offsetof(TriggerBase, m_leaveEvent), PROP_EVENT_LIST, kEventList, "OnLeave"),
    };
    static const ClassDesc desc{entries, 4, "TriggerBase", &Touchable::StaticClassDesc()};
    return desc;
}

const ClassDesc& Location::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_reverbVolume", offsetof(Location, m_reverbVolume), PROP_BOOL, kLevel, "reverb_volume"),
    };
    static const ClassDesc desc{entries, 1, "Location", &TriggerBase::StaticClassDesc()};
    return desc;
}

const ClassDesc& TriggerRemove::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescAction("ActionRemoveEntities", "RemovEntities",
                   static_cast<ActionHandler>(&TriggerRemove::ActionRemoveEntities)),
    };
    static const ClassDesc desc{entries, 1, "TriggerRemove", &TriggerBase::StaticClassDesc()};
    return desc;
}

// CheckPoint derives from Touchable directly, so it has its own event lists and no filter.
const ClassDesc& CheckPoint::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_enterEvent", offsetof(CheckPoint, m_enterEvent), PROP_EVENT_LIST, kEventList, "OnEnter"),
        DescProperty("m_leaveEvent", offsetof(CheckPoint, m_leaveEvent), PROP_EVENT_LIST, kEventList, "OnLeave"),
    };
    static const ClassDesc desc{entries, 2, "CheckPoint", &Touchable::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// --- Touchable.

Touchable::Touchable() {
    // Registration fills the records of the derived classes too, so their constructors, which run
    // after this one, can use s_record without a check. Each then replaces the class info set here
    // with its own.
    if (!s_record) RegisterTriggerClasses();
    SetClassInfo(s_record);
    // Half of the default size of 10 on each axis, so the bounds agree with m_size before any size
    // is applied.
    m_localMin = Vec3{-5.0f, -5.0f, -5.0f};
    m_localMax = Vec3{5.0f, 5.0f, 5.0f};
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kAlwaysVisible, true);
    SetFlag(EntityFlags::kUpdating, false);
}

// A size of (10, 4, 2) gives bounds from (-5, -2, -1) to (5, 2, 1), centred on the entity's
// origin.
void Touchable::ApplySize() {
    const Vec3 h{m_size.x * 0.5f, m_size.y * 0.5f, m_size.z * 0.5f};
    SetLocalBounds(Vec3{-h.x, -h.y, -h.z}, h);
}

bool Touchable::PostSpawn() {
    ApplySize();
    return BaseEntity::PostSpawn();
}

void Touchable::SaveRuntime(SaveGame& save) { BaseEntity::SaveRuntime(save); }

void Touchable::LoadRuntime(SaveGame& save) { BaseEntity::LoadRuntime(save); }

bool Touchable::SetProperty(const char* key, const char* text) {
    if (key && std::strcmp(key, "box_dimensions") == 0) {
        Vec3 size;
        // Both checks come before m_size changes, so a rejected text leaves the old box in place.
        if (!ParseThreeNumbers(text, size) || !IsValidBoxSize(size)) return false;
        m_size = size;
        ApplySize();
        return true;
    }
    return BaseEntity::SetProperty(key, text);
}

bool Touchable::GetProperty(const char* key, Variant& value) {
    if (key && std::strcmp(key, "box_dimensions") == 0) {
        value.SetVector3(m_size);
        return true;
    }
    return BaseEntity::GetProperty(key, value);
}

bool Touchable::CreatePhysics() {
    // Level attributes reach m_size without SetProperty's checks.
    if (!IsValidBoxSize(m_size)) {
        VK2_ERROR("Bad box size (%g %g %g) for trigger '%s': no body", double(m_size.x), double(m_size.y),
                  double(m_size.z), GetName());
        return false;
    }
    // Bounds, shape and flags are set before the base call, which builds the body.
    ApplySize();
    m_physicsDesc = kBoxShape;
    m_physicsFlags = DefPhysicsFlags::kStatic | kNoResponseFlag;
    if (!BaseEntity::CreatePhysics()) return false;
    if (m_physicsObject) m_physicsObject->SetCollisionGroup(kTriggerGroup);
    // The switch comes last because it needs the body to act on. It also overwrites m_active, so
    // an Activate or Deactivate made before the body exists does not last.
    if (m_startDisabled) Deactivate();
    else Activate();
    return true;
}

void Touchable::LoadPhysicsState(SaveGame& save) {
    // A loaded body is built by CreatePhysics, which applies start_disabled;
    // the switch the image holds is the one that counts.
    const bool active = m_active;
    // Example: a trigger with start_disabled was switched on before the save. The image holds
    // m_active as true, building the body sets it to false, and the copy taken above switches it
    // on again.
    BaseEntity::LoadPhysicsState(save);
    if (active) Activate();
    else Deactivate();
}

// Without a body only the flag changes.
void Touchable::Activate() {
    m_active = true;
    if (m_physicsObject) m_physicsObject->EnableCollision(true);
}

void Touchable::Deactivate() {
    m_active = false;
    if (m_physicsObject) m_physicsObject->EnableCollision(false);
}

void Touchable::ActionToggleTrigger(const ActionArgs&) {
    if (m_active) Deactivate();
    else Activate();
}

uint32_t Touchable::OutlineColor() const {
    // Returns before the touch query, so an inactive trigger is grey whatever overlaps it.
    if (!m_active) return 0xFF777777u;
    std::vector<EntityHandle> touching;
    CollectTouching(this, touching);
    return touching.empty() ? 0xFFFFFFFFu : 0xFF00FF00u;
}

void Touchable::DrawOutline() {
    rend::DebugDrawBox(rend::DebugBox{m_localMin, m_localMax}, GetWorldTransform(), OutlineColor());
}

void Touchable::DrawFill(float, float transparency) {
    rend::DebugDrawBoxAlpha(rend::DebugBox{m_localMin, m_localMax}, GetWorldTransform(), transparency,
                            0xFFFFFFFFu);
}

void Touchable::DrawDebug() { DrawOutline(); }

// --- TriggerBase.

TriggerBase::TriggerBase() { SetClassInfo(s_record); }

TriggerBase::~TriggerBase() {
    m_enterEvent.Clear();
    m_leaveEvent.Clear();
}

// The handle is resolved on each call, so a filter that has been removed since gives null rather
// than a stale pointer.
BaseFilter* TriggerBase::GetFilter() const {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container ? container->GetEntity(m_filter) : nullptr;
    return e && !e->IsRemoved() ? BaseFilter::Cast(e) : nullptr;
}

bool TriggerBase::PassesFilter(BaseEntity* entity) {
    BaseFilter* filter = GetFilter();
    if (!filter) return true;
    // The comparison inverts the answer for a negated filter: Test true with negated true gives
    // false, and Test false with negated true gives true.
    return filter->Test(entity) != filter->IsNegated();
}

// Empty text clears the filter. A name that does not belong to an existing filter returns false
// and keeps the previous one.
bool TriggerBase::SetProperty(const char* key, const char* text) {
    if (key && std::strcmp(key, "filter") == 0) {
        if (!text || !*text) {
            m_filter = kNoEntity;
            m_filterName.Clear();
            return true;
        }
        EntityContainer* container = GetEntityContainer();
        BaseEntity* e = container ? container->GetEntityByName(text) : nullptr;
        if (!BaseFilter::Cast(e)) return false;
        m_filter = e->GetHandle();
        m_filterName = text;
        return true;
    }
    return Touchable::SetProperty(key, text);
}

bool TriggerBase::PostSpawn() {
    if (!m_filterName.IsEmpty()) {
        EntityContainer* container = GetEntityContainer();
        BaseEntity* e = container ? container->GetEntityByName(m_filterName.CStr()) : nullptr;
        // A bad name is logged but does not stop the spawn. The trigger then has no filter and
        // lets every entity pass.
        if (!BaseFilter::Cast(e)) {
            VK2_ERROR("Bad filter name '%s' for location '%s'", m_filterName.CStr(), GetName());
            m_filter = kNoEntity;
        } else {
            m_filter = e->GetHandle();
        }
    }
    return Touchable::PostSpawn();
}

void TriggerBase::DrawDebug() {
    DrawFill(cvars::ai_triggerDebugTexSize.GetFloat(), cvars::ai_triggerDebugTexTransp.GetFloat());
    DrawOutline();
}

// --- Location.

Location::Location() { SetClassInfo(s_record); }

bool Location::PostSpawn() {
    if (m_reverbVolume) ReverbVolumeList::RegisterVolume(this);
    // A Location without any event is reported, yet still spawns.
    if (m_enterEvent.count <= 0 && m_leaveEvent.count <= 0)
        VK2_ERROR("Empty both OnEnter and OnLeave actions for Location '%s'", GetName());
    return TriggerBase::PostSpawn();
}

void Location::LoadRuntime(SaveGame& save) {
    TriggerBase::LoadRuntime(save);
    // A loaded game runs no PostSpawn: the volume joins the list again here.
    if (m_reverbVolume) ReverbVolumeList::RegisterVolume(this);
}

void Location::Remove() {
    // Makes a second call do nothing, so the volume leaves the reverb list once, and does so
    // before the base class removes the entity.
    if (IsRemoved()) return;
    if (m_reverbVolume) ReverbVolumeList::UnregisterVolume(this);
    TriggerBase::Remove();
}

void Location::StartTouch(BaseEntity* other) {
    if (PassesFilter(other)) m_enterEvent.Fire(Variant(), other, this);
}

// The filter is asked afresh here, so an entity whose answer changed while inside can enter
// without a leave event, or the reverse.
void Location::EndTouch(BaseEntity* other) {
    if (PassesFilter(other)) m_leaveEvent.Fire(Variant(), other, this);
}

// --- TriggerRemove.

TriggerRemove::TriggerRemove() { SetClassInfo(s_record); }

// Works on a collected list of handles, not on the live contacts, which removals can change. Each
// handle is resolved just before use because removing one entity may already have removed another
// in the list.
void TriggerRemove::RemoveEntities() {
    std::vector<EntityHandle> touching;
    CollectTouching(this, touching);
    EntityContainer* container = GetEntityContainer();
    if (!container) return;
    for (EntityHandle handle : touching) {
        BaseEntity* e = container->GetEntity(handle);
        if (e && !e->IsRemoved() && PassesFilter(e)) e->Remove();
    }
}

void TriggerRemove::DrawDebug() { DrawOutline(); }

// --- CheckPoint.

CheckPoint::CheckPoint() { SetClassInfo(s_record); }

CheckPoint::~CheckPoint() {
    m_enterEvent.Clear();
    m_leaveEvent.Clear();
}

void CheckPoint::Spawn(const ScriptDict& defTable) { BaseEntity::Spawn(defTable); }

uint32_t CheckPoint::GetMinimapColor(uint32_t) { return 0xFFFFFF00u; }

void CheckPoint::DrawDebug() {
    DrawFill(cvars::ai_triggerDebugTexSize.GetFloat(), cvars::ai_triggerDebugTexTransp.GetFloat());
    DrawOutline();
}

// The trigger's own actions fire before the rules hear of the vehicle, and they fire even when no
// rules exist. EndTouch keeps the same order.
void CheckPoint::StartTouch(BaseEntity* other) {
    if (!IsVehicle(other)) return;
    m_enterEvent.Fire(Variant(), other, this);
    if (GameplayRules* rules = GetGameplayRules()) rules->OnEnterCheckPoint(this, other);
}

void CheckPoint::EndTouch(BaseEntity* other) {
    if (!IsVehicle(other)) return;
    m_leaveEvent.Fire(Variant(), other, this);
    if (GameplayRules* rules = GetGameplayRules()) rules->OnLeaveCheckPoint(this, other);
}

}  // namespace vk2::ai
