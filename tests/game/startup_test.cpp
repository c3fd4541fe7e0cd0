// Whole starts of the application in a child process: the one-shot
// switches, the refusals, the start-up order, the fatal path and the
// configuration written back.
#include <cstring>
#include <string>

#include "core/console/cvar_table.h"
#include "core/xml/xml_document.h"

#include "core/kernel/startup_services.h"
#include "game/loading.h"
#include "game/shell_hooks.h"
#include "game_run.h"
#include "platform/gpu/recording_device.h"
#include "platform/os/single_instance.h"
#include "platform/os/user_folders.h"
#include "render/device/render_device.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"

namespace vk2::game_test {
namespace {

// The step hook receives just a name, so the path of the trace file travels in this global. SetUp
// fills it before a test starts a run.
std::string g_tracePath;

// Opens, appends and closes for each step, so the steps already reached are on disk even when the
// next one ends the process. Each name ends in a newline, which the order test uses to tell
// "device" from "device globals".
void TraceStep(const char* name)
{
    std::FILE* f = std::fopen(g_tracePath.c_str(), "a");
    if (f) {
        std::fprintf(f, "%s\n", name);
        std::fclose(f);
    }
}

// The recording GPU backend (no pixels), and the step trace.
void RecordingStart()
{
    // Installs a factory, not a system: the device is created later, during the start. A test that
    // wants another backend can therefore replace the factory after calling this function, as the
    // fatal cases do.
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
    GetShellObservers().startupStep = TraceStep;
}

class StartupTest : public GameRunTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the trace path is built from root.
        GameRunTest::SetUp();
        g_tracePath = (root / "trace.txt").string();
    }
    std::string Trace() const { return ReadFile(root / "trace.txt"); }
};

// Each switch must end the process on its own: no quit command is passed, yet the exit code is 0.
// With both switches given, -resetcfg wins, so the second case loses the two configurations but
// keeps one.prfl.
TEST_F(StartupTest, ResetSwitchesDeleteTheirFilesAndOpenNoWindow)
{
    struct Case {
        const char* switches;
        bool configsGone, profilesGone;
    };
    for (const Case& c : {Case{"-resetcfg", true, false}, Case{"-resetcfg -resetprlf", true, false},
                          Case{"-resetprlf", false, true}}) {
        SCOPED_TRACE(c.switches);
        // All four files are written again in each round, since the round before has deleted some
        // of them.
        WriteFile(UserFolder() / "user_config.cfg", "x");
        WriteFile(UserFolder() / "user_config_dev.cfg", "x");
        WriteFile(UserFolder() / "profiles" / "one.prfl", "x");
        WriteFile(UserFolder() / "profiles" / "keep.txt", "x");
        // TraceStep appends, so steps left from an earlier round would otherwise be read as steps
        // of this one.
        std::remove(g_tracePath.c_str());
        ChildResult r = Run(c.switches, RecordingStart);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(fs::exists(UserFolder() / "user_config.cfg"), !c.configsGone);
        EXPECT_EQ(fs::exists(UserFolder() / "user_config_dev.cfg"), !c.configsGone);
        EXPECT_EQ(fs::exists(UserFolder() / "profiles" / "one.prfl"), !c.profilesGone);
        // A file with another extension in the same folder survives, so -resetprlf must not clear
        // the folder as a whole.
        EXPECT_TRUE(fs::exists(UserFolder() / "profiles" / "keep.txt"));
        EXPECT_EQ(Trace().find("main window"), std::string::npos);
    }
}

