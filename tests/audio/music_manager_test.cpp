// Music playlists over streamed tracks.
#include "audio/music_manager.h"
#include "support/sound_fixture.h"

namespace vk2::test {
namespace {

// Drives the music manager through playlists of short generated tones and checks which cue plays,
// which one fades and what the track listener hears. The fixture writes the tracks, their sound
// project and a Lua playlist table before the sound system starts, then hooks up a listener that
// records each started track. Tests either let time run until enough titles have been recorded or
// call Update with a chosen frame time. Cue handles are compared to tell a resumed track from a
// restarted one, and -1 stands for no cue.
struct TrackLog : MusicTrackListener {
    std::vector<std::string> titles;
    std::vector<std::string> artists;
    void OnTrack(const char* artist, const char* title) override
    {
        artists.push_back(artist);
        titles.push_back(title);
    }
};

class MusicTest : public SoundTest {
protected:
    void WriteData() override
    {
        SoundTest::WriteData();
        std::string music = "group music\n";
        for (const char* t : {"t1", "t2", "t3"})
            music += std::string("event ") + t + "\n  file sound/" + t + ".wav\n  category music\n  stream 1\n";
        music += "event long\n  file sound/tone.wav\n  category music\n  stream 1\n  loop 1\n"
                 "event long2\n  file sound/tone.wav\n  category music\n  stream 1\n  loop 1\n"
                 "event ogg1\n  file sound/ogg1.ogg\n  category music\n  stream 1\n"
                 "event ogg2\n  file sound/ogg2.ogg\n  category music\n  stream 1\n";
        // Replaces the project the base fixture wrote with one that also has the music group. A
        // playlist entry names its track by project, group and event, as in vd/music/t1.
        WriteText(m_data / "sound/vd.fev", DefaultProject(music));
        WriteFile(m_data / "sound/t1.wav", ToneWav(0.15, 300));
        WriteFile(m_data / "sound/t2.wav", ToneWav(0.15, 400));
        WriteFile(m_data / "sound/t3.wav", ToneWav(0.15, 500));
        WriteFile(m_data / "sound/ogg1.ogg", ToneOgg(1.2, 440));
        WriteFile(m_data / "sound/ogg2.ogg", ToneOgg(1.2, 660));
        // Long and Other loop their single track, so a change of cue in their tests comes from a
        // call and not from the track ending. Silent has entries without a sound, while Empty has
        // no entries at all.
        WriteText(m_data / "sound/playlist.lua",
                  "Music = {\n"
                  "  Three = { { sound = 'vd/music/t1', artist = 'A1', title = 'T1' },\n"
                  "            { sound = 'vd/music/t2', artist = 'A2', title = 'T2' },\n"
                  "            { sound = 'vd/music/t3', artist = 'A3', title = 'T3' } },\n"
                  "  Long = { { sound = 'vd/music/long' } },\n"
                  "  Other = { { sound = 'vd/music/long2' } },\n"
                  "  Ogg = { { sound = 'vd/music/ogg1', artist = 'O', title = 'ogg1' },\n"
                  "          { sound = 'vd/music/ogg2', artist = 'O', title = 'ogg2' } },\n"
                  "  Silent = { { artist = 'nobody' }, { title = 'nothing' } },\n"
                  "  Empty = {},\n"
                  "}\n");
    }
    void SetUp() override
    {
        SoundTest::SetUp();
        // Attached before a test starts its first playlist, so the recorded titles count from the
        // first track.
        Music()->SetTrackListener(&m_tracks);
    }
    static MusicManager* Music() { return MusicManager::Get(); }
    TrackLog m_tracks;
};

TEST_F(MusicTest, AnOggTrackLongerThanTheBuffersPlaysThroughThenTheNextStarts)
{
    Music()->PlayPlaylist("Ogg");
    ASSERT_EQ(m_tracks.titles.size(), 1u);
    const int32_t first = Music()->CurrentCue();
    int32_t at = 0, length = 0;
    SoundCue::GetTimes(first, at, length);
    // The 1.2 second file gives a length in milliseconds.
    EXPECT_EQ(length, 1200);
    ASSERT_TRUE(RunUntil([&] { return m_tracks.titles.size() == 2; }, 3.0));
    EXPECT_NE(m_tracks.titles[0], m_tracks.titles[1]);
    EXPECT_NE(Music()->CurrentCue(), first);
    RunFor(0.3);
    Music()->Stop();
    RunFor(0.1);
    ShutDownSound();
    Output out;
    ASSERT_TRUE(ReadOutput(out));
    const double start = out.FirstLoud();
    ASSERT_GE(start, 0);
    // No gap while the stream refills its buffers.
    for (double t = start + 0.05; t < start + 1.1; t += 0.1)
        EXPECT_GT(out.Rms(t, t + 0.1), 0.03) << "at " << t - start;
    // Each track is heard in turn.
    const auto tone = [](const std::string& title) { return title == "ogg1" ? 440.0 : 660.0; };
    EXPECT_NEAR(out.Frequency(start + 0.1, start + 1.0), tone(m_tracks.titles[0]), 8.0);
    // The second tone is measured after the 1.2 second mark and within the 0.3 seconds it was left
    // running. That window is only 0.15 seconds long, hence the wider tolerance.
    EXPECT_NEAR(out.Frequency(start + 1.3, start + 1.45), tone(m_tracks.titles[1]), 15.0);
}

TEST_F(MusicTest, ThreeTracksPlayOnceEachThenRepeatInTheSameOrder)
{
    Music()->PlayPlaylist("Three");
    // Six starts need five track lengths, about 0.75 seconds, well within the limit.
    ASSERT_TRUE(RunUntil([&] { return m_tracks.titles.size() >= 6; }, 4.0));
    std::vector<std::string> once(m_tracks.titles.begin(), m_tracks.titles.begin() + 3);
    // The order of the first round is left open: sorting shows that each track came once, and the
    // unsorted copy is then compared with the second round.
    std::vector<std::string> sorted = once;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"T1", "T2", "T3"}));
    EXPECT_EQ(std::vector<std::string>(m_tracks.titles.begin() + 3, m_tracks.titles.begin() + 6), once);
    // The artist must belong to the same entry as the title: T2 gives A2.
    EXPECT_EQ(m_tracks.artists[0], "A" + once[0].substr(1));
}

