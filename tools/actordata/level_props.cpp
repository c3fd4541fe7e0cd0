// The arena's props: boxes on small rigs, one solid colour per material
// slot, their animations and, where a class builds its body from the model,
// their collision boxes.
#include "level_props.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "box_mesh.h"
#include "box_pose.h"
#include "physics/collision_writer.h"
#include "rig_check.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Quat;
using vk2::Vec3;

namespace actordata {

namespace {

constexpr float kPi = 3.14159265f;

Quat About(const Vec3& axis, float degrees) {
    const float h = degrees * kPi / 360.0f, s = std::sin(h);
    return Quat(axis.x * s, axis.y * s, axis.z * s, std::cos(h));
}
Quat AboutX(float degrees) { return About({1, 0, 0}, degrees); }
Quat AboutY(float degrees) { return About({0, 1, 0}, degrees); }
Quat AboutZ(float degrees) { return About({0, 0, 1}, degrees); }

// A skeleton given by the bones' places in model space.
struct Rig {
    std::vector<w::Bone> bones;
    std::vector<Vec3> at;

    uint8_t Add(const char* name, int parent, const Vec3& where) {
        w::Bone b;
        b.name = name;
        b.parent = parent;
        b.position = parent < 0 ? where : where - at[size_t(parent)];
        bones.push_back(b);
        at.push_back(where);
        return uint8_t(bones.size() - 1);
    }
};

// One animation file: a track per moved bone, keys as (time, offset from the
// bind place, turn).
struct PropClip {
    std::string name;
    w::Animation animation;
};

struct Move {
    float time;
    Vec3 offset;
    Quat turn;
};

w::Track Track(uint32_t bone, std::vector<Move> moves) {
    w::Track t;
    t.bone = bone;
    for (const Move& m : moves) t.keys.push_back({m.time, m.offset, m.turn});
    return t;
}

PropClip MakeClip(const std::string& name, float length, std::vector<w::Track> tracks) {
    PropClip c;
    c.name = name;
    c.animation.length = length;
    c.animation.tracks = std::move(tracks);
    return c;
}

// A clip that holds one bone still (static poses, the looped idles of
// things that do not move).
PropClip Still(const std::string& name, uint32_t bone, const Vec3& offset = {}, const Quat& turn = Quat(0, 0, 0, 1)) {
    return MakeClip(name, 1.0f, {Track(bone, {{0, offset, turn}, {1, offset, turn}})});
}

struct Prop {
    std::string name;
    Rig rig;
    std::vector<uint32_t> colours;  // ARGB, one per material slot
    std::vector<Figure> slots;      // the boxes of each slot
    std::vector<PropClip> clips;
    std::string sequences;  // the description's lines after mesh, skin and physics
    bool unlit = false;    // every slot shows its texture whatever light falls on it
    int unlitSlot = -1;    // or only this slot
    std::string material = "chess/skinned";  // every slot's material
    std::vector<uint8_t> texture;    // slot 0's texture instead of its colour
    bool collision = false;
    Vec3 boxMin, boxMax;  // the collision box
    std::string shapeMaterial = "Default";

