// The graphers: activation and the settings text, the settings read at
// start-up, and the dump's file name, bounds, buffer and file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/test_support.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "game/graphers.h"
#include "platform/os/local_time.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;

// Drives the grapher through console commands and checks what comes back through its state, the
// settings text, the console log and the dump file. Each test starts with a fresh grapher, a fixed
// clock and a temporary working folder, and TearDown undoes all three. The settings text is read
// when the grapher is created, so it has to be set before Create. The console, the settings and
// the working folder belong to the whole process, and a test that left them changed would disturb
// the next one.
class GrapherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::StartConsole();
        Grapher::Destroy();
        cvars::grapher_settings.SetString("0");
        root_ = fs::temp_directory_path() / ("vk2_graphers_" + std::to_string(getpid()));
        fs::create_directories(root_);
        previous_ = fs::current_path();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Init opens the file.
        std::ofstream(root_ / "datasources.txt") << root_.string() << "\n";
        ASSERT_TRUE(FileServer::Init((root_ / "datasources.txt").c_str()));
        // Relative files are written in the working folder.
        fs::current_path(root_);
        grapher_ = Grapher::Create();
        // The fixed time makes the default dump name predictable: 19, 21, 7 ends up as "19.21.07"
        // in it.
        plat::SetLocalTimeSource([](plat::CalendarTime* out) {
            *out = plat::CalendarTime{2026, 5, 4, 19, 21, 7};
            return true;
        });
    }
    void TearDown() override
    {
        plat::SetLocalTimeSource(nullptr);
        Grapher::Destroy();
        FileServer::Shutdown();
        // Leave the folder before deleting it, or the process would be left in a working folder
        // that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(root_);
        cvars::grapher_settings.SetString("0");
    }
    static std::string Settings() { return cvars::grapher_settings.GetString(); }

    Grapher* grapher_ = nullptr;
    fs::path root_, previous_;
};

TEST_F(GrapherTest, ActivationKeepsTheSettings)
{
    test::LogCapture log;
    ExecuteCommandLine("grapher_activateGraph Fps 2");
    // Each active graph is stored as its index and its bar, both followed by a space: Fps is graph
    // 1, here on bar 2.
    EXPECT_EQ(Settings(), "1 2 ");
    ExecuteCommandLine("grapher_activateGraph User2 0");
    EXPECT_EQ(Settings(), "1 2 7 0 ");
    ExecuteCommandLine("grapher_activateGraph prof01 3");
    EXPECT_EQ(Settings(), "1 2 7 0 ");
    // A prof graph does become active, but it is left out of the settings text.
    EXPECT_TRUE(grapher_->State(Grapher::kProf01).active);
    // Names are case-sensitive, and the bar index is required. Both bad commands leave the state
    // alone, so the last one removes the pair "1 2 " and "7 0 " remains.
    ExecuteCommandLine("grapher_activateGraph fps 1");
    ExecuteCommandLine("grapher_activateGraph Fps");
    ExecuteCommandLine("grapher_deactivateGraph Fps");
    EXPECT_EQ(Settings(), "7 0 ");
    EXPECT_EQ(log.Console(), (std::vector<std::string>{"Can't find graph 'fps'\n",
                                                        "Usage: /grapher_activateGraph <graph name> <bar index>\n"}));
}

TEST_F(GrapherTest, SettingsReadAtStart)
{
    struct Case {
        const char* settings;
        std::vector<std::pair<int, int>> active;
    };
    // Numbers are taken in pairs of graph and bar: "5.0" counts as 5, while "12 4", a lone "0" and
    // the pair starting with "x" activate nothing.
    const Case cases[] = {
        {"1 2 5.0 3 12 4", {{1, 2}, {5, 3}}},
        {"0", {}},
        {"", {}},
        {"3 1 x 4", {{3, 1}}},
    };
    for (const Case& c : cases) {
        Grapher::Destroy();
        cvars::grapher_settings.SetString(c.settings);
        grapher_ = Grapher::Create();
        std::vector<std::pair<int, int>> active;
        // The scan goes up by index, so expected pairs must be listed in that order.
        for (int i = 0; i < Grapher::kGraphCount; ++i)
            if (grapher_->State(i).active)
                active.push_back({i, grapher_->State(i).bar});
        EXPECT_EQ(active, c.active) << c.settings;
    }
}

TEST_F(GrapherTest, DumpNamesBoundsAndFile)
{
    ExecuteCommandLine("grapher_dumpGraphs");
    EXPECT_STREQ(grapher_->DumpPath(), "graphers-04.04-19.21.07.txt");
    EXPECT_EQ(grapher_->DumpFrames(), 1000);
    // Nothing is active: nothing is allocated.
    EXPECT_FALSE(grapher_->Dumping());
    EXPECT_EQ(grapher_->DumpBufferSize(), 0u);

    test::LogCapture log;
    // Zero frames, too many frames, a path leading upwards and an absolute path are each refused
    // with an error, and the earlier dump name stays.
    for (const char* bad : {"grapher_dumpGraphs 0", "grapher_dumpGraphs 100001", "grapher_dumpGraphs ../up.dat 5",
                            "grapher_dumpGraphs /abs.dat 5"}) {
        ExecuteCommandLine(bad);
        EXPECT_STREQ(grapher_->DumpPath(), "graphers-04.04-19.21.07.txt") << bad;
    }
    EXPECT_EQ(log.Errors().size(), 4u);

    ExecuteCommandLine("grapher_activateGraph FrameTime 0");
    ExecuteCommandLine("grapher_activateGraph User0 1");
    ExecuteCommandLine("grapher_dumpGraphs out.dat 10");
    EXPECT_STREQ(grapher_->DumpPath(), "out.txt");
    EXPECT_TRUE(grapher_->Dumping());
    // Two active graphs times 10 frames give 20 values.
    EXPECT_EQ(grapher_->DumpBufferSize(), 20u);
    // Feed comes before Sample so that the value lands in the same frame's row. The tenth sample
    // fills the buffer, which ends the dump and writes the file.
    for (int f = 0; f < 10; ++f) {
        grapher_->Feed(Grapher::kUser0, float(f));
        grapher_->Sample(0.02f, 50.0f, 1.0f);
    }
    EXPECT_FALSE(grapher_->Dumping());
    std::ifstream in(root_ / "out.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 10u);
    // A row holds one column per active graph: 0.02 s is written as 20 ms, followed by the fed
    // value.
    EXPECT_EQ(lines[0], "20.000000 0.000000");
    EXPECT_EQ(lines[9], "20.000000 9.000000");
}

}  // namespace
}  // namespace vk2
