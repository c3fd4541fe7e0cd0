/*
 * Drives the console from text to effect: text is appended to the command buffer, executing the
 * buffer cuts it into lines, expands them, splits them into tokens and calls a command, a variable
 * change or an alias. The results are read back from what the test command "rec" recorded, from
 * the captured log and from the variables themselves. Command table, aliases, buffer, file reader
 * and variables are shared by the whole process, so the fixture fills them before a test and
 * empties or restores them afterwards. Files for "exec" come from a map in memory through a reader
 * that also notes the paths asked for. The tokenizer tests at the top need none of this state and
 * work on a CommandArgs object alone.
 */
#include "core/console/console_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

TEST(CommandArgsTokenize, SplitsAtDelimitersAndGroupsQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"set  a\t1\r\n", {"set", "a", "1"}},
        {"echo \"x;y\" z", {"echo", "x;y", "z"}},
        {"say 'a \"b\"' c", {"say", "a \"b\"", "c"}},
        {"a\"b c\"d", {"a", "b c", "d"}},        // a quote ends a token and starts one
        {"a \"unterminated rest", {"a", "unterminated rest"}},
        {"a \"b\" \"never closed", {"a", "b", "never closed"}},
        {"\"\" x", {"", "x"}},
        {"   ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        CommandArgs args;
        args.TokenizeLine(c.text);
        std::vector<std::string> got;
        for (int i = 0; i < args.Count(); ++i)
            got.push_back(args[i]);
        EXPECT_EQ(got, c.tokens) << c.text;
        // The index one past the last token is valid and reads as null, also when the text gave no
        // tokens at all.
        EXPECT_EQ(args[args.Count()], nullptr);
    }
}

TEST(CommandArgsTokenize, LimitsAndOwnDelimiters)
{
    // Forty tokens, t0 to t39, go in. The first 32 are kept, so the last one is t31, and t32 to
    // t39 are dropped.
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += "t" + std::to_string(i) + " ";
    CommandArgs args;
    args.TokenizeLine(many.c_str());
    ASSERT_EQ(args.Count(), 32);
    EXPECT_STREQ(args[31], "t31");

    // Only the first 1023 characters are read.
    std::string longText = std::string(1022, 'a') + "bc";
    // The text has 1024 characters: the b is number 1023 at index 1022 and is still read, the c is
    // cut off. The object still holds 32 tokens from the call before, so a count of 1 also shows
    // that a new text replaces the old tokens.
    args.TokenizeLine(longText.c_str());
    ASSERT_EQ(args.Count(), 1);
    EXPECT_EQ(std::strlen(args[0]), 1023u);
    EXPECT_EQ(args[0][1022], 'b');

    // A null text keeps the tokens.
    args.Tokenize(nullptr);
    EXPECT_EQ(args.Count(), 1);

    // Delimiters given to the constructor replace the usual ones, so the blank in "x y" no longer
    // splits. The empty piece between the two semicolons gives no token, which makes three and not
    // four.
    CommandArgs names(";");
    names.Tokenize("-m;--model;;x y");
    ASSERT_EQ(names.Count(), 3);
    EXPECT_STREQ(names[1], "--model");
    EXPECT_STREQ(names[2], "x y");
}

// The commands of the tests: "rec" keeps its line (tokens joined by one space).
std::vector<std::string> g_recorded;
void CmdRecord(const CommandArgs& args)
{
    std::string line;
    // Token 0 is the command's own name, so the arguments start at 1. Quotes are already gone
    // here: rec "d;e" is recorded as d;e.
    for (int i = 1; i < args.Count(); ++i)
        line += (i > 1 ? " " : "") + std::string(args[i]);
    g_recorded.push_back(line);
}

