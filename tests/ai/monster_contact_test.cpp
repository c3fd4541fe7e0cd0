// A monster carried by its animation (BaseMonster::MoveByVelocity) hears of
// the bodies it runs into and tells the characters it lands on.
#include "monster_world_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace vk2::ai::test {
namespace {

// A monster kind that keeps the base movement and records the contacts.
class ContactMonster : public BaseMonster {
public:
    static ClassInfo s_classInfo;
    ContactMonster() { SetClassInfo(&s_classInfo); }
    void OnBumpEntity(BaseEntity* entity, const Vec3& velocity) override {
        bumped.push_back(entity);
        bumpVelocity = velocity;
    }
    void OnSteppedOn(BaseEntity* entity) override { steppedOnBy.push_back(entity); }
    std::vector<BaseEntity*> bumped;
    std::vector<BaseEntity*> steppedOnBy;
    Vec3 bumpVelocity;
};
ClassInfo ContactMonster::s_classInfo("ContactMonster", sizeof(ContactMonster), &CreateClassInstance<ContactMonster>,
                                      &DestroyClassInstance, nullptr);

class MonsterContactTest : public MonsterWorldTest {
protected:
    void SetUp() override {
        MonsterWorldTest::SetUp();
        ContactMonster::s_classInfo.parent = BaseMonster::s_record;
        RegisterClassInfo(ContactMonster::s_classInfo);
        ASSERT_TRUE(MonsterDefs("contact = { class = 'ContactMonster', health = 100 },"));
        Block({0, -0.5f, 0}, {20, 0.5f, 20});
    }
    ContactMonster* Contact(const Vec3& at) {
        auto* m = static_cast<ContactMonster*>(m_container->SpawnEntityByDefName("contact", "c"));
        EXPECT_NE(m, nullptr);
        if (m) m->SetPosition(at);
        return m;
    }
    static void Move(BaseMonster* c, const Vec3& velocity, int frames) {
        for (int i = 0; i < frames; ++i) c->MoveByVelocity(velocity, 0.02f);
    }
    // A character with a standing body of its own.
    PhysicsObject* Body(BaseEntity* owner, const Vec3& feet) {
        PhysicsObject* body = PhysicsWorld::CreateStaticBox(nullptr, {0.4f, 0.75f, 0.4f},
                                                            Matrix44::FromTranslation(feet + Vec3{0, 0.75f, 0}), 0);
        if (body) body->m_owner = owner;
        return body;
    }
};

TEST_F(MonsterContactTest, ARunIntoBodyIsBumpedAtTheMoveVelocity) {
    BaseEntity* crate = Place("box", {1.5f, 0.5f, 0});
    ASSERT_NE(crate, nullptr);
    ContactMonster* m = Contact({0, 0, 0});
    ASSERT_NE(m, nullptr);
    Move(m, {5, 0, 0}, 20);
    ASSERT_FALSE(m->bumped.empty());
    for (BaseEntity* e : m->bumped) EXPECT_EQ(e, crate);
    EXPECT_NEAR(m->bumpVelocity.x, 5.0f, 1e-3f);
    // Stopped at the crate, standing on the floor.
    EXPECT_LT(m->GetPos().x, 1.5f);
    EXPECT_TRUE(m->m_standingOnCollision);
}

TEST_F(MonsterContactTest, LandingOnACharacterOrBeingLandedOnIsAStepOn) {
    // The monster falls onto a character.
    TestCharacter* below = Hero({-5, 0, 0});
    PhysicsObject* heroBody = Body(below, {-5, 0, 0});
    ASSERT_NE(heroBody, nullptr);
    ContactMonster* m = Contact({-5, 2.5f, 0});
    ASSERT_NE(m, nullptr);
    Move(m, {0, 0, 0}, 40);
    ASSERT_FALSE(below->steppedOnBy.empty());
    EXPECT_EQ(below->steppedOnBy[0], m);

    // A character falls onto the monster.
    PhysicsObject* monsterBody = Body(m, {5, 0, 0});
    ASSERT_NE(monsterBody, nullptr);
    m->SetPosition({5, 0, 0});
    TestCharacter* falling = Hero({5, 2.5f, 0});
    for (int i = 0; i < 40; ++i) falling->MoveCharacter({0, 0, 0}, 0.02f);
    ASSERT_FALSE(m->steppedOnBy.empty());
    EXPECT_EQ(m->steppedOnBy[0], falling);
    heroBody->m_owner = nullptr;
    monsterBody->m_owner = nullptr;
}

}  // namespace
}  // namespace vk2::ai::test
