// The colossus, the surgeon and the parasite: box figures of one layout at
// three sizes, each with its own bones, clips and frame commands.
#include "breeder_rigs.h"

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
constexpr uint8_t kRoot = 0;
// A name's index here is its bone number in pose_bones, which the parts and the clips' tracks use,
// so the order must match those constants. Bone 2's name, "mover", is also written out in
// WriteRig's description as the moverBone.
const char* const kPosedNames[9] = {"root", "body", "mover", "chest", "head", "arm_l", "arm_r", "leg_l", "leg_r"};

// A bone after the nine shared ones: its parent and place at scale 1.
struct ExtraBone {
    // The extra bones get the numbers from 9 on, in the order the rig lists them. Parts refer to
    // them by bare number, so inserting or reordering an entry moves those parts to another bone.
    const char* name;
    uint8_t parent;
    // An offset from the parent bone, not a place in model space: {0, -0.8, 0} on an arm, whose
    // bone sits at y 1.25, gives y 0.45, the lower end of the arm's box.
    Vec3 at;
};

struct Command {
    // A fraction of the clip's length, as the clips' key times are, written out as locTime. In a
    // clip of 1.2 seconds, 0.75 falls 0.9 seconds in.
    float time;
    std::string text;
};
struct SequenceLine {
    // Must be a name Clips() gives, since WriteRig builds the animation's file name from it.
    // Several activities may share one clip.
    const char* clip;
    const char* activity;
    std::vector<Command> commands;
};

// The rig functions fill this by position up to legs, so a new or moved field must keep their
// initialisers in step; walkSpeed and runSpeed would swap without a compile error.
struct Rig {
    const char* name;
    float scale;
    uint32_t colour;
    float walkSpeed;  // units a second at scale 1
    float runSpeed;
    std::vector<ExtraBone> extra;
    std::vector<SequenceLine> sequences;
    std::string legs;  // the description's legs block, empty for none
    // Corners are in model space even for a part on an extra bone, unlike ExtraBone::at. A part
    // whose target is false is drawn but gets no hit box.
    std::vector<Figure::Part> parts = {};  // the kind's own parts, at scale 1
};

// Heights at scale 1, shared by BoxFigure and Skeleton so that the boxes and the joints they turn
// about move together.
constexpr float kHip = 0.7f, kShoulder = 1.25f;

// Lays out the shared boxes in model space with the feet at y 0, then the kind's own parts. All
// corners are multiplied by s: the head's top at 1.6 comes to 8 for the colossus (5.0) and about
// 0.51 for the parasite (0.32).
Figure BoxFigure(float s, const std::vector<Figure::Part>& parts) {
    Figure f;
    auto box = [&](Vec3 lo, Vec3 hi, uint8_t bone) { f.Box(lo * s, hi * s, bone); };
    for (int side : {-1, 1}) {
        const float x = float(side) * 0.15f;
        box({x - 0.1f, 0.0f, -0.12f}, {x + 0.1f, kHip, 0.12f}, side < 0 ? kLegL : kLegR);
        const float a = float(side) * 0.38f;
        box({a - 0.08f, 0.45f, -0.25f}, {a + 0.08f, kShoulder, -0.05f}, side < 0 ? kArmL : kArmR);
    }
    box({-0.3f, kHip - 0.05f, -0.2f}, {0.3f, kHip + 0.25f, 0.2f}, kBody);
    box({-0.34f, kHip + 0.25f, -0.3f}, {0.34f, kShoulder + 0.05f, 0.15f}, kChest);
    box({-0.14f, kShoulder + 0.05f, -0.42f}, {0.14f, 1.6f, -0.1f}, kHead);
    // Add scales the part itself and carries over its target flag, which the box lambda would
    // leave true.
    for (const Figure::Part& p : parts) f.Add(p, s);
    return f;
}

