/*
 * Stores a matrix of attitudes between groups and answers how one entity regards another. A new
 * table starts from the Reset values; a level's XML can then replace the whole matrix through
 * Load, and scripts change or read single cells through the two script methods, which go through
 * Set and Get. Set and Load both refuse values above 2, so Get's -1 can't be confused with a
 * stored value. Entity queries find the table through the global object registry.
 */
#include "entity/relationship_table.h"

#include <cstring>

#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "core/registry/global_objects.h"
#include "entity/base_entity.h"
#include "script/script_method_args.h"

namespace vk2::ai {
namespace {

RelationshipTable* SelfOf(ScriptMethodArgs* a) {
    return a->Self<RelationshipTable>(RelationshipTable::s_classInfo);
}

int ScriptSetRelationship(ScriptMethodArgs* a) {
    RelationshipTable* self = SelfOf(a);
    // Negative script numbers turn into huge unsigned ones, so Set's upper bound checks reject
    // them too: -1 becomes 4294967295.
    a->PushBool(self->Set(static_cast<uint32_t>(a->GetInt(1)), static_cast<uint32_t>(a->GetInt(2)),
                          static_cast<uint32_t>(a->GetInt(3))));
    return 1;
}

int ScriptGetRelationship(ScriptMethodArgs* a) {
    RelationshipTable* self = SelfOf(a);
    a->PushInt(self->Get(static_cast<uint32_t>(a->GetInt(1)), static_cast<uint32_t>(a->GetInt(2))));
    return 1;
}

// The null pair closes the list, which is handed to the class record without a count.
const ScriptMethod kRelationshipMethods[] = {
    {"SetRelationship", ScriptSetRelationship},
    {"GetRelationship", ScriptGetRelationship},
    {nullptr, nullptr},
};

}  // namespace

// constinit has the record initialised at compile time, so static constructors elsewhere can use
// it in any order.
constinit ClassInfo RelationshipTable::s_classInfo("RelationshipTable", sizeof(RelationshipTable),
                                                   &CreateClassInstance<RelationshipTable>, &DestroyClassInstance,
                                                   &vk2Unk::s_classInfo, kRelationshipMethods);

RelationshipTable::RelationshipTable() {
    SetClassInfo(&s_classInfo);
    Reset();
}

void RelationshipTable::Reset() {
    for (uint32_t a = 0; a < kGroups; ++a)
        for (uint32_t b = 0; b < kGroups; ++b) m_values[a][b] = a == b ? 0 : 1;
}

bool RelationshipTable::Set(uint32_t a, uint32_t b, uint32_t value) {
    if (a >= kGroups || b >= kGroups || value > 2) {
        // The casts back to int print a negative script argument as it was given.
        VK2_ERROR("Cannot set relationship %d between groups %d, %d!", static_cast<int>(value), static_cast<int>(a),
                  static_cast<int>(b));
        return false;
    }
    m_values[a][b] = static_cast<int32_t>(value);
    return true;
}

int32_t RelationshipTable::Get(uint32_t a, uint32_t b) const {
    if (a >= kGroups || b >= kGroups) {
        VK2_ERROR("Cannot get relationship between groups %d, %d!", static_cast<int>(a), static_cast<int>(b));
        return -1;
    }
    return m_values[a][b];
}

bool RelationshipTable::Load(const xml::Node& node) {
    // Cleared before the node is checked, so even a refused node wipes the table, and pairs that
    // are not listed end up friendly rather than at Reset's neutral.
    for (uint32_t a = 0; a < kGroups; ++a)
        for (uint32_t b = 0; b < kGroups; ++b) m_values[a][b] = 0;
    if (!node || std::strcmp(node.name(), "RelationshipTable") != 0) return false;
    for (xml::Node child = node.child("Relationship"); child; child = child.next_sibling("Relationship")) {
        pugi::xml_attribute index = child.attribute("entryIdx");
        pugi::xml_attribute value = child.attribute("entryVal");
        if (!index || !value) return false;
        // Read as signed decimals and compared unsigned, so negatives fail too.
        const auto i = static_cast<uint32_t>(StrToInt(index.value()));
        const auto v = static_cast<uint32_t>(StrToInt(value.value()));
        if (i >= kGroups * kGroups || v > 2) return false;
        // Index 35 is row 1, column 3, so it sets how group 1 regards group 3. A repeated index
        // overwrites the earlier value.
        m_values[i / kGroups][i % kGroups] = static_cast<int32_t>(v);
    }
    return true;
}

RelationshipTable* GetRelationshipTable() {
    auto* table = static_cast<vk2Unk*>(GetGlobalObject("RelationshipTable"));
    return ClassCast<RelationshipTable>(table, RelationshipTable::s_classInfo);
}

int32_t GetEntityRelationship(const BaseEntity* observer, const BaseEntity* other) {
    if (!observer || !other) return 1;
    RelationshipTable* relationships = GetRelationshipTable();
    if (!relationships) return 1;
    // The observer picks the row, so swapping the arguments can change the answer. An entity whose
    // group is above 31 yields -1, which callers must allow for.
    return relationships->Get(observer->GetRelationshipGroup(), other->GetRelationshipGroup());
}

}  // namespace vk2::ai
