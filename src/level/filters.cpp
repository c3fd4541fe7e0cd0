/*
 * Decides whether an entity passes a filter: by class, by name pattern, by being the living
 * player, or by being a vehicle the player drives. The answer comes from Test, and BaseFilter's
 * own version lets everything through, null included. FilterClass must turn its class name into a
 * ClassInfo before Test can use it, so it does that at spawn, after a runtime load and when the
 * key is set. The Test methods give the plain answer, without applying m_negate.
 */
#include "level/filters.h"

#include <cstddef>
#include <string_view>

#include "core/kernel/logger.h"
#include "entity/game_commands.h"
#include "entity/player_input.h"
#include "level/level_register.h"

namespace vk2::ai {

ClassInfo* BaseFilter::s_record = nullptr;
ClassInfo* FilterClass::s_record = nullptr;
ClassInfo* FilterName::s_record = nullptr;
ClassInfo* FilterPlayer::s_record = nullptr;
ClassInfo* FilterPlayerVehicle::s_record = nullptr;

namespace {
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;

// Filters are never drawn, always seen, and never think.
void MakeQuiet(BaseEntity& e) {
    e.SetFlag(EntityFlags::kNothingToRender, true);
    e.SetFlag(EntityFlags::kAlwaysVisible, true);
    e.SetFlag(EntityFlags::kUpdating, false);
}
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& BaseFilter::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_negate", offsetof(BaseFilter, m_negate), PROP_BOOL, kLevel, "negate"),
    };
    static const ClassDesc desc{entries, 1, "BaseFilter", &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& FilterClass::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_className", offsetof(FilterClass, m_className), PROP_NAME, kLevel, "filter_class"),
        DescProperty("m_testExact", offsetof(FilterClass, m_testExact), PROP_INT, kLevel, "exact_test"),
    };
    static const ClassDesc desc{entries, 2, "FilterClass", &BaseFilter::StaticClassDesc()};
    return desc;
}

const ClassDesc& FilterName::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_entityName", offsetof(FilterName, m_entityName), PROP_NAME, kLevel, "filter_name"),
    };
    static const ClassDesc desc{entries, 1, "FilterName", &BaseFilter::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// --- BaseFilter.

BaseFilter::BaseFilter() {
    if (!s_record) RegisterFilterClasses();
    SetClassInfo(s_record);
    MakeQuiet(*this);
}

bool BaseFilter::Test(BaseEntity*) { return true; }

BaseFilter* BaseFilter::Cast(BaseEntity* entity) {
    // The IsKindOf check is what makes the static_cast valid. Before registration there is no
    // record to compare with, so the result is null.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<BaseFilter*>(entity) : nullptr;
}

// --- FilterClass.

FilterClass::FilterClass() : m_className("BaseEntity"), m_class(&BaseEntity::s_classInfo) {
    // Replaces the record that BaseFilter's constructor has just set.
    SetClassInfo(s_record);
}

bool FilterClass::ResolveClass() {
    const ClassInfo* found = FindClassInfo(m_className.CStr());
    // A negative class index counts as unknown. On failure m_class keeps its previous value.
    if (!found || found->classIndex < 0) {
        VK2_ERROR("Bad class name '%s' for filter '%s'", m_className.CStr(), GetName());
        return false;
    }
    m_class = found;
    return true;
}

bool FilterClass::PostSpawn() {
    // An unknown class name fails the spawn, whereas LoadRuntime only logs it and carries on.
    if (!ResolveClass()) return false;
    return BaseEntity::PostSpawn();
}

void FilterClass::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    ResolveClass();
}

bool FilterClass::SetProperty(const char* key, const char* text) {
    if (key && std::string_view(key) == "filter_class") {
        const ClassInfo* found = text ? FindClassInfo(text) : nullptr;
        // Checked before either member is written, so a refused name leaves the old name and class
        // still matching.
        if (!found || found->classIndex < 0) return false;
        m_class = found;
        m_className = text;
        return true;
    }
    return BaseEntity::SetProperty(key, text);
}

bool FilterClass::Test(BaseEntity* entity) {
    if (!entity) return false;
    // The exact test rejects subclasses; the other one accepts them.
    if (m_testExact != 0) return entity->GetClassInfo() == m_class;
    return m_class && entity->IsKindOf(*m_class);
}

// --- FilterName.

bool NameMatchesPattern(const char* pattern, const char* name) {
    if (!pattern || !*pattern) return true;
    if (!name) name = "";
    for (size_t i = 0;; ++i) {
        const char p = pattern[i];
        const char n = name[i];
        if (p == '\0' && n == '\0') return true;
        // The first difference decides, and passes only if the pattern has '*' there. "guard*"
        // accepts "guard_02" and "guard", while plain "guard" rejects "guard_02". Whatever follows
        // the star is ignored.
        if (p != n) return p == '*';
    }
}

FilterName::FilterName() { SetClassInfo(s_record); }

bool FilterName::Test(BaseEntity* entity) {
    if (!entity) return false;
    return NameMatchesPattern(m_entityName.CStr(), entity->GetNameText().CStr());
}

// --- Player filters.

FilterPlayer::FilterPlayer() { SetClassInfo(s_record); }

bool FilterPlayer::Test(BaseEntity* entity) {
    PlayerCharacterHooks* hooks = GetPlayerCharacterHooks();
    BaseEntity* player = hooks ? hooks->Entity() : nullptr;
    // Testing entity first keeps a null entity from matching a null player.
    return entity && player == entity && !entity->HasFlag(EntityFlags::kDead);
}

FilterPlayerVehicle::FilterPlayerVehicle() { SetClassInfo(s_record); }

bool FilterPlayerVehicle::Test(BaseEntity* entity) {
    PlayerDrivenVehicle* vehicle = AsDrivenVehicle(entity);
    return vehicle && vehicle->Controls().playerDriven && !entity->HasFlag(EntityFlags::kDead);
}

}  // namespace vk2::ai
