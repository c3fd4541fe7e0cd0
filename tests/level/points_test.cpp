// Tag points and their list, the teleport point, spawn spots and the camera
// entity.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/camera_entity.h"
#include "level/logic_fixture.h"
#include "level/points.h"
#include "level/tag_point.h"
#include "physics/physics_world.h"

namespace vk2::ai::test {
namespace {

// Checks entities that mark places in a level: tag points and the sorted list that finds them by
// name, teleport points, spawn spots and cameras. Tag points enter the list as they spawn; it
// grows in creation order until Sort is called, and from then on new points are placed by name.
// The finders search that list by name prefix and distance, so the tests sort it before using
// them. Other tests drive the same entities through events, properties, Lua calls, level nodes and
// a saved game.
class PointsTest : public LogicPathsFixture {
protected:
    // The name is given at spawn, not afterwards, because the point is listed while it spawns and
    // a sorted list places it by that name.
    TagPoint* Tag(const char* name, const Vec3& at = {}) {
        auto* p = SpawnAs<TagPoint>("TagPoint", name);
        if (p) p->SetPosition(at);
        return p;
    }
    // The list holds handles, not pointers, so each is resolved through the container. A handle
    // whose entity is gone shows as "?" and fails the comparison.
    std::vector<std::string> ListNames() {
        std::vector<std::string> out;
        TagPointList& list = m_container->TagPoints();
        for (int i = 0; i < list.Count(); ++i) {
            BaseEntity* e = m_container->GetEntity(list.At(i));
            out.push_back(e ? e->GetName() : "?");
        }
        return out;
    }
};

TEST_F(PointsTest, ListAppendsUntilSortedThenKeepsByteOrderStably) {
    TagPoint* b = Tag("b");
    EXPECT_EQ(b->GetColor(), 0xFF0000FFu);
    Tag("Zed");
    TagPoint* a1 = Tag("a");
    Tag("B");
    EXPECT_FALSE(m_container->TagPoints().IsSorted());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"b", "Zed", "a", "B"}));
    m_container->TagPoints().Sort();
    // Names compare by byte value, so capitals come before small letters: 'B' is 0x42, 'Z' 0x5A,
    // 'a' 0x61 and 'b' 0x62.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"B", "Zed", "a", "b"}));
    // Sorted: a new point is sorted in at once; an equal name keeps its
    // creation order behind the first.
    m_container->RenameEntity(b->GetHandle(), "a");
    (void)a1;
    TagPoint* a2 = Tag("a");
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"B", "Zed", "a", "a", "a"}));
    // Index 4 is the last place: the newest of the three equal names goes behind the two older
    // ones.
    EXPECT_EQ(m_container->TagPoints().At(4), a2->GetHandle());
    EXPECT_EQ(TagPoint::FindByName("Zed")->GetName(), std::string("Zed"));
    // The lookup wants the whole name in its exact case, so "z" does not find "Zed".
    EXPECT_EQ(TagPoint::FindByName("z"), nullptr);
    // A listed handle is not added twice (a loaded game precaches again).
    a2->Precache();
    EXPECT_EQ(m_container->TagPoints().Count(), 5);
    // Removed: out of the list at once.
    a2->Remove();
    EXPECT_EQ(m_container->TagPoints().Count(), 4);
    // Emptying the container leaves it unsorted.
    m_container->Clear();
    EXPECT_FALSE(m_container->TagPoints().IsSorted());
    EXPECT_EQ(m_container->TagPoints().Count(), 0);
    EXPECT_EQ(LiveTagPoints(), 0u);
}

TEST_F(PointsTest, TheTagPointPoolLivesWithTheContainer) {
    Tag("a");
    Tag("b");
    EXPECT_EQ(LiveTagPoints(), 2u);
    // This ends every entity, the fixture's recorder included, so both members are pointed at new
    // objects before they are used again.
    DestroyEntityContainer();
    EXPECT_EQ(LiveTagPoints(), 0u);
    m_container = CreateEntityContainer();
    m_recorder = static_cast<EventRecorder*>(m_container->SpawnEntityByDefName("EventRecorder", "rec"));
    // The sorted state belongs to the container, so a new one starts by appending again.
    EXPECT_FALSE(m_container->TagPoints().IsSorted());
    ASSERT_NE(Tag("c"), nullptr);
    EXPECT_EQ(LiveTagPoints(), 1u);
    EXPECT_EQ(m_container->TagPoints().Count(), 1);
}

