/*
 * Runs the file server on real files: a test writes folders, packs and a datasource list into a
 * scratch directory, mounts them with Mount and checks which file each name leads to, mostly
 * through Load. Names are looked up in a table filled by the mount, where keys are lower case with
 * backslashes. The server is reached through static calls, so its state would outlive a test; the
 * fixture's TearDown detaches the listener, shuts the server down and restores the current
 * directory.
 */
#include "core/files/file_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/console/console_commands.h"
#include "core/files/file_access_listener.h"
#include "core/files/files_test_support.h"
#include "core/files/pack_writer.h"
#include "core/files/read_buffers.h"
#include "platform/fs/file_system.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

// Gives the whole file as text, or "<absent>" when the load fails, so an empty file and a missing
// one can be told apart. The text is copied out before the temporary buffer is given back.
std::string Load(const char* name)
{
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(name, &buffer, &size))
        return "<absent>";
    std::string text(static_cast<char*>(buffer), size);
    ReleaseTempBuffer(buffer);
    return text;
}

// Builds the pack image in memory; the caller writes it to disk. Lengths come from strlen, so a
// text cannot hold a zero byte and its terminator is not stored.
std::vector<uint8_t> PackOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    PackWriter writer;
    for (auto [name, text] : entries)
        writer.AddEntry(name, text, static_cast<uint32_t>(std::strlen(text)));
    return writer.Build();
}

// Mounts a datasource list written into a scratch directory and restores
// the current directory (which the file server sets) afterwards.
class FileServerTest : public ::testing::Test {
protected:
    // Must come before Mount, which changes the current directory.
    void SetUp() override { plat::GetCurrentDirectory(m_savedCwd, sizeof m_savedCwd); }
    void TearDown() override
    {
        // A Recorder is a local of its test and is gone by now, so its pointer is dropped before
        // the server does anything else.
        FileServer::SetFileAccessListener(nullptr);
        FileServer::Shutdown();
        plat::ChangeDirectory(m_savedCwd);
    }
    // Writes the same list file each time, so a second call replaces the list. The server must be
    // shut down before that.
    bool Mount(const std::string& listText)
    {
        dir.Write("datasources.txt", listText);
        return FileServer::Init(dir.Path("datasources.txt").c_str());
    }
    // One line of the list: the full path in quotes.
    std::string Q(const std::string& relative) const { return "\"" + dir.Path(relative) + "\"\n"; }

    files_test::TempDir dir;
    char m_savedCwd[4096] = {};
};

TEST_F(FileServerTest, MountsDirectoriesAndPacksFromTheList)
{
    dir.Write("data/Textures/A.DDS", "loose a");
    dir.Write("data/Textures/Stone.DDS", "stone");
    dir.Write("data/.svn/entries", "svn");
    dir.Write("data/sub/.svn/x.txt", "svn");
    dir.Write("data/sub/keep.txt", "keep");
    // The same key as the loose Textures/A.DDS, so the two compete for one name.
    dir.Write("textures.pak", PackOf({{"textures/a.dds", "packed a"}}));
    dir.Write("loose.txt", "x");
    test::LogCapture log;
    // A missing entry keeps its (empty) root so the roots stay numbered in
    // list order; the list goes on after it and after a refused loose file.
    ASSERT_TRUE(Mount(Q("missing") + Q("data") + Q("loose.txt") + Q("textures.pak")));
    EXPECT_TRUE(log.Contains("File pack or directory '" + dir.Path("missing") + "' from datasource file is absent"));
    EXPECT_TRUE(log.Contains("FileServer do not accept direct file in Datasource.txt now (" + dir.Path("loose.txt") + ")"));
    EXPECT_TRUE(log.Contains("File pack or directory '" + dir.Path("loose.txt") + "'"));

    EXPECT_EQ(Load("Textures/A.DDS"), "packed a");  // a pack entry wins over a loose file
    EXPECT_EQ(Load("textures\\stone.dds"), "stone");  // keys ignore case, the disk keeps it
    EXPECT_EQ(Load("SUB/keep.txt"), "keep");
    EXPECT_EQ(Load("entries"), "<absent>");
    // Folders named .svn are left out at any depth, here below sub and on the next line at the
    // root.
    EXPECT_FALSE(FileServer::FileExists("sub\\.svn\\x.txt"));
    EXPECT_FALSE(FileServer::FileExists(".svn\\entries"));
    int32_t source = 0;
    ASSERT_TRUE(FileServer::LookupSource("sub\\keep.txt", &source));
    // Directories are numbered from 0 in list order. The missing one holds 0, so data is 1.
    EXPECT_EQ(source, 1);
    // The refused loose file and the pack take no number here, and "." comes last.
    EXPECT_EQ(FileServer::GetSourceCount(), 3);  // missing, data, "."
    EXPECT_EQ(FileServer::GetDotSource(), 2);
    EXPECT_STREQ(FileServer::GetSourceRoot(2), ".\\");
    ASSERT_TRUE(FileServer::LookupSource("textures\\a.dds", &source));
    // Packs are numbered downwards from -1, so the sign tells a pack from a directory. FindSource
    // uses -1 for "not a root", so the two results must not be mixed up.
    EXPECT_EQ(source, -1);  // pack slot 0

    // The remount the texture reload uses: forget everything, mount again.
    FileServer::ClearTables();
    EXPECT_FALSE(FileServer::FileExists("textures\\a.dds"));
    // Takes no path: the server still knows its list after ClearTables.
    EXPECT_TRUE(FileServer::MountDatasources());
    EXPECT_EQ(Load("textures/a.dds"), "packed a");
    EXPECT_TRUE(FileServer::Remount());
    EXPECT_EQ(Load("sub/keep.txt"), "keep");
}

