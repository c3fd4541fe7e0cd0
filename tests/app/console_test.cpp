// The console window: printing into the ring, sizes and states, sliding,
// scrolling and notify opacity, the edit line's keys, the history file,
// typed lines, Tab completion, the console's commands and its log sink.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/console/console.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "platform/os/clipboard.h"
#include "script/script_server.h"
#include "test_support.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;

// Takes the place of the system clipboard, so the tests neither read nor change the user's own.
std::string g_clipboard;
// An empty text counts as "no text", while the call itself still succeeds.
bool GetClip(std::string& text, bool& hasText)
{
    text = g_clipboard;
    hasText = !g_clipboard.empty();
    return true;
}
bool SetClip(const char* text)
{
    g_clipboard = text ? text : "";
    return true;
}
// The console reaches the clipboard through a pointer to this table, so it has static lifetime and
// does not end with a test.
const plat::ClipboardBackend kClipboard{GetClip, SetClip};

void NoCommand(const CommandArgs&) {}

// Sets up a console with 8 by 8 pixel characters on a 1024 by 768 screen, a history file in a
// folder of its own and the clipboard above. No font source is involved, and lines and cells are
// read back directly instead of being drawn.
class ConsoleTest : public test::InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        if (!GetLogger())
            CreateLogger();
        // The completion tests need a command of this name. Commands stay registered between
        // tests, hence the check.
        if (!FindCommand("quit"))
            RegisterCommand("quit", NoCommand);
        dir_ = fs::temp_directory_path() /
               (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(getpid()));
        fs::create_directories(dir_);
        console_ = std::make_unique<Console>();
        console_->SetHistoryPath((dir_ / "console_history.txt").c_str());
        console_->ClearHistory();
        console_->SetMetrics(8, 8);
        console_->Init(1024, 768);
        // Without a font source Init leaves a console at one pixel per character, so the metrics
        // are set again and Resize works out the line width from them: 1024 / 8 - 2 = 126.
        console_->SetMetrics(8, 8);
        console_->Resize(1024, 768);
        plat::SetClipboardBackend(&kClipboard);
    }
    void TearDown() override
    {
        console_.reset();
        plat::SetClipboardBackend(nullptr);
        // Lets go of Ctrl (17) and Shift (16), because the key state is shared and a held key
        // would change what the next test's keys do.
        Key(17, false);
        Key(16, false);
        fs::remove_all(dir_);
        InputFixture::TearDown();
    }
    void Type(const std::string& text)
    {
        // Through unsigned char, so bytes above 127 do not become negative character codes.
        for (char c : text)
            console_->OnInputEvent(BusMessage{kMsgConsoleChar, static_cast<unsigned char>(c), 0});
    }
    // The key message carries only the key code; whether Ctrl or Shift is down is read from the
    // key state, which is therefore set before the event and released after it.
    void Press(int key, bool ctrl = false, bool shift = false)
    {
        Key(17, ctrl);
        Key(16, shift);
        console_->OnInputEvent(BusMessage{kMsgKeyDown, key, 0});
        Key(17, false);
        Key(16, false);
    }
    // Counts back from the current line: 0 is the line being printed to, 1 the one before it.
    std::string Line(int back = 0) const { return console_->LineText(console_->CurrentLine() - back); }
    // The last lines printed, oldest first, joined by "\n".
    std::string Tail(int lines) const
    {
        std::string out;
        // No "\n" follows the newest line. When output ended with a line feed the current line is
        // empty, so the result ends with "\n", as in "/echo hi\nhi\n" for three lines.
        for (int i = lines - 1; i >= 0; --i)
            out += Line(i) + (i ? "\n" : "");
        return out;
    }
    fs::path dir_;
    std::unique_ptr<Console> console_;
};