TEST_F(PointsTest, TheLevelSortsItsTagPointsAndTheirDefaults) {
    // The nodes stand in reverse order, so the sorted result can only come from the level load
    // itself.
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="p2" Def="TagPoint" Pos="0 0 0" type="4"/>
        <Entity Name="p1" Def="TagPoint" Pos="1 0 0"/>)"));
    EXPECT_TRUE(m_container->TagPoints().IsSorted());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"p1", "p2"}));
    TagPoint* p1 = TagPoint::FindByName("p1");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->m_type, 0);
    // The type comes from the node's attribute and is 0 where the node has none.
    EXPECT_EQ(TagPoint::FindByName("p2")->m_type, 4);
    EXPECT_EQ(p1->m_locker, kNoEntity);
    EXPECT_TRUE(p1->HasFlag(EntityFlags::kNothingToRender));
    // The locker comes first, the point second. The point keeps the locker's handle, and a null
    // locker clears it.
    TagPoint::SetLocker(m_recorder, p1);
    EXPECT_EQ(p1->m_locker, m_recorder->GetHandle());
    TagPoint::SetLocker(nullptr, p1);
    EXPECT_EQ(p1->m_locker, kNoEntity);
}

TEST_F(PointsTest, The513thTagPointIsNotListedButWorks) {
    for (int i = 0; i < TagPointList::kMaxTagPoints; ++i) ASSERT_NE(Tag(("t" + std::to_string(i)).c_str()), nullptr);
    // The capture starts after the list is full, so the one error counted belongs to the extra
    // point.
    LogCapture log;
    TagPoint* extra = Tag("extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Too many tag points"), 1);
    // The extra point is a live entity but has no place in the list, so the finders that search
    // the list cannot return it.
    EXPECT_EQ(m_container->TagPoints().Count(), TagPointList::kMaxTagPoints);
    EXPECT_FALSE(m_container->TagPoints().Contains(extra->GetHandle()));
    // Over one page of 32 KB: the pool carved more.
    EXPECT_EQ(LiveTagPoints(), static_cast<size_t>(TagPointList::kMaxTagPoints + 1));
}

TEST_F(PointsTest, FindersWorkOnPrefixRangesAndDistances) {
    Tag("ExplorePoint1", {1.5f, 0, 0});  // nearer than 2: skipped
    // Ten points stand 3.0 to 3.9 away, all within the radius of 10, but the search returns at
    // most 8 of them.
    for (int i = 0; i < 10; ++i) Tag(("ExplorePoint_" + std::to_string(i)).c_str(), {3.0f + i * 0.1f, 0, 0});
    Tag("ExplorePointFar", {50, 0, 0});
    Tag("Monster_a", {0, 0, 1});
    Tag("Monster_b", {0, 0, 5});
    Tag("monster_c", {0, 0, 1});
    m_container->TagPoints().Sort();

    TagPoint* out[16] = {};
    EXPECT_EQ(TagPoint::FindExplorePoints({0, 0, 0}, 10.0f, out), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NE(std::string(out[i]->GetName()), "ExplorePoint1");
    // Results follow the list order, not the distance. '1' and 'F' sort before '_', so
    // ExplorePoint1 and ExplorePointFar are met first, but one is too near and the other, at 50,
    // too far.
    EXPECT_EQ(std::string(out[0]->GetName()), "ExplorePoint_0");

    // Monster_a is 1 away and Monster_b is 5 away, so a radius of 2 takes only the first.
    // monster_c is just as near but does not match, since the prefix is compared with its case.
    EXPECT_EQ(TagPoint::FindNear({0, 0, 0}, 2.0f, 16, out, "Monster"), 1);
    EXPECT_EQ(std::string(out[0]->GetName()), "Monster_a");
    EXPECT_EQ(TagPoint::FindNear({0, 0, 0}, 10.0f, 16, out, "Monster"), 2);
    // Two points match, but the third argument caps how many are written to out.
    EXPECT_EQ(TagPoint::FindNear({0, 0, 0}, 10.0f, 1, out, "Monster"), 1);
    EXPECT_EQ(TagPoint::FindNear({0, 0, 0}, 0.0f, 16, out, nullptr), 0);
    EXPECT_EQ(TagPoint::FindNear({0, 0, 0}, 100.0f, 16, out, "Nothing"), 0);
    // A null prefix matches every name: 12 explore points and 3 monsters make 15.
    EXPECT_EQ(TagPoint::FindNear({0, 0, 0}, 100.0f, 16, out, nullptr), 15);
    EXPECT_EQ(TagPoint::FindNear({0, 0, 0}, 2.0f, 16, out, "monster"), 1);

    // The pick is random, so the prefix is tested over many draws; a single one could match by
    // luck.
    for (int i = 0; i < 20; ++i) {
        TagPoint* r = TagPoint::GetRandom("Monster");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(r->GetName()).rfind("Monster", 0), 0u);
    }
    EXPECT_EQ(TagPoint::GetRandom("Nope"), nullptr);
    // As in FindNear, a null prefix means the whole list.
    EXPECT_NE(TagPoint::GetRandom(nullptr), nullptr);
}

