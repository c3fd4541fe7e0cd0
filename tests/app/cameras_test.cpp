// The orthographic and animated cameras, camera records, the recorder, the
// track and angle cameras and the relative camera set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "app/cameras/animated_camera.h"
#include "app/cameras/camera_recorder.h"
#include "app/cameras/track_camera.h"
#include "app/test_support.h"
#include "core/console/cvar_table.h"
#include "core/files/chunk_file.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/message_bus.h"
#include "fake_view_world.h"
#include "render/camera/active_camera.h"
#include "render/commands/global_params.h"
#include "support/log_capture.h"

namespace vk2 {
namespace {

using test::LogCapture;

constexpr float kPi4 = 0.7853982f;

// A camera record built field by field; sizes are the right ones unless changed.
struct Record {
    std::string name = "cam1";
    float duration = 2.0f;
    Vec3 restPos{1, 2, 3}, restTarget{4, 5, 6}, restUp{0, 1, 0};
    // Each key is a time followed by x, y and z, 16 bytes in all. Times are fractions of the
    // duration, so a key at 1 lies at its end.
    std::vector<CameraKey> pos, target, up;
    std::vector<CameraFovKey> fov;
    // Only the written size word changes, not the key bytes after it, so a nonzero entry makes the
    // two disagree.
    int32_t sizeFix[4] = {0, 0, 0, 0};  // added to each block's size word
    int trailing = 0;                   // extra bytes after the fov keys

