#pragma once
// The level's tag points: at most 512 entity handles, kept sorted by the
// entities' names (byte order) once a level's entities have been read, with
// a flag telling whether the list is in its sorted state. Before that, new
// tag points are only appended.
#include <cstddef>
#include <vector>

#include "entity/entity_list.h"

namespace vk2::ai {

class TagPointList {
public:
    static constexpr int kMaxTagPoints = 512;

    // Appends the handle (a listed handle is not added twice) and, while the
    // list is sorted, sorts it again. False (ERROR "Too many tag points") when
    // the list is full.
    bool Add(EntityHandle handle);
    void Remove(EntityHandle handle);
    // A stable sort by name (byte order); handles that no longer resolve go
    // last. The list is sorted from then on.
    void Sort();
    // Empties the list and leaves it unsorted.
    void Clear();
    bool IsSorted() const { return m_sorted; }
    bool Contains(EntityHandle handle) const;
    int Count() const { return static_cast<int>(m_handles.size()); }
    EntityHandle At(int i) const { return m_handles[static_cast<size_t>(i)]; }

private:
    std::vector<EntityHandle> m_handles;
    bool m_sorted = false;
};

}  // namespace vk2::ai
