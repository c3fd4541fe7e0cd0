// The script class records of the UI, registered parents first.
#pragma once

namespace vk2 {

// Registers the UI's class records that exist, in their fixed order; the
// records of the widget classes join at their places when those classes
// exist. Records already registered are left alone.
void RegisterUiScriptClasses();

}  // namespace vk2
