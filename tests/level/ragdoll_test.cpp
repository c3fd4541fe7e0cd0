// Ragdolls and chopping: the level node's bone poses, building the bodies
// from the collision model, bones following the bodies, the settling group,
// and cutting a body into parts.
#include <cmath>

#include <gtest/gtest.h>

#include "../physics/collision_image.h"
#include "level/blast_fixture.h"
#include "level/ragdoll.h"
#include "physics/model_physics.h"

namespace vk2::ai::test {
namespace {

using vk2::test::CollisionImage;

// Each test gets its own collision data. The "doll" model points at it but the fixture owns it, so
// its lifetime spans every ragdoll made in the test.
class RagdollTest : public LevelWorldTest {
protected:
    void SetUp() override {
        LevelWorldTest::SetUp();
        // A chain of three bones up the y axis, one box body on each.
        const std::vector<BoneShape> chain = {{}, {0, {0, 1, 0}, {}}, {1, {0, 1, 0}, {}}};
        // Both models share one skeleton. "body" is left without collision data, so a ragdoll on
        // it has the right bones but nothing to build bodies from, which the Init failure test
        // needs.
        MakeModel(chain, "body");
        AnimModel& doll = MakeModel(chain, "doll");
        CollisionImage image;
        // Every pass adds one body and one box, so index i stands for the same link of the chain
        // in both lists.
        for (int i = 0; i < 3; ++i) {
            CollisionImage::Body b;
            b.name = "b" + std::to_string(i);
            b.first = i;
            image.bodies.push_back(b);
            image.shapes.push_back(CollisionImage::Box(0.3f, 0.45f, 0.3f));
        }
        const std::vector<uint8_t> bytes = image.Build();
        m_physics = LoadModelPhysics(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(m_physics, nullptr);
        // The model holds a plain pointer here, so m_physics must stay alive until the models and
        // entities are finished with it.
        doll.model.physics = m_physics;
        // Bone counts are chosen against the three bones of "body": "short" has two, for the
        // skeleton mismatch, and "part" has four, so its bone 3 has no match in a cut body.
        MakeModel({{}, {0, {0, 1, 0}, {}}}, "short");
        MakeModel({{}, {0, {0, 1, 0}, {}}, {1, {0, 1, 0}, {}}, {2, {0, 1, 0}, {}}}, "part");
        std::string twelve;
        // Twelve entries are two more than a chop may spawn, so the limit of ten is what ends the
        // list.
        for (int i = 0; i < 12; ++i) twelve += "{ def = 'part' },";
        // The "ragdoll" key names the def that SpawnRagdoll uses. "dying" leads to a ragdoll with
        // bodies, "dying_bare" to one without, and "dying_plain" has no such key.
        ASSERT_TRUE(Defs(R"(
            ragdoll = { class = 'RagdollEntity', model = 'doll', mass = 30 },
            bare_ragdoll = { class = 'RagdollEntity', model = 'body' },
            short_ragdoll = { class = 'RagdollEntity', model = 'short' },
            dying = { class = 'BaseEntity', model = 'body', ragdoll = 'ragdoll' },
            dying_bare = { class = 'BaseEntity', model = 'body', ragdoll = 'bare_ragdoll' },
            dying_plain = { class = 'BaseEntity', model = 'body' },
            part = { class = 'BaseEntity', model = 'part', physics = { solid_type = 2 } },
            chopped = { class = 'BaseEntity', model = 'body', chop_gibs = {)" + twelve + R"(} },
            badly_chopped = { class = 'BaseEntity', model = 'body',
                              chop_gibs = { {}, { def = 'no_part' }, 'junk', { def = 'part' } } },
        )"));
    }
    // The base goes first because the "doll" model still points at the collision data. The null
    // check covers a SetUp that stopped before the data was loaded.
    void TearDown() override {
        LevelWorldTest::TearDown();
        if (m_physics) ReleaseModelPhysics(m_physics);
    }
    // A failed spawn is recorded as a test failure and null is returned, so the helper itself does
    // not end the test.
    template <typename T = BaseEntity>
    T* Make(const char* def, const Vec3& at = {}) {
        auto* e = SpawnAs<T>(def);
        EXPECT_NE(e, nullptr) << def;
        if (e) {
            e->SetPosition(at);
            // Bone transforms are in world space, so they are recomputed after the move. With
            // "dying" at y = 5 this puts bone 2 at y = 7.
            e->UpdateBoneTransforms();
        }
        return e;
    }
    // The node belongs to m_doc and stays valid for the whole test. Repeated calls append further
    // "Entity" siblings.
    xml::Node Node() {
        xml::Node node = m_doc.Pugi().append_child("Entity");
        node.append_attribute("Pos") = "0 0 0";
        return node;
    }
    // A null argument leaves the attribute out, while an empty string writes it with no value. The
    // load cases use both.
    static void AddBone(xml::Node node, const char* idx, const char* pos, const char* rot) {
        xml::Node b = node.append_child("Bone");
        if (idx) b.append_attribute("idx") = idx;
        if (pos) b.append_attribute("pos") = pos;
        if (rot) b.append_attribute("rot") = rot;
    }
    rend::ModelPhysics* m_physics = nullptr;
    xml::Document m_doc;
};

// Two kinds of bad input are kept apart: a well-formed index outside the skeleton costs one
// message and the load goes on, while a missing or malformed value fails the whole load without
// that message.
TEST_F(RagdollTest, LevelBonesAreCheckedOneByOne) {
    struct Case {
        const char* idx;
        const char* pos;
        const char* rot;
        bool loads;
        int messages;
    };
    // The model has bones 0 to 2, so 3 is the first index past the end. The failing rows cover an
    // absent rotation, a zero quaternion, a NaN, a position of two numbers and an empty index.
    const Case cases[] = {
        {"1", "0 2 0", "0 0 0 1", true, 0},
        {"3", "0 2 0", "0 0 0 1", true, 1},   // the bone count: skipped
        {"-1", "0 2 0", "0 0 0 1", true, 1},  // skipped
        {"1", "0 2 0", nullptr, false, 0},
        {"1", "0 2 0", "0 0 0 0", false, 0},
        {"1", "0 2 0", "0 0 nan 1", false, 0},
        {"1", "0 2", "0 0 0 1", false, 0},
        {"", "0 2 0", "0 0 0 1", false, 0},
    };
    for (const Case& c : cases) {
        auto* r = Make<RagdollEntity>("bare_ragdoll");
        xml::Node node = Node();
        AddBone(node, c.idx, c.pos, c.rot);
        // The capture starts after the spawn, so only messages from Load are counted.
        LogCapture log;
        EXPECT_EQ(r->Load(node), c.loads) << c.idx << " " << (c.rot ? c.rot : "-");
        EXPECT_EQ(log.Count(LogLevel::ERROR, "Can't setup ragdoll default bones in model '' - uncompatible model "
                                             "bones number"),
                  c.messages)
            << c.idx;
        r->Remove();
    }
}

// Rounding to three decimals moves a coordinate by at most 0.0005, as 1.23456 becomes 1.235.
// Matrix entries are built from products of rounded quaternion parts and can drift further, hence
// the tolerance of 0.002.
TEST_F(RagdollTest, PosesSurviveASaveToThreeDecimals) {
    auto* r = SpawnAs<RagdollEntity>("bare_ragdoll", "doll1");
    Matrix44 m = Matrix44::FromQuat(Quat::FromAxisAngle(Vec3{0, 0, 1}, 0.7f));
    m.SetTranslation(Vec3{1.23456f, 2.5f, -3.75f});
    // Only bone 2 is moved, so the comparison covers both a changed pose and two that keep the
    // model's own.
    r->SetBoneTransform(2, m);
    r->UpdateBoneTransforms();
    xml::Node node = Node();
    ASSERT_TRUE(r->Save(node));
    auto* copy = Make<RagdollEntity>("bare_ragdoll");
    ASSERT_TRUE(copy->Load(node));
    for (int b = 0; b < 3; ++b) {
        const Matrix44 a = r->GetBoneTransform(b), c = copy->GetBoneTransform(b);
        // Three columns of all four rows hold the rotation and the translation. The last column is
        // the same for every rigid transform and is not compared.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], c.m[i][j], 2e-3f) << b << " " << i << j;
    }
}

TEST_F(RagdollTest, InitRefusesAnotherSkeletonAndFailsWithoutBodies) {
    LogCapture log;
    auto* r = Make<RagdollEntity>("short_ragdoll");
    // Two bones against three: Init returns false and leaves a message.
    EXPECT_FALSE(r->Init(Make("dying_plain")));
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Can't init ragdoll ' - uncompatible base entity  model!"), 1);
    // Without a "ragdoll" key the call returns null before Init is reached. Only the next call,
    // whose ragdoll has no bodies, logs the Init failure, so the count after both is 1.
    EXPECT_EQ(SpawnRagdoll(Make("dying_plain"), false, false), nullptr);
    EXPECT_EQ(SpawnRagdoll(Make("dying_bare"), false, false), nullptr);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "SpawnRagdoll: Init failed!"), 1);
}

TEST_F(RagdollTest, BonesFollowTheBodiesAndTheBoundsAreTheirUnion) {
    // Live ragdolls are compared with a count taken beforehand, so the check does not depend on
    // the pool being empty.
    const int before = RagdollEntity::LiveCount();
    BaseEntity* dying = Make("dying", {0, 5, 0});
    RagdollEntity* r = SpawnRagdoll(dying, true, true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(RagdollEntity::LiveCount(), before + 1);
    ASSERT_EQ(r->BodyCount(), 3);
    // The def's mass of 30 is shared by three bodies, 10 each.
    EXPECT_NEAR(r->BodyAt(0).object->GetMass(), 10.0f, 1e-4f);
    EXPECT_EQ(r->GetBoneForBody(r->BodyAt(2).object), 2);
    // An object that is not one of the ragdoll's bodies gives -1, which cannot be mistaken for
    // bone 0.
    EXPECT_EQ(r->GetBoneForBody(dying->GetPhysicsObject()), -1);
    EXPECT_EQ(r->GetBodyByBone(1), r->BodyAt(1).object);
    // Posed like the dying body: bone 2 two units above it.
    EXPECT_NEAR(r->GetBoneTransform(2).GetTranslation().y, 7.0f, 1e-4f);
    // The pose check above must come before this, since stepping lets the bodies fall away from
    // the starting pose.
    StepPhysics(32);
    for (int i = 0; i < 3; ++i) {
        Matrix44 t;
        r->BodyAt(i).object->GetTransform(t);
        // Bones are looked up through the body's own bone index, so the check holds without
        // assuming that body i drives bone i.
        EXPECT_NEAR((r->GetBoneTransform(r->BodyAt(i).bone).GetTranslation() - t.GetTranslation()).Length(), 0.0f,
                    1e-3f);
    }
    Vec3 lo, hi;
    r->GetWorldBounds(lo, hi);
    for (int i = 0; i < 3; ++i) {
        // Each body's box must lie inside the entity's bounds on all three axes, with 0.001 of
        // slack for rounding.
        const PhysicsAabb box = r->BodyAt(i).object->GetWorldAabb();
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(lo[a], box.min[a] + 1e-3f);
            EXPECT_GE(hi[a], box.max[a] - 1e-3f);
        }
    }
    EXPECT_LT(r->GetBoneTransform(0).GetTranslation().y, 5.0f);  // falling
}

TEST_F(RagdollTest, BodiesSettleIntoGroupFiveAfterTheCountdownOrASleepingFirstBody) {
    RagdollEntity* r = SpawnRagdoll(Make("dying", {0, 5, 0}), false, false);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->Countdown(), 3.0f);
    // Five thinks of 0.5 s use up 2.5 of the 3 seconds, so nothing may change yet. The sixth
    // brings the total to 3.0 and settles all the bodies at once.
    GameClock::delta = 0.5f;
    for (int i = 0; i < 5; ++i) r->Think();
    // GetGroup gives a bit, not an index: group 5 reads as 32.
    EXPECT_NE(r->BodyAt(0).object->GetGroup(), 1u << 5);
    EXPECT_TRUE(r->HasFlag(EntityFlags::kUpdating));
    r->Think();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r->BodyAt(i).object->GetGroup(), 1u << 5);
    // Once settled, the ragdoll also drops out of updating.
    EXPECT_FALSE(r->HasFlag(EntityFlags::kUpdating));

