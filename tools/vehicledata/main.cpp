// vehicledata: writes the racing game's test vehicle into a folder that the
// game mounts after data/ (the generated data folder of the build).
//
//   vehicledata <output folder>
//
// Written below the folder:
//   models/vehicles/Vehicle_TEST1.mdl    a box body, facing -z, that carries
//                                        its wheels and engine as parts
//                                        (vehicle_shape.h has the measures)
//   models/vehicles/Vehicle_TEST1.model  skins "red" (first) and "blue", and
//                                        the collision model
//   models/vehicles/Vehicle_TEST1.mdp    one body: the body box and four
//                                        symmetric wheel shapes
//   models/vehicles/*.mdf, textures/vehicles/*.dds   the skins, one solid
//                                        colour each
// The skeleton: "root" (0), the wheels' spin bones "FL", "FR", "RL", "RR"
// at the wheels' centres (the wheel parts' slots), the exhaust bones
// "Smoke_01", "Smoke_02"; the engine part sits at "root". Also the
// parts, cabin and road train (vehicle_parts_models.h) and the zombie
// (zombie_model.h), the race's cars (race_car_models.h). The
// same bytes come out on every run.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "box_mesh.h"
#include "physics/collision_model.h"
#include "physics/collision_writer.h"
#include "race_course_models.h"
#include "rig_check.h"
#include "vehicle_parts_models.h"
#include "vehicle_shape.h"
#include "zombie_model.h"
#include "gps_arrow_model.h"
#include "race_car_models.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Vec3;
using namespace vehicledata;

namespace {

constexpr const char* kName = "Vehicle_TEST1";
struct Skin {
    const char* name;
    uint32_t colour;  // ARGB
};
constexpr Skin kSkins[] = {{"red", 0xFFC83228u}, {"blue", 0xFF2850C8u}};

enum Bone : uint8_t { kRoot, kFL, kFR, kRL, kRR, kSmoke1, kSmoke2, kBoneCount };

std::vector<w::Bone> Skeleton() {
    std::vector<w::Bone> bones(kBoneCount);
    bones[kRoot].name = "root";
    bones[kRoot].parent = -1;
    for (int i = 0; i < 4; ++i) {
        w::Bone& b = bones[kFL + i];
        b.name = kWheelBones[i];
        b.parent = kRoot;
        b.position = Vec3(kWheelPositions[i][0], kWheelPositions[i][1], kWheelPositions[i][2]);
    }
    bones[kSmoke1].name = "Smoke_01";
    bones[kSmoke1].parent = kRoot;
    bones[kSmoke1].position = Vec3(kExhaustX, kExhaustY, kExhaustZ);
    bones[kSmoke2].name = "Smoke_02";
    bones[kSmoke2].parent = kRoot;
    bones[kSmoke2].position = Vec3(-kExhaustX, kExhaustY, kExhaustZ);
    return bones;
}

actordata::Figure Shape() {
    actordata::Figure f;
    // The wheels and the engine are parts mounted at their bones.
    f.Box({-kBodyHalfX, kBodyY - kBodyHalfY, -kBodyHalfZ}, {kBodyHalfX, kBodyY + kBodyHalfY, kBodyHalfZ}, kRoot);
    return f;
}

std::vector<uint8_t> CollisionImage() {
    vk2::CollisionWriter image;
    vk2::CollisionWriter::Body body;
    body.name = kName;
    image.bodies.push_back(body);
    vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(kBodyHalfX, kBodyHalfY, kBodyHalfZ);
    box.transform[10] = kBodyY;
    box.material = "Default";
    box.name = "body";
    image.shapes.push_back(box);
    for (int i = 0; i < 4; ++i) {
        vk2::CollisionWriter::Shape wheel;
        wheel.type = vk2::CollisionShapeType::kWheel;
        wheel.name = kWheelBones[i];
        wheel.material = "Default";
        wheel.params[0] = vk2::CollisionWriter::Bits(kWheelRadius);
        wheel.params[1] = vk2::CollisionWriter::Bits(kWheelWidth);
        for (int k = 0; k < 3; ++k) wheel.transform[9 + k] = kWheelPositions[i][k];
        image.shapes.push_back(wheel);
    }
    image.bodies[0].count = static_cast<int32_t>(image.shapes.size());
    return image.Build();
}

std::string SkinText(const std::string& texture) {
    return "materials\n{\n\tmaterial \"chess/skinned\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture "
           "\"textures/vehicles/" +
           texture + "\" } }\n\t}\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vehicledata <output folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path models = root / "models" / "vehicles";
    const fs::path textures = root / "textures" / "vehicles";
    std::error_code ec;
    fs::create_directories(models, ec);
    fs::create_directories(textures, ec);
    const std::vector<w::Bone> bones = Skeleton();
    const std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "vehicledata: %s: %s\n", kName, fault.c_str());
        return 1;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {actordata::FigureMesh(Shape())};
    const std::string name = kName;
    bool ok = actordata::SaveFile(models / (name + ".mdl"), w::BuildModelFile(model));
    std::string description = "mesh " + name + "\n";
    for (const Skin& s : kSkins) {
        const std::string texture = name + "_" + s.name;
        ok = actordata::SaveFile(textures / (texture + ".dds"), actordata::SolidTexture(s.colour)) && ok;
        ok = actordata::SaveFile(models / (texture + ".mdf"), SkinText(texture)) && ok;
        description += std::string("skin ") + s.name + " " + texture + "\n";
    }
    ok = actordata::SaveFile(models / (name + ".mdp"), vk2::BuildModelPhysicsFile(CollisionImage())) && ok;
    description += "physics " + name + "\n";
    ok = actordata::SaveFile(models / (name + ".model"), description) && ok;
    ok = WriteVehiclePartModels(models, textures) && ok;
    ok = WriteZombieModel(models, textures) && ok;
    ok = WriteGpsArrowModel(models, textures) && ok;
    ok = WriteRaceCourseModels(models, textures) && ok;
    ok = WriteRaceCarModels(models, textures) && ok;
    return ok ? 0 : 1;
}
