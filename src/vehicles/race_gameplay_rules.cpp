// The race level's rules: race.lua read at Init, the grid put into the player
// slots when the level has loaded, the ready check queued at the start, and
// the race itself as the Active state.
#include "vehicles/race_gameplay_rules.h"

#include <cmath>
#include <cstdio>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "entity/racer_tables.h"
#include "level/path_object.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_follow.h"

namespace vk2::ai {

namespace {

// Stands in for a slot number in Announce when the event concerns no single racer, as with the lap
// count at the start.
constexpr int kNoRacer = 10;
// Announcer events of the race.
constexpr int kEventCheckpoint = 5;
constexpr int kEventWrongCheckpoint = 6;
constexpr int kEventNewLap = 7;
constexpr int kEventLastLap = 8;
// Sent once at the start, with the number of laps as its value.
constexpr int kEventLapCount = 26;
// Its value counts from 1 and names the lap being started, not the laps completed.
constexpr int kEventCurrentLap = 27;
// Its value is the racer's place, read from the slot's kind.
constexpr int kEventFinished = 29;

// Packs the next stage number into a state result; StateRace returns ContinueAt(1) to go on from
// its setup to its running stage.
int ContinueAt(int stage) { return StageResult::kContinueAt + stage; }

// Returns an empty string when there is no game logic or no level path, and both callers test for
// that. A separator is added just when the folder lacks one: "levels/a" and "levels/a/" both give
// "levels/a/race.lua".
std::string RaceFileOf(const GameLogic* logic) {
    const char* folder = logic ? logic->levelPath.CStr() : "";
    if (!*folder) return std::string();
    std::string path(folder);
    if (path.back() != '/' && path.back() != '\\') path += '/';
    return path + RaceGameplayRules::kRaceFile;
}

PlayerSlot* Slots() {
    GameLogic* logic = GetGameLogic();
    return logic ? logic->playerSlots : nullptr;
}

// Gives null for a slot out of range, for missing game logic and for a handle that resolves to no
// vehicle, so callers need one test.
Vehicle* SlotVehicle(int slot) {
    PlayerSlot* slots = Slots();
    return slots && slot >= 0 && slot < GameLogic::kPlayerSlots ? Vehicle::Cast(GetEntityByHandle(slots[slot].entity))
                                                                : nullptr;
}

// An entity already marked as removed counts as absent, so the race does not take a handle to
// something on its way out.
BaseEntity* NamedEntity(const std::string& name) {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container && !name.empty() ? container->GetEntityByName(name.c_str()) : nullptr;
    return e && !e->IsRemoved() ? e : nullptr;
}

// The skin a racer's car wears in its colour: "racer_rrggbb".
std::string RacerSkinName(uint32_t colour) {
    // The mask drops the top byte, so the number has at most six hex digits: 0xFF00A0FF becomes
    // "racer_00a0ff". That is 12 characters and the terminator, which fits the 16 bytes.
    char name[16];
    std::snprintf(name, sizeof name, "racer_%06x", unsigned(colour & 0xFFFFFFu));
    return name;
}

// The car in its racer's colour, when its model has that skin.
void WearRacerSkin(Vehicle* car, uint32_t colour) {
    // The skin is looked up first because SetSkin logs an error for an unknown name, while a model
    // without racer skins is an ordinary case here.
    const std::string skin = RacerSkinName(colour);
    if (car->FindSkin(skin.c_str()) >= 0) car->SetSkin(skin.c_str());
    else VK2_DEBUG("Race: '%s' has no skin %s", car->GetName(), skin.c_str());
}

// The first racer colour that none of the slots 1..9 in play and not slot 0
// carries.
uint32_t ColourOtherThanBots() {
    PlayerSlot* slots = Slots();
    for (int i = 0; i < kRacerColorCount; ++i) {
        const uint32_t c = GetRacerColor(i);
        bool taken = false;
        // Counting starts at 1 because slot 0 is the one being given a colour, and whatever colour
        // it still holds must not block the choice.
        for (int s = 1; slots && s < GameLogic::kPlayerSlots; ++s)
            if (slots[s].state != 0 && slots[s].colour == c) taken = true;
        if (!taken) return c;
    }
    // With every colour taken the first one is used again, so two racers can then share a colour.
    return GetRacerColor(0);
}

}  // namespace

// Null tells the caller that this is not a race level. The new object is not kept here, so it
// belongs to the caller.
GameplayRules* MakeRaceRulesForLevel() {
    const std::string file = RaceFileOf(GetGameLogic());
    if (file.empty() || !FileServer::FileExists(file.c_str())) return nullptr;
    return new RaceGameplayRules();
}

// Replaces the Active state alone and leaves the other states to the base. The cast turns a
// pointer to a derived member into the base's handler type, which holds as long as the handler is
// called on a RaceGameplayRules.
GameplayRules::StageHandler RaceGameplayRules::GetStateHandler(int stateId) {
    if (stateId == GameplayState::kActive) return static_cast<StageHandler>(&RaceGameplayRules::StateRace);
    return GameplayRules::GetStateHandler(stateId);
}

// Sets the defaults before reading the script, so each early return leaves a usable state: no
// gates, an empty grid, no road and a limit of 600 seconds. A script that fails is logged and does
// not stop the level.
void RaceGameplayRules::Init() {
    GameplayRules::Init();
    SetGameMode(GetGameplayTypeByName("Offroad_Race"));
    m_gateNames.clear();
    for (std::string& n : m_gridNames) n.clear();
    m_roadName.clear();
    m_timeLimit = 600.0f;
    const std::string file = RaceFileOf(GetGameLogic());
    if (file.empty() || !g_scriptServer.IsRunning()) return;
    // A stale table of an earlier race must not stand in for this one's.
    g_scriptServer.ExecString("Race = nil", "race");
    if (!g_scriptServer.ExecFile(file.c_str())) {
        VK2_ERROR("Race: failed to run %s: %s", file.c_str(), g_scriptServer.GetLastError());
        return;
    }
    ScriptDict race;
    if (!ScriptDict::GetGlobalTable(race, "Race")) {
        VK2_ERROR("Race: %s defines no table 'Race'", file.c_str());
        return;
    }
    ScriptDict list;
    // The same list object serves for the gates and then the grid, so it is released after each
    // use.
    if (race.GetDict(list, "gates")) {
        for (int i = 0; i < list.GetLength(); ++i) {
            const char* name = nullptr;
            // Empty gate names are dropped and the later gates move up, which keeps the lap order
            // without gaps.
            if (list.GetStringAt(i, name) && name && *name) m_gateNames.emplace_back(name);
        }
        list.Release();
    }
    if (race.GetDict(list, "grid")) {
        // Here the position matters, because entry i fills player slot i. An empty name leaves its
        // slot without a car instead of shifting the others, and entries past kGridSize are
        // ignored.
        for (int i = 0; i < list.GetLength() && i < kGridSize; ++i) {
            const char* name = nullptr;
            if (list.GetStringAt(i, name) && name) m_gridNames[i] = name;
        }
        list.Release();
    }
    const char* road = nullptr;
    if (race.GetString("road", road) && road) m_roadName = road;
    const float limit = race.GetFloatDefault("time_limit", 600.0f);
    // A limit that is zero, negative, infinite or not a number becomes 600. With a NaN limit the
    // time test in StateRace would be false for good, and a race that nobody finishes would not
    // end.
    m_timeLimit = std::isfinite(limit) && limit > 0.0f ? limit : 600.0f;
    race.Release();
}

// Turns the names read by Init into entity handles, which needs the level's entities to exist.
// What is missing is reported and left out, and the level still loads. A missing gate shortens the
// lap: three names with one absent make a lap of two gates.
bool RaceGameplayRules::OnLevelLoaded() {
    GameLogic* logic = GetGameLogic();
    if (!logic) return true;
    m_gates.clear();
    for (const std::string& name : m_gateNames) {
        BaseEntity* gate = NamedEntity(name);
        if (gate) m_gates.push_back(gate->GetHandle());
        else VK2_ERROR("Race: the gate '%s' is not in the level; it is left out", name.c_str());
    }
    // One line for what the level lacks to run a race.
    const bool road = PathObject::Cast(NamedEntity(m_roadName)) != nullptr;
    if (m_gates.empty() || !road)
        VK2_WARNING("Race: the level has %s%s%s; %s", m_gates.empty() ? "no gates" : "",
                    m_gates.empty() && !road ? " and " : "", road ? "" : "no road path for the computer's cars",
                    m_gates.empty() ? "the race ends at its time limit" : "they stay on the grid");

    // The bots first (slots 1..3), so the local player's colour can differ.
    for (int i = 1; i < kGridSize; ++i) {
        if (m_gridNames[i].empty()) continue;
        Vehicle* car = Vehicle::Cast(NamedEntity(m_gridNames[i]));
        if (!car) {
            VK2_ERROR("Race: the grid vehicle '%s' is not in the level; it is left out", m_gridNames[i].c_str());
            continue;
        }
        PlayerSlot& s = logic->playerSlots[i];
        // The slot is emptied before it is filled, so no score, flag or colour of an earlier user
        // carries over.
        s = PlayerSlot{};
        s.name = PickBotNickname();
        s.flags[kSlotFlagBot] = 1;
        s.entity = car->GetHandle();
        // State 4 marks a slot as a racer: the loops for timers, results and finishing skip slots
        // in other states.
        s.state = 4;
        // The kind field holds the place in the race, so the bots begin as 2, 3 and 4 by grid
        // position. SendResults later sorts by it.
        s.kind = i + 1;
        const uint32_t colour = FindFreeRacerColor();
        s.colour = colour;
        WearRacerSkin(car, colour);
        OnAddRacer(i);
    }
    if (!m_gridNames[0].empty()) {
        Vehicle* car = Vehicle::Cast(NamedEntity(m_gridNames[0]));
        if (!car) {
            VK2_ERROR("Race: the grid vehicle '%s' is not in the level; it is left out", m_gridNames[0].c_str());
        } else {
            const uint32_t colour = ColourOtherThanBots();
            logic->SetupLocalPlayer(GetLocalRacerNickname(), colour);
            PlayerSlot& s = logic->playerSlots[0];
            s.entity = car->GetHandle();
            s.state = 4;
            WearRacerSkin(car, colour);
        }
    }
    // Clears each slot, also those without a racer; the reset at the race start touches racers
    // alone.
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        m_passed[slot] = 0;
        m_finished[slot] = false;
        m_finishTime[slot] = 0.0f;
    }
    // A negative time means that nobody has finished yet.
    m_firstFinish = -1.0f;
    return true;
}

