// BaseCharacter::MoveCharacter through a small level: sliding along walls,
// falling off ledges, sliding down steep slopes, standing on elevators,
// picking up what it touches, bumping into bodies and landing on characters.
#include <cmath>

#include "character_fixture.h"

namespace vk2::ai::test {
namespace {

constexpr float kDt = 0.02f;

class CharacterMoverTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        ASSERT_TRUE(CharacterDefs());
    }
    // A floor whose top is at height 0 over the box's x and z extent.
    BaseEntity* Floor(float minX = -20.0f, float maxX = 20.0f) {
        return Block({(minX + maxX) * 0.5f, -0.5f, 0}, {(maxX - minX) * 0.5f, 0.5f, 20});
    }
    // Moves by the displacement each frame for the time.
    static void Run(BaseCharacter* c, const Vec3& perFrame, float seconds) {
        for (int i = 0; i < int(std::lround(seconds / kDt)); ++i) c->MoveCharacter(perFrame, kDt);
    }
};

TEST_F(CharacterMoverTest, StandsOnTheFloorAndSlidesAlongWalls) {
    Floor();
    Block({2.5f, 1.0f, 0}, {0.5f, 1.0f, 10});
    TestCharacter* hero = Hero({0, 0.05f, 0});
    Run(hero, {0, 0, 0}, 0.1f);
    EXPECT_TRUE(hero->m_standingOnCollision);
    EXPECT_FALSE(hero->IsSliding());
    EXPECT_FLOAT_EQ(hero->m_verticalSpeed, 0.0f);
    EXPECT_NEAR(hero->GetPos().y, 0.0f, 0.03f);

    // Into the wall at 45 degrees: stopped across it, still going along it.
    Run(hero, {0.1f, 0, -0.1f}, 0.4f);
    const Vec3 p = hero->GetPos();
    EXPECT_NEAR(p.x, 2.0f - 0.4f, 0.05f);
    EXPECT_NEAR(p.z, -2.0f, 0.1f);
    EXPECT_NEAR(p.y, 0.0f, 0.03f);
    EXPECT_TRUE(hero->m_standingOnCollision);
    // The wall was run into; the floor under it is no bump.
    ASSERT_FALSE(hero->bumped.empty());
    for (BaseEntity* e : hero->bumped) EXPECT_NE(e->GetPos().y, -0.5f);
}

TEST_F(CharacterMoverTest, FallsOffALedge) {
    Floor(-20.0f, 0.0f);
    TestCharacter* hero = Hero({-1, 0, 0});
    Run(hero, {0, 0, 0}, 0.06f);
    ASSERT_TRUE(hero->m_standingOnCollision);
    int frames = 0;
    while (hero->m_standingOnCollision && frames < 50) {
        hero->MoveCharacter({0.1f, 0, 0}, kDt);
        ++frames;
    }
    ASSERT_FALSE(hero->m_standingOnCollision);
    EXPECT_GT(hero->GetPos().x, 0.0f);
    const float edgeHeight = hero->GetPos().y;
    // Running on: unsupported for the whole 0.3 s, falling faster.
    for (int i = 0; i < 15; ++i) {
        hero->MoveCharacter({0.1f, 0, 0}, kDt);
        EXPECT_FALSE(hero->m_standingOnCollision) << i;
    }
    EXPECT_FALSE(hero->IsSliding());
    EXPECT_LT(hero->m_verticalSpeed, -2.0f);
    EXPECT_LT(hero->GetPos().y, edgeHeight - 0.2f);
}

