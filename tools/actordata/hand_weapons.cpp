// The hand weapons' models: boxes on the root bone, the sword's trail and
// strike bones, and collision models (physics/collision_writer.h) for the
// shield and the grenades.
#include "hand_weapons.h"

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
using vk2::Vec3;

namespace actordata {
namespace {


// The name goes into the texture's and the .mdf's file names and is the skin's name in the .model.
struct Skin {
    const char* name;
    uint32_t colour;  // ARGB
};

// Boxes are in the model's space. With collision set there must be at least one box, as the
// collision box is made from their extents.
struct HandWeapon {
    const char* name;
    std::vector<std::pair<Vec3, Vec3>> boxes;  // min, max
    std::vector<w::Bone> bones;                // none: the root only
    std::vector<Skin> skins;
    bool collision = false;  // a collision box around the boxes
};

// Checks the skeleton before saving anything, so a bad one leaves no files. After that a failed
// save only clears ok and the remaining files are still tried.
bool Write(const HandWeapon& h, const fs::path& folder, const fs::path& textures) {
    Figure b;
    // Starts inside out, so the first box replaces both corners whatever its place.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const auto& [min, max] : h.boxes) {
        b.Box(min, max);
        lo = {std::fmin(lo.x, min.x), std::fmin(lo.y, min.y), std::fmin(lo.z, min.z)};
        hi = {std::fmax(hi.x, max.x), std::fmax(hi.y, max.y), std::fmax(hi.z, max.z)};
    }
    std::vector<w::Bone> bones = h.bones;
    if (bones.empty()) {
        bones.resize(1);
        bones[0].name = "root";
    }
    const std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: %s: %s\n", h.name, fault.c_str());
        return false;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(b)};
    const std::string name = h.name;
    bool ok = SaveFile(folder / (name + ".mdl"), w::BuildModelFile(model));
    std::string description = "mesh " + name + "\n";
    for (const Skin& s : h.skins) {
        // Only the texture carries the "weapon_" prefix: the sword's bloody skin is
        // weapon_sword_bloody.dds, but sword_bloody.mdf.
        const std::string texture = "weapon_" + name + "_" + s.name;
        ok = SaveFile(textures / (texture + ".dds"), SolidTexture(s.colour)) && ok;
        const char* pattern = name == "shield" ? "actors/shield" : "actors/skinned";
        ok = SaveFile(folder / (name + "_" + s.name + ".mdf"), SkinFile(texture, pattern)) && ok;
        description += std::string("skin ") + s.name + " " + name + "_" + s.name + "\n";
    }
    if (h.collision) {
        vk2::CollisionWriter image;
        vk2::CollisionWriter::Body body;
        body.name = name;
        image.bodies.push_back(body);
        // Box takes half sizes: the shield, 1.2 by 1.6 by 0.1, gives 0.6, 0.8 and 0.05. The shape
        // is centred on its own origin, hence the translation after it. That is zero for the
        // symmetric shield and grenades, but a box from z = -1 to 0.2 would need -0.4.
        vk2::CollisionWriter::Shape box =
            vk2::CollisionWriter::Box((hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f);
        // The box's centre in the model's frame (the shape's translation row).
        box.transform[9] = (hi.x + lo.x) * 0.5f;
        box.transform[10] = (hi.y + lo.y) * 0.5f;
        box.transform[11] = (hi.z + lo.z) * 0.5f;
        box.material = "Default";
        image.shapes.push_back(box);
        // The "physics" entry is added only along with the .mdp it names.
        ok = SaveFile(folder / (name + ".mdp"), vk2::BuildModelPhysicsFile(image.Build())) && ok;
        description += "physics " + name + "\n";
    }
    // Saved last, when the skins and the physics entry have been gathered in the description.
    return SaveFile(folder / (name + ".model"), description) && ok;
}

// Parent is an index into the weapon's own bone list, -1 for the root, and the position is
// relative to that parent.
w::Bone MakeBone(const char* name, int parent, const Vec3& at) {
    w::Bone b;
    b.name = name;
    b.parent = parent;
    b.position = at;
    return b;
}

}  // namespace

bool WriteHandWeaponModels(const fs::path& models, const fs::path& textures) {
    const fs::path folder = models / "weapons";
    std::error_code ec;
    // With ec the call reports failure without throwing; a folder that already exists is fine. The
    // error is not looked at here, as a missing folder shows up when the saves fail.
    fs::create_directories(folder, ec);
    // Empty bones mean a root alone. The sword lists its own, with "blade_tip" at z = -0.9, a
    // little short of the blade's end at -1.
    const HandWeapon weapons[] = {
        // Grip behind the guard, the blade ahead to z = -1.
        {"sword",
         {{{-0.02f, -0.02f, 0.0f}, {0.02f, 0.02f, 0.2f}},
          {{-0.1f, -0.02f, -0.03f}, {0.1f, 0.02f, 0.0f}},
          {{-0.03f, -0.008f, -1.0f}, {0.03f, 0.008f, -0.03f}}},
         {MakeBone("root", -1, {}), MakeBone("blade_base", 0, {0, 0, -0.05f}), MakeBone("blade_tip", 0, {0, 0, -0.9f})},
         {{"default", colours::kSword}, {"bloody", colours::kSwordBloody}},
         false},
        {"shield", {{{-0.6f, -0.8f, -0.05f}, {0.6f, 0.8f, 0.05f}}}, {}, {{"default", colours::kShield}}, true},
        {"hand_grenade", {{{-0.08f, -0.08f, -0.08f}, {0.08f, 0.08f, 0.08f}}}, {}, {{"default", colours::kHandGrenade}}, true},
        {"rolling_grenade", {{{-0.13f, -0.05f, -0.13f}, {0.13f, 0.05f, 0.13f}}}, {}, {{"default", colours::kRollingGrenade}}, true},
    };
    bool ok = true;
    // Write comes first so that every weapon is tried, whatever happened to the ones before it.
    for (const HandWeapon& h : weapons) ok = Write(h, folder, textures) && ok;
    return ok;
}

}  // namespace actordata
