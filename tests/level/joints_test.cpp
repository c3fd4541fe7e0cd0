// Joint entities and their manager: ties to the world and between bodies,
// the checks of names, indices, limits and anchors, breaking, and the sleep
// state through a save image.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "entity/save_game.h"
#include "level/blast_fixture.h"
#include "level/phys_joints.h"

namespace vk2::ai::test {
namespace {

// Builds spherical joints from level nodes and checks how PhysJointManager makes, refuses, breaks,
// saves and loads them. A test places its boxes, calls Joint to load the attributes into an
// entity, and then has CreateJoints look up the names and tie the bodies. The bodies and the
// joint's position must be in place before that pass. Errors are read through a LogCapture, which
// has to exist before the call that logs them. Breaking is observed through a wired "witness"
// entity that the break event removes.
class JointsTest : public LevelWorldTest {
protected:
    // The base set-up runs first, and both definitions must exist before a test spawns "joint" or
    // "plain".
    void SetUp() override {
        LevelWorldTest::SetUp();
        ASSERT_TRUE(Defs("joint = { class = 'PhysSphericalJointEntity' }, plain = { class = 'BaseEntity' },"));
    }
    // A joint read from a level node with these attributes (Pos added).
    PhysSphericalJointEntity* Joint(const char* name, const Vec3& at,
                                    std::initializer_list<std::pair<const char*, const char*>> attributes) {
        auto* j = SpawnAs<PhysSphericalJointEntity>("joint", name);
        EXPECT_NE(j, nullptr);
        // Nodes are appended to the fixture's one document, so several joints in a test each read
        // a node of their own.
        xml::Node node = m_doc.Pugi().append_child("Entity");
        char pos[64];
        // The position goes through text as it would in a level: {0, 0.5, 0} becomes "0 0.5 0". %g
        // keeps six significant digits, enough for the anchors used here.
        std::snprintf(pos, sizeof pos, "%g %g %g", at.x, at.y, at.z);
        node.append_attribute("Pos") = pos;
        for (const auto& [key, value] : attributes) node.append_attribute(key) = value;
        EXPECT_TRUE(j->Load(node));
        return j;
    }
    PhysSphericalJointEntity* Limits(const char* name, const char* twist, const char* s1, const char* s2) {
        // Without an entity0 the joint ties the crate to the world. The anchor is at y 0.5, so a
        // test whose crate sits at y 5 must move the joint before CreateJoints, or the anchor
        // would lie outside the crate.
        return Joint(name, {0, 0.5f, 0}, {{"entity1", "crate"}, {"twist", twist}, {"swing1", s1}, {"swing2", s2}});
    }
    xml::Document m_doc;
};

// The loose box is the control: it shows that gravity acted during the same 64 steps in which the
// tied crate stayed within 0.3 of its height.
TEST_F(JointsTest, AnEmptyEntity0TiesTheBoxToTheWorld) {
    BaseEntity* crate = Place("box", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    BaseEntity* loose = Place("box", {10, 5, 0}, {0.5f, 0.5f, 0.5f}, "loose");
    auto* j = Joint("hinge", {0, 5.5f, 0}, {{"entity1", "crate"}, {"twist", "30"}, {"swing1", "30"}, {"swing2", "30"}});
    EXPECT_TRUE(PhysJointManager::Get().CreateJoints());
    ASSERT_NE(j->GetJoint(), nullptr);
    // The link from the entity to its joint is what a later removal of the crate depends on to
    // reach the joint.
    EXPECT_TRUE(j->HasContactLink(crate));
    // A second pass keeps the joint it made.
    PhysicsJoint* made = j->GetJoint();
    // The pass may be run again at any time: a joint that is already made counts as a success and
    // keeps its pointer, so nothing is tied twice.
    EXPECT_TRUE(PhysJointManager::Get().CreateJoints());
    EXPECT_EQ(j->GetJoint(), made);
    StepPhysics(64);
    EXPECT_LT(loose->GetPos().y, 3.0f);  // a second of falling
    EXPECT_NEAR(crate->GetPos().y, 5.0f, 0.3f);
}

// Five joints fail for five different reasons, each with its own message, and the pass returns
// false if any joint failed. Joint "e" names entity0 alone and still gets as far as the index
// check, so one name on either side is enough to count as attached.
TEST_F(JointsTest, NamesAndIndicesAreChecked) {
    Place("box", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    Place("box", {3, 0, 0}, {0.5f, 0.5f, 0.5f}, "other");
    Place("plain", {6, 0, 0}, {0.5f, 0.5f, 0.5f}, "ghost");
    LogCapture log;
    struct Case {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        const char* message;
    };
    Joint("a", {0, 0.5f, 0}, {{"entity0", "nobody"}, {"entity1", "crate"}});
    Joint("b", {0, 0.5f, 0}, {});
    Joint("c", {6, 0.5f, 0}, {{"entity1", "ghost"}});
    Joint("d", {0, 0.5f, 0}, {{"entity1", "crate"}, {"body1", "2"}});
    Joint("e", {0, 0.5f, 0}, {{"entity0", "crate"}, {"body0", "-1"}});
    // The good joint comes last, so it is made only if the pass goes on after the failures. Its
    // limits are spelled out because a joint without a twist attribute is refused.
    auto* good = Joint("f", {3, 0.5f, 0}, {{"entity1", "other"}, {"twist", "10"}, {"swing1", "5"}, {"swing2", "5"}});
    EXPECT_FALSE(PhysJointManager::Get().CreateJoints());
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PhysJointManager: Failed create joint 'a'! Entity 'nobody' not found!"), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PhysJointManager: Failed create joint 'b'! No entities attached!"), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PhysJointManager: Failed create joint 'c'! Entity 'ghost' without physics!"),
              1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PhysJointManager: Failed create joint 'd'! Invalid index 'body1'!"), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PhysJointManager: Failed create joint 'e'! Invalid index 'body0'!"), 1);
    // The good joint is made in spite of the others.
    EXPECT_NE(good->GetJoint(), nullptr);
}

// The bounds are inclusive: twist from 10 to 360, swings up to 180. An anchor may lie slightly
// outside the box: 0.54 from the crate's centre passes and 0.56 does not.
TEST_F(JointsTest, LimitsAndAnchorsTable) {
    Place("box", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    struct Case {
        const char* twist;
        const char* swing1;
        const char* swing2;
        float anchorY;
        const char* message;  // null: made
    };
    // The table uses this pointer as a marker. The loop compares addresses, not text, so the
    // string must stay a single object that differs from the plain "10" of the other rows.
    const char* nan = "10.00";  // made NaN after the load
    const Case cases[] = {
        {"10", "5", "5", 0.5f, nullptr},
        {"360", "180", "180", 0.5f, nullptr},
        {"9", "5", "5", 0.5f, "Invalid twist limit value '9.000' value!"},
        {"10", "181", "5", 0.5f, "Invalid swing1 limit value '181.000' value!"},
        {"10", "5", "181", 0.5f, "Invalid swing2 limit value '181.000' value!"},
        {nan, "5", "5", 0.5f, "nan' value!"},
        {"10", "5", "5", 0.54f, nullptr},
        {"10", "5", "5", 0.56f, "Anchor outside entity 'crate' volume!"},
        // A bad twist with a bad anchor: only the twist is reported.
        {"400", "5", "5", 3.0f, "Invalid twist limit value '400.000' value!"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "j" + std::to_string(n++);
        LogCapture log;
        auto* j = Joint(name.c_str(), {0, c.anchorY, 0},
                        {{"entity1", "crate"}, {"twist", c.twist}, {"swing1", c.swing1}, {"swing2", c.swing2}});
        // NaN fails every ordinary comparison, so a check written as "below the minimum or above
        // the maximum" would let it through; this row demands that it is refused.
        if (c.twist == nan) j->m_twist = std::numeric_limits<float>::quiet_NaN();
        PhysicsObject* body = m_container->GetEntityByName("crate")->GetPhysicsObject();
        // The entity is called directly, with a null first body standing for the world. Going
        // through the manager would add a second error line and upset the count of one.
        EXPECT_EQ(j->CreateJoint(nullptr, body), c.message == nullptr) << name;
        const std::vector<std::string> errors = log.Lines(LogLevel::ERROR);
        if (c.message) {
            ASSERT_EQ(errors.size(), 1u) << name;
            EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("'" + name + "'"), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty()) << name;
        }
        j->Remove();
    }
}

// A missing twist reads as 1, below the minimum of 10, so a level has to state it. The swings are
// valid here, which leaves the twist as the one cause. Both the entity and the manager report the
// failure.
TEST_F(JointsTest, ALevelNodeWithoutTwistReadsOneDegreeAndIsRefused) {
    Place("box", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    LogCapture log;
    auto* j = Joint("bare", {0, 0.5f, 0}, {{"entity1", "crate"}, {"swing1", "5"}, {"swing2", "5"}});
    EXPECT_FLOAT_EQ(j->m_twist, 1.0f);
    EXPECT_FALSE(PhysJointManager::Get().CreateJoints());
    EXPECT_EQ(log.Count(LogLevel::ERROR,
                        "PhysSphericalJointEntity: Failed create joint 'bare'! Invalid twist limit value '1.000' value!"),
              1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PhysJointManager: Failed create joint 'bare'!"), 1);
}

// The joint is dropped and the entity marked as removed inside AcceptEvent, while the break
// event's effect on the witness is checked after Deliver.
TEST_F(JointsTest, BreakDropsTheJointFiresOnBreakAndRemovesTheEntity) {
    Place("box", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    Place("plain", {20, 0, 0}, {0.5f, 0.5f, 0.5f}, "witness");
    auto* j = Limits("hinge", "30", "30", "30");
    j->SetPosition({0, 5.5f, 0});
    ASSERT_TRUE(PhysJointManager::Get().CreateJoints());
    WireRemove(j->m_breakEvent, "witness");
    EXPECT_TRUE(j->AcceptEvent("Break", nullptr, nullptr, Variant{}));
    EXPECT_EQ(j->GetJoint(), nullptr);
    EXPECT_TRUE(j->IsRemoved());
    Deliver();
    EXPECT_TRUE(m_container->GetEntityByName("witness") == nullptr ||
                m_container->GetEntityByName("witness")->IsRemoved());
    // Removal is deferred, so the manager's count is read after two frames and not straight after
    // the break.
    Frame();
    Frame();
    EXPECT_EQ(PhysJointManager::Get().Count(), 0);
    // The box falls free.
    BaseEntity* crate = m_container->GetEntityByName("crate");
    StepPhysics(64);
    EXPECT_LT(crate->GetPos().y, 3.0f);
}

// The crate is removed, not the joint, yet the joint must let go at once, since it would otherwise
// hold on to a body that is going away. The break event still fires, as it does for an explicit
// Break.
TEST_F(JointsTest, RemovingAJoinedEntityBreaksTheJointFirst) {
    BaseEntity* crate = Place("box", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    Place("plain", {20, 0, 0}, {0.5f, 0.5f, 0.5f}, "witness");
    auto* j = Limits("hinge", "30", "30", "30");
    j->SetPosition({0, 5.5f, 0});
    ASSERT_TRUE(PhysJointManager::Get().CreateJoints());
    WireRemove(j->m_breakEvent, "witness");
    crate->Remove();
    EXPECT_TRUE(j->IsRemoved());
    EXPECT_EQ(j->GetJoint(), nullptr);
    Deliver();
    BaseEntity* witness = m_container->GetEntityByName("witness");
    EXPECT_TRUE(!witness || witness->IsRemoved());
}

// An image is a 4-byte count followed by 5 bytes a joint: one byte for asleep and a 4-byte handle.
// Here it carries no header, as Begin is not called.
TEST_F(JointsTest, SleepSurvivesASaveAndBrokenImagesAreRefused) {
    BaseEntity* crate = Place("box", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    BaseEntity* other = Place("box", {0, 6.0f, 0}, {0.5f, 0.5f, 0.5f}, "other");
    auto* j = Joint("pair", {0, 5.5f, 0},
                    {{"entity0", "crate"}, {"entity1", "other"}, {"twist", "30"}, {"swing1", "30"}, {"swing2", "30"}});
    auto* unmade = Joint("unmade", {0, 0, 0}, {{"entity1", "nobody"}});
    LogCapture log;
    // False because of "unmade", whose entity does not exist. It stays in the manager's list all
    // the same and is saved with the other.
    EXPECT_FALSE(PhysJointManager::Get().CreateJoints());
    ASSERT_NE(j->GetJoint(), nullptr);
    crate->ActionPutToSleep(ActionArgs{});
    SaveGame save;
    PhysJointManager::Get().Save(save);
    // Both bodies are woken after the save, so finding them asleep later can only be the work of
    // Load. One saved flag covers both bodies of the pair.
    crate->GetPhysicsObject()->WakeUp();
    other->GetPhysicsObject()->WakeUp();
    ASSERT_FALSE(crate->GetPhysicsObject()->IsSleeping());
    save.SetReadPos(0);
    ASSERT_TRUE(PhysJointManager::Get().Load(save));
    EXPECT_EQ(PhysJointManager::Get().Count(), 2);
    EXPECT_TRUE(crate->GetPhysicsObject()->IsSleeping());
    EXPECT_TRUE(other->GetPhysicsObject()->IsSleeping());
    // A joint never made saved "awake": its entities stay as they are.
    EXPECT_EQ(save.Bytes()[4 + 5], 0u);
    (void)unmade;
    // A count beyond the image's room, and a handle of no joint.
    SaveGame broken;
    // A million entries would need 5,000,000 bytes and 5 follow, so the count has to be checked
    // against the room left before it is used.
    broken.WriteUInt(1000000);
    broken.WriteByte(0);
    broken.WriteInt(-1);
    broken.SetReadPos(0);
    EXPECT_FALSE(PhysJointManager::Get().Load(broken));
    EXPECT_TRUE(broken.Refused());
    SaveGame stale;
    stale.WriteUInt(1);
    stale.WriteByte(1);
    // This handle is of a live entity that is not a joint. Such an entry is skipped, and the load
    // still succeeds with an empty list.
    stale.WriteInt(crate->GetHandle());
    stale.SetReadPos(0);
    EXPECT_TRUE(PhysJointManager::Get().Load(stale));
    EXPECT_EQ(PhysJointManager::Get().Count(), 0);
}

// A repeated handle is logged and dropped, but it does not refuse the image. CreateJoints is not
// called, so the test concerns the list alone.
TEST_F(JointsTest, AJointSavedTwiceIsListedOnce) {
    Place("box", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, "crate");
    auto* j = Joint("hinge", {0, 5.5f, 0}, {{"entity1", "crate"}, {"twist", "30"}, {"swing1", "30"}, {"swing2", "30"}});
    SaveGame twice;
    twice.WriteUInt(2);
    for (int i = 0; i < 2; ++i) {
        twice.WriteByte(0);
        twice.WriteInt(j->GetHandle());
    }
    twice.SetReadPos(0);
    LogCapture log;
    EXPECT_TRUE(PhysJointManager::Get().Load(twice));
    // Listed twice, the joint's removal would leave the second entry behind.
    EXPECT_EQ(PhysJointManager::Get().Count(), 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "PhysJointManager: saved joint " + std::to_string(j->GetHandle()) +
                                             " is listed twice"),
              1);
    j->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    EXPECT_EQ(PhysJointManager::Get().Count(), 0);
}

}  // namespace
}  // namespace vk2::ai::test
