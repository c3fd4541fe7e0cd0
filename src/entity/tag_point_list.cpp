/*
 * Keeps unique handles in a vector and looks up the entities' names afresh whenever it sorts, so
 * the order reflects the names at the last sort.
 */
#include "entity/tag_point_list.h"

#include <algorithm>

#include "core/kernel/logger.h"
#include "core/text/string_util.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"

namespace vk2::ai {

bool TagPointList::Add(EntityHandle handle) {
    // Tested before the capacity, so a handle already listed succeeds even when the list is full.
    if (Contains(handle)) return true;
    if (Count() >= kMaxTagPoints) {
        VK2_ERROR("Too many tag points");
        return false;
    }
    m_handles.push_back(handle);
    if (m_sorted) Sort();
    return true;
}

bool TagPointList::Contains(EntityHandle handle) const {
    return std::find(m_handles.begin(), m_handles.end(), handle) != m_handles.end();
}

void TagPointList::Remove(EntityHandle handle) {
    auto it = std::find(m_handles.begin(), m_handles.end(), handle);
    // Erasing keeps the order of the rest, so a sorted list stays sorted.
    if (it != m_handles.end()) m_handles.erase(it);
}

void TagPointList::Sort() {
    EntityContainer* container = GetEntityContainer();
    auto name = [container](EntityHandle h) -> const char* {
        BaseEntity* e = container ? container->GetEntity(h) : nullptr;
        return e ? e->GetName() : nullptr;
    };
    std::stable_sort(m_handles.begin(), m_handles.end(), [&](EntityHandle a, EntityHandle b) {
        const char* na = name(a);
        const char* nb = name(b);
        // A named handle goes before a nameless one; two nameless ones compare equal, as a strict
        // ordering requires.
        if (!na || !nb) return na && !nb;
        return StrCompare(na, nb) < 0;
    });
    m_sorted = true;
}

void TagPointList::Clear() {
    m_handles.clear();
    m_sorted = false;
}

}  // namespace vk2::ai
