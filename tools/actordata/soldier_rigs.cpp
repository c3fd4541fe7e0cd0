// The soldier's model: a figure of boxes with two jointed legs and a clip
// per activity of its states.
#include "soldier_rigs.h"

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

// Builds the soldier from code and saves it as mesh, clips, skin, texture, ragdoll and
// description. SoldierFigure gives the boxes in model space and Skeleton the bones they hang on,
// while the small pose functions feed Clips, which strings poses into timed keys. kSequences ties
// the clips to activities by name, and Description turns that table into the text of
// soldier.model. WriteSoldierModel runs it all, checking the skeleton before it saves anything and
// each clip before that clip is saved. Bone numbers, clip names and the heights below are shared
// between these steps, so a change to one has to be carried through the others.
constexpr uint32_t kSoldierColour = colours::kSoldier;

// A value is at once the bone's place in kBoneNames, its place in the list Skeleton() returns and
// the parent number its children give. A new bone therefore goes into all three at the same
// position, and after its parent.
enum Bone : uint8_t {
    kRoot,
    kBody,
    kMover,
    kChest,
    kHead,
    kArmL,
    kArmR,
    kLegL,
    kLegR,
    kKneeL,
    kKneeR,
    kFootL,
    kFootR,
    kToeL,
    kToeR,
    kWeapon,
    kGrenade,
    kBoneCount
};
// Poses address bones by these numbers, so a bone slipped in before kLegR would make a Turn move
// the wrong limb. The bones from the knees on are not compared here.
static_assert(kBody == pose_bones::kBody && kMover == pose_bones::kMover && kChest == pose_bones::kChest &&
                  kHead == pose_bones::kHead && kArmL == pose_bones::kArmL && kArmR == pose_bones::kArmR &&
                  kLegL == pose_bones::kLegL && kLegR == pose_bones::kLegR,
              "the posed bones are numbered as box_pose.h says");
// Description() spells the mover and leg names out again in its text, so a renamed bone must be
// changed there too. A name too few would still compile and leave a null pointer at the end.
const char* const kBoneNames[kBoneCount] = {"root",   "body",   "mover",  "chest",  "head",    "arm_l",
                                            "arm_r",  "leg_l",  "leg_r",  "knee_l", "knee_r",  "foot_l",
                                            "foot_r", "toe_l",  "toe_r",  "LP_left", "r_hand_low_joint"};
// These are heights above the ground, except kArm, which is a length: the hand hangs at 1.45 -
// 0.62 = 0.83.
constexpr float kHip = 0.9f, kKnee = 0.48f, kAnkle = 0.08f, kShoulder = 1.45f, kArm = 0.62f;
// The left arm's turn while aiming (it holds the weapon).
constexpr float kAimArmX = -85.0f, kAimArmZ = -25.0f;

// Corners are absolute positions in the rest pose, not offsets from a bone, so each box has to lie
// where Skeleton() puts its bone. The mesh, the hit boxes and the ragdoll are all made from this
// one figure and so stay in step.
Figure SoldierFigure() {
    Figure f;
    for (int side : {-1, 1}) {
        // Negative x is the left side, since the figure faces -z. The 0.13 here and the 0.3 of the
        // arms are repeated as bone offsets in Skeleton().
        const float x = float(side) * 0.13f;
        const bool left = side < 0;
        f.Box({x - 0.09f, kKnee, -0.1f}, {x + 0.09f, kHip, 0.1f}, left ? kLegL : kLegR);
        f.Box({x - 0.08f, kAnkle, -0.09f}, {x + 0.08f, kKnee, 0.09f}, left ? kKneeL : kKneeR);
        f.Box({x - 0.07f, 0.0f, -0.22f}, {x + 0.07f, kAnkle, 0.07f}, left ? kFootL : kFootR);
        const float s = float(side) * 0.3f;
        f.Box({s - 0.07f, kShoulder - kArm, -0.07f}, {s + 0.07f, kShoulder + 0.04f, 0.07f}, left ? kArmL : kArmR);
    }
    f.Box({-0.22f, kHip - 0.05f, -0.12f}, {0.22f, kHip + 0.2f, 0.12f}, kBody);
    // The lower edge, 0.9 + 0.2 = 1.1, is the chest bone's height, and the head's box starts at
    // its bone's 1.52, so both parts turn about their lower edge.
    f.Box({-0.25f, kHip + 0.2f, -0.14f}, {0.25f, 1.52f, 0.14f}, kChest);
    f.Box({-0.12f, 1.52f, -0.13f}, {0.12f, 1.8f, 0.11f}, kHead);
    // The helmet, the radio pack on the back and its aerial.
    f.Box({-0.17f, 1.72f, -0.18f}, {0.17f, 1.9f, 0.15f}, kHead);
    f.Box({-0.22f, 0.95f, 0.14f}, {0.22f, 1.5f, 0.38f}, kChest);
    f.Ornament({0.12f, 1.5f, 0.25f}, {0.15f, 2.5f, 0.28f}, kChest);
    return f;
}