TEST_F(FileServerTest, APackThatDoesNotMountIsToldWithItsReason)
{
    // In a scanned folder, beside a good pack and loose files; and named by
    // the list itself.
    dir.Write("data/good.pak", PackOf({{"good.txt", "good"}}));
    dir.Write("data/bad.pak", "PAK but nothing of a pack");
    dir.Write("data/loose.txt", "loose");
    // The length is given so that the string holds exactly these three bytes.
    dir.Write("listed.pak", std::string("\x01\x02\x03", 3));
    test::LogCapture log;
    ASSERT_TRUE(Mount(Q("data") + Q("listed.pak")));
    // Exactly one message for each bad pack, whether a folder scan or the list itself led to it.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Pack '" + dir.Path("data/bad.pak") + "' is not mounted: it is not a pack or it is damaged"), 1)
        << log.All();
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Pack '" + dir.Path("listed.pak") + "' is not mounted: it is not a pack or it is damaged"), 1)
        << log.All();
    // Nothing else is lost.
    EXPECT_EQ(Load("good.txt"), "good");
    EXPECT_EQ(Load("loose.txt"), "loose");
    // Only good.pak counts; a refused pack takes no place.
    EXPECT_EQ(FileServer::GetPackCount(), 1);
}

TEST_F(FileServerTest, TheLaterPackWinsWhateverWasReadBefore)
{
    dir.Write("one.pak", PackOf({{"a.txt", "first"}, {"b.txt", "only in one"}}));
    dir.Write("two.pak", PackOf({{"a.txt", "second"}}));
    ASSERT_TRUE(Mount(Q("one.pak") + Q("two.pak")));
    // Both packs hold a.txt, and the one listed later wins.
    EXPECT_EQ(Load("a.txt"), "second");
    EXPECT_EQ(Load("b.txt"), "only in one");
    // The pack that answered last must not answer for a name the table
    // gives to another pack.
    EXPECT_EQ(Load("a.txt"), "second");
    FileHandle handle;
    FileServer::OpenFile("b.txt", handle, kStreamRead);
    ASSERT_TRUE(handle.IsOpen());
    // The handle is still open on one.pak; opening again must replace its stream with the one from
    // two.pak.
    FileServer::OpenFile("a.txt", handle, kStreamRead);
    ASSERT_TRUE(handle.IsOpen());
    char text[16] = {};
    // 16 bytes are asked for and the entry has 6. The rest of the array stays zero, which ends the
    // string for the next check.
    EXPECT_EQ(handle.GetStream()->Read(text, sizeof text), 6u);
    EXPECT_STREQ(text, "second");
}

