// The elevator's platform: one box on a root bone, its collision box, and
// the OPEN sequence the elevator plays while it travels (it holds still:
// the platform must stay on its collision box).
#include "lift_model.h"

#include <cstdio>
#include <string>
#include <vector>

#include "actor_colours.h"
#include "box_mesh.h"
#include "physics/collision_writer.h"
#include "rig_check.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Quat;
using vk2::Vec3;

namespace actordata {

namespace {
constexpr uint32_t kLiftColour = colours::kLift;
// The top face lies at y = 0, so the model's origin is on the surface that carries riders. The
// drawn box and the collision box are both derived from these two corners, so a change here keeps
// them matched.
const Vec3 kMin{-1.0f, -0.2f, -1.0f}, kMax{1.0f, 0.0f, 1.0f};
}  // namespace

bool WriteLiftModel(const fs::path& models, const fs::path& textures) {
    const fs::path folder = models.parent_path() / "objects" / "lift";
    std::error_code ec;
    // Everything in objects/lift goes, hand-made files included, and a fault found further down
    // returns with the folder already emptied.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    std::vector<w::Bone> bones(2);
    bones[0].name = "root";
    bones[1].name = "platform";
    bones[1].parent = 0;
    const std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: lift: %s\n", fault.c_str());
        return false;
    }
    Figure f;
    // The 1 is the index of "platform" in bones; the track below moves the same bone, so the two
    // numbers must change together.
    f.Box(kMin, kMax, 1);
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(f)};
    bool ok = SaveFile(folder / "lift.mdl", w::BuildModelFile(model));
    // The call stands before "&& ok" so that this file is still written after an earlier one
    // failed, while the failure is kept for the result.
    ok = SaveFile(textures / "lift_default.dds", SolidTexture(kLiftColour)) && ok;
    ok = SaveFile(folder / "lift_default.mdf", SkinFile("lift_default")) && ok;

    vk2::CollisionWriter image;
    vk2::CollisionWriter::Body body;
    body.name = "lift";
    image.bodies.push_back(body);
    // Box takes half sizes: here 1, 0.1 and 1.
    vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(
        (kMax.x - kMin.x) * 0.5f, (kMax.y - kMin.y) * 0.5f, (kMax.z - kMin.z) * 0.5f);
    // The last three elements shift the box to its centre, (0, -0.1, 0); without them it would
    // stick out 0.1 above the platform.
    box.transform[9] = (kMax.x + kMin.x) * 0.5f;
    box.transform[10] = (kMax.y + kMin.y) * 0.5f;
    box.transform[11] = (kMax.z + kMin.z) * 0.5f;
    box.material = "Default";
    image.shapes.push_back(box);
    ok = SaveFile(folder / "lift.mdp", vk2::BuildModelPhysicsFile(image.Build())) && ok;

    w::Animation open;
    open.length = 1.0f;
    w::Track track;
    track.bone = 1;
    track.keys = {{0.0f, Vec3{}, Quat(0, 0, 0, 1)}, {1.0f, Vec3{}, Quat(0, 0, 0, 1)}};
    open.tracks = {track};
    const std::string animFault = vk2::tools::CheckAnimation(open, bones.size(), "lift_open");
    if (!animFault.empty()) {
        std::fprintf(stderr, "actordata: %s\n", animFault.c_str());
        return false;
    }
    ok = SaveFile(folder / "lift_open.anim", w::BuildAnimationFile(open)) && ok;
    // The names carry no extension and must match the files saved above.
    const std::string description =
        "mesh lift\nskin default lift_default\nphysics lift\nanim open\n{\n\tfile lift_open\n\tactivity OPEN\n}\n";
    return SaveFile(folder / "lift.model", description) && ok;
}

}  // namespace actordata
