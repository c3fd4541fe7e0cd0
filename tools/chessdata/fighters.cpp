// The fighters: each piece kind a small figure of boxes and turned parts on
// a skeleton, standing on a round base on the origin, facing -z (its right
// hand at +x). Every vertex hangs on one bone. The animations are offsets
// from the bind pose, so one set of files serves all six kinds, except the
// blows: each kind swings its own weapon its own way.
#include "fighters.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "render/geometry/vertex_types.h"
#include "platform/gpu/gpu_types.h"
#include "render/model/model_writer.h"
#include "render/texture/dds.h"
#include "rig_check.h"
#include "winding.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Quat;
using vk2::Vec3;

namespace chessdata {

enum FighterBone : uint8_t {
    kRoot,
    kBody,
    kMover,
    kSpine,
    kHead,
    kArmL,
    kArmR,
    kLegL,
    kLegR,
    kWeapon,
    kSlashTail,
    kFootL,
    kFootR,
    kBoneCount
};

const char* const kFighterBones[] = {"root",  "body",  "mover", "spine",     "head",         "arm_l",  "arm_r",
                                     "leg_l", "leg_r", "Weapon_01", "SlashTail_01", "Foot_L", "Foot_R"};
const int kFighterBoneCount = kBoneCount;

namespace {

constexpr float kBaseTop = 0.2f;
constexpr float kPi = 3.14159265f;

struct Vertex {
    Vec3 p, n;
    float u = 0, v = 0;
    uint8_t bone = 0;
};

// The mesh of a fighter, built part by part in model space.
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
    // A box between two corners, faces flat, wound like the writer library's.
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
    // A part turned about a vertical axis through (cx, cz) from (radius,
    // height) points, bottom to top.
    void Lathe(const std::vector<std::pair<float, float>>& profile, int segments, uint8_t bone, float cx = 0,
               float cz = 0) {
        const size_t rows = profile.size();
        const uint16_t first = uint16_t(vertices.size());
        for (size_t r = 0; r < rows; ++r) {
            const auto& a = profile[r > 0 ? r - 1 : r];
            const auto& b = profile[r + 1 < rows ? r + 1 : r];
            float nr = b.second - a.second, ny = -(b.first - a.first);
            const float len = std::sqrt(nr * nr + ny * ny);
            if (len > 0) nr /= len, ny /= len;
            for (int s = 0; s <= segments; ++s) {
                const float angle = 2.0f * kPi * float(s) / float(segments);
                const float c = std::cos(angle), sn = std::sin(angle);
                vertices.push_back({{cx + profile[r].first * c, profile[r].second, cz + profile[r].first * sn},
                                    {nr * c, ny, nr * sn},
                                    float(s) / float(segments),
                                    float(r) / float(rows > 1 ? rows - 1 : 1),
                                    bone});
            }
        }
        const int ring = segments + 1;
        for (size_t r = 0; r + 1 < rows; ++r)
            for (int s = 0; s < segments; ++s) {
                const uint16_t i0 = uint16_t(first + r * ring + s), i1 = uint16_t(i0 + 1);
                const uint16_t j0 = uint16_t(i0 + ring), j1 = uint16_t(j0 + 1);
                indices.insert(indices.end(), {i0, j0, i1, i1, j0, j1});
            }
    }
    // A prism of a polygon in the z-y plane (star-shaped about its centroid,
    // points (z, y)), from x = -half to +half.
    void Extrude(const std::vector<std::pair<float, float>>& polygon, float half, uint8_t bone) {
        const size_t n = polygon.size();
        float cz = 0, cy = 0, area = 0;
        for (size_t i = 0; i < n; ++i) {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % n];
            cz += a.first / float(n);
            cy += a.second / float(n);
            area += a.first * b.second - b.first * a.second;
        }
        const float turn = area >= 0 ? 1.0f : -1.0f;
        for (float side : {-1.0f, 1.0f}) {
            const uint16_t centre = uint16_t(vertices.size());
            const Vec3 normal(side, 0, 0);
            vertices.push_back({{side * half, cy, cz}, normal, 0.5f, 0.5f, bone});
            for (const auto& p : polygon) vertices.push_back({{side * half, p.second, p.first}, normal, 0, 0, bone});
            for (size_t i = 0; i < n; ++i)
                indices.insert(indices.end(),
                               {centre, uint16_t(centre + 1 + i), uint16_t(centre + 1 + (i + 1) % n)});
        }
        for (size_t i = 0; i < n; ++i) {
            const auto& a = polygon[i];
            const auto& b = polygon[(i + 1) % n];
            float nz = (b.second - a.second) * turn, ny = -(b.first - a.first) * turn;
            const float len = std::sqrt(nz * nz + ny * ny);
            if (len > 0) nz /= len, ny /= len;
            Quad({-half, a.second, a.first}, {half, a.second, a.first}, {half, b.second, b.first},
                 {-half, b.second, b.first}, {0, ny, nz}, bone);
        }
    }
};

int16_t Snorm16(float v) {
    v = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
    return int16_t(std::lround(v * 32767.0f));
}

// The figure as one skinned mesh ("XNTIW"), every vertex on its own bone.
w::Mesh FigureMesh(const Figure& f) {
    w::Mesh m;
    m.materialSlot = 0;
    // "XNTIW" in stream 0 and the marks hits paint on ("C", all 0 here) in
    // stream 1, as the other chess meshes.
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
    FaceAlongNormals(f.vertices, m.indices);
    m.firstPaletteBone = -1;  // the palette holds every bone
    m.paletteBoneCount = 0;
    return m;
}

// A long robe's cone: its hem (radius, height) and where it meets the waist.
struct RobeCone {
    float hemRadius = 0, hemY = 0, waistRadius = 0, waistY = 0;
};

