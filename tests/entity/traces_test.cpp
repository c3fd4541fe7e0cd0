// Traces and sweeps folded from the hits the physics queries report.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/traces.h"
#include "entity_fixture.h"
#include "physics/physics_object.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// The hits the fake queries report, with the kinds and mask they were asked.
struct Fed {
    PhysicsObject* object;
    float distance;
};
// Hits are reported in this order without sorting, so a test can put a near hit after a far one.
std::vector<Fed> g_fed;
int g_queries = 0;
uint32_t g_kinds = 0, g_mask = 0;

void FakeRayAll(const Vec3&, const Vec3&, RayHitCallback& cb, uint32_t kinds, uint32_t mask) {
    ++g_queries;
    g_kinds = kinds;
    g_mask = mask;
    for (const Fed& f : g_fed) {
        RayHit hit;
        hit.object = f.object;
        hit.distance = f.distance;
        hit.point = Vec3{f.distance, 0, 0};
        cb.Report(&hit);
    }
}
// Answers with the first fed hit, not the nearest, and with null when nothing is fed.
PhysicsObject* FakeRay(const Vec3&, const Vec3&, RayHit& hit, uint32_t kinds, uint32_t mask) {
    ++g_queries;
    g_kinds = kinds;
    g_mask = mask;
    if (g_fed.empty()) return nullptr;
    hit.object = g_fed[0].object;
    hit.distance = g_fed[0].distance;
    return hit.object;
}
void FakeSweep(const Vec3& from, const Vec3&, float, RayHitCallback& cb, uint32_t kinds, uint32_t mask) {
    // The fed distance reaches a sweep unchanged, and the sweep tests read it as the fraction of
    // the path.
    FakeRayAll(from, from, cb, kinds, mask);
}
const TraceQueryHooks kFake = {FakeRayAll, FakeRay, FakeSweep};

class TracesTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
        SetTraceQueryHooks(&kFake);
        g_fed.clear();
        g_queries = 0;
        // Forty entities with one object each, more than the 32 entries the collecting queries can
        // hold.
        for (int i = 0; i < 40; ++i) {
            entities.push_back(Spawn("Box", ("e" + std::to_string(i)).c_str()));
            objects.push_back(new PhysicsObject());
            // The owner is how a hit on a physics object is traced back to its entity.
            objects.back()->m_owner = entities.back();
        }
    }
    void TearDown() override {
        // The hooks are global, so the fakes are taken out before the objects they may report are
        // deleted.
        SetTraceQueryHooks(nullptr);
        for (PhysicsObject* o : objects) delete o;
        EntityTest::TearDown();
    }
    std::vector<Crate*> entities;
    std::vector<PhysicsObject*> objects;
};

TEST_F(TracesTest, TraceLineCountsImprovementsThroughTheFilter) {
    TraceResult out;
    g_fed = {{objects[0], 5.0f}};
    // The only fed hit belongs to the ignored entity, so the trace ends with no entity, although
    // the query itself ran.
    IgnoreEntityFilter ignore(entities[0]);
    TraceLine(&ignore, Vec3{}, Vec3{10, 0, 0}, out, 3, 7);
    EXPECT_EQ(out.count, 0);
    EXPECT_EQ(out.entity, nullptr);
    EXPECT_EQ(g_kinds, 3u);
    EXPECT_EQ(g_mask, 7u);
    g_fed = {{objects[0], 5.0f}, {objects[1], 3.0f}, {objects[2], 4.0f}};
    TraceLine(nullptr, Vec3{}, Vec3{10, 0, 0}, out, 3, 7);
    // The count is of improvements, not hits: 5 is the first, 3 is nearer, and 4 is farther than 3
    // and adds nothing.
    EXPECT_EQ(out.count, 2);
    EXPECT_EQ(out.entity, entities[1]);
    EXPECT_EQ(out.distance, 3.0f);
    // A hit beyond len + 1 is no improvement.
    g_fed = {{objects[0], 11.5f}};
    TraceLine(nullptr, Vec3{}, Vec3{10, 0, 0}, out, 3, 7);
    EXPECT_EQ(out.count, 0);
}

TEST_F(TracesTest, LineOfSight) {
    TraceResult out;
    // The points are only 0.005 apart, so the line counts as clear without any query, and the
    // result point is the start.
    EXPECT_TRUE(TraceLineOfSight(Vec3{1, 1, 1}, Vec3{1, 1, 1.005f}, out));
    EXPECT_EQ(g_queries, 0);
    EXPECT_EQ(out.point.z, 1.0f);
    g_fed = {{objects[3], 4.0f}};
    EXPECT_FALSE(TraceLineOfSight(Vec3{}, Vec3{10, 0, 0}, out));
    EXPECT_EQ(g_kinds, 3u);
    EXPECT_EQ(g_mask, 2u);
    EXPECT_EQ(out.entity, entities[3]);
    EXPECT_EQ(out.count, 1);
    // The target is 10 away, so a hit at 12 lies behind it and does not block the view.
    g_fed = {{objects[3], 12.0f}};
    EXPECT_TRUE(TraceLineOfSight(Vec3{}, Vec3{10, 0, 0}, out));
    g_fed.clear();
    EXPECT_TRUE(TraceLineOfSight(Vec3{}, Vec3{10, 0, 0}, out));
    // With nothing in the way, the result point is the target.
    EXPECT_EQ(out.point.x, 10.0f);
    EXPECT_FALSE(TraceLineFromEntity(nullptr, Vec3{}, out));
}