TEST_F(FileServerTest, AMissingListFallsBackToTheDataDirectory)
{
    dir.Write("data/config.cfg", "cfg");
    // There is no list, but a data folder lies beside the place it was named in, so that folder is
    // mounted and Init succeeds.
    EXPECT_TRUE(FileServer::Init(dir.Path("nolist.txt").c_str()));
    EXPECT_EQ(Load("config.cfg"), "cfg");
    FileServer::Shutdown();

    files_test::TempDir empty;
    test::LogCapture log;
    // Neither list nor data folder exists here, so Init reports failure.
    EXPECT_FALSE(FileServer::Init(empty.Path("nolist.txt").c_str()));
    EXPECT_TRUE(log.Contains("Directory 'data' is absent"));
    // The server still answers, from "." only.
    EXPECT_FALSE(FileServer::FileExists("config.cfg"));
}

TEST_F(FileServerTest, UnreadableBytesInTheListAreSkipped)
{
    dir.Write("a/x.txt", "x");
    dir.Write("b/y.txt", "y");
    test::LogCapture log;
    // The stray characters stand on a line between two good ones; both folders must still be
    // mounted.
    ASSERT_TRUE(Mount("// roots\n" + Q("a") + "@ `\n" + Q("b")));
    EXPECT_TRUE(log.Contains("invalid punctuation '@'"));
    EXPECT_TRUE(FileServer::FileExists("x.txt"));
    EXPECT_TRUE(FileServer::FileExists("y.txt"));
}

