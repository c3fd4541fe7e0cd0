// The sentry gun, the disrupter and the annihilator: figures of boxes on
// the shared skeleton, with the clips and frame commands their classes
// play and read.
#include "sentry_rigs.h"

#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actor_colours.h"
#include "box_mesh.h"
#include "box_pose.h"
#include "rig_check.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Vec3;

namespace actordata {
namespace {

// Builds three machines on one common skeleton and writes the model files of each. Sentry,
// Disrupter and Annihilator each fill a Rig with bone places, boxes, clips and sequences; Write
// then has Skeleton turn it into a bone list, checks it and saves the files under the rig's name.
// The first nine bones have the same numbers in each rig, so the same poses can address them, and
// a rig's own bones follow. The sentry also brings ready-made animations for its aim grids, which
// are written beside the posed clips. WriteSentryRigs goes on to the next rig when one fails and
// reports the failure at the end.
enum Bone : uint8_t { kRoot, kBody, kMover, kChest, kHead, kArmL, kArmR, kLegL, kLegR, kExtra1, kExtra2 };
// In the order of the first nine enum values. A rig's extra bones bring their own names and are
// numbered from 9.
const char* const kSharedNames[] = {"root", "body", "mover", "chest", "head", "arm_l", "arm_r", "leg_l", "leg_r"};

// The place is relative to the parent, which must come earlier in the bone list.
struct ExtraBone {
    const char* name;
    uint8_t parent;
    Vec3 at;
};
// With an empty grid the sequence plays its clip; with a filled one the clip name is not written
// at all. The width times the height must equal the number of grid files, which nothing here
// checks.
struct SequenceLine {
    const char* clip;
    const char* activity;
    std::vector<std::pair<float, std::string>> commands;
    // A blend grid over two pose parameters instead of the one clip: the
    // files row by row (x fastest), "<param> <min> <max>" for x and y.
    std::vector<std::string> grid = {};
    std::string gridX = {}, gridY = {};
    int width = 0, height = 0;
};
// An animation written as it is (beside the clips of posed keys).
struct RawAnimation {
    // Goes into the file name after the rig's prefix, just as a clip's name does, so it must
    // differ from the names of the rig's clips.
    std::string name;
    w::Animation animation;
};
// The rigs fill this by position, so the order of the members matters. Each bind place is relative
// to the parent: body to root, chest and legs to body, head and arms to chest.
struct Rig {
    const char* name;
    uint32_t colour;
    Vec3 body, chest, head, armL, armR, legL, legR;  // bind places
    std::vector<ExtraBone> extras;
    Figure figure;
    std::vector<Clip> clips;
    std::vector<SequenceLine> sequences;
    std::vector<RawAnimation> raw = {};
};

std::vector<w::Bone> Skeleton(const Rig& r) {
    auto bone = [](const char* name, int parent, Vec3 at) {
        w::Bone b;
        b.name = name;
        b.parent = parent;
        b.position = at;
        return b;
    };
    // The list position is the bone number, so these nine must keep the enum's order. The root and
    // the mover sit at the origin in each rig.
    std::vector<w::Bone> bones = {bone(kSharedNames[kRoot], -1, {}),     bone(kSharedNames[kBody], kRoot, r.body),
                                  bone(kSharedNames[kMover], kRoot, {}), bone(kSharedNames[kChest], kBody, r.chest),
                                  bone(kSharedNames[kHead], kChest, r.head), bone(kSharedNames[kArmL], kChest, r.armL),
                                  bone(kSharedNames[kArmR], kChest, r.armR), bone(kSharedNames[kLegL], kBody, r.legL),
                                  bone(kSharedNames[kLegR], kBody, r.legR)};
    // Extras take the next numbers in their order: the sentry's joint7 becomes bone 9 and joint8
    // bone 10.
    for (const ExtraBone& e : r.extras) bones.push_back(bone(e.name, e.parent, e.at));
    return bones;
}

// Returns false at the first failed check, leaving the files saved so far in place. A failed save
// only clears ok, and the later files are still written.
bool Write(const Rig& r, const fs::path& models, const fs::path& textures) {
    const std::vector<w::Bone> bones = Skeleton(r);
    std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: %s: %s\n", r.name, fault.c_str());
        return false;
    }
    const std::string prefix = r.name;
    bool ok = true;
    for (const Clip& c : r.clips) {
        const w::Animation a = ClipAnimation(c);
        fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
        if (!fault.empty()) {
            std::fprintf(stderr, "actordata: %s: %s\n", r.name, fault.c_str());
            return false;
        }
        ok = SaveFile(models / (prefix + "_" + c.name + ".anim"), w::BuildAnimationFile(a)) && ok;
    }
    for (const RawAnimation& a : r.raw) {
        fault = vk2::tools::CheckAnimation(a.animation, bones.size(), a.name);
        if (!fault.empty()) {
            std::fprintf(stderr, "actordata: %s: %s\n", r.name, fault.c_str());
            return false;
        }
        ok = SaveFile(models / (prefix + "_" + a.name + ".anim"), w::BuildAnimationFile(a.animation)) && ok;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(r.figure)};
    ok = SaveFile(models / (prefix + ".mdl"), w::BuildModelFile(model)) && ok;
    ok = SaveFile(textures / (prefix + "_default.dds"), SolidTexture(r.colour)) && ok;
    ok = SaveFile(models / (prefix + "_default.mdf"), SkinFile(prefix + "_default")) && ok;
    std::string description = "mesh " + prefix + "\nskin default " + prefix + "_default\nmoverBone mover\n";
    char time[32];
    for (const SequenceLine& s : r.sequences) {
        std::string name = s.activity;
        for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        // A plain sequence names one file; a grid lists its files and the two pose parameters that
        // blend them.
        if (s.grid.empty()) {
            description += "anim " + name + "\n{\n\tfile " + prefix + "_" + s.clip + "\n\tactivity " + s.activity + "\n";
        } else {
            description += "anim " + name + "\n{\n\tfiles\n\t{\n";
            // Written in the order they were added, which must be row by row with x fastest for
            // the blend to pick the right cell.
            for (const std::string& f : s.grid) description += "\t\t" + prefix + "_" + f + "\n";
            description += "\t}\n\tactivity " + std::string(s.activity) + "\n\tposeParameterX " + s.gridX +
                           "\n\tposeParameterY " + s.gridY + "\n\tdimension " + std::to_string(s.width) + " x " +
                           std::to_string(s.height) + "\n";
        }
        if (!s.commands.empty()) {
            description += "\tfc\n\t{\n";
            // Commands keep their order, so two at the same time, such as ai_attack1 and
            // screen_shake, are written as listed. Times get three decimals: 0.5 becomes 0.500.
            for (const auto& [t, text] : s.commands) {
                std::snprintf(time, sizeof time, "%.3f", double(t));
                description += std::string("\t\tlocTime ") + time + " " + text + "\n";
            }
            description += "\t}\n";
        }
        description += "}\n";
    }
    return SaveFile(models / (prefix + ".model"), description) && ok;
}

// The sentry: a tripod (legs), a swivel (chest) and the gun housing
// (head) with its barrel ahead. Its origin is the gun's pivot, 1.15 above
// the tripod's feet (levels place it that high): the class aims from its
// origin, so the barrel lies level with it. Folded, the housing tips down
// onto the swivel and the legs draw in.
Rig Sentry() {
    // The offsets put the head bone on the origin: -0.55 + 0.2 + 0.35 = 0. The housing therefore
    // tilts about the very point the class aims from.
    Rig r{"sentry", colours::kSentry, {0, -0.55f, 0}, {0, 0.2f, 0}, {0, 0.35f, 0}, {-0.2f, 0.1f, 0}, {0.2f, 0.1f, 0},
          {-0.25f, 0, 0}, {0.25f, 0, 0}, {}, {}, {}, {}};
    // The muzzle bone lies on the barrel's axis, 0.05 short of its end at z = -0.95.
    r.extras = {{"joint7", kHead, {0, 0, -0.9f}}, {"joint8", kHead, {0, 0.2f, 0.1f}}};
    Figure& f = r.figure;
    for (int side : {-1, 1}) {
        const float x = float(side) * 0.25f;
        f.Box({x - 0.05f, -1.15f, -0.05f}, {x + 0.05f, -0.55f, 0.05f}, side < 0 ? kLegL : kLegR);
    }
    f.Box({-0.2f, -0.6f, -0.2f}, {0.2f, -0.45f, 0.2f}, kBody);
    f.Box({-0.15f, -0.45f, -0.15f}, {0.15f, -0.1f, 0.15f}, kChest);
    f.Box({-0.22f, -0.15f, -0.35f}, {0.22f, 0.15f, 0.3f}, kHead);
    f.Box({-0.04f, -0.04f, -0.95f}, {0.04f, 0.04f, -0.35f}, kHead);
    Pose rest;
    Pose folded;
    folded.Turn(kHead, -70).Turn(kChest, -15).Turn(kLegL, 0, 25).Turn(kLegR, 0, -25);
    folded.body.y = -0.3f;
    // The same two poses in opposite order, so each clip starts where the other ends.
    r.clips = {{"open", 1.0f, {{0, folded}, {1, rest}}}, {"close", 1.0f, {{0, rest}, {1, folded}}}};
    // IDLE and FIRE hold the gun at the aim: a 3 x 3 grid over AimYaw
    // (-45..45: the swivel turns about y, toward +x for a positive yaw) and
    // AimPitch (-12..25: the housing tilts about x, up for a positive pitch),
    // so that "joint7" points where the class aims.
    const float yaws[] = {-45.0f, 0.0f, 45.0f};
    // The middle pitch is halfway between the limits, (-12 + 25) / 2 = 6.5, which keeps the rows
    // evenly spaced. A level aim of 0 thus falls between the first two rows, not on one.
    const float pitches[] = {-12.0f, 6.5f, 25.0f};
    SequenceLine idle{"idle", "IDLE", {}}, fire{"fire", "FIRE", {}};
    // Both sequences need the same ranges and size, so they are set together; the limits must
    // match the ends of yaws and pitches.
    for (SequenceLine* line : {&idle, &fire}) {
        line->gridX = "AimYaw -45 45";
        line->gridY = "AimPitch -12 25";
        line->width = line->height = 3;
    }
    constexpr float kRad = 3.14159265f / 180.0f;
    // Pitch is the outer loop and yaw the inner one, giving the x-fastest order the grid needs.
    // Swapping them would exchange yaw and pitch in the blend.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Column first, then row: "20" is yaw 45 at pitch -12.
            const std::string cell = std::to_string(i) + std::to_string(j);
            for (const auto& [clip, length, line] :
                 {std::tuple{"idle_" + cell, 2.0f, &idle}, std::tuple{"fire_" + cell, 0.2f, &fire}}) {
                // The rest pose supplies tracks and keys, whose chest and head rotations are then
                // replaced. Both keys get the same turn, so each cell holds still.
                w::Animation a = ClipAnimation({clip, length, {{0, rest}, {1, rest}}});
                for (w::Track& t : a.tracks)
                    for (w::Key& k : t.keys) {
                        // The yaw is negated because a positive turn about y would carry the
                        // barrel, which points to -z, toward -x. The head hangs on the chest, so
                        // its tilt follows the swivel's yaw.
                        if (t.bone == kChest) k.rotation = vk2::Quat::FromAxisAngle({0, 1, 0}, -yaws[i] * kRad);
                        if (t.bone == kHead) k.rotation = vk2::Quat::FromAxisAngle({1, 0, 0}, pitches[j] * kRad);
                    }
                // The same name goes to the file and to the grid, so each cell refers to an
                // animation that Write saves.
                r.raw.push_back({clip, a});
                line->grid.push_back(clip);
            }
        }
    // Must come after the loops, since this copies idle and fire with their grids. Their own clip
    // names stay unused, and no file is made for them.
    r.sequences = {idle, {"open", "OPEN", {}}, {"close", "CLOSE", {}}, fire};
    return r;
}

