// The global natives that read window rectangles, and the effect-resource
// lookup UI_SpawnEffect uses; they reach the window and the UI manager.
#pragma once

#include <cstdint>

namespace vk2 {

struct NativeArgs;

int UiWndGetRectNative(NativeArgs* a);
int UiWndGetLayerRectNative(NativeArgs* a);
int UiWndGetMaskRectNative(NativeArgs* a);
int UiWndToScreenNative(NativeArgs* a);
int UiWndToWindowNative(NativeArgs* a);
int UiWndToParentNative(NativeArgs* a);

// The handle of the effect resource of that name with one reference taken;
// -1 when there is none.
int32_t AcquireUiEffectResource(const char* name);
void ReleaseUiEffectResource(int32_t handle);

}  // namespace vk2