    // Lays out the header first: name at 0, duration at 32, three rest vectors from 36, four key
    // counts at 80. Four blocks follow in the order position, target, up, fov, each a 4-byte size
    // word and then its keys. Header bytes that are not written stay zero.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b(kCameraRecordHeaderBytes, 0);
        // A name of 32 characters or more fills the whole field and leaves no terminator.
        std::memcpy(b.data(), name.data(), std::min<size_t>(name.size(), 32));
        auto putF = [&](size_t at, float f) { std::memcpy(b.data() + at, &f, 4); };
        auto putV = [&](size_t at, Vec3 v) { putF(at, v.x), putF(at + 4, v.y), putF(at + 8, v.z); };
        putF(32, duration);
        putV(36, restPos), putV(48, restTarget), putV(60, restUp);
        const uint32_t counts[4] = {uint32_t(pos.size()), uint32_t(target.size()), uint32_t(up.size()),
                                    uint32_t(fov.size())};
        std::memcpy(b.data() + 80, counts, 16);
        auto block = [&](const void* keys, uint32_t bytes, int fix) {
            // A negative fix works through unsigned wrap: 16 bytes of keys with a fix of -16 give
            // the size word 0.
            uint32_t word = bytes + uint32_t(fix);
            const auto* w = reinterpret_cast<const uint8_t*>(&word);
            b.insert(b.end(), w, w + 4);
            const auto* k = static_cast<const uint8_t*>(keys);
            // A track without keys still gets its size word, 0, followed by an empty range.
            b.insert(b.end(), k, k + bytes);
        };
        block(pos.data(), uint32_t(pos.size() * 16), sizeFix[0]);
        block(target.data(), uint32_t(target.size() * 16), sizeFix[1]);
        block(up.data(), uint32_t(up.size() * 16), sizeFix[2]);
        block(fov.data(), uint32_t(fov.size() * 8), sizeFix[3]);
        b.insert(b.end(), size_t(trailing), 0);
        return b;
    }
};

bool Load(const Record& r, AnimatedCamera* camera) {
    // The bytes live only for this call, and the tests read the camera after they are gone.
    std::vector<uint8_t> bytes = r.Bytes();
    return AnimatedCamera::LoadFromChunk(bytes.data(), "test.cam", camera, uint32_t(bytes.size()));
}

TEST(OrthoCamera, ProjectionFarPlaneAndSaveImage) {
    OrthoCamera camera;
    Matrix44 p;
    camera.GetProjectionMatrix(&p);
    // The scales are 2/800 and 2/600 for the default width and height. Depth maps 1 to 0 and 2000
    // to 1: (2000 - 1) / 1999 = 1.
    EXPECT_FLOAT_EQ(p.m[0][0], 0.0025f);
    EXPECT_FLOAT_EQ(p.m[1][1], 1.0f / 300.0f);
    EXPECT_FLOAT_EQ(p.m[2][2], 1.0f / 1999.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -1.0f / 1999.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 1.0f);
    // With a zero here and a one in m[3][3], w stays 1 and there is no perspective divide.
    EXPECT_FLOAT_EQ(p.m[2][3], 0.0f);

    camera.Apply();
    EXPECT_FLOAT_EQ(rend::GlobalFarPlane(), 1.0f);

    camera.width = 640;
    camera.height = 480;
    std::vector<uint8_t> image;
    camera.Save(&image);
    // The 8 bytes after the base camera's image are the width and the height, 4 each.
    ASSERT_EQ(image.size(), rend::kCameraImageBytes + 8);
    EXPECT_EQ(rend::kCameraImageBytes, 297u);
    OrthoCamera back;
    size_t pos = 0;
    back.Load(image, &pos);
    EXPECT_EQ(pos, image.size());
    EXPECT_EQ(back.width, 640.0f);
    EXPECT_EQ(back.height, 480.0f);
    // An image that ends before the height keeps it.
    image.resize(image.size() - 2);
    OrthoCamera cut;
    // Load reads from pos and advances it, so the position left at the end by the first load has
    // to be reset.
    pos = 0;
    cut.Load(image, &pos);
    EXPECT_EQ(cut.width, 640.0f);
    EXPECT_EQ(cut.height, 600.0f);
}

TEST(AnimatedCamera, LoadsARecord) {
    Record r;
    r.pos = {{0, 0, 0, 0}, {1, 10, 0, 0}};
    r.fov = {{0, 1.0f}};
    AnimatedCamera camera;
    ASSERT_TRUE(Load(r, &camera));
    EXPECT_STREQ(camera.name.CStr(), "cam1");
    EXPECT_EQ(camera.duration, 2.0f);
    EXPECT_EQ(camera.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(camera.target, (Vec3{4, 5, 6}));
    EXPECT_EQ(camera.positionKeys.size(), 2u);
    EXPECT_TRUE(camera.targetKeys.empty());
    EXPECT_EQ(camera.fovKeys.size(), 1u);
    // The rest fov pi/4 at aspect 4/3.
    EXPECT_NEAR(camera.fov, kPi4, 1e-6);

    // A 32-byte name without its terminator is cut at 31.
    r.name = std::string(32, 'n');
    AnimatedCamera cut;
    ASSERT_TRUE(Load(r, &cut));
    EXPECT_EQ(std::string(cut.name.CStr()), std::string(31, 'n'));
}

// Each case breaks one thing in an otherwise valid record that has keys in all four tracks. The
// load must fail with exactly one error and leave the camera as constructed, with nothing taken
// over from the parts that were still readable.
TEST(AnimatedCamera, CorruptedRecordsKeepTheDefaults) {
    struct Case {
        const char* what;
        void (*change)(Record&);
    };
    const Case cases[] = {
        {"position size", [](Record& r) { r.sizeFix[0] = 16; }},
        {"target size", [](Record& r) { r.sizeFix[1] = -16; }},
        {"up size", [](Record& r) { r.sizeFix[2] = 4; }},
        {"fov size x 16", [](Record& r) { r.sizeFix[3] = 8; }},
        {"bytes after the fov keys", [](Record& r) { r.trailing = 8; }},
        {"negative duration", [](Record& r) { r.duration = -1; }},
        {"infinite duration", [](Record& r) { r.duration = INFINITY; }},
        {"NaN key", [](Record& r) { r.pos[1].x = NAN; }},
        {"NaN rest value", [](Record& r) { r.restTarget.y = NAN; }},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one corruption from carrying over into the next.
        Record r;
        r.pos = {{0, 0, 0, 0}, {1, 10, 0, 0}};
        r.target = {{0, 0, 0, 0}};
        r.up = {{0, 0, 1, 0}};
        r.fov = {{0, 1.0f}, {1, 1.0f}};
        c.change(r);
        LogCapture log;
        AnimatedCamera camera;
        EXPECT_FALSE(Load(r, &camera)) << c.what;
        EXPECT_EQ(log.Count(LogLevel::ERROR, "Camera 'test.cam' animations chunk corrupted"), 1) << c.what;
        EXPECT_TRUE(camera.name.IsEmpty()) << c.what;
        EXPECT_EQ(camera.duration, 0.0f) << c.what;
        EXPECT_TRUE(camera.positionKeys.empty()) << c.what;
        // The record holds the rest position (1, 2, 3), so seeing the default here shows that the
        // header was not applied before the failure.
        EXPECT_EQ(camera.restPosition, (Vec3{0, 0, 10})) << c.what;
    }
    // Counts whose sizes wrap in 32 bits, and records cut short.
    Record r;
    std::vector<uint8_t> bytes = r.Bytes();
    const uint32_t huge = 0x10000001u;  // x 16 wraps to 16
    std::memcpy(bytes.data() + 80, &huge, 4);
    // The size word agrees with the wrapped product: 0x10000001 x 16 is 0x100000010, whose low 32
    // bits are 16. A check done in 32 bits would accept the record and go on to more keys than the
    // buffer has.
    uint32_t sixteen = 16;
    std::memcpy(bytes.data() + 112, &sixteen, 4);
    AnimatedCamera camera;
    LogCapture log;
    EXPECT_FALSE(AnimatedCamera::LoadFromChunk(bytes.data(), "w.cam", &camera, uint32_t(bytes.size())));
    // The buffer passed is whole and only the stated size is short, so a loader has to go by the
    // size. The last value is one byte less than a complete record without keys, since r was left
    // at its defaults.
    for (uint32_t size : {0u, 50u, 112u, 115u, uint32_t(bytes.size() - 1)})
        EXPECT_FALSE(AnimatedCamera::LoadFromChunk(Record{}.Bytes().data(), "w.cam", &camera, size)) << size;
}

// Update turns the time into a fraction e = time / duration and looks that up among the keys. Here
// e = 0.5 / 2 = 0.25, a quarter of the way from 0 to 10, which gives 2.5. The rest position is set
// to 7 so that a fallback to it is easy to tell from an interpolated value.
TEST(AnimatedCamera, UpdateInterpolatesAndSnapsToRest) {
    AnimatedCamera camera;
    camera.restPosition = {7, 7, 7};
    camera.positionKeys = {{0, 0, 0, 0}, {1, 10, 0, 0}};
    camera.duration = 2;
    camera.playing = 1;
    camera.time = 0.5f;
    camera.Update();
    EXPECT_TRUE(Vec3::IsNear(camera.position, {2.5f, 0, 0}, 1e-5f));

    // Before the first key the first segment extrapolates.
    camera.positionKeys = {{0.5f, 0, 0, 0}, {1, 10, 0, 0}};
    camera.time = 0.5f;  // e = 0.25
    camera.Update();
    // (0.25 - 0.5) / (1 - 0.5) = -0.5 of the segment, and -0.5 x 10 = -5.
    EXPECT_TRUE(Vec3::IsNear(camera.position, {-5, 0, 0}, 1e-5f));

    // Past the last key, and with one key, the rest value.
    camera.positionKeys = {{0, 0, 0, 0}, {0.5f, 10, 0, 0}};
    // e = 0.75 lies past the last key at 0.5. The value does not hold at that key's 10 but returns
    // to rest.
    camera.time = 1.5f;
    camera.Update();
    EXPECT_EQ(camera.position, (Vec3{7, 7, 7}));
    camera.positionKeys = {{0, 1, 1, 1}};
    camera.time = 0.0f;
    camera.Update();
    EXPECT_EQ(camera.position, (Vec3{7, 7, 7}));

    // A segment of equal key times gives its later key.
    camera.positionKeys = {{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {0.5f, 3, 0, 0}, {1, 4, 0, 0}};
    // e = 0.5 falls exactly on the doubled key, where dividing by the segment's zero length would
    // give infinity or NaN.
    camera.time = 1.0f;
    camera.Update();
    EXPECT_TRUE(std::isfinite(camera.position.x));

    // Not playing: rest values; the fov keeps its horizontal extent.
    camera.playing = 0;
    camera.aspect = 16.0f / 9.0f;
    camera.restFov = kPi4;
    camera.Update();
    EXPECT_EQ(camera.position, (Vec3{7, 7, 7}));
    // The fov is vertical and meant for 4/3. At 16/9 the tangent of its half is scaled by (4/3) /
    // (16/9) = 0.75: tan(pi/8) x 0.75 = 0.3107, and twice its arctangent is 0.6024.
    EXPECT_NEAR(camera.fov, 0.602416f, 1e-5);
    camera.playing = 1;
    // Both keys hold the rest fov, so the interpolated value is pi/4 again and must go through the
    // same aspect conversion.
    camera.fovKeys = {{0, kPi4}, {1, kPi4}};
    camera.time = 1.0f;
    camera.Update();
    EXPECT_NEAR(camera.fov, 0.602416f, 1e-5);
}

// Drives a CameraRecorder by hand: the tests advance the kernel clock, move the published camera
// and pass tick messages straight to OnMessage. The console and the message bus are created before
// any recorder starts.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::StartConsole();
        CreateMessageBus();
        // The process id and the test name keep runs side by side out of each other's folders.
        m_dir = std::filesystem::temp_directory_path() /
                ("vk2_recorder_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir / "cameras");
        m_camera.position = {0, 0, 0};
        rend::PublishActiveCamera(&m_camera);
        // A start well away from zero makes key times that were not counted from the start of the
        // recording show up as wrong.
        GetKernelClock().now = 100.0f;
    }
    void TearDown() override {
        // The published pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        rend::PublishActiveCamera(nullptr);
        std::filesystem::remove_all(m_dir);
    }
    // n ticks 1/30 s apart; the camera moves along x by one unit a sample.
    void Ticks(CameraRecorder& recorder, int n) {
        for (int i = 0; i < n; ++i) {
            // The extra 1e-4 makes each step slightly longer than the recorder's interval, so
            // float rounding at clock values above 100 cannot leave a tick short of its sample.
            GetKernelClock().now += 1.0f / 30.0f + 1e-4f;
            // The camera moves before the tick is delivered, so the first sample has x = 1 and
            // sample n has x = n.
            m_camera.position.x += 1.0f;
            recorder.OnMessage(BusMessage{kMsgTick, 0, 0});
        }
    }
    // A file that cannot be opened gives an empty vector, not an error.
    std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path m_dir;
    rend::Camera m_camera;
};

TEST_F(RecorderTest, BlocksOfFiveHundredAndTheFileReplays) {
    // 1000 samples fill two blocks exactly and must not open an empty third; 1001 put a single
    // sample into a third.
    for (int samples : {1000, 1001}) {
        CameraRecorder recorder;
        const std::string name = (m_dir / "cameras" / ("run" + std::to_string(samples))).string();
        recorder.Start(name.c_str());
        ASSERT_TRUE(recorder.IsRecording());
        EXPECT_NEAR(recorder.interval, 1.0f / 30.0f, 1e-7);
        Ticks(recorder, samples);
        EXPECT_EQ(recorder.BlockCount(), samples == 1000 ? 2 : 3);
        EXPECT_EQ(recorder.SamplesInNewestBlock(), samples == 1000 ? 500 : 1);
        LogCapture log;
        recorder.Stop();
        EXPECT_TRUE(log.Has(LogLevel::CONSOLE, "^2Camera recording complete to " + name + ".cam")) << log.All();
        EXPECT_EQ(recorder.BlockCount(), 0);

        std::vector<uint8_t> file = ReadFile(name + ".cam");
        ChunkFile chunks;
        ASSERT_EQ(ChunkFile::Open("rec", &chunks, file.data(), uint32_t(file.size())), 0);
        ASSERT_EQ(chunks.GetEntryCount(), 1u);
        EXPECT_STREQ(chunks.GetTypeName().CStr(), "CAMERAS");
        ASSERT_EQ(chunks.GetEntry(0).typeId, kCameraChunkType);
        AnimatedCamera camera;
        ASSERT_TRUE(AnimatedCamera::LoadFromChunk(chunks.GetChunkData(0), "rec", &camera, chunks.GetEntry(0).size));
        // The record is named after the last part of the path given to Start, without its folders.
        EXPECT_EQ(std::string(camera.name.CStr()), "run" + std::to_string(samples));
        ASSERT_EQ(camera.positionKeys.size(), size_t(samples));
        EXPECT_EQ(camera.targetKeys.size(), size_t(samples));
        EXPECT_EQ(camera.upKeys.size(), size_t(samples));
        for (size_t i = 1; i < camera.positionKeys.size(); ++i)
            ASSERT_LT(camera.positionKeys[i - 1].time, camera.positionKeys[i].time);
        EXPECT_EQ(camera.positionKeys.back().x, float(samples));
        // Key times are stored as fractions of the duration, so the last cannot exceed 1.
        EXPECT_LE(camera.positionKeys.back().time, 1.0f);
        // Replays at the recorded rate: half the duration, half the path.
        camera.playing = 1;
        camera.time = camera.duration / 2;
        camera.Update();
        // For 1000 samples the middle is x = 500. The tolerance of 1.5 allows for the first sample
        // coming one tick after the start.
        EXPECT_NEAR(camera.position.x, samples / 2.0f, 1.5f);
        // The fixture's camera is shared by both rounds, and the second one expects its samples to
        // count from 1 again.
        m_camera.position = {0, 0, 0};
    }
}

TEST_F(RecorderTest, StartStopAndCatchingUp) {
    CameraRecorder recorder;
    const std::string name = (m_dir / "cameras" / "none").string();
    // Stopped before a sample: no file, no line.
    recorder.Start(name.c_str());
    LogCapture log;
    recorder.Stop();
    EXPECT_FALSE(std::filesystem::exists(name + ".cam"));
    EXPECT_FALSE(log.Contains("Camera recording complete"));

    // Without an active camera nothing starts.
    rend::PublishActiveCamera(nullptr);
    recorder.Start(name.c_str());
    EXPECT_FALSE(recorder.IsRecording());
    rend::PublishActiveCamera(&m_camera);

    // A long frame: one sample per tick until caught up; other messages none.
    recorder.Start(name.c_str());
    // 0.1 s is three intervals of 1/30 s, so three samples are due at once. The clock then stands
    // still: ticks one to three take one each and the fourth takes none.
    GetKernelClock().now += 0.1f + 1e-4f;
    recorder.OnMessage(BusMessage{kMsgStart, 0, 0});
    // A sample is already due here, so a zero count shows that the message type decides and not
    // just the clock.
    EXPECT_EQ(recorder.BlockCount(), 0);
    for (int i = 1; i <= 4; ++i) {
        recorder.OnMessage(BusMessage{kMsgTick, 0, 0});
        EXPECT_EQ(recorder.SamplesInNewestBlock(), i < 3 ? i : 3);
    }
    // A second start discards what the first one recorded.
    recorder.Start(name.c_str());
    EXPECT_EQ(recorder.BlockCount(), 0);

    // A save that fails logs an error instead of the completion line.
    std::ofstream(m_dir / "plain") << "a file, not a folder";
    const std::string bad = (m_dir / "plain" / "x").string();
    recorder.Start(bad.c_str());
    Ticks(recorder, 2);
    // Leaves only the lines that Stop itself writes for the checks below.
    log.Clear();
    recorder.Stop();
    EXPECT_FALSE(log.Contains("Camera recording complete"));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "x.cam")) << log.All();
}

class TrackCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::StartConsole();
        cvars::cam_fixedUp.SetInt(1);
    }
    // The cvar is global and outlives the test, so a value changed by one test is put back for the
    // next.
    void TearDown() override { cvars::cam_fixedUp.SetInt(1); }
    test::FakeViewWorld m_world;
    // Declared after m_world because it holds a pointer to it: members are destroyed in reverse
    // order, so the scope ends while the world still exists.
    test::ScopedViewWorld m_scope{&m_world};
};

TEST_F(TrackCameraTest, AimsAtTheEntityOrItsJoint) {
    EntityId target = m_world.Add("target", {0, 0, 20});
    m_world.At(target).bones = {{0, 1, 20}, {0, 2, 20}};
    m_world.At(target).joints = {{"spine", 1}};
    EntityId cam = m_world.Add("camera", {0, 0, 0});

    struct Case {
        const char* aim;
        EntityId tracked;
        int bone;
        int errors;
    };
    // The aim is an entity name, optionally followed by a colon and a joint name. An unknown joint
    // logs an error and falls back to bone 0 with the entity still tracked, while an unknown or
    // empty entity name tracks nothing and logs nothing.
    const Case cases[] = {
        {"target", target, 0, 0},
        {"target:spine", target, 1, 0},
        {"target:head", target, 0, 1},
        {"nobody", kNoEntityId, 0, 0},
        {"", kNoEntityId, 0, 0},
    };
    for (const Case& c : cases) {
        m_world.At(cam).aim = c.aim;
        TrackCamera camera;
        LogCapture log;
        TrackCamera::SetCameraEntity(&camera, cam);
        EXPECT_EQ(camera.cameraEntity, cam) << c.aim;
        EXPECT_EQ(camera.trackedEntity, c.tracked) << c.aim;
        EXPECT_EQ(camera.boneIndex, c.bone) << c.aim;
        EXPECT_EQ(log.Count(LogLevel::ERROR,
                            "TrackCamera::SetCameraEntity: invalid joint name 'head' for entity 'target'"),
                  c.errors)
            << c.aim;
    }
    // Looking at the bone, or along the camera entity's facing.
    TrackCamera camera;
    m_world.At(cam).aim = "target:spine";
    TrackCamera::SetCameraEntity(&camera, cam);
    camera.Update();
    EXPECT_EQ(camera.target, (Vec3{0, 2, 20}));
    m_world.At(cam).aim = "";
    m_world.At(cam).pos = {5, 0, 0};
    // The same camera is set again, so the entity tracked for the earlier aim has to be dropped
    // before the facing can be used.
    TrackCamera::SetCameraEntity(&camera, cam);
    camera.Update();
    EXPECT_EQ(camera.position, (Vec3{5, 0, 0}));
    // Without a tracked entity the target lies one unit ahead of the camera entity, here along +z
    // from x = 5.
    EXPECT_TRUE(Vec3::IsNear(camera.target, {5, 0, 1}, 1e-6f));
    // A null camera entity changes nothing.
    TrackCamera::SetCameraEntity(&camera, kNoEntityId);
    EXPECT_EQ(camera.cameraEntity, cam);
}