// The kind's symbol for the top view, in the skins' second material: on the
// base's top round the figure (from 0.45 out to the top's rim, 0.95), or,
// for a robe that covers the base's top, on the robe from its hem halfway up
// (on the body bone, as the robe). The king a cross, the queen an
// eight-pointed star, the rook a square, the bishop a saltire, the knight
// three spokes, the pawn a ring.
Figure BaseSymbol(const std::string& kind, const RobeCone& robe) {
    constexpr float kOnTop = kBaseTop + 0.012f, kWidth = 0.16f;
    const Vec3 up(0, 1, 0);
    Figure f;
    // A bar from (x0, z0) to (x1, z1) at height y, wound to face up.
    auto bar = [&](float x0, float z0, float x1, float z1, float y) {
        float dx = x1 - x0, dz = z1 - z0;
        const float len = std::sqrt(dx * dx + dz * dz);
        dx /= len, dz /= len;
        const float px = -dz * kWidth * 0.5f, pz = dx * kWidth * 0.5f;
        f.Quad({x0 - px, y, z0 - pz}, {x0 + px, y, z0 + pz}, {x1 + px, y, z1 + pz}, {x1 - px, y, z1 - pz}, up, kRoot);
    };
    // A bar down the robe's cone at angle a, a little off its surface, wound
    // as the flat bars (inner end first).
    auto robeBar = [&](float a) {
        const float c = std::cos(a), sn = std::sin(a);
        float nr = robe.waistY - robe.hemY, ny = robe.hemRadius - robe.waistRadius;
        const float len = std::sqrt(nr * nr + ny * ny);
        nr /= len, ny /= len;
        constexpr float kOff = 0.02f, kUp = 0.55f;
        const float r1 = robe.hemRadius + nr * kOff, y1 = robe.hemY + ny * kOff;
        const float r0 = robe.hemRadius + (robe.waistRadius - robe.hemRadius) * kUp + nr * kOff;
        const float y0 = robe.hemY + (robe.waistY - robe.hemY) * kUp + ny * kOff;
        const float px = -sn * kWidth * 0.5f, pz = c * kWidth * 0.5f;
        const Vec3 n(nr * c, ny, nr * sn);
        f.Quad({r0 * c - px, y0, r0 * sn - pz}, {r0 * c + px, y0, r0 * sn + pz}, {r1 * c + px, y1, r1 * sn + pz},
               {r1 * c - px, y1, r1 * sn - pz}, n, kBody);
    };
    auto spokes = [&](int count, float turn) {
        for (int i = 0; i < count; ++i) {
            const float a = turn + 2.0f * kPi * float(i) / float(count);
            if (robe.hemRadius > 0)
                robeBar(a);
            else
                bar(0.45f * std::cos(a), 0.45f * std::sin(a), 0.93f * std::cos(a), 0.93f * std::sin(a), kOnTop);
        }
    };
    auto ring = [&](float in, float out, float y) {
        constexpr int kSegments = 24;
        for (int i = 0; i < kSegments; ++i) {
            const float a0 = 2.0f * kPi * float(i) / kSegments, a1 = 2.0f * kPi * float(i + 1) / kSegments;
            f.Quad({in * std::cos(a0), y, in * std::sin(a0)}, {in * std::cos(a1), y, in * std::sin(a1)},
                   {out * std::cos(a1), y, out * std::sin(a1)}, {out * std::cos(a0), y, out * std::sin(a0)}, up, kRoot);
        }
    };
    if (kind == "king") {
        spokes(4, 0);
    } else if (kind == "queen") {
        spokes(8, kPi / 8);
    } else if (kind == "bishop") {
        spokes(4, kPi / 4);
    } else if (kind == "knight") {
        spokes(3, kPi / 2);
    } else if (kind == "rook") {
        constexpr float h = 0.6f;
        bar(-h, -h, h, -h, kOnTop);
        bar(h, -h, h, h, kOnTop);
        bar(h, h, -h, h, kOnTop);
        bar(-h, h, -h, -h, kOnTop);
    } else {
        ring(0.7f, 0.84f, kOnTop);
    }
    return f;
}

// The proportions of a kind.
struct Build {
    float leg, torso, radius, head, arm;
    bool robe;
    float flare = 1.75f;  // the robe's hem against the chest's radius
};

// Where the skeleton's joints stand in model space.
struct Joints {
    float hip, shoulder, neck, hand, shoulderX, hipX;
};

Joints JointsOf(const Build& b) {
    Joints j;
    j.hip = kBaseTop + b.leg;
    j.shoulder = j.hip + b.torso * 0.92f;
    j.neck = j.hip + b.torso;
    j.hand = j.shoulder - b.arm;
    j.shoulderX = b.radius + 0.14f;
    j.hipX = b.radius * 0.45f;
    return j;
}

std::vector<w::Bone> Skeleton(const Build& b) {
    const Joints j = JointsOf(b);
    auto bone = [](uint8_t index, int parent, Vec3 at) {
        w::Bone out;
        out.name = kFighterBones[index];
        out.parent = parent;
        out.position = at;
        return out;
    };
    const float spineY = b.torso * 0.45f;
    // The trail's bone turns so that its -z (the way a trail's outer edge
    // lies) runs up the weapon from the blade's middle.
    w::Bone tail = bone(kSlashTail, kWeapon, {0, 1.2f, 0});
    const float h = 0.25f * kPi;
    tail.rotation = Quat(std::sin(h), 0, 0, std::cos(h));
    return {bone(kRoot, -1, {}),
            bone(kBody, kRoot, {0, j.hip, 0}),
            bone(kMover, kRoot, {}),
            bone(kSpine, kBody, {0, spineY, 0}),
            bone(kHead, kSpine, {0, j.neck - j.hip - spineY, 0}),
            bone(kArmL, kSpine, {-j.shoulderX, j.shoulder - j.hip - spineY, 0}),
            bone(kArmR, kSpine, {j.shoulderX, j.shoulder - j.hip - spineY, 0}),
            bone(kLegL, kBody, {-j.hipX, 0, 0}),
            bone(kLegR, kBody, {j.hipX, 0, 0}),
            bone(kWeapon, kArmR, {0, -b.arm, 0}),
            tail,
            bone(kFootL, kLegL, {0, -b.leg, 0}),
            bone(kFootR, kLegR, {0, -b.leg, 0})};
}

