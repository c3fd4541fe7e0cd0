// The gameplay rules: the game-mode table, each level's new rules object and
// the game logic's calls into it through a level's life.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/registry/class_registry.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "physics/physics_world.h"
#include "script/script_server.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;

// Rules that write down each call the game logic makes.
struct RecordingRules : GameplayRules {
    // The log is static because the rules objects come from a factory and die with their level,
    // while the test reads the calls afterwards.
    static inline std::vector<std::string> calls;
    // Counts living objects, so a test can tell that old rules were destroyed and none were left
    // over.
    static inline int alive = 0;
    // What OnLevelLoaded answers. SetUp puts it back to true, so a refusal stays within one test.
    static inline bool levelLoadedAnswer = true;

    RecordingRules() { ++alive; }
    ~RecordingRules() override {
        --alive;
        // Destruction is logged like a call, which lets a test check that it comes before the next
        // level's init.
        calls.push_back("destroyed");
    }
    void Init() override {
        // The base initialisation still runs, so the recorded object keeps its normal starting
        // state. The entry carries the level name, as in "init board".
        GameplayRules::Init();
        calls.push_back("init " + std::string(GetLevelName()));
    }
    // From here on the overrides only record and don't call the base, so "start game" in the log
    // doesn't imply that the rules count as started.
    void Precache() override { calls.push_back("precache"); }
    bool OnLevelLoaded() override {
        calls.push_back("level loaded");
        return levelLoadedAnswer;
    }
    void StartGame() override { calls.push_back("start game"); }
    void OnStart() override { calls.push_back("start on client"); }
    void UpdateServer() override { calls.push_back("update"); }
    void UpdateClient() override { calls.push_back("update on client"); }
    void OnAddRacer(int slot) override { calls.push_back("racer added " + std::to_string(slot)); }
    void OnRemoveRacer(int slot) override { calls.push_back("racer removed " + std::to_string(slot)); }
};

// Matches the plain function pointer that SetMissionRulesFactory takes. Whoever calls it receives
// ownership of the new object.
GameplayRules* MakeRecordingRules() { return new RecordingRules(); }

// Installs the recording factory for each test and checks at the end that no recording rules are
// left alive.
class GameplayRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration lasts for the whole process, so an earlier test may already have done it.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        RecordingRules::calls.clear();
        RecordingRules::levelLoadedAnswer = true;
        SetMissionRulesFactory(&MakeRecordingRules);
    }
    void TearDown() override {
        // The current rules must go first, because the count of living objects is checked below.
        DestroyGameplayRules();
        SetMissionRulesFactory(nullptr);
        cvars::sv_careerLevel.SetString("");
        EXPECT_EQ(RecordingRules::alive, 0);
    }
};

// A playable mode has one bit, 1 << (type - 1): type 9 gives 0x100 and type 14 gives 0x2000. Mode
// none, the mission script and numbers outside the table give all bits, so they match every mode.
TEST_F(GameplayRulesTest, ModeTable) {
    const struct {
        GameplayType type;
        const char* name;
        uint32_t mask;
    } kModes[] = {
        {0, "", 0xFFFFFFFFu},
        {1, "Offroad_Race", 0x1u},
        {2, "Reversi", 0x2u},
        {3, "Destruction_Zone", 0x4u},
        {9, "Capture_Flag", 0x100u},
        {14, "Knockout_Race", 0x2000u},
        {15, "Mission_Script", 0xFFFFFFFFu},
        {16, "", 0xFFFFFFFFu},
        {-1, "", 0xFFFFFFFFu},
    };
    for (const auto& m : kModes) {
        EXPECT_STREQ(GetGameplayTypeName(m.type), m.name) << m.type;
        EXPECT_EQ(GameplayMaskOf(m.type), m.mask) << m.type;
        // Several types share the empty name, so it can't lead back to one of them. Looking it up
        // gives 0, as checked below.
        if (*m.name) {
            EXPECT_EQ(GetGameplayTypeByName(m.name), m.type) << m.name;
        }
    }
    // Names match exactly, capitals included.
    EXPECT_EQ(GetGameplayTypeByName("offroad_race"), 0);
    EXPECT_EQ(GetGameplayTypeByName(""), 0);
    EXPECT_EQ(GetGameplayTypeByName(nullptr), 0);
}

