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
//   textures/actors/*.dds             one solid colour each, every kind's
//                                     its own (actor_colours.h)
//   models/actors/turret.*            the mounted gun (turret_model.h)
//   models/actors/soldier.*           the soldier and its two legs
//                                     (soldier_rigs.h)
//   models/objects/...                the pick-ups and the cocoon (pickups.h),
//                                     the elevator's platform (lift_model.h)
// The skeleton: "root" (0), "body" (1, the hips), "mover" (2), "spine",
// "head", "arm_l", "arm_r", "leg_l", "leg_r", and the weapon bones
// "LP_right" (right hand), "LP_left" (left hand) and "Fire_01" (muzzle,
// ahead of the right hand); a hit box a bone (bone_boxes.h). The skins
// draw with the figures' material "actors/skinned" (the shield's plate
// with "actors/shield"), whose looks the entities' pins pick. The same
// bytes come out on every run. The weapons' models: weapons.h and
// hand_weapons.h.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actor_colours.h"
#include "bone_boxes.h"
#include "box_mesh.h"
#include "box_pose.h"
#include "breeder_rigs.h"
#include "close_kind_rigs.h"
#include "hand_weapons.h"
#include "level_props.h"
#include "lift_model.h"
#include "light_kind_rigs.h"
#include "marauder_rig.h"
#include "monster_model.h"
#include "pickups.h"
#include "rig_check.h"
#include "sentry_rigs.h"
#include "soldier_rigs.h"
#include "weapons.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
namespace pose_bones = actordata::pose_bones;
using actordata::Clip;
using actordata::ClipAnimation;
using actordata::Pose;
using actordata::TurnQuat;
using vk2::Quat;
using vk2::Vec3;

