// Paths: their level-file points, bounds and distances, the queries along
// them, their faults, a saved game, and the entity that travels one.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/logic_fixture.h"
#include "level/path_object.h"

namespace vk2::ai::test {
namespace {

// Builds its levels as text: PathNode makes an entity node, ReadLevel loads it and Path finds the
// result by name. The tests therefore cover the attribute parsing as well as the geometry, and one
// test can load several levels if it clears the container in between.
class PathsTest : public LogicPathsFixture {
protected:
    // A path node of that name with the given children.
    static std::string PathNode(const char* name, const std::string& children, const char* extra = "") {
        // The arguments are pasted in unescaped. `extra` lands inside the opening tag, so it has
        // to be whole attributes such as default_size="5", while `children` has to be complete
        // elements.
        return std::string("<Entity Name=\"") + name + "\" Def=\"PathObject\" Pos=\"0 0 0\" " + extra + ">" +
               children + "</Entity>";
    }
    // Looks the name up on every call, so after the container is cleared and a level is read again
    // it gives the new entity, not a stale pointer.
    PathObject* Path(const char* name) { return PathObject::Cast(m_container->GetEntityByName(name)); }
};

// Two segments of 10 units with a right angle between them, 20 units in all. A fraction f thus
// lies 20 * f units along: 0.75 is 15 units, which is 5 into the second segment, at (10, 0, 5).
const char* kCorner = R"(<Point p="0 0 0"/><Point p="10 0 0"/><Point p="10 0 10"/>)";

TEST_F(PathsTest, PointsDistancesAndQueriesAlongThePath) {
    ASSERT_TRUE(ReadLevel(PathNode("corner", kCorner, "default_size=\"5\"")));
    PathObject* p = Path("corner");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetNum(), 3);
    // A point's distance is measured along the path from its start, so the corner holds 10 and the
    // full length is 20.
    EXPECT_FLOAT_EQ(p->Points()[1].distance, 10.0f);
    EXPECT_FLOAT_EQ(p->GetFullLength(), 20.0f);
    EXPECT_TRUE(p->HasFlag(EntityFlags::kNothingToRender));
    EXPECT_FALSE(p->HasFlag(EntityFlags::kUpdating));

    struct Along {
        float fraction;
        Vec3 expected;
    };
    const Along along[] = {
        {0.5f, {10, 0, 0}}, {0.25f, {5, 0, 0}}, {0.75f, {10, 0, 5}}, {0.0f, {0, 0, 0}}, {1.0f, {10, 0, 10}},
    };
    for (const Along& a : along) {
        SCOPED_TRACE(a.fraction);
        EXPECT_TRUE(NearVec(p->GetPointAlong(a.fraction), a.expected));
    }
    struct Dist {
        Vec3 position;
        float fraction;
    };
    // A position is projected onto the nearest segment and the length up to there is divided by
    // the full length. (12, 0, 5) projects to (10, 0, 5), giving 15 / 20 = 0.75. Positions before
    // the start or past the end clamp to 0 and 1.
    const Dist dist[] = {
        {{12, 0, 5}, 0.75f},  // beside the middle of the second segment
        {{5, 3, -2}, 0.25f},
        {{-4, 0, 0}, 0.0f},
        {{10, 0, 30}, 1.0f},
    };
    for (const Dist& d : dist) EXPECT_NEAR(p->GetPointDistAlong(d.position), d.fraction, 1e-5f);

    EXPECT_TRUE(NearVec(p->GetWayPoint(1), {10, 0, 0}));
    // An index past the last point or below zero gives the origin instead of reading outside the
    // array.
    EXPECT_TRUE(NearVec(p->GetWayPoint(3), {0, 0, 0}));
    EXPECT_TRUE(NearVec(p->GetWayPoint(-1), {0, 0, 0}));
    // The segment ends: the next point; past the last, one unit on.
    EXPECT_TRUE(NearVec(p->GetSegmentEnd(0), {10, 0, 0}));
    // The last point has no successor, so the end is extended by one unit in the direction of the
    // segment before it: (10, 0, 10) plus one along z.
    EXPECT_TRUE(NearVec(p->GetSegmentEnd(2), {10, 0, 11}));

