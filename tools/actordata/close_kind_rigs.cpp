// The kamikadze's, the hunter's and the terminator's models: box figures
// on the generic monster's bones, each with the clips its class plays.
#include "close_kind_rigs.h"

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

using namespace pose_bones;
// kExtra is the index of the first bone after the nine shared ones. Skeleton appends a kind's
// extra bones in list order, so extra bone i has index kExtra + i, and the parts in
// WriteCloseKindModels rely on that.
constexpr uint8_t kRoot = 0, kExtra = 9;

// Boxes and bones are laid out for a figure 1.6 tall and multiplied by height / 1.6: 0.5 for the
// kamikadze, 0.75 for the hunter, 1.375 for the terminator. Poses and root motion don't pass
// through this scale; their distances are in plain units.
struct Kind {
    const char* name;
    float height;  // of the figure
    uint32_t colour;
    // The order matters, as the parts name these bones by index. A parent is an index into the
    // finished skeleton.
    std::vector<std::pair<const char*, uint8_t>> extraBones;  // name, parent
    std::vector<Figure::Part> parts = {};  // the kind's own parts, at height 1.6
};

// Ties an activity to the clip that plays it. Several activities may share one clip, as IDLE and
// AGGRESSIVE_IDLE do for the hunter, so the activity is the unique key of a table and the clip is
// not.
struct Line {
    const char* clip;
    const char* activity;
    std::vector<std::pair<float, const char*>> commands = {};  // local time (0..1), frame command
    bool looped = false;
};

// Bone positions are relative to the parent, so heights add up along the chain: the head sits at
// 0.7 + 0.25 + 0.35 = 1.3, the underside of the head box in KindFigure, and the arms at 1.25, the
// top of theirs. Move a bone and its box together, or the limb turns about a point outside itself.
// The push order must match the indices in pose_bones.
std::vector<w::Bone> Skeleton(const Kind& k) {
    const float s = k.height / 1.6f;
    auto bone = [](const char* name, int parent, Vec3 at) {
        w::Bone b;
        b.name = name;
        b.parent = parent;
        b.position = at;
        return b;
    };
    std::vector<w::Bone> bones = {bone("root", -1, {}),
                                  bone("body", kRoot, {0, 0.7f * s, 0}),
                                  bone("mover", kRoot, {}),
                                  bone("chest", kBody, {0, 0.25f * s, 0}),
                                  bone("head", kChest, {0, 0.35f * s, -0.1f * s}),
                                  bone("arm_l", kChest, {-0.38f * s, 0.3f * s, -0.15f * s}),
                                  bone("arm_r", kChest, {0.38f * s, 0.3f * s, -0.15f * s}),
                                  bone("leg_l", kBody, {-0.15f * s, 0, 0}),
                                  bone("leg_r", kBody, {0.15f * s, 0, 0})};
    // A child of the head is set ahead of the face, any other at the hand, 0.6 below the shoulder.
    // For the terminator's "LP_left" that gives a height of (1.25 - 0.6) * 1.375, about 0.89.
    for (const auto& [name, parent] : k.extraBones)
        bones.push_back(bone(name, parent, parent == kHead ? Vec3{0, 0, -0.3f * s} : Vec3{0, -0.6f * s, -0.1f * s}));
    return bones;
}

// Boxes are given in the model's space, not relative to a bone, and each follows the single bone
// named last. WriteKind calls this once for the mesh and once for the hit boxes, so both come from
// the same shapes.
Figure KindFigure(const Kind& k) {
    const float s = k.height / 1.6f;
    Figure f;
    // Left is -x. The legs span 0.05 to 0.25 on their side and the arms 0.3 to 0.46, each centred
    // on its bone's x.
    for (int side : {-1, 1}) {
        const float x = float(side) * 0.15f * s;
        f.Box({x - 0.1f * s, 0.0f, -0.12f * s}, {x + 0.1f * s, 0.7f * s, 0.12f * s}, side < 0 ? kLegL : kLegR);
        const float a = float(side) * 0.38f * s;
        f.Box({a - 0.08f * s, 0.45f * s, -0.25f * s}, {a + 0.08f * s, 1.25f * s, -0.05f * s}, side < 0 ? kArmL : kArmR);
    }
    // The body box reaches down to 0.65, below the hips at 0.7, so it overlaps the tops of the
    // legs.
    f.Box({-0.3f * s, 0.65f * s, -0.2f * s}, {0.3f * s, 0.95f * s, 0.2f * s}, kBody);
    f.Box({-0.34f * s, 0.95f * s, -0.3f * s}, {0.34f * s, 1.3f * s, 0.15f * s}, kChest);
    f.Box({-0.14f * s, 1.3f * s, -0.42f * s}, {0.14f * s, 1.6f * s, -0.1f * s}, kHead);
    for (const Figure::Part& p : k.parts) f.Add(p, s);
    return f;
}