TEST_F(ConsoleTest, PrintingColoursWrapsAndCarriageReturns)
{
    Console& c = *console_;
    ASSERT_EQ(c.LineWidth(), 126);
    // A cell holds the character in its low byte and the colour in its high byte. "^2" takes no
    // cell; it changes the colour from the default 7 to 2 for what follows.
    c.Printf("abc^2def");
    const uint16_t* cells = c.LineCells(c.CurrentLine());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cells[i] >> 8, i < 3 ? 7 : 2) << i;
    EXPECT_EQ(Line(), "abcdef");

    // The first "^" is not followed by a digit, so it is printed as it is; the second one with its
    // 2 is a colour code.
    c.Printf("\n^^2x");
    cells = c.LineCells(c.CurrentLine());
    EXPECT_EQ(Line(), "^x");
    EXPECT_EQ(cells[0], uint16_t('^' | 7 << 8));
    EXPECT_EQ(cells[1], uint16_t('x' | 2 << 8));

    // A word longer than the rest of the line moves; one of the full width breaks.
    c.Printf("\n%s %s", std::string(120, 'a').c_str(), std::string(10, 'b').c_str());
    // 120 letters and a space leave 5 of 126 columns, too few for the ten letters, so the word
    // moves down whole.
    EXPECT_EQ(Line(), std::string(10, 'b'));
    EXPECT_EQ(Line(1), std::string(120, 'a'));
    c.Printf("\n%s", std::string(130, 'w').c_str());
    // 130 letters cannot fit on one line, so the word is split into 126 + 4.
    EXPECT_EQ(Line(1), std::string(126, 'w'));
    EXPECT_EQ(Line(), "wwww");

    c.Printf("\na");
    // The carriage return goes back to the start of the same line, so "b" replaces "a" and the
    // line above is untouched.
    c.Printf("\r");
    c.Printf("b");
    EXPECT_EQ(Line(), "b");
    EXPECT_EQ(Line(1), "wwww");

    // 300 characters: the first 254, then a line feed.
    c.SetMetrics(1, 8);
    c.Resize(2000, 768);
    // 2000 / 1 - 2 would be 1998 columns; the width is held at 256. That makes the line wider than
    // the 254 characters kept below, so wrapping does not interfere.
    ASSERT_EQ(c.LineWidth(), 256);
    c.Printf("\n%s", std::string(300, 'z').c_str());
    EXPECT_EQ(Line(), std::string(253, 'z'));  // the first was the line feed's
    // "y" starts a new line instead of joining the z's, which shows that the line feed was added
    // after the cut.
    c.Printf("y");
    EXPECT_EQ(Line(), "y");
}

TEST_F(ConsoleTest, AConsoleNotInitialisedPrintsAndShowsNothing)
{
    // A second console on which Init is not called. Printing is ignored, and Show and Toggle
    // report refusal with false.
    Console fresh;
    fresh.SetHistoryPath((dir_ / "none.txt").c_str());
    EXPECT_EQ(fresh.State(), Console::kStateNone);
    int line = fresh.CurrentLine();
    fresh.Printf("hello\n");
    EXPECT_EQ(fresh.CurrentLine(), line);
    EXPECT_FALSE(fresh.Show(true));
    EXPECT_FALSE(fresh.Toggle());
}

TEST_F(ConsoleTest, WithoutADebugFontTheMetricsStayAtOnePixel)
{
    Console bare;
    bare.SetHistoryPath((dir_ / "none.txt").c_str());
    bare.Init(1024, 768);  // no font source: no font current
    EXPECT_FLOAT_EQ(bare.CharWidth(), 1.0f);
    EXPECT_FLOAT_EQ(bare.LineHeight(), 1.0f);
    // 1024 columns of one pixel would fit, but the width is held at 256.
    EXPECT_EQ(bare.LineWidth(), 256);
    // A width of zero and a height under one pixel must not reach the divisions in Resize and
    // Draw.
    bare.SetMetrics(0.0f, 0.5f);
    bare.Resize(800, 600);
    EXPECT_EQ(bare.LineWidth(), 256);
    bare.Show(true);
    bare.Draw();  // nothing to divide by zero
}