// The parts every fighter has: base, legs, hips, chest, arms, a head.
Figure CommonFigure(const Build& b, bool roundHead) {
    const Joints j = JointsOf(b);
    Figure f;
    f.Lathe({{0, 0}, {1.1f, 0}, {1.1f, 0.12f}, {0.95f, kBaseTop}, {0, kBaseTop}}, 16, kRoot);
    for (int side : {-1, 1}) {
        const uint8_t leg = side < 0 ? kLegL : kLegR;
        const float x = float(side) * j.hipX;
        f.Box({x - 0.15f, kBaseTop + 0.12f, -0.16f}, {x + 0.15f, j.hip, 0.16f}, leg);
        f.Box({x - 0.16f, kBaseTop, -0.36f}, {x + 0.16f, kBaseTop + 0.14f, 0.16f}, leg);
        const uint8_t arm = side < 0 ? kArmL : kArmR;
        const float ax = float(side) * j.shoulderX;
        f.Box({ax - 0.13f, j.hand, -0.13f}, {ax + 0.13f, j.shoulder + 0.1f, 0.13f}, arm);
    }
    f.Box({-b.radius * 0.9f, j.hip - 0.12f, -b.radius * 0.6f}, {b.radius * 0.9f, j.hip + 0.2f, b.radius * 0.6f},
          kBody);
    if (b.robe)
        f.Lathe({{b.radius * b.flare, kBaseTop + 0.18f}, {b.radius * 1.2f, j.hip}, {b.radius * 0.9f, j.hip + 0.25f}},
                10, kBody);
    f.Lathe({{b.radius * 0.75f, j.hip + 0.1f},
             {b.radius * 0.85f, j.hip + b.torso * 0.5f},
             {b.radius, j.shoulder},
             {0.22f, j.neck},
             {0, j.neck}},
            8, kSpine);
    if (roundHead) {
        const float h = b.head, y = j.neck;
        f.Lathe({{0, y}, {h * 0.7f, y + h * 0.25f}, {h, y + h}, {h * 0.7f, y + h * 1.7f}, {0, y + h * 2.0f}}, 8,
                kHead);
    }
    return f;
}

struct Kind {
    const char* name;
    Build build;
    Figure figure;
};

// A weapon shaft in the right hand from below the fist up to `top`.
void Shaft(Figure& f, const Joints& j, float top, float half = 0.05f) {
    const float x = j.shoulderX;
    f.Box({x - half, j.hand - 0.35f, -half}, {x + half, top, half}, kWeapon);
}

Kind Pawn() {
    const Build b{0.7f, 0.85f, 0.42f, 0.3f, 0.8f, false};
    const Joints j = JointsOf(b);
    Figure f = CommonFigure(b, true);
    const float top = j.neck + b.head * 2.0f;
    // A round helmet with a brim, and a spear.
    f.Lathe({{0.42f, top - 0.32f}, {0.38f, top - 0.2f}, {0.3f, top - 0.05f}, {0.1f, top + 0.12f}, {0, top + 0.14f}},
            8, kHead);
    Shaft(f, j, j.hand + 1.6f);
    f.Lathe({{0.12f, j.hand + 1.6f}, {0, j.hand + 1.95f}}, 4, kWeapon, j.shoulderX, 0);
    return {"pawn", b, f};
}

Kind Knight() {
    const Build b{0.8f, 1.0f, 0.5f, 0.3f, 0.85f, false};
    const Joints j = JointsOf(b);
    Figure f = CommonFigure(b, false);
    // A horse's head looking along -z, its mane behind, and a sword.
    const float y = j.neck - 0.1f;
    auto at = [y](float z, float h) { return std::pair<float, float>(z, y + h); };
    f.Extrude({at(0.45f, 0), at(-0.3f, 0), at(-0.4f, 1.0f), at(0.2f, 1.45f), at(0.5f, 1.05f)}, 0.3f, kHead);
    f.Extrude({at(0.15f, 1.0f), at(-0.95f, 0.8f), at(-1.05f, 1.05f), at(-0.15f, 1.5f), at(0.2f, 1.45f)}, 0.25f, kHead);
    f.Extrude({at(0.3f, 1.4f), at(0.0f, 1.45f), at(0.15f, 1.8f)}, 0.14f, kHead);
    f.Extrude({at(0.55f, 0.1f), at(0.45f, 0.0f), at(0.32f, 1.3f), at(0.5f, 1.2f)}, 0.12f, kHead);
    for (float side : {-1.0f, 1.0f})
        f.Box({side * 0.22f - 0.06f, y + 1.4f, 0.0f}, {side * 0.22f + 0.06f, y + 1.75f, 0.14f}, kHead);
    // A kite shield on the left arm.
    const float sx = -j.shoulderX - 0.16f;
    f.Box({sx - 0.05f, j.hand - 0.25f, -0.42f}, {sx + 0.05f, j.shoulder - 0.05f, 0.3f}, kArmL);
    Shaft(f, j, j.hand + 0.1f, 0.06f);
    const float x = j.shoulderX;
    f.Box({x - 0.3f, j.hand + 0.1f, -0.08f}, {x + 0.3f, j.hand + 0.22f, 0.08f}, kWeapon);
    f.Box({x - 0.09f, j.hand + 0.22f, -0.04f}, {x + 0.09f, j.hand + 1.5f, 0.04f}, kWeapon);
    return {"knight", b, f};
}

Kind Bishop() {
    const Build b{0.8f, 1.05f, 0.45f, 0.28f, 0.85f, true, 1.3f};
    const Joints j = JointsOf(b);
    Figure f = CommonFigure(b, true);
    // A tall pointed mitre, and a staff with a round knob.
    const float top = j.neck + b.head * 1.6f;
    f.Lathe({{0.3f, top - 0.1f}, {0.36f, top + 0.25f}, {0.26f, top + 0.65f}, {0.08f, top + 0.95f}, {0, top + 1.0f}},
            8, kHead);
    Shaft(f, j, j.hand + 2.3f, 0.055f);
    const float k = j.hand + 2.3f;
    f.Lathe({{0, k - 0.05f}, {0.2f, k + 0.1f}, {0.22f, k + 0.25f}, {0.12f, k + 0.4f}, {0, k + 0.45f}}, 6, kWeapon,
            j.shoulderX, 0);
    return {"bishop", b, f};
}

Kind Rook() {
    const Build b{0.8f, 1.0f, 0.62f, 0.32f, 0.85f, false};
    const Joints j = JointsOf(b);
    Figure f = CommonFigure(b, false);
    // Shoulder plates, a flat-topped helm with battlements, and an axe.
    for (int side : {-1, 1}) {
        const float x = float(side) * j.shoulderX;
        f.Box({x - 0.22f, j.shoulder - 0.05f, -0.24f}, {x + 0.22f, j.shoulder + 0.2f, 0.24f},
              side < 0 ? kArmL : kArmR);
    }
    const float y = j.neck;
    f.Lathe({{0.36f, y}, {0.4f, y + 0.1f}, {0.4f, y + 0.75f}, {0, y + 0.75f}}, 8, kHead);
    for (int i = 0; i < 4; ++i) {
        const float a = kPi * 0.5f * float(i), c = std::cos(a) * 0.3f, s = std::sin(a) * 0.3f;
        f.Box({c - 0.1f, y + 0.75f, s - 0.1f}, {c + 0.1f, y + 0.98f, s + 0.1f}, kHead);
    }
    Shaft(f, j, j.hand + 1.6f, 0.06f);
    const float x = j.shoulderX, h = j.hand + 1.2f;
    f.Box({x - 0.05f, h, -0.45f}, {x + 0.05f, h + 0.45f, 0.05f}, kWeapon);
    return {"rook", b, f};
}

