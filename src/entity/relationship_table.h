#pragma once
// How each of 32 relationship groups regards each other group: 0 friendly,
// 1 neutral, 2 hostile. Row a, column b is how group a regards group b; the
// table is not kept symmetric. Scripts reach it as the global object
// "RelationshipTable".
#include <cstdint>

#include "core/registry/class_registry.h"
#include "core/xml/xml_document.h"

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

    // The level's "RelationshipTable" element: every value becomes 0, then
    // each "Relationship" child sets its pair ("entryIdx" = a * 32 + b, 0..1023;
    // "entryVal" 0..2). False for another node and at the first bad entry,
    // keeping the entries read before it.
    bool Load(const xml::Node& node);

    const int32_t* Values() const { return &m_values[0][0]; }

private:
    int32_t m_values[kGroups][kGroups];
};

// The published table, or null.
RelationshipTable* GetRelationshipTable();

// How observer regards other, through the published table; neutral when
// either entity is null or no table is published.
int32_t GetEntityRelationship(const BaseEntity* observer, const BaseEntity* other);

}  // namespace vk2::ai
