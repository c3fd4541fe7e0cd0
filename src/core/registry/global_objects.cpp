/*
 * Keeps a fixed table of name-to-pointer entries in a function-local static and searches it
 * linearly from the front. Live entries fill the first count slots without gaps, so the end
 * pointer doubles as the "not found" result of a lookup. Registration appends at the end. Removal
 * copies later entries down, so entry pointers and an end pointer fetched earlier no longer match
 * the table afterwards.
 */
#include "core/registry/global_objects.h"

#include <cstring>

#include "core/kernel/logger.h"

namespace vk2 {

namespace {

struct GlobalObjectTable {
    GlobalObjectEntry entries[kMaxGlobalObjects];
    int count = 0;
    ~GlobalObjectTable() { count = 0; }
};

// Built on first use, so registrations never depend on static initialisation order.
GlobalObjectTable& Table() {
    static GlobalObjectTable table;
    return table;
}

}  // namespace

GlobalObjectEntry* GlobalObjectsBegin() { return Table().entries; }
GlobalObjectEntry* GlobalObjectsEnd() { return Table().entries + Table().count; }
int GlobalObjectCount() { return Table().count; }

GlobalObjectEntry* FindGlobalObject(const char* name) {
    GlobalObjectEntry* end = GlobalObjectsEnd();
    if (!name) return end;
    for (GlobalObjectEntry* e = Table().entries; e != end; ++e)
        if (std::strcmp(e->name.CStr(), name) == 0) return e;
    return end;
}

void* GetGlobalObject(const char* name) {
    GlobalObjectEntry* e = FindGlobalObject(name);
    return e != GlobalObjectsEnd() ? e->object : nullptr;
}

bool RegisterGlobalObject(const char* name, void* object) {
    if (!name || !*name || std::strlen(name) > static_cast<size_t>(kMaxGlobalObjectName)) {
        VK2_ERROR("RegisterGlobalObject(): named object table refuses the name '%s' (1 to %d characters)",
                  name ? name : "(null)", kMaxGlobalObjectName);
        return false;
    }
    GlobalObjectEntry* e = FindGlobalObject(name);
    if (e != GlobalObjectsEnd() && e->object) return false;
    if (Table().count >= kMaxGlobalObjects) {
        VK2_ERROR("RegisterGlobalObject(): named object table full (%d entries), '%s' refused",
                  kMaxGlobalObjects, name);
        return false;
    }
    GlobalObjectEntry& slot = Table().entries[Table().count++];
    slot.name.Assign(name);
    slot.object = object;
    return true;
}

void UnregisterGlobalObject(GlobalObjectEntry* first, GlobalObjectEntry* end) {
    GlobalObjectEntry* tableEnd = GlobalObjectsEnd();
    if (first < Table().entries) first = Table().entries;
    if (end > tableEnd) end = tableEnd;
    // The bounds were clamped to the live entries above, so a reversed range or one wholly outside
    // the table removes nothing.
    if (!first || !end || first >= end) return;
    GlobalObjectEntry* w = first;
    // With 5 entries and the range [1, 3), entries 3 and 4 are copied to slots 1 and 2 and count
    // becomes 3. Since w stays below r, no entry is overwritten before it has been read.
    for (GlobalObjectEntry* r = end; r != tableEnd; ++r) *w++ = *r;
    Table().count = static_cast<int>(w - Table().entries);
}

bool UnregisterGlobalObject(const char* name) {
    GlobalObjectEntry* e = FindGlobalObject(name);
    if (e == GlobalObjectsEnd()) return false;
    UnregisterGlobalObject(e, e + 1);
    return true;
}

}  // namespace vk2
