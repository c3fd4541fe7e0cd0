// The vehicle AI: the think's inputs and boost, the obstacle scan, the goal
// point, the path queries; the road map, the range list and MoveElements.
#include <pugixml.hpp>

#include "core/math/quat.h"
#include "entity/road_map.h"
#include "entity/traces.h"
#include "level/path_object.h"
#include "physics/physics_vehicle.h"
#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

// The world trace answered by a ground plane through the origin with this
// normal; with g_leftOnly only its part at x < 0 exists.
Vec3 g_groundNormal(0.0f, 1.0f, 0.0f);
// This and the normal are shared by the whole program and outlive a test, so a test that changes
// them puts them back.
bool g_leftOnly = false;

// Finds where the segment crosses the plane and reports at most one hit; the two mask arguments
// are ignored. From (0, 3, 0) to (0, -1, 0) over flat ground, denom is -4 and t is -3 / -4 = 0.75,
// so the hit is at the origin, 3 units along.
void PlaneRayAll(const Vec3& from, const Vec3& to, RayHitCallback& cb, uint32_t, uint32_t) {
    const Vec3 d = to - from;
    const float denom = d.Dot(g_groundNormal);
    // A segment parallel to the plane never crosses it, and the division below would be by zero.
    if (denom == 0.0f) return;
    const float t = -from.Dot(g_groundNormal) / denom;
    // Outside 0 to 1 the crossing lies behind the start or beyond the end of the segment.
    if (t < 0.0f || t > 1.0f) return;
    RayHit hit;
    hit.point = from + d * t;
    // A hit at exactly x = 0 counts as missing ground.
    if (g_leftOnly && hit.point.x >= 0.0f) return;
    hit.normal = g_groundNormal;
    // t is a share of the segment, so it is scaled by the length to give a distance in world
    // units.
    hit.distance = t * d.Length();
    cb.Report(&hit);
}
// This query and the sweep below find nothing, so code under test can see the ground only through
// the all-hits ray.
PhysicsObject* NoRay(const Vec3&, const Vec3&, RayHit&, uint32_t, uint32_t) { return nullptr; }
void NoSweep(const Vec3&, const Vec3&, float, RayHitCallback&, uint32_t, uint32_t) {}
// Filled by position, so the order must match the fields of TraceQueryHooks. It is a global, so
// the pointer handed to SetTraceQueryHooks stays valid after a test body ends.
const TraceQueryHooks kPlaneHooks = {PlaneRayAll, NoRay, NoSweep};

class VehicleAiTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        // Setting a field needs the Lua table Def to exist already, so this comes after the base
        // SetUp.
        AddDefs("Def.PathObject = { class = 'PathObject' }");
        // The clock starts well above zero, so a time stamp of 0 lies in the past. The delta must
        // not be zero, because the think takes that as a pause.
        GameClock::gameTime = 100.0f;
        GameClock::delta = 0.05f;
    }
    // Reads level paths into the container.
    bool ReadLevel(const std::string& entities) {
        m_doc.reset();
        if (!m_doc.load_string(("<EntityContainer>" + entities + "</EntityContainer>").c_str())) return false;
        if (!m_container->ReadEntities(m_doc.document_element())) return false;
        // This walks the whole container, not just the entities read now, so a second call in one
        // test would run PostSpawn again on the earlier ones.
        for (int i = 0; i < m_container->Entities().Count(); ++i) m_container->Entities().At(i)->PostSpawn();
        return true;
    }
    pugi::xml_document m_doc;
};

