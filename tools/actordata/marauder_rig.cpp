// The marauder's model: an upright figure of boxes with two-bone legs, a
// weapon bone in each hand and a clip per activity its states play.
#include "marauder_rig.h"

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
using vk2::Vec3;

namespace actordata {
namespace {

// Builds the marauder from code and writes its model files into two folders. WriteMarauderModel
// joins the shared and the marauder's own sequence rows and passes them to WriteRig, which takes
// the bones from Skeleton, the boxes from RigFigure and the motion from Clips. The files find each
// other by name, through the prefix and the clip names, and the .model text that ties them
// together is written last. Bone numbers are the shared key: boxes, poses and the skeleton's list
// order all rely on this enum. A failed check stops the run at once, while a failed save is
// remembered and the remaining files are still tried.
enum Bone : uint8_t {
    kRoot, kBody, kMover, kChest, kHead, kArmL, kArmR, kLegL, kLegR,
    kKneeL, kKneeR, kFootL, kFootR, kToeL, kToeR, kHandL, kHandR, kThrowHand, kBoneCount
};
// The poses below are turned by this file's numbers, so a reordered enum has to fail here instead
// of moving the wrong limb. The bones from kKneeL on are not compared; no clip below turns them.
static_assert(kBody == pose_bones::kBody && kMover == pose_bones::kMover && kChest == pose_bones::kChest &&
                  kHead == pose_bones::kHead && kArmL == pose_bones::kArmL && kArmR == pose_bones::kArmR &&
                  kLegL == pose_bones::kLegL && kLegR == pose_bones::kLegR,
              "the posed bones are numbered as box_pose.h says");
// In the enum's order. A bone added to the enum without a name here still compiles and leaves a
// null entry at the end.
const char* const kBoneNames[kBoneCount] = {"root",   "body",   "mover",   "chest",    "head",  "arm_l",
                                            "arm_r",  "leg_l",  "leg_r",   "knee_l",   "knee_r", "foot_l",
                                            "foot_r", "toe_l",  "toe_r",   "LP_left",  "LP_right",
                                            "r_hand_low_joint"};
// Heights above the ground, used by both the boxes and the skeleton so that the joints stay where
// the boxes meet.
constexpr float kHip = 0.9f, kShoulder = 1.45f, kKnee = 0.48f, kAnkle = 0.08f;

// Boxes are given in model space, not relative to their bone. WriteRig calls this for the mesh,
// the hit boxes and the ragdoll, so a box changed here changes all three.
Figure RigFigure() {
    Figure f;
    for (int side : {-1, 1}) {
        // The figure faces -z, so its left is -x: side -1 puts the left leg at x = -0.12.
        const float x = float(side) * 0.12f;
        const bool left = side < 0;
        f.Box({x - 0.08f, kKnee, -0.1f}, {x + 0.08f, kHip, 0.1f}, left ? kLegL : kLegR);
        f.Box({x - 0.07f, kAnkle, -0.09f}, {x + 0.07f, kKnee, 0.09f}, left ? kKneeL : kKneeR);
        // The foot reaches 0.2 ahead (-z) but only 0.08 behind, so that it points the way the
        // figure faces.
        f.Box({x - 0.07f, 0.0f, -0.2f}, {x + 0.07f, kAnkle, 0.08f}, left ? kFootL : kFootR);
        const float s = float(side) * 0.32f;
        f.Box({s - 0.07f, 0.8f, -0.08f}, {s + 0.07f, kShoulder, 0.08f}, left ? kArmL : kArmR);
    }
    // Starts 0.05 below the hip, overlapping the thighs so that no gap opens there when a leg
    // swings.
    f.Box({-0.22f, kHip - 0.05f, -0.14f}, {0.22f, kHip + 0.2f, 0.14f}, kBody);
    f.Box({-0.28f, kHip + 0.2f, -0.16f}, {0.28f, kShoulder + 0.05f, 0.16f}, kChest);
    f.Box({-0.12f, kShoulder + 0.08f, -0.13f}, {0.12f, 1.8f, 0.11f}, kHead);
    // The shoulder plates that widen its outline.
    f.Box({0.24f, kShoulder - 0.12f, -0.18f}, {0.78f, kShoulder + 0.14f, 0.18f}, kArmR);
    // Bound to the arm bones, so the plates swing with the arms. They reach 0.78 from the centre
    // where the arms end at 0.39, which doubles the width to 1.56.
    f.Box({-0.78f, kShoulder - 0.12f, -0.18f}, {-0.24f, kShoulder + 0.14f, 0.18f}, kArmL);
    return f;
}

std::vector<w::Bone> Skeleton() {
    // The index only picks the name. A bone's real number is its place in the returned list, so
    // the list must keep the enum's order.
    auto bone = [](uint8_t index, int parent, Vec3 at) {
        w::Bone b;
        b.name = kBoneNames[index];
        b.parent = parent;
        b.position = at;
        return b;
    };
    // Positions relative to the parent; the knees bend slightly forward so
    // the leg solve knows which way they fold.
    return {bone(kRoot, -1, {}),
            bone(kBody, kRoot, {0, kHip, 0}),
            bone(kMover, kRoot, {}),
            bone(kChest, kBody, {0, 0.2f, 0}),
            bone(kHead, kChest, {0, kShoulder - kHip - 0.15f, 0}),
            bone(kArmL, kChest, {-0.32f, kShoulder - kHip - 0.25f, 0}),
            bone(kArmR, kChest, {0.32f, kShoulder - kHip - 0.25f, 0}),
            bone(kLegL, kBody, {-0.12f, 0, 0}),
            bone(kLegR, kBody, {0.12f, 0, 0}),
            bone(kKneeL, kLegL, {0, kKnee - kHip, -0.03f}),
            bone(kKneeR, kLegR, {0, kKnee - kHip, -0.03f}),
            bone(kFootL, kKneeL, {0, kAnkle - kKnee, 0.03f}),
            bone(kFootR, kKneeR, {0, kAnkle - kKnee, 0.03f}),
            bone(kToeL, kFootL, {0, -kAnkle + 0.02f, -0.16f}),
            bone(kToeR, kFootR, {0, -kAnkle + 0.02f, -0.16f}),
            bone(kHandL, kArmL, {0, -0.6f, -0.1f}),
            bone(kHandR, kArmR, {0, -0.6f, -0.1f}),
            bone(kThrowHand, kArmR, {0, -0.62f, -0.05f})};
}

// One moment of a step, with phase from -1 to 1. Each arm swings against the leg on its side, and
// the body is highest (0.04) at phase 0, when the legs pass, and back at 0 at full stride.
Pose Stride(float phase, float forward) {
    Pose p;
    p.Turn(kLegL, 30 * phase).Turn(kLegR, -30 * phase).Turn(kArmL, -25 * phase).Turn(kArmR, 25 * phase);
    p.body.y = 0.04f * (1.0f - std::fabs(phase));
    p.mover.z = forward;
    return p;
}
// Key times are fractions of the clip's length. The last key has the limbs of the first, so the
// cycle repeats without a jump, and the mover advances evenly: 2.0 units in run's 0.5 s make 4 a
// second.
std::vector<std::pair<float, Pose>> Cycle(float distance) {
    return {{0, Stride(0, 0)},
            {0.25f, Stride(1, distance * 0.25f)},
            {0.5f, Stride(0, distance * 0.5f)},
            {0.75f, Stride(-1, distance * 0.75f)},
            {1, Stride(0, distance)}};
}
// Only a hint of the turn: the chest takes 0.15 of the angle (25 gives 3.75) and the mover stays
// put.
Pose Turned(float degrees) {
    Pose p;
    p.Turn(kChest, 0, degrees * 0.15f).Turn(kLegL, 10).Turn(kLegR, -10);
    return p;
}
// Each name becomes part of a file name and is what the sequence rows refer to. The trailing true
// is set on walk, run, evade and casted_front, the four clips whose keys move the mover.
std::vector<Clip> Clips() {
    std::vector<Clip> c;
    const Pose stand;
    Pose breath;
    breath.Turn(kChest, 4).body.y = -0.01f;
    c.push_back({"idle", 2.0f, {{0, stand}, {0.5f, breath}, {1, stand}}});
    c.push_back({"walk", 1.0f, Cycle(1.5f), true});
    c.push_back({"run", 0.5f, Cycle(2.0f), true});
    c.push_back({"rot_left", 0.6f, {{0, stand}, {0.5f, Turned(25)}, {1, stand}}});
    c.push_back({"rot_right", 0.6f, {{0, stand}, {0.5f, Turned(-25)}, {1, stand}}});
    c.push_back({"rot_back_left", 0.9f, {{0, stand}, {0.5f, Turned(50)}, {1, stand}}});
    c.push_back({"rot_back_right", 0.9f, {{0, stand}, {0.5f, Turned(-50)}, {1, stand}}});
    Pose swingUp;
    swingUp.Turn(kArmR, -170, 20).Turn(kChest, -10);
    Pose swingDown;
    swingDown.Turn(kArmR, -30, -20).Turn(kChest, 20);
    // The clip lasts 1 s, so its key fractions are also seconds. The attack times in kMarauder,
    // 0.3 and 0.65, span the stroke from swingUp at 0.3 to just past swingDown at 0.6; a new
    // length needs new times there.
    c.push_back({"swing", 1.0f, {{0, stand}, {0.3f, swingUp}, {0.6f, swingDown}, {1, stand}}});
    Pose hurt;
    hurt.Turn(kChest, -25).Turn(kHead, -20);
    c.push_back({"pain", 0.5f, {{0, stand}, {0.3f, hurt}, {1, stand}}});
    Pose dodge = stand;
    dodge.mover.x = 2.0f;
    c.push_back({"evade", 0.6f, {{0, stand}, {1, dodge}}, true});
    Pose thrownBack = stand;
    thrownBack.Turn(kChest, -40);
    thrownBack.mover.z = -1.5f;
    Pose landed = stand;
    landed.mover.z = -2.0f;
    // Most of the way is covered early: 1.5 units in the first 0.32 s, then 0.5 more in the
    // remaining 0.48 s.
    c.push_back({"casted_front", 0.8f, {{0, stand}, {0.4f, thrownBack}, {1, landed}}, true});
    Pose fallen;
    fallen.Turn(kChest, -80).Turn(kLegL, 80).Turn(kLegR, 80).body.y = -0.7f;
    // The fallen pose is keyed twice so that the body lies still from 0.72 s on.
    c.push_back({"die", 1.2f, {{0, stand}, {0.6f, fallen}, {1, fallen}}});
    return c;
}

// The clip must be a name from Clips, which nothing here checks. Activities may share a clip, as
// IDLE and THREAT do, and a null fc leaves the block out.
struct Sequence {
    const char* clip;
    const char* activity;
    const char* fc;  // the frame-command block, times in seconds
};
// The locomotion, reactions and death.
const Sequence kShared[] = {
    {"idle", "IDLE", nullptr},
    {"idle", "AGGRESSIVE_IDLE", nullptr},
    {"walk", "WALK", nullptr},
    {"run", "RUN", nullptr},
    {"rot_left", "ROT_LEFT", nullptr},
    {"rot_right", "ROT_RIGHT", nullptr},
    {"rot_back_left", "ROT_BACK_LEFT", nullptr},
    {"rot_back_right", "ROT_BACK_RIGHT", nullptr},
    {"idle", "THREAT", nullptr},
    {"pain", "PAIN", nullptr},
    {"evade", "EVADE", nullptr},
    {"casted_front", "CASTED_AWAY_FRONT", nullptr},
    {"die", "DEATH1", nullptr},
};
// WriteRig indents only the first line of the commands, so later lines bring their own newline and
// tabs.
const Sequence kMarauder[] = {
    {"swing", "STAND_ATTACK", "time 0.3 ai_attack1_start\n\t\ttime 0.65 ai_attack1_stop"},
};

bool WriteRig(const char* name, uint32_t colour, const std::vector<Sequence>& sequences, const fs::path& models,
              const fs::path& textures) {
    const std::vector<w::Bone> bones = Skeleton();
    std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: %s: %s\n", name, fault.c_str());
        return false;
    }
    const std::string prefix = name;
    bool ok = true;
    for (const Clip& c : Clips()) {
        const w::Animation a = ClipAnimation(c);
        fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
        if (!fault.empty()) {
            std::fprintf(stderr, "actordata: %s: %s\n", name, fault.c_str());
            return false;
        }
        // The save stands left of && so that it runs even after an earlier one failed; the other
        // way round, the first failure would skip the rest.
        ok = SaveFile(models / (prefix + "_" + c.name + ".anim"), w::BuildAnimationFile(a)) && ok;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(RigFigure())};
    ok = SaveFile(models / (prefix + ".mdl"), w::BuildModelFile(model)) && ok;
    ok = SaveFile(textures / (prefix + "_default.dds"), SolidTexture(colour)) && ok;
    ok = SaveFile(models / (prefix + "_default.mdf"), SkinFile(prefix + "_default")) && ok;
    std::string description = "mesh " + prefix + "\nskin default " + prefix + "_default\nmoverBone mover\n";
    // These bone names, like the mover's above, are spelled out and must follow any change in
    // kBoneNames.
    description += "legs\n{\n\t( leg_l knee_l foot_l toe_l )\n\t( leg_r knee_r foot_r toe_r )\n}\n";
    for (const Sequence& s : sequences) {
        std::string seq = s.activity;
        // The sequence is named after its activity, not its clip, so "idle" and "threat" are
        // separate entries that both read marauder_idle. Digits and underscores stay as they are:
        // DEATH1 becomes death1.
        for (char& ch : seq) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        description += "anim " + seq + "\n{\n\tfile " + prefix + "_" + s.clip + "\n\tactivity " + s.activity + "\n";
        if (s.fc) description += std::string("\tfc\n\t{\n\t\t") + s.fc + "\n\t}\n";
        description += "}\n";
    }
    description += HitBoxTable(RigFigure(), bones);
    ok = SaveFile(models / (prefix + "_ragdoll.mdp"), RagdollCollision(RigFigure(), bones)) && ok;
    // The ragdoll reuses the mesh and skin written above and adds only its own physics file.
    ok = SaveFile(models / (prefix + "_ragdoll.model"), "mesh " + prefix + "\nskin default " + prefix +
                                                           "_default\nphysics " + prefix + "_ragdoll\n") &&
         ok;
    return SaveFile(models / (prefix + ".model"), description) && ok;
}

}  // namespace

bool WriteMarauderModel(const fs::path& models, const fs::path& textures) {
    std::vector<Sequence> marauder(std::begin(kShared), std::end(kShared));
    marauder.insert(marauder.end(), std::begin(kMarauder), std::end(kMarauder));
    return WriteRig("marauder", colours::kMarauder, marauder, models, textures);
}

}  // namespace actordata
