#pragma once
// The class records of the entity framework, registered with the class
// registry in a fixed order that gives them their class indices.
namespace vk2 {
struct ClassInfo;
}

namespace vk2::ai {

struct EntityDef;

constexpr int kEntityClassCount = 139;

// Registers the records once (again after the registry was reset).
void RegisterEntityClasses();
// The record at a registration position, null outside 0..138.
const ClassInfo* EntityClassAt(int index);
// Whether the def's class keeps its entities out of network games.
bool IsNetworkExcludedClass(const EntityDef* def);

}  // namespace vk2::ai
