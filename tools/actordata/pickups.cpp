// The pick-ups' and cocoons' models: boxes on a root bone with their
// collision box; the cocoon sways while it waits and shrinks while it is
// harvested.
#include "pickups.h"

#include <cmath>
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

// Writes a one-box model for each row of kPickups, with its texture, skin, collision box and
// .model text. WritePickupModels first empties the rows' folders and then calls WriteOne for each
// row; the two passes must stay apart because rows can share a folder. An animated row gets a
// second bone that carries the box, and two clips that turn it. A failed check ends that row only,
// and the result is true when all rows succeeded.
struct Pickup {
    const char* folder;  // below models/objects/
    const char* name;
    Vec3 min, max;
    uint32_t colour;  // ARGB
    bool animated = false;
};

// The boxes start at y = 0, so each model stands on its origin. The folders named here are deleted
// with their contents before writing, so nothing else should be kept in them.
const Pickup kPickups[] = {
    {"items", "healthkit", {-0.2f, 0.0f, -0.15f}, {0.2f, 0.2f, 0.15f}, colours::kHealthkit},
    {"items", "grenade_box", {-0.2f, 0.0f, -0.15f}, {0.2f, 0.18f, 0.15f}, colours::kGrenadeBox},
    {"ammo_box", "ammo_box", {-0.25f, 0.0f, -0.15f}, {0.25f, 0.25f, 0.15f}, colours::kAmmoBox},
    {"weapons/ammo", "ammo_shotgun", {-0.2f, 0.0f, -0.12f}, {0.2f, 0.15f, 0.12f}, colours::kAmmoShotgun},
    {"cocoon", "cocoon", {-0.4f, 0.0f, -0.4f}, {0.4f, 1.6f, 0.4f}, colours::kCocoon, true},
};

// Despite the name, the track drives bone 1, the "body" under the root, so it suits only a
// skeleton with that second bone. The positions stay at their default and only the turn changes.
w::Track RootTrack(const std::vector<std::pair<float, Quat>>& turns) {
    w::Track t;
    t.bone = 1;
    for (const auto& [time, q] : turns) t.keys.push_back({time, Vec3{}, q});
    return t;
}

bool WriteOne(const Pickup& p, const fs::path& objects, const fs::path& textures) {
    const fs::path folder = objects / p.folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::vector<w::Bone> bones(1);
    bones[0].name = "root";
    if (p.animated) {
        w::Bone body;
        body.name = "body";
        body.parent = 0;
        bones.push_back(body);
    }
    const std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: %s: %s\n", p.name, fault.c_str());
        return false;
    }
    Figure f;
    // An animated box hangs on bone 1, the one the tracks turn; on the root it would stand still.
    f.Box(p.min, p.max, p.animated ? 1 : 0);
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(f)};
    const std::string name = p.name;
    bool ok = SaveFile(folder / (name + ".mdl"), w::BuildModelFile(model));
    // The textures go into one common folder, so they carry a prefix; the skin stays in the
    // pick-up's own folder without it.
    const std::string texture = "pickup_" + name;
    ok = SaveFile(textures / (texture + ".dds"), SolidTexture(p.colour)) && ok;
    ok = SaveFile(folder / (name + "_default.mdf"), SkinFile(texture)) && ok;

    vk2::CollisionWriter image;
    vk2::CollisionWriter::Body body;
    body.name = name;
    image.bodies.push_back(body);
    // The shape takes half sizes: the ammo_box, 0.5 wide and 0.25 high, gives 0.25 and 0.125.
    vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(
        (p.max.x - p.min.x) * 0.5f, (p.max.y - p.min.y) * 0.5f, (p.max.z - p.min.z) * 0.5f);
    // Moves the shape to the middle of the bounds. The cocoon spans 0 to 1.6 in height, so its
    // centre goes to 0.8; left at the origin, half of the shape would lie below the ground.
    box.transform[9] = (p.max.x + p.min.x) * 0.5f;
    box.transform[10] = (p.max.y + p.min.y) * 0.5f;
    box.transform[11] = (p.max.z + p.min.z) * 0.5f;
    box.material = "Default";
    image.shapes.push_back(box);
    ok = SaveFile(folder / (name + ".mdp"), vk2::BuildModelPhysicsFile(image.Build())) && ok;

    std::string description = "mesh " + name + "\nskin default " + name + "_default\nphysics " + name + "\n";
    if (p.animated) {
        // IDLE sways a little; HARVEST_WAIT bows the pod down and back.
        const float sway = 3.0f * 3.14159265f / 360.0f, bow = 20.0f * 3.14159265f / 360.0f;
        // The angles above are half angles, as a quaternion needs: 3 * pi / 360 is half of 3
        // degrees, so the sway is 3 degrees and the bow 20, both about x. Each clip starts and
        // ends upright, so it can repeat without a jump.
        w::Animation idle;
        idle.length = 2.0f;
        idle.tracks = {RootTrack({{0.0f, Quat(0, 0, 0, 1)},
                                  {0.5f, Quat(std::sin(sway), 0, 0, std::cos(sway))},
                                  {1.0f, Quat(0, 0, 0, 1)}})};
        w::Animation harvest;
        harvest.length = 0.8f;
        harvest.tracks = {RootTrack({{0.0f, Quat(0, 0, 0, 1)},
                                     {0.5f, Quat(std::sin(bow), 0, 0, std::cos(bow))},
                                     {1.0f, Quat(0, 0, 0, 1)}})};
        // The clip names here form the file names that the two anim blocks below spell out, so
        // both places must change together.
        for (const auto& [clip, anim] : {std::pair{"idle", &idle}, std::pair{"harvest_wait", &harvest}}) {
            const std::string file = name + "_" + clip;
            const std::string animFault = vk2::tools::CheckAnimation(*anim, bones.size(), file);
            if (!animFault.empty()) {
                std::fprintf(stderr, "actordata: %s\n", animFault.c_str());
                return false;
            }
            ok = SaveFile(folder / (file + ".anim"), w::BuildAnimationFile(*anim)) && ok;
        }
        description += "anim idle\n{\n\tfile " + name + "_idle\n\tactivity IDLE\n}\n";
        description += "anim harvest_wait\n{\n\tfile " + name + "_harvest_wait\n\tactivity HARVEST_WAIT\n}\n";
    }
    return SaveFile(folder / (name + ".model"), description) && ok;
}

}  // namespace

bool WritePickupModels(const fs::path& models, const fs::path& textures) {
    // Steps from models/actors to its sibling models/objects. A trailing slash on the path would
    // break this, as parent_path would then strip only the slash.
    const fs::path objects = models.parent_path() / "objects";
    std::error_code ec;
    // Done for all rows before any is written: healthkit and grenade_box share "items", so
    // clearing it row by row would delete the healthkit just saved.
    for (const Pickup& p : kPickups) fs::remove_all(objects / p.folder, ec);
    bool ok = true;
    for (const Pickup& p : kPickups) ok = WriteOne(p, objects, textures) && ok;
    return ok;
}

}  // namespace actordata
