// Keys that reach the running game within one frame (a player quicker than
// a slow frame) act in their order: on the board Escape opens the pause
// menu from the command buffer, and the keys after it in the same frame go
// to that menu, not to the board under it. Escape, Up and Enter together
// ask the quit question; with Down and Enter after them they answer Yes,
// and the game ends with status 0.
#include <string>
#include <vector>

#include "game_run.h"
#include "menu_driving.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

constexpr int kEscape = 27, kEnter = 13, kUp = 38, kDown = 40;

FrameWait* g_wait = nullptr;

// The keys pushed in one tick: the main window pumps them in one batch.
void KeysTogether(std::initializer_list<int> keys)
{
    for (int vk : keys) Key(vk);
}

std::vector<RunStep> Steps()
{
    return {
        {"board", 3000,
         [] {
             if (LuaString("Mission and Mission.pos ~= nil and Mission:HumanMayAct()") != "true") return false;
             if (!g_wait->After(20)) return false;
             Reportf("BOARD %s", Shown().c_str());
             return true;
         }},
        {"escape, up and enter together", 300,
         [] {
             if (g_wait->wait == 0) KeysTogether({kEscape, kUp, kEnter});
             if (!g_wait->After(40)) return false;
             Reportf("TOGETHER %s focus %s paused %s", Shown().c_str(), Focus().c_str(),
                     LuaString("Mission.paused").c_str());
             return true;
         }},
        {"no", 300,
         [] {
             if (!g_wait->KeyPress(kEscape, 40)) return false;
             Reportf("NO %s", Shown().c_str());
             return true;
         }},
        {"resume", 300,
         [] {
             if (!g_wait->KeyPress(kEscape, 40)) return false;
             Reportf("RESUMED %s paused %s", Shown().c_str(), LuaString("Mission.paused").c_str());
             return true;
         }},
        {"the whole quit together", 600,
         [] {
             if (g_wait->wait == 0) KeysTogether({kEscape, kUp, kEnter, kDown, kEnter});
             // The game ends on Yes: a step that still runs reports where
             // the keys went.
             if (!g_wait->After(300)) return false;
             Reportf("STILL RUNNING %s focus %s", Shown().c_str(), Focus().c_str());
             return true;
         }},
    };
}

class KeyBatchRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(320, 240);
    }
};

TEST_F(KeyBatchRun, KeysOfOneFrameReachThePauseMenuItOpens)
{
    const std::string outPath = (root / "keys.txt").string();
    const ChildResult r = Run(
        "-multiCopies -logFull -ds \"" + Sources() + "\"" + kOpenChessLevelOption,
        [&]() {
            g_out = std::fopen(outPath.c_str(), "w");
            g_wait = new FrameWait();
            static StepRun run;
            run.steps = Steps();
            ListenToTicks([] { run.Tick(); });
        },
        240);
    EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
    const std::vector<std::string> expected = {
        "BOARD nil",
        "TOGETHER QuitAsk focus 1 paused true",
        "NO Pause",
        "RESUMED nil paused nil",
    };
    EXPECT_EQ(Lines(ReadFile(outPath)), expected) << ReadFile(outPath);
    const std::string log = ReadFile(UserFolder() / "game.log");
    const size_t error = log.find("[ERROR]");
    EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 800);
}

}  // namespace
}  // namespace vk2::game_test
