// The application's console commands on the recording GPU backend: their
// registration list, the camera and view commands, the screenshot requests
// and their file names, the logo slides' start, players' commands, and the
// camera and language natives.
#include "game/game_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "app/cameras/cameras.h"
#include "app/fake_view_world.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/option_list.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/startup_services.h"
#include "core/lexan/lexan.h"
#include "entity/game_logic.h"
#include "game/capture_commands.h"
#include "game/frame_render.h"
#include "game/game_app.h"
#include "game/game_natives.h"
#include "game/logo_slideshow.h"
#include "game/main_window.h"
#include "platform/gpu/recording_device.h"
#include "platform/os/local_time.h"
#include "render/device/device_features.h"
#include "render/device/render_device.h"
#include "script/script_fixture.h"
#include "support/log_capture.h"
#include "ui/locale/vk2_locale.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vk2 {
namespace {

namespace fs = std::filesystem;

// Runs the game's console commands and script natives, mainly as text lines, and checks what they
// leave behind: camera state, screenshot requests, files, log lines and bus messages. One fixture
// has a GPU device and a full command table, one has only the script server, and one plays slides
// from a temporary data folder. Each points the global application pointer at its own GameApp and
// clears it again in TearDown, before that object dies. A screenshot command only fills in or
// queues a request on the application; frame steps then carry it out. The bus, the cvars and the
// command table are shared by the process and carry over between tests.
std::string ReadText(const fs::path& path)
{
    // Binary mode keeps line ends as they are on disk, so an exact comparison of the contents is
    // possible.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// 4 May, 19:21:07.
bool FixedTime(plat::CalendarTime* out)
{
    *out = plat::CalendarTime{2026, 5, 4, 19, 21, 7};
    return true;
}

void StartServices()
{
    // The test program runs many tests in one process, so the cvars, the bus and the pools are
    // made only if an earlier test has not done so.
    if (!AreStaticCVarsRegistered())
        RegisterStaticCVars();
    CreateLogger();
    if (!GetMessageBus())
        CreateMessageBus();
    static bool pools = (Lexan::InitPools(), true);
    (void)pools;
}

// The completion lines a command offers.
class Completions : public CompletionList {
public:
    std::vector<std::string> lines;

protected:
    void AddLine(const char* line) override { lines.push_back(line); }
};

std::vector<std::string> Complete(const char* line)
{
    // Takes the path of a completion request: split the line, find the command by its first word,
    // let its callback add lines. An unknown command or one without a callback gives an empty
    // list.
    CommandArgs args;
    args.TokenizeLine(line);
    Completions list;
    ConsoleCommand* command = FindCommand(args[0]);
    if (command && command->complete)
        command->complete(args, list);
    return list.lines;
}

// Messages of a set of ids as the bus delivers them.
class BusRecorder : public BusListener {
public:
    explicit BusRecorder(std::initializer_list<int32_t> ids)
    {
        // A listener gets a slot first, is then enabled, and subscribes to each id it wants.
        // Messages of other ids are not asked for, so the tests can count what arrives.
        index = GetMessageBus()->AddListener(this);
        GetMessageBus()->EnableListener(index, true);
        for (int32_t id : ids)
            GetMessageBus()->Subscribe(index, id);
    }
    // The bus outlives the recorder; a slot left behind would point at a destroyed object.
    ~BusRecorder() override { GetMessageBus()->RemoveListener(index); }
    void OnMessage(const BusMessage& m) override { seen.push_back(m); }
    std::vector<BusMessage> seen;
    int index = -1;
};

// Sets up an off-screen 320 x 240 device, initialised cameras and a command table with the
// built-in commands first and the game's after them. A game command with list index i therefore
// stands at m_builtins + i.
class GameCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartServices();
        InitSystemFolders();
        // With the clock held still, stamped file names are known in advance: the stamp is
        // 05.04-19.21.07, as month, day, hour, minute and second.
        plat::SetLocalTimeSource(FixedTime);
        cvars::r_fullscreen.SetInt(0);
        cvars::r_msaa.SetInt(0);
        rend::SetDeviceCapsLogFolder(fs::temp_directory_path().c_str());
        rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
        ASSERT_TRUE(rend::InitDeviceGlobals());
        ASSERT_TRUE(rend::CreateDevice(320, 240, false));
        cvars::r_width.SetInt(320);
        cvars::r_height.SetInt(240);
        m_game.cameras = std::make_unique<Cameras>();
        m_game.cameras->Init();
        // The handlers reach the application through this global pointer, so it is set before a
        // test can run a command.
        SetGameApp(&m_game);
        // The table may still hold an earlier test's commands. Clearing it and counting after the
        // built-ins gives the offset at which the game's list begins.
        ClearCommands();
        RegisterBuiltinCommands();
        m_builtins = CommandCount();
        ASSERT_TRUE(RegisterGameCommands());
    }
    void TearDown() override
    {
        // The wait comes first, since a running job may still need the cameras and the device that
        // are torn down below.
        WaitRenderJobs();
        SetGameApp(nullptr);
        m_game.cameras->Shutdown();
        cvars::cam_mode.SetInt(0);
        plat::SetLocalTimeSource(nullptr);
        rend::DestroyDevice();
        rend::SetGpuSystemFactory(nullptr);
    }
    rend::Camera& Free() { return *m_game.cameras->freeCamera; }
    fs::path Screenshots() const { return fs::path(GetSystemFolders().userFolder.CStr()) / "Screenshots"; }
    // Runs the screenshot machine until it is idle again.
    void Shoot()
    {
        // The limit of 40 frames keeps a capture that never finishes from hanging the test; the
        // checks after it then fail instead. Textures are prepared before each step, in the order
        // a frame needs them.
        for (int frame = 0; frame < 40 && m_game.screenshot.state != 0; ++frame) {
            PrepareScreenshotTextures(m_game);
            ScreenshotStep(m_game);
        }
        PrepareScreenshotTextures(m_game);
    }
    // The request's name with forward slashes; the request and those
    // waiting are dropped.
    std::string Take()
    {
        std::string name = m_game.screenshot.name.CStr();
        std::replace(name.begin(), name.end(), '\\', '/');
        // State 0 makes the machine idle, so the next request starts at once. Were it left busy,
        // that request would join the queue and the name read next would still be the old one.
        m_game.screenshot.state = 0;
        m_game.screenshot.queued.clear();
        return name;
    }

