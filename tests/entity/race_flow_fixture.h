// The race flow tests' fixture: a game logic with racer slots, base rules,
// a "UI" table that records each call as one line ("SvetophoreNext",
// "ShowWowMsgById You_win 0"), the speech from the log, network hooks that
// record what a server sends, and the game clock driven by the test.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_fixture.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/gameplay_tests.h"
#include "entity/race_vehicle.h"
#include "entity/racer_tables.h"
#include "support/log_capture.h"

namespace vk2::ai::test {

// A racer's vehicle that records what the rules do to it.
class FlowCar : public BaseEntity, public RaceVehicle {
public:
    // The static is built on the first call, not at program start, so the lookup of the parent
    // record "Vehicle" waits until SetUp registers this class.
    static ClassInfo& Record() {
        static ClassInfo info("FlowCar", sizeof(FlowCar), &CreateClassInstance<FlowCar>, &DestroyClassInstance,
                              FindClassInfo("Vehicle"));
        return info;
    }
    FlowCar() { SetClassInfo(&Record()); }
    void SetControlledByPlayer(bool on) override { controlled = on; }
    bool IsControlledByPlayer() const override { return controlled; }
    void SetAiEnabled(bool on) override { ai = on; }
    bool IsAiEnabled() const override { return ai; }
    void SetBrake(bool on) override { brake = on; }
    bool IsBrakeOn() const override { return brake; }
    void ClearDrivingInputs() override { throttle = 0.0f; }
    void Restore() override { ++restores; }
    bool RespawnOnTrack() override {
        ++respawns;
        return true;
    }
    float GetVehicleHealth() const override { return health; }
    float GetVehicleMaxHealth() const override { return 100.0f; }
    void SetVehicleHealth(float h) override { health = h; }

    // The defaults are chosen so that a change shows: the throttle starts at 1 so that clearing it
    // is visible, and health starts at 10 of 100 so that a repair has something to fill.
    bool controlled = true, ai = false, brake = false;
    float throttle = 1.0f, health = 10.0f;
    int restores = 0, respawns = 0;
};

// What a server's rules hand the network.
class RecordingNetwork : public NetworkHooks {
public:
    struct Sent {
        int racer, event;
        float value;
    };
    // Both connection queries answer true, so rules that ask see a live server connection and go
    // on to the two sends recorded below.
    bool IsConnected() override { return true; }
    bool IsServerConnection() override { return true; }
    void Stop(int) override {}
    void KickClient(int) override {}
    bool StartLanSearch() override { return false; }
    void SendChat(const char*) override {}
    void DumpByteFrequencies() override {}
    void SendAnnouncement(int racer, int event, float value) override { announcements.push_back({racer, event, value}); }
    void SendGpsTarget(int slot, int32_t netId) override { targets.push_back({slot, netId}); }

