// The mission rules: which script a level's mission comes from, what happens
// when it fails, and how each rules event reaches the `Mission` table.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "chess/chess_game_manager.h"
#include "chess/mission_gameplay_rules.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/damage_info.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "render/texture/dds.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// What the start-up scripts give every mission: a shallow copy is enough here.
const char* const kStartupScript =
    "sys = { new = function(t) local c = {} for k, v in pairs(t) do c[k] = v end return c end }\n"
    "defaultMission = { OnInit = function(self) from = 'default' end }\n";

// A mission that writes each call into `calls`, one line a call.
const char* const kRecordingMission =
    "calls = {}\n"
    "local function show(v)\n"
    "  if type(v) == 'userdata' then\n"
    "    local ok, x = pcall(function() return v.x end)\n"
    "    if ok and type(x) == 'number' then return x .. ',' .. v.y .. ',' .. v.z end\n"
    "    return 'entity'\n"
    "  end\n"
    "  return tostring(v)\n"
    "end\n"
    "local function record(name)\n"
    "  return function(self, ...)\n"
    "    assert(self == Mission)\n"
    "    local line = name\n"
    "    for i = 1, select('#', ...) do line = line .. ' ' .. show((select(i, ...))) end\n"
    "    calls[#calls + 1] = line\n"
    "    return bonusAnswer\n"
    "  end\n"
    "end\n"
    "Mission = {}\n"
    "for _, name in ipairs({ 'OnInit', 'OnPrecache', 'OnStart', 'OnUpdate', 'OnAddRacer', 'OnRemoveRacer',\n"
    "    'OnTouchBonus', 'OnEnterCheckPoint', 'OnLeaveCheckPoint', 'OnKillVehicle', 'OnTab' }) do\n"
    "  Mission[name] = record(name)\n"
    "end\n";

// Gives each test a directory of its own, a script server and a game logic. A test writes its
// scripts first, then mounts them, and only then calls `Init` on the rules, which looks for the
// mission script in what is mounted. Paths and globals made here are undone in `TearDown`.
class MissionRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static cvars outlive a single test, so a second test in the same process must not
        // register them again.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        // The process id and the test's name keep tests apart when several processes run at once.
        m_root = fs::temp_directory_path() /
                 ("vk2_mission_rules_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data");
        // The stream is a temporary: it is flushed and closed at the end of the statement, so the
        // list is complete on disk before `Mount` reads it.
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        // When this fails, `SetUp` returns at once and gtest skips the test body, but `TearDown`
        // still runs.
        ASSERT_TRUE(g_scriptServer.Init());
        ResetClassRegistry();
        ai::RegisterEntityClasses();
        ai::CreateGameLogic();
        // Needs the game logic made one line above, since the folder is stored in it. The folder
        // has backslashes while the tests write `levels/work/board/mission.lua` with slashes; both
        // have to lead to the same file.
        SetLevel("levels\\work\\board\\");
    }
    void TearDown() override {
        // The rules hold the mission's table, which belongs to the script server, so they go
        // before the game logic and well before the server shuts down.
        ai::DestroyGameplayRules();
        // The factory is a global setting. Left in place, the one installed by a test here would
        // also serve the tests after it.
        ai::SetMissionRulesFactory(nullptr);
        ai::DestroyGameLogic();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        fs::remove_all(m_root);
    }

    // `name` is relative to the data folder. Missing parent folders are made, and an existing file
    // of that name is replaced.
    void Write(const std::string& name, const std::string& text) {
        const fs::path p = m_root / "data" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Mounts the written files and runs the start-up script.
    void Mount() {
        // A failed ASSERT leaves only this helper: the test is marked as failed, but its body goes
        // on after the call.
        ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        // Has to run before the rules' `Init`, because a level without a script of its own gets
        // its mission from `defaultMission`.
        ASSERT_TRUE(g_scriptServer.ExecString(kStartupScript, "startup"));
    }
    void SetLevel(const char* folder) { ai::GetGameLogic()->levelPath = folder; }

    // Gives "nil" when the global can't be read as a string, so a test can compare a missing
    // global like a text.
    std::string Global(const char* name) {
        const char* text = "";
        if (!g_scriptServer.Globals().GetString(name, text)) return "nil";
        return text;
    }
    // Returns the recorded lines in call order. A missing `calls` and an empty one both give an
    // empty vector. The index starts at 0 here, although the script fills its list from 1.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        ScriptDict calls;
        if (!g_scriptServer.Globals().GetDict(calls, "calls")) return out;
        for (int i = 0; i < calls.GetLength(); ++i) {
            // Set anew for each entry, so an entry that can't be read shows up as empty text and
            // not as the line before it.
            const char* line = "";
            calls.GetStringAt(i, line);
            out.push_back(line);
        }
        return out;
    }
    // Puts a new table in the global. The recording functions look `calls` up by name at each
    // call, so they write to the new table from then on.
    void ClearCalls() { ASSERT_TRUE(g_scriptServer.ExecString("calls = {}", "test")); }

    fs::path m_root;
};