TEST_F(FileServerTest, FilesAreCreatedFoundDeletedAndPathsConverted)
{
    dir.Write("data/cams/One.cam", "1");
    dir.Write("data/cams/two.CAM", "2");
    dir.Write("data/other.txt", "o");
    ASSERT_TRUE(Mount(Q("data")));
    files_test::TempDir work;
    // Names that no source holds are created below the current directory. Moving to a second
    // scratch folder after the mount keeps those files out of the mounted one.
    ASSERT_TRUE(plat::ChangeDirectory(work.Path().c_str()));

    // Absolute paths go to the disk with their own spelling.
    work.Write("Mixed/Case.TXT", "abs");
    EXPECT_TRUE(FileServer::IsAbsolutePath(work.Path("Mixed/Case.TXT").c_str()));
    // The drive letter form counts as absolute too.
    EXPECT_TRUE(FileServer::IsAbsolutePath("c:\\x"));
    EXPECT_FALSE(FileServer::IsAbsolutePath("data\\x"));
    EXPECT_EQ(Load(work.Path("Mixed/Case.TXT").c_str()), "abs");
    EXPECT_TRUE(FileServer::FileExists(work.Path("Mixed/Case.TXT").c_str()));

    // A write open of an unlisted name creates it, directories included.
    EXPECT_FALSE(FileServer::FileExists("saves\\slot1\\game.sav"));
    {
        // The inner scope closes the handle, so the bytes are written out before the file is read
        // back.
        FileHandle handle;
        FileServer::OpenFile("Saves/Slot1/game.sav", handle, kStreamWrite);
        ASSERT_TRUE(handle.IsOpen());
        EXPECT_TRUE(handle.WriteString("saved"));
    }
    EXPECT_TRUE(FileServer::FileExists("saves\\slot1\\game.sav"));
    // Created as Saves/Slot1, found as saves/slot1: a new file gets the lower-case spelling of its
    // key on disk.
    EXPECT_EQ(work.Read("saves/slot1/game.sav"), "saved");
    EXPECT_EQ(Load("SAVES/slot1/Game.sav"), "saved");
    FileHandle reader;
    FileServer::OpenFile("never/written.txt", reader, kStreamRead);
    EXPECT_FALSE(reader.IsOpen());

    // Removes the file from the disk and its name from the table, as the next two checks show.
    EXPECT_TRUE(FileServer::DeleteFile("saves/slot1/game.sav"));
    EXPECT_FALSE(work.Exists("saves/slot1/game.sav"));
    EXPECT_FALSE(FileServer::FileExists("saves\\slot1\\game.sav"));
    EXPECT_TRUE(FileServer::DeleteFile("saves/slot1/game.sav"));  // already gone: true
    EXPECT_FALSE(FileServer::DeleteFile(""));

    EXPECT_TRUE(FileServer::CreateDirectoryTree("a\\b\\c"));
    EXPECT_EQ(plat::GetPathKind(work.Path("a/b/c").c_str()), plat::PathKind::kDirectory);
    // A tree that exists already is a success, not an error.
    EXPECT_TRUE(FileServer::CreateDirectoryTree("a\\b\\c"));

    std::set<std::string> found;
    // FindNext takes no argument: the server itself remembers the search that FindFirst began. The
    // pattern matches across folders, and the names come back as keys.
    for (const char* name = FileServer::FindFirst("*.cam"); name; name = FileServer::FindNext())
        found.insert(name);
    EXPECT_EQ(found, (std::set<std::string>{"cams\\one.cam", "cams\\two.cam"}));
    EXPECT_EQ(FileServer::FindFirst("*.none"), nullptr);

    PathString full;
    FileServer::GetFullPath("CAMS\\one.cam", full);
    char real[4096];
    // The server answers with the real path, so the expected text is resolved as well, in case the
    // scratch path runs through a link.
    ASSERT_TRUE(plat::RealPath(dir.Path("data").c_str(), real, sizeof real));
    // The full path has the spelling on disk, One.cam, although the lookup used the key.
    EXPECT_EQ(std::string(full.CStr()), std::string(real) + "/cams/One.cam");
    PathString relative;
    EXPECT_TRUE(FileServer::MakeRelativePath(full.CStr(), relative));
    EXPECT_EQ(relative, "cams\\one.cam");
    EXPECT_FALSE(FileServer::MakeRelativePath("/elsewhere/x.cam", relative));
    // Even when the path lies under no root and the call returns false, the output is filled, with
    // the path in key form.
    EXPECT_EQ(relative, "\\elsewhere\\x.cam");

    // A file made at run time joins the table by its absolute path.
    dir.Write("data/late/New.txt", "late");
    // The table is filled at mount time, so a file written later is unknown until it is added.
    EXPECT_FALSE(FileServer::FileExists("late\\new.txt"));
    EXPECT_TRUE(FileServer::AddDiskFile(dir.Path("data/late/New.txt").c_str()));
    EXPECT_EQ(Load("late/new.txt"), "late");
    // A file that is not on the disk is not added.
    EXPECT_FALSE(FileServer::AddFile(dir.Path("data/late/none.txt").c_str()));
    FileServer::RemoveFile("LATE/new.txt");
    EXPECT_FALSE(FileServer::FileExists("late\\new.txt"));

    // Directories mounted and unmounted at run time.
    work.Write("mod/other.txt", "mod");
    EXPECT_TRUE(FileServer::AddDirectory(work.Path("mod").c_str()));
    // The trailing slash makes no difference: it is the same root.
    EXPECT_FALSE(FileServer::AddDirectory(work.Path("mod/").c_str()));  // already a root
    // Both data and mod hold other.txt. data was mounted first and so has the lower number.
    EXPECT_EQ(Load("other.txt"), "o");  // the lower root wins among directories
    FileServer::RemoveDirectory(work.Path("mod").c_str());
    EXPECT_EQ(FileServer::FindSource(work.Path("mod").c_str()), -1);
}

