// The gameplay rules' race side: the lobby's local racer, places, the
// racers' network state, the start, a racer joining before the race and
// the "Gameplay" state thread.
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "core/net/bit_stream.h"
#include "core/net/bit_stream_delta.h"
#include "entity/entity_fixture.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "entity/gameplay_tests.h"
#include "entity/profile.h"
#include "entity/race_vehicle.h"
#include "entity/racer_tables.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;

// A racer's vehicle of the tests: its record's parent is "Vehicle".
class RaceCar : public BaseEntity, public RaceVehicle {
public:
    static ClassInfo& Record() {
        static ClassInfo info("RaceCar", sizeof(RaceCar), &CreateClassInstance<RaceCar>, &DestroyClassInstance,
                              FindClassInfo("Vehicle"));
        return info;
    }
    RaceCar() { SetClassInfo(&Record()); }
    void SetControlledByPlayer(bool on) override { controlled = on; }
    bool IsControlledByPlayer() const override { return controlled; }
    void SetAiEnabled(bool on) override { ai = on; }
    bool IsAiEnabled() const override { return ai; }
    void SetBrake(bool on) override { brake = on; }
    bool IsBrakeOn() const override { return brake; }
    void ClearDrivingInputs() override { throttle = 0.0f; }
    void Restore() override {}
    bool RespawnOnTrack() override { return false; }
    float GetVehicleHealth() const override { return 0.0f; }
    float GetVehicleMaxHealth() const override { return 0.0f; }
    void SetVehicleHealth(float) override {}

    bool controlled = true, ai = true, brake = false;
    float throttle = 1.0f;
};

// Rules of a plain mode: the base's behaviour.
GameplayRules* MakeBaseRules() { return new GameplayRules(); }

struct Messages : BusListener {
    std::vector<BusMessage> seen;
    void OnMessage(const BusMessage& m) override {
        if (m.id == 50029) seen.push_back(m);
    }
};

class RaceRulesTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        RegisterClassInfo(RaceCar::Record());
        ASSERT_TRUE(LoadDefs("Def = { car = { class = 'RaceCar' }, crate = { class = 'Crate' } }"));
        ResetRacerTables();
        logic = CreateGameLogic();
        SetMissionRulesFactory(&MakeBaseRules);
        m_folder = fs::temp_directory_path() / ("vk2_race_rules_" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        ProfileStartup(m_folder.string());
        m_bus = GetMessageBus() ? nullptr : CreateMessageBus();
        m_listener = GetMessageBus()->AddListener(&messages);
        GetMessageBus()->EnableListener(m_listener, true);
        GetMessageBus()->Subscribe(m_listener, 50029);
        cvars::net_nickname.SetString("");
    }
    void TearDown() override {
        GetMessageBus()->RemoveListener(m_listener);
        if (m_bus) DestroyMessageBus();
        DestroyGameplayRules();
        SetMissionRulesFactory(nullptr);
        ProfileShutdown();
        DestroyGameLogic();
        ResetRacerTables();
        ClearGameplayTests();
        ClearCommandBuffer();
        cvars::cam_mode.SetInt(0);
        EntityTest::TearDown();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    RaceCar* Car(const char* name) { return static_cast<RaceCar*>(m_container->SpawnEntityByDefName("car", name)); }

    GameLogic* logic = nullptr;
    Messages messages;
    fs::path m_folder;
    MessageBus* m_bus = nullptr;
    int m_listener = -1;
};

