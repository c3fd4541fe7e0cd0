/*
 * Parses named number tables from a token stream, files them by name and reads them at a position.
 * LoadMaterialTables hands the lexer to AddValueTable after each "table" token, and Parse consumes
 * the name and block and returns a heap-allocated table or null. The map owns what it files and
 * releases it through ValueTable::Destroy, since the struct has no destructor for its array.
 * Evaluate indexes that array relying on the count and extra element that Parse set up.
 */
#include "render/material/value_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"

namespace vk2::rend {

namespace {

float NumberValue(const LexanToken& t) {
    std::string text(t.begin, t.end);
    if (t.NumberKind() == kNumberFloat) return std::strtof(text.c_str(), nullptr);
    int base = t.NumberKind() == kNumberHex ? 16 : t.NumberKind() == kNumberOctal ? 8 : 10;
    return float(std::strtoull(text.c_str(), nullptr, base));
}

// Skips to the brace closing the block already entered.
void SkipBlock(Lexan& lexer) {
    LexanToken t;
    int depth = 1;
    while (depth > 0 && lexer.ReadToken(&t)) {
        if (t.IsChar('{')) ++depth;
        if (t.IsChar('}')) --depth;
    }
}

}  // namespace

ValueTable* ValueTable::Parse(Lexan& lexer, const char* source) {
    LexanToken t;
    if (!lexer.ReadToken(&t)) return nullptr;
    auto* table = new ValueTable();
    table->name = std::string(t.begin, t.end);
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) {
        VK2_ERROR("Expected '{' in table %s from %s", table->name.c_str(), source);
        Destroy(table);
        return nullptr;
    }
    int64_t count = 0;
    bool sawBlock = false;
    int read = 0;
    int32_t allocated = 0;  // the count the values array was made for
    float lastRead = 0.0f;
    while (lexer.ReadToken(&t) && !t.IsChar('}')) {
        if (t.Kind() == kTokenNumber) {
            double v = NumberValue(t);
            // A number above the int32 range wraps to a negative one: 3000000000 becomes
            // -1294967296, which the check on the count after the loop refuses. The min keeps the
            // cast to uint32_t in range.
            count = v > 2147483647.0 ? int64_t(int32_t(uint32_t(std::min(v, 4294967295.0)))) : int64_t(v);
            table->count = int32_t(count);
        } else if (t.Equals("snap")) {
            table->flags |= kTableSnap;
        } else if (t.Equals("clamp")) {
            table->flags |= kTableClamp;
        } else if (t.IsChar('{')) {
            sawBlock = true;
            read = 0;
            if (table->count > 0) {
                delete[] table->values;
                // The extra element repeats the last value read and the zero fill covers values
                // left out: "4 { 1 2 }" is stored as 1 2 0 0 2.
                table->values = new float[size_t(table->count) + 1]();
                allocated = table->count;
            }
            float last = 0.0f;
            while (lexer.ReadToken(&t) && !t.IsChar('}')) {
                if (read >= table->count) {
                    VK2_ERROR("Table %s contain more data then specified %d from %s", table->name.c_str(),
                              table->count, source);
                    SkipBlock(lexer);
                    break;
                }
                float v;
                if (t.Kind() == kTokenNumber) {
                    v = NumberValue(t);
                } else if (t.IsChar('-') && lexer.ReadToken(&t) && t.Kind() == kTokenNumber) {
                    v = -NumberValue(t);
                } else {
                    VK2_ERROR("Expected number in table %s from %s", table->name.c_str(), source);
                    // In "- }" the token after the sign is already the closing brace, and skipping
                    // from there would swallow the table's own '}' too.
                    if (!t.IsChar('}')) SkipBlock(lexer);
                    break;
                }
                table->values[read++] = last = v;
            }
            if (table->values && table->count > 0) table->values[table->count] = last;
            if (read) lastRead = last;
        } else {
            VK2_ERROR("Unexpected token '%s' while table parsing from '%s'", t.Text().CStr(), source);
        }
    }
    if (table->values && table->count > 0 && table->count != allocated) {
        // A count given after the values block: the array follows it.
        auto* resized = new float[size_t(table->count) + 1]();
        // The old extra element is not carried over, because its place moves with the count;
        // lastRead fills the new one.
        std::copy(table->values, table->values + std::min(allocated, table->count), resized);
        resized[table->count] = lastRead;
        delete[] table->values;
        table->values = resized;
    }
    // A single value leaves a repeating table no segment to wrap over, while a clamped one simply
    // becomes a constant.
    const char* refusal = nullptr;
    if (table->count <= 0)
        refusal = "it has no values";
    else if (!sawBlock || !table->values || read == 0)
        refusal = "its values block is missing or empty";
    else if (table->count < 2 && !(table->flags & kTableClamp))
        refusal = "it needs two values to repeat";
    if (refusal) {
        VK2_ERROR("Table %s from %s is refused: %s", table->name.c_str(), source, refusal);
        Destroy(table);
        return nullptr;
    }
    return table;
}

