// The scripted gun: its def, automatic fire from "StartFire", the tail
// sound's bookkeeping, friends shot through and "FireOnce".
#include <gtest/gtest.h>

#include "actors/weapons/bullet_launcher.h"
#include "app/clock/game_clock.h"
#include "character_fixture.h"
#include "core/registry/global_objects.h"
#include "entity/relationship_table.h"
#include "entity/variant.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Keeps each hit instead of passing it to BaseEntity, so the probe loses no health and the length
// of the list is the number of hits.
class ShotProbe : public BaseEntity {
public:
    static ClassInfo s_classInfo;
    ShotProbe() { SetClassInfo(&s_classInfo); }
    void TakeDamage(const DamageInfo& info) override { damage.push_back(info); }
    std::vector<DamageInfo> damage;
};
inline ClassInfo ShotProbe::s_classInfo("ShotProbe", sizeof(ShotProbe), &CreateClassInstance<ShotProbe>,
                                        &DestroyClassInstance, &BaseEntity::s_classInfo);

class LauncherTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        RegisterClassInfo(ShotProbe::s_classInfo);
        // Made through its class record, so TearDown has to give it back through the same record's
        // destroy.
        m_table = static_cast<RelationshipTable*>(RelationshipTable::s_classInfo.create());
        RegisterGlobalObject("RelationshipTable", m_table);
        ASSERT_TRUE(CharacterDefs(R"(
            launcher = { class = 'BulletLauncherEntity', fire_rate = 120, shot_dispersion = 0, bullet_damage = 10,
                         fire_range = 900, shot_tail_sound = 'tail' },
            plain = { class = 'BulletLauncherEntity' },
            stalled = { class = 'BulletLauncherEntity', fire_rate = 0 },
            probe = { class = 'ShotProbe', physics = { solid_type = 2, static = true } },
        )"));
        // Has to follow CharacterTest::SetUp, which sets 0.02. At 120 shots a minute the interval
        // is 60 / 120 = 0.5 s, which is five frames of 0.1 s.
        GameClock::delta = 0.1f;
    }
    // Entities go first, while the table they may ask is still registered; the name is dropped
    // before the table is destroyed, so the registry holds no dead pointer.
    void TearDown() override {
        m_container->Clear();
        UnregisterGlobalObject("RelationshipTable");
        RelationshipTable::s_classInfo.destroy(m_table);
        CharacterTest::TearDown();
    }
    BulletLauncherEntity* Launcher(const char* def = "launcher") {
        auto* l = BulletLauncherEntity::Cast(m_container->SpawnEntityByDefName(def, nullptr));
        if (l) l->SetPosition({0, 1, 0});
        return l;
    }
    // Ten units along -Z from the launcher and at its height. The launcher is not turned and its
    // dispersion is 0, so each shot goes straight at the probe.
    ShotProbe* Probe() { return static_cast<ShotProbe*>(Place("probe", {0, 1, -10})); }
    static void Act(BaseEntity* e, const char* action) { e->AcceptEvent(action, nullptr, nullptr, Variant{}); }
    // The clock moves on after each frame, so the first frame still sees the old gameTime.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame(GameClock::delta);
            GameClock::gameTime += GameClock::delta;
        }
    }
    RelationshipTable* m_table = nullptr;
};

