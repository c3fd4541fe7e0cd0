// The storage: loading the folder and content folders, finding and loading
// effects by name, free-standing effects and their release.
#include "entity/entity_defs.h"
#include "particles_fixture.h"

namespace vk2::rend::test {
namespace {

// Kept at namespace scope because the hook is a lambda without captures, which cannot reach the
// fixture's members.
std::vector<int> g_hookSteps;

// No playback_mode is given, and the tests rely on this effect emitting until it is killed.
const char* kLooped = "effect { system s { lifetime 0.5 } omni_emitter e { rate 30 } binders { e s } }";
// Emission ends at 0.5 s and particles live 0.3 s, so the effect has run out at about 0.8 s.
const char* kOnce =
    "effect { playback_mode once cycle_time 0.5 system s { lifetime 0.3 } omni_emitter e { rate 30 } "
    "binders { e s } }";

class StorageTest : public ParticlesTest {
protected:
    void SetUp() override {
        // The base SetUp has loaded the folder by the time a test body runs, so the list is
        // cleared and the hook set before it. Set afterwards, the hook would miss those steps.
        g_hookSteps.clear();
        ai::SetLoadingHook([](int step) { g_hookSteps.push_back(step); });
        ParticlesTest::SetUp();
    }
    void TearDown() override {
        ParticlesTest::TearDown();
        ai::SetLoadingHook(nullptr);
    }
    // Just the files under particles are loaded at start. The extra and content files stay on disk
    // until a test asks for them, and broken.psys gives lifetime no value, so it fails to parse.
    void WriteFiles() override {
        WriteFile("particles/fire.psys", kLooped);
        WriteFile("particles/once.psys", kOnce);
        WriteFile("particles/broken.psys", "effect { system s { lifetime } }");
        WriteFile("extra/smoke.psys", kLooped);
        WriteFile("content/pack/mist.psys", kLooped);
    }
};

TEST_F(StorageTest, LoadsTheFolderAndFindsNormalisedNames) {
    // The default effect, fire and once; broken is dropped with its line.
    EXPECT_EQ(m_storage->EffectCount(), 3u);
    EXPECT_EQ(g_hookSteps, (std::vector<int>{2, 2}));
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Failed to load particle effect 'particles\\broken.psys'"));
    ParticleEffect* fire = m_storage->FindEffect("Particles/Fire");
    ASSERT_NE(fire, nullptr);
    EXPECT_STREQ(fire->name, "particles\\fire");
    EXPECT_EQ(m_storage->FindEffect("default_effect"), m_storage->DefaultEffect());
    // A name of 300 characters is answered like an unknown one, with null.
    EXPECT_EQ(m_storage->FindEffect(std::string(300, 'a').c_str()), nullptr);
    // The effects are kept in strict name order. Strictly less also rules out two entries with the
    // same name.
    for (uint32_t i = 1; i < m_storage->EffectCount(); ++i)
        EXPECT_LT(std::strcmp(m_storage->EffectAt(i - 1)->name, m_storage->EffectAt(i)->name), 0);
}

TEST_F(StorageTest, GetEffectLoadsSilentlyOnDemand) {
    // FindEffect looks only among loaded effects, while GetEffect also tries the disk. The log is
    // cleared next because SetUp has already logged the error for broken.psys.
    EXPECT_EQ(m_storage->FindEffect("extra/smoke"), nullptr);
    m_log.Clear();
    ParticleEffect* smoke = m_storage->GetEffect("Extra/Smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_STREQ(smoke->name, "extra\\smoke");
    // Another spelling of the name must reach the effect already loaded, not load a second one.
    EXPECT_EQ(m_storage->GetEffect("extra/smoke"), smoke);
    EXPECT_EQ(m_storage->GetEffect("extra/none"), nullptr);
    EXPECT_TRUE(m_log.Errors().empty());
}

TEST_F(StorageTest, LoadEffectsTwiceChangesNothing) {
    EXPECT_TRUE(m_storage->LoadEffects("content/pack"));
    const uint32_t n = m_storage->EffectCount();
    ParticleEffect* mist = m_storage->FindEffect("content/pack/mist");
    ASSERT_NE(mist, nullptr);
    // Loading the same folder again still reports success. The effect must keep its address, since
    // playing instances refer to effects by pointer.
    EXPECT_TRUE(m_storage->LoadEffects("content/pack"));
    EXPECT_EQ(m_storage->EffectCount(), n);
    EXPECT_EQ(m_storage->FindEffect("content/pack/mist"), mist);
}

TEST_F(StorageTest, UnknownNamesPlayTheDefaultAndLogEachSpawn) {
    m_storage->SpawnEffectAt({0, 0, 0}, "nothing/here");
    m_storage->SpawnEffectAt({0, 0, 0}, "nothing/here");
    EXPECT_EQ(m_log.Count(LogLevel::ERROR, "Effect 'nothing/here' unavailable"), 2);
    ASSERT_EQ(m_storage->FreeStandingCount(), 2u);
    EXPECT_EQ(m_storage->FreeStandingAt(0)->effectSet,
              reinterpret_cast<const ai::EffectSet*>(m_storage->DefaultEffect()));
    EXPECT_TRUE(m_storage->FreeStandingAt(0)->killAfterPlay);
    m_storage->KillUnattachedEffects();
    EXPECT_EQ(m_storage->FreeStandingCount(), 0u);
    EXPECT_EQ(Scene::CountLiveItems(), 0u);
}

TEST_F(StorageTest, FreeStandingEffectsLiveUntilDoneOrKilled) {
    // The scene bounds checked below reach one unit from the spawn point on each axis: (1, 2, 3)
    // gives (0, 1, 2) to (2, 3, 4).
    m_storage->SpawnEffectAt({1, 2, 3}, "particles/fire");
    m_storage->SpawnEffectAt({1, 2, 3}, "particles/once");
    const SceneItem* item = Scene::GetItem(m_storage->FreeStandingAt(0)->sceneItem);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->bounds.min, Vec3(0, 1, 2));
    EXPECT_EQ(item->bounds.max, Vec3(2, 3, 4));
    int steps = 0;
    // The cap of 200 steps, 10 s of play, ends the loop if the effect is never released.
    while (m_storage->FreeStandingCount() == 2 && steps < 200) {
        m_storage->Update(0.05f);
        ++steps;
    }
    ASSERT_EQ(m_storage->FreeStandingCount(), 1u);
    // The played-once effect went in the first update after its last
    // particle died: stopped at 0.5 s, its last particle lived 0.3 s.
    EXPECT_GE(steps, 16);
    EXPECT_LE(steps, 18);
    EXPECT_GT(m_storage->GetTotalParticleCount(), 0u);
    // Five more seconds is ten particle lifetimes, so the looped effect is shown to stay by
    // itself.
    for (int i = 0; i < 100; ++i) m_storage->Update(0.05f);
    EXPECT_EQ(m_storage->FreeStandingCount(), 1u);
    m_storage->KillUnattachedEffects();
    EXPECT_EQ(m_storage->FreeStandingCount(), 0u);
    EXPECT_EQ(m_storage->GetTotalParticleCount(), 0u);
}

TEST_F(StorageTest, StatsCountRecordsAndBlocks) {
    for (int i = 0; i < 3; ++i) m_storage->SpawnEffectAt({0, 0, 0}, "particles/fire");
    m_storage->Update(0.1f);
    const ParticleStats s = m_storage->Stats();
    EXPECT_EQ(s.instancesInUse, 3u);
    EXPECT_EQ(s.instancesCut, 3u);
    // At 30 particles a second, 0.1 s gives about three for each effect, so one block each is
    // enough. Blocks are still allocated a whole slab at a time.
    EXPECT_EQ(s.blocksInUse, 3u);
    EXPECT_EQ(s.blocksAllocated, kSlabBlocks);
    EXPECT_EQ(s.systemRecordsCut, 3u);
    EXPECT_EQ(s.particles, m_storage->GetTotalParticleCount());
    m_storage->KillUnattachedEffects();
    EXPECT_EQ(m_storage->Stats().instancesInUse, 0u);
    // The cut count does not fall on release: it counts records made so far, while instancesInUse
    // counts those now playing.
    EXPECT_EQ(m_storage->Stats().instancesCut, 3u);
}

}  // namespace
}  // namespace vk2::rend::test