TEST_F(StartupTest, ASecondCopyIsRefused)
{
    // The lock is taken in a child so that neither it nor the changed environment stays with the
    // test process. That child then starts the game as its own child, giving two processes that
    // compete for one lock.
    ChildResult r = RunInChild([&]() {
        // This process takes the guard's lock file itself, as another copy
        // of the game would, in the folders the run below uses.
        std::string home = (root / "home").string();
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        fs::create_directories(home + "/run");
        // Has to precede GetProductName below, whose result goes into the name of the lock file. A
        // different name would give a different lock, and the second start would not be refused.
        SetProductName();
        plat::UserFolders folders = plat::GetUserFolders();
        // Uses the runtime folder, or the cache folder when there is none. Nothing here releases
        // the lock, so it is still held during the nested run. Exit code 2 separates a failure to
        // take it from the refusal under test.
        if (plat::AcquireInstanceLock(folders.runtimeDir.empty() ? folders.cacheHome : folders.runtimeDir,
                                      plat::InstanceLockFileName(GetProductName(), plat::GetUserName())) < 0)
            return 2;
        // This process holds the guard; a start in a child of it without
        // -multiCopies is the second copy.
        ChildResult second = Run("-ds \"" + Sources() + "\"", RecordingStart);
        // Passes the inner result outwards: the outer child exits with 0, and the refused start
        // shows up as "second=1" in its output.
        std::printf("second=%d\n%s", second.exitCode, second.output.c_str());
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("second=1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Can not run another copy of Vandrel Demo!"), std::string::npos);
    EXPECT_NE(r.output.find("Fatal Error. Cannot start game."), std::string::npos);
}

TEST_F(StartupTest, DatasourcesThatMountNothingStopTheStart)
{
    WriteFile(root / "empty.txt", ".\n");
    // One list exists but yields no data, the other path does not exist at all. Both must end in
    // the same message and exit code 1.
    for (std::string list : {(root / "empty.txt").string(), (root / "missing" / "list.txt").string()}) {
        ChildResult r = Run("-multiCopies -concmd quit -ds \"" + list + "\"", RecordingStart, 20);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("Can't initialize file server. Check 'data' dir content and location!"),
                  std::string::npos);
    }
}

TEST_F(StartupTest, ConfigurationsRunInOrderAndTheUserOneIsWrittenBack)
{
    // Each of the three files echoes its own marker, so the order of the markers in the log is the
    // order in which the files ran.
    WriteFile(root / "data" / "config.cfg", "set r_fullscreen 0\nset r_width 320\nset r_height 240\necho from_config\n");
    WriteFile(UserFolder() / "user_config.cfg", "echo from_user\nseta cam_fovInit \"77\"\n");
    WriteFile(root / "data" / "autoexec.cfg", "echo from_autoexec\nbind esc \"quit\" 65\n");
    // Echoed lines are console lines, which reach the log only with -logFull.
    ChildResult r = RunAndQuit("-logFull", RecordingStart);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string log = ReadFile(UserFolder() / "game.log");
    size_t config = log.find("from_config"), user = log.find("from_user"), autoexec = log.find("from_autoexec");
    ASSERT_NE(config, std::string::npos) << log;
    ASSERT_NE(user, std::string::npos);
    ASSERT_NE(autoexec, std::string::npos);
    EXPECT_LT(config, user);
    EXPECT_LT(user, autoexec);
    std::string trace = Trace();
    const char* order[] = {"main window", "device globals", "device", "impulse system", "config.cfg",
                           "user_config.cfg", "autoexec.cfg", "-concmd", "materials", "resolution",
                           "black frame", "debug text", "loading icon", "physics", "subscriptions", "ready"};
    // Each search starts where the last step was found, so other steps may lie between but none
    // may be out of order. A missing step leaves the position alone and the rest are still
    // checked. If "config.cfg" were missing, its search would match inside "user_config.cfg", and
    // the search for that step, starting five characters into it, would then fail.
    size_t at = 0;
    for (const char* step : order) {
        size_t found = trace.find(std::string(step) + "\n", at);
        EXPECT_NE(found, std::string::npos) << step << " in\n" << trace;
        if (found != std::string::npos)
            at = found;
    }
    std::string saved = ReadFile(UserFolder() / "user_config.cfg");
    EXPECT_NE(saved.find("seta cam_fovInit \"77\""), std::string::npos) << saved;
    // This binding came from autoexec.cfg, so finding it here shows that the file holds the state
    // at exit and not just its old content.
    EXPECT_NE(saved.find("bind esc \"quit\" 65"), std::string::npos) << saved << "\nLOG\n" << log;
}

