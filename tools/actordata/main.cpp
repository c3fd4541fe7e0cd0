// actordata: writes the action game's player model into a folder that the
// game mounts after data/ (the generated data folder of the build).
//
//   actordata <output folder>
//
// Written below the folder:
//   models/actors/player.mdl          a figure of boxes on a skeleton, 1.8
//                                     units tall, standing on the origin,
//                                     facing -z (right hand at +x)
//   models/actors/player.model        the human form (skin "human"), with a
//                                     sequence per locomotion activity
//   models/actors/player_mutant.model the mutant form (skin "mutant" first)
//   models/actors/player_change.model the form change's model (skin "change")
//   models/actors/player_*.anim       the animations; root motion on the bone
//                                     "mover": RUN walks 3 units a second
//                                     forward, the jumps rise and travel
//   models/actors/*.mdf               the skins
//   textures/actors/*.dds             one solid colour each
//   models/actors/turret.*            the mounted gun (turret_model.h)
// The skeleton: "root" (0), "body" (1, the hips), "mover" (2), "spine",
// "head", "arm_l", "arm_r", "leg_l", "leg_r", and the weapon bones
// "LP_right" (right hand), "LP_left" (left hand) and "Fire_01" (muzzle,
// ahead of the right hand). The same bytes come out on every run. The
// weapons' models: weapons.h and hand_weapons.h.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "box_mesh.h"
#include "hand_weapons.h"
#include "monster_model.h"
#include "rig_check.h"
#include "weapons.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Quat;
using vk2::Vec3;