// Amount runs from 0 (upright) to 1 (lowest). The standing pose of most clips is Crouch(0.2f):
// chest 4 degrees, legs -6, body lowered by 0.03. The drop is the same for every kind, since a
// clip knows nothing of the figure's height.
Pose Crouch(float amount) {
    Pose p;
    p.Turn(kChest, 20 * amount).Turn(kLegL, -30 * amount).Turn(kLegR, -30 * amount);
    p.body.y = -0.15f * amount;
    return p;
}
// Side is -1 for the left arm and 1 for the right. It also flips the sign of the second angles,
// which makes the two swings mirror images.
Pose Swing(float side) {
    Pose p = Crouch(0.3f);
    p.Turn(side < 0 ? kArmL : kArmR, -100, 30 * side).Turn(kChest, 25, -15 * side);
    return p;
}
// Takes the pose by value, so a shared pose such as rest stays unchanged. It sets the mover's
// place instead of adding to it: the keys of a clip hold distances from the clip's start, not
// steps from the key before.
Pose Moved(Pose p, float forward, float up = 0) {
    p.mover.z = forward;
    p.mover.y = up;
    return p;
}
// One full stride in five keys, the legs and arms swinging against each other through phases 0, 1,
// 0, -1, 0. The mover gains a quarter of the distance per key, which keeps the speed even. The
// last key repeats the first pose but stands at the full distance, so the limbs meet when the clip
// repeats.
std::vector<std::pair<float, Pose>> Cycle(float distance) {
    auto stride = [](float phase, float forward) {
        Pose p = Crouch(0.2f);
        p.Turn(kLegL, 35 * phase).Turn(kLegR, -35 * phase).Turn(kArmL, -30 * phase).Turn(kArmR, 30 * phase);
        p.mover.z = forward;
        return p;
    };
    return {{0, stride(0, 0)},
            {0.25f, stride(1, distance * 0.25f)},
            {0.5f, stride(0, distance * 0.5f)},
            {0.75f, stride(-1, distance * 0.75f)},
            {1, stride(0, distance)}};
}

// The clips every kind shares, by name.
std::vector<Clip> CommonClips(float walk, float run) {
    // Clips begin in this pose and, except for "die", end in it, so that one can follow another
    // without a jump in the limbs.
    const Pose rest = Crouch(0.2f);
    Pose turnL = rest, turnR = rest, threat = rest, pain = rest, down = Crouch(1.0f);
    turnL.Turn(kChest, 20, 10).Turn(kLegL, 12);
    turnR.Turn(kChest, 20, -10).Turn(kLegR, 12);
    threat.Turn(kArmL, -110, -50).Turn(kArmR, -110, 50).Turn(kHead, -35);
    pain.Turn(kChest, -30).Turn(kHead, 20);
    // Turn hands back the pose itself, so the assignment lands in down. It replaces the -0.15 that
    // Crouch(1.0f) had set; the body ends at -0.5, not -0.65.
    down.Turn(kChest, -80).body.y = -0.5f;
    // These names become part of the file names and must match the clip column of the Line tables.
    // "threat" holds its pose from 0.4 to 0.8, and "die" reaches the ground at 0.6 and stays
    // there. Clips that carry the mover along end with true, here and in the kinds' own lists.
    return {{"idle", 2.0f, {{0, rest}, {0.5f, Crouch(0.3f)}, {1, rest}}},
            {"walk", 1.0f, Cycle(walk), true},
            {"run", 0.5f, Cycle(run), true},
            {"rot_left", 0.6f, {{0, rest}, {0.5f, turnL}, {1, rest}}},
            {"rot_right", 0.6f, {{0, rest}, {0.5f, turnR}, {1, rest}}},
            {"threat", 1.0f, {{0, rest}, {0.4f, threat}, {0.8f, threat}, {1, rest}}},
            {"pain", 0.5f, {{0, rest}, {0.3f, pain}, {1, rest}}},
            {"die", 1.0f, {{0, rest}, {0.6f, down}, {1, down}}}};
}

