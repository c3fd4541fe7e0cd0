// The profile commands over the game's real profile store in a user folder
// of the test's own: creating, loading and deleting by name, their usage
// lines and completions, and the slot a dump level selects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/startup_services.h"
#include "entity/profile.h"
#include "game/game_commands.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;

class Completions : public CompletionList {
public:
    std::vector<std::string> lines;

protected:
    void AddLine(const char* line) override { lines.push_back(line); }
};

void RunCommand(const char* line)
{
    CommandArgs args;
    args.TokenizeLine(line);
    const game_commands::Entry* e = game_commands::FindPlayerCommand(args[0]);
    ASSERT_NE(e, nullptr) << line;
    e->handler(args);
}

std::vector<std::string> Complete(const char* line)
{
    CommandArgs args;
    args.TokenizeLine(line);
    const game_commands::Entry* e = game_commands::FindPlayerCommand(args[0]);
    Completions list;
    if (e && e->complete)
        e->complete(args, list);
    return list.lines;
}

class ProfileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("vk2_profile_commands_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data" / "scripts");
        fs::copy_file(fs::path(VK2_FIXTURES_DIR) / ".." / ".." / "data" / "scripts" / "vk2profile.lua",
                      m_root / "data" / "scripts" / "vk2profile.lua");
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        m_cwd = fs::current_path();
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        // The dumps go to the working folder (the file server starts in the
        // program's own).
        fs::current_path(m_root);
        ASSERT_TRUE(g_scriptServer.Init());
        ASSERT_TRUE(g_scriptServer.ExecString(
            "sys = sys or {} function sys.new(t) if type(t) ~= 'table' then return t end "
            "local c = {} for k, v in pairs(t) do c[k] = sys.new(v) end return c end",
            "test"));
        if (!AreStaticCVarsRegistered())
            RegisterStaticCVars();
        cvars::profile_name.SetString("");
        ai::Profile* store = ai::ProfileStartup((m_root / "home").string());
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->Init());
    }
    void TearDown() override
    {
        ai::ProfileShutdown();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        cvars::profile_name.SetString("");
        fs::current_path(m_cwd);
        fs::remove_all(m_root);
    }
    // Names of the listed profiles.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        const ai::Profile& p = *ai::GetProfile();
        for (int i = 0; i < p.Count(); ++i)
            names.push_back(p.Entry(i).name);
        return names;
    }
    // Dump files ("<name>.prfl", as the file server spells names: lower
    // case) written anywhere under the test's folder but the store's own.
    std::vector<std::string> Dumps() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(m_root))
            if (e.is_regular_file() && e.path().extension() == ".prfl" &&
                e.path().parent_path().filename() != "profiles")
                found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    void ClearDumps() const
    {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(m_root))
            if (e.is_regular_file() && e.path().extension() == ".prfl" &&
                e.path().parent_path().filename() != "profiles")
                files.push_back(e.path());
        for (const fs::path& f : files)
            fs::remove(f);
    }

    fs::path m_root, m_cwd;
    test::LogCapture m_log;
};

TEST_F(ProfileCommandsTest, ProfilesAreCreatedLoadedAndDeletedByName)
{
    const size_t start = Names().size();
    // The first start made the account's profile, which may itself be
    // "player" (an account without a name).
    const bool accountIsPlayer = ai::GetProfile()->Slot(0).name == "player";
    RunCommand("profile_create Bob");
    RunCommand("profile_create");
    std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), start + (accountIsPlayer ? 1 : 2));
    EXPECT_NE(std::find(names.begin(), names.end(), "Bob"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "player"), names.end());
    // A name taken already makes nothing and keeps the current profile.
    EXPECT_EQ(ai::GetProfile()->Slot(0).name, accountIsPlayer ? "Bob" : "player");

    std::vector<std::string> want;
    for (const std::string& n : names)
        want.push_back("profile_load " + n);
    EXPECT_EQ(Complete("profile_load"), want);
    EXPECT_EQ(Complete("profile_delete").size(), names.size());

    RunCommand("profile_load Bob");
    EXPECT_EQ(ai::GetProfile()->Slot(0).name, "Bob");
    EXPECT_STREQ(cvars::profile_name.GetString(), "Bob");

    // One name exactly, or the usage line and nothing changes.
    RunCommand("profile_load");
    RunCommand("profile_load Bob player");
    RunCommand("profile_delete");
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "usage: /profile_load <profile_name>"), 2);
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "usage: /profile_delete <profile_name>"), 1);
    EXPECT_EQ(Names(), names);

    RunCommand("profile_delete player");
    const size_t before = names.size();
    names = Names();
    EXPECT_EQ(names.size(), before - 1);
    EXPECT_EQ(std::find(names.begin(), names.end(), "player"), names.end());
    EXPECT_EQ(ai::GetProfile()->Slot(0).name, "Bob");
}

// The level chooses the slot dumped: 0 when absent or below 1, 3 above 2.
TEST_F(ProfileCommandsTest, TheDumpLevelSelectsTheSlot)
{
    RunCommand("profile_create Bob");
    ASSERT_EQ(ai::GetProfile()->Slot(0).name, "Bob");
    ai::GetProfile()->Slot(3).name = "Fourth";
    ai::GetProfile()->Slot(2).name = "Third";
    struct Case {
        const char* line;
        const char* file;
    };
    const Case cases[] = {
        {"profile_dump", "bob.prfl"},   {"profile_dump -4", "bob.prfl"},   {"profile_dump x", "bob.prfl"},
        {"profile_dump 2", "third.prfl"}, {"profile_dump 7", "fourth.prfl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ClearDumps();
        RunCommand(c.line);
        EXPECT_EQ(Dumps(), std::vector<std::string>{c.file});
    }
}

// Without the store the commands do nothing.
TEST_F(ProfileCommandsTest, WithoutTheStoreNothingHappens)
{
    ai::ProfileShutdown();
    for (const char* line : {"profile_dump 1", "profile_create Bob", "profile_load Bob", "profile_delete Bob"})
        RunCommand(line);
    EXPECT_TRUE(Complete("profile_load").empty());
    EXPECT_TRUE(Dumps().empty());
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, ""), 0);
}

}  // namespace
}  // namespace vk2