namespace {

using actordata::Figure;
using actordata::FigureMesh;
using actordata::SkinFile;
using actordata::SolidTexture;

// The forms' colours (ARGB); tests look for them in rendered frames.
constexpr uint32_t kHumanColour = 0xFF3D7BD9u;
constexpr uint32_t kMutantColour = 0xFF8A2BE2u;
constexpr uint32_t kChangeColour = 0xFFE0E0E0u;

constexpr float kPi = 3.14159265f;

enum Bone : uint8_t { kRoot, kBody, kMover, kSpine, kHead, kArmL, kArmR, kLegL, kLegR, kHandR, kHandL, kFire, kBoneCount };
const char* const kBoneNames[kBoneCount] = {"root",  "body",  "mover", "spine",    "head",   "arm_l",
                                            "arm_r", "leg_l", "leg_r", "LP_right", "LP_left", "Fire_01"};

constexpr float kHip = 0.85f, kShoulder = 1.45f, kNeck = 1.52f, kArmLength = 0.65f, kShoulderX = 0.3f,
                kHipX = 0.12f;

// The figure in model space, every part on its bone.
Figure PlayerFigure() {
    Figure f;
    for (int side : {-1, 1}) {
        const float x = float(side) * kHipX;
        f.Box({x - 0.09f, 0.0f, -0.1f}, {x + 0.09f, kHip, 0.1f}, side < 0 ? kLegL : kLegR);
        const float s = float(side) * kShoulderX;
        f.Box({s - 0.07f, kShoulder - kArmLength, -0.07f}, {s + 0.07f, kShoulder + 0.04f, 0.07f},
              side < 0 ? kArmL : kArmR);
    }
    f.Box({-0.22f, kHip - 0.05f, -0.12f}, {0.22f, kHip + 0.2f, 0.12f}, kBody);
    f.Box({-0.24f, kHip + 0.2f, -0.13f}, {0.24f, kNeck, 0.13f}, kSpine);
    f.Box({-0.12f, kNeck, -0.13f}, {0.12f, 1.8f, 0.11f}, kHead);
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
    const float spineY = 0.2f;
    const float shoulderY = kShoulder - kHip - spineY;
    return {bone(kRoot, -1, {}),
            bone(kBody, kRoot, {0, kHip, 0}),
            bone(kMover, kRoot, {}),
            bone(kSpine, kBody, {0, spineY, 0}),
            bone(kHead, kSpine, {0, kNeck - kHip - spineY, 0}),
            bone(kArmL, kSpine, {-kShoulderX, shoulderY, 0}),
            bone(kArmR, kSpine, {kShoulderX, shoulderY, 0}),
            bone(kLegL, kBody, {-kHipX, 0, 0}),
            bone(kLegR, kBody, {kHipX, 0, 0}),
            bone(kHandR, kArmR, {0, -kArmLength, 0}),
            bone(kHandL, kArmL, {0, -kArmLength, 0}),
            bone(kFire, kHandR, {0, 0, -0.6f})};
}

// A pose: turns (degrees about x, then z) of the posed bones, the hips'
// offset and the mover's place (x sideways, y up, z along -facing).
struct Pose {
    float turnX[kBoneCount] = {};
    float turnZ[kBoneCount] = {};
    Vec3 body;
    Vec3 mover;  // forward is +z here, stored as -z
    Pose& Turn(uint8_t b, float x, float z = 0) {
        turnX[b] = x, turnZ[b] = z;
        return *this;
    }
};

Quat TurnQuat(float x, float z) {
    const float hx = x * kPi / 360.0f, hz = z * kPi / 360.0f;
    return Quat::Multiply(Quat(std::sin(hx), 0, 0, std::cos(hx)), Quat(0, 0, std::sin(hz), std::cos(hz)));
}

struct Clip {
    std::string name;  // "player_<name>.anim"
    float length;
    std::vector<std::pair<float, Pose>> keys;
    bool travels = false;  // has root motion
};

constexpr uint8_t kPosed[] = {kBody, kSpine, kHead, kArmL, kArmR, kLegL, kLegR};

w::Animation ClipAnimation(const Clip& c) {
    w::Animation a;
    a.length = c.length;
    for (uint8_t bone : kPosed) {
        w::Track t;
        t.bone = bone;
        for (const auto& [time, pose] : c.keys)
            t.keys.push_back({time, bone == kBody ? pose.body : Vec3{}, TurnQuat(pose.turnX[bone], pose.turnZ[bone])});
        a.tracks.push_back(t);
    }
    if (c.travels) {
        w::Track t;
        t.bone = kMover;
        t.keyType = 1;
        for (const auto& [time, pose] : c.keys) {
            w::Key k;
            k.time = time;
            k.position = {pose.mover.x, pose.mover.y, -pose.mover.z};
            t.keys.push_back(k);
        }
        a.tracks.push_back(t);
    }
    return a;
}

Pose Stand() { return Pose{}; }
Pose Stride(float phase, float forward) {
    Pose p;
    p.Turn(kLegL, 30 * phase).Turn(kLegR, -30 * phase).Turn(kArmL, -25 * phase).Turn(kArmR, 25 * phase);
    p.body.y = 0.04f * (1.0f - std::fabs(phase));
    p.mover.z = forward;
    return p;
}
Pose Crouch(float depth) {
    Pose p;
    p.body.y = -depth;
    p.Turn(kLegL, 25).Turn(kLegR, 25).Turn(kSpine, 10);
    return p;
}
Pose Air(float up, float forward) {
    Pose p;
    p.Turn(kLegL, 35).Turn(kLegR, -10).Turn(kArmL, -60, -20).Turn(kArmR, -60, 20);
    p.mover = {0, up, forward};
    return p;
}
Pose Lean(float x, float z) {
    Pose p;
    p.Turn(kSpine, x, z).Turn(kHead, x * 0.5f, z * 0.5f).Turn(kArmL, x, -30).Turn(kArmR, x, 30);
    return p;
}
Pose Turned(float degrees) {
    Pose p;
    p.Turn(kSpine, 0, degrees * 0.1f).Turn(kLegL, 10).Turn(kLegR, -10);
    return p;
}
Pose Aim() {
    Pose p;
    p.Turn(kArmR, -85).Turn(kArmL, -80, -25);
    return p;
}

std::vector<Clip> Clips() {
    std::vector<Clip> c;
    const Pose stand = Stand();
    Pose breath = stand;
    breath.Turn(kSpine, -3).body.y = 0.01f;
    c.push_back({"idle", 2.0f, {{0, stand}, {0.5f, breath}, {1, stand}}});
    Pose relaxed = stand;
    relaxed.Turn(kSpine, -8).Turn(kHead, -15).Turn(kArmL, 0, -40).Turn(kArmR, 0, 40);
    c.push_back({"relax", 3.0f, {{0, stand}, {0.3f, relaxed}, {0.7f, relaxed}, {1, stand}}});
    // RUN: 3 units a second, one second a cycle.
    c.push_back({"run", 1.0f,
                 {{0, Stride(0, 0)}, {0.25f, Stride(1, 0.75f)}, {0.5f, Stride(0, 1.5f)}, {0.75f, Stride(-1, 2.25f)},
                  {1, Stride(0, 3.0f)}},
                 true});
    // Jumps: a crouch, then the rise that the flight keeps as its speed.
    c.push_back({"stand_jump", 0.5f, {{0, Crouch(0.15f)}, {0.4f, Crouch(0.2f)}, {1, Air(0.8f, 0)}}, true});
    c.push_back({"run_jump", 0.5f, {{0, Stride(0, 0)}, {0.4f, Crouch(0.1f)}, {1, Air(0.8f, 1.5f)}}, true});
    Pose fall = Air(0, 0);
    c.push_back({"fall", 0.4f, {{0, stand}, {1, fall}}});
    Pose flail = fall;
    flail.Turn(kArmL, -120, -40).Turn(kArmR, -120, 40);
    c.push_back({"long_fall", 0.8f, {{0, fall}, {0.5f, flail}, {1, fall}}});
    c.push_back({"landing", 0.4f, {{0, Crouch(0.25f)}, {1, stand}}});
    c.push_back({"long_landing", 1.0f, {{0, Crouch(0.45f)}, {0.6f, Crouch(0.35f)}, {1, stand}}});
    c.push_back({"rot_left", 0.6f, {{0, stand}, {0.5f, Turned(20)}, {1, stand}}});
    c.push_back({"rot_right", 0.6f, {{0, stand}, {0.5f, Turned(-20)}, {1, stand}}});
    c.push_back({"casted_front", 0.8f, {{0, stand}, {0.3f, Lean(-30, 0)}, {1, stand}}});
    c.push_back({"casted_back", 0.8f, {{0, stand}, {0.3f, Lean(30, 0)}, {1, stand}}});
    c.push_back({"casted_side", 0.8f, {{0, stand}, {0.3f, Lean(0, 30)}, {1, stand}}});
    Pose threat = stand;
    threat.Turn(kArmL, -100, -60).Turn(kArmR, -100, 60).Turn(kHead, -20);
    c.push_back({"threat", 1.2f, {{0, stand}, {0.4f, threat}, {0.8f, threat}, {1, stand}}});
    c.push_back({"aim", 1.0f, {{0, Aim()}, {1, Aim()}}});
    return c;
}

struct Sequence {
    const char* clip;
    const char* activity;
};

// A sequence per locomotion activity (the state selection and the
// locomotion states play these).
const Sequence kSequences[] = {
    {"idle", "IDLE"},
    {"relax", "RELAX"},
    {"run", "RUN"},
    {"run", "RUN_AIM"},
    {"aim", "STAND_AIM"},
    {"stand_jump", "STAND_JUMP"},
    {"run_jump", "RUN_JUMP"},
    {"fall", "FALL"},
    {"fall", "RUN_FALL"},
    {"long_fall", "LONG_FALL"},
    {"long_fall", "RUN_LONG_FALL"},
    {"landing", "STAND_LANDING"},
    {"landing", "RUN_LANDING"},
    {"landing", "RUN_STOP_LANDING"},
    {"long_landing", "STAND_LONG_LANDING"},
    {"long_landing", "RUN_LONG_LANDING"},
    {"rot_left", "ROT_LEFT"},
    {"rot_right", "ROT_RIGHT"},
    {"rot_left", "ROT_BACK_LEFT"},
    {"rot_right", "ROT_BACK_RIGHT"},
    {"casted_front", "CASTED_AWAY_FRONT"},
    {"casted_back", "CASTED_AWAY_BACK"},
    {"casted_side", "CASTED_AWAY_LEFT"},
    {"casted_side", "CASTED_AWAY_RIGHT"},
    {"threat", "THREAT"},
};

std::string Description(const std::vector<std::string>& skins) {
    std::string out = "mesh player\n";
    for (const std::string& s : skins) out += "skin " + s + " player_" + s + "\n";
    out += "moverBone mover\n";
    for (const Sequence& s : kSequences) {
        std::string name = s.activity;
        for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        out += "anim " + name + "\n{\n\tfile player_" + s.clip + "\n\tactivity " + s.activity + "\n}\n";
    }
    return out;
}

bool g_failed = false;

template <typename Bytes>
void Save(const fs::path& path, const Bytes& bytes) {
    if (!actordata::SaveFile(path, bytes)) g_failed = true;
}

bool Fail(const std::string& why) {
    std::fprintf(stderr, "actordata: %s\n", why.c_str());
    return false;
}

}  // namespace