// The standing jump is a chain in which each clip starts in the pose the last one ended in: "hang"
// to "stand_jump" (hang to low), "fall" (low), "stand_landing" (low to rest). Change a shared end
// pose in both clips.
std::vector<Clip> KamikadzeClips() {
    std::vector<Clip> c = CommonClips(1.5f, 5.0f);
    const Pose rest = Crouch(0.2f), low = Crouch(1.0f);
    Pose hang = rest;
    hang.Turn(kArmL, -170).Turn(kArmR, -170);
    c.push_back({"hang", 1.0f, {{0, hang}, {0.5f, hang}, {1, hang}}});
    c.push_back({"stand_jump", 0.3f, {{0, hang}, {1, low}}});
    c.push_back({"fall", 0.5f, {{0, low}, {1, low}}});
    c.push_back({"stand_landing", 0.3f, {{0, low}, {1, rest}}});
    c.push_back({"attack", 0.4f, {{0, rest}, {1, low}}});
    // The leap: up 1 and forward 3, then the fall carries on.
    c.push_back({"run_jump", 0.5f, {{0, Moved(low, 0)}, {0.5f, Moved(rest, 1.5f, 0.8f)}, {1, Moved(rest, 3.0f, 1.0f)}},
                 true});
    c.push_back({"run_fall", 0.5f, {{0, rest}, {1, rest}}});
    c.push_back({"run_landing", 0.3f, {{0, low}, {1, rest}}});
    return c;
}
// Description only joins these strings, so a clip name must be spelled as in KamikadzeClips or
// CommonClips for its "file" entry to name an .anim that WriteKind saves.
const std::vector<Line> kKamikadzeLines = {
    {"idle", "IDLE"},           {"walk", "WALK"},         {"run", "RUN"},
    {"rot_left", "ROT_LEFT"},   {"rot_right", "ROT_RIGHT"}, {"threat", "THREAT"},
    {"pain", "PAIN"},           {"die", "DEATH1"},        {"hang", "HANG"},
    {"stand_jump", "STAND_JUMP"}, {"fall", "FALL"},       {"stand_landing", "STAND_LANDING"},
    {"attack", "ATTACK"},       {"run_jump", "RUN_JUMP"}, {"run_fall", "RUN_FALL"},
    {"run_landing", "RUN_LANDING"},
};

