// Typed values under numeric ids that the base script declares in UI.states
// and that outlive every window; sorted by id, looked up by id.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"
#include "ui/values/ui_value.h"

namespace vk2 {

class ScriptDict;

struct UiStateRecord {
    int32_t id = 0;
    FixedString<59> name;
    UiValue value = UiValue::Empty();
};

class UiStateRecords {
public:
    // Fills the records from a table name -> id (the name a string or a
    // number); other entries are skipped. Replaces what was there.
    void Load(const ScriptDict& states);
    void Clear() { m_records.clear(); }
    // The first record with the id; null when none.
    UiStateRecord* Find(int32_t id);
    // Stores into the record of the id; ignored when there is none.
    void Set(int32_t id, const UiValue& value);
    // The record's value; the empty value (neutral in every conversion) when
    // there is none.
    const UiValue& Get(int32_t id) const;
    const std::vector<UiStateRecord>& Records() const { return m_records; }

private:
    std::vector<UiStateRecord> m_records;
};

}  // namespace vk2
