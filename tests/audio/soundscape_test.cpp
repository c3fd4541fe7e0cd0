// Soundscapes: entries read from script tables, nesting, sources and fades.
#include "audio/soundscape_manager.h"
#include "support/sound_fixture.h"

namespace vk2::test {
namespace {

class SoundscapeTest : public SoundTest {
protected:
    // In "forest" just the first two entries are valid: the third has a single time where a range
    // is needed, and the fourth has no type. "self" names itself to test the nesting limit, and
    // "missing" names a sound that does not exist.
    void WriteData() override
    {
        SoundTest::WriteData();
        WriteText(m_data / "sound/soundscapes.lua",
                  "Soundscapes = {\n"
                  "  forest = { { type = 'loop', name = 'vd/tests/loop', volume = 1 },\n"
                  "             { type = 'Random', name = 'vd/tests/short', time = '0.1, 0.2' },\n"
                  "             { type = 'random', name = 'vd/tests/short', time = '2' },\n"
                  "             { name = 'vd/tests/short' } },\n"
                  "  self = { { type = 'soundscape', name = 'self' },\n"
                  "           { type = 'random', name = 'vd/tests/short' } },\n"
                  "  crowd = { { type = 'random', name = 'vd/tests/short' } },\n"
                  "  missing = { { type = 'loop', name = 'vd/tests/nothing' },\n"
                  "              { type = 'random', name = 'vd/tests/nothing' } },\n"
                  "}\n");
    }
    static SoundscapeManager* Scapes() { return SoundscapeManager::Get(); }
    // Reads one entry given as script text.
    static bool Entry(const std::string& fields, SoundscapeEntry& out)
    {
        // The fields are wrapped into a table held in one script global, which the next call
        // overwrites, so an entry has to be read before another is made.
        EXPECT_TRUE(g_scriptServer.ExecString(("__entry = {" + fields + "}").c_str(), "test"));
        ScriptDict table;
        EXPECT_TRUE(g_scriptServer.Globals().GetDict(table, "__entry"));
        return ReadSoundscapeEntry(table, out);
    }
};

TEST_F(SoundscapeTest, EntriesReadTheirRanges)
{
    // A time needs two numbers in a string: '2' and a bare 2 are refused, a third number is
    // ignored, and spaces, commas or quotes may separate them. A missing time means 1 to 10.
    // Volumes clamp to 0..1 and pitches to 0..2, so a pitch of '3, 3' reads as 2 and 2.
    const struct {
        const char* fields;
        bool valid;
        float a, b;  // time, volume or pitch range, as the case names
        char which;
    } cases[] = {
        {"type = 'random', name = 'x', time = '2'", false, 0, 0, 't'},
        {"type = 'random', name = 'x', time = 2", false, 0, 0, 't'},
        {"type = 'random', name = 'x', time = '1, 2, 3'", true, 1, 2, 't'},
        {"type = 'random', name = 'x', time = '0.5 4'", true, 0.5f, 4, 't'},
        {"type = 'random', name = 'x', time = '\"1\",\"7\"'", true, 1, 7, 't'},
        {"type = 'random', name = 'x'", true, 1, 10, 't'},
        {"type = 'random', name = 'x', volume = '-1, 3'", true, 0, 1, 'v'},
        {"type = 'random', name = 'x', pitch = '3, 3'", true, 2, 2, 'p'},
        {"type = 'random', name = 'x', pitch = '-1,0.5'", true, 0, 0.5f, 'p'},
        {"type = 'random'", false, 0, 0, 't'},
        {"name = 'x'", false, 0, 0, 't'},
        {"type = 'drone', name = 'x'", false, 0, 0, 't'},
    };
    for (const auto& c : cases) {
        SoundscapeEntry e;
        ASSERT_EQ(Entry(c.fields, e), c.valid) << c.fields;
        if (!c.valid)
            continue;
        const float a = c.which == 't' ? e.timeMin : c.which == 'v' ? e.volumeMin : e.pitchMin;
        const float b = c.which == 't' ? e.timeMax : c.which == 'v' ? e.volumeMax : e.pitchMax;
        EXPECT_EQ(a, c.a) << c.fields;
        EXPECT_EQ(b, c.b) << c.fields;
    }
    SoundscapeEntry loop;
    // Type names ignore case, and a loop's volume is a plain number, not a range.
    ASSERT_TRUE(Entry("type = 'LOOP', name = 'bed', volume = 0.4", loop));
    EXPECT_EQ(loop.type, SoundscapeEntry::Loop);
    EXPECT_FLOAT_EQ(loop.volume, 0.4f);
}

TEST_F(SoundscapeTest, ASoundscapeStartsItsLoopsAndPlaysRandomSoundsInTime)
{
    ASSERT_EQ(Scapes()->DefinitionCount(), 4u);
    Scapes()->SetSoundscape("forest");
    EXPECT_STREQ(Scapes()->CurrentName(), "forest");
    ASSERT_EQ(SoundscapeManager::LoopCount(), 1u);
    EXPECT_TRUE(SoundCue::IsPlaying(SoundscapeManager::LoopAt(0).handle));
    ASSERT_EQ(SoundscapeManager::RandomCount(), 1u);  // the invalid entries are skipped
    // A reference into the table, so the checks after Update see the same entry as it changes.
    const RandomSound& r = SoundscapeManager::RandomAt(0);
    EXPECT_GE(r.nextTime, 0.1f);
    EXPECT_LE(r.nextTime, 0.2f);
    EXPECT_EQ(r.handle, -1);
    // Later than the latest possible first time of 0.2, so the sound is due whatever delay was
    // drawn.
    GameClock::gameTime = 0.25f;
    Scapes()->Update(0.01f);
    EXPECT_TRUE(SoundCue::IsPlaying(r.handle));
    // The next time counts from the current game time: 0.25 plus the shortest delay of 0.1.
    EXPECT_GE(r.nextTime, 0.35f);
}

TEST_F(SoundscapeTest, NestingStopsAtDepthSix)
{
    // Each level adds one random sound and then starts itself again. Reaching the limit is not a
    // failure: the call still returns true, unlike one with an unknown name.
    EXPECT_TRUE(Scapes()->StartSoundscape("self", 0, false));
    EXPECT_EQ(SoundscapeManager::RandomCount(), 7u);  // depths 0 to 6
    EXPECT_FALSE(Scapes()->StartSoundscape("nowhere", 0, false));
    // An immediate stop also empties the random table, so the count below starts from zero.
    Scapes()->StopSoundscape(true);
    EXPECT_TRUE(Scapes()->StartSoundscape("self", 0, true));
    EXPECT_EQ(SoundscapeManager::RandomCount(), 0u);  // random sounds held back
}

TEST_F(SoundscapeTest, TheRandomTableHoldsTwenty)
{
    // StartSoundscape adds to what is already running, so each call takes one more entry.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Scapes()->StartSoundscape("crowd", 0, false));
    EXPECT_EQ(SoundscapeManager::RandomCount(), 20u);
    EXPECT_FALSE(m_log.Contains("Too many random sounds"));
    Scapes()->StartSoundscape("crowd", 0, false);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "SoundscapeManager::PlayRandomSound: Too many random sounds"));
    // The sound that finds the table full is dropped, and none of the running ones makes way for
    // it.
    EXPECT_EQ(SoundscapeManager::RandomCount(), 20u);
}

