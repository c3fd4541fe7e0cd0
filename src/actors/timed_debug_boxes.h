#pragma once
// Debug boxes that stay on screen for a while (the hit boxes struck, for
// one): each goes to the debug draw queue every frame until its game time
// runs out.
#include <cstdint>

#include "core/math/matrix44.h"
#include "core/math/vec3.h"

namespace vk2::ai {

struct TimedDebugBox {
    Matrix44 transform;
    Vec3 min;
    Vec3 max;
    uint32_t colour = 0;
    float until = 0.0f;  // game time at which it goes
};

// Keeps the box for `seconds` of game time from now. At most 64 are kept;
// past that the oldest goes.
void AddTimedDebugBox(const Matrix44& transform, const Vec3& min, const Vec3& max, uint32_t colour, float seconds);
// Drops the expired boxes and queues the rest; once a frame, before the
// frame records the queue.
void DrawTimedDebugBoxes();
int TimedDebugBoxCount();
const TimedDebugBox* TimedDebugBoxAt(int index);
void ClearTimedDebugBoxes();

}  // namespace vk2::ai
