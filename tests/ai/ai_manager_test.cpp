// The AI manager: its lists (order, overflow), the rebalance of the think
// phases (dense and sparse cases, clamped frame times, npc_think), the
// monsters near a point, the line-of-sight pairs, the overlays and the
// game-logic hooks (the stimulus list's save block).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/actor_classes.h"
#include "ai/ai_manager.h"
#include "ai/base_monster.h"
#include "ai/monster_classes.h"
#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "entity/entity_fixture.h"
#include "render/commands/render_commands.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Drives the AI manager with real spawned monsters, or with bare addresses where just the list is
// tested, at a fixed clock of 50 s and a frame of 1/60 s. Tests set each monster's perception
// timer, call Update and then read the rewritten timers and the schedule. Others work on the sight
// pairs, the overlay text and the game-logic hooks. The manager is a singleton, so a test that
// destroys it must leave a new one in m_manager.
class AIManagerTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        RegisterActorClasses();
        RegisterMonsterClasses();
        ASSERT_TRUE(LoadDefs("Def = { monster = { class = 'BaseMonster' } }"));
        m_think = cvars::npc_think.GetInt();
        cvars::npc_think.SetInt(1);
        GameClock::gameTime = 50.0f;
        GameClock::delta = 1.0f / 60.0f;
        m_manager = AIManager::Create();
    }
    void TearDown() override {
        m_container->Clear();
        AIManager::Destroy();
        cvars::npc_think.SetInt(m_think);
        GameClock::gameTime = 0.0f;
        EntityTest::TearDown();
    }
    // A listed monster (the constructor lists it once the class does so).
    BaseMonster* Monster(float countdown = 0.0f, const Vec3& at = {}) {
        auto* m = BaseMonster::Cast(m_container->SpawnEntityByDefName("monster", nullptr));
        EXPECT_NE(m, nullptr);
        if (!m) return nullptr;
        bool listed = false;
        for (int i = 0; i < m_manager->MonsterCount(); ++i) listed = listed || m_manager->Monster(i) == m;
        // Adds the monster just when the search above didn't find it; a second entry for the same
        // monster would upset the counts the tests check.
        if (!listed) EXPECT_TRUE(m_manager->AddMonster(m));
        // The countdown is the think phase that a rebalance reads and rewrites.
        m->m_perceptionTimer = countdown;
        m->SetPosition(at);
        return m;
    }
    // All n monsters get the same countdown, which is the tie a rebalance has to break.
    std::vector<BaseMonster*> Monsters(int n, float countdown = 0.0f) {
        std::vector<BaseMonster*> out;
        for (int i = 0; i < n; ++i) out.push_back(Monster(countdown));
        return out;
    }

    AIManager* m_manager = nullptr;
    int m_think = 1;
};

TEST_F(AIManagerTest, ListsKeepTheirOrderAndRefuseThe513th) {
    // The lists only hold references: stand-ins do for the order and the limit.
    static char monsters[AIManager::kMaxMonsters + 1];
    // One element more than the limit gives a distinct address for the entry that must be refused.
    // The addresses are cast to class pointers but point to no real object, so nothing may
    // dereference them.
    static char vehicles[AIManager::kMaxVehicles + 1];
    auto monster = [](int i) { return reinterpret_cast<BaseMonster*>(&monsters[i]); };
    auto vehicle = [](int i) { return reinterpret_cast<Vehicle*>(&vehicles[i]); };
    for (int i = 0; i < AIManager::kMaxMonsters; ++i) ASSERT_TRUE(m_manager->AddMonster(monster(i)));
    for (int i = 0; i < AIManager::kMaxVehicles; ++i) ASSERT_TRUE(m_manager->AddVehicle(vehicle(i)));
    {
        LogCapture log;
        EXPECT_FALSE(m_manager->AddMonster(monster(512)));
        EXPECT_FALSE(m_manager->AddVehicle(vehicle(512)));
        // Both lists log the same text, the word monsters included, so the refused vehicle
        // accounts for the second of the two.
        EXPECT_EQ(log.Count(LogLevel::FATAL, "Ai manager: monsters overflow!!!"), 2);
    }
    EXPECT_EQ(m_manager->MonsterCount(), 512);
    EXPECT_EQ(m_manager->VehicleCount(), 512);
    m_manager->RemoveMonster(monster(3));
    m_manager->RemoveVehicle(vehicle(0));
    m_manager->RemoveMonster(monster(512));  // not listed: nothing changes
    EXPECT_EQ(m_manager->MonsterCount(), 511);
    EXPECT_EQ(m_manager->Monster(2), monster(2));
    // Removal closes the gap and keeps the order: after entry 3 goes, 4 moves to index 3 and 511
    // to index 510. Filling the hole with the last entry would fail here.
    EXPECT_EQ(m_manager->Monster(3), monster(4));
    EXPECT_EQ(m_manager->Monster(510), monster(511));
    EXPECT_EQ(m_manager->VehicleCount(), 511);
    EXPECT_EQ(m_manager->GetVehicle(0), vehicle(1));
    while (m_manager->MonsterCount() > 0) m_manager->RemoveMonster(m_manager->Monster(0));
}