TEST_F(StartupTest, SafeSkipsOnlyTheUserConfigurationAndDevUsesItsOwn)
{
    // The echo line serves twice: its text in the log shows that the file ran, and its absence
    // from the file afterwards shows that the file was written anew, as echo commands are not
    // kept.
    WriteFile(UserFolder() / "user_config.cfg", "echo from_user\n");
    WriteFile(UserFolder() / "user_config_dev.cfg", "echo from_dev\n");
    ChildResult safe = RunAndQuit("-safe -logFull", RecordingStart);
    ASSERT_EQ(safe.exitCode, 0) << safe.output;
    std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_EQ(log.find("from_user"), std::string::npos);
    EXPECT_NE(log.find("executing 'autoexec.cfg'"), std::string::npos);
    // Still written back: config.cfg was loaded.
    EXPECT_EQ(ReadFile(UserFolder() / "user_config.cfg").find("echo from_user"), std::string::npos);

    ChildResult dev = RunAndQuit("-dev -logFull", RecordingStart);
    ASSERT_EQ(dev.exitCode, 0) << dev.output;
    log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("from_dev"), std::string::npos);
    EXPECT_EQ(ReadFile(UserFolder() / "user_config_dev.cfg").find("echo from_dev"), std::string::npos);
}

TEST_F(StartupTest, TheLogMaskFollowsLogFull)
{
    // The default run goes first, so the log cannot yet hold console lines from the -logFull run.
    ChildResult r = RunAndQuit("", RecordingStart);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Console lines are outside the default mask (warnings, errors, fatal).
    EXPECT_EQ(ReadFile(UserFolder() / "game.log").find("executing 'config.cfg'"), std::string::npos);
    r = RunAndQuit("-logFull", RecordingStart);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(ReadFile(UserFolder() / "game.log").find("executing 'config.cfg'"), std::string::npos);
}

