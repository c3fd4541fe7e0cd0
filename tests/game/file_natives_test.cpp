// The save-folder and file natives, called from scripts over a folder of
// the test's own: save folders, file times, writing, deleting and moving
// files and folders, over-long paths, name unification and the desktop
// opener.
#include "game/natives/file_natives.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/files/file_server.h"
#include "core/kernel/startup_services.h"
#include "entity/save_game.h"
#include "platform/fs/file_system.h"
#include "platform/os/process_spawn.h"
#include "game/natives/script_natives.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing the result with a non-empty
// text also proves that the file exists. Binary mode keeps zero bytes and line ends as they are on
// disk.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the next line already sees the
// whole file. The parent folder must exist: a failed open passes silently and shows up only in a
// later check.
void WriteAll(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// A Lua string literal of a text.
std::string Lua(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // Only the backslash and the quote are escaped, so a\b becomes 'a\\b' and reaches the
        // script as a\b again. A line break in the text would go in raw and break the literal.
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}
std::string Quoted(const fs::path& p)
{
    return Lua(p.string());
}

// Each test gets a folder tree of its own, which holds the file server's data folder and the user
// folder. The fixture changes process-wide state (environment, system folders, file server,
// desktop opener), so TearDown has to put back what SetUp or a test changed.
class FileNativesTest : public ScriptTest {
protected:
    void SetUp() override
    {
        // The test name and the process id keep tests that run at the same time in separate
        // processes out of each other's folders.
        m_root = fs::path(::testing::TempDir()) /
                 ("vk2_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data");
        // This list has to be on disk before FileServer::Init reads it; the temporary stream
        // closes it at the end of the statement.
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        // The user folder inside the test's folder.
        const char* old = std::getenv("XDG_DATA_HOME");
        // The flag tells a variable that was not set from one that was set but empty. The value is
        // copied because the pointer from getenv may no longer hold after the setenv below.
        m_hadDataHome = old != nullptr;
        if (old) m_oldDataHome = old;
        // Has to come before InitSystemFolders, since m_user is read from the folders worked out
        // there. In the other order the tests would write into the real user folder.
        setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
        InitSystemFolders();
        m_user = GetSystemFolders().userFolder.CStr();
        fs::create_directories(m_user);
        ScriptTest::SetUp();
        ScriptNatives::Register();
        ai::RegisterSaveGameNatives();
    }
    void TearDown() override
    {
        // The script side goes down before the file server, the reverse of the order in SetUp.
        ScriptTest::TearDown();
        FileServer::Shutdown();
        if (m_hadDataHome)
            setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // The folders are worked out again after the variable is restored; otherwise they would go
        // on naming a path inside m_root, which is deleted below.
        InitSystemFolders();
        // Done here rather than in the test that sets an opener, so that it also runs when that
        // test leaves early on a failed ASSERT.
        plat::SetDesktopOpener(nullptr);
        std::error_code ec;
        // With the error code a failed removal is ignored instead of throwing out of TearDown.
        fs::remove_all(m_root, ec);
    }

    fs::path m_root;
    fs::path m_user;
    bool m_hadDataHome = false;
    std::string m_oldDataHome;
};

TEST_F(FileNativesTest, SaveFoldersAreTheSubfoldersHoldingASaveFile)
{
    const fs::path saves = m_user / "Saves";
    EXPECT_EQ(Show("#GetSaveFolders()"), "0");  // no "Saves" folder yet
    EXPECT_EQ(Show("AnySavedGamesExist()"), "false");
    fs::create_directories(saves / "empty");
    // Neither a subfolder without a save file nor a .sav lying directly in "Saves" counts as a
    // saved game.
    WriteAll(saves / "loose.sav", "x");
    EXPECT_EQ(Show("AnySavedGamesExist()"), "false");
    fs::create_directories(saves / "slot1");
    WriteAll(saves / "slot1" / "test.sav", "save");

    EXPECT_EQ(Show("local f = GetSaveFolders() return #f .. ' ' .. f[1].dirName"), "1 slot1");
    EXPECT_EQ(Show("AnySavedGamesExist()"), "true");
    // The halves carry the save file's last-write time bit for bit.
    const uint64_t time = plat::GetPathFileTime((saves / "slot1" / "test.sav").c_str());
    // A time of 0 would let the two comparisons below pass without showing that a real time was
    // carried over.
    ASSERT_NE(time, 0u);
    // Each half is cast to a signed 32-bit number because that is how the script sees it. A time
    // of 0x00000001FFFFFFFF would give a low half of -1 and a high half of 1.
    EXPECT_EQ(Show("return GetSaveFolders()[1].lowTime"), std::to_string(int32_t(uint32_t(time))));
    EXPECT_EQ(Show("return GetSaveFolders()[1].highTime"), std::to_string(int32_t(uint32_t(time >> 32))));
    EXPECT_EQ(Show("local f = GetSaveFolders()[1] return CompareFileTime(f.lowTime, f.highTime, f.lowTime, f.highTime)"),
              "0");

    EXPECT_EQ(Show("GetUserGameFolder()"), m_user.string());
    EXPECT_EQ(ErrorOf("GetSaveFolders(1)"), "Wrong arguments count: 0 expected, but got 1");
    // An explicit nil counts as an argument, hence "got 1".
    EXPECT_EQ(ErrorOf("AnySavedGamesExist(nil)"), "Wrong arguments count: 0 expected, but got 1");
}

TEST_F(FileNativesTest, CompareFileTimeComparesTheUnsignedHalves)
{
    struct Case {
        const char* args;
        const char* result;
    };
    // The arguments are the low and high half of the first time, then those of the second. In "-1,
    // 0, 1, 0" the first low half reads as 4294967295, which is more than 1, so the result is 1.
    // In "0, 1, -1, 0" the first time is 4294967296 and the second 4294967295, again 1. The quoted
    // '3' is not converted to a number, and as arguments count from 0 in the message, the third
    // one is #2.
    const Case cases[] = {
        {"5, 7, 5, 7", "0"},
        {"1, 0, 2, 0", "-1"},
        {"2, 0, 1, 0", "1"},
        {"-1, 0, 1, 0", "1"},             // a low half of 2^31 or more arrives negative
        {"-2147483648, 3, 2147483647, 3", "1"},
        {"0, 1, -1, 0", "1"},             // the high half decides first
        {"0, -1, 0, 1", "1"},
        {"1, 2, 3", "error: Not enough arguments: 4 expected, but got just 3"},
        {"1, 2, '3', 4", "error: Bad #2 argument type: float expected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(std::string("CompareFileTime(") + c.args + ")"), c.result) << c.args;
}

TEST_F(FileNativesTest, FileTimeToLocalTimeInTheTimeZone)
{
    const char* oldZone = std::getenv("TZ");
    // Copied before the loop calls setenv, after which the pointer from getenv may no longer hold.
    const std::string saved = oldZone ? oldZone : "";
    // 2009-06-15 12:34:56 UTC.
    const uint64_t known = 1245069296ull * 10000000ull + 116444736000000000ull + 5000000ull;
    // The time counts steps of 100 ns from the start of 1601: the seconds since 1970 times
    // 10,000,000, plus the steps between the two years, plus 5,000,000 for half a second. The
    // expected 56 seconds show that the fraction is dropped, not rounded up.
    const std::string halves =
        std::to_string(int32_t(uint32_t(known))) + ", " + std::to_string(int32_t(uint32_t(known >> 32)));
    struct Case {
        const char* zone;
        std::string args;
        const char* values;
    };
    // "EST5" is a zone rule written out in full, five hours behind UTC and without summer time, so
    // 12:34 becomes 7:34 even in June. With a high half of -1 the time is 0xFFFFFFFF00000000, and
    // the script gets six zeros, not an error.
    const Case cases[] = {
        {"UTC", halves, "2009 6 15 12 34 56"},
        {"EST5", halves, "2009 6 15 7 34 56"},
        {"UTC", "0, 0", "1601 1 1 0 0 0"},
        {"UTC", "0, -1", "0 0 0 0 0 0"},  // beyond what a calendar conversion takes
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone, 1);
        EXPECT_EQ(Show("return table.concat({FileTimeToLocalTime(" + c.args + ")}, ' ')"), c.values)
            << c.zone << " " << c.args;
    }
    // The loop uses EXPECT, which does not leave the test, so this point is reached after a
    // mismatch too. An ASSERT in the loop could leave the changed zone to later tests.
    if (oldZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    EXPECT_EQ(ErrorOf("FileTimeToLocalTime(1)"), "Not enough arguments: 2 expected, but got just 1");
}

TEST_F(FileNativesTest, DeleteFolderDeletesEveryFileAndKeepsSubfolders)
{
    LogCapture log;
    const fs::path dir = m_user / "Saves" / "work";
    fs::create_directories(dir / "sub");
    // A name without an extension and a hidden one are there because a pattern such as *.* or a
    // plain listing could pass over them.
    for (const char* name : {"a.txt", "README", ".hidden"}) WriteAll(dir / name, name);
    WriteAll(dir / "sub" / "kept.txt", "kept");

    // False means only that the folder itself is still there: the files in it are already gone
    // when removing the non-empty directory fails.
    EXPECT_EQ(Show("DeleteFolder('Saves/work')"), "false");
    for (const char* name : {"a.txt", "README", ".hidden"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_EQ(ReadAll(dir / "sub" / "kept.txt"), "kept");
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "DeleteFolder(): cannot delete directory \"" + dir.string() +
                                                  "\", error: "))
        << log.All();

    // Without the subfolder the folder goes too; backslashes are separators.
    fs::remove_all(dir / "sub");
    WriteAll(dir / "b.txt", "b");
    // Four backslashes here are two in the Lua source and one in the string, so the native gets
    // Saves\work.
    EXPECT_EQ(Show("DeleteFolder('Saves\\\\work')"), "true");
    EXPECT_FALSE(fs::exists(dir));

    // An empty name never reaches the working folder.
    const fs::path cwd = fs::current_path();
    // The working folder is moved to one with a known file, so that an empty name resolved against
    // it would delete stays.txt. It is process-wide, so it is put back before the check, which
    // uses an absolute path.
    fs::current_path(m_root / "data");
    WriteAll(m_root / "data" / "stays.txt", "s");
    EXPECT_EQ(Show("DeleteFolder('')"), "false");
    fs::current_path(cwd);
    EXPECT_TRUE(fs::exists(m_root / "data" / "stays.txt"));
}

TEST_F(FileNativesTest, ScriptsChangeOnlyTheSaveAndProfileFoldersOfTheUserFolder)
{
    // What a hostile script would reach: a file and a folder outside the
    // game's folders, and the user configuration (its commands run at start).
    const fs::path outside = m_root / "outside.txt";
    const fs::path victim = m_root / "victim";
    WriteAll(outside, "mine");
    fs::create_directories(victim);
    WriteAll(victim / "file", "v");
    WriteAll(m_user / "user_config.cfg", "seta a 1");
    fs::create_directories(m_user / "Saves" / "slot");
    fs::create_directories(m_user / "profiles");
    WriteAll(m_user / "Saves" / "slot" / "test.sav", "save");

    const std::string out = Quoted(outside);
    // The relative name of this same file is accepted further down, so the refusal here is for the
    // absolute form and not for the place.
    const std::string inUserAbsolute = Quoted(m_user / "Saves" / "slot" / "test.sav");
    // Some of these would end at a permitted place, such as 'Saves/./slot/test.sav', and are
    // refused for the "." or ".." part alone. "Saves" and "profiles" themselves may not be
    // deleted, only what lies below them. For MoveFile both the source and the target are checked.
    const std::string calls[] = {
        "WriteStringToFile(" + out + ", 'x')",
        "WriteStringToFile('user_config.cfg', 'exec evil')",
        "WriteStringToFile('Saves/../user_config.cfg', 'x')",
        "WriteStringToFile('Saves\\\\..\\\\..\\\\..\\\\outside.txt', 'x')",
        "WriteStringToFile('../../../outside.txt', 'x')",
        "WriteStringToFile('Saves/./slot/test.sav', 'x')",
        "WriteStringToFile(" + inUserAbsolute + ", 'x')",
        "WriteStringToFile('C:/outside.txt', 'x')",
        "WriteStringToFile('Screenshots/a.tga', 'x')",
        "DeleteFile(" + out + ")",
        "DeleteFile('user_config.cfg')",
        "DeleteFile('profiles/../user_config.cfg')",
        "DeleteFolder(" + Quoted(victim) + ")",
        "DeleteFolder('Saves')",
        "DeleteFolder('profiles/')",
        "DeleteFolder('.')",
        "MoveFile('Saves/slot/test.sav', " + out + ")",
        "MoveFile(" + out + ", 'Saves/slot/stolen')",
        "MoveFile('user_config.cfg', 'Saves/slot/c')",
    };
    LogCapture log;
    for (const std::string& call : calls) {
        // Cleared for each call, so that the message of an earlier one cannot satisfy the checks
        // below.
        log.Clear();
        const std::string result = Show(call);
        // WriteStringToFile returns nothing, which shows as nil, while the other natives return
        // false.
        EXPECT_TRUE(result == "false" || result == "nil") << call << ": " << result;
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "refused the path")) << call << "\n" << log.All();
        // The message also has to name the calling script and its line.
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "of the script test:1")) << call << "\n" << log.All();
    }
    // The files are compared as well, because a logged refusal does not prove that nothing was
    // changed first.
    EXPECT_EQ(ReadAll(outside), "mine");
    EXPECT_EQ(ReadAll(victim / "file"), "v");
    EXPECT_EQ(ReadAll(m_user / "user_config.cfg"), "seta a 1");
    EXPECT_EQ(ReadAll(m_user / "Saves" / "slot" / "test.sav"), "save");
    EXPECT_FALSE(fs::exists(m_user / "Saves" / "slot" / "stolen"));

    // Inside the two folders, named relative to the user folder, they work.
    ASSERT_TRUE(Run("WriteStringToFile('Saves/slot/notes.txt', 'n')"));
    EXPECT_EQ(ReadAll(m_user / "Saves" / "slot" / "notes.txt"), "n");
    EXPECT_EQ(Show("MoveFile('Saves/slot/notes.txt', 'profiles/notes.txt')"), "true");
    EXPECT_EQ(ReadAll(m_user / "profiles" / "notes.txt"), "n");
    EXPECT_EQ(Show("DeleteFile('profiles\\\\notes.txt')"), "true");
    // notes.txt has left the folder by now, but test.sav is still in it, so this call has to
    // delete a file before the folder can go.
    EXPECT_EQ(Show("DeleteFolder('Saves/slot')"), "true");
    EXPECT_FALSE(fs::exists(m_user / "Saves" / "slot"));
}