    MainWindow m_window;
    GameApp m_game{&m_window, nullptr};
    test::LogCapture m_log;
    int m_builtins = 0;
};

TEST_F(GameCommandsTest, TheCommandsStandInListOrderOnceEachWithTheirCompletions)
{
    // Places of the list: its ends and where each group begins.
    const std::pair<int, const char*> places[] = {
        {0, "resolution"},         {1, "cam_fly"},           {18, "cam_startRecording"}, {20, "particles_stop"},
        {24, "g_screenshot"},      {29, "r_reloadPostEffects"}, {33, "cam_save"},       {44, "cam_vehSaveFixedPosition"},
        {48, "selector_models"},   {50, "showCursor"},       {52, "nav_generate"},       {59, "wg_createNode"},
        {71, "cl_toggleSpectatorTarget"}, {75, "displayCredits"}, {78, "profile_save"},  {83, "dummyMenu_up"},
        {86, "camInitDefault"},    {108, "chess_setCameraAngles"}, {122, "-camRotateDown"},
    };
    // The difference leaves out the built-in commands, so the check holds however many of those
    // there are.
    ASSERT_EQ(CommandCount() - m_builtins, kGameCommandCount);
    for (const auto& [index, name] : places)
        EXPECT_STREQ(GetCommandByIndex(m_builtins + index)->name, name) << index;
    const std::set<std::string> completing = {
        "resolution", "anim_play",  "g_screenshot", "g_debugshot",  "g_cubeScreenshot", "g_gameshot",
        "g_allaroundshot", "cam_set", "cam_animPlay", "cam_animStop", "setPin",          "wg_load",
        "npc_go",     "npc_teleport", "veh_drive",  "profile_load", "profile_delete",
    };
    // A name entered twice by mistake would make the set smaller, so the size is checked before
    // the set is relied on.
    ASSERT_EQ(completing.size(), 17u);
    std::set<std::string> names;
    for (int i = 0; i < kGameCommandCount; ++i) {
        ConsoleCommand* c = GetCommandByIndex(m_builtins + i);
        EXPECT_STREQ(c->name, GameCommandName(i));
        // Looking the name up has to lead back to this very entry. If a built-in command had the
        // same name, the lookup could find that one instead.
        EXPECT_EQ(FindCommand(c->name), c) << c->name;
        names.insert(c->name);
        // Compares both ways: a listed command without a completion fails, and so does an unlisted
        // command that has one.
        EXPECT_EQ(c->complete != nullptr, completing.count(c->name) == 1) << c->name;
    }
    EXPECT_EQ(names.size(), size_t(kGameCommandCount));

    // The word after cmdList narrows the listing, and its last console line gives the number of
    // commands shown, here 31.
    ExecuteCommandLine("cmdList cam_");
    const auto console = m_log.Console();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "\n31 commands");
}

TEST_F(GameCommandsTest, AFullCommandTableRefusesTheRegistration)
{
    ClearCommands();
    // Fills all but 40 places. The game's list is longer than that, as its indices reach at least
    // 122, so its registration has to run out of room. The names lie in a static array and stay
    // valid for as long as the table holds the fillers.
    static char names[kMaxCommands - 40][16];
    for (int i = 0; i < kMaxCommands - 40; ++i) {
        std::snprintf(names[i], sizeof names[i], "filler%d", i);
        ASSERT_NE(RegisterCommand(names[i], [](const CommandArgs&) {}), nullptr);
    }
    EXPECT_FALSE(RegisterGameCommands());
    // The refusal comes after the free places are used up: the table is full, not put back to the
    // fillers alone.
    EXPECT_EQ(CommandCount(), kMaxCommands);
    ClearCommands();
}

TEST_F(GameCommandsTest, CamFlyMovesTheCurrentCamera)
{
    struct Case {
        const char* line;
        Vec3 position, target;
    };
    // Without a direction the camera keeps its old one at unit length. From (0, 15, -15) towards
    // the origin that is (0, -0.7071, 0.7071), and added to (1, 2, 3) it gives the target (1,
    // 1.2929, 3.7071). A given direction is added at its full length: (1, 2, 3) + (0, 0, 5) = (1,
    // 2, 8).
    const Case cases[] = {
        {"cam_fly 1 2 3", {1, 2, 3}, {1, 1.2928932f, 3.7071068f}},
        {"cam_fly 1 2 3 0 0 5", {1, 2, 3}, {1, 2, 8}},
        // Wrong counts and numbers past the float range change nothing.
        {"cam_fly 1 2", {0, 15, -15}, {0, 0, 0}},
        {"cam_fly 1 2 3 4", {0, 15, -15}, {0, 0, 0}},
        {"cam_fly 1e39 2 3", {0, 15, -15}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts from the same view, so a refused line can be recognised by these values
        // still standing.
        Free().position = {0, 15, -15};
        Free().target = {0, 0, 0};
        Free().up = {0, 0, 1};
        ExecuteCommandLine(c.line);
        EXPECT_NEAR(Free().position.x, c.position.x, 1e-5f);
        EXPECT_NEAR(Free().position.y, c.position.y, 1e-5f);
        EXPECT_NEAR(Free().position.z, c.position.z, 1e-5f);
        EXPECT_NEAR(Free().target.x, c.target.x, 1e-5f);
        EXPECT_NEAR(Free().target.y, c.target.y, 1e-5f);
        EXPECT_NEAR(Free().target.z, c.target.z, 1e-5f);
    }
    // The loop had turned up to the z axis; an accepted cam_fly sets it back to the y axis.
    ExecuteCommandLine("cam_fly 1 2 3");
    EXPECT_EQ(Free().up, (Vec3{0, 1, 0}));
    // One usage line for each of the three refused cases, the number out of range among them.
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "Use cam_fly <x> <y> <z> [<dirX> <dirY> <dirZ>]"), 3);
}

