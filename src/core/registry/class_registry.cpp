/*
 * Keeps a table of class records and a bit matrix in which row i marks class i and its ancestors,
 * so that IsKindOf needs no walk up the parents. ResetClassRegistry empties both and registers the
 * root, after which other records follow, parents first. An object's destructor passes a script
 * reference it still holds to the release hook.
 */
#include "core/registry/class_registry.h"

#include <cstring>

#include "core/kernel/logger.h"

namespace vk2 {

uint8_t g_classIsaMatrix[kMaxClasses][kMaxClasses / 8];

namespace {

// Borrowed pointers: a record must stay alive while it is listed, since ResetClassRegistry writes
// to it.
ClassInfo* g_classes[kMaxClasses];
int g_classCount = 0;
ScriptRefReleaseFn g_releaseHook = nullptr;

void Unregister(ClassInfo& record) {
    record.classIndex = -1;
    record.isaByte = -1;
    record.isaMask = ~0u;
}

}  // namespace

constinit ClassInfo vk2Unk::s_classInfo("vk2Unk", sizeof(vk2Unk), &CreateClassInstance<vk2Unk>,
                                        &DestroyClassInstance, nullptr);

vk2Unk::~vk2Unk() {
    if (m_scriptRef != -2 && g_releaseHook) g_releaseHook(m_scriptRef);
}

void DestroyClassInstance(vk2Unk* object) {
    delete object;
}

void ResetClassRegistry() {
    std::memset(g_classIsaMatrix, 0, sizeof(g_classIsaMatrix));
    for (int i = 0; i < g_classCount; ++i) Unregister(*g_classes[i]);
    g_classCount = 0;
    RegisterClassInfo(vk2Unk::s_classInfo);
}

bool RegisterClassInfo(ClassInfo& record) {
    if (g_classCount >= kMaxClasses) {
        VK2_ERROR("RegisterClassInfo(): class registry full (%d classes), '%s' refused", kMaxClasses,
                  record.name ? record.name : "(null)");
        return false;
    }
    // The whole chain is checked before anything is stored, so a refused record changes nothing.
    for (const ClassInfo* p = record.parent; p; p = p->parent) {
        if (p->classIndex < 0) {
            VK2_ERROR("RegisterClassInfo(): class '%s' refused: its ancestor '%s' is not registered",
                      record.name ? record.name : "(null)", p->name ? p->name : "(null)");
            return false;
        }
    }
    int i = g_classCount;
    record.classIndex = i;
    record.isaByte = i / 8;
    record.isaMask = 1u << (i % 8);
    g_classes[g_classCount++] = &record;
    // Class 10 with parent 3 and root 0 sets bit 2 of byte 1 for itself, then bits 3 and 0 of byte
    // 0.
    for (const ClassInfo* p = &record; p; p = p->parent)
        g_classIsaMatrix[i][p->isaByte] = static_cast<uint8_t>(g_classIsaMatrix[i][p->isaByte] | p->isaMask);
    return true;
}

ClassInfo* FindClassInfo(const char* name) {
    for (int i = 0; i < g_classCount; ++i) {
        const char* n = g_classes[i]->name;
        // Null names are sorted out here because strcmp must not be given one.
        if (!name || !n) {
            if (!name && !n) return g_classes[i];
            continue;
        }
        if (std::strcmp(n, name) == 0) return g_classes[i];
    }
    return nullptr;
}

int ClassRegistryCount() { return g_classCount; }

ClassInfo* ClassRegistryAt(int index) {
    return (index >= 0 && index < g_classCount) ? g_classes[index] : nullptr;
}

// A null hook turns the release call off.
void SetScriptRefReleaseHook(ScriptRefReleaseFn hook) { g_releaseHook = hook; }
ScriptRefReleaseFn GetScriptRefReleaseHook() { return g_releaseHook; }

}  // namespace vk2