TEST_F(FileNativesTest, PathsHoldingAZeroCharacterAreRefused)
{
    LogCapture log;
    // The system would read such a path only up to the zero: another file.
    const fs::path keep = m_user / "Saves" / "keep";
    fs::create_directories(m_user / "Saves" / "folder");
    WriteAll(keep, "kept");
    WriteAll(m_user / "Saves" / "folder" / "inside", "i");
    // The zero is joined on inside Lua, so the string goes on for five characters after the path
    // of the existing file. Read as a C string it would end at that path, and FileExists would
    // answer true.
    const std::string cut = Lua(keep.string()) + " .. '\\0.tmp'";
    const std::string savesCut = "'Saves/keep\\0.tmp'";
    const std::string folderCut = "'Saves/folder\\0x'";
    struct Case {
        std::string call;
        const char* result;
    };
    const Case cases[] = {
        {"FileExists(" + cut + ")", "false"},
        {"DeleteFile(" + savesCut + ")", "false"},
        {"DeleteFolder(" + folderCut + ")", "false"},
        {"MoveFile('Saves/folder/inside', " + savesCut + ")", "false"},
        {"MoveFile(" + savesCut + ", 'Saves/moved')", "false"},
        {"WriteStringToFile(" + savesCut + ", 'lost')", "nil"},
    };
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_EQ(Show(c.call), c.result) << c.call;
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "holds a zero character")) << c.call << "\n" << log.All();
    }
    // The unchanged text covers three calls at once: the file was not deleted, not replaced by the
    // move and not overwritten.
    EXPECT_EQ(ReadAll(keep), "kept");
    EXPECT_EQ(ReadAll(m_user / "Saves" / "folder" / "inside"), "i");
    EXPECT_FALSE(fs::exists(m_user / "Saves" / "moved"));
}

