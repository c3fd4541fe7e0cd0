// The test vehicle's wheel and engine parts, its cabin and the road train.
#include "vehicle_parts_models.h"

#include <string>
#include <vector>

#include "box_mesh.h"
#include "vehicle_shape.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Quat;
using vk2::Vec3;
using namespace actordata;

namespace vehicledata {
namespace {

// Writes the test vehicle's wheels, engine and cabin and a separate road train, each a set of
// boxes in a single colour. The vehicle's parts take their sizes from vehicle_shape.h, so a change
// there carries over to them, while the road train has measures of its own. WriteBoxModel saves
// the mesh, texture, material and description under one shared name; the road train's clip is
// saved apart and joined to its model by the extra text.
std::string SkinText(const std::string& texture) {
    return "materials\n{\n\tmaterial \"chess/skinned\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture "
           "\"textures/vehicles/" +
           texture + "\" } }\n\t}\n}\n";
}

w::Bone MakeBone(const char* name, int parent, Vec3 at) {
    w::Bone b;
    b.name = name;
    b.parent = parent;
    b.position = at;
    return b;
}

// A one-skin model of boxes on its bones; "extra" goes after the skin line.
bool WriteBoxModel(const fs::path& models, const fs::path& textures, const std::string& name,
                   const std::vector<w::Bone>& bones, const Figure& figure, uint32_t colour,
                   const std::string& extra = "") {
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(figure)};
    bool ok = SaveFile(models / (name + ".mdl"), w::BuildModelFile(model));
    ok = SaveFile(textures / (name + ".dds"), SolidTexture(colour)) && ok;
    ok = SaveFile(models / (name + ".mdf"), SkinText(name)) && ok;
    // The extra text goes in as it is, so it needs its own line breaks, and a file it names has to
    // be saved by the caller.
    return SaveFile(models / (name + ".model"), "mesh " + name + "\nskin default " + name + "\n" + extra) && ok;
}

}  // namespace

bool WriteVehiclePartModels(const fs::path& models, const fs::path& textures) {
    bool ok = true;
    const std::vector<w::Bone> single = {MakeBone("root", -1, {})};
    // Box takes corners, hence the half width: with a width of 0.3 and a radius of 0.4 the wheel
    // spans 0.15 each way in x and 0.4 in y and z.
    const float r = kWheelRadius, h = kWheelWidth * 0.5f;
    for (const char* wheel : kWheelBones) {
        Figure f;
        f.Box({-h, -r, -r}, {h, r, r}, 0);
        ok = WriteBoxModel(models, textures, std::string("Vehicle_TEST1_Wheel_") + wheel, single, f, 0xFF202020u) &&
             ok;
    }
    {
        // The exhausts mirror each other in x and lie at z = 2.05, just behind the body's rear
        // face at 2.0.
        const std::vector<w::Bone> bones = {MakeBone("root", -1, {}),
                                            MakeBone("Smoke_01", 0, {kExhaustX, kExhaustY, kExhaustZ}),
                                            MakeBone("Smoke_02", 0, {-kExhaustX, kExhaustY, kExhaustZ})};
        Figure f;
        // Spans y 0.15 to 0.65 and stays inside the body box, which runs from 0 to 0.7 and has its
        // front at z = -2.
        f.Box({-0.5f, kBodyY - 0.2f, -1.8f}, {0.5f, kBodyY + 0.3f, -0.8f}, 0);
        ok = WriteBoxModel(models, textures, "Vehicle_TEST1_Engine", bones, f, 0xFF606060u) && ok;
    }
    {
        Figure f;
        f.Box({-kBodyHalfX, kBodyY - kBodyHalfY, -kBodyHalfZ}, {kBodyHalfX, kBodyY + kBodyHalfY, kBodyHalfZ}, 0);
        ok = WriteBoxModel(models, textures, "Vehicle_TEST1_Cabin", single, f, 0xFFB0B0B0u) && ok;
    }
    {
        // The road train rocks on its root bone.
        const std::vector<w::Bone> bones = {MakeBone("root", -1, {}), MakeBone("body", 0, {})};
        // A tractor up front (-z) and a long trailer on their wheels.
        Figure f;
        f.Box({-1.2f, 0.6f, -6.0f}, {1.2f, 3.0f, -3.6f}, 1);
        f.Box({-1.25f, 1.1f, -3.4f}, {1.25f, 3.6f, 6.0f}, 1);
        // The coupling fills the gap of 0.2 between tractor and trailer.
        f.Box({-0.3f, 0.6f, -3.6f}, {0.3f, 1.1f, -3.4f}, 1);
        // Four axles with a wheel on each side; only the first, at -5, is under the tractor.
        for (float z : {-5.0f, -2.6f, 4.0f, 5.2f}) {
            f.Box({-1.3f, 0.0f, z - 0.5f}, {-0.9f, 1.0f, z + 0.5f}, 1);
            f.Box({0.9f, 0.0f, z - 0.5f}, {1.3f, 1.0f, z + 0.5f}, 1);
        }
        w::Animation rock;
        rock.length = 2.0f;
        w::Track t;
        // Bone 1 is "body", which holds all the boxes, wheels included.
        t.bone = 1;
        const float s = 0.0175f;  // about 2 degrees about z
        t.keys = {{0.0f, Vec3(), Quat()}, {0.5f, Vec3(), Quat(0, 0, s, 1)}, {1.0f, Vec3(), Quat()}};
        rock.tracks = {t};
        // The file's base name has to match the "file" line in the text below.
        ok = SaveFile(models / "road_train_idle.anim", w::BuildAnimationFile(rock)) && ok;
        ok = WriteBoxModel(models, textures, "road_train", bones, f, 0xFF8A5A20u,
                           "anim idle\n{\n\tfile road_train_idle\n\tactivity IDLE\n}\n") &&
             ok;
    }
    return ok;
}

}  // namespace vehicledata
