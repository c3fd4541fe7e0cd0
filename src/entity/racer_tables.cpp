// The racer tables: bot nicknames, racer colours and the vehicle
// classification, with their built-in values and their script tables.
#include "entity/racer_tables.h"

#include <cstring>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/entity_defs.h"
#include "entity/game_logic.h"
#include "platform/random.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// The list must fill all 27 places: a missing entry would be a null pointer, which Reset assigns
// to a name.
const char* const kBuiltInNickNames[kMaxBotNickNames] = {
    "Gravel",  "Mudlark", "Piston",  "Dusty",    "Redline", "Torque",  "Sprocket", "Ridge",  "Skid",
    "Camber",  "Boulder", "Rattler", "Scree",    "Clutch",  "Hazard",  "Nitro",    "Ditch",  "Axle",
    "Cinder",  "Badger",  "Rusty",   "Throttle", "Vortex",  "Quarry",  "Pothole",  "Drift",  "Bramble",
};

// Each value has its top byte at 0xFF, and none equals kNoFreeRacerColor, so a built-in colour
// can't be mistaken for that answer.
constexpr uint32_t kBuiltInColors[kRacerColorCount] = {
    0xFF0000FFu, 0xFF00FF00u, 0xFF00FFFFu, 0xFFFF0000u, 0xFFFF00FFu, 0xFFFFFF00u,
    0xFF00FF80u, 0xFFFF0080u, 0xFFFF8000u, 0xFF0080FFu, 0xFF8000FFu, 0xFF80FF00u,
    0xFF000080u, 0xFF008000u, 0xFF008080u, 0xFF800000u, 0xFF800080u, 0xFF808000u,
};

// Index 0 means no class, 1 to 6 match the stored classes and 7 has no list. GetVehicleClassName
// checks against a literal 8, which has to follow the length of this array.
const char* const kClassNames[] = {"unspecified", "4x4",     "suv",       "pickup",
                                   "trucks",      "extreme", "prototype", "same as player"};

// Only the first count names are valid. Emptying a class sets count to 0 and leaves the old text
// in place, so readers must stop at count.
struct VehicleClass {
    int count = 0;
    FixedString<59> names[kMaxVehiclesPerClass];
};

struct Tables {
    RacerName nicknames[kMaxBotNickNames];
    int nicknameCount = kMaxBotNickNames;
    uint32_t colors[kRacerColorCount] = {};
    VehicleClass classes[kVehicleClassCount];
    bool nicknamesLoaded = false;
    bool colorsLoaded = false;
    bool classificationLoaded = false;

    // Running Reset here makes the built-in nicknames and colours available to the getters before
    // any Load call.
    Tables() { Reset(); }
    void Reset() {
        for (int i = 0; i < kMaxBotNickNames; ++i) nicknames[i] = kBuiltInNickNames[i];
        nicknameCount = kMaxBotNickNames;
        std::memcpy(colors, kBuiltInColors, sizeof(colors));
        for (VehicleClass& c : classes) c.count = 0;
        nicknamesLoaded = colorsLoaded = classificationLoaded = false;
    }
};

// Built at the first call, so no other static object can see the tables before they are filled.
Tables& T() {
    static Tables tables;
    return tables;
}

// True when the table is to be read now (and marks it read).
bool TakeLoad(bool& loaded) {
    // The flag is set before the script table is looked up, so a table that is missing or too
    // short is not tried again unless dbg_forceReloadDefs is nonzero.
    if (loaded && cvars::dbg_forceReloadDefs.GetInt() == 0) return false;
    loaded = true;
    return true;
}

bool FindGlobalTable(ScriptDict& out, const char* name) {
    // The order matters: the global is looked up only while the script server runs.
    return g_scriptServer.IsRunning() && ScriptDict::GetGlobalTable(out, name) && out.IsValid();
}

// Entry k of a script array as a 32-bit colour, through 64 bits so that
// colours above 0x7FFFFFFF keep their bits; false unless it is a number.
bool ReadColorAt(const ScriptDict& table, int k, uint32_t& out) {
    lua_State* L = table.GetState();
    if (!L) return false;
    table.PushSelf();
    // Script arrays count from 1, so k = 0 reads element 1. The table and the value are both on
    // the stack now, hence the pop of 2 on either outcome.
    lua_rawgeti(L, -1, k + 1);
    // lua_type refuses numeric strings, which lua_isnumber would accept.
    const bool ok = lua_type(L, -1) == LUA_TNUMBER;
    if (ok) out = ScriptTruncToUInt(lua_tonumber(L, -1));
    lua_pop(L, 2);
    return ok;
}

