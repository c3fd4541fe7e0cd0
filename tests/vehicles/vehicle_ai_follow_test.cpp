// The AI vehicles' path following: the driving rule on its own (a table of
// road shapes), then a car on physics ground that follows a level path to
// its end, backs out of a wall it cannot pass, and stops following when its
// path is removed; the script methods fill the route.
#include <cmath>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "drive_fixture.h"
#include "level/level_classes.h"
#include "level/path_object.h"
#include "vehicles/vehicle_follow.h"

namespace vk2::ai::test {
namespace {

// A route through the points in driving order (the next one first).
NavPath Route(const std::vector<Vec3>& points)
{
    NavPath r;
    // Each point is stored with the road length left from it to the end. For z = -10, -50, -100
    // the calls add -100 with 0, then -50 with 50, then -10 with 90.
    float distance = 0.0f;
    // The loop runs from the end of the route, so the point to drive to next is added last. The
    // test-then-decrement form also copes with an empty list, where counting an unsigned index
    // down to 0 would wrap.
    for (size_t k = points.size(); k-- > 0;) {
        // The final point has no successor. It keeps distance 0, and the check stops points[k + 1]
        // from reading past the vector.
        if (k + 1 < points.size())
            distance += (points[k + 1] - points[k]).Length();
        r.AddPoint(points[k], -1, distance, 0);
    }
    return r;
}

// One row of the rule's table. The check is a plain function pointer, so the lambdas given for it
// cannot capture anything, and limits have to be written inside them.
struct FollowCase {
    const char* name;
    std::vector<Vec3> route;
    float speed;
    std::vector<FollowObstacle> obstacles;
    // What must hold of the inputs.
    bool (*holds)(const FollowInputs&);
};

TEST(VehicleFollowRule, RoadShapes)
{
    // Stands for a speed that is not a number. The rule must still give finite inputs, and the
    // look-ahead must fall back to its lower bound.
    const float nan = std::nanf("");
    const std::vector<FollowCase> cases = {
        {"straight from rest", {{0, 0, -10}, {0, 0, -50}, {0, 0, -100}}, 0.0f, {},
         [](const FollowInputs& in) { return std::fabs(in.steering) < 0.05f && in.throttle == 1.0f; }},
        {"curve to the right", {{0, 0, -8}, {8, 0, -14}, {20, 0, -18}, {40, 0, -20}}, 8.0f, {},
         [](const FollowInputs& in) { return in.steering > 0.2f; }},
        {"curve to the left", {{0, 0, -8}, {-8, 0, -14}, {-20, 0, -18}, {-40, 0, -20}}, 8.0f, {},
         [](const FollowInputs& in) { return in.steering < -0.2f; }},
        {"hairpin at speed brakes", {{0, 0, -20}, {0, 0, -30}, {10, 0, -30}, {10, 0, 0}, {10, 0, 40}}, 25.0f, {},
         [](const FollowInputs& in) { return in.targetSpeed <= 8.0f && in.throttle < 0.0f; }},
        {"long straight at speed keeps going", {{0, 0, -30}, {0, 0, -200}, {0, 0, -400}}, 20.0f, {},
         [](const FollowInputs& in) { return in.throttle > 0.0f && std::fabs(in.steering) < 0.05f; }},
        {"obstacle ahead on the right", {{0, 0, -20}, {0, 0, -100}, {0, 0, -200}}, 12.0f, {{{0.8f, 0, -14}, 1.0f}},
         [](const FollowInputs& in) { return in.steering < -0.1f && in.targetSpeed < 12.0f; }},
        {"obstacle beside the road is ignored", {{0, 0, -20}, {0, 0, -100}, {0, 0, -200}}, 12.0f,
         {{{9.0f, 0, -14}, 1.0f}}, [](const FollowInputs& in) { return std::fabs(in.steering) < 0.05f; }},
        {"route behind turns fully and slowly", {{0, 0, 20}, {0, 0, 60}}, 3.0f, {},
         [](const FollowInputs& in) { return std::fabs(in.steering) == 1.0f && in.targetSpeed <= 6.0f; }},
        {"at the goal it stops", {{0, 0, -1.5f}}, 0.0f, {},
         [](const FollowInputs& in) { return in.throttle == 0.0f && in.brake; }},
        {"no route is rest", {}, 10.0f, {},
         [](const FollowInputs& in) { return in.throttle == 0.0f && in.steering == 0.0f && !in.brake; }},
        {"repeated points and no speed stay finite", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, nan, {},
         [](const FollowInputs& in) {
             // A NaN in any one of these would make its check false, so a single bad value fails
             // the case.
             return std::isfinite(in.steering) && std::isfinite(in.throttle) && std::isfinite(in.targetSpeed) &&
                    std::isfinite(in.aim.x) && std::isfinite(in.aim.z);
         }},
    };
    for (const FollowCase& c : cases) {
        // The situation holds only pointers to the route and the obstacles, so both must outlive
        // the ComputeFollowInputs call. The route is a local of this round for that reason.
        const NavPath route = Route(c.route);
        FollowSituation s;
        // The car stands at the origin and no heading is set here. The table relies on the default
        // one facing -z, which is why roads ahead have negative z and the route behind has
        // positive z.
        s.position = Vec3(0, 0, 0);
        s.speed = c.speed;
        s.route = &route;
        s.obstacles = c.obstacles.data();
        s.obstacleCount = int(c.obstacles.size());
        const FollowInputs in = ComputeFollowInputs(s);
        // An EXPECT rather than an ASSERT, so one failing shape does not hide the results of the
        // rows after it.
        EXPECT_TRUE(c.holds(in)) << c.name << ": steering " << in.steering << " throttle " << in.throttle
                                 << " target " << in.targetSpeed << " brake " << in.brake;
    }
    // The look-ahead grows with speed and has bounds.
    EXPECT_EQ(FollowLookAhead(0.0f), 6.0f);
    // Both speeds must lie where the look-ahead is not yet held at a bound, or the two values
    // could be equal and the comparison would fail.
    EXPECT_GT(FollowLookAhead(20.0f), FollowLookAhead(5.0f));
    EXPECT_EQ(FollowLookAhead(500.0f), 40.0f);
    EXPECT_EQ(FollowLookAhead(nan), 6.0f);
}

// Adds level paths and a timed drive loop to the driving fixture. A test builds a road with
// Path(), hands it to the car, then calls Drive() and checks where the car went.
class VehicleFollowTest : public VehicleDriveTest {
protected:
    void SetUp() override
    {
        VehicleDriveTest::SetUp();
        RegisterLevelClasses();
        ASSERT_TRUE(LoadDefs("Def = { car = { class = 'DriveCar' }, PathObject = { class = 'PathObject' } }"));
    }
    // A level path through the points.
    PathObject* Path(const char* name, const std::vector<Vec3>& points)
    {
        // The path goes through the level reader as XML text, not through a direct call, so the
        // points are parsed as a level's would be. The name is pasted in unescaped and must hold
        // no XML special characters.
        std::string xml = std::string("<EntityContainer><Entity Name=\"") + name + "\" Def=\"PathObject\" Pos=\"0 0 0\">";
        for (const Vec3& p : points)
            xml += "<Point p=\"" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\"/>";
        xml += "</Entity></EntityContainer>";
        // The document owns the nodes that ReadEntities is given, so it is kept in the fixture and
        // not in a local that would free them on return.
        docs_.emplace_back(std::make_unique<pugi::xml_document>());
        if (!docs_.back()->load_string(xml.c_str()) || !m_container->ReadEntities(docs_.back()->document_element()))
            return nullptr;
        // PostSpawn is called by hand for this one entity. A null result means that the text did
        // not load, the entities were not read or the name is not a PathObject, so callers assert
        // on it.
        PathObject* path = PathObject::Cast(m_container->GetEntityByName(name));
        if (path)
            path->PostSpawn();
        return path;
    }
    // Drives the AI car for `seconds`, keeping its farthest distance from the
    // polyline of `road`.
    float Drive(DriveCar* car, float seconds, const std::vector<Vec3>& road, bool* everStuck = nullptr)
    {
        float farthest = 0.0f;
        // Rounds of 0.05 s: 40 seconds make 800 of them. The think comes before the physics run so
        // that its inputs act in the same round, and the distance is taken after
        // UpdateFromPhysics.
        for (int k = 0; k < int(seconds / 0.05f); ++k) {
            car->AiThink();
            Run(0.05f, car);
            car->UpdateFromPhysics();
            // The flag is only ever raised here, since the car may be free again by the end of the
            // drive. The caller has to start it at false.
            if (everStuck && car->stuck)
                *everStuck = true;
            farthest = std::max(farthest, DistanceToRoad(car->GetPos(), road));
        }
        return farthest;
    }
    // Distance in the ground plane: y is dropped from the car and the road, so ride height does
    // not count as leaving the road. A road with fewer than two points has no segment and gives
    // 1e9.
    static float DistanceToRoad(const Vec3& p, const std::vector<Vec3>& road)
    {
        float best = 1e9f;
        for (size_t i = 0; i + 1 < road.size(); ++i) {
            const Vec3 a(road[i].x, 0, road[i].z), b(road[i + 1].x, 0, road[i + 1].z), q(p.x, 0, p.z);
            const Vec3 d = b - a;
            const float len2 = d.Dot(d);
            // The share of the segment at which the nearest point lies. From (0, 0) to (0, -10) in
            // x and z, a car at (3, -4) gives 40 / 100 = 0.4, so the nearest point is (0, -4) and
            // the distance 3. Repeated points have no length and use their start instead of
            // dividing by zero.
            float t = len2 > 0.0f ? (q - a).Dot(d) / len2 : 0.0f;
            // Without the clamp, a car past the end would be measured against the endless line and
            // seem to be on the road.
            t = std::min(1.0f, std::max(0.0f, t));
            best = std::min(best, (q - (a + d * t)).Length());
        }
        return best;
    }
    std::vector<std::unique_ptr<pugi::xml_document>> docs_;
};

TEST_F(VehicleFollowTest, FollowsABendingPathToItsEndAndStops)
{
    // 50 m ahead, a bend to the right, 50 m along +x (more points than one
    // route holds, so it is refilled on the way).
    std::vector<Vec3> road;
    for (int i = 1; i <= 10; ++i)
        road.push_back(Vec3(0, 0, -5.0f * float(i)));
    // A quarter circle of radius 15 around (15, -50). It starts at i = 1 because i = 0 would
    // repeat (0, -50), and ends at (15, -65), where the straight along +x takes over.
    for (int i = 1; i <= 8; ++i) {
        const float a = 1.5707963f * float(i) / 8.0f;
        road.push_back(Vec3(15.0f - 15.0f * std::cos(a), 0, -50.0f - 15.0f * std::sin(a)));
    }
    for (int i = 1; i <= 40; ++i)
        road.push_back(Vec3(15.0f + 2.0f * float(i), 0, -65.0f));
    PathObject* path = Path("road", road);
    ASSERT_NE(path, nullptr);
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    Run(1.0f);
    car->SetAiEnabled(true);
    ASSERT_TRUE(car->FollowLevelPath(path, 0));
    EXPECT_TRUE(car->pathFollowing);
    EXPECT_EQ(car->aiPath.count, NavPath::kMaxPoints);
    const float farthest = Drive(car, 40.0f, road);
    // The drive begins about 5 m short of the first road point at z = -5, and that gap counts too.
    // A tighter limit would need a nearer start.
    EXPECT_LT(farthest, 5.0f);
    EXPECT_LT((car->GetPos() - road.back()).Length(), 6.0f) << car->GetPos().x << " " << car->GetPos().z;
    EXPECT_LT(std::fabs(car->GetForwardSpeedKmh()), 5.0f);
}

TEST_F(VehicleFollowTest, BacksOutOfAWallItRunsIntoAndGoesOn)
{
    // A wall right across the car's nose; the road starts beyond its end.
    PhysicsBodyParams wallParams;
    // Bullet treats a body of zero mass as static, so the car cannot push the wall out of its way.
    wallParams.mass = 0.0f;
    Matrix44 at;
    at.SetRow(3, Vec3(-2.0f, 1.0f, -4.5f), 1.0f);
    ASSERT_NE(World::CreateBox(Matrix44{}, at, Vec3(9.0f, 1.0f, 0.5f), 1, wallParams), nullptr);
    std::vector<Vec3> road;
    for (int i = 0; i <= 12; ++i)
        road.push_back(Vec3(12.0f, 0, -6.0f - 5.0f * float(i)));
    PathObject* path = Path("road", road);
    ASSERT_NE(path, nullptr);
    DriveCar* car = Car(Vec3(0, 0.9f, -1.5f));
    ASSERT_NE(car, nullptr);
    Run(1.0f);
    car->SetAiEnabled(true);
    ASSERT_TRUE(car->FollowLevelPath(path, 0));
    bool stuck = false;
    Drive(car, 30.0f, road, &stuck);
    // Both checks are needed: the first shows that the car really was held up, the second that it
    // got past the wall at z = -4.5 and well down the road.
    EXPECT_TRUE(stuck);
    EXPECT_LT(car->GetPos().z, -30.0f) << car->GetPos().x << " " << car->GetPos().z;
}

TEST_F(VehicleFollowTest, ARemovedPathEndsTheFollowingAndTheScriptMethodsFillTheRoute)
{
    PathObject* path = Path("road", {{0, 0, -10}, {0, 0, -20}, {0, 0, -30}});
    ASSERT_NE(path, nullptr);
    DriveCar* car = Car(Vec3(0, 0.9f, 0));
    ASSERT_NE(car, nullptr);
    Run(0.5f);
    car->SetAiEnabled(true);
    // Not a path, or a start out of range: nothing changes.
    EXPECT_FALSE(car->FollowLevelPath(car, 0));
    // Valid starts for the three points are 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE(car->FollowLevelPath(path, 3));
    EXPECT_FALSE(car->pathFollowing);
    // From the second point: two points ahead, the next one (0, 0, -20).
    ASSERT_TRUE(car->FollowLevelPath(path, 1));
    EXPECT_EQ(car->aiPath.count, 2u);
    EXPECT_FLOAT_EQ(car->aiPath.Next().z, -20.0f);
    car->AiThink();
    // A throttle above zero here makes the later zero meaningful: the removal has something to
    // clear.
    EXPECT_GT(car->throttle, 0.0f);
    // No DeleteRemovedEntities follows, so the next think must notice the removal by itself.
    path->Remove();
    car->AiThink();
    EXPECT_FALSE(car->pathFollowing);
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_EQ(car->steering, 0.0f);
    // A goal point is planned after its delay: a straight route to it.
    car->SetGoalPoint(Vec3(0, 0, -40), true);
    // The clock has not moved since the goal was set, so this think must not plan yet. The one
    // after the added second does.
    car->AiThink();
    EXPECT_FALSE(car->pathFollowing);
    GameClock::gameTime += 1.0f;
    car->AiThink();
    EXPECT_TRUE(car->pathFollowing);
    ASSERT_GT(car->aiPath.count, 0u);
    // Index 0 is the far end of a route, as in Route() above, so the goal itself is found there.
    EXPECT_FLOAT_EQ(car->aiPath.points[0].z, -40.0f);
}

}  // namespace
}  // namespace vk2::ai::test