// The level folder decides first. With a folder set, its own mission.lua counts and the preview
// script is passed over, even when it is the only one there (second row). With an empty folder the
// preview script is taken, and the default mission only when that is absent too.
TEST_F(MissionRulesTest, ScriptOfTheLevel) {
    const struct {
        const char* level;      // the game logic's level folder
        bool levelMission;      // the level ships a mission.lua
        bool previewMission;    // "scripts/modelpreview_mission.lua" exists
        const char* expected;   // whose OnInit ran
    } kCases[] = {
        {"levels\\work\\board\\", true, true, "level"},
        {"levels\\work\\board\\", false, true, "default"},
        {"", true, true, "preview"},
        {"", false, false, "default"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.level) + (c.levelMission ? " with" : " without") + " mission.lua");
        // A mission.lua left from the first row would otherwise be found in the second, which
        // expects the default.
        fs::remove_all(m_root / "data");
        // The last row writes no file, so `Write` would not make the folder that sources.txt
        // names.
        fs::create_directories(m_root / "data");
        if (c.levelMission)
            Write("levels/work/board/mission.lua", "Mission = { OnInit = function(self) from = 'level' end }");
        if (c.previewMission)
            Write("scripts/modelpreview_mission.lua", "Mission = { OnInit = function(self) from = 'preview' end }");
        Mount();
        SetLevel(c.level);
        // Made after `Mount`, so that only what the rules log is held against the row. Falling
        // back to the default mission must not log an error.
        LogCapture log;
        MissionGameplayRules rules;
        rules.Init();
        EXPECT_EQ(Global("from"), c.expected);
        EXPECT_TRUE(rules.Mission().IsValid());
        EXPECT_TRUE(log.Errors().empty()) << log.All();
        // Lets the next row mount its own set of files with a new `Init`.
        FileServer::Shutdown();
        // All rows share one script server. Without this, a row whose `OnInit` never ran would
        // still read the `from` of the row before.
        ASSERT_TRUE(g_scriptServer.ExecString("from = nil Mission = nil", "test"));
    }
}

// Three ways to fail: an error while running, a syntax error, and a script that runs to its end
// but makes no `Mission`. In each the rules stay without a table and still have to take every call
// below.
TEST_F(MissionRulesTest, BrokenMissionsReachNothing) {
    const struct {
        const char* script;
        const char* error;  // the error logged, in full or its start
    } kCases[] = {
        // Fails while running, after making a table.
        {"Mission = { OnStart = function() reached = 'yes' end }\nerror('no board here')",
         "Failed to load mission script: "},
        {"Mission = {", "Failed to load mission script: "},
        {"Board = {}", "Failed to acquire global script table 'Mission'!"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.script);
        fs::remove_all(m_root / "data");
        Write("levels/work/board/mission.lua", c.script);
        Mount();
        LogCapture log;
        MissionGameplayRules rules;
        rules.Init();
        EXPECT_EQ(log.Count(LogLevel::ERROR, c.error), 1) << log.All();
        // Just the first script raises this text. The log must carry the script's own message
        // besides the fixed start of the line.
        if (std::string(c.script).find("no board here") != std::string::npos) {
            EXPECT_TRUE(log.Contains(LogLevel::ERROR, "no board here")) << log.All();
        }
        EXPECT_FALSE(rules.Mission().IsValid());
        // The first script had already made a `Mission` with an `OnStart` when it failed. If the
        // rules called it, `reached` would be 'yes'.
        rules.StartGame();
        rules.UpdateServer();
        EXPECT_EQ(Global("reached"), "nil");
        // The answers without a mission differ: a bonus may act, but a respawn is refused.
        EXPECT_TRUE(rules.OnTouchBonus(nullptr, nullptr));
        EXPECT_FALSE(rules.PlayerWantRespawn(0));
        FileServer::Shutdown();
        ASSERT_TRUE(g_scriptServer.ExecString("Mission = nil", "test"));
    }
}

