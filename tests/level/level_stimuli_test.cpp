// The level's stimuli: a blast leaves an unkeyed noise at its centre, a
// burning breakable keeps one danger entry alive while it burns.
#include <gtest/gtest.h>

#include "entity/damage_info.h"
#include "entity/stimulus_list.h"
#include "level/blast_fixture.h"
#include "level/blast_wave.h"
#include "level/breakable.h"

namespace vk2::ai::test {
namespace {

// Checks what blasts and burning breakables write to the shared StimulusList. The list is global:
// SetUp creates and clears it before anything spawns, and TearDown destroys it before the level
// goes. Only returns an entry when exactly one is active, so a duplicate fails a test just as a
// missing one does. Time is set by hand on GameClock, which makes each expiry exact.
class LevelProducersTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        StimulusList::Create()->Clear();
        ASSERT_TRUE(Defs(R"(
            blast = { class = 'BlastWave', apply_shake = false },
            burner = { class = 'BreakableEntity', damageable = true, health = 100, burn_level = 0.3,
                       burn_rate_self = 4 },
        )"));
    }
    void TearDown() override {
        StimulusList::Destroy();
        LevelWorldTest::TearDown();
    }
    static const Stimulus* Only() {
        StimulusList* list = StimulusList::Get();
        return list->ActiveCount() == 1 ? &list->Entry(list->ActiveHead()) : nullptr;
    }
};

TEST_F(LevelProducersTest, ABlastLeavesANoiseOfRadiusFortyForOneSecondWithoutSource) {
    // The noise lasts one second, so a blast at 3.0 must expire at 4.0.
    GameClock::gameTime = 3.0f;
    auto* w = SpawnAs<BlastWave>("blast");
    ASSERT_NE(w, nullptr);
    w->SetPosition({4, 1, 2});
    Frame();
    const Stimulus* s = Only();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->source, kNoEntity);
    EXPECT_EQ(s->target, kNoEntity);
    EXPECT_EQ(s->kind, StimulusKind::kNoise);
    EXPECT_FLOAT_EQ(s->radius, 40.0f);
    EXPECT_FLOAT_EQ(s->expiry, 4.0f);
    EXPECT_EQ(s->key, 0);
    EXPECT_EQ(s->position, Vec3(4, 1, 2));
    // Two blasts, two entries; without a list, nothing and no fault.
    SpawnAs<BlastWave>("blast");
    Frame();
    // Key 0 does not merge: the second blast adds an entry and leaves the first alone.
    EXPECT_EQ(StimulusList::Get()->ActiveCount(), 2);
    StimulusList::Destroy();
    SpawnAs<BlastWave>("blast");
    Frame();
    // Puts a list back for TearDown to destroy.
    StimulusList::Create();
}

TEST_F(LevelProducersTest, ABurningBreakableRefreshesOneDangerEntry) {
    auto* b = SpawnAs<BreakableEntity>("burner");
    ASSERT_NE(b, nullptr);
    b->SetPosition({1, 0, 0});
    DamageInfo hit;
    // 75 off 100 leaves a quarter of the health, under the burn_level of 0.3, so the breakable
    // catches fire.
    hit.Init(nullptr, nullptr, 75.0f, DamageType::kGeneric);
    b->TakeDamage(hit);
    ASSERT_TRUE(b->m_burning);
    GameClock::gameTime = 1.0f;
    b->BurnThink();
    GameClock::gameTime = 1.1f;
    // The second call renews the entry of the first: the expiry is 1.1 + 0.6 = 1.7, where an entry
    // left untouched would say 1.6.
    b->BurnThink();
    const Stimulus* s = Only();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->source, b->GetHandle());
    EXPECT_EQ(s->kind, StimulusKind::kDanger);
    EXPECT_FLOAT_EQ(s->radius, 6.0f);
    EXPECT_FLOAT_EQ(s->expiry, 1.7f);
    EXPECT_EQ(s->key, 1);
    EXPECT_EQ(s->position, b->GetBoundsCenter());
}

}  // namespace
}  // namespace vk2::ai::test