// Positions are relative to the parent: the knee is 0.48 - 0.9 = -0.42 below the hip. The mover
// hangs on the root beside the body, so moving it does not carry the body along in the hierarchy.
std::vector<w::Bone> Skeleton() {
    auto bone = [](uint8_t index, int parent, Vec3 at) {
        w::Bone b;
        b.name = kBoneNames[index];
        b.parent = parent;
        b.position = at;
        return b;
    };
    // The weapon's bone turns back what the aiming arm turns, so that a held
    // gun points straight ahead while the soldier aims.
    auto held = [](w::Bone b) {
        const vk2::Quat arm = TurnQuat(kAimArmX, kAimArmZ);
        // Negating x, y and z gives the inverse of a unit quaternion. It cancels the arm's turn
        // exactly only at the aiming angles; in Ready(), at -75 and -20, a small tilt remains.
        b.rotation = vk2::Quat(-arm.x, -arm.y, -arm.z, arm.w);
        return b;
    };
    // The shoulder's offset from the chest is 1.45 - 0.9 - 0.2 = 0.35.
    const float chestY = 0.2f, shoulderY = kShoulder - kHip - chestY;
    return {bone(kRoot, -1, {}),
            bone(kBody, kRoot, {0, kHip, 0}),
            bone(kMover, kRoot, {}),
            bone(kChest, kBody, {0, chestY, 0}),
            bone(kHead, kChest, {0, 1.52f - kHip - chestY, 0}),
            bone(kArmL, kChest, {-0.3f, shoulderY, 0}),
            bone(kArmR, kChest, {0.3f, shoulderY, 0}),
            bone(kLegL, kBody, {-0.13f, 0, 0}),
            bone(kLegR, kBody, {0.13f, 0, 0}),
            bone(kKneeL, kLegL, {0, kKnee - kHip, 0}),
            bone(kKneeR, kLegR, {0, kKnee - kHip, 0}),
            bone(kFootL, kKneeL, {0, kAnkle - kKnee, 0}),
            bone(kFootR, kKneeR, {0, kAnkle - kKnee, 0}),
            bone(kToeL, kFootL, {0, -kAnkle, -0.18f}),
            bone(kToeR, kFootR, {0, -kAnkle, -0.18f}),
            held(bone(kWeapon, kArmL, {0, -kArm, -0.05f})),
            bone(kGrenade, kArmR, {0, -kArm, 0})};
}

