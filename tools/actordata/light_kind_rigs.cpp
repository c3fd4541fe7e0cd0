// The explorer's, the sparg's and the gunner's models: box figures on the
// shared posed skeleton with each kind's own bones, and the clips whose
// frame commands drive the kinds (flash, scan, strikes, bolts).
#include "light_kind_rigs.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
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

using namespace pose_bones;
// Index of the skeleton's first bone, the parent of both "body" and "mover". It holds as long as
// Skeleton() puts "root" first.
constexpr uint8_t kRoot = 0;

// A bone added after the nine posed ones. The parent is an index into the skeleton, and the bones
// are numbered from 9 in list order, so the explorer's "eye" is 9 and the sparg's "LeftBB" is 10.
// The kinds' parts name these numbers directly, so reordering a kind's bones means renumbering its
// parts.
struct ExtraBone {
    const char* name;
    uint8_t parent;
    Vec3 at;  // from the parent
};
// One "anim" block of the .model file. The clip must be a name from Clips(), because Description()
// builds the animation's file name from it. The commands' times are fractions of the clip's
// length, on the same scale as the clip's keys.
struct SequenceLine {
    const char* clip;
    const char* activity;
    std::vector<std::pair<float, const char*>> commands;
};
struct Kind {
    const char* name;
    uint32_t colour;
    // The hip follows from it at 0.55 of the height: 0.605 for the explorer's 1.1. Arm length and
    // box widths don't scale with it.
    float height;  // the shoulder's height
    std::vector<ExtraBone> bones;
    std::vector<SequenceLine> sequences;
    // Given in model space with fixed coordinates, so a change of height or of a bone's offset
    // doesn't move them along.
    std::vector<Figure::Part> parts = {};  // the kind's own parts
};

// The order is the numbering of pose_bones (body 1, mover 2, up to leg_r 8). The clips turn bones
// by those numbers, so a swapped name would put the motion on the wrong bone.
const char* const kPosedNames[] = {"root", "body", "mover", "chest", "head", "arm_l", "arm_r", "leg_l", "leg_r"};

// Positions are relative to the parent, so a bone's height is the sum along its chain. For the
// explorer the head lies at 0.605 + 0.25 + 0.295 = 1.15, which is the underside of the head box in
// KindFigure(). The arms come out at the shoulder's height in the same way. Both functions work
// out the hip from the same 0.55, and changing it in one place would part the boxes from their
// joints.
std::vector<w::Bone> Skeleton(const Kind& k) {
    const float hip = k.height * 0.55f;
    auto bone = [](const char* name, int parent, Vec3 at) {
        w::Bone b;
        b.name = name;
        b.parent = parent;
        b.position = at;
        return b;
    };
    std::vector<w::Bone> out = {bone(kPosedNames[0], -1, {}),
                                bone(kPosedNames[1], kRoot, {0, hip, 0}),
                                bone(kPosedNames[2], kRoot, {}),
                                bone(kPosedNames[3], kBody, {0, 0.25f, 0}),
                                bone(kPosedNames[4], kChest, {0, k.height - hip - 0.2f, -0.1f}),
                                bone(kPosedNames[5], kChest, {-0.38f, k.height - hip - 0.25f, -0.15f}),
                                bone(kPosedNames[6], kChest, {0.38f, k.height - hip - 0.25f, -0.15f}),
                                bone(kPosedNames[7], kBody, {-0.15f, 0, 0}),
                                bone(kPosedNames[8], kBody, {0.15f, 0, 0})};
    // Appended last so that the posed bones keep their numbers.
    for (const ExtraBone& e : k.bones) out.push_back(bone(e.name, e.parent, e.at));
    return out;
}

// Builds the boxes in model space at the standing rest position, each tied to the bone that
// carries it. The feet are at y = 0. WriteLightKindModels() uses the result both for the mesh and
// for the hit boxes, so the two agree.
Figure KindFigure(const Kind& k) {
    const float hip = k.height * 0.55f, shoulder = k.height;
    Figure f;
    // The figure faces -z, so its left side is at negative x.
    for (int side : {-1, 1}) {
        const float x = float(side) * 0.15f;
        f.Box({x - 0.1f, 0.0f, -0.12f}, {x + 0.1f, hip, 0.12f}, side < 0 ? kLegL : kLegR);
        const float s = float(side) * 0.38f;
        f.Box({s - 0.08f, shoulder - 0.8f, -0.25f}, {s + 0.08f, shoulder, -0.05f}, side < 0 ? kArmL : kArmR);
    }
    f.Box({-0.3f, hip - 0.05f, -0.2f}, {0.3f, hip + 0.25f, 0.2f}, kBody);
    f.Box({-0.34f, hip + 0.25f, -0.3f}, {0.34f, shoulder + 0.05f, 0.15f}, kChest);
    f.Box({-0.14f, shoulder + 0.05f, -0.42f}, {0.14f, shoulder + 0.35f, -0.1f}, kHead);
    for (const Figure::Part& p : k.parts) f.Add(p);
    return f;
}