TEST_F(TrackCameraTest, FixedUpAndBadBones) {
    EntityId cam = m_world.Add("camera");
    m_world.At(cam).rot = Quat::FromAxisAngle({0, 0, 1}, 0.5f);  // rolled
    // A roll of 0.5 about z turns the up vector (0, 1, 0) into (-sin 0.5, cos 0.5, 0). With the
    // cvar at 1 the roll is ignored and up stays vertical.
    for (int fixed : {1, 0}) {
        cvars::cam_fixedUp.SetInt(fixed);
        TrackCamera camera;
        TrackCamera::SetCameraEntity(&camera, cam);
        camera.Update();
        if (fixed)
            EXPECT_TRUE(Vec3::IsNear(camera.up, {0, 1, 0}, 1e-5f));
        else
            EXPECT_NEAR(camera.up.x, -std::sin(0.5f), 1e-5);
    }
    EntityId boneless = m_world.Add("boneless");
    LogCapture log;
    TrackCamera track;
    // Bone 0 is out of range for an entity without bones. The error is only a report: the entity
    // is tracked all the same.
    TrackCamera::TrackObject(boneless, &track);
    EXPECT_EQ(track.trackedEntity, boneless);
    EXPECT_EQ(track.boneIndex, 0);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "TrackCamera::TrackObject: bad bone index (0) for entity 'boneless'"));
    AngleCamera angle;
    AngleCamera::TrackObject(boneless, &angle);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "AngleCamera::TrackObject: bad bone index (0) for entity 'boneless'"));
    // A null entity clears the tracking left by the call above, unlike SetCameraEntity, which
    // ignores one.
    AngleCamera::TrackObject(kNoEntityId, &angle);
    EXPECT_EQ(angle.trackedEntity, kNoEntityId);
}

