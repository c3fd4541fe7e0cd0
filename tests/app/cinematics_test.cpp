// Cinematic sequences: parsing the script table, playback, messages and
// the commands' effects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/cameras/cinematics.h"
#include "app/debug_text/debug_text.h"
#include "app/cameras/player_view.h"
#include "app/clock/game_clock.h"
#include "app/test_support.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "fake_view_world.h"
#include "render/commands/render_commands.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

using test::LogCapture;

// Keeps a copy of the received bus messages in order of arrival, so a test can check both what
// Cinematics sent and in which sequence. Tests clear `got` between steps to look at a single
// frame.
class Messages : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { got.push_back(m); }
    std::vector<BusMessage> got;
};

// Console commands the sequences run, registered once: they log their lines.
std::vector<std::string> g_ran;
// The registered commands outlive a single test, so `stopit` finds the current test's Cinematics
// through this pointer, which SetUp renews. A captured fixture member would still refer to the
// first test's object.
Cinematics* g_stopTarget = nullptr;
// Called from SetUp for each test, but the static flag lets the registration happen once per
// process, because the command table is not cleared between tests.
void RegisterTestCommands() {
    static bool done = false;
    if (done) return;
    done = true;
    // Rebuilds the command line from its parsed arguments, joined by single spaces. Arg(0) is the
    // command's own name, so the loop starts at 1.
    auto log = [](const CommandArgs& a) {
        std::string line = a.Arg(0);
        for (int i = 1; i < a.Count(); ++i) line += std::string(" ") + a.Arg(i);
        g_ran.push_back(line);
    };
    RegisterCommand("cam_set", log);
    RegisterCommand("cam_animPlay", log);
    // Stops the sequence from inside one of its own commands, that is, while Update is still
    // walking through the command list.
    RegisterCommand("stopit", [](const CommandArgs&) {
        if (g_stopTarget) g_stopTarget->StopSequence(true, false);
    });
}

// Gives each test a private data folder, a running script server and a bus listener. Cinematics
// reads its table through the file server and runs it in the script server, so both are up before
// Load is called.
class CinematicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::StartConsole();
        RegisterTestCommands();
        g_ran.clear();
        g_stopTarget = &m_cine;
        ClearCommandBuffer();
        CreateMessageBus();
        // The slot number returned here is needed again by Subscribe and, in TearDown, by
        // RemoveListener.
        m_slot = GetMessageBus()->AddListener(&m_messages);
        for (int id = 50020; id <= 50023; ++id) GetMessageBus()->Subscribe(m_slot, id);
        // Process id and test name make the folder unique, so test processes running side by side
        // do not overwrite each other's script.
        m_root = std::filesystem::temp_directory_path() /
                 ("vk2_cine_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "GameData");
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before FileServer::Init reads the file.
        std::ofstream(m_root / "datasources.txt") << m_root.string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        // Cvars are global and one test switches this one on, so it gets a known value before each
        // test.
        cvars::cinematics_ignore.SetInt(0);
        cvars::cinematics_subtitles.SetInt(1);
        m_cine.view = &m_view;
    }
    void TearDown() override {
        // Comes first because Reset ends a sequence that is still playing, and that posts a stop
        // message; the bus listener and the script server are still there at this point.
        m_cine.Reset();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        GetMessageBus()->RemoveListener(m_slot);
        ClearCommandBuffer();
        std::filesystem::remove_all(m_root);
    }
    // Writes the script, registers it with the file server and returns the result of Init. A
    // second call in the same test overwrites the file, so the next Init sees the new text.
    bool Load(const std::string& script) {
        std::ofstream(m_root / "GameData" / "Cinematics.lua") << script;
        FileServer::AddFile((m_root / "GameData" / "Cinematics.lua").c_str());
        return m_cine.Init();
    }
    // An unknown sequence gives an empty list, so a comparison fails with a readable message
    // instead of crashing on a null pointer.
    std::vector<float> Times(const char* name) {
        std::vector<float> t;
        if (const CineSequence* s = m_cine.FindSequence(name))
            for (const CineCommand& c : s->commands) t.push_back(c.time);
        return t;
    }
    // Returns -1 for a global that was not set. The tests read -1 as "this script function has not
    // run", so their scripts set such flags to 1.
    int Global(const char* name) { return g_scriptServer.Globals().GetIntDefault(name, -1); }

    Messages m_messages;
    int m_slot = -1;
    std::filesystem::path m_root;
    PlayerView m_view;
    Cinematics m_cine;
    // Declared before m_scope, which takes its address: members are built in this order and
    // destroyed in reverse, so the world outlives the scope.
    test::FakeViewWorld m_world;
    test::ScopedViewWorld m_scope{&m_world};
};

