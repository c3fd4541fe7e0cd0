/*
 * Works out and draws the far end of a connection that starts at the entity's own position.
 * SetProperty, SetTransform and LoadRuntime do no work on the point themselves, they only set
 * m_invalid. The next Think then runs UpdateSecondPoint, which stores the result in m_point2 and
 * clears the flag once it has an end. GetSecondPoint never probes, so it can answer between a
 * change and that Think.
 */
#include "ai/navigation_helper.h"

#include <cmath>
#include <cstddef>

#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "entity/class_desc.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_view_world.h"
#include "entity/traces.h"
#include "world/scene.h"

namespace vk2::ai {

// Null until RegisterNavigationHelperClass runs; Cast answers null for every entity until then.
ClassInfo* NavigationHelper::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr float kProbeAbove = 8.0f;
constexpr float kProbeBelow = 30.0f;
constexpr uint32_t kProbeGroup = 3;
constexpr uint32_t kProbeMask = 2;
constexpr uint32_t kValidColour = 0xAA00FFFFu;
constexpr uint32_t kInvalidColour = 0xFFFF0000u;

// Blends each 8-bit channel on its own, so no carry leaks into its neighbour. Halfway from
// 0xFFFF0000 to 0xAA00FFFF the top byte is 212.5, rounded to 213, and the others 127.5, rounded to
// 128: 0xD5808080.
uint32_t BlendColour(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFFu);
        const float cb = static_cast<float>((b >> shift) & 0xFFu);
        const auto c = static_cast<uint32_t>(std::lround(ca + (cb - ca) * t));
        out |= (c > 255u ? 255u : c) << shift;
    }
    return out;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& NavigationHelper::StaticClassDesc() {
    using H = NavigationHelper;
    static const ClassDescEntry entries[] = {
        DescProperty("m_secondPointName", offsetof(H, m_secondPointName), PROP_STRING, kLevel, "second_point_name"),
        DescProperty("m_invalid", offsetof(H, m_invalid), PROP_BOOL, kLevel, "valid"),
        DescProperty("m_dist", offsetof(H, m_dist), PROP_FLOAT, kLevel, "distance"),
        DescProperty("m_point2", offsetof(H, m_point2), PROP_VECTOR, kLevel, "second_point"),
    };
    // The 4 is the length of entries and must change with it.
    static const ClassDesc desc{entries, 4, "NavigationHelper", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

NavigationHelper* NavigationHelper::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<NavigationHelper*>(entity) : nullptr;
}

NavigationHelper::NavigationHelper() {
    // An instance may be created before the classes are registered, so the first one fills the
    // record itself.
    if (!s_record) RegisterNavigationHelperClass();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kAlwaysVisible, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    // Only the editor recomputes; the game reads what the level stored.
    SetUpdating(GetEntityViewWorld().IsEditor());
}

BaseEntity* NavigationHelper::NamedEntity() const {
    if (m_secondPointName.empty()) return nullptr;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* e = container ? container->GetEntityByName(m_secondPointName.c_str()) : nullptr;
    // A helper that names itself, or an entity already removed, counts as unnamed, and the callers
    // fall back to the point in front.
    return e && e != this && !e->IsRemoved() ? e : nullptr;
}

Vec3 NavigationHelper::PointInFront() const {
    auto* self = const_cast<NavigationHelper*>(this);
    return self->GetPos() + self->GetDirection() * m_dist;
}

void NavigationHelper::UpdateSecondPoint() {
    // A named entity wins over the ground probe and needs no ground below it.
    if (BaseEntity* named = NamedEntity()) {
        m_point2 = named->GetPos();
        m_invalid = false;
        return;
    }
    const Vec3 p = PointInFront();
    TraceResult hit;
    // The ray starts above the point so that rising ground is still hit: with p.y at 10 it runs
    // from 18 down to -20.
    TraceLine(nullptr, p + Vec3{0.0f, kProbeAbove, 0.0f}, p - Vec3{0.0f, kProbeBelow, 0.0f}, hit, kProbeGroup,
              kProbeMask);
    if (hit.count > 0) {
        m_point2 = hit.point;
        m_invalid = false;
    } else {
        m_point2 = p;
        // Staying invalid makes Think probe again, so ground that appears later is found.
        m_invalid = true;
    }
}

Vec3 NavigationHelper::GetSecondPoint() {
    // Read live and not from m_point2, because the named entity can move without setting m_invalid
    // here.
    if (BaseEntity* named = NamedEntity()) return named->GetPos();
    return m_invalid ? PointInFront() : m_point2;
}

void NavigationHelper::Think() {
    BaseEntity::Think();
    if (m_invalid) UpdateSecondPoint();
}

bool NavigationHelper::SetProperty(const char* key, const char* text) {
    const bool ok = BaseEntity::SetProperty(key, text);
    // Set for any key, even when the base class rejects it.
    m_invalid = true;
    return ok;
}

void NavigationHelper::SetTransform(const Matrix44& m) {
    BaseEntity::SetTransform(m);
    m_invalid = true;
}

void NavigationHelper::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    m_invalid = true;
}

void NavigationHelper::DrawDebug() {
    BaseEntity::DrawDebug();
    if (!DebugDraw::Get()) return;
    const Vec3 up{0.0f, 0.5f, 0.0f};
    const Vec3 s = rend::Scene::WrapPosition(GetPos() + up);
    const Vec3 t = rend::Scene::WrapPosition(GetSecondPoint() + up);
    // The apex rises with the square of the length: for ends 50 apart k is 1.125 and the apex lies
    // about 9.3 above the midpoint.
    const float k = 0.0225f * (s - t).Length();
    Vec3 apex = (s + t) * 0.5f;
    apex.y += 3.0f + 5.0f * k * k;
    uint32_t colour = kValidColour;
    if (m_invalid) {
        // The phase runs from 0 to 0.5 and is doubled, so the colour fades from invalid to valid
        // twice a second and then jumps back.
        const float phase = std::fmod(GameClock::realTime, 0.5f);
        colour = BlendColour(kInvalidColour, kValidColour, 2.0f * (phase - std::floor(phase)));
    }
    DebugDraw::AddLine(s, apex, 0.0f, colour);
    DebugDraw::AddLine(apex, t, 0.0f, colour);
    DebugDraw::AddSphere(GetPos(), 0.5f, 0.6f, colour);
}

void RegisterNavigationHelperClass() {
    NavigationHelper::s_record = FillEntityClassRecord("NavigationHelper", sizeof(NavigationHelper),
                                                       &CreateClassInstance<NavigationHelper>, nullptr);
}

}  // namespace vk2::ai
