/*
 * Reads vehicle tuning from a script table into one global registry that is searched by name. The
 * first Find loads the global table through LoadFromTable, which reads ranges and kits, then
 * collects, sorts and reads the entries. ReadEntry checks one entry and AddEntry refuses empty or
 * duplicate names. A bad range or kit row is logged and keeps its former value, while a bad number
 * inside an entry drops that whole entry.
 */
#include "entity/vehicle_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/kernel/logger.h"
#include "script/script_dict.h"

namespace vk2::ai {

namespace {

// Null until Create and again after Destroy; Find and Clear accept that state.
VehicleSettingsRegistry* g_registry = nullptr;

float WordOf(const uint32_t* block, int n) {
    float v;
    std::memcpy(&v, &block[n], sizeof v);
    return v;
}

void SetWord(uint32_t* block, int n, float v) { std::memcpy(&block[n], &v, sizeof v); }

// Word 59 of the block is the gear count, an integer.
constexpr int kIntegerWord = 59;

// A kit: an array of five numbers or the keys spd, acc, bst, ofr, drb.
bool ReadKit(const ScriptDict& t, VehicleKit& out) {
    if (!t.IsValid()) return false;
    int32_t* fields[5] = {&out.spd, &out.acc, &out.bst, &out.ofr, &out.drb};
    static const char* const kKeys[5] = {"spd", "acc", "bst", "ofr", "drb"};
    // Values gather in a local kit and are copied only when all five pass, so a refused kit leaves
    // out as it was.
    VehicleKit kit;
    int32_t* mine[5] = {&kit.spd, &kit.acc, &kit.bst, &kit.ofr, &kit.drb};
    for (int i = 0; i < 5; ++i) {
        int v = 0;
        float f = 0.0f;
        // The position is tried before the key. A value found by neither becomes 0, so a table
        // with just spd = 5 gives 5, 0, 0, 0, 0 and replaces all earlier values. Fractions are
        // cut: 2.9 becomes 2.
        if (t.GetFloatAt(i, f)) {
            if (!std::isfinite(f)) return false;
            v = static_cast<int>(f);
        } else if (t.GetFloat(kKeys[i], f)) {
            if (!std::isfinite(f)) return false;
            v = static_cast<int>(f);
        }
        *mine[i] = v;
    }
    for (int i = 0; i < 5; ++i) *fields[i] = *mine[i];
    return true;
}

// A missing list or row leaves the present values alone. Rows are fetched from index 0 but logged
// from 1.
void ReadKitRow(const ScriptDict& root, const char* key, VehicleKit* rows, int count) {
    ScriptDict list;
    if (!root.GetDict(list, key)) return;
    for (int i = 0; i < count; ++i) {
        ScriptDict row;
        if (!list.GetDictAt(row, i)) continue;
        if (!ReadKit(row, rows[i])) VK2_ERROR("VehicleSettings.%s[%d]: kit with a non-finite value skipped", key, i + 1);
    }
}

// One entry table into out; false (logged) when it is refused.
bool ReadEntry(const char* name, const ScriptDict& t, VehicleSettings& out) {
    if (!name || !*name) {
        VK2_ERROR("VehicleSettings: an entry without a name skipped");
        return false;
    }
    if (std::strlen(name) > kVehicleSettingsNameLength) {
        VK2_ERROR("VehicleSettings: entry name '%s' longer than %u characters skipped", name,
                  kVehicleSettingsNameLength);
        return false;
    }
    ScriptDict physics;
    if (!t.GetDict(physics, "physics")) {
        VK2_ERROR("VehicleSettings.%s: no 'physics' table, entry skipped", name);
        return false;
    }
    const int n = physics.GetLength();
    // Each word has a fixed position, so a shorter or longer list is refused as a whole; the check
    // also bounds the writes to the block below.
    if (n != kVehicleSettingsBlockWords) {
        VK2_ERROR("VehicleSettings.%s: 'physics' holds %d numbers, %d expected; entry skipped", name, n,
                  kVehicleSettingsBlockWords);
        return false;
    }
    // Everything is built in e and copied to out at the end, so a refused entry leaves no
    // half-filled result.
    VehicleSettings e;
    e.name = name;
    for (int i = 0; i < n; ++i) {
        float f = 0.0f;
        if (!physics.GetFloatAt(i, f) || !std::isfinite(f)) {
            VK2_ERROR("VehicleSettings.%s: physics word %d is not a finite number; entry skipped", name, i);
            return false;
        }
        if (i == kIntegerWord) {
            // The number is stored as an integer, so 5.0 is kept as 5 and not as a float bit
            // pattern. Word would read these bits as a float and so does not give the count.
            const int32_t gears = static_cast<int32_t>(f);
            std::memcpy(&e.block[i], &gears, sizeof gears);
        } else {
            SetWord(e.block, i, f);
        }
    }
    ScriptDict kit;
    if (t.GetDict(kit, "kit") && !ReadKit(kit, e.baseKit)) {
        VK2_ERROR("VehicleSettings.%s: kit with a non-finite value; entry skipped", name);
        return false;
    }
    // This must follow the filling of the block, because two fallbacks come from it: without
    // ground_damping the linear damping word is used, and without handbrake_grip the grip word.
    struct Extra {
        const char* key;
        float* field;
        float fallback;
    } extras[] = {
        {"ground_damping", &e.groundDamping, WordOf(e.block, kSettingsWordLinearDamping)},
        {"handbrake_grip", &e.handbrakeGrip, WordOf(e.block, kSettingsWordGrip)},
        {"water_factor", &e.waterFactor, 1.0f},
        {"front_axle", &e.frontAxle, 0.0f},
        {"rear_axle", &e.rearAxle, 0.0f},
        {"front_wheel", &e.frontWheel, 0.0f},
        {"rear_wheel", &e.rearWheel, 0.0f},
    };
    for (const Extra& x : extras) {
        float f = x.fallback;
        if (t.GetFloat(x.key, f) && !std::isfinite(f)) {
            VK2_ERROR("VehicleSettings.%s: '%s' is not finite; entry skipped", name, x.key);
            return false;
        }
        *x.field = f;
    }
    out = e;
    return true;
}

}  // namespace

// An index outside the block gives 0, which cannot be told from a stored 0.
float VehicleSettings::Word(int n) const {
    return n >= 0 && n < kVehicleSettingsBlockWords ? WordOf(block, n) : 0.0f;
}

VehicleSettingsRegistry* VehicleSettingsRegistry::Get() { return g_registry; }

VehicleSettingsRegistry* VehicleSettingsRegistry::Create() {
    if (!g_registry) g_registry = new VehicleSettingsRegistry();
    return g_registry;
}

// Pointers obtained from Get, Create or Find are dead after this.
void VehicleSettingsRegistry::Destroy() {
    delete g_registry;
    g_registry = nullptr;
}

void VehicleSettingsRegistry::Clear() {
    if (g_registry) g_registry->Reset();
}

// Assigning a new object restores the default ranges and kits, drops the entries and puts m_loaded
// back to its starting value.
void VehicleSettingsRegistry::Reset() { *this = VehicleSettingsRegistry(); }

// The result points into the registry's entries, so it must not be kept across Clear or Destroy.
// Names must match exactly, including case.
const VehicleSettings* VehicleSettingsRegistry::Find(const char* name) {
    VehicleSettingsRegistry* r = g_registry;
    if (!r || !name || !*name) return nullptr;
    if (!r->m_loaded) {
        // Set before the lookup, so a missing table is not searched for again on every Find.
        r->m_loaded = true;
        ScriptDict table;
        if (ScriptDict::GetGlobalTable(table, kTableName)) r->LoadFromTable(table);
    }
    for (const VehicleSettings& e : r->entries)
        if (std::strcmp(e.name.CStr(), name) == 0) return &e;
    return nullptr;
}

// The first entry with a name wins, so the order in which LoadFromTable adds entries decides
// between duplicates.
bool VehicleSettingsRegistry::AddEntry(const VehicleSettings& entry) {
    if (entry.name.IsEmpty()) {
        VK2_ERROR("VehicleSettings: an entry without a name skipped");
        return false;
    }
    for (const VehicleSettings& e : entries)
        if (std::strcmp(e.name.CStr(), entry.name.CStr()) == 0) {
            VK2_ERROR("VehicleSettings: duplicate entry '%s' skipped", entry.name.CStr());
            return false;
        }
    entries.push_back(entry);
    return true;
}

// False means an invalid table; refused items do not change the result. Entries already present
// stay, so a second load can overwrite ranges but not an entry of the same name.
bool VehicleSettingsRegistry::LoadFromTable(const ScriptDict& table) {
    m_loaded = true;
    if (!table.IsValid()) return false;
    struct Range {
        const char* key;
        float* field;
    } ranges[] = {
        {"speedMin", &speedMin},           {"speedMax", &speedMax},
        {"accelMin", &accelMin},           {"accelMax", &accelMax},
        {"boostMin", &boostMin},           {"boostMax", &boostMax},
        {"boostBase", &boostBase},         {"gripMin", &gripMin},
        {"gripMax", &gripMax},             {"gripPercentMin", &gripPercentMin},
        {"gripPercentMax", &gripPercentMax}, {"offroadBMin", &offroadBMin},
        {"offroadBMax", &offroadBMax},     {"offroadCMin", &offroadCMin},
        {"offroadCMax", &offroadCMax},     {"durabilityMin", &durabilityMin},
        {"durabilityMax", &durabilityMax}, {"statScaleA", &statScaleA},
        {"statScaleB", &statScaleB},
    };
    for (const Range& x : ranges) {
        float f = 0.0f;
        if (!table.GetFloat(x.key, f)) continue;
        if (!std::isfinite(f)) {
            VK2_ERROR("VehicleSettings.%s is not finite; kept at %g", x.key, static_cast<double>(*x.field));
            continue;
        }
        *x.field = f;
    }
    ReadKitRow(table, "bodyUpgrades", bodyUpgrades, kGrades);
    ReadKitRow(table, "engineUpgrades", engineUpgrades, kGrades);
    ReadKitRow(table, "chassisUpgrades", chassisUpgrades, kGrades);
    ReadKitRow(table, "teamBonuses", teamBonuses, kTeams);
    ReadKitRow(table, "awardBonuses", awardBonuses, kAwards);

    // Entries: by name ({name = {...}}, read in name order so that the
    // registry is the same on every run) or as a list of tables with a
    // "name" field (where a name can come twice).
    ScriptDict list;
    if (!table.GetDict(list, "entries")) return true;
    struct Pending {
        std::string name;
        ScriptDict table;
        int order;
    };
    std::vector<Pending> pending;
    ScriptDictIterator it(list);
    if (it.Begin()) {
        do {
            ScriptDict value;
            const char* key = nullptr;
            if (!it.GetValueDict(value)) {
                VK2_ERROR("VehicleSettings.entries: an entry that is not a table skipped");
                // In a do-while loop this goes to the it.Next() test, so the iterator still
                // advances.
                continue;
            }
            const char* named = nullptr;
            if (!it.GetKeyString(key) || !key) continue;
            // A numeric key: the list form.
            char* end = nullptr;
            // A key is a list position when strtol consumes all of it: 12 is one, 12abc is not. An
            // entry keyed by digits therefore needs a name field; without one its name is empty
            // and ReadEntry refuses it.
            const long n = std::strtol(key, &end, 10);
            if (end && *end == '\0' && end != key) {
                value.GetString("name", named);
                pending.push_back({named ? named : "", value, static_cast<int>(n)});
            } else {
                pending.push_back({key, value, -1});
            }
        } while (it.Next());
        it.End();
    }
    // List items come first by position, then named entries by name: the keys zed, 2, abc, 1 are
    // read as 1, 2, abc, zed. A list item therefore beats a named entry with the same name in
    // AddEntry.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        if ((a.order < 0) != (b.order < 0)) return a.order >= 0;
        if (a.order >= 0) return a.order < b.order;
        return a.name < b.name;
    });
    for (const Pending& p : pending) {
        VehicleSettings e;
        if (ReadEntry(p.name.c_str(), p.table, e)) AddEntry(e);
    }
    return true;
}

}  // namespace vk2::ai
