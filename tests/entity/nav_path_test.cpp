// NavPath: adding, appending, walking along, saving and loading.
#include <gtest/gtest.h>

#include <cstring>

#include "app/devtools/debug_draw_queue.h"
#include "entity/class_desc.h"
#include "entity/nav_path.h"
#include "entity/save_game.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

// Points go in through AddPoint, so the count and the limit of 48 behave as for a path built in
// play. Lists are written goal first: points[0] is the far end, and the last point given is the
// one Next() returns.
NavPath PathOf(std::initializer_list<NavPoint> points) {
    NavPath p;
    for (const NavPoint& n : points) p.AddPoint(n.Position(), n.node, n.distance, n.flags);
    return p;
}

TEST(NavPathTest, TheFortyNinthPointDropsTheGoal) {
    NavPath path;
    // Index and node start out equal, so the final slots show what moved. The 49th add finds 48
    // points, drops node 0 and shifts the rest down by one: slot 0 then holds node 1 and slot 47
    // holds node 48.
    for (int i = 0; i < 49; ++i) path.AddPoint({static_cast<float>(i), 0, 0}, i, 100.0f - i, 0);
    ASSERT_EQ(path.count, 48u);
    EXPECT_EQ(path.points[0].node, 1);
    EXPECT_EQ(path.points[47].node, 48);
    EXPECT_EQ(path.Next().node, 48);
    EXPECT_EQ(path.GetPointAfterNext().node, 47);
    // With a single point left there is nothing after the next one, so GetPointAfterNext falls
    // back to that point, node 1 in slot 0.
    path.count = 1;
    EXPECT_EQ(path.GetPointAfterNext().node, 1);
}

TEST(NavPathTest, AppendSkipsADuplicateFirstPointAndOffsetsTheRest) {
    // `last` is the receiving path's next point and `first` is the goal end of the appended path,
    // which is where the two routes join.
    struct Case {
        const char* name;
        NavPoint last;
        NavPoint first;
        bool duplicate;
    };
    // Two points that both have a node id are compared by id alone, so nodes 4 and 9 differ even
    // 0.1 apart. If either is free (-1), the horizontal distance decides, with 0.1 still a
    // duplicate; the height of 7 in the third case plays no part.
    const Case cases[] = {
        {"same node", {0, 0, 0, 4, 2, 0}, {5, 0, 0, 4, 0, 0x10}, true},
        {"other node", {0, 0, 0, 4, 2, 0}, {3, 0, 4, 5, 0, 0x10}, false},
        {"free, 0.1 apart", {0, 0, 0, -1, 2, 0}, {0.1f, 7, 0, -1, 0, 0x10}, true},
        {"free, 0.11 apart", {0, 0, 0, -1, 2, 0}, {0.11f, 0, 0, -1, 0, 0x10}, false},
        {"two nodes 0.1 apart", {0, 0, 0, 4, 2, 0}, {0, 0, 0.1f, 9, 0, 0x10}, false},
        {"one free at the same spot", {0, 0, 0, -1, 2, 0}, {0, 0, 0, 9, 0, 0x10}, true},
    };
    for (const Case& c : cases) {
        NavPath path = PathOf({{9, 0, 9, -1, 12, 0x10}, c.last});
        const NavPath other = PathOf({c.first, {1, 0, 1, 8, 3, 0x11}});
        // The appended points land behind the existing ones in the array, which means they are
        // walked first. Their stored distances must grow by what the old path still had to go,
        // here 2.
        path.Append(other);
        ASSERT_EQ(path.count, c.duplicate ? 3u : 4u) << c.name;
        // The tail had distance 3 in its own path. Joined on a duplicate it gets 3 + 2 = 5;
        // otherwise the gap between the joined points is added too.
        const NavPoint& tail = path.points[path.count - 1];
        EXPECT_EQ(tail.node, 8) << c.name;
        EXPECT_EQ(tail.flags, 0x01u) << c.name;  // 0x10 dropped, the rest kept
        if (c.duplicate) {
            EXPECT_FLOAT_EQ(tail.distance, 5.0f) << c.name;
        } else {
            // For "other node" the gap from (0,0,0) to (3,0,4) is 5, so the joining point gets 2 +
            // 5 = 7 and the tail 3 + 2 + 5 = 10.
            const float gap = (c.first.Position() - c.last.Position()).Length();
            EXPECT_FLOAT_EQ(path.points[2].distance, 2.0f + gap) << c.name;
            EXPECT_EQ(path.points[2].flags, 0u) << c.name;
            EXPECT_FLOAT_EQ(tail.distance, 5.0f + gap) << c.name;
        }
    }
    // Empty sides.
    NavPath empty;
    const NavPath two = PathOf({{0, 0, 0, 1, 0, 0x10}, {1, 0, 0, 2, 1, 0}});
    empty.Append(two);
    EXPECT_EQ(empty.count, 2u);
    // Appending to an empty path keeps flag 0x10, because the other path's goal is now this path's
    // goal as well.
    EXPECT_EQ(empty.points[0].flags, 0x10u);
    NavPath copy = two;
    copy.Append(NavPath{});
    EXPECT_EQ(copy.count, 2u);
}

