// The camera manager: start-up, modes and their fall-backs, camera files,
// presets, the per-frame steps, the character and cabin cameras, the wrap
// and the shake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/cameras/cameras.h"
#include "app/cameras/player_view.h"
#include "app/test_support.h"
#include "camera_test_world.h"
#include "core/console/cvar_table.h"
#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "render/camera/active_camera.h"
#include "script/global_natives.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

using test::LogCapture;

// Drives the camera manager through its console variables, its input fields and Update, then reads
// camera positions, bus messages and logged errors. The fixture starts the console, message bus,
// file server and script server over a temporary directory and puts in fake worlds, which must be
// in place before the manager's Init. Init is left to the tests, so that one of them can write
// camera files first. Much of this state is global, so the teardown resets variables and removes
// hooks and files. The vehicle tests go further down and call the vehicle camera directly, past
// the mode handling.
void ExpectVec(const Vec3& v, const Vec3& e, float tol = 1e-3f) {
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
}

// An animated camera record with no keys.
std::vector<uint8_t> CameraRecord(const char* name, float duration) {
    std::vector<uint8_t> b(kCameraRecordHeaderBytes, 0);
    // The buffer is zeroed beforehand, so a name shorter than its 32 bytes is terminated. A longer
    // one would run into the duration that is written at offset 32.
    std::memcpy(b.data(), name, std::strlen(name));
    std::memcpy(b.data() + 32, &duration, 4);
    const float up[3] = {0, 1, 0};
    std::memcpy(b.data() + 60, up, 12);
    b.resize(b.size() + 16, 0);
    return b;
}

// Keeps a copy of each message in order of arrival; tests clear the list before the step they want
// to watch.
struct Messages : BusListener {
    std::vector<BusMessage> seen;
    void OnMessage(const BusMessage& m) override { seen.push_back(m); }
};

// Every variable the tests change, set back to its default afterwards.
const char* const kTouched[] = {
    "cam_mode", "cam_presets", "cam_orbitFollowEntity", "r_splitScreenMode", "cam_rrPos", "cam_charFixedPos",
    "cam_blendTime", "cam_vehPreset", "cam_vehDist", "cam_vehAimOffsetZ", "cam_vehFixedPos", "wrap_enable",
    "scene_fixCamera", "cam_ignoreShakeData", "cam_orthoScaleFactor", "cam_collide", "cam_vehYawInert",
    "cam_vehFovInit", "cam_charDist", "cam_charHorOffs", "cam_charMinHorOffs", "cam_vehBack", "cam_charVertAngUp",
    "cam_charVertAngDown", "xinput_rightStickSence", "xinput_leftStickSence", "cam_vehFovScale",
};

class CamerasTest : public ::testing::Test {
protected:
    // The order matters: the bus exists before the listener joins, and the data source list is
    // written before the file server reads it. A failed ASSERT here skips the test body, but
    // TearDown still runs.
    void SetUp() override {
        test::StartConsole();
        CreateMessageBus();
        m_slot = GetMessageBus()->AddListener(&m_messages);
        GetMessageBus()->Subscribe(m_slot, kMsgCameraMode);
        GetMessageBus()->Subscribe(m_slot, kMsgCabinView);
        // Process id and test name make the directory unique, so tests running side by side do not
        // see each other's files.
        m_root = std::filesystem::temp_directory_path() /
                 ("vk2_camman_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_root / "cameras");
        std::filesystem::create_directories(m_root / "level" / "cameras");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // FileServer::Init opens the file.
        std::ofstream(m_root / "datasources.txt") << m_root.string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        ResetVehicleCameraSettingsScript();
        SetViewWorld(&m_view);
        SetCameraWorld(&m_world);
    }
    void TearDown() override {
        // The cameras go first, while the worlds, the script server and the file server they use
        // are still there.
        m_cams.Shutdown();
        SetViewWorld(nullptr);
        SetCameraWorld(nullptr);
        for (const char* name : kTouched)
            if (CVar* v = FindCVar(name)) v->SetString(v->DefaultText());
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        // Messages still queued are delivered now, so they do not turn up in the next test's list.
        GetMessageBus()->DispatchQueued();
        GetMessageBus()->RemoveListener(m_slot);
        std::filesystem::remove_all(m_root);
    }
    // Writes a camera file of records (name, duration) and enters it.
    std::string WriteCams(const std::string& rel, std::vector<std::pair<const char*, float>> cams,
                          const char* type = "CAMERAS", uint32_t chunkType = kCameraChunkType) {
        ChunkFileWriter w;
        w.typeName = type;
        for (auto& c : cams) {
            auto rec = CameraRecord(c.first, c.second);
            // Each camera gets a chunk of its own. With another `type` or `chunkType` a test makes
            // a well-formed file of the wrong kind.
            w.AddData(w.AddChunk(chunkType), uint32_t(rec.size()), rec.data());
        }
        std::vector<uint8_t> image = w.Build();
        const auto path = m_root / rel;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), long(image.size()));
        // The file was made after the server started, so it is registered by hand. The stream
        // above has closed by now, which makes the contents complete.
        FileServer::AddFile(path.c_str());
        return rel;
    }
    void Init() {
        m_cams.Init();
        // Set after Init to a fixed value, because expected fields of view and aspects are worked
        // out for 1.6.
        m_cams.screenAspect = 1.6f;
    }
    // The same id becomes the local player in the view world and player 0 in the camera world, so
    // both sides agree on who is followed.
    EntityId AddPlayer(Vec3 pos) {
        EntityId id = m_view.Add("player", pos);
        m_view.localPlayer = id;
        m_world.players[0] = id;
        return id;
    }
    // The variable only asks for the mode; it is the Update that applies it. A step of 0 keeps
    // motion and playback out of the result.
    void Mode(int m) {
        cvars::cam_mode.SetInt(m);
        m_cams.Update(0.0f);
    }

    Messages m_messages;
    int m_slot = -1;
    std::filesystem::path m_root;
    test::FakeViewWorld m_view;
    test::TestCameraWorld m_world;
    Cameras m_cams;
};