// The base that the other poses start from. The head hangs on the chest, so its opposite turn
// cancels the chest's lean and keeps the face level.
Pose Stand() {
    Pose p;
    p.Turn(kChest, 10).Turn(kHead, -10);
    return p;
}
// Phase runs from -1 to 1, and its sign says which leg leads; each arm swings against the leg on
// its side. The body rises 0.05 when the legs pass at phase 0 and not at all at full stride.
// Travel goes on the mover alone.
Pose Stride(float phase, float forward) {
    Pose p = Stand();
    p.Turn(kLegL, 35 * phase).Turn(kLegR, -35 * phase).Turn(kArmL, -30 * phase).Turn(kArmR, 30 * phase);
    p.body.y = 0.05f * (1.0f - std::fabs(phase));
    p.mover.z = forward;
    return p;
}
// One full step cycle covering the distance. The mover advances in proportion to time, which keeps
// the speed even, and the first and last keys differ in the mover alone, so the limbs loop without
// a jump.
std::vector<std::pair<float, Pose>> Cycle(float distance) {
    return {{0, Stride(0, 0)},
            {0.25f, Stride(1, distance * 0.25f)},
            {0.5f, Stride(0, distance * 0.5f)},
            {0.75f, Stride(-1, distance * 0.75f)},
            {1, Stride(0, distance)}};
}
// The sign picks the side the chest tips to: 25 gives 3.75 degrees, -25 gives -3.75. The legs are
// split the same way for both directions.
Pose Turned(float degrees) {
    Pose p = Stand();
    p.Turn(kChest, 10, degrees * 0.15f).Turn(kLegL, 12).Turn(kLegR, -12);
    return p;
}

// The clips are shared by the three kinds and move posed bones only, never a kind's own bones. A
// clip's length is in seconds and its keys are fractions of it. Commands in Kinds() are timed
// against these keys, so moving a key means checking the commands as well.
std::vector<Clip> Clips() {
    const Pose stand = Stand();
    std::vector<Clip> c;
    Pose breath = stand;
    breath.Turn(kChest, 14).body.y = -0.02f;
    c.push_back({"idle", 2.0f, {{0, stand}, {0.5f, breath}, {1, stand}}});
    // The flag is set on the two clips that move the mover. Speed is distance over length: 1.5 /
    // 1.0 = 1.5 units a second here, 2.0 / 0.5 = 4 for the run.
    c.push_back({"walk", 1.0f, Cycle(1.5f), true});
    c.push_back({"run", 0.5f, Cycle(2.0f), true});
    c.push_back({"rot_left", 0.6f, {{0, stand}, {0.5f, Turned(25)}, {1, stand}}});
    c.push_back({"rot_right", 0.6f, {{0, stand}, {0.5f, Turned(-25)}, {1, stand}}});
    Pose guard = stand;
    guard.Turn(kArmL, -60, -20).Turn(kArmR, -60, 20);
    c.push_back({"guard", 1.5f, {{0, guard}, {0.5f, stand}, {1, guard}}});
    Pose threat = stand;
    threat.Turn(kArmL, -110, -50).Turn(kArmR, -110, 50).Turn(kHead, -35);
    c.push_back({"threat", 1.2f, {{0, stand}, {0.4f, threat}, {0.8f, threat}, {1, stand}}});
    Pose raised = stand, struck = stand;
    raised.Turn(kArmR, -150).Turn(kChest, -10, 10);
    struck.Turn(kArmR, -20).Turn(kChest, 25, -10);
    c.push_back({"strike", 0.8f, {{0, stand}, {0.3f, raised}, {0.6f, struck}, {1, stand}}});
    Pose raisedL = stand, struckL = stand;
    raisedL.Turn(kArmL, -150).Turn(kChest, -10, -10);
    struckL.Turn(kArmL, -20).Turn(kChest, 25, 10);
    c.push_back({"combo", 1.4f, {{0, stand}, {0.2f, raised}, {0.4f, struck}, {0.6f, raisedL}, {0.8f, struckL},
                                 {1, stand}}});
    Pose aim = stand;
    aim.Turn(kArmL, -85).Turn(kArmR, -85);
    c.push_back({"fire", 1.0f, {{0, stand}, {0.3f, aim}, {0.7f, aim}, {1, stand}}});
    Pose look = stand, lookL = stand, lookR = stand;
    look.Turn(kHead, -30).Turn(kChest, 20);
    lookL.Turn(kHead, -30, 30).Turn(kChest, 20, 10);
    lookR.Turn(kHead, -30, -30).Turn(kChest, 20, -10);
    c.push_back({"scan", 3.0f, {{0, stand}, {0.2f, look}, {0.45f, lookL}, {0.7f, lookR}, {0.9f, look}, {1, stand}}});
    Pose flinch = stand;
    flinch.Turn(kChest, -30).Turn(kHead, 20).Turn(kArmL, -40).Turn(kArmR, -40);
    c.push_back({"pain", 0.6f, {{0, stand}, {0.3f, flinch}, {1, stand}}});
    Pose fallen = stand;
    fallen.Turn(kChest, -80).Turn(kLegL, 80).Turn(kLegR, 80).body.y = -0.5f;
    // The last two keys are the same, so the body lies still from 0.72 seconds on and the clip
    // ends on the ground instead of returning to the stand.
    c.push_back({"die", 1.2f, {{0, stand}, {0.6f, fallen}, {1, fallen}}});
    return c;
}

