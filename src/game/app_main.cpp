/*
 * Carries a run from the command line to the exit code. RunApplication deals with the one-shot
 * switches and the single-copy guard, then AppMain brings up the file and script servers, builds
 * an Application and lets InitEngine start the subsystems before options.Run() takes over.
 * ShutdownEngine follows whether or not InitEngine succeeded, so it has to cope with a partly
 * started engine. Log lines from before the log file opens are buffered, then replayed by the
 * Application constructor, or to stderr after an early failure. A start that fails after
 * InitEngine reaches the exit code through startFailed.
 */
#include "game/app_main.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "app/clock/game_clock.h"
#include "app/config/engine_commands.h"
#include "app/config/game_config.h"
#include "app/devtools/data_precacher.h"
#include "app/devtools/debug_menu.h"
#include "app/devtools/selector.h"
#include "app/devtools/var_adjuster.h"
#include "app/debug_text/quad2d_buffer.h"
#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "app/stats/file_access_print.h"
#include "audio/sound_system.h"
#include "app/console/console.h"
#include "app/debug_text/debug_text.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/jobs/profiler.h"
#include "core/kernel/log_sinks.h"
#include "core/kernel/logger.h"
#include "core/kernel/option_list.h"
#include "core/kernel/startup_services.h"
#include "core/text/path.h"
#include "core/xml/xml_document.h"
#include "entity/achievements.h"
#include "entity/content_manager.h"
#include "entity/save_state_machine.h"
#include "entity/warning_message.h"
#include "game/game_commands.h"
#include "game/graphers.h"
#include "game/stats_overlay.h"
#include "world/drawing/static_draw.h"
#include "game/loading.h"
#include "game/remote_console.h"
#include "game/shell_hooks.h"
#include "physics/model_physics.h"
#include "physics/physics_world.h"
#include "platform/fs/file_system.h"
#include "platform/os/message_box.h"
#include "platform/os/quit_signal.h"
#include "platform/random.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "render/material/material_manager.h"
#include "particles/beam_system.h"
#include "particles/particles_storage.h"
#include "render/video/video_decoder.h"
#include "render/model/model_manager.h"
#include "render/model/render_model.h"
#include "render/texture/texture.h"
#include "script/global_natives.h"
#include "script/script_server.h"
#include "ui/fonts/debug_font_source.h"
#include "ui/fonts/font_manager.h"
#include "ui/locale/vk2_locale.h"
#include "ui/manager/ui_manager.h"
#include "ui/widgets/ui_widgets.h"

