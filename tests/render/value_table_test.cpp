// Value tables: grammar, refusals and evaluation.
#include "core/lexan/lexan.h"
#include "render/material/value_table.h"
#include "render/texture_fixture.h"

namespace vk2::rend::test {
namespace {

// Feeds short table texts to ValueTable::Parse and checks the values, error texts or refusals that
// come back, then fills a ValueTableMap from one lexer and from files on disk. Each test gets a
// fresh fixture, so the errors captured in m_log add up within a test but not across tests. Tables
// that Parse returns belong to the test, which ends them with ValueTable::Destroy.
class ValueTableTest : public ::testing::Test {
protected:
    void SetUp() override { StartEngineServices(); }
    // Parses the text after the keyword "table".
    ValueTable* Parse(const char* text) {
        m_lexer.Close();
        EXPECT_TRUE(m_lexer.OpenMemory(uint32_t(std::strlen(text)), "pulse.mmt", text, 0));
        return ValueTable::Parse(m_lexer, "pulse.mmt");
    }
    // Counts messages that contain the text, over every parse made so far in the test; a message
    // holding it twice counts once.
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& l : m_log.Errors()) n += l.find(text) != std::string::npos;
        return n;
    }
    Lexan m_lexer;
    LogCapture m_log;
};

TEST_F(ValueTableTest, EvaluatesByFlags) {
    // Three values span two intervals, so 0.25 lands at position 0.5, halfway between 0 and 1, and
    // 1.25 wraps to the same place. With snap, 0.75 lands at 1.5 and takes element 1, where
    // blending would give 0.5.
    struct Case {
        const char* text;
        float x, expected;
    } cases[] = {
        {"t { 3 { 0 1 0 } }", 0.25f, 0.5f}, {"t { 3 { 0 1 0 } }", 0.5f, 1.0f},
        {"t { 3 { 0 1 0 } }", 1.0f, 0.0f},  {"t { 3 { 0 1 0 } }", 1.25f, 0.5f},
        {"t { 3 clamp { 0 1 0 } }", 2.0f, 0.0f}, {"t { 3 clamp { 0 1 0 } }", -1.0f, 0.0f},
        {"t { 3 snap { 0 1 0 } }", 0.75f, 1.0f}, {"t { 1 clamp { 7 } }", 5.0f, 7.0f},
    };
    for (const Case& c : cases) {
        ValueTable* t = Parse(c.text);
        ASSERT_TRUE(t) << c.text;
        EXPECT_FLOAT_EQ(t->Evaluate(c.x), c.expected) << c.text << " at " << c.x;
        ValueTable::Destroy(t);
    }
}

TEST_F(ValueTableTest, ValuesAndTheirErrors) {
    ValueTable* t = Parse("t { 2 { 1 - 2.5 } }");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "t");
    EXPECT_EQ(t->values[0], 1.0f);
    EXPECT_EQ(t->values[1], -2.5f);
    EXPECT_EQ(t->values[2], -2.5f);  // the extra element repeats the last value
    ValueTable::Destroy(t);
    // The 6 and the nested block draw one error between them, and the 3 after the block still
    // counts. The extra element, now at index 3, repeats the 5 last given, not the 0 before it.
    t = Parse("t { 2 { 4 5 6 { 7 } } 3 }");
    ASSERT_TRUE(t);
    EXPECT_EQ(Count("Table t contain more data then specified 2 from pulse.mmt"), 1);
    EXPECT_EQ(t->values[1], 5.0f);
    EXPECT_EQ(t->count, 3);  // the later count is read; the values follow it
    EXPECT_EQ(t->values[2], 0.0f);
    EXPECT_EQ(t->values[3], 5.0f);
    ValueTable::Destroy(t);
    // The x ends the values but not the table: only the 1 is kept, so the extra element at index 4
    // repeats it.
    t = Parse("t { 4 { 1 x 3 } }");
    ASSERT_TRUE(t);
    EXPECT_EQ(Count("Expected number in table t from pulse.mmt"), 1);
    EXPECT_EQ(t->values[1], 0.0f);  // never given: 0
    EXPECT_EQ(t->values[4], 1.0f);
    ValueTable::Destroy(t);
    t = Parse("t { 2 wobble { 1 2 } }");
    ASSERT_TRUE(t);
    EXPECT_EQ(Count("Unexpected token 'wobble' while table parsing from 'pulse.mmt'"), 1);
    ValueTable::Destroy(t);
}

TEST_F(ValueTableTest, UnusableTablesAreRefused) {
    const char* refused[] = {
        "t 3 { 0 1 0 }",    // no brace after the name
        "t { 1 { 5 } }",    // one value without clamp
        "t { 3 }",          // no values block
        "t { { 1 2 } }",    // count 0
        "t { 3 { } }",      // empty values block
        "t { 4294967295 { 1 2 } }",  // a count read as negative
    };
    for (const char* text : refused) EXPECT_EQ(Parse(text), nullptr) << text;
    // Counted after all six texts, so exactly one of them gave this message.
    EXPECT_EQ(Count("Expected '{' in table t from pulse.mmt"), 1);
    EXPECT_EQ(Count("Table t contain more data then specified 0 from pulse.mmt"), 1);
}

TEST_F(ValueTableTest, TheMapKeepsTheFirstDefinition) {
    ValueTableMap map;
    const char* text = "a { 2 { 1 2 } } a { 2 { 8 9 } } b { 2 { 0 1 } }";
    ASSERT_TRUE(m_lexer.OpenMemory(uint32_t(std::strlen(text)), "x.mmp", text, 0));
    EXPECT_TRUE(map.AddValueTable(m_lexer));
    // The second a is dropped yet still returns true, and the lexer moves past it to b.
    EXPECT_TRUE(map.AddValueTable(m_lexer));
    EXPECT_TRUE(map.AddValueTable(m_lexer));
    ASSERT_EQ(map.Count(), 2u);
    EXPECT_EQ(map.Find("a")->values[0], 1.0f);
}

using MaterialTablesTest = TextureFixture;

TEST_F(MaterialTablesTest, LoadsEveryTablesFile) {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // The stray word between the tables must not stop b from loading.
    WriteFile("materials/one.mmt", bytes("table a { 2 { 0 1 } } junk table b { 2 clamp { 1 0 } }"));
    WriteFile("materials/two.mmt", bytes("table c { 3 snap { 1 2 3 } }"));
    ValueTableMap map;
    ASSERT_TRUE(LoadMaterialTables("materials\\", map));
    EXPECT_EQ(map.Count(), 3u);
    EXPECT_EQ(map.Find("c")->flags, uint32_t(kTableSnap));
    ValueTableMap none;
    EXPECT_FALSE(LoadMaterialTables("nowhere\\", none));
}

}  // namespace
}  // namespace vk2::rend::test