// One table mixes good and bad commands. A bad command is dropped with an error while the rest of
// its sequence is kept; a bad totalTime drops the whole sequence.
TEST_F(CinematicsTest, ParsingTimesTypesAndDroppedCommands) {
    LogCapture log;
    ASSERT_TRUE(Load(R"(
Cinematics = {
  times = { totalTime = 5,
    { type = 'fadein', time_delta = 0.5 },
    { type = 'FadeOut', time = 1.0 },
    { type = 'flash', time_delta = 0.5 },
    { type = 'flash', time_delta = -1 },
    { type = 'flash', time = 'soon' },
    { type = 'flash', time = 0.2 },
    { type = 'juggle', time = 3 },
    { time = 3 },
    { type = 'eval_script', time = 3 },
    { type = 'console', time = 3 },
    { type = 'flash', time = 1/0 },
    { type = 'flash', time_delta = 0/0 },
  },
  noTotal = { totalTime = 0, { type = 'flash', time = 0 } },
  infinite = { totalTime = 1/0 },
  [7] = { totalTime = 1 },
}
)"));
    // `times` and `[7]` remain; totalTime 0 and an infinite totalTime are both refused. The
    // numeric key is found under the text "7".
    EXPECT_EQ(m_cine.SequenceCount(), 2);
    EXPECT_NE(m_cine.FindSequence("7"), nullptr);
    // A time_delta adds to the last accepted time: 0 + 0.5 = 0.5, then the absolute 1.0, then 1.0
    // + 0.5 = 1.5. Dropped commands do not move that time. The two commands at 3 are equal, which
    // is allowed.
    EXPECT_EQ(Times("times"), (std::vector<float>{0.5f, 1.0f, 1.5f, 3, 3}));
    const CineSequence* s = m_cine.FindSequence("times");
    ASSERT_NE(s, nullptr);
    // The script spells it 'FadeOut', so type names match without regard to case. With no
    // time_to_fade given, the parameter is 1.
    EXPECT_EQ(s->commands[1].type, kCineFadeOut);
    EXPECT_EQ(s->commands[1].parameter, 1.0f);
    // A missing cmd is reported, yet the command stays in the list with a dummy text of its own
    // kind: script for eval_script, a console line for console.
    EXPECT_EQ(s->commands[3].text1, "sys.out( 'dummy cinematics evan_script' )");
    EXPECT_EQ(s->commands[4].text1, "echo 'dummy cinematics evan_script'");
    const char* p = "Cinematics::ParseSequenceCmdDesc: ";
    // Counts -1 and 0/0. The second is NaN, for which a plain "less than zero" test is false, but
    // it must still be refused here.
    EXPECT_EQ(log.Count(LogLevel::ERROR, std::string(p) + "'time_delta' for command in sequence 'times' could not be negative"), 2);
    // Counts the text 'soon' and the infinite 1/0.
    EXPECT_EQ(log.Count(LogLevel::ERROR, std::string(p) + "Bad 'time' field for command in sequence 'times'"), 2);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, std::string(p) + "Time key for command in sequence 'times' should be greater or equal to previous one"));
    // The previous time shown is 1.50, from the last accepted command, although two rejected ones
    // stand between it and this one.
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "(command type: 'flash', command time: 0.20, previous command time: 1.50)"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, std::string(p) + "Unknown type 'juggle' for command in sequence 'times'"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, std::string(p) + "No 'type' field for command in sequence 'times'"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, std::string(p) + "Empty 'cmd' field for command 'eval_script' in sequence 'times'"));
    for (const char* name : {"noTotal", "infinite"})
        EXPECT_TRUE(log.Has(LogLevel::ERROR, std::string("Cinematics::ParseSequenceDesc: Bad field 'totalTime' value for sequence '") + name + "'"));
}

TEST_F(CinematicsTest, LoadFailures) {
    LogCapture log;
    // A syntax error makes Init fail. The script did not run, so no Cinematics table is left
    // behind for the next load to find.
    EXPECT_FALSE(Load("Cinematics = "));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "Failed loading Cinematics: "));
    EXPECT_FALSE(Load("Other = {}"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Cinematics::Init: Failed to find Cinematics table"));
    // 101 sequences are one more than fit. Init still succeeds, keeps the first kMaxSequences it
    // meets and logs the error once.
    std::string many = "Cinematics = {}\nfor i = 1, 101 do Cinematics['s' .. i] = { totalTime = 1 } end\n";
    m_cine.Reset();
    EXPECT_TRUE(Load(many));
    EXPECT_EQ(m_cine.SequenceCount(), Cinematics::kMaxSequences);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "more than 100 sequences"), 1);
}