Pose Ready() {
    Pose p;
    p.Turn(kArmR, -70).Turn(kArmL, -75, -20);
    return p;
}
// The left arm must use the constants that Skeleton() undoes in the weapon's bone, or the gun
// would point off the line of aim.
Pose Aim() {
    Pose p;
    p.Turn(kArmR, -85).Turn(kArmL, kAimArmX, kAimArmZ);
    return p;
}
// The phase runs from -1 to 1 and swings the legs 30 degrees in opposite directions. The body is
// 0.04 higher when the legs pass each other at phase 0 and back at rest height at full stride.
Pose Stride(const Pose& base, float phase, float forward) {
    Pose p = base;
    p.Turn(kLegL, 30 * phase).Turn(kLegR, -30 * phase);
    p.body.y = 0.04f * (1.0f - std::fabs(phase));
    p.mover.z = forward;
    return p;
}
// Key times are fractions of the clip. The last pose equals the first except for the mover, so the
// limbs loop without a jump while the travel is kept. Speed is distance over duration: the run
// covers 2.0 in 0.5 seconds, 4 units a second.
std::vector<std::pair<float, Pose>> Cycle(const Pose& base, float distance) {
    return {{0, Stride(base, 0, 0)},
            {0.25f, Stride(base, 1, distance * 0.25f)},
            {0.5f, Stride(base, 0, distance * 0.5f)},
            {0.75f, Stride(base, -1, distance * 0.75f)},
            {1, Stride(base, 0, distance)}};
}
// Only a 0.15 share of the angle reaches the chest, 3 degrees for 20 and 6.75 for 45. The legs
// step the same way for either direction.
Pose Turned(const Pose& base, float degrees) {
    Pose p = base;
    p.Turn(kChest, 0, degrees * 0.15f).Turn(kLegL, 10).Turn(kLegR, -10);
    return p;
}
// The sign of side picks the direction and its size is the mover's offset, while the chest's turn
// scales with it: 0.6 gives -12 degrees.
Pose Dodge(float side) {
    Pose p = Ready();
    p.Turn(kChest, 10, -20 * side).Turn(kLegL, 20).Turn(kLegR, 20);
    p.body.y = -0.2f;
    p.mover.x = side;
    return p;
}