TEST_F(PointsTest, TeleportMovesTheActivatorToThePointFacingAlongIt) {
    auto* t = SpawnAs<PointTeleport>("PointTeleport", "tp");
    Matrix44 m;
    m.SetFromDirection({1, 0, 0});
    m.SetTranslation({5, 1, -2});
    t->SetTransform(m);
    Crate* crate = Spawn("Crate", "crate");
    // No target: nothing moves.
    t->AcceptEvent("Teleport", crate, m_recorder, Variant());
    EXPECT_TRUE(NearVec(crate->GetPos(), {0, 0, 0}));
    // This special name stands for whatever entity set off the event, here the crate. It takes
    // both the point's position and its direction.
    t->m_target = "!activator";
    t->AcceptEvent("Teleport", crate, m_recorder, Variant());
    EXPECT_TRUE(NearVec(crate->GetPos(), {5, 1, -2}));
    EXPECT_TRUE(NearVec(crate->GetDirection(), {1, 0, 0}));
    // A name that fits no entity is ignored, so the crate stays where it was just put back.
    t->m_target = "nobody";
    crate->SetPosition({0, 0, 0});
    t->AcceptEvent("Teleport", crate, m_recorder, Variant());
    EXPECT_TRUE(NearVec(crate->GetPos(), {0, 0, 0}));
    t->m_target = "crate";
    // A target given by plain name is looked up in the container, so the event works without an
    // activator or a caller.
    t->AcceptEvent("Teleport", nullptr, nullptr, Variant());
    EXPECT_TRUE(NearVec(crate->GetPos(), {5, 1, -2}));
}

