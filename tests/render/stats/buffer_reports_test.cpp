// The buffer reports over a manager of the test's own on the recording
// backend: a static vertex buffer with a used row between free ones, a
// dynamic one, a static and a dynamic index buffer; and the dump commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "render/geometry/buffers_manager.h"
#include "render/geometry/geometry.h"
#include "render/geometry/vertex_types.h"
#include "render/render_fixture.h"
#include "render/queue/render_queue.h"
#include "render/stats/render_stats.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"

namespace vk2::rend {
namespace {

// Compares the vertex and index buffer reports with complete expected texts, then runs the console
// commands that write reports to files. The first test fills a local BuffersManager, so its
// numbers do not depend on buffers the renderer made. The other two switch the current folder to
// the scratch folder, as the commands get relative file names, and switch back before the first
// ASSERT that could leave the test early. The buffer dumps are complete when their command
// returns, while the queue dump needs a request, a hand-over and then a frame.
class BufferReports : public test::RecordingDeviceFixture {};

// The report after its banner (whose build line changes with the build).
std::string Body(const std::string& report)
{
    // The banner stands between two star lines. The search starts after the first one, at the top
    // of the report, and one more character is skipped for the empty line that follows the second.
    // Without a second line the whole report is returned, so a failed comparison shows it.
    const std::string star = "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-\n";
    const size_t second = report.find(star, star.size());
    return second == std::string::npos ? report : report.substr(second + star.size() + 1);
}

TEST_F(BufferReports, VertexAndIndexReportsOfAFixtureManager)
{
    BuffersManager m;
    const uint32_t xct = FindVertexType("XCT");
    // [free 100][used 200][free the rest] in one static buffer of 65,536
    // vertices of 24 bytes; a dynamic buffer of 50 "XC" vertices.
    const uint16_t first = m.CreateVertexRow(100, false, xct);
    const uint16_t used = m.CreateVertexRow(200, false, xct);
    // Freed only after the second row exists, so that the used row stays at offset 100 with a gap
    // before it.
    m.FreeVertexRow(first);
    const uint16_t dynamicRow = m.CreateVertexRow(50, true, FindVertexType("XC"));
    ASSERT_NE(used, kNoRow);
    ASSERT_NE(dynamicRow, kNoRow);
    Geometry g;
    g.vertexType = xct;
    // The geometry is the report's source for the bind number and the type of a used row. The
    // dynamic row belongs to no geometry passed in, so it prints -1 and UNK.
    g.vertexRows[0] = used;
    const std::string vertices = Body(FormatVertexBuffersStats(m, {&g}));
    // A formatted size is 38 characters wide here, so 12 spaces before it fill the 50 columns of
    // the summary.
    const std::string dashes(96, '-'), equals(96, '='), pad50(12, ' ');
    // The static buffer is 65536 * 24 = 1572864 bytes and the used row 200 * 24 = 4800. The other
    // 1568064 bytes are the waste, 99.695%. The last free row starts at 300 and holds 65536 - 300
    // = 65236 vertices. The overhead of 48 bytes is 12 for each of four rows: three static ones,
    // free or used, and the dynamic one.
    const std::string expected =
        "** General stats **\n"
        "Vertex Buffers count: 2\n\tincuding:\n\t\tstatic: 1\n\t\tdynamic: 1\n\n\n"
        "======================STATIC VERTEX BUFFERS=======================\n"
        "==================================================================\n\n"
        "Static vb #0: vertex size - 24, vertices - 65536,\n"
        "\t\tsize -      1572864 b (1536.00 Kb /  1.50 Mb), batches - 3\n" +
        dashes + "\n" +
        " Bind  VertexType      Offset     NumVerts      Size,b            Used              Description\n" + dashes +
        "\n"
        "-1          --            0         100           2400           false\n"
        " 0         XCT          100         200           4800            true                        --\n"
        "-1          --          300       65236        1565664           false\n" +
        dashes +
        "\n"
        "used         4800 b (   4.69 Kb /  0.00 Mb), unused      1568064 b (1531.31 Kb /  1.50 Mb),\n"
        "waste - 99.695%\n" +
        equals + "\n\n\n" +
        "=================================DYNAMIC VERTEX BUFFERS=========================================\n" +
        equals + "\n\n" +
        "Dynamic vb #1: vertex size - 16, vertices - 50,\n"
        "\t\tsize -          800 b (   0.78 Kb /  0.00 Mb),\n"
        "\t\tstream bind - -1\n\t\tvertex type - UNK\n\t\tgeom name - --              \n" +
        equals + "\n\n\n" +
        "===========================================SUMMARY==============================================\n" +
        equals + "\n\n" +
        // Sizes right-aligned in 50 columns.
        "Static vb size - " + pad50 + "     1572864 b (1536.00 Kb /  1.50 Mb)\n" +
        "\t  used - " + pad50 + "        4800 b (   4.69 Kb /  0.00 Mb)\n" +
        "\tunused - " + pad50 + "     1568064 b (1531.31 Kb /  1.50 Mb)\n" +
        "\twasted -        99.695%\n\n" +
        "Dynamic vb size - " + pad50 + "         800 b (   0.78 Kb /  0.00 Mb)\n" +
        "Total size -      " + pad50 + "     1573664 b (1536.78 Kb /  1.50 Mb)\n\n" +
        "BufferItems overhead   -           48 b (   0.05 Kb /  0.00 Mb)\n";
    EXPECT_EQ(vertices, expected);

    const uint16_t indices = m.CreateIndexRow(300, false);
    const uint16_t dynamicIndices = m.CreateIndexRow(60, true);
    ASSERT_NE(indices, kNoRow);
    ASSERT_NE(dynamicIndices, kNoRow);
    const std::string dashes72(72, '-'), equals72(72, '=');
    // An index takes 2 bytes: 131072 of them make 262144 bytes, the 300 used make 600, and 261544
    // unused bytes are 99.771%. The overhead is 36 bytes, 12 for each of the two static rows and
    // the dynamic one.
    const std::string expectedIndices =
        "** General stats **\n"
        "Index Buffers count: 2\n\tincuding:\n\t\tstatic: 1\n\t\tdynamic: 1\n\n\n"
        "==========================STATIC INDEX BUFFERS==========================\n" +
        equals72 + "\n\n" +
        "Static ib #0: indices - 131072,\n"
        "\t\tsize -       262144 b ( 256.00 Kb /  0.25 Mb), batches - 2\n" +
        dashes72 + "\n" + "   Offset     NumIndices      Used                Description\n" + dashes72 +
        "\n"
        "        0         300          true                        --\n"
        "      300       130772         false\n" +
        dashes72 +
        "\n"
        "used          600 b (   0.59 Kb /  0.00 Mb), unused       261544 b ( 255.41 Kb /  0.25 Mb),\n"
        "waste - 99.771%\n" +
        equals72 + "\n\n\n" + "======================DYNAMIC INDEX BUFFERS=============================\n" + equals72 +
        "\n\n" +
        "Dynamic ib #1: indices - 60,\n"
        "\t\tsize -          120 b (   0.12 Kb /  0.00 Mb),\n"
        "\t\tname - --              \n" +
        equals72 + "\n\n\n" + "=============================SUMMARY====================================\n" +
        equals72 + "\n\n" +
        // Sizes right-aligned in 40 columns.
        "Static ib size -   " + std::string("      262144 b ( 256.00 Kb /  0.25 Mb)\n") +
        "\t  used -   " + "         600 b (   0.59 Kb /  0.00 Mb)\n" +
        "\tunused -   " + "      261544 b ( 255.41 Kb /  0.25 Mb)\n" +
        "\twasted -        99.771%\n\n" +
        "Dynamic ib size -   " + "         120 b (   0.12 Kb /  0.00 Mb)\n" +
        "Total size -        " + "      262264 b ( 256.12 Kb /  0.25 Mb)\n\n" +
        "Batches overhead   -           36 b (   0.04 Kb /  0.00 Mb)\n";
    EXPECT_EQ(Body(FormatIndexBuffersStats(m)), expectedIndices);
    // The byte count is right-aligned in 12 columns, and Kb and Mb divide by 1024: 1572864 / 1024
    // = 1536, and 1536 / 1024 = 1.5.
    EXPECT_EQ(FormatBufferReportSize(1572864), "     1572864 b (1536.00 Kb /  1.50 Mb)");
}

TEST_F(BufferReports, DumpCommandsWriteTheReportsAndTexturesReload)
{
    namespace fs = std::filesystem;
    const fs::path cwd = fs::current_path();
    fs::current_path(test::TestFolder());
    // The count is taken as a baseline, since the fixture's own setup may have raised it already.
    // Each dump command must add one.
    const int syncs = m_bus.Count(125);
    ExecuteCommandLine("r_dumpVbStats vb.log");
    ExecuteCommandLine("r_dumpIbStats ib.log");
    EXPECT_EQ(m_bus.Count(125), syncs + 2);
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "Dump complete"), 2);
    auto read = [](const char* path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    const std::string vb = read("vb.log"), ib = read("ib.log");
    // The files were read by relative name, so the folder is restored only now.
    fs::current_path(cwd);
    // The category line belongs to the banner, which Body strips in the test above, so it is
    // checked here.
    EXPECT_NE(vb.find("-== Log category  : Existing vertex buffers info\n"), std::string::npos) << vb;
    EXPECT_NE(vb.find("BufferItems overhead   - "), std::string::npos) << vb;
    EXPECT_NE(ib.find("-== Log category  : Existing index buffers info\n"), std::string::npos) << ib;
    EXPECT_NE(ib.find("Batches overhead   - "), std::string::npos) << ib;

    // The reload counts the listed maps.
    Texture* texture = CreateDynamicTexture("reload_me", 8, 8, 4, false);
    ASSERT_NE(texture, nullptr);
    AddTextureRef(texture);
    // Read just before the command, because the message must give the number of all listed maps
    // and not only the one made here.
    const int maps = TexMapCount();
    ASSERT_GT(maps, 0);
    ExecuteCommandLine("r_reloadTextures");
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "Reloaded " + std::to_string(maps) + " textures"), 1);
    ReleaseTexture(texture);
}