Kind Queen() {
    const Build b{0.9f, 1.15f, 0.45f, 0.3f, 0.9f, true, 2.3f};
    const Joints j = JointsOf(b);
    Figure f = CommonFigure(b, true);
    // A standing collar, a crown of five points, and a sceptre with an orb.
    f.Lathe({{0.3f, j.shoulder - 0.05f}, {0.72f, j.shoulder + 0.12f}, {0.62f, j.neck + 0.2f}, {0.3f, j.neck + 0.1f}},
            10, kSpine);
    const float y = j.neck + b.head * 1.65f;
    f.Lathe({{0.26f, y}, {0.32f, y + 0.2f}, {0, y + 0.2f}}, 10, kHead);
    for (int i = 0; i < 5; ++i) {
        const float a = 2.0f * kPi * float(i) / 5.0f, c = std::cos(a) * 0.27f, s = std::sin(a) * 0.27f;
        f.Lathe({{0.07f, y + 0.18f}, {0, y + 0.5f}}, 4, kHead, c, s);
    }
    f.Lathe({{0.1f, y + 0.2f}, {0.12f, y + 0.4f}, {0, y + 0.6f}}, 6, kHead);
    Shaft(f, j, j.hand + 1.5f, 0.05f);
    const float k = j.hand + 1.5f;
    f.Lathe({{0, k - 0.05f}, {0.16f, k + 0.05f}, {0.18f, k + 0.2f}, {0.1f, k + 0.32f}, {0, k + 0.35f}}, 6, kWeapon,
            j.shoulderX, 0);
    return {"queen", b, f};
}

Kind King() {
    const Build b{0.9f, 1.2f, 0.52f, 0.32f, 0.9f, true};
    const Joints j = JointsOf(b);
    Figure f = CommonFigure(b, true);
    // A closed crown with a cross on top, and a broad sword.
    const float y = j.neck + b.head * 1.6f;
    f.Lathe({{0.3f, y}, {0.36f, y + 0.3f}, {0.2f, y + 0.45f}, {0, y + 0.5f}}, 8, kHead);
    f.Box({-0.07f, y + 0.45f, -0.07f}, {0.07f, y + 1.05f, 0.07f}, kHead);
    f.Box({-0.25f, y + 0.72f, -0.07f}, {0.25f, y + 0.86f, 0.07f}, kHead);
    Shaft(f, j, j.hand + 0.1f, 0.06f);
    const float x = j.shoulderX;
    f.Box({x - 0.32f, j.hand + 0.1f, -0.08f}, {x + 0.32f, j.hand + 0.22f, 0.08f}, kWeapon);
    f.Box({x - 0.12f, j.hand + 0.22f, -0.04f}, {x + 0.12f, j.hand + 1.7f, 0.04f}, kWeapon);
    return {"king", b, f};
}

// --- Animations: keyed poses, each an offset from the bind pose.

// Turns of a bone in degrees about x (a hanging limb swings forward for
// positive values, an upright part leans back), y and z.
struct Turn {
    float x = 0, y = 0, z = 0;
};

struct Pose {
    Turn bones[kBoneCount];
    Vec3 body;   // offset of the hips
    float mover = 0;  // place of the mover along the facing (-z forward)

    Pose& Set(uint8_t bone, float x, float y = 0, float z = 0) {
        bones[bone] = {x, y, z};
        return *this;
    }
    Pose& Lift(float y) {
        body.y = y;
        return *this;
    }
};

Quat TurnQuat(const Turn& t) {
    auto axis = [](float deg, float ax, float ay, float az) {
        const float h = deg * kPi / 360.0f, s = std::sin(h);
        return Quat(ax * s, ay * s, az * s, std::cos(h));
    };
    return Quat::Multiply(Quat::Multiply(axis(t.x, 1, 0, 0), axis(t.z, 0, 0, 1)), axis(t.y, 0, 1, 0));
}

struct Clip {
    std::string file;  // "fighter_<file>.anim"
    float length;
    std::vector<std::pair<float, Pose>> keys;
    bool mover = false;
};

// The bones the clips move (the mover only in clips that travel).
constexpr uint8_t kPosedBones[] = {kBody, kSpine, kHead, kArmL, kArmR, kLegL, kLegR, kWeapon};

w::Animation ClipAnimation(const Clip& c) {
    w::Animation a;
    a.length = c.length;
    for (uint8_t bone : kPosedBones) {
        w::Track t;
        t.bone = bone;
        t.keyType = 0;
        for (const auto& [time, pose] : c.keys) {
            w::Key k;
            k.time = time;
            k.position = bone == kBody ? pose.body : Vec3{};
            k.rotation = TurnQuat(pose.bones[bone]);
            t.keys.push_back(k);
        }
        a.tracks.push_back(t);
    }
    if (c.mover) {
        w::Track t;
        t.bone = kMover;
        t.keyType = 1;
        for (const auto& [time, pose] : c.keys) {
            w::Key k;
            k.time = time;
            k.position = {0, 0, -pose.mover};
            t.keys.push_back(k);
        }
        a.tracks.push_back(t);
    }
    return a;
}

// The weapon's total tilt is arm + wrist: 0 upright, -90 pointing ahead.
Pose Rest() { return Pose{}; }
Pose Guard() {
    Pose p;
    p.Set(kArmR, 50, 0, 0).Set(kWeapon, -75).Set(kArmL, 35, 0, -10).Set(kLegL, 12).Set(kLegR, -12).Lift(-0.05f);
    return p;
}
Pose Breath(const Pose& from, float amount) {
    Pose p = from;
    p.bones[kSpine].x += -4.0f * amount;
    p.bones[kHead].x += 2.0f * amount;
    p.bones[kArmL].z += -3.0f * amount;
    p.bones[kArmR].z += 3.0f * amount;
    return p;
}
Pose Stride(const Pose& from, float phase, float mover) {
    Pose p = from;
    p.bones[kLegL].x += 28.0f * phase;
    p.bones[kLegR].x += -28.0f * phase;
    p.bones[kArmL].x += -18.0f * phase;
    p.body.y += 0.05f * (1.0f - std::fabs(phase));
    p.mover = mover;
    return p;
}
// A swing: the arm from `armFrom` to `armTo` while the blade turns from
// `bladeFrom` to `bladeTo` (totals), with a twist of the chest.
Pose Swing(float arm, float blade, float twist, float lean = 0) {
    Pose p = Guard();
    p.Set(kArmR, arm, 0, 8).Set(kWeapon, blade - arm).Set(kSpine, lean, twist).Set(kHead, 0, -twist * 0.5f);
    return p;
}

