// Sound entities: the ambient sound's fades and checks, soundscape sources
// taking over by distance, their save image, and the thunder request.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "audio/soundscape_manager.h"
#include "entity/save_game.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "level/lights_fixture.h"
#include "level/sky_dome.h"
#include "level/sound_entities.h"

namespace vk2::ai::test {
namespace {

// The sounds' fields are read and set directly, and time moves only when a test moves it, so fades
// can be checked at exact points.
class SoundEntityTest : public LightsFixture {
protected:
    void SetUp() override {
        LightsFixture::SetUp();
        // "talker" gives start_silent as a string, to show that it is not taken for true.
        ASSERT_TRUE(Defs(R"(
            drone = { class = 'AmbientSound', sound = 'vd/tests/loop', start_silent = true },
            talker = { class = 'AmbientSound', start_silent = 'yes' },
        )"));
    }
    AmbientSound* Ambient(const char* def = "AmbientSound", const char* name = nullptr) {
        return SpawnAs<AmbientSound>(def, name);
    }
    // Game time on by dt, then the fade update.
    static bool FadeAfter(AmbientSound* s, float dt) {
        // UpdateFade returns true while the sound goes on, even when a fade-in has just completed,
        // and false once a fade-out has ended and stopped it.
        GameClock::gameTime += dt;
        return s->UpdateFade();
    }
};

TEST_F(SoundEntityTest, DefKeysAndPool) {
    // Counts are relative to this value, so sounds that already exist do not matter.
    const size_t before = LiveAmbientSounds();
    AmbientSound* a = Ambient("drone", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LiveAmbientSounds(), before + 1);
    EXPECT_STREQ(a->m_soundName.CStr(), "vd/tests/loop");
    EXPECT_TRUE(a->m_startSilent);
    EXPECT_FALSE(a->HasFlag(EntityFlags::kUpdating));
    EXPECT_TRUE(a->HasFlag(EntityFlags::kNothingToRender));
    // "start_silent" takes a boolean value only.
    EXPECT_FALSE(Ambient("talker")->m_startSilent);
    // Starting silent means that PostSpawn leaves the sound inactive until an action starts it.
    ASSERT_TRUE(a->PostSpawn());
    EXPECT_FALSE(a->m_active);
    a->Remove();
    Step(0.0f);
    Step(0.0f);
    EXPECT_EQ(LiveAmbientSounds(), before + 1);  // the talker still lives
}

// Zero, negative, NaN and infinite times fall back to half a second, while a usable time such as 2
// is kept.
TEST_F(SoundEntityTest, FadeInRisesFromSilenceOverItsTime) {
    struct Case {
        const char* param;
        float duration;
    };
    for (const Case& c : {Case{"0", 0.5f}, Case{"-2", 0.5f}, Case{"nan", 0.5f}, Case{"inf", 0.5f}, Case{"2", 2.0f}}) {
        AmbientSound* s = Ambient("drone");
        // A leftover level that the fade must not start from: with no cue playing, FadeIn resets
        // it to 0.
        s->m_curFade = 0.7f;
        ASSERT_TRUE(Act(s, "FadeIn", c.param));
        EXPECT_TRUE(s->m_active);
        EXPECT_TRUE(s->HasFlag(EntityFlags::kUpdating));
        EXPECT_EQ(s->m_curFade, 0.0f) << c.param;  // no cue playing: from silence
        // The steps are fractions of the duration. For 2 s they are 0.5 s and then 1 s, which
        // bring the level to 0.25 and 0.75.
        EXPECT_TRUE(FadeAfter(s, c.duration * 0.25f));
        EXPECT_NEAR(s->m_curFade, 0.25f, 1e-4f) << c.param;
        EXPECT_TRUE(FadeAfter(s, c.duration * 0.5f));
        EXPECT_NEAR(s->m_curFade, 0.75f, 1e-4f) << c.param;
        // The extra millisecond carries the time past the end in spite of float rounding, so the
        // level is exactly 1.
        EXPECT_TRUE(FadeAfter(s, c.duration * 0.25f + 1e-3f));
        EXPECT_EQ(s->m_curFade, 1.0f);
        // A negative fade time means that no fade is running.
        EXPECT_LT(s->m_fadeTime, 0.0f);
        s->Remove();
    }
}

TEST_F(SoundEntityTest, FadeOutOnlyWhenActiveAndStopsAtItsEnd) {
    AmbientSound* s = Ambient("drone");
    ASSERT_TRUE(Act(s, "FadeOut", "1"));
    EXPECT_LT(s->m_fadeTime, 0.0f);  // inactive: nothing
    EXPECT_FALSE(s->m_active);
    ASSERT_TRUE(Act(s, "Play"));
    // The level is set by hand so that the fade-out starts from full volume.
    s->m_curFade = 1.0f;
    ASSERT_TRUE(Act(s, "FadeOut", "1"));
    EXPECT_EQ(s->m_fadeTo, 0.0f);
    // One millisecond before the end the sound is still active. The next step completes the
    // second, and the sound stops, resets its level and leaves updating.
    EXPECT_TRUE(FadeAfter(s, 0.999f));
    EXPECT_TRUE(s->m_active);
    EXPECT_FALSE(FadeAfter(s, 0.001f));
    EXPECT_FALSE(s->m_active);
    EXPECT_FALSE(s->m_started);
    EXPECT_FALSE(s->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(s->m_curFade, 0.0f);
}

// The two faults show up at different moments: the volume is reported and limited to 1 while the
// level loads, the flags only once the sound thinks.
TEST_F(SoundEntityTest, BadVolumeAndFlagsAreLoggedAndMended) {
    LogCapture log;
    ASSERT_TRUE(ReadLevel("<Entity Name='loud' Def='AmbientSound' Pos='0 0 0' soundname='vd/tests/loop' "
                          "volume='1.5' flags='7' max_distance='20'/>"
                          "<Entity Name='plain' Def='AmbientSound' Pos='0 0 0' soundname='vd/tests/loop' "
                          "volume='0.5' flags='0' max_distance='20'/>"));
    auto* loud = AmbientSound::Cast(m_container->GetEntityByName("loud"));
    ASSERT_NE(loud, nullptr);
    EXPECT_EQ(loud->m_volume, 1.0f);
    EXPECT_TRUE(loud->m_active);
    // A think delay of 0.1 s means that the 0.2 s run below reaches at least one think.
    EXPECT_FLOAT_EQ(loud->GetThinkDelay(), 0.1f);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0],
              "Bad 'volume' field value (1.500) for AmbientSound 'loud' (allowed range is [0, 1])");
    RunFor(0.2f);
    // The list is fetched again after the run. The flags message must have been added only once.
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);  // flags 0 of "plain" are no fault
    EXPECT_EQ(errors[1], "Bad flags (7) for AmbientSound 'loud'");
    // Whether a cue can start depends on the sound system, so either outcome passes: it has
    // started, or it has been switched off. Active but not started is the state ruled out.
    EXPECT_TRUE(loud->m_started || !loud->m_active);
}

// With a radius of 100 around sources near the origin, distance alone makes them audible, so no
// line of sight has to be set up.
class SoundscapeEntityTest : public SoundEntityTest {
protected:
    void SetUp() override {
        SoundEntityTest::SetUp();
        // The manager must exist before any source is spawned, because sources enter themselves in
        // it.
        SoundscapeManager::Create();
        // Two soundscapes of nothing to play (no sound here).
        ASSERT_TRUE(Run("__scapes = { cave = {}, forest = {} }"));
        ScriptDict table;
        ASSERT_TRUE(g_scriptServer.Globals().GetDict(table, "__scapes"));
        SoundscapeManager::Get()->SetDefinitions(table);
    }
    // The manager goes last: sources still alive are destroyed by the base TearDown and take
    // themselves out of it.
    void TearDown() override {
        SoundEntityTest::TearDown();
        SoundscapeManager::Destroy();
    }
    // The defaults are overwritten after the spawn, so a source becomes current only when a test
    // calls Update on it.
    EnvSoundscape* Scape(const char* name, const Vec3& at, const char* soundscape) {
        auto* s = SpawnAs<EnvSoundscape>("EnvSoundscape", name);
        s->SetPosition(at);
        s->m_soundscapeName = soundscape;
        s->m_radius = 100.0f;  // audible by distance: no sight test
        return s;
    }
};

// A source takes over only in its own Update, and only if it is audible, enabled, named and nearer
// than the current one.
TEST_F(SoundscapeEntityTest, TheNearerAudibleSourceBecomesCurrent) {
    SoundscapeManager* m = SoundscapeManager::Get();
    const uint32_t before = m->SourceCount();
    // The listener stands at the origin; the sources move about it.
    EnvSoundscape* far = Scape("far", {10.0f, 0.0f, 0.0f}, "cave");
    EnvSoundscape* nearer = Scape("near", {3.0f, 0.0f, 0.0f}, "forest");
    EXPECT_EQ(m->SourceCount(), before + 2);
    // Nothing is current yet, so the source takes over even at a distance of 10.
    far->Update();
    EXPECT_EQ(m->CurrentSource(), static_cast<SoundscapeSource*>(far));
    EXPECT_STREQ(m->CurrentName(), "cave");
    nearer->Update();
    EXPECT_TRUE(nearer->IsCurrent());
    EXPECT_STREQ(m->CurrentName(), "forest");
    // At 10 against 3 the farther source must not win the place back.
    far->Update();
    EXPECT_TRUE(nearer->IsCurrent());
    // Walking toward the other: it takes over once it is the nearer.
    far->SetPosition({2.0f, 0.0f, 0.0f});
    // Now it is 2 against 3, so this update takes over.
    far->Update();
    EXPECT_TRUE(far->IsCurrent());
    // Disabled or nameless: never takes over.
    nearer->SetPosition({0.5f, 0.0f, 0.0f});
    // At 0.5 this source would be the nearest, so being disabled is all that holds it back. The
    // nameless case below relies on the same distance.
    ASSERT_TRUE(Act(nearer, "Disable"));
    nearer->Update();
    EXPECT_TRUE(far->IsCurrent());
    ASSERT_TRUE(Act(nearer, "Enable"));
    nearer->m_soundscapeName = "";
    nearer->Update();
    EXPECT_TRUE(far->IsCurrent());
    // Out of the radius (and with no physics world, out of sight): not audible.
    far->m_radius = 1.0f;
    // The point is 0.5 from the source at x = 2, inside the radius of 1, so no sight test is
    // needed.
    EXPECT_TRUE(far->IsAudible({2.5f, 0.0f, 0.0f}));
    // The destructor takes the source out of the manager.
    far->Remove();
    Step(0.0f);
    Step(0.0f);
    // Only one of the two sources is left, and the removed one must not stay current.
    EXPECT_EQ(m->SourceCount(), before + 1);
    EXPECT_NE(m->CurrentSource(), static_cast<SoundscapeSource*>(far));
}

TEST_F(SoundscapeEntityTest, SaveImageRestoresTheCurrentSource) {
    SoundscapeManager* m = SoundscapeManager::Get();
    EnvSoundscape* a = Scape("a", {1.0f, 0.0f, 0.0f}, "forest");
    a->Update();
    ASSERT_TRUE(a->IsCurrent());
    SaveGame save;
    save.Begin();
    a->SaveRuntime(save);
    save.Finish();
    const std::vector<uint8_t> bytes = save.Bytes();
    // The image ends with the byte that says whether the source was current.
    ASSERT_EQ(bytes.back(), 1u);
    // Nothing is current from here on, and b is never updated, so only LoadRuntime can make it
    // current.
    m->SetCurrentSource(nullptr);
    // b starts nameless and farther away, so the name "forest" can come only from the image.
    EnvSoundscape* b = Scape("b", {5.0f, 0.0f, 0.0f}, "");
    SaveGame load;
    load.Assign(bytes.data(), bytes.size());
    ASSERT_TRUE(load.CheckHeader());
    b->LoadRuntime(load);
    // Nothing may be left over: loading must read exactly as much as saving wrote.
    EXPECT_EQ(load.Remaining(), 0u);
    EXPECT_STREQ(b->m_soundscapeName.CStr(), "forest");
    EXPECT_TRUE(b->IsCurrent());
    EXPECT_STREQ(m->CurrentName(), "forest");
}

// The sound side only passes the request on. The sky itself keeps the three-second gap between
// flashes.
TEST_F(SoundscapeEntityTest, ThunderFlashesTheSkyWhenThereIsOne) {
    EnvSoundscape* s = Scape("s", {}, "storm");
    s->Thunder();  // no sky: nothing
    ASSERT_TRUE(Defs("SkyDome = { class = 'SkyDome' },"));
    SkyDome* sky = SpawnAs<SkyDome>("SkyDome", "sky");
    ASSERT_NE(sky, nullptr);
    GameClock::gameTime = 5.0f;
    s->Thunder();
    EXPECT_EQ(sky->FlashStart(), 5.0f);
    // Pictures are numbered from 1 and the choice is random, so only the lower limit is checked.
    EXPECT_GE(sky->FlashPicture(), 1);
    GameClock::gameTime = 6.0f;  // within the 3 s gap: no second flash
    s->Thunder();
    EXPECT_EQ(sky->FlashStart(), 5.0f);
}

}  // namespace
}  // namespace vk2::ai::test
