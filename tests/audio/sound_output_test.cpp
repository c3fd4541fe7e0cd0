// What the sound system makes audible, read back from the wave-file output.
#include "support/sound_fixture.h"

namespace vk2::test {
namespace {

using Clock = std::chrono::steady_clock;
// Counts on the steady clock, so a change of the system time can't shift the marks that place the
// pause and resume in the recording.
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

using SoundOutputTest = SoundTest;

TEST_F(SoundOutputTest, ACueSoundsWhilePlayingAndIsSilentAfterItsStop)
{
    const int32_t cue = Play("vd/tests/tone");
    ASSERT_NE(cue, -1);
    RunFor(0.5);
    Sound()->StopCue(cue);
    RunFor(0.4);
    // Shutdown comes before ReadOutput, so the output is read once nothing more is being written
    // to it.
    ShutDownSound();
    Output out;
    ASSERT_TRUE(ReadOutput(out));
    const double first = out.FirstLoud(), last = out.LastLoud();
    ASSERT_GE(first, 0);
    // The cue ran for 0.5 s, so the audible span may be 0.38 to 0.62 s.
    EXPECT_NEAR(last - first, 0.5, 0.12);
    EXPECT_GT(out.Rms(first + 0.05, last - 0.05), 0.05);
    EXPECT_NEAR(out.Frequency(first + 0.05, last - 0.05), 440.0, 5.0);
    // Makes sure more than 0.2 s was recorded after the last loud sample; otherwise the silence
    // check below would have next to nothing to measure.
    EXPECT_GT(out.Seconds() - last, 0.2);
    EXPECT_LT(out.Rms(last + 0.02, out.Seconds()), 0.001);
}

TEST_F(SoundOutputTest, GroupVolumeScalesTheAmplitude)
{
    ASSERT_NE(Play("vd/tests/tone"), -1);
    RunFor(0.4);
    Sound()->SetGroupVolume(0, 0.5f, 0);
    RunFor(0.4);
    ShutDownSound();
    Output out;
    ASSERT_TRUE(ReadOutput(out));
    const double first = out.FirstLoud();
    ASSERT_GE(first, 0);
    const double full = out.Rms(first + 0.05, first + 0.3);
    // The volume changes about 0.4 s after the start. The first window ends 0.1 s before that and
    // this one starts 0.15 s after it, so neither straddles the change.
    const double half = out.Rms(first + 0.55, first + 0.75);
    EXPECT_NEAR(half / full, 0.5, 0.05);
}

TEST_F(SoundOutputTest, PauseBroadcastSilencesAndResumeKeepsTheGamesPause)
{
    const int32_t heard = Play("vd/tests/tone");
    const int32_t held = Play("vd/tests/ui");
    ASSERT_NE(heard, -1);
    ASSERT_NE(held, -1);
    // The game pauses this cue itself before the broadcast, so the resume has to tell its own
    // pauses from the game's.
    SoundCue::SetPaused(held, true);
    const Clock::time_point start = Clock::now();
    RunFor(0.3);
    // Measured rather than taken as 0.3, because RunFor may overrun. The windows below add these
    // marks to the first loud sample, which stands for the start.
    const double pausedAt = Since(start);
    Sound()->OnMessage({kMsgPause, 0, 0});
    RunFor(0.4);
    const double resumedAt = Since(start);
    Sound()->OnMessage({kMsgResume, 0, 0});
    EXPECT_TRUE(SoundCue::IsPaused(held));
    EXPECT_FALSE(SoundCue::IsPaused(heard));
    RunFor(0.3);
    ShutDownSound();
    Output out;
    ASSERT_TRUE(ReadOutput(out));
    const double first = out.FirstLoud();
    ASSERT_GE(first, 0);
    const double playing = out.Rms(first + 0.05, first + pausedAt - 0.05);
    EXPECT_GT(playing, 0.1);
    EXPECT_LT(out.Rms(first + pausedAt + 0.08, first + resumedAt - 0.05), 0.001);
    // Only the one cue sounds again, as loud as before.
    EXPECT_NEAR(out.Rms(first + resumedAt + 0.08, first + resumedAt + 0.25), playing, playing * 0.1);
}

TEST_F(SoundOutputTest, APositionalCueAtTheListenersRightIsLouderOnTheRight)
{
    ASSERT_TRUE(Sound()->SetListener({0, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}));
    // With the listener facing +z and up along +y, a source at x = 3 is on the right.
    ASSERT_NE(Play("vd/tests/tone3d", kCuePositioned, {3, 0, 0}), -1);
    RunFor(0.4);
    ShutDownSound();
    Output out;
    ASSERT_TRUE(ReadOutput(out));
    const double first = out.FirstLoud(0.005);
    ASSERT_GE(first, 0);
    const double left = out.Rms(first + 0.05, first + 0.3, 0);
    const double right = out.Rms(first + 0.05, first + 0.3, 1);
    EXPECT_GT(right, 2 * left) << "left " << left << " right " << right;
}

TEST_F(SoundOutputTest, ListenerTurnedAroundHearsTheSameCueOnTheLeft)
{
    ASSERT_TRUE(Sound()->SetListener({0, 0, -1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}));
    ASSERT_NE(Play("vd/tests/tone3d", kCuePositioned, {3, 0, 0}), -1);
    RunFor(0.4);
    ShutDownSound();
    Output out;
    ASSERT_TRUE(ReadOutput(out));
    const double first = out.FirstLoud(0.005);
    ASSERT_GE(first, 0);
    // Facing -z with the same up vector puts +x on the left, so channel 0 must now be the louder
    // one.
    EXPECT_GT(out.Rms(first + 0.05, first + 0.3, 0), 2 * out.Rms(first + 0.05, first + 0.3, 1));
}

TEST_F(SoundOutputTest, DisabledSoundStartsNoCueAndTakesNoSlot)
{
    cvars::s_soundEnable.SetInt(0);
    const int32_t before = SoundCuesInUse();
    EXPECT_EQ(Play("vd/tests/tone"), -1);
    EXPECT_EQ(SoundCuesInUse(), before);
}

TEST_F(SoundOutputTest, StopAllLeavesSilence)
{
    ASSERT_NE(Play("vd/tests/loop"), -1);
    ASSERT_NE(Play("vd/tests/tone", kCuePlain), -1);
    RunFor(0.3);
    Sound()->StopAll();
    // StopAll gives the slots back at once, without a cue update in between.
    EXPECT_EQ(SoundCuesInUse(), 0);
    RunFor(0.4);
    ShutDownSound();
    Output out;
    ASSERT_TRUE(ReadOutput(out));
    const double first = out.FirstLoud();
    ASSERT_GE(first, 0);
    // The cues ran for 0.3 s of about 0.7 s; the bound leaves 0.15 s of slack but still fails if
    // they play on.
    EXPECT_LT(out.LastLoud() - first, 0.45);
    EXPECT_LT(out.Rms(out.LastLoud() + 0.01, out.Seconds()), 0.001);
}

}  // namespace
}  // namespace vk2::test
