// The shipped test vehicle: vehicles.lua's settings and def read as the game
// reads them, and the collision model vehicledata writes, together make a
// vehicle that stands on its four wheels.
#include <fstream>
#include <iterator>

#include "core/files/chunk_file.h"
#include "entity/physics_shared.h"
#include "physics/physics_world_hooks.h"
#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ShippedVehicleTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        // The bundled file as main.lua runs it: into the table Def.
        const std::vector<uint8_t> text = ReadBytes(std::string(VK2_SOURCE_DATA_DIR) + "/gamedata/def/vehicles.lua");
        ASSERT_FALSE(text.empty());
        AddDefs("Def = Def or {}\n" + std::string(text.begin(), text.end()));
        // The registry of the game: read from the table at its first look-up.
        VehicleSettingsRegistry::Destroy();
        VehicleSettingsRegistry::Create();
    }
    void TearDown() override {
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        VehicleWorldTest::TearDown();
    }
    // The collision model vehicledata wrote for the def's model.
    rend::ModelPhysics* LoadShippedPhysics(const std::string& name) {
        const std::vector<uint8_t> file =
            ReadBytes(std::string(VK2_CHESS_DATA_DIR) + "/models/vehicles/" + name + ".mdp");
        ChunkFile chunks;
        if (file.empty() || ChunkFile::Open((name + ".mdp").c_str(), &chunks, file.data(), uint32_t(file.size())) != 0 ||
            chunks.GetEntryCount() != 1 || chunks.GetEntry(0).typeId != kModelPhysicsChunk)
            return nullptr;
        rend::ModelPhysics* physics = LoadModelPhysics(chunks.GetChunkData(0), chunks.GetEntry(0).size);
        if (physics) m_physics.push_back(physics);
        return physics;
    }
};

TEST_F(ShippedVehicleTest, TheSettingsEntryAndTheCollisionModelMakeAVehicleThatStands) {
    const VehicleSettings* entry = VehicleSettingsRegistry::Find("Vehicle_TEST1");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(Errors().empty()) << m_log.All();
    EXPECT_EQ(entry->baseKit, (VehicleKit{5, 5, 5, 5, 5}));
    EXPECT_FLOAT_EQ(entry->handbrakeGrip, 0.6f);
    EXPECT_FLOAT_EQ(entry->groundDamping, entry->Word(kSettingsWordLinearDamping));

    // The collision model vehicledata wrote, on the test model.
    const std::vector<uint8_t> file =
        ReadBytes(std::string(VK2_CHESS_DATA_DIR) + "/models/vehicles/Vehicle_TEST1.mdp");
    ASSERT_FALSE(file.empty());
    ChunkFile chunks;
    ASSERT_EQ(ChunkFile::Open("Vehicle_TEST1.mdp", &chunks, file.data(), uint32_t(file.size())), 0);
    ASSERT_EQ(chunks.GetEntryCount(), 1u);
    ASSERT_EQ(chunks.GetEntry(0).typeId, kModelPhysicsChunk);
    rend::ModelPhysics* physics = LoadModelPhysics(chunks.GetChunkData(0), chunks.GetEntry(0).size);
    ASSERT_NE(physics, nullptr);
    m_physics.push_back(physics);
    MakeCar("models/vehicles/Vehicle_TEST1", vehicledata::kWheelRadius, vehicledata::kWheelRadius).model.physics =
        physics;
    PhysicsVehicleParams params;
    ASSERT_TRUE(BuildVehicleParams(physics->collision, params, entry->Block()));
    EXPECT_NEAR(params.front.radius, vehicledata::kWheelRadius, 1e-6f);

    // On flat ground it settles on its four wheels.
    BaseEntity* ground = Place("wall", Vec3(0.0f, -0.5f, 0.0f), Vec3(50.0f, 0.5f, 50.0f));
    ASSERT_NE(ground, nullptr);
    Vehicle* v = SpawnVehicle("Vehicle_TEST1", Vec3(0.0f, 1.0f, 0.0f));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->CreatePhysics()) << m_log.All();
    EXPECT_FALSE(m_log.Contains(LogLevel::ERROR, "Vehicle_TEST1")) << m_log.All();
    EXPECT_GT(v->durability, 0.0f);
    StepPhysics(160);
    // The wheel records take Bullet's state at the vehicle's update.
    v->GetPhysicsVehicle()->Update(0.0f, 0.0f, false);
    int contacts = 0;
    for (int i = 0; i < kWheelCount; ++i) {
        VehicleWheelInfo info;
        ASSERT_TRUE(v->GetPhysicsVehicle()->GetWheelInfo(i, info));
        contacts += info.inContact ? 1 : 0;
    }
    EXPECT_EQ(contacts, 4);
    const Vec3 at = v->GetPhysicsObject()->GetLinearVelocity();
    EXPECT_LT(at.Length(), 0.5f);
    Matrix44 m;
    v->GetPhysicsObject()->GetTransform(m);
    EXPECT_GT(m.m[1][1], 0.99f);  // upright
    EXPECT_GT(m.m[3][1], 0.0f);
    EXPECT_LT(m.m[3][1], 1.0f);
}

