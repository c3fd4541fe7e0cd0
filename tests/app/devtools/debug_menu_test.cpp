// The debug menu: entries from the script table, stepping, the lines it
// shows, confirming an entry and the layout of a long menu.
#include <gtest/gtest.h>

#include <string>

#include "app/devtools/debug_menu.h"
#include "core/console/console_commands.h"
#include "devtools_fixture.h"

namespace vk2 {
namespace {

// The tests write a DummyMenu table in script, let Build turn it into the global menu and then
// drive it with console commands. The results are read from GetDebugMenu, the line texts, the
// queued command text and the recorded drawing.
class DebugMenuTest : public test::DevToolsFixture {
protected:
    void SetUp() override
    {
        DevToolsFixture::SetUp();
        RegisterDebugMenuCommands();
        // The menu has to be open before a test starts: closed, it neither confirms an entry nor
        // draws.
        cvars::dummyMenu.SetBool(true);
    }
    void TearDown() override
    {
        cvars::dummyMenu.SetBool(false);
        cvars::g_showCrosshair.SetInt(0);
        DevToolsFixture::TearDown();
    }
    // Running the script replaces the table, but the menu changes only when it is built from it,
    // so both steps belong together.
    void Build(const char* script)
    {
        ASSERT_TRUE(RunScript(script)) << g_scriptServer.GetLastError();
        BuildDebugMenuFromTable();
    }
    // Returns a std::string so that EXPECT_EQ compares characters and not pointers.
    static std::string Line(int i) { return DebugMenuLineText(i, false).CStr(); }
};

TEST_F(DebugMenuTest, EntriesAndTheirLines)
{
    Build("DummyMenu = {"
          " { label = 'Cross', cvar = 'g_showCrosshair', enum = { 'off', 'on' } },"
          " { cvar = 'g_showCrosshair' },"
          " { label = 'Ghost', cvar = 'no_suchVariable' },"
          " { },"
          " 7,"
          " { label = 'Far', cvar = 'g_showCrosshair', enum = { 'off' } } }");
    const DebugMenu& menu = GetDebugMenu();
    // The empty table and the bare number 7 are entries too, so the later ones keep their places.
    ASSERT_EQ(menu.count, 6);
    // The value counts the names from 0, so 0 shows 'off' although Lua stores that name at index
    // 1.
    EXPECT_EQ(Line(0), "Cross off");
    cvars::g_showCrosshair.SetInt(1);
    EXPECT_EQ(Line(0), "Cross on");
    // Without a label the variable's name stands in, and without names the plain number is shown.
    EXPECT_EQ(Line(1), "g_showCrosshair 1");
    // The variable doesn't exist, so the label stands without a value.
    EXPECT_EQ(Line(2), "Ghost");
    EXPECT_EQ(Line(3), "unknown");
    EXPECT_EQ(Line(4), "");
    // A value past the names shows as itself.
    EXPECT_EQ(Line(5), "Far 1");
}

TEST_F(DebugMenuTest, SteppingWraps)
{
    Build("DummyMenu = { { label = 'a' }, { label = 'b' }, { label = 'c' } }");
    ExecuteCommandLine("dummyMenu_up");
    // Up from entry 0 wraps to the last of three, and down from there returns to 0.
    EXPECT_EQ(GetDebugMenu().selected, 2);
    ExecuteCommandLine("dummyMenu_down");
    EXPECT_EQ(GetDebugMenu().selected, 0);

    // Without entries the steps do nothing.
    Build("DummyMenu = {}");
    // A count of 0 has no last entry to wrap to, so the selection has to stay at 0.
    ExecuteCommandLine("dummyMenu_down");
    ExecuteCommandLine("dummyMenu_up");
    EXPECT_EQ(GetDebugMenu().selected, 0);
}

TEST_F(DebugMenuTest, ConfirmRunsTheCommandAsALine)
{
    Build("DummyMenu = { { label = 'go', cmd = 'echo one' }, { label = 'stay', cmd = 'echo two', hide = false } }");
    ExecuteCommandLine("dummyMenu_confirm");
    // Confirming queues the command with a newline and closes the menu. Entry two sets hide =
    // false, which keeps the menu open after its command.
    EXPECT_EQ(TakeCommandText(), "echo one\n");
    EXPECT_FALSE(cvars::dummyMenu.GetBool());
    // Closed, the menu confirms nothing.
    ExecuteCommandLine("dummyMenu_confirm");
    EXPECT_EQ(TakeCommandText(), "");

    cvars::dummyMenu.SetBool(true);
    ExecuteCommandLine("dummyMenu_down");
    ExecuteCommandLine("dummyMenu_confirm");
    EXPECT_EQ(TakeCommandText(), "echo two\n");
    EXPECT_TRUE(cvars::dummyMenu.GetBool());
}

TEST_F(DebugMenuTest, LongMenuLayout)
{
    Build("DummyMenu = {} for i = 1, 200 do DummyMenu[i] = { label = 'entry' .. i } end");
    // The menu holds 128 entries; the other 72 of the table are dropped.
    ASSERT_EQ(GetDebugMenu().count, 128);
    GetDebugMenu().selected = 100;
    cvars::r_height.SetInt(400);
    DrawDebugMenu();
    cvars::r_height.SetInt(768);
    EXPECT_EQ(BlendBalance(), 0);
    // Twenty lines: 18 entries between two "..." lines that stand for the entries above and below.
    ASSERT_EQ(Texts().size(), 20u);
    EXPECT_EQ(Texts().front().text, "^0...");
    EXPECT_EQ(Texts().back().text, "^0...");
    // Labels count from 1, so index 91 reads entry92. The lines start at y 100 and are 10 apart,
    // which puts this second one at 110.
    EXPECT_EQ(Texts()[1].text, "entry92");
    EXPECT_FLOAT_EQ(Texts()[1].x, 100.0f);
    EXPECT_FLOAT_EQ(Texts()[1].y, 110.0f);
    EXPECT_EQ(Texts()[18].text, "entry109");
    const auto rects = Recorded(rend::kOpRect2D);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(RectOf(rects[0]), (std::vector<float>{98, 98, 378, 302}));
    // The selected index 100 is entry101, nine lines below entry92 and so at y 200; its bar runs
    // from one pixel above that to 211. The background reaches 2 pixels past the 200 pixels of
    // text, from 98 to 302.
    EXPECT_EQ(RectOf(rects[1]), (std::vector<float>{99, 199, 377, 211}));

    // Hidden, nothing is drawn.
    Texts().clear();
    cvars::dummyMenu.SetBool(false);
    DrawDebugMenu();
    EXPECT_TRUE(Texts().empty());
}

}  // namespace
}  // namespace vk2
