// Whole runs with the interface's resource list damaged past its bundled
// items (braces nested without end, or the list including itself): the
// start stops reading the list at the fault, names the file in game.log,
// reports the failed UI start, and still shows the title menu built from
// the items it could read.
#include <string>

#include "game_run.h"
#include "menu_driving.h"
#include "ui/window/wnd.h"
#include "whole_game_helpers.h"

namespace vk2::game_test {
namespace {

class UiResourceListRun : public GameRunTest {
protected:
    void SetUp() override
    {
        GameRunTest::SetUp();
        UseBundledSettings(640, 480);
        AnyDebugServerPort();
    }

    // Runs until the title menu shows; its lines and the log.
    std::vector<std::string> RunToTitle()
    {
        const std::string outPath = (root / "steps.txt").string();
        const std::vector<RunStep> steps = {
            {"title", 3000, [] {
                 Wnd* panel = UiWindow("UI.Menu_Title");
                 if (!panel || Shown() != "Title") return false;
                 Reportf("TITLE %s", panel->IsOnScreen() ? "on screen" : "hidden");
                 return true;
             }},
        };
        ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() + "\"", StartSteps(outPath, steps), 240);
        EXPECT_EQ(r.exitCode, 0) << OutputTail(r);
        log = ReadFile(UserFolder() / "game.log");
        return Lines(ReadFile(outPath));
    }

    fs::path List() const { return root / "data" / "ui" / "UiResources.txt"; }
    std::string log;
};

TEST_F(UiResourceListRun, ADamagedListStopsAtItsFaultAndTheTitleStillShows)
{
    const std::string bundled = ReadFile(List());
    std::string braces = "\nItem\n";
    for (int i = 0; i < 100000; ++i)
        braces += "{\n";
    struct Case {
        const char* what;
        std::string tail;
        const char* fault;
    } cases[] = {
        {"100000 nested braces", braces, "braces nested deeper than"},
        {"the list including itself", "\n#include \"UiResources.txt\"\n", "nested files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        WriteFile(List(), bundled + c.tail);
        const std::vector<std::string> lines = RunToTitle();
        EXPECT_EQ(lines, (std::vector<std::string>{"TITLE on screen", "DONE"})) << log;
        EXPECT_NE(log.find(c.fault), std::string::npos) << log;
        EXPECT_EQ(Count(log, "errors while loading resource list from file \"UI\\UiResources.txt\""), 1) << log;
        EXPECT_EQ(Count(log, "UiManager::Init() failed"), 1) << log;
    }
}

}  // namespace
}  // namespace vk2::game_test