TEST_F(StartupTest, AFatalStepStopsTheStartButShutdownStillSaves)
{
    // text is looked for in the output and, after "[FATAL] ", in the log. stepAfter is a step that
    // must not appear in the trace. configLoaded tells whether user_config.cfg is expected
    // afterwards.
    struct Case {
        const char* text;
        const char* stepAfter;
        bool configLoaded;
        void (*prepare)();
        const char* missingFolder = nullptr;  // taken out of the data for the run
    };
    // The window and device cases fail before the "config.cfg" step, so nothing is saved.
    // Materials and fonts fail after it, so the configuration is written back although the start
    // failed.
    const Case cases[] = {
        {"Can't create main window", "device globals", false,
         [] { setenv("SDL_VIDEODRIVER", "no_such_video_driver", 1); }},
        {"Can't initialize render materials.", "resolution", true, [] {}, "shaders_cache"},
        {"Cant initialize fonts", "debug text", true, [] {}, "fonts"},
        {"Can't create renderer device.\n", "impulse system", false,
         [] { rend::SetGpuSystemFactory([] { return std::unique_ptr<plat::GpuSystem>(); }); }},
        {"Can't initialize renderer.\n", "impulse system", false,
         [] {
             // Here the system exists but refuses to create a device, while the case above gets no
             // system at all. The two must give different messages.
             rend::SetGpuSystemFactory([] {
                 auto system = std::make_unique<plat::RecordingGpuSystem>();
                 system->FailNext("CreateDevice", plat::GPUERR_NOTAVAILABLE);
                 return system;
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A user_config.cfg saved by an earlier case would otherwise decide the last check of this
        // one.
        fs::remove_all(UserFolder());
        std::remove(g_tracePath.c_str());
        if (c.missingFolder)
            fs::remove_all(root / "data" / c.missingFolder);
        // prepare runs after RecordingStart because two of the cases replace the factory that it
        // installs.
        ChildResult r = RunAndQuit("", [&c] {
            RecordingStart();
            c.prepare();
        });
        // Put back straight after the run, so that the next case fails for its own reason and not
        // for this folder.
        if (c.missingFolder)
            fs::copy(BundledData() / c.missingFolder, root / "data" / c.missingFolder, fs::copy_options::recursive);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.text), std::string::npos) << r.output;
        EXPECT_EQ(Trace().find(c.stepAfter), std::string::npos);
        std::string log = ReadFile(UserFolder() / "game.log");
        EXPECT_NE(log.find(std::string("[FATAL] ") + c.text), std::string::npos) << log;
        // Written back only when a configuration had been read before the failure.
        EXPECT_EQ(fs::exists(UserFolder() / "user_config.cfg"), c.configLoaded);
    }
}

TEST_F(StartupTest, ABrokenStartUpScriptStopsTheStartWithItsFirstCause)
{
    // A scratch copy of the data whose first start-up script does not parse.
    WriteFile(root / "data" / "scripts" / "vk2sys.lua", "this is not a script (\n");
    // The quit waits behind "wait 100", and the expected exit code is 1, so the run must end
    // through the failure.
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd \"wait 100; quit\"", RecordingStart);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Can't initialize game logic"), std::string::npos) << r.output;
    std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("Failed to load vk2sys.lua"), std::string::npos) << log;
    EXPECT_NE(log.find("[FATAL] Can't initialize game logic"), std::string::npos) << log;
    // The start stopped there: no level was tried without its game.
    EXPECT_EQ(log.find("physics"), std::string::npos) << log;
    EXPECT_EQ(log.find("level"), std::string::npos) << log;
}

// Does not own the system: the factory hands that to its caller. It is set when the factory runs,
// so it may be used only after the device has been created.
plat::RecordingGpuSystem* g_recording = nullptr;

TEST_F(StartupTest, AFailedModeSwitchFallsBackToThePreviousMode)
{
    ChildResult r = RunAndQuit("", [] {
        rend::SetGpuSystemFactory([] {
            auto system = std::make_unique<plat::RecordingGpuSystem>();
            g_recording = system.get();
            return system;
        });
        // Called for every step, but acts at "ready", when the device exists and g_recording is
        // set.
        GetShellObservers().startupStep = [](const char* step) {
            if (std::strcmp(step, "ready") != 0)
                return;
            // Armed just before the switch, so that the failure hits this Reset and not an earlier
            // call.
            g_recording->FailNext("Reset", plat::GPUERR_INVALIDCALL);
            bool ok = SwitchVideoMode(*GetApplication(), 800, 600, false);
            // Prints 0 for the failed switch. The width and height must read 320x240 again, not
            // the 800x600 asked for.
            std::printf("switch=%d mode=%dx%d\n", ok, cvars::r_width.GetInt(), cvars::r_height.GetInt());
        };
    });
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("switch=0 mode=320x240"), std::string::npos) << r.output;
    EXPECT_NE(ReadFile(UserFolder() / "game.log").find("Switch fail"), std::string::npos);
}

TEST_F(StartupTest, ConcmdWithoutAValueIsIgnored)
{
    // With no value after -concmd, the quit has to come from autoexec.cfg.
    WriteFile(root / "data" / "autoexec.cfg", "wait 3\nquit\n");
    ChildResult r = Run("-multiCopies -ds \"" + Sources() + "\" -concmd", RecordingStart);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Trace().find("-concmd"), std::string::npos);
}

int g_progressCalls = 0;

