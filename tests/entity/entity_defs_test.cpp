// Entity definitions read from the script table `Def`.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/files/file_server.h"
#include "core/text/string_util.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Adds a working file server to the entity fixture, so that definitions can be run from script
// files. Tear-down goes in reverse order: entities first, then the file server, then the
// directory.
class EntityDefsTest : public EntityTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The process id and the test name keep tests that run at the same time out of each
        // other's directories.
        m_temp = fs::path(::testing::TempDir()) /
                 ("vk2_entity_defs_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_temp);
        const fs::path list = m_temp / "datasources.txt";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Init reads it.
        std::ofstream(list) << VK2_FIXTURES_DIR "/entity\n";
        ASSERT_TRUE(FileServer::Init(list.c_str()));
        EntityTest::SetUp();
    }
    void TearDown() override {
        EntityTest::TearDown();
        FileServer::Shutdown();
        std::error_code ec;
        // The overload with an error code does not throw, so a directory that cannot be deleted
        // does not fail the test.
        std::filesystem::remove_all(m_temp, ec);
    }
    std::filesystem::path m_temp;
};

TEST_F(EntityDefsTest, LoadsTheDefinitionScript) {
    ASSERT_TRUE(g_scriptServer.ExecFile("GameData/def/main.lua")) << g_scriptServer.GetLastError();
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EntityDefs& defs = *GetEntityDefs();
    // False does not mean that nothing was loaded: refused definitions are left out and the others
    // stay usable, as the lookups below show.
    EXPECT_FALSE(defs.Load());  // some were refused

    const EntityDef* plain = defs.Find("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->classInfo, &BaseEntity::s_classInfo);
    EXPECT_TRUE(plain->shadowCaster);
    EXPECT_FALSE(plain->damageable);
    EXPECT_EQ(plain->health, 0.0f);
    EXPECT_TRUE(plain->table.IsValid());

    const EntityDef* crate = defs.Find("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->classInfo, &Crate::s_classInfo);
    EXPECT_EQ(std::string(crate->model.CStr()), "models/crate.mdl");
    EXPECT_EQ(std::string(crate->skin.CStr()), "wood");
    EXPECT_EQ(crate->health, 30.0f);
    EXPECT_EQ(crate->maxViewDist, 120.0f);
    EXPECT_FALSE(crate->shadowCaster);
    EXPECT_TRUE(crate->damageable);
    EXPECT_EQ(defs.Find("numeric")->health, 12.0f);
    EXPECT_FALSE(defs.Find("stringflag")->damageable);

    struct Physics {
        const char* name;
        int solid;
        uint32_t flags;
    };
    // An error need not cost the definition its place. badsolid is reported for solid type 7 but
    // kept with type 0, and frozen is reported as kinematic but kept with its flags at 9.
    const Physics physics[] = {
        {"badsolid", 0, 0}, {"box", 2, 0x20}, {"frozen", 0, 9}, {"notphysics", 0, 0}, {"plain", 0, 0}};
    for (const Physics& p : physics) {
        const EntityDef* def = defs.Find(p.name);
        ASSERT_NE(def, nullptr) << p.name;
        EXPECT_EQ(def->solidType, p.solid) << p.name;
        EXPECT_EQ(def->physicsFlags, p.flags) << p.name;
    }
    // The physics table stays reachable for the physics parameters.
    ScriptDict box;
    EXPECT_TRUE(defs.Find("box")->table.GetDict(box, "physics"));

    // 7 and "7" both stay, side by side; Find gives the first.
    const EntityDef* seven = defs.Find("7");
    ASSERT_NE(seven, nullptr);
    const EntityDef* next = defs.At(seven->index + 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::string(next->name.CStr()), "7");
    // Different models prove that these are two definitions and not one listed twice.
    EXPECT_NE(std::string(seven->model.CStr()), std::string(next->model.CStr()));
    // The limit is inclusive: this name has 50 characters and is accepted, while the next has 51
    // and is refused.
    EXPECT_NE(defs.Find("n2345678901234567890123456789012345678901234567890"), nullptr);
    EXPECT_EQ(defs.Find("n23456789012345678901234567890123456789012345678901"), nullptr);
    EXPECT_EQ(defs.Find("noclass"), nullptr);
    EXPECT_EQ(defs.Find("notentity"), nullptr);
    EXPECT_EQ(defs.Find("notatable"), nullptr);
    EXPECT_EQ(defs.Find("zzz"), nullptr);
    // LowerBound gives a position even when nothing matches, and for a name after all others that
    // position is Count(), which is not a valid index.
    EXPECT_EQ(defs.LowerBound("zzz"), defs.Count());
    EXPECT_EQ(defs.Count(), 11);
    for (int i = 0; i < defs.Count(); ++i) {
        EXPECT_EQ(defs.At(i)->index, i);
        if (i) {
            // Less or equal, not strictly less, because the two definitions named 7 sit side by
            // side in the sorted list.
            EXPECT_LE(StrCompare(defs.At(i - 1)->name.CStr(), defs.At(i)->name.CStr()), 0);
        }
    }
    EXPECT_EQ(defs.At(defs.Count()), nullptr);
    EXPECT_EQ(defs.At(-1), nullptr);

    const char* expected[] = {
        "Duplicate entity def name found: 7",
        "Name of entityDef 'n23456789012345678901234567890123456789012345678901' is too long! (Max 50 chars!)",
        "Invalid solid type 'Def.badsolid.physics.solid_type=7'",
        "Static object 'Def.frozen' marked as kinematic!",
        "Class 'Nonexistent' for entityDef 'noclass' does not exist!",
        "Object of class 'RelationshipTable' for entityDef 'notentity' is not Entity",
    };
    for (const char* line : expected) EXPECT_TRUE(log.Has(LogLevel::ERROR, line)) << line << "\n" << log.All();
    // Together with the loop above this pins the log exactly: each expected line is present and
    // there is no seventh.
    EXPECT_EQ(log.Errors().size(), 6u) << log.All();
}

// A failed load must not spoil the object: once the script has made the table, the same object
// loads it.
TEST_F(EntityDefsTest, WithoutTheTableLoadFails) {
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_FALSE(GetEntityDefs()->Load());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"EntityDefs::Load: Failed to find entity defs table"});
    ASSERT_TRUE(Run("Def = { a = {}, b = { class = 'Crate' } }"));
    EXPECT_TRUE(GetEntityDefs()->Load());
    EXPECT_EQ(GetEntityDefs()->Count(), 2);
    GetEntityDefs()->Clear();
    EXPECT_EQ(GetEntityDefs()->Count(), 0);
    EXPECT_EQ(GetEntityDefs()->Find("a"), nullptr);
    // Clear empties the loaded definitions but leaves the script's table alone, so they can be
    // read again without running the script.
    EXPECT_TRUE(GetEntityDefs()->Load());  // reloading after a clear
    EXPECT_NE(GetEntityDefs()->Find("b"), nullptr);
}

int g_loadingSteps = 0;
// Adds up the step values, so the total is a sum of steps and not a number of calls.
void CountLoadingStep(int step) { g_loadingSteps += step; }

TEST_F(EntityDefsTest, EachDefinitionCallsTheLoadingHook) {
    g_loadingSteps = 0;
    SetLoadingHook(CountLoadingStep);
    ASSERT_TRUE(Run("Def = { a = {}, b = {}, c = { class = 'Nothing' } }"));
    GetEntityDefs()->Load();
    // Unset before the test ends, so that loads in later tests do not reach this counter.
    SetLoadingHook(nullptr);
    // The definition with the unknown class is in the table as well, and the steps for the whole
    // load add up to 4.
    EXPECT_EQ(g_loadingSteps, 4);
}

}  // namespace
}  // namespace vk2::ai::test
