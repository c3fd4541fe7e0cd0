#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kernel/kernel.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/log_sinks.h"
#include "core/kernel/option_list.h"

namespace vk2 {
namespace {

TEST(OptionList, FindRules)
{
    OptionList options("--model x -m -DEV \"quoted item\" -ds data.txt");
    ASSERT_EQ(options.Count(), 7);
    EXPECT_STREQ(options.Get(4), "quoted item");
    EXPECT_EQ(options.Get(7), nullptr);
    struct Case {
        const char* names;
        int index;
    } cases[] = {
        {"-m;--model", 2},  // the first name that occurs anywhere wins
        {"--model;-m", 0},
        {"-dev", -1},       // case-sensitive
        {"-DEV", 3},
        {"x", 1},
        {"-nothing;-ds", 5},
        {"", -1},
        {";;", -1},
        {"quoted item", 4},  // split at ';' only
        {"\"a;b\";\"quoted item\"", 4},  // quotes group names too
        {"data", -1},             // whole items only
    };
    for (const Case& c : cases)
        EXPECT_EQ(options.Find(c.names), c.index) << c.names;
    EXPECT_EQ(options.Find(nullptr), -1);
    EXPECT_EQ(options.FindSeparated("a,x", ","), 1);
}

TEST(OptionList, NamesAreSplitOverAtMost511CharactersAnd32Names)
{
    OptionList options("-late -n31 -n32");
    // A name beyond the first 511 characters of the names is not seen.
    std::string names = std::string(507, 'z') + ";-late";  // only "-la" is seen
    EXPECT_EQ(options.Find(names.c_str()), -1);
    names = std::string(505, 'z') + ";-late";  // exactly 511 characters
    EXPECT_EQ(options.Find(names.c_str()), 0);
    // Only the first 32 names count.
    std::string many;
    for (int i = 0; i < 33; ++i)
        many += "-n" + std::to_string(i) + ";";
    EXPECT_EQ(options.Find(many.c_str()), 1);  // -n31 is the 32nd name
    many = "";
    for (int i = 0; i < 32; ++i)
        many += "-x" + std::to_string(i) + ";";
    many += "-n32";
    EXPECT_EQ(options.Find(many.c_str()), -1);
}

TEST(OptionList, LogFullWidensTheLogFileMask)
{
    EXPECT_EQ(GameLogMask(OptionList("-dev -logFull")), 63u);
    EXPECT_EQ(GameLogMask(OptionList("-dev -logfull")), 28u);
}

TEST(BuildCommandLine, TokenizesBackIntoTheSameItems)
{
    std::vector<std::vector<const char*>> cases = {
        {"-ds", "data sources.txt", "-logFull"},
        {"-concmd", "say \"hi\"", ""},
        {"it's", "tab\there"},
        {},
    };
    for (const auto& items : cases) {
        std::string line = BuildCommandLine(static_cast<int>(items.size()), items.data());
        OptionList options(line.c_str());
        ASSERT_EQ(options.Count(), static_cast<int>(items.size())) << line;
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_STREQ(options.Get(static_cast<int>(i)), items[i]) << line;
    }
}

// A command line the option list cannot keep whole would run cut or in
// part (a -concmd losing its "quit"): it is named, not kept.
TEST(OptionList, ACommandLineThatDoesNotFitWholeIsNamed)
{
    const std::string concmd = "wait 3; " + std::string(1100, 'x') + "; quit";
    std::string items;
    for (int i = 0; i < 31; ++i) items += " -a" + std::to_string(i);
    struct Case {
        std::string line;
        const char* named;  // null: it fits
    };
    const Case cases[] = {
        {"-ds x.txt -concmd \"wait 3; quit\"", nullptr},
        {"-concmd \"" + concmd + "\"", "the value of the option '-concmd'"},
        {"-concmd " + std::string(1100, 'y'), "the value of the option '-concmd'"},
        // Fits alone, but the line runs past the window inside its value.
        {"-ds " + std::string(900, 'd') + " -concmd \"" + std::string(200, 'q') + "\"",
         "the value of the option '-concmd'"},
        {"-dev" + std::string(1100, ' ') + "-safe", "the option '-safe'"},
        {"-x" + items, nullptr},                 // 32 items
        {"-x" + items + " -lost", "the option '-lost'"},  // the 33rd
        {"-x" + items + " -concmd quit", "the option '-concmd'"},
        {std::string(1023, 'a'), nullptr},  // exactly the window
        {"\"" + std::string(1021, 'b') + "\"", nullptr},
        {"\"" + std::string(1022, 'b') + "\"", "the item 'bbbb"},
        {std::string(1024, 'a'), "the item 'aaaa"},
        {"\"unclosed quote", nullptr},
    };
    for (const Case& c : cases) {
        OptionList options(c.line.c_str());
        if (!c.named) {
            EXPECT_EQ(options.Overflow(), "") << c.line.size();
            continue;
        }
        EXPECT_NE(options.Overflow().find(c.named), std::string::npos)
            << c.line.substr(0, 80) << ": " << options.Overflow();
        EXPECT_NE(options.Overflow().find("at most 32 items in 1023 characters"), std::string::npos)
            << options.Overflow();
    }
}

// The kernel's start and stop around the application, through its joins.
std::vector<std::string> g_steps;

TEST(KernelMain, RunsTheJoinsInOrderAndPassesTheResultOn)
{
    KernelHookTable saved = KernelHooks();
    KernelHookTable& hooks = KernelHooks();
    g_steps.clear();
    hooks.startWorkerThreads = [] { g_steps.push_back("workers"); };
    hooks.resetClassRegistry = [] { g_steps.push_back("classes"); };
    hooks.createLexerPools = [] { g_steps.push_back("lexer"); };
    hooks.registerStaticCVars = [] { g_steps.push_back("cvars"); };
    hooks.runApplication = [](OptionList& options) {
        g_steps.push_back("app:" + std::to_string(options.Count()) + ":" + options.Get(1));
        return 3;
    };
    hooks.freeCVarTexts = [] { g_steps.push_back("cvar-texts"); };
    hooks.destroyLexerPools = [] { g_steps.push_back("lexer-gone"); };
    hooks.stopWorkerThreads = [] { g_steps.push_back("workers-gone"); };
    EXPECT_TRUE(HasApplication());
    EXPECT_EQ(KernelMain("-ds \"my data.txt\"\t-dev"), 3);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"workers", "classes", "lexer", "cvars", "app:3:my data.txt",
                                                 "cvar-texts", "lexer-gone", "workers-gone"}));
    // A command line that does not fit: the application never runs, the
    // joins still close, the result is 2 and the error output says why.
    g_steps.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(KernelMain(("-concmd \"" + std::string(1100, 'c') + "; quit\"").c_str()), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the value of the option '-concmd' does not fit whole"), std::string::npos) << said;
    EXPECT_EQ(g_steps, (std::vector<std::string>{"workers", "classes", "lexer", "cvars", "cvar-texts", "lexer-gone",
                                                 "workers-gone"}));
    // Without an application (and without joins) the kernel returns 0.
    hooks = KernelHookTable{};
    EXPECT_FALSE(HasApplication());
    EXPECT_EQ(KernelMain(""), 0);
    hooks = saved;
}

}  // namespace
}  // namespace vk2