TEST_F(FileNativesTest, DiskNamesHoldingABackslashAreNotReadAsPaths)
{
    LogCapture log;
    // A backslash separates in the natives' paths: "sub\victim" joined to
    // the folder would name the subfolder's file, which must stay.
    const fs::path dir = m_user / "profiles" / "work";
    fs::create_directories(dir / "sub");
    WriteAll(dir / "sub" / "victim", "kept");
    // On this file system a backslash is an ordinary character, so this makes one file directly in
    // the folder, beside the real sub/victim.
    WriteAll(dir / "sub\\victim", "odd");
    WriteAll(dir / "plain.txt", "p");
    // False, because the oddly named file and the subfolder keep the directory from being removed.
    // The odd name does not end the work: plain.txt is still deleted.
    EXPECT_EQ(Show("DeleteFolder('profiles/work')"), "false");
    EXPECT_FALSE(fs::exists(dir / "plain.txt"));
    EXPECT_EQ(ReadAll(dir / "sub" / "victim"), "kept");
    EXPECT_EQ(ReadAll(dir / "sub\\victim"), "odd");
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "its name holds a backslash")) << log.All();

    // A save folder "x\y" is not the save of "x/y".
    const fs::path saves = m_user / "Saves";
    fs::create_directories(saves / "x" / "y");
    fs::create_directories(saves / "x\\y");
    WriteAll(saves / "x" / "y" / "test.sav", "save");
    // The folder "x" has no test.sav directly in it, and "x\y" is empty. A count of 1 would mean
    // that the name "x\y" was joined to the path and found the save in x/y.
    EXPECT_EQ(Show("#GetSaveFolders()"), "0");
    EXPECT_EQ(Show("AnySavedGamesExist()"), "false");
}

