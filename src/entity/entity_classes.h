#pragma once
// The class records of the entity framework, registered with the class
// registry in a fixed order that gives them their class indices.
#include <cstdint>

#include "core/registry/class_registry.h"

namespace vk2::ai {

struct EntityDef;

constexpr int kEntityClassCount = 139;

// Registers the records once (again after the registry was reset).
void RegisterEntityClasses();
// The record at a registration position, null outside 0..138.
const ClassInfo* EntityClassAt(int index);
// Fills the record of a class that lands outside this folder (the chess
// pieces) in place: its instance size, factory and script methods. The
// record keeps its name, parent and registration position. Null for a name
// that is not an entity class.
ClassInfo* FillEntityClassRecord(const char* name, uint32_t instanceSize, ClassCreateFn create,
                                 const ScriptMethod* methods);
// Registers the record of a class that the fixed table lacks, after the
// fixed records (no index of theirs moves), and keeps it: registering the
// entity classes again after a registry reset registers it again. A record
// already registered stays as it is. False (ERROR) for a record whose parent
// is not registered, or when the registry is full; a refused record is not
// kept.
bool AppendEntityClassRecord(ClassInfo& record);
// Whether the def's class keeps its entities out of network games.
bool IsNetworkExcludedClass(const EntityDef* def);

}  // namespace vk2::ai