void RaceGameplayRules::OnStart() {
    // The HUD learns of the race before the base shows it.
    SendPlayerVehicle();
    GameplayRules::OnStart();
    m_stateThread.QueueStateById(GameplayState::kReadyCheck);
}

void RaceGameplayRules::SendPlayerVehicle() {
    if (!g_scriptServer.IsRunning()) return;
    GameLogic* logic = GetGameLogic();
    Vehicle* car = logic ? SlotVehicle(logic->localSlot) : nullptr;
    ScriptDict ui;
    // A HUD without the table or the method is not an error; the call is left out. Once
    // BeginMethodCall succeeds, the argument is pushed and Call completes it.
    if (!ScriptDict::GetGlobalTable(ui, "UI") || !ui.BeginMethodCall("SetPlayerVehicle")) return;
    ui.PushObject(car);
    ui.Call();
}

void RaceGameplayRules::UpdateClient() {
    GameplayRules::UpdateClient();
    if (!g_scriptServer.IsRunning()) return;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI") || !ui.BeginMethodCall("UpdateRaceHud")) return;
    ui.PushFloat(GameClock::delta);
    ui.Call();
}

// Counts completed laps, because m_passed counts gates over the whole race. With 4 gates, 9 passed
// gives 9 / 4 = 2. The empty test also prevents a division by zero.
int RaceGameplayRules::Lap(int slot) const {
    if (!ValidSlot(slot) || m_gates.empty()) return 0;
    return m_passed[slot] / int(m_gates.size());
}

