// The profile natives over a store in a user folder of the test's own, and
// their answers without the store.
#include "game/natives/profile_natives.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "entity/profile.h"
#include "game/natives/script_natives.h"
#include "script/script_fixture.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder, script state and file server of its own. SetUp leaves the profile store
// down; a test that wants it calls StartStore, and TearDown shuts it down either way.
class ProfileNativesTest : public ScriptTest {
protected:
    void SetUp() override
    {
        // The test's name and the process id keep tests running at the same time out of each
        // other's folders.
        m_root = fs::path(::testing::TempDir()) /
                 ("vk2_profnat_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data" / "scripts");
        fs::copy_file(fs::path(VK2_FIXTURES_DIR) / ".." / ".." / "data" / "scripts" / "vk2profile.lua",
                      m_root / "data" / "scripts" / "vk2profile.lua");
        // The temporary stream closes at the end of this statement, so the list is on disk before
        // FileServer::Init reads it.
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        // Registration outlives a single test, so a second test in the same process must skip it.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        cvars::profile_name.SetString("");
        ScriptTest::SetUp();
        ScriptNatives::Register();
        // The copy is shallow: tables nested in t are shared with the result.
        ASSERT_TRUE(Run("sys = sys or {} function sys.new(t) local c = {} for k, v in pairs(t) do c[k] = v end "
                        "return c end"));
    }
    void TearDown() override
    {
        ai::ProfileShutdown();
        ScriptTest::TearDown();
        FileServer::Shutdown();
        cvars::profile_name.SetString("");
        // With an error code, a failed removal doesn't throw out of TearDown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // Leaves two profiles, the one already there after Init and Alice, with Alice current.
    void StartStore()
    {
        ai::Profile* p = ai::ProfileStartup((m_root / "home").string());
        ASSERT_TRUE(p->Init());
        ASSERT_TRUE(p->Create("Alice"));
    }
    fs::path m_root;
};

TEST_F(ProfileNativesTest, AnswersOverTheStore)
{
    StartStore();
    struct Case {
        const char* expression;
        const char* shown;
    };
    // The rows share one store and run in order. Names may have 16 characters but not 17. Lookup
    // minds case, yet creating 'alice' is refused beside 'Alice', so the count further down is
    // still 2.
    const Case cases[] = {
        {"IsProfileNameValid('abcdefghijklmnop')", "true"},
        {"IsProfileNameValid('abcdefghijklmnopq')", "false"},
        {"IsProfileNameValid('')", "false"},
        {"IsProfileNameValid('!!!')", "true"},
        {"ExistsProfile('Alice')", "true"},
        {"ExistsProfile('alice')", "false"},
        {"ExistsProfile('')", "false"},
        {"CreateProfile('alice')", "false"},
        {"GetProfileName()", "Alice"},
        {"GetProfileName(1)", "player"},
        {"ExistsUserProfile()", "true"},
        {"GetProfileTable() == GetProfileTable(0)", "true"},
        {"type(GetProfileTable(3))", "table"},
        {"type(GetProfileTable().cvar_settings)", "table"},
        {"GetProfilesMaxCount()", "32"},
        {"GetProfilesCount()", "2"},
        {"#GetProfiles()", "2"},
        {"GetProfiles()[2]", "Alice"},
        {"ChooseProfileAsCurrent('nobody')", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(c.expression), c.shown) << c.expression;
    // A player index outside 0..3 fails carrying the argument.
    EXPECT_EQ(ErrorOf("GetProfileTable(4)"), "4");
    EXPECT_EQ(ErrorOf("GetProfileTable(-1)"), "-1");
    EXPECT_EQ(ErrorOf("GetProfileName(9)"), "9");
    // Argument positions in these messages count from zero.
    EXPECT_EQ(ErrorOf("CreateProfile(5)"), "Bad #0 argument type: string expected");
    EXPECT_EQ(ErrorOf("ExistsProfile()"), "Not enough arguments: 1 expected, but got just 0");

    // Choosing and deleting.
    EXPECT_EQ(Show("ChooseProfileAsCurrent(GetProfiles()[1])"), "true");
    // Alice is entry 2, so choosing entry 1 makes the other profile current before Alice is
    // deleted.
    EXPECT_EQ(Show("GetProfileName() ~= 'Alice'"), "true");
    EXPECT_EQ(Show("DeleteProfile('Alice')"), "nil");
    EXPECT_EQ(Show("GetProfilesCount()"), "1");
}

TEST_F(ProfileNativesTest, TheStoreHoldsThirtyTwo)
{
    StartStore();
    // The two profiles from StartStore plus these 30 make 32. The name p33 is new, so its refusal
    // comes from the limit and not from a duplicate.
    EXPECT_EQ(Show("local n = 0 for i = 1, 30 do if CreateProfile('p' .. i) then n = n + 1 end end return n"), "30");
    EXPECT_EQ(Show("CreateProfile('p33')"), "false");
    EXPECT_EQ(Show("GetProfilesCount()"), "32");
}

TEST_F(ProfileNativesTest, WithoutTheStore)
{
    EXPECT_EQ(Show("GetProfilesMaxCount()"), "32");
    EXPECT_EQ(Show("GetProfilesCount()"), "0");
    EXPECT_EQ(Show("GetProfiles()"), "nil");
    EXPECT_EQ(Show("GetProfileTable(9)"), "nil");  // no checks without the store
    // With the store running, this same call is an argument error.
    EXPECT_EQ(Show("CreateProfile(5)"), "nil");
    EXPECT_EQ(Show("ExistsProfile('x')"), "nil");
    EXPECT_EQ(ErrorOf("ExistsProfile(5)"), "Bad #0 argument type: string expected");  // checked first
}

}  // namespace
}  // namespace vk2::test