// The queue dump is written by the queue itself: nothing at the command or
// at a frame before the hand-over, the file at the frame after it, and no
// render sync on the way.
TEST_F(BufferReports, TheRenderQueueDumpIsWrittenAtTheNextFrame)
{
    namespace fs = std::filesystem;
    const fs::path cwd = fs::current_path();
    fs::current_path(test::TestFolder());
    // A file left by an earlier run would make the checks for its absence fail.
    fs::remove("f");
    const int syncs = m_bus.Count(125);
    ExecuteCommandLine("r_dumpRenderQueue f");
    // A frame right after the command must not write yet: the request has not been handed over.
    ExecuteRenderQueue();
    EXPECT_FALSE(fs::exists("f"));
    HandOverRenderQueueDump();
    EXPECT_FALSE(fs::exists("f"));
    ExecuteRenderQueue();
    // Results are kept in locals, since the file is removed below and the checks wait until the
    // folder is restored.
    const bool written = fs::exists("f");
    std::ifstream in("f");
    std::stringstream text;
    text << in.rdbuf();
    // Once: a second hand-over without a request writes nothing again.
    fs::remove("f");
    HandOverRenderQueueDump();
    ExecuteRenderQueue();
    const bool again = fs::exists("f");
    // Restored before the ASSERT, which would return from the test and leave later tests in the
    // scratch folder.
    fs::current_path(cwd);
    ASSERT_TRUE(written);
    EXPECT_FALSE(again);
    EXPECT_NE(text.str().find("-== Log category  : Render queue dumping\n"), std::string::npos) << text.str();
    // The fixture queues nothing, so the dump describes an empty queue.
    EXPECT_NE(text.str().find("Total render objects: 0\n"), std::string::npos) << text.str();
    // Four calls to the queue and two hand-overs came from one request, so the message must appear
    // once.
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "Dump complete"), 1);
    EXPECT_EQ(m_bus.Count(125), syncs);
}

}  // namespace
}  // namespace vk2::rend