TEST_F(CamerasTest, StartUpCamerasAndThePublishedPosition) {
    Init();
    ASSERT_NE(m_cams.freeCamera, nullptr);
    EXPECT_EQ(rend::GetActiveCamera(), m_cams.freeCamera.get());
    ExpectVec(m_cams.freeCamera->position, {0, 15, -15});
    ExpectVec(m_cams.freeCamera->target, {0, 0, 0});
    EXPECT_EQ(m_cams.orthoCamera->width, 800.0f);
    EXPECT_EQ(m_cams.orthoCamera->height, 600.0f);
    EXPECT_EQ(m_cams.orthoCamera->skipPortals, 1);
    EXPECT_EQ(cvars::cam_mode.GetInt(), 0);
    ExpectVec(m_cams.characterCamera->position, {0, 15, -15});
    Vec3 pos;
    ASSERT_NE(GetGlobalNativeHooks().activeCameraPos, nullptr);
    ASSERT_TRUE(GetGlobalNativeHooks().activeCameraPos(pos));
    ExpectVec(pos, {0, 15, -15});
    // TearDown calls Shutdown again, so it has to bear being run twice.
    m_cams.Shutdown();
    EXPECT_EQ(GetGlobalNativeHooks().activeCameraPos, nullptr);
}

TEST_F(CamerasTest, ModeVetoAnimatedCamerasAndFallBacks) {
    Init();
    // Modes from 11 up select animated cameras by mode minus 11. None is loaded yet, so 11 is
    // refused and the variable keeps its old value.
    EXPECT_FALSE(cvars::cam_mode.SetInt(11));
    EXPECT_FALSE(cvars::cam_mode.SetInt(-1));
    EXPECT_EQ(cvars::cam_mode.GetInt(), 0);

    WriteCams("level/cameras/a.cam", {{"one", 1.0f}, {"two", 2.0f}});
    ASSERT_TRUE(m_cams.LoadCameraFiles("level"));
    ASSERT_EQ(m_cams.AnimatedCount(), 2);
    EXPECT_TRUE(cvars::cam_mode.SetInt(12));
    m_messages.seen.clear();
    m_cams.Update(0.0f);
    EXPECT_EQ(m_cams.ActiveCamera(), m_cams.animated[1].get());
    // All animated cameras share the current mode 11; the choice between them shows in the active
    // camera. The message carries this shared number, not the 12 that was set.
    EXPECT_EQ(m_cams.currentMode, 11);
    ASSERT_EQ(m_messages.seen.size(), 1u);
    EXPECT_EQ(m_messages.seen[0].id, kMsgCameraMode);
    EXPECT_EQ(m_messages.seen[0].a, 11);

    // Dropping the level's cameras while the mode waits.
    Mode(0);
    // Accepted because the camera still exists at this moment. Without an Update the request stays
    // pending, and removing the cameras then makes it invalid.
    cvars::cam_mode.SetInt(12);
    m_cams.RemoveLevelCameras();
    {
        // The capture is opened just for this Update, so the single error counted must come from
        // applying the stale mode.
        LogCapture log;
        m_cams.Update(0.0f);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(log.Errors()[0], "Invalid camera mode 12 (no animated camera with idx 1)");
    }
    EXPECT_EQ(m_cams.currentMode, 1);
    EXPECT_EQ(cvars::cam_mode.GetInt(), 1);

    // Modes that cannot apply fall back to 1.
    for (int m : {8, 2, 7}) {
        // Starting from mode 0 each time shows that the fall-back happened in this round and was
        // not left over from the one before.
        Mode(0);
        Mode(m);
        m_cams.Update(0.0f);
        EXPECT_EQ(m_cams.currentMode, 1) << "mode " << m;
        EXPECT_EQ(m_cams.ActiveCamera(), m_cams.freeCamera.get());
    }
}