TEST_F(LauncherTest, DefValuesFlagsAndABadRate) {
    BulletLauncherEntity* l = Launcher();
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->m_timeBetweenShots, 0.5f);
    // The timer starts at a full interval, which makes the first shot due in the first update
    // after StartFire.
    EXPECT_FLOAT_EQ(l->m_timeFromLastShot, 0.5f);
    EXPECT_EQ(l->m_shotDispersion, 0.0f);
    // The def asks for 900, yet the launcher holds 300: the range is limited on loading.
    EXPECT_EQ(l->m_fireRange, 300.0f);
    EXPECT_EQ(l->m_bulletDamage, 10.0f);
    EXPECT_FALSE(l->HasFlag(EntityFlags::kUpdating));
    EXPECT_TRUE(l->HasFlag(EntityFlags::kNoTarget));
    EXPECT_TRUE(l->HasFlag(EntityFlags::kNothingToRender));
    EXPECT_TRUE(l->HasFlag(EntityFlags::kNoPhysics));
    EXPECT_FALSE(l->HasFlag(EntityFlags::kBlocksSight));
    BulletLauncherEntity* plain = Launcher("plain");
    ASSERT_NE(plain, nullptr);
    // Without a value in the def the dispersion is 10 degrees, held in radians.
    EXPECT_NEAR(plain->m_shotDispersion, 0.174533f, 1e-5f);
    LogCapture log;
    BulletLauncherEntity* stalled = Launcher("stalled");
    ASSERT_NE(stalled, nullptr);
    // A rate of 0 has no interval (60 / 0), so it is reported once and the launcher gets 0.5 s,
    // the interval of 120 shots a minute.
    EXPECT_FLOAT_EQ(stalled->m_timeBetweenShots, 0.5f);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "fire_rate"), 1);
}

TEST_F(LauncherTest, StartFireShootsAtOnceThenEveryHalfSecondUntilStopped) {
    ShotProbe* probe = Probe();
    BulletLauncherEntity* l = Launcher();
    ASSERT_TRUE(probe && l);
    // Leaves the probe's group; without this the two are friends and the shots pass through the
    // probe.
    l->ApplyRelationshipGroup(1);
    Frames(3);
    EXPECT_TRUE(probe->damage.empty());  // off until started
    Act(l, "StartFire");
    EXPECT_TRUE(l->HasFlag(EntityFlags::kUpdating));
    std::vector<int> shotFrames;
    for (int i = 0; i < 21; ++i) {
        const size_t before = probe->damage.size();
        Frames(1);
        if (probe->damage.size() > before) shotFrames.push_back(i);
    }
    // 0.5 s at 0.1 s a frame is a shot each fifth frame, counted from the immediate one at 0.
    EXPECT_EQ(shotFrames, (std::vector<int>{0, 5, 10, 15, 20}));
    ASSERT_FALSE(probe->damage.empty());
    EXPECT_EQ(probe->damage[0].amount, 10.0f);
    EXPECT_EQ(probe->damage[0].attacker, l);
    EXPECT_EQ(probe->damage[0].inflictor, l);
    EXPECT_TRUE(l->m_playEndSound);
    Act(l, "StopFire");
    EXPECT_FALSE(l->m_playEndSound);  // the tail played once
    EXPECT_FALSE(l->HasFlag(EntityFlags::kUpdating));
    Frames(10);
    // The ten frames would have held two more shots, at frames 25 and 30, had the fire gone on.
    EXPECT_EQ(probe->damage.size(), 5u);
}

// The tail is owed by an update that fires, not by StartFire itself, so a stop before the first
// frame has nothing to play.
TEST_F(LauncherTest, StopBeforeAnyUpdateOwesNoTail) {
    BulletLauncherEntity* l = Launcher();
    ASSERT_NE(l, nullptr);
    Act(l, "StartFire");
    Act(l, "StopFire");
    EXPECT_FALSE(l->m_playEndSound);
    EXPECT_FALSE(l->HasFlag(EntityFlags::kUpdating));
}

TEST_F(LauncherTest, FriendsAreShotThroughAndFireOnceIgnoresSwitchAndTimer) {
    ShotProbe* probe = Probe();
    BulletLauncherEntity* l = Launcher();
    ASSERT_TRUE(probe && l);
    // Same group: friendly on the table's diagonal.
    Act(l, "FireOnce");
    EXPECT_TRUE(probe->damage.empty());
    l->ApplyRelationshipGroup(1);
    // At 0 an automatic shot would be half a second away, yet both FireOnce calls below hit.
    l->m_timeFromLastShot = 0.0f;
    Act(l, "FireOnce");
    Act(l, "FireOnce");
    EXPECT_EQ(probe->damage.size(), 2u);
    EXPECT_FALSE(l->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(l->m_timeFromLastShot, 0.0f);
    EXPECT_FALSE(l->m_playEndSound);
}

}  // namespace
}  // namespace vk2::ai::test
