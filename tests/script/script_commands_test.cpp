// The script server's console commands, and natives that run console text.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/console/console_commands.h"
#include "core/registry/class_registry.h"
#include "file_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// Passes whole command lines to ExecuteCommandLine and checks the outcome in script globals,
// captured log lines or files on disk. The fixture resets the class registry before the base
// set-up, then registers the script commands and empties the command buffer. Commands and the Show
// and Run helpers work on the same g_scriptServer, so a value assigned from the console can be
// read straight back. The last test goes the other way, from script text to a console command.
class ScriptCommandsTest : public ScriptFilesTest {
protected:
    void SetUp() override {
        ResetClassRegistry();  // vk2Unk alone
        ScriptFilesTest::SetUp();
        // Registered commands outlast one test, so the lookup keeps a second test in the same
        // process from adding the set again.
        if (!FindCommand("scriptRun")) g_scriptServer.RegisterCommands();
        ClearCommandBuffer();
    }
};

TEST_F(ScriptCommandsTest, RunAndRunFile) {
    LogCapture console(static_cast<uint32_t>(LogLevel::CONSOLE));
    EXPECT_TRUE(ExecuteCommandLine("scriptRun \"fromConsole = 6 * 7\""));
    EXPECT_EQ(Show("fromConsole"), "42");
    // True means that the command was found and run. The script's own failure shows up in the
    // console line alone.
    EXPECT_TRUE(ExecuteCommandLine("scriptRun \"error('bad')\""));
    EXPECT_TRUE(console.Contains("Script error: [string \"concmd_string\"]:1: bad"));
    console.Clear();
    EXPECT_TRUE(ExecuteCommandLine("scriptRun"));
    EXPECT_TRUE(ExecuteCommandLine("scriptRun a b"));
    EXPECT_EQ(console.Lines(),
              (std::vector<std::string>(2, "usage: /scriptRun '<script command>'")));

    console.Clear();
    EXPECT_TRUE(ExecuteCommandLine("scriptRunFile scripts/hello.lua"));
    EXPECT_EQ(Show("greeting"), "hello from a file");
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_TRUE(ExecuteCommandLine("scriptRunFile scripts/missing.lua"));
    EXPECT_TRUE(ExecuteCommandLine("scriptRunFile"));
    EXPECT_EQ(console.Lines(),
              (std::vector<std::string>{"Script error: could not read file 'scripts/missing.lua'",
                                        "usage: /scriptRunFile '<script file>'"}));
}

TEST_F(ScriptCommandsTest, RunFileCompletionOffersEveryFile) {
    struct Lines : CompletionList {
        std::vector<std::string> lines;
        void AddLine(const char* line) override { lines.push_back(line); }
    } list;
    ConsoleCommand* cmd = FindCommand("scriptRunFile");
    ASSERT_TRUE(cmd && cmd->complete);
    CommandArgs typed;
    typed.TokenizeLine("scriptRunFile scr");
    cmd->complete(typed, list);
    // The typed text is "scr", yet a name under packed is expected as well, so the handler does
    // not filter by prefix. Each entry is a full command line with backslashes in the path.
    EXPECT_NE(std::find(list.lines.begin(), list.lines.end(), "scriptRunFile scripts\\hello.lua"),
              list.lines.end());
    EXPECT_NE(std::find(list.lines.begin(), list.lines.end(), "scriptRunFile packed\\inpack.lua"),
              list.lines.end());
}

TEST_F(ScriptCommandsTest, ForceGCCollectsGarbage) {
    ASSERT_TRUE(Run("garbage = {} for i = 1, 20000 do garbage[i] = {i} end garbage = nil"));
    // The 20000 small tables are already unreachable here but still counted, because nothing has
    // forced a full collection yet.
    const size_t before = g_scriptServer.GetMemoryUsage();
    EXPECT_TRUE(ExecuteCommandLine("scriptForceGC"));
    EXPECT_LT(g_scriptServer.GetMemoryUsage(), before / 2);
}

TEST_F(ScriptCommandsTest, SaveExportsDefaultsAndFlags) {
    const std::string all = TempPath("all.txt");
    EXPECT_TRUE(ExecuteCommandLine(("scriptSaveExports " + all + " 0 0").c_str()));
    const std::string text = ReadAll(all);
    EXPECT_NE(text.find("-== Type          : All\r\n"), std::string::npos);
    EXPECT_NE(text.find("class vk2Unk\r\n{\r\n\t// own methods\r\n\t[Empty export table so far]"),
              std::string::npos);
    EXPECT_EQ(text.find("inherited from"), std::string::npos);

    // No arguments: "ScriptExports.txt" in the current folder (the file
    // server may write a new name in its lower-case key form), empty classes
    // skipped.
    const char* const kNames[] = {"ScriptExports.txt", "scriptexports.txt"};
    // Both spellings are removed first, so that a file left by an earlier run cannot satisfy the
    // checks.
    for (const char* n : kNames) ::unlink(n);
    EXPECT_TRUE(ExecuteCommandLine("scriptSaveExports"));
    std::string def;
    for (const char* n : kNames) def += ReadAll(n);
    EXPECT_NE(def.find("Skipping those classes w/ empty export map"), std::string::npos);
    EXPECT_NE(def.find("void ScriptPrint( args )   /* log to console */"), std::string::npos);
    for (const char* n : kNames) ::unlink(n);
}

int g_echoed = 0;

TEST_F(ScriptCommandsTest, RuleConsoleRunsCommandsAtOnce) {
    static bool registered = false;
    if (!registered) {
        RegisterCommand("test_scriptEcho", [](const CommandArgs& args) {
            // Three outcomes stay apart: 0 means not called, -1 called without an argument, 17
            // called with the text intact.
            g_echoed = args.Count() > 1 ? std::atoi(args.Arg(1)) : -1;
        });
        registered = true;
    }
    g_echoed = 0;
    ASSERT_TRUE(Run("RuleConsole('test_scriptEcho 17')"));
    EXPECT_EQ(g_echoed, 17);
    // An empty buffer shows that the command ran inside the native instead of being queued.
    EXPECT_EQ(CommandBufferLength(), 0);
}

}  // namespace
}  // namespace vk2::test