// Builds the bones in number order, parents before children, as BindPositions needs to add up
// model-space places. Positions are relative to the parent, so the heights are differences.
std::vector<w::Bone> Skeleton(const Rig& rig) {
    const float s = rig.scale;
    auto bone = [](const char* name, int parent, Vec3 at) {
        w::Bone b;
        b.name = name;
        b.parent = parent;
        b.position = at;
        return b;
    };
    // The chest bone stands at 0.7 + 0.25 = 0.95; the arms add 1.25 - 0.7 - 0.25 = 0.3 and so
    // reach the shoulder at 1.25, while the head adds 0.35 and reaches 1.3, the bottom of its box.
    std::vector<w::Bone> bones = {bone(kPosedNames[0], -1, {}),
                                  bone(kPosedNames[1], kRoot, Vec3{0, kHip, 0} * s),
                                  bone(kPosedNames[2], kRoot, {}),
                                  bone(kPosedNames[3], kBody, Vec3{0, 0.25f, 0} * s),
                                  bone(kPosedNames[4], kChest, Vec3{0, kShoulder - kHip - 0.2f, -0.1f} * s),
                                  bone(kPosedNames[5], kChest, Vec3{-0.38f, kShoulder - kHip - 0.25f, -0.15f} * s),
                                  bone(kPosedNames[6], kChest, Vec3{0.38f, kShoulder - kHip - 0.25f, -0.15f} * s),
                                  bone(kPosedNames[7], kBody, Vec3{-0.15f, 0, 0} * s),
                                  bone(kPosedNames[8], kBody, Vec3{0.15f, 0, 0} * s)};
    for (const ExtraBone& e : rig.extra) bones.push_back(bone(e.name, e.parent, e.at * s));
    return bones;
}

Pose Stand() { return Pose{}; }
// One moment of a walk, with phase from -1 to 1: at 1 the left leg is fully forward and the right
// one fully back, each arm turning against the leg of its side. The hips are highest, by 0.03, as
// the legs pass at phase 0.
Pose Stride(float phase, Vec3 mover) {
    Pose p;
    p.Turn(kLegL, 30 * phase).Turn(kLegR, -30 * phase).Turn(kArmL, -25 * phase).Turn(kArmR, 25 * phase);
    p.body.y = 0.03f * (1.0f - std::fabs(phase));
    p.mover = mover;
    return p;
}
// One step cycle covering `distance` along the direction.
std::vector<std::pair<float, Pose>> Cycle(Vec3 direction, float distance) {
    std::vector<std::pair<float, Pose>> keys;
    // Starting and ending at phase 0 lets the cycle repeat without a jump in the limbs; only the
    // mover's place differs between the first and last keys.
    const float phases[5] = {0, 1, 0, -1, 0};
    for (int i = 0; i < 5; ++i) {
        const float t = float(i) * 0.25f;
        // The mover advances evenly with time. A colossus walking covers 0.3 * 5 = 1.5 units, so
        // its keys stand at 0, 0.375, 0.75, 1.125 and 1.5.
        keys.push_back({t, Stride(phases[i], direction * (distance * t))});
    }
    return keys;
}
// Only the lean and the parted legs of a turning step: 25 degrees tilts the chest by 3.75. The
// change of heading comes from ClipTurn through the mover's track.
Pose Turned(float degrees) {
    Pose p;
    p.Turn(kChest, 0, degrees * 0.15f).Turn(kLegL, 12).Turn(kLegR, -12);
    return p;
}
// Turns one arm by -lift degrees with the chest bent 10. A blow is two of these in a row, lift 120
// and then 20.
Pose Swing(uint8_t arm, float lift) {
    Pose p;
    p.Turn(arm, -lift).Turn(kChest, 10);
    return p;
}