#include "turret_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: actordata <output folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path models = out / "models" / "actors", textures = out / "textures" / "actors";
    std::error_code ec;
    // What an earlier run wrote goes first, so that nothing stale stays mounted.
    fs::remove_all(models, ec);
    fs::remove_all(textures, ec);
    fs::create_directories(models, ec);
    fs::create_directories(textures, ec);
    if (!fs::is_directory(models) || !fs::is_directory(textures)) {
        std::fprintf(stderr, "actordata: cannot make the folders below %s\n", out.c_str());
        return 1;
    }

    const std::vector<w::Bone> bones = Skeleton();
    std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) return Fail(fault), 1;
    for (const Clip& c : Clips()) {
        const w::Animation a = ClipAnimation(c);
        fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
        if (!fault.empty()) return Fail(fault), 1;
        Save(models / ("player_" + c.name + ".anim"), w::BuildAnimationFile(a));
    }

    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(PlayerFigure())};
    Save(models / "player.mdl", w::BuildModelFile(model));

    const std::pair<const char*, uint32_t> skins[] = {
        {"human", kHumanColour}, {"mutant", kMutantColour}, {"change", kChangeColour}};
    for (const auto& [name, argb] : skins) {
        Save(textures / (std::string("player_") + name + ".dds"), SolidTexture(argb));
        Save(models / (std::string("player_") + name + ".mdf"), SkinFile(std::string("player_") + name));
    }
    Save(models / "player.model", Description({"human", "mutant", "change"}));
    Save(models / "player_mutant.model", Description({"mutant", "human", "change"}));
    Save(models / "player_change.model", Description({"change", "human", "mutant"}));
    if (!actordata::WriteWeaponModels(models, textures)) g_failed = true;
    if (!actordata::WriteHandWeaponModels(models, textures)) g_failed = true;
    if (!turret::Write(models, textures)) g_failed = true;
    if (!actordata::WriteMonsterModel(models, textures)) g_failed = true;
    return g_failed ? 1 : 0;
}
