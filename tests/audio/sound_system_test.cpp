// The cue table, the sound groups and categories, the reverb fade and the
// seams to the settings and the general natives.
#include "script/global_natives.h"
#include "support/sound_fixture.h"

namespace vk2::test {
namespace {

using CueTableTest = SoundTest;

// Reads the volume the event system really applies, not the group's own value. A missing category
// or a failed read leaves -1, which no expected volume equals.
float CategoryVolume(const char* name)
{
    plat::sound::EventCategory* c = nullptr;
    float v = -1;
    if (SoundSystem::GetEventSystem()->GetCategory(name, &c) == plat::sound::kOk)
        c->GetVolume(&v);
    return v;
}

TEST_F(CueTableTest, FullTableRefusesUntilACueEndsAndTheUpdateFreesIt)
{
    std::vector<int32_t> handles;
    // Looping cues don't run out, so the slots stay taken while the table fills. The index 1000
    // used below needs kMaxSoundCues to be larger than that.
    for (int i = 0; i < kMaxSoundCues; ++i) {
        handles.push_back(Play("vd/tests/loop"));
        ASSERT_NE(handles.back(), -1) << "cue " << i;
    }
    EXPECT_EQ(SoundCuesInUse(), kMaxSoundCues);
    EXPECT_EQ(Play("vd/tests/loop"), -1);
    // Consecutive handles differ and all play (most of them virtually).
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_TRUE(SoundCue::IsPlaying(handles[1000]));
    Sound()->StopCue(handles[500]);
    EXPECT_TRUE(SoundCue::IsValid(handles[500]));  // freed by the next cue update
    // A stopped cue still holds its slot, so a new one is refused until UpdateCues has run.
    EXPECT_EQ(Play("vd/tests/loop"), -1);
    Sound()->UpdateCues();
    EXPECT_FALSE(SoundCue::IsValid(handles[500]));
    const int32_t again = Play("vd/tests/loop");
    EXPECT_NE(again, -1);
    // The masked bits name the slot, and the freed one is the only one open. The rest of the
    // handle has to differ, or the stopped cue's old handle would reach the new cue.
    EXPECT_EQ(again & kSoundCueMask, handles[500] & kSoundCueMask);
    EXPECT_NE(again, handles[500]);
}

TEST_F(CueTableTest, AFinishedCuesHandleStaysHarmlessAfterItsSlotIsTaken)
{
    const int32_t done = Play("vd/tests/short");
    ASSERT_NE(done, -1);
    EXPECT_TRUE(SoundCue::IsPlaying(done));
    ASSERT_TRUE(RunUntil([&] { return !SoundCue::IsValid(done); }));
    EXPECT_FALSE(SoundCue::IsPlaying(done));
    Sound()->StopCue(done);
    // A handle whose cue is gone reads as volume 0 rather than as an error.
    EXPECT_EQ(SoundCue::GetVolume(done), 0.0f);
    // Fill the table until a new cue takes the finished cue's slot.
    int32_t taker = -1;
    // The table is empty at this point and loops keep their slots, so kMaxSoundCues starts must
    // pass through every slot, including the finished cue's, without a refusal.
    for (int i = 0; i < kMaxSoundCues && taker == -1; ++i) {
        const int32_t h = Play("vd/tests/loop");
        ASSERT_NE(h, -1);
        if ((h & kSoundCueMask) == (done & kSoundCueMask))
            taker = h;
    }
    ASSERT_NE(taker, -1);
    EXPECT_FALSE(SoundCue::IsValid(done));
    EXPECT_FALSE(SoundCue::IsPlaying(done));
    Sound()->StopCue(done);
    // If the stop with the old handle had hit the new cue, this update would free it and the next
    // check would fail.
    Sound()->UpdateCues();
    EXPECT_TRUE(SoundCue::IsPlaying(taker));
    // -1 is what a failed start returns, so callers may pass it on without testing it first.
    for (int32_t h : {-1, -5})
        EXPECT_FALSE(SoundCue::IsValid(h));
}

TEST_F(CueTableTest, CuesBeyondTheChannelsPlayVirtuallyAndEnd)
{
    std::vector<int32_t> cues;
    for (int i = 0; i < kSoundChannels + 40; ++i)
        cues.push_back(Play("vd/tests/short"));
    // Cues past the channel count get no voice, yet they still count as playing and must run to
    // their end like the others.
    EXPECT_EQ(SoundSystem::GetEventSystem()->PlayingVoiceCount(), kSoundChannels);
    for (int32_t c : cues)
        EXPECT_TRUE(SoundCue::IsPlaying(c));
    ASSERT_TRUE(RunUntil([] { return SoundCuesInUse() == 0; }, 2.0));
    EXPECT_EQ(SoundSystem::GetEventSystem()->PlayingVoiceCount(), 0);
    // The freed channels serve new cues.
    const int32_t next = Play("vd/tests/loop");
    EXPECT_EQ(SoundSystem::GetEventSystem()->PlayingVoiceCount(), 1);
    int32_t at = 0, length = 0;
    // A plain sleep, with no sound update. 120 ms is more than two passes of the 50 ms loop, so a
    // position that did not wrap would read about 120.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    SoundCue::GetTimes(next, at, length);
    EXPECT_EQ(length, 50);
    EXPECT_LT(at, 50);  // a loop's position wraps
}

TEST_F(CueTableTest, FailedStartsGiveMinusOneAndAreLoggedOnlyWhenAsked)
{
    EXPECT_EQ(Play("vd/tests/nothing"), -1);
    EXPECT_FALSE(m_log.Contains("Failed to play cue"));
    cvars::s_logEmit.SetInt(1);
    EXPECT_EQ(Play("vd/tests/nothing"), -1);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Failed to play cue 'vd/tests/nothing'")) << m_log.All();
    // Neither failed start may keep a slot, whether or not it was logged.
    EXPECT_EQ(SoundCuesInUse(), 0);
}

TEST_F(CueTableTest, PositionedCuesKeepTheirPositionAndTimesReadBack)
{
    const int32_t cue = Play("vd/tests/tone3d", kCuePositioned, {1, 2, 3});
    ASSERT_NE(cue, -1);
    const SoundCue& slot = SoundCueSlot(cue);
    EXPECT_EQ(slot.flags, kCuePositioned);
    EXPECT_EQ(slot.position.z, 3.0f);
    // Starting from -1 shows that GetTimes wrote the position: a value of 0 or more can't be left
    // over. Times are in milliseconds.
    int32_t at = -1, length = -1;
    SoundCue::GetTimes(cue, at, length);
    EXPECT_EQ(length, 2000);
    EXPECT_GE(at, 0);
    EXPECT_EQ(SoundCue::GetVolume(cue), 1.0f);
}

// A second group whose "short" repeats the first group's: a name alone
// finds an event only it carries.
class ShortNameTest : public SoundTest {
protected:
    // The base class writes its files first; the project is then written again with a second group
    // added, so both groups are in the same bank.
    void WriteData() override
    {
        SoundTest::WriteData();
        WriteText(Data() / "sound" / "vd.fev",
                  DefaultProject("group more\n"
                                 "event only_here\n  file sound/tone.wav\n  category default\n"
                                 "event short\n  file sound/short.wav\n  category default\n"));
    }
};

TEST_F(ShortNameTest, AnEventIsFoundByItsOwnNameOnlyWhenNoOtherCarriesIt)
{
    plat::sound::EventSystem* events = SoundSystem::GetEventSystem();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->GetEventInfo("vd/more/only_here"), plat::sound::kOk);
    EXPECT_EQ(events->GetEventInfo("only_here"), plat::sound::kOk);
    EXPECT_EQ(events->GetEventInfo("tone3d"), plat::sound::kOk);
    // Two groups carry "short"; a path is never looked up by its last part.
    EXPECT_NE(events->GetEventInfo("short"), plat::sound::kOk);
    EXPECT_EQ(events->GetEventInfo("vd/more/short"), plat::sound::kOk);
    // The event exists, but in another group. Falling back to the last part of a path would
    // wrongly find it.
    EXPECT_NE(events->GetEventInfo("vd/other/only_here"), plat::sound::kOk);
    const int32_t cue = Play("only_here");
    EXPECT_NE(cue, -1);
}

using SoundGroupTest = SoundTest;

TEST_F(SoundGroupTest, AFadeRunsFromTheStartVolumeToTheTarget)
{
    // Going from 1.0 to 0.2 in 2 s is 0.4 per second, or 0.2 per update of 0.5 s. An update
    // applies the volume for the time before its own step, giving 1.0, 0.8 and 0.6; the fourth
    // uses up the 2 s and lands on the target, so 0.4 is never seen.
    ASSERT_TRUE(Sound()->SetGroupVolume(1, 0.2f, 2.0f));
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        Sound()->Update(0.5f);
        seen.push_back(Sound()->Group(1).volume);
    }
    const float expected[] = {1.0f, 0.8f, 0.6f, 0.2f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-5) << "update " << i;
    // The category gets master setting times music setting times group volume: 0.75 * 0.75 * 0.2 =
    // 0.1125.
    EXPECT_NEAR(CategoryVolume("music"), 0.75f * 0.75f * 0.2f, 1e-5);
    // A fade of 0 applies at once.
    ASSERT_TRUE(Sound()->SetGroupVolume(1, 0.6f, 0));
    EXPECT_NEAR(CategoryVolume("music"), 0.75f * 0.75f * 0.6f, 1e-5);
}

