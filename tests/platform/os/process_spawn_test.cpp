/*
 * Starts a small shell script through SpawnDetached and OpenWithDesktop and checks which arguments
 * it received. The fixture writes the script into a temporary directory; the script records its
 * arguments in a file beside itself, and Recorded waits for that file and returns its text.
 * Comparing that text with what was passed shows whether quoting, splitting or shell expansion
 * changed anything on the way. The last test covers programs that cannot be started.
 */
#include "platform/os/process_spawn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/fs/file_ops.h"

namespace {

using namespace vk2::plat;
namespace fs = std::filesystem;

class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() /
               ("vk2_spawn_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // Writes each argument on a line of its own, then renames the file
        // into place so that a reader never sees half of it.
        recorder = root / "record.sh";
        std::ofstream(recorder) << "#!/bin/sh\nout=\"$0.out\"\n: > \"$out.part\"\n"
                                   "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.part\"; done\n"
                                   "mv \"$out.part\" \"$out\"\n";
        // The script is run directly through its #! line, so it needs the execute bit.
        fs::permissions(recorder, fs::perms::owner_all);
    }
    void TearDown() override
    {
        SetDesktopOpener(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // What the recorder wrote, once it has.
    std::string Recorded()
    {
        const fs::path out = recorder.string() + ".out";
        // Polls for at most 500 * 20 ms = 10 s; after that the open fails and the empty text makes
        // the comparison fail.
        for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root, recorder;
};

TEST_F(SpawnTest, ArgumentsReachTheProgramAsTheyAre)
{
    const std::string marker = (root / "pwned").string();
    const std::string semicolon = "; touch " + marker;
    // The empty string must arrive as an argument of its own, and the last two would run commands
    // if a shell parsed them.
    const char* args[] = {"two words", "", semicolon.c_str(), "$(touch x)"};
    ASSERT_TRUE(SpawnDetached(recorder.c_str(), args, 4));
    EXPECT_EQ(Recorded(), "[two words]\n[]\n[" + semicolon + "]\n[$(touch x)]\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SpawnTest, TheDesktopOpenerGetsOneArgument)
{
    SetDesktopOpener(recorder.c_str());
    ASSERT_TRUE(OpenWithDesktop("file:///tmp/a b & c"));
    EXPECT_EQ(Recorded(), "[file:///tmp/a b & c]\n");
}

TEST_F(SpawnTest, AMissingProgramIsAFailure)
{
    const char* args[] = {"x"};
    EXPECT_FALSE(SpawnDetached((root / "no_such_program").c_str(), args, 1));
    EXPECT_EQ(LastErrorCode(), ENOENT);
    EXPECT_FALSE(SpawnDetached("vk2-no-such-program-on-the-path", args, 1));
    EXPECT_FALSE(SpawnDetached("", args, 1));
}

}  // namespace
