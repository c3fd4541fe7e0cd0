// The global UI natives of the scripts: window rectangles as four numbers,
// vertex-stream queries, sprite effects and pools, text masks, two keyboard
// queries and wide strings. Registered in one fixed order.
#pragma once

#include <cstdint>

namespace vk2 {

class ScriptServer;

// Registers the 21 natives; false when any registration is refused.
bool RegisterUiGlobalNatives(ScriptServer& server);

// Whether an object is one the create native of its class made and that has
// not been destroyed through its destroy native.
bool IsScriptOwnedUiObject(const void* object);

}  // namespace vk2