TEST_F(StartupTest, TextureLoadsReportProgressToTheLoadingCallback)
{
    ChildResult r = RunAndQuit("", [] {
        RecordingStart();
        // Replaces the TraceStep hook set by RecordingStart, so this run writes no trace.
        GetShellObservers().startupStep = [](const char* step) {
            if (std::strcmp(step, "ready") != 0)
                return;
            // The comparison adds 1 for a progress phase and 0 for others. Installing the callback
            // at "ready" leaves the textures loaded during the start out of the count.
            SwitchLoadingCallback([](int phase) { g_progressCalls += phase == kLoadingProgress; });
            // A texture not loaded before (the default one stands in for it).
            rend::ReleaseTexture(rend::LoadTextureFromFile("textures/not_loaded_before", 0));
            std::printf("progress=%d\n", g_progressCalls);
            SwitchLoadingCallback(EmptyLoadingCallback);
        };
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The newline makes the match exact: "progress=10" would not pass.
    EXPECT_NE(r.output.find("progress=1\n"), std::string::npos) << r.output;
}

TEST_F(StartupTest, XmlDocumentsAllocateFromTheEngineHeap)
{
    ChildResult r = RunAndQuit("", [] {
        RecordingStart();
        GetShellObservers().startupStep = [](const char* step) {
            if (std::strcmp(step, "ready") != 0)
                return;
            // The count is compared with this earlier value because the start itself may have
            // parsed XML. The inner block destroys the document before the counters are read, so
            // its memory has been given back by then.
            uint64_t before = xml::AllocationCount();
            {
                pugi::xml_document document;
                document.load_string("<level><entity name=\"a\"/></level>");
            }
            std::printf("xml=%d\n", xml::AllocationCount() > before && xml::ReleaseCount() > 0);
        };
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("xml=1\n"), std::string::npos) << r.output;
}

TEST_F(StartupTest, ThePrototypeOptionNamesTheSequencerDefinition)
{
    // The variable is expanded when the echo runs, after the wait, so the log shows the value that
    // the option left in it.
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() +
                            "\" --prototype proto_one -concmd \"wait 2; echo seq=$(anim_sequencerInheritDef); quit\"",
                        RecordingStart);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(ReadFile(UserFolder() / "game.log").find("seq=proto_one"), std::string::npos);
}

TEST_F(StartupTest, FilesLogListsTheFilesRead)
{
    fs::path flog = fs::current_path() / "initing.flog";
    // The log is written in the executable's folder (the file server makes
    // it current).
    fs::path exeLog = fs::canonical("/proc/self/exe").parent_path() / "initing.flog";
    ChildResult r = RunAndQuit("-filesLog", RecordingStart);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string listed = ReadFile(exeLog);
    // The log lies beside the executable, not under root, so the test removes it itself once it
    // has been read.
    fs::remove(exeLog);
    EXPECT_NE(listed.find("config.cfg"), std::string::npos) << listed;
    EXPECT_NE(listed.find("autoexec.cfg"), std::string::npos);
    (void)flog;
}

TEST_F(StartupTest, FileLogAccessPrintsOpensUntilSwitchedOff)
{
    WriteFile(root / "data" / "second.cfg", "echo second\n");
    WriteFile(root / "data" / "third.cfg", "echo third\n");
    // exec reads a file; cfg_forceSave writes the user configuration.
    ChildResult r = Run("-multiCopies -logFull -ds \"" + Sources() +
                            "\" -concmd \"set file_logAccess 1; exec second.cfg; cfg_forceSave; set file_logAccess 0; "
                            "exec third.cfg; cfg_forceSave; quit\"",
                        RecordingStart);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string log = ReadFile(UserFolder() / "game.log");
    EXPECT_NE(log.find("[r] second.cfg"), std::string::npos) << log;
    // Of the two cfg_forceSave commands just the first runs while logging is on. The second, and
    // the save at shutdown, come after it is switched off, which leaves one write line.
    EXPECT_EQ(Count(log, "[w] "), 1) << log;
    EXPECT_EQ(log.find("[r] third.cfg"), std::string::npos);
}

}  // namespace
}  // namespace vk2::game_test
