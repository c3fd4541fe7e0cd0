// A vehicle's dirt over the ground beneath it (the world trace answered by
// a fake that reports one game material), the conflicting material keys,
// drying at rest, and the skidmarks' width rule and release on a jump.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "entity/game_materials.h"
#include "entity/traces.h"
#include "vehicle_fixture.h"
#include "physics/physics_vehicle.h"
#include "physics/physics_world.h"
#include "vehicle_shape.h"
#include "world/decals/moving_decals.h"

namespace vk2::ai::test {
namespace {

// What the fake trace reports as ground. Null means that rays hit nothing. It is a global, so
// TearDown resets it.
GameMaterial* g_ground = nullptr;

// Puts the hit one unit above the end of the ray, whatever its length: a ray from (2, 3, 0) to (2,
// -1, 0) hits at (2, 0, 0). The distance is a fixed 1, not measured. The hit lives on the stack,
// so a callback must copy what it wants to keep.
void GroundRayAll(const Vec3& from, const Vec3& to, RayHitCallback& cb, uint32_t, uint32_t) {
    if (!g_ground) return;
    RayHit hit;
    hit.material = g_ground->GetPhysicsMaterial();
    hit.point = Vec3(from.x, to.y + 1.0f, from.z);
    hit.normal = Vec3(0.0f, 1.0f, 0.0f);
    hit.distance = 1.0f;
    cb.Report(&hit);
}
// The single ray and the sweep find nothing, so code under test learns of ground only through the
// call that reports to a callback.
PhysicsObject* GroundRay(const Vec3&, const Vec3&, RayHit&, uint32_t, uint32_t) { return nullptr; }
void GroundSweep(const Vec3&, const Vec3&, float, RayHitCallback&, uint32_t, uint32_t) {}
// Kept at namespace scope because the hooks are handed over by address and stay set for the length
// of a test.
const TraceQueryHooks kGroundHooks = {GroundRayAll, GroundRay, GroundSweep};

class VehicleGroundTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        GameMaterialManager* m = GameMaterialManager::Get();
        // The physics side of the old materials goes before the table is replaced. InitPhysics
        // below builds it anew, and GroundRayAll needs it for its hits.
        m->ReleasePhysics();
        ASSERT_TRUE(Run("Materials = { Default = { phys = {} }, Flesh = { phys = {} },"
                        " Mud = { phys = {}, muddy_color = Vec3(100, 80, 60) },"
                        " Puddle = { phys = {}, muddy_color = Vec3(100, 80, 60), drench = true },"
                        " Dusty = { phys = {}, dust_color = Vec3(200, 190, 150) },"
                        " Both = { phys = {}, dust_color = Vec3(1, 1, 1), muddy_color = Vec3(2, 2, 2) } }"))
            << g_scriptServer.GetLastError();
        ASSERT_TRUE(m->LoadFromGlobals());
        m->InitPhysics();
        SetTraceQueryHooks(&kGroundHooks);
        m_car = SpawnVehicle("car");
        ASSERT_NE(m_car, nullptr);
        if (!m_car->GetPhysicsObject()) m_car->CreatePhysics();
        ASSERT_NE(m_car->GetPhysicsObject(), nullptr);
        GameClock::delta = 0.1f;
        // Drops the lines logged while setting up, so that the error checks see only what the test
        // caused.
        m_log.Clear();
    }
    // The fake trace and the ground go before the world they were used with.
    void TearDown() override {
        SetTraceQueryHooks(nullptr);
        g_ground = nullptr;
        rend::Scene::ResetMovingDecals();
        VehicleWorldTest::TearDown();
    }
    // Frames of driving at speed over the named ground.
    void Drive(const char* material, float speed, int frames) {
        // The ground stays set after the call returns, until the next Drive or the teardown.
        g_ground = GameMaterialManager::Get()->Find(material);
        ASSERT_NE(g_ground, nullptr) << material;
        for (int i = 0; i < frames; ++i) {
            // Set anew for each frame, so the speed holds even if something changes it in between.
            // Only the dirt is updated: the car itself does not move.
            m_car->velocity = Vec3(speed, 0.0f, 0.0f);
            m_car->UpdateDirt();
        }
    }
    Vehicle* m_car = nullptr;
};

