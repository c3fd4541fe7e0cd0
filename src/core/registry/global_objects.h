// Named global objects: a few engine singletons publish themselves by name so
// that code which cannot include their owner, and scripts, can reach them.
#pragma once

#include "core/text/fixed_string.h"

namespace vk2 {

constexpr int kMaxGlobalObjects = 128;
constexpr int kMaxGlobalObjectName = 31;

struct GlobalObjectEntry {
    FixedString<kMaxGlobalObjectName> name;
    void* object;  // not owned
};

// Appends {name, object} unless an entry of that name (exact, case-sensitive)
// holds a non-null object. An earlier entry with a null object stays in place
// and still answers lookups first. Refuses (false, ERROR) a null or empty name,
// a name longer than 31 characters and a full table.
bool RegisterGlobalObject(const char* name, void* object);
// Removes [first, end); later entries move down in order.
void UnregisterGlobalObject(GlobalObjectEntry* first, GlobalObjectEntry* end);
// Removes the first entry of that name; false when there is none.
bool UnregisterGlobalObject(const char* name);
// The first entry of that name, or GlobalObjectsEnd().
GlobalObjectEntry* FindGlobalObject(const char* name);
// The object of the first entry of that name, or null.
void* GetGlobalObject(const char* name);

GlobalObjectEntry* GlobalObjectsBegin();
GlobalObjectEntry* GlobalObjectsEnd();
int GlobalObjectCount();

}  // namespace vk2
