// The sound console commands and the statistics page.
#include "audio/music_manager.h"
#include "support/sound_fixture.h"

namespace vk2::test {
namespace {

// Runs the sound commands as console lines and checks their effect on cues, groups and music, then
// checks the text, place and colour of the statistics page. Commands are executed directly, so
// their result can be read right after the call from the cue slots, the sound system or the log.
// Usage and availability messages go to the console log level, and range errors to the error
// level. The log is cleared between cases that expect the same line, since an old line would
// satisfy the check.
class SoundCommandTest : public SoundTest {
protected:
    void WriteData() override
    {
        SoundTest::WriteData();
        WriteText(m_data / "sound/vd.fev",
                  DefaultProject("group music\nevent long\n  file sound/tone.wav\n  category music\n  stream 1\n  loop 1\n"));
        // Both playlists hold one looping track, so skipping to the next track starts the same
        // sound again in a new cue.
        WriteText(m_data / "sound/playlist.lua",
                  "Music = { Long = { { sound = 'vd/music/long' } }, Again = { { sound = 'vd/music/long' } } }\n");
    }
    // A failed assertion here ends only this helper and marks the test as failed; the calling test
    // goes on.
    static void Run(const char* line) { ASSERT_TRUE(ExecuteCommandLine(line)) << line; }
    // The live cue slots, in slot order.
    static std::vector<const SoundCue*> LiveCues()
    {
        std::vector<const SoundCue*> live;
        for (int i = 0; i < kMaxSoundCues; ++i)
            if (SoundCueSlot(i).inUse)
                live.push_back(&SoundCueSlot(i));
        return live;
    }
};

TEST_F(SoundCommandTest, UsageLines)
{
    const struct {
        const char* line;
        const char* usage;
    } cases[] = {
        {"s_play", "Usage: /s_play <sound_cue_name> [<0 if not 3d sound>]"},
        {"s_stopGroup", "Usage: /s_stopGroup <sound group id>"},
        {"s_stopGroup 1 2", "Usage: /s_stopGroup <sound group id>"},
        {"s_setGroupVolume 1", "Usage: /s_setGroupVolume <sound group id> <volume scale> [<fade time>]"},
        {"s_pauseGroup 1", "Usage: /s_pauseGroup <sound group id> <0|1>"},
        {"s_musicPlay", "Usage: /s_musicPlay <playlist_name>"},
        {"s_musicPause", "Usage: /s_musicPause <0|1>"},
    };
    for (const auto& c : cases) {
        m_log.Clear();
        Run(c.line);
        EXPECT_TRUE(m_log.Has(LogLevel::CONSOLE, c.usage)) << c.line << "\n" << m_log.All();
    }
}

TEST_F(SoundCommandTest, PlayNearTheListener)
{
    ASSERT_TRUE(Sound()->SetListener({0, 0, 1}, {0, 1, 0}, {100, 200, 300}, {}));
    // The cue is placed somewhere around the listener, so many are played to sample the spread.
    // Each axis stays within 50 units, which for x means 50 to 150.
    for (int i = 0; i < 20; ++i)
        Run("s_play vd/tests/tone3d");
    const auto live = LiveCues();
    ASSERT_EQ(live.size(), 20u);
    for (const SoundCue* c : live) {
        EXPECT_EQ(c->flags, kCuePositioned);
        EXPECT_LE(std::fabs(c->position.x - 100), 50.0f);
        EXPECT_LE(std::fabs(c->position.y - 200), 50.0f);
        EXPECT_LE(std::fabs(c->position.z - 300), 50.0f);
    }
    Run("s_play vd/tests/tone 0");
    // Only the 0 of the line before makes a plain cue. Any other word, such as yes, leaves the
    // sound positioned, so one of the 22 is plain.
    Run("s_play vd/tests/tone3d yes");
    const auto more = LiveCues();
    ASSERT_EQ(more.size(), 22u);
    EXPECT_EQ(std::count_if(more.begin(), more.end(), [](const SoundCue* c) { return c->flags == kCuePlain; }), 1);
}

TEST_F(SoundCommandTest, GroupCommands)
{
    Run("s_setGroupVolume 1 2 30");
    // Both values are clamped: volume 2 becomes 1, and a fade time of 30 becomes 10.
    EXPECT_EQ(Sound()->Group(1).targetVolume, 1.0f);
    EXPECT_EQ(Sound()->Group(1).fadeTime, 10.0f);
    Run("s_setGroupVolume 3 0.5");
    // Without a fade time the group's volume changes at once instead of only its target.
    EXPECT_EQ(Sound()->Group(3).volume, 0.5f);
    // Valid ids run from 0 to 15, so 16 is the first one refused.
    Run("s_stopGroup 16");
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Sound group id should be in range [0, 16)"));
    // The -1 below logs the same error as the 16 above, so the old line has to go first.
    m_log.Clear();
    const int32_t cue = Play("vd/tests/tone");
    Run("s_stopGroup 7");
    Run("s_stopGroup -1");
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Sound group id should be in range [0, 16)"));
    // The cue belongs to group 0, so stopping group 7 or giving a bad id leaves it alone.
    EXPECT_TRUE(SoundCue::IsPlaying(cue));
    Run("s_pauseGroup 0 1");
    // Pausing keeps the cue and its handle. The pause is set on the default category, which is the
    // one group 0 controls.
    EXPECT_TRUE(SoundCue::IsValid(cue));
    plat::sound::EventCategory* c = nullptr;
    bool paused = false;
    SoundSystem::GetEventSystem()->GetCategory("default", &c);
    c->GetPaused(&paused);
    EXPECT_TRUE(paused);
    Run("s_stopGroup 0");
    // Stopping the group makes the handle invalid straight away, with no cue update in between.
    EXPECT_FALSE(SoundCue::IsValid(cue));
}

TEST_F(SoundCommandTest, MusicCommands)
{
    MusicManager* music = MusicManager::Get();
    Run("s_musicPlay Long");
    const int32_t first = music->CurrentCue();
    ASSERT_TRUE(SoundCue::IsPlaying(first));
    Run("s_musicPause 1");
    EXPECT_TRUE(music->IsPaused());
    Run("s_musicNext");
    // Skipping is ignored while the music is paused: the cue stays and nothing fades.
    EXPECT_EQ(music->CurrentCue(), first);
    EXPECT_EQ(music->FadingCue(), -1);
    Run("s_musicPause 0");
    Run("s_musicNext");
    EXPECT_EQ(music->FadingCue(), first);
    EXPECT_TRUE(SoundCue::IsPlaying(music->CurrentCue()));
    Run("s_musicStop");
    EXPECT_EQ(music->CurrentCue(), -1);
    // Unlike a skip, stopping ends the current and the fading cue together, without a fade.
    EXPECT_EQ(music->FadingCue(), -1);
}

struct Lines : CompletionList {
    std::vector<std::string> lines;
    void AddLine(const char* line) override { lines.push_back(line); }
};

TEST_F(SoundCommandTest, PlaylistNamesComplete)
{
    ConsoleCommand* command = FindCommand("s_musicPlay");
    ASSERT_NE(command, nullptr);
    ASSERT_NE(command->complete, nullptr);
    CommandArgs typed;
    typed.TokenizeLine("s_musicPlay");
    Lines out;
    command->complete(typed, out);
    std::sort(out.lines.begin(), out.lines.end());
    // Each completion is a whole command line and not just the playlist name. The lines are sorted
    // first, so their order does not matter.
    EXPECT_EQ(out.lines, (std::vector<std::string>{"s_musicPlay Again", "s_musicPlay Long"}));
}

TEST_F(SoundCommandTest, WithoutASoundSystem)
{
    ShutDownSound();
    // The group commands report the missing sound system, while the play and music commands below
    // do nothing and log nothing. All of them still count as executed.
    for (const char* line : {"s_stopGroup 1", "s_setGroupVolume 1 1", "s_pauseGroup 1 1"}) {
        m_log.Clear();
        Run(line);
        EXPECT_TRUE(m_log.Has(LogLevel::CONSOLE, "Error: Sound system unavailable!")) << line;
    }
    m_log.Clear();
    for (const char* line : {"s_play vd/tests/tone", "s_musicPlay Long", "s_musicNext", "s_musicStop", "s_musicPause 1"})
        Run(line);
    EXPECT_TRUE(m_log.Lines().empty()) << m_log.All();
}

using SoundStatsTest = SoundTest;

TEST_F(SoundStatsTest, AnIdleSystemShowsTheFourHeaderLines)
{
    // Each bank adds a line, so the main bank has to go for the header to stand alone.
    Fmod_FreeAllBanks();
    std::vector<SoundStatLine> lines;
    Sound()->DrawStats(lines);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].x, 200.0f);
        EXPECT_EQ(lines[i].y, 10.0f + 10.0f * i);
        EXPECT_EQ(lines[i].color, 0xFFFFFFFFu);
    }
    // The memory figures vary from run to run, so only the start of these lines is compared.
    EXPECT_EQ(lines[0].text.rfind("Current alloced: ", 0), 0u);
    EXPECT_EQ(lines[1].text.rfind("Max alloced:     ", 0), 0u);
    EXPECT_EQ(lines[2].text, "Cues playing:      0");
    EXPECT_EQ(lines[3].text, "Reverb level:      0%");
}

