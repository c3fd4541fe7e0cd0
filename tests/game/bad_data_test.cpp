// Whole runs on a scratch copy of the data with one file damaged as a user
// might leave it: each run tells the file and the fault in game.log, loses
// nothing else, and either goes on (exit 0) or stops cleanly (exit 1).
#include <random>
#include <string>

#include "game_run.h"
#include "platform/gpu/recording_device.h"
#include "render/device/render_device.h"

namespace vk2::game_test {
namespace {

// Handed to every RunAndQuit here, so that the game makes its GPU system through this factory
// instead of its usual one.
void RecordingGpu()
{
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
}

std::string RandomBytes(size_t n)
{
    // The seed is fixed and the generator's sequence is set by the C++ standard, so every call
    // yields the same bytes and a failing case can be repeated. A shorter request is a prefix of a
    // longer one.
    std::mt19937 random(40);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

class BadDataTest : public GameRunTest {
protected:
    fs::path Data(const char* relative) const { return root / "data" / relative; }
    // Keeps the first `keep` bytes. substr returns the whole text when the file is shorter than
    // that, so `keep` must lie below the real size or nothing is damaged.
    void Truncate(const char* relative, size_t keep)
    {
        WriteFile(Data(relative), ReadFile(Data(relative)).substr(0, keep));
    }
    std::string Log() const { return ReadFile(UserFolder() / "game.log"); }
};

TEST_F(BadDataTest, EachDamagedFileIsNamedWithItsFault)
{
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* line;
        int exitCode;
    };
    // The lambdas read `root` through the fixture only when called, so each one damages the folder
    // set up for its own case. Expected lines that end in a colon and a space are prefixes: the
    // detail after them is not checked.
    const Case cases[] = {
        {"a syntax error in the UI base script",
         [&] {
             // Lua compiles a whole chunk before running it, so an error on the last line keeps
             // all of the script from running.
             WriteFile(Data("ui/scripts/UiBase.lua"), ReadFile(Data("ui/scripts/UiBase.lua")) + "\nx = = 1\n");
         },
         "UiManager::Init(): UI base script 'UI\\Scripts\\UiBase.lua' failed: ", 0},
        {"a font file cut short", [&] { Truncate("fonts/debug_8.fnt", 700); },
         "Font file 'fonts\\debug_8.fnt' ends inside the block of font Lucida Console_8.000", 1},
        {"a font page cut short", [&] { Truncate("fonts/dejavu_sans_mono_8_1251_n_ms_00.tga", 300); },
         "Font page 'fonts\\dejavu_sans_mono_8_1251_n_ms_00.tga' is cut short: 300 of its 262162 bytes", 1},
        {"font patterns of random words", [&] { WriteFile(Data("fonts/fontpatterns.ptr"), "hello world 12 = ; { }\n"); },
         "FontManager::LoadFontPatterns: no font pattern in file fonts/fontpatterns.ptr", 1},
        {"random bytes in the default model",
         [&] {
             // The copy must come before the damage: without an overwrite option fs::copy throws
             // on a file that already exists.
             fs::copy(BundledData() / "models", root / "data" / "models", fs::copy_options::recursive);
             WriteFile(Data("models/misc/no_model.mdl"), RandomBytes(3000));
         },
         "Default model 'models\\misc\\no_model.mdl' is damaged: it is not a chunk file", 0},
        {"random bytes in the default texture", [&] { WriteFile(Data("textures/misc/no_texture.dds"), RandomBytes(3000)); },
         "Default texture 'textures\\misc\\no_texture.dds' is damaged: it is not a DDS file", 0},
        {"the main menu's entity document cut short", [&] { Truncate("levels/work/mainmenu/Scene.xml", 120); },
         "Level 'levels/work/mainmenu' is not loaded: Level document 'levels\\work\\mainmenu\\Scene.xml' is damaged: ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once before the body, so each pass first closes the
        // fixture before it and then opens a new one. The damage of one case thus never reaches
        // the next, and the last fixture is closed by the framework.
        TearDown();
        SetUp();
        c.damage();
        ChildResult r = RunAndQuit("-logFull", RecordingGpu);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        const std::string log = Log();
        // Exactly one: a fault left untold fails, and so does one told twice.
        EXPECT_EQ(Count(log, c.line), 1) << log;
        // The run read its settings and wrote them back.
        EXPECT_NE(log.find("executing 'config.cfg'"), std::string::npos) << log;
        // Asked of the runs that stop with exit code 1 too.
        EXPECT_TRUE(fs::exists(UserFolder() / "user_config.cfg"));
    }
}

TEST_F(BadDataTest, AClampedSettingIsToldOnceAndKeptClamped)
{
    // -1e309 is beyond the range of a double (about 1.8e308), so this is more than a merely small
    // width; 240 is in range and must come through unchanged.
    WriteFile(root / "data" / "config.cfg", "set r_fullscreen 0\nset r_width -1e309\nset r_height 240\n");
    ChildResult r = RunAndQuit("", RecordingGpu);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log();
    EXPECT_EQ(Count(log, "r_width -1e309 is out of range: 128 used"), 1) << log;
    const std::string user = ReadFile(UserFolder() / "user_config.cfg");
    EXPECT_NE(user.find("seta r_width \"128\""), std::string::npos) << user;
    EXPECT_NE(user.find("seta r_height \"240\""), std::string::npos) << user;
}

// The data folders mount before the log file can open: what the mount
// tells still reaches game.log.
TEST_F(BadDataTest, WhatTheMountTellsReachesTheLogFile)
{
    WriteFile(root / "broken.pak", RandomBytes(512));
    // WriteFile replaces the content, so the old list is read first and the two quoted paths
    // follow it. The second path is never created.
    WriteFile(root / "sources.txt", ReadFile(root / "sources.txt") + "\"" + (root / "broken.pak").string() +
                                        "\"\n\"" + (root / "missing").string() + "\"\n");
    ChildResult r = RunAndQuit("", RecordingGpu);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log();
    // The match starts at the file name because the folder before it changes with the scratch
    // root.
    EXPECT_EQ(Count(log, "broken.pak' is not mounted: it is not a pack or it is damaged"), 1) << log;
    EXPECT_EQ(Count(log, "missing' from datasource file is absent"), 1) << log;
    // The pack that did not mount is not told absent as well.
    EXPECT_EQ(Count(log, "broken.pak' from datasource file is absent"), 0) << log;
}

// A user folder that cannot be written: the log goes to stderr, and the run
// goes on.
TEST_F(BadDataTest, AnUnwritableLogFileSendsTheLogToStderr)
{
    WriteFile(root / "sources.txt", ReadFile(root / "sources.txt") + "\"" + (root / "missing").string() + "\"\n");
    // A plain file in place of a directory stops anything from being created below it, even for a
    // user whose rights would override a read-only folder.
    WriteFile(root / "home" / "My Games", "a file where the user folder's parent belongs");
    ChildResult r = RunAndQuit("", RecordingGpu);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "Cannot write the log file"), 1) << r.output;
    // The absent folder is listed only to give the mount something to tell, which must reach
    // stderr as well.
    EXPECT_EQ(Count(r.output, "missing' from datasource file is absent"), 1) << r.output;
}

}  // namespace
}  // namespace vk2::game_test