// The remainder picks the gate within the lap: with 4 gates and 9 passed, 9 % 4 = 1 is the second
// gate in the list. The handle is resolved at each call, so a gate that has since gone gives no
// entity.
BaseEntity* RaceGameplayRules::NextGate(int slot) const {
    if (!ValidSlot(slot) || m_gates.empty() || m_finished[slot]) return nullptr;
    return GetEntityByHandle(m_gates[size_t(m_passed[slot]) % m_gates.size()]);
}

void RaceGameplayRules::StartBots() {
    PlayerSlot* slots = Slots();
    BaseEntity* road = NamedEntity(m_roadName);
    PathObject* path = PathObject::Cast(road);
    for (int slot = 0; slots && slot < kPlayerSlots; ++slot) {
        if (slots[slot].state != 4 || slots[slot].flags[kSlotFlagBot] == 0) continue;
        Vehicle* car = SlotVehicle(slot);
        if (!car) continue;
        // A missing or empty road only skips the path; the bot's AI is still switched on below.
        if (path && path->GetNum() > 0) {
            // The road from the point nearest the car.
            const int nearest = NearestPathPoint(path, car->GetPos());
            if (ValidatePathStart(nearest, m_roadName.c_str())) car->FollowLevelPath(path, nearest);
        }
        car->SetAiEnabled(true);
    }
}