    // The figure of slot i (a reference that a later, higher slot's
    // resize would leave dangling: take it afresh for each box).
    Figure& Slot(size_t i) {
        if (slots.size() <= i) slots.resize(i + 1);
        return slots[i];
    }
};

std::string Anim(const std::string& prop, const std::string& name, const std::string& activity,
                 const std::string& extra = "") {
    return "anim " + name + "\n{\n\tfile " + prop + "_" + name + "\n\tactivity " + activity + "\n" + extra + "}\n";
}

bool Fail(const std::string& prop, const std::string& why) {
    std::fprintf(stderr, "actordata: %s: %s\n", prop.c_str(), why.c_str());
    return false;
}

std::string Skin(const Prop& p) {
    std::string out = "materials\n{\n";
    for (size_t i = 0; i < p.slots.size(); ++i) {
        out += "\tmaterial \"" + p.material + "\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture \"textures/actors/arena_" +
               p.name + "_" + std::to_string(i) + "\" } }\n";
        if (p.unlit || int(i) == p.unlitSlot) out += "\t\tparam UserParam0_Float4 { default (1 0 0 0) }\n";
        out += "\t}\n";
    }
    return out + "}\n";
}

bool WriteProp(const fs::path& folder, const fs::path& textures, const Prop& p) {
    std::string fault = vk2::tools::CheckSkeleton(p.rig.bones);
    if (!fault.empty()) return Fail(p.name, fault);
    if (p.colours.size() != p.slots.size()) return Fail(p.name, "a colour for each material slot");
    w::Model model;
    model.bones = p.rig.bones;
    model.materialCount = uint16_t(p.slots.size());
    uint32_t first = 0;
    for (size_t i = 0; i < p.slots.size(); ++i) {
        if (p.slots[i].vertices.empty() || p.slots[i].vertices.size() > 0xFFFF)
            return Fail(p.name, "slot " + std::to_string(i) + " has no boxes or too many");
        w::Mesh mesh = FigureMesh(p.slots[i]);
        mesh.materialSlot = uint32_t(i);
        mesh.firstVertex = first;
        first += mesh.vertexCount;
        model.meshes.push_back(std::move(mesh));
    }
    bool ok = SaveFile(folder / (p.name + ".mdl"), w::BuildModelFile(model));
    for (const PropClip& c : p.clips) {
        fault = vk2::tools::CheckAnimation(c.animation, p.rig.bones.size(), p.name + "_" + c.name);
        if (!fault.empty()) return Fail(p.name, fault);
        ok = SaveFile(folder / (p.name + "_" + c.name + ".anim"), w::BuildAnimationFile(c.animation)) && ok;
    }
    for (size_t i = 0; i < p.slots.size(); ++i) {
        const fs::path texture = textures / ("arena_" + p.name + "_" + std::to_string(i) + ".dds");
        ok = SaveFile(texture, i == 0 && !p.texture.empty() ? p.texture : SolidTexture(p.colours[i])) && ok;
    }
    ok = SaveFile(folder / (p.name + "_default.mdf"), Skin(p)) && ok;
    std::string description = "mesh " + p.name + "\nskin default " + p.name + "_default\n";
    if (p.collision) {
        vk2::CollisionWriter image;
        vk2::CollisionWriter::Body body;
        body.name = p.name;
        image.bodies.push_back(body);
        const Vec3 half = (p.boxMax - p.boxMin) * 0.5f, centre = (p.boxMax + p.boxMin) * 0.5f;
        vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(half.x, half.y, half.z);
        box.transform[9] = centre.x;
        box.transform[10] = centre.y;
        box.transform[11] = centre.z;
        box.material = p.shapeMaterial;
        image.shapes.push_back(box);
        ok = SaveFile(folder / (p.name + ".mdp"), vk2::BuildModelPhysicsFile(image.Build())) && ok;
        description += "physics " + p.name + "\n";
    }
    return SaveFile(folder / (p.name + ".model"), description + p.sequences) && ok;
}

// The door: an opening 1.4 wide and 2.4 high in a frame; the leaf slides
// 1.4 along +x (into the wall beside it) in one second.
Prop Door() {
    Prop p;
    p.name = "door";
    p.colours = {0xFF8040A0u, 0xFF3A3A44u};
    p.rig.Add("root", -1, {});
    const uint8_t leaf = p.rig.Add("leaf", 0, {});
    p.Slot(0).Box({-0.7f, 0.0f, -0.06f}, {0.7f, 2.4f, 0.06f}, leaf);
    p.Slot(1).Box({0.45f, 1.0f, -0.1f}, {0.55f, 1.15f, 0.1f}, leaf);  // the handle
    p.Slot(1).Box({-0.85f, 0.0f, -0.1f}, {-0.7f, 2.55f, 0.1f}, 0);
    p.Slot(1).Box({0.7f, 0.0f, -0.1f}, {0.85f, 2.55f, 0.1f}, 0);
    p.Slot(1).Box({-0.7f, 2.4f, -0.1f}, {0.7f, 2.55f, 0.1f}, 0);
    const Quat none(0, 0, 0, 1);
    const Vec3 shut{}, open{1.4f, 0, 0};
    p.clips = {MakeClip("open", 1.0f, {Track(leaf, {{0, shut, none}, {1, open, none}})}),
               MakeClip("close", 1.0f, {Track(leaf, {{0, open, none}, {1, shut, none}})}), Still("idle", leaf)};
    // The leaf's box: the door's bounds follow it as it slides.
    p.sequences = "hitBoxes\n{\n\t0 leaf ( 0 1.2 0 ) ( 0.7 1.2 0.06 )\n}\n";
    p.sequences += Anim("door", "open", "OPEN", "\tfc\n\t{\n\t\tlocTime 0.95 open\n\t}\n");
    p.sequences += Anim("door", "close", "CLOSE") + Anim("door", "idle", "IDLE");
    return p;
}

// The lever: a pedestal 0.9 high whose handle leans back at rest and
// swings forward (towards -z) when pulled.
Prop Lever() {
    Prop p;
    p.name = "lever";
    p.colours = {0xFF5A5F66u, 0xFFD02020u};
    p.rig.Add("root", -1, {});
    const uint8_t handle = p.rig.Add("handle", 0, {0, 0.9f, 0});
    p.Slot(0).Box({-0.2f, 0.0f, -0.15f}, {0.2f, 0.88f, 0.15f}, 0);
    p.Slot(0).Box({-0.25f, 0.88f, -0.2f}, {0.25f, 0.95f, 0.2f}, 0);
    p.Slot(1).Box({-0.03f, 0.9f, -0.03f}, {0.03f, 1.45f, 0.03f}, handle);
    p.Slot(1).Box({-0.07f, 1.42f, -0.07f}, {0.07f, 1.56f, 0.07f}, handle);
    const Quat back = AboutX(40), forward = AboutX(-40);
    p.clips = {MakeClip("open", 0.5f, {Track(handle, {{0, {}, back}, {1, {}, forward}})}),
               MakeClip("close", 0.5f, {Track(handle, {{0, {}, forward}, {1, {}, back}})}),
               Still("idle", handle, {}, back)};
    p.sequences = Anim("lever", "open", "OPEN") + Anim("lever", "close", "CLOSE") + Anim("lever", "idle", "IDLE");
    return p;
}

// The valve: a stand pipe with a wheel facing -z; IDLE blends five turns
// of the wheel (-180 to 180 degrees about z) by the pose parameter User1,
// and never ends.
Prop Valve() {
    Prop p;
    p.name = "valve";
    p.colours = {0xFF707C88u, 0xFF2A6FDBu};
    p.rig.Add("root", -1, {});
    const float z0 = -0.31f, z1 = -0.25f, y = 1.0f;
    const uint8_t wheel = p.rig.Add("wheel", 0, {0, y, (z0 + z1) * 0.5f});
    p.Slot(0).Box({-0.08f, 0.0f, -0.08f}, {0.08f, 1.08f, 0.08f}, 0);
    p.Slot(0).Box({-0.05f, y - 0.05f, z1}, {0.05f, y + 0.05f, -0.08f}, 0);
    const float r = 0.3f, t = 0.05f;
    Figure& f = p.Slot(1);
    f.Box({-r, y + r - t, z0}, {r, y + r, z1}, wheel);
    f.Box({-r, y - r, z0}, {r, y - r + t, z1}, wheel);
    f.Box({-r, y - r + t, z0}, {-r + t, y + r - t, z1}, wheel);
    f.Box({r - t, y - r + t, z0}, {r, y + r - t, z1}, wheel);
    f.Box({-r + t, y - 0.03f, z0 + 0.01f}, {r - t, y + 0.03f, z1 - 0.01f}, wheel);
    f.Box({-0.03f, y - r + t, z0 + 0.01f}, {0.03f, y + r - t, z1 - 0.01f}, wheel);
    f.Box({-0.09f, y + r - 0.02f, z0 - 0.04f}, {0.09f, y + r + 0.08f, z1}, wheel);  // a grip shows the turn
    const std::pair<const char*, float> turns[] = {
        {"m180", -180}, {"m90", -90}, {"0", 0}, {"p90", 90}, {"p180", 180}};
    std::string files;
    for (const auto& [suffix, degrees] : turns) {
        // Static files (length 0): the valve plays IDLE once, and a sequence
        // that ended would stop following the value.
        PropClip turn = Still(std::string("turn_") + suffix, wheel, {}, AboutZ(degrees));
        turn.animation.length = 0.0f;
        p.clips.push_back(turn);
        files += std::string("\t\tvalve_turn_") + suffix + "\n";
    }
    p.sequences = "anim idle\n{\n\tfiles\n\t{\n" + files + "\t}\n\tactivity IDLE\n\tposeParameter User1 -180 180\n}\n";
    return p;
}

// The monster button: a plate 0.5 square on a wall, its front towards -z,
// centred on the origin (the trigger box's centre); the cap stands out
// while open.
Prop Button() {
    Prop p;
    p.name = "button";
    p.colours = {0xFF303038u, 0xFF20D0D0u};
    p.rig.Add("root", -1, {});
    const uint8_t cap = p.rig.Add("cap", 0, {});
    p.Slot(0).Box({-0.25f, -0.25f, 0.0f}, {0.25f, 0.25f, 0.08f}, 0);
    p.Slot(1).Box({-0.14f, -0.14f, -0.1f}, {0.14f, 0.14f, 0.0f}, cap);
    const Quat none(0, 0, 0, 1);
    const Vec3 out{}, in{0, 0, 0.08f};
    p.clips = {MakeClip("close", 0.4f, {Track(cap, {{0, out, none}, {1, in, none}})}),
               MakeClip("open", 0.6f, {Track(cap, {{0, in, none}, {1, out, none}})}), Still("idle", cap)};
    p.sequences = Anim("button", "close", "CLOSE") + Anim("button", "open", "OPEN") + Anim("button", "idle", "IDLE");
    return p;
}

// The generator: a block 1.6 x 0.9 x 1.0 with an exhaust pipe and a
// cross-shaped rotor on top that spins up (OPEN), runs a turn a second
// (IDLE) and runs down (CLOSE).
Prop Generator() {
    Prop p;
    p.name = "generator";
    p.colours = {0xFFE8C020u, 0xFF404048u};
    p.rig.Add("root", -1, {});
    const uint8_t rotor = p.rig.Add("rotor", 0, {0, 0.9f, 0});
    p.rig.Add("exhaust", 0, {-0.575f, 1.5f, -0.275f});
    p.Slot(0).Box({-0.8f, 0.0f, -0.5f}, {0.8f, 0.9f, 0.5f}, 0);
    p.Slot(0).Box({-0.65f, 0.9f, -0.35f}, {-0.5f, 1.5f, -0.2f}, 0);
    p.Slot(1).Box({-0.45f, 0.9f, -0.1f}, {0.45f, 1.2f, 0.1f}, rotor);
    p.Slot(1).Box({-0.1f, 0.9f, -0.45f}, {0.1f, 1.2f, 0.45f}, rotor);
    p.Slot(1).Box({-0.85f, 0.1f, -0.55f}, {0.85f, 0.2f, 0.55f}, 0);  // a band round the foot
    const Vec3 o{};
    p.clips = {MakeClip("open", 1.5f,
                        {Track(rotor, {{0, o, AboutY(0)}, {0.5f, o, AboutY(30)}, {0.8f, o, AboutY(110)},
                                       {1, o, AboutY(180)}})}),
               MakeClip("idle", 1.0f,
                        {Track(rotor, {{0, o, AboutY(0)}, {0.25f, o, AboutY(90)}, {0.5f, o, AboutY(180)},
                                       {0.75f, o, AboutY(270)}, {1, o, AboutY(360)}})}),
               MakeClip("close", 1.5f,
                        {Track(rotor, {{0, o, AboutY(0)}, {0.2f, o, AboutY(70)}, {0.5f, o, AboutY(150)},
                                       {1, o, AboutY(180)}})})};
    p.sequences =
        Anim("generator", "open", "OPEN") + Anim("generator", "idle", "IDLE") + Anim("generator", "close", "CLOSE");
    return p;
}

// The crate: 1 x 1 x 1 standing on the origin, with dark straps, and its
// collision box; the plank it breaks into, centred on its origin.
Prop Crate() {
    Prop p;
    p.name = "crate";
    p.colours = {0xFFB07838u, 0xFF5A3418u};
    p.rig.Add("root", -1, {});
    p.Slot(0).Box({-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 0);
    for (float y : {0.1f, 0.78f}) p.Slot(1).Box({-0.52f, y, -0.52f}, {0.52f, y + 0.12f, 0.52f}, 0);
    p.Slot(1).Box({-0.08f, -0.02f, -0.52f}, {0.08f, 1.02f, 0.52f}, 0);
    p.collision = true;
    p.boxMin = {-0.5f, 0.0f, -0.5f};
    p.boxMax = {0.5f, 1.0f, 0.5f};
    p.clips = {Still("idle", 0)};
    p.sequences = Anim("crate", "idle", "IDLE");
    return p;
}

Prop CrateGib() {
    Prop p;
    p.name = "crate_gib";
    p.colours = {0xFFB07838u, 0xFF5A3418u};
    p.rig.Add("root", -1, {});
    p.Slot(0).Box({-0.45f, -0.04f, -0.12f}, {0.45f, 0.04f, 0.12f}, 0);
    p.Slot(1).Box({-0.3f, -0.05f, -0.13f}, {-0.22f, 0.05f, 0.13f}, 0);  // a nail strip
    p.collision = true;
    p.boxMin = {-0.45f, -0.04f, -0.12f};
    p.boxMax = {0.45f, 0.04f, 0.12f};
    return p;
}

// The hanging lamp: a cord from the origin (the joint's anchor) down to a
// shade and a bright bulb 1.4 below; the collision box holds the shade, so
// that the body's centre lies 1.2 below the anchor.
Prop Lamp() {
    Prop p;
    p.name = "lamp";
    p.colours = {0xFF2F4F4Fu, 0xFFFFF2A0u};
    p.unlitSlot = 1;  // the bulb glows whatever light falls on it
    p.rig.Add("root", -1, {});
    p.Slot(0).Box({-0.02f, -1.0f, -0.02f}, {0.02f, 0.0f, 0.02f}, 0);
    p.Slot(0).Box({-0.15f, -1.07f, -0.15f}, {0.15f, -0.97f, 0.15f}, 0);
    p.Slot(0).Box({-0.32f, -1.27f, -0.32f}, {0.32f, -1.07f, 0.32f}, 0);
    p.Slot(1).Box({-0.1f, -1.4f, -0.1f}, {0.1f, -1.27f, 0.1f}, 0);
    p.collision = true;
    p.boxMin = {-0.32f, -1.4f, -0.32f};
    p.boxMax = {0.32f, -0.97f, 0.32f};
    p.clips = {Still("idle", 0)};
    p.sequences = Anim("lamp", "idle", "IDLE");
    return p;
}

// The plant: a trunk 1.3 high and a crown of crossed boxes; IDLE sways the
// crown, FALL bends the trunk over (towards +z: the vegetation turns it
// away from what hit it).
Prop Plant() {
    Prop p;
    p.name = "plant";
    p.colours = {0xFF5C3A1Au, 0xFF2E8B2Eu};
    p.rig.Add("root", -1, {});
    const uint8_t trunk = p.rig.Add("trunk", 0, {});
    const uint8_t crown = p.rig.Add("crown", trunk, {0, 1.2f, 0});
    p.Slot(0).Box({-0.12f, 0.0f, -0.12f}, {0.12f, 1.3f, 0.12f}, trunk);
    p.Slot(1).Box({-0.7f, 1.1f, -0.25f}, {0.7f, 1.7f, 0.25f}, crown);
    p.Slot(1).Box({-0.25f, 1.1f, -0.7f}, {0.25f, 1.7f, 0.7f}, crown);
    p.Slot(1).Box({-0.45f, 1.6f, -0.45f}, {0.45f, 2.1f, 0.45f}, crown);
    const Vec3 o{};
    const Quat none(0, 0, 0, 1);
    p.clips = {MakeClip("idle", 3.0f,
                        {Track(crown, {{0, o, none}, {0.25f, o, Quat::Multiply(AboutX(4), AboutZ(3))},
                                       {0.75f, o, Quat::Multiply(AboutX(-4), AboutZ(-3))}, {1, o, none}})}),
               MakeClip("fall", 1.0f,
                        {Track(trunk, {{0, o, none}, {0.6f, o, AboutX(75)}, {0.8f, o, AboutX(68)}, {1, o, AboutX(70)}}),
                         Track(crown, {{0, o, none}, {1, o, AboutX(10)}})})};
    p.sequences = Anim("plant", "idle", "IDLE") + Anim("plant", "fall", "FALL");
    return p;
}

// The bird: a ground bird about 0.65 high facing -z, white with an orange
// beak and legs. Its bones are numbered as box_pose.h poses them (the neck
// as the chest, the wings as the arms); WALK carries it 0.6 forward a cycle.
Prop Bird() {
    using namespace pose_bones;
    Prop p;
    p.name = "bird";
    p.colours = {0xFFF0F0F0u, 0xFFFF8C00u};
    Rig& r = p.rig;
    r.Add("root", -1, {});
    r.Add("body", 0, {0, 0.27f, 0});
    r.Add("mover", 0, {});
    r.Add("neck", kBody, {0, 0.42f, -0.2f});
    r.Add("head", 3, {0, 0.52f, -0.26f});
    r.Add("wing_l", kBody, {-0.16f, 0.46f, 0});
    r.Add("wing_r", kBody, {0.16f, 0.46f, 0});
    r.Add("leg_l", kBody, {-0.07f, 0.27f, 0});
    r.Add("leg_r", kBody, {0.07f, 0.27f, 0});
    r.Add("tail", kBody, {0, 0.4f, 0.25f});
    p.slots.resize(2);
    Figure& white = p.slots[0];
    Figure& orange = p.slots[1];
    white.Box({-0.15f, 0.25f, -0.25f}, {0.15f, 0.48f, 0.25f}, kBody);
    white.Box({-0.07f, 0.4f, -0.28f}, {0.07f, 0.52f, -0.16f}, kChest);
    white.Box({-0.08f, 0.5f, -0.36f}, {0.08f, 0.65f, -0.2f}, kHead);
    orange.Box({-0.03f, 0.55f, -0.48f}, {0.03f, 0.6f, -0.36f}, kHead);
    white.Box({-0.2f, 0.3f, -0.18f}, {-0.15f, 0.47f, 0.22f}, kArmL);
    white.Box({0.15f, 0.3f, -0.18f}, {0.2f, 0.47f, 0.22f}, kArmR);
    for (int side : {-1, 1}) {
        const float x = 0.07f * float(side);
        const uint8_t leg = side < 0 ? kLegL : kLegR;
        orange.Box({x - 0.02f, 0.0f, -0.02f}, {x + 0.02f, 0.27f, 0.02f}, leg);
        orange.Box({x - 0.05f, 0.0f, -0.1f}, {x + 0.05f, 0.02f, 0.04f}, leg);
    }
    white.Box({-0.1f, 0.36f, 0.25f}, {0.1f, 0.43f, 0.45f}, 9);
    Pose stand;
    Pose bob = stand;
    bob.Turn(kHead, 20).Turn(kChest, 10);
    auto step = [](float phase, float forward) {
        Pose q;
        q.Turn(kLegL, 30 * phase).Turn(kLegR, -30 * phase).Turn(kChest, 8 * std::fabs(phase));
        q.mover.z = forward;
        return q;
    };
    Pose leanL = stand, leanR = stand;
    leanL.Turn(kChest, 0, 15).Turn(kLegL, 15).Turn(kLegR, -15);
    leanR.Turn(kChest, 0, -15).Turn(kLegL, -15).Turn(kLegR, 15);
    Pose peck = stand;
    peck.Turn(kChest, 55).Turn(kHead, 20).Turn(kArmL, 0, -30).Turn(kArmR, 0, 30);
    Pose spread = stand, flap = stand;
    spread.Turn(kArmL, 0, -70).Turn(kArmR, 0, 70).Turn(kHead, -15);
    flap.Turn(kArmL, 0, -30).Turn(kArmR, 0, 30).Turn(kHead, -15);
    const actordata::Clip poses[] = {
        {"idle", 2.0f, {{0, stand}, {0.4f, bob}, {0.6f, stand}, {1, stand}}},
        {"walk", 0.8f, {{0, step(0, 0)}, {0.25f, step(1, 0.15f)}, {0.5f, step(0, 0.3f)}, {0.75f, step(-1, 0.45f)},
                        {1, step(0, 0.6f)}}, true},
        {"rot_left", 0.6f, {{0, stand}, {0.5f, leanL}, {1, stand}}},
        {"rot_right", 0.6f, {{0, stand}, {0.5f, leanR}, {1, stand}}},
        {"attack", 0.6f, {{0, stand}, {0.4f, peck}, {1, stand}}},
        {"threat", 1.0f, {{0, spread}, {0.25f, flap}, {0.5f, spread}, {0.75f, flap}, {1, spread}}},
    };
    for (const actordata::Clip& c : poses) p.clips.push_back({c.name, ClipAnimation(c)});
    p.sequences = "moverBone mover\n" + Anim("bird", "idle", "IDLE") + Anim("bird", "walk", "WALK") +
                  Anim("bird", "rot_left", "ROT_LEFT") + Anim("bird", "rot_right", "ROT_RIGHT") +
                  Anim("bird", "attack", "STAND_ATTACK") + Anim("bird", "threat", "AGGRESSIVE_IDLE");
    return p;
}

// A texture of kHeight rows from the zenith's colour (row 0) down to the
// horizon's (the last rows, below the horizon included).
std::vector<uint8_t> SkyTexture() {
    constexpr uint32_t kWidth = 4, kHeight = 32;
    const float top[3] = {40, 80, 170}, bottom[3] = {175, 205, 235};  // r g b
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kWidth, kHeight, 1, 1, false);
    for (uint32_t y = 0; y < kHeight; ++y) {
        const float f = std::min(1.0f, float(y) / float(kHeight - 4));
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(std::lround(top[c] + (bottom[c] - top[c]) * f * f));
        for (uint32_t x = 0; x < kWidth; ++x) file.insert(file.end(), {rgb[2], rgb[1], rgb[0], 255});
    }
    return file;
}

// The sky: a dome of radius 220 round the origin from 10 degrees below the
// horizon to the zenith, closed underneath by a cap of the horizon's colour,
// its faces turned inwards, unlit. Its material draws it round the camera,
// so it is a whole sphere: no direction is left without sky.
Prop SkyDome() {
    Prop p;
    p.name = "skydome";
    p.colours = {0xFF5078C0u};
    p.material = "world/skydome";  // its own: unlit, brightened by a thunderbolt
    p.texture = SkyTexture();
    p.rig.Add("root", -1, {});
    constexpr float kRadius = 220.0f;
    constexpr int kRings = 10, kSegments = 24;
    Figure& f = p.Slot(0);
    auto point = [](int ring, int segment) {
        const float elevation = (-10.0f + 100.0f * float(ring) / float(kRings)) * kPi / 180.0f;
        const float around = 2.0f * kPi * float(segment % kSegments) / float(kSegments);
        return Vec3{std::cos(elevation) * std::sin(around), std::sin(elevation), std::cos(elevation) * std::cos(around)};
    };
    for (int ring = 0; ring < kRings; ++ring)
        for (int s = 0; s < kSegments; ++s) {
            const uint16_t base = uint16_t(f.vertices.size());
            const int corners[4][2] = {{ring, s}, {ring, s + 1}, {ring + 1, s + 1}, {ring + 1, s}};
            for (const auto& c : corners) {
                const Vec3 d = point(c[0], c[1]);
                Vertex v;
                v.p = d * kRadius;
                v.n = d * -1.0f;
                v.u = float(c[1]) / float(kSegments);
                v.v = 1.0f - float(c[0]) / float(kRings);
                f.vertices.push_back(v);
            }
            f.indices.insert(f.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                               uint16_t(base + 2), uint16_t(base + 3)});
        }
    // The cap: a triangle from each segment of the lowest ring to the nadir.
    for (int s = 0; s < kSegments; ++s) {
        const uint16_t base = uint16_t(f.vertices.size());
        const Vec3 corners[3] = {{0, -1, 0}, point(0, s + 1), point(0, s)};
        const float us[3] = {(float(s) + 0.5f) / float(kSegments), float(s + 1) / float(kSegments),
                             float(s) / float(kSegments)};
        for (int k = 0; k < 3; ++k) {
            Vertex v;
            v.p = corners[k] * kRadius;
            v.n = corners[k] * -1.0f;
            v.u = us[k];
            v.v = 1.0f;
            f.vertices.push_back(v);
        }
        f.indices.insert(f.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
    }
    return p;
}

}  // namespace

bool WriteLevelProps(const fs::path& models, const fs::path& textures) {
    const fs::path folder = models.parent_path() / "objects" / "arena";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) return Fail("arena", "cannot make " + folder.string());
    bool ok = true;
    for (const Prop& p : {Door(), Lever(), Valve(), Button(), Generator(), Crate(), CrateGib(), Lamp(), Plant(),
                          Bird(), SkyDome()})
        ok = WriteProp(folder, textures, p) && ok;
    return ok;
}

}  // namespace actordata