TEST_F(ConsoleTest, SizesResizeAndStates)
{
    Console& c = *console_;
    EXPECT_EQ(c.LineWidth(), 126);
    // The ring shares 32768 cells among its lines: 32768 / 126 gives 260 whole lines, and the
    // current one is the last of them, 259.
    EXPECT_EQ(c.RingLines(), 260);
    EXPECT_EQ(c.CurrentLine(), 259);

    c.Printf("one\ntwo\n%s", std::string(100, 'x').c_str());
    // Characters twice as wide: 1024 / 16 - 2 = 62 columns and 32768 / 62 = 528 lines.
    c.SetMetrics(16, 8);
    c.Resize(1024, 768);
    EXPECT_EQ(c.LineWidth(), 62);
    EXPECT_EQ(c.RingLines(), 32768 / 62);
    EXPECT_EQ(c.CurrentLine(), c.RingLines() - 1);
    // Resizing keeps the newest lines at the end of the ring and cuts long ones: the 100 x's are
    // shortened to 62 and are not wrapped onto another line.
    EXPECT_EQ(Line(), std::string(62, 'x'));
    EXPECT_EQ(Line(1), "two");
    EXPECT_EQ(Line(2), "one");

    c.SetMetrics(2000, 8);
    c.Resize(1024, 768);
    // With characters wider than the screen the formula gives less than one column, so a fixed
    // width of 38 is used, and 32768 / 38 = 862 lines.
    EXPECT_EQ(c.LineWidth(), 38);
    EXPECT_EQ(c.RingLines(), 862);

    // The size is held between 0.1 and 1.0.
    const struct { float in, out; } sizes[] = {{2.0f, 1.0f}, {0.0f, 0.1f}, {0.4f, 0.4f}};
    for (const auto& s : sizes) {
        c.SetScreenSize(s.in);
        EXPECT_FLOAT_EQ(c.ScreenSize(), s.out) << s.in;
    }

    EXPECT_EQ(c.State(), Console::kStateClosed);
    EXPECT_TRUE(c.Toggle());
    EXPECT_TRUE(c.IsOpen());
    // Disabling freezes the state the console is in: it can be neither toggled nor closed, and it
    // stays open.
    c.SetEnabled(false);
    EXPECT_FALSE(c.Toggle());
    EXPECT_TRUE(c.IsOpen());
    EXPECT_FALSE(c.Show(false));
}

TEST_F(ConsoleTest, TheGlueReachesTheConsoleOnlyWhileItIsOpen)
{
    // The free functions below work on the console that GetConsole returns, here the one from the
    // fixture.
    ASSERT_EQ(GetConsole(), console_.get());
    ConsoleWindowInput(BusMessage{kMsgConsoleChar, 'a', 0});
    // The character sent while the console was closed is dropped, not saved up for when it opens.
    EXPECT_EQ(console_->EditLength(), 0);
    EXPECT_TRUE(ToggleConsoleWindow());
    EXPECT_TRUE(IsConsoleWindowOpen());
    ConsoleWindowInput(BusMessage{kMsgConsoleChar, 'a', 0});
    EXPECT_EQ(std::string(console_->EditLine()), "a");
}

TEST_F(ConsoleTest, SlidingScrollingAndNotifyOpacity)
{
    Console& c = *console_;
    c.SetScreenSize(0.4f);
    c.Show(true);
    c.Slide(0.1f);
    // 0.1 seconds opens it by 0.3. A second step would reach 0.6 and is stopped at the screen
    // size, 0.4.
    EXPECT_NEAR(c.OpenFraction(), 0.3f, 1e-6);
    c.Slide(0.1f);
    EXPECT_FLOAT_EQ(c.OpenFraction(), 0.4f);
    c.Show(false);
    c.Slide(1.0f);
    EXPECT_FLOAT_EQ(c.OpenFraction(), 0.0f);

    int current = c.CurrentLine();
    c.ScrollDown(5);
    // The newest line is already showing, so there is nowhere further down to go.
    EXPECT_EQ(c.DisplayLine(), current);
    c.ScrollUp(current + 10);
    // ScrollUp has no lower limit and goes to -10; ScrollDown, even by 0, brings the position back
    // to 0.
    EXPECT_EQ(c.DisplayLine(), -10);
    c.ScrollDown(0);
    EXPECT_EQ(c.DisplayLine(), 0);
    Press(35, true);  // Ctrl+End: the newest output
    EXPECT_EQ(c.DisplayLine(), current);
    Key(17, true);
    // With Ctrl down, a value of 2 goes back 4 lines. Below, without Ctrl, -1 comes forward by one
    // line, so the value's sign gives the direction and Ctrl doubles the distance.
    c.OnInputEvent(BusMessage{114, 2, 0});
    Key(17, false);
    EXPECT_EQ(c.DisplayLine(), current - 4);
    c.OnInputEvent(BusMessage{114, -1, 0});
    EXPECT_EQ(c.DisplayLine(), current - 3);

    // Halfway through its 3 seconds a line has half of 255, cut to 127. Past its time the result
    // is -1, and so it is for a notify time close to zero, even at age 0.
    EXPECT_EQ(Console::NotifyOpacity(1.5f, 3.0f), 127);
    EXPECT_EQ(Console::NotifyOpacity(3.5f, 3.0f), -1);
    EXPECT_EQ(Console::NotifyOpacity(0.0f, 0.0005f), -1);
}

