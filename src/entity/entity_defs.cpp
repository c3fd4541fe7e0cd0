/*
 * Turns the script table Def into pool-allocated records sorted by name, so that a name is found
 * by binary search and an index by plain array access. Load fills the array, sorts it and only
 * then numbers the records; LowerBound and Find depend on that order. The records are built by
 * placement new in m_pool, so Clear has to destroy each one and hand its memory back before the
 * pages go. One process-wide instance is created and deleted through free functions, and record
 * pointers become invalid with Clear or that deletion.
 */
#include "entity/entity_defs.h"

#include "entity/physics_shared.h"

#include <algorithm>
#include <new>

#include "core/kernel/logger.h"
#include "entity/def_names_check.h"
#include "core/registry/class_registry.h"
#include "core/text/string_util.h"
#include "entity/base_entity.h"

namespace vk2::ai {
namespace {

EntityDefs* g_entityDefs = nullptr;
void NoLoadingStep(int) {}
// Never null: it starts on the empty function and SetLoadingHook puts that back when given null,
// so CallLoadingHook calls it without a check.
LoadingHookFn g_loadingHook = NoLoadingStep;

void ReadPhysicsKeys(EntityDef& def, const ScriptDict& physics) {
    int solid = 0;
    if (physics.GetInt("solid_type", solid)) {
        // A value outside 0 to 6, such as 7, is reported and stored as 0; a missing key leaves the
        // record's default untouched.
        if (solid < 0 || solid > 6) {
            VK2_ERROR("Invalid solid type 'Def.%s.physics.solid_type=%d'", def.name.CStr(), solid);
            solid = 0;
        }
        def.solidType = solid;
    }
    bool flag = false;
    if (physics.GetBool("static", flag) && flag) def.physicsFlags |= DefPhysicsFlags::kStatic;
    flag = false;
    if (physics.GetBool("kinematic", flag) && flag) def.physicsFlags |= DefPhysicsFlags::kKinematic;
    // Starts true because only an explicit false sets kNoWakeup; a missing key leaves the flag
    // clear.
    flag = true;
    if (physics.GetBool("dbg_wakeup", flag) && !flag) def.physicsFlags |= DefPhysicsFlags::kNoWakeup;
    const uint32_t both = DefPhysicsFlags::kStatic | DefPhysicsFlags::kKinematic;
    // The mask is 0x1 | 0x8 = 0x9, and the comparison needs both bits. The conflict is only
    // reported: both flags stay set.
    if ((def.physicsFlags & both) == both)
        VK2_ERROR("Static object 'Def.%s' marked as kinematic!", def.name.CStr());
}

}  // namespace

EntityDefs::EntityDefs() : m_pool(sizeof(EntityDef), 32 * 1024) {}

EntityDefs::~EntityDefs() { Clear(); }

void EntityDefs::Clear() {
    for (EntityDef* def : m_defs) {
        def->~EntityDef();
        m_pool.Give(def);
    }
    m_defs.clear();
    m_table.Release();
    m_pool.FreePages();
}

bool EntityDefs::Load() {
    // New definitions: their names are checked afresh as entities spawn.
    ResetDefinitionNameChecks();
    m_pool.Prepare();
    m_table.Release();
    if (!ScriptDict::GetGlobalTable(m_table, "Def")) {
        VK2_ERROR("EntityDefs::Load: Failed to find entity defs table");
        return false;
    }
    m_defs.reserve(m_defs.size() + static_cast<size_t>(m_table.CountEntries()));
    bool result = true;
    ScriptDictIterator it(m_table);
    if (it.Begin()) {
        do {
            const char* key = nullptr;
            ScriptDict table;
            // In a do-while, continue still evaluates it.Next(), so a skipped entry moves the
            // iterator on instead of repeating.
            if (!it.GetKeyString(key) || !it.GetValueDict(table)) continue;
            FixedString<1024> name(key);
            // The array is unsorted until the loop has ended, so the binary search in Find cannot
            // serve here and the names are compared one by one.
            for (const EntityDef* other : m_defs)
                if (StrCompare(other->name.CStr(), name.CStr()) == 0) {
                    VK2_ERROR("Duplicate entity def name found: %s", name.CStr());
                    break;
                }
            const char* className = "BaseEntity";
            table.GetString("class", className);
            const ClassInfo* info = FindClassInfo(className);
            if (!info) {
                VK2_ERROR("Class '%s' for entityDef '%s' does not exist!", className, name.CStr());
                result = false;
                continue;
            }
            if (!IsKindOf(info, &BaseEntity::s_classInfo)) {
                VK2_ERROR("Object of class '%s' for entityDef '%s' is not Entity", className, name.CStr());
                result = false;
                continue;
            }
            // Measured on the 1024-character buffer, before the name is copied into the record's
            // much smaller FixedString<59>.
            if (name.Length() > kMaxEntityDefName) {
                VK2_ERROR("Name of entityDef '%s' is too long! (Max 50 chars!)", name.CStr());
                result = false;
                continue;
            }
            void* room = m_pool.Take();
            if (!room) {
                VK2_ERROR("EntityDefs::Load: out of memory at entityDef '%s'", name.CStr());
                result = false;
                break;
            }
            EntityDef* def = new (room) EntityDef;
            def->name = name.CStr();
            def->table = table;
            def->index = -1;
            m_defs.push_back(def);
            def->classInfo = info;
            const char* text = nullptr;
            if (table.GetString("model", text)) def->model = text;
            if (table.GetString("skin", text)) def->skin = text;
            float number = 0.0f;
            // The sign is dropped: a health of -50 is stored as 50.
            if (table.GetFloat("health", number)) def->health = number < 0.0f ? -number : number;
            if (table.GetFloat("maxViewDist", number)) def->maxViewDist = number;
            bool flag = true;
            if (table.GetBool("shadowCaster", flag)) def->shadowCaster = flag;
            flag = false;
            if (table.GetBool("damageable", flag)) def->damageable = flag;
            ScriptDict physics;
            if (table.GetDict(physics, "physics")) {
                ReadPhysicsParams(def->physics, physics);
                ReadPhysicsKeys(*def, physics);
            }
            CallLoadingHook(2);
        } while (it.Next());
        it.End();
    }
    // Stable, so records of equal name keep the order in which they were read, and LowerBound
    // lands on the first of them.
    std::stable_sort(m_defs.begin(), m_defs.end(), [](const EntityDef* a, const EntityDef* b) {
        return StrCompare(a->name.CStr(), b->name.CStr()) < 0;
    });
    // Positions are final only after the sort; from here At(def->index) returns def itself.
    for (size_t i = 0; i < m_defs.size(); ++i) m_defs[i]->index = static_cast<int32_t>(i);
    return result;
}

int EntityDefs::LowerBound(const char* name) const {
    // Must compare exactly as the sort in Load does. With the names crate, door and lamp, "cup"
    // gives 1; Find then sees that "door" is not "cup" and returns null.
    auto it = std::lower_bound(m_defs.begin(), m_defs.end(), name, [](const EntityDef* def, const char* n) {
        return StrCompare(def->name.CStr(), n) < 0;
    });
    return static_cast<int>(it - m_defs.begin());
}

EntityDef* EntityDefs::Find(const char* name) const {
    const int i = LowerBound(name);
    if (i >= Count() || StrCompare(m_defs[static_cast<size_t>(i)]->name.CStr(), name) != 0) return nullptr;
    return m_defs[static_cast<size_t>(i)];
}

EntityDef* EntityDefs::At(int index) const {
    return index >= 0 && index < Count() ? m_defs[static_cast<size_t>(index)] : nullptr;
}

EntityDefs* CreateEntityDefs() {
    if (!g_entityDefs) g_entityDefs = new EntityDefs;
    return g_entityDefs;
}

void DestroyEntityDefs() {
    delete g_entityDefs;
    g_entityDefs = nullptr;
}

EntityDefs* GetEntityDefs() { return g_entityDefs; }

void SetLoadingHook(LoadingHookFn hook) { g_loadingHook = hook ? hook : NoLoadingStep; }
void CallLoadingHook(int step) { g_loadingHook(step); }

}  // namespace vk2::ai