struct RebalanceCase {
    const char* what;
    float frameTime;
    int monsters;
    uint32_t ticks;
};

TEST_F(AIManagerTest, TicksPerPeriodFollowTheClampedFrameTime) {
    // The expected ticks fit a 0.1 s period divided by the clamped frame time and truncated: 0.1 /
    // 0.05 gives 2, and 0.005 is raised to 0.01, which gives 10. Above 0.1 s the expected count is
    // 0.
    const RebalanceCase cases[] = {
        {"1/60 s", 1.0f / 60.0f, 20, 5},  // 5.9999998 truncated
        {"below 0.01 s", 0.005f, 3, 10},
        {"0.05 s", 0.05f, 3, 2},
        {"above 0.1 s", 0.5f, 6, 0},
    };
    std::vector<BaseMonster*> all = Monsters(20, 0.07f);
    for (const RebalanceCase& c : cases) {
        // Update rewrites the timers, so each case puts them back to start from the same phases.
        for (BaseMonster* m : all) m->m_perceptionTimer = 0.07f;
        GameClock::delta = c.frameTime;
        m_manager->Update();
        EXPECT_EQ(m_manager->TicksPerPeriod(), c.ticks) << c.what;
        EXPECT_EQ(m_manager->ThinkingCount(), 20) << c.what;
        // Only the frame time changes between the cases; the clock stays at 50, so each rebalance
        // is stamped 50.
        EXPECT_FLOAT_EQ(m_manager->LastRebalanceTime(), 50.0f) << c.what;
        // With no ticks to spread over, all the monsters are due at once.
        if (c.ticks == 0)
            for (BaseMonster* m : all) EXPECT_EQ(m->m_perceptionTimer, 0.0f) << c.what;
    }
}

TEST_F(AIManagerTest, DenseCaseSpreadsTwentyMonstersFourToATick) {
    std::vector<BaseMonster*> all = Monsters(20);
    // Phases already apart: the order of the sort is the list order for ties.
    for (int i = 0; i < 20; ++i) all[i]->m_perceptionTimer = 0.001f * float(i);
    // As set, the monsters are bunched: indices 0 to 16 lie below 1/60 s and so within the first
    // tick. The rebalance has to spread them out.
    m_manager->Update();
    const float dt = 1.0f / 60.0f;
    ASSERT_EQ(m_manager->TicksPerPeriod(), 5u);
    for (int i = 0; i < 20; ++i) {
        // Twenty monsters over 5 ticks make four to a tick, each a quarter of a frame after the
        // one before. Monster 6 has tick 1 and j 2, so its timer is dt + 2 * dt / 4 = 0.025 s.
        const int tick = i / 4, j = i % 4;
        EXPECT_NEAR(all[i]->m_perceptionTimer, float(tick) * dt + float(j) * dt / 4.0f, 1e-6f) << i;
        EXPECT_EQ(m_manager->Schedule(i).tick, uint32_t(tick));
        EXPECT_EQ(m_manager->Schedule(i).entity, all[i]->GetHandle());
    }
}