TEST_F(CamerasTest, OrthoRuneRunnerAndAspect) {
    Init();
    cvars::r_width.SetInt(1024);
    cvars::r_height.SetInt(768);
    Mode(5);
    OrthoCamera& o = *m_cams.orthoCamera;
    // The orthographic camera is set 1000 above where the free camera was and looks down on that
    // point. Looking straight down rules out +Y as the up vector, hence +Z.
    ExpectVec(o.position, {0, 1015, -15});
    ExpectVec(o.target, {0, 15, -15});
    ExpectVec(o.up, {0, 0, 1});
    EXPECT_EQ(o.width, 1024.0f);
    EXPECT_EQ(o.height, 768.0f);

    struct {
        const char* text;
        // A position at the origin would coincide with the point looked at, so the target moves
        // down by 1. Text that cannot be read gives the position (0, 50, -20).
        Vec3 pos, target;
    } rr[] = {{"20 50 0", {20, 50, 0}, {0, 0, 0}}, {"0 0 0", {0, 0, 0}, {0, -1, 0}}, {"abc", {0, 50, -20}, {0, 0, 0}}};
    for (auto& c : rr) {
        cvars::cam_rrPos.SetString(c.text);
        // From the second round on the mode is 10 already, so the new position has to be picked up
        // without a mode change.
        Mode(10);
        ExpectVec(m_cams.freeCamera->position, c.pos);
        ExpectVec(m_cams.freeCamera->target, c.target);
        // The value is 2 * atan(tan(37.5 degrees) / 1.6): 75 degrees across, turned into the
        // vertical angle in radians for the aspect of 1.6.
        EXPECT_NEAR(m_cams.freeCamera->fov, 0.894356f, 1e-4) << c.text;
    }
    Mode(0);
    // Coming back from mode 10 puts the free camera at a place of its own, not at the start-up
    // position (0, 15, -15).
    ExpectVec(m_cams.freeCamera->position, {10, 10, 0});

    // Split mode 1 halves the aspect and mode 2 doubles it, starting from the 1.6 set in Init.
    for (auto [split, aspect] : {std::pair{0, 1.6f}, {1, 0.8f}, {2, 3.2f}}) {
        cvars::r_splitScreenMode.SetInt(split);
        m_cams.Update(0.0f);
        EXPECT_FLOAT_EQ(m_cams.ActiveCamera()->aspect, aspect);
    }
}

TEST_F(CamerasTest, FollowedEntityCarriesTheFreeCamera) {
    Init();
    EntityId e = m_view.Add("box", {0, 0, 0});
    cvars::cam_orbitFollowEntity.SetInt(e);
    m_cams.Update(0.0f);
    const Vec3 p = m_cams.freeCamera->position, t = m_cams.freeCamera->target;
    // The start-up position is about 21.2 from the entity, so following has already brought the
    // camera to its distance of 20.
    EXPECT_NEAR(p.Length(), 20.0f, 1e-3);
    m_view.At(e).pos = {1, 0, 0};
    m_cams.Update(0.0f);
    // Position and target move by the same step as the entity, which keeps the viewing direction.
    ExpectVec(m_cams.freeCamera->position, p + Vec3{1, 0, 0});
    ExpectVec(m_cams.freeCamera->target, t + Vec3{1, 0, 0});
}

TEST_F(CamerasTest, FlySpeedFactorAngleCollisionAndAnimatedPlayback) {
    Init();
    Mode(1);
    m_cams.input.movement[0] = 2;
    m_cams.Update(0.1f);
    // The factor grows by 10 per second from 1, so 0.1 s gives 2. Nine such updates reach 10,
    // where it stops growing.
    EXPECT_FLOAT_EQ(m_cams.flySpeedFactor, 2.0f);
    for (int i = 0; i < 8; ++i) m_cams.Update(0.1f);
    EXPECT_NEAR(m_cams.flySpeedFactor, 10.0f, 1e-4);
    m_cams.Update(0.1f);
    EXPECT_NEAR(m_cams.flySpeedFactor, 10.0f, 1e-4);
    m_cams.input.movement[0] = 1;
    // An input of 1 brings the factor back to 1 in a single update, with no ramp down.
    m_cams.Update(0.1f);
    EXPECT_EQ(m_cams.flySpeedFactor, 1.0f);
    // Cleared so that the movement does not carry over into the cameras tested next.
    m_cams.input.movement[0] = 0;

    Mode(4);
    // With position and target in one point there is no viewing direction; the update has to
    // supply one and moves the target by 1 towards -Z.
    m_cams.angleCamera->position = m_cams.angleCamera->target = {3, 3, 3};
    m_cams.Update(0.0f);
    ExpectVec(m_cams.angleCamera->target, {3, 3, 2});

    // Length 0 stops after one update, looping or not; a looping one stays in range.
    WriteCams("cameras/p.cam", {{"zero", 0.0f}, {"loop", 1.0f}});
    ASSERT_TRUE(m_cams.LoadCameraFiles(""));
    for (bool loop : {false, true}) {
        ASSERT_TRUE(m_cams.PlayAnimatedCamera("zero", loop));
        m_cams.Update(0.1f);
        EXPECT_EQ(m_cams.FindAnimatedCamera("zero")->playing, 0) << loop;
    }
    ASSERT_TRUE(m_cams.PlayAnimatedCamera("loop", true));
    // A single step of 2.5 passes the end of the 1 s camera twice, and wrapping leaves 0.5.
    m_cams.Update(2.5f);
    AnimatedCamera* c = m_cams.FindAnimatedCamera("loop");
    EXPECT_EQ(c->playing, 1);
    EXPECT_NEAR(c->time, 0.5f, 1e-4);
}

