#pragma once
// How each of 32 relationship groups regards each other group: 0 friendly,
// 1 neutral, 2 hostile. Row a, column b is how group a regards group b; the
// table is not kept symmetric. Scripts reach it as the global object
// "RelationshipTable".
#include <cstdint>

#include "core/registry/class_registry.h"

namespace vk2::ai {

class BaseEntity;

class RelationshipTable : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    static constexpr uint32_t kGroups = 32;

    RelationshipTable();

    // Friendly on the diagonal, neutral elsewhere.
    void Reset();
    // False (ERROR) for a group above 31 or a value above 2.
    bool Set(uint32_t a, uint32_t b, uint32_t value);
    // -1 (ERROR) for a group above 31.
    int32_t Get(uint32_t a, uint32_t b) const;

    const int32_t* Values() const { return &m_values[0][0]; }

private:
    int32_t m_values[kGroups][kGroups];
};

// How observer regards other, through the published table; neutral when
// either entity is null or no table is published.
int32_t GetEntityRelationship(const BaseEntity* observer, const BaseEntity* other);

}  // namespace vk2::ai