TEST_F(AIManagerTest, SparseCaseKeepsPhasesAndSplitsEqualOnes) {
    const float dt = 1.0f / 60.0f;
    std::vector<BaseMonster*> two = Monsters(2, 0.03f);  // K = 1, both in tick 1
    m_manager->Update();
    EXPECT_FLOAT_EQ(two[0]->m_perceptionTimer, 0.03f);  // kept: its own tick
    // 0.03 s is 1.8 frames, so both monsters were in tick 1. The second is moved to the start of
    // the next tick, 2 / 60 = 0.0333 s.
    EXPECT_FLOAT_EQ(two[1]->m_perceptionTimer, 2.0f * dt);
    EXPECT_EQ(m_manager->Schedule(0).tick, 1u);
    EXPECT_EQ(m_manager->Schedule(1).tick, 2u);
    // Monsters already apart keep their phases.
    two[0]->m_perceptionTimer = 0.02f;
    // 0.02 s is 1.2 frames and 0.07 s is 4.2, so the two fall in ticks 1 and 4 and neither has to
    // move.
    two[1]->m_perceptionTimer = 0.07f;
    m_manager->Update();
    EXPECT_FLOAT_EQ(two[0]->m_perceptionTimer, 0.02f);
    EXPECT_FLOAT_EQ(two[1]->m_perceptionTimer, 0.07f);
}

TEST_F(AIManagerTest, OnlyThinkingMonstersAreScheduled) {
    std::vector<BaseMonster*> all = Monsters(4, 0.05f);
    // The first three monsters each fail one condition (dormant, deactivated, dead), so the fourth
    // alone is left to be scheduled.
    all[0]->m_flagsA |= MonsterFlagA::kDormant;
    all[1]->m_flagsA |= MonsterFlagA::kDeactivated;
    all[2]->SetFlag(EntityFlags::kDead, true);
    m_manager->Update();
    EXPECT_EQ(m_manager->ThinkingCount(), 1);
    ASSERT_EQ(m_manager->ScheduleCount(), 1);
    EXPECT_EQ(m_manager->Schedule(0).entity, all[3]->GetHandle());
    cvars::npc_think.SetInt(0);
    m_manager->Update();
    EXPECT_EQ(m_manager->ThinkingCount(), 0);
    EXPECT_EQ(m_manager->ScheduleCount(), 0);
}

TEST_F(AIManagerTest, RebalanceIsDueThreeSecondsAfterTheLastOrWhenRequested) {
    EXPECT_TRUE(m_manager->NeedsRebalance(0.0f));  // -10 at creation
    m_manager->Update();
    // The last rebalance was at 50, and exactly three seconds later is not yet due; the limit has
    // to be passed, as it is at 53.01.
    EXPECT_FALSE(m_manager->NeedsRebalance(53.0f));
    EXPECT_TRUE(m_manager->NeedsRebalance(53.01f));
    m_manager->RequestRebalance();
    // A request makes the rebalance due even at a time far before the last one, so it doesn't
    // depend on the clock.
    EXPECT_TRUE(m_manager->NeedsRebalance(0.01f));
}

TEST_F(AIManagerTest, MonstersNearAPointWithinTwentyAtMostThirtyTwo) {
    std::vector<BaseMonster*> near;
    // Forty monsters at x = 0 to 4 are all in range, more than the 32 that the result array holds.
    for (int i = 0; i < 40; ++i) near.push_back(Monster(0.0f, {float(i % 5), 0, 0}));
    BaseMonster* edge = Monster(0.0f, {20, 0, 0});
    BaseMonster* inside = Monster(0.0f, {0, 19.9f, 0});
    for (BaseMonster* m : near) m->m_hitBoxCount = 1;  // a physics link
    edge->m_hitBoxCount = 1;
    inside->m_hitBoxCount = 1;
    BaseMonster* found[AIManager::kMaxNearMonsters];
    EXPECT_EQ(m_manager->FindMonstersNear({0, 0, 0}, found), 32);
    // The results come in list order, not by distance.
    EXPECT_EQ(found[0], near[0]);
    // Without a physics link or being removed: skipped.
    for (int i = 0; i < 40; ++i) near[i]->m_hitBoxCount = 0;
    near[0]->m_hitBoxCount = 1;
    near[1]->m_hitBoxCount = 1;
    // The removed monster still has its link count and is in range, so its removal is the one
    // reason left to skip it. The object still exists, as its count is reset below.
    near[1]->Remove();
    // The edge monster, at exactly 20, is left out and the one at 19.9 is found, so the radius
    // itself is outside.
    ASSERT_EQ(m_manager->FindMonstersNear({0, 0, 0}, found), 2);
    EXPECT_EQ(found[0], near[0]);
    EXPECT_EQ(found[1], inside);
    // The counts were set by hand with no hit boxes behind them, so they go back to 0 before
    // TearDown deletes the monsters.
    for (BaseMonster* m : near) m->m_hitBoxCount = 0;
    edge->m_hitBoxCount = 0;
    inside->m_hitBoxCount = 0;
}