TEST_F(MissionRulesTest, EventsReachTheMission) {
    Write("levels/work/board/mission.lua", kRecordingMission);
    Mount();
    MissionGameplayRules rules;
    rules.Init();
    ASSERT_TRUE(rules.Mission().IsValid());
    // `Init` calls `OnInit` alone; precaching and starting wait for their own events.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnInit"}));
    // 0.25 is exact in binary, so the script prints it as "0.25" with no rounding digits.
    GameClock::delta = 0.25f;
    // `OnTab` is passed on for this slot only: `OnTab(1, 1)` arrives as "OnTab true", while
    // `OnTab(0, 1)` leaves no call.
    ai::GetGameLogic()->localSlot = 1;
    // The server's and the client's events end in the same script function, as with `StartGame`
    // and `OnStart`. Null pointers arrive as nil arguments and are still counted, hence "nil nil"
    // for the checkpoints.
    const struct {
        const char* name;
        std::function<void()> event;
        std::vector<std::string> calls;
    } kEvents[] = {
        {"precache", [&] { rules.Precache(); }, {"OnPrecache"}},
        {"start", [&] { rules.StartGame(); }, {"OnStart"}},
        {"client start", [&] { rules.OnStart(); }, {"OnStart"}},
        {"update", [&] { rules.UpdateServer(); }, {"OnUpdate 0.25"}},
        {"client update", [&] { rules.UpdateClient(); }, {"OnUpdate 0.25"}},
        {"racer added", [&] { rules.OnAddRacer(3); }, {"OnAddRacer 3"}},
        {"racer removed", [&] { rules.OnRemoveRacer(2); }, {"OnRemoveRacer 2"}},
        {"checkpoint in", [&] { rules.OnEnterCheckPoint(nullptr, nullptr); }, {"OnEnterCheckPoint nil nil"}},
        {"checkpoint out", [&] { rules.OnLeaveCheckPoint(nullptr, nullptr); }, {"OnLeaveCheckPoint nil nil"}},
        {"local tab", [&] { rules.OnTab(1, 1); }, {"OnTab true"}},
        {"local tab back", [&] { rules.OnTab(1, 0); }, {"OnTab false"}},
        {"another player's tab", [&] { rules.OnTab(0, 1); }, {}},
        {"summary", [&] { rules.LogStatistics(); }, {}},
    };
    for (const auto& e : kEvents) {
        ClearCalls();
        e.event();
        EXPECT_EQ(Calls(), e.calls) << e.name;
    }
    EXPECT_FALSE(rules.IsLobby());
    EXPECT_TRUE(rules.OnLevelLoaded());
    // The delta is static and would carry over into later tests.
    GameClock::delta = 0.0f;
}

TEST_F(MissionRulesTest, AnswersOfTheScript) {
    Write("levels/work/board/mission.lua", kRecordingMission);
    Mount();
    MissionGameplayRules rules;
    rules.Init();
    // Only a boolean answer counts: anything else lets the bonus act.
    const struct {
        // A Lua expression, pasted behind "bonusAnswer = ". The recording mission returns that
        // global from each of its functions.
        const char* answer;
        bool taken;
    } kBonus[] = {{"true", true}, {"false", false}, {"5", true}, {"nil", true}, {"'no'", true}};
    for (const auto& b : kBonus) {
        ASSERT_TRUE(g_scriptServer.ExecString((std::string("bonusAnswer = ") + b.answer).c_str(), "test"));
        EXPECT_EQ(rules.OnTouchBonus(nullptr, nullptr), b.taken) << b.answer;
    }
    // A function that raises an error, and below a missing one, count like an answer that is no
    // boolean: the bonus acts.
    ASSERT_TRUE(g_scriptServer.ExecString("Mission.OnTouchBonus = function() error('broken bonus') end", "test"));
    {
        LogCapture log;
        EXPECT_TRUE(rules.OnTouchBonus(nullptr, nullptr));
    }
    ASSERT_TRUE(g_scriptServer.ExecString("Mission.OnTouchBonus = nil", "test"));
    EXPECT_TRUE(rules.OnTouchBonus(nullptr, nullptr));

    // The respawn question goes to a global function; both respawn
    // operations ask it.
    const struct {
        // The default is the reverse of the bonus: just a boolean true allows the respawn. The
        // number 1 is true in a Lua condition, yet it is refused here, as is a missing function.
        const char* function;
        bool respawn;
    } kRespawn[] = {
        {"function PlayerWantRespawn() return true end", true},
        {"function PlayerWantRespawn() return false end", false},
        {"function PlayerWantRespawn() return 1 end", false},
        {"PlayerWantRespawn = nil", false},
    };
    for (const auto& r : kRespawn) {
        ASSERT_TRUE(g_scriptServer.ExecString(r.function, "test"));
        EXPECT_EQ(rules.PlayerWantRespawn(4), r.respawn) << r.function;
        EXPECT_EQ(rules.RequestRespawn(4), r.respawn) << r.function;
    }
}