TEST_F(ConsoleTest, EditKeys)
{
    Console& c = *console_;
    struct Case {
        const char* typed;
        int key;
        bool ctrl;
        const char* line;
        int cursor;
    };
    // Typing leaves the cursor at the end, at 7 for "abc def". Ctrl+Left stops just after the
    // previous delimiter, which may be a space or "+", and Ctrl+Backspace erases back to that same
    // place. Key 0 means that no key follows the typing.
    const Case cases[] = {
        {"abc def", 37, true, "abc def", 4},   // Ctrl+Left
        {"abc+def", 37, true, "abc+def", 4},
        {"abc def", 36, false, "abc def", 0},  // Home
        {"abc def", 8, false, "abc de", 6},    // Backspace
        {"abc def", 8, true, "abc ", 4},       // Ctrl+Backspace
        {"abc def", 27, false, "", 0},         // Esc
        {"abc", 32, true, "abc ", 4},          // Ctrl+Space
        {"a`b", 0, false, "ab", 2},            // "`" is never typed
    };
    for (const Case& k : cases) {
        // Esc clears what the previous case left in the edit line.
        Press(27);
        Type(k.typed);
        if (k.key)
            Press(k.key, k.ctrl);
        EXPECT_EQ(std::string(c.EditLine()), k.line) << k.typed << " key " << k.key;
        EXPECT_EQ(c.Cursor(), k.cursor) << k.typed << " key " << k.key;
    }

    Press(27);
    Type("abc def");
    Press(36);
    Press(39, true);  // Ctrl+Right: after the next delimiter
    EXPECT_EQ(c.Cursor(), 4);
    // No delimiter is left after position 4, so the cursor goes to the end of the line.
    Press(39, true);
    EXPECT_EQ(c.Cursor(), 7);
    Press(36);
    // Removes the character under the cursor, here the "a" at position 0.
    Press(46);  // Delete
    EXPECT_EQ(std::string(c.EditLine()), "bc def");
    Press(35);
    EXPECT_EQ(c.Cursor(), 6);

    Press(27);
    Type(std::string(300, 'q'));
    // The edit line holds 255 characters; further typing is dropped.
    EXPECT_EQ(c.EditLength(), 255);

    Press(27);
    g_clipboard = "one\ntwo";
    // A paste ends at the first line break, so pasting several lines does not run the first.
    Press('V', true);
    EXPECT_EQ(std::string(c.EditLine()), "one");
    Press(27);
    Type(std::string(250, 'p'));
    g_clipboard = std::string(20, 'v');
    Press('V', true);
    // 250 + 20 would be 270; the paste fills the 5 places left and drops the rest.
    EXPECT_EQ(c.EditLength(), 255);
    Press(27);
    Type("copied");
    Press('C', true);
    EXPECT_EQ(g_clipboard, "copied");

    c.Printf("visible\n");
    // Ctrl+L clears the printed text.
    Press('L', true);
    EXPECT_EQ(Line(), "");
}

TEST_F(ConsoleTest, HistoryKeepsTheNewestCopyAndBrowses)
{
    Console& c = *console_;
    // "/echo a" is entered twice. The older copy is removed, so the file lists b and then a.
    for (const char* line : {"/echo a", "/echo b", "/echo a"}) {
        Type(line);
        Press(13);
    }
    ClearCommandBuffer();
    // Read in binary, since the test checks the exact "\r\n" line ends. Nothing asks for a save
    // here: entering a line has already written the file.
    std::ifstream in(c.HistoryPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "/echo b\r\n/echo a\r\n");

    Press(38);
    EXPECT_EQ(std::string(c.EditLine()), "/echo a");
    Press(38);
    EXPECT_EQ(std::string(c.EditLine()), "/echo b");
    Press(40);
    EXPECT_EQ(std::string(c.EditLine()), "/echo a");
    // Down from the newest entry leaves the history; the cursor returns to 0.
    Press(40);
    EXPECT_EQ(c.Cursor(), 0);
}