// The body thrown into a blow: the hips `forward` along the facing and
// `lift` up, the leading (left) leg stepping out.
Pose Lunge(Pose p, float forward, float lift = 0) {
    p.body.z = -forward;
    p.body.y += lift;
    p.bones[kLegL].x += 40.0f * forward;
    p.bones[kLegR].x -= 30.0f * forward;
    return p;
}
// Both hands on the weapon: the left arm reaches across to the right.
Pose TwoHands(Pose p) {
    p.bones[kArmL] = {p.bones[kArmR].x, 0, 28};
    return p;
}
// The left arm flung back for balance (a fencer's lunge).
Pose Balance(Pose p) {
    p.bones[kArmL] = {-45, 0, -35};
    return p;
}

// One blow: from the guard through `wind` (at `windAt`) to `strike` (at
// `strikeAt`) and back to the guard, over `length` seconds. Its trail runs
// from the wind-up to just past the strike, and the blow lands late in the
// swing, where the weapon passes ahead of the fighter.
struct Attack {
    Clip clip;
    float tailOn, hit, tailOff;
};

Attack Blow(std::string file, float length, float windAt, const Pose& wind, float strikeAt, const Pose& strike) {
    Attack a;
    a.clip = {std::move(file), length, {{0, Guard()}, {windAt, wind}, {strikeAt, strike}, {1, Guard()}}};
    a.tailOn = windAt;
    a.hit = windAt + 0.7f * (strikeAt - windAt);
    a.tailOff = std::fmin(strikeAt + 0.1f, 0.95f);
    return a;
}