// N values make N - 1 segments. For { 0 1 0 }, x = 0.25 gives t = 0.5, halfway along segment 0, so
// the result is 0.5; repeating, x = 1.25 gives t = 2.5, d = 2 and index 0, again 0.5.
float ValueTable::Evaluate(float x) const {
    if (!values || count <= 0) return 0.0f;
    int32_t n = count - 1;
    float t = x * float(n);
    // Converting a float that int64_t cannot hold is undefined, so infinities, NaN and huge
    // positions are dealt with before the cast.
    if (!std::isfinite(t)) t = 0.0f;
    t = std::clamp(t, -1.0e9f, 1.0e9f);
    int64_t d = int64_t(std::floor(t));
    uint32_t index;
    float fraction;
    if (flags & kTableClamp) {
        // At x = 1 the index is the last value itself, so the interpolation below reads the extra
        // element, with a fraction of 0.
        index = uint32_t(std::clamp<int64_t>(d, 0, n));
        t = std::clamp(t, 0.0f, float(n));
        fraction = t - float(index);
    } else {
        // The index stays below n, so x = 1 wraps to the first value.
        index = n > 0 ? uint32_t(d) % uint32_t(n) : 0;
        fraction = t - float(d);
    }
    if (flags & kTableSnap) return values[index];
    return values[index] + (values[index + 1] - values[index]) * fraction;
}

void ValueTable::Destroy(ValueTable* table) {
    if (!table) return;
    delete[] table->values;
    delete table;
}

ValueTableMap::~ValueTableMap() { Clear(); }

void ValueTableMap::Clear() {
    for (auto& e : m_tables) ValueTable::Destroy(e.second);
    m_tables.clear();
}

bool ValueTableMap::AddValueTable(Lexan& lexer) {
    ValueTable* t = ValueTable::Parse(lexer, lexer.GetSourceName());
    if (!t) return false;
    // On a duplicate name the stored pointer stays, so earlier Find results remain valid and the
    // new table is freed here.
    if (!m_tables.emplace(t->name, t).second) ValueTable::Destroy(t);
    return true;
}

const ValueTable* ValueTableMap::Find(const std::string& name) const {
    auto it = m_tables.find(name);
    return it == m_tables.end() ? nullptr : it->second;
}

bool LoadMaterialTables(const char* folder, ValueTableMap& tables) {
    // The folder is joined as it stands, so it must end with a separator for the pattern to match
    // inside it.
    std::string pattern = std::string(folder) + "*.mmt";
    std::vector<std::string> files;
    for (const char* f = FileServer::FindFirst(pattern.c_str()); f; f = FileServer::FindNext()) files.push_back(f);
    if (files.empty()) return false;
    for (const std::string& f : files) {
        Lexan lexer;
        if (!lexer.OpenFile(f.c_str(), 0)) {
            VK2_ERROR("Can't open material tables file '%s'", f.c_str());
            return false;
        }
        LexanToken t;
        while (lexer.ReadToken(&t))
            if (t.Equals("table")) tables.AddValueTable(lexer);
    }
    return true;
}

}  // namespace vk2::rend
