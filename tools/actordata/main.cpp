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

#include "platform/gpu/gpu_types.h"
#include "render/geometry/vertex_types.h"
#include "render/model/model_writer.h"
#include "render/texture/dds.h"
#include "hand_weapons.h"
#include "rig_check.h"
#include "weapons.h"
#include "winding.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Quat;
using vk2::Vec3;

namespace {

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

struct Vertex {
    Vec3 p, n;
    float u = 0, v = 0;
    uint8_t bone = 0;
};

struct Figure {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;

    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n, uint8_t bone) {
        const uint16_t base = uint16_t(vertices.size());
        vertices.push_back({a, n, 0, 0, bone});
        vertices.push_back({b, n, 1, 0, bone});
        vertices.push_back({c, n, 1, 1, bone});
        vertices.push_back({d, n, 0, 1, bone});
        indices.insert(indices.end(),
                       {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)});
    }
    void Box(const Vec3& lo, const Vec3& hi, uint8_t bone) {
        const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                           {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        Quad(c[0], c[3], c[2], c[1], {0, 0, -1}, bone);
        Quad(c[4], c[5], c[6], c[7], {0, 0, 1}, bone);
        Quad(c[0], c[4], c[7], c[3], {-1, 0, 0}, bone);
        Quad(c[1], c[2], c[6], c[5], {1, 0, 0}, bone);
        Quad(c[3], c[7], c[6], c[2], {0, 1, 0}, bone);
        Quad(c[0], c[1], c[5], c[4], {0, -1, 0}, bone);
    }
};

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

int16_t Snorm16(float v) {
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return int16_t(std::lround(v * 32767.0f));
}

// One skinned mesh, every vertex fully on its bone.
w::Mesh FigureMesh(const Figure& f) {
    w::Mesh m;
    // "XNTIW" in stream 0 and the marks hits paint on ("C", all 0) in
    // stream 1, as the chess fighters' meshes, for the same materials.
    m.vertexType = vk2::rend::ParseVertexType("0XNTIW_1C");
    m.vertexCount = uint32_t(f.vertices.size());
    w::MeshStream stream;
    stream.typeId = vk2::rend::FindVertexType("XNTIW");
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        stream.bytes.insert(stream.bytes.end(), b, b + n);
    };
    for (const Vertex& v : f.vertices) {
        const float pos[3] = {v.p.x, v.p.y, v.p.z};
        put(pos, 12);
        const int16_t n[4] = {Snorm16(v.n.x), Snorm16(v.n.y), Snorm16(v.n.z), 0};
        put(n, 8);
        const float uv[2] = {v.u, v.v};
        put(uv, 8);
        const uint8_t ids[4] = {v.bone, 0, 0, 0};
        put(ids, 4);
        const int16_t weights[4] = {Snorm16(1.0f), 0, 0, 0};
        put(weights, 8);
    }
    m.streams.push_back(std::move(stream));
    w::MeshStream marks;
    marks.typeId = vk2::rend::FindVertexType("C");
    marks.bytes.assign(size_t(m.vertexCount) * 4, 0);
    m.streams.push_back(std::move(marks));
    m.indices = f.indices;
    chessdata::FaceAlongNormals(f.vertices, m.indices);
    return m;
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

std::vector<uint8_t> SolidTexture(uint32_t argb) {
    constexpr uint32_t kSize = 8;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kSize, kSize, 1, 1, false);
    for (uint32_t i = 0; i < kSize * kSize; ++i)
        for (int b = 0; b < 4; ++b) file.push_back(uint8_t(argb >> (8 * b)));
    return file;
}

std::string SkinFile(const std::string& texture) {
    return "materials\n{\n\tmaterial \"chess/skinned\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture "
           "\"textures/actors/" +
           texture + "\" } }\n\t}\n}\n";
}

bool g_failed = false;

template <typename Bytes>
void Save(const fs::path& path, const Bytes& bytes) {
    if (!w::WriteFile(path.string(), bytes)) {
        std::fprintf(stderr, "actordata: cannot write %s\n", path.c_str());
        g_failed = true;
    }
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
    return g_failed ? 1 : 0;
}