TEST_F(SoundGroupTest, VolumesMultiplyIntoTheCategories)
{
    EXPECT_NEAR(CategoryVolume("default"), 0.5625f, 1e-6);
    EXPECT_NEAR(CategoryVolume("ui"), 0.5625f, 1e-6);
    // The setting clamps to 1, so the category ends at the master's 0.75 and not at 1.5.
    // GroupScale leaves the master out, which is why it reads 1.0 below.
    cvars::s_fxVolume.SetFloat(2.0f);
    EXPECT_EQ(cvars::s_fxVolume.GetFloat(), 1.0f);
    EXPECT_EQ(Sound()->GroupScale(0), 1.0f);
    EXPECT_NEAR(CategoryVolume("default"), 0.75f, 1e-6);
    cvars::s_voiceoverVolume.SetFloat(0.5f);
    // Master 0.75 times voiceover 0.5 gives 0.375; once the master is 1.0, the setting's own 0.5
    // remains.
    EXPECT_NEAR(CategoryVolume("voiceover"), 0.375f, 1e-6);
    cvars::s_masterVolume.SetFloat(1.0f);
    EXPECT_NEAR(CategoryVolume("voiceover"), 0.5f, 1e-6);
    cvars::s_soundEnable.SetInt(0);
    EXPECT_EQ(CategoryVolume("default"), 0.0f);
    EXPECT_NEAR(CategoryVolume("voiceover"), 0.5f, 1e-6);  // only groups 0, 2 and 4 follow the switch
}