// Each kind's five quick blows and two strong ones, in that order, as its
// weapon is swung: the pawn thrusts its spear, the knight cuts with its
// sword from high as a rider does, the bishop sweeps its staff with both
// hands, the rook swings its axe-headed mace in heavy slow arcs, the queen
// flicks and lunges with her sceptre like a fencer, the king cleaves with
// his broad sword in both hands.
std::vector<Attack> KindAttacks(const std::string& kind) {
    const std::string f = kind + "_";
    std::vector<Attack> a;
    auto lift = [](Pose p, float y) {
        p.body.y += y;
        return p;
    };
    if (kind == "pawn") {
        a.push_back(Blow(f + "quick1", 0.6f, 0.3f, Swing(25, -90, 20, 8), 0.5f, Lunge(Swing(95, -90, -10, -15), 0.35f)));
        a.push_back(Blow(f + "quick2", 0.6f, 0.3f, Swing(140, -60, 15, 12), 0.5f,
                         Lunge(Swing(110, -115, -5, -20), 0.2f)));
        a.push_back(Blow(f + "quick3", 0.6f, 0.3f, Swing(20, -90, 15, 10), 0.45f,
                         Lunge(Swing(80, -95, -5, -25), 0.4f, -0.1f)));
        a.push_back(Blow(f + "quick4", 0.7f, 0.3f, Swing(90, -90, 60), 0.55f, Swing(90, -90, -60, -5)));
        a.push_back(Blow(f + "quick5", 0.6f, 0.3f, Swing(30, 160, 10, 5), 0.5f, Swing(115, 100, -15, -10)));
        a.push_back(Blow(f + "strong1", 1.0f, 0.4f, lift(Swing(20, -90, 25, 15), -0.15f), 0.6f,
                         Lunge(Swing(100, -92, -15, -25), 0.6f, 0.1f)));
        a.push_back(Blow(f + "strong2", 1.0f, 0.4f, Swing(170, 150, 0, 20), 0.6f,
                         lift(Swing(80, -100, 0, -25), -0.15f)));
    } else if (kind == "knight") {
        a.push_back(Blow(f + "quick1", 0.7f, 0.3f, Swing(160, 130, 40, 15), 0.55f, Swing(60, -120, -40, -15)));
        a.push_back(Blow(f + "quick2", 0.7f, 0.3f, Swing(95, -80, -70), 0.55f, Swing(95, -90, 70, -5)));
        a.push_back(Blow(f + "quick3", 0.6f, 0.3f, Swing(150, 60, 10, 10), 0.45f,
                         Lunge(Swing(100, -125, -5, -20), 0.3f)));
        a.push_back(Blow(f + "quick4", 0.7f, 0.3f, Swing(20, -150, -40), 0.55f, Swing(140, 40, 30, 5)));
        a.push_back(Blow(f + "quick5", 0.7f, 0.3f, lift(Swing(170, 160, 0, 25), 0.25f), 0.55f,
                         Swing(75, -110, 0, -20)));
        a.push_back(Blow(f + "strong1", 1.0f, 0.4f, lift(Swing(170, 170, 10, 28), 0.35f), 0.6f,
                         Lunge(Swing(60, -110, -5, -25), 0.5f, -0.15f)));
        a.push_back(Blow(f + "strong2", 1.0f, 0.4f, Swing(90, -60, 95, 5), 0.6f, Swing(90, -100, -95, -10)));
    } else if (kind == "bishop") {
        a.push_back(Blow(f + "quick1", 0.7f, 0.3f, TwoHands(Swing(80, -90, 80)), 0.55f,
                         TwoHands(Swing(80, -90, -80, -5))));
        a.push_back(Blow(f + "quick2", 0.7f, 0.3f, TwoHands(Swing(80, -90, -80)), 0.55f,
                         TwoHands(Swing(80, -90, 80, -5))));
        a.push_back(Blow(f + "quick3", 0.6f, 0.3f, Swing(40, -80, 10, 10), 0.5f, Lunge(Swing(90, -88, 0, -15), 0.3f)));
        a.push_back(Blow(f + "quick4", 0.7f, 0.3f, lift(TwoHands(Swing(50, -115, 70)), -0.15f), 0.55f,
                         lift(TwoHands(Swing(50, -115, -70, -10)), -0.15f)));
        a.push_back(Blow(f + "quick5", 0.7f, 0.3f, Swing(150, 30, 100, 5), 0.55f, Swing(110, -60, -100, -5)));
        a.push_back(Blow(f + "strong1", 1.0f, 0.4f, TwoHands(Swing(175, 175, 0, 25)), 0.6f,
                         lift(TwoHands(Swing(85, -110, 0, -30)), -0.2f)));
        a.push_back(Blow(f + "strong2", 1.0f, 0.35f, TwoHands(Swing(85, -90, 120, 5)), 0.65f,
                         TwoHands(Swing(85, -90, -120, -5))));
    } else if (kind == "rook") {
        a.push_back(Blow(f + "quick1", 0.8f, 0.35f, Swing(175, 175, 5, 25), 0.55f, lift(Swing(55, -120, 0, -25), -0.15f)));
        a.push_back(Blow(f + "quick2", 0.8f, 0.35f, Swing(100, 30, 70, 5), 0.6f, Swing(90, -100, -50, -10)));
        a.push_back(Blow(f + "quick3", 0.7f, 0.3f, Swing(60, 0, 10, 15), 0.45f, Lunge(Swing(95, -95, -5, -20), 0.3f)));
        a.push_back(Blow(f + "quick4", 0.8f, 0.35f, Swing(100, 30, -70, 5), 0.6f, Swing(90, -100, 50, -10)));
        a.push_back(Blow(f + "quick5", 0.8f, 0.35f, lift(Swing(0, -170, 20), -0.2f), 0.6f, Swing(150, 60, -10, 10)));
        a.push_back(Blow(f + "strong1", 1.2f, 0.45f, lift(TwoHands(Swing(178, 178, 0, 30)), 0.1f), 0.62f,
                         lift(TwoHands(Swing(40, -140, 0, -35)), -0.3f)));
        a.push_back(Blow(f + "strong2", 1.2f, 0.4f, lift(TwoHands(Swing(10, -160, 60)), -0.2f), 0.65f,
                         TwoHands(Swing(165, 150, -60, 15))));
    } else if (kind == "queen") {
        a.push_back(Blow(f + "quick1", 0.5f, 0.3f, Balance(Swing(120, 60, 30, 5)), 0.5f,
                         Balance(Swing(80, -120, -30, -10))));
        a.push_back(Blow(f + "quick2", 0.5f, 0.3f, Swing(40, -130, 45), 0.5f, Swing(130, 20, -35, -5)));
        a.push_back(Blow(f + "quick3", 0.5f, 0.3f, Balance(Swing(30, -90, 20, 10)), 0.5f,
                         Balance(Lunge(Swing(90, -90, -10, -20), 0.55f, -0.1f))));
        a.push_back(Blow(f + "quick4", 0.6f, 0.3f, Swing(110, 60, -60), 0.55f, Swing(100, -80, 60, -5)));
        a.push_back(Blow(f + "quick5", 0.5f, 0.3f, Swing(130, 120, 30, 10), 0.5f, Swing(70, -100, -30, -15)));
        a.push_back(Blow(f + "strong1", 0.8f, 0.4f, lift(Balance(Swing(160, 100, 20, 15)), 0.3f), 0.6f,
                         Balance(Lunge(Swing(100, -130, -10, -25), 0.8f, -0.15f))));
        a.push_back(Blow(f + "strong2", 0.8f, 0.35f, Swing(100, -60, 150, 5), 0.65f, Swing(95, -95, -150, -5)));
    } else {  // king
        a.push_back(Blow(f + "quick1", 0.7f, 0.3f, TwoHands(Swing(165, 160, 0, 15)), 0.55f,
                         TwoHands(Swing(65, -105, 0, -20))));
        a.push_back(Blow(f + "quick2", 0.7f, 0.3f, TwoHands(Swing(150, 120, 50, 10)), 0.55f,
                         TwoHands(Swing(60, -120, -45, -15))));
        a.push_back(Blow(f + "quick3", 0.6f, 0.3f, TwoHands(Swing(40, -85, 10, 10)), 0.45f,
                         TwoHands(Lunge(Swing(90, -90, 0, -20), 0.35f))));
        a.push_back(Blow(f + "quick4", 0.7f, 0.3f, TwoHands(Swing(150, 120, -50, 10)), 0.55f,
                         TwoHands(Swing(60, -120, 45, -15))));
        a.push_back(Blow(f + "quick5", 0.7f, 0.3f, TwoHands(Swing(15, -150, 25)), 0.55f, TwoHands(Swing(150, 50, -25, 10))));
        a.push_back(Blow(f + "strong1", 1.1f, 0.45f, lift(TwoHands(Swing(175, 175, 5, 25)), 0.05f), 0.62f,
                         lift(TwoHands(Swing(50, -125, -5, -30)), -0.25f)));
        a.push_back(Blow(f + "strong2", 1.1f, 0.4f, TwoHands(Swing(95, -50, 100, 5)), 0.65f,
                         TwoHands(Swing(90, -100, -100, -10))));
    }
    return a;
}

const char* const kKinds[] = {"pawn", "knight", "bishop", "rook", "queen", "king"};

