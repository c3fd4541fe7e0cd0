// The zombie: a stooped figure of boxes with its walk, run, turn, attack,
// stun and special clips, the ragdoll's collision model and a gib.
#include "zombie_model.h"

#include <cstdio>
#include <string>
#include <vector>

#include "box_mesh.h"
#include "box_pose.h"
#include "physics/collision_model.h"
#include "physics/collision_writer.h"
#include "rig_check.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Vec3;
using namespace actordata;

namespace vehicledata {
namespace {

// Generates the zombie and its gib: meshes, skins, clips, collision files and the descriptions
// that join them. The Bone numbers are the shared key: the figure's boxes, the skeleton, the poses
// and the ragdoll's parts all refer to bones by them. Clips builds its poses on Stoop, and
// WriteZombieModel turns each clip into an animation and checks it before saving. A skeleton or
// animation that fails its check ends the run at once, whereas a failed save only makes the result
// false.
struct Skin {
    const char* name;
    uint32_t colour;  // ARGB
};
constexpr Skin kZombieSkins[] = {{"grey", 0xFF8A8F86u}, {"green", 0xFF5F8A4Au}};
constexpr uint32_t kGibColour = 0xFF7A2020u;

// The values are indices into both kBoneNames and the list from Skeleton, so all three have to
// keep the same order.
enum Bone : uint8_t { kRoot, kBody, kMover, kChest, kHead, kArmL, kArmR, kLegL, kLegR, kFire, kBoneCount };
static_assert(kBody == pose_bones::kBody && kHead == pose_bones::kHead && kLegR == pose_bones::kLegR,
              "the posed bones are numbered as box_pose.h says");
const char* const kBoneNames[kBoneCount] = {"root", "body", "mover", "chest", "Head",
                                            "arm_l", "arm_r", "leg_l", "leg_r", "Fire_01"};
// Heights above the ground; the hip is also the length of a leg.
constexpr float kHip = 0.75f, kShoulder = 1.35f;

Figure ZombieFigure() {
    Figure f;
    for (int side : {-1, 1}) {
        // The figure faces -z, so its left is at negative x and side -1 picks the left limbs.
        const float x = float(side) * 0.15f;
        f.Box({x - 0.1f, 0.0f, -0.1f}, {x + 0.1f, kHip, 0.1f}, side < 0 ? kLegL : kLegR);
        const float s = float(side) * 0.36f;
        f.Box({s - 0.07f, 0.6f, -0.45f}, {s + 0.07f, kShoulder, -0.05f}, side < 0 ? kArmL : kArmR);
    }
    f.Box({-0.28f, kHip - 0.05f, -0.18f}, {0.28f, kHip + 0.2f, 0.18f}, kBody);
    // The boxes stack without gaps: the chest runs from 0.95, where the body's box ends, to 1.40,
    // where the head's begins.
    f.Box({-0.3f, kHip + 0.2f, -0.2f}, {0.3f, kShoulder + 0.05f, 0.15f}, kChest);
    f.Box({-0.13f, kShoulder + 0.05f, -0.3f}, {0.13f, 1.7f, 0.0f}, kHead);
    return f;
}

w::Bone MakeBone(uint8_t index, int parent, Vec3 at) {
    w::Bone b;
    b.name = kBoneNames[index];
    b.parent = parent;
    b.position = at;
    return b;
}

std::vector<w::Bone> Skeleton() {
    // Positions are offsets from the parent, unlike the figure's corners, which are measured from
    // the ground. The head ends up at 0.75 + 0.2 + 0.45 = 1.40, the bottom of its box. The mover
    // hangs on the root and has no boxes, so its travel does not displace the mesh by itself.
    return {MakeBone(kRoot, -1, {}),
            MakeBone(kBody, kRoot, {0, kHip, 0}),
            MakeBone(kMover, kRoot, {}),
            MakeBone(kChest, kBody, {0, 0.2f, 0}),
            MakeBone(kHead, kChest, {0, kShoulder - kHip - 0.15f, -0.1f}),
            MakeBone(kArmL, kChest, {-0.36f, kShoulder - kHip - 0.25f, -0.1f}),
            MakeBone(kArmR, kChest, {0.36f, kShoulder - kHip - 0.25f, -0.1f}),
            MakeBone(kLegL, kBody, {-0.15f, 0, 0}),
            MakeBone(kLegR, kBody, {0.15f, 0, 0}),
            MakeBone(kFire, kArmR, {0, -0.1f, -0.45f})};
}

Pose Stoop() {
    Pose p;
    // The head is a child of the chest, so its -20 undoes the chest's 20 and keeps the face level.
    p.Turn(kChest, 20).Turn(kHead, -20).Turn(kArmL, -70).Turn(kArmR, -70);
    return p;
}
// The phase runs from -1 to 1 and swings the legs in opposite directions, up to 30 degrees each.
Pose Shamble(float phase, float forward) {
    Pose p = Stoop();
    p.Turn(kLegL, 30 * phase).Turn(kLegR, -30 * phase);
    // The body is 0.04 higher as the legs pass each other (phase 0) and back at its base height at
    // full stride.
    p.body.y = 0.04f * (1.0f - std::fabs(phase));
    p.mover.z = forward;
    return p;
}
std::vector<std::pair<float, Pose>> Cycle(float distance) {
    // One cycle is two steps. The mover advances evenly, so the speed is constant: 1.2 in 1.2
    // seconds is 1 unit per second for the walk, 1.8 in 0.6 is 3 for the run. The last pose
    // repeats the first except for the distance covered.
    return {{0, Shamble(0, 0)},
            {0.25f, Shamble(1, distance * 0.25f)},
            {0.5f, Shamble(0, distance * 0.5f)},
            {0.75f, Shamble(-1, distance * 0.75f)},
            {1, Shamble(0, distance)}};
}
Pose Turned(float degrees) {
    Pose p = Stoop();
    // Only a small part of the angle reaches the chest: 25 gives 3.75 degrees. The legs part the
    // same way for either direction.
    p.Turn(kChest, 20, degrees * 0.15f).Turn(kLegL, 10).Turn(kLegR, -10);
    return p;
}

std::vector<Clip> Clips() {
    std::vector<Clip> c;
    const Pose stoop = Stoop();
    Pose sway = stoop;
    sway.Turn(kChest, 25, 5).body.y = -0.02f;
    c.push_back({"idle", 2.0f, {{0, stoop}, {0.5f, sway}, {1, stoop}}});
    // The flag is set for the walk and the run alone, the two clips whose mover travels.
    c.push_back({"walk", 1.2f, Cycle(1.2f), true});
    c.push_back({"run", 0.6f, Cycle(1.8f), true});
    c.push_back({"rot_left", 0.8f, {{0, stoop}, {0.5f, Turned(25)}, {1, stoop}}});
    c.push_back({"rot_right", 0.8f, {{0, stoop}, {0.5f, Turned(-25)}, {1, stoop}}});
    Pose raised = stoop;
    raised.Turn(kArmR, -150).Turn(kChest, 5);
    Pose struck = stoop;
    struck.Turn(kArmR, -60).Turn(kChest, 35);
    // The arm takes 0.4 seconds to rise and 0.15 to come down, which makes the blow quick.
    c.push_back({"attack", 1.0f, {{0, stoop}, {0.4f, raised}, {0.55f, struck}, {1, stoop}}});
    Pose dazed = stoop;
    dazed.Turn(kHead, 10, 20).Turn(kArmL, -20).Turn(kArmR, -20);
    c.push_back({"stun", 1.5f, {{0, stoop}, {0.5f, dazed}, {1, stoop}}});
    Pose wind = stoop;
    wind.Turn(kArmL, -120, -30).Turn(kArmR, -120, 30).Turn(kHead, -30);
    // Ends in the wound-up pose instead of returning to the stoop, so what plays next starts from
    // raised arms.
    c.push_back({"spec_attack", 1.4f, {{0, stoop}, {0.5f, wind}, {1, wind}}});
    return c;
}

struct Sequence {
    // Has to equal a name in Clips, since the description puts "zombie_" in front of it to name
    // the file.
    const char* clip;
    const char* activity;
    const char* commands;  // the "fc" block's lines, or null
};
// The attack's command at 0.5 falls between the raised arm at 0.4 and the strike at 0.55; the clip
// lasts one second, so seconds and fractions agree.
const Sequence kSequences[] = {
    {"idle", "IDLE", nullptr},
    {"walk", "WALK", nullptr},
    {"run", "RUN", nullptr},
    {"rot_left", "ROT_LEFT", nullptr},
    {"rot_right", "ROT_RIGHT", nullptr},
    {"attack", "ATTACK", "\t\ttime 0.5 ai_attack1 arm_r\n"},
    {"stun", "STUN", nullptr},
    {"spec_attack", "SPEC_ATTACK", nullptr},
};

// The ragdoll: a box on each limb's bone, in that bone's frame.
std::vector<uint8_t> RagdollImage() {
    vk2::CollisionWriter image;
    struct Part {
        uint8_t bone;
        float half[3];
        float centre[3];
    };
    // Centres are offsets from the bone, which sits at the joint. A leg's box, with half height
    // 0.37 and centre -0.37, hangs from the hip down to 0.74 of its 0.75 length.
    const Part parts[] = {
        {kBody, {0.28f, 0.12f, 0.18f}, {0, 0.07f, 0}},
        {kChest, {0.3f, 0.3f, 0.17f}, {0, 0.3f, 0}},
        {kHead, {0.13f, 0.15f, 0.15f}, {0, 0.15f, 0}},
        {kArmL, {0.07f, 0.2f, 0.07f}, {0, -0.2f, 0}},
        {kArmR, {0.07f, 0.2f, 0.07f}, {0, -0.2f, 0}},
        {kLegL, {0.1f, 0.37f, 0.1f}, {0, -0.37f, 0}},
        {kLegR, {0.1f, 0.37f, 0.1f}, {0, -0.37f, 0}},
    };
    for (const Part& p : parts) {
        vk2::CollisionWriter::Body body;
        body.name = kBoneNames[p.bone];
        // Taken before the shape is added, so it is the index that shape is about to get: 0 for
        // the body, 1 for the chest.
        body.first = static_cast<int32_t>(image.shapes.size());
        body.count = 1;
        vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(p.half[0], p.half[1], p.half[2]);
        // Elements 9 to 11 of the transform hold the translation.
        for (int k = 0; k < 3; ++k) box.transform[9 + k] = p.centre[k];
        box.material = "Flesh";
        box.name = kBoneNames[p.bone];
        image.shapes.push_back(box);
        image.bodies.push_back(body);
    }
    return image.Build();
}

std::vector<uint8_t> GibImage() {
    vk2::CollisionWriter image;
    vk2::CollisionWriter::Body body;
    body.name = "root";
    image.bodies.push_back(body);
    // Half extents, matching the gib's mesh, a cube of 0.2.
    vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(0.1f, 0.1f, 0.1f);
    box.material = "Flesh";
    image.shapes.push_back(box);
    return image.Build();
}

std::string VehicleSkin(const std::string& texture) {
    return "materials\n{\n\tmaterial \"chess/skinned\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture "
           "\"textures/vehicles/" +
           texture + "\" } }\n\t}\n}\n";
}

}  // namespace

bool WriteZombieModel(const fs::path& models, const fs::path& textures) {
    const std::vector<w::Bone> bones = Skeleton();
    std::string fault = vk2::tools::CheckSkeleton(bones);
    // An empty text means no fault. Nothing has been saved yet at this point.
    if (!fault.empty()) {
        std::fprintf(stderr, "vehicledata: zombie: %s\n", fault.c_str());
        return false;
    }
    bool ok = true;
    for (const Clip& c : Clips()) {
        const w::Animation a = ClipAnimation(c);
        fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
        // Clips saved before the faulty one stay on disk.
        if (!fault.empty()) {
            std::fprintf(stderr, "vehicledata: zombie: %s\n", fault.c_str());
            return false;
        }
        ok = SaveFile(models / ("zombie_" + c.name + ".anim"), w::BuildAnimationFile(a)) && ok;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(ZombieFigure())};
    ok = SaveFile(models / "zombie.mdl", w::BuildModelFile(model)) && ok;
    std::string description = "mesh zombie\n";
    for (const Skin& s : kZombieSkins) {
        const std::string texture = std::string("zombie_") + s.name;
        ok = SaveFile(textures / (texture + ".dds"), SolidTexture(s.colour)) && ok;
        ok = SaveFile(models / (texture + ".mdf"), VehicleSkin(texture)) && ok;
        description += std::string("skin ") + s.name + " " + texture + "\n";
    }
    // Names the bone by its text in kBoneNames, so renaming kMover's entry means changing this
    // line too.
    description += "moverBone mover\n";
    for (const Sequence& s : kSequences) {
        std::string name = s.activity;
        // The anim's name is the activity in lower case, "SPEC_ATTACK" becoming "spec_attack"; the
        // underscore passes unchanged.
        for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        description += "anim " + name + "\n{\n\tfile zombie_" + s.clip + "\n\tactivity " + s.activity + "\n";
        if (s.commands) description += std::string("\tfc\n\t{\n") + s.commands + "\t}\n";
        description += "}\n";
    }
    ok = SaveFile(models / "zombie.mdp", vk2::BuildModelPhysicsFile(RagdollImage())) && ok;
    description += "physics zombie\n";
    ok = SaveFile(models / "zombie.model", description) && ok;

    // The gib: one small box.
    std::vector<w::Bone> gibBones(1);
    gibBones[0].name = "root";
    gibBones[0].parent = -1;
    Figure gib;
    gib.Box({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, 0);
    w::Model gibModel;
    gibModel.bones = gibBones;
    gibModel.meshes = {FigureMesh(gib)};
    ok = SaveFile(models / "zombie_gib.mdl", w::BuildModelFile(gibModel)) && ok;
    // The gibs take the zombie's skin by name: one of each.
    ok = SaveFile(textures / "zombie_gib.dds", SolidTexture(kGibColour)) && ok;
    ok = SaveFile(models / "zombie_gib.mdf", VehicleSkin("zombie_gib")) && ok;
    ok = SaveFile(models / "zombie_gib.mdp", vk2::BuildModelPhysicsFile(GibImage())) && ok;
    std::string gibText = "mesh zombie_gib\n";
    // Both skin names point to the one gib material, so a gib asked for as "grey" or "green" finds
    // a skin and looks the same.
    for (const Skin& s : kZombieSkins) gibText += std::string("skin ") + s.name + " zombie_gib\n";
    ok = SaveFile(models / "zombie_gib.model", gibText + "physics zombie_gib\n") && ok;
    return ok;
}

}  // namespace vehicledata