TEST_F(FileServerTest, NoNameListedFromAPackReachesTheDisk)
{
    // A real file at an absolute path in the key form (lower case), which a
    // listed "\\tmp\\..." name would otherwise read.
    const std::string outside = "/tmp/vk2_pack_names_" + std::to_string(getpid());
    ASSERT_TRUE(plat::MakeDirectories(outside.c_str()));
    { std::ofstream(outside + "/secret.txt") << "disk secret"; }
    std::string absolute = outside + "/secret.txt";
    // Turned into key form, so that the name in the pack is the very key of the file on disk.
    std::replace(absolute.begin(), absolute.end(), '/', '\\');

    PackWriter writer;
    // One name climbs out of the folder, one starts at the root, one ends in a separator, one has
    // a drive letter, and one is the path of the real file. AddEntryAsIs is used so that they
    // reach the pack as written.
    for (const char* name : {"..\\..\\escape.txt", "\\abs\\secret.txt", "sub\\", "c:\\x.txt", absolute.c_str()})
        ASSERT_TRUE(writer.AddEntryAsIs(name, "pack bytes", 10));
    ASSERT_TRUE(writer.AddEntry("ok/file.txt", "ok bytes", 8));
    dir.Write("names.pak", writer.Build());
    test::LogCapture log;
    ASSERT_TRUE(Mount(Q("names.pak")));
    // One message for each of the five names; ok/file.txt causes none.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "has an unsafe name and is left out"), 5) << log.All();

    // Run two folders down, where "..\\..\\" would leave the work folder.
    files_test::TempDir work;
    work.Write("a/b/keep", "");
    ASSERT_TRUE(plat::ChangeDirectory(work.Path("a/b").c_str()));
    std::vector<std::string> listed;
    for (const char* name = FileServer::FindFirst("*"); name; name = FileServer::FindNext())
        listed.push_back(name);
    // The search must not offer a refused name either, since callers open what it lists.
    EXPECT_EQ(listed, std::vector<std::string>{"ok\\file.txt"});
    for (const std::string& name : listed) {
        EXPECT_EQ(Load(name.c_str()), "ok bytes");
        FileHandle handle;
        FileServer::OpenFile(name.c_str(), handle, kStreamRead);
        EXPECT_TRUE(handle.IsOpen());
    }
    EXPECT_FALSE(FileServer::FileExists("..\\..\\escape.txt"));
    EXPECT_FALSE(FileServer::FileExists("sub\\"));
    EXPECT_EQ(Load(absolute.c_str()), "disk secret");  // asked for by its own absolute name: the disk
    // From a/b, two steps up is the work folder itself, so an escaped file would turn up here.
    EXPECT_FALSE(work.Exists("escape.txt"));
    // This folder is not a TempDir, so the test has to remove it.
    std::system(("rm -rf '" + outside + "'").c_str());
}

TEST_F(FileServerTest, ProfileSearchListsTheFolderOnDisk)
{
    dir.Write("profiles/Alice.prfl", "a");
    dir.Write("profiles/bob.prfl", "b");
    dir.Write("profiles/notes.txt", "n");
    std::string folder = dir.Path("profiles") + "/";
    std::set<std::string> found;
    // Works without a mount. The folder is passed with its trailing slash, and each result is that
    // text plus the name as spelled on disk.
    for (const char* name = FileServer::FindFirstProfile(folder.c_str()); name; name = FileServer::FindNextProfile())
        found.insert(name);
    EXPECT_EQ(found, (std::set<std::string>{folder + "Alice.prfl", folder + "bob.prfl"}));
}

// Turns each call into one string, such as "r a.txt" for an open or path, offset and size for a
// read, so a test can compare whole lists.
class Recorder : public FileAccessListener {
public:
    void OnFileOpen(const char* path, const char* flag) override { opens.push_back(std::string(flag) + " " + path); }
    void OnAsyncRead(const char* path, int offset, int size) override
    {
        reads.push_back(std::string(path) + " " + std::to_string(offset) + " " + std::to_string(size));
    }
    std::vector<std::string> opens, reads;
};

TEST_F(FileServerTest, TheAccessRecordHearsOfEveryOpen)
{
    dir.Write("data/a.txt", "aaaa");
    dir.Write("p.pak", PackOf({{"b.txt", "bbbb"}}));
    ASSERT_TRUE(Mount(Q("data") + Q("p.pak")));
    files_test::TempDir work;
    plat::ChangeDirectory(work.Path().c_str());
    Recorder recorder;
    FileServer::SetFileAccessListener(&recorder);
    Load("A.txt");
    Load("b.txt");
    FileHandle handle;
    FileServer::OpenFile("written.txt", handle, kStreamWrite);
    handle.Close();
    FileServer::OpenFile("a.txt", handle, kStreamRead);
    char bytes[4];
    // Nothing starts or dispatches the queue here: the listener hears of the read when it is
    // queued.
    ASSERT_TRUE(handle.GetStream()->ReadAsync(bytes, 1, 2, nullptr, nullptr, 0));
    // The listener gets the key, so A.txt is heard as a.txt. Loads and opens both count, from a
    // folder or a pack.
    EXPECT_EQ(recorder.opens, (std::vector<std::string>{"r a.txt", "r b.txt", "w written.txt", "r a.txt"}));
    ASSERT_EQ(recorder.reads.size(), 1u);
    // Only the end of the text is checked, as the path may have folders in front.
    EXPECT_NE(recorder.reads[0].find("a.txt 1 2"), std::string::npos) << recorder.reads[0];
    FileServer::SetFileAccessListener(nullptr);
    Load("a.txt");
    // Still 4: with the listener detached, the last load went unheard.
    EXPECT_EQ(recorder.opens.size(), 4u);
}

