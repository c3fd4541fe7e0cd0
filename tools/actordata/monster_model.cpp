// The generic monster's model: a hunched figure of boxes with its walk,
// run, turn, threat, knock-back and death clips.
#include "monster_model.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actor_colours.h"
#include "bone_boxes.h"
#include "box_mesh.h"
#include "box_pose.h"
#include "rig_check.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Quat;
using vk2::Vec3;

namespace actordata {
namespace {

constexpr uint32_t kMonsterColour = colours::kMonster;

enum Bone : uint8_t { kRoot, kBody, kMover, kChest, kHead, kArmL, kArmR, kLegL, kLegR, kBoneCount };
// Poses address bones by these numbers, so both lists must agree. The count is checked too, since
// a pose has room for at most kMost bones.
static_assert(kBody == pose_bones::kBody && kMover == pose_bones::kMover && kChest == pose_bones::kChest &&
              kHead == pose_bones::kHead && kArmL == pose_bones::kArmL && kArmR == pose_bones::kArmR &&
              kLegL == pose_bones::kLegL && kLegR == pose_bones::kLegR && kBoneCount <= pose_bones::kMost,
              "the posed bones are numbered as box_pose.h says");
const char* const kBoneNames[kBoneCount] = {"root", "body", "mover", "chest", "head",
                                            "arm_l", "arm_r", "leg_l", "leg_r"};
// Heights above the ground, which Skeleton subtracts to get offsets from the parent.
constexpr float kHip = 0.7f, kShoulder = 1.25f;

// Boxes are in model space with the ground at y = 0, and each leg is a single box from there to
// the hip.
Figure MonsterFigure() {
    Figure f;
    for (int side : {-1, 1}) {
        const float x = float(side) * 0.15f;
        f.Box({x - 0.1f, 0.0f, -0.12f}, {x + 0.1f, kHip, 0.12f}, side < 0 ? kLegL : kLegR);
        const float s = float(side) * 0.38f;
        // The arms hang ahead of the body, from z = -0.25 to -0.05, which gives the figure its
        // stoop even at rest.
        f.Box({s - 0.08f, 0.45f, -0.25f}, {s + 0.08f, kShoulder, -0.05f}, side < 0 ? kArmL : kArmR);
    }
    f.Box({-0.3f, kHip - 0.05f, -0.2f}, {0.3f, kHip + 0.25f, 0.2f}, kBody);
    f.Box({-0.34f, kHip + 0.25f, -0.3f}, {0.34f, kShoulder + 0.05f, 0.15f}, kChest);
    f.Box({-0.14f, kShoulder + 0.05f, -0.42f}, {0.14f, 1.6f, -0.1f}, kHead);
    // The hump on its back.
    f.Box({-0.3f, 0.95f, 0.1f}, {0.3f, 1.5f, 0.5f}, kChest);
    return f;
}

std::vector<w::Bone> Skeleton() {
    auto bone = [](uint8_t index, int parent, Vec3 at) {
        w::Bone b;
        b.name = kBoneNames[index];
        b.parent = parent;
        b.position = at;
        return b;
    };
    // The order must be the enum's, because a bone's place in this list is its number and the
    // parent refers to it. Offsets add up along the chain: the chest is at 0.7 + 0.25 = 0.95 and
    // the arms at 0.95 + 0.3 = 1.25, the shoulder height.
    return {bone(kRoot, -1, {}),
            bone(kBody, kRoot, {0, kHip, 0}),
            bone(kMover, kRoot, {}),
            bone(kChest, kBody, {0, 0.25f, 0}),
            bone(kHead, kChest, {0, kShoulder - kHip - 0.2f, -0.1f}),
            bone(kArmL, kChest, {-0.38f, kShoulder - kHip - 0.25f, -0.15f}),
            bone(kArmR, kChest, {0.38f, kShoulder - kHip - 0.25f, -0.15f}),
            bone(kLegL, kBody, {-0.15f, 0, 0}),
            bone(kLegR, kBody, {0.15f, 0, 0})};
}

// The head is a child of the chest, so it turns back by the same 15 to stay level while the chest
// leans.
Pose Hunch() {
    Pose p;
    p.Turn(kChest, 15).Turn(kHead, -15);
    return p;
}
// Phase runs from -1 to 1 and scales the limbs, arms against legs. The body rises by 0.05 at phase
// 0, where the legs pass each other, and not at all at either extreme.
Pose Stride(float phase, float forward) {
    Pose p = Hunch();
    p.Turn(kLegL, 35 * phase).Turn(kLegR, -35 * phase).Turn(kArmL, -30 * phase).Turn(kArmR, 30 * phase);
    p.body.y = 0.05f * (1.0f - std::fabs(phase));
    p.mover.z = forward;
    return p;
}
// A full cycle covering `distance` forward.
std::vector<std::pair<float, Pose>> Cycle(float distance) {
    // Times are fractions of the clip's length, and the distance grows in step with them, so the
    // speed is even: 1.5 units over walk's 1 s, 2.0 over run's 0.5 s. The first and last keys
    // differ only in the mover, which lets the cycle repeat.
    return {{0, Stride(0, 0)},
            {0.25f, Stride(1, distance * 0.25f)},
            {0.5f, Stride(0, distance * 0.5f)},
            {0.75f, Stride(-1, distance * 0.75f)},
            {1, Stride(0, distance)}};
}
Pose Turned(float degrees) {
    Pose p = Hunch();
    // The chest keeps its lean of 15 beside the sideways part, which is 0.15 of the asked angle:
    // 50 gives 7.5.
    p.Turn(kChest, 15, degrees * 0.15f).Turn(kLegL, 12).Turn(kLegR, -12);
    return p;
}

// Clip names end up in the file names and must match those in kSequences. The trailing true goes
// with walk, run and casted_front, the clips that move the mover.
std::vector<Clip> Clips() {
    std::vector<Clip> c;
    const Pose hunch = Hunch();
    Pose breath = hunch;
    breath.Turn(kChest, 20).body.y = -0.02f;
    c.push_back({"idle", 2.0f, {{0, hunch}, {0.5f, breath}, {1, hunch}}});
    c.push_back({"walk", 1.0f, Cycle(1.5f), true});
    c.push_back({"run", 0.5f, Cycle(2.0f), true});
    c.push_back({"rot_left", 0.6f, {{0, hunch}, {0.5f, Turned(25)}, {1, hunch}}});
    c.push_back({"rot_right", 0.6f, {{0, hunch}, {0.5f, Turned(-25)}, {1, hunch}}});
    c.push_back({"rot_back_left", 0.9f, {{0, hunch}, {0.5f, Turned(50)}, {1, hunch}}});
    c.push_back({"rot_back_right", 0.9f, {{0, hunch}, {0.5f, Turned(-50)}, {1, hunch}}});
    Pose threat = hunch;
    threat.Turn(kArmL, -110, -50).Turn(kArmR, -110, 50).Turn(kHead, -35).Turn(kChest, -10);
    // The same pose at 0.4 and 0.8 holds the threat for 0.48 s of the 1.2 s.
    c.push_back({"threat", 1.2f, {{0, hunch}, {0.4f, threat}, {0.8f, threat}, {1, hunch}}});
    Pose thrown = hunch;
    thrown.Turn(kChest, -40).Turn(kArmL, -70, -30).Turn(kArmR, -70, 30);
    thrown.mover.z = -1.5f;
    Pose landed = hunch;
    landed.mover.z = -2.0f;
    // Ends in the hunch but 2 units behind the start, so the way back stays in the mover and not
    // in the limbs.
    c.push_back({"casted_front", 0.8f, {{0, hunch}, {0.4f, thrown}, {1, landed}}, true});
    Pose fallen = hunch;
    // Lowering the body by 0.55 from its hip height of 0.7 leaves it 0.15 above the ground.
    fallen.Turn(kChest, -80).Turn(kLegL, 80).Turn(kLegR, 80).body.y = -0.55f;
    c.push_back({"die", 1.2f, {{0, hunch}, {0.6f, fallen}, {1, fallen}}});
    return c;
}

struct Sequence {
    const char* clip;
    const char* activity;
};
// One row for each clip of Clips. A clip added there gets its file, but no sequence plays it until
// it has a row here.
const Sequence kSequences[] = {
    {"idle", "IDLE"},
    {"walk", "WALK"},
    {"run", "RUN"},
    {"rot_left", "ROT_LEFT"},
    {"rot_right", "ROT_RIGHT"},
    {"rot_back_left", "ROT_BACK_LEFT"},
    {"rot_back_right", "ROT_BACK_RIGHT"},
    {"threat", "THREAT"},
    {"casted_front", "CASTED_AWAY_FRONT"},
    {"die", "DEATH1"},
};

}  // namespace

bool WriteMonsterModel(const fs::path& models, const fs::path& textures) {
    const std::vector<w::Bone> bones = Skeleton();
    std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: monster: %s\n", fault.c_str());
        return false;
    }
    bool ok = true;
    for (const Clip& c : Clips()) {
        const w::Animation a = ClipAnimation(c);
        // Each clip is checked just before it is saved, so a fault in a later clip leaves the
        // earlier .anim files in place.
        fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
        if (!fault.empty()) {
            std::fprintf(stderr, "actordata: monster: %s\n", fault.c_str());
            return false;
        }
        // Saving comes before && ok, so that one failure does not skip the files after it.
        ok = SaveFile(models / ("monster_" + c.name + ".anim"), w::BuildAnimationFile(a)) && ok;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(MonsterFigure())};
    ok = SaveFile(models / "monster.mdl", w::BuildModelFile(model)) && ok;
    ok = SaveFile(textures / "monster_default.dds", SolidTexture(kMonsterColour)) && ok;
    ok = SaveFile(models / "monster_default.mdf", SkinFile("monster_default")) && ok;
    std::string description = "mesh monster\nskin default monster_default\nmoverBone mover\n";
    for (const Sequence& s : kSequences) {
        std::string name = s.activity;
        // Only the letters A to Z change: CASTED_AWAY_FRONT becomes casted_away_front, while its
        // file keeps the clip's name, monster_casted_front.
        for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        description += "anim " + name + "\n{\n\tfile monster_" + s.clip + "\n\tactivity " + s.activity + "\n}\n";
    }
    description += HitBoxTable(MonsterFigure(), bones);
    return SaveFile(models / "monster.model", description) && ok;
}

}  // namespace actordata