TEST_F(GameCommandsTest, HeldMovementKeysAddUpOnTheFlyAxes)
{
    // Each press adds to an axis and each release takes the same amount off. Forward and backward
    // held together give 1 - 1 = 0, and letting go of both returns to 0 again.
    float* axes = m_game.cameras->input.movement;
    ExecuteCommandLine("+cam_moveForward");
    ExecuteCommandLine("+cam_moveBackward");
    EXPECT_EQ(axes[0], 0.0f);
    ExecuteCommandLine("-cam_moveForward");
    ExecuteCommandLine("-cam_moveBackward");
    EXPECT_EQ(axes[0], 0.0f);
    ExecuteCommandLine("+cam_moveForwardFast");
    ExecuteCommandLine("+cam_strafeLeft");
    // The fast key weighs 2 on the forward axis; left is the negative side of the strafe axis, at
    // -1.
    EXPECT_EQ(axes[0], 2.0f);
    EXPECT_EQ(axes[1], -1.0f);
    // Both held keys are released before the next press. Otherwise strafing right would start from
    // -1 and end at 1 instead of 2.
    ExecuteCommandLine("-cam_moveForwardFast");
    ExecuteCommandLine("-cam_strafeLeft");
    ExecuteCommandLine("+cam_strafeRightFast");
    EXPECT_EQ(axes[0], 0.0f);
    EXPECT_EQ(axes[1], 2.0f);
}

TEST_F(GameCommandsTest, PresetsTakeAnIndexInAnyBase)
{
    Cameras& c = *m_game.cameras;
    ASSERT_NE(c.ActiveCamera(), nullptr);
    c.ActiveCamera()->position = {4, 5, 6};
    // A 0x prefix means hexadecimal and a leading 0 means octal, so 010 is index 8 and in range,
    // while plain 10 below is out of range.
    ExecuteCommandLine("cam_save 0x3");
    EXPECT_EQ(c.presetPositions[3], (Vec3{4, 5, 6}));
    ExecuteCommandLine("cam_save 010");
    EXPECT_EQ(c.presetPositions[8], (Vec3{4, 5, 6}));
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "Camera index out of bounds"), 0);
    ExecuteCommandLine("cam_save 10");
    // 4294967299 is 2^32 + 3. Cut to 32 bits it would become 3, a valid preset, so the range has
    // to be checked before the number is narrowed.
    ExecuteCommandLine("cam_restore 4294967299");
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "Camera index out of bounds\n"), 2);
    ExecuteCommandLine("cam_save");
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "Usage: /cam_save <camIdx>\n"), 1);
}

TEST_F(GameCommandsTest, CamSetFallsBackToTheAnimatedCameras)
{
    auto animated = std::make_unique<AnimatedCamera>();
    animated->name = "X";
    animated->duration = 4.0f;
    m_game.cameras->animated.push_back(std::move(animated));
    ExecuteCommandLine("cam_set X");
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "No camera with"), 0);
    // Camera modes from 11 on stand for the animated cameras in list order. X was added last, so
    // its index is size - 1; as the only one in the list it gets mode 11 + 1 - 1 = 11.
    EXPECT_EQ(cvars::cam_mode.GetInt(), 11 + int(m_game.cameras->animated.size()) - 1);
    ExecuteCommandLine("cam_set Nobody");
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "No camera with 'Nobody' name\n"), 1);
    ExecuteCommandLine("cam_animPlay Nobody 1");
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "No camera with 'Nobody' name\n"), 2);
    // The completion repeats the command in front of each name, so a line can be run as it stands.
    EXPECT_EQ(Complete("cam_set"), (std::vector<std::string>{"cam_set X"}));
}