std::map<std::string, std::string> g_files;
// Paths in the order they were asked for, including those that were not found.
std::vector<std::string> g_opened;
// Serves g_files in place of a disk. An unknown path returns false before contents is touched, and
// a null from Reserve also counts as a failed read.
bool ReadTestFile(const char* path, CommandFileText& contents)
{
    g_opened.push_back(path);
    auto it = g_files.find(path);
    if (it == g_files.end())
        return false;
    char* data = contents.Reserve(static_cast<uint32_t>(it->second.size()));
    if (!data)
        return false;
    std::memcpy(data, it->second.data(), it->second.size());
    // The size is set apart from the reservation, after the bytes are in place. No terminator is
    // written, so the reader of contents has to go by this size.
    contents.SetSize(static_cast<uint32_t>(it->second.size()));
    return true;
}

// A change callback that turns down every new value.
bool Refuse(CVar*, uint32_t)
{
    return false;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStaticCVars();
        // A name that is already registered is accepted as a further entry, so without this step
        // the built-in commands would pile up from test to test and the counts of cmdList would be
        // off.
        ClearCommands();
        ClearCommandBuffer();
        RegisterBuiltinCommands();
        RegisterCommand("rec", CmdRecord);
        g_recorded.clear();
        g_files.clear();
        g_opened.clear();
        SetCommandFileReader(ReadTestFile);
    }
    void TearDown() override
    {
        ClearCommands();
        ClearCommandBuffer();
        SetCommandFileReader(nullptr);
        // The variables are static objects that outlive the test. A change left in one of them
        // would be seen by every later test in the same program.
        for (CVar* v : {&cvars::cam_mode, &cvars::cam_speed, &cvars::cam_cabinRelative,
                        &cvars::g_backColor, &cvars::net_password, &cvars::r_width}) {
            // The callback has to go first: one that refuses, such as Refuse, would also refuse
            // the default text set next.
            v->SetChangeCallback(nullptr);
            v->SetString(v->DefaultText());
        }
        // "seta" adds the archive flag, and setting the default text does not take it away again.
        cvars::cam_mode.SetFlags(CVarFlags::kNoArchive);
    }
    // Runs text through the buffer.
    void Run(const char* text)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The buffer is then
        // not executed, and the test goes on with its own checks.
        ASSERT_TRUE(AppendCommandText(text));
        ExecuteCommandBuffer();
    }
    test::LogCapture log;
};

TEST_F(Console, LinesSplitAtSeparatorsOutsideQuotes)
{
    // Semicolon, line feed and carriage return each end a line, while the semicolon inside the
    // quotes stays part of its token.
    Run("rec a 1; rec b 2\nrec c\rrec \"d;e\"");
    EXPECT_EQ(g_recorded, (std::vector<std::string>{"a 1", "b 2", "c", "d;e"}));
    EXPECT_EQ(CommandBufferLength(), 0);
    Run("echo \"x;y\"");
    // The expected text ends in a blank, which echo writes after its token.
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "x;y "));
}

TEST_F(Console, CommentsEndTheLineAndTheExpansion)
{
    // A comment swallows the semicolon behind it, so "rec c" never runs. Quotes do not protect the
    // comment marks: "g#h;i" is cut to an unclosed "g, which still gives the token g. A single
    // slash, as in l/m, is ordinary text.
    Run("rec a # b; rec c\nrec d // e; f\nrec \"g#h;i\"\nrec \"j//k\"\nrec l/m");
    EXPECT_EQ(g_recorded, (std::vector<std::string>{"a", "d", "g", "j", "l/m"}));
}

TEST_F(Console, WaitDefersTheRestOfTheBuffer)
{
    // The frames are the executions needed after the one inside Run. No argument, 0 or two
    // arguments give 1, and 100 is the upper limit, which both 250 and -2 end up at.
    struct Case {
        const char* wait;
        int frames;
    } cases[] = {{"wait 3", 3}, {"wait 0", 1}, {"wait", 1}, {"wait 250", 100},
                 {"wait -2", 100}, {"wait 1 2", 1}, {"wait 100", 100}};
    for (const Case& c : cases) {
        // A case that failed may have left its wait and its "rec after" queued, and they would
        // disturb the next one.
        ClearCommandBuffer();
        g_recorded.clear();
        Run((std::string(c.wait) + "\nrec after").c_str());
        int executions = 0;
        // The limit of 200 is twice the longest wait, so a wait that never ends shows as a wrong
        // count and does not hang the test.
        while (g_recorded.empty() && executions < 200) {
            ExecuteCommandBuffer();
            ++executions;
        }
        EXPECT_EQ(executions, c.frames) << c.wait;
    }
}