TEST_F(GameplayRulesTest, EachLevelGetsNewRules) {
    cvars::sv_careerLevel.SetString("career_3");
    ASSERT_TRUE(CreateGameplayRules("mainmenu"));
    GameplayRules* first = GetGameplayRules();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetGameMode(), kGameplayMissionScript);
    EXPECT_STREQ(GetGameplayTypeName(first->GetGameMode()), "Mission_Script");
    // All 32 bits set read as -1 in a signed integer.
    EXPECT_EQ(static_cast<int32_t>(GetGameplayMask()), -1);
    EXPECT_STREQ(first->GetLevelName(), "mainmenu");
    EXPECT_STREQ(first->GetCareerLevelName(), "career_3");
    EXPECT_FALSE(first->IsStarted());
    // -1 is the value of a timer that isn't running.
    for (int slot = 0; slot < GameplayRules::kPlayerSlots; ++slot) EXPECT_EQ(first->GetRaceTimer(slot), -1.0f);
    // The career level is taken once.
    EXPECT_STREQ(cvars::sv_careerLevel.GetString(), "");
    // Creating rules replaces the current ones, so the pointer in first is dead from here on.
    ASSERT_TRUE(CreateGameplayRules(""));
    EXPECT_STREQ(GetGameplayRules()->GetCareerLevelName(), "");
    EXPECT_EQ(GetGameplayRules()->GetGameMode(), kGameplayMissionScript);
    EXPECT_EQ(RecordingRules::alive, 1);
    // The old rules are destroyed before the new ones are initialised, so two levels' rules are
    // never active together.
    EXPECT_EQ(RecordingRules::calls, (std::vector<std::string>{"init mainmenu", "destroyed", "init "}));
    // A mode set on the current rules reaches the container's mask.
    GetGameplayRules()->SetGameMode(3);
    EXPECT_EQ(GetGameplayMask(), 0x4u);
    // These rules are not the current ones, so changing their mode must leave the container's mask
    // at 0x4.
    GameplayRules other;
    other.SetGameMode(1);
    EXPECT_EQ(GetGameplayMask(), 0x4u);

    // The lobby has its own rules, in any mix of capitals, and the container
    // keeps every entity.
    SetGameplayMask(0x4);
    ASSERT_TRUE(CreateGameplayRules("MP_Lobby"));
    ASSERT_NE(GetGameplayRules(), nullptr);
    EXPECT_TRUE(GetGameplayRules()->IsLobby());
    // The mask was narrowed to 0x4 just before, so all bits here show that creating the lobby
    // rules widened it again.
    EXPECT_EQ(GetGameplayMask(), 0xFFFFFFFFu);
    // Without the mission's factory no level has rules.
    SetMissionRulesFactory(nullptr);
    // Having no rules is not a failure: the call still returns true and the current rules are
    // null.
    ASSERT_TRUE(CreateGameplayRules("mainmenu"));
    EXPECT_EQ(GetGameplayRules(), nullptr);
}

// Uses a plain rules object that never becomes the current one, so the base answers are checked
// without the recorder's overrides.
TEST_F(GameplayRulesTest, BaseAnswers) {
    GameplayRules base;
    base.Init();
    EXPECT_FALSE(base.IsLobby());
    EXPECT_TRUE(base.OnLevelLoaded());
    EXPECT_TRUE(base.OnTouchBonus(nullptr, nullptr));
    // Mode none repairs at once; a race mode only while the race runs.
    EXPECT_TRUE(base.PlayerWantRespawn(0));
    base.SetGameMode(1);
    EXPECT_FALSE(base.PlayerWantRespawn(0));
    base.SetGameMode(kGameplayNone);
    // Mode none: the start sets nothing.
    cvars::cam_mode.SetInt(5);
    base.StartGame();
    // The camera mode was set to 5 beforehand, a value the start doesn't use, so an unwanted write
    // would show.
    EXPECT_FALSE(base.IsStarted());
    EXPECT_EQ(cvars::cam_mode.GetInt(), 5);
    base.SetGameMode(3);
    base.StartGame();
    EXPECT_TRUE(base.IsStarted());
    // With a real mode set, the start marks the rules as started and switches the camera mode to
    // 2.
    EXPECT_EQ(cvars::cam_mode.GetInt(), 2);
    // A new initialisation clears started.
    base.Init();
    EXPECT_FALSE(base.IsStarted());
    // The camera mode is global, so it is put back for later tests.
    cvars::cam_mode.SetInt(0);
}