// Each race car at 45 km/h on flat ground pulls the handbrake: the locked
// rear wheels slide at their grip and stay on the ground, so the car slows
// at under a g over metres (not within a step, pitched onto its nose) and
// its rear wheels skid all the way. With the throttle held (the driver's
// foot still down) the rear wheels slide the same and the car still slows.
TEST_F(ShippedVehicleTest, TheHandbrakeSlidesTheRaceCarsToAStopOnTheirWheels) {
    PhysicsWorldHooks hooks;
    hooks.preStep = PhysicsPreStep;
    hooks.postStep = PhysicsPostStep;
    PhysicsWorld::SetHooks(hooks);
    BaseEntity* ground = Place("wall", Vec3(0.0f, -0.5f, -100.0f), Vec3(20.0f, 0.5f, 150.0f));
    ASSERT_NE(ground, nullptr);
    constexpr float kG = 9.81f, kStep = PhysicsWorld::kSubStep;
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "RaceCar_" + std::to_string(n);
        rend::ModelPhysics* physics = LoadShippedPhysics(name);
        ASSERT_NE(physics, nullptr) << name;
        MakeCar(("models/vehicles/" + name).c_str(), vehicledata::kWheelRadius, vehicledata::kWheelRadius)
            .model.physics = physics;
        for (const bool footDown : {false, true}) {
            SCOPED_TRACE(name + (footDown ? ", throttle held" : ", throttle off"));
            Vehicle* v = SpawnVehicle(name.c_str(), Vec3(0.0f, 1.0f, 0.0f));
            ASSERT_NE(v, nullptr);
            ASSERT_TRUE(v->CreatePhysics()) << m_log.All();
            StepPhysics(64);
            v->throttle = 1.0f;
            int steps = 0;
            while (v->GetForwardSpeedKmh() < 45.0f && ++steps < 64 * 15) StepPhysics(1);
            ASSERT_GE(v->GetForwardSpeedKmh(), 45.0f);
            const float startZ = v->GetPos().z;
            v->throttle = footDown ? 1.0f : 0.0f;
            v->handbrake = true;
            float speed = -v->GetPhysicsObject()->GetLinearVelocity().z, hardest = 0.0f, lowestUp = 1.0f;
            const float startSpeed = speed;
            int rearDown = 0, rearSkidding = 0, sliding = 0;
            // Three quarters of a second of the slide (the engine still turns).
            constexpr int kSlide = 48;
            for (int k = 0; k < kSlide; ++k) {
                StepPhysics(1);
                const float now = -v->GetPhysicsObject()->GetLinearVelocity().z;
                hardest = std::max(hardest, (speed - now) / kStep / kG);
                speed = now;
                Matrix44 m;
                v->GetPhysicsObject()->GetTransform(m);
                lowestUp = std::min(lowestUp, m.m[1][1]);
                ++sliding;
                VehicleWheelInfo rl, rr;
                ASSERT_TRUE(v->GetPhysicsVehicle()->GetWheelInfo(2, rl));
                ASSERT_TRUE(v->GetPhysicsVehicle()->GetWheelInfo(3, rr));
                rearDown += rl.inContact && rr.inContact ? 1 : 0;
                rearSkidding += v->wheels[2].skidding && v->wheels[3].skidding ? 1 : 0;
            }
            const float travelled = startZ - v->GetPos().z;
            const float mean = (startSpeed - speed) / (kSlide * kStep) / kG;
            // Within a g and a half at every step; the rear pair down and
            // skidding through the slide.
            EXPECT_LT(hardest, 1.5f) << "slid " << travelled << " m";
            EXPECT_GT(lowestUp, 0.97f);
            EXPECT_EQ(rearDown, sliding);
            EXPECT_GE(rearSkidding, sliding - 2);
            if (footDown) {
                EXPECT_GT(mean, 0.1f);
            } else {
                // About the rear tyres' grip: 0.4 to 1.2 g, so it goes on
                // sliding for metres.
                EXPECT_GT(mean, 0.4f);
                EXPECT_LT(mean, 1.2f);
                EXPECT_GT(travelled, 5.0f);
            }
            v->Remove();
            PhysicsWorld::DeletePendingObjects();
        }
    }
}

}  // namespace
}  // namespace vk2::ai::test