std::vector<SequenceLine> CommonSequences() {
    return {{"idle", "IDLE", {}},          {"walk", "WALK", {}},           {"run", "RUN", {}},
            {"rot_left", "ROT_LEFT", {}},  {"rot_right", "ROT_RIGHT", {}}, {"guard", "AGGRESSIVE_IDLE", {}},
            {"threat", "THREAT", {}},      {"die", "DEATH1", {}}};
}

std::vector<Kind> Kinds() {
    std::vector<Kind> kinds;
    Kind explorer{"explorer", colours::kExplorer, 1.1f,
                  {{"eye", kHead, {0, 0.15f, -0.3f}},
                   {"Rwrist", kArmR, {0, -0.75f, -0.1f}},
                   {"Lwrist", kArmL, {0, -0.75f, -0.1f}}},
                  CommonSequences()};
    // The tail lasts while the head is lowered: from 0.2 to 0.9 of 3 seconds, that is 0.6 to 2.7
    // seconds.
    explorer.sequences.push_back({"scan", "EXPLORATION", {{0.2f, "tail_start"}, {0.9f, "tail_stop"}}});
    explorer.sequences.push_back({"fire", "SPEC_ATTACK", {{0.5f, "ai_attack2"}}});
    explorer.sequences.push_back(
        {"strike", "STAND_ATTACK", {{0.3f, "ai_attack1_start 1"}, {0.7f, "ai_attack1_stop"}}});
    // The explorer's lens, its feeler and the listening dish on its back.
    explorer.parts = {{{-0.2f, 1.2f, -0.62f}, {0.2f, 1.4f, -0.42f}, 9},
                      {{-0.02f, 1.45f, -0.3f}, {0.02f, 1.95f, -0.26f}, kHead, false},
                      {{-0.6f, 1.2f, 0.2f}, {0.6f, 2.15f, 0.28f}, kChest, false}};
    kinds.push_back(explorer);

    Kind sparg{"sparg", colours::kSparg, 1.25f,
               {{"RightBB", kArmR, {0, -0.8f, -0.1f}},
                {"LeftBB", kArmL, {0, -0.8f, -0.1f}},
                {"Fire_01", kArmR, {0, -0.4f, -0.3f}},
                {"Fire_02", kArmL, {0, -0.4f, -0.3f}}},
               CommonSequences()};
    sparg.sequences.push_back(
        {"strike", "STAND_ATTACK", {{0.3f, "ai_attack1_start 1"}, {0.7f, "ai_attack1_stop"}}});
    // Each window encloses one arm's raised and struck keys: 0.15 to 0.45 holds the right arm's
    // 0.2 and 0.4, 0.55 to 0.85 the left arm's 0.6 and 0.8.
    sparg.sequences.push_back({"combo",
                               "ATTACK",
                               {{0.15f, "ai_attack1_start 1"},
                                {0.45f, "ai_attack1_stop"},
                                {0.55f, "ai_attack1_start 2"},
                                {0.85f, "ai_attack1_stop"}}});
    // Both shots fall within 0.3 to 0.7, where the clip holds the arms in the aim.
    sparg.sequences.push_back({"fire", "STAND_FIRE", {{0.35f, "ai_attack2 1"}, {0.65f, "ai_attack2 2"}}});
    // The player's finisher holds the sparg while it falls.
    sparg.sequences.push_back({"die", "SPARG_FATALITY", {}});
    // The sparg's blades under its arms and the spines on its back.
    sparg.parts = {{{0.35f, 0.1f, -1.8f}, {0.41f, 0.75f, -0.25f}, 9},
                   {{-0.41f, 0.1f, -1.8f}, {-0.35f, 0.75f, -0.25f}, 10},
                   {{-0.04f, 0.95f, 0.15f}, {0.04f, 1.6f, 0.32f}, kChest, false}};
    kinds.push_back(sparg);

    Kind gunner{"gunner", colours::kGunner, 1.6f,
                {{"Fire_01", kArmR, {0, -0.5f, -0.3f}},
                 {"LShield", kArmL, {-0.1f, -0.4f, 0}},
                 {"RShield", kArmR, {0.1f, -0.4f, 0}}},
                CommonSequences()};
    gunner.sequences.push_back({"fire", "STAND_FIRE", {{0.5f, "ai_attack2"}}});
    // Reuses the walk's animation file under a second activity, so the gunner fires in mid-stride
    // while its mover keeps the walking speed.
    gunner.sequences.push_back({"walk", "WALK_FIRE", {{0.5f, "ai_attack2"}}});
    gunner.sequences.push_back({"pain", "PAIN", {}});
    // The gunner's generator on its back, above its head, and its gun
    // barrel along the right forearm (the shields hang on its arms).
    gunner.parts = {{{-0.32f, 1.0f, 0.15f}, {0.32f, 2.9f, 0.5f}, kChest},
                    {{0.33f, 0.7f, -0.9f}, {0.43f, 0.8f, -0.2f}, 9}};
    kinds.push_back(gunner);
    return kinds;
}