// The finished flag freezes this racer's clock, since StateRace updates just the timers of
// unfinished racers. The places are refreshed before the announcement because it sends the slot's
// kind as the place.
void RaceGameplayRules::FinishRacer(int slot, float now) {
    m_finished[slot] = true;
    m_finishTime[slot] = now - m_raceStart;
    SetRaceTimer(slot, m_finishTime[slot]);
    // Only the first finisher sets this, so later ones do not restart the grace period.
    if (m_firstFinish < 0.0f) m_firstFinish = now;
    UpdatePlaces();
    PlayerSlot* slots = Slots();
    Announce(slot, kEventFinished, float(slots ? slots[slot].kind : 0));
    if (slot == 0) SetGpsTarget(nullptr);
    // A finished bot drives on along the road: stopped at the line it would
    // block the racers still coming.
}

bool RaceGameplayRules::AllFinished() const {
    PlayerSlot* slots = Slots();
    int racers = 0;
    for (int slot = 0; slots && slot < kPlayerSlots; ++slot) {
        if (slots[slot].state != 4) continue;
        ++racers;
        if (!m_finished[slot]) return false;
    }
    // With no racers this is false, so an empty race runs to its time limit instead of ending at
    // once.
    return racers > 0;
}

// Counts a gate for a racer while the Active state runs. Vehicles without a player slot, racers
// already finished and gates outside the race's list are ignored without an announcement.
void RaceGameplayRules::OnEnterCheckPoint(BaseEntity* gate, BaseEntity* vehicle) {
    if (!gate || !vehicle || !IsActiveStateFirst() || m_gates.empty()) return;
    const int slot = GetPlayerSlotOfEntity(vehicle->GetHandle());
    if (!ValidSlot(slot) || m_finished[slot]) return;
    bool ours = false;
    for (EntityHandle h : m_gates) ours = ours || h == gate->GetHandle();
    if (!ours) return;
    // A race gate out of turn is announced and changes no count. With gates A, B, C and A passed,
    // both C and a second crossing of A count as wrong.
    if (gate != NextGate(slot)) {
        Announce(slot, kEventWrongCheckpoint, 0.0f);
        return;
    }
    const float now = GameClock::gameTime;
    PlayerSlot* slots = Slots();
    ++m_passed[slot];
    // The count and the time of passing are stored in the slot before the places are refreshed.
    slots[slot].values[0] = float(m_passed[slot]);
    slots[slot].values[1] = now;
    UpdatePlaces();
    const int gates = int(m_gates.size());
    // A multiple of the gate count closes a lap. With 3 gates and 2 laps, counts 1 and 2 are plain
    // checkpoints, count 3 closes lap 1 and announces the last lap, then current lap 2, and count
    // 6 closes lap 2 and finishes the racer.
    if (m_passed[slot] % gates != 0) {
        Announce(slot, kEventCheckpoint, 0.0f);
    } else {
        const int lap = m_passed[slot] / gates;
        if (lap >= m_laps) {
            FinishRacer(slot, now);
            return;
        }
        Announce(slot, lap + 1 == m_laps ? kEventLastLap : kEventNewLap, float(lap));
        Announce(slot, kEventCurrentLap, float(lap + 1));
    }
    // Slot 0 is the local player's. This line is not reached on finishing, where FinishRacer has
    // already cleared the target.
    if (slot == 0) SetGpsTarget(NextGate(0));
}

