// Property tables of the control classes: each class looks a property up in
// its own table first, then in its parent's, and lists its parent's first.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/text/engine_array.h"
#include "ui/window/wnd_interfaces.h"

namespace vk2::controls {

template <size_t N>
const UiPropertyRecord* FindIn(const UiPropertyRecord (&table)[N], const char* name) {
    if (!name) return nullptr;
    for (const UiPropertyRecord& r : table)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}
template <size_t N>
const UiPropertyRecord* FindIn(const UiPropertyRecord (&table)[N], int32_t id) {
    for (const UiPropertyRecord& r : table)
        if (r.id == id) return &r;
    return nullptr;
}
template <size_t N>
void PushIds(const UiPropertyRecord (&table)[N], EngineArray<int32_t>& ids) {
    for (const UiPropertyRecord& r : table) ids.Push(r.id);
}
template <size_t N>
void PushNames(const UiPropertyRecord (&table)[N], EngineArray<const char*>& names) {
    for (const UiPropertyRecord& r : table) names.Push(r.name);
}

}  // namespace vk2::controls