// Writes the text of the .model file up to the hit boxes, which the caller appends. A sequence's
// name is its activity in lower case, so two sequences can share a clip: the sparg's "die" appears
// as both death1 and sparg_fatality.
std::string Description(const Kind& k) {
    const std::string name = k.name;
    std::string out = "mesh " + name + "\nskin default " + name + "_default\nmoverBone mover\n";
    char time[32];
    for (const SequenceLine& s : k.sequences) {
        std::string anim = s.activity;
        for (char& ch : anim) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        out += "anim " + anim + "\n{\n\tfile " + name + "_" + s.clip + "\n\tactivity " + s.activity + "\n";
        if (!s.commands.empty()) {
            out += "\tfc\n\t{\n";
            for (const auto& [t, text] : s.commands) {
                std::snprintf(time, sizeof time, "%.3f", double(t));
                out += std::string("\t\tlocTime ") + time + " " + text + "\n";
            }
            out += "\t}\n";
        }
        out += "}\n";
    }
    return out;
}

}  // namespace

// Expects both folders to exist. A bad skeleton or animation ends the run at once, leaving the
// files written so far; a failed write is remembered and the remaining files are still tried.
bool WriteLightKindModels(const fs::path& models, const fs::path& textures) {
    const std::vector<Clip> clips = Clips();
    bool ok = true;
    for (const Kind& k : Kinds()) {
        const std::string name = k.name;
        const std::vector<w::Bone> bones = Skeleton(k);
        std::string fault = vk2::tools::CheckSkeleton(bones);
        if (!fault.empty()) {
            std::fprintf(stderr, "actordata: %s: %s\n", k.name, fault.c_str());
            return false;
        }
        for (const Clip& c : clips) {
            const w::Animation a = ClipAnimation(c);
            fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
            if (!fault.empty()) {
                std::fprintf(stderr, "actordata: %s: %s\n", k.name, fault.c_str());
                return false;
            }
            // SaveFile stands before "&& ok" so that it still runs after an earlier failure.
            ok = SaveFile(models / (name + "_" + c.name + ".anim"), w::BuildAnimationFile(a)) && ok;
        }
        w::Model model;
        model.bones = bones;
        model.meshes = {FigureMesh(KindFigure(k))};
        ok = SaveFile(models / (name + ".mdl"), w::BuildModelFile(model)) && ok;
        ok = SaveFile(textures / (name + "_default.dds"), SolidTexture(k.colour)) && ok;
        ok = SaveFile(models / (name + "_default.mdf"), SkinFile(name + "_default")) && ok;
        ok = SaveFile(models / (name + ".model"), Description(k) + HitBoxTable(KindFigure(k), bones)) && ok;
    }
    return ok;
}

}  // namespace actordata