TEST_F(PointsTest, SpawnSpotsDirectionsAndTheirLimit) {
    auto* s = SpawnAs<SpawnSpot>("SpawnSpot", "spot");
    ASSERT_NE(s, nullptr);
    Vec3 lo, hi;
    s->GetLocalBounds(lo, hi);
    EXPECT_TRUE(NearVec(lo, {-2, -2, -2}));
    EXPECT_TRUE(NearVec(hi, {2, 2, 2}));
    Matrix44 m;
    m.SetFromDirection({1, 0, 0});
    s->SetTransform(m);
    // With the default direction type the spot sends things along its own facing.
    EXPECT_TRUE(NearVec(s->GetSpawnDir(), {1, 0, 0}));
    // Type 2 gives a fixed direction and ignores the spot's transform, which still faces along +X.
    s->m_dirType = 2;
    EXPECT_TRUE(NearVec(s->GetSpawnDir(), {0, 0, -1}));
    s->m_dirType = 1;
    // Type 1 has no fixed heading to compare with, so only the rules are checked: level, and of
    // length 1.
    for (int i = 0; i < 10; ++i) {
        const Vec3 d = s->GetSpawnDir();
        EXPECT_NEAR(d.y, 0.0f, 1e-5f);
        EXPECT_NEAR(d.x * d.x + d.z * d.z, 1.0f, 1e-4f);
    }
    // Keeps the spot in a Lua global, so that the Show calls below can run its script methods and
    // compare the printed results.
    ASSERT_TRUE(Run("S = SystemGetGlobalObject('EntityContainer'):FindEntityByName('spot')"));
    s->m_dirType = 2;
    EXPECT_EQ(Show("S:GetSpawnDir()"), "(0,0,-1)");
    EXPECT_EQ(Show("S:IsVisible()"), "false");

    EXPECT_EQ(SpawnSpot::Count(), 1);
    // Counting starts at 1 because the spot above already holds one of the 32 places.
    for (int i = 1; i < SpawnSpot::kMaxSpawnSpots; ++i) SpawnAs<SpawnSpot>("SpawnSpot", nullptr);
    EXPECT_EQ(SpawnSpot::Count(), 32);
    LogCapture log;
    auto* extra = SpawnAs<SpawnSpot>("SpawnSpot", "extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Too many SpawnSpots on level (maximum allowed '32')"));
    EXPECT_EQ(SpawnSpot::Count(), 32);
    // A spot over the limit is missing from the list only; its own methods still work.
    extra->m_dirType = 2;
    EXPECT_TRUE(NearVec(extra->GetSpawnDir(), {0, 0, -1}));
    // Destroyed spots leave the list.
    m_container->Clear();
    EXPECT_EQ(SpawnSpot::Count(), 0);
}

TEST_F(PointsTest, ASpawnSpotIsBusyOnlyWithABodyOfTheTestedGroupsInReach) {
    PhysicsWorld::Init();
    ASSERT_TRUE(PhysicsWorld::CreateWorld());
    // Every group collides with every other here, so the difference between the two boxes below
    // comes from the spot's own mask and not from the world's table.
    for (int g = 0; g < PhysicsWorld::kGroupCount; ++g) PhysicsWorld::SetCollisionGroupMask(g, 0xFFFFFFFFu);
    auto* s = SpawnAs<SpawnSpot>("SpawnSpot", "spot");
    s->SetPosition({0, 0, 0});
    Matrix44 at;
    at.SetTranslation({2.5f, 0, 0});
    // Group 0 lies outside the mask 0x6000 (groups 13 and 14).
    ASSERT_NE(PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {1, 1, 1}, at, 0), nullptr);
    EXPECT_FALSE(s->IsBusy());
    at.SetTranslation({2.5f, 0, 0});
    // The same box in the same place, now in group 13: only the group has changed, so only the
    // group can make the spot busy.
    ASSERT_NE(PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {1, 1, 1}, at, 13), nullptr);
    EXPECT_TRUE(s->IsBusy());
    s->SetPosition({0, 0, 10});
    EXPECT_FALSE(s->IsBusy());
    // Torn down in the reverse order of the set-up: first the entities, then the world, then the
    // physics library.
    m_container->Clear();
    PhysicsWorld::DestroyWorld();
    PhysicsWorld::Shutdown();
}

