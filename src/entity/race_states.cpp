// The race states of the gameplay rules (ready check, start countdown,
// finish, the wait between test runs), the repair and respawn of a racer,
// and the clock of a gameplay test run.
#include <cmath>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/gameplay_tests.h"
#include "entity/race_vehicle.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// Start-light values of event 0: three lights, then go.
constexpr int kEventStartLights = 0;
// These numbers must equal the case labels in GameplayRules::PlayAnnouncement, which switches on
// bare numbers, so nothing checks that the two agree.
constexpr int kEventRepairing = 1;
constexpr int kEventRepairCountdown = 2;
constexpr int kEventGameOver = 3;
constexpr int kEventFinalScreen = 4;
// Defined apart from the announcer's constant of the same name; the two must stay equal.
constexpr int kNoRacer = 10;

// The real time at which the wait between two test gameplays ends.
float g_autotestWaitEnd = 0.0f;

// Packs the stage to resume at into the result, so a state method can spread its work over several
// calls.
int ContinueAt(int stage) { return StageResult::kContinueAt + stage; }

PlayerSlot* Slots() {
    GameLogic* logic = GetGameLogic();
    return logic ? logic->playerSlots : nullptr;
}

// Null for a slot out of range or when there is no game logic, so a non-null vehicle also proves
// that Slots() is non-null.
RaceVehicle* SlotVehicle(int slot) {
    PlayerSlot* slots = Slots();
    return slots && slot >= 0 && slot < GameLogic::kPlayerSlots ? GetRaceVehicle(slots[slot].entity) : nullptr;
}

bool IsMultiplayer() {
    GameLogic* logic = GetGameLogic();
    return logic && logic->isNetworkGame;
}

bool IsNetworkClient() {
    GameLogic* logic = GetGameLogic();
    return logic && logic->isNetworkGame && !logic->isServer;
}

void FreezeAllRacers() {
    for (int slot = 0; slot < GameLogic::kPlayerSlots; ++slot) FreezeRaceVehicle(SlotVehicle(slot));
}

}  // namespace

// Only a network game that is not a test run waits here; others queue the countdown at once. The
// wait lasts while slot 0 or 1 is in state 1 or 2, or while fewer than two players are active.
int GameplayRules::StateReadyCheck(int& stage) {
    if (stage == 0) {
        if (IsMultiplayer() && !IsGameplayTestRun()) {
            FreezeAllRacers();
            return ContinueAt(1);
        }
        m_stateThread.ClearStates();
        m_stateThread.QueueStateById(GameplayState::kCountDown);
        return StageResult::kQueued;
    }
    if (stage != 1) return StageResult::kFailed;
    GameLogic* logic = GetGameLogic();
    if (logic) {
        for (int slot = 0; slot < 2; ++slot) {
            const int state = logic->playerSlots[slot].state;
            if (state == 1 || state == 2) return StageResult::kWait;
        }
        if (logic->CountActivePlayers() <= 1) {
            logic->SetPlayerReady(false);
            return StageResult::kWait;
        }
    }
    m_stateThread.ClearStates();
    m_stateThread.QueueStateById(GameplayState::kCountDown);
    return StageResult::kQueued;
}

// The lights and the go signal are all timed from one base, m_countdownStageTime, so a late frame
// delays its own light but not those after it.
int GameplayRules::StateCountDown(int& stage) {
    const float now = GameClock::gameTime;
    PlayerSlot* slots = Slots();
    switch (stage) {
        case 0:
            for (int slot = 0; slot < GameLogic::kPlayerSlots; ++slot) {
                RaceVehicle* v = SlotVehicle(slot);
                if (!v) continue;
                // Slots without the bot flag get player control; the rest have their driving
                // inputs cleared. All vehicles are held on the brake until stage 5 releases them.
                v->SetControlledByPlayer(slots[slot].flags[kSlotFlagBot] == 0);
                v->SetBrake(true);
                v->SetAiEnabled(false);
                if (!v->IsControlledByPlayer()) v->ClearDrivingInputs();
            }
            m_countdownStageTime = now;
            return ContinueAt(IsMultiplayer() ? 1 : 2);
        case 1:
            if (now < m_countdownStageTime + 1.0f) return StageResult::kWait;
            // Moves the base on after the extra second of a network game: begun at 10 s, the
            // lights come at 12, 13 and 14 s and go at 15 s.
            m_countdownStageTime = now;
            return ContinueAt(2);
        case 2:
        case 3:
        case 4: {
            // The lights at 1, 2 and 3 s.
            const int light = stage - 2;
            if (now < m_countdownStageTime + float(light + 1)) return StageResult::kWait;
            Announce(kNoRacer, kEventStartLights, float(light));
            return ContinueAt(stage + 1);
        }
        case 5:
            if (now < m_countdownStageTime + 4.0f) return StageResult::kWait;
            // The announcer reads any value from 3 up as go, so 4 needs no light of its own.
            Announce(kNoRacer, kEventStartLights, 4.0f);
            for (int slot = 0; slot < GameLogic::kPlayerSlots; ++slot)
                if (RaceVehicle* v = SlotVehicle(slot)) v->SetBrake(false);
            // A client ends its countdown without queueing the active state itself.
            if (IsNetworkClient()) return StageResult::kQueued;
            m_stateThread.ClearStates();
            m_stateThread.QueueStateById(GameplayState::kActive);
            return StageResult::kQueued;
        default: return StageResult::kFailed;
    }
}