TEST_F(AIManagerTest, SightPairsServeBothDirectionsForHalfASecond) {
    bool visible = false;
    EXPECT_FALSE(m_manager->FindSight(3, 7, 1.0f, visible));
    // Stored as (7, 3) and looked up as (3, 7): the order of the two handles must not matter.
    EXPECT_GE(m_manager->StoreSight(7, 3, true, 1.0f), 0);
    ASSERT_TRUE(m_manager->FindSight(3, 7, 1.4f, visible));
    EXPECT_TRUE(visible);
    // Stored at 1.0, the pair is good at 1.4 but already stale at 1.5, exactly half a second
    // later.
    EXPECT_FALSE(m_manager->FindSight(3, 7, 1.5f, visible));
    m_manager->StoreSight(3, 7, false, 2.0f);  // refreshed in place
    EXPECT_EQ(m_manager->SightPairCount(), 1);
    ASSERT_TRUE(m_manager->FindSight(7, 3, 2.1f, visible));
    EXPECT_FALSE(visible);
    // With the pair above, these 255 make 256, the most the table takes. The first handles run
    // from 100 to 354 and the second from 1000 down to 746, so no pair repeats, not even reversed.
    for (int i = 0; i < 255; ++i) ASSERT_GE(m_manager->StoreSight(100 + i, 1000 - i, true, 2.0f), 0);
    EXPECT_EQ(m_manager->StoreSight(1, 2, true, 2.0f), -1);  // full
    EXPECT_FALSE(m_manager->FindSight(1, 2, 2.0f, visible));
    EXPECT_TRUE(m_manager->FindSight(354, 746, 2.0f, visible));
    m_manager->DropPairs(7);
    EXPECT_EQ(m_manager->SightPairCount(), 255);
    EXPECT_FALSE(m_manager->FindSight(3, 7, 2.1f, visible));
    // This pair was stored last, so it must survive however the table closes the gap left by the
    // dropped one.
    EXPECT_TRUE(m_manager->FindSight(354, 746, 2.0f, visible));
}

// The observer lambda captures nothing, so it reaches the lines through this static; a test has to
// clear them first.
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

TEST_F(AIManagerTest, OverlayListsThirtyTwoScheduledThenTheTotals) {
    rend::InitRenderCommandLists();
    Lines().clear();
    DebugText::SetTextObserver([](float x, float y, const char* text, int count, uint32_t) {
        // The text comes with its length, so the string is built from that and doesn't rely on a
        // terminator.
        Lines().push_back(std::to_string(int(x)) + "," + std::to_string(int(y)) + " " +
                          std::string(text, size_t(count)));
    });
    std::vector<BaseMonster*> all = Monsters(40);
    m_manager->Update();
    m_manager->DrawDebug();
    DebugText::SetTextObserver(nullptr);
    rend::ShutdownRenderCommandLists();
    ASSERT_GE(Lines().size(), 34u);
    EXPECT_EQ(Lines()[0], "10,210 ^2Active NPC:");
    const std::string first = std::string("10,220 ^2 0 - 0.000: ") + all[0]->GetName();
    EXPECT_EQ(Lines()[1], first);
    // Rows start at y = 220 and step by 10, so the 32nd is at 530 and the dots follow at 540.
    // Eight of the 40 monsters are not listed.
    EXPECT_EQ(Lines()[33], "10,540 ^2...");
    EXPECT_EQ(Lines()[34], "10,555 ^2Squads:");
    const std::vector<std::string> totals(Lines().end() - 6, Lines().end());
    // The totals count all 40 monsters, not just the 32 rows. The rebalance has just run at the
    // current time, so the next is the full 3 seconds away.
    EXPECT_EQ(totals, (std::vector<std::string>{"10,570 ^2Total NPC           : 40",
                                                "10,580 ^2Think NPC           : 40",
                                                "10,590 ^2Ticks between think : 5",
                                                "10,600 ^2Next rebalance      : 3.000",
                                                "10,610 ^2Total Squads        : 0",
                                                "10,620 ^2Empty Squads        : 0"}));
}

