#pragma once
// Layout facts of the model, skeleton and animation chunk files, shared by
// the readers and by the writer library, and little-endian field access
// into a chunk's bytes.
#include <cstdint>
#include <cstring>

namespace vk2::rend {

constexpr const char* kModelChunkTypeName = "MODEL";
constexpr uint32_t kModelFileVersion = 3;

// Directory entry types.
constexpr uint32_t kChunkMesh = 0;
constexpr uint32_t kChunkSkeleton = 1;
constexpr uint32_t kChunkAnimation = 2;
constexpr uint32_t kChunkPhysics = 9;
constexpr uint32_t kChunkModelHeader = 13;

constexpr uint32_t kModelHeaderSize = 52;       // bytes the reader needs of the model header
constexpr uint32_t kMeshHeaderSize = 64;        // the mesh header's own size field
constexpr uint32_t kMeshStreamsOffset = 68;     // first stream after the header
constexpr uint32_t kSkeletonHeaderSize = 72;
constexpr uint32_t kSkeletonBonesOffset = 80;
constexpr uint32_t kBoneRecordSize = 240;
constexpr uint32_t kSkeletonExtraSize = 24;
constexpr uint32_t kAnimHeaderSize = 108;
constexpr uint32_t kAnimTracksOffset = 116;
constexpr uint32_t kAnimTrackRecordSize = 44;
constexpr uint32_t kKeySize[3] = {32, 16, 20};  // by key type

constexpr int kMaxBones = 256;

inline uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline float ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// A 256-bit set of bone indices (bit i in word i / 32).
struct BoneSet {
    uint32_t words[8] = {};

    bool Has(uint32_t bone) const { return bone < 256 && (words[bone >> 5] >> (bone & 31)) & 1u; }
    void Set(uint32_t bone) {
        if (bone < 256) words[bone >> 5] |= 1u << (bone & 31);
    }
    void Unite(const BoneSet& other) {
        for (int i = 0; i < 8; ++i) words[i] |= other.words[i];
    }
    int Count() const {
        int n = 0;
        for (uint32_t w : words) n += __builtin_popcount(w);
        return n;
    }
    bool operator==(const BoneSet& o) const { return std::memcmp(words, o.words, sizeof words) == 0; }
};

}  // namespace vk2::rend
