// The mounted gun's model, written by actordata next to the player's
// (included into main.cpp after its helpers: the box figure, the skinned
// mesh, the solid texture and the skin file).
//   models/actors/turret.mdl    a base, a turning housing and two barrels,
//                               facing -z
//   models/actors/turret.model  skin "metal"
//   models/actors/turret_metal.mdf, textures/actors/turret_metal.dds
// The skeleton: "root" (0, the base), "Rot" (1, the yaw joint, 1 unit up),
// "Aim" (2, the pitch joint above it), and the barrels' muzzles "Fire01"
// (3, right) and "Fire02" (4, left), 1.2 units ahead of "Aim".
#pragma once

namespace turret {

constexpr uint32_t kMetalColour = actordata::colours::kTurret;
enum Bone : uint8_t { kRoot, kRot, kAim, kFire01, kFire02, kCount };
const char* const kNames[kCount] = {"root", "Rot", "Aim", "Fire01", "Fire02"};
constexpr float kRotY = 1.0f, kAimY = 0.25f, kBarrelX = 0.15f, kBarrelLength = 1.2f;

inline std::vector<w::Bone> Skeleton() {
    auto bone = [](uint8_t index, int parent, Vec3 at) {
        w::Bone b;
        b.name = kNames[index];
        b.parent = parent;
        b.position = at;
        return b;
    };
    return {bone(kRoot, -1, {}), bone(kRot, kRoot, {0, kRotY, 0}), bone(kAim, kRot, {0, kAimY, 0}),
            bone(kFire01, kAim, {kBarrelX, 0, -kBarrelLength}), bone(kFire02, kAim, {-kBarrelX, 0, -kBarrelLength})};
}

inline Figure Shape() {
    Figure f;
    f.Box({-0.4f, 0.0f, -0.4f}, {0.4f, 0.2f, 0.4f}, kRoot);           // the foot
    f.Box({-0.1f, 0.2f, -0.1f}, {0.1f, kRotY, 0.1f}, kRoot);          // the post
    f.Box({-0.3f, kRotY, -0.35f}, {0.3f, kRotY + 0.45f, 0.35f}, kAim);  // the housing
    for (float x : {kBarrelX, -kBarrelX})
        f.Box({x - 0.04f, kRotY + kAimY - 0.04f, -kBarrelLength}, {x + 0.04f, kRotY + kAimY + 0.04f, -0.35f}, kAim);
    return f;
}

// False (after a message) when the skeleton does not pass the rig check.
inline bool Write(const fs::path& models, const fs::path& textures) {
    const std::vector<w::Bone> bones = Skeleton();
    const std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) return Fail("turret: " + fault);
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(Shape())};
    Save(models / "turret.mdl", w::BuildModelFile(model));
    Save(textures / "turret_metal.dds", SolidTexture(kMetalColour));
    Save(models / "turret_metal.mdf", SkinFile("turret_metal"));
    Save(models / "turret.model", std::string("mesh turret\nskin metal turret_metal\n"));
    return true;
}

}  // namespace turret