// Follows one sequence of 2 seconds frame by frame: 0.6, 1.2, 1.9 and 2.1. `order` starts as an
// empty string in the script because concatenating to nil would raise a Lua error.
TEST_F(CinematicsTest, PlaybackOrderFinishAndMessages) {
    ASSERT_TRUE(Load(R"(
order = ''
Cinematics = {
  seq = { totalTime = 2,
    OnStart = function(self) started = 1 end,
    OnFinish = function(self) finished = 1 end,
    OnStop = function(self) stopped = 1 end,
    { type = 'eval_script', time = 0.5, cmd = "order = order .. 'a'" },
    { type = 'eval_script', time = 0.5, cmd = "order = order .. 'b'" },
    { type = 'fadeout', time = 1.0, time_to_fade = 0.25 },
    { type = 'phrase', time = 1.0, msg = 'hello' },
    { type = 'eval_script', time = 2.0, cmd = "at_two = 1" },
  },
  other = { totalTime = 1 },
}
)"));
    // Set away from 1 so that the check below proves PlaySequence puts it back to normal speed.
    GameClock::timeFactor = 0.5f;
    ASSERT_TRUE(m_cine.PlaySequence("seq"));
    EXPECT_EQ(Global("started"), 1);
    EXPECT_TRUE(m_cine.IsPlaying());
    EXPECT_EQ(cvars::timer_avoidFrameClamp.GetInt(), 1);
    EXPECT_EQ(GameClock::timeFactor, 1.0f);
    ASSERT_FALSE(m_messages.got.empty());
    EXPECT_EQ(m_messages.got[0].id, kMsgCinematicsStart);
    EXPECT_EQ(m_messages.got[0].a, 0);
    EXPECT_EQ(m_messages.got[0].b, 0);

    LogCapture log;
    // A running sequence is not replaced; the call fails and `seq` goes on.
    EXPECT_FALSE(m_cine.PlaySequence("other"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can't start cinematics sequence 'other' while another one 'seq' is still active"));

    m_cine.Skip();  // not in the first second
    EXPECT_TRUE(m_cine.IsPlaying());
    m_cine.Update(0.6f);
    // Both commands at 0.5 fall due in this one frame and run in table order.
    EXPECT_EQ(std::string(g_scriptServer.Globals().GetStringDefault("order", "")), "ab");
    m_messages.got.clear();
    m_cine.Update(0.6f);  // 1.2: the fade and the phrase
    // The fade-out aims at full opacity. The remaining time is still the whole 0.25, so this
    // Update sets the fade up without counting it down.
    EXPECT_EQ(m_view.fadeTarget.a, 1.0f);
    EXPECT_EQ(m_view.fadeRemaining, 0.25f);
    ASSERT_EQ(m_messages.got.size(), 2u);
    EXPECT_EQ(m_messages.got[0].id, kMsgCinematicsFade);
    EXPECT_EQ(m_messages.got[0].a, 1);
    // The 2 here and the phrase's 3 below match the zero-based places of the two commands in the
    // table.
    EXPECT_EQ(m_messages.got[0].b, 2);
    EXPECT_EQ(m_messages.got[1].id, kMsgCinematicsPhrase);
    EXPECT_EQ(m_messages.got[1].a, 3);
    m_cine.Update(0.7f);  // 1.9: nothing ends yet
    EXPECT_TRUE(m_cine.IsPlaying());
    EXPECT_EQ(Global("finished"), -1);
    m_messages.got.clear();
    // The command at exactly totalTime must not be lost: the commands due are run before the end
    // of the sequence is handled.
    m_cine.Update(0.2f);  // 2.1 > 2: the command at 2 runs, then the end
    EXPECT_EQ(Global("at_two"), 1);
    EXPECT_EQ(Global("finished"), 1);
    // Reaching the end calls OnFinish and leaves OnStop alone; the skip further down does call
    // OnStop. The bus message at the end is the stop message.
    EXPECT_EQ(Global("stopped"), -1);
    EXPECT_FALSE(m_cine.IsPlaying());
    EXPECT_EQ(cvars::timer_avoidFrameClamp.GetInt(), 0);
    ASSERT_EQ(m_messages.got.size(), 1u);
    EXPECT_EQ(m_messages.got[0].id, kMsgCinematicsStop);

    // Skip after a second calls OnStop.
    ASSERT_TRUE(m_cine.PlaySequence("seq"));
    // Moves past the first second, within which Skip has no effect.
    m_cine.Update(1.1f);
    m_cine.Skip();
    EXPECT_EQ(Global("stopped"), 1);
    EXPECT_FALSE(m_cine.IsPlaying());

    log.Clear();
    EXPECT_FALSE(m_cine.PlaySequence("nope"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Cinematics::PlaySequence: sequence 'nope' not found"));
}

TEST_F(CinematicsTest, IgnoreResetAndStoppingCommands) {
    ASSERT_TRUE(Load(R"(
Cinematics = {
  seq = { totalTime = 3, allowToSkip = false,
    OnStart = function(self) started = 1 end,
    { type = 'camera_anim', time = 0, file = 'intro' },
    { type = 'console', time = 0, cmd = 'stopit' },
    { type = 'eval_script', time = 0, cmd = 'after = 1' },
    { type = 'entity_event', time = 0.5, entity = 'door', action = 'Open', param = 'fast' },
    { type = 'entity_event', time = 0.5, entity = 'ghost' },
  },
}
)"));
    // With this cvar set, PlaySequence reports success although nothing starts: no message and no
    // OnStart. A caller cannot tell from the result that a sequence is playing.
    cvars::cinematics_ignore.SetInt(1);
    EXPECT_TRUE(m_cine.PlaySequence("seq"));
    EXPECT_FALSE(m_cine.IsPlaying());
    EXPECT_TRUE(m_messages.got.empty());
    EXPECT_EQ(Global("started"), -1);
    cvars::cinematics_ignore.SetInt(0);

    // A console command that stops the sequence ends the frame's loop.
    ASSERT_TRUE(m_cine.PlaySequence("seq"));
    // All three commands at time 0 are due. `stopit` is the second, so the eval_script after it
    // must not run even though its time has come.
    m_cine.Update(0.1f);
    EXPECT_FALSE(m_cine.IsPlaying());
    EXPECT_EQ(Global("after"), -1);

    // Entity events; a skip the sequence refuses.
    m_world.Add("door");
    LogCapture log;
    ASSERT_TRUE(m_cine.PlaySequence("seq"));
    // Jumps over the first three commands by setting the state directly, since `stopit` would end
    // the sequence again. The next Update reaches 0.4 + 0.2 = 0.6, past both entity events at 0.5.
    m_cine.currentTime = 0.4f;
    m_cine.nextCommand = 3;
    m_cine.Update(0.2f);
    EXPECT_EQ(m_world.actions, (std::vector<std::string>{"0 door Open fast"}));
    // No entity named 'ghost' was added to the world. That command logs an error and the sequence
    // carries on.
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Cinematics::PerformFrameCommand: Bad entity name 'ghost' in sequence 'seq'"));
    // Brings the time to 1.1, so the first-second rule no longer applies and allowToSkip = false
    // is what refuses the skip.
    m_cine.Update(0.5f);
    m_cine.Skip();
    EXPECT_TRUE(m_cine.IsPlaying());

    // Reset while playing ends the sequence first.
    m_messages.got.clear();
    // Posts one stop message and puts the frame clamp cvar back, then forgets the loaded
    // sequences.
    m_cine.Reset();
    EXPECT_FALSE(m_cine.IsPlaying());
    EXPECT_EQ(m_cine.Current(), nullptr);
    EXPECT_EQ(m_cine.SequenceCount(), 0);
    EXPECT_EQ(cvars::timer_avoidFrameClamp.GetInt(), 0);
    ASSERT_EQ(m_messages.got.size(), 1u);
    EXPECT_EQ(m_messages.got[0].id, kMsgCinematicsStop);
}

TEST_F(CinematicsTest, CameraAnimationCommandText) {
    ASSERT_TRUE(Load("Cinematics = { s = { totalTime = 1, { type = 'camera_anim', time = 0, file = 'intro' } } }"));
    ASSERT_TRUE(m_cine.PlaySequence("s"));
    m_cine.Update(0.1f);
    // One camera_anim command turns into two console lines with the same file name, the camera
    // being set before its animation is played.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"cam_set intro", "cam_animPlay intro"}));
}

TEST_F(CinematicsTest, DebugViewWhilePlaying) {
    // Static, so the observer lambda can reach it without a capture. It keeps its content if the
    // test is repeated in one process, hence the clear.
    static std::vector<std::string> lines;
    lines.clear();
    DebugText::SetTextObserver([](float x, float y, const char* text, int count, uint32_t) {
        lines.push_back(std::to_string(int(x)) + "," + std::to_string(int(y)) + " " + std::string(text, size_t(count)));
    });
    rend::InitRenderCommandLists();
    ASSERT_TRUE(Load("Cinematics = { intro = { totalTime = 2 } }"));
    // Nothing is drawn while no sequence plays, not even the sound count.
    m_cine.DrawDebug();
    EXPECT_TRUE(lines.empty());
    ASSERT_TRUE(m_cine.PlaySequence("intro"));
    m_cine.Update(0.5f);
    m_cine.DrawDebug();
    EXPECT_EQ(lines, (std::vector<std::string>{"10,10 Playing sequence 'intro': 0.50/2.00", "10,20 Active cine sounds: 0"}));
    // The observer is global; without this, text drawn by later tests would still be added to
    // `lines`.
    DebugText::SetTextObserver(nullptr);
    rend::ShutdownRenderCommandLists();
}

}  // namespace
}  // namespace vk2