TEST_F(CamerasTest, Presets) {
    Init();
    // Saving slot 5 with no presets yet also fills slots 0 to 4 with the same view, so the count
    // becomes 6 and the variable holds six equal entries.
    EXPECT_TRUE(m_cams.SavePreset(5));
    EXPECT_EQ(m_cams.presetCount, 6);
    std::string one = "(  0.00 15.00 -15.00 ) (  0.00  0.00  0.00 ) ", six;
    for (int i = 0; i < 6; ++i) six += one;
    EXPECT_EQ(std::string(cvars::cam_presets.GetString()), six);
    // With six presets, index 6 is the first one that cannot be restored. Saving has its own limit
    // of ten slots, 0 to 9.
    EXPECT_FALSE(m_cams.RestorePreset(6));
    EXPECT_FALSE(m_cams.SavePreset(10));
    EXPECT_FALSE(m_cams.SavePreset(-1));
    EXPECT_FALSE(m_cams.RestorePreset(-1));
    m_cams.freeCamera->position = {1, 1, 1};
    EXPECT_TRUE(m_cams.RestorePreset(2));
    ExpectVec(m_cams.freeCamera->position, {0, 15, -15});

    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += "(1 2 3) (4 5 6) ";
    cvars::cam_presets.SetString(eleven.c_str());
    // Zeroed so that the count checked below comes from LoadPresets alone. The text has eleven
    // entries and the last one is dropped.
    m_cams.presetCount = 0;
    m_cams.LoadPresets();
    EXPECT_EQ(m_cams.presetCount, 10);
    ExpectVec(m_cams.presetTargets[9], {4, 5, 6});
}

TEST_F(CamerasTest, CameraFilesPermanentLevelAndErrors) {
    // Written before Init, which loads this directory; cameras from it count as permanent and
    // survive RemoveLevelCameras.
    WriteCams("cameras/start.cam", {{"intro", 1.0f}});
    Init();
    EXPECT_EQ(m_cams.permanentCount, 1);
    WriteCams("level/cameras/l.cam", {{"fly", 1.0f}, {"fly2", 1.0f}});
    ASSERT_TRUE(m_cams.LoadCameraFiles("level"));
    ASSERT_EQ(m_cams.AnimatedCount(), 3);
    ASSERT_TRUE(m_cams.SelectAnimatedCamera("fly2"));
    m_cams.Update(0.0f);
    // The active view shows "fly2" and the second view now shows "fly". Both are about to be
    // deleted, so both published pointers must move to the free camera or they would dangle.
    rend::PublishSecondViewCamera(m_cams.animated[1].get());
    m_cams.RemoveLevelCameras();
    EXPECT_EQ(m_cams.AnimatedCount(), 1);
    EXPECT_EQ(rend::GetActiveCamera(), m_cams.freeCamera.get());
    EXPECT_EQ(rend::GetSecondViewCamera(), m_cams.freeCamera.get());

    LogCapture log;
    WriteCams("level/cameras/a.cam", {{"kept", 1.0f}});
    // This is a readable chunk file of another type. The load as a whole reports failure, yet the
    // camera from the good file stays available.
    WriteCams("level/cameras/b.cam", {{"x", 1.0f}}, "MODELS");
    EXPECT_FALSE(m_cams.LoadCameraFiles("level"));
    EXPECT_NE(m_cams.FindAnimatedCamera("kept"), nullptr);
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_EQ(log.Errors().back(), "Input file 'level\\cameras\\b.cam': bad camera file");

    m_cams.RemoveLevelCameras();
    // The file type is right but the chunk type is not. Such a chunk is passed over without an
    // error, so the load succeeds and adds no camera.
    WriteCams("other.cam", {{"x", 1.0f}}, "CAMERAS", 7);
    EXPECT_TRUE(m_cams.LoadCameraFile("other.cam"));
    EXPECT_EQ(m_cams.AnimatedCount(), 1);

    EXPECT_FALSE(m_cams.LoadCameraFile("missing.cam"));
    EXPECT_EQ(log.Errors().back(), "Can't open camera file 'missing.cam'");
    std::ofstream(m_root / "junk.cam") << "not a chunk file at all, not at all";
    // Registered so that the file can be opened; the error then concerns its contents and differs
    // from that of a missing file.
    FileServer::AddFile((m_root / "junk.cam").c_str());
    EXPECT_FALSE(m_cams.LoadCameraFile("junk.cam"));
    EXPECT_EQ(log.Errors().back(), "Input file 'junk.cam': bad chunk file");
}

