/*
 * Loads a model's bone table from a chunk and answers lookups on it. Load checks the data before
 * allocating and copies the header, bones and extra records into memory this object holds until
 * Release. The parent order that Load enforces is what lets ModelBindMatrix walk up the chain
 * without a cycle check.
 */
#include "render/model/skeleton.h"

#include "core/kernel/heap.h"
#include <cstring>

#include "core/kernel/logger.h"

namespace vk2::rend {

void ModelSkeleton::Release() {
    GlobalHeap().Free(bones);
    GlobalHeap().Free(extras);
    bones = nullptr;
    extras = nullptr;
    std::memset(header, 0, sizeof header);
}

bool ModelSkeleton::Load(const uint8_t* data, uint32_t size, const char* fileName) {
    // Released first, so a failed load leaves an empty skeleton and not the earlier one.
    Release();
    if (size < 4 || ReadU32(data) != kSkeletonHeaderSize) {
        VK2_ERROR("Skeleton chunk data '%s' header out of date", fileName);
        return false;
    }
    if (size < kSkeletonBonesOffset) {
        VK2_ERROR("Skeleton chunk data '%s' corrupted", fileName);
        return false;
    }
    const uint32_t boneCount = ReadU32(data + 4);
    const uint32_t extraCount = ReadU32(data + 4 + 40);
    // Computed in 64 bits, so that a huge bone count cannot wrap around and pass the size test
    // below.
    const uint64_t boneBytes = uint64_t(boneCount) * kBoneRecordSize;
    const uint64_t extraBytes = extraCount >= 2 ? uint64_t(extraCount) * kSkeletonExtraSize : 0;
    if (ReadU32(data + 76) != boneBytes || size < kSkeletonBonesOffset + boneBytes + extraBytes) {
        VK2_ERROR("Skeleton chunk data '%s' corrupted", fileName);
        return false;
    }
    // Every bone set and pose buffer holds 256 bones.
    if (boneCount > uint32_t(kMaxBones)) {
        VK2_ERROR("Skeleton chunk data '%s' has %u bones, more than %d", fileName, boneCount, kMaxBones);
        return false;
    }
    const uint8_t* records = data + kSkeletonBonesOffset;
    for (uint32_t i = 0; i < boneCount; ++i) {
        const uint8_t* r = records + size_t(i) * kBoneRecordSize;
        const int32_t parent = ReadI32(r + 32);
        // The name must end within its 32 bytes, and a parent must come before its child: bone 3
        // may name 0 to 2, or -1 for a root.
        if (std::memchr(r, 0, 32) == nullptr || parent < -1 || parent >= int32_t(i)) {
            VK2_ERROR("Skeleton chunk data '%s' corrupted: bone %u has a bad name or parent %d", fileName, i,
                      parent);
            return false;
        }
    }
    std::memcpy(header, data + 4, sizeof header);
    if (boneCount) {
        bones = static_cast<ModelBone*>(GlobalHeap().Alloc(size_t(boneBytes)));
        std::memcpy(bones, records, size_t(boneBytes));
    }
    if (extraBytes) {
        extras = static_cast<uint8_t*>(GlobalHeap().Alloc(size_t(extraBytes)));
        std::memcpy(extras, records + boneBytes, size_t(extraBytes));
    }
    return true;
}

int ModelSkeleton::FindBone(const char* name) const {
    if (!name) return -1;
    const uint32_t n = bones ? BoneCount() : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (std::strncmp(bones[i].name, name, sizeof bones[i].name) == 0 && std::strlen(name) < sizeof bones[i].name)
            return int(i);
    return -1;
}

Matrix44 ModelSkeleton::ModelBindMatrix(int bone) const {
    Matrix44 m;
    if (!bones || bone < 0 || uint32_t(bone) >= BoneCount()) return m;
    // For bone 5 under 2 under 0 the result is local 5 x local 2 x local 0, in that order.
    m = bones[bone].localBind;
    // Parents always come before their children, so the walk ends.
    for (int p = bones[bone].parent; p >= 0; p = bones[p].parent) m = Matrix44::Multiply(m, bones[p].localBind);
    return m;
}

}  // namespace vk2::rend