// Gives every rig the same set of clips; only the hips' offsets and the distances travelled depend
// on it. Key times run from 0 to 1 whatever the length in seconds.
std::vector<Clip> Clips(const Rig& rig) {
    const float s = rig.scale;
    const Pose stand = Stand();
    Pose breath = stand;
    breath.Turn(kChest, 5).body.y = -0.01f * s;
    Pose threat = stand;
    threat.Turn(kArmL, -110, -50).Turn(kArmR, -110, 50).Turn(kHead, -30);
    Pose kick = stand;
    kick.Turn(kLegR, -80);
    Pose hurt = stand;
    hurt.Turn(kChest, -25).Turn(kHead, 20);
    Pose fallen = stand;
    // The hips drop by 0.55 from their height of 0.7, both times the scale, which leaves them just
    // above the ground.
    fallen.Turn(kChest, -80).Turn(kLegL, 80).Turn(kLegR, 80).body.y = -0.55f * s;
    Pose birth = stand;
    birth.Turn(kChest, 35).Turn(kArmL, -40, -30).Turn(kArmR, -40, 30);
    std::vector<Clip> c;
    c.push_back({"idle", 2.0f, {{0, stand}, {0.5f, breath}, {1, stand}}});
    c.push_back({"aggressive", 1.0f, {{0, stand}, {0.5f, breath}, {1, stand}}});
    // The clip lasts one second, so the distance given to Cycle is also the speed; another length
    // would need the distance multiplied by it. The direction is +z because ClipAnimation negates
    // the mover's z to go forward.
    c.push_back({"walk", 1.0f, Cycle({0, 0, 1}, rig.walkSpeed * s), true});
    c.push_back({"run", 1.0f, Cycle({0, 0, 1}, rig.runSpeed * s), true});
    c.push_back({"strafe_left", 1.0f, Cycle({-1, 0, 0}, rig.walkSpeed * s), true});
    c.push_back({"strafe_right", 1.0f, Cycle({1, 0, 0}, rig.walkSpeed * s), true});
    // ClipTurn knows the turning clips by name, so renaming this one or the next would leave the
    // figure stepping on the spot.
    c.push_back({"rot_left", 0.6f, {{0, stand}, {0.5f, Turned(25)}, {1, stand}}});
    c.push_back({"rot_right", 0.6f, {{0, stand}, {0.5f, Turned(-25)}, {1, stand}}});
    c.push_back({"swing_r", 1.2f, {{0, stand}, {0.4f, Swing(kArmR, 120)}, {0.7f, Swing(kArmR, 20)}, {1, stand}}});
    c.push_back({"swing_l", 1.2f, {{0, stand}, {0.4f, Swing(kArmL, 120)}, {0.7f, Swing(kArmL, 20)}, {1, stand}}});
    c.push_back({"fire", 1.0f, {{0, stand}, {0.5f, Swing(kArmR, 90)}, {1, stand}}});
    c.push_back({"kick", 1.0f, {{0, stand}, {0.5f, kick}, {1, stand}}});
    c.push_back({"threat", 1.2f, {{0, stand}, {0.4f, threat}, {0.8f, threat}, {1, stand}}});
    c.push_back({"pain", 0.8f, {{0, stand}, {0.3f, hurt}, {1, stand}}});
    c.push_back({"birth", 1.0f, {{0, stand}, {0.5f, birth}, {1, stand}}});
    // The fallen pose is held from 0.6 to the end instead of going back to standing, so the body
    // stays down.
    c.push_back({"die", 1.2f, {{0, stand}, {0.6f, fallen}, {1, fallen}}});
    return c;
}

// The activities all three rigs share; each rig function appends its own after them. Both back
// turns play the quarter-turn clips.
const std::vector<SequenceLine> kLocomotion = {
    {"idle", "IDLE", {}},           {"aggressive", "AGGRESSIVE_IDLE", {}}, {"rot_left", "ROT_LEFT", {}},
    {"rot_right", "ROT_RIGHT", {}}, {"rot_left", "ROT_BACK_LEFT", {}},    {"rot_right", "ROT_BACK_RIGHT", {}},
    {"die", "DEATH1", {}},
};