TEST_F(FileNativesTest, DeleteFileReportsTheSystemMessage)
{
    LogCapture log;
    const fs::path file = m_user / "profiles" / "gone.txt";
    fs::create_directories(m_user / "profiles" / "folder");
    WriteAll(file, "x");
    EXPECT_EQ(Show("DeleteFile('profiles/gone.txt')"), "true");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Show("DeleteFile('profiles/gone.txt')"), "false");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "DeleteFile(): cannot delete file \"" + file.string() +
                                             "\", error: No such file or directory"))
        << log.All();
    // The folder is empty, so a call that removes files and empty directories alike would take it.
    EXPECT_EQ(Show("DeleteFile('profiles/folder')"), "false");
    EXPECT_TRUE(fs::exists(m_user / "profiles" / "folder"));
}

TEST_F(FileNativesTest, MoveFileReplacesAFileButNeverAFolder)
{
    LogCapture log;
    const fs::path saves = m_user / "Saves";
    const fs::path from = saves / "a" / "new.sav", to = saves / "b" / "old.sav";
    fs::create_directories(saves / "a");
    fs::create_directories(saves / "b");
    WriteAll(from, "new");
    WriteAll(to, "old");
    // The same call runs twice: the first one moves the file, the second finds the source gone.
    const std::string move = "MoveFile('Saves/a/new.sav', 'Saves/b/old.sav')";
    EXPECT_EQ(Show(move), "true");
    EXPECT_EQ(ReadAll(to), "new");
    EXPECT_FALSE(fs::exists(from));

    // A failed move keeps the target as it was.
    EXPECT_EQ(Show(move), "false");
    EXPECT_EQ(ReadAll(to), "new");
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "MoveFile(): cannot copy file \"" + from.string() + "\" to file \"" +
                                                  to.string() + "\", error: "))
        << log.All();

    const fs::path folder = saves / "folder";
    fs::create_directories(folder);
    // The logged message is about deleting the target, not about copying: an existing target is
    // removed to make room, and that step fails on a directory. The source keeps its text.
    EXPECT_EQ(Show("MoveFile('Saves/b/old.sav', 'Saves/folder')"), "false");
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "MoveFile(): cannot delete file \"" + folder.string() + "\", error:"))
        << log.All();
    EXPECT_EQ(ReadAll(to), "new");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ErrorOf("MoveFile('Saves/b/old.sav')"), "Not enough arguments: 2 expected, but got just 1");
}