TEST_F(ConsoleTest, HistoryFileLoads)
{
    Console& c = *console_;
    {
        // Binary, so that the mixed line ends and the zero byte are stored as written.
        std::ofstream out(c.HistoryPath(), std::ios::binary);
        out << std::string(300, 'L') << "\r\n\r\n";
        out << std::string("nul") << '\0' << "after\r";
        for (int i = 0; i < 40; ++i)
            out << "line" << i << "\n";
    }
    c.LoadHistory();
    // Three entries come from the first two writes, so line0 lands in slot 3 and line27 in slot
    // 30. Loading stops at 31 entries and drops the later lines, leaving slot 31 for new input.
    EXPECT_EQ(c.CurrentSlot(), 31);
    // Long lines are cut to 255 characters. The empty line after this one takes no slot.
    EXPECT_EQ(std::string(c.HistorySlot(0)), std::string(255, 'L'));
    // The zero byte ends an entry just as a line break does, and "after" becomes the next one,
    // ended by a lone "\r".
    EXPECT_EQ(std::string(c.HistorySlot(1)), "nul");
    EXPECT_EQ(std::string(c.HistorySlot(2)), "after");
    EXPECT_EQ(std::string(c.HistorySlot(30)), "line27");

    // A file past 8191 bytes is cut there: 27 lines of 300 and 64 characters.
    {
        std::ofstream out(c.HistoryPath(), std::ios::binary);
        for (int i = 0; i < 40; ++i)
            out << std::string(300, char('A' + i % 26)) << "\n";
    }
    c.LoadHistory();
    EXPECT_EQ(c.CurrentSlot(), 28);
    EXPECT_EQ(std::string(c.HistorySlot(27)), std::string(64, 'B'));
    fs::remove(c.HistoryPath());
    // Loading a file that does not exist empties the history held in memory instead of keeping the
    // old entries.
    c.LoadHistory();
    EXPECT_EQ(c.CurrentSlot(), 0);
    EXPECT_EQ(std::string(c.HistorySlot(0)), "");
}

TEST_F(ConsoleTest, TypedLinesSetVariablesAndRunCommands)
{
    Console& c = *console_;
    CVar* size = test::RequireCVar("con_screenSize");
    size->SetString("0.4");
    c.HandleCvarLine("/con_screenSize");
    // The current value is printed from the number, without its leading zero; the default is
    // printed as it was written.
    EXPECT_EQ(Tail(1), "con_screenSize = \".4\", default: \"0.4\"");
    c.HandleCvarLine("/con_screenSize 0.5");
    EXPECT_EQ(Line(), "con_screenSize changed to \"0.5\"");
    EXPECT_FLOAT_EQ(size->GetFloat(), 0.5f);
    // Cvars outlive the test, so the value is put back.
    size->SetString("0.4");

    CVar* pos = test::RequireCVar("cam_charFixedPos");
    // Several arguments become one value joined by single spaces, whatever the spacing typed.
    c.HandleCvarLine("/cam_charFixedPos 1  2 3");
    EXPECT_STREQ(pos->GetString(), "1 2 3");
    pos->SetString(pos->DefaultText());
    // Text that is no number is refused for this variable. The old value stays, and the message is
    // printed in colour 1.
    c.HandleCvarLine("/con_drawNotify abc");
    EXPECT_EQ(Line(), "Cannot change 'con_drawNotify'. Return previous value \"0\"");
    EXPECT_EQ(c.LineCells(c.CurrentLine())[0] >> 8, 1);

    // "/echo a" and "/echo b" behind a pending wait stay two lines.
    ClearCommandBuffer();
    // The pending wait holds the buffer, so both lines stay there as text and can be taken out and
    // compared.
    SetCommandWaitCount(1);
    c.HandleCvarLine("/echo a");
    c.HandleCvarLine("/echo b");
    EXPECT_EQ(TakeCommandText(), "echo a\necho b\n");

    Type("/echo hi");
    Press(13);
    // The typed line is echoed, then comes the command's output, then the empty current line.
    EXPECT_EQ(Tail(3), "/echo hi\nhi\n");

    // Another test in the same process may have started the script server already, so Init is
    // called only when it is not running.
    ASSERT_TRUE(g_scriptServer.IsRunning() || g_scriptServer.Init());
    // Without a leading slash the line is tried as script first.
    Type("this is not lua");
    Press(13);
    // rfind with position 0 matches at the start of the line only, so this is a "starts with"
    // check.
    EXPECT_EQ(Line(1).rfind("Script error: ", 0), 0u) << Line(1);
    EXPECT_EQ(c.LineCells(c.CurrentLine() - 1)[0] >> 8, 1);
    // The error ends its line: the next echo starts a line of its own.
    Type("/echo after");
    Press(13);
    EXPECT_EQ(Tail(3), "/echo after\nafter\n");
}