// Full throttle, little steering and four wheels down would otherwise suit a boost, so only the
// missing path holds it back. Sixty frames of 0.05 s cover 3 seconds, longer than the 1.5 s a
// boost can be put off.
TEST_F(VehicleAiTest, ThinkWithoutAPathClearsTheInputsAndNeverBoosts) {
    Vehicle v;
    v.wheelsInContact = 4;
    v.steering = 0.2f;
    v.throttle = 1.0f;
    v.brake = true;
    for (int frame = 0; frame < 60; ++frame) {
        v.AiThink();
        EXPECT_EQ(v.steering, 0.0f);
        EXPECT_EQ(v.throttle, 0.0f);
        EXPECT_FALSE(v.brake);
        EXPECT_FALSE(v.boostRequested);
        GameClock::gameTime += 0.05f;
    }
}

// There is no path, so a think that ran would clear the brake and throttle as in the test above.
// Values that survive show that it returned early.
TEST_F(VehicleAiTest, PausedOrParalysedThinkChangesNothing) {
    Vehicle v;
    v.brake = true;
    v.steering = 0.3f;
    v.throttle = 0.5f;
    GameClock::delta = 0.0f;
    v.AiThink();
    EXPECT_TRUE(v.brake);
    EXPECT_EQ(v.steering, 0.3f);
    // Time runs again, so the paralysis alone must stop the second think.
    GameClock::delta = 0.05f;
    v.paralyzeUntil = GameClock::gameTime + 1.0f;
    v.AiThink();
    EXPECT_TRUE(v.brake);
    EXPECT_EQ(v.throttle, 0.5f);
}

TEST_F(VehicleAiTest, BoostAfterAStraightFullThrottleRun) {
    Vehicle v;
    v.pathFollowing = true;
    // A time this far ahead keeps the obstacle scan from coming due during the test.
    v.nextAiThink = GameClock::gameTime + 100.0f;
    // The first row meets every condition. The next three each spoil one: steering, throttle, or
    // wheels on the ground. The last has aiMayBoost off, and its delay is not checked.
    const struct {
        float steering, throttle;
        int wheels;
        bool mayBoost, boost;
    } kCases[] = {
        {0.0f, 1.0f, 4, true, true},  {0.6f, 1.0f, 4, true, false}, {0.0f, 0.8f, 4, true, false},
        {0.0f, 1.0f, 2, true, false}, {0.0f, 1.0f, 3, false, false},
    };
    for (const auto& c : kCases) {
        // The clock stands still between rows, so the delay set by one refused row would still be
        // running and would block the next.
        v.boostDelayUntil = 0.0f;
        v.steering = c.steering;
        v.throttle = c.throttle;
        v.wheelsInContact = c.wheels;
        v.aiMayBoost = c.mayBoost;
        v.AiThink();
        EXPECT_EQ(v.boostRequested, c.boost) << c.steering << " " << c.throttle << " " << c.wheels;
        // A refusal while boosting is allowed puts the next try off by 0.5 to 1.5 seconds, so the
        // check is on a range and not on one value.
        if (!c.boost && c.mayBoost) {
            EXPECT_GE(v.boostDelayUntil, GameClock::gameTime + 0.5f);
            EXPECT_LE(v.boostDelayUntil, GameClock::gameTime + 1.5f);
        }
    }
}

// The radius is speed squared over twice gravity, raised to at least 40, plus the last argument.
// The margin is added after the minimum, so 20 gives 42 and not 40.
TEST_F(VehicleAiTest, ScanRadiusIsTheBrakingDistanceAtLeastForty) {
    EXPECT_FLOAT_EQ(ObstacleScanRadius(20.0f, 9.81f, 2.0f), 42.0f);  // 20.4 raised to 40
    // Above the minimum the formula shows through: 81.55 + 2 = 83.55.
    EXPECT_NEAR(ObstacleScanRadius(40.0f, 9.81f, 2.0f), 1600.0f / 19.62f + 2.0f, 1e-3f);
    // The signs of speed and gravity do not matter: 900 / 19.62 is about 45.9, already over 40.
    EXPECT_FLOAT_EQ(ObstacleScanRadius(-30.0f, -9.81f, 0.0f), 900.0f / 19.62f);
    // Zero gravity must not divide by zero; the minimum of 40 stands in, plus the margin of 1.
    EXPECT_FLOAT_EQ(ObstacleScanRadius(10.0f, 0.0f, 1.0f), 41.0f);
}