std::vector<Clip> Clips() {
    std::vector<Clip> clips;
    const Pose rest = Rest(), guard = Guard();
    clips.push_back({"idle", 2.0f, {{0, rest}, {0.5f, Breath(rest, 1)}, {1, rest}}});
    clips.push_back({"walk", 0.6f,
                     {{0, Stride(rest, 0, 0)}, {0.25f, Stride(rest, 1, 0)}, {0.5f, Stride(rest, 0, 0)},
                      {0.75f, Stride(rest, -1, 0)}, {1, Stride(rest, 0, 0)}}});
    // The rune runner's walk and charge: root motion of 4 and 8 units a second.
    for (const auto& [file, units] : {std::pair<const char*, float>{"rr_walk", 4.0f}, {"rr_charge", 8.0f}})
        clips.push_back({file, 1.0f,
                         {{0, Stride(rest, 0, 0)}, {0.25f, Stride(rest, 1, units * 0.25f)},
                          {0.5f, Stride(rest, 0, units * 0.5f)}, {0.75f, Stride(rest, -1, units * 0.75f)},
                          {1, Stride(rest, 0, units)}},
                         true});
    clips.push_back({"stance", 1.2f, {{0, guard}, {0.5f, Breath(guard, 1)}, {1, guard}}});
    clips.push_back({"battle_move", 0.8f,
                     {{0, Stride(guard, 0, 0)}, {0.25f, Stride(guard, 1, 0.4f)}, {0.5f, Stride(guard, 0, 0.8f)},
                      {0.75f, Stride(guard, -1, 1.2f)}, {1, Stride(guard, 0, 1.6f)}},
                     true});
    // The rune runner's blow, the same overhead chop for every kind.
    clips.push_back({"rr_attack", 0.7f,
                     {{0, guard}, {0.3f, Swing(150, 150, 0, 10)}, {0.55f, Swing(70, -100, 0, -15)}, {1, guard}}});
    {
        Pose recoil = Swing(35, 20, 10, 20);
        recoil.Lift(0.0f);
        clips.push_back({"attack_blocked", 0.5f, {{0, Swing(70, -100, 0, -15)}, {0.35f, recoil}, {1, guard}}});
    }
    Pose block = Guard();
    block.Set(kArmR, 85, -10, 20).Set(kWeapon, -85, 0, -60).Set(kArmL, 80, 10, -20).Set(kSpine, 5);
    clips.push_back({"block", 0.6f, {{0, guard}, {0.3f, block}, {1, block}}});
    {
        Pose jolt = block;
        jolt.Set(kSpine, 18).Set(kHead, 10);
        jolt.bones[kArmR].x = 65;
        clips.push_back({"blocked", 0.4f, {{0, block}, {0.3f, jolt}, {1, block}}});
    }
    {
        Pose hurt = Guard();
        hurt.Set(kSpine, 22, 10).Set(kHead, 25).Set(kArmR, 20).Set(kWeapon, -10).Set(kArmL, 10, 0, -35);
        hurt.Lift(-0.1f);
        clips.push_back({"pain", 0.5f, {{0, guard}, {0.25f, hurt}, {1, guard}}});
    }
    {
        Pose fall = Rest();
        fall.Set(kBody, 40).Set(kSpine, 15).Set(kHead, 20).Set(kArmR, 60, 0, 30).Set(kArmL, 50, 0, -30);
        fall.Lift(-0.25f);
        Pose lying = Rest();
        lying.Set(kBody, 84).Set(kSpine, 4).Set(kHead, -10).Set(kArmR, 20, 0, 60).Set(kArmL, 20, 0, -60);
        lying.Set(kWeapon, 30).Set(kLegL, 10).Set(kLegR, -6);
        lying.Lift(-0.6f);
        clips.push_back({"death", 1.4f, {{0, guard}, {0.15f, Swing(30, 30, 0, 25)}, {0.5f, fall}, {0.8f, lying},
                                        {1, lying}}});
    }
    {
        Pose crouch = guard, air = guard;
        crouch.Lift(-0.25f);
        air.Set(kLegL, 40).Set(kLegR, 30).Lift(0.45f);
        Pose c0 = crouch, a0 = air, land = crouch, end = guard;
        a0.mover = 1.5f, land.mover = 3.0f, end.mover = 3.0f;
        clips.push_back({"leap_forward", 0.6f, {{0, c0}, {0.45f, a0}, {0.8f, land}, {1, end}}, true});
        Pose b0 = air, bl = crouch, be = guard;
        b0.mover = -1.2f, bl.mover = -2.4f, be.mover = -2.4f;
        b0.Set(kLegL, -20).Set(kLegR, -30);
        clips.push_back({"leap_backward", 0.6f, {{0, crouch}, {0.45f, b0}, {0.8f, bl}, {1, be}}, true});
    }
    {
        Pose salute = guard;
        salute.Set(kArmR, 100, 0, 0).Set(kWeapon, -100).Set(kSpine, -12).Set(kHead, -15);
        clips.push_back({"greeting", 1.2f, {{0, guard}, {0.3f, salute}, {0.7f, salute}, {1, guard}}});
        Pose raised = Rest(), hop = Rest();
        raised.Set(kArmR, 170, 0, -10).Set(kWeapon, -170).Set(kArmL, 25, 0, -20).Set(kHead, 12).Set(kSpine, 5);
        hop = raised;
        hop.Lift(0.3f);
        hop.Set(kLegL, 20).Set(kLegR, -10);
        clips.push_back({"victory", 1.5f, {{0, guard}, {0.25f, raised}, {0.45f, hop}, {0.65f, raised}, {1, raised}}});
    }
    for (const char* kind : kKinds)
        for (Attack& a : KindAttacks(kind)) clips.push_back(std::move(a.clip));
    return clips;
}

// A sequence of the model description: its clip, activity and frame
// commands (fractions of the sequence).
struct SequenceLine {
    std::string name, clip, activity;
    std::vector<std::pair<float, std::string>> commands;
};

// The frame commands of a blow: its swing heard and its trail started as
// the wind-up turns into the swing, `strike` (the blow's cue) as it lands,
// the trail ended after.
std::vector<std::pair<float, std::string>> BlowCommands(const Attack& a, const std::string& strike) {
    return {{a.tailOn, "sound vd/battle/swing"}, {a.tailOn, "tail_start 0"}, {a.hit, strike},
            {a.tailOff, "tail_stop 0"}};
}