TEST_F(FileNativesTest, PathsLongerThanTheirFieldAreRefusedNotCut)
{
    LogCapture log;
    // A file whose path is exactly as long as a field may be; one character
    // more names a path that, cut short, would be this file.
    const std::string dir = (m_user / "Saves" / "long").string();
    fs::create_directories(dir);
    // The 1 is for the slash: a folder path of 80 characters gives a name of 170, and 80 + 1 + 170
    // = 251. The folder path has to be shorter than 250 characters, or no name is left and the
    // unsigned subtraction can wrap, so a very long temporary folder breaks this test.
    const std::string name = std::string(251 - dir.size() - 1, 'f');
    const std::string fits = dir + "/" + name;
    ASSERT_EQ(fits.size(), 251u);
    WriteAll(fits, "kept");
    WriteAll(m_user / "Saves" / "other", "o");
    // Relative to the user folder, this comes to 252 characters in full. Cut to 251 it would be
    // the path in "fits", and the file there would be deleted or overwritten.
    const std::string longer = "'Saves/long/" + name + "x'";
    EXPECT_EQ(Show("FileExists('" + fits + "')"), "true");
    struct Case {
        std::string call;
        const char* result;
    };
    const Case cases[] = {
        {"FileExists('" + fits + "x')", "false"},
        {"DeleteFile(" + longer + ")", "false"},
        {"MoveFile('Saves/other', " + longer + ")", "false"},
        {"WriteStringToFile(" + longer + ", 'lost')", "nil"},
        {"GetFileNameUnified('" + fits + "x')", "nil"},
    };
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_EQ(Show(c.call), c.result) << c.call;
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "characters, more than 251")) << c.call << "\n" << log.All();
    }
    EXPECT_EQ(ReadAll(fits), "kept");
    EXPECT_TRUE(fs::exists(m_user / "Saves" / "other"));
    // A folder of a long name is refused before anything in it is touched.
    const std::string folderName = std::string(251 - dir.size() - 1, 'd');
    fs::create_directories(dir + "/" + folderName);
    WriteAll(dir + "/" + folderName + "/inside", "i");
    EXPECT_EQ(Show("DeleteFolder('Saves/long/" + folderName + "/')"), "false");
    EXPECT_TRUE(fs::exists(dir + "/" + folderName + "/inside"));
}