TEST_F(MissionRulesTest, KilledVehicles) {
    ai::BaseEntity victim, other, inflictor;
    // The order of the checks shows in the rows. Attacker equal to victim wins over any damage
    // type listed with it, and plasma wins over club when both bits are set. A bullet is "crash"
    // without an inflictor but "unknown" with one.
    const struct {
        ai::BaseEntity* attacker;
        ai::BaseEntity* inflictor;
        uint32_t type;
        const char* cause;
    } kCauses[] = {
        {&victim, &inflictor, ai::DamageType::kPlasma, "suicide"},
        {&victim, nullptr, ai::DamageType::kClub, "suicide"},
        {&other, &inflictor, ai::DamageType::kPlasma | ai::DamageType::kClub, "plasma"},
        {&other, &inflictor, ai::DamageType::kClub, "crash"},
        {&other, nullptr, ai::DamageType::kBullet, "crash"},
        {nullptr, nullptr, ai::DamageType::kGeneric, "crash"},
        {&other, &inflictor, ai::DamageType::kBullet, "unknown"},
    };
    for (const auto& c : kCauses) {
        ai::DamageInfo damage;
        // `Init` takes the inflictor before the attacker, the other way round from the table's
        // columns.
        damage.Init(c.inflictor, c.attacker, 10.0f, c.type);
        EXPECT_STREQ(MissionGameplayRules::KillCause(&victim, damage), c.cause) << c.cause;
    }
    // No victim and no attacker is no suicide.
    ai::DamageInfo none;
    // Both pointers are null here and so compare equal; the suicide check must not take that for a
    // match.
    EXPECT_STREQ(MissionGameplayRules::KillCause(nullptr, none), "crash");

    Write("levels/work/board/mission.lua", kRecordingMission);
    Mount();
    MissionGameplayRules rules;
    rules.Init();
    // Drops the "OnInit" line, which would otherwise stand first in the comparison below.
    ClearCalls();
    ai::DamageInfo damage;
    damage.InitAtPoint(Vec3{1.0f, 2.0f, 3.0f}, 7.5f, nullptr, nullptr, ai::DamageType::kBullet);
    rules.OnKillVehicle(nullptr, damage);
    // The same damage again with just the attacker changed, which turns "crash" into "suicide".
    damage.attacker = &victim;
    rules.OnKillVehicle(&victim, damage);
    // The script's arguments are the victim, a number that is -1 in both calls, the cause, the
    // point and the amount. The point prints as "1,2,3" because it has a numeric `x`; the victim
    // has none and prints as "entity".
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnKillVehicle nil -1 crash 1,2,3 7.5",
                                                  "OnKillVehicle entity -1 suicide 1,2,3 7.5"}));
}

TEST_F(MissionRulesTest, EveryLevelButTheLobbyRunsItsMission) {
    Write("levels/work/board/mission.lua", kRecordingMission);
    Mount();
    InstallMissionGameplayRules();
    ASSERT_TRUE(ai::CreateGameplayRules("mainmenu"));
    // The unchecked cast holds because the installed factory makes mission rules for this name.
    auto* rules = static_cast<MissionGameplayRules*>(ai::GetGameplayRules());
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetGameMode(), 15);
    EXPECT_STREQ(ai::GetGameplayTypeName(rules->GetGameMode()), "Mission_Script");
    // Read as signed, -1 means that all 32 bits of the mask are set, not just one for mode 15.
    EXPECT_EQ(static_cast<int32_t>(ai::GetGameplayMask()), -1);
    EXPECT_TRUE(rules->Mission().IsValid());
    // The test never calls `Init` itself: creating the rules did, and once only.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnInit"}));
    // From here the current rules are other ones, so `rules` is not used again.
    ASSERT_TRUE(ai::CreateGameplayRules("mp_lobby"));
    ASSERT_NE(ai::GetGameplayRules(), nullptr);
    EXPECT_TRUE(ai::GetGameplayRules()->IsLobby());
}

