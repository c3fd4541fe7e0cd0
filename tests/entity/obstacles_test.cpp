// The obstacle registry: order kept through removals, record reuse, the
// radius query, the full registry, box limits and trafficator blinking.
#include "entity/obstacles.h"

#include "base_entity_fixture.h"
#include "core/console/cvar_table.h"
#include "entity/gameplay_rules.h"

namespace vk2::ai::test {
namespace {

// Trafficators, the mission rules and their factory are reached through free functions and not
// through the fixture, so they are reset around each test to keep one test's state from the next.
class ObstaclesTest : public BaseEntityTest {
protected:
    void SetUp() override {
        BaseEntityTest::SetUp();
        // The two defs differ just in simple_obstacle: a "block" has an obstacle box from the
        // moment it is spawned, while a "door" has none until a test adds one.
        ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' }, "
                             "block = { class = 'Door', simple_obstacle = true } }"));
        ClearTrafficators();
        SetMissionRulesFactory([]() -> GameplayRules* { return new GameplayRules(); });
    }
    void TearDown() override {
        ClearTrafficators();
        // The rules object made by the factory is destroyed before the factory is taken away and
        // before the base fixture comes down.
        DestroyGameplayRules();
        SetMissionRulesFactory(nullptr);
        BaseEntityTest::TearDown();
    }
    Door* At(const char* name, const Vec3& pos, const char* def = "door") {
        Door* d = SpawnDoor(name, def);
        d->SetPosition(pos);
        return d;
    }
    // Goes through the entity, which registers itself and adds a box. RegisterObstacle, called
    // directly in some tests, gives a record without boxes.
    static bool Register(Door* d) { return d->AddObstacleBox(Vec3(-1, -1, -1), Vec3(1, 1, 1), 0); }
};

TEST_F(ObstaclesTest, RemovalKeepsOrderAndReusesTheRecord) {
    Door* a = At("a", Vec3(0, 0, 0));
    Door* b = At("b", Vec3(1, 0, 0));
    Door* c = At("c", Vec3(2, 0, 0));
    ASSERT_TRUE(Register(a) && Register(b) && Register(c));
    ASSERT_EQ(ObstacleCount(), 3u);
    // This is b's record. The pointer is kept to show below that the very same record is handed
    // out again.
    Obstacle* freed = ObstacleAt(1);
    UnregisterObstacle(freed);
    ASSERT_EQ(ObstacleCount(), 2u);
    EXPECT_EQ(ObstacleAt(0)->entity, a->GetHandle());
    EXPECT_EQ(ObstacleAt(1)->entity, c->GetHandle());
    // Removing it again, or a record never listed, changes nothing.
    UnregisterObstacle(freed);
    Obstacle stray;
    UnregisterObstacle(&stray);
    EXPECT_EQ(ObstacleCount(), 2u);
    Door* d = At("d", Vec3(3, 0, 0));
    Obstacle* reused = RegisterObstacle(d);
    // A freed record goes to the next entity that registers, so a pointer held past
    // UnregisterObstacle may come to describe another entity.
    EXPECT_EQ(reused, freed);
    EXPECT_EQ(reused->entity, d->GetHandle());
    // b's box must not come along with the reused record.
    EXPECT_EQ(reused->boxCount, 0u);
    UnregisterObstacle(reused);
    EXPECT_EQ(ObstacleAt(1)->entity, c->GetHandle());
}