TEST_F(ConsoleTest, ALineNamingACommandThatIsNoScriptRunsAsACommandLine)
{
    Console& c = *console_;
    ASSERT_TRUE(g_scriptServer.IsRunning() || g_scriptServer.Init());
    if (!FindCommand("echo"))
        RegisterCommand("echo", [](const CommandArgs& args) { ConsolePrintf("%s", args.Arg(1)); });
    // Not script text: the command line, without the slash.
    EXPECT_TRUE(c.TypeString("echo typed"));
    // TypeString just queues the command line; its output appears once the buffer is executed.
    ExecuteCommandBuffer();
    EXPECT_NE(Tail(3).find("typed"), std::string::npos) << Tail(3);
    EXPECT_EQ(Tail(3).find("Script error"), std::string::npos) << Tail(3);
    // A quoted argument is no call of a script function of that name.
    EXPECT_TRUE(c.TypeString("echo \"two words\""));
    // `echo "two words"` is also valid Lua, a call with one string argument. It would compile and
    // then fail because no such function exists, so being valid script is not enough to decide.
    ExecuteCommandBuffer();
    EXPECT_NE(Tail(3).find("two words"), std::string::npos) << Tail(3);
    EXPECT_EQ(Tail(3).find("Script error"), std::string::npos) << Tail(3);
    // Script text that starts with a command's name stays script: an
    // assignment, or a call of a script function of that name.
    ASSERT_TRUE(g_scriptServer.ExecString("function echo(t) echoed = t end", "fixture"));
    // The same form as above, but now a script function named echo exists, so the script gets the
    // line.
    EXPECT_TRUE(c.TypeString("echo \"by script\""));
    ClearCommandBuffer();
    const char* echoed = nullptr;
    EXPECT_TRUE(g_scriptServer.Globals().GetString("echoed", echoed));
    EXPECT_STREQ(echoed ? echoed : "", "by script");
    // Removes the function, so that the assignment below is recognised as script by its own form
    // and not because of the function.
    ASSERT_TRUE(g_scriptServer.ExecString("echo = nil echoed = nil", "fixture"));
    EXPECT_TRUE(c.TypeString("echo = 42"));
    ClearCommandBuffer();
    int value = 0;
    EXPECT_TRUE(g_scriptServer.Globals().GetInt("echo", value));
    EXPECT_EQ(value, 42);
    // The script server is shared with later tests, where a global named echo would change how
    // such lines are read.
    ASSERT_TRUE(g_scriptServer.ExecString("echo = nil", "fixture"));
}

TEST_F(ConsoleTest, TypeStringRunsThePendingLineFirst)
{
    Console& c = *console_;
    EXPECT_FALSE(c.TypeString(""));
    // Left in the edit line without Enter. TypeString must enter it before its own text, which the
    // order of the history slots shows.
    Type("/echo first");
    EXPECT_TRUE(c.TypeString("/echo second"));
    ClearCommandBuffer();
    EXPECT_EQ(std::string(c.HistorySlot(c.CurrentSlot() - 1)), "/echo second");
    EXPECT_EQ(std::string(c.HistorySlot(c.CurrentSlot() - 2)), "/echo first");
    EXPECT_EQ(c.EditLength(), 0);
}

TEST_F(ConsoleTest, CtrlTabAsksTheScript)
{
    Console& c = *console_;
    ASSERT_TRUE(g_scriptServer.IsRunning() || g_scriptServer.Init());
    // Defines the script function that Ctrl+Tab calls with the edit line's text. Its return value
    // replaces the line; for text other than 'pri' it returns the same text.
    ASSERT_TRUE(g_scriptServer.ExecString(
        "sys = { autocomplete = function(s) if s == 'pri' then return 'print(' end return s end }", "fixture"));
    Type("pri");
    Press(9, true);
    EXPECT_EQ(std::string(c.EditLine()), "print(");
    Press(9, true);  // the same text: nothing changes
    EXPECT_EQ(std::string(c.EditLine()), "print(");
    // With the function gone, Ctrl+Tab leaves the typed text as it was.
    ASSERT_TRUE(g_scriptServer.ExecString("sys = nil", "fixture"));
    Press(27);
    Type("pri");
    Press(9, true);
    EXPECT_EQ(std::string(c.EditLine()), "pri");
}