std::vector<Clip> Clips() {
    std::vector<Clip> c;
    Pose stand;
    Pose breath = stand;
    breath.Turn(kChest, -3).body.y = 0.01f;
    c.push_back({"idle", 2.0f, {{0, stand}, {0.5f, breath}, {1, stand}}});
    Pose alert = Ready();
    alert.Turn(kHead, -10);
    c.push_back({"aggressive_idle", 1.5f, {{0, Ready()}, {0.5f, alert}, {1, Ready()}}});
    // The trailing true is given to the clips whose mover travels: the walks, the runs and the
    // evades.
    c.push_back({"walk", 1.0f, Cycle(stand, 1.5f), true});
    c.push_back({"walk_aim", 1.0f, Cycle(Aim(), 1.5f), true});
    c.push_back({"run", 0.5f, Cycle(Ready(), 2.0f), true});
    c.push_back({"run_aim", 0.5f, Cycle(Aim(), 2.0f), true});
    c.push_back({"stand_aim", 1.0f, {{0, Aim()}, {1, Aim()}}});
    Pose recoil = Aim();
    recoil.Turn(kChest, -4);
    // The kick peaks at 0.3 of 0.3 seconds, that is 0.09, just after the shot's command at 0.05.
    c.push_back({"stand_aim_fire", 0.3f, {{0, Aim()}, {0.3f, recoil}, {1, Aim()}}});
    c.push_back({"aim_rot_left", 0.6f, {{0, Aim()}, {0.5f, Turned(Aim(), 20)}, {1, Aim()}}});
    c.push_back({"aim_rot_right", 0.6f, {{0, Aim()}, {0.5f, Turned(Aim(), -20)}, {1, Aim()}}});
    Pose lookL = Aim(), lookR = Aim();
    lookL.Turn(kChest, 5, 25).Turn(kHead, 0, 15);
    lookR.Turn(kChest, 5, -25).Turn(kHead, 0, -15);
    c.push_back({"aim_looking", 2.0f, {{0, Aim()}, {0.3f, lookL}, {0.7f, lookR}, {1, Aim()}}});
    Pose lowered = Ready();
    lowered.Turn(kArmR, -40).Turn(kArmL, -60, 10).Turn(kHead, 15);
    c.push_back({"reload", 1.5f, {{0, Ready()}, {0.3f, lowered}, {0.7f, lowered}, {1, Ready()}}});
    c.push_back({"rot_left", 0.6f, {{0, stand}, {0.5f, Turned(stand, 20)}, {1, stand}}});
    c.push_back({"rot_right", 0.6f, {{0, stand}, {0.5f, Turned(stand, -20)}, {1, stand}}});
    c.push_back({"rot_back_left", 0.9f, {{0, stand}, {0.5f, Turned(stand, 45)}, {1, stand}}});
    c.push_back({"rot_back_right", 0.9f, {{0, stand}, {0.5f, Turned(stand, -45)}, {1, stand}}});
    // The evades end in the ready pose but a full unit aside, passing 0.6 halfway, so the sidestep
    // remains when the clip is over.
    Pose endL = Ready(), endR = Ready();
    endL.mover.x = -1.0f;
    endR.mover.x = 1.0f;
    c.push_back({"evade_left", 0.7f, {{0, Ready()}, {0.5f, Dodge(-0.6f)}, {1, endL}}, true});
    c.push_back({"evade_right", 0.7f, {{0, Ready()}, {0.5f, Dodge(0.6f)}, {1, endR}}, true});
    Pose butt = Ready();
    butt.Turn(kArmL, -110, -10).Turn(kArmR, -100).Turn(kChest, 20, -15);
    // The blow is fully out at 0.4 of 0.8 seconds, 0.32, next to its command at 0.3. Changing a
    // duration shifts the poses but not the commands, which are in seconds.
    c.push_back({"attack", 0.8f, {{0, Ready()}, {0.4f, butt}, {1, Ready()}}});
    Pose throwUp = stand, throwOut = stand;
    throwUp.Turn(kArmR, -160, 20);
    throwOut.Turn(kArmR, -70, 10).Turn(kChest, 15);
    // The release at 0.55 seconds falls between the raised arm at 0.4 and the outstretched one at
    // 0.6.
    c.push_back({"throw", 1.0f, {{0, stand}, {0.4f, throwUp}, {0.6f, throwOut}, {1, stand}}});
    Pose hurt = stand;
    hurt.Turn(kChest, -20).Turn(kHead, -20);
    c.push_back({"pain", 0.5f, {{0, stand}, {0.4f, hurt}, {1, stand}}});
    Pose kneel = stand;
    kneel.Turn(kChest, 35).Turn(kLegL, 70).Turn(kLegR, 20).body.y = -0.35f;
    // Both fatalities hold the kneeling pose to the end, so the ragdoll, started 0.1 seconds
    // before the clip is over, takes over from a still figure.
    c.push_back({"fatality", 1.5f, {{0, stand}, {0.4f, kneel}, {1, kneel}}});
    c.push_back({"fatality2", 1.8f, {{0, stand}, {0.6f, kneel}, {1, kneel}}});
    // The soldier turns itself where its states face the enemy (the aimed
    // turns, the fire and the throws); its rotate clips leave the mover
    // still, as they always have: facing the enemy from cover sends it on
    // moves along the building's wall that never end.
    for (Clip& clip : c) clip.turnsMover = false;
    return c;
}

