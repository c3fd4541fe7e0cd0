/*
 * Turns the trunk numbers of an entity def into a capsule body, an obstacle box and a one-time
 * bending animation. Spawn reads the trunk and settles whether it is hard or flexible; PostSpawn
 * and CreatePhysics then build from those members. Trunk sizes are stored unscaled and multiplied
 * by m_scale where they are used, so SetScale has to bring the scale into range first. The entity
 * does not update at rest: StartTouch switches updating on for the fall, and Think switches it off
 * when the animation is done.
 */
#include "level/vegetation.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/physics_shared.h"
#include "physics/physics_object.h"
#include "render/commands/debug_draw.h"
#include "render/model/render_model.h"
#include "script/script_dict.h"

namespace vk2::ai {

ClassInfo* Vegetation::s_record = nullptr;

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

bool IsVehicle(const BaseEntity* e) {
    const ClassInfo* vehicle = FindClassInfo("Vehicle");
    return e && vehicle && e->IsKindOf(*vehicle);
}

// The yaw of a direction in the ground plane, degrees.
float Yaw(const Vec3& d) { return std::atan2(d.x, d.z) * kRadiansToDegrees; }

// Receives the difference of two yaws, at most 360 either way, so one turn is enough: 170 - (-170)
// = 340 becomes -20.
float WrapDegrees(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    return a;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Vegetation::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_scale", offsetof(Vegetation, m_scale), PROP_FLOAT, DescFlags::kSaved | DescFlags::kKeyed,
                     "scale"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Vegetation",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Vegetation::Vegetation() {
    if (!s_record) RegisterVegetationClass();
    SetClassInfo(s_record);
    SetUpdating(false);
}

void Vegetation::Spawn(const ScriptDict& defTable) {
    // The wrap flag is read by the animated entity.
    AnimatedEntity::Spawn(defTable);
    if (!defTable.IsValid()) return;
    defTable.GetFloat("trunk_radius", m_trunkRadius);
    defTable.GetFloat("trunk_len", m_trunkLength);
    defTable.GetBool("hard_physic", m_hardPhysic);
    // Without a "flexible" key, a plant that is not hard is flexible exactly when it has a FALL
    // activity; the key, read next, overrides this. If both flags end up set, the conflict is only
    // logged and both stay set.
    m_flexible = !m_hardPhysic && HasActivity("FALL");
    defTable.GetBool("flexible", m_flexible);
    if (m_flexible && m_hardPhysic) {
        const char* def = GetEntityDefName();
        VK2_ERROR("'%s' Vegetation can not have both flags 'flexible' and 'hard_physic' at the same time",
                  def ? def : "");
    }
}

void Vegetation::SetScale(float scale) {
    // A scale that is not a number fails the first comparison and becomes 0.1, so m_scale is in
    // range after this call even without a model.
    m_scale = scale >= 0.1f ? (scale <= 128.0f ? scale : 128.0f) : 0.1f;
    const rend::RenderModel* model = GetModel();
    if (!model) return;
    const float* b = model->bounds;
    SetLocalBounds(Vec3{b[0], b[1], b[2]} * m_scale, Vec3{b[3], b[4], b[5]} * m_scale);
}

void Vegetation::AddTrunkObstacle() {
    const float r = 1.5f * m_trunkRadius * m_scale;
    AddObstacleBox(Vec3{-r, 0.0f, -r}, Vec3{r, m_trunkLength * m_scale, r}, 0);
}

bool Vegetation::PostSpawn() {
    // Comes before the obstacle, whose box is built from the clamped m_scale.
    SetScale(m_scale);
    if (m_hardPhysic) AddTrunkObstacle();
    return AnimatedEntity::PostSpawn();
}

void Vegetation::LoadRuntime(SaveGame& save) {
    AnimatedEntity::LoadRuntime(save);
    // A loaded game runs no PostSpawn: the scale and the obstacle again.
    SetScale(m_scale);
    if (m_hardPhysic) AddTrunkObstacle();
}

bool Vegetation::SetProperty(const char* key, const char* text) {
    const bool result = BaseEntity::SetProperty(key, text);
    // The base call stores the value through the descriptor, unclamped; passing the member back
    // through SetScale clamps it and refreshes the bounds.
    if (key && std::strcmp(key, "scale") == 0) SetScale(m_scale);
    return result;
}

bool Vegetation::CreatePhysics() {
    if (!m_flexible && !m_hardPhysic) return true;
    const float radius = m_trunkRadius * m_scale;
    const float height = m_trunkLength * m_scale;
    if (!(std::isfinite(radius) && radius > 0.0f && std::isfinite(height) && height > 0.0f)) {
        VK2_ERROR("%s: bad trunk (radius %g, length %g) for Vegetation def '%s': no body", GetName(), double(radius),
                  double(height), GetEntityDefName() ? GetEntityDefName() : "");
        return false;
    }
    // The capsule is placed by its centre, so it is lifted by half its height to stand on the
    // entity's origin: length 3 at scale 2 gives height 6 and a centre 3 up.
    const Matrix44 at = Matrix44::Multiply(Matrix44::FromTranslation(Vec3{0.0f, height * 0.5f, 0.0f}),
                                           GetWorldTransform());
    const PhysicsShared* params = m_def ? &m_def->physics : nullptr;
    PhysicsObject* body = CreateCapsuleBody(params, m_flexible ? kFlexibleGroup : kHardGroup, radius, height, at);
    if (!body) {
        VK2_ERROR("%s: Failed to initialize physics for entity def '%s'", GetName(),
                  GetEntityDefName() ? GetEntityDefName() : "");
        return false;
    }
    // Vehicles pass through a flexible trunk and only touch it.
    if (m_flexible) body->SetNoContactResponse();
    body->m_owner = this;
    m_physicsObject = body;
    return true;
}

void Vegetation::StartTouch(BaseEntity* other) {
    if (!m_flexible || m_bent || !IsVehicle(other)) return;
    // A plant that is not on screen ignores the touch and stays unbent, so a later touch can still
    // bend it.
    if (!IsRenderedThisFrame(0xFFFFFFFFu)) return;
    const Vec3 away = GetPos() - other->GetPos();
    // The pose takes the yaw relative to the plant's own facing: pushed toward +x (yaw 90) while
    // facing +z (yaw 0), it gets 90.
    m_poseParameters[rend::kPoseMoveYaw] = WrapDegrees(Yaw(away) - Yaw(GetDirection()));
    PlayActivity(kActivityFall, false);
    SetUpdating(true);
    m_bent = true;
}

void Vegetation::Think() {
    AnimatedEntity::Think();
    if (IsActivityDone()) SetUpdating(false);
}

void Vegetation::DrawDebugInfo(bool, uint32_t, uint32_t, float) {
    const Matrix44& m = GetWorldTransform();
    const float radius = m_trunkRadius * m_scale;
    const Vec3 top = m.TransformPoint(Vec3{0.0f, m_trunkLength * m_scale, 0.0f});
    rend::DebugDrawCapsule(m.GetTranslation(), top, radius, m_hardPhysic ? 0xFF00FF00u : 0xFF008000u);
}

void RegisterVegetationClass() {
    Vegetation::s_record =
        FillEntityClassRecord("Vegetation", sizeof(Vegetation), &CreateClassInstance<Vegetation>, nullptr);
}

}  // namespace vk2::ai
