#pragma once
// Precaching of the pick-ups that other entities drop or carry: an item
// def's model (a dynamic ammunition box's both models), and a script
// list of entity defs.
namespace vk2 {
class ScriptDict;
}

namespace vk2::ai {

// False (ERROR) when no def bears the name.
bool PrecacheItemDef(const char* defName);
// The defs named by entries 1 to 26 of the list; missing or empty entries
// are skipped.
void PrecacheDefList(const ScriptDict& list);

}  // namespace vk2::ai