// The bundled start-up scripts give the level's default mission, and the
// computer's strengths as the chess game reads them.
TEST_F(MissionRulesTest, BundledStartupData) {
    // Points the source list at the bundled data instead of the test's own folder. `canonical`
    // resolves the ".." parts and throws if the folder does not exist.
    std::ofstream(m_root / "sources.txt") << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
    // `Mount` is not used, as it would run the small start-up script, whose `sys` and
    // `defaultMission` are not the bundled ones.
    ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
    LogCapture log;
    ASSERT_TRUE(g_scriptServer.ExecFile("scripts/vk2sys.lua")) << g_scriptServer.GetLastError();
    // The deep copy keeps the source apart and copies a shared table once.
    ASSERT_TRUE(g_scriptServer.ExecString(
        "local shared = { 1 }\n"
        "local source = setmetatable({ a = shared, b = shared, n = 2 }, { kind = 'm' })\n"
        "local copy = sys.new(source)\n"
        "copy.a[1] = 5\n"
        "copied = source.a[1] == 1 and copy.b[1] == 5 and copy.a ~= shared and copy.n == 2 and\n"
        "    getmetatable(copy).kind == 'm'",
        "test"));
    // Starts as false, so a global that can't be read fails the check. The script sets it to true
    // only if writing 5 through `copy.a` shows in `copy.b` while `source.a` keeps its 1.
    bool copied = false;
    EXPECT_TRUE(g_scriptServer.Globals().GetBool("copied", copied) && copied);

    SetLevel("levels\\work\\nomission\\");
    MissionGameplayRules rules;
    rules.Init();
    EXPECT_TRUE(rules.Mission().IsValid());
    // Starting and updating run the default mission's own functions, so an error in them is caught
    // by the log counts at the end.
    rules.StartGame();
    rules.UpdateServer();

    ChessGameManager manager;
    manager.Init();
    // An ASSERT, because the entries are indexed below on the strength of this count.
    ASSERT_EQ(manager.difficultyCount, 4u);
    // Weakest first; the weakest stops at its depth long before its time.
    for (uint32_t i = 1; i < manager.difficultyCount; ++i)
        EXPECT_GT(manager.difficulties[i].elo, manager.difficulties[i - 1].elo) << i;
    EXPECT_LE(manager.difficulties[0].depth, 2);
    EXPECT_GE(manager.difficulties[0].time, 30.0f);
    EXPECT_EQ(log.Count(LogLevel::ERROR, ""), 0) << log.All();
    EXPECT_EQ(log.Count(LogLevel::FATAL, ""), 0) << log.All();
}

// What start-up opens beside the game's own scripts: the physics layer's
// script, the UI's table (its NeedInput keeps the input with the game while
// no menu shows) and the scene's reflection cube.
TEST_F(MissionRulesTest, BundledStandIns) {
    std::ofstream(m_root / "sources.txt") << fs::canonical(VK2_FIXTURES_DIR "/../../data").string() << "\n";
    ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
    EXPECT_TRUE(g_scriptServer.ExecFile("GameData/physics/main.lua")) << g_scriptServer.GetLastError();
    // The path comes from a cvar, which is why the cvars have to be registered in `SetUp`.
    ASSERT_TRUE(g_scriptServer.ExecFile(cvars::ui_pathToUiBase.GetString())) << g_scriptServer.GetLastError();
    ScriptDict ui;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(ui, "UI"));
    ASSERT_EQ(ui.GetFieldType("NeedInput"), kScriptFunction);
    ASSERT_TRUE(g_scriptServer.ExecString("needInput = UI:NeedInput()", "test"));
    // Starts as true, the opposite of the expected answer, so the last check passes only on a
    // value that was really read.
    bool needInput = true;
    EXPECT_TRUE(g_scriptServer.Globals().GetBool("needInput", needInput));
    EXPECT_FALSE(needInput);
    EXPECT_TRUE(FileServer::FileExists("materials/shadowblur.mmp"));

    void* bytes = nullptr;
    uint32_t size = 0;
    // The buffer is handed to the caller, who gives it back with `ReleaseTempBuffer` once the
    // header has been checked.
    ASSERT_TRUE(FileServer::LoadFile("textures/cubemaps/reflection_for_dynamics.dds", &bytes, &size));
    rend::DdsInfo info;
    EXPECT_EQ(rend::ParseDdsHeader(static_cast<const uint8_t*>(bytes), size, &info), rend::DdsStatus::kOk);
    EXPECT_TRUE(info.cube);
    // The end computed from the header must meet the file's size exactly: a cut-off face or extra
    // bytes at the end would both show.
    EXPECT_EQ(info.dataEnd, size);
    ReleaseTempBuffer(bytes);
}

}  // namespace
}  // namespace vk2::test
