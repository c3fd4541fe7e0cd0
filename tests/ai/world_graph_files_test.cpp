// The world graph's text and binary files: exact layouts, limits, refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "core/files/file_server.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "support/log_capture.h"
#include "world_graph_fixture.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;
using vk2::test::LogCapture;

// Checks that a graph survives being written and read back, and that damaged input leaves an empty
// graph with an error logged. The fixture makes a temporary data folder and starts the file and
// script servers, and most tests then begin from the same two-node sample graph. Binary tests work
// in memory: they write the sample, overwrite four bytes at a known offset and read the result
// into a fresh graph. Tests that load from disk must first enter the file into the file server's
// table, because the files are written without going through that server. These helpers copy with
// memcpy since the fields after the 19-byte magic are not aligned.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float F32At(const std::vector<uint8_t>& b, size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Overwrites four bytes in place and leaves the size alone, so a reader's refusal comes from the
// value and not from the length. There is no bounds check: at + 4 must not pass the end of b.
void PutU32At(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Gives each test its own data folder and running servers, on top of the graph that the base
// fixture holds.
class WorldGraphFilesTest : public WorldGraphTest {
protected:
    void SetUp() override {
        WorldGraphTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Tests within one process reuse the path, so it is cleared before use as well as
        // afterwards.
        m_root = fs::temp_directory_path() / ("vk2_world_graph_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data" / "levels");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Init is given its path.
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
    }
    void TearDown() override {
        // Stops the servers in the reverse of their starting order, and deletes the folder only
        // when neither is running any more.
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        fs::remove_all(m_root);
        WorldGraphTest::TearDown();
    }
    void WriteData(const char* name, const std::string& text) {
        // Binary mode keeps line ends and zero bytes as given. The temporary stream closes here,
        // so the file is complete before it is entered.
        std::ofstream(m_root / "data" / name, std::ios::binary) << text;
        Enter(name);
    }
    // Enters a file written beside the file server into its table.
    void Enter(const char* name) { ASSERT_TRUE(FileServer::AddFile((m_root / "data" / name).c_str())) << name; }
    void WriteData(const char* name, const std::vector<uint8_t>& bytes) {
        // Building the string from a pair of iterators keeps zero bytes, which a C string would
        // end at.
        WriteData(name, std::string(bytes.begin(), bytes.end()));
    }
    // Two nodes with everything set, joined both ways.
    void BuildSample() {
        // Link 0 runs from node 0 to node 1 and link 1 runs back. These coordinates are exact in
        // binary and need at most three decimals, so they can be compared for equality in both
        // file forms.
        Build({{1.25f, 2.5f, -3.125f}, {4.0f, 0.0f, 1.0f}}, {{0, 1}});
        // From here on the two nodes and the two links are made to differ, so that a value written
        // at the wrong index or for the wrong node shows up in the layout tests.
        graph.nodes[0].offset[2] = 0.75f;
        graph.nodes[0].acceptedHulls = 5;
        graph.nodes[1].type = 2;
        graph.links[0].flags = 4;
        graph.links[1].moves[6] = 0;
    }
    fs::path m_root;
};

TEST_F(WorldGraphFilesTest, BinaryLayoutByteForByte) {
    BuildSample();
    const std::vector<uint8_t> b = graph.WriteBinary();
    // The 44 is 40 bytes of header plus the 4-byte link count that stands between the nodes and
    // the links. For the sample that makes 44 + 120 + 80 = 244.
    ASSERT_EQ(b.size(), 44u + 60u * 2 + 40u * 2);
    EXPECT_EQ(std::memcmp(b.data(), "QUENOR_WORLD_GRAPH", 19), 0);  // with its zero byte
    EXPECT_EQ(U32At(b, 19), 1u);
    EXPECT_EQ(U32At(b, 23), 7u);
    // The valid flag is a single byte, which brings the next field to offset 28 and so back to a
    // multiple of four.
    EXPECT_EQ(b[27], 1);
    EXPECT_EQ(U32At(b, 28), static_cast<uint32_t>(ComputeHullHash()));
    EXPECT_EQ(U32At(b, 32), 2u);  // max_zone_size
    EXPECT_EQ(U32At(b, 36), 2u);
    // Node 0: x y z links firstLink zone type accepted_hulls offset[7].
    EXPECT_EQ(F32At(b, 40), 1.25f);
    EXPECT_EQ(F32At(b, 48), -3.125f);
    EXPECT_EQ(U32At(b, 52), 1u);
    EXPECT_EQ(U32At(b, 56), 0u);
    EXPECT_EQ(U32At(b, 60), 3u);
    EXPECT_EQ(U32At(b, 64), 0u);
    EXPECT_EQ(U32At(b, 68), 5u);
    // Node 0 starts at 40 and its offsets begin 32 bytes in, at 72; index 2 is another 8 bytes on.
    EXPECT_EQ(F32At(b, 72 + 8), 0.75f);
    EXPECT_EQ(U32At(b, 40 + 60 + 24), 2u);  // node 1's type
    EXPECT_EQ(U32At(b, 40 + 120), 2u);      // M
    // Link 0: src dest flags moves[7].
    EXPECT_EQ(U32At(b, 164), 0u);
    EXPECT_EQ(U32At(b, 168), 1u);
    EXPECT_EQ(U32At(b, 172), 4u);
    EXPECT_EQ(U32At(b, 176), 1u);
    // Link 1 starts at 164 + 40 = 204. Its moves follow three 4-byte fields, and index 6 lies 24
    // bytes further, in the last four bytes of the file.
    EXPECT_EQ(U32At(b, 204 + 12 + 24), 0u);  // link 1's moves[6]

    WorldGraph back;
    ASSERT_TRUE(back.ReadBinary(b.data(), b.size(), "sample"));
    EXPECT_TRUE(back.valid);
    // Comparing the rewritten bytes covers every stored field at once, including those not checked
    // one by one above.
    EXPECT_EQ(back.WriteBinary(), b);
}

TEST_F(WorldGraphFilesTest, NodeAndLinkLimitsOfTheBinaryForm) {
    struct Case {
        uint32_t nodes;
        uint32_t extraLinks;  // beyond 16 a node
        bool ok;
    };
    // 1000 nodes with 16 links each give 16000 links, which is accepted. One link more, all of it
    // on the last node, is refused.
    for (const Case& c : {Case{1000, 0, true}, Case{1001, 0, false}, Case{1000, 1, false}}) {
        WorldGraph big;
        big.nodes.resize(c.nodes);
        for (uint32_t i = 0; i < c.nodes; ++i) {
            big.nodes[i].acceptedHulls = 1;
            // Taken before the node's links are appended, so each node's range starts where the
            // previous one ended.
            big.nodes[i].firstLink = static_cast<int32_t>(big.links.size());
            const uint32_t k = 16 + (i + 1 == c.nodes ? c.extraLinks : 0);
            for (uint32_t j = 0; j < k; ++j) {
                WorldGraphLink l;
                l.src = static_cast<int32_t>(i);
                // The destinations are the nodes that follow, wrapping at the end: for 1000 nodes,
                // node 999 with j = 0 links to node 0. As j + 1 is at most 17, no node links to
                // itself and each index is in range.
                l.dest = static_cast<int32_t>((i + j + 1) % c.nodes);
                l.moves[0] = 1;
                big.links.push_back(l);
            }
            big.nodes[i].links = k;
        }
        big.valid = true;
        big.maxZoneSize = c.nodes;
        const std::vector<uint8_t> b = big.WriteBinary();
        LogCapture log;
        WorldGraph back;
        EXPECT_EQ(back.ReadBinary(b.data(), b.size(), "big"), c.ok) << c.nodes << " " << c.extraLinks;
        if (c.ok) {
            EXPECT_EQ(back.links.size(), 16000u);
            EXPECT_TRUE(back.valid);
        } else {
            EXPECT_TRUE(back.nodes.empty());
            EXPECT_FALSE(back.valid);
            EXPECT_FALSE(log.Errors().empty());
        }
    }
}

TEST_F(WorldGraphFilesTest, HeaderMismatchesEmptyTheGraphAnotherHullHashInvalidatesIt) {
    BuildSample();
    const std::vector<uint8_t> good = graph.WriteBinary();
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        bool ok;
    };
    // Each value replaces four bytes. The one at 16 covers the last two letters of the magic, its
    // zero byte and the low byte of the version. Only the changed hull hash still loads: the nodes
    // are kept, but the graph is not valid.
    const Case cases[] = {
        {"magic", 0, 0x454E4551u /* "QENE" */, false},
        {"magic's zero byte", 16, 0x00585858u, false},
        {"version", 19, 2, false},
        {"hull count", 23, 6, false},
        {"hull hash", 28, static_cast<uint32_t>(ComputeHullHash()) + 1, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        PutU32At(b, c.at, c.value);
        WorldGraph back;
        back.nodes.resize(3);  // emptied first
        EXPECT_EQ(back.ReadBinary(b.data(), b.size(), c.name), c.ok) << c.name;
        EXPECT_FALSE(back.valid) << c.name;
        EXPECT_EQ(back.nodes.size(), c.ok ? 2u : 0u) << c.name;
    }
}

TEST_F(WorldGraphFilesTest, BrokenBinaryFilesAreRefusedWithAnError) {
    BuildSample();
    const std::vector<uint8_t> good = graph.WriteBinary();
    // Node 1 follows 60 bytes after node 0, and link 0 comes after node 1 and the 4-byte link
    // count: 100 + 60 + 4 = 164.
    const size_t node0 = 40, node1 = 100, link0 = 164;
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
    };
    float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    // The indices are judged against two nodes and two links. Node 1 starts at link 1, so a count
    // of 2 would end at 3, one past the array. The offset case stores the bits of positive
    // infinity, so infinities are refused as well as NaN.
    const Case cases[] = {
        {"link dest past the nodes", link0 + 4, 2},
        {"negative link src", link0, 0xFFFFFFFFu},
        {"links past the link array", node1 + 12, 2},
        {"links without a first link", node1 + 16, 0xFFFFFFFFu},
        {"first link past the array", node0 + 16, 7},
        {"position not a number", node0 + 4, nanBits},
        {"offset not a number", node0 + 32 + 12, 0x7F800000u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        PutU32At(b, c.at, c.value);
        LogCapture log;
        WorldGraph back;
        EXPECT_FALSE(back.ReadBinary(b.data(), b.size(), "broken.wgb")) << c.name;
        // Nodes and links are both dropped on refusal, even where only one of them was at fault.
        EXPECT_TRUE(back.nodes.empty() && back.links.empty()) << c.name;
        ASSERT_FALSE(log.Errors().empty()) << c.name;
        EXPECT_NE(log.Errors()[0].find("broken.wgb"), std::string::npos) << c.name;
    }
    // Every cut of the file is refused.
    for (size_t n = 0; n < good.size(); ++n) {
        LogCapture log;
        WorldGraph back;
        // The buffer stays whole and only the stated size shrinks, from 0 up to one byte short of
        // the full file, so the reader has to go by the size it is given.
        EXPECT_FALSE(back.ReadBinary(good.data(), n, "cut")) << n;
        EXPECT_FALSE(log.Errors().empty()) << n;
    }
}

TEST_F(WorldGraphFilesTest, ZoneSizeOutsideTheNodeCountIsRecomputed) {
    BuildSample();
    // With two nodes the size must be 1 or 2. 0 and 3 lie just outside on either side, and the
    // last value is the largest the field can hold.
    for (uint32_t size : {0u, 3u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> b = graph.WriteBinary();
        PutU32At(b, 32, size);
        PutU32At(b, 60, 0);  // node 0's zone unassigned
        WorldGraph back;
        ASSERT_TRUE(back.ReadBinary(b.data(), b.size(), "zones")) << size;
        EXPECT_EQ(back.maxZoneSize, 2u) << size;
        // The repair also assigns zones afresh: the 0 written above comes back as 3, the zone the
        // sample had before.
        EXPECT_EQ(back.nodes[0].zone, 3u) << size;
    }
}

TEST_F(WorldGraphFilesTest, LoadingAMissingFileLogsItsName) {
    LogCapture log;
    // Nodes already in the graph show that a failed load empties it and does not leave the old
    // contents standing.
    graph.nodes.resize(2);
    EXPECT_FALSE(graph.LoadBinary("levels/none.wgb"));
    EXPECT_TRUE(graph.nodes.empty());
    ASSERT_FALSE(log.Errors().empty());
    // The space after the closing quote is part of the message.
    EXPECT_EQ(log.Errors()[0], "Can not open file 'levels/none.wgb' ");
}

TEST_F(WorldGraphFilesTest, TextWriterLines) {
    BuildSample();
    graph.nodes[1].offset[0] = -0.0004f;
    // A zero type or zero flags is left out of its line, as for node 0 and link 1. The -0.0004 set
    // above prints as -0.000, since rounding to three decimals keeps the sign.
    const std::string expected =
        "-- generated by vk2engine, do not modify\n"
        "WorldGraph = \n"
        "{\n"
        "\tgraph_version = 1,\n"
        "\thull_hash = " + std::to_string(ComputeHullHash()) + ",\n"
        "\tvalid = true,\n"
        "\tmax_zone_size = 2,\n"
        "\tNodes = \n\t{\n"
        "\t\t{ x = 1.250, y = 2.500, z = -3.125, links = 1, firstLink = 0, zone = 3, accepted_hulls = 5,"
        " offset = { 0.000, 0.000, 0.750, 0.000, 0.000, 0.000, 0.000, }, },\n"
        "\t\t{ x = 4.000, y = 0.000, z = 1.000, links = 1, firstLink = 1, zone = 3, type = 2, accepted_hulls = 127,"
        " offset = { -0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000, }, },\n"
        "\t},\n"
        "\tLinks = \n\t{\n"
        "\t\t{ src = 0, dest = 1, flags = 4, moves = { 1, 1, 1, 1, 1, 1, 1, }, },\n"
        "\t\t{ src = 1, dest = 0, moves = { 1, 1, 1, 1, 1, 1, 0, }, },\n"
        "\t},\n"
        "}\n";
    EXPECT_EQ(graph.WriteText(), expected);
}

TEST_F(WorldGraphFilesTest, BinaryToTextToBinaryKeepsIntegersAndRoundsFloats) {
    BuildSample();
    graph.nodes[0].x = 1.23456f;
    graph.nodes[1].offset[3] = -2.0004f;
    // Both files are saved from the same graph before either is loaded, so differences between the
    // two loaded graphs come from the file forms alone.
    ASSERT_TRUE(graph.SaveBinary("levels/worldgraph.wgb"));
    ASSERT_TRUE(graph.SaveText("levels/worldgraph.wga"));
    Enter("levels/worldgraph.wgb");
    Enter("levels/worldgraph.wga");
    WorldGraph viaText;
    ASSERT_TRUE(viaText.LoadText("levels/worldgraph.wga"));
    EXPECT_TRUE(viaText.valid);
    WorldGraph viaBinary;
    ASSERT_TRUE(viaBinary.LoadBinary("levels/worldgraph.wgb"));
    ASSERT_EQ(viaText.nodes.size(), 2u);
    ASSERT_EQ(viaText.links.size(), 2u);
    EXPECT_FLOAT_EQ(viaText.nodes[0].x, 1.235f);
    EXPECT_FLOAT_EQ(viaText.nodes[1].offset[3], -2.0f);
    EXPECT_EQ(viaBinary.nodes[0].x, 1.23456f);
    for (size_t i = 0; i < 2; ++i) {
        const WorldGraphNode& a = viaText.nodes[i];
        const WorldGraphNode& b = viaBinary.nodes[i];
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.links, b.links);
        EXPECT_EQ(a.firstLink, b.firstLink);
        EXPECT_EQ(a.zone, b.zone);
        EXPECT_EQ(a.acceptedHulls, b.acceptedHulls);
        // Half a unit in the third decimal is the most that rounding to three places can move a
        // value.
        for (int h = 0; h < 7; ++h) EXPECT_NEAR(a.offset[h], b.offset[h], 0.0005f);
        EXPECT_EQ(viaText.links[i].src, viaBinary.links[i].src);
        EXPECT_EQ(viaText.links[i].dest, viaBinary.links[i].dest);
        EXPECT_EQ(viaText.links[i].flags, viaBinary.links[i].flags);
        for (int h = 0; h < 7; ++h) EXPECT_EQ(viaText.links[i].moves[h], viaBinary.links[i].moves[h]);
    }
    // Text back to binary: the same bytes but for the rounded floats.
    std::vector<uint8_t> again = viaText.WriteBinary();
    std::vector<uint8_t> orig = viaBinary.WriteBinary();
    ASSERT_EQ(again.size(), orig.size());
    EXPECT_EQ(F32At(again, 40), 1.235f);
    // The header must match byte for byte, and so must everything from 160 = 40 + 2 * 60, where
    // the link count and links begin. The node bytes between are left out because their floats
    // were rounded.
    EXPECT_EQ(std::memcmp(again.data(), orig.data(), 40), 0);
    EXPECT_EQ(std::memcmp(again.data() + 160, orig.data() + 160, again.size() - 160), 0);
}

TEST_F(WorldGraphFilesTest, TextFormCases) {
    const std::string hash = std::to_string(ComputeHullHash());
    // Shared by most cases. It gives nine offsets where a node holds seven, and a single move per
    // link, and it leaves out fields such as type and zone.
    const std::string body =
        " Nodes = { { x = 1, links = 1, firstLink = 0, accepted_hulls = 1, offset = { 0.5, 1, 2, 3, 4, 5, 6, 7, 8 } },"
        " { x = 3, links = 1, firstLink = 1, accepted_hulls = 1 } },"
        " Links = { { src = 0, dest = 1, moves = { 1 } }, { src = 1, dest = 0, moves = { 1 } } } }";
    // ok is the return value of the load and valid the flag on the graph. A graph can load with
    // its nodes and still not be valid.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        bool valid;
        size_t nodes;
    };
    // A missing or non-boolean valid refuses the file, while another version or a missing hull
    // hash only leaves the graph invalid; the binary form refuses another version outright. The
    // cases share one script server, so "no table" also shows that a WorldGraph from an earlier
    // case is not picked up.
    const Case cases[] = {
        {"no valid", "WorldGraph = { graph_version = 1, hull_hash = " + hash + "," + body, false, false, 0},
        {"valid not a boolean", "WorldGraph = { valid = 1, graph_version = 1, hull_hash = " + hash + "," + body,
         false, false, 0},
        {"valid false", "WorldGraph = { valid = false, graph_version = 1, hull_hash = " + hash + "," + body, true,
         false, 2},
        {"valid, no zone size", "WorldGraph = { valid = true, graph_version = 1, hull_hash = " + hash + "," + body,
         true, true, 2},
        {"other version", "WorldGraph = { valid = true, graph_version = 2, hull_hash = " + hash + "," + body, true,
         false, 2},
        {"no hull hash", "WorldGraph = { valid = true, graph_version = 1," + body, true, false, 2},
        {"no table", "Other = {}", false, false, 0},
        {"link past the nodes",
         "WorldGraph = { valid = true, graph_version = 1, hull_hash = " + hash +
             ", Nodes = { { links = 1, firstLink = 0 } }, Links = { { src = 0, dest = 5 } } }",
         false, false, 0},
        {"not a script", "WorldGraph = {", false, false, 0},
        {"runs into an error", "error('no')", false, false, 0},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file and enters it again, so entering a name already in
        // the table has to succeed.
        WriteData("levels/case.wga", c.text);
        LogCapture log;
        WorldGraph g;
        EXPECT_EQ(g.LoadText("levels/case.wga"), c.ok) << c.name;
        EXPECT_EQ(g.valid, c.valid) << c.name;
        EXPECT_EQ(g.nodes.size(), c.nodes) << c.name;
        if (!c.ok) {
            EXPECT_FALSE(log.Errors().empty()) << c.name;
        }
        // Only the "valid, no zone size" case meets both conditions.
        if (c.nodes == 2 && c.valid) {
            EXPECT_EQ(g.maxZoneSize, 2u) << c.name;  // recomputed from 0
            EXPECT_EQ(g.nodes[0].zone, 3u) << c.name;
            EXPECT_EQ(g.nodes[0].offset[6], 6.0f) << c.name;  // at most seven offsets
            EXPECT_EQ(g.nodes[0].type, 0u) << c.name;
            // Moves missing from the list read as 0, so a short list closes the link to the
            // remaining hulls.
            EXPECT_EQ(g.links[0].moves[1], 0) << c.name;
        }
    }
}

TEST_F(WorldGraphFilesTest, AFailedSaveLogsTheFullPathAndWritesNothing) {
    BuildSample();
    // A plain file where the folder should be.
    WriteData("blocker", std::string("x"));
    // Capturing starts after the blocking file is in place, so the two errors counted below belong
    // to the two saves.
    LogCapture log;
    EXPECT_FALSE(graph.SaveText("blocker/worldgraph.wga"));
    EXPECT_FALSE(graph.SaveBinary("blocker/worldgraph.wgb"));
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    // rfind with position 0 tests for a prefix. The slash after the quote shows that the message
    // holds an absolute path and not the relative name passed in.
    EXPECT_EQ(errors[0].rfind("World Graph save to '/", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("blocker/worldgraph.wga' failed"), std::string::npos) << errors[0];
    // The file in the way must still be a plain file, not replaced by a folder to make room for
    // the save.
    EXPECT_TRUE(fs::is_regular_file(m_root / "data" / "blocker"));
}

}  // namespace
}  // namespace vk2::ai::test
