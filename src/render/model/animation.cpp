/*
 * Loads keyframe tracks from a chunk file image and samples and combines them into bone poses.
 * Load reads the file and passes its bytes to LoadImage, which checks the whole chunk before it
 * allocates, then copies the keys and sorts the tracks by bone. SampleTrack searches a track's
 * keys and blends the two around a position, and the pose functions apply such samples or blend
 * whole buffers. TrackOf and the loader share the rank array, so bones, rank and tracks must
 * change together.
 */
#include "render/model/animation.h"

#include <cstring>

#include "core/files/chunk_file.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "render/texture/texture.h"

namespace vk2::rend {

void ReportLoadingProgress() {
    if (LoadingProgressHook hook = GetLoadingProgressHook()) hook(2);
}

void PoseBuffer::Reset() {
    for (BonePose& b : bones) b = BonePose{};
}

void SourceAnimation::Free() {
    GlobalHeap().Free(tracks);
    GlobalHeap().Free(keyData);
    *this = SourceAnimation{};
}

bool SourceAnimation::Load(const char* animName, const char* path) {
    ReportLoadingProgress();
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path, &buffer, &size)) {
        VK2_ERROR("Failed to open '%s' animation file!", path);
        return false;
    }
    const bool ok = LoadImage(animName, path, buffer, size);
    // The image is released here, so LoadImage has to copy what it keeps; track keys point into
    // keyData, not into this buffer.
    ReleaseTempBuffer(buffer);
    return ok;
}

bool SourceAnimation::LoadImage(const char* animName, const char* path, const void* image, uint32_t imageSize) {
    // Clears the record's own name as well, so animName must not point into it.
    Free();
    if (std::strlen(animName) >= sizeof name) {
        VK2_ERROR("Name of animation '%s' too long", animName);
        return false;
    }
    ChunkFile file;
    if (ChunkFile::Open(path, &file, image, imageSize) != 0) {
        VK2_ERROR("Failed to load anim '%s', bad format?", path);
        return false;
    }
    int entry = -1;
    if (file.GetTypeName() == kModelChunkTypeName) {
        for (uint32_t i = 0; i < file.GetEntryCount() && entry < 0; ++i)
            if (file.GetEntry(i).typeId == kChunkAnimation) entry = int(i);
    }
    if (entry < 0) {
        VK2_ERROR("Failed to open '%s' animation file!", path);
        return false;
    }
    const uint8_t* d = file.GetChunkData(uint32_t(entry));
    const uint32_t size = file.GetEntry(uint32_t(entry)).size;
    if (size < 4 || ReadU32(d) != kAnimHeaderSize) {
        VK2_ERROR("Wrong animation header (may animation file %s out of date?). Animation can be corrupt", path);
        return false;
    }
    auto corrupted = [&](const char* why) {
        VK2_ERROR("Bones animation chunk data corrupted in file %s (%s)", path, why);
        Free();
        return false;
    };
    if (size < kAnimTracksOffset) return corrupted("short header");
    const uint32_t count = ReadU32(d + 4);
    BoneSet set;
    std::memcpy(set.words, d + 8, 32);
    // This also limits the count to 256. Together with the test below that each track's bone is in
    // the set and not yet seen, it makes tracks and set bits match one to one, so TrackOf fills
    // every slot exactly once.
    if (count != uint32_t(set.Count())) return corrupted("track count differs from the bone set");
    if (ReadU32(d + 112) != uint64_t(count) * kAnimTrackRecordSize) return corrupted("track table size");
    uint64_t pos = kAnimTracksOffset + uint64_t(count) * kAnimTrackRecordSize;
    if (pos > size) return corrupted("track table");

    // Key counts per type, and each track's bone, checked against the set.
    uint64_t typeKeys[3] = {};
    BoneSet seen;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = d + kAnimTracksOffset + size_t(i) * kAnimTrackRecordSize;
        const uint32_t bone = ReadU32(r), keys = ReadU32(r + 36), type = ReadU32(r + 40);
        if (bone >= uint32_t(kMaxBones) || !set.Has(bone) || seen.Has(bone)) return corrupted("track bone");
        if (type > 2 || keys == 0) return corrupted("track keys");
        seen.Set(bone);
        typeKeys[type] += keys;
    }
    uint64_t groupStart[3];
    for (int k = 0; k < 3; ++k) {
        // Each key type has a group, even with no keys: a 4-byte size, then the keys. Two keys of
        // type 0 need a size of 64 and move pos by 68. The 64-bit sums keep huge key counts from
        // wrapping into a match.
        if (pos + 4 > size || ReadU32(d + pos) != typeKeys[k] * kKeySize[k]) return corrupted("key group size");
        groupStart[k] = pos + 4;
        pos += 4 + typeKeys[k] * kKeySize[k];
        if (pos > size) return corrupted("key group");
    }

    length = ReadF32(d + 44);
    bones = set;
    std::memcpy(secondBones.words, d + 48, 32);
    // Running bit counts: with 3 bones in word 0 and 2 in word 1, rank starts 0, 3, 5. The largest
    // stored value is 224, which fits a byte.
    uint8_t r = 0;
    for (int w = 0; w < 8; ++w) {
        rank[w] = r;
        r = uint8_t(r + __builtin_popcount(set.words[w]));
    }
    trackCount = uint16_t(count);
    std::strcpy(name, animName);
    const uint64_t keyBytes = typeKeys[0] * 32 + typeKeys[1] * 16 + typeKeys[2] * 20;
    if (count) tracks = static_cast<AnimTrack*>(GlobalHeap().Alloc(sizeof(AnimTrack) * count));
    if (keyBytes) keyData = static_cast<uint8_t*>(GlobalHeap().Alloc(size_t(keyBytes)));
    uint64_t groupInBlock[3] = {0, typeKeys[0] * 32, typeKeys[0] * 32 + typeKeys[1] * 16};
    for (int k = 0; k < 3; ++k)
        if (typeKeys[k]) std::memcpy(keyData + groupInBlock[k], d + groupStart[k], size_t(typeKeys[k] * kKeySize[k]));
    for (uint32_t i = 0; i < count; ++i) tracks[i] = AnimTrack{};
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = d + kAnimTracksOffset + size_t(i) * kAnimTrackRecordSize;
        const uint32_t bone = ReadU32(rec), keys = ReadU32(rec + 36), type = ReadU32(rec + 40);
        // Records may come in any bone order, but tracks are stored by ascending bone. The key
        // offset still advances in record order, which is how the keys lie within each group.
        AnimTrack& t = tracks[TrackOf(bone)];
        t.bone = bone;
        t.keyCount = keys;
        t.keyType = type;
        t.keys = keyData + groupInBlock[type];
        groupInBlock[type] += uint64_t(keys) * kKeySize[type];
    }
    if (length == 0.0f) length = kStaticAnimationLength;
    return true;
}