TEST_F(ObstaclesTest, RadiusQueryTakesTheFirst32AndNeverTheExcluded) {
    std::vector<Door*> doors;
    for (int i = 0; i < 40; ++i) {
        // The last door is 3.9 from the centre, so all 40 lie within the radius of 10 and the cut
        // at 32 comes from the result limit alone.
        doors.push_back(At(("o" + std::to_string(i)).c_str(), Vec3(0.1f * static_cast<float>(i), 0, 0)));
        ASSERT_TRUE(Register(doors.back()));
    }
    BaseEntity* out[kMaxObstaclesFound];
    ASSERT_EQ(FindObstaclesInRadius(10.0f, Vec3(0, 0, 0), nullptr, out), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(out[i], doors[static_cast<size_t>(i)]) << i;
    // The excluded entity at the very point is skipped; the next one moves up.
    ASSERT_EQ(FindObstaclesInRadius(10.0f, Vec3(0, 0, 0), doors[0], out), 32u);
    // The excluded door takes no place in the output: there are still 32 results, now doors 1 to
    // 32.
    EXPECT_EQ(out[0], doors[1]);
    EXPECT_EQ(out[31], doors[32]);
    // Exactly at the radius is inside; a removed entity is not found.
    Door* edge = At("edge", Vec3(0, 0, 50));
    // The door at z = 50 is exactly 10 from the query point at z = 40, while the row of 40 doors
    // near the origin is about 40 away and cannot be counted.
    ASSERT_TRUE(Register(edge));
    ASSERT_EQ(FindObstaclesInRadius(10.0f, Vec3(0, 0, 40), nullptr, out), 1u);
    EXPECT_EQ(out[0], edge);
    edge->Remove();
    Frame();
    Frame();
    EXPECT_EQ(FindObstaclesInRadius(10.0f, Vec3(0, 0, 40), nullptr, out), 0u);
}

TEST_F(ObstaclesTest, FullRegistryRefusesAndLogsOnlyUnderARaceMode) {
    std::vector<Door*> doors;
    // The doors share one position, as the limit counts records and not places.
    for (uint32_t i = 0; i < kMaxObstacles; ++i) {
        doors.push_back(At(("o" + std::to_string(i)).c_str(), Vec3(0, 0, 0)));
        ASSERT_TRUE(Register(doors.back())) << i;
    }
    Door* extra = At("extra", Vec3(0, 0, 0));
    // Registration fails in all three cases; what changes is whether an error is logged. No rules
    // and mode 0 stay quiet, mode 3 logs.
    struct Case {
        bool rules;
        GameplayType mode;
        bool logged;
    } cases[] = {{false, 0, false}, {true, 0, false}, {true, 3, true}};
    for (const Case& c : cases) {
        // Rules left from the case before would make a case without rules meaningless, so they go
        // first.
        DestroyGameplayRules();
        if (c.rules) {
            ASSERT_TRUE(CreateGameplayRules("obstacles"));
            ASSERT_NE(GetGameplayRules(), nullptr);
            GetGameplayRules()->SetGameMode(c.mode);
        }
        // Capturing begins after the rules are made, so their own messages cannot enter the check.
        LogCapture log;
        EXPECT_EQ(RegisterObstacle(extra), nullptr);
        EXPECT_FALSE(Register(extra));
        EXPECT_EQ(log.Contains(LogLevel::ERROR, "Too many obstacles (max allowed 256)"), c.logged) << c.mode;
    }
    // The refused calls left no box on the entity. A null buffer with room for 0 is a valid way to
    // ask.
    EXPECT_EQ(extra->GetObstacleBoxes(nullptr, 0), 0);
}

TEST_F(ObstaclesTest, FourBoxesPerEntityAndTheDefsSimpleBox) {
    Door* d = At("d", Vec3(0, 0, 0));
    // Box i spans z from i to i + 1 and has i as its id, so box 3 can be told from the others by
    // its bounds and its id.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(d->AddObstacleBox(Vec3(-1, 0, static_cast<float>(i)), Vec3(1, 1, static_cast<float>(i) + 1), i));
    LogCapture log;
    EXPECT_FALSE(d->AddObstacleBox(Vec3(0, 0, 0), Vec3(1, 1, 1), 9));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "Only 4 obstacle bexes allowed per entity"));
    ObstacleBox boxes[8];
    ASSERT_EQ(d->GetObstacleBoxes(boxes, 8), 4);
    EXPECT_EQ(boxes[3].id, 3);
    EXPECT_TRUE(Near(boxes[3].min, Vec3(-1, 0, 3)));
    // The result is the number of boxes written, limited by the buffer: 2 here although the entity
    // has 4.
    EXPECT_EQ(d->GetObstacleBoxes(boxes, 2), 2);

    Door* plain = SpawnDoor("plain");
    EXPECT_EQ(plain->GetObstacleBoxes(boxes, 8), 0);
    Door* block = SpawnDoor("blk", "block");
    // No AddObstacleBox call was made: the def's flag alone gives one box with id 0, taken from
    // the entity's local bounds.
    ASSERT_EQ(block->GetObstacleBoxes(boxes, 8), 1);
    Vec3 lo, hi;
    block->GetLocalBounds(lo, hi);
    EXPECT_TRUE(Near(boxes[0].min, lo));
    EXPECT_TRUE(Near(boxes[0].max, hi));
    EXPECT_EQ(boxes[0].id, 0);
    // Destroying the entity takes its record out.
    const uint32_t before = ObstacleCount();
    block->Remove();
    Frame();
    Frame();
    EXPECT_EQ(ObstacleCount(), before - 1);
}