TEST_F(CamerasTest, WrapAndCabinMessage) {
    Init();
    m_world.hasWrap = true;
    // Reading the cases against this: x and z wrap by 100. Leaving at low x raises the camera by 5
    // and leaving at high x lowers it by 5. In the corner case z wraps as well, without a further
    // change in height.
    m_world.wrap = {0, 100, 0, 100, 100, 100, 5};
    cvars::wrap_enable.SetInt(1);
    struct {
        Vec3 at, expected;
    } cases[] = {{{-1, 0, 50}, {99, 5, 50}}, {{101, 0, 101}, {1, -5, 1}}, {{50, 0, 50}, {50, 0, 50}}};
    for (auto& c : cases) {
        rend::Camera cam;
        cam.position = c.at;
        cam.target = c.at + Vec3{0, 0, 1};
        m_cams.WrapCamera(&cam);
        ExpectVec(cam.position, c.expected);
        // The target gets the same shift as the position, otherwise the view would swing round at
        // the border.
        ExpectVec(cam.target, c.expected + Vec3{0, 0, 1});
    }
    m_cams.freeCamera->position = {-1, 0, 50};
    cvars::scene_fixCamera.SetInt(1);
    m_cams.Update(0.0f);
    // With the camera fixed, Update leaves it outside the border; wrapping would have moved it to
    // x = 99.
    EXPECT_EQ(m_cams.freeCamera->position.x, -1.0f);
    cvars::scene_fixCamera.SetInt(0);

    // The cabin flag on the first refresh and each change.
    AddPlayer({0, 0, 0});
    m_messages.seen.clear();
    m_cams.Update(0.0f);
    m_cams.Update(0.0f);
    // The cabin message is queued, so it arrives with this call. Two updates give a single message
    // because the flag did not change between them.
    GetMessageBus()->DispatchQueued();
    ASSERT_EQ(m_messages.seen.size(), 1u);
    EXPECT_EQ(m_messages.seen[0].id, kMsgCabinView);
    EXPECT_EQ(m_messages.seen[0].a, 0);
}

// ---- Vehicle camera ---------------------------------------------------------------

class VehicleCameraTest : public CamerasTest {
protected:
    // Init runs here, so these tests must not call it again. The car is 2 wide, 1 high and 4 long,
    // with its floor at y = 0.
    void SetUp() override {
        CamerasTest::SetUp();
        Init();
        m_car = m_view.Add("car");
        CameraVehicle v;
        v.entity = m_car;
        v.boxMin = {-1, 0, -2};
        v.boxMax = {1, 1, 2};
        m_world.vehicles[m_car] = v;
    }
    VehicleCamera& Cam() { return m_cams.vehicleCamera1; }
    // Calls the vehicle camera itself, so neither the mode nor the wrap and shake steps of the
    // manager play a part.
    void Follow(float dt = 0.1f, float yaw = 0, bool back = false) { Cam().Update(m_car, yaw, back, dt); }
    EntityId m_car = kNoEntityId;
};

TEST_F(VehicleCameraTest, PresetsFromTheScriptAndWriteBack) {
    ASSERT_TRUE(g_scriptServer.ExecString(
        "VehicleCameraSettings = { Default = { { cam_vehDist = 30, cam_vehAimOffsetZ = 3 }, { cam_vehDist = 12 } } }",
        "settings"));
    Follow();
    // Preset 0 stands for the built-in values: it gives 8 and -0.4, not the 30 and 3 of the first
    // script table.
    Cam().SetPreset(0, true, true);
    EXPECT_EQ(Cam().distance, 8.0f);
    EXPECT_EQ(Cam().aimOffsetZ, -0.4f);

    cvars::cam_vehPreset.SetInt(2);
    EXPECT_EQ(Cam().distance, 12.0f);
    EXPECT_EQ(cvars::cam_vehDist.GetFloat(), 12.0f);
    // The second table says nothing about this value, so the default stays and is not replaced by
    // the 3 from the first table.
    EXPECT_FLOAT_EQ(cvars::cam_vehAimOffsetZ.GetFloat(), -0.4f);

    // The car becomes the local player's and names its settings entry, so that a changed variable
    // can be written back to a known script table.
    m_view.localPlayer = m_car;
    m_world.vehicles[m_car].gameCamera = "Default";
    cvars::cam_vehDist.SetFloat(20.0f);
    EXPECT_EQ(Cam().distance, 20.0f);
    ScriptDict settings, entry, table;
    ASSERT_TRUE(ScriptDict::GetGlobalTable(settings, "VehicleCameraSettings"));
    ASSERT_TRUE(settings.GetDict(entry, "Default"));
    // Index 1 is the second table, the one belonging to preset 2, where the 12 must have turned
    // into 20.
    ASSERT_TRUE(entry.GetDictAt(table, 1));
    float d = 0;
    ASSERT_TRUE(table.GetFloat("cam_vehDist", d));
    EXPECT_EQ(d, 20.0f);
}

