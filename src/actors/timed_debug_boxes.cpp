/*
 * Shares one list, built on first use and kept oldest first, between adding, drawing and lookup.
 * Adding turns a duration into an end time on the game clock. Drawing removes the ended boxes,
 * then queues the survivors with their time left.
 */
#include "actors/timed_debug_boxes.h"

#include <vector>

#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"

namespace vk2::ai {

namespace {

constexpr size_t kMaxBoxes = 64;

std::vector<TimedDebugBox>& Boxes() {
    static std::vector<TimedDebugBox> boxes;
    return boxes;
}

void Draw(const TimedDebugBox& box, float now) {
    DebugDraw::AddTransformedBox(box.transform, box.min, box.max, box.colour, box.until - now);
}

}  // namespace

void AddTimedDebugBox(const Matrix44& transform, const Vec3& min, const Vec3& max, uint32_t colour, float seconds) {
    std::vector<TimedDebugBox>& boxes = Boxes();
    if (boxes.size() >= kMaxBoxes) boxes.erase(boxes.begin());
    TimedDebugBox box;
    box.transform = transform;
    box.min = min;
    box.max = max;
    box.colour = colour;
    box.until = GameClock::gameTime + seconds;
    boxes.push_back(box);
}

void DrawTimedDebugBoxes() {
    std::vector<TimedDebugBox>& boxes = Boxes();
    const float now = GameClock::gameTime;
    size_t kept = 0;
    // Compacts in place and keeps the order, so the front stays the oldest: at time 3, ends of 5,
    // 2, 9 become 5, 9.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].until > now) boxes[kept++] = boxes[i];
    boxes.resize(kept);
    for (const TimedDebugBox& box : boxes) Draw(box, now);
}

int TimedDebugBoxCount() { return static_cast<int>(Boxes().size()); }

// The pointer goes into the list itself, so adding, drawing or clearing can invalidate it.
const TimedDebugBox* TimedDebugBoxAt(int index) {
    return index >= 0 && index < TimedDebugBoxCount() ? &Boxes()[static_cast<size_t>(index)] : nullptr;
}

void ClearTimedDebugBoxes() { Boxes().clear(); }

}  // namespace vk2::ai