namespace vk2 {

namespace {

Application* g_application = nullptr;

// What is logged while the data folders mount, before the log file can open.
StartupLogBuffer g_startupLog;
// Where the log goes when its file cannot be written.
DebugOutputSink g_stderrLog;
// True only between AttachStartupLog and the next DetachStartupLog. Further detach calls then do
// nothing, so the buffered lines are replayed once.
bool g_startupLogAttached = false;

void AttachStartupLog()
{
    if (Logger* logger = GetLogger()) {
        // Takes all levels, because the mask that the run wants is applied only at the replay.
        logger->AddSink(&g_startupLog, kLogMaskAll);
        g_startupLogAttached = true;
    }
}

// Hands the start-up lines to the log file, or to stderr without one.
void DetachStartupLog(LogSink* file, uint32_t mask)
{
    if (!g_startupLogAttached)
        return;
    if (Logger* logger = GetLogger())
        logger->RemoveSink(&g_startupLog);
    g_startupLogAttached = false;
    g_startupLog.ReplayInto(file ? *file : static_cast<LogSink&>(g_stderrLog), mask);
}
// Created in AppMain for -filesLog and deleted in RunApplication, after the file server it
// listened to has shut down.
FileAccessLog* g_fileAccessLog = nullptr;
DiscErrorListener g_discListener;
// Null selects the built-in end of the process in DiscErrorListener::OnMessage.
void (*g_discExit)(int) = nullptr;
// Set only after PhysicsWorld::Init succeeds: ShutdownEngine also runs after a start that stopped
// earlier and must not shut down physics that never came up.
bool g_physicsStarted = false;

constexpr const char* kFatalCaption = "Fatal Error. Cannot start game.";

// The option's value: the item after it, when there is one.
const char* OptionValue(const OptionList& options, const char* name)
{
    // An option in the last place has no value. In a list of 4 items, -ds at index 2 gives item 3,
    // while at index 3 it gives null and AppMain falls back to datasources.txt.
    int index = options.Find(name);
    if (index < 0 || index + 1 >= options.Count())
        return nullptr;
    return options.Get(index + 1);
}

bool HasOption(const OptionList& options, const char* name)
{
    return options.Find(name) >= 0;
}

void DeleteUserFile(const char* name)
{
    PathString path;
    UserConfigPath(name, path);
    plat::DeleteFilePath(path.CStr());
}

void DeleteProfiles()
{
    // The folder keeps its spelling: the disk's names are case-sensitive here.
    PathString folder;
    UserConfigPath("profiles", folder);
    folder.Append('/');
    for (const char* found = FileServer::FindFirstProfile(folder.CStr()); found;
         found = FileServer::FindNextProfile())
        plat::DeleteFilePath(found);
}

void RemoveDiscListener()
{
    // The index returns to -1 after the removal, so a second call does nothing.
    if (g_discListener.listenerIndex >= 0)
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(g_discListener.listenerIndex);
    g_discListener.listenerIndex = -1;
}

// Returns false so that a failing step of InitEngine can report and leave in one statement.
bool Fatal(const char* text)
{
    FatalError(text);
    return false;
}

// The script natives' hooks take functions, so GameClock's variable is wrapped and read anew at
// each call.
double ClockGameTime()
{
    return GameClock::gameTime;
}

double ClockRealTime()
{
    return GameClock::realTime;
}

}  // namespace

Application* GetApplication()
{
    return g_application;
}

FileAccessLog* GetFileAccessLog()
{
    return g_fileAccessLog;
}

void SetDiscErrorExit(void (*exitFn)(int code))
{
    g_discExit = exitFn;
}

// --- FileAccessLog -----------------------------------------------------------

FileAccessLog::~FileAccessLog()
{
    Close();
}

bool FileAccessLog::Open(const char* path)
{
    // Reopening ends the old stream first; mode "w" then empties a file that is already there.
    Close();
    stream_ = std::fopen(path, "w");
    return stream_ != nullptr;
}

void FileAccessLog::Close()
{
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
}

void FileAccessLog::OnFileOpen(const char* path, const char* flag)
{
    // Only reads are listed.
    if (!stream_ || !flag || std::strcmp(flag, "r") != 0 || !path || !*path)
        return;
    // The extension is compared case-sensitively: "a.fsb" is left out, "a.FSB" is listed.
    const char* dot = std::strrchr(path, '.');
    if (dot && (std::strcmp(dot, ".fsb") == 0 || std::strcmp(dot, ".fev") == 0))
        return;
    std::fprintf(stream_, "%s\n", path);
    // Flushed line by line, so the list reaches up to the last file even when the process ends
    // abruptly.
    std::fflush(stream_);
}

void FileAccessLog::OnAsyncRead(const char* path, int offset, int size)
{
    if (!stream_ || !path || !*path)
        return;
    std::fprintf(stream_, "AR %s %d %d\n", path, offset, size);
    std::fflush(stream_);
}

// --- DiscErrorListener ---------------------------------------------------------

void DiscErrorListener::OnMessage(const BusMessage& message)
{
    if (message.id != kMsgDiscReadError)
        return;
    int expected = 0;
    // Swaps 0 for 1 atomically. The thread that finds 0 goes on to report the error; a later one
    // finds 1, fails the swap and drops into the endless wait below.
    if (std::atomic_ref<int>(reported).compare_exchange_strong(expected, 1)) {
        FatalError("Disc read error");
        if (g_discExit) {
            g_discExit(1);
            return;
        }
        // _Exit runs no destructors or exit handlers and need not flush, so the open C streams are
        // flushed by hand first.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// --- FatalError ------------------------------------------------------------------

void FatalError(const char* text)
{
    // No start-up fade window exists here: the black frame of the start
    // stands in its place, so there is nothing to stop.
    VK2_FATAL("%s", text);
    plat::ShowMessageBox(kFatalCaption, text, plat::MessageBoxIcon::Error);
}

void FailStart(const char* text)
{
    FatalError(text);
    // The flag is set before the quit is posted, because AppMain reads it once options.Run() has
    // returned. Without an Application only the quit is posted.
    if (g_application)
        g_application->startFailed = true;
    if (MessageBus* bus = GetMessageBus())
        bus->Post(BusMessage{kMsgQuit, 0, 0});
}

// --- Application ---------------------------------------------------------------

Application::Application(OptionList& opts) : options(opts), game(&mainWindow, &opts)
{
    // game is declared before mainWindow, so its constructor has just received the address of a
    // window that was not yet constructed. It may keep that pointer but must not use the window
    // there.
    UserConfigPath("game.log", logPath);
    // Made first, so that the log file has a folder to open in on a first run.
    FileServer::CreateDirectoryTree(GetSystemFolders().userFolder.CStr());
    const uint32_t logMask = GameLogMask(options);
    const bool logOpen = logSink.Open(logPath.CStr());
    if (!logOpen)
        std::fprintf(stderr, "Cannot write the log file '%s': the log goes to stderr\n", logPath.CStr());
    // The buffered lines are replayed before the real sink joins the logger, which keeps older
    // lines ahead of new ones.
    DetachStartupLog(logOpen ? &logSink : nullptr, logMask);
    if (Logger* logger = GetLogger())
        logger->AddSink(logOpen ? static_cast<LogSink*>(&logSink) : &g_stderrLog, logMask);
    devMode = HasOption(options, "-dev");
    RegisterBuiltinCommands();
    SetGameApp(&game);
    g_application = this;
}

Application::~Application()
{
    logSink.Close();
    ClearCommands();
    if (Logger* logger = GetLogger()) {
        logger->RemoveSink(&logSink);
        logger->RemoveSink(&g_stderrLog);
    }
    // Cleared only while it still names this object, so the end of an older Application does not
    // unregister a newer one.
    if (g_application == this)
        g_application = nullptr;
    if (GetGameApp() == &game)
        SetGameApp(nullptr);
}

// --- RunApplication ---------------------------------------------------------------

int RunApplication(OptionList& options)
{
    SetProductName();
    InitSystemFolders();
    // Both reset switches return before the single-copy guard, so they work while another copy is
    // running.
    if (HasOption(options, "-resetcfg")) {
        DeleteUserFile(kUserConfigFile);
        DeleteUserFile(kUserConfigDevFile);
        return 0;
    }
    if (HasOption(options, "-resetprlf")) {
        DeleteProfiles();
        return 0;
    }
    // The system version and remote sessions never refuse here.
    bool guarded = false;
    if (!HasOption(options, "-multiCopies")) {
        if (!AcquireSingleInstance(GetProductName())) {
            char text[256];
            std::snprintf(text, sizeof text, "Can not run another copy of %s!", GetProductName());
            FatalError(text);
            return 1;
        }
        guarded = true;
    }
    int result = AppMain(options);
    // AppMain has several ways out and leaves the log installed on each, so the clean-up sits
    // here, where they meet. The server must lose its pointer before the object is deleted.
    if (g_fileAccessLog) {
        if (FileServer::GetFileAccessListener() == g_fileAccessLog)
            FileServer::SetFileAccessListener(nullptr);
        delete g_fileAccessLog;
        g_fileAccessLog = nullptr;
    }
    // Released only when this run took it; with -multiCopies nothing was acquired.
    if (guarded)
        ReleaseSingleInstance();
    if (HasOption(options, "-relaunchmce"))
        RelaunchMediaCenter();
    return result;
}

int AppMain(OptionList& options)
{
    // Each way out of AppMain has to close this section once: the two early failures do it before
    // they return, the normal path right after InitEngine.
    ProfileBegin("App initialization");
    AttachStartupLog();
    MessageBus* bus = GetMessageBus();
    // A plain write is enough here, because the listener is not yet on the bus.
    g_discListener.reported = 0;
    g_discListener.listenerIndex = bus ? bus->AddListener(&g_discListener) : -1;
    if (g_discListener.listenerIndex >= 0)
        bus->Subscribe(g_discListener.listenerIndex, kMsgDiscReadError);
    GameClock::Reset();
    GetGlobalNativeHooks().gameTime = ClockGameTime;
    GetGlobalNativeHooks().realTime = ClockRealTime;

    const char* datasources = OptionValue(options, "-ds");
    if (!datasources)
        datasources = "datasources.txt";
    if (!FileServer::Init(datasources)) {
        FatalError("Can't initialize file server. Check 'data' dir content and location!");
        // No log file exists before the Application does, so on an early failure the buffered
        // lines go to stderr, filtered by kLogMaskProblems.
        DetachStartupLog(nullptr, kLogMaskProblems);
        FileServer::Shutdown();
        RemoveDiscListener();
        ProfileEnd();
        return 1;
    }
    if (HasOption(options, "-filesLog")) {
        g_fileAccessLog = new FileAccessLog();
        g_fileAccessLog->Open("initing.flog");
        FileServer::SetFileAccessListener(g_fileAccessLog);
    }
    if (!g_scriptServer.Init()) {
        DetachStartupLog(nullptr, kLogMaskProblems);
        FileServer::Shutdown();
        RemoveDiscListener();
        ProfileEnd();
        return 1;
    }
    g_scriptServer.RegisterCommands();
    GlobalScriptNatives::Register(g_scriptServer);
    xml::InstallHeapFunctions();

    bool started = false;
    {
        // The inner scope destroys the Application before the script and file servers stop.
        // startFailed has to be read inside it, as the object is gone afterwards.
        Application app(options);
        started = InitEngine(app);
        ProfileEnd();
        if (started)
            options.Run();
        started = started && !app.startFailed;
        ShutdownEngine(app);
    }
    DetachStartupLog(nullptr, kLogMaskProblems);
    g_scriptServer.Shutdown();
    FileServer::Shutdown();
    RemoveDiscListener();
    // A start that failed is a failed run.
    return started ? 0 : 1;
}

// --- InitEngine -----------------------------------------------------------------

bool InitEngine(Application& app)
{
    OptionList& options = app.options;
    plat::SeedRandom(uint32_t(std::time(nullptr)));

    NoteStartupStep("main window");
    if (!app.mainWindow.Create())
        return Fatal("Can't create main window");
    // Stored before ChooseDisplayMode runs below, because it reads the desktop size from these two
    // variables.
    cvars::cl_desktopWidth.SetInt(app.mainWindow.desktopWidth);
    cvars::cl_desktopHeight.SetInt(app.mainWindow.desktopHeight);

    NoteStartupStep("device globals");
    if (!rend::InitDeviceGlobals(app.mainWindow.Native())) {
        char text[512];
        std::snprintf(text, sizeof text, "Can't create renderer device.\n%s.",
                      rend::GetDeviceErrorText(rend::DeviceLastResult()));
        return Fatal(text);
    }
    NoteStartupStep("device");
    // The device starts with provisional values; SetResolution applies the real size once the
    // configuration has been read.
    if (!rend::CreateDevice(10, 10, false)) {
        char text[512];
        std::snprintf(text, sizeof text, "Can't initialize renderer.\n%s.",
                      rend::GetDeviceErrorText(rend::DeviceLastResult()));
        return Fatal(text);
    }
    plat::PinLoadedLibraries();
    // Runs before the configuration files, so that r_width, r_height and r_fullscreen start from a
    // computed default which those files can replace.
    ChooseDisplayMode();

    NoteStartupStep("impulse system");
    if (!InitImpulseSystem())
        return Fatal("Can't initialize Impulse System");
    RegisterEngineCommands();
    // The game's console commands register here, before the configuration
    // files whose bind lines name them.
    if (!RegisterGameCommands())
        Log(LogLevel::ERROR, __FILE__, __LINE__, "The game's console commands do not all fit the command table");
    // The callbacks are in place before the configuration loads, so a value set there already
    // finds them.
    cvars::file_logAccess.SetChangeCallback(OnFileLogAccessChanged);
    InstallCVarHook(CVarHook::MinimapOrientation, OnMinimapOrientationChanged);
    InstallCVarHook(CVarHook::MaximapMode, OnMaximapModeChanged);
    InstallCVarHook(CVarHook::MaterialParam, OnMaterialParamChanged);

    NoteStartupStep("config.cfg");
    LoadConfig("config.cfg");
    // -safe leaves out only the user's file; config.cfg, autoexec.cfg and -concmd still run. The
    // order lets a later source override an earlier one.
    if (!HasOption(options, "-safe")) {
        PathString user;
        UserConfigPath(app.devMode ? kUserConfigDevFile : kUserConfigFile, user);
        NoteStartupStep(app.devMode ? kUserConfigDevFile : kUserConfigFile);
        LoadUserConfig(user.CStr());
    }
    NoteStartupStep("autoexec.cfg");
    LoadConfig("autoexec.cfg");
    if (const char* commands = OptionValue(options, "-concmd")) {
        NoteStartupStep("-concmd");
        AppendCommandText(commands);
        // Ends the last command of the text. The buffer then runs at once, so -concmd can still
        // change the resolution used below.
        AppendCommandText("\n");
        ExecuteCommandBuffer();
    }

    NoteStartupStep("materials");
    // Texture loads report their progress through the loading callback.
    rend::SetLoadingProgressHook(LoadingCallback);
    if (!rend::InitMaterialManager())
        return Fatal("Can't initialize render materials.");

    NoteStartupStep("resolution");
    bool fullscreen = cvars::r_fullscreen.GetBool();
    // A size that cannot be set is replaced by 1024 x 768 with the same full-screen choice.
    if (!SetResolution(app, cvars::r_width.GetInt(), cvars::r_height.GetInt(), fullscreen))
        SetResolution(app, 1024, 768, fullscreen);
    if (cvars::r_fullscreen.GetBool()) {
        app.mainWindow.cursorShown = false;
        app.mainWindow.SetCursorMode(false);
    }
    rend::StartRenderer();

    NoteStartupStep("black frame");
    if (rend::DeviceBeginScene()) {
        rend::DeviceClear(0, 1);
        rend::DeviceEndScene();
    }
    rend::DevicePresent();
    NoteFramePresented("black");

    NoteStartupStep("locale");
    Vk2Locale::Init();
    Vk2Locale::SelectStartupLanguage();
    NoteStartupStep("fonts");
    if (!StartFontManager())
        return Fatal("Cant initialize fonts");
    NoteStartupStep("debug text");
    DebugText::CreateBuffers();
    InstallDebugFontSource();
    DebugText::Init();
    NoteStartupStep("console");
    CreateConsole(app.devMode);
    NoteStartupStep("loading icon");
    StartLoadingIcon();
    // Without sound the game still runs.
    NoteStartupStep("sound");
    SoundSystem::Create();
    if (SoundSystem* sound = SoundSystem::Get(); sound && !sound->Init())
        Log(LogLevel::WARNING, __FILE__, __LINE__, "Sound system is not available");
    NoteStartupStep("ui");
    RegisterUiWidgets();
    g_uiManager = UiManager::Create();
    // A failure here is logged and the start goes on, unlike the steps that return through Fatal.
    if (!g_uiManager->Init(-1, -1, nullptr, nullptr))
        Log(LogLevel::ERROR, __FILE__, __LINE__, "UiManager::Init() failed: the user interface runs without some of its resources");
    Selector::Create();
    VarAdjuster::Create();
    Grapher::Create();
    // The scene's page of the statistics overlay.
    GetStatsFeed().sceneLines = [](float, float y) { return rend::Scene::DrawStats(y); };

    NoteStartupStep("physics");
    if (!PhysicsWorld::Init())
        return Fatal("Can't initialize physics!");
    // Must follow the successful Init directly: a later Fatal step would otherwise leave the
    // physics world running at shutdown.
    g_physicsStarted = true;
    rend::GetVideoDecoder()->Init();
    NoteStartupStep("models");
    // Set before the manager is created, so that the first model it loads already finds the
    // physics hooks.
    rend::SetModelPhysicsHooks({LoadModelPhysics, ReleaseModelPhysics});
    rend::ModelManager::Create()->CheckStandIns();
    NoteStartupStep("particles");
    rend::ParticlesStorage::Create();
    // Content packages' effect folders load at the next level change.
    ai::ContentManager::SetParticleLoader([](const char* folder) {
        // Looked up at each call instead of captured, so the loader answers false while no storage
        // exists.
        rend::ParticlesStorage* storage = rend::GetParticlesStorage();
        return storage && storage->LoadEffects(folder);
    });
    NoteStartupStep("precache");
    DataPrecacher::Get().Init();
    rend::BeamSystem::Create();
    NoteStartupStep("remote console");
    net::InitDebugServer(app.devMode);
    NoteStartupStep("achievements");
    ai::Achievements_Init();
    ai::SaveStateMachine::Init();
    SetControlMode(kControlGame);
    InitJoystick();

    NoteStartupStep("subscriptions");
    MessageBus* bus = GetMessageBus();
    // The game joins the bus last, when the subsystems above have been started. Without a bus the
    // index stays -1, which ShutdownEngine takes as nothing to remove.
    app.listenerIndex = bus ? bus->AddListener(&app.game) : -1;
    if (app.listenerIndex >= 0) {
        bus->EnableListener(app.listenerIndex, true);
        static const int32_t kIds[] = {125, 109, 110, 116, 117, 118, 111, 112, 114, 108, 122,
                                       121, 50034, 123, 124, 50008, 126, 102, 103, 104, 105};
        for (int32_t id : kIds)
            bus->Subscribe(app.listenerIndex, id);
    }
    NoteStartupStep("ready");
    return true;
}

// --- ShutdownEngine ---------------------------------------------------------------

void ShutdownEngine(Application& app)
{
    ai::Achievements_Shutdown();
    ai::SaveStateMachine::Shutdown();
    ai::ResetErrorMessage();
    net::ShutdownDebugServer();
    SaveUserConfigAtExit(app.devMode);
    // What the game keeps is written: a quit signal's deadline may cut the
    // rest of the tear-down short.
    plat::MarkQuitDataSaved();
    // Progress reports during the tear-down then go to the empty callback in place of the loading
    // screen.
    if (IsLoadingScreenUp())
        SwitchLoadingCallback(EmptyLoadingCallback);
    rend::GetVideoDecoder()->Shutdown();
    DataPrecacher::Get().ReleaseAll();
    // Cleared before ParticlesStorage goes, so that no content package asks for effects from here
    // on.
    ai::ContentManager::SetParticleLoader(nullptr);
    rend::BeamSystem::Destroy();
    rend::ParticlesStorage::Destroy();
    rend::ModelManager::Destroy();
    if (g_physicsStarted)
        PhysicsWorld::Shutdown();
    g_physicsStarted = false;
    if (GetInputDevices())
        ShutdownJoystick();
    // The bus was given a pointer to app.game, which dies with the Application, so the listener
    // has to leave the bus before that.
    if (app.listenerIndex >= 0) {
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(app.listenerIndex);
        app.listenerIndex = -1;
    }
    ShutdownImpulseSystem();
    Selector::Destroy();
    VarAdjuster::Destroy();
    Grapher::Destroy();
    delete g_uiManager;
    g_uiManager = nullptr;
    SoundSystem::Destroy();
    DestroyConsole();
    DebugText::Shutdown();
    UninstallDebugFontSource();
    DebugText::DestroyBuffers();
    StopFontManager();
    rend::SetLoadingProgressHook(nullptr);
    // The device was set up on this window's native handle, so it goes before the window.
    rend::DestroyDevice();
    app.mainWindow.Destroy();
}

// --- display modes -------------------------------------------------------------------

void ChooseDisplayModeFrom(const rend::DisplayModeList& modes, int desktopWidth, int desktopHeight,
                           unsigned quality, int* width, int* height)
{
    // A desktop height of zero or less yields the 4:3 ratio instead of a division by zero.
    float aspect = desktopHeight > 0 ? float(desktopWidth) / float(desktopHeight) : 1.3333334f;
    // Exactly 4:3 counts as not wide. A 1920 x 1080 desktop (about 1.778) is wide: its cap is
    // 1280, at quality 2 it is 1440 and at quality 3 it is 1920, its own width. A desktop 2560
    // wide stops at 2048 there.
    bool wide = aspect > 1.3333334f;
    int cap = wide ? 1280 : 1024;
    if (quality == 2)
        cap = wide ? 1440 : 1280;
    else if (quality == 3)
        cap = desktopWidth < 2048 ? desktopWidth : 2048;
    int w = 1024, h = 768;
    for (int i = 0; i < modes.count; ++i) {
        const rend::DisplayModeEntry& m = modes.modes[i];
        // The height test also keeps the division below from dividing by zero.
        if (m.width < 1024 || m.height == 0)
            continue;
        float modeAspect = float(m.width) / float(m.height);
        float diff = modeAspect - aspect;
        if (diff < 0)
            diff = -diff;
        // A later match replaces an earlier one. For a 1920 x 1080 desktop at quality 2, 1280 x
        // 720 matches, 1360 x 768 is off by 0.007 and is passed over, 1366 x 768 is off by 0.0009
        // and takes over, and 1920 x 1080 exceeds the cap of 1440.
        if (diff < 0.001f && int(m.width) <= cap) {
            w = int(m.width);
            h = int(m.height);
        }
    }
    *width = w;
    *height = h;
}

void ChooseDisplayMode()
{
    rend::DisplayModeList modes;
    rend::EnumDisplayModes(&modes, 1024);
    int w = 1024, h = 768;
    ChooseDisplayModeFrom(modes, cvars::cl_desktopWidth.GetInt(), cvars::cl_desktopHeight.GetInt(),
                          rend::GetDeviceFeatures().defaultQuality, &w, &h);
    cvars::r_width.SetInt(w);
    cvars::r_height.SetInt(h);
    cvars::r_fullscreen.SetInt(1);
}

}  // namespace vk2
