#pragma once
// Entity definitions: the named entries of the global script table `Def`,
// turned into a name-sorted array of records that hold the entity class, the
// settings the engine reads often and a reference to the entry's own table.
#include <cstdint>
#include <vector>

#include "core/files/page_pool.h"
#include "core/text/fixed_string.h"
#include "entity/physics_shared.h"
#include "script/script_dict.h"

namespace vk2 {
struct ClassInfo;
}

namespace vk2::ai {

namespace DefPhysicsFlags {
constexpr uint32_t kStatic = 0x1;
constexpr uint32_t kKinematic = 0x8;
constexpr uint32_t kNoWakeup = 0x20;
}  // namespace DefPhysicsFlags

constexpr uint32_t kMaxEntityDefName = 50;

struct EntityDef {
    const ClassInfo* classInfo = nullptr;
    FixedString<251> model;
    FixedString<59> skin;
    float health = 0.0f;
    PhysicsShared physics;
    int32_t solidType = 0;  // 0 none, 1 collision model, 2 box, 3 sphere, 4-6 cylinders about x, y, z
    uint32_t physicsFlags = 0;
    float maxViewDist = 0.0f;
    bool shadowCaster = true;
    bool damageable = false;
    FixedString<59> name;
    int32_t index = -1;
    ScriptDict table;
};

class EntityDefs {
public:
    EntityDefs();
    ~EntityDefs();
    EntityDefs(const EntityDefs&) = delete;
    EntityDefs& operator=(const EntityDefs&) = delete;

    // Reads the table `Def`; true when no definition was refused.
    bool Load();
    // Returns every record, releases the table reference and frees the pages.
    void Clear();

    EntityDef* Find(const char* name) const;
    // First position whose name is not below name; Count() when none.
    int LowerBound(const char* name) const;
    int Count() const { return static_cast<int>(m_defs.size()); }
    // Null for an index outside the array.
    EntityDef* At(int index) const;

private:
    PagePool m_pool;
    ScriptDict m_table;
    std::vector<EntityDef*> m_defs;
};

// The process's definitions.
EntityDefs* CreateEntityDefs();
void DestroyEntityDefs();
EntityDefs* GetEntityDefs();

// The shell's loading-screen refresh; lengthy loading steps call it with 2.
using LoadingHookFn = void (*)(int);
void SetLoadingHook(LoadingHookFn hook);
void CallLoadingHook(int step);

}  // namespace vk2::ai
