// The firearms' models: a receiver, a stock and a barrel of boxes on one
// bone, the muzzle bone "Fire_01" at the barrel's end and "Sight" above.
#include "weapons.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actor_colours.h"
#include "box_mesh.h"
#include "rig_check.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Vec3;

namespace actordata {
namespace {


struct WeaponShape {
    const char* name;
    uint32_t colour;    // ARGB
    float barrel;       // barrel length ahead of the receiver
    float thickness;    // barrel half width
    bool magazine;      // a box magazine (else a tube under the barrel)
};

bool WriteWeapon(const WeaponShape& s, const fs::path& folder, const fs::path& textures) {
    // Receiver from z = -0.1 to 0.25, stock behind it, barrel ahead to the muzzle.
    const float muzzle = -0.1f - s.barrel;
    Figure b;
    b.Box({-0.03f, -0.05f, -0.1f}, {0.03f, 0.05f, 0.25f});
    b.Box({-0.025f, -0.08f, 0.25f}, {0.025f, 0.03f, 0.5f});
    b.Box({-s.thickness, -s.thickness, muzzle}, {s.thickness, s.thickness, -0.1f});
    b.Box({-0.02f, -0.2f, 0.0f}, {0.02f, -0.05f, 0.06f});  // the magazine or the grip
    // The rifle's curved magazine hangs low; the shotgun's tube runs under
    // its barrel.
    if (s.magazine)
        b.Box({-0.025f, -0.3f, -0.09f}, {0.025f, -0.05f, -0.02f});
    else
        b.Box({-0.02f, -0.07f, muzzle + 0.1f}, {0.02f, -0.03f, -0.1f});

    std::vector<w::Bone> bones(3);
    bones[0].name = "root";
    bones[1].name = "Fire_01";
    bones[1].parent = 0;
    bones[1].position = Vec3{0, 0, muzzle};
    bones[2].name = "Sight";
    bones[2].parent = 0;
    bones[2].position = Vec3{0, 0.08f, 0.1f};
    const std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: %s: %s\n", s.name, fault.c_str());
        return false;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(b)};
    const std::string name = s.name;
    const std::string texture = "weapon_" + name;
    bool ok = SaveFile(folder / (name + ".mdl"), w::BuildModelFile(model));
    ok = SaveFile(textures / (texture + ".dds"), SolidTexture(s.colour)) && ok;
    ok = SaveFile(folder / (name + "_default.mdf"), SkinFile(texture)) && ok;
    ok = SaveFile(folder / (name + ".model"), "mesh " + name + "\nskin default " + name + "_default\n") && ok;
    return ok;
}

}  // namespace

bool WriteWeaponModels(const fs::path& models, const fs::path& textures) {
    const fs::path folder = models / "weapons";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const WeaponShape shapes[] = {
        {"akm", colours::kAkm, 0.5f, 0.015f, true},
        {"shotgun", colours::kShotgun, 0.9f, 0.025f, false},
    };
    bool ok = true;
    for (const WeaponShape& s : shapes) ok = WriteWeapon(s, folder, textures) && ok;
    return ok;
}

}  // namespace actordata