TEST_F(VehicleAiTest, ObstacleListShrinksBetweenScansAndIsRebuiltAtEach) {
    Vehicle v;
    BaseEntity* a = m_container->SpawnEntityByDefName("not_a_part", "a");
    BaseEntity* b = m_container->SpawnEntityByDefName("not_a_part", "b");
    BaseEntity* c = m_container->SpawnEntityByDefName("not_a_part", "c");
    v.obstacles[0] = a->GetHandle();
    v.obstacles[1] = b->GetHandle();
    v.obstacles[2] = c->GetHandle();
    v.obstacleCount = 3;
    // The next scan is still a second away, so the first call may only drop dead handles and must
    // not rebuild the list.
    v.nextAiThink = GameClock::gameTime + 1.0f;
    a->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();  // removals wait one pass
    v.ScanObstacles();
    ASSERT_EQ(v.obstacleCount, 2u);
    // The survivors move down and keep their order, leaving no gap at the front.
    EXPECT_EQ(v.obstacles[0], b->GetHandle());
    EXPECT_EQ(v.obstacles[1], c->GetHandle());
    // The scan itself starts from nothing (no obstacle is registered here).
    GameClock::gameTime += 2.0f;
    // Two seconds on, the scan is due. Entities b and c are still alive, yet they go too, because
    // the list is rebuilt from registered obstacles and not from its old content.
    v.ScanObstacles();
    EXPECT_EQ(v.obstacleCount, 0u);
    EXPECT_GE(v.nextAiThink, GameClock::gameTime + 0.4f);
    EXPECT_LE(v.nextAiThink, GameClock::gameTime + 0.5f);
}

// The fields are first set to values the call must change, so a reset that was left out would show
// up here.
TEST_F(VehicleAiTest, GoalPointResetsThePathState) {
    Vehicle v;
    v.brake = true;
    v.pathFollowing = true;
    v.goalTarget = 5;
    v.SetGoalPoint(Vec3(3.0f, 1.0f, 4.0f), false);
    EXPECT_EQ(v.goalPoint.x, 3.0f);
    EXPECT_EQ(v.goalPoint.z, 4.0f);
    EXPECT_FALSE(v.brake);
    EXPECT_FALSE(v.pathFollowing);
    EXPECT_FALSE(v.goalFlag);
    EXPECT_EQ(v.goalTarget, -1);
    EXPECT_TRUE(v.IsAiEnabled());
    // Nothing is planned in the call itself. The path stays empty and the repath time lies a
    // second ahead, for a later think to act on.
    EXPECT_FLOAT_EQ(v.repathTime, GameClock::gameTime + 1.0f);
    EXPECT_TRUE(v.aiPath.Empty());
}