// The disrupter: a squat base and a turret head with the muzzle ahead.
Rig Disrupter() {
    // The arm and leg bones are there because the skeleton is shared; no box hangs on them.
    Rig r{"disrupter", colours::kDisrupter, {0, 0.5f, 0}, {0, 0.3f, 0}, {0, 0.3f, 0}, {-0.4f, 0.1f, 0}, {0.4f, 0.1f, 0},
          {-0.3f, 0, 0}, {0.3f, 0, 0}, {}, {}, {}, {}};
    // The muzzle comes out at y = 0.5 + 0.3 + 0.3 + 0.1 = 1.2, and at z = -0.8 it is 0.1 ahead of
    // the head box.
    r.extras = {{"Fire_01", kHead, {0, 0.1f, -0.8f}}};
    Figure& f = r.figure;
    f.Box({-0.5f, 0.0f, -0.5f}, {0.5f, 0.6f, 0.5f}, kBody);
    f.Box({-0.3f, 0.6f, -0.3f}, {0.3f, 0.9f, 0.3f}, kChest);
    f.Box({-0.35f, 0.9f, -0.7f}, {0.35f, 1.3f, 0.35f}, kHead);
    Pose rest;
    Pose kick = rest;
    kick.Turn(kHead, 8);
    // Idle has the same pose at both ends, so the turret stands still.
    r.clips = {{"idle", 2.0f, {{0, rest}, {1, rest}}}, {"fire", 0.6f, {{0, rest}, {0.55f, kick}, {1, rest}}}};
    r.sequences = {{"idle", "IDLE", {}}, {"fire", "FIRE", {{0.5f, "ai_attack2"}}}};
    return r;
}