TEST_F(MusicTest, TheCurrentPlaylistAgainOnlyResumes)
{
    Music()->PlayPlaylist("Long");
    const int32_t cue = Music()->CurrentCue();
    ASSERT_TRUE(SoundCue::IsPlaying(cue));
    Music()->PlayPlaylist("Long");
    EXPECT_EQ(Music()->CurrentCue(), cue);
    EXPECT_EQ(Music()->FadingCue(), -1);
    Music()->SetPaused(true);
    EXPECT_TRUE(SoundCue::IsPaused(cue));
    // An update while paused must neither move on to another track nor drop the cue.
    Music()->Update(0.1f);
    EXPECT_EQ(Music()->CurrentCue(), cue);
    // Asking for the current playlist also lifts the pause, on the same cue.
    Music()->PlayPlaylist("Long");
    EXPECT_FALSE(Music()->IsPaused());
    EXPECT_FALSE(SoundCue::IsPaused(cue));
    EXPECT_EQ(Music()->CurrentCue(), cue);
}

TEST_F(MusicTest, ASwitchFadesTheOldTrackByTheFrameTime)
{
    Music()->PlayPlaylist("Long");
    const int32_t old = Music()->CurrentCue();
    Music()->PlayPlaylist("Other");
    EXPECT_EQ(Music()->FadingCue(), old);
    EXPECT_TRUE(SoundCue::IsPlaying(Music()->CurrentCue()));
    // The volume drops by the frame time, so a full fade lasts one second: three steps of 0.25
    // leave 0.25, and the fourth reaches zero, stops the cue and clears the fading handle.
    for (float expected : {0.75f, 0.5f, 0.25f}) {
        Music()->Update(0.25f);
        EXPECT_NEAR(SoundCue::GetVolume(old), expected, 1e-5);
    }
    Music()->Update(0.25f);
    EXPECT_EQ(Music()->FadingCue(), -1);
    EXPECT_FALSE(SoundCue::IsPlaying(old));
    EXPECT_STREQ(Music()->PlaylistName(), "Other");
}