Rig ColossusRig() {
    Rig r{"colossus", 5.0f, colours::kColossus, 0.3f, 0.5f, {}, kLocomotion, ""};
    // RWeaponEnd comes first and so is bone 9, which the hammer's part names. The two foot bones
    // lie kHip below the leg bones, at ground level, and the legs block refers to them by name.
    r.extra = {{"RWeaponEnd", kArmR, {0, -0.8f, 0}},
               {"fing22", kArmL, {0, -0.8f, 0}},
               {"Fire_01", kChest, {0, 0.3f, -0.4f}},
               {"LFfoot", kLegL, {0, -kHip, -0.05f}},
               {"RFfoot", kLegR, {0, -kHip, -0.05f}}};
    // The steps fall on the keys where Cycle's phase is 1 and -1, when the left and then the right
    // leg is furthest forward.
    const std::vector<Command> steps = {{0.25f, "footstep_left"}, {0.75f, "footstep_right"}};
    const std::vector<SequenceLine> own = {
        {"walk", "WALK", steps},
        {"run", "RUN", steps},
        {"strafe_left", "STRAFE_LEFT", steps},
        {"strafe_right", "STRAFE_RIGHT", steps},
        {"swing_r", "STAND_ATTACK", {{0.3f, "ai_attack1_start 1"}, {0.75f, "ai_attack1_stop 1"}}},
        {"swing_l", "STAND_ATTACK2", {{0.3f, "ai_attack1_start 2"}, {0.75f, "ai_attack1_stop 2"}}},
        {"swing_l", "STAND_ATTACK3", {{0.3f, "ai_attack1_start 2"}, {0.75f, "ai_attack1_stop 2"}}},
        {"swing_r", "STAND_ATTACK4", {{0.3f, "ai_attack1_start 1"}, {0.75f, "ai_attack1_stop 1"}}},
        {"fire", "STAND_FIRE", {{0.5f, "ai_attack2"}}},
        {"kick", "ATTACK_KICK", {}},
        {"threat", "THREAT", {}},
        {"threat", "TAUNT", {}},
        {"pain", "PAIN", {}},
    };
    r.sequences.insert(r.sequences.end(), own.begin(), own.end());
    // The colossus's crest, horns and the hammer of its right fist.
    r.parts = {{{-0.05f, 1.3f, -0.1f}, {0.05f, 1.8f, 0.35f}, kHead, false},
               {{0.14f, 1.5f, -0.35f}, {0.32f, 1.72f, -0.25f}, kHead, false},
               {{-0.32f, 1.5f, -0.35f}, {-0.14f, 1.72f, -0.25f}, kHead, false},
               {{0.26f, 0.28f, -0.36f}, {0.52f, 0.55f, -0.02f}, 9}};
    r.legs = "legs\n{\n\t( leg_l leg_l LFfoot LFfoot )\n\t( leg_r leg_r RFfoot RFfoot )\n}\n";
    return r;
}

Rig SurgeonRig() {
    Rig r{"surgeon", 1.4f, colours::kSurgeon, 1.5f, 3.5f, {}, kLocomotion, ""};
    // LF22 and RF22 become bones 9 and 10, to which the left and right scalpels are fixed.
    r.extra = {{"LF22", kArmL, {0, -0.75f, 0}},
               {"RF22", kArmR, {0, -0.75f, 0}},
               {"LParasitBorn", kChest, {-0.2f, 0.1f, -0.4f}},
               {"RParasitBorn", kChest, {0.2f, 0.1f, -0.4f}}};
    const std::vector<SequenceLine> own = {
        {"walk", "WALK", {}},
        {"run", "RUN", {}},
        {"swing_r", "STAND_ATTACK",
         {{0.3f, "ai_attack1_start 1"}, {0.35f, "ai_attack1_start 2"}, {0.75f, "ai_attack1_stop 1"},
          {0.8f, "ai_attack1_stop 2"}}},
        {"birth", "SPEC_ATTACK", {}},
        {"threat", "THREAT", {}},
        {"pain", "PAIN", {}},
    };
    r.sequences.insert(r.sequences.end(), own.begin(), own.end());
    // The surgeon's brood sacs on its back and the scalpels of its hands.
    r.parts = {{{-0.3f, 0.85f, 0.15f}, {0.3f, 1.25f, 0.45f}, kChest},
               {{-0.4f, 0.05f, -0.55f}, {-0.36f, 0.45f, -0.2f}, 9},
               {{0.36f, 0.05f, -0.55f}, {0.4f, 0.45f, -0.2f}, 10}};
    return r;
}

