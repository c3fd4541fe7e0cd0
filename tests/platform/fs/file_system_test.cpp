/*
 * Checks path resolution, directory work and descriptor-based file access against a real temporary
 * folder. Tests on the fixture create entries under root, reach them through other spellings with
 * backslashes or changed letter case, and compare the outcome with what is on disk. The wildcard
 * and file time checks touch no files and use no fixture. The current directory belongs to the
 * whole process, so the test that changes it puts it back at its end.
 */
#include "platform/fs/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/file_io.h"
#include "platform/fs/raw_directory.h"
#include "platform/os/executable_path.h"

namespace {

using namespace vk2::plat;

class DiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vk2_fs_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }

    std::string Path(const std::string& relative) const { return root + "/" + relative; }
    void Write(const std::string& relative, const std::string& text) const
    {
        std::ofstream(Path(relative), std::ios::binary) << text;
    }

    std::string root;
};

TEST_F(DiskTest, DiskPathsTakeTheSpellingOfExistingEntries)
{
    ASSERT_TRUE(MakeDirectories(Path("Data/Textures").c_str()));
    Write("Data/Textures/Stone.DDS", "x");
    char out[4096];
    // Backslashes, other letter case, and a tail that does not exist yet.
    ASSERT_TRUE(ToDiskPath((root + "\\data\\textures\\stone.dds").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), Path("Data/Textures/Stone.DDS"));
    // The existing part is corrected from DATA to Data, while new/file.txt matches nothing on disk
    // and keeps the caller's spelling.
    ASSERT_TRUE(ToDiskPath((root + "/DATA/new/file.txt").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), Path("Data/new/file.txt"));
    EXPECT_EQ(GetPathKind((root + "\\DATA\\TEXTURES").c_str()), PathKind::kDirectory);
    EXPECT_EQ(GetPathKind((root + "/data/textures/STONE.dds").c_str()), PathKind::kFile);
    EXPECT_EQ(GetPathKind(Path("nothing").c_str()), PathKind::kNone);
    // Eight bytes can't hold even the /tmp/vk2_fs_ prefix; the call must fail and not hand back a
    // shortened path.
    char tiny[8];
    EXPECT_FALSE(ToDiskPath(Path("Data").c_str(), tiny, sizeof tiny));
}

