/*
 * Exercises file moves and removals on a real scratch folder, checking the results together with
 * the error codes that failures leave. The fixture makes an empty folder before a test and deletes
 * it afterwards; its write and read helpers let a test follow a file by its one-letter content.
 * Error codes are read right after the call that failed, before other file work can replace them.
 */
#include "platform/fs/file_ops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace vk2::plat;
namespace fs = std::filesystem;

class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test name and process id keep tests that run at the same time in separate folders.
        root = fs::temp_directory_path() /
               ("vk2_file_ops_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload reports trouble without throwing, so cleanup can't end the test
        // with an exception.
        fs::remove_all(root, ec);
    }
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::string Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root;
};

TEST_F(FileOpsTest, MoveReplacesAFileInOneStepAndRefusesAFolder)
{
    Write(root / "a", "A");
    Write(root / "b", "B");
    EXPECT_EQ(MoveReplacing((root / "a").c_str(), (root / "b").c_str()), MoveResult::kMoved);
    EXPECT_EQ(Read(root / "b"), "A");
    EXPECT_FALSE(fs::exists(root / "a"));

    // Cleared first, so the ENOENT below must come from this move: "a" went away in the move
    // above. The target "b" must survive a move whose source is missing.
    errno = 0;
    EXPECT_EQ(MoveReplacing((root / "a").c_str(), (root / "b").c_str()), MoveResult::kFailed);
    EXPECT_EQ(LastErrorCode(), ENOENT);
    EXPECT_EQ(Read(root / "b"), "A");

    fs::create_directories(root / "dir");
    EXPECT_EQ(MoveReplacing((root / "b").c_str(), (root / "dir").c_str()), MoveResult::kTargetNotReplaceable);
    EXPECT_EQ(LastErrorCode(), EISDIR);
    EXPECT_EQ(Read(root / "b"), "A");
    // Backslashes separate too.
    std::string target = (root / "c").string();
    // A path such as /tmp/x/c becomes \tmp\x\c, which Linux itself would take as one file name in
    // the current directory.
    for (char& c : target)
        if (c == '/') c = '\\';
    EXPECT_EQ(MoveReplacing((root / "b").c_str(), target.c_str()), MoveResult::kMoved);
    EXPECT_EQ(Read(root / "c"), "A");
}

TEST_F(FileOpsTest, RemovalsAndTheirErrorCodes)
{
    fs::create_directories(root / "full" / "sub");
    EXPECT_FALSE(RemoveFolder((root / "full").c_str()));
    EXPECT_EQ(LastErrorCode(), ENOTEMPTY);
    EXPECT_FALSE(RemoveFile((root / "full").c_str()));  // a folder is not a file
    EXPECT_TRUE(fs::exists(root / "full"));
    EXPECT_TRUE(RemoveFolder((root / "full" / "sub").c_str()));
    EXPECT_FALSE(RemoveFile((root / "none").c_str()));
    EXPECT_EQ(LastErrorCode(), ENOENT);
    EXPECT_FALSE(RemoveFile(""));

    char text[256];
    EXPECT_STREQ(ErrorCodeText(ENOENT, text, sizeof text), "No such file or directory");
    char tiny[5];
    // Five bytes hold four characters and the terminator, so the text is cut and still ends
    // properly.
    EXPECT_STREQ(ErrorCodeText(ENOENT, tiny, sizeof tiny), "No s");
}

}  // namespace