int GameplayRules::StateFinish(int& stage) {
    const float now = GameClock::gameTime;
    if (stage == 0) {
        m_finishTime = now;
        int winner = kNoRacer;
        // The winner is a slot with state 4 and kind 1. If several match, the highest slot is
        // taken; if none does, kNoRacer stays and no racer is announced as winner.
        if (PlayerSlot* slots = Slots())
            for (int slot = 0; slot < GameLogic::kPlayerSlots; ++slot)
                if (slots[slot].state == 4 && slots[slot].kind == 1) winner = slot;
        FreezeAllRacers();
        Announce(winner, kEventGameOver, 0.0f);
        ClearRacerGpsTarget(0);
        ClearRacerGpsTarget(1);
        const bool testRun = IsGameplayTestRun();
        if (testRun || cvars::sv_logGameplayStatistic.GetInt() == 1) LogStatistics();
        if (!m_careerLevelName.IsEmpty() && g_scriptServer.IsRunning()) {
            ScriptDict profile, career;
            if (ScriptDict::GetGlobalTable(profile, "Profile") && profile.GetDict(career, "Career") &&
                career.IsValid() && career.BeginMethodCall("OnFinishLevel")) {
                career.PushString(m_careerLevelName.CStr());
                career.Call();
            }
        }
        // A test run ends here, without the three-second wait and the final screen; UpdateTestRun
        // queues the wait for the next test once the state thread is empty.
        return testRun ? StageResult::kQueued : ContinueAt(1);
    }
    if (stage != 1) return StageResult::kFailed;
    if (now < m_finishTime + 3.0f) return StageResult::kWait;
    Announce(kNoRacer, kEventFinalScreen, 0.0f);
    return StageResult::kQueued;
}

// Counts on real time, not the game time the other states use. Stage 0 must run first, since it
// sets the end time stage 1 compares with.
int GameplayRules::StateAutotestWait(int& stage) {
    if (stage == 0) {
        g_autotestWaitEnd = GameClock::realTime + 5.0f;
        return ContinueAt(1);
    }
    if (stage != 1) return StageResult::kFailed;
    if (GameClock::realTime <= g_autotestWaitEnd) return StageResult::kWait;
    StartNextTestGameplay();
    return StageResult::kQueued;
}

// True only when the time limit has passed and the next test gameplay was started. Queueing the
// wait after a finished race still returns false.
bool GameplayRules::UpdateTestRun() {
    if (!IsGameplayTestRun()) return false;
    if (GameClock::realTime - m_startTime > cvars::test_gameplaysTime.GetFloat()) {
        StartNextTestGameplay();
        return true;
    }
    if (m_stateThread.QueuedCount() == 0 && m_stateThread.PendingCount() == 0) {
        m_stateThread.ClearStates();
        m_stateThread.QueueStateById(GameplayState::kAutotestWait);
    }
    return false;
}

void GameplayRules::UpdateRespawnCountdowns() {
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        float& left = m_respawnCountdown[slot];
        // Zero means that no repair is running for the slot.
        if (left <= 0.0f) continue;
        const float before = left;
        left -= GameClock::delta;
        if (left <= 0.0f) {
            left = 0.0f;
            RespawnRacer(slot);
            continue;
        }
        // Announces the whole second just passed: going from 3.02 to 2.99 announces 3. A long
        // frame from 3.1 to 1.9 also announces only 3, and 2 is skipped.
        const int wholeBefore = int(before), wholeNow = int(left);
        if (slot < 2 && wholeBefore > wholeNow) Announce(slot, kEventRepairCountdown, float(wholeBefore));
    }
}

// Outside any gameplay mode the racer respawns at once. Otherwise the request is refused unless
// the race is active, the slot has a vehicle and no repair is already running, so repeated
// requests cannot restart the countdown.
bool GameplayRules::RequestRespawn(int slot) {
    if (!ValidSlot(slot)) return false;
    if (m_gameMode == kGameplayNone) {
        RespawnRacer(slot);
        return true;
    }
    RaceVehicle* vehicle = SlotVehicle(slot);
    if (!IsActiveStateFirst() || m_respawnCountdown[slot] > 0.0f || !vehicle) return false;
    Announce(slot, kEventRepairing, 0.0f);
    const float time = cvars::sv_respawnTime.GetFloat();
    // An infinite or NaN setting would never count down properly, so it becomes 0 like a negative
    // one, and the racer respawns immediately.
    m_respawnCountdown[slot] = std::isfinite(time) && time > 0.0f ? time : 0.0f;
    if (m_respawnCountdown[slot] > 0.0f) FreezeRaceVehicle(vehicle);
    else RespawnRacer(slot);
    return true;
}

void GameplayRules::RespawnRacer(int slot) {
    RaceVehicle* vehicle = SlotVehicle(slot);
    if (!vehicle) return;
    vehicle->RespawnOnTrack();
    vehicle->Restore();
    vehicle->SetVehicleHealth(vehicle->GetVehicleMaxHealth());
    // The vehicle is handed back to its bot or player only while driving is allowed. In other
    // states, such as after the finish, it is repaired but left frozen.
    if (IsActiveStateFirst() || m_gameMode == kGameplayNone) {
        vehicle->SetBrake(false);
        if (Slots()[slot].flags[kSlotFlagBot] != 0) vehicle->SetAiEnabled(true);
        else vehicle->SetControlledByPlayer(true);
        return;
    }
    FreezeRaceVehicle(vehicle);
}

}  // namespace vk2::ai
