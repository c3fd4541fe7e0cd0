// A video's sound, read back from OpenAL Soft's wave-file output: the
// clip's Vorbis tone at the video's volume, held by a pause, cut by a stop;
// silence for a clip without Vorbis, with the sound switched off and for
// damaged Vorbis headers (with a message).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/console/cvar_table.h"
#include "render/commands/render_commands.h"
#include "render/render_fixture.h"
#include "render/video/video_decoder.h"
#include "support/sound_fixture.h"
#include "video_clips.h"

namespace vk2::rend::test {
namespace {

using Clock = std::chrono::steady_clock;
using vk2::test::ClipShape;
using vk2::test::MakeTheoraClip;
using vk2::test::Output;
using vk2::test::ToneShape;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A small picture for as long as its tone: 440 Hz at half amplitude.
std::string ToneClip(double seconds, ToneShape::Damage damage = ToneShape::kNone, bool vorbis = true)
{
    ClipShape shape;
    shape.frames = int(seconds * shape.fps);
    shape.vorbis = vorbis;
    shape.tone.seconds = seconds;
    shape.tone.frequency = 440.0;
    shape.tone.amplitude = 0.5f;
    shape.tone.rate = 44100;
    shape.tone.damage = damage;
    return MakeTheoraClip(shape);
}

class VideoSoundTest : public vk2::test::SoundTest {
protected:
    void SetUp() override {
        StartEngineServices();
        SoundTest::SetUp();
        if (HasFatalFailure()) return;
        m_outputStart = Clock::now();
        m_busSlot = GetMessageBus()->AddListener(&m_bus);
        GetMessageBus()->Subscribe(m_busSlot, kMsgVideoEnded);
        SetDeviceCapsLogFolder(TestFolder().c_str());
        SetDeviceCreateRetryDelay(0);
        SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(plat::RecordingGpuConfig{}); });
        ASSERT_TRUE(InitDeviceGlobals());
        ASSERT_TRUE(CreateDevice(320, 240, false));
        cvars::r_width.SetInt(1280);
        cvars::r_height.SetInt(720);
        cvars::s_masterVolume.SetFloat(1.0f);
        cvars::s_fxVolume.SetFloat(1.0f);
        m_video.Init();
    }
    void TearDown() override {
        m_video.Shutdown();
        ReleasePendingRenderCommands();
        DestroyDevice();
        SetGpuSystemFactory(nullptr);
        SetDeviceCapsLogFolder(nullptr);
        RemoveTestFolder();
        if (m_busSlot >= 0) GetMessageBus()->RemoveListener(m_busSlot);
        SoundTest::TearDown();
    }
    // The game's frame for the wall-clock time: the video, then the sound.
    void Frames(double seconds) {
        const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(seconds));
        while (Clock::now() < end) Frame();
    }
    void Frame() {
        if (m_video.PollEvents() && m_video.Update(0.01f)) m_video.Draw();
        Sound()->Update(0.01f);
    }
    // Frames until the video has ended (false when it runs past the limit).
    bool FramesToEnd(double limit) {
        const Clock::time_point start = Clock::now();
        while (m_video.Playing() && Since(start) < limit) Frame();
        return !m_video.Playing();
    }
    Output Heard() {
        ShutDownSound();
        Output out;
        EXPECT_TRUE(vk2::test::ReadOutput(out));
        return out;
    }

    DShowVideoDecoder m_video;
    // About when the sound output began: its time line starts there.
    Clock::time_point m_outputStart;
    BusRecorder m_bus;
    int m_busSlot = -1;
};

TEST_F(VideoSoundTest, TheToneSoundsAtTheVideosVolumeUntilTheStop) {
    AddData("movies/tone.ogv", ToneClip(3.0));
    const Clock::time_point start = Clock::now();
    // The set-up and the clip's encoding come first on the output's time line.
    const double playAt = Since(m_outputStart);
    ASSERT_TRUE(m_video.Play("movies/tone.ogv", -1));
    EXPECT_TRUE(m_video.HasSound());
    Frames(0.8);
    // The defaults, 0.75 x 0.75: volume -830, gain 0.385.
    cvars::s_masterVolume.SetFloat(0.75f);
    cvars::s_fxVolume.SetFloat(0.75f);
    const double quieterAt = Since(start);
    Frames(0.8);
    EXPECT_EQ(m_video.Volume(), -830);
    const double stoppedAt = Since(start);
    m_video.Stop();
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), 1);
    Frames(0.4);
    const Output out = Heard();
    const double first = out.FirstLoud();
    ASSERT_GE(first, 0);
    EXPECT_LT(first - playAt, 0.3);  // the sound starts with the picture
    const double full = out.Rms(first + 0.2, first + quieterAt - 0.1);
    const double quiet = out.Rms(first + quieterAt + 0.1, first + stoppedAt - 0.1);
    EXPECT_GT(full, 0.15);
    EXPECT_NEAR(quiet / full, DShowVideoDecoder::GainOf(-830), 0.03);
    EXPECT_NEAR(DShowVideoDecoder::GainOf(-830), 0.385, 0.001);
    EXPECT_NEAR(out.Frequency(first + 0.2, first + stoppedAt - 0.1), 440.0, 5.0);
    EXPECT_NEAR(out.LastLoud(), first + stoppedAt, 0.15);
    EXPECT_LT(out.Rms(first + stoppedAt + 0.1, out.Seconds()), 0.001);
    EXPECT_TRUE(m_log.Errors().empty()) << m_log.Errors().front();
}