// The annihilator: a long four-legged body (arms are the forelegs), the
// head low ahead carrying the ram and the gun.
Rig Annihilator() {
    Rig r{"annihilator", colours::kAnnihilator, {0, 1.4f, 0}, {0, 0.1f, -0.9f}, {0, 0.2f, -1.2f}, {-0.6f, -0.2f, -0.7f},
          {0.6f, -0.2f, -0.7f}, {-0.6f, 0, 0.9f}, {0.6f, 0, 0.9f}, {}, {}, {}, {}};
    // Adding the offsets gives y = 2.0 and z = -3.0, which is 0.4 ahead of the head box's front.
    r.extras = {{"Fire_01", kHead, {0, 0.3f, -0.9f}}};
    Figure& f = r.figure;
    for (int side : {-1, 1}) {
        const float x = float(side) * 0.6f;
        f.Box({x - 0.2f, 0.0f, 0.7f}, {x + 0.2f, 1.4f, 1.1f}, side < 0 ? kLegL : kLegR);
        f.Box({x - 0.2f, 0.0f, -0.9f}, {x + 0.2f, 1.2f, -0.5f}, side < 0 ? kArmL : kArmR);
    }
    f.Box({-0.8f, 1.2f, -0.2f}, {0.8f, 2.2f, 1.4f}, kBody);
    f.Box({-0.9f, 1.2f, -1.4f}, {0.9f, 2.4f, -0.2f}, kChest);
    f.Box({-0.6f, 1.0f, -2.6f}, {0.6f, 2.0f, -1.4f}, kHead);
    Pose stand;
    // Diagonal legs move together: at phase 1 the left hind leg and the right foreleg turn by 30
    // and the other two by -30. The lift is greatest at phase 0 and gone at either extreme.
    auto stride = [](float phase, float forward, float lift) {
        Pose p;
        p.Turn(kLegL, 30 * phase).Turn(kLegR, -30 * phase).Turn(kArmL, -30 * phase).Turn(kArmR, 30 * phase);
        p.body.y = lift * (1.0f - std::fabs(phase));
        p.mover.z = forward;
        return p;
    };
    // The limbs end as they began and only the mover has moved on by the distance, so the gait can
    // repeat.
    auto cycle = [&](float distance, float lift) {
        return std::vector<std::pair<float, Pose>>{{0, stride(0, 0, lift)},
                                                  {0.25f, stride(1, distance * 0.25f, lift)},
                                                  {0.5f, stride(0, distance * 0.5f, lift)},
                                                  {0.75f, stride(-1, distance * 0.75f, lift)},
                                                  {1, stride(0, distance, lift)}};
    };
    Pose turnL = stand, turnR = stand;
    turnL.Turn(kChest, 0, 10).Turn(kLegL, 15);
    turnR.Turn(kChest, 0, -10).Turn(kLegR, 15);
    Pose rear = stand;
    // Used for both the threat and the start of the stand attack, so a change here shows in both.
    rear.Turn(kChest, 25).Turn(kArmL, -50).Turn(kArmR, -50);
    rear.body.y = 0.3f;
    Pose slam = stand;
    slam.Turn(kChest, -10).Turn(kHead, -20);
    slam.body.y = -0.2f;
    Pose aim = stand;
    aim.Turn(kHead, 10);
    Pose dazed = stand;
    dazed.Turn(kHead, -30, 15).Turn(kChest, -5);
    Pose down = stand;
    down.Turn(kLegL, 80).Turn(kLegR, 80).Turn(kArmL, 80).Turn(kArmR, 80);
    down.body.y = -1.0f;
    // Distance over length sets the speed: walk 2.0 / 1.2, about 1.67 units a second, run 4.0 /
    // 0.8 = 5 and gallop 6.0 / 0.6 = 10.
    Clip walk{"walk", 1.2f, cycle(2.0f, 0.05f), true};
    Clip run{"run", 0.8f, cycle(4.0f, 0.1f), true};
    Clip gallop{"gallop", 0.6f, cycle(6.0f, 0.2f), true};
    // In stand_attack the body drops from 0.3 to -0.2 between the keys 0.4 and 0.5, which is 0.12
    // s, so the slam is sudden. The stun holds its dazed pose from 0.45 s to 1.2 s, and die ends
    // in the down pose without returning to the stand.
    r.clips = {{"idle", 2.0f, {{0, stand}, {1, stand}}},
               walk,
               run,
               gallop,
               {"rot_left", 0.8f, {{0, stand}, {0.5f, turnL}, {1, stand}}},
               {"rot_right", 0.8f, {{0, stand}, {0.5f, turnR}, {1, stand}}},
               {"stand_fire", 1.0f, {{0, stand}, {0.5f, aim}, {1, stand}}},
               {"stand_attack", 1.2f, {{0, stand}, {0.4f, rear}, {0.5f, slam}, {1, stand}}},
               {"threat", 1.0f, {{0, stand}, {0.5f, rear}, {1, stand}}},
               {"stun", 1.5f, {{0, stand}, {0.3f, dazed}, {0.8f, dazed}, {1, stand}}},
               {"die", 1.2f, {{0, stand}, {1, down}}}};
    // The clip names must match those above. The stand attack's two commands carry 0.5, the same
    // number as its slam key, so moving one calls for moving the other.
    r.sequences = {{"idle", "IDLE", {}},
                   {"walk", "WALK", {}},
                   {"run", "RUN", {}},
                   {"gallop", "GALLOP", {{0.5f, "screen_shake"}}},
                   {"rot_left", "ROT_LEFT", {}},
                   {"rot_right", "ROT_RIGHT", {}},
                   {"stand_fire", "STAND_FIRE", {{0.5f, "ai_attack2"}}},
                   {"stand_attack", "STAND_ATTACK", {{0.5f, "ai_attack1"}, {0.5f, "screen_shake"}}},
                   {"threat", "THREAT", {}},
                   {"stun", "STUN", {}},
                   {"die", "DEATH1", {}}};
    return r;
}

}  // namespace

bool WriteSentryRigs(const fs::path& models, const fs::path& textures) {
    bool ok = true;
    // Write stands before && ok, so a rig that fails does not keep the next one from being
    // written.
    for (const Rig& r : {Sentry(), Disrupter(), Annihilator()}) ok = Write(r, models, textures) && ok;
    return ok;
}

}  // namespace actordata