TEST_F(VehicleGroundTest, GroundsDirtyTheCarByTheirKeys) {
    // A material with both keys counts as muddy: its dust is ignored and an error is logged.
    struct Case {
        const char* material;
        bool dusty, muddy, wet;
        const char* message;
    } cases[] = {
        {"Mud", false, true, false, nullptr},
        {"Dusty", true, false, false, nullptr},
        {"Puddle", false, true, true, nullptr},
        {"Both", false, true, false, "Game material ('Both') can not have 'dust' and 'muddy' parameter at the same time"},
        {"Default", false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from a restored car. wasDrenched is cleared by hand, so the wetness of
        // "Puddle" does not reach the case after it.
        m_car->Restore();
        m_car->wasDrenched = 0;
        m_log.Clear();
        Drive(c.material, 30.0f, 20);
        // The clean values start at 1 and fall as the car gets dirty or wet, so anything below 1
        // means that the ground left a trace.
        EXPECT_EQ(m_car->dustClean < 1.0f, c.dusty) << c.material;
        EXPECT_EQ(m_car->mudClean < 1.0f, c.muddy) << c.material;
        EXPECT_EQ(m_car->drenchClean < 1.0f, c.wet) << c.material;
        if (c.message) {
            // Once per think.
            int n = 0;
            for (const std::string& line : m_log.Errors()) n += line.find(c.message) != std::string::npos ? 1 : 0;
            EXPECT_EQ(n, 20) << m_log.All();
        } else {
            EXPECT_TRUE(Errors().empty()) << c.material << ": " << m_log.All();
        }
    }
}

TEST_F(VehicleGroundTest, MuddyWaterDrenchesToThreeTenthsAndAStandingCarOnlyDries) {
    // 300 frames of 0.1 seconds are 30 seconds, long enough for the wetness to settle at its floor
    // of 0.3 while the mud goes on to nearly 0.
    Drive("Puddle", 40.0f, 300);
    EXPECT_NEAR(m_car->drenchClean, 0.3f, 0.01f);
    EXPECT_LT(m_car->mudClean, 0.05f);
    // Off the water, at rest: only the drying goes on.
    Drive("Default", 30.0f, 1);
    // Both values are read after the one frame on plain ground, so its changes are not taken for
    // those of the standing car.
    const float mud = m_car->mudClean;
    const float wet = m_car->drenchClean;
    m_car->wasDrenched = 0;
    // The ground is muddy but the speed is 0, so the mud must stay exactly the same, while the
    // wetness value rises towards 1 as the car dries.
    Drive("Mud", 0.0f, 10);
    EXPECT_FLOAT_EQ(m_car->mudClean, mud);
    EXPECT_GT(m_car->drenchClean, wet);
}

TEST_F(VehicleGroundTest, AWheelWithoutASkidmarkWidthLeavesNoMarksAndAJumpEndsThem) {
    for (WheelState& w : m_car->wheels) ASSERT_NE(w.physicsWheel, nullptr);
    const int before = rend::Scene::CountMovingDecals();
    for (WheelState& w : m_car->wheels) {
        // Contact and skidding are forced on, which leaves the zero width as the reason for the
        // absence of marks. A skidDecal of -1 means that the wheel has none.
        w.physicsWheel->inContact = 1;
        w.skidding = true;
        w.skidWidth = 0.0f;
    }
    m_car->UpdateSkidmarks();
    EXPECT_EQ(rend::Scene::CountMovingDecals(), before);
    for (WheelState& w : m_car->wheels) EXPECT_EQ(w.skidDecal, -1);
    // With a width the wheels take part (the marks themselves need the
    // decal descriptions of the running game), and a jump clears them.
    for (WheelState& w : m_car->wheels) w.skidWidth = 0.3f;
    m_car->UpdateSkidmarks();
    // Only wheels that carry a part are expected to enter skid mode.
    for (int i = 0; i < kWheelCount; ++i)
        if (m_car->GetPart(i)) EXPECT_EQ(m_car->wheels[i].skidMode, 1) << i;
    // A transform set directly, 20 units away, counts as a jump. It must clear both decal slots
    // and the mode of each wheel.
    Matrix44 m;
    m.SetTranslation(Vec3(20.0f, 1.0f, 0.0f));
    m_car->SetTransform(m);
    for (WheelState& w : m_car->wheels) {
        EXPECT_EQ(w.skidDecal, -1);
        EXPECT_EQ(w.previousSkidDecal, -1);
        EXPECT_EQ(w.skidMode, 0);
    }
    EXPECT_EQ(rend::Scene::CountMovingDecals(), before);
}

TEST_F(VehicleGroundTest, OneWheelInWaterIsNotInWaterTwoAreAndTheSplashPlaysOnce) {
    using namespace vehicledata;
    PhysicsMaterial* material = GameMaterialManager::Get()->GetDefault()->GetPhysicsMaterial();
    std::vector<PhysicsObject*> bodies;
    // y is the centre of a box with a half height of 0.2, so its top is at y + 0.2. The assertion
    // leaves only the lambda, not the test.
    auto box = [&](float x, float y, float halfX, int group) {
        Matrix44 at;
        at.SetTranslation(Vec3(x, y, 0.0f));
        bodies.push_back(PhysicsWorld::CreateStaticBox(material, Vec3(halfX, 0.2f, 4.0f), at, group));
        ASSERT_NE(bodies.back(), nullptr);
    };
    // The ground under the car (its top at 0.7) and water over the left
    // side only (its top at 1.5, over the wheels' centres at 1).
    box(0.0f, 0.5f, 4.0f, 0);
    // Group 21 is what the probe takes for water here. The box reaches 0.3 to either side of
    // -kWheelX, which keeps it away from the right wheels.
    box(-kWheelX, 1.3f, 0.3f, 21);
    for (WheelState& w : m_car->wheels) {
        ASSERT_NE(w.physicsWheel, nullptr);
        // Contact and compression are set by hand, since the test does not step the physics.
        w.physicsWheel->inContact = 1;
        w.physicsWheel->compression = 0.0f;
    }
    m_car->UpdateWaterProbe();
    int wet = 0;
    for (const WheelState& w : m_car->wheels) wet += w.inWater ? 1 : 0;
    EXPECT_EQ(wet, 2);  // the two left wheels
    EXPECT_TRUE(m_car->inWater);
    EXPECT_TRUE(m_car->splashPlayed);
    const WheelState& left = m_car->wheels[kWheelFL];
    // A wet wheel gets the water factor times the area of its disc times wheelValue. A factor of
    // 2, a radius of 0.5 and a value of 1 give 2 * 0.25 * 3.1416, about 1.571. The dry wheel
    // checked below gets the bare wheelValue.
    EXPECT_NEAR(left.physicsWheel->water,
                m_car->GetSettings()->waterFactor * left.physicsWheel->radius * left.physicsWheel->radius *
                    3.14159265f * left.wheelValue,
                1e-4f);
    EXPECT_FLOAT_EQ(m_car->wheels[kWheelFR].physicsWheel->water, m_car->wheels[kWheelFR].wheelValue);
    // One wheel alone does not make the car wet; out of the water the splash
    // may play again.
    m_car->wheels[kWheelRL].physicsWheel->inContact = 0;
    // With the rear left wheel off the ground only the front left one is still wet, one short of
    // the two the car needs.
    m_car->UpdateWaterProbe();
    EXPECT_FALSE(m_car->inWater);
    EXPECT_FALSE(m_car->splashPlayed);
    // The test made these boxes itself, so it also takes them out of the physics world.
    for (PhysicsObject* b : bodies) PhysicsWorld::RemoveObject(b);
}

}  // namespace
}  // namespace vk2::ai::test
