// The boxes of a figure gathered per bone: the model's hit-box table (one
// box a bone: head, trunk and limbs each their own target, the lower legs
// left to the upper leg's box) and a ragdoll's collision model (one body a
// bone, named as the bone, a box each).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "box_mesh.h"
#include "physics/collision_writer.h"

namespace actordata {

struct BoneBox {
    int bone;
    vk2::Vec3 centre;  // in the bone's frame at the bind pose
    vk2::Vec3 half;
};

// The bind positions of the bones in model space; false for a bone turned
// at the bind pose (or below one), whose frame these boxes do not follow.
inline std::vector<std::pair<bool, vk2::Vec3>> BindPositions(const std::vector<w::Bone>& bones) {
    std::vector<std::pair<bool, vk2::Vec3>> out(bones.size(), {true, {}});
    for (size_t i = 0; i < bones.size(); ++i) {
        const w::Bone& b = bones[i];
        const bool turned = std::fabs(b.rotation.x) + std::fabs(b.rotation.y) + std::fabs(b.rotation.z) > 1e-6f;
        vk2::Vec3 at = b.position;
        bool usable = !turned;
        if (b.parent >= 0 && size_t(b.parent) < i) {
            at = at + out[size_t(b.parent)].second;
            usable = usable && out[size_t(b.parent)].first;
        }
        out[i] = {usable, at};
    }
    return out;
}

// The lower bones of a leg chain (knee, foot, toe): the leg IK places them
// by its ground probes, which boxes there upset; the upper leg's box is the
// leg's target.
inline bool LowerLegBone(const std::string& bone) {
    std::string lower = bone;
    for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const char* part : {"knee", "foot", "toe"})
        if (lower.find(part) != std::string::npos) return true;
    return false;
}

// One box round every part on a bone but its ornaments, in bone order;
// withLowerLegs keeps
// the boxes of the lower leg bones too (a ragdoll's bodies).
inline std::vector<BoneBox> GatherBoneBoxes(const Figure& f, const std::vector<w::Bone>& bones,
                                            bool withLowerLegs = true) {
    const auto bind = BindPositions(bones);
    std::vector<BoneBox> out;
    for (size_t bone = 0; bone < bones.size(); ++bone) {
        if (!bind[bone].first || (!withLowerLegs && LowerLegBone(bones[bone].name))) continue;
        bool any = false;
        vk2::Vec3 lo, hi;
        for (const Figure::Part& p : f.parts) {
            if (p.bone != bone || !p.target) continue;
            if (!any) {
                lo = p.lo, hi = p.hi, any = true;
                continue;
            }
            lo = {std::fmin(lo.x, p.lo.x), std::fmin(lo.y, p.lo.y), std::fmin(lo.z, p.lo.z)};
            hi = {std::fmax(hi.x, p.hi.x), std::fmax(hi.y, p.hi.y), std::fmax(hi.z, p.hi.z)};
        }
        if (!any) continue;
        const vk2::Vec3 centre = (lo + hi) * 0.5f;
        out.push_back({int(bone), centre - bind[bone].second, (hi - lo) * 0.5f});
    }
    return out;
}

// The hit-box kind of a bone: 1 the head, 2 a limb, 0 the trunk.
inline int HitBoxKind(const std::string& bone) {
    std::string lower = bone;
    for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower.find("head") != std::string::npos) return 1;
    for (const char* limb :
         {"arm", "leg", "knee", "foot", "toe", "hand", "wrist", "fing", "claw", "shin", "tongue", "tonque"})
        if (lower.find(limb) != std::string::npos) return 2;
    return 0;
}

inline std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(std::fabs(v) < 5e-5f ? 0.0f : v));
    return text;
}

// The description's "hitBoxes" block: kind, bone, centre and half extents
// (none on the lower leg bones).
inline std::string HitBoxTable(const Figure& f, const std::vector<w::Bone>& bones) {
    const std::vector<BoneBox> boxes = GatherBoneBoxes(f, bones, false);
    if (boxes.empty()) return {};
    std::string out = "hitBoxes\n{\n";
    for (const BoneBox& b : boxes) {
        const std::string& name = bones[size_t(b.bone)].name;
        out += "\t" + std::to_string(HitBoxKind(name)) + " " + name + " (" + Number(b.centre.x) + " " +
               Number(b.centre.y) + " " + Number(b.centre.z) + ") (" + Number(b.half.x) + " " + Number(b.half.y) +
               " " + Number(b.half.z) + ")\n";
    }
    return out + "}\n";
}

// A ragdoll's collision model: a body named as each boxed bone, its box
// placed as on the figure.
inline std::vector<uint8_t> RagdollCollision(const Figure& f, const std::vector<w::Bone>& bones) {
    vk2::CollisionWriter image;
    for (const BoneBox& b : GatherBoneBoxes(f, bones)) {
        vk2::CollisionWriter::Body body;
        body.name = bones[size_t(b.bone)].name;
        body.first = int32_t(image.shapes.size());
        body.count = 1;
        image.bodies.push_back(body);
        vk2::CollisionWriter::Shape box = vk2::CollisionWriter::Box(b.half.x, b.half.y, b.half.z);
        box.transform[9] = b.centre.x;
        box.transform[10] = b.centre.y;
        box.transform[11] = b.centre.z;
        box.material = "Default";
        box.name = body.name;
        image.shapes.push_back(box);
    }
    return vk2::BuildModelPhysicsFile(image.Build());
}

}  // namespace actordata