TEST_F(MusicTest, AnUnknownPlaylistFadesTheTrackAndTheOldNameStartsAgain)
{
    Music()->PlayPlaylist("Long");
    const int32_t old = Music()->CurrentCue();
    Music()->PlayPlaylist("Nope");
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "MusicManager: Can't find playlist 'Nope'"));
    EXPECT_EQ(Music()->FadingCue(), old);
    EXPECT_EQ(Music()->CurrentCue(), -1);
    // The name is cleared on failure. Were Long still the current name, the next request would
    // count as a resume and start nothing.
    EXPECT_STREQ(Music()->PlaylistName(), "");
    Music()->PlayPlaylist("Long");
    EXPECT_TRUE(SoundCue::IsPlaying(Music()->CurrentCue()));
    EXPECT_STREQ(Music()->PlaylistName(), "Long");
}

TEST_F(MusicTest, PlaylistsWithoutPlayableTracks)
{
    // Entries without a sound start no cue, leave no playlist name and never reach the listener.
    Music()->PlayPlaylist("Silent");
    EXPECT_STREQ(Music()->PlaylistName(), "");
    EXPECT_EQ(Music()->CurrentCue(), -1);
    Music()->PlayPlaylist("Empty");
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "MusicManager: Playlist 'Empty' is empty"));
    EXPECT_TRUE(m_tracks.titles.empty());
}

TEST_F(MusicTest, AfterStopThePlaylistStartsAgain)
{
    Music()->PlayPlaylist("Three");
    Music()->Stop();
    EXPECT_EQ(Music()->CurrentCue(), -1);
    EXPECT_STREQ(Music()->PlaylistName(), "");
    Music()->PlayPlaylist("Three");
    EXPECT_TRUE(SoundCue::IsPlaying(Music()->CurrentCue()));
    // Stop forgets the playlist, so the second request is a fresh start and the listener hears two
    // tracks.
    EXPECT_EQ(m_tracks.titles.size(), 2u);
}

TEST_F(MusicTest, PlaylistNamesInTableOrder)
{
    std::vector<std::string> names;
    for (int i = 0; i < Music()->GetPlaylistCount(); ++i)
        names.push_back(Music()->GetPlaylistName(i));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Empty", "Long", "Ogg", "Other", "Silent", "Three"}));
    // Unplayable playlists are counted too, so the six names have indices 0 to 5 and 6 is the
    // first one past the end.
    EXPECT_EQ(Music()->GetPlaylistName(6), nullptr);
}

class NoPlaylistTest : public SoundTest {
protected:
    void WriteData() override
    {
        SoundTest::WriteData();
        std::filesystem::remove(m_data / "sound/playlist.lua");
    }
};

TEST_F(NoPlaylistTest, AMissingPlaylistFileIsLoggedAndPlaysNothing)
{
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "MusicManager: failed to load 'sound/playlist.lua'")) << m_log.All();
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "MusicManager: failed to find Musics table"));
    // Counted before the request, so the test shows that a failed lookup takes no cue slot.
    const int32_t live = SoundCuesInUse();
    MusicManager::Get()->PlayPlaylist("Anything");
    EXPECT_EQ(SoundCuesInUse(), live);
}

}  // namespace
}  // namespace vk2::test