// The game logic over a small data folder of the test's own.
class GameLogicRulesTest : public GameplayRulesTest {
protected:
    void SetUp() override {
        GameplayRulesTest::SetUp();
        // The process id and the test name keep runs that happen at the same time out of each
        // other's folder.
        m_root = fs::temp_directory_path() /
                 ("vk2_gameplay_rules_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left files under the same name.
        fs::remove_all(m_root);
        // A minimal data set: empty or one-line scripts, one entity definition and a level whose
        // entity container is empty.
        const std::map<std::string, std::string> files = {
            {"scripts/vk2sys.lua", ""},
            {"scripts/vk2debug.lua", ""},
            {"scripts/vk2network.lua", ""},
            {"scripts/AI/main.lua", "ai = {}"},
            {"GameData/materials/main.lua", "Materials = { Default = { phys = {} } }"},
            {"GameData/def/main.lua", "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' } }"},
            {"levels/work/board/Scene.xml", "<Scene><EntityContainer/></Scene>"},
        };
        for (const auto& [name, text] : files) {
            const fs::path p = m_root / "data" / name;
            // An output stream doesn't create folders, so they have to exist before the file is
            // opened.
            fs::create_directories(p.parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the servers read it.
            std::ofstream(p) << text;
        }
        // The file server is started from this list, which names the data folder as its only
        // source.
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        // The registry outlives a test, so it is emptied before the entity classes are registered
        // again.
        ResetClassRegistry();
        RegisterEntityClasses();
        m_logic = CreateGameLogic();
        ASSERT_TRUE(m_logic->Init());
    }
    void TearDown() override {
        // A failed assertion in SetUp still leads here, possibly before the game logic exists. One
        // test also shuts the logic down itself, so this can be a second Shutdown.
        if (GameLogic* logic = GetGameLogic()) logic->Shutdown();
        DestroyGameLogic();
        if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        fs::remove_all(m_root);
        // Comes last because it checks that no rules are alive, which holds only after the game
        // logic has let go of its own.
        GameplayRulesTest::TearDown();
    }

    GameLogic* m_logic = nullptr;
    fs::path m_root;
};

TEST_F(GameLogicRulesTest, CallsThroughALevel) {
    ASSERT_TRUE(m_logic->LoadLevel("levels\\work\\board\\", false, false, false, false));
    ASSERT_NE(GetGameplayRules(), nullptr);
    EXPECT_STREQ(GetGameplayRules()->GetLevelName(), "board");
    // No update before the level starts.
    m_logic->Update();
    // The Update before this line left no entry: three calls were made, yet the expected log holds
    // "update" twice.
    m_logic->StartLevel(false);
    m_logic->Update();
    m_logic->Update();
    // The local player takes slot 0, hence "racer added 0" in the log.
    m_logic->SetupLocalPlayer("Ann", 0xFF00FF00u);
    m_logic->ResetPlayerSlot(2);
    EXPECT_EQ(RecordingRules::calls, (std::vector<std::string>{"init board", "precache", "level loaded", "start game",
                                                               "update", "update", "racer added 0",
                                                               "racer removed 2"}));

    // A level restored from a save does not start the game again; a client
    // starts and updates through the client's operations.
    RecordingRules::calls.clear();
    ASSERT_TRUE(m_logic->ResetWorld());
    // With the third argument true the level loads as a client, so "level loaded" is absent from
    // the log and the rules get only the client's calls.
    ASSERT_TRUE(m_logic->LoadLevel("levels\\work\\board\\", false, true, false, false));
    // True means the level was restored from a save, so no start is recorded. The next round
    // passes false and records "start on client".
    m_logic->StartLevel(true);
    m_logic->Update();
    ASSERT_TRUE(m_logic->ResetWorld());
    ASSERT_TRUE(m_logic->LoadLevel("levels\\work\\board\\", false, true, false, false));
    m_logic->StartLevel(false);
    m_logic->Update();
    // A client leaves the slots' bookkeeping to the server.
    m_logic->ResetPlayerSlot(2);
    // The final ResetPlayerSlot leaves no "racer removed 2" here, unlike in the server's log
    // above.
    EXPECT_EQ(RecordingRules::calls,
              (std::vector<std::string>{"destroyed", "init board", "precache", "update on client", "destroyed",
                                        "init board", "precache", "start on client", "update on client"}));

    // Shutting down destroys the rules.
    RecordingRules::calls.clear();
    m_logic->Shutdown();
    EXPECT_EQ(GetGameplayRules(), nullptr);
    EXPECT_EQ(RecordingRules::calls, (std::vector<std::string>{"destroyed"}));
}

TEST_F(GameLogicRulesTest, RefusedLevelFailsTheLoad) {
    RecordingRules::levelLoadedAnswer = false;
    EXPECT_FALSE(m_logic->LoadLevel("levels\\work\\board\\", false, false, false, false));
    // The load still ran to its end.
    EXPECT_EQ(m_logic->state, 3);
    EXPECT_NE(GetEntityContainer()->GetEntityByName(GameLogic::kSceneEntityName), nullptr);
    // Skipping the entities skips the question too.
    RecordingRules::calls.clear();
    ASSERT_TRUE(m_logic->ResetWorld());
    // The last argument skips the entities. The recorder would still refuse, but it isn't asked,
    // so the load succeeds and "level loaded" is missing from the log.
    EXPECT_TRUE(m_logic->LoadLevel("levels\\work\\board\\", false, false, false, true));
    EXPECT_EQ(RecordingRules::calls, (std::vector<std::string>{"destroyed", "init board", "precache"}));
}

}  // namespace
}  // namespace vk2::ai::test
