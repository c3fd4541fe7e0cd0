/*
 * Keeps state values in a vector that Load fills and sorts by id, so Find can use a binary search;
 * Set and Get go through Find. Only Load adds records, so Set cannot create an id.
 */
#include "ui/states/ui_state_records.h"

#include <algorithm>

#include "script/script_dict.h"

namespace vk2 {

void UiStateRecords::Load(const ScriptDict& states) {
    m_records.clear();
    if (!states.IsValid()) return;
    // A negative count would turn into a huge size_t, hence the floor of 0.
    m_records.reserve(static_cast<size_t>(std::max(0, states.CountEntries())));
    ScriptDictIterator it(states);
    if (it.Begin()) {
        do {
            const char* name = nullptr;
            int id = 0;
            // In a do-while, continue jumps to the it.Next() test, so a skipped entry still
            // advances.
            if (!it.GetKeyString(name) || !it.GetValueInt(id)) continue;
            UiStateRecord record;
            record.id = id;
            record.name = FixedString<59>(name);
            m_records.push_back(std::move(record));
        } while (it.Next());
        it.End();
    }
    // Stable, so equal ids keep their iteration order and Find gives the first one read: ids 5, 2,
    // 5 become 2, 5, 5.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const UiStateRecord& a, const UiStateRecord& b) { return a.id < b.id; });
}

UiStateRecord* UiStateRecords::Find(int32_t id) {
    auto it = std::lower_bound(m_records.begin(), m_records.end(), id,
                               [](const UiStateRecord& r, int32_t v) { return r.id < v; });
    return (it != m_records.end() && it->id == id) ? &*it : nullptr;
}

void UiStateRecords::Set(int32_t id, const UiValue& value) {
    if (UiStateRecord* record = Find(id)) record->value = value;
}

const UiValue& UiStateRecords::Get(int32_t id) const {
    // Static, so the returned reference outlives the call.
    static const UiValue kNone = UiValue::Empty();
    auto* self = const_cast<UiStateRecords*>(this);
    const UiStateRecord* record = self->Find(id);
    return record ? record->value : kNone;
}

}  // namespace vk2