    RagdollEntity* resting = SpawnRagdoll(Make("dying", {10, 5, 0}), false, false);
    ASSERT_NE(resting, nullptr);
    // Putting only body 0 to sleep must settle the whole ragdoll in a single think, though 2.5 s
    // of the countdown would remain. Body 2 is checked to show that the others follow.
    resting->BodyAt(0).object->GetBody()->setActivationState(ISLAND_SLEEPING);
    resting->Think();
    EXPECT_EQ(resting->BodyAt(2).object->GetGroup(), 1u << 5);
}

TEST_F(RagdollTest, ChoppingMakesAtMostTenPartsAndLogsEachMissingBone) {
    LogCapture log;
    BaseEntity* out[HumanEntity::kMaxChopParts] = {};
    // Ten of the twelve entries are spawned. Each part has one bone more than the cut body, which
    // gives one message per part and so ten in all.
    EXPECT_EQ(HumanEntity::OnChop(Make("chopped", {0, 1, 0}), out), 10);
    // Each part's fourth bone is not in the cut body.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "HumanEntity::OnChop: model skeletons has a different structure!"), 10);
    // The cut body stands at y = 1 and its bone 2 is two units higher, so the part must take over
    // the pose at y = 3.
    EXPECT_NEAR(out[0]->GetBoneTransform(2).GetTranslation().y, 3.0f, 1e-4f);
    EXPECT_NE(out[9]->GetPhysicsObject(), nullptr);
    BaseEntity* bad[HumanEntity::kMaxChopParts] = {};
    // Only the last of the four entries spawns a part: the first has no def, the second names an
    // unknown one and the third is not a table. Bad entries are passed over and do not end the
    // list.
    EXPECT_EQ(HumanEntity::OnChop(Make("badly_chopped"), bad), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "HumanEntity::OnChop: empty def name for def 'badly_chopped'"), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "HumanEntity::OnChop: bad def name 'no_part' for def 'badly_chopped'!"),
              1);
    // A def without chop_gibs yields no parts.
    EXPECT_EQ(HumanEntity::OnChop(Make("dying_plain"), bad), 0);
}

}  // namespace
}  // namespace vk2::ai::test