Rig ParasiteRig() {
    Rig r{"parasite", 0.32f, colours::kParasite, 4.0f, 12.0f, {}, kLocomotion, ""};
    const std::vector<SequenceLine> own = {
        {"walk", "WALK", {}},
        {"run", "RUN", {}},
        {"birth", "STAND_ATTACK", {{0.6f, "ai_toggle_light"}}},
    };
    r.sequences.insert(r.sequences.end(), own.begin(), own.end());
    // The parasite's flat, wide shell.
    r.parts = {{{-0.75f, 0.35f, -0.5f}, {0.75f, 0.6f, 0.55f}, kBody}};
    return r;
}

std::string Lower(std::string text) {
    for (char& ch : text) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return text;
}

// Writes the animations, mesh, texture, skin and description of one rig. A fault in the skeleton
// stops it before any file is written, and a fault in a clip stops it there, with the clips before
// it already saved. A failed save only makes the result false.
bool WriteRig(const Rig& rig, const fs::path& models, const fs::path& textures) {
    const std::vector<w::Bone> bones = Skeleton(rig);
    std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: %s: %s\n", rig.name, fault.c_str());
        return false;
    }
    const std::string name = rig.name;
    bool ok = true;
    for (const Clip& c : Clips(rig)) {
        const w::Animation a = ClipAnimation(c);
        fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
        if (!fault.empty()) {
            std::fprintf(stderr, "actordata: %s: %s\n", rig.name, fault.c_str());
            return false;
        }
        // SaveFile stands before "&& ok" so that it still runs after an earlier failure; the other
        // way round, the first failure would skip the remaining files.
        ok = SaveFile(models / (name + "_" + c.name + ".anim"), w::BuildAnimationFile(a)) && ok;
    }
    w::Model model;
    model.bones = bones;
    const Figure figure = BoxFigure(rig.scale, rig.parts);
    model.meshes = {FigureMesh(figure)};
    ok = SaveFile(models / (name + ".mdl"), w::BuildModelFile(model)) && ok;
    ok = SaveFile(textures / (name + "_default.dds"), SolidTexture(rig.colour)) && ok;
    ok = SaveFile(models / (name + "_default.mdf"), SkinFile(name + "_default")) && ok;
    std::string description = "mesh " + name + "\nskin default " + name + "_default\nmoverBone mover\n" + rig.legs;
    char time[32];
    for (const SequenceLine& s : rig.sequences) {
        // The entry is named after the activity, not the clip, because clips are shared: ROT_LEFT
        // and ROT_BACK_LEFT become rot_left and rot_back_left, both over the file ending in
        // _rot_left.
        description += "anim " + Lower(s.activity) + "\n{\n\tfile " + name + "_" + s.clip + "\n\tactivity " +
                       s.activity + "\n";
        if (!s.commands.empty()) {
            description += "\tfc\n\t{\n";
            for (const Command& c : s.commands) {
                std::snprintf(time, sizeof time, "%.3f", double(c.time));
                description += std::string("\t\tlocTime ") + time + " " + c.text + "\n";
            }
            description += "\t}\n";
        }
        description += "}\n";
    }
    // Uses the same figure and bones as the mesh, so the hit boxes match what is drawn.
    description += HitBoxTable(figure, bones);
    return SaveFile(models / (name + ".model"), description) && ok;
}

}  // namespace

bool WriteBreederModels(const fs::path& models, const fs::path& textures) {
    bool ok = true;
    // WriteRig is called before ok is tested, so a rig that fails does not keep the others from
    // being written.
    for (const Rig& rig : {ColossusRig(), SurgeonRig(), ParasiteRig()}) ok = WriteRig(rig, models, textures) && ok;
    return ok;
}

}  // namespace actordata