TEST_F(Console, CVarReferencesExpandOutsideQuotes)
{
    // Five cases in one line: a known name, the same name in other case with text right behind it,
    // an unknown name, a reference in quotes and one without its closing bracket. Only the first
    // two are replaced, the others stay as typed.
    Run("rec $(r_width) $(R_WIDTH)x $(nope) \"$(r_width)\" $(r_width");
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0], "1024 1024x $(nope) $(r_width) $(r_width");

    char out[1024];
    // The reference is 63 characters long and names no variable, so it must come out whole.
    std::string longName = "$(" + std::string(60, 'n') + ")";
    ExpandCVarRefs(longName.c_str(), out);
    EXPECT_EQ(std::string(out), longName);
    // 3000 characters are cut to 1023, which with the terminator fills the 1024 of out exactly.
    std::string huge(3000, 'z');
    ExpandCVarRefs(huge.c_str(), out);
    EXPECT_EQ(std::strlen(out), 1023u);
}

TEST_F(Console, AliasRunsBeforeTheRestOfTheBuffer)
{
    ASSERT_TRUE(SetAlias("both", "rec 1;rec 2"));
    // The text of the alias goes in front of what is still queued. Were it appended, the order
    // would be 3, 1, 2.
    Run("both\nrec 3");
    EXPECT_EQ(g_recorded, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(ExecuteCommandLine("BOTH"));
    EXPECT_FALSE(ExecuteCommandLine("nothing_by_this_name"));
    // Drops whatever the direct call of the alias left queued, so that the next Run starts with
    // its own text only.
    ClearCommandBuffer();

    // The alias body is the third token alone. It needs quotes to hold a blank, and further tokens
    // are dropped.
    Run("alias greet \"rec hi\" ignored\ngreet");
    EXPECT_EQ(g_recorded.back(), "hi");
    Run("alias greet");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "greet ^5: rec hi"));
    Run("unalias greet\nalias greet");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "alias not found"));
    EXPECT_EQ(FindAlias("greet"), nullptr);
}

TEST_F(Console, SelfInvokingAliasIsStoppedAndLogged)
{
    // Each expansion records one tick and then names itself again, which would go on forever
    // without a limit.
    ASSERT_TRUE(SetAlias("loop", "rec tick;loop"));
    Run("loop\nrec after");
    EXPECT_EQ(g_recorded.back(), "after");
    // More than two entries means at least two ticks before "after". The exact limit is left open,
    // so it can change without breaking this test.
    EXPECT_GT(g_recorded.size(), 2u);
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors()[0].find("loop"), std::string::npos);
    EXPECT_EQ(CommandBufferLength(), 0);
}

