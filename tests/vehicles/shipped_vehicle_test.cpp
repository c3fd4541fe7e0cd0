// The shipped test vehicle: vehicles.lua's settings and def read as the game
// reads them, and the collision model vehicledata writes, together make a
// vehicle that stands on its four wheels.
#include <fstream>
#include <iterator>

#include "core/files/chunk_file.h"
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

}  // namespace
}  // namespace vk2::ai::test
