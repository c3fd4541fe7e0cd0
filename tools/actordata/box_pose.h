// What actordata's figures share for their clips: a pose (turns of the
// posed bones in degrees about x, then z, the hips' offset and the mover's
// place: x sideways, y up, z along -facing, forward stored as -z) and a
// clip of posed keys written as one animation. Every figure numbers its
// first bones alike: root 0, body (hips) 1, mover 2, chest 3, head 4, arms
// 5 and 6, legs 7 and 8; figures may add bones after them.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/model/model_writer.h"

namespace actordata {

namespace pose_bones {
constexpr uint8_t kBody = 1, kMover = 2, kChest = 3, kHead = 4, kArmL = 5, kArmR = 6, kLegL = 7, kLegR = 8;
constexpr uint8_t kMost = 16;  // room for any figure's bones
}  // namespace pose_bones

struct Pose {
    float turnX[pose_bones::kMost] = {};
    float turnZ[pose_bones::kMost] = {};
    vk2::Vec3 body;
    vk2::Vec3 mover;
    Pose& Turn(uint8_t b, float x, float z = 0) {
        turnX[b] = x, turnZ[b] = z;
        return *this;
    }
};

inline vk2::Quat TurnQuat(float x, float z) {
    constexpr float kPi = 3.14159265f;
    const float hx = x * kPi / 360.0f, hz = z * kPi / 360.0f;
    return vk2::Quat::Multiply(vk2::Quat(std::sin(hx), 0, 0, std::cos(hx)),
                               vk2::Quat(0, 0, std::sin(hz), std::cos(hz)));
}

struct Clip {
    std::string name;  // the file's name without the figure's prefix and ".anim"
    float length;
    std::vector<std::pair<float, Pose>> keys;
    bool travels = false;  // has root motion
    bool turnsMover = true;  // a rotate clip turns the mover (ClipTurn)
};

// How far a clip turns the mover (and with it the monster that plays it)
// about the up axis, in degrees as headings grow (from -z toward +x). The
// monsters ask for ROT_RIGHT when their heading is above the one they want
// (their yaw difference, own minus wanted, is positive), so the right
// turns go to smaller headings: a quarter turn over ROT_LEFT and
// ROT_RIGHT, a half turn over the back turns; other clips do not turn.
inline float ClipTurn(const Clip& c) {
    if (!c.turnsMover) return 0.0f;
    if (c.name == "rot_left") return 90.0f;
    if (c.name == "rot_right") return -90.0f;
    if (c.name == "rot_back_left") return 180.0f;
    if (c.name == "rot_back_right") return -180.0f;
    return 0.0f;
}

// The mover's rotation a heading change of degrees stands for.
inline vk2::Quat HeadingQuat(float degrees) {
    constexpr float kPi = 3.14159265f;
    const float h = -degrees * kPi / 360.0f;
    return vk2::Quat(0, std::sin(h), 0, std::cos(h));
}

// The posed bones' tracks, and the mover's when the clip travels.
inline vk2::rend::writer::Animation ClipAnimation(const Clip& c) {
    using namespace pose_bones;
    namespace w = vk2::rend::writer;
    constexpr uint8_t kPosed[] = {kBody, kChest, kHead, kArmL, kArmR, kLegL, kLegR};
    w::Animation a;
    a.length = c.length;
    for (uint8_t bone : kPosed) {
        w::Track t;
        t.bone = bone;
        for (const auto& [time, pose] : c.keys)
            t.keys.push_back({time, bone == kBody ? pose.body : vk2::Vec3{}, TurnQuat(pose.turnX[bone], pose.turnZ[bone])});
        a.tracks.push_back(t);
    }
    const float turn = ClipTurn(c);
    if (c.travels || turn != 0.0f) {
        w::Track t;
        t.bone = kMover;
        // Position keys for a clip that travels, rotation keys for one that
        // turns (keys along the clip's time, the turn growing evenly).
        t.keyType = turn == 0.0f ? 1 : c.travels ? 0 : 2;
        for (const auto& [time, pose] : c.keys) {
            w::Key k;
            k.time = time;
            if (c.travels) k.position = {pose.mover.x, pose.mover.y, -pose.mover.z};
            if (turn != 0.0f) k.rotation = HeadingQuat(turn * time);
            t.keys.push_back(k);
        }
        a.tracks.push_back(t);
    }
    return a;
}

}  // namespace actordata