TEST_F(Console, OverlongLineIsCutTheSameWayEveryTime)
{
    // The line has 1504 characters and is cut to 1023. Less the four of "rec " that leaves 1019 x.
    // The remaining 481 are dropped and not run as a line of their own, hence two records and not
    // three.
    std::string line = "rec " + std::string(1500, 'x');
    // The second round shows that the cut leaves nothing behind in the buffer that would alter the
    // next line.
    for (int round = 0; round < 2; ++round) {
        g_recorded.clear();
        log.Clear(LogLevel::ERROR);
        Run((line + "\nrec next").c_str());
        ASSERT_EQ(g_recorded.size(), 2u);
        EXPECT_EQ(g_recorded[0], std::string(1019, 'x'));
        EXPECT_EQ(g_recorded[1], "next");
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

TEST_F(Console, TextThatDoesNotFitIsRefusedWithAnError)
{
    std::string big(40000, ' ');
    ASSERT_TRUE(AppendCommandText(big.c_str()));
    // 40000 and 40000 exceed the capacity of 65535. Text is taken whole or not at all, so the
    // length stays at 40000, for appending and for inserting alike.
    EXPECT_FALSE(AppendCommandText(big.c_str()));
    EXPECT_EQ(CommandBufferLength(), 40000);
    EXPECT_FALSE(InsertCommandText(big.c_str()));
    EXPECT_EQ(CommandBufferLength(), 40000);
    EXPECT_EQ(log.Errors().size(), 2u);
    // These 25535 blanks fill the buffer to exactly 65535, after which even one more character is
    // refused.
    std::string fits(65535 - 40000, ' ');
    EXPECT_TRUE(AppendCommandText(fits.c_str()));
    EXPECT_FALSE(AppendCommandText(" "));
}

TEST_F(Console, SetAndSeta)
{
    Run("set cam_mode 4");
    EXPECT_EQ(cvars::cam_mode.GetInt(), 4);
    // Without a value the command still changes the variable, from 4 to 0. An empty text could not
    // do that, because an int variable refuses it and keeps its value.
    Run("set cam_mode");
    EXPECT_EQ(cvars::cam_mode.GetInt(), 0);
    Run("set");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "usage: /set <cvar> [value]\n"));

    cvars::cam_mode.SetChangeCallback(Refuse);
    EXPECT_FALSE(cvars::cam_mode.HasFlag(CVarFlags::kArchived));
    // The callback refuses the 5 and the value stays 0, yet the variable is marked for archiving:
    // the flag does not depend on the change being accepted.
    Run("seta cam_mode 5");
    EXPECT_EQ(cvars::cam_mode.GetInt(), 0);
    EXPECT_TRUE(cvars::cam_mode.HasFlag(CVarFlags::kArchived));

    Run("seta nope 1");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "^1cvar 'nope' not found"));
    Run("seta a b c d");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "usage: /seta <cvar> [value]\n"));
}

TEST_F(Console, ToggleStepsThroughValues)
{
    // With a list, the value after the current one is taken; the last one (3) and a value not in
    // the list (7) both lead to the first. Without a list, zero becomes 1 and anything else
    // becomes 0. The final row expects .5 because floats are printed without the leading zero.
    struct Case {
        const char* command;
        const char* before;
        const char* after;
    } cases[] = {
        {"toggle cam_mode 1 2 3", "3", "1"},      {"toggle cam_mode 1 2 3", "7", "1"},
        {"toggle cam_mode 1 2 3", "1", "2"},      {"toggle cam_mode", "0", "1"},
        {"toggle cam_mode", "5", "0"},            {"toggle cam_speed", "0", "1"},
        {"toggle cam_speed", "2.5", "0"},         {"toggle cam_speed 0.5 1.5", "0.5", "1.5"},
        {"toggle cam_speed 0.5 1.5", "1.5", ".5"},
    };
    for (const Case& c : cases) {
        CVar* v = FindCVar(std::strstr(c.command, "cam_mode") ? "cam_mode" : "cam_speed");
        ASSERT_TRUE(v->SetString(c.before));
        Run(c.command);
        EXPECT_STREQ(v->GetString(), c.after) << c.command << " on " << c.before;
    }
}

TEST_F(Console, IncVarWrapsAround)
{
    // A step past one end lands on the other end, not on the remainder: 10 + 5 = 15 gives 0, and 0
    // - 5 gives 10. Without a step the value grows by 1.
    struct Case {
        const char* command;
        const char* before;
        const char* after;
    } cases[] = {
        {"incVar cam_mode 0 10 5", "10", "0"},  {"incVar cam_mode 0 10 -5", "0", "10"},
        {"incVar cam_mode 0 10", "4", "5"},     {"incVar cam_speed 0 1 0.25", "0.5", ".75"},
        {"incVar cam_speed 0 1 0.25", "1", "0"},
    };
    for (const Case& c : cases) {
        CVar* v = FindCVar(std::strstr(c.command, "cam_mode") ? "cam_mode" : "cam_speed");
        ASSERT_TRUE(v->SetString(c.before));
        Run(c.command);
        EXPECT_STREQ(v->GetString(), c.after) << c.command << " on " << c.before;
    }
}