TEST_F(FileNativesTest, WriteStringToFileAndUnifiedNames)
{
    LogCapture log;
    const fs::path file = m_user / "Saves" / "note.txt";
    fs::create_directories(m_user / "Saves");
    // Longer than the text written next, so that a file not emptied on opening would show leftover
    // characters.
    WriteAll(file, "a longer earlier text");
    ASSERT_TRUE(Run("WriteStringToFile('Saves/note.txt', 'ab\\0cd')"));
    // The length is given because the constructor would otherwise stop at the zero after "ab".
    // Unlike in a path, a zero in the text is written like any other character.
    EXPECT_EQ(ReadAll(file), std::string("ab\0cd", 5));
    EXPECT_EQ(Show("FileExists(" + Quoted(file) + ")"), "true");
    EXPECT_EQ(Show("FileExists(" + Quoted(m_root / "none.txt") + ")"), "false");

    // A path below a file cannot be opened.
    const fs::path nowhere = file / "note.txt";
    // The run still succeeds: a failed open goes to the log and does not raise a script error,
    // unlike the wrong argument type below.
    ASSERT_TRUE(Run("WriteStringToFile('Saves/note.txt/note.txt', 'x')"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "WriteStringToFile: Cannot open file '" + nowhere.string() +
                                             "' for writing"))
        << log.All();
    EXPECT_EQ(ErrorOf("WriteStringToFile('Saves/note.txt', 5)"), "Bad #1 argument type: string expected");
    // A file that opens but takes no bytes (a full disk) is reported too: a
    // link the user made in the save folder is taken as it stands.
    if (fs::exists("/dev/full")) {
        // Opening this device succeeds and every write to it fails for lack of space. A short text
        // may sit in a buffer until the file is flushed, so the failure may not show at the write
        // itself.
        log.Clear();
        fs::create_symlink("/dev/full", m_user / "Saves" / "full");
        ASSERT_TRUE(Run("WriteStringToFile('Saves/full', 'lost')"));
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "WriteStringToFile: Cannot write file '")) << log.All();
    }

    struct Case {
        const char* name;
        const char* unified;
    };
    // Letters become lower case, slashes become backslashes, a run of separators shrinks to one
    // and spaces at both ends go. The first name thus loses its double slash and its trailing
    // space.
    const Case cases[] = {
        {"Data/Models//Tree.MDL ", "data\\models\\tree.mdl"},
        {"  Levels\\\\Work\\MainMenu", "levels\\work\\mainmenu"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Show("GetFileNameUnified(" + Lua(c.name) + ")"), c.unified) << c.name;
}

