// UI sounds over the sound system's wave-file output.
#include "support/sound_fixture.h"
#include "ui/widgets/sound/ui_sound_cue.h"

namespace vk2::test {

using UiSoundCueTest = SoundTest;

// The first half leaves allowInterruptPrevious at its default, which must interrupt: the second
// Play ends the first cue and stores a new handle. With the flag off, a second Play during the
// tone leaves both cue and handle as they were.
TEST_F(UiSoundCueTest, InterruptingRestartsTheCueElseThePlayingOneGoesOn) {
    UiSoundCue s;
    s.SetSound("vd/tests/tone");
    s.Play();
    const int32_t first = s.cueHandle;
    ASSERT_NE(first, -1);
    RunFor(0.1);
    s.Play();
    EXPECT_NE(s.cueHandle, first);
    EXPECT_FALSE(SoundCue::IsPlaying(first));
    EXPECT_TRUE(s.IsPlaying());

    UiSoundCue once;
    once.SetSound("vd/tests/tone");
    once.allowInterruptPrevious = false;
    once.Play();
    const int32_t kept = once.cueHandle;
    RunFor(0.1);
    once.Play();
    EXPECT_EQ(once.cueHandle, kept);
    EXPECT_TRUE(SoundCue::IsPlaying(kept));
    // Stop ends the cue but does not reset cueHandle to -1, so a handle other than -1 does not
    // mean that something is heard. IsPlaying is the call that tells.
    once.Stop();
    EXPECT_EQ(once.cueHandle, kept);
    EXPECT_FALSE(once.IsPlaying());
}

TEST_F(UiSoundCueTest, ACueThatEndedIsStartedAnew) {
    UiSoundCue s;
    s.SetSound("vd/tests/short");
    s.allowInterruptPrevious = false;
    s.Play();
    const int32_t first = s.cueHandle;
    ASSERT_NE(first, -1);
    // The cue must have run out by itself before the second Play. Its old handle is still stored
    // then, and with interruption off it must not count as a cue that is playing.
    ASSERT_TRUE(RunUntil([&] { return !s.IsPlaying(); }));
    s.Play();
    EXPECT_NE(s.cueHandle, -1);
    EXPECT_NE(s.cueHandle, first);
}

TEST_F(UiSoundCueTest, AMissingCueIsKeptButPlaysNothing) {
    cvars::s_logEmit.SetInt(1);
    UiSoundCue s;
    s.SetSound("vd/tests/none");
    EXPECT_STREQ(s.GetName(), "vd/tests/none");
    s.Play();
    EXPECT_EQ(s.cueHandle, -1);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "Failed to play cue 'vd/tests/none'"), 1);
    // A longer name than a cue holds is refused and the old one kept.
    s.SetSound(std::string(60, 'x').c_str());
    EXPECT_STREQ(s.GetName(), "vd/tests/none");
}

TEST_F(UiSoundCueTest, DestroyingAPlayingSoundSilencesIt) {
    // The handle is copied out of the block because the check comes after the UiSoundCue has been
    // destroyed.
    int32_t cue = -1;
    {
        UiSoundCue s;
        s.SetSound("vd/tests/tone");
        s.Play();
        cue = s.cueHandle;
        ASSERT_TRUE(SoundCue::IsPlaying(cue));
    }
    EXPECT_FALSE(SoundCue::IsPlaying(cue));
}

TEST_F(UiSoundCueTest, AnUninterruptedToneRunsOnUnbroken) {
    UiSoundCue s;
    s.SetSound("vd/tests/tone");
    s.allowInterruptPrevious = false;
    s.Play();
    RunFor(0.3);
    s.Play();
    RunFor(0.5);
    s.Stop();
    ShutDownSound();
    Output out;
    ASSERT_TRUE(ReadOutput(out));
    const double start = out.FirstLoud();
    // The tone plays for 0.3 + 0.5 = 0.8 s before Stop. The windows start below start + 0.7 and so
    // end before start + 0.75, which keeps the cut at the end out of the measurement.
    ASSERT_GE(start, 0.0);
    // No gap over the second play: every 50 ms window stays loud.
    for (double t = start; t < start + 0.7; t += 0.05) EXPECT_GT(out.Rms(t, t + 0.05), 0.05) << t;
}

}  // namespace vk2::test