namespace {

using actordata::Figure;
using actordata::FigureMesh;
using actordata::SkinFile;
using actordata::SolidTexture;

// The forms' colours (ARGB, actor_colours.h); tests look for them in
// rendered frames.
constexpr uint32_t kHumanColour = actordata::colours::kPlayerHuman;
constexpr uint32_t kMutantColour = actordata::colours::kPlayerMutant;
constexpr uint32_t kChangeColour = actordata::colours::kPlayerChange;

constexpr float kPi = 3.14159265f;

enum Bone : uint8_t { kRoot, kBody, kMover, kSpine, kHead, kArmL, kArmR, kLegL, kLegR, kHandR, kHandL, kFire, kBoneCount };
static_assert(kBody == pose_bones::kBody && kMover == pose_bones::kMover && kSpine == pose_bones::kChest &&
              kHead == pose_bones::kHead && kArmL == pose_bones::kArmL && kArmR == pose_bones::kArmR &&
              kLegL == pose_bones::kLegL && kLegR == pose_bones::kLegR && kBoneCount <= pose_bones::kMost,
              "the posed bones are numbered as box_pose.h says");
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

// The weapon handling's clips: the reload of a held gun.
std::vector<Clip> WeaponHandlingClips() {
    Pose lowered = Aim();
    lowered.Turn(kArmR, -40).Turn(kArmL, -70, 10).Turn(kHead, 15);
    return {{"reload", 1.2f, {{0, Aim()}, {0.3f, lowered}, {0.7f, lowered}, {1, Aim()}}}};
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
    for (Clip& clip : WeaponHandlingClips()) c.push_back(clip);
    return c;
}

struct Sequence {
    const char* clip;
    const char* activity;
};

// The weapon handling's sequences (clips: WeaponHandlingClips): the reload
// of a held gun and its aim, standing and running.
const Sequence kWeaponHandlingSequences[] = {
    {"reload", "STAND_RELOAD_AG"},
    {"reload", "RUN_RELOAD_AG"},
    {"aim", "STAND_AIM_AG"},
    {"run", "RUN_AIM_AG"},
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

// The combat, harvest and fatality animations: the five blows and the
// kick with their hit windows (frame commands ai_attack1_start/stop of the
// "melee" slots), block, the grenade throw and roll (the release at
// ai_attack4), the shots (a single shot at ai_attack2), the harvest.
Pose Swing(float arm, float spine, uint8_t side) {
    Pose p;
    p.Turn(side, arm, side == kArmR ? 40 : -40).Turn(kSpine, spine, side == kArmR ? -15 : 15);
    return p;
}
Pose Kick(float leg) {
    Pose p;
    p.Turn(kLegR, -leg).Turn(kSpine, 10).Turn(kArmL, -30, -30);
    return p;
}
Pose Guard() {
    Pose p;
    p.Turn(kArmL, -90, -60).Turn(kArmR, -90, 60).Turn(kSpine, 10);
    return p;
}
Pose Bend(float degrees) {
    Pose p;
    p.Turn(kSpine, degrees).Turn(kHead, degrees * 0.3f).Turn(kArmL, -degrees, -10).Turn(kArmR, -degrees, 10);
    p.body.y = -0.01f * degrees * 0.5f;
    return p;
}

std::vector<Clip> CombatClips() {
    std::vector<Clip> c;
    const Pose stand = Stand();
    c.push_back({"attack_step1", 0.5f, {{0, stand}, {0.4f, Swing(-110, 10, kArmR)}, {1, stand}}});
    c.push_back({"attack_step2", 0.5f, {{0, stand}, {0.4f, Swing(-110, 10, kArmL)}, {1, stand}}});
    c.push_back({"attack_step3", 0.6f, {{0, stand}, {0.4f, Swing(-150, 20, kArmR)}, {1, stand}}});
    c.push_back({"attack_step4", 0.6f, {{0, stand}, {0.4f, Swing(-150, 20, kArmL)}, {1, stand}}});
    c.push_back({"attack_step5", 0.8f, {{0, stand}, {0.5f, Swing(-170, 30, kArmR)}, {1, stand}}});
    c.push_back({"attack_kick", 0.6f, {{0, stand}, {0.4f, Kick(80)}, {1, stand}}});
    c.push_back({"block", 1.0f, {{0, Guard()}, {1, Guard()}}});
    Pose throwUp = stand;
    throwUp.Turn(kArmR, -160, 20);
    Pose throwOut = stand;
    throwOut.Turn(kArmR, -70, 10).Turn(kSpine, 15);
    c.push_back({"throw", 0.8f, {{0, stand}, {0.4f, throwUp}, {0.6f, throwOut}, {1, stand}}});
    c.push_back({"roll", 0.8f, {{0, stand}, {0.5f, Bend(40)}, {1, stand}}});
    Pose recoil = Aim();
    recoil.Turn(kSpine, -4);
    c.push_back({"aim_fire", 0.3f, {{0, Aim()}, {0.3f, recoil}, {1, Aim()}}});
    c.push_back({"harvest_start", 0.5f, {{0, stand}, {1, Bend(45)}}});
    c.push_back({"harvest_wait", 1.0f, {{0, Bend(45)}, {0.5f, Bend(50)}, {1, Bend(45)}}});
    c.push_back({"harvest_leave", 0.5f, {{0, Bend(45)}, {1, stand}}});
    // A finisher: the blow, the soul drawn out, the victim let go.
    c.push_back({"fatality", 1.5f,
                 {{0, stand}, {0.3f, Swing(-150, 20, kArmR)}, {0.6f, Bend(30)}, {0.8f, Bend(30)}, {1, stand}}});
    Pose look = stand;
    look.Turn(kHead, -25).Turn(kArmR, -60, 30);
    c.push_back({"headlight", 0.8f, {{0, stand}, {0.5f, look}, {1, stand}}});
    return c;
}

// The combat sequences; fc is the frame-command block (times in seconds).
struct CombatSequence {
    const char* clip;
    const char* activity;
    const char* fc;
};
constexpr const char* kFatalityCommands = "time 0.45 fatality_harvest\n\t\ttime 1.2 fatality_ragdoll";
const CombatSequence kCombatSequences[] = {
    {"attack_step1", "ATTACK_STEP1", "time 0.1 ai_attack1_start 1\n\t\ttime 0.3 ai_attack1_stop 1"},
    {"attack_step2", "ATTACK_STEP2", "time 0.1 ai_attack1_start 2\n\t\ttime 0.3 ai_attack1_stop 2"},
    {"attack_step3", "ATTACK_STEP3", "time 0.1 ai_attack1_start 1\n\t\ttime 0.35 ai_attack1_stop 1"},
    {"attack_step4", "ATTACK_STEP4", "time 0.1 ai_attack1_start 2\n\t\ttime 0.35 ai_attack1_stop 2"},
    {"attack_step5", "ATTACK_STEP5", "time 0.15 ai_attack1_start 3\n\t\ttime 0.5 ai_attack1_stop 3"},
    {"attack_kick", "ATTACK_KICK", "time 0.15 ai_attack1_start 4\n\t\ttime 0.35 ai_attack1_stop 4"},
    {"block", "STAND_BLOCK", nullptr},
    {"block", "WALK_BLOCK", nullptr},
    {"block", "BLOCK_ROT_LEFT", nullptr},
    {"block", "BLOCK_ROT_RIGHT", nullptr},
    {"throw", "THROW", "time 0.45 ai_attack4"},
    {"roll", "ROLL", "time 0.4 ai_attack4"},
    {"aim_fire", "STAND_AIM_FIRE", "time 0.05 ai_attack2"},
    {"aim_fire", "STAND_AIM_FIRE_CYCLE", nullptr},
    {"aim_fire", "RUN_AIM_FIRE", "time 0.05 ai_attack2"},
    {"aim_fire", "RUN_AIM_FIRE_CYCLE", nullptr},
    {"harvest_start", "HARVEST_START", nullptr},
    {"harvest_wait", "HARVEST_WAIT", "time 0.1 ai_start_pull"},
    {"harvest_leave", "HARVEST_LEAVE", nullptr},
    {"headlight", "HEADLIGHT", nullptr},
    {"idle", "SWARM_ISOLATE_STAND", nullptr},
    {"run", "SWARM_ISOLATE_WALK", nullptr},
    // The monsters name these finishers; the soul flows for the rest of the
    // animation after the blow.
    {"fatality", "HUNTER_FATALITY", kFatalityCommands},
    {"fatality", "SOLDIER_FATALITY", kFatalityCommands},
    {"fatality", "SOLDIER_FATALITY2", kFatalityCommands},
    {"fatality", "TERMINATOR_FATALITY", kFatalityCommands},
    {"fatality", "SPARG_FATALITY", kFatalityCommands},
    {"fatality", "EXPLORER_FATALITY", kFatalityCommands},
    {"fatality", "GUNNER_FATALITY", kFatalityCommands},
};

std::string CombatDescription() {
    std::string out;
    for (const CombatSequence& s : kCombatSequences) {
        std::string name = s.activity;
        for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        out += "anim " + name + "\n{\n\tfile player_" + s.clip + "\n\tactivity " + s.activity + "\n";
        if (s.fc) out += std::string("\tfc\n\t{\n\t\t") + s.fc + "\n\t}\n";
        out += "}\n";
    }
    return out;
}

std::string Description(const std::vector<std::string>& skins) {
    std::string out = "mesh player\n";
    for (const std::string& s : skins) out += "skin " + s + " player_" + s + "\n";
    out += "moverBone mover\n";
    std::vector<Sequence> all(std::begin(kSequences), std::end(kSequences));
    all.insert(all.end(), std::begin(kWeaponHandlingSequences), std::end(kWeaponHandlingSequences));
    for (const Sequence& s : all) {
        std::string name = s.activity;
        for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        out += "anim " + name + "\n{\n\tfile player_" + s.clip + "\n\tactivity " + s.activity + "\n}\n";
    }
    out += CombatDescription();
    out += actordata::HitBoxTable(PlayerFigure(), Skeleton());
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
    std::error_code probe;
    if (out.empty() || (fs::exists(out, probe) && !fs::is_directory(out, probe))) {
        std::fprintf(stderr, "actordata: %s is no folder\n", argv[1]);
        return 2;
    }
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
    std::vector<Clip> clips = Clips();
    for (Clip& c : CombatClips()) clips.push_back(std::move(c));
    for (const Clip& c : clips) {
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
    if (!actordata::WriteCloseKindModels(models, textures)) g_failed = true;
    if (!actordata::WriteLightKindModels(models, textures)) g_failed = true;
    if (!actordata::WritePickupModels(models, textures)) g_failed = true;
    if (!actordata::WriteLiftModel(models, textures)) g_failed = true;
    if (!actordata::WriteSentryRigs(models, textures)) g_failed = true;
    if (!actordata::WriteBreederModels(models, textures)) g_failed = true;
    if (!actordata::WriteMarauderModel(models, textures)) g_failed = true;
    if (!actordata::WriteSoldierModel(models, textures)) g_failed = true;
    if (!actordata::WriteLevelProps(models, textures)) g_failed = true;
    return g_failed ? 1 : 0;
}