TEST_F(Console, ToggleAndIncVarRefuseOtherTypesAndBadArguments)
{
    // incVar gets its start and end value here, so that it reaches the type check and does not
    // stop at the usage message.
    const char* commands[] = {"toggle cam_cabinRelative", "incVar g_backColor 0 1"};
    for (const char* command : commands) {
        // Both commands print the same message, so the one from the first must not count for the
        // second.
        log.Clear(LogLevel::CONSOLE);
        Run(command);
        EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "^1only int/float cvars are supported")) << command;
    }
    EXPECT_STREQ(cvars::cam_cabinRelative.GetString(), "fps9");
    Run("toggle nope");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "^1cound not find cvar 'nope'"));
    Run("toggle");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "usage: /toggle <cvar> <values...>"));
    Run("incVar cam_mode 1");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "usage: incVar <cvar> <startValue> <endValue> [<step>]"));
}

TEST_F(Console, ExecRunsTheConfigurationFileFirst)
{
    g_files["autoexec.cfg"] = "rec from file; rec second";
    // The extension .txt is replaced by .cfg, and a name without extension gets it added, so the
    // reader only sees the final path.
    Run("exec autoexec.txt\nrec later");
    EXPECT_EQ(g_opened, (std::vector<std::string>{"autoexec.cfg"}));
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "executing 'autoexec.cfg'"));
    // The file's text runs ahead of "rec later". It has no line end of its own, and still its last
    // command does not run together with the line that follows.
    EXPECT_EQ(g_recorded, (std::vector<std::string>{"from file", "second", "later"}));

    Run("exec autoexec");
    EXPECT_EQ(g_opened.back(), "autoexec.cfg");

    Run("exec missing");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "failed to read file 'missing.cfg'"));
    Run("exec");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "usage: /exec <filename>"));

    // A file larger than the local buffer.
    std::string big;
    // These lines come to 4690 characters.
    for (int i = 0; i < 600; ++i)
        big += "rec " + std::to_string(i) + "\n";
    g_files["big.cfg"] = big;
    g_recorded.clear();
    Run("exec big");
    ASSERT_EQ(g_recorded.size(), 600u);
    EXPECT_EQ(g_recorded[599], "599");
}

TEST_F(Console, ExecSkipsTheLinesThatDoNotFitAndRunsTheRest)
{
    // One line longer than the buffer; then more lines than it holds.
    g_files["huge.cfg"] = "rec first\n" + std::string(70000, 'x') + "\nrec last";
    // The 9000 lines come to 79890 characters, more than the 65535 of the buffer. Roughly 7400 of
    // them fit, which is why the count is checked between 6000 and 9000.
    std::string many;
    for (int i = 0; i < 9000; ++i)
        many += "rec " + std::to_string(i) + "\n";
    g_files["many.cfg"] = many;
    g_recorded.clear();
    Run("exec huge");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "executing 'huge.cfg'"));
    EXPECT_EQ(g_recorded, (std::vector<std::string>{"first", "last"}));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR,
                             "exec 'huge.cfg': line 2 holds 70000 characters, more than the 1023 of a command line"));
    g_recorded.clear();
    Run("exec many");
    ASSERT_GT(g_recorded.size(), 6000u);
    ASSERT_LT(g_recorded.size(), 9000u);
    // The numbers rise by one from line to line, so a last number equal to the count less one
    // means that no line in between was lost and only the end of the file was skipped.
    EXPECT_EQ(g_recorded.back(), std::to_string(g_recorded.size() - 1));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "lines do not fit the command buffer; skipped"));
}