// The clip must be a name from Clips(), since it becomes part of the file name. Two activities may
// share one clip, as RUN_AIM and RUN_AIM_FIRE do.
struct Sequence {
    const char* clip;
    const char* activity;
    const char* fc;  // the frame-command block (times in seconds), or null
};
// The line break and tabs inside the string put the second command on its own line at the depth
// Description() gives the first.
constexpr const char* kEvadeCommands = "time 0.05 leg_ik_disable -1\n\t\ttime 0.65 leg_ik_enable -1";
const Sequence kSequences[] = {
    {"idle", "IDLE", nullptr},
    {"aggressive_idle", "AGGRESSIVE_IDLE", nullptr},
    {"walk", "WALK", nullptr},
    {"walk_aim", "WALK_AIM", nullptr},
    {"run", "RUN", nullptr},
    {"run_aim", "RUN_AIM", nullptr},
    {"run_aim", "RUN_AIM_FIRE", nullptr},
    {"stand_aim", "STAND_AIM", nullptr},
    {"stand_aim_fire", "STAND_AIM_FIRE", "time 0.05 ai_attack2"},
    {"aim_rot_left", "AIM_ROT_LEFT", nullptr},
    {"aim_rot_right", "AIM_ROT_RIGHT", nullptr},
    {"aim_looking", "AIM_LOOKING", nullptr},
    {"reload", "STAND_RELOAD_AG", nullptr},
    {"rot_left", "ROT_LEFT", nullptr},
    {"rot_right", "ROT_RIGHT", nullptr},
    {"rot_back_left", "ROT_BACK_LEFT", nullptr},
    {"rot_back_right", "ROT_BACK_RIGHT", nullptr},
    {"evade_left", "EVADE_LEFT", kEvadeCommands},
    {"evade_right", "EVADE_RIGHT", kEvadeCommands},
    {"attack", "ATTACK", "time 0.3 ai_attack1"},
    {"throw", "THROW", "time 0.55 ai_attack3"},
    {"pain", "PAIN", nullptr},
    {"fatality", "SOLDIER_FATALITY", "time 1.4 start_ragdoll"},
    {"fatality2", "SOLDIER_FATALITY2", "time 1.7 start_ragdoll"},
};

std::string Description() {
    std::string out = "mesh soldier\nskin default soldier_default\nmoverBone mover\n";
    out += "legs\n{\n\t(leg_l knee_l foot_l toe_l)\n\t(leg_r knee_r foot_r toe_r)\n}\n";
    for (const Sequence& s : kSequences) {
        std::string name = s.activity;
        // The sequence is named after the activity in lower case, not after the clip, so
        // activities sharing a clip still get names of their own: RUN_AIM_FIRE becomes
        // run_aim_fire and plays soldier_run_aim.
        for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        out += "anim " + name + "\n{\n\tfile soldier_" + s.clip + "\n\tactivity " + s.activity + "\n";
        if (s.fc) out += std::string("\tfc\n\t{\n\t\t") + s.fc + "\n\t}\n";
        out += "}\n";
    }
    return out + HitBoxTable(SoldierFigure(), Skeleton());
}

}  // namespace

bool WriteSoldierModel(const fs::path& models, const fs::path& textures) {
    const std::vector<w::Bone> bones = Skeleton();
    std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: soldier: %s\n", fault.c_str());
        return false;
    }
    bool ok = true;
    for (const Clip& c : Clips()) {
        const w::Animation a = ClipAnimation(c);
        // A clip that fails the check ends the run at once, with the clips before it already
        // saved.
        fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
        if (!fault.empty()) {
            std::fprintf(stderr, "actordata: soldier: %s\n", fault.c_str());
            return false;
        }
        // SaveFile stands before ok in each of these lines, so one failed save does not keep the
        // remaining files from being written; the other order would skip them.
        ok = SaveFile(models / ("soldier_" + c.name + ".anim"), w::BuildAnimationFile(a)) && ok;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(SoldierFigure())};
    ok = SaveFile(models / "soldier.mdl", w::BuildModelFile(model)) && ok;
    ok = SaveFile(textures / "soldier_default.dds", SolidTexture(kSoldierColour)) && ok;
    ok = SaveFile(models / "soldier_default.mdf", SkinFile("soldier_default")) && ok;
    // The ragdoll the soldier falls as: its mesh and skin over a body a bone.
    ok = SaveFile(models / "soldier_ragdoll.mdp", RagdollCollision(SoldierFigure(), bones)) && ok;
    // The ragdoll names the soldier's own mesh and skin, and adds only the collision file saved
    // just above.
    ok = SaveFile(models / "soldier_ragdoll.model",
                  std::string("mesh soldier\nskin default soldier_default\nphysics soldier_ragdoll\n")) &&
         ok;
    return SaveFile(models / "soldier.model", Description()) && ok;
}

}  // namespace actordata
