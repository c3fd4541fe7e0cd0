// What the layer classes share: keeping resource handles by name or by
// handle with one reference each, and reading a rectangle of an entry.
#pragma once

#include "core/text/fixed_string.h"
#include "ui/layers/wnd_layer.h"

namespace vk2 {

class ScriptDict;

// Gives the reference back; the handle becomes -1.
void ReleaseLayerHandle(UiResourceHandle& handle);
// The referenced handle of a name of the type flag; -1 for none.
UiResourceHandle FindLayerResource(const char* name, uint32_t typeFlag);
// Releases, stores the name (even when nothing has it) and looks it up.
void SetNamedHandle(UiResourceHandle& handle, FixedString<59>& stored, const char* name, uint32_t typeFlag);
// Nothing for the same handle; else a valid handle is kept (referenced,
// its name copied), anything else leaves -1 and no name.
void SetHandleDirect(UiResourceHandle& handle, FixedString<59>& stored, UiResourceHandle h);
// A copy of another layer's handle, referenced once more.
void CopyHandle(UiResourceHandle& handle, FixedString<59>& stored, UiResourceHandle from, const char* name);
// key (reference pixels) or absKey (virtual units), the aspect table first.
bool ReadEntryRect(const ScriptDict& entry, const char* key, const char* absKey, UiRect& out);

}  // namespace vk2