TEST_F(FileNativesTest, ShellExecuteHandsTheTextOverAsOneArgument)
{
    // An opener of the test's own writes down its arguments.
    const fs::path opener = m_root / "opener.sh";
    const fs::path out = m_root / "opened.txt";
    // The script writes to a ".part" file and then renames it, so the awaited name appears only
    // with its full content. Writing to it directly would let the loop below read half a text.
    WriteAll(opener, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out.string() + ".part\"\nmv \"" +
                         out.string() + ".part\" \"" + out.string() + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    plat::SetDesktopOpener(opener.c_str());
    // The space, the semicolon and the $(id) would each change the result if a shell read the
    // text: more than one argument, a file named "pwned", or the output of id in place of the
    // characters.
    const std::string text = "http://example.org/a b; touch " + (m_root / "pwned").string() + " $(id)";
    ASSERT_TRUE(Run("ShellExecute(" + Lua(text) + ")"));
    // The opener is another process and may finish after the call returns, so the test waits up to
    // 500 times 20 ms, 10 s in all. If the file never comes, ReadAll gives an empty string and the
    // check fails.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadAll(out), "1|" + text);
    EXPECT_FALSE(fs::exists(m_root / "pwned"));
    EXPECT_EQ(ErrorOf("ShellExecute()"), "Wrong arguments count: 1 expected, but got 0");
    EXPECT_EQ(ErrorOf("ShellExecute(1)"), "Bad #0 argument type: string expected");
}

// A whole save file with its summary beside it, as the game writes them.
void WriteSave(const fs::path& folder, const std::string& summary)
{
    fs::create_directories(folder);
    ai::SaveGame image;
    image.Begin();
    image.WriteCString("levels/work/chess");
    image.WriteInt(42);
    image.Finish();
    // An ASSERT in a helper leaves only the helper, so the calling test goes on and fails later at
    // its own checks.
    ASSERT_TRUE(image.WriteFile((folder / "test.sav").c_str()));
    ASSERT_TRUE(ai::WriteSaveSummary((folder / "test.sav").c_str(), summary));
}

TEST_F(FileNativesTest, SavedGameInfoTellsWholeFromDamagedSaves)
{
    const fs::path saves = m_user / "Saves";
    WriteSave(saves / "whole", "white=local\nmove=7\n");
    WriteSave(saves / "older", "");  // a save from before the summaries
    WriteSave(saves / "flipped", "white=ai\n");
    std::string bytes = ReadAll(saves / "flipped" / "test.sav");
    // One bit of the last byte changes and the length stays the same, so only a check of the
    // content can notice it.
    bytes[bytes.size() - 1] ^= 0x20;
    WriteAll(saves / "flipped" / "test.sav", bytes);
    WriteSave(saves / "cut", "move=1\n");
    // These bytes come from the flipped save, but its changed byte is the last one and is not
    // among the first 20. What is wrong with this save is its length.
    WriteAll(saves / "cut" / "test.sav", bytes.substr(0, 20));
    fs::create_directories(saves / "empty");
    WriteAll(saves / "empty" / "test.sav", "");
    fs::create_directories(saves / "none");

    LogCapture log;
    struct Case {
        const char* name;
        const char* shown;
    };
    // A damaged save gives no summary, although "flipped" and "cut" were written with one. A
    // test.sav of no bytes is damaged; it is missing only when the file or the whole folder is not
    // there.
    const Case cases[] = {
        {"whole", "ok|white=local\nmove=7\n"},
        {"older", "ok|"},
        {"flipped", "damaged|"},
        {"cut", "damaged|"},
        {"empty", "damaged|"},
        {"none", "missing|"},
        {"absent", "missing|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(std::string("local s, t = GetSavedGameInfo('") + c.name + "') return s .. '|' .. t"), c.shown)
            << c.name;
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "the saved game 'flipped' is damaged")) << log.All();
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "Save image corrupted")) << log.All();
    // The damaged one still lists among the others.
    EXPECT_EQ(Show("#GetSaveFolders()"), "5");
}

TEST_F(FileNativesTest, SavedGameInfoTakesOnlyAFolderOfTheSaveFolder)
{
    // A save outside the save folder that a bad name could reach.
    WriteSave(m_user / "Saves", "");
    // Both saves are whole, so a name that slipped through would answer "ok|": an empty name or
    // "." would reach the one directly in "Saves", and "../outside" this one.
    WriteSave(m_user / "outside", "");
    LogCapture log;
    for (const std::string name : {"", ".", "..", "../outside", "a/b", "a\\b", "/tmp"}) {
        EXPECT_EQ(Show("local s, t = GetSavedGameInfo(" + Lua(name) + ") return s .. '|' .. t"), "missing|") << name;
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "is not the name of a saved game")) << name;
        log.Clear();
    }
    EXPECT_EQ(ErrorOf("GetSavedGameInfo()"), "Wrong arguments count: 1 expected, but got 0");
    // The count is checked before the types, so the numbers are not what is reported.
    EXPECT_EQ(ErrorOf("GetSavedGameInfo(1, 2)"), "Wrong arguments count: 1 expected, but got 2");
}

}  // namespace
}  // namespace vk2::test