TEST_F(ConsoleTest, PasteAndTypingConvertToTheAnsiPage)
{
    Console& c = *console_;
    g_clipboard = "caf\xC3\xA9 \xE2\x82\xAC\xE4\xB8\x80\xFFx";  // é, €, a CJK character, a bad byte
    Press('V', true);
    // The text comes in as UTF-8 and is stored one byte per character: é becomes E9 and € becomes
    // 80. The CJK character has no place in that page and the byte FF is not valid UTF-8, so both
    // are dropped.
    EXPECT_EQ(std::string(c.EditLine()), "caf\xE9 \x80x");
    Press(27);
    Type("ab");
    // A typed character arrives as a character code, not as UTF-8 bytes, and is converted on its
    // own.
    c.OnInputEvent(BusMessage{kMsgConsoleChar, 0xE9, 0});
    c.OnInputEvent(BusMessage{kMsgConsoleChar, 0x4E00, 0});
    c.OnInputEvent(BusMessage{kMsgConsoleChar, '`', 0});
    EXPECT_EQ(std::string(c.EditLine()), "ab\xE9");
    Press('C', true);
    // Copying converts back, so the single byte E9 leaves as the two bytes C3 A9.
    EXPECT_EQ(g_clipboard, "ab\xC3\xA9");
}

TEST_F(ConsoleTest, TabCompletesNamesAndCycles)
{
    Console& c = *console_;
    // Several names start with "con_", so Tab fills in that shared part, prints the matches and
    // puts the first of them in the line.
    Type("/co");
    int before = c.CurrentLine();
    Press(9);
    EXPECT_EQ(std::string(c.EditLine()), "/con_drawNotify");
    // The shared prefix, four names and the empty current line. Variables are listed with their
    // value, commands by name alone.
    EXPECT_EQ(c.CurrentLine() - before, 6);
    EXPECT_EQ(Line(5), "con_");
    EXPECT_EQ(Line(4), "  con_drawNotify = \"0\"");
    EXPECT_EQ(Line(3), "  con_dump");
    // Further Tabs walk the names in sorted order and return to the first after the last.
    for (const char* next : {"/con_dump", "/con_notifyTime", "/con_screenSize", "/con_drawNotify"}) {
        Press(9);
        EXPECT_EQ(std::string(c.EditLine()), next);
    }
    EXPECT_EQ(c.CurrentLine() - before, 6);  // the list printed once
    // The length of "con_", the part that counts as typed; the rest of the line is a suggestion.
    EXPECT_EQ(c.SplitPosition(), 4);
    // Typing during a cycle drops the suggested "drawNotify" and continues after the shared
    // prefix.
    Type("x");
    EXPECT_EQ(std::string(c.EditLine()), "/con_x");

    Press(27);
    Type("/unbinda");
    Press(9);
    // A single match is completed fully, with a space ready for an argument.
    EXPECT_EQ(std::string(c.EditLine()), "/unbindall ");

    Press(27);
    Type("/con_notifyTim");
    Press(9);
    EXPECT_EQ(std::string(c.EditLine()), "/con_notifyTime ");
    // The name is already complete, so Tab prints the variable's value and default.
    Press(9);
    EXPECT_EQ(Line(1), "con_notifyTime = \"3\", default: \"3.0\"") << Tail(3);

    Press(27);
    // Arguments are completed too: the third word of bind is matched against command names.
    Type("/bind f1 qu");
    Press(9);
    EXPECT_EQ(std::string(c.EditLine()), "/bind f1 quit");
}

TEST_F(ConsoleTest, CompletionListFiltersAndOverflows)
{
    ConsoleCompletionList list;
    // Sets the text that entries have to begin with. Case is ignored, so "bind f1" is kept and
    // "bind g1" is left out.
    list.Reset("BIND f");
    list.AddFormatted("bind f%d", 1);
    list.AddFormatted("bind g1");
    list.AddFormatted("bind %s", std::string(80, 'f').c_str());
    EXPECT_EQ(list.Count(), 2);
    // The entry would have 85 characters and is cut to 49.
    EXPECT_EQ(std::string(list.Entry(1)).size(), 49u);
    // An empty filter accepts any entry. The list holds exactly 100, so the next one sets the
    // overflow mark.
    list.Reset("");
    for (int i = 0; i < 100; ++i)
        list.AddFormatted("e%03d", 99 - i);
    EXPECT_FALSE(list.Overflowed());
    list.AddFormatted("one more");
    EXPECT_TRUE(list.Overflowed());
    list.Sort();
    // Entries were added from e099 down to e000, so finding e000 first shows the sort at work,
    // even after the overflow.
    EXPECT_STREQ(list.Sorted(0), "e000");
}