// Compares whole names, case included, in every slot whether or not it is in use. Passing -1
// exempts no slot, and without game logic no name counts as taken.
bool NameTaken(const char* name, int exceptSlot) {
    GameLogic* logic = GetGameLogic();
    if (!logic) return false;
    for (int i = 0; i < GameLogic::kPlayerSlots; ++i)
        if (i != exceptSlot && std::strcmp(logic->playerSlots[i].name.CStr(), name) == 0) return true;
    return false;
}

}  // namespace

void LoadBotNickNames() {
    Tables& t = T();
    if (!TakeLoad(t.nicknamesLoaded)) return;
    ScriptDict table;
    if (!FindGlobalTable(table, "BotNickNames")) return;
    const int length = table.GetLength();
    if (length < kMinBotNickNames) {
        VK2_ERROR("Table 'BotNickNames' contain not enough values (need at least %d) and ignored", kMinBotNickNames);
        return;
    }
    // The count never grows.
    if (length < t.nicknameCount) t.nicknameCount = length;
    // With 10 script names the count drops from 27 to 10 and entries 0 to 9 are replaced; an entry
    // that is not usable text keeps its previous name. A forced reload with 20 names would still
    // read only 10.
    for (int k = 0; k < t.nicknameCount; ++k) {
        const char* name = nullptr;
        if (table.GetStringAt(k, name) && name) t.nicknames[k] = name;
    }
}

void LoadRacerColors() {
    Tables& t = T();
    if (!TakeLoad(t.colorsLoaded)) return;
    ScriptDict table;
    if (!FindGlobalTable(table, "RacerColors")) return;
    const int length = table.GetLength();
    if (length < kMinRacerColors) {
        VK2_ERROR("Table 'RacerColors' contain not enough values (need at least %d) and ignored", kMinRacerColors);
        return;
    }
    // A shorter table replaces only the front: 5 script colours leave the other 13 as they were,
    // and entries past 18 are ignored.
    const int n = length < kRacerColorCount ? length : kRacerColorCount;
    for (int k = 0; k < n; ++k) {
        uint32_t colour = 0;
        // The top byte is forced to 0xFF, so 0x00FF8000 is stored as 0xFFFF8000.
        // FindFreeRacerColor compares whole values, so slots must carry the colour in this form.
        if (ReadColorAt(table, k, colour)) t.colors[k] = colour | 0xFF000000u;
    }
}

void LoadVehicleClassification() {
    Tables& t = T();
    if (!TakeLoad(t.classificationLoaded)) return;
    // Emptied before the lookup, so a missing table leaves no classification at all, while
    // nicknames and colours keep their values in that case.
    for (VehicleClass& c : t.classes) c.count = 0;
    ScriptDict table;
    if (!FindGlobalTable(table, "VehicleClassification")) return;
    EntityDefs* defs = GetEntityDefs();
    for (int c = 1; c <= kVehicleClassCount; ++c) {
        ScriptDict list;
        // An entry that is not a table leaves its class empty, and the later classes are still
        // read.
        if (table.GetTypeAt(c - 1) != kScriptTable || !table.GetDictAt(list, c - 1)) continue;
        VehicleClass& target = t.classes[c - 1];
        const int n = list.GetLength();
        // A bad entry is reported and skipped without using up a place. The duplicate test
        // searches what has been accepted so far, so the first listing wins, even within one
        // class, and a repeat in a full class is reported as a repeat.
        for (int e = 1; e <= n; ++e) {
            const char* name = nullptr;
            if (list.GetTypeAt(e - 1) != kScriptString || !list.GetStringAt(e - 1, name) || !name || !*name) {
                VK2_ERROR("VehicleClassification: wrong vehicle defName value #%d in class %d", e, c);
            } else if (!defs || !defs->Find(name)) {
                VK2_ERROR("VehicleClassification: cannot find def '%s' in class %d", name, c);
            } else if (const int earlier = GetVehicleClass(name); earlier >= 1) {
                VK2_ERROR("VehicleClassification: Vehicle '%s' was found multiple times (in classes %d and %d)", name,
                          c, earlier);
            } else if (target.count >= kMaxVehiclesPerClass) {
                VK2_ERROR("VehicleClassification: Vehicle class '%d' is full (any vehicle class may consist from "
                          "maximum %d vehicles",
                          c, kMaxVehiclesPerClass);
            } else {
                target.names[target.count++] = name;
            }
        }
    }
}