TEST_F(FileServerTest, ThreadsLoadFromOnePackAtOnce)
{
    PackWriter writer;
    std::vector<std::string> texts;
    for (int i = 0; i < 16; ++i) {
        // Each entry has its own letter and length, from 3000 to 4500 bytes, so data or a size
        // taken from another entry shows up as wrong.
        texts.push_back(std::string(3000 + i * 100, static_cast<char>('a' + i)));
        writer.AddEntry(("f" + std::to_string(i)).c_str(), texts.back().data(), static_cast<uint32_t>(texts.back().size()));
    }
    dir.Write("many.pak", writer.Build());
    ASSERT_TRUE(Mount(Q("many.pak")));
    // The threads only count their errors; the one check is made after all of them have joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 200; ++k) {
                // Each thread starts at its own entry and goes round all 16: in round 0 thread 5
                // reads f5, in round 11 it is back at f0. So different entries of the one pack are
                // wanted at the same time.
                int i = (k + t) % 16;
                if (Load(("f" + std::to_string(i)).c_str()) != texts[static_cast<size_t>(i)])
                    ++wrong;
                FileHandle handle;
                FileServer::OpenFile(("f" + std::to_string(i)).c_str(), handle, kStreamRead);
                std::string text(texts[static_cast<size_t>(i)].size(), 0);
                // A short read counts as an error too. Each round thus goes both ways, through
                // LoadFile and through a stream.
                if (!handle.IsOpen() || handle.GetStream()->Read(text.data(), static_cast<uint32_t>(text.size())) != text.size() ||
                    text != texts[static_cast<size_t>(i)])
                    ++wrong;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FileServerTest, ExecReadsItsFileThroughTheFileServer)
{
    dir.Write("data/autoexec.cfg", "alias fromDisk \"echo disk\"\n");
    dir.Write("cfg.pak", PackOf({{"packed.cfg", "alias fromPack \"echo pack\"\n"}}));
    ASSERT_TRUE(Mount(Q("data") + Q("cfg.pak")));
    // Commands are registered for the whole process, so this is done only if no other test has
    // done it.
    if (!FindCommand("exec"))
        RegisterBuiltinCommands();
    // Drops whatever an earlier test left in the buffer, so that only the two exec lines count.
    ClearCommandBuffer();
    ExecuteCommandLine("exec autoexec");
    ExecuteCommandLine("exec PACKED.txt");  // the extension becomes "cfg"
    ExecuteCommandBuffer();
    EXPECT_NE(FindAlias("fromDisk"), nullptr);
    EXPECT_NE(FindAlias("fromPack"), nullptr);
    test::LogCapture log;
    ExecuteCommandLine("exec missing");
    EXPECT_TRUE(log.Contains("failed to read file 'missing.cfg'")) << log.All();
    // Aliases outlive the test as well, so they are removed by hand.
    RemoveAlias("fromDisk");
    RemoveAlias("fromPack");
}

