#pragma once
// Checks of a skeleton and of its animations before a tool writes them, so
// that a broken rig stops the build instead of shipping: every bone but the
// first hangs on an earlier bone, names are unique and not empty, tracks
// name bones of the skeleton, key times run from 0 to 1 in order, and a
// sequence's frame commands lie inside it. Each check gives the reason of the
// first fault, or an empty text.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "render/model/model_writer.h"

namespace vk2::tools {

inline std::string CheckSkeleton(const std::vector<rend::writer::Bone>& bones) {
    std::set<std::string> names;
    for (size_t i = 0; i < bones.size(); ++i) {
        const rend::writer::Bone& b = bones[i];
        if (b.name.empty()) return "bone " + std::to_string(i) + " has no name";
        if (!names.insert(b.name).second) return "bone '" + b.name + "' is named twice";
        if (i == 0 && b.parent != -1) return "the first bone '" + b.name + "' must have no parent";
        if (i > 0 && (b.parent < 0 || size_t(b.parent) >= i))
            return "bone '" + b.name + "' has no parent before it";
    }
    return {};
}

inline std::string CheckAnimation(const rend::writer::Animation& a, size_t boneCount, const std::string& name) {
    if (!std::isfinite(a.length) || a.length < 0.0f || a.length > 60.0f)
        return "animation '" + name + "' needs a length from 0 to 60 seconds";
    if (a.tracks.empty()) return "animation '" + name + "' has no track";
    std::set<uint32_t> seen;
    for (const rend::writer::Track& t : a.tracks) {
        if (t.bone >= boneCount)
            return "animation '" + name + "' moves bone " + std::to_string(t.bone) + ", not a bone of its skeleton";
        if (!seen.insert(t.bone).second)
            return "animation '" + name + "' has two tracks for bone " + std::to_string(t.bone);
        if (t.keyType > 2) return "animation '" + name + "' has a track of unknown type";
        if (t.keys.empty()) return "animation '" + name + "' has a track without keys";
        float last = -1.0f;
        for (const rend::writer::Key& k : t.keys) {
            if (!std::isfinite(k.time) || k.time < 0.0f || k.time > 1.0f)
                return "animation '" + name + "' has a key past its end (times run from 0 to 1)";
            if (k.time <= last) return "animation '" + name + "' has keys out of order";
            last = k.time;
        }
    }
    return {};
}

// Frame-command times as fractions of their sequence.
inline std::string CheckSequenceTimes(const std::vector<float>& times, const std::string& name) {
    for (float t : times)
        if (!std::isfinite(t) || t < 0.0f || t > 1.0f)
            return "sequence '" + name + "' has a frame command outside it";
    return {};
}

}  // namespace vk2::tools