int GetVehicleClass(const char* defName) {
    if (!defName || !*defName) return 0;
    // Called while the classification is still loading, so it has to work on a partly filled
    // table.
    const Tables& t = T();
    for (int c = 0; c < kVehicleClassCount; ++c)
        for (int i = 0; i < t.classes[c].count; ++i)
            if (std::strcmp(t.classes[c].names[i].CStr(), defName) == 0) return c + 1;
    return 0;
}

const char* GetVehicleClassName(int vehicleClass) {
    return vehicleClass >= 0 && vehicleClass < 8 ? kClassNames[vehicleClass] : "";
}

const char* PickBotNickname() {
    const Tables& t = T();
    const int n = t.nicknameCount;
    if (n <= 0) return "";
    const int start = plat::Random() % n;
    // The entry just before the start ends the walk. With n = 27 and start = 5, last is 4 and the
    // order is 5 to 26, then 0 to 4. With n = 1 both are 0 and that name is returned at once.
    const int last = (start + n - 1) % n;
    for (int i = start;; i = (i + 1) % n) {
        if (i == last || !NameTaken(t.nicknames[i].CStr(), -1)) return t.nicknames[i].CStr();
    }
}

RacerName MakeUniqueRacerName(const char* name, int slot) {
    // This name comes back as picked, with no digit added, even when all nicknames are taken.
    if (!name || !*name) return RacerName(PickBotNickname());
    RacerName candidate(name);
    if (!NameTaken(candidate.CStr(), slot)) return candidate;
    // If "Dusty" is taken the candidate becomes "Dusty1", then "Dusty2" and so on. A name already
    // at full capacity loses its last character to the digit instead.
    if (candidate.Length() < RacerName::kCapacity) candidate.Append('1');
    else candidate.Data()[candidate.Length() - 1] = '1';
    // A reference into the candidate, so raising the digit changes the name that the loop tests
    // next.
    char& digit = candidate.Data()[candidate.Length() - 1];
    while (NameTaken(candidate.CStr(), slot)) {
        // The search stops at 9, which bounds the loop to eight tests, for the digits 1 to 8.
        if (digit >= '8') {
            digit = '9';
            break;
        }
        ++digit;
    }
    return candidate;
}

uint32_t FindFreeRacerColor() {
    const Tables& t = T();
    GameLogic* logic = GetGameLogic();
    // Table order is the order of preference. Slots with state 0 don't hold a colour back, and
    // without game logic the first colour is returned.
    for (uint32_t colour : t.colors) {
        bool taken = false;
        for (int i = 1; logic && i < GameLogic::kPlayerSlots && !taken; ++i)
            taken = logic->playerSlots[i].state != 0 && logic->playerSlots[i].colour == colour;
        if (!taken) return colour;
    }
    return kNoFreeRacerColor;
}

int GetBotNickNameCount() { return T().nicknameCount; }

const char* GetBotNickName(int index) {
    const Tables& t = T();
    return index >= 0 && index < t.nicknameCount ? t.nicknames[index].CStr() : "";
}

uint32_t GetRacerColor(int index) {
    return index >= 0 && index < kRacerColorCount ? T().colors[index] : kNoFreeRacerColor;
}

int GetVehicleClassCount(int vehicleClass) {
    // Classes 1 to 6 live at indices 0 to 5; 0 and 7 are valid for GetVehicleClassName but have no
    // list, so they count 0.
    return vehicleClass >= 1 && vehicleClass <= kVehicleClassCount ? T().classes[vehicleClass - 1].count : 0;
}

const char* GetVehicleClassEntry(int vehicleClass, int index) {
    if (vehicleClass < 1 || vehicleClass > kVehicleClassCount) return "";
    const VehicleClass& c = T().classes[vehicleClass - 1];
    return index >= 0 && index < c.count ? c.names[index].CStr() : "";
}

void ResetRacerTables() { T().Reset(); }

}  // namespace vk2::ai