// Links that lead back into the tree, a tree deeper than the scan goes, and
// lists naming system folders or holding random bytes: each mount ends,
// logs what it left out and keeps every ordinary entry.
TEST_F(FileServerTest, TheScanFollowsNoLinkBackAndStopsAtItsDepth)
{
    dir.Write("data/a/one.txt", "1");
    dir.Write("data/b/two.txt", "2");
    dir.Write("outside/three.txt", "3");
    // Four links: self leads to the root of the scan, up to the parent folder, sideways to a
    // sibling, and out to a folder beside the root. The first three would give files a second name
    // or send the scan round for ever.
    ASSERT_EQ(symlink(dir.Path("data").c_str(), dir.Path("data/a/self").c_str()), 0);
    ASSERT_EQ(symlink("..", dir.Path("data/b/up").c_str()), 0);
    ASSERT_EQ(symlink(dir.Path("data/b").c_str(), dir.Path("data/a/sideways").c_str()), 0);
    ASSERT_EQ(symlink(dir.Path("outside").c_str(), dir.Path("data/a/out").c_str()), 0);
    std::string deep = "data";
    for (int i = 0; i < 40; ++i) {
        deep += "/d";
        // The file fN lies N + 1 folders down: f0 in the first d, f31 in the 32nd and f32 in the
        // 33rd.
        dir.Write(deep + "/f" + std::to_string(i) + ".txt", "x");
    }
    test::LogCapture log;
    ASSERT_TRUE(Mount(Q("data")));
    EXPECT_EQ(Load("a/one.txt"), "1");
    EXPECT_EQ(Load("b/two.txt"), "2");
    // A link to a folder outside the tree is followed.
    EXPECT_EQ(Load("a/out/three.txt"), "3");
    // Links to folders of the tree are not: the tree has their names.
    EXPECT_FALSE(FileServer::FileExists("a/self/a/one.txt"));
    EXPECT_FALSE(FileServer::FileExists("b/up/a/one.txt"));
    EXPECT_FALSE(FileServer::FileExists("a/sideways/two.txt"));
    // One each for self, up and sideways; the link out is followed without a warning.
    EXPECT_EQ(log.Count(LogLevel::WARNING, "links to a folder scanned already; not followed"), 3) << log.All();
    // Folders 1 to 32 below the root are scanned, the 33rd is not.
    std::string name;
    for (int i = 0; i < 32; ++i)
        name += "d/";
    EXPECT_TRUE(FileServer::FileExists((name + "f31.txt").c_str()));
    EXPECT_FALSE(FileServer::FileExists((name + "d/f32.txt").c_str()));
    // One warning although 40 folders are nested: the scan stops at the 33rd and never sees those
    // below it.
    EXPECT_EQ(log.Count(LogLevel::WARNING, "is more than 32 folders below its root; not scanned"), 1) << log.All();
}

// Enough names that differ from their keys in case to outgrow the name pool
// several times over while they are entered.
TEST_F(FileServerTest, ManyMixedCaseNamesOutgrowTheNamePool)
{
    // With number and extension a name has 85 to 88 characters, so 3000 of them make about 263,000
    // bytes.
    const std::string stem(80, 'N');
    for (int i = 0; i < 3000; ++i)
        dir.Write("data/" + stem + std::to_string(i) + ".TXT", std::to_string(i));
    ASSERT_TRUE(Mount(Q("data")));
    // Each name is entered once and none is lost; folders are not counted.
    EXPECT_EQ(FileServer::GetTableSize(), 3000);
    // Steps of 499 sample seven names from 0 to 2994, so both early names, entered before the pool
    // grew, and late ones may be tested.
    for (int i = 0; i < 3000; i += 499)
        EXPECT_EQ(Load((stem + std::to_string(i) + ".txt").c_str()), std::to_string(i));
}

TEST_F(FileServerTest, SystemFoldersAndRandomListsMountWithoutHarm)
{
    dir.Write("data/keep.txt", "keep");
    {
        test::LogCapture log;
        // Paths without quotes are accepted in the list as well. data comes last, so it is reached
        // only if both system folders come to an end.
        EXPECT_TRUE(Mount("/proc/self/fd\n/proc/self\n" + Q("data")));
        EXPECT_EQ(Load("keep.txt"), "keep");
        // /proc/self/fd holds a link to the folder its own scan has open;
        // /proc/self leads to the whole file system and back.
        EXPECT_TRUE(log.Contains(LogLevel::WARNING, "FileServer: folder '/proc/self/fd/")) << log.All();
        EXPECT_TRUE(log.Contains(LogLevel::WARNING, "is a folder scanned already; not scanned again")) << log.All();
        FileServer::Shutdown();
    }
    // A fixed seed, so the same lists come up in each run.
    std::srand(40);
    for (int round = 0; round < 3; ++round) {
        std::string list;
        for (int i = 0; i < 2000; ++i)
            list += static_cast<char>(std::rand() & 0xFF);
        test::LogCapture log;
        // The newline ends the last random line, so that the data line stands on its own. The
        // result of Mount is not checked; what counts is that keep.txt can still be loaded.
        Mount(list + "\n" + Q("data"));
        EXPECT_EQ(Load("keep.txt"), "keep") << "round " << round;
        // Lines that name nothing are logged and skipped.
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, "from datasource file is")) << "round " << round;
        FileServer::Shutdown();
    }
}

}  // namespace
}  // namespace vk2