TEST_F(VehicleAiTest, PathProgressAndStart) {
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="line" Def="PathObject" Pos="0 0 0"><Point p="0 0 0"/><Point p="10 0 0"/></Entity>)"
                          R"(<Entity Name="dot" Def="PathObject" Pos="0 0 0"><Point p="5 0 0"/></Entity>)"
                          R"(<Entity Name="still" Def="PathObject" Pos="0 0 0"><Point p="5 0 0"/><Point p="5 0 0"/></Entity>)"));
    // The probe has two uses: it is the entity whose progress is measured, and its own name later
    // serves as one that exists but is no path.
    BaseEntity* e = m_container->SpawnEntityByDefName("not_a_part", "probe");
    const struct {
        Vec3 at;
        float progress;
    } kCases[] = {{Vec3(0, 0, 0), 0.0f}, {Vec3(10, 0, 0), 1.0f}, {Vec3(25, 0, 3), 1.0f}, {Vec3(4, 0, -2), 0.4f}};
    // Progress is the position along the line divided by its length of 10, held within 0 to 1. x =
    // 4 gives 0.4 whatever the sideways offset, and x = 25 gives 1.
    for (const auto& c : kCases) {
        e->SetPosition(c.at);
        EXPECT_NEAR(GetPathProgress("line", e), c.progress, 1e-5f) << c.at.x;
    }
    // Fewer than two points, or no length: 0.
    EXPECT_EQ(GetPathProgress("dot", e), 0.0f);
    EXPECT_EQ(GetPathProgress("still", e), 0.0f);
    // Cleared so that the check below sees only the next two calls. An empty or null name gives 0
    // without an error, unlike the name of an entity that is no path.
    m_log.Clear();
    EXPECT_EQ(GetPathProgress("", e), 0.0f);
    EXPECT_EQ(GetPathProgress(nullptr, e), 0.0f);
    EXPECT_TRUE(m_log.Errors().empty());
    EXPECT_EQ(GetPathProgress("probe", e), 0.0f);
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Wrong Path 'probe'"));

    m_log.Clear();
    EXPECT_TRUE(ValidatePathStart(1, "line"));
    // With two points the valid starts are 0 and 1, so 2 is the first one refused.
    EXPECT_FALSE(ValidatePathStart(2, "line"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "paht 'line' have only 2 points, and requested 2"));
    EXPECT_FALSE(ValidatePathStart(-1, "line"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "paht 'line' have only 2 points, and requested -1"));
    EXPECT_FALSE(ValidatePathStart(0, "probe"));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Wrong path name for SetPathWithStartingPoint()"));
}

TEST_F(VehicleAiTest, LevelPathsJoinAndLeaveTheRoadMap) {
    // The map has to exist before the level is read, because the paths join it while they are
    // being loaded.
    CreateRoadMap();
    RoadMap* roads = GetRoadMap();
    ASSERT_NE(roads, nullptr);
    // Counts and indices below are relative to this, so the test does not depend on the map
    // starting empty.
    const int before = roads->PathCount();
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="p1" Def="PathObject" Pos="0 0 0"><Point p="0 0 0"/><Point p="1 0 0"/></Entity>)"
                          R"(<Entity Name="p2" Def="PathObject" Pos="0 0 0"><Point p="0 0 0"/><Point p="1 0 0"/></Entity>)"));
    ASSERT_EQ(roads->PathCount(), before + 2);
    BaseEntity* p1 = m_container->GetEntityByName("p1");
    BaseEntity* p2 = m_container->GetEntityByName("p2");
    EXPECT_EQ(roads->Path(before), p1);
    p1->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();  // removals wait one pass
    ASSERT_EQ(roads->PathCount(), before + 1);
    // The path behind the removed one moves into its slot, so an index into the map does not hold
    // across a removal.
    EXPECT_EQ(roads->Path(before), p2);
    DestroyRoadMap();
}