// Counts the set bones below this one. With bones 2, 5 and 33, bone 33 has rank[1] = 2 and no
// lower bit in its word, so its track is 2; bone 5 has bone 2 below it and gets 1.
int SourceAnimation::TrackOf(uint32_t bone) const {
    if (!bones.Has(bone)) return -1;
    const uint32_t w = bone >> 5;
    const uint32_t below = bones.words[w] & ((1u << (bone & 31)) - 1u);
    return rank[w] + __builtin_popcount(below);
}

namespace {

float KeyTime(const AnimTrack& t, uint32_t k) { return ReadF32(t.keys + size_t(k) * kKeySize[t.keyType]); }

BonePose KeyPose(const AnimTrack& t, uint32_t k) {
    // A key is its time, then the position unless the type is 2, then the rotation unless it is 1.
    // The part a type lacks keeps BonePose's default.
    const uint8_t* p = t.keys + size_t(k) * kKeySize[t.keyType] + 4;
    BonePose b;
    if (t.keyType != 2) {
        b.position = {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8)};
        p += 12;
    }
    if (t.keyType != 1) b.rotation = {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadF32(p + 12)};
    return b;
}

}  // namespace

BonePose BlendBonePose(const BonePose& a, const BonePose& b, float w) {
    BonePose r;
    r.position = a.position + (b.position - a.position) * w;
    r.rotation = Quat::Slerp(a.rotation, b.rotation, w);
    return r;
}

BonePose SourceAnimation::SampleTrack(int index, float t) const {
    if (index < 0 || index >= int(trackCount)) return {};
    const AnimTrack& track = tracks[index];
    if (track.keyCount <= 1 || length == kStaticAnimationLength) return KeyPose(track, 0);
    // First key k >= 1 whose time is at or after t.
    uint32_t lo = 1, hi = track.keyCount;
    // Needs key times in ascending order. With times 0, 0.5 and 1 and t = 0.25, lo ends at 1 and f
    // is 0.5, halfway between keys 0 and 1.
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (KeyTime(track, mid) >= t)
            hi = mid;
        else
            lo = mid + 1;
    }
    // Past the last key: that key.
    if (lo >= track.keyCount) return KeyPose(track, track.keyCount - 1);
    const float t0 = KeyTime(track, lo - 1), t1 = KeyTime(track, lo);
    // Equal times give the later key.
    if (!(t1 > t0)) return KeyPose(track, lo);
    float f = (t - t0) / (t1 - t0);
    // A t before the first key gives a negative f, held at 0 so that key 0 is returned.
    if (!(f > 0.0f)) f = 0.0f;
    if (f > 1.0f) f = 1.0f;
    return BlendBonePose(KeyPose(track, lo - 1), KeyPose(track, lo), f);
}

// Bones without a track keep what the pose held before, so a reused buffer needs a Reset first if
// that should not show through.
void SampleAnimationInto(const SourceAnimation& a, float t, PoseBuffer& pose) {
    for (int i = 0; i < int(a.trackCount); ++i) pose.bones[a.tracks[i].bone] = a.SampleTrack(i, t);
}

void AddAnimation(const SourceAnimation& a, float t, PoseBuffer& pose) {
    for (int i = 0; i < int(a.trackCount); ++i) {
        const BonePose s = a.SampleTrack(i, t);
        BonePose& p = pose.bones[a.tracks[i].bone];
        p.position += s.position;
        p.rotation = Quat::Multiply(p.rotation, s.rotation);
    }
}

void BlendPoses(const PoseBuffer& a, const PoseBuffer& b, float w, const BoneSet& set, PoseBuffer& pose) {
    for (uint32_t bone = 0; bone < uint32_t(kMaxBones); ++bone) {
        if (!set.Has(bone)) continue;
        // The blend is added, not stored: positions 2 and 4 at w = 0.25 give 2.5, and a pose
        // already at 1 ends at 3.5.
        const BonePose s = BlendBonePose(a.bones[bone], b.bones[bone], w);
        BonePose& p = pose.bones[bone];
        p.position += s.position;
        p.rotation = Quat::Multiply(p.rotation, s.rotation);
    }
}

// Works in place, so repeated calls close in on the target: from 0 toward 8 with w = 0.5, the
// position goes to 4, then 6.
void MovePoseToward(PoseBuffer& pose, const PoseBuffer& target, float w, const BoneSet& set) {
    for (uint32_t bone = 0; bone < uint32_t(kMaxBones); ++bone)
        if (set.Has(bone)) pose.bones[bone] = BlendBonePose(pose.bones[bone], target.bones[bone], w);
}

}  // namespace vk2::rend