    // P is a script global that the Show lines below read, so this has to run first. Waypoint
    // indices are zero-based in script too: index 2 is the third point.
    ASSERT_TRUE(Run("P = SystemGetGlobalObject('EntityContainer'):FindEntityByName('corner')"));
    EXPECT_EQ(Show("P:GetNum() .. ' ' .. P:GetFullLength()"), "3 20");
    EXPECT_EQ(Show("P:GetWayPoint(2)"), "(10,0,10)");
    EXPECT_EQ(Show("P:GetPointAlong(0.5)"), "(10,0,0)");
    EXPECT_EQ(Show("P:GetPointDistAlong(Vec3(12, 0, 5))"), "0.75");
}

TEST_F(PathsTest, FractionsOutsideTheRangeAndShortPaths) {
    ASSERT_TRUE(ReadLevel(PathNode("corner", kCorner) + PathNode("one", R"(<Point p="3 4 5"/>)")));
    PathObject* p = Path("corner");
    struct Row {
        float fraction;
        Vec3 expected;
        bool logged;
    };
    // A fraction outside the range is logged and clamped to the nearer end. NaN, which compares
    // false with everything, is logged as well and gives the start.
    const Row rows[] = {
        {-0.5f, {0, 0, 0}, true},
        {1.5f, {10, 0, 10}, true},
        {std::nanf(""), {0, 0, 0}, true},
        {0.5f, {10, 0, 0}, false},
    };
    for (const Row& r : rows) {
        // A capture for each row, so a message logged by an earlier row can't satisfy or spoil the
        // check of this one.
        LogCapture log;
        EXPECT_TRUE(NearVec(p->GetPointAlong(r.fraction), r.expected));
        EXPECT_EQ(log.Contains(LogLevel::ERROR, "percent must be in range [0.0f, 1.0f], and got "), r.logged);
    }
    // One point makes a path of zero length with no segment to give a direction. Each query has to
    // settle on that point or on fraction 0, with no division by the length.
    PathObject* one = Path("one");
    EXPECT_TRUE(NearVec(one->GetPointAlong(0.5f), {3, 4, 5}));
    EXPECT_EQ(one->GetPointDistAlong({9, 9, 9}), 0.0f);
    EXPECT_TRUE(NearVec(one->GetSegmentEnd(0), {3, 4, 5}));
}

TEST_F(PathsTest, BordersWidenTheBoundsFromTheirPointOn) {
    ASSERT_TRUE(ReadLevel(PathNode("road", R"(<Point p="0 0 0"/><Point p="10 0 0" lb="2"/><Point p="20 0 0"/>)",
                                   "default_size=\"1\"") +
                          PathNode("wide", R"(<Point p="0 0 0" rb="7"/><Point p="10 0 0" lb="2"/>)",
                                   "default_size=\"1\"")));
    Vec3 lo, hi;
    Path("road")->GetLocalBounds(lo, hi);
    // Widths 1, then 2 (left) from the second point on.
    EXPECT_TRUE(NearVec(lo, {-1, -5, -2})) << lo.x << " " << lo.y << " " << lo.z;
    // Each point widens the box by the larger of its two current widths, in x and z; y takes a
    // fixed 5. The last point inherits the 2, so x ends at 20 + 2 = 22, while the first point
    // still uses 1 and starts it at -1.
    EXPECT_TRUE(NearVec(hi, {22, 5, 2})) << hi.x << " " << hi.y << " " << hi.z;
    EXPECT_FLOAT_EQ(Path("road")->Points()[1].leftBorder, 2.0f);
    // The inherited width counts only in the bounds. The point itself keeps -1, the mark of a
    // border that its node did not give.
    EXPECT_FLOAT_EQ(Path("road")->Points()[2].leftBorder, -1.0f);
    Path("wide")->GetLocalBounds(lo, hi);
    // The right border of 7 outweighs the default left width of 1, and it still holds at the
    // second point, where the left border is 2: 10 + 7 = 17.
    EXPECT_TRUE(NearVec(lo, {-7, -5, -7}));
    EXPECT_TRUE(NearVec(hi, {17, 5, 7}));

    // Widths out of the float range are not taken.
    m_container->Clear();
    LogCapture log;
    // 1e39 is a valid double but exceeds the largest float, about 3.4e38. Both the border and the
    // default size are refused, the load still succeeds, and the width falls back to 5.
    ASSERT_TRUE(ReadLevel(PathNode("huge", R"(<Point p="0 0 0" lb="1e39"/><Point p="10 0 0"/>)",
                                   "default_size=\"1e39\"")));
    EXPECT_TRUE(log.Contains(LogLevel::ERROR, "PathObject 'huge': bad 'default_size'"));
    Path("huge")->GetLocalBounds(lo, hi);
    EXPECT_TRUE(NearVec(lo, {-5, -5, -5}));
    EXPECT_TRUE(NearVec(hi, {15, 5, 5}));
}

TEST_F(PathsTest, FollowingPathsResolveAndBadNodesFailTheLoad) {
    ASSERT_TRUE(ReadLevel(PathNode("a", std::string(kCorner) + R"(<FollowingPath name="b"/><Other/>)") +
                          PathNode("b", kCorner)));
    // Path 'a' names 'b' before 'b' appears in the level, so names can be resolved only once the
    // nodes are loaded. The unknown child element is skipped and not counted.
    EXPECT_EQ(Path("a")->FollowingCount(), 1);
    EXPECT_EQ(Path("a")->Following(0), Path("b")->GetHandle());

    struct Row {
        const char* what;
        std::string node;
        const char* error;
    };
    const std::string five = R"(<FollowingPath name="b"/><FollowingPath name="b"/><FollowingPath name="b"/>
        <FollowingPath name="b"/><FollowingPath name="b"/>)";
    // Each row breaks one rule of the load. The five following paths name a 'b' that isn't in that
    // level, yet the error is about their number, since the limit is checked before any name is
    // resolved.
    const Row rows[] = {
        {"no p", PathNode("x", R"(<Point p="0 0 0"/><Point lb="1"/>)"), "a point without 'p'"},
        {"no points", PathNode("x", ""), "'x' has no points"},
        {"five following", PathNode("x", kCorner + five), "more than 4 following paths"},
        {"unnamed following", PathNode("x", std::string(kCorner) + R"(<FollowingPath name=""/>)"),
         "a following path without a name"},
        {"out of range", PathNode("x", R"(<Point p="0 1e39 0"/>)"), "bad point"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_container->Clear();
        LogCapture log;
        EXPECT_FALSE(ReadLevel(r.node, false));
        EXPECT_TRUE(log.Contains(LogLevel::ERROR, r.error)) << log.All();
    }
    // A path without points still stands at its own position.
    m_container->Clear();
    ASSERT_FALSE(ReadLevel(R"(<Entity Name="x" Def="PathObject" Pos="1 2 3"/>)", false));
    // The failed load leaves the entity in the container, so its queries still have to work
    // without points.
    ASSERT_NE(Path("x"), nullptr);
    EXPECT_TRUE(NearVec(Path("x")->GetWayPoint(0), {1, 2, 3}));

    // A following path that is not a PathObject fails PostSpawn.
    m_container->Clear();
    LogCapture log;
    EXPECT_FALSE(ReadLevel(PathNode("a", std::string(kCorner) + R"(<FollowingPath name="rec2"/>)") +
                           R"(<Entity Name="rec2" Def="EventRecorder" Pos="0 0 0"/>)"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "'a': Wrong following path 'rec2'"));
}

TEST_F(PathsTest, SaveWritesPointsBordersAndLiveFollowingPaths) {
    const char* a = R"(<Point p="0 0 0" lb="2"/><Point p="1.5 0 0" rb="0"/><FollowingPath name="b"/>)";
    ASSERT_TRUE(ReadLevel(PathNode("a", a) + PathNode("b", kCorner)));
    pugi::xml_document out;
    xml::Node node = out.append_child("Entity");
    ASSERT_TRUE(Path("a")->Save(node));
    std::vector<std::string> points;
    for (xml::Node c = node.child("Point"); c; c = c.next_sibling("Point"))
        points.push_back(std::string(c.attribute("p").value()) + "|" + c.attribute("lb").value() + "|" +
                         c.attribute("rb").value());
    // Points are written with three decimals and borders with two. A border that was never given
    // is left out, but an explicit 0 is written, so that zero and unset stay distinct when the
    // node is read back.
    EXPECT_EQ(points, (std::vector<std::string>{"0.000 0.000 0.000|2.00|", "1.500 0.000 0.000||0.00"}));
    EXPECT_STREQ(node.child("FollowingPath").attribute("name").value(), "b");
    // Path 'a' still holds the handle of 'b' after the removal. Save has to find that it no longer
    // leads to an entity and write no name for it.
    Path("b")->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    pugi::xml_document again;
    xml::Node node2 = again.append_child("Entity");
    ASSERT_TRUE(Path("a")->Save(node2));
    EXPECT_FALSE(node2.child("FollowingPath"));
}

TEST_F(PathsTest, TrackedEntityCyclesTheWaypointsAtItsTime) {
    ASSERT_TRUE(ReadLevel(PathNode("corner", kCorner) +
                          R"(<Entity Name="mover" Def="PathTrackedEntity" Pos="0 7 0" path_name="corner"
                              time_between_wp="0.05"/>)"));
    auto* m = static_cast<PathTrackedEntity*>(m_container->GetEntityByName("mover"));
    ASSERT_NE(m, nullptr);
    // The 0.05 of the node is raised to the minimum of 0.1 s per waypoint.
    EXPECT_FLOAT_EQ(m->m_timeBetweenWaypoints, 0.1f);
    EXPECT_FLOAT_EQ(m->TimeLeft(), 0.1f);
    EXPECT_TRUE(m->HasFlag(EntityFlags::kUpdating));
    // Frames of 0.125 s are longer than a waypoint: each lands on the next,
    // at the mover's own height, and the index wraps.
    const Vec3 expected[] = {{0, 7, 0}, {10, 7, 0}, {10, 7, 10}, {0, 7, 0}};
    const int next[] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        // Each step of 0.125 s outlasts the 0.1 s of a waypoint, so the mover lands exactly on it
        // and the timer starts again at 0.1. The 0.025 s left over is dropped; the half-way
        // position checked after the loop depends on that.
        Step(0.125f);
        EXPECT_TRUE(NearVec(m->GetPos(), expected[i])) << i;
        EXPECT_EQ(m->NextWaypoint(), next[i]);
    }
    // Shorter frames move part of the way.
    Step(0.05f);
    // 0.05 s of 0.1 s is half the way from (0, 7, 0) to the next waypoint at (10, 7, 0).
    EXPECT_TRUE(NearVec(m->GetPos(), {5, 7, 0}));
    // SetPath: another path from its first waypoint; an empty name stops.
    m->AcceptEvent("SetPath", nullptr, nullptr, Variant());
    EXPECT_FALSE(m->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(m->m_path, kNoEntity);
    LogCapture log;
    Variant bad;
    bad.SetString("nowhere");
    m->AcceptEvent("SetPath", nullptr, nullptr, bad);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not find path 'nowhere' for tornado 'mover'"));
    Variant good;
    good.SetString("corner");
    m->AcceptEvent("SetPath", nullptr, nullptr, good);
    EXPECT_EQ(m->NextWaypoint(), 0);
    EXPECT_TRUE(m->HasFlag(EntityFlags::kUpdating));
    // The path removed: the mover stops thinking.
    Path("corner")->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    // The mover notices that its path is gone only when it thinks, so one more frame is needed
    // before the flag drops.
    Step(0.05f);
    EXPECT_FALSE(m->HasFlag(EntityFlags::kUpdating));
}

// At spawn an unknown path fails the level, whereas the same mistake through the SetPath event is
// only logged.
TEST_F(PathsTest, TrackedEntityWithAnUnknownPathFailsPostSpawn) {
    LogCapture log;
    EXPECT_FALSE(ReadLevel(R"(<Entity Name="mover" Def="PathTrackedEntity" Pos="0 0 0" path_name="none"/>)"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can not find path 'none' for PathTrackedEntity 'mover'"));
}

using PathsSaveTest = LogicPathsSaveFixture;

TEST_F(PathsSaveTest, ASavedGameReadsThePointsAgainFromTheLevel) {
    Start(R"(<Entity Name="a" Def="PathObject" Pos="0 0 0"><Point p="0 0 0"/><Point p="10 0 0" lb="3"/>
            <FollowingPath name="b"/></Entity>
        <Entity Name="b" Def="PathObject" Pos="0 0 0"><Point p="10 0 0"/><Point p="10 0 10"/></Entity>)");
    auto* a = PathObject::Cast(Named("a"));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->FollowingCount(), 1);
    LogCapture log;
    ASSERT_TRUE(SaveAndLoad());
    // Loading replaces the entities, so pointers from before it are stale and both paths are
    // looked up again. The link from 'a' must lead to the handle that 'b' has now.
    a = PathObject::Cast(Named("a"));
    PathObject* b = PathObject::Cast(Named("b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->GetNum(), 2);
    EXPECT_FLOAT_EQ(a->Points()[1].leftBorder, 3.0f);
    EXPECT_FLOAT_EQ(a->GetFullLength(), 10.0f);
    ASSERT_EQ(a->FollowingCount(), 1);
    EXPECT_EQ(a->Following(0), b->GetHandle());
    EXPECT_TRUE(NearVec(b->GetPointAlong(1.0f), {10, 0, 10}));
    EXPECT_TRUE(log.Errors().empty()) << log.All();
    // And again: the document is read afresh for each load.
    ASSERT_TRUE(SaveAndLoad());
    EXPECT_EQ(PathObject::Cast(Named("b"))->GetNum(), 2);
}

}  // namespace
}  // namespace vk2::ai::test
