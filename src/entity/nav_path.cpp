#include "entity/nav_path.h"

#include "app/devtools/debug_draw_queue.h"
#include "world/scene.h"

namespace vk2::ai {

void NavPath::PopPoint() {
    if (count == 0) return;
    --count;
    if (points[count].node != -1) lastPassedNode = points[count].node;
}

namespace {

uint32_t PointColour(const NavPoint& p) {
    if (p.flags & NavPointFlags::kEnd) return 0xFFFF0000u;
    if (p.node != -1) return 0xFF00FF00u;
    if (p.flags != 0) return 0xFFFF00FFu;
    return 0xFF0000FFu;
}

}  // namespace

void NavPath::DebugDraw(uint32_t lineColour) const {
    if (!vk2::DebugDraw::Get()) return;
    const uint32_t n = count < kMaxPoints ? count : kMaxPoints;
    const Vec3 h{0.2f, 0.2f, 0.2f};
    for (uint32_t i = 0; i < n; ++i) {
        const NavPoint& p = points[i];
        const Vec3 at = p.Position();
        vk2::DebugDraw::AddTransformedBox(Matrix44::FromTranslation(at), -h, h, PointColour(p), 0.0f);
        if (i + 1 >= n) continue;
        const Vec3 next = points[i + 1].Position();
        if (p.flags & NavPointFlags::kJump) {
            const float d = (next - at).Length() * 0.0225f;
            Vec3 apex = (at + next) * 0.5f;
            apex.y += 3.0f + 5.0f * d * d;
            vk2::DebugDraw::AddLine(at, rend::Scene::NearestWrappedPosition(apex, at), 0.0f, lineColour);
            vk2::DebugDraw::AddLine(apex, rend::Scene::NearestWrappedPosition(next, apex), 0.0f, lineColour);
        } else {
            vk2::DebugDraw::AddLine(at, rend::Scene::NearestWrappedPosition(next, at), 0.0f, lineColour);
        }
    }
}

}  // namespace vk2::ai