TEST_F(TrackCameraTest, AngleCameraAndRelativeSets) {
    const auto dir = std::filesystem::temp_directory_path() / ("vk2_relcams_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "relative_cams.xml").string();
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before Load reads it.
    std::ofstream(file) << "<RelativeCameras>\n"
                           "  <Camera Name=\"behind\" Dist=\"0 -2 5\"/>\n"
                           "  <Other Name=\"skipped\"/>\n"
                           "  <Camera Name=\"behind\" Dist=\"9 9 9\"/>\n"
                           "  <Camera Name=\"above\" Dist=\"0 -10 0\" Focus=\"0 1 0\"/>\n"
                           "</RelativeCameras>\n";
    RelativeCameraContainer set;
    LogCapture log;
    set.Load(file.c_str());
    std::filesystem::remove_all(dir);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Duplicated camera entry in " + file), 1);
    EXPECT_EQ(set.Count(), 2u);
    ASSERT_NE(set.Find("behind"), nullptr);
    // Of two entries with the same name the first is kept, and the second adds an error but no
    // entry.
    EXPECT_EQ(set.Find("behind")->dist, (Vec3{0, -2, 5}));
    EXPECT_EQ(set.Find("skipped"), nullptr);

    EntityId e = m_world.Add("car");
    m_world.At(e).bones = {{10, 0, 0}};
    AngleCamera camera;
    AngleCamera::TrackObject(e, &camera);
    camera.Update();  // no entry yet: nothing moves
    EXPECT_EQ(camera.position, (Vec3{0, 0, 0}));
    camera.relative = set.Find("behind");
    camera.Update();
    // The distance is subtracted from the bone: (10, 0, 0) - (0, -2, 5) = (10, 2, -5). An entry
    // without a Focus looks at the bone itself.
    EXPECT_TRUE(Vec3::IsNear(camera.position, {10, 2, -5}, 1e-5f));
    EXPECT_TRUE(Vec3::IsNear(camera.target, {10, 0, 0}, 1e-5f));
    camera.relative = set.Find("above");
    camera.Update();
    // The focus is subtracted as well: (10, 0, 0) - (0, 1, 0) = (10, -1, 0).
    EXPECT_TRUE(Vec3::IsNear(camera.target, {10, -1, 0}, 1e-5f));

    // A load that fails still empties the set. The camera holds a pointer that came from Find, so
    // it is not updated again after this.
    set.Load("no/such/file.xml");
    EXPECT_EQ(set.Count(), 0u);
}

}  // namespace
}  // namespace vk2