TEST_F(VehicleCameraTest, FixedPositionChaseViewAndWall) {
    ASSERT_TRUE(g_scriptServer.ExecString("VehicleCameraSettings = { Default = { { cam_vehFixedPos = true } } }",
                                          "settings"));
    m_world.vehicles[m_car].world.SetTranslation({10, 0, 0});
    Cam().preset = 1;
    Follow();
    // The fixed view ignores the chase logic: 2 above the car and 8 along +Z, moved by the car's
    // translation of 10. The target keeps the aim offset of -0.4.
    ExpectVec(Cam().position, {10, 2, 8});
    ExpectVec(Cam().target, {10, 2, -0.4f});

    // Chase view at rest: behind (facing +Z), above, looking at 2 above the aim point.
    m_world.vehicles[m_car].world = Matrix44{};
    Cam().SetPreset(0, false, true);
    Cam().Reset();
    // Position and direction lag behind, so several updates are needed before the view has settled
    // enough to measure.
    for (int i = 0; i < 10; ++i) Follow();
    // Half the height of the car's box gives 0.5, and the default aim offset gives -0.4 on z.
    const Vec3 aim{0, 0.5f, -0.4f};
    ExpectVec(Cam().target, aim + Vec3{0, 2, 0});
    EXPECT_LT(Cam().position.z, -5.0f);
    EXPECT_GT(Cam().position.y, aim.y + 1.0f);
    const float free = (Cam().position - aim).Length();

    // The test world's walls are x planes: the car turns to +X, the wall
    // stands behind it at x = -3.
    m_world.vehicles[m_car].facing = {1, 0, 0};
    Cam().Reset();
    for (int i = 0; i < 10; ++i) Follow();
    // Measured again without the wall, as the reference for how far the camera is pulled in once
    // it stands there.
    const float open = (Cam().position - aim).Length();
    EXPECT_NEAR(open, free, 0.2f);
    m_world.hasWall = true;
    m_world.wallX = -3;
    for (int i = 0; i < 20; ++i) Follow();
    EXPECT_GT(Cam().position.x, -3.0f);
    EXPECT_LT((Cam().position - aim).Length(), open - 1.0f);
}

TEST_F(VehicleCameraTest, YawLookBackAndFov) {
    Follow();
    cvars::cam_vehYawInert.SetFloat(5);
    // The aim of 3 radians is 171.89 degrees, or -188.11 on the short way from -170. With 5 * 0.1
    // half of the 18.11 is covered, giving -179.06. With 5 * 0.2 all of it is, and -188.11 wraps
    // to 171.89.
    for (auto [dt, expected] : {std::pair{0.1f, -179.06f}, {0.2f, 171.89f}}) {
        Cam().currentYaw = -170.0f;
        Follow(dt, 3.0f);
        EXPECT_NEAR(Cam().currentYaw, expected, 0.01f);
    }
    Follow(0.1f, 0.0f, true);
    // A half turn about y is the quaternion with y = sin(90 degrees) = 1. Looking back gets there
    // in one update, without easing.
    EXPECT_NEAR(Cam().yawRotation.y, 1.0f, 1e-5);

    Cam().fovInit = 40;
    Cam().Reset();
    Follow();
    // The starting field of view of 40 is raised to the lower limit of 50.
    EXPECT_FLOAT_EQ(Cam().currentFov, 50.0f);
    Cam().fovScale = 7;
    Cam().fovInit = 100;
    m_world.vehicles[m_car].speedKmh = 300;
    for (int i = 0; i < 40; ++i) Follow();
    // High speed and a large scale push the value up until the upper limit of 110 holds it.
    EXPECT_FLOAT_EQ(Cam().currentFov, 110.0f);
    // This is the vertical angle in radians that matches 110 degrees across: 2 * atan(tan(55
    // degrees) / 1.6).
    EXPECT_NEAR(Cam().fov, 1.457415f, 1e-5);
}