void RaceGameplayRules::SendResults() {
    if (!g_scriptServer.IsRunning()) return;
    PlayerSlot* slots = Slots();
    ScriptDict rows;
    g_scriptServer.CreateTable(rows);
    // Rows by place; a racer that did not finish has no time (-1).
    int n = 0;
    // Going through the places in the outer loop gives sorted rows without a sort. Racers that
    // share a place come out in slot order, and a place outside 1..kPlayerSlots gets no row.
    for (int place = 1; slots && place <= kPlayerSlots; ++place)
        for (int slot = 0; slot < kPlayerSlots; ++slot) {
            if (slots[slot].state != 4 || slots[slot].kind != place) continue;
            ScriptDict row;
            g_scriptServer.CreateTable(row);
            row.SetString("name", slots[slot].name.CStr());
            row.SetInt("place", place);
            row.SetFloat("time", m_finished[slot] ? m_finishTime[slot] : -1.0f);
            // Rows are numbered from 0 without gaps even when a place has no racer, because n
            // grows just when a row is added.
            rows.SetDictAt(n++, row);
            row.Release();
        }
    ScriptDict ui;
    if (ScriptDict::GetGlobalTable(ui, "UI") && ui.BeginMethodCall("SetRaceResults")) {
        ui.PushDict(rows);
        ui.Call();
    }
    ui.Release();
    rows.Release();
}

// Stage 0 sets the race up once, then stage 1 runs at each update until the race is over.
int RaceGameplayRules::StateRace(int& stage) {
    const float now = GameClock::gameTime;
    PlayerSlot* slots = Slots();
    if (stage == 0) {
        m_raceStart = now;
        m_firstFinish = -1.0f;
        // The lap count is fixed for the race here, so changing the console variable later has no
        // effect on it. Zero or a negative value becomes one lap.
        const int laps = cvars::sv_lapCount.GetInt();
        m_laps = laps > 0 ? laps : 1;
        for (int slot = 0; slots && slot < kPlayerSlots; ++slot) {
            if (slots[slot].state != 4) continue;
            m_passed[slot] = 0;
            m_finished[slot] = false;
            slots[slot].values[0] = 0.0f;
            slots[slot].values[1] = 0.0f;
            SetRaceTimer(slot, 0.0f);
        }
        UpdatePlaces();
        Announce(kNoRacer, kEventLapCount, float(m_laps));
        Announce(kNoRacer, kEventCurrentLap, 1.0f);
        // The first target depends on the gate counts and finished flags, so it is set after the
        // reset above.
        SetGpsTarget(NextGate(0));
        StartBots();
        return ContinueAt(1);
    }
    if (stage != 1) return StageResult::kFailed;
    for (int slot = 0; slots && slot < kPlayerSlots; ++slot)
        if (slots[slot].state == 4 && !m_finished[slot]) SetRaceTimer(slot, now - m_raceStart);
    UpdatePlaces();
    // The three endings are independent, and the earliest one counts. With a limit of 600, a first
    // finish at 200 seconds ends the race by 260, while one at 580 still ends it at 600. The sign
    // test keeps the -1 of an unfinished race from being taken as a finish time.
    const bool over = AllFinished() || (m_firstFinish >= 0.0f && now - m_firstFinish >= kFinishGrace) ||
                      now - m_raceStart >= m_timeLimit;
    if (!over) return StageResult::kWait;
    SendResults();
    // The queue is emptied before the finish state goes in; the other way round, the finish state
    // would be cleared too.
    m_stateThread.ClearStates();
    m_stateThread.QueueStateById(GameplayState::kFinish);
    return StageResult::kQueued;
}

}  // namespace vk2::ai