TEST(NavPathTest, LastNodesAndDistanceToGoal) {
    NavPath path = PathOf({{0, 0, 0, 3, 10, 0}, {4, 0, 0, -1, 6, 0}});
    int32_t next = 0, passed = 0;
    // The false result does not mean the outputs are untouched: both are written. The next point
    // is free, so the node reported is 3, from the point behind it.
    EXPECT_FALSE(path.GetLastNodes(next, passed));
    EXPECT_EQ(next, 3);
    EXPECT_EQ(passed, -1);
    path.lastPassedNode = 7;
    EXPECT_TRUE(path.GetLastNodes(next, passed));
    // The straight way to the next point is added to that point's stored distance. The height
    // difference of 5 is left out; with it the first part would be about 5.83 instead of 3.
    EXPECT_FLOAT_EQ(path.DistanceToGoal({4, 5, 3}), 9.0f);  // horizontal 3 + 6
    // A route walked to its end (a gunner asks after its move is done).
    path.Clear();
    EXPECT_EQ(path.DistanceToGoal({4, 5, 3}), 0.0f);
}

TEST(NavPathTest, PositionAtDistance) {
    // From (0,0,0) to (5,0,0), then to the goal (5,0,10).
    const NavPath path = PathOf({{5, 0, 10, -1, 0, 0x10}, {5, 0, 0, 1, 10, 0}});
    struct Case {
        float distance;
        Vec3 expected;
    };
    // Distance 7 uses up the 5 of the first leg and goes 2 into the second, giving (5,0,2). The
    // whole route is 15 long, and a larger distance stays at the goal.
    for (const Case& c : {Case{0, {0, 0, 0}}, Case{3, {3, 0, 0}}, Case{5, {5, 0, 0}}, Case{7, {5, 0, 2}},
                          Case{15, {5, 0, 10}}, Case{100, {5, 0, 10}}}) {
        const Vec3 at = path.PositionAtDistance({0, 0, 0}, c.distance);
        EXPECT_NEAR(at.x, c.expected.x, 1e-5f) << c.distance;
        EXPECT_NEAR(at.y, c.expected.y, 1e-5f) << c.distance;
        EXPECT_NEAR(at.z, c.expected.z, 1e-5f) << c.distance;
    }
    // Without points there is nothing to walk along, so the start position comes back.
    const Vec3 none = NavPath{}.PositionAtDistance({1, 2, 3}, 5);
    EXPECT_EQ(none.x, 1.0f);
}

TEST(NavPathTest, SaveLayoutAndLoadBack) {
    NavPath path = PathOf({{1, 2, 3, 4, 5, 0x10}, {6, 7, 8, -1, 9, 0x02}});
    path.lastPassedNode = 11;
    SaveGame save;
    path.Save(save);
    const std::vector<uint8_t>& b = save.Bytes();
    // Eight bytes of head, the last passed node and the count, then 24 per point: position, node,
    // distance and flags at four bytes a value. The second point therefore starts at 32.
    ASSERT_EQ(b.size(), 8u + 2 * 24u);
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    EXPECT_EQ(i32(0), 11);
    EXPECT_EQ(i32(4), 2);
    EXPECT_EQ(f32(8), 1.0f);
    EXPECT_EQ(f32(16), 3.0f);
    EXPECT_EQ(i32(20), 4);
    EXPECT_EQ(f32(24), 5.0f);
    EXPECT_EQ(i32(28), 0x10);
    EXPECT_EQ(i32(32 + 12), -1);
    EXPECT_EQ(i32(32 + 20), 0x02);

    // Through the property handler, as a reflected member is.
    SaveGame image;
    NavPathSerializer().Save(&path, image);
    image.SetReadPos(0);
    NavPath back;
    // A point already in the path must be replaced by the load, not kept in front; otherwise the
    // count would be 3.
    back.AddPoint({9, 9, 9}, 9, 9, 9);
    NavPathSerializer().Load(&back, image);
    EXPECT_FALSE(image.Refused());
    ASSERT_EQ(back.count, 2u);
    EXPECT_EQ(back.lastPassedNode, 11);
    EXPECT_EQ(back.points[1].z, 8.0f);
    EXPECT_EQ(back.points[1].flags, 0x02u);
}

