// A widget class's own property table on top of its parent's: names and ids
// are looked up in the class's list first, then in the parent's.
#pragma once

#include <cstring>

#include "core/text/engine_array.h"
#include "ui/window/wnd_interfaces.h"

namespace vk2 {

// Holds its records as a plain aggregate, so a table can be filled with a brace list and N is
// fixed by the array. The lookups that the macro below generates ask this table first and turn to
// the parent only when it answers null. A record that reuses a parent's name or id therefore hides
// the parent's one in lookups.
template <size_t N>
struct WidgetPropertyTable {
    UiPropertyRecord records[N];

    // Compares whole names with case, in table order, so the first of two equal names wins. Each
    // record needs a non-null name, because strcmp reads it unchecked.
    const UiPropertyRecord* Find(const char* name) const {
        // A null name is simply not found here, and the generated FindProperty then passes the
        // same null on to the parent class.
        if (!name) return nullptr;
        for (const UiPropertyRecord& r : records)
            if (std::strcmp(r.name, name) == 0) return &r;
        return nullptr;
    }
    // Null means "not in this table". When the parent has no such id either, the generated getters
    // turn that into a null name or kind 0.
    const UiPropertyRecord* FindById(int32_t id) const {
        for (const UiPropertyRecord& r : records)
            if (r.id == id) return &r;
        return nullptr;
    }
    // Adds behind what the array already holds. The generated GetPropertyIds calls the parent
    // first, so parent ids come before these. Nothing is filtered, so an id present in both tables
    // is listed twice although a lookup finds only the class's own record.
    void AppendIds(EngineArray<int32_t>& ids) const {
        // The count already present is part of the request: 10 inherited ids and a table of 4 ask
        // for 14.
        ids.Reserve(ids.Count() + int32_t(N));
        for (const UiPropertyRecord& r : records) ids.Push(r.id);
    }
    // Walks the records in the same order as AppendIds, so the two lists of one table match by
    // position. The array receives the name pointers and not the characters, so the names must
    // outlive it.
    void AppendNames(EngineArray<const char*>& names) const {
        names.Reserve(names.Count() + int32_t(N));
        for (const UiPropertyRecord& r : records) names.Push(r.name);
    }
};

// The property-holder operations of a class over its table and its parent.
#define VK2_WIDGET_PROPERTY_LOOKUPS(Class, Base, table)                                           \
    const UiPropertyRecord* Class::FindProperty(const char* name) {                               \
        RegisterProperties();                                                                     \
        if (const UiPropertyRecord* r = (table).Find(name)) return r;                             \
        return Base::FindProperty(name);                                                          \
    }                                                                                             \
    const UiPropertyRecord* Class::FindPropertyById(int32_t id) {                                 \
        RegisterProperties();                                                                     \
        if (const UiPropertyRecord* r = (table).FindById(id)) return r;                           \
        return Base::FindPropertyById(id);                                                        \
    }                                                                                             \
    int32_t Class::GetPropertyId(const char* name) {                                              \
        const UiPropertyRecord* r = FindProperty(name);                                           \
        return r ? r->id : -1;                                                                    \
    }                                                                                             \
    const char* Class::GetPropertyName(int32_t id) {                                              \
        const UiPropertyRecord* r = FindPropertyById(id);                                         \
        return r ? r->name : nullptr;                                                             \
    }                                                                                             \
    int32_t Class::GetPropertyKind(int32_t id) {                                                  \
        const UiPropertyRecord* r = FindPropertyById(id);                                         \
        return r ? r->kind : 0;                                                                   \
    }                                                                                             \
    void Class::GetPropertyIds(EngineArray<int32_t>& ids) {                                       \
        Base::GetPropertyIds(ids);                                                                \
        (table).AppendIds(ids);                                                                   \
    }                                                                                             \
    void Class::GetPropertyNames(EngineArray<const char*>& names) {                               \
        Base::GetPropertyNames(names);                                                            \
        (table).AppendNames(names);                                                               \
    }                                                                                             \
    void Class::RegisterProperties() { Base::RegisterProperties(); }

}  // namespace vk2