// The lines a cinematic's camera step puts in the command buffer switch to
// the animated camera and play it once.
TEST_F(GameCommandsTest, ACinematicsCameraStepPlaysTheCamera)
{
    // The wanted camera comes second, so a lookup that simply took the first one would fail here.
    for (const char* name : {"other", "intro"}) {
        auto animated = std::make_unique<AnimatedCamera>();
        animated->name = name;
        animated->duration = 4.0f;
        m_game.cameras->animated.push_back(std::move(animated));
    }
    AppendCommandText("cam_set intro\n");
    AppendCommandText("cam_animPlay intro\n");
    // AppendCommandText only stores the lines. They run here, in order, which puts the switch to
    // the camera before its start.
    ExecuteCommandBuffer();
    const AnimatedCamera* intro = m_game.cameras->FindAnimatedCamera("intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(cvars::cam_mode.GetInt(), 11 + int(m_game.cameras->animated.size()) - 1);
    EXPECT_TRUE(intro->playing);
    // Only the named camera may start; the other one in the list stays still.
    EXPECT_FALSE(m_game.cameras->FindAnimatedCamera("other")->playing);
    ExecuteCommandLine("cam_animStop intro");
    EXPECT_FALSE(intro->playing);
}

TEST_F(GameCommandsTest, TargetIdBindsTheEntityInModeEleven)
{
    test::FakeViewWorld world;
    test::ScopedViewWorld scoped(&world);
    // Six entities are added so that id 5 exists and id 9 does not.
    for (int i = 0; i < 6; ++i)
        world.Add("e" + std::to_string(i));
    // The mode is set directly because no frame runs here to take it over from the cvar.
    m_game.cameras->currentMode = 11;
    ExecuteCommandLine("cam_targetId 5");
    EXPECT_EQ(m_game.cameras->boundEntity, 5);
    ExecuteCommandLine("cam_targetId 9");
    // An id without an entity does not keep the old binding: 5 is replaced by no entity.
    EXPECT_EQ(m_game.cameras->boundEntity, kNoEntityId);
    m_game.cameras->currentMode = 0;
    // The same valid id binds nothing in mode 0, so the binding depends on the mode as well as on
    // the entity.
    ExecuteCommandLine("cam_targetId 5");
    EXPECT_EQ(m_game.cameras->boundEntity, kNoEntityId);
}

TEST_F(GameCommandsTest, RecordingsGoToTheLevelsCamerasFolder)
{
    cvars::cl_levelName.SetString("levels/test");
    ExecuteCommandLine("cam_startRecording");
    ASSERT_TRUE(m_game.cameras->recorder->IsRecording());
    std::string file = m_game.cameras->recorder->fileName.CStr();
    // The name may be built with backslashes; turning them round lets one expected string serve.
    std::replace(file.begin(), file.end(), '\\', '/');
    EXPECT_EQ(file, "levels/test/cameras/recorder-05.04-19.21.07");
    ExecuteCommandLine("cam_stopRecording");
    EXPECT_FALSE(m_game.cameras->recorder->IsRecording());
    // A name that climbs out of the folder is refused before recording begins, and the error
    // quotes it as it was typed.
    ExecuteCommandLine("cam_startRecording ../../x");
    EXPECT_FALSE(m_game.cameras->recorder->IsRecording());
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "cam_startRecording: refused file name '../../x'"), 1);
    // The level name is shared by the process and is put back for the tests that follow.
    cvars::cl_levelName.SetString("");
}

TEST_F(GameCommandsTest, ResolutionNeedsTwoOrThreeArguments)
{
    ExecuteCommandLine("resolution 800");
    EXPECT_EQ(m_log.Count(LogLevel::CONSOLE, "Usage: /resolution <screenWidth> <screenHeight> [<fullscreen>]"), 1);
    // The recording device lists 640 x 480, 800 x 600 and 1024 x 768.
    EXPECT_EQ(Complete("resolution"),
              (std::vector<std::string>{"resolution 800 600 0", "resolution 800 600 1", "resolution 1024 768 0",
                                        "resolution 1024 768 1"}));
    // Reading the lines back shows that each can be entered as a complete command with three
    // numbers.
    for (const std::string& line : Complete("resolution")) {
        unsigned w = 0, h = 0, f = 9;
        ASSERT_EQ(std::sscanf(line.c_str(), "resolution %u %u %u", &w, &h, &f), 3) << line;
        EXPECT_GE(w, 800u);
        EXPECT_LE(f, 1u);
    }
}

TEST_F(GameCommandsTest, ATiledScreenshotGoesToTheUserFoldersScreenshots)
{
    // Files from an earlier run would be listed below as well, so the folder is emptied first.
    fs::remove_all(Screenshots());
    ExecuteCommandLine("g_screenshot shot1 3");
    EXPECT_TRUE(m_game.screenshot.hideOverlays);
    EXPECT_EQ(m_game.screenshot.tiles, 3);
    Shoot();
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(Screenshots()))
        written.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; the names are sorted before the comparison.
    std::sort(written.begin(), written.end());
    std::vector<std::string> want;
    // The number asked for is per side: 3 gives 3 x 3 = 9 files, numbered from 01 to 09.
    for (int i = 1; i <= 9; ++i)
        want.push_back("shot1-0" + std::to_string(i) + ".tga");
    EXPECT_EQ(written, want);
    for (const std::string& file : written) {
        int w = 0, h = 0, n = 0;
        // stbi_info reads only the header, which is enough for the size and for telling that the
        // file is an image.
        EXPECT_TRUE(stbi_info((Screenshots() / file).string().c_str(), &w, &h, &n)) << file;
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(192, 112)) << file;
    }
    fs::remove_all(Screenshots());
}