TEST_F(VideoSoundTest, APauseHoldsTheSoundAndTheEndWaitsForIt) {
    AddData("movies/tone.ogv", ToneClip(1.2));
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(m_video.Play("movies/tone.ogv", -1));
    Frames(0.4);
    const double pausedAt = Since(start);
    GetMessageBus()->Broadcast(BusMessage{kMsgPause, 0, 0});
    Frames(0.6);
    const double resumedAt = Since(start);
    GetMessageBus()->Broadcast(BusMessage{kMsgResume, 0, 0});
    ASSERT_TRUE(FramesToEnd(5.0));
    const double endedAt = Since(start);
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), 1);
    const Output out = Heard();
    const double first = out.FirstLoud();
    ASSERT_GE(first, 0);
    const double playing = out.Rms(first + 0.1, first + pausedAt - 0.1);
    EXPECT_GT(playing, 0.15);
    EXPECT_LT(out.Rms(first + pausedAt + 0.1, first + resumedAt - 0.1), 0.001);
    EXPECT_NEAR(out.Rms(first + resumedAt + 0.1, first + resumedAt + 0.4), playing, playing * 0.15);
    // All 1.2 s of the tone are heard, and the video ends once it has.
    EXPECT_NEAR(out.LastLoud() - first - (resumedAt - pausedAt), 1.2, 0.15);
    EXPECT_NEAR(endedAt, out.LastLoud() - first, 0.3);
}

TEST_F(VideoSoundTest, WithoutVorbisSoundOffOrDamagedHeadersItIsSilent) {
    struct Case {
        const char* name;
        std::string clip;
        int soundEnable;
        bool sound;  // a stream opened
    };
    const Case cases[] = {
        {"movies/mute.ogv", ToneClip(0.6, ToneShape::kNone, false), 1, false},
        {"movies/off.ogv", ToneClip(0.6), 0, true},
        {"movies/bad.ogv", ToneClip(0.6, ToneShape::kHeaders), 1, false},
    };
    for (const Case& c : cases) {
        cvars::s_soundEnable.SetInt(c.soundEnable);
        AddData(c.name, c.clip);
        ASSERT_TRUE(m_video.Play(c.name, 0)) << c.name;
        EXPECT_EQ(m_video.HasSound(), c.sound) << c.name;
        EXPECT_EQ(m_video.Volume(), c.soundEnable ? 0 : -10000) << c.name;
        EXPECT_TRUE(FramesToEnd(3.0)) << c.name;
    }
    cvars::s_soundEnable.SetInt(1);
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), 3);
    // The damaged headers are named; the other clips say nothing.
    const auto warnings = m_log.Lines(LogLevel::WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "DShowVideoDecoder::Play: the sound of movies/bad.ogv does not play: not a readable Ogg "
                           "Vorbis stream");
    EXPECT_TRUE(m_log.Errors().empty());
    const Output out = Heard();
    EXPECT_GT(out.Seconds(), 1.5);
    EXPECT_LT(out.Rms(0, out.Seconds()), 0.001);
}

TEST_F(VideoSoundTest, DamagedAudioPagesPlayToTheEnd) {
    AddData("movies/noise.ogv", ToneClip(0.8, ToneShape::kAudio));
    ASSERT_TRUE(m_video.Play("movies/noise.ogv", 0));
    EXPECT_TRUE(FramesToEnd(5.0));
    EXPECT_EQ(m_bus.Count(kMsgVideoEnded), 1);
    // Whatever the decoder made of it, the sound layer goes on.
    AddData("movies/tone.ogv", ToneClip(0.5));
    ASSERT_TRUE(m_video.Play("movies/tone.ogv", 0));
    EXPECT_TRUE(m_video.HasSound());
    EXPECT_TRUE(FramesToEnd(5.0));
}

}  // namespace
}  // namespace vk2::rend::test