std::vector<Clip> HunterClips() {
    std::vector<Clip> c = CommonClips(1.5f, 6.0f);
    const Pose rest = Crouch(0.2f), low = Crouch(1.0f);
    // The swings lunge a unit forward by the middle of their hit window, so
    // that the claws and the tongue reach what stands at the edge of its
    // attack reach (the def's attack_dist, measured between the boxes).
    const float lunge = 1.0f;
    // The lunge is complete at 0.5, inside the hit window of 0.35 to 0.7 set in kHunterLines. The
    // last key keeps the mover at the lunge, so the hunter stays where the swing took it and does
    // not slide back.
    c.push_back({"attack_left", 0.6f, {{0, Moved(rest, 0)}, {0.5f, Moved(Swing(-1), lunge)}, {1, Moved(rest, lunge)}},
                 true});
    c.push_back({"attack_right", 0.6f, {{0, Moved(rest, 0)}, {0.5f, Moved(Swing(1), lunge)}, {1, Moved(rest, lunge)}},
                 true});
    // The tongue's bone hangs from the head, so turning the head and chest is enough to aim it.
    Pose tongue = rest;
    tongue.Turn(kHead, -40).Turn(kChest, 30);
    c.push_back({"attack_tongue", 0.7f, {{0, Moved(rest, 0)}, {0.5f, Moved(tongue, lunge)}, {1, Moved(rest, lunge)}},
                 true});
    // Rises to 1 at the middle, 2 units ahead, and ends 4 ahead at a height of 0.8, still in the
    // air: the rest of the way down is not part of this clip.
    c.push_back({"stand_jump", 0.6f, {{0, Moved(low, 0)}, {0.5f, Moved(rest, 2.0f, 1.0f)}, {1, Moved(rest, 4.0f, 0.8f)}},
                 true});
    c.push_back({"fall", 0.5f, {{0, rest}, {1, rest}}});
    c.push_back({"stand_landing", 0.3f, {{0, low}, {1, rest}}});
    // A negative forward distance: the hunter springs 1.5 units back and ends low.
    c.push_back({"evade", 0.5f, {{0, Moved(rest, 0)}, {1, Moved(low, -1.5f)}}, true});
    c.push_back({"devour", 2.0f, {{0, rest}, {0.5f, low}, {1, rest}}});
    c.push_back({"fatality", 2.0f, {{0, rest}, {1, low}}});
    // Ends low, the pose in which "custom_loop" both starts and ends, so the loop can follow it
    // and repeat without a jump.
    c.push_back({"custom_start", 0.5f, {{0, rest}, {1, low}}});
    c.push_back({"custom_loop", 1.0f, {{0, low}, {0.5f, Crouch(0.8f)}, {1, low}}});
    return c;
}
const std::vector<Line> kHunterLines = {
    {"idle", "IDLE"},
    {"walk", "WALK"},
    {"run", "RUN"},
    {"rot_left", "ROT_LEFT"},
    {"rot_right", "ROT_RIGHT"},
    {"threat", "THREAT"},
    {"idle", "AGGRESSIVE_IDLE"},
    {"pain", "PAIN"},
    {"die", "KNOCK_DOWN_LEFT"},
    {"die", "KNOCK_DOWN_RIGHT"},
    {"attack_left", "STAND_ATTACK", {{0.35f, "ai_attack1_start"}, {0.7f, "ai_attack1_stop"}}},
    {"attack_right", "STAND_ATTACK2", {{0.35f, "ai_attack1_start"}, {0.7f, "ai_attack1_stop"}}},
    {"attack_tongue", "STAND_ATTACK3", {{0.35f, "ai_attack1_start"}, {0.7f, "ai_attack1_stop"}}},
    {"stand_jump", "STAND_JUMP"},
    {"fall", "FALL"},
    {"stand_landing", "STAND_LANDING"},
    {"evade", "EVADE"},
    {"devour", "DEVOUR", {{0.8f, "ai_stop_pull"}}},
    {"fatality", "HUNTER_FATALITY"},
    {"custom_start", "CUSTOM1_START"},
    {"custom_loop", "CUSTOM1_LOOP"},
};

std::vector<Clip> TerminatorClips() {
    std::vector<Clip> c = CommonClips(1.2f, 3.0f);
    const Pose rest = Crouch(0.1f);
    Pose kneel = Crouch(1.0f);
    // Replaces the -0.15 from the crouch. The knee clips and "fatality" share this pose:
    // "knee_down" ends in it, "knee" and "fatality" hold it, "knee_up" starts from it.
    kneel.body.y = -0.6f;
    c.push_back({"stand_fire", 0.5f, {{0, rest}, {0.5f, Crouch(0.15f)}, {1, rest}}});
    // Unlike the hunter's, these swings leave the mover alone; the terminator strikes on the spot.
    c.push_back({"attack_left", 1.0f, {{0, rest}, {0.5f, Swing(-1)}, {1, rest}}});
    c.push_back({"attack_right", 1.0f, {{0, rest}, {0.5f, Swing(1)}, {1, rest}}});
    c.push_back({"knee_down", 0.8f, {{0, rest}, {1, kneel}}});
    c.push_back({"knee", 1.0f, {{0, kneel}, {0.5f, kneel}, {1, kneel}}});
    c.push_back({"knee_up", 0.8f, {{0, kneel}, {1, rest}}});
    c.push_back({"fatality", 2.0f, {{0, kneel}, {1, kneel}}});
    return c;
}
// The turns to the back reuse the side turns, and the four turning attacks share two swings, each
// with its own copy of the hit window. A change to one window has to be repeated in the others to
// keep them alike.
const std::vector<Line> kTerminatorLines = {
    {"idle", "IDLE"},
    {"walk", "WALK"},
    {"run", "RUN"},
    {"rot_left", "ROT_LEFT"},
    {"rot_right", "ROT_RIGHT"},
    {"rot_left", "ROT_BACK_LEFT"},
    {"rot_right", "ROT_BACK_RIGHT"},
    {"threat", "THREAT"},
    {"pain", "PAIN"},
    {"die", "DEATH1"},
    {"stand_fire", "STAND_FIRE"},
    {"attack_left", "ATTACK_ROT_LEFT", {{0.3f, "ai_attack1_start"}, {0.7f, "ai_attack1_stop"}}},
    {"attack_right", "ATTACK_ROT_RIGHT", {{0.3f, "ai_attack1_start"}, {0.7f, "ai_attack1_stop"}}},
    {"attack_left", "ATTACK_ROT_BACK_LEFT", {{0.3f, "ai_attack1_start"}, {0.7f, "ai_attack1_stop"}}},
    {"attack_right", "ATTACK_ROT_BACK_RIGHT", {{0.3f, "ai_attack1_start"}, {0.7f, "ai_attack1_stop"}}},
    {"knee_down", "KNEE_HURT_DOWN"},
    {"knee", "KNEE_HURT"},
    {"knee_up", "KNEE_HURT_UP"},
    {"fatality", "TERMINATOR_FATALITY"},
};