TEST_F(PointsTest, CameraFovInDegreesThroughPropertiesAndAimNames) {
    ASSERT_TRUE(ReadLevel(R"(<Entity Name="cam" Def="CameraEntity" Pos="0 0 0" fov="1.5707964" aimObj="target:head"/>
        <Entity Name="bare" Def="CameraEntity" Pos="0 0 0"/>)"));
    auto* cam = static_cast<CameraEntity*>(m_container->GetEntityByName("cam"));
    auto* bare = static_cast<CameraEntity*>(m_container->GetEntityByName("bare"));
    // The level file holds radians.
    EXPECT_FLOAT_EQ(cam->m_fov, 1.5707964f);
    // A node without these attributes sets them to 1 and does not keep the spawn defaults, which
    // the "fresh" camera shows below.
    EXPECT_EQ(bare->m_fov, 1.0f);
    EXPECT_EQ(bare->m_dofFarPlane, 1.0f);
    EXPECT_EQ(bare->m_dofMaxBlur, 1.0f);
    EXPECT_FALSE(bare->m_dof);
    auto* fresh = SpawnAs<CameraEntity>("CameraEntity", "fresh");
    // 0.7853982 radians are 45 degrees.
    EXPECT_FLOAT_EQ(fresh->m_fov, 0.7853982f);
    EXPECT_EQ(fresh->m_dofFarPlane, 300.0f);
    EXPECT_EQ(fresh->m_dofNearPlane, 80.0f);
    EXPECT_EQ(fresh->m_dofFocusPlane, 120.0f);

    ASSERT_TRUE(fresh->SetProperty("fov", "90"));
    // Properties speak degrees while the field holds radians: 90 is stored as 1.5707964 and read
    // back as 90.
    EXPECT_NEAR(fresh->m_fov, 1.5707964f, 1e-6f);
    Variant v;
    ASSERT_TRUE(fresh->GetProperty("fov", v));
    EXPECT_NEAR(v.AsFloat(), 90.0f, 1e-4f);
    ASSERT_TRUE(cam->GetProperty("aimObj", v));
    EXPECT_STREQ(v.ToString(), "target:head");

    ASSERT_TRUE(Run("C = SystemGetGlobalObject('EntityContainer'):FindEntityByName('fresh')"));
    // The script calls, unlike the properties, take and return radians, so 0.5 comes back as 0.5.
    // The 80 letters are cut to the 59 that the name can hold.
    ASSERT_TRUE(Run("C:SetFov(0.5) C:SetAimObjectName(string.rep('x', 80))"));
    EXPECT_EQ(Show("C:GetFov()"), "0.5");
    EXPECT_EQ(Show("#C:GetAimObjectName()"), "59");
    // Called without an argument, the setter clears the name.
    ASSERT_TRUE(Run("C:SetAimObjectName()"));
    EXPECT_EQ(Show("C:GetAimObjectName()"), "");
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

using PointsSaveTest = LogicPathsSaveFixture;

// The level lists beta before Alpha, so the order after the load shows that the list was sorted:
// 'A' is 0x41 and 'b' 0x62. The entities are looked up by name again, since pointers from before
// the load must not be used.
TEST_F(PointsSaveTest, ALoadedGameListsItsTagPointsOnceAndSortedWithTheirLockers) {
    Start(R"(<Entity Name="beta" Def="TagPoint" Pos="1 0 0"/><Entity Name="Alpha" Def="TagPoint" Pos="2 0 0" type="2"/>
        <Entity Name="cam" Def="CameraEntity" Pos="0 0 0" fov="1.5707964" aimObj="beta"/>)");
    TagPoint* beta = TagPoint::FindByName("beta");
    ASSERT_NE(beta, nullptr);
    TagPoint::SetLocker(Named("cam"), beta);
    // Only the handle is kept over the load. The locker is stored as a handle too, so the check
    // below holds only if the camera comes back under the same one.
    const EntityHandle cam = Named("cam")->GetHandle();
    ASSERT_TRUE(SaveAndLoad());
    TagPointList& list = GetEntityContainer()->TagPoints();
    EXPECT_TRUE(list.IsSorted());
    // Two, not four: points that are precached again during the load must not be listed twice.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(GetEntityContainer()->GetEntity(list.At(0))->GetName(), "Alpha");
    EXPECT_EQ(TagPoint::FindByName("Alpha")->m_type, 2);
    EXPECT_EQ(TagPoint::FindByName("beta")->m_locker, cam);
    auto* camera = CameraEntity::Cast(Named("cam"));
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->m_fov, 1.5707964f);
    EXPECT_STREQ(camera->m_aimObjName.CStr(), "beta");
}

}  // namespace
}  // namespace vk2::ai::test