TEST_F(SoundStatsTest, CuesAndBanksAddTheirLines)
{
    const int32_t cue = Play("vd/tests/tone");
    ASSERT_NE(cue, -1);
    Sound()->SetReverbLevel(0.5f);
    for (int i = 0; i < 10; ++i)
        Sound()->UpdateCues();
    std::vector<SoundStatLine> lines;
    Sound()->DrawStats(lines);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2].text, "Cues playing:      1");
    EXPECT_EQ(lines[3].text, "Reverb level:      50%");
    EXPECT_EQ(lines[4].x, 200.0f);
    // The header ends at 40, and the cue and bank columns both begin at 60, side by side.
    EXPECT_EQ(lines[4].y, 60.0f);
    EXPECT_EQ(lines[4].color, 0xFF00FF00u);
    EXPECT_EQ(lines[4].text.rfind("vd/tests/tone (", 0), 0u) << lines[4].text;
    // The tone lasts two seconds. The position before the slash depends on playback and is left
    // unchecked.
    EXPECT_NE(lines[4].text.find("/2000 ms - 00:00/00:02)"), std::string::npos) << lines[4].text;
    EXPECT_EQ(lines[5].x, 450.0f);
    EXPECT_EQ(lines[5].y, 60.0f);
    EXPECT_EQ(lines[5].color, 0xFFFFFF00u);
    // The 5 is not the number of cues playing, which is 1 here.
    EXPECT_EQ(lines[5].text.rfind("vd (5 cues, ", 0), 0u) << lines[5].text;
    SoundCue::SetPaused(cue, true);
    lines.clear();
    Sound()->DrawStats(lines);
    // A paused cue turns from green to white.
    EXPECT_EQ(lines[4].color, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vk2::test