TEST_F(Console, ListsFormatFilterAndCount)
{
    // Gives the password a value that can be searched for; no line of the list may show it.
    ASSERT_TRUE(cvars::net_password.SetString("hunter2"));
    Run("cvarList");
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "r_width ^5= \"1024\""));
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "cl_lastLanguage ^5= \"ENGLISH\""));
    EXPECT_EQ(log.Console().back(), "\n" + std::to_string(CVarCount()) + " cvars");
    // One message for each variable and one for the total.
    EXPECT_EQ(log.Console().size(), static_cast<size_t>(CVarCount()) + 1);
    for (const std::string& line : log.Console())
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;

    log.Clear(LogLevel::CONSOLE);
    Run("cvarList net_pass");
    ASSERT_EQ(log.Console().size(), 2u);
    EXPECT_EQ(log.Console()[0].find("net_password ^5= \""), 0u);
    EXPECT_EQ(log.Console()[1], "\n1 cvars");

    log.Clear(LogLevel::CONSOLE);
    Run("cmdList List");
    // Comparing the whole log fixes the order as well as the count. The total of this list starts
    // with a line feed, that of aliasList does not.
    EXPECT_EQ(log.Console(), (std::vector<std::string>{"cvarList", "cmdList", "aliasList", "\n3 commands"}));

    SetAlias("one", "rec 1");
    SetAlias("two", "rec 2");
    log.Clear(LogLevel::CONSOLE);
    Run("aliasList two");
    EXPECT_EQ(log.Console(), (std::vector<std::string>{"two ^5: rec 2", "1 aliases"}));
}

TEST_F(Console, TablesRefuseWhenFullWithAnError)
{
    // The built-in commands and "rec" take up places, and the loop below needs the entire table.
    ClearCommands();
    std::vector<std::string> names;
    // One name more than fits. All names are stored before the first pointer is handed out, so
    // growth of the vector cannot move a text that a table might still point to.
    for (int i = 0; i < kMaxCommands + 1; ++i)
        names.push_back("c" + std::to_string(i));
    for (int i = 0; i < kMaxCommands; ++i)
        ASSERT_NE(RegisterCommand(names[i].c_str(), CmdRecord), nullptr);
    EXPECT_EQ(RegisterCommand(names[kMaxCommands].c_str(), CmdRecord), nullptr);
    EXPECT_EQ(CommandCount(), kMaxCommands);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(FindCommand(("C" + std::to_string(kMaxCommands - 1)).c_str()), GetCommandByIndex(kMaxCommands - 1));
    EXPECT_EQ(GetCommandByIndex(kMaxCommands), nullptr);

    // Takes its names from the same list, so kMaxAliases must not exceed kMaxCommands + 1.
    for (int i = 0; i < kMaxAliases; ++i)
        ASSERT_TRUE(SetAlias(names[i].c_str(), "x"));
    EXPECT_FALSE(SetAlias("one_more", "x"));
    EXPECT_TRUE(SetAlias("C5", "replaced"));  // an existing name still changes
    EXPECT_STREQ(FindAlias("c5"), "replaced");
    EXPECT_EQ(AliasCount(), kMaxAliases);
    // One error from the command table and one from the alias table; replacing C5 logged none.
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_FALSE(SetAlias("", "x"));

    RemoveAlias("c0");
    EXPECT_EQ(AliasCount(), kMaxAliases - 1);
    EXPECT_STREQ(AliasNameAt(0), "c127");  // the last alias takes the removed one's place
}

TEST_F(Console, DuplicateCommandNameFindsTheFirst)
{
    ConsoleCommand* first = FindCommand("rec");
    // A second entry is made although the name differs only in case, and even without a function.
    // Description and parameters left out read as empty texts, not as null.
    ConsoleCommand* second = RegisterCommand("REC", nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FindCommand("Rec"), first);
    EXPECT_STREQ(second->description, "");
    EXPECT_STREQ(second->params, "");
}

}  // namespace
}  // namespace vk2