TEST_F(GameCommandsTest, ScreenshotRequestsAndTheirDefaults)
{
    const std::string shots = (Screenshots() / "").string();
    // Zero, text and negative counts all end as one tile; the request itself still goes ahead.
    for (const char* tiles : {"0", "x", "-2"}) {
        ExecuteCommandLine((std::string("g_screenshot s ") + tiles).c_str());
        EXPECT_EQ(m_game.screenshot.tiles, 1) << tiles;
        Take();
    }
    ExecuteCommandLine("g_screenshot");
    EXPECT_EQ(Take(), shots + "screenshot-05.04-19.21.07");
    ExecuteCommandLine("g_debugshot");
    EXPECT_FALSE(m_game.screenshot.hideOverlays);
    EXPECT_EQ(m_game.screenshot.state, 2);
    EXPECT_EQ(Take(), shots + "debugshot-05.04-19.21.07");
    ExecuteCommandLine("g_screenshot lan");
    // This name is handled apart from the others: it comes out in capitals, with neither the
    // folder nor a time stamp.
    EXPECT_EQ(Take(), "LAN");
    // Sizes are read in either base, so 0x40 is 64 while 48 is taken as decimal.
    ExecuteCommandLine("g_gameshot g 0x40 48");
    EXPECT_EQ(m_game.screenshot.state, 7);
    EXPECT_EQ(m_game.screenshot.width, 64);
    EXPECT_EQ(m_game.screenshot.height, 48);
    EXPECT_EQ(Take(), shots + "g");
    ExecuteCommandLine("g_screenshot sub/s");
    EXPECT_EQ(Take(), shots + "sub/s");
    // The subfolder already exists although no picture has been taken: the request makes it.
    EXPECT_TRUE(fs::is_directory(Screenshots() / "sub"));
    // No picture of no size or of a size the device cannot hold.
    const uint32_t widest = rend::DeviceCaps().maxTextureWidth;
    ASSERT_GT(widest, 0u);
    for (const std::string line : {std::string("g_gameshot g 0 48"), std::string("g_gameshot g 64 0"),
                                   "g_gameshot g " + std::to_string(widest + 1) + " 48"}) {
        ExecuteCommandLine(line.c_str());
        EXPECT_EQ(m_game.screenshot.state, 0) << line;
    }
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "g_gameshot: a screenshot of"), 3);
    // A completed name longer than the request holds is refused, not cut.
    ExecuteCommandLine(("g_screenshot " + std::string(250, 'a')).c_str());
    EXPECT_EQ(m_game.screenshot.state, 0);
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "is too long"), 1);
    // Asked for while one runs, captures wait for it in order, up to 16.
    ExecuteCommandLine("g_screenshot first");
    // The first request is running, so w0 to w15 fill the 16 waiting places and w16 is refused
    // with the one error counted below.
    for (int i = 0; i < 17; ++i)
        ExecuteCommandLine(("g_gameshot w" + std::to_string(i) + " 64 48").c_str());
    EXPECT_EQ(m_game.screenshot.queued.size(), 16u);
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "g_gameshot: 16 captures are waiting already"), 1);
    std::string name = m_game.screenshot.name.CStr();
    std::replace(name.begin(), name.end(), '\\', '/');
    EXPECT_EQ(name, shots + "first");
    // While a capture runs this call changes nothing and all 16 stay queued. Once the state is 0
    // it takes the oldest, w0, and leaves 15.
    StartQueuedScreenshot(m_game);
    EXPECT_EQ(m_game.screenshot.queued.size(), 16u);
    m_game.screenshot.state = 0;
    StartQueuedScreenshot(m_game);
    EXPECT_EQ(m_game.screenshot.state, 7);
    EXPECT_EQ(m_game.screenshot.queued.size(), 15u);
    EXPECT_EQ(Take(), shots + "w0");
    // A level is loaded: no preview shots.
    m_game.noLevel = false;
    ExecuteCommandLine("g_allaroundshot a");
    EXPECT_EQ(m_game.screenshot.state, 0);
    EXPECT_EQ(Complete("g_screenshot"), (std::vector<std::string>{"g_screenshot screenshot-05.04-19.21.07"}));
    fs::remove_all(Screenshots());
}

// The debug shot and the game shot go into the screenshot folder too,
// whatever the working folder; the debug shot is of the whole screen, the
// game shot scaled to the size it was given. Both asked for at once, both
// are written.
TEST_F(GameCommandsTest, TheDebugAndGameShotsAreWrittenIntoTheScreenshotFolder)
{
    const fs::path folder = fs::temp_directory_path() / ("vk2_shots_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path cwd = fs::current_path();
    // Relative paths now lead into an empty folder. If it is still empty afterwards, neither shot
    // was written relative to the working folder.
    fs::current_path(folder);
    ExecuteCommandLine("g_debugshot");
    ExecuteCommandLine("g_gameshot g 0x40 48");
    // The game shot was asked for while the debug shot was under way and waits behind it; two runs
    // give both of them time to finish.
    Shoot();
    Shoot();
    // The working folder belongs to the whole process and must not stay inside a folder that is
    // removed below.
    fs::current_path(cwd);
    EXPECT_TRUE(fs::is_empty(folder));
    struct Case {
        const char* file;
        int width, height;
    };
    for (const Case& c : {Case{"debugshot-05.04-19.21.07.tga", 320, 240}, Case{"g.tga", 64, 48}}) {
        int w = 0, h = 0, n = 0;
        EXPECT_TRUE(stbi_info((Screenshots() / c.file).string().c_str(), &w, &h, &n)) << c.file;
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.width, c.height)) << c.file;
    }
    fs::remove_all(folder);
    fs::remove_all(Screenshots());
}

// The cube shot takes exactly one word as its name; the preview views need
// the preview entity: without it they end at once with an error and change
// no setting.
TEST_F(GameCommandsTest, CubeAndPreviewShotRequests)
{
    const std::string shots = (Screenshots() / "").string();
    ExecuteCommandLine("g_cubeScreenshot ../c");
    EXPECT_EQ(m_game.screenshot.state, 0);
    ExecuteCommandLine("g_cubeScreenshot c");
    EXPECT_EQ(m_game.screenshot.state, 5);
    EXPECT_EQ(Take(), shots + "c");
    // With two words neither is used, and the request falls back to the stamped name.
    ExecuteCommandLine("g_cubeScreenshot c d");
    EXPECT_EQ(Take(), shots + "screenshot-05.04-19.21.07");

    // The preview shots are refused while a level is loaded, so the test says that there is none.
    m_game.noLevel = true;
    // Both settings get known values before the run; the same values afterwards show that the
    // early end left them alone.
    cvars::g_drawShadows.SetInt(1);
    cvars::r_debugShading.SetInt(0);
    ExecuteCommandLine("g_allaroundshot");
    EXPECT_EQ(m_game.screenshot.state, 16);
    std::string name = m_game.screenshot.name.CStr();
    std::replace(name.begin(), name.end(), '\\', '/');
    EXPECT_EQ(name, shots + "arround-05.04-19.21.07");
    Shoot();
    EXPECT_EQ(m_game.screenshot.state, 0);
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "Model preview shots: no model preview entity with a model"), 1);
    EXPECT_EQ(cvars::g_drawShadows.GetInt(), 1);
    EXPECT_EQ(cvars::r_debugShading.GetInt(), 0);
    EXPECT_FALSE(m_game.screenshot.hideOverlays);
}

