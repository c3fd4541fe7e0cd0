#pragma once
// The skeleton of a render model: bones with their hierarchy and bind pose,
// read from the skeleton chunk of a mesh file. Bone records lie in the file
// exactly as in memory.
#include <cstdint>

#include "core/math/matrix44.h"
#include "render/model/model_format.h"

namespace vk2::rend {

struct ModelBone {
    char name[32];
    int32_t parent;          // -1 for the root; always below the bone's own index
    BoneSet dependants;      // the bones whose world matrices depend on this one
    float bindPosition[3];   // relative to the parent
    float bindRotation[4];   // x, y, z, w, relative to the parent
    Matrix44 localBind;      // bone relative to its parent: world = local * parent's world
    Matrix44 inverseBind;    // model space to bone space in the bind pose
    uint8_t reserved[16];
};
static_assert(sizeof(ModelBone) == kBoneRecordSize);

struct ModelSkeleton {
    ModelBone* bones = nullptr;
    uint8_t* extras = nullptr;  // extra count x 24 bytes, only with two or more
    uint8_t header[kSkeletonHeaderSize] = {};

    uint32_t BoneCount() const { return ReadU32(header); }
    uint32_t ExtraCount() const { return ReadU32(header + 40); }

    // Reads a skeleton chunk (its bytes and directory size). False, with an
    // ERROR naming the file, when it is out of date or damaged; the skeleton
    // is then left empty.
    bool Load(const uint8_t* data, uint32_t size, const char* fileName);
    void Release();

    // First bone whose name equals the text exactly (case matters), or -1.
    int FindBone(const char* name) const;
    // The bone's bind matrix in the model's space: the local bind matrices
    // composed up the parents (the inverse of the inverse bind matrix).
    Matrix44 ModelBindMatrix(int bone) const;
};

}  // namespace vk2::rend
