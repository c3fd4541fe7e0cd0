// The script methods of the class record "Wnd": the whole script interface
// of a window, in their fixed order.
#pragma once

#include "core/registry/class_registry.h"

namespace vk2 {

// 228 entries and the closing null entry.
extern const ScriptMethod kWndMethods[];
// The script methods of the class record "UiManager": 85 entries and the
// closing null entry.
extern const ScriptMethod kUiManagerMethods[];

}  // namespace vk2
