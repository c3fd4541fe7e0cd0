#include "entity/tag_point_list.h"

#include <algorithm>

#include "core/text/string_util.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"

namespace vk2::ai {

void TagPointList::Add(EntityHandle handle) {
    m_handles.push_back(handle);
    m_sorted = false;
}

void TagPointList::Remove(EntityHandle handle) {
    auto it = std::find(m_handles.begin(), m_handles.end(), handle);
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
        if (!na || !nb) return na && !nb;
        return StrCompare(na, nb) < 0;
    });
    m_sorted = true;
}

void TagPointList::Clear() {
    m_handles.clear();
    m_sorted = true;
}

}  // namespace vk2::ai