TEST_F(SoundGroupTest, SlotsOutsideTheTableAreRefused)
{
    // Valid slots are 0 to 15, so 16 is the first one past the end.
    for (int slot : {16, -1, 100})
        EXPECT_FALSE(Sound()->SetGroupVolume(slot, 0.5f, 0)) << slot;
    EXPECT_TRUE(Sound()->SetGroupVolume(7, 0.5f, 0));  // an empty slot: accepted, applies nothing
}

TEST_F(SoundGroupTest, CategoryIdsByName)
{
    // Names match by exact case: "master" is id 0, while "Master" is unknown unless the project
    // declares such a category. Unknown and empty names give -1.
    const struct {
        const char* name;
        int32_t id;
    } cases[] = {{"master", 0}, {"Master", -1}, {"default", 1}, {"music", 2}, {"ui_music", 6}, {"nope", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Sound()->GetCategoryId(c.name), c.id) << c.name;
    // The order matters: the slot numbers used elsewhere in these tests, such as 1 for music and 4
    // for ui, are positions in this list.
    const char* const groups[] = {"default", "music", "movies", "voiceover", "ui", "ui_music"};
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(Sound()->Group(slot).categoryId, Sound()->GetCategoryId(groups[slot]));
    EXPECT_EQ(Sound()->Group(6).categoryId, -1);
}

class MasterNamedCategoryTest : public SoundTest {
protected:
    void WriteData() override
    {
        SoundTest::WriteData();
        std::string project = DefaultProject();
        // Inserted just before the group, the new category comes after the six existing ones and
        // so gets id 7. An insert further up would shift the other ids.
        project.insert(project.find("group tests"), "category Master\n");
        WriteText(m_data / "sound/vd.fev", project);
    }
};

TEST_F(MasterNamedCategoryTest, ASubCategoryNamedMasterHasItsOwnId)
{
    EXPECT_EQ(Sound()->GetCategoryId("master"), 0);
    EXPECT_EQ(Sound()->GetCategoryId("Master"), 7);
}

TEST_F(SoundGroupTest, PausingAndStoppingAGroupReachItsCues)
{
    const int32_t ui = Play("vd/tests/ui");
    const int32_t fx = Play("vd/tests/tone");
    // Slot 4 is the ui group. The pause is read back from the event category, which shows that it
    // went past the group table.
    Sound()->PauseGroup(4, true);
    plat::sound::EventCategory* c = nullptr;
    bool paused = false;
    ASSERT_EQ(SoundSystem::GetEventSystem()->GetCategory("ui", &c), plat::sound::kOk);
    c->GetPaused(&paused);
    EXPECT_TRUE(paused);
    Sound()->StopCategory(Sound()->GetCategoryId("ui"));
    // Stopping a category ends its cues at once. StopCue, by contrast, leaves the handle valid
    // until the next UpdateCues.
    EXPECT_FALSE(SoundCue::IsValid(ui));
    EXPECT_TRUE(SoundCue::IsPlaying(fx));
}

using ReverbTest = SoundTest;

TEST_F(ReverbTest, OneFadeRunsInGameFrames)
{
    // UpdateCues takes no time argument, so the fade advances by this game frame time. It moves
    // 0.1 per frame here, and the first update still shows the starting level.
    GameClock::delta = 0.05f;
    Sound()->SetReverbLevel(0.5f);
    // Asking for the same level again must not add a second fade; the extra update after the loop
    // checks that the level stays at 0.5.
    Sound()->SetReverbLevel(0.5f);
    const float expected[] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    for (float e : expected) {
        Sound()->UpdateCues();
        EXPECT_NEAR(Sound()->GetReverbLevel(), e, 1e-4);
    }
    Sound()->UpdateCues();
    EXPECT_NEAR(Sound()->GetReverbLevel(), 0.5f, 1e-6);
}

TEST_F(ReverbTest, DisabledReverbIgnoresChangesAndTheSettingIsAPercentage)
{
    cvars::s_disableReverb.SetInt(1);
    // While reverb is disabled the request is dropped, not kept for later, so the level stays at
    // 0.
    Sound()->SetReverbLevel(0.8f);
    Sound()->UpdateCues();
    EXPECT_EQ(Sound()->GetReverbLevel(), 0.0f);
    cvars::s_disableReverb.SetInt(0);
    // The setting is in percent, so 50 becomes 0.5; SetReverbLevel takes a fraction and clamps it,
    // so 3.0 ends at 1.0.
    cvars::s_dbgReverbLevel.SetFloat(50);
    for (int i = 0; i < 8; ++i)
        Sound()->UpdateCues();
    EXPECT_NEAR(Sound()->GetReverbLevel(), 0.5f, 1e-6);
    Sound()->SetReverbLevel(3.0f);
    for (int i = 0; i < 8; ++i)
        Sound()->UpdateCues();
    EXPECT_NEAR(Sound()->GetReverbLevel(), 1.0f, 1e-6);
}

using SoundSeamTest = SoundTest;

TEST_F(SoundSeamTest, SettingsCallTheSoundSystem)
{
    // A setting without this callback could still be changed, but the sound system would not hear
    // of it.
    for (CVar* v : {&cvars::s_soundEnable, &cvars::s_musicEnable, &cvars::s_masterVolume, &cvars::s_musicVolume,
                    &cvars::s_fxVolume, &cvars::s_voiceoverVolume, &cvars::s_dbgReverbLevel})
        EXPECT_EQ(v->ChangeCallback(), &OnSoundSettingChanged) << v->Name();
}

TEST_F(SoundSeamTest, GeneralNativesReachTheCategoriesUntilShutdown)
{
    GlobalScriptNatives::Register(g_scriptServer);
    const int32_t ui = Play("vd/tests/ui");
    ASSERT_TRUE(g_scriptServer.ExecString("SoundPauseCategory('ui', true)", "test")) << g_scriptServer.GetLastError();
    plat::sound::EventCategory* c = nullptr;
    bool paused = false;
    ASSERT_EQ(SoundSystem::GetEventSystem()->GetCategory("ui", &c), plat::sound::kOk);
    c->GetPaused(&paused);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(SoundCue::IsValid(ui));
    // An unknown name is a script error that carries the native's name, not a silent no-op.
    EXPECT_FALSE(g_scriptServer.ExecString("SoundPauseCategory('nope', true)", "test"));
    EXPECT_NE(std::string(g_scriptServer.GetLastError()).find("SoundPauseCategory: bad category name 'nope'"),
              std::string::npos)
        << g_scriptServer.GetLastError();
    ASSERT_TRUE(g_scriptServer.ExecString("SoundStopCategory('ui')", "test"));
    EXPECT_FALSE(SoundCue::IsValid(ui));
    ShutDownSound();
    // Shutdown has to clear the hooks; otherwise a script could still call into a sound system
    // that is no longer there.
    EXPECT_EQ(GetGlobalNativeHooks().soundCategoryId, nullptr);
    EXPECT_EQ(GetGlobalNativeHooks().pauseSoundCategory, nullptr);
}

TEST(SoundSystemWithoutOutputTest, UnavailableSoundAnswersWithFailures)
{
    // Settings are registered once per process, and an earlier test may have done it already.
    if (!AreStaticCVarsRegistered())
        RegisterStaticCVars();
    SoundSystem::Create();  // never initialised
    SoundSystem* s = SoundSystem::Get();
    EXPECT_FALSE(SoundSystem::IsAvailable());
    EXPECT_EQ(s->PlayCue(0, "vd/tests/tone", {}), -1);
    EXPECT_FALSE(s->SetGroupVolume(0, 0.5f, 0));
    EXPECT_FALSE(s->SetListener({0, 0, 1}, {0, 1, 0}, {}, {}));
    // Even "master", which is id 0 in a running system, gives -1 here.
    EXPECT_EQ(s->GetCategoryId("master"), -1);
    // Update and StopAll return nothing to check; the test only needs them to do no harm without
    // an event system.
    s->Update(0.1f);
    s->StopAll();
    SoundSystem::Destroy();
}

}  // namespace
}  // namespace vk2::test

namespace vk2::test {
namespace {

// The game's own sound data, as bundled.
class BundledSoundDataTest : public SoundTest {
protected:
    // Does not call the base class, so only the game's data is loaded. The first copy has no
    // overwrite option and throws if a file is already there; the second replaces files of the
    // same name, so generated sounds win over bundled ones.
    void WriteData() override
    {
        std::filesystem::copy(VK2_FIXTURES_DIR "/../../data/sound", m_data / "sound",
                              std::filesystem::copy_options::recursive);
        // The sounds the build synthesises into the generated data folder.
        std::filesystem::copy(VK2_CHESS_DATA_DIR "/sound", m_data / "sound",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(BundledSoundDataTest, StartsWithoutAnErrorAndMapsTheSixGroups)
{
    EXPECT_TRUE(m_log.Errors().empty()) << m_log.All();
    // Stops the test here when the bank is missing, because the next line dereferences the result.
    ASSERT_NE(Fmod_FindBank("vd"), nullptr);
    EXPECT_TRUE(Fmod_FindBank("vd")->ready);
    // Id 0 is the master category, so slot 0 maps to id 1 and slot 5 to id 6.
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(Sound()->Group(slot).categoryId, slot + 1) << slot;
}

}  // namespace
}  // namespace vk2::test