TEST_F(RaceRulesTest, LobbyLoadsTheLocalRacerFromTheProfile) {
    ProfileSlot& profile = GetProfile()->Slot(0);
    profile.name = "Ann";
    ASSERT_TRUE(Run("prof = { current_vehicle_upgrades = { body = 2, chassis = 5, skin = 'red' } }"));
    ASSERT_TRUE(ScriptDict::GetGlobalTable(profile.table, "prof"));
    // The racer tables are loaded on the way.
    ASSERT_TRUE(Run("BotNickNames = {'a','b','c','d','e','f','g','h','i','j'}"));
    logic->playerSlots[3].name = "Ann";
    logic->playerSlots[0].definitionName = "old";
    logic->playerSlots[1].state = 1;
    logic->playerSlots[1].colour = GetRacerColor(0);

    ASSERT_TRUE(CreateGameplayRules("Mp_Lobby"));
    GameplayRules* rules = GetGameplayRules();
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->IsLobby());
    EXPECT_EQ(rules->GetGameMode(), kGameplayNone);
    EXPECT_EQ(GetGameplayMask(), 0xFFFFFFFFu);
    EXPECT_EQ(GetBotNickNameCount(), 10);
    const PlayerSlot& local = logic->playerSlots[0];
    EXPECT_STREQ(local.name.CStr(), "Ann1");
    EXPECT_STREQ(local.definitionName.CStr(), "Vehicle_TEST1");
    EXPECT_EQ(local.info[0], 2);
    EXPECT_EQ(local.info[1], 0);
    EXPECT_EQ(local.info[2], 5);
    EXPECT_STREQ(local.text.CStr(), "red");

    // The level loaded: the local player joins with the profile's name and
    // the first colour no other racer wears.
    EXPECT_TRUE(rules->OnLevelLoaded());
    EXPECT_STREQ(local.name.CStr(), "Ann");
    EXPECT_EQ(local.colour, GetRacerColor(1));
    EXPECT_EQ(local.state, 3);
    cvars::net_nickname.SetString("Nick");
    EXPECT_STREQ(GetLocalRacerNickname(), "Nick");
    cvars::net_nickname.SetString("");

    // The profile's own vehicle; no upgrades table clears the bytes.
    ASSERT_TRUE(Run("prof = { current_vehicle = 'Vehicle_Other' }"));
    ASSERT_TRUE(ScriptDict::GetGlobalTable(profile.table, "prof"));
    ASSERT_TRUE(CreateGameplayRules("mp_lobby"));
    EXPECT_STREQ(local.definitionName.CStr(), "Vehicle_Other");
    EXPECT_EQ(local.info[0], 0);
    EXPECT_STREQ(local.text.CStr(), "");

    // Any other name, the empty one too, makes the mission rules.
    ASSERT_TRUE(CreateGameplayRules(""));
    ASSERT_NE(GetGameplayRules(), nullptr);
    EXPECT_EQ(GetGameplayRules()->GetGameMode(), kGameplayMissionScript);
    EXPECT_EQ(GetGameplayMask(), 0xFFFFFFFFu);
    GetGameplayRules()->SetGameMode(13);
    EXPECT_EQ(GetGameplayMask(), 0x1000u);
}

TEST_F(RaceRulesTest, PlacesFromScoresAndTieBreaks) {
    GameplayRules rules;
    struct Racer {
        int state;
        float score, tieBreak;
        int oldPlace, place;
    } racers[] = {
        {4, 10.0f, 5.0f, 9, 2},  // equal score, equal tie-break: shared place
        {4, 10.0f, 5.0f, 9, 2},
        {4, 10.0f, 2.0f, 9, 1},  // equal score, lower tie-break first
        {4, 3.0f, 0.0f, 9, 4},
        {3, 99.0f, 0.0f, 7, 7},  // not active: keeps its place and counts for nobody
        {0, 50.0f, 0.0f, 0, 0},
    };
    for (int i = 0; i < 6; ++i) {
        PlayerSlot& s = logic->playerSlots[i];
        s.state = racers[i].state;
        s.values[0] = racers[i].score;
        s.values[1] = racers[i].tieBreak;
        s.kind = racers[i].oldPlace;
    }
    rules.UpdatePlaces();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(logic->playerSlots[i].kind, racers[i].place) << i;

    // Removing a racer re-ranks only while Active is the first state.
    logic->playerSlots[2].values[0] = 0.0f;
    rules.OnRemoveRacer(5);
    EXPECT_EQ(logic->playerSlots[0].kind, 2);
    ASSERT_EQ(rules.States().QueueStateById(GameplayState::kActive), StageResult::kQueued);
    rules.OnRemoveRacer(5);
    EXPECT_EQ(logic->playerSlots[0].kind, 1);
    EXPECT_EQ(logic->playerSlots[2].kind, 4);
}

// Writes the rules' state against a base (none: full width) and gives the
// bits written.
int WriteState(GameplayRules& rules, net::BitStream* base, net::BitStream& newBase, net::BitStream& out) {
    if (base) base->SetReadPosition(0);
    net::BitStreamDelta delta(base, &newBase, &out, nullptr);
    rules.WriteNetState(delta);
    return out.BitsUsed();
}