std::vector<SequenceLine> Sequences(const std::string& kind) {
    const std::string death = "sound vd/battle/death";
    const std::string dust = "effect root particles/death_dust";
    std::vector<SequenceLine> s = {
        {"idle", "idle", "IDLE", {}},
        {"move", "walk", "MOVE_1", {}},
        {"stance", "stance", "BATTLE_STANCE", {}},
        {"battle_move", "battle_move", "BATTLE_MOVE", {}},
        {"npc_battle_move", "battle_move", "NPC_BATTLE_MOVE", {}},
    };
    const std::vector<Attack> attacks = KindAttacks(kind);
    for (const char* prefix : {"", "NPC_"}) {
        const std::string p = prefix, lower = *prefix ? "npc_" : "";
        for (int i = 1; i <= 7; ++i) {
            const Attack& a = attacks[size_t(i - 1)];
            const bool strong = i > 5;
            const std::string n = std::to_string(strong ? i - 5 : i);
            const std::string name = strong ? "strong_attack" + n : "quick_attack" + n;
            const std::string activity = strong ? "STRONG_ATTACK" + n : "QUICK_ATTACK" + n;
            s.push_back({lower + name, a.clip.file, p + activity, BlowCommands(a, "ai_attack1")});
        }
        s.push_back({lower + "attack_blocked", "attack_blocked", p + "ATTACK_BLOCKED1", {}});
    }
    s.push_back({"block", "block", "BLOCK", {}});
    s.push_back({"blocked", "blocked", "BLOCKED", {}});
    // A hurt throws off flecks (not with low violence); the quick-time fight
    // has no bodies to strike, so its hurt carries the blow's cue too.
    const std::string flecks = "violence_effect spine particles/pain";
    s.push_back({"battle_pain", "pain", "BATTLE_PAIN", {{0.02f, flecks}}});
    s.push_back({"battle_death", "death", "BATTLE_DEATH", {{0.05f, death}, {0.6f, dust}}});
    s.push_back({"leap_forward", "leap_forward", "LEAP_FORWARD", {}});
    s.push_back({"leap_backward", "leap_backward", "LEAP_BACKWARD", {}});
    s.push_back({"qte_idle", "stance", "QTE_IDLE", {}});
    s.push_back({"qte_greeting", "greeting", "QTE_GREETING", {}});
    s.push_back({"qte_attack", attacks[5].clip.file, "QTE_ATTACK1", BlowCommands(attacks[5], "qte_attack")});
    s.push_back({"qte_pain", "pain", "QTE_PAIN", {{0.0f, "sound vd/battle/hit"}, {0.02f, flecks}}});
    s.push_back({"qte_death", "death", "QTE_DEATH", {{0.05f, death}, {0.6f, dust}}});
    s.push_back({"qte_victory", "victory", "QTE_VICTORY", {}});
    // The rune runner's sequences.
    s.push_back({"rr_idle", "idle", "RR_IDLE", {}});
    s.push_back({"rr_move", "rr_walk", "RR_MOVE", {}});
    s.push_back({"rr_npc_move", "rr_walk", "RR_NPC_MOVE", {}});
    // The rune runner's attack opens its window halfway through; the text is
    // the seconds the attack reaches ahead (the bishop hurts in that window,
    // the king smashes a rune).
    s.push_back({"rr_attack", "rr_attack", "RR_ATTACK", {{0.5f, "ai_attack2 0.5"}}});
    s.push_back({"rr_pain", "pain", "RR_PAIN", {}});
    s.push_back({"rr_death", "death", "RR_DEATH", {}});
    s.push_back({"charge", "rr_charge", "CHARGE", {}});
    return s;
}

std::string Description(const char* mesh, const std::vector<SequenceLine>& sequences) {
    std::string out = std::string("mesh ") + mesh + "\n";
    out += "skin white piece_white\nskin black piece_black\nmoverBone mover\n";
    char time[32];
    for (const SequenceLine& l : sequences) {
        out += "anim " + l.name + "\n{\n\tfile fighter_" + l.clip + "\n\tactivity " + l.activity + "\n";
        if (!l.commands.empty()) {
            out += "\tfc\n\t{\n";
            for (const auto& [t, text] : l.commands) {
                std::snprintf(time, sizeof time, "%.3f", double(t));
                out += std::string("\t\tlocTime ") + time + " " + text + "\n";
            }
            out += "\t}\n";
        }
        out += "}\n";
    }
    return out;
}

bool Fail(const std::string& why) {
    std::fprintf(stderr, "chessdata: %s\n", why.c_str());
    return false;
}

bool Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    return w::WriteFile(path.string(), bytes) || Fail("cannot write " + path.string());
}
bool Write(const fs::path& path, const std::string& text) {
    return w::WriteFile(path.string(), text) || Fail("cannot write " + path.string());
}

}  // namespace

bool WriteFighters(const fs::path& models) {
    const std::vector<Clip> clips = Clips();
    std::vector<std::string> clipNames;
    for (const Clip& c : clips) {
        const w::Animation a = ClipAnimation(c);
        const std::string fault = vk2::tools::CheckAnimation(a, kBoneCount, c.file);
        if (!fault.empty()) return Fail(fault);
        if (!Write(models / (std::string("fighter_") + c.file + ".anim"), w::BuildAnimationFile(a))) return false;
        clipNames.push_back(c.file);
    }
    for (const Kind& kind : {Pawn(), Knight(), Bishop(), Rook(), Queen(), King()}) {
        const char* name = kind.name;
        const std::vector<SequenceLine> sequences = Sequences(name);
        for (const SequenceLine& l : sequences) {
            bool known = false;
            for (const std::string& n : clipNames) known = known || n == l.clip;
            if (!known) return Fail("sequence '" + l.name + "' plays the unknown clip '" + l.clip + "'");
            std::vector<float> times;
            for (const auto& c : l.commands) times.push_back(c.first);
            const std::string fault = vk2::tools::CheckSequenceTimes(times, l.name);
            if (!fault.empty()) return Fail(fault);
        }
        const Figure& figure = kind.figure;
        if (figure.vertices.size() > 0xFFFF) return Fail(std::string("the ") + name + " has too many vertices");
        w::Model m;
        m.bones = Skeleton(kind.build);
        const std::string fault = vk2::tools::CheckSkeleton(m.bones);
        if (!fault.empty()) return Fail(fault);
        // The base's symbol in the skins' second material, its vertices
        // numbered after the figure's.
        // A robe whose hem reaches past the figure's feet covers the base's
        // top: the symbol goes on the robe.
        RobeCone robe;
        const Build& b = kind.build;
        if (b.robe && b.radius * b.flare > 0.8f)
            robe = {b.radius * b.flare, kBaseTop + 0.18f, b.radius * 1.2f, JointsOf(b).hip};
        w::Mesh symbol = FigureMesh(BaseSymbol(name, robe));
        symbol.materialSlot = 1;
        symbol.firstVertex = uint32_t(figure.vertices.size());
        m.meshes = {FigureMesh(figure), symbol};
        m.materialCount = 2;
        if (!Write(models / (std::string(name) + ".mdl"), w::BuildModelFile(m))) return false;
        if (!Write(models / (std::string(name) + ".model"), Description(name, sequences))) return false;
    }
    return true;
}

bool WriteEffectTextures(const fs::path& textures) {
    constexpr uint32_t kSize = 32;
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kSize, kSize, 1, 1, false);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const float dx = (float(x) + 0.5f) / kSize * 2 - 1, dy = (float(y) + 0.5f) / kSize * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
            const uint8_t alpha = uint8_t(std::lround(a * 255.0f));
            file.insert(file.end(), {255, 255, 255, alpha});  // B G R A
        }
    return Write(textures / "spark.dds", file);
}

}  // namespace chessdata
