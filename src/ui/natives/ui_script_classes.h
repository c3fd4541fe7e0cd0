// The script class records of the UI, registered parents first.
#pragma once

namespace vk2 {

struct ClassInfo;

// Registers the UI's class records that exist, in their fixed order (every
// parent before its children); names without a record are skipped.
// Records already registered are left alone.
void RegisterUiScriptClasses();

// Fills (or replaces) the record registered under one of the UI's class
// names; the widget library hands in the records of its classes this way.
// False for a name outside the list.
bool SetUiScriptClassRecord(const char* name, ClassInfo* record);

}  // namespace vk2