TEST_F(VehicleAiTest, PlacingOnTheGroundBelow) {
    Vehicle* car = SpawnVehicle("car", Vec3(0.0f, 3.0f, 0.0f));
    ASSERT_NE(car, nullptr);
    // Placing needs the wheel data of the physics vehicle, so physics is created here if spawning
    // has not done it.
    if (!car->GetPhysicsObject()) car->CreatePhysics();
    ASSERT_NE(car->GetPhysicsVehicle(), nullptr);
    SetTraceQueryHooks(&kPlaneHooks);
    const float kDeg = 3.14159265f / 180.0f;
    // Wanted: 3 units up, canted 20 degrees about the facing axis.
    Matrix44 wanted = Matrix44::FromQuat(Quat::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f), 20.0f * kDeg));
    // Row 3 holds the translation; the rotation above leaves it at the origin.
    wanted.SetRow(3, Vec3(0.0f, 3.0f, 0.0f), 1.0f);
    Matrix44 placed;
    g_groundNormal = Vec3(0.0f, 1.0f, 0.0f);
    g_leftOnly = false;
    // The 20 degree cant must not survive: the up axis comes from the ground, not from the wanted
    // matrix.
    ASSERT_TRUE(PlaceVehicleOnGround(placed, wanted, car));
    // Upright over flat ground, the wheels' clearance above it.
    EXPECT_NEAR(placed.GetRow(1).y, 1.0f, 1e-4f);
    VehicleWheelInfo wheel;
    ASSERT_TRUE(car->GetPhysicsVehicle()->GetWheelInfo(0, wheel));
    Matrix44 motion;
    car->GetPhysicsObject()->GetMotionTransform(motion);
    // The motion transform is applied first, then the placement, which takes the wheel's
    // connection point from body space to the world. The ground is at y = 0, so its height must be
    // the suspension's rest length plus the radius: the tyre just touches with the spring at rest.
    const Vec3 contact = Matrix44::Multiply(motion, placed).TransformPoint(wheel.connectionPoint);
    EXPECT_NEAR(contact.y, wheel.restLength + wheel.radius, 1e-3f);

    // A 50 degree slope is too steep; two wheels over the ground too few.
    g_groundNormal = Vec3(std::sin(50.0f * kDeg), std::cos(50.0f * kDeg), 0.0f);
    // With the 30 degree slope accepted further down, this puts the steepness limit somewhere
    // between 30 and 50 degrees.
    EXPECT_FALSE(PlaceVehicleOnGround(placed, wanted, car));
    g_groundNormal = Vec3(0.0f, 1.0f, 0.0f);
    g_leftOnly = true;
    EXPECT_FALSE(PlaceVehicleOnGround(placed, wanted, car));
    g_leftOnly = false;
    // A 30 degree slope takes the vehicle, turned onto it.
    g_groundNormal = Vec3(std::sin(30.0f * kDeg), std::cos(30.0f * kDeg), 0.0f);
    ASSERT_TRUE(PlaceVehicleOnGround(placed, wanted, car));
    // Row 1 is the vehicle's up axis. A dot product within 0.001 of 1 means it is within about 2.6
    // degrees of the slope's normal.
    EXPECT_NEAR(placed.GetRow(1).Dot(g_groundNormal), 1.0f, 1e-3f);
    // The hooks are global, so leaving them set would have later tests trace against this plane.
    SetTraceQueryHooks(nullptr);
    g_groundNormal = Vec3(0.0f, 1.0f, 0.0f);

    // Without physics: refused, with the def's name.
    Vehicle bare;
    EXPECT_FALSE(PlaceVehicleOnGround(placed, wanted, &bare));
    EXPECT_TRUE(m_log.Has(LogLevel::ERROR, "Vehicle '' without physics!"));
}

TEST(RoadMapTest, The257thPathOverflows) {
    LogCapture log;
    RoadMap map;
    // The elements only lend distinct addresses, one more than the map can hold. No BaseEntity
    // lives there, so the map may store and compare these pointers but must never read through
    // them.
    std::vector<uint64_t> storage(RoadMap::kMaxPaths + 1);
    auto path = [&](int i) { return reinterpret_cast<BaseEntity*>(&storage[size_t(i)]); };
    for (int i = 0; i < RoadMap::kMaxPaths; ++i) map.AddPath(path(i));
    EXPECT_EQ(log.Count(LogLevel::FATAL, "RoadMap"), 0);
    // Set before the add that fails, to show that even a refused path leaves the dirty flag
    // cleared.
    map.SetDirty();
    map.AddPath(path(RoadMap::kMaxPaths));
    EXPECT_EQ(log.Count(LogLevel::FATAL, "RoadMap: path overflow!!!"), 1);
    EXPECT_EQ(map.PathCount(), RoadMap::kMaxPaths);
    EXPECT_FALSE(map.IsDirty());
    map.RemovePath(path(RoadMap::kMaxPaths));  // not listed: nothing
    EXPECT_EQ(map.PathCount(), RoadMap::kMaxPaths);
    map.RemovePath(path(0));
    EXPECT_EQ(map.PathCount(), RoadMap::kMaxPaths - 1);
    // Removal closes the gap and keeps the order, so the second path is now the first.
    EXPECT_EQ(map.Path(0), path(1));
    map.SetDirty();
    // Clear resets the dirty flag only; the 255 paths stay listed.
    map.Clear();
    EXPECT_FALSE(map.IsDirty());
    EXPECT_EQ(map.PathCount(), RoadMap::kMaxPaths - 1);
}

