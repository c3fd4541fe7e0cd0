// The script classes EntityContainer and RelationshipTable.
#include "core/registry/global_objects.h"
#include "entity/relationship_table.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Exercises the EntityContainer and RelationshipTable objects from C++ and through script
// snippets, and checks that both sides see the same state. Scripts reach either object by asking
// SystemGetGlobalObject for its registered name, then call methods on what they get. Refused calls
// are judged by both their answer and the error they log.
class ScriptClassesTest : public EntityTest {};

TEST_F(ScriptClassesTest, ContainerMethods) {
    ASSERT_TRUE(LoadDefs("Def = { crate = { class = 'Crate' } }"));
    Crate* box = Spawn("crate", "box7");
    ASSERT_TRUE(Run("C = SystemGetGlobalObject('EntityContainer')"));
    EXPECT_EQ(Show("C:GetNumEntities()"), "1");
    EXPECT_EQ(Show("C:FindEntity(0) == C:FindEntityByName('box7')"), "true");
    EXPECT_EQ(Show("C:FindEntity(5)"), "nil");
    // Names are matched with case, so 'Box7' does not find box7.
    EXPECT_EQ(Show("C:FindEntityByName('Box7')"), "nil");
    EXPECT_EQ(Show("C:GenerateUniqueName('box')"), "box8");
    // No definition is called ghost, so nothing is spawned; only 'made' raises the count from 1 to
    // 2.
    EXPECT_EQ(Show("C:SpawnEntity('ghost', 'g')"), "nil");
    EXPECT_EQ(Show("C:SpawnEntity('crate', 'made') == C:FindEntityByName('made')"), "true");
    EXPECT_EQ(Show("C:GetNumEntities()"), "2");
    LogCapture log(static_cast<uint32_t>(LogLevel::CONSOLE));
    ASSERT_TRUE(Run("C:Dump()"));
    EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "Type: 'Crate', id: 0, def = 'crate', name = 'box7'"));
    EXPECT_EQ(box->GetHandle(), 0);
}

TEST_F(ScriptClassesTest, DestroyingTheContainerForgetsIt) {
    // Two separate script references are set up, a field of ai and a global, because destroying
    // the container must clear both.
    ASSERT_TRUE(Run("ai = { Container = SystemGetGlobalObject('EntityContainer') } Entities = ai.Container"));
    EXPECT_EQ(Show("ai.Container ~= nil and Entities ~= nil"), "true");
    DestroyEntityContainer();
    EXPECT_EQ(GetEntityContainer(), nullptr);
    EXPECT_EQ(GetGlobalObject("EntityContainer"), nullptr);
    EXPECT_EQ(Show("ai.Container == nil and Entities == nil"), "true");
    EXPECT_EQ(Show("SystemGetGlobalObject('EntityContainer')"), "nil");
}

class RelationshipTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        ASSERT_TRUE(RegisterGlobalObject("RelationshipTable", m_table));
    }
    // The table leaves the registry before it is destroyed, so the name never leads to a freed
    // object, and the base teardown comes last.
    void TearDown() override {
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        EntityTest::TearDown();
    }
    RelationshipTable* m_table = nullptr;
};

TEST_F(RelationshipTest, TableValuesAndRefusals) {
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // Untouched pairs answer 0 for a group with itself and 1 for two different groups.
    EXPECT_EQ(m_table->Get(3, 3), 0);
    EXPECT_EQ(m_table->Get(3, 4), 1);
    EXPECT_TRUE(m_table->Set(1, 2, 2));
    EXPECT_EQ(m_table->Get(1, 2), 2);
    // Relationships have a direction: setting 1 towards 2 leaves 2 towards 1 at its default.
    EXPECT_EQ(m_table->Get(2, 1), 1);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_FALSE(m_table->Set(0, 0, 3));
    // As an unsigned group, -1 becomes a huge number outside the table, yet the message prints it
    // as -1.
    EXPECT_FALSE(m_table->Set(static_cast<uint32_t>(-1), 0, 1));
    EXPECT_EQ(m_table->Get(0, 0), 0);
    EXPECT_EQ(m_table->Get(32, 0), -1);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Cannot set relationship 3 between groups 0, 0!",
                                                      "Cannot set relationship 1 between groups -1, 0!",
                                                      "Cannot get relationship between groups 32, 0!"}));
}

TEST_F(RelationshipTest, EntitiesAndScripts) {
    BaseEntity a, b;
    // A null entity on either side gives 1, the same answer as for two different groups.
    EXPECT_EQ(GetEntityRelationship(&a, nullptr), 1);
    EXPECT_EQ(GetEntityRelationship(nullptr, &b), 1);
    EXPECT_EQ(GetEntityRelationship(&a, &b), 0);  // both in group 0
    m_table->Set(0, 0, 2);
    EXPECT_EQ(GetEntityRelationship(&a, &b), 2);

    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    ASSERT_TRUE(Run("R = SystemGetGlobalObject('RelationshipTable')"));
    EXPECT_EQ(Show("R:SetRelationship(4, 5, 2)"), "true");
    EXPECT_EQ(Show("R:GetRelationship(4, 5)"), "2");
    EXPECT_EQ(Show("R:GetRelationship(5, 4)"), "1");
    EXPECT_EQ(Show("R:SetRelationship(4, 5, 3)"), "false");
    EXPECT_EQ(Show("R:SetRelationship(-1, 0, 1)"), "false");
    EXPECT_EQ(Show("R:GetRelationship(32, 0)"), "-1");
    // Two refused sets and one refused get make three errors; the calls that succeed log nothing.
    EXPECT_EQ(log.Errors().size(), 3u);
    EXPECT_EQ(log.Errors().back(), "Cannot get relationship between groups 32, 0!");
    // Reset brings the defaults back: 4 towards 5 falls from 2 to 1, and group 0 with itself from
    // 2 to 0.
    m_table->Reset();
    EXPECT_EQ(m_table->Get(4, 5), 1);
    EXPECT_EQ(m_table->Get(0, 0), 0);
}

}  // namespace
}  // namespace vk2::ai::test