TEST_F(GameCommandsTest, FileNamesThatLeaveTheirFolderAreRefused)
{
    struct Case {
        const char* name;
        bool passes;
    };
    const Case cases[] = {
        {"../x", false},  {"a\\..\\..\\x", false}, {"/abs/x", false}, {"c:\\x", false}, {"c:\\temp\\shot1", false},
        {"a\tb", false},  {"shot", true},          {"sub\\shot", true}, {"./shot", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A state other than 0 would put the next request into the queue, so the machine is made
        // idle before each one.
        m_game.screenshot.state = 0;
        // The log keeps growing over the cases; the count taken here lets each case look at its
        // own errors only.
        const int before = m_log.Count(LogLevel::ERROR, "refused file name");
        // Each command that writes or plays a named file.
        EXPECT_EQ(RequestScreenshot(m_game, true, c.name, 1), c.passes);
        EXPECT_EQ(m_game.screenshot.state != 0, c.passes);
        m_game.screenshot.state = 0;
        EXPECT_EQ(RequestFixedSizeScreenshot(m_game, c.name, 16, 16), c.passes);
        m_game.screenshot.state = 0;
        CommandArgs args;
        args.TokenizeLine("playVideo");
        ExecuteCommandLine((std::string("playVideo \"") + c.name + "\"").c_str());
        ExecuteCommandLine((std::string("cam_startRecording \"") + c.name + "\"").c_str());
        // A name that passes starts a recording, which has to end before the next case starts its
        // own.
        m_game.cameras->recorder->Stop();
        // Four calls get the name: the two screenshot requests, playVideo and cam_startRecording.
        // A bad name is refused by each of them, which makes 4 errors. A good one may still fail
        // to play, but with another message.
        EXPECT_EQ(m_log.Count(LogLevel::ERROR, "refused file name") - before, c.passes ? 0 : 4);
    }
}

TEST_F(GameCommandsTest, PlayVideoNeedsAFileItCanPlay)
{
    ExecuteCommandLine("playVideo");
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "Specify video file name"), 1);
    ExecuteCommandLine("playVideo missing.ogv");
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "Failed to play 'missing.ogv'"), 1);
}

TEST_F(GameCommandsTest, SkippedLogoSlidesStartTheGameAtOnce)
{
    BusRecorder bus({kMsgLogoSlidesDone});
    cvars::cl_skipStartupLogos.SetInt(1);
    StartLogoSlides(m_game);
    cvars::cl_skipStartupLogos.SetInt(0);
    // Without a slides file the game starts as well.
    StartLogoSlides(m_game);
    // The end messages are queued, not sent at once, so nothing is seen before this call.
    GetMessageBus()->DispatchQueued();
    ASSERT_EQ(bus.seen.size(), 2u);
    for (const BusMessage& m : bus.seen) {
        // The first value is 0 for the logos and 1 for the credits of displayCredits. The second
        // is 1 when the slides were skipped and 0 when they ran to their end.
        EXPECT_EQ(m.a, 0);
        EXPECT_EQ(m.b, 1);
    }
    EXPECT_FALSE(m_game.slideshow.IsRunning());
}

TEST_F(GameCommandsTest, TheSpectatorTargetGoesToTheNextPlayerInTheGame)
{
    ai::GameLogic* logic = ai::CreateGameLogic();
    ASSERT_NE(logic, nullptr);
    logic->localSlot = 2;
    // State 4 marks a player who can be watched. With only the local slot 2 in it there is nobody
    // to change to, and the target stays at -1.
    logic->playerSlots[2].state = 4;
    ExecuteCommandLine("cl_toggleSpectatorTarget");
    EXPECT_EQ(logic->spectatorTarget, -1);
    logic->playerSlots[5].state = 4;
    logic->playerSlots[8].state = 4;
    std::vector<int> targets;
    for (int i = 0; i < 3; ++i) {
        ExecuteCommandLine("cl_toggleSpectatorTarget");
        targets.push_back(logic->spectatorTarget);
    }
    // The search goes upwards from slot 2 and wraps round: 5, then 8, then 2, so the player's own
    // slot takes its turn as well.
    EXPECT_EQ(targets, (std::vector<int>{5, 8, 2}));
    ai::DestroyGameLogic();
}

// Needs no GPU device: the natives read the camera list and are called through the script server.
// The one animated camera lasts 4 seconds and stands at second 1.
class GameNativesTest : public test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        StartServices();
        m_game.cameras = std::make_unique<Cameras>();
        auto camera = std::make_unique<AnimatedCamera>();
        camera->name = "intro";
        camera->duration = 4.0f;
        camera->time = 1.0f;
        m_game.cameras->animated.push_back(std::move(camera));
        SetGameApp(&m_game);
        RegisterGameNatives(g_scriptServer);
    }
    void TearDown() override
    {
        // The pointer is cleared while the application still exists, then the script side is shut
        // down.
        SetGameApp(nullptr);
        ScriptTest::TearDown();
    }
    MainWindow m_window;
    GameApp m_game{&m_window, nullptr};
};

