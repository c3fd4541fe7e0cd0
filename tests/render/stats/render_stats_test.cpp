// The render statistics and commands: the texture lines and reports with no
// texture loaded, the commands' usage lines and render syncs, the dump file
// names they offer, the reload with nothing to reload, and a report that
// cannot be written.
#include "render/stats/render_stats.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "core/kernel/message_bus.h"
#include "platform/os/local_time.h"
#include "render/stats/render_report.h"
#include "render/texture/texture.h"
#include "support/log_capture.h"

namespace vk2::rend {
namespace {

// Drives the render statistics commands through the console and compares their text, sync messages
// and logged errors exactly. The fixture empties the command table, registers the commands anew
// and pins the local clock, while a log capture and a bus listener watch what a command prints and
// sends. Checks on the log and on the sync count see the sum of what the test has run so far, so
// their order matters. The clock source is cleared afterwards, so that the pinned time does not
// leak into later tests.
bool FixedTime(plat::CalendarTime* out)
{
    *out = plat::CalendarTime{2026, 5, 4, 19, 21, 7};
    return true;
}

// Counts the messages delivered to it; 125 is the one number it subscribes to. The bus is created
// when none exists and is left standing, while the destructor takes the listener out, since the
// bus would otherwise keep a pointer to a dead object.
class Syncs : public BusListener {
public:
    Syncs()
    {
        if (!GetMessageBus()) CreateMessageBus();
        index = GetMessageBus()->AddListener(this);
        GetMessageBus()->EnableListener(index, true);
        GetMessageBus()->Subscribe(index, 125);
    }
    ~Syncs() override { GetMessageBus()->RemoveListener(index); }
    void OnMessage(const BusMessage&) override { ++count; }
    int count = 0;
    int index = -1;
};

class Completions : public CompletionList {
public:
    std::vector<std::string> lines;

protected:
    void AddLine(const char* line) override { lines.push_back(line); }
};

// Overlapping matches count too, because the search resumes one character after a hit: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class RenderStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearCommands();
        RegisterRenderStatsCommands();
        plat::SetLocalTimeSource(FixedTime);
    }
    void TearDown() override { plat::SetLocalTimeSource(nullptr); }
    test::LogCapture log;
    Syncs syncs;
};

TEST_F(RenderStatsTest, WithoutTexturesEveryKindListsNothing)
{
    // The zeros below hold for an empty map list, so a map left behind by another test stops this
    // one here.
    ASSERT_EQ(TexMapCount(), 0);
    const std::string report = FormatTexturesStats();
    // With start 0, rfind can match at position 0 alone, which makes this a test of how the report
    // begins.
    EXPECT_EQ(report.rfind(ReportBanner("Loaded textures info"), 0), 0u);
    EXPECT_EQ(Occurrences(report, "nothing\n"), 9);
    EXPECT_NE(report.find("** What is that??? ( 0 entries ) **\n"), std::string::npos);
    EXPECT_NE(report.find("Total ApproxSize for Cube maps: 0 (0.00 Kb / 0.00 Mb)\n"), std::string::npos);
    EXPECT_NE(report.find("Total ApproxSize for all textures: 0 (0.00 Kb / 0.00 Mb)\n"), std::string::npos);
    ExecuteCommandLine("r_showTexturesStats");
    const std::vector<std::string> console = log.Console();
    // Ten lines come before the grand total at index 10; index 3 belongs to the kind that has no
    // proper name.
    ASSERT_EQ(console.size(), 11u);
    EXPECT_EQ(console[0], "^22D textures               ^7( 0 entries ): ^3                   0 (0.00 Kb / 0.00 Mb)");
    EXPECT_EQ(console[3].find("^2What is that???"), 0u);
    EXPECT_EQ(console[10], "^6Total ApproxSize for all textures: 0 (0.00 Kb / 0.00 Mb)\n");
    EXPECT_EQ(syncs.count, 1);
}

TEST_F(RenderStatsTest, TextureLinesInTheirColumns)
{
    TexMap map;
    map.name = "textures\\a";
    map.loadFlags = 2;
    map.kind = kTexMap2D;
    map.desc.format = plat::FMT_DXT1;
    map.desc.width = map.desc.height = 256;
    map.desc.levels = 9;
    uint64_t total = 0;
    // 256 x 256 texels at half a byte are 32768 bytes, and 42598 is that times 1.3 with the
    // fraction dropped: an estimate for the mip chain, not a sum over the nine levels.
    const std::string line = FormatTexMapStatsLine(&map, &total);
    EXPECT_EQ(line, "      DXT1      256x256          42598 (41.60 Kb)    Trilinear    textures\\a\n");
    EXPECT_EQ(total, 42598u);
    for (const auto& [kind, name] : std::vector<std::pair<uint32_t, std::string>>{
             {0, "2D textures"}, {3, "What is that???"}, {6, "Cube map render targets"}, {8, "Dynamic volume textures"},
             {9, "What is that???"}}) {
        EXPECT_EQ(GetTexMapKindName(kind), name);
    }
}

TEST_F(RenderStatsTest, DumpsCheckTheirArgumentsBeforeTheySync)
{
    // Too few names and too many are both refused: r_dumpIbStats gets two here, the others none.
    for (const char* line : {"r_dumpVbStats", "r_dumpIbStats x y", "r_dumpTexturesStats", "r_dumpRenderQueue"})
        ExecuteCommandLine(line);
    EXPECT_EQ(syncs.count, 0);
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Usage: /DumpVbStats <filename>\n"), 1);
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Usage: /DumpIbStats <filename>\n"), 1);
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Usage: /DumpTexturesStats <filename>\n"), 1);
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Usage: /DumpRenderQueue <filename>\n"), 1);
    // The queue dump waits for the frame; it sends no sync.
    ExecuteCommandLine("r_dumpRenderQueue f");
    EXPECT_EQ(syncs.count, 0);
    ExecuteCommandLine("r_dumpTexturesStats ../x.log");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "r_dumpTexturesStats: refused file name '../x.log'"), 1);

    Completions list;
    CommandArgs typed;
    typed.TokenizeLine("r_dumpVbStats");
    // The offered name contains the local time, so its 19.21 can be compared only because
    // FixedTime pins it.
    FindCommand("r_dumpVbStats")->complete(typed, list);
    EXPECT_EQ(list.lines, (std::vector<std::string>{"r_dumpVbStats vbStats-04.04-19.21.log"}));
}

TEST_F(RenderStatsTest, AReportThatCannotBeWrittenIsNotComplete)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vk2_render_stats_" + std::to_string(getpid()));
    // A folder stands where the report file should go, so the file cannot be opened for writing.
    fs::create_directories(folder / "taken");
    const fs::path cwd = fs::current_path();
    fs::current_path(folder);
    ExecuteCommandLine("r_dumpTexturesStats taken");
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Dump complete"), 0);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "texture report file"), 1);
    ExecuteCommandLine("r_dumpTexturesStats tex.log");
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Dump complete"), 1);
    // The run that failed had sent its sync too, hence two.
    EXPECT_EQ(syncs.count, 2);
    // The process must leave the folder before it is deleted, or later tests would start in a
    // folder that is gone.
    fs::current_path(cwd);
    fs::remove_all(folder);
}

TEST_F(RenderStatsTest, NothingToReload)
{
    ExecuteCommandLine("r_reloadTextures");
    EXPECT_EQ(log.Count(LogLevel::CONSOLE, "Nothing to reload"), 1);
    EXPECT_EQ(syncs.count, 1);
}

}  // namespace
}  // namespace vk2::rend