TEST_F(ObstaclesTest, ManyShortLivedObstaclesShareOneBlock) {
    ASSERT_EQ(ObstacleBlockCount(), 1u);  // taken when the container was made
    // 300 rounds are more than the 256 records the registry takes, so a record not given back on
    // deletion would make a later Register fail.
    for (int i = 0; i < 300; ++i) {
        Door* d = At("tmp", Vec3(0, 0, 0));
        ASSERT_TRUE(Register(d));
        d->Remove();
        Frame();
        Frame();
        ASSERT_EQ(ObstacleCount(), 0u) << i;
    }
    EXPECT_EQ(ObstacleBlockCount(), 1u);
    DestroyEntityContainer();
    EXPECT_EQ(ObstacleBlockCount(), 0u);
    // The fixture's pointer still names the destroyed container, so a new one is put there before
    // TearDown uses it.
    m_container = CreateEntityContainer();
}

TEST_F(ObstaclesTest, TrafficatorBlinksNearTheCameraAndGoesOutOnceWhenLeft) {
    Door* t = At("t", Vec3(0, 0, 0));
    TestModel model("models/t", {-1});
    t->SetModel(&model.model, 0);
    FakeScene::Get().items[t->GetSceneItem()].drawn = true;
    AddTrafficator(t->GetHandle());
    GameClock::gameTime = 10.0f;
    UpdateTrafficatorGlow();  // a new period starts: off
    EXPECT_FALSE(IsTrafficatorLit(t->GetHandle()));
    // The light comes on during a period, not at its start: off at 10.0, on 0.25 s later. The next
    // period starts by 10.55 and is lit again at 10.8.
    GameClock::gameTime = 10.25f;
    UpdateTrafficatorGlow();
    EXPECT_TRUE(IsTrafficatorLit(t->GetHandle()));
    // The pin is a four-bit field inside pinWord. Masking it out keeps the checks free of the
    // other bits in that word.
    const uint32_t field = 0xFu << kRenderPin0Shift;
    ASSERT_NE(t->GetRenderInstance(), nullptr);
    EXPECT_EQ(t->GetRenderInstance()->pinWord & field, 1u << kRenderPin0Shift);
    GameClock::gameTime = 10.55f;  // next period: off again
    UpdateTrafficatorGlow();
    EXPECT_FALSE(IsTrafficatorLit(t->GetHandle()));
    GameClock::gameTime = 10.8f;
    UpdateTrafficatorGlow();
    ASSERT_TRUE(IsTrafficatorLit(t->GetHandle()));
    // Out of reach while lit: off once, and it stays off while on would blink.
    t->SetPosition(Vec3(cvars::game_trafficatorGlowDist.GetFloat() + 5.0f, 0, 0));
    GameClock::gameTime = 10.85f;
    UpdateTrafficatorGlow();
    EXPECT_FALSE(IsTrafficatorLit(t->GetHandle()));
    EXPECT_EQ(t->GetRenderInstance()->pinWord & field, 0u);
    // Switching off writes the field once, on the change from lit to unlit. Updates after that
    // leave the word alone, so this hand-set bit is still there at 11.3.
    t->GetRenderInstance()->pinWord |= 1u << kRenderPin0Shift;  // a later write is not undone
    GameClock::gameTime = 11.3f;
    UpdateTrafficatorGlow();
    EXPECT_FALSE(IsTrafficatorLit(t->GetHandle()));
    EXPECT_EQ(t->GetRenderInstance()->pinWord & field, 1u << kRenderPin0Shift);
    // The model is a local of this test and the door outlives it, so the door has to let go of it
    // first.
    t->SetModel(nullptr, 0);
}

}  // namespace
}  // namespace vk2::ai::test