// A monster that counts its debug drawings.
class DrawnMonster : public BaseMonster {
public:
    void DrawAIDebugInfo() override { ++drawn; }
    int drawn = 0;
};

TEST_F(AIManagerTest, MonsterLinesOnlyForActiveLivingMonstersWhileThinking) {
    // The test owns these monsters, not the container, so they are listed by hand and must be
    // taken off the list before they are freed.
    std::vector<std::unique_ptr<DrawnMonster>> monsters;
    for (int i = 0; i < 3; ++i) {
        monsters.push_back(std::make_unique<DrawnMonster>());
        bool listed = false;
        for (int j = 0; j < m_manager->MonsterCount(); ++j) listed = listed || m_manager->Monster(j) == monsters.back().get();
        if (!listed) m_manager->AddMonster(monsters.back().get());
    }
    monsters[1]->m_flagsA |= MonsterFlagA::kDeactivated;
    monsters[2]->SetFlag(EntityFlags::kDead, true);
    m_manager->DrawMonsterDebugInfo();
    EXPECT_EQ(monsters[0]->drawn, 1);
    EXPECT_EQ(monsters[1]->drawn, 0);
    EXPECT_EQ(monsters[2]->drawn, 0);
    cvars::npc_think.SetInt(0);
    m_manager->DrawMonsterDebugInfo();
    // Still 1: with npc_think at 0 the second call draws nothing, not even the active monster.
    EXPECT_EQ(monsters[0]->drawn, 1);
    for (auto& m : monsters) m_manager->RemoveMonster(m.get());
}

TEST_F(AIManagerTest, HooksCarryTheStimulusListThroughTheSaveBody) {
    const GameLogicAiHooks hooks = AiManagerGameLogicHooks();
    // SetUp has already made a manager, so it goes first and the hook creates both the manager and
    // the stimulus list.
    AIManager::Destroy();
    hooks.create();
    ASSERT_TRUE(AIManager::Get() && StimulusList::Get());
    m_manager = AIManager::Get();
    StimulusList& list = *StimulusList::Get();
    // Added at 50 with a lifetime of 1 s, so the entry is due at 51, the time the update below
    // runs at.
    ASSERT_TRUE(list.Add(nullptr, {1, 2, 3}, StimulusKind::kNoise, 40.0f, 1.0f, 0));
    SaveGame save;
    hooks.save(save);
    EXPECT_EQ(save.Size(), StimulusList::kImageBytes + 76);
    // The frame update expires what is due and rebalances when due.
    GameClock::gameTime = 51.0f;
    hooks.update();
    EXPECT_EQ(list.ActiveCount(), 0);
    EXPECT_FLOAT_EQ(m_manager->LastRebalanceTime(), 51.0f);
    save.SetReadPos(0);
    ASSERT_TRUE(hooks.load(save));
    // The saved image brings back the entry that the update had expired, and the next check shows
    // that the load read the body to its end.
    EXPECT_EQ(list.ActiveCount(), 1);
    EXPECT_EQ(save.Remaining(), 0u);
    m_manager->StoreSight(1, 2, true, 51.0f);
    hooks.clear();
    EXPECT_EQ(list.ActiveCount(), 0);
    EXPECT_EQ(m_manager->SightPairCount(), 0);
    // A broken list refuses the body.
    std::vector<uint8_t> bytes = save.Bytes();
    // A link from the last entry back to entry 0 makes the chain a loop that a walk would not
    // leave, so the load has to refuse it.
    const int32_t loop = 0;
    std::memcpy(bytes.data() + 31 * sizeof(Stimulus) + 36, &loop, 4);  // entry 31 links back to 0
    SaveGame broken;
    broken.Assign(bytes.data(), bytes.size());
    broken.SetReadPos(0);
    LogCapture log;
    EXPECT_FALSE(hooks.load(broken));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "StimulusList"));
    // The entities go while the manager still exists, as in TearDown.
    m_container->Clear();
    hooks.destroy();
    EXPECT_EQ(AIManager::Get(), nullptr);
    EXPECT_EQ(StimulusList::Get(), nullptr);
    // The hook has destroyed the manager, so a new one is made to keep m_manager valid for
    // TearDown.
    m_manager = AIManager::Create();
}

}  // namespace
}  // namespace vk2::ai::test
