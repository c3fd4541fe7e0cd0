// The GPS arrow: a shaft and a head, both boxes, on one bone.
#include "gps_arrow_model.h"

#include <string>
#include <vector>

#include "box_mesh.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using namespace actordata;

namespace vehicledata {

namespace {

// ARGB, fully opaque.
constexpr uint32_t kArrowColour = 0xFFF0D020u;

// Takes the bare texture name; the folder is added here and the extension left out.
std::string ArrowSkin(const std::string& texture) {
    return "materials\n{\n\tmaterial \"chess/skinned\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture "
           "\"textures/vehicles/" +
           texture + "\" } }\n\t}\n}\n";
}

}  // namespace

bool WriteGpsArrowModel(const fs::path& models, const fs::path& textures) {
    std::vector<w::Bone> bones(1);
    bones[0].name = "root";
    bones[0].parent = -1;
    Figure arrow;
    // The shaft ends at z = -0.2, exactly where the head begins, so the boxes meet without a gap.
    // The last argument is the bone, here the root.
    arrow.Box({-0.08f, -0.08f, -0.2f}, {0.08f, 0.08f, 0.7f}, 0);
    arrow.Box({-0.3f, -0.1f, -0.7f}, {0.3f, 0.1f, -0.2f}, 0);
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(arrow)};
    // Names the texture, the material file and the skin line alike, so they can't drift apart.
    const std::string texture = "gps_arrow_yellow";
    bool ok = SaveFile(models / "gps_arrow.mdl", w::BuildModelFile(model));
    // The save stands before "&& ok" so that it still runs after an earlier failure.
    ok = SaveFile(textures / (texture + ".dds"), SolidTexture(kArrowColour)) && ok;
    ok = SaveFile(models / (texture + ".mdf"), ArrowSkin(texture)) && ok;
    ok = SaveFile(models / "gps_arrow.model", "mesh gps_arrow\nskin yellow " + texture + "\n") && ok;
    return ok;
}

}  // namespace vehicledata
