// Which paths the game's commands may reach: the mounted data folders and
// the user folder; and "exec" holding to them.
#include "core/files/game_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/console/console_commands.h"
#include "core/files/file_server.h"
#include "core/files/files_test_support.h"
#include "core/kernel/startup_services.h"
#include "platform/fs/file_system.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

TEST(PathLiesInFolder, ComparesWholeComponentsWithoutDotsOrLinks)
{
    // The test creates none of these paths, so the expected answers rest on their spelling alone.
    // A ".." or "." component is refused wherever it leads.
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/home/u/game/a.cfg", "/home/u/game", true},
        {"/home/u/game/sub/a.cfg", "/home/u/game/", true},
        {"//home\\u//game\\a.cfg", "/home/u/game", true},  // either separator, runs as one
        {"/home/u/game", "/home/u/game", false},            // the folder itself
        {"/home/u/game/", "/home/u/game", false},
        {"/home/u/gamex/a.cfg", "/home/u/game", false},     // a sibling sharing the prefix
        {"/home/u/Game/a.cfg", "/home/u/game", false},      // the disk tells case apart
        {"/home/u/game/../x/a.cfg", "/home/u/game", false},
        {"/home/u/game/./a.cfg", "/home/u/game", false},
        {"/home/u/game/..", "/home/u/game", false},
        {"game/a.cfg", "/home/u/game", false},  // relative
        {" /home/u/game/a.cfg", "/home/u/game", false},
        {"/home/u/game/a\n.cfg", "/home/u/game", false},
        {"/home/u/game/a.cfg", "", false},
        {nullptr, "/home/u/game", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathLiesInFolder(c.path, c.folder), c.inside) << (c.path ? c.path : "(null)") << " in " << c.folder;
}

// A mounted data folder, a user folder under a scratch XDG_DATA_HOME and a
// folder outside both.
class GameFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown returns here, so a change of working directory during a test does not carry
        // over to later ones.
        plat::GetCurrentDirectory(m_savedCwd, sizeof m_savedCwd);
        const char* old = std::getenv("XDG_DATA_HOME");
        // The flag tells an unset variable from one set to an empty string. The value itself is
        // copied, because setenv may invalidate the pointer getenv returned.
        m_hadDataHome = old != nullptr;
        if (old) m_oldDataHome = old;
        setenv("XDG_DATA_HOME", dir.Path("home").c_str(), 1);
        // Has to follow the setenv above, so that the user folder is worked out under the scratch
        // directory and not in the real home.
        InitSystemFolders();
        m_user = GetSystemFolders().userFolder.CStr();
        // The tests append "/mine.cfg" and the like, so a trailing slash is dropped here to avoid
        // a double one.
        if (!m_user.empty() && m_user.back() == '/') m_user.pop_back();
        dir.Write("data/game.cfg", "alias fromData \"echo data\"\n");
        plat::MakeDirectories(m_user.c_str());
        std::ofstream(m_user + "/mine.cfg") << "alias fromUser \"echo user\"\n";
        dir.Write("outside/evil.cfg", "alias fromOutside \"echo pwned\"\n");
        // Lists only the data folder, in quotes. "outside" exists on disk beside it but is not
        // mounted.
        dir.Write("datasources.txt", "\"" + dir.Path("data") + "\"\n");
        ASSERT_TRUE(FileServer::Init(dir.Path("datasources.txt").c_str()));
        // Registered commands can outlast one test, so they are added only while "exec" is not yet
        // known.
        if (!FindCommand("exec")) RegisterBuiltinCommands();
        ClearCommandBuffer();
    }
    void TearDown() override
    {
        // Aliases outlive the fixture. One left behind would upset the FindAlias checks of a later
        // test, so all three are removed whichever ones were defined.
        for (const char* alias : {"fromData", "fromUser", "fromOutside"}) RemoveAlias(alias);
        FileServer::Shutdown();
        plat::ChangeDirectory(m_savedCwd);
        if (m_hadDataHome)
            setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Runs again once the variable is restored, so later tests do not keep a user folder
        // inside the deleted scratch directory.
        InitSystemFolders();
    }

    files_test::TempDir dir;
    std::string m_user;
    bool m_hadDataHome = false;
    std::string m_oldDataHome;
    char m_savedCwd[4096] = {};
};

// Being allowed does not depend on the file being there: "levels/work/chess" and the Saves path
// are never created. What counts is whether the path can leave its root.
// "levels/../../outside/evil" goes one folder down and two up, so it ends above the data folder
// and is refused.
TEST_F(GameFoldersTest, OnlyDataNamesAndPathsInTheDataOrUserFolderPass)
{
    struct Case {
        std::string path;
        bool allowed;
    };
    const Case cases[] = {
        {"game.cfg", true},
        {"levels/work/chess", true},
        {dir.Path("data/game.cfg"), true},
        {m_user + "/mine.cfg", true},
        {m_user + "/Saves/x/level", true},
        {dir.Path("outside/evil.cfg"), false},
        {dir.Path("data/../outside/evil.cfg"), false},
        {m_user + "/../../outside/evil.cfg", false},
        {"../outside/evil.cfg", false},
        {"levels/../../outside/evil", false},
        {"/etc/passwd", false},
        {"C:/evil.cfg", false},
        {"\\\\server\\share\\evil.cfg", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathInGameFolders(c.path.c_str()), c.allowed) << c.path;
}

// The outside file really exists and would define fromOutside, so a missing alias alone could also
// mean a mistyped path. The check for the "refused" message rules that out.
TEST_F(GameFoldersTest, ExecRunsOnlyConfigurationsOfTheGamesFolders)
{
    test::LogCapture log;
    for (const std::string& name :
         {dir.Path("outside/evil.cfg"), dir.Path("outside/evil"), dir.Path("data/../outside/evil.cfg"),
          std::string("../outside/evil"), m_user + "/../../../outside/evil.cfg"}) {
        // Without this, the message logged for an earlier name would stay in the capture during
        // the next round.
        log.Clear();
        ExecuteCommandLine(("exec \"" + name + "\"").c_str());
        // The buffer is run before the checks, so that commands still queued by then would have
        // taken effect.
        ExecuteCommandBuffer();
        EXPECT_EQ(FindAlias("fromOutside"), nullptr) << name;
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "exec '" + name + "': refused")) << name << "\n" << log.All();
    }
    // The data's names, a data path and the user folder's files still run.
    ExecuteCommandLine("exec game");
    ExecuteCommandLine(("exec \"" + m_user + "/mine.cfg\"").c_str());
    ExecuteCommandBuffer();
    EXPECT_NE(FindAlias("fromData"), nullptr);
    EXPECT_NE(FindAlias("fromUser"), nullptr);
    // Removed so that the last check can only pass if the full data path ran, and not because of
    // the earlier "exec game".
    RemoveAlias("fromData");
    ExecuteCommandLine(("exec \"" + dir.Path("data/game.cfg") + "\"").c_str());
    ExecuteCommandBuffer();
    EXPECT_NE(FindAlias("fromData"), nullptr);
}

}  // namespace
}  // namespace vk2