TEST_F(DiskTest, DirectoriesAreCreatedListedAndRemoved)
{
    // Starts with the opposite of the expected answer, so the check below fails if the call leaves
    // it unwritten.
    bool existed = true;
    EXPECT_TRUE(MakeDirectory(Path("one").c_str(), &existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(MakeDirectory(Path("one").c_str(), &existed));
    EXPECT_TRUE(existed);
    EXPECT_TRUE(MakeDirectories(Path("a/b/c").c_str()));
    EXPECT_TRUE(MakeDirectories(Path("a/b/c/").c_str()));
    Write("a/x.cam", "1");
    Write("a/b/Y.CAM", "2");
    Write("a/b/c/z.txt", "3");

    std::vector<std::string> names;
    // The lambda captures nothing, which lets it convert to a plain function pointer; the vector
    // to fill travels through the user argument. Folders are dropped here, so the lists below hold
    // files alone.
    auto collect = [](void* user, const char* name, bool isDirectory) {
        if (!isDirectory)
            static_cast<std::vector<std::string>*>(user)->push_back(name);
        return true;
    };
    // With recursion on, a name is given relative to the listed folder, so the deeper match is
    // "b/Y.CAM". The pattern ignores case and leaves out z.txt.
    EXPECT_TRUE(ListDirectory(Path("a").c_str(), "*.cam", true, collect, &names));
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b/Y.CAM", "x.cam"}));
    names.clear();
    EXPECT_TRUE(ListDirectory(Path("a").c_str(), "*.*", false, collect, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"x.cam"}));
    EXPECT_FALSE(ListDirectory(Path("missing").c_str(), "*", false, collect, &names));

    DirectorySearch* search = OpenDirectorySearch(Path("a/b").c_str(), "*.cam");
    ASSERT_NE(search, nullptr);
    bool isDirectory = true;
    const char* first = NextDirectoryEntry(search, &isDirectory);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "Y.CAM");
    EXPECT_FALSE(isDirectory);
    EXPECT_EQ(NextDirectoryEntry(search, &isDirectory), nullptr);
    CloseDirectorySearch(search);

    EXPECT_TRUE(RenamePath(Path("a/x.cam").c_str(), Path("a/w.cam").c_str()));
    EXPECT_FALSE(PathExists(Path("a/x.cam").c_str()));
    EXPECT_TRUE(CopyFilePath(Path("a/w.cam").c_str(), Path("copy.cam").c_str()));
    EXPECT_EQ(GetPathFileSize(Path("copy.cam").c_str()), 1);
    // Takes the write permission from everyone. The check below looks at the owner's mode bit,
    // which gives the same answer for root, who could open the file for writing regardless.
    chmod(Path("copy.cam").c_str(), 0444);
    EXPECT_TRUE(MakeWritable(Path("copy.cam").c_str()));
    struct stat st;
    ASSERT_EQ(stat(Path("copy.cam").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_TRUE(DeleteFilePath(Path("copy.cam").c_str()));
    EXPECT_FALSE(DeleteFilePath(Path("copy.cam").c_str()));
}

// The heap-free reader over a folder that takes many reads of its buffer:
// every entry once, directories told apart; and a name late in such a
// folder still resolves by its other spelling.
TEST_F(DiskTest, RawDirectoryReadsLargeFolders)
{
    // The reader reports the "." and ".." entries too, so they belong to the expected set.
    std::vector<std::string> expected = {".", "..", "sub"};
    ASSERT_TRUE(MakeDirectory(Path("sub").c_str(), nullptr));
    // The 300 names are 47 to 49 characters long, over 14,000 bytes in all before any per-entry
    // data.
    for (int i = 0; i < 300; ++i) {
        std::string name = "entry_with_a_long_name_to_fill_the_buffer_" + std::to_string(i) + ".log";
        Write(name, "x");
        expected.push_back(name);
    }
    std::vector<std::string> seen;
    RawDirectory dir(root.c_str());
    ASSERT_TRUE(dir.IsOpen());
    RawDirectory::Kind kind;
    while (const char* name = dir.Next(&kind)) {
        seen.push_back(name);
        // Some file systems don't tell an entry's type while the directory is read, so an unknown
        // kind is accepted. Where a kind is given, "sub", "." and ".." must be the directories; no
        // other name here starts with a dot.
        if (kind != RawDirectory::Kind::kUnknown) {
            EXPECT_EQ(kind == RawDirectory::Kind::kDirectory, seen.back() == "sub" || seen.back()[0] == '.')
                << name;
        }
    }
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(RawDirectory(Path("missing").c_str()).IsOpen());
    // A folder that did not open yields no entries, and the kind pointer may be null.
    EXPECT_EQ(RawDirectory(Path("missing").c_str()).Next(nullptr), nullptr);

    char disk[4096];
    ASSERT_TRUE(ToDiskPath(Path("ENTRY_WITH_A_LONG_NAME_TO_FILL_THE_BUFFER_299.LOG").c_str(), disk, sizeof disk));
    EXPECT_EQ(std::string(disk), Path("entry_with_a_long_name_to_fill_the_buffer_299.log"));
}

TEST(DiskNames, WildcardsIgnoreCaseAndStarDotStarMatchesAll)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.cam", "A.CAM", true}, {"*.cam", "a.cams", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},     {"*.*", "noext", true},     {"*", "", true},
        {"*.log", "game.log", true}, {"x*y", "xaaay", true}, {"x*y", "xaaa", false},
    };
    // "a?c" against "ac" shows that the question mark needs one character, while a star may match
    // none. "x*y" against "xaaa" fails because nothing is left for the y, and "*.*" accepts
    // "noext" although it has no dot.
    for (const Case& c : cases)
        EXPECT_EQ(DiskNameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(DiskTest, FilesReadWriteAppendAndReportTheirErrors)
{
    FileError error = FileError::kNone;
    EXPECT_EQ(FileOpen(Path("absent.txt").c_str(), kFileRead, &error), -1);
    EXPECT_EQ(error, FileError::kNotFound);
    // The system reports ENOENT both for a missing file and for a missing parent folder; callers
    // of FileOpen get two different errors.
    EXPECT_EQ(FileOpen(Path("no/such/dir/f.txt").c_str(), kFileWrite, &error), -1);
    EXPECT_EQ(error, FileError::kPathNotFound);
    EXPECT_EQ(FileOpen(root.c_str(), kFileRead, &error), -1);  // a directory is not a file

    int fd = FileOpen(Path("f.bin").c_str(), kFileWrite, &error);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileWrite(fd, "hello", 5), 5);
    EXPECT_TRUE(FileSync(fd));
    FileClose(fd);
    fd = FileOpen(Path("f.bin").c_str(), kFileAppend, &error);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileWrite(fd, " world", 6), 6);
    FileClose(fd);

    fd = FileOpen(Path("F.BIN").c_str(), kFileRead, &error);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(FileSize(fd), 11);
    char buffer[16] = {};
    // Reads 5 bytes from offset 6 of "hello world". The buffer was zeroed, so the text is
    // terminated for the string comparison.
    EXPECT_EQ(FileReadAt(fd, buffer, 5, 6, &error), 5);
    EXPECT_STREQ(buffer, "world");
    // The positional read left the descriptor's position alone.
    EXPECT_EQ(FileRead(fd, buffer, 5, &error), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // Offset 100 is past the 11 bytes of the file, which counts as end of file and returns 0, not
    // an error.
    EXPECT_EQ(FileReadAt(fd, buffer, 16, 100, &error), 0);

    struct stat st;
    ASSERT_EQ(stat(Path("f.bin").c_str(), &st), 0);
    EXPECT_EQ(FileGetTime(fd), UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
    EXPECT_EQ(GetPathFileTime(Path("f.bin").c_str()), FileGetTime(fd));
    FileClose(fd);
}

TEST(FileTime, CountsHundredNanosecondsFrom1601)
{
    EXPECT_EQ(UnixToFileTime(0, 0), 116444736000000000ull);
    // One second is 10,000,000 units of 100 ns, and 250 ns are 2 whole units with the rest
    // dropped.
    EXPECT_EQ(UnixToFileTime(1, 250), 116444736000000000ull + 10000000ull + 2ull);
}

TEST_F(DiskTest, PathsResolveAgainstTheCurrentDirectory)
{
    char saved[4096];
    ASSERT_TRUE(GetCurrentDirectory(saved, sizeof saved));
    ASSERT_TRUE(ChangeDirectory(root.c_str()));
    char out[4096];
    char real[4096];
    // The temporary folder may be reached through a symbolic link, so the results are compared
    // with the resolved path and not with root.
    ASSERT_TRUE(RealPath(".", real, sizeof real));
    ASSERT_TRUE(AbsolutePath("sub\\file.txt", out, sizeof out));
    EXPECT_EQ(std::string(out), std::string(real) + "/sub/file.txt");
    ASSERT_TRUE(AbsolutePath(".", out, sizeof out));
    EXPECT_EQ(std::string(out), std::string(real));
    // RealPath needs an existing target, unlike AbsolutePath, which accepted the missing
    // sub/file.txt above.
    EXPECT_FALSE(RealPath("missing/thing", out, sizeof out));

    char exe[4096];
    ASSERT_GT(ReadExecutablePath(exe, sizeof exe), 0u);
    ASSERT_TRUE(ChangeToExecutableDirectory());
    ASSERT_TRUE(GetCurrentDirectory(out, sizeof out));
    EXPECT_EQ(std::string(exe).substr(0, std::string(exe).rfind('/')), std::string(out));
    // Leaves root before TearDown deletes it and gives later tests the directory they started
    // from.
    ASSERT_TRUE(ChangeDirectory(saved));
}

}  // namespace