// Gives the text of the .model file up to the hit boxes, which WriteKind appends. For the hunter's
// STAND_ATTACK the block is "anim stand_attack" with "file hunter_attack_left", "activity
// STAND_ATTACK" and two "locTime" entries.
std::string Description(const char* name, const std::vector<Line>& lines) {
    std::string out = std::string("mesh ") + name + "\nskin default " + name + "_default\nmoverBone mover\n";
    char time[32];
    for (const Line& l : lines) {
        // The sequence is named after the activity, not the clip: the hunter's "die" serves two
        // activities and would otherwise give two sequences of one name.
        std::string seq = l.activity;
        for (char& ch : seq) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        out += "anim " + seq + "\n{\n\tfile " + name + "_" + l.clip + "\n\tactivity " + l.activity + "\n";
        if (!l.commands.empty()) {
            out += "\tfc\n\t{\n";
            for (const auto& [t, text] : l.commands) {
                // Three decimals hide the rounding of floats: 0.35f is written as 0.350.
                std::snprintf(time, sizeof time, "%.3f", double(t));
                out += std::string("\t\tlocTime ") + time + " " + text + "\n";
            }
            out += "\t}\n";
        }
        out += "}\n";
    }
    return out;
}

// A fault in the skeleton or a clip stops the kind at once, though clips saved before it stay on
// disk. A file that can't be written only clears ok, and the rest are still tried.
bool WriteKind(const Kind& k, const std::vector<Clip>& clips, const std::vector<Line>& lines, const fs::path& models,
               const fs::path& textures) {
    const std::vector<w::Bone> bones = Skeleton(k);
    std::string fault = vk2::tools::CheckSkeleton(bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "actordata: %s: %s\n", k.name, fault.c_str());
        return false;
    }
    bool ok = true;
    for (const Clip& c : clips) {
        const w::Animation a = ClipAnimation(c);
        fault = vk2::tools::CheckAnimation(a, bones.size(), c.name);
        if (!fault.empty()) {
            std::fprintf(stderr, "actordata: %s: %s\n", k.name, fault.c_str());
            return false;
        }
        // SaveFile stands before && ok so that it runs even after an earlier failure. The name
        // must stay <kind>_<clip>, as Description writes it.
        ok = SaveFile(models / (std::string(k.name) + "_" + c.name + ".anim"), w::BuildAnimationFile(a)) && ok;
    }
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(KindFigure(k))};
    // One name for the texture, the .mdf and the "skin default" entry in Description; all three
    // must agree.
    const std::string skin = std::string(k.name) + "_default";
    ok = SaveFile(models / (std::string(k.name) + ".mdl"), w::BuildModelFile(model)) && ok;
    ok = SaveFile(textures / (skin + ".dds"), SolidTexture(k.colour)) && ok;
    ok = SaveFile(models / (skin + ".mdf"), SkinFile(skin)) && ok;
    return SaveFile(models / (std::string(k.name) + ".model"),
                    Description(k.name, lines) + HitBoxTable(KindFigure(k), bones)) &&
           ok;
}