TEST_F(GameNativesTest, CameraTimesAndTheirArgumentChecks)
{
    // Too few arguments, too many and a wrong type each have their own message, and arguments are
    // numbered from 0 in them.
    EXPECT_EQ(ErrorOf("GetCameraAnimationLeftTime()"), "Not enough arguments: 1 expected, but got just 0");
    EXPECT_EQ(ErrorOf("GetCameraAnimationFullTime(5)"), "Bad #0 argument type: string expected");
    // An unknown camera is no script error; the answer is simply 0.
    EXPECT_EQ(Show("GetCameraAnimationLeftTime('nobody')"), "0");
    EXPECT_EQ(Show("GetCameraAnimationFullTime('intro')"), "4");
    // Only a playing camera has time left.
    EXPECT_EQ(Show("GetCameraAnimationLeftTime('intro')"), "0");
    m_game.cameras->animated.back()->playing = 1;
    // The time left is the duration less the current time, 4 - 1 = 3.
    EXPECT_EQ(Show("GetCameraAnimationLeftTime('intro')"), "3");
    EXPECT_EQ(ErrorOf("SetLanguage('A', 1)"), "Wrong arguments count: 1 expected, but got 2");
    EXPECT_EQ(ErrorOf("GetLanguage(1)"), "Wrong arguments count: 0 expected, but got 1");
    const ScriptNative* native = nullptr;
    // The server is searched by name because the place of a native in its list is not fixed by
    // this test.
    for (int i = 0; i < g_scriptServer.NativeCount(); ++i)
        if (std::string(g_scriptServer.NativeAt(i)->name) == "GetCameraAnimationLeftTime")
            native = g_scriptServer.NativeAt(i);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->signature, "float GetCameraAnimationLeftTime( string camera name )");
    EXPECT_STREQ(native->description, "return animated camera left animation time");
}

// Runs one of the game's commands by its entry, without the command table.
void RunGameCommand(const char* line)
{
    CommandArgs args;
    args.TokenizeLine(line);
    const game_commands::Entry* e = game_commands::FindCameraCommand(args[0]);
    // A failed ASSERT leaves only this helper, not the test that called it, which goes on with its
    // own checks.
    ASSERT_NE(e, nullptr) << line;
    e->handler(args);
}