    std::vector<Sent> announcements;
    std::vector<std::pair<int, int32_t>> targets;
};

// Keeps each message it is handed, without a filter. What arrives is decided by the ids SetUp
// subscribes to.
struct BusRecorder : BusListener {
    std::vector<BusMessage> seen;
    void OnMessage(const BusMessage& m) override { seen.push_back(m); }
};

class RaceFlowTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // The definition below names the class by its string, so its record has to be registered
        // by then.
        RegisterClassInfo(FlowCar::Record());
        ASSERT_TRUE(LoadDefs("Def = { car = { class = 'FlowCar' } }"));
        ResetRacerTables();
        logic = CreateGameLogic();
        // The clock is static and shared by all tests. It starts at 100 rather than 0, so a time
        // measured from zero by mistake would stand out.
        GameClock::delta = 0.0f;
        GameClock::gameTime = 100.0f;
        GameClock::realTime = 100.0f;
        // Stays null when a bus already exists. TearDown destroys the bus only when this pointer
        // is set, so a bus owned elsewhere survives the test.
        m_bus = GetMessageBus() ? nullptr : CreateMessageBus();
        m_listener = GetMessageBus()->AddListener(&bus);
        GetMessageBus()->EnableListener(m_listener, true);
        for (int id : {50031, 50032}) GetMessageBus()->Subscribe(m_listener, id);
        // Each stub takes the table as self and joins the other arguments with spaces. The loop
        // uses ipairs, so a nil argument ends the line early.
        ASSERT_TRUE(Run(R"(
            calls = {}
            UI = {}
            for _, n in ipairs({'ShowHud', 'SvetophoreStart', 'SvetophoreNext', 'SvetophoreHide', 'ShowFinalScreen',
                                'ShowWowMsgById', 'ShowInfoTextById', 'ShowLapsCounter', 'SetLapsCounterMaxVal',
                                'SetLapsCounterCurVal'}) do
                UI[n] = function(self, ...)
                    local line = n
                    for _, a in ipairs({...}) do line = line .. ' ' .. tostring(a) end
                    calls[#calls + 1] = line
                end
            end)"));
        // Made directly instead of through CreateGameplayRules, so the fixture owns the object. A
        // test may delete it and put another in its place; TearDown deletes whichever is there.
        rules = new GameplayRules();
        rules->SetGameMode(1);
    }
    void TearDown() override {
        delete rules;
        // Tests register a recorder that lives on their own stack, so the pointer must not stay
        // behind for the next test.
        SetNetworkHooks(nullptr);
        GetMessageBus()->RemoveListener(m_listener);
        if (m_bus) DestroyMessageBus();
        DestroyGameLogic();
        ResetRacerTables();
        ClearGameplayTests();
        ClearCommandBuffer();
        // Console variables outlive the test. The two that tests here shorten go back to 3 and 600
        // seconds.
        cvars::sv_respawnTime.SetFloat(3.0f);
        cvars::test_gameplaysTime.SetFloat(600.0f);
        GameClock::gameTime = GameClock::realTime = GameClock::delta = 0.0f;
        EntityTest::TearDown();
    }

    // A racer in the game in this slot, driving this car.
    FlowCar* Racer(int slot, bool bot = false) {
        // The slot number is part of the entity's name, so slot 3 gets "car3" and racers in
        // different slots never share one.
        auto* car = static_cast<FlowCar*>(m_container->SpawnEntityByDefName("car", ("car" + std::to_string(slot)).c_str()));
        PlayerSlot& s = logic->playerSlots[slot];
        s.entity = car->GetHandle();
        // State 4 marks an active racer. Joining racers are given lower states by the tests.
        s.state = 4;
        s.flags[kSlotFlagBot] = bot ? 1 : 0;
        return car;
    }
    // The UI calls since the last look, and the speech.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        ScriptDict calls;
        if (ScriptDict::GetGlobalTable(calls, "calls"))
            for (int i = 0; i < calls.GetLength(); ++i) {
                const char* line = nullptr;
                if (calls.GetStringAt(i, line)) out.push_back(line);
            }
        // Emptying the table after copying it makes each look return only what came since the last
        // one.
        EXPECT_TRUE(Run("calls = {}"));
        return out;
    }
    std::vector<std::string> Speech() {
        std::vector<std::string> out;
        for (const std::string& line : m_log.Lines())
            if (line.rfind("Race speech '", 0) == 0) out.push_back(line.substr(13, line.size() - 14));
        // This clears the whole log, errors included, so a test that checks errors must read them
        // before asking for the speech.
        m_log.Clear();
        return out;
    }
    static std::string CommandBuffer() { return std::string(CommandBufferText(), CommandBufferLength()); }
    // Advances the game clock and runs the rules' update.
    void Step(float dt) {
        // Time moves before the update, so the rules already see the new time during this step.
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        GameClock::realTime += dt;
        rules->UpdateServer();
    }

    GameLogic* logic = nullptr;
    GameplayRules* rules = nullptr;
    BusRecorder bus;
    vk2::test::LogCapture m_log;
    MessageBus* m_bus = nullptr;
    int m_listener = -1;
};

}  // namespace vk2::ai::test
