#pragma once
// Which frame commands of a sequence fall into the part of it played during
// one think: normalised times from the previous time (included) to the
// current one (excluded), across the end of the sequence when the window
// wrapped (from > to). Each fired command comes with its offset in seconds
// since its time: (end point - t) x length / speed, the end point being
// `to`, or `to` + 1 for a command before the wrap.
#include <vector>

#include "render/model/sequence.h"

namespace vk2::ai {

template <typename Fire>
void ForEachFrameCommandInWindow(const std::vector<rend::FrameCommand>& commands, float from, float to,
                                 float lengthSeconds, float speedFactor, Fire&& fire) {
    if (from == to) return;
    const float scale = speedFactor != 0.0f ? lengthSeconds / speedFactor : 0.0f;
    for (const rend::FrameCommand& c : commands) {
        const float t = c.position;
        float end;
        if (from <= t && t < to) end = to;
        else if (from > to && t < to) end = to;
        else if (from > to && t >= from) end = to + 1.0f;
        else continue;
        fire(c, (end - t) * scale);
    }
}

}  // namespace vk2::ai