TEST_F(SoundscapeTest, UnknownSoundsAreLoggedOnlyWhenDebugging)
{
    Scapes()->StartSoundscape("missing", 0, false);
    EXPECT_FALSE(m_log.Contains("Soundscapes: Failed"));
    cvars::s_debugSoundscapes.SetInt(1);
    Scapes()->StartSoundscape("missing", 0, false);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Soundscapes: Failed to find sound 'vd/tests/nothing' for 'loop' command"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Soundscapes: Failed to find sound 'vd/tests/nothing' for 'random' command"));
    // A loop whose sound can't be found leaves no entry behind.
    EXPECT_EQ(SoundscapeManager::LoopCount(), 0u);
}

TEST_F(SoundscapeTest, AStopFadesTheLoopsOutByAQuarterASecond)
{
    Scapes()->SetSoundscape("forest");
    const int32_t bed = SoundscapeManager::LoopAt(0).handle;
    // Without the immediate flag the name is cleared at once, but the loops stay in the table and
    // fade by 0.25 per second.
    Scapes()->StopSoundscape(false);
    EXPECT_STREQ(Scapes()->CurrentName(), "");
    for (float expected : {0.75f, 0.5f, 0.25f}) {
        Scapes()->Update(1.0f);
        ASSERT_EQ(SoundscapeManager::LoopCount(), 1u);
        EXPECT_FLOAT_EQ(SoundscapeManager::LoopAt(0).volume, expected);
        EXPECT_FLOAT_EQ(SoundCue::GetVolume(bed), expected);
    }
    // The fourth second brings the volume to 0 and removes the loop's entry. Its cue is stopped
    // but keeps a valid handle until UpdateCues frees the slot.
    Scapes()->Update(1.0f);
    EXPECT_EQ(SoundscapeManager::LoopCount(), 0u);
    Sound()->UpdateCues();
    EXPECT_FALSE(SoundCue::IsValid(bed));
}