TEST_F(CharacterMoverTest, SteepSlopesSlideAndGentleOnesCarry) {
    struct Case {
        float degrees;
        bool slides;
    };
    const Case cases[] = {{60.0f, true}, {20.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        m_container->Clear();
        BaseEntity* slope = Slope({0, 0, 0}, c.degrees);
        ASSERT_NE(slope, nullptr);
        TestCharacter* hero = Hero({0, 0.1f, 0});
        bool slid = false;
        for (int i = 0; i < 25; ++i) {
            hero->MoveCharacter({0, 0, 0}, kDt);
            slid = slid || hero->IsSliding();
        }
        const Vec3 p = hero->GetPos();
        const float along = std::sqrt(p.x * p.x + p.z * p.z);
        EXPECT_EQ(slid, c.slides);
        if (c.slides) {
            EXPECT_FALSE(hero->m_standingOnCollision);
            EXPECT_GT(along, 0.1f);
            EXPECT_LT(p.y, -0.1f);
        } else {
            EXPECT_TRUE(hero->m_standingOnCollision);
            EXPECT_LT(along, 0.05f);
        }
        hero->Remove();
        slope->Remove();
        m_container->DeleteRemovedEntities();
    }
}

TEST_F(CharacterMoverTest, AnElevatorUnderfootIsKeptAndCarries) {
    auto* lift = static_cast<FakeElevator*>(Block({0, -0.5f, 0}, {3, 0.5f, 3}, "elevator"));
    ASSERT_NE(lift, nullptr);
    TestCharacter* hero = Hero({0, 0.02f, 0});
    hero->MoveCharacter({0, 0, 0}, kDt);
    EXPECT_TRUE(hero->m_standingOnCollision);
    EXPECT_EQ(hero->m_elevator, lift->GetHandle());

    lift->velocity = {1, 0, 0};
    SetElevatorVelocityHook([](BaseEntity* e) { return static_cast<FakeElevator*>(e)->velocity; });
    const float x = hero->GetPos().x;
    for (int i = 0; i < 10; ++i) {
        hero->UpdateElevatorVelocity();
        hero->MoveCharacter({0, 0, 0}, kDt);
    }
    EXPECT_NEAR(hero->GetPos().x - x, 0.2f, 1e-3f);

    // Off the elevator, on plain floor: no elevator.
    Floor(10.0f, 20.0f);
    hero->SetPosition({12, 0.02f, 0});
    hero->MoveCharacter({0, 0, 0}, kDt);
    EXPECT_TRUE(hero->m_standingOnCollision);
    EXPECT_EQ(hero->m_elevator, kNoEntity);
}

TEST_F(CharacterMoverTest, TouchedPickUpsAreOfferedOnceAndDoNotBlock) {
    Floor();
    BaseEntity* near = Block({1.0f, 0.5f, 0}, {0.2f, 0.2f, 0.2f}, "item");
    BaseEntity* far = Block({6.0f, 0.5f, 0}, {0.2f, 0.2f, 0.2f}, "item");
    ASSERT_TRUE(near && far);
    near->GetPhysicsObject()->SetCollisionGroup(kPickUpGroup);
    far->GetPhysicsObject()->SetCollisionGroup(kPickUpGroup);
    TestCharacter* hero = Hero({0, 0, 0});
    hero->MoveCharacter({0.5f, 0, 0}, kDt);
    ASSERT_EQ(hero->pickedUp.size(), 1u);
    EXPECT_EQ(hero->pickedUp[0], near);
    // Walked through: the item is no obstacle.
    Run(hero, {0.1f, 0, 0}, 0.2f);
    EXPECT_NEAR(hero->GetPos().x, 1.5f, 0.02f);
    EXPECT_TRUE(hero->bumped.empty());
}

TEST_F(CharacterMoverTest, BodiesRunIntoAreBumpedAndCharactersLandedOnAreSteppedOn) {
    Floor();
    BaseEntity* crate = Place("box", {1.5f, 0.5f, 0});
    ASSERT_NE(crate, nullptr);
    TestCharacter* hero = Hero({0, 0, 0});
    Run(hero, {0.2f, 0, 0}, 0.1f);
    // Told once a move, each move that runs into it; never of the floor.
    ASSERT_FALSE(hero->bumped.empty());
    for (BaseEntity* e : hero->bumped) EXPECT_EQ(e, crate);
    EXPECT_NEAR(hero->bumpVelocity.x, 10.0f, 1e-3f);

    // A character with a body of its own, and one that falls onto it.
    TestCharacter* below = Hero({-5, 0, 0});
    PhysicsObject* body = PhysicsWorld::CreateStaticBox(nullptr, {0.4f, 0.75f, 0.4f},
                                                        Matrix44::FromTranslation({-5, 0.75f, 0}), 0);
    ASSERT_NE(body, nullptr);
    body->m_owner = below;
    TestCharacter* falling = Hero({-5, 2.5f, 0});
    Run(falling, {0, 0, 0}, 0.6f);
    EXPECT_TRUE(falling->m_standingOnCollision);
    EXPECT_NEAR(falling->GetPos().y, 1.5f, 0.03f);
    ASSERT_FALSE(below->steppedOnBy.empty());
    EXPECT_EQ(below->steppedOnBy[0], falling);
    body->m_owner = nullptr;
}

TEST_F(CharacterMoverTest, BrokenInputAndDisabledCollisionDoNoHarm) {
    Floor();
    TestCharacter* hero = Hero({0, 0, 0});
    hero->MoveCharacter({NAN, 0, INFINITY}, kDt);
    hero->MoveCharacter({0, 0, 0}, NAN);
    hero->m_verticalSpeed = NAN;
    hero->MoveCharacter({0, 0, 0}, kDt);
    const Vec3 p = hero->GetPos();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(hero->m_verticalSpeed));
    EXPECT_NEAR(p.x, 0.0f, 1e-4f);

    // Without collision the move goes straight through the floor.
    hero->m_collisionEnabled = false;
    hero->m_gravityEnabled = false;
    hero->m_verticalSpeed = 0.0f;
    hero->MoveCharacter({0, -2, 0}, kDt);
    EXPECT_NEAR(hero->GetPos().y, p.y - 2.0f, 1e-4f);
    EXPECT_FALSE(hero->m_standingOnCollision);
}

}  // namespace
}  // namespace vk2::ai::test

namespace vk2::ai::test {
namespace {

// A rise with gravity off (a jump's take-off) leaves the floor; the probe
// does not pull the character back onto it.
TEST_F(CharacterMoverTest, ARisingMoveLeavesTheFloor) {
    Floor();
    TestCharacter* hero = Hero({0, 0.05f, 0});
    Run(hero, {0, 0, 0}, 0.06f);
    ASSERT_TRUE(hero->m_standingOnCollision);
    hero->m_gravityEnabled = false;
    for (int i = 0; i < 5; ++i) hero->MoveCharacter({0, 0.05f, 0}, kDt);
    EXPECT_FALSE(hero->m_standingOnCollision);
    EXPECT_NEAR(hero->GetPos().y, 0.25f, 0.05f);
    // Held in the air without a move, it floats; gravity brings it down.
    hero->MoveCharacter({}, kDt);
    EXPECT_FALSE(hero->m_standingOnCollision);
    hero->m_gravityEnabled = true;
    Run(hero, {0, 0, 0}, 0.5f);
    EXPECT_TRUE(hero->m_standingOnCollision);
    EXPECT_NEAR(hero->GetPos().y, 0.0f, 0.03f);
}

}  // namespace
}  // namespace vk2::ai::test