// Builds the gun without a Kind: it has no clips, so its .model holds just the mesh and the skin.
bool WriteGun(const fs::path& models, const fs::path& textures) {
    w::Bone root;
    root.name = "root";
    root.parent = -1;
    // The muzzle: the bone the bullets leave from.
    w::Bone muzzle;
    muzzle.name = "Fire_01";
    muzzle.parent = 0;
    // Just ahead of the barrel, whose box ends at z = -0.7.
    muzzle.position = {0, 0, -0.75f};
    Figure f;
    f.Box({-0.08f, -0.08f, -0.7f}, {0.08f, 0.08f, 0.1f}, 0);
    w::Model model;
    model.bones = {root, muzzle};
    model.meshes = {FigureMesh(f)};
    bool ok = SaveFile(models / "terminator_gun.mdl", w::BuildModelFile(model));
    ok = SaveFile(textures / "terminator_gun_default.dds", SolidTexture(colours::kTerminatorGun)) && ok;
    ok = SaveFile(models / "terminator_gun_default.mdf", SkinFile("terminator_gun_default")) && ok;
    return SaveFile(models / "terminator_gun.model",
                    std::string("mesh terminator_gun\nskin default terminator_gun_default\n")) &&
           ok;
}

}  // namespace

bool WriteCloseKindModels(const fs::path& models, const fs::path& textures) {
    // The kinds' own outlines: the kamikadze's swollen sack and spike, the
    // hunter's long claws, tongue and raised tail, the terminator's shoulder plates
    // and back pack.
    Kind kamikadze{"kamikadze", 0.8f, colours::kKamikadze, {}};
    kamikadze.parts = {{{-0.5f, 0.55f, -0.5f}, {0.5f, 1.15f, 0.2f}, kChest},
                       {{-0.05f, 1.6f, -0.3f}, {0.05f, 1.95f, -0.2f}, kHead, false}};
    // This order gives "Rfing" index 9, "Lfing" 10 and "tonque" 11, which the first three parts
    // below use as kExtra, kExtra + 1 and kExtra + 2. Reordering the bones would hang the claws
    // and the tongue on the wrong ones.
    Kind hunter{"hunter", 1.2f, colours::kHunter, {{"Rfing", kArmR}, {"Lfing", kArmL}, {"tonque", kHead}}};
    hunter.parts = {{{0.35f, 0.05f, -0.6f}, {0.41f, 0.5f, -0.2f}, kExtra},
                    {{-0.41f, 0.05f, -0.6f}, {-0.35f, 0.5f, -0.2f}, uint8_t(kExtra + 1)},
                    {{-0.03f, 1.35f, -0.9f}, {0.03f, 1.42f, -0.42f}, uint8_t(kExtra + 2)},
                    {{-0.05f, 0.7f, 0.2f}, {0.05f, 0.8f, 0.95f}, kBody, false},
                    {{-0.05f, 0.8f, 0.85f}, {0.05f, 2.7f, 0.95f}, kBody, false}};
    Kind terminator{"terminator", 2.2f, colours::kTerminator, {{"LP_left", kArmL}}};
    // The shoulder plates belong to the arms, not the chest, so they move with each swing.
    terminator.parts = {{{0.3f, 1.05f, -0.35f}, {0.8f, 1.4f, 0.25f}, kArmR},
                        {{-0.8f, 1.05f, -0.35f}, {-0.3f, 1.4f, 0.25f}, kArmL},
                        {{-0.3f, 0.85f, 0.15f}, {0.3f, 1.4f, 0.5f}, kChest}};
    // Each call comes before && ok, so one kind's failure doesn't keep the others or the gun from
    // being written.
    bool ok = WriteKind(kamikadze, KamikadzeClips(), kKamikadzeLines, models, textures);
    ok = WriteKind(hunter, HunterClips(), kHunterLines, models, textures) && ok;
    ok = WriteKind(terminator, TerminatorClips(), kTerminatorLines, models, textures) && ok;
    return WriteGun(models, textures) && ok;
}

}  // namespace actordata