TEST_F(ConsoleTest, ConsoleCommands)
{
    Console& c = *console_;
    c.Printf("   \n  first line   \nsecond\n");
    fs::path dump = dir_ / "dump.txt";
    ExecuteCommandLine(("con_dump " + dump.string()).c_str());
    std::ifstream in(dump, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The dump skips the blank line at the top and strips trailing spaces, but keeps the indent of
    // "  first line". Only the start of the file is compared.
    EXPECT_EQ(text.str().rfind("  first line\r\nsecond\r\n", 0), 0u);
    EXPECT_EQ(Line(), "dumped console text to file " + dump.string());

    struct Case {
        const char* line;
        const char* output;
    } cases[] = {
        {"con_dump", "usage: /conDump <file_name>"},
        {"con_dump DIR", "failed write file DIR"},
        {"help nothing_of_that_name", "identifier not found"},
        {"help con_screenSize", "type:        cvar\ndescription:"},
        {"help bind", "type:        console command\nDescription:\nparams:"},
    };
    for (const Case& k : cases) {
        // The tables above are plain text, but the test's folder is known only at run time, so DIR
        // is replaced in both the command and the expected output. Writing a dump to a folder's
        // path must fail.
        auto withDir = [this](std::string text) {
            if (size_t at = text.find("DIR"); at != std::string::npos)
                text.replace(at, 3, dir_.string());
            return text;
        };
        c.Printf("\n");
        // Output is collected from the lines after this one, so text from earlier cases is not
        // included.
        int mark = c.CurrentLine();
        ExecuteCommandLine(withDir(k.line).c_str());
        std::string output;
        for (int line = mark + 1; line <= c.CurrentLine(); ++line)
            output += c.LineText(line) + "\n";
        // Removes empty lines at the end, so the table need not list the line feeds that close an
        // output.
        while (!output.empty() && output.back() == '\n')
            output.pop_back();
        EXPECT_EQ(output, withDir(k.output)) << k.line;
    }

    ClearCommandBuffer();
    Press(27);
    Type("bind f1 quit");
    // Ctrl+Left puts the cursor at the start of "quit". F1 asks for help on the word at the
    // cursor, not on the line's first word, and queues the command without running it.
    Press(37, true);
    Press(112);  // F1 on "quit"
    EXPECT_EQ(TakeCommandText(), "help quit\n");
}

TEST_F(ConsoleTest, LogSinkPrefixesAndQueuesOtherThreads)
{
    Console& c = *console_;
    Logger* logger = GetLogger();
    int index = -1;
    // The console has added itself to the logger; its sink number is not known, so it is found by
    // address.
    for (int i = 0; i < logger->SinkCount(); ++i)
        if (logger->SinkAt(i) == &c)
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(logger->SinkMask(index), kLogMaskAll);

    // Level 4 prints in colour 3, levels 8 and 16 in colour 1, and the others in the default 7.
    const struct { uint32_t level; int colour; } levels[] = {
        {1, 7}, {2, 7}, {4, 3}, {8, 1}, {16, 1}, {32, 7}};
    for (const auto& l : levels) {
        c.Write(l.level, "f.cpp", 1, "text");
        EXPECT_EQ(Line(), "text");
        EXPECT_EQ(c.LineCells(c.CurrentLine())[0] >> 8, l.colour) << l.level;
        c.Printf("\n");
    }
    // A colour code inside the message takes over from the level's own colour.
    c.Write(32, "", 0, "^2green");
    EXPECT_EQ(c.LineCells(c.CurrentLine())[0] >> 8, 2);

    // Messages from another thread must not touch the ring while the main thread draws it, so they
    // are queued and printed during Draw.
    std::thread worker([] {
        for (int i = 0; i < 50; ++i)
            Log(LogLevel::WARNING, __FILE__, __LINE__, "from worker %d", i);
    });
    for (int i = 0; i < 20; ++i)
        c.Draw();
    worker.join();
    // The worker has ended by now, so this Draw prints whatever was still queued. The last message
    // must then be the newest line, in the warning colour.
    c.Draw();
    EXPECT_EQ(Line(), "from worker 49");
    EXPECT_EQ(c.LineCells(c.CurrentLine())[0] >> 8, 3);

    // Takes the pointer out of console_ so its value can still be compared after the delete, and
    // TearDown finds nothing more to destroy. The destructor has to remove the sink, or the logger
    // would go on calling a dead object.
    Console* raw = console_.release();
    delete raw;
    for (int i = 0; i < logger->SinkCount(); ++i)
        EXPECT_NE(logger->SinkAt(i), raw);
}

}  // namespace
}  // namespace vk2
