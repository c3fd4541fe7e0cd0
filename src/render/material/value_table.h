#pragma once
// Value tables: named lists of numbers that a material parameter follows
// over time ("table pulse { 3 clamp { 0 1 0 } }" in ".mmt" files of the
// materials folder and in pattern files). Evaluate(x) reads the table at a
// position where 1.0 spans the whole table, interpolating unless the table
// snaps, repeating unless it clamps.
//
// Tables the evaluation could not read soundly are refused when parsed: a
// count below 2 without clamp, a count of 0 or below, no values block or an
// empty one. Values a shorter block leaves out are 0.
#include <cstdint>
#include <map>
#include <string>

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

enum ValueTableFlags : uint32_t { kTableSnap = 1, kTableClamp = 2 };

struct ValueTable {
    float* values = nullptr;  // count + 1 values; the last repeats the last value read
    int32_t count = 0;
    uint32_t flags = 0;
    std::string name;

    // Reads "Name { entries }" after the keyword "table"; null on failure
    // (logged with the table and source names).
    static ValueTable* Parse(Lexan& lexer, const char* sourceName);
    float Evaluate(float x) const;
    static void Destroy(ValueTable* table);
};

// The tables by name, as the material manager keeps them.
class ValueTableMap {
public:
    ValueTableMap() = default;
    ~ValueTableMap();
    ValueTableMap(const ValueTableMap&) = delete;
    ValueTableMap& operator=(const ValueTableMap&) = delete;

    // Parses one table (after "table"); a name already filed keeps its first
    // definition (still true). False when the table does not parse.
    bool AddValueTable(Lexan& lexer);
    const ValueTable* Find(const std::string& name) const;
    size_t Count() const { return m_tables.size(); }
    void Clear();

private:
    std::map<std::string, ValueTable*> m_tables;
};

// Every "%s*.mmt" file of the folder: each "table" token starts a table.
// False (ERROR "Can't open material tables file '%s'") at the first file
// that cannot be opened, or when no file matches.
bool LoadMaterialTables(const char* materialsFolder, ValueTableMap& tables);

}  // namespace vk2::rend