TEST_F(SoundscapeTest, SwitchingKeepsABedBothSoundscapesShare)
{
    Scapes()->SetSoundscape("forest");
    const int32_t bed = SoundscapeManager::LoopAt(0).handle;
    // The same handle must come back with its target at full volume: restarting a shared loop
    // would be heard as a break.
    Scapes()->SetSoundscape("forest");
    ASSERT_EQ(SoundscapeManager::LoopCount(), 1u);
    EXPECT_EQ(SoundscapeManager::LoopAt(0).handle, bed);
    EXPECT_EQ(SoundscapeManager::LoopAt(0).targetVolume, 1.0f);
    Scapes()->SetSoundscape("crowd");
    // "crowd" has no loop, so the old one gets target 0 and stays in the table to fade out.
    EXPECT_EQ(SoundscapeManager::LoopAt(0).targetVolume, 0.0f);
}

// Records the order in which sources are asked. Set calls and index before the first Update, as
// neither has a default. With takeOver set, the first Update starts "forest" with this source as
// the current one, then clears takeOver so that it happens once.
struct CountingSource : SoundscapeSource {
    std::vector<int>* calls;
    int index;
    SoundscapeManager* takeOver = nullptr;
    void Update() override
    {
        calls->push_back(index);
        if (takeOver) {
            takeOver->SetSoundscape("forest");
            takeOver->SetCurrentSource(this);
            takeOver = nullptr;
        }
    }
    Vec3 GetPosition() const override { return {}; }
    bool Contains(const Vec3&) const override { return false; }
    bool IsEnabled() const override { return true; }
};

TEST_F(SoundscapeTest, TwoSourcesAreAskedEachFrameInTurn)
{
    std::vector<int> calls;
    CountingSource sources[3];
    for (int i = 0; i < 3; ++i) {
        sources[i].calls = &calls;
        sources[i].index = i;
        Scapes()->AddSource(&sources[i]);
    }
    // The turn carries on from frame to frame and wraps: the second frame asks source 2, then
    // source 0 again. Over three frames each source is asked twice.
    const std::vector<std::vector<int>> frames = {{0, 1}, {2, 0}, {1, 2}};
    for (const auto& expected : frames) {
        calls.clear();
        Scapes()->Update(0.01f);
        EXPECT_EQ(calls, expected);
    }
    cvars::s_updateSoundscapes.SetInt(0);
    calls.clear();
    Scapes()->Update(0.01f);
    EXPECT_TRUE(calls.empty());
    // The manager holds plain pointers to these local objects, so they must be removed before the
    // test returns.
    for (auto& s : sources)
        Scapes()->RemoveSource(&s);
    EXPECT_EQ(Scapes()->SourceCount(), 0u);
}

TEST_F(SoundscapeTest, RemovingTheCurrentSourceStopsAtOnce)
{
    std::vector<int> calls;
    CountingSource source;
    source.calls = &calls;
    source.index = 0;
    source.takeOver = Scapes();
    Scapes()->AddSource(&source);
    Scapes()->Update(0.01f);
    ASSERT_EQ(Scapes()->CurrentSource(), &source);
    ASSERT_EQ(SoundscapeManager::LoopCount(), 1u);
    const int32_t bed = SoundscapeManager::LoopAt(0).handle;
    // Removing the current source does not fade: the loop's entry and its cue are gone without
    // another Update.
    Scapes()->RemoveSource(&source);
    EXPECT_EQ(Scapes()->CurrentSource(), nullptr);
    EXPECT_STREQ(Scapes()->CurrentName(), "");
    EXPECT_EQ(SoundscapeManager::LoopCount(), 0u);
    EXPECT_FALSE(SoundCue::IsPlaying(bed));
}

TEST_F(SoundscapeTest, TheSourceTableHoldsOneHundred)
{
    std::vector<int> calls;
    // Sized up front, because a vector that grew would move its elements and leave the registered
    // pointers dangling.
    std::vector<CountingSource> sources(101);
    for (auto& s : sources) {
        s.calls = &calls;
        Scapes()->AddSource(&s);
    }
    EXPECT_EQ(Scapes()->SourceCount(), 100u);
    Scapes()->RemoveSource(&sources[100]);  // never registered: ignored
    EXPECT_EQ(Scapes()->SourceCount(), 100u);
    for (auto& s : sources)
        Scapes()->RemoveSource(&s);
}

TEST_F(SoundscapeTest, LeavingALevelStopsTheSoundscape)
{
    Scapes()->SetSoundscape("forest");
    // StopAll on the sound system also empties the soundscape tables; otherwise they would keep
    // handles to cues that are gone.
    Sound()->StopAll();
    EXPECT_EQ(SoundscapeManager::LoopCount(), 0u);
    EXPECT_EQ(SoundscapeManager::RandomCount(), 0u);
    EXPECT_EQ(SoundCuesInUse(), 0);
}

}  // namespace
}  // namespace vk2::test
