// The game natives called with argument lists a script may pass by mistake:
// none of them may crash, read outside its arguments or leave the stack off.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files/file_server.h"
#include "core/kernel/startup_services.h"
#include "game/natives/script_natives.h"
#include "platform/os/process_spawn.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// Gives the natives a scratch data source, working directory and user folder, so that whatever
// they write stays below m_root.
class NativesHardeningTest : public ScriptTest {
protected:
    void SetUp() override
    {
        // The test name and process id keep runs at the same time out of each other's folders.
        m_root = fs::path(::testing::TempDir()) /
                 ("vk2_nhard_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data");
        fs::create_directories(m_root / "cwd");
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        m_oldCwd = fs::current_path();
        // Relative paths such as 'x' in the argument lists now resolve inside the scratch folder.
        fs::current_path(m_root / "cwd");
        // Set before InitSystemFolders, which has to see the new value.
        setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
        InitSystemFolders();
        // The command "true" does nothing and succeeds, so a native that opens something starts no
        // real program.
        plat::SetDesktopOpener("true");
        ScriptTest::SetUp();
        ScriptNatives::Register();
    }
    void TearDown() override
    {
        ScriptTest::TearDown();
        FileServer::Shutdown();
        fs::current_path(m_oldCwd);
        unsetenv("XDG_DATA_HOME");
        // Repeated after the variable is unset, so the system folders no longer point into the
        // tree about to be deleted.
        InitSystemFolders();
        plat::SetDesktopOpener(nullptr);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    fs::path m_root;
    fs::path m_oldCwd;
};

TEST_F(NativesHardeningTest, EveryNativeTakesOddArgumentListsWithoutHarm)
{
    LogCapture log;
    const char* const lists[] = {
        "", "nil", "nil, nil", "1", "-1", "1e300", "-1e300", "0/0", "1/0", "''", "'x'", "true", "false",
        "{}", "1, 2", "'', ''", "'x', 'y'", "nil, 'x'", "'x', nil", "1, 'x'", "'x', 1", "1, 2, 3",
        "0/0, 0/0, 0/0", "1, 2, 3, 4, 5, 6, 7", "{}, {}, {}", "string.rep('a', 5000)",
        "string.rep('a', 5000), string.rep('b', 5000)", "'..'", "'/'", "'\\\\'", "'a\\0b'", "Vec3(1,2,3)",
        "Vec3(0/0, 0, 1), 1", "function() end", "coroutine.create(function() end)",
    };
    for (int i = 0; i < ScriptNatives::TableSize(); ++i) {
        const GameNativeEntry& e = ScriptNatives::Table()[i];
        // An entry without a function has nothing to call.
        if (!e.function) continue;
        for (const char* args : lists) {
            SCOPED_TRACE(std::string(e.name) + "(" + args + ")");
            const int top = lua_gettop(L());
            // An empty list must add no comma: "pcall(Name)" against "pcall(Name, 1, 2)". A Lua
            // error raised by the native is caught by pcall, so Run fails only when the chunk
            // itself does.
            const std::string text = std::string("pcall(") + e.name + (args[0] ? ", " : "") + args + ")";
            EXPECT_TRUE(Run(text)) << g_scriptServer.GetLastError();
            // Compared after each call, so an unbalanced stack is traced to one native and one
            // argument list.
            EXPECT_EQ(lua_gettop(L()), top);
        }
    }
}

}  // namespace
}  // namespace vk2::test