TEST_F(RaceRulesTest, NetStateCostsOneBitPerUnchangedValueAndReadsBack) {
    for (int i = 0; i < GameLogic::kPlayerSlots; ++i) {
        logic->playerSlots[i].kind = i + 1;
        logic->playerSlots[i].values[0] = 10.0f * static_cast<float>(i);
    }
    struct Case {
        GameplayType mode;
        int unchangedBits;
    } cases[] = {{kGameplayMissionScript, 20}, {1, 30}, {13, 30}, {3, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GameplayRules rules;
        rules.SetGameMode(c.mode);
        net::BitStream base, next, full, delta, unused;
        const int perSlot = IsTimedGameplay(c.mode) ? 8 + 64 : 8 + 32;
        EXPECT_EQ(WriteState(rules, nullptr, base, full), 10 * perSlot);
        EXPECT_EQ(WriteState(rules, &base, next, delta), c.unchangedBits);

        // A client reads the full form back into its slots and timers.
        PlayerSlot saved[GameLogic::kPlayerSlots];
        for (int i = 0; i < GameLogic::kPlayerSlots; ++i) saved[i] = logic->playerSlots[i];
        for (PlayerSlot& s : logic->playerSlots) s.kind = 0, s.values[0] = -1.0f;
        GameplayRules client;
        client.SetGameMode(c.mode);
        full.SetReadPosition(0);
        net::BitStreamDelta reader(nullptr, &unused, nullptr, &full);
        client.ReadNetState(reader);
        for (int i = 0; i < GameLogic::kPlayerSlots; ++i) {
            EXPECT_EQ(logic->playerSlots[i].kind, saved[i].kind);
            EXPECT_EQ(logic->playerSlots[i].values[0], saved[i].values[0]);
            EXPECT_EQ(client.GetRaceTimer(i), -1.0f);
        }
        // The one-bit form against the same base gives the same values.
        for (PlayerSlot& s : logic->playerSlots) s.kind = 0, s.values[0] = -1.0f;
        base.SetReadPosition(0);
        delta.SetReadPosition(0);
        net::BitStream again;
        net::BitStreamDelta deltaReader(&base, &again, nullptr, &delta);
        client.ReadNetState(deltaReader);
        EXPECT_EQ(delta.BitsLeft(), 0);
        for (int i = 0; i < GameLogic::kPlayerSlots; ++i) {
            EXPECT_EQ(logic->playerSlots[i].kind, saved[i].kind);
            EXPECT_EQ(logic->playerSlots[i].values[0], saved[i].values[0]);
        }
    }
}

TEST_F(RaceRulesTest, NetStateFromAPeerKeepsWhatItCannotTrust) {
    // The stream a peer might send, written by hand: slot 0 whole with a NaN
    // score and an infinite timer, slot 1 whole, slot 2 cut after its place.
    net::BitStream in;
    in.WriteByte(3);
    in.WriteFloat(std::numeric_limits<float>::quiet_NaN());
    in.WriteFloat(std::numeric_limits<float>::infinity());
    in.WriteByte(4);
    in.WriteFloat(7.5f);
    in.WriteFloat(12.0f);
    in.WriteByte(9);
    for (PlayerSlot& s : logic->playerSlots) s.kind = 1, s.values[0] = 2.0f;
    GameplayRules rules;
    rules.SetGameMode(1);
    net::BitStream newBase;
    net::BitStreamDelta reader(nullptr, &newBase, nullptr, &in);
    rules.ReadNetState(reader);
    EXPECT_EQ(logic->playerSlots[0].kind, 3);
    EXPECT_EQ(logic->playerSlots[0].values[0], 2.0f);
    EXPECT_EQ(rules.GetRaceTimer(0), -1.0f);
    EXPECT_EQ(logic->playerSlots[1].kind, 4);
    EXPECT_EQ(logic->playerSlots[1].values[0], 7.5f);
    EXPECT_EQ(rules.GetRaceTimer(1), 12.0f);
    for (int i = 2; i < GameLogic::kPlayerSlots; ++i) {
        EXPECT_EQ(logic->playerSlots[i].kind, 1) << i;
        EXPECT_EQ(logic->playerSlots[i].values[0], 2.0f) << i;
    }
    // The lobby shares nothing.
    ASSERT_TRUE(CreateGameplayRules("mp_lobby"));
    net::BitStream base, out;
    EXPECT_EQ(WriteState(*GetGameplayRules(), nullptr, base, out), 0);
}

TEST_F(RaceRulesTest, StartAndJoiningRacers) {
    RaceCar* car = Car("car");
    ASSERT_NE(car, nullptr);
    logic->playerSlots[4].entity = car->GetHandle();
    logic->playerSlots[4].state = 4;

    // Mode none: no minimap message, not started, and a joining racer is
    // not frozen.
    ASSERT_TRUE(CreateGameplayRules("mp_lobby"));
    GameplayRules* lobby = GetGameplayRules();
    lobby->StartGame();
    EXPECT_FALSE(lobby->IsStarted());
    lobby->OnAddRacer(4);
    EXPECT_TRUE(messages.seen.empty());
    EXPECT_FALSE(car->brake);

    // The mission's mode starts: each racer's entity goes on the minimap; a
    // test run watches the first active racer from slot 2 on.
    QueueTestGameplay("level", 1);
    StartNextTestGameplay();
    logic->spectatorTarget = -1;
    ASSERT_TRUE(CreateGameplayRules("race"));
    GameplayRules* rules = GetGameplayRules();
    rules->StartGame();
    EXPECT_TRUE(rules->IsStarted());
    EXPECT_EQ(cvars::cam_mode.GetInt(), 2);
    EXPECT_EQ(logic->spectatorTarget, 4);
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].a, car->GetHandle());
    EXPECT_EQ(messages.seen[0].b, 1);
    rules->OnAddRacer(4);
    EXPECT_EQ(messages.seen.size(), 2u);
    EXPECT_FALSE(car->brake);  // mode 15 does not freeze

    // A race mode before Active: the joining racer waits, braked.
    rules->SetGameMode(3);
    rules->OnAddRacer(4);
    EXPECT_TRUE(car->brake);
    EXPECT_FALSE(car->controlled);
    EXPECT_FALSE(car->ai);
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_EQ(rules->GetRaceTimer(4), -1.0f);
    // Once Active runs first, racers join free.
    car->brake = false;
    ASSERT_EQ(rules->States().QueueStateById(GameplayState::kActive), StageResult::kQueued);
    rules->OnAddRacer(4);
    EXPECT_FALSE(car->brake);
    // A slot whose entity is no vehicle is skipped.
    Crate* crate = Spawn("crate", "crate");
    logic->playerSlots[5].entity = crate->GetHandle();
    rules->States().ClearStates();
    rules->OnAddRacer(5);
    EXPECT_EQ(GetPlayerSlotOfEntity(crate->GetHandle()), 5);
    EXPECT_EQ(GetPlayerSlotOfEntity(kNoEntity), -1);
    EXPECT_EQ(GetPlayerSlotOfEntity(crate), 5);
    EXPECT_EQ(GetPlayerSlotOfEntity(static_cast<const BaseEntity*>(nullptr)), -1);
}

TEST_F(RaceRulesTest, GameplayThreadRunsTheActiveStateAndRefusesUnknownOnes) {
    GameplayRules rules;
    for (int id : {13, 89, 90, 91, 92})
        EXPECT_NE(rules.GetStateHandler(id), nullptr) << id;
    for (int id : {0, 12, 88, 93})
        EXPECT_EQ(rules.GetStateHandler(id), nullptr) << id;
    vk2::test::LogCapture log;
    EXPECT_EQ(rules.States().QueueStateById(12), StageResult::kFailed);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("for entity 'Gameplay'"), std::string::npos) << log.Errors()[0];
    ASSERT_EQ(rules.States().QueueStateById(GameplayState::kActive), StageResult::kQueued);
    EXPECT_TRUE(rules.IsActiveStateFirst());
    // The base Active state ends as soon as it runs.
    rules.UpdateServer();
    EXPECT_FALSE(rules.IsActiveStateFirst());
    EXPECT_EQ(rules.States().QueuedCount(), 0);
}

}  // namespace
}  // namespace vk2::ai::test
