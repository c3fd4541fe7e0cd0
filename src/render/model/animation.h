#pragma once
// Bone animation data: the keyframe tracks of one animation file, sampled at
// a position 0..1 along the animation, and the pose operations that turn
// samples into bone poses. Positions and rotations are offsets from the
// skeleton's bind pose.
#include <cstdint>

#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "render/model/model_format.h"

namespace vk2::rend {

struct BonePose {
    Vec3 position;
    Quat rotation;
};
static_assert(sizeof(BonePose) == 28);

// One pose entry per possible bone.
struct PoseBuffer {
    BonePose bones[kMaxBones];
    // Position (0, 0, 0) and the identity rotation for every bone.
    void Reset();
};

struct AnimTrack {
    uint32_t bone = 0;
    uint32_t keyCount = 0;
    uint32_t keyType = 0;  // 0 position and rotation, 1 position, 2 rotation
    const uint8_t* keys = nullptr;
};

// The length of a static animation (a length of 0 in the file).
constexpr float kStaticAnimationLength = 3.4028235e38f;

struct SourceAnimation {
    float length = 0.0f;  // seconds
    AnimTrack* tracks = nullptr;
    uint8_t rank[8] = {};  // set bits of the bone set's words below word w
    uint16_t trackCount = 0;
    BoneSet bones;          // bones with a track
    BoneSet secondBones;    // carried from the file, united into the caller's second set
    char name[40] = {};
    uint8_t* keyData = nullptr;

    // Reads an animation file through the file server; the name is the one
    // the sequence wrote. False with an ERROR; the record is then empty.
    bool Load(const char* animName, const char* path);
    // Reads an animation file image (the chunk file's bytes).
    bool LoadImage(const char* animName, const char* path, const void* image, uint32_t size);
    void Free();

    // Track index of a bone in the set, or -1.
    int TrackOf(uint32_t bone) const;
    BonePose SampleTrack(int track, float t) const;
};

// The bone's pose entry is replaced by each track's sample.
void SampleAnimationInto(const SourceAnimation& animation, float t, PoseBuffer& pose);
// Adds each track's sample onto the pose: positions add, rotation becomes
// rotation x sample (the existing rotation first).
void AddAnimation(const SourceAnimation& animation, float t, PoseBuffer& pose);
// For each bone of the set, the blend of a and b by w, added onto the pose.
void BlendPoses(const PoseBuffer& a, const PoseBuffer& b, float w, const BoneSet& set, PoseBuffer& pose);
// For each bone of the set, the pose entry moves toward the target's by w.
void MovePoseToward(PoseBuffer& pose, const PoseBuffer& target, float w, const BoneSet& set);
BonePose BlendBonePose(const BonePose& a, const BonePose& b, float w);

// Loading progress: the textures' hook, called with 2 before a file is read.
void ReportLoadingProgress();

}  // namespace vk2::rend
