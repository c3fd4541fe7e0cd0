#pragma once
// The level's tag points: a list of entity handles kept sorted by the
// entities' names, with a flag telling whether it is sorted.
#include <cstddef>
#include <vector>

#include "entity/entity_list.h"

namespace vk2::ai {

class TagPointList {
public:
    void Add(EntityHandle handle);
    void Remove(EntityHandle handle);
    // Sorts by name (byte order); handles that no longer resolve go last.
    void Sort();
    void Clear();
    bool IsSorted() const { return m_sorted; }
    int Count() const { return static_cast<int>(m_handles.size()); }
    EntityHandle At(int i) const { return m_handles[static_cast<size_t>(i)]; }

private:
    std::vector<EntityHandle> m_handles;
    bool m_sorted = true;
};

}  // namespace vk2::ai