TEST_F(TracesTest, AllQueriesGiveOneEntryPerEntityNearestFirst) {
    PhysicsObject second;
    second.m_owner = entities[0];
    // Entity 0 is hit twice through two objects. Its entry at 6 gives way to the one at 2, which
    // also moves it ahead of entity 1 at 5.
    g_fed = {{objects[0], 6.0f}, {objects[1], 5.0f}, {&second, 2.0f}};
    TraceLineAllResult all;
    TraceLineAll(nullptr, Vec3{}, Vec3{10, 0, 0}, all);
    EXPECT_EQ(g_kinds, 3u);
    EXPECT_EQ(g_mask, 4275u);
    ASSERT_EQ(all.count, 2);
    EXPECT_EQ(all.entries[0].entity, entities[0]);
    EXPECT_EQ(all.entries[0].object, &second);
    EXPECT_EQ(all.entries[0].distance, 2.0f);
    EXPECT_EQ(all.entries[1].entity, entities[1]);

    SweepAllResult sweeps(Vec3{}, 0.5f, Vec3{0, 0, 20}, nullptr);
    ASSERT_EQ(sweeps.count, 2);
    EXPECT_EQ(sweeps.entries[0].entity, entities[0]);
    EXPECT_EQ(sweeps.entries[0].fraction, 2.0f);
    // Distance is fraction times path length: 2.0 * 20 = 40. The fed fraction is not limited to 1.
    EXPECT_EQ(sweeps.entries[0].distance, 40.0f);
}

TEST_F(TracesTest, ThirtyThirdEntityOverflows) {
    g_fed.clear();
    // Each hit belongs to a different entity, so none merge and the 33rd finds no room. It is
    // dropped with one error, and the 32 entries stay.
    for (int i = 0; i < 33; ++i) g_fed.push_back({objects[i], 1.0f + i});
    {
        LogCapture log;
        TraceLineAllResult all;
        TraceLineAll(nullptr, Vec3{}, Vec3{100, 0, 0}, all);
        EXPECT_EQ(all.count, 32);
        EXPECT_EQ(log.Count(LogLevel::ERROR, "'TraceLineAllFilter' overflow"), 1);
    }
    LogCapture log;
    SweepAllResult sweeps(Vec3{}, 0.5f, Vec3{0, 0, 1}, nullptr);
    EXPECT_EQ(sweeps.count, 32);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "'ISweepAllFilter' overflow"), 1);
}

TEST_F(TracesTest, SweepCountsEveryAcceptedHitAndKeepsTheLastOfEqualFractions) {
    g_fed = {{objects[0], 0.5f}, {objects[1], 0.25f}, {objects[2], 0.25f}};
    SweepResult out;
    // The mask is given before the kinds here, the reverse of TraceLine, as the two checks below
    // show.
    SweepSphere(nullptr, Vec3{}, 1.0f, Vec3{0, 8, 0}, out, 9, 3);
    EXPECT_EQ(g_kinds, 3u);
    EXPECT_EQ(g_mask, 9u);
    // All three accepted hits count, including those that do not improve on the best. Of the two
    // at 0.25 the later one wins, and 0.25 * 8 gives the distance 2.
    EXPECT_EQ(out.count, 3);
    EXPECT_EQ(out.entity, entities[2]);
    EXPECT_EQ(out.distance, 2.0f);
    g_fed.clear();
    SweepSphere(nullptr, Vec3{}, 1.0f, Vec3{0, 8, 0}, out, 9, 3);
    // Without a hit the sweep covers its whole path, so the fraction is 1 and the distance the
    // full 8.
    EXPECT_EQ(out.fraction, 1.0f);
    EXPECT_EQ(out.distance, 8.0f);
}

TEST_F(TracesTest, Filters) {
    entities[1]->SetFlag(EntityFlags::kBlocksSight, false);
    SightBlockersFilter sight(entities[0]);
    EXPECT_TRUE(sight.IsIgnored(entities[0]));
    // Entity 1 is skipped because it no longer blocks sight, entity 0 because the filter was made
    // for it.
    EXPECT_TRUE(sight.IsIgnored(entities[1]));
    EXPECT_FALSE(sight.IsIgnored(entities[2]));
    BaseEntity::BindToBone(0, entities[4], entities[3]);
    entities[5]->SetFlag(EntityFlags::kHidden, true);
    IgnoreOwnerAndHiddenFilter owner(entities[4]);
    EXPECT_TRUE(owner.IsIgnored(entities[4]));
    // Entity 3 is skipped only because of the bind with 4. Entity 5 has no tie to either and is
    // skipped for being hidden, while 6 is neither and stays visible to the trace.
    EXPECT_TRUE(owner.IsIgnored(entities[3]));
    EXPECT_TRUE(owner.IsIgnored(entities[5]));
    EXPECT_FALSE(owner.IsIgnored(entities[6]));
}

}  // namespace
}  // namespace vk2::ai::test
