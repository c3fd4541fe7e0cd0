// Class records and the is-a bit matrix. The engine keeps no compiler type
// information: each script-visible or down-castable class has a static ClassInfo,
// registered at start-up parents first, and "is c a kind of a" is one byte test.
#pragma once

#include <cstdint>

namespace vk2 {

class vk2Unk;
class ScriptMethodArgs;

constexpr int kMaxClasses = 256;

// A script method: returns the number of results it pushed.
using ScriptMethodFn = int (*)(ScriptMethodArgs* args);
struct ScriptMethod {
    const char* name;  // null ends a method table
    ScriptMethodFn function;
};

using ClassCreateFn = vk2Unk* (*)();
using ClassDestroyFn = void (*)(vk2Unk* object);

struct ClassInfo {
    constexpr ClassInfo(const char* name_, uint32_t instanceSize_, ClassCreateFn create_,
                        ClassDestroyFn destroy_, const ClassInfo* parent_,
                        const ScriptMethod* methods_ = nullptr)
        : name(name_), instanceSize(instanceSize_), create(create_), destroy(destroy_),
          parent(parent_), methods(methods_) {}

    const char* name;
    uint32_t instanceSize;
    ClassCreateFn create;    // null when the class cannot be created by name
    ClassDestroyFn destroy;
    const ClassInfo* parent; // null for the root
    int32_t classIndex = -1;
    int32_t isaByte = -1;      // classIndex / 8
    uint32_t isaMask = ~0u;    // 1 << (classIndex % 8)
    const ScriptMethod* methods;
    // Kept for the script binding: the state the class metatable was built for
    // (0 = none yet) and that metatable's registry reference.
    uint32_t scriptStateId = 0;
    int32_t scriptMetatableRef = -2;
};

// Row = class index, bit = class index of the class itself or an ancestor.
extern uint8_t g_classIsaMatrix[kMaxClasses][kMaxClasses / 8];

// Clears the matrix and the registry, unregisters every record and registers vk2Unk.
void ResetClassRegistry();
// Gives the record the next index and fills its matrix row. The parent chain must
// already be registered. Refuses (false, ERROR) when the table is full or a parent
// is missing. A record registered twice gets a new index; its old row stays.
bool RegisterClassInfo(ClassInfo& record);
// Exact, case-sensitive; a null name finds only a record whose name is null.
ClassInfo* FindClassInfo(const char* name);
int ClassRegistryCount();
ClassInfo* ClassRegistryAt(int index);

// Is class r a kind of class a? False when either is null or unregistered.
inline bool IsKindOf(const ClassInfo* r, const ClassInfo* a) {
    if (!r || !a || r->classIndex < 0 || a->classIndex < 0) return false;
    return (g_classIsaMatrix[r->classIndex][a->isaByte] & a->isaMask) != 0;
}

// Called by ~vk2Unk with a script reference the object still holds.
using ScriptRefReleaseFn = void (*)(int32_t ref);
void SetScriptRefReleaseHook(ScriptRefReleaseFn hook);
ScriptRefReleaseFn GetScriptRefReleaseHook();

// The root of every script-visible engine object.
class vk2Unk {
public:
    static ClassInfo s_classInfo;

    vk2Unk() = default;
    vk2Unk(const vk2Unk&) = delete;
    vk2Unk& operator=(const vk2Unk&) = delete;
    // Releases the script-side reference, when there is one.
    virtual ~vk2Unk();

    const ClassInfo* GetClassInfo() const { return m_classInfo; }
    int32_t GetScriptRef() const { return m_scriptRef; }
    void SetScriptRef(int32_t ref) { m_scriptRef = ref; }

    bool IsKindOf(const ClassInfo& target) const { return vk2::IsKindOf(m_classInfo, &target); }

protected:
    // Derived constructors name their own record.
    void SetClassInfo(const ClassInfo* info) { m_classInfo = info; }

private:
    const ClassInfo* m_classInfo = &s_classInfo;
    int32_t m_scriptRef = -2;
};

// Checked down-cast: the object when it is not null and of the target class or
// one derived from it, null otherwise. A null object never touches the registry.
template <typename T>
T* ClassCast(vk2Unk* object, const ClassInfo& target) {
    return (object && object->IsKindOf(target)) ? static_cast<T*>(object) : nullptr;
}

// Factory and destroy functions for records of the program's classes.
template <typename T>
vk2Unk* CreateClassInstance() { return new T(); }
void DestroyClassInstance(vk2Unk* object);

}  // namespace vk2
