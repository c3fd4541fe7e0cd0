#include "entity/base_entity.h"

#include <cstdio>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "core/text/string_util.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"

namespace vk2::ai {

constinit ClassInfo BaseEntity::s_classInfo("BaseEntity", sizeof(BaseEntity), &CreateClassInstance<BaseEntity>,
                                            &DestroyClassInstance, &vk2Unk::s_classInfo);

BaseEntity::BaseEntity() {
    SetClassInfo(&s_classInfo);
    m_thinkStamp = GameClock::frameCount - 1;
    m_boneWorld = &m_rootMatrix;
    m_boneLocal = &m_rootMatrix;
}

BaseEntity::~BaseEntity() = default;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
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

void BaseEntity::Spawn(const ScriptDict&) {}

bool BaseEntity::Precache() { return false; }

const char* BaseEntity::GetName() const { return m_name.CStr(); }

void BaseEntity::Think() {
    if (m_pfnThink) (this->*m_pfnThink)();
}

void BaseEntity::Remove() {
    if (IsRemoved()) return;
    m_flags = static_cast<uint16_t>((m_flags | EntityFlags::kDead | EntityFlags::kRemoved |
                                     EntityFlags::kNothingToRender) &
                                    ~EntityFlags::kUpdating);
    EntityContainer* container = GetEntityContainer();
    if (!container || m_handle == kNoEntity) return;
    if (m_updateSlot != kNoEntity) container->SetUpdating(this, false);
    container->QueueRemoval(m_handle);
}

bool BaseEntity::Save(xml::Node) { return false; }
bool BaseEntity::Load(xml::Node) { return false; }

bool BaseEntity::SetProperty(const char* key, const char* text) {
    const ClassDescEntry* entry = FindKeyedEntry(GetClassDesc(), key);
    return entry && SetMemberFromText(this, *entry, text);
}

bool BaseEntity::GetProperty(const char* key, Variant& value) {
    const ClassDescEntry* entry = FindKeyedEntry(GetClassDesc(), key);
    return entry && GetMemberValue(this, *entry, value);
}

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

bool BaseEntity::CreatePhysics() { return false; }

void BaseEntity::SetThink(ThinkFn callback) {
    m_pfnThink = callback;
    SetUpdating(callback != nullptr);
}

void BaseEntity::SetUpdating(bool on) {
    SetFlag(EntityFlags::kUpdating, on);
    if (EntityContainer* container = GetEntityContainer()) container->SetUpdating(this, on);
}

BaseEntity* BaseEntity::GetParent() const {
    EntityContainer* container = GetEntityContainer();
    return container ? container->GetEntity(m_parent) : nullptr;
}

const char* BaseEntity::GetEntityDefName() const { return m_def ? m_def->name.CStr() : nullptr; }

const char* BaseEntity::GetDescription(DescriptionText& out) const {
    const ClassInfo* info = GetClassInfo();
    char text[512];
    int n = std::snprintf(text, sizeof(text), "Type: '%s', id: %d", info && info->name ? info->name : "?",
                          m_handle);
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

// The drawing, physics, render-pin and event-list actions act on parts of the
// entity that other files own; until those exist they do nothing.
void BaseEntity::ActionEnableDrawing(const ActionArgs&) {}
void BaseEntity::ActionDisableDrawing(const ActionArgs&) {}
void BaseEntity::ActionSetKinematic(const ActionArgs&) {}
void BaseEntity::ActionSetDynamic(const ActionArgs&) {}
void BaseEntity::ActionEnableCollision(const ActionArgs&) {}
void BaseEntity::ActionDisableCollision(const ActionArgs&) {}
void BaseEntity::ActionPutToSleep(const ActionArgs&) {}
void BaseEntity::ActionWakeUp(const ActionArgs&) {}
void BaseEntity::ActionSetRenderPin0(const ActionArgs&) {}
void BaseEntity::ActionClearTargetEvents(const ActionArgs&) {}

}  // namespace vk2::ai