TEST_F(VehicleCameraTest, LongFramesKeepTheLagsInRange) {
    m_world.vehicles[m_car].facing = {1, 0, 0};
    m_world.hasWall = true;
    m_world.wallX = -3;
    // With steps this long a blend weight that grows with dt could pass 1 and overshoot further on
    // every update. The wall keeps the collision pull-in active at the same time.
    for (float dt : {0.3f, 0.5f, 1.0f}) {
        // Each step length starts afresh, so a lag built up by the previous one cannot hide or
        // cause a failure.
        Cam().Reset();
        for (int i = 0; i < 10; ++i) {
            Follow(dt);
            ASSERT_TRUE(std::isfinite(Cam().position.x) && std::isfinite(Cam().position.y)) << dt;
            EXPECT_GE(Cam().filterWeight, 0.5f) << dt;
            EXPECT_LE(Cam().filterWeight, 1.0f) << dt;
            EXPECT_LE(Cam().filteredDirection.Length(), 5.0f + 1e-3f) << dt;
        }
    }
}

// ---- Character and cabin ----------------------------------------------------------

TEST_F(CamerasTest, CharacterFixedFramingAndOffsets) {
    Init();
    EntityId a = m_view.Add("p1"), b = m_view.Add("p2");
    m_world.players[0] = a;
    m_world.players[1] = b;
    // Players 10 apart fit the standard place (0, 15, 20). At 40 apart the camera backs off along
    // the same line: both coordinates grow by a factor of 1.074. The target is the midpoint in
    // both cases.
    for (auto [x, expected] : {std::pair{20.0f, Vec3{0, 16.111f, 21.481f}}, {5.0f, Vec3{0, 15, 20}}}) {
        m_view.At(a).pos = {x, 0, 0};
        m_view.At(b).pos = {-x, 0, 0};
        // The character camera is updated directly here, without the manager's Update, so the
        // aspect is put in by hand.
        m_cams.characterCamera->aspect = 1.6f;
        m_cams.UpdateCharacterCamera(0.1f);
        ExpectVec(m_cams.characterCamera->position, expected);
        ExpectVec(m_cams.characterCamera->target, {0, 0, 0});
    }
    // No players and no characters: the camera keeps its place.
    m_world.players[0] = m_world.players[1] = kNoEntityId;
    m_cams.characterCamera->position = {7, 7, 7};
    m_cams.UpdateCharacterCamera(0.1f);
    ExpectVec(m_cams.characterCamera->position, {7, 7, 7});

    CharacterOffsets o = ComputeCharacterOffsets(1, 1.5f, 1);
    EXPECT_FLOAT_EQ(o.horizontal, 0.9f);
    // Although 1.5 goes in against 1, the minimum comes out no larger than the horizontal offset.
    EXPECT_FLOAT_EQ(o.minimum, 0.9f);
    EXPECT_FLOAT_EQ(o.back, 1.0f);
}

TEST_F(CamerasTest, CharacterLookPitchAndStickRamp) {
    Init();
    AddPlayer({0, 0, 0});
    cvars::cam_charFixedPos.SetString("0 0 0");
    ASSERT_TRUE(InitImpulseSystem());
    SetControlMode(kControlCharacterCamera);
    const float dt = 0.033333335f;
    // The mouse steps are large enough to run into the pitch limits, -48 degrees one way and -20
    // the other. The look vector has unit length, so asin of its y is the pitch.
    for (auto [dy, degrees] : {std::pair{500.0f, -48.0f}, {-500.0f, -20.0f}}) {
        m_cams.input.mouseDelta[1] = dy;
        m_cams.UpdateCharacterLook(dt);
        EXPECT_NEAR(std::asin(m_cams.characterLook.y) * 180.0f / kPi, degrees, 1e-3);
    }
    m_cams.input.mouseDelta[1] = 0;

    // The right stick's x cancels the left stick's x, which ramps back in.
    auto turn = [&](float rx, float lx) {
        const Vec3 before = m_cams.characterLook;
        m_cams.input.sticks[0] = rx;
        m_cams.input.sticks[2] = lx;
        m_cams.UpdateCharacterLook(dt);
        const Vec3 after = m_cams.characterLook;
        // Restoring the look makes every call start from the same direction. The stick ramp is
        // deliberately left alone, as it has to carry over between calls.
        m_cams.characterLook = before;
        return after;
    };
    // The two arguments may be evaluated in either order. Both hold the right stick over, so the
    // ramp is 0 after either one.
    ExpectVec(turn(0.5f, 1.0f), turn(0.5f, 0.0f), 1e-6f);
    EXPECT_EQ(m_cams.leftStickRamp, 0.0f);
    for (int i = 0; i < 37; ++i) turn(0, 0);
    // The ramp returns by 0.4 per second: 37 updates of 1/30 s make about 0.49. Forty more would
    // give 1.03, so the next check meets the cap at 1.
    EXPECT_NEAR(m_cams.leftStickRamp, 0.4f * 37 * dt, 1e-4);
    for (int i = 0; i < 40; ++i) turn(0, 0);
    EXPECT_EQ(m_cams.leftStickRamp, 1.0f);
    // The impulse system was started by this test and not by the fixture, so it is stopped here
    // too.
    ShutdownImpulseSystem();
}

