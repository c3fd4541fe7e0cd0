// The global UI natives of the scripts: window rectangles as four numbers,
// vertex-stream queries, sprite effects and pools, text masks, two keyboard
// queries and wide strings. Registered in one fixed order.
#pragma once

#include <cstdint>

namespace vk2 {

class ScriptServer;

// Registers the 21 natives; false when any registration is refused.
bool RegisterUiGlobalNatives(ScriptServer& server);

// The text masks are drawn by the font side, which hands in its two
// operations: begin with 1 to 3 UI resource handles and as many rectangles
// {left, top, width, height}, and end. Without them the natives check their
// arguments and draw nothing.
struct UiFontMaskHooks {
    void (*begin)(int32_t count, const int32_t* handles, const float (*rects)[4]) = nullptr;
    void (*end)() = nullptr;
};
void SetUiFontMaskHooks(const UiFontMaskHooks& hooks);

// Whether an object is one the create native of its class made and that has
// not been destroyed through its destroy native.
bool IsScriptOwnedUiObject(const void* object);

}  // namespace vk2