TEST(NavPathTest, LoadRefusesACountAboveFortyEightAndStopsAtTheImageEnd) {
    {
        SaveGame save;
        save.WriteInt(3);
        save.WriteUInt(49);
        // The data for all 49 points is there, so the refusal comes from the count and not from
        // running out of bytes.
        for (int i = 0; i < 49 * 6; ++i) save.WriteUInt(0);
        save.SetReadPos(0);
        vk2::test::LogCapture log;
        NavPath path;
        path.Load(save);
        EXPECT_TRUE(save.Refused());
        EXPECT_EQ(path.count, 0u);
        // The 3 stored ahead of the bad count must not stay behind: a refused load leaves the path
        // as a new one.
        EXPECT_EQ(path.lastPassedNode, -1);
        EXPECT_FALSE(log.Errors().empty());
    }
    {
        // A short image: the points it holds are read, the rest stays clear.
        NavPath full = PathOf({{1, 2, 3, 4, 5, 0x10}, {6, 7, 8, 9, 10, 0}});
        SaveGame save;
        full.Save(save);
        // Of 56 bytes 46 remain. The second point's position ends at 44, which leaves two bytes
        // where its node id needs four.
        save.Bytes().resize(save.Bytes().size() - 10);
        save.SetReadPos(0);
        NavPath path;
        path.Load(save);
        EXPECT_FALSE(save.Refused());
        EXPECT_EQ(path.points[0].node, 4);
        EXPECT_EQ(path.points[1].x, 6.0f);
        EXPECT_EQ(path.points[1].flags, 0u);
        EXPECT_EQ(path.points[1].node, -1);
        EXPECT_EQ(save.Remaining(), 2u);  // the cut node id stays unread
    }
}

TEST(NavPathTest, DebugDrawRaisesAJumpArcOverTheMidpoint) {
    DebugDraw queue;
    DebugDraw* before = DebugDraw::Get();
    DebugDraw::Set(&queue);
    const NavPath path = PathOf({{0, 0, 0, -1, 0, 0x20}, {40, 0, 0, -1, 40, 0}});
    path.DebugDraw(0xFF123456u);
    // The earlier queue is put back before the checks, so no later drawing can reach the local one
    // after it is gone.
    DebugDraw::Set(before);
    // d is 40 * 0.0225 = 0.9 and the apex height 3 + 5 * 0.81 = 7.05. The check below compares
    // floats with ==, so the same float arithmetic has to be used here.
    const float d = 40.0f * 0.0225f;
    const float apexY = 3.0f + 5.0f * d * d;
    int lines = 0;
    for (int i = 0; i < queue.Count(); ++i) {
        const DebugPrimitive& p = queue.At(i);
        if (p.colour != 0xFF123456u) continue;
        ++lines;
        const float* s = p.shape;
        // A line's shape holds its two ends as x, y, z at 0 to 2 and 3 to 5. Either end may be the
        // apex, so the drawing direction does not matter.
        const bool touchesApex = (s[0] == 20.0f && s[1] == apexY) || (s[3] == 20.0f && s[4] == apexY);
        EXPECT_TRUE(touchesApex) << s[0] << " " << s[1] << " " << s[3] << " " << s[4];
    }
    // One line up to the apex and one down from it; a straight line between the points would fail
    // the apex check.
    EXPECT_EQ(lines, 2);
}

}  // namespace
}  // namespace vk2::ai::test