TEST_F(CamerasTest, BlendAndCabin) {
    Init();
    Vec3 pos{0, 0, 0}, target{0, 0, 10};
    cvars::cam_blendTime.SetFloat(0);
    m_cams.blendFactor = 1;
    m_cams.blendPosition = {10, 0, 0};
    m_cams.BlendCharacterCamera({0, 1, 0}, 0.25f, &pos, &target);
    // A blend time of 0 means no blending, even with the factor at 1: the new position stays as it
    // is and nothing is divided by the time.
    ExpectVec(pos, {0, 0, 0});
    cvars::cam_blendTime.SetFloat(0.5f);
    m_cams.blendTarget = {10, 0, 10};
    m_cams.BlendCharacterCamera({0, 1, 0}, 0.25f, &pos, &target);
    // A step of 0.25 out of 0.5 takes the factor from 1 to 0.5, so the result lies halfway between
    // the old 10 and the new 0 on x.
    ExpectVec(pos, {5, 0, 0});
    ExpectVec(target, {5, 0, 10});
    pos = {0, 0, 0};
    m_cams.blendFactor = 1;
    m_cams.BlendCharacterCamera({0, 1, 0}, 0.5f, &pos, &target);
    // The step covers the whole blend time, so nothing of the old position is left.
    ExpectVec(pos, {0, 0, 0});

    // Cabin view through "fps9".
    const auto xml = m_root / "cameras" / "relative_cams.xml";
    std::ofstream(xml) << "<RelativeCameras><Camera Name=\"fps9\" Dist=\"0 -1.5 0\" Focus=\"0 -1.5 -5\"/>"
                          "</RelativeCameras>";
    FileServer::AddFile(xml.c_str());
    // The file did not exist when Init ran, so it is loaded explicitly.
    m_cams.relativeCameras->Load(Cameras::kRelativeCamsFile);
    EntityId p = AddPlayer({0, 0, 0});
    CameraVehicle v;
    v.entity = p;
    // The player's own id is listed as a vehicle, so that mode 7 has a cabin to show and does not
    // fall back to mode 1.
    m_world.vehicles[p] = v;
    Mode(7);
    m_cams.Update(0.1f);
    // The file's offsets come out with their signs reversed: Dist y of -1.5 becomes +1.5, and
    // Focus z of -5 becomes +5.
    ExpectVec(m_cams.freeCamera->position, {0, 1.5f, 0});
    ExpectVec(m_cams.freeCamera->target, {0, 1.5f, 5});
}

// ---- Shake --------------------------------------------------------------------------

class TestPlayerView : public PlayerView {
public:
    void GetShake(Vec3* offset, float* roll) const override {
        *offset = {1, 2, 3};
        *roll = 0.2f;
    }
    // Records the listener position, which lets the test tell whether it was taken before or after
    // the shake.
    void Update(const Vec3& listener, float, const Matrix44&) override {
        seen = listener;
        ++updates;
    }
    Vec3 seen;
    int updates = 0;
};

TEST_F(CamerasTest, ShakeMovesTheActiveCamera) {
    Init();
    rend::Camera& c = *m_cams.freeCamera;
    struct {
        int mode;
        bool ignore;
        bool shaken;
    } cases[] = {{0, false, true}, {0, true, false}, {5, false, false}};
    for (auto& k : cases) {
        Mode(k.mode);
        // Fetched after the mode has been applied, because mode 5 shows the orthographic camera
        // and not the free one. Placing it after that Update also keeps the Update from moving it.
        rend::Camera& cam = *m_cams.ActiveCamera();
        cam.position = {0, 0, 0};
        cam.target = {0, 0, 10};
        cam.up = {0, 1, 0};
        cvars::cam_ignoreShakeData.SetInt(k.ignore ? 1 : 0);
        TestPlayerView view;
        m_cams.ApplyShake(view, 0.1f);
        // The view is updated once in all three cases, so ignoring the shake does not skip the
        // rest of the step.
        EXPECT_EQ(view.updates, 1);
        // The listener is the position before the shake; afterwards it would be (1, 2, 3) in the
        // first case.
        ExpectVec(view.seen, {0, 0, 0});
        if (k.shaken) {
            ExpectVec(cam.position, {1, 2, 3});
            // The up vector is tilted by about 9 degrees, whose sine is 0.1564 and cosine 0.9877.
            ExpectVec(cam.up, {-0.1564f, 0.9877f, 0});
        } else {
            ExpectVec(cam.position, {0, 0, 0});
            ExpectVec(cam.up, {0, 1, 0});
        }
    }
    (void)c;
}

}  // namespace
}  // namespace vk2