TEST_F(GameNativesTest, VehicleCameraSettingsAreWrittenBackAsAScript)
{
    test::LogCapture log;
    const fs::path folder = fs::temp_directory_path() / ("vk2_vehsettings_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "gamedata");
    const fs::path cwd = fs::current_path();
    // The command writes below the working folder, so it is moved to a scratch folder that holds
    // nothing but an empty gamedata.
    fs::current_path(folder);
    // Returns the first regular file found at any depth, or an empty path if there is none, so the
    // test does not depend on the file's name.
    auto written = [&]() {
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                return entry.path();
        return fs::path();
    };
    // The needs are met one at a time: first the settings table is missing, then sys.tostring,
    // then a string result. Each stage logs its own error, and no file exists after the three.
    RunGameCommand("cam_vehSaveSettings");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Can't find table with settings 'VehicleCameraSettings'"), 1);
    ASSERT_TRUE(Run("VehicleCameraSettings = { Default = { { cam_vehDist = 30 } } }"));
    RunGameCommand("cam_vehSaveSettings");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Can't call sys.tostring()"), 1);
    ASSERT_TRUE(Run("sys = { tostring = function(t) return nil end }"));
    RunGameCommand("cam_vehSaveSettings");
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Can't generate setting file"), 1);
    EXPECT_TRUE(written().empty());
    ASSERT_TRUE(Run("sys = { tostring = function(t) return '{ Default = { { cam_vehDist = ' .."
                    " t.Default[1].cam_vehDist .. ' } } }' end }"));
    RunGameCommand("cam_vehSaveSettings");
    const fs::path file = written();
    ASSERT_FALSE(file.empty());
    const std::string dashes(52, '-');
    EXPECT_EQ(ReadText(file), dashes + "\n-- This file generated automaticaly by VK2 Engine\n" + dashes +
                                        "\nVehicleCameraSettings = { Default = { { cam_vehDist = 30 } } }");
    EXPECT_EQ(log.Count(LogLevel::ERROR, ""), 3);
    fs::current_path(cwd);
    fs::remove_all(folder);
}

TEST_F(GameNativesTest, SetLanguageWaitsForTheRenderJobAndSelectsTheLanguage)
{
    BusRecorder bus({kMsgRenderSync});
    // The locale is shared by the process; shutting it down first makes SetLanguage start from the
    // table defined below.
    Vk2Locale::Shutdown();
    ASSERT_TRUE(Run("locale = { languages = { ENGLISH = { codePage = 1252 } } }"));
    EXPECT_EQ(Show("SetLanguage('ENGLISH')"), "nil");
    // The sync message has arrived although nothing dispatched the queue, so it is sent during the
    // call itself and the wait happens there.
    ASSERT_EQ(bus.seen.size(), 1u);
    EXPECT_STREQ(cvars::cl_lastLanguage.GetString(), "ENGLISH");
    EXPECT_EQ(Show("GetLanguage()"), "ENGLISH");
    Vk2Locale::Shutdown();
}

// The slides over a data folder of the test's own, drawing nothing.
class SlidesTest : public test::ScriptTest {
protected:
    // Writes one slide of 2 seconds for the logos and one for the credits into a folder named
    // after the process id, so test programs running side by side do not share it.
    void SetUp() override
    {
        ScriptTest::SetUp();
        StartServices();
        m_root = fs::temp_directory_path() / ("vk2_slides_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data" / "gamedata");
        for (const char* file : {"LogoSlides.lua", "CreditsSlides.lua"})
            std::ofstream(m_root / "data" / "gamedata" / file)
                << "LogoSlideshow = { { pic = 'textures/misc/a.dds', time_to_show = 2 } }\n";
        // The file server takes its data folders from a text file, so one is written that names
        // only the folder of this test.
        std::ofstream(m_root / "datasources.txt") << (m_root / "data").string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        LogoSlideshow::Services quiet{};
        // No device exists in this fixture, so the texture, drawing and sound calls are replaced
        // before a show can start. The show has to cope with a null texture of size 0 x 0.
        quiet.loadTexture = [](const char*) -> rend::Texture* { return nullptr; };
        quiet.releaseTexture = [](rend::Texture*) {};
        quiet.textureSize = [](const rend::Texture*, uint32_t* w, uint32_t* h) { *w = *h = 0; };
        quiet.drawRect = [](rend::Texture*, int, int, int, int, float) {};
        quiet.playCue = [](const char*) { return int32_t(-1); };
        quiet.stopCue = [](int32_t) {};
        m_game.slideshow.SetServices(quiet);
        SetGameApp(&m_game);
        ClearCommands();
        RegisterBuiltinCommands();
        ASSERT_TRUE(RegisterGameCommands());
        // An earlier test may have left the skip setting on, and then no show would run.
        cvars::cl_skipStartupLogos.SetInt(0);
    }
    void TearDown() override
    {
        // The show is stopped while the application and the data folder are still there.
        m_game.slideshow.Stop();
        SetGameApp(nullptr);
        ClearCommands();
        FileServer::Shutdown();
        fs::remove_all(m_root);
        ScriptTest::TearDown();
    }
    // Runs the show to its end and delivers what it posts.
    void RunToTheEnd()
    {
        // Steps of 0.1 second add up to at most 10 seconds, well over the slide's 2, and the limit
        // ends the loop if the show never does.
        for (int frame = 0; frame < 100 && m_game.slideshow.IsRunning(); ++frame)
            m_game.slideshow.Update(0.1f);
        // The end message is posted after the last update and then delivered from the queue; both
        // calls are needed before it can be checked.
        m_game.slideshow.PostEnd();
        GetMessageBus()->DispatchQueued();
    }
    fs::path m_root;
    MainWindow m_window;
    GameApp m_game{&m_window, nullptr};
};

TEST_F(SlidesTest, TheLogoSlidesStartTheGameWhenTheyEnd)
{
    BusRecorder bus({kMsgLogoSlidesDone, kMsgRenderSync});
    StartLogoSlides(m_game);
    GetMessageBus()->DispatchQueued();
    ASSERT_TRUE(m_game.slideshow.IsRunning());
    EXPECT_EQ(bus.seen.size(), 1u);  // the render sync only
    // No credits while the logos run.
    ExecuteCommandLine("displayCredits");
    // The count is still 1: a refused displayCredits sends no render sync of its own.
    EXPECT_EQ(bus.seen.size(), 1u);
    RunToTheEnd();
    ASSERT_EQ(bus.seen.size(), 2u);
    EXPECT_EQ(bus.seen[1].id, kMsgLogoSlidesDone);
    EXPECT_EQ(bus.seen[1].a, 0);
    // The 0 tells a show that ran to its end from a skipped one, which sends 1.
    EXPECT_EQ(bus.seen[1].b, 0);
}

TEST_F(SlidesTest, SkippedLogosStartTheGameAtOnceEvenWithASlidesFile)
{
    BusRecorder bus({kMsgLogoSlidesDone});
    // The option alone skips the first show. The application only points at this local object, so
    // the pointer is cleared before the second start, which then tests the cvar by itself.
    OptionList options("-skiplogos");
    m_game.options = &options;
    StartLogoSlides(m_game);
    m_game.options = nullptr;
    cvars::cl_skipStartupLogos.SetInt(1);
    StartLogoSlides(m_game);
    cvars::cl_skipStartupLogos.SetInt(0);
    GetMessageBus()->DispatchQueued();
    EXPECT_FALSE(m_game.slideshow.IsRunning());
    // Both starts have posted their own message, although a slides file is there to be played.
    ASSERT_EQ(bus.seen.size(), 2u);
    for (const BusMessage& m : bus.seen)
        EXPECT_EQ(std::make_pair(m.a, m.b), std::make_pair(0, 1));
}

TEST_F(SlidesTest, CreditsWaitForTheRenderJobAndEndWithTheirCallerValue)
{
    BusRecorder bus({kMsgLogoSlidesDone, kMsgRenderSync});
    ExecuteCommandLine("displayCredits");
    ASSERT_TRUE(m_game.slideshow.IsRunning());
    // No dispatch has run yet, so the sync is sent directly by the command, ahead of the queued
    // end message.
    ASSERT_EQ(bus.seen.size(), 1u);
    EXPECT_EQ(bus.seen[0].id, kMsgRenderSync);
    RunToTheEnd();
    ASSERT_EQ(bus.seen.size(), 2u);
    EXPECT_EQ(bus.seen[1].id, kMsgLogoSlidesDone);
    // The caller's value comes back at the end: displayCredits passes 1, where the logos pass 0.
    EXPECT_EQ(bus.seen[1].a, 1);
    // A missing credits file starts nothing.
    ExecuteCommandLine("displayFinalCredits");
    EXPECT_FALSE(m_game.slideshow.IsRunning());
}

}  // namespace
}  // namespace vk2