TEST(RangeListTest, SubtractTrimsSplitsAndDropsThePieceWhenFull) {
    const struct {
        std::vector<RangeList::Range> before;
        float low, high;
        std::vector<RangeList::Range> after;
    } kCases[] = {
        {{{0, 30}}, 10, 20, {{0, 10}, {20, 30}}},   // split
        {{{10, 30}}, 0, 20, {{20, 30}}},            // loses its beginning
        {{{10, 30}}, 0, 40, {{30, 30}}},            // all of it
        {{{0, 30}}, 20, 40, {{0, 20}}},             // loses its end
        {{{0, 10}, {20, 30}}, 5, 25, {{0, 5}, {25, 30}}},
        {{{0, 10}}, 15, 20, {{0, 10}}},             // beyond: untouched
    };
    // A range that is wholly covered is not taken out of the list. It shrinks to zero length at
    // its upper end, which is why {10, 30} less 0 to 40 leaves {30, 30}.
    for (const auto& c : kCases) {
        RangeList list;
        for (const auto& r : c.before) list.ranges[list.count++] = r;
        // Subtract takes the upper bound first, the reverse of the order in the table.
        list.Subtract(c.high, c.low);
        ASSERT_EQ(list.count, c.after.size()) << c.low << ".." << c.high;
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(list.ranges[i].low, c.after[i].low);
            EXPECT_EQ(list.ranges[i].high, c.after[i].high);
        }
    }
    RangeList full;
    // Half-unit ranges from 100 upwards, far from the cut at 10 to 20, so only the first entry,
    // replaced below, is affected.
    for (uint32_t i = 0; i < RangeList::kMaxRanges; ++i) full.ranges[full.count++] = {100.0f + float(i), 100.5f + float(i)};
    full.ranges[0] = {0, 30};
    // Splitting {0, 30} needs one more slot and there is none. The lower piece {0, 10} stays in
    // place and the count does not go past the array.
    full.Subtract(20, 10);
    EXPECT_EQ(full.count, RangeList::kMaxRanges);
    EXPECT_EQ(full.ranges[0].high, 10.0f);  // {20, 30} is lost
}

TEST(MoveElementsTest, OverlappingMovesBothWays) {
    uint32_t a[6] = {1, 2, 3, 4, 5, 6};
    // Moves 2, 3, 4 up by one slot. Copying from the front would overwrite 3 before it was read
    // and give 1, 2, 2, 2, 2, 6.
    MoveElements(a + 1, a + 4, a + 2);  // later: backwards
    EXPECT_EQ(std::vector<uint32_t>(a, a + 6), (std::vector<uint32_t>{1, 2, 2, 3, 4, 6}));
    uint32_t b[6] = {1, 2, 3, 4, 5, 6};
    // The tail moves down over the erased 2. The last slot keeps its old 6, so a caller that
    // erases this way must also lower its count.
    MoveElements(b + 2, b + 6, b + 1);  // the erase step
    EXPECT_EQ(std::vector<uint32_t>(b, b + 6), (std::vector<uint32_t>{1, 3, 4, 5, 6, 6}));
    // With nothing to move, the target must stay untouched: b[0] is still 1.
    MoveElements(b + 3, b + 3, b);  // empty range
    EXPECT_EQ(b[0], 1u);
}

}  // namespace
}  // namespace vk2::ai::test
