/*
 * Feeds a textured light frustum to the world scene and keeps the entity's culling bounds in line
 * with it. Spawn takes the frustum values and texture from the def, PostSpawn computes the bounds,
 * and PrepareRender submits the projection while the entity is shown, enabled and has a texture.
 * ProjectionFrame supplies the geometry for both the scene and the debug drawing. Code that
 * changes a frustum value later has to call UpdateBounds itself, as SetProperty and LoadRuntime
 * do.
 */
#include "level/projector.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/save_game.h"
#include "render/commands/debug_draw.h"
#include "render/texture/texture.h"
#include "script/script_dict.h"
#include "world/drawing/projectors.h"

namespace vk2::ai {

ClassInfo* Projector::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr float kMaxFloat = 3.4028235e38f;
constexpr float kDegToRad = 0.0174533f;
constexpr float kPi = 3.14159265f;
constexpr uint32_t kLoadMode = 2;

// NaN goes to the lower end.
float Clamp(float v, float lo, float hi) {
    // The negated comparison is what catches NaN, since any comparison with NaN is false. Infinity
    // ends at hi.
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

const char* DefTexture(const BaseEntity* e) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    const char* text = nullptr;
    if (def && def->table.IsValid() && def->table.GetString("texture", text) && text) return text;
    return "";
}

// These keys match the frustum properties in the class description. A new property that shapes the
// frustum belongs here too, or editing it leaves stale bounds.
bool IsFrustumKey(const char* key) {
    static const char* const kKeys[] = {"near_dist", "far_dist", "fov", "width", "height"};
    for (const char* k : kKeys)
        if (std::strcmp(key, k) == 0) return true;
    return false;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The count 10 in the descriptor is written by hand and must equal the number of entries, now
// seven properties and three actions. The level key for the colour is "base_color", while Spawn
// reads "color" from the def.
const ClassDesc& Projector::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_fov", offsetof(Projector, m_fov), PROP_FLOAT, kLevel, "fov"),
        DescProperty("m_farDist", offsetof(Projector, m_farDist), PROP_FLOAT, kLevel, "far_dist"),
        DescProperty("m_nearDist", offsetof(Projector, m_nearDist), PROP_FLOAT, kLevel, "near_dist"),
        DescProperty("m_width", offsetof(Projector, m_width), PROP_FLOAT, kLevel, "width"),
        DescProperty("m_height", offsetof(Projector, m_height), PROP_FLOAT, kLevel, "height"),
        DescProperty("m_enabled", offsetof(Projector, m_enabled), PROP_BOOL, kLevel, "enabled"),
        DescProperty("m_color", offsetof(Projector, m_color), PROP_COLOR, kLevel, "base_color"),
        DescAction("ActionTurnOn", "TurnOnLight", static_cast<ActionHandler>(&Projector::ActionTurnOn)),
        DescAction("ActionTurnOff", "TurnOffLight", static_cast<ActionHandler>(&Projector::ActionTurnOff)),
        DescAction("ActionToggle", "ToggleLight", static_cast<ActionHandler>(&Projector::ActionToggle)),
    };
    static const ClassDesc desc{entries, 10, "Projector", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Projector* Projector::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Projector*>(entity) : nullptr;
}

Projector::Projector() {
    // An instance built before registration registers the class itself, so SetClassInfo has a
    // record to use.
    if (!s_record) RegisterProjectorClass();
    if (s_record) SetClassInfo(s_record);
    SetUpdating(false);
    SetFlag(EntityFlags::kNoPhysics, true);
}

Projector::~Projector() {
    rend::ReleaseTexture(m_texture);
    m_texture = nullptr;
}

void Projector::SetTexture(const char* name) {
    // The old texture is released last, after the new one has been loaded and referenced. Setting
    // the same name again therefore does not drop the last reference in between.
    rend::Texture* previous = m_texture;
    m_texture = nullptr;
    // The name is kept even when loading fails, so Save and SaveRuntime still write what was asked
    // for.
    m_textureName = name ? name : "";
    if (!m_textureName.IsEmpty()) {
        m_texture = rend::LoadTextureFromFile(m_textureName.CStr(), kLoadMode);
        if (m_texture) {
            rend::AddTextureRef(m_texture);
            rend::SetTextureSamplerState(m_texture, 1, rend::kAddressClamp);
        }
    }
    rend::ReleaseTexture(previous);
}

void Projector::UpdateBounds() {
    if (!(m_height > 0.0f) || !(m_fov > 0.0f && m_fov < kPi)) return;
    // Half extents at the far plane. With a fov of 90 degrees, far 10, height 0.5 and width 1, a
    // is 1 * 10 + 0.5 = 10.5 and x is 10.5 * 1 / 0.5 = 21. The box is as wide at the near end as
    // at the far end, so it encloses the whole frustum.
    const float a = std::tan(m_fov * 0.5f) * m_farDist + m_height;
    const float x = a * m_width / m_height;
    const Vec3 lo{-x, m_nearDist, -a}, hi{x, m_farDist, a};
    for (float v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        if (!std::isfinite(v)) return;
    SetLocalBounds(lo, hi);
}

void Projector::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    const char* texture = kDefaultProjectorTexture;
    if (def.IsValid()) {
        float v = 0.0f;
        if (def.GetFloat("near_dist", v)) m_nearDist = v;
        // The order matters: near is settled first because it is the lower limit for far. A def
        // with near 20 and far 5 ends with both at 20.
        m_nearDist = Clamp(m_nearDist, 0.01f, kMaxFloat);
        if (def.GetFloat("far_dist", v)) m_farDist = v;
        m_farDist = Clamp(m_farDist, m_nearDist, kMaxFloat);
        // The def gives degrees while m_fov holds radians. The limits keep the tangent of the half
        // angle positive and finite: 200 degrees becomes 165, about 2.88 radians.
        if (def.GetFloat("fov", v)) m_fov = Clamp(v * kDegToRad, 25.0f * kDegToRad, 165.0f * kDegToRad);
        if (def.GetFloat("width", v)) m_width = v;
        if (def.GetFloat("height", v)) m_height = v;
        const char* colour = nullptr;
        if (def.GetString("color", colour) && colour && !ParseColor(colour, m_color))
            VK2_ERROR("'%s': Can't read color", DefNameOf(this));
        const char* name = nullptr;
        if (def.GetString("texture", name) && name) texture = name;
    } else {
        m_nearDist = Clamp(m_nearDist, 0.01f, kMaxFloat);
    }
    SetTexture(texture);
}

bool Projector::PostSpawn() {
    if (!BaseEntity::PostSpawn()) return false;
    // Spawn sets the frustum values without touching the bounds, so they are computed here.
    UpdateBounds();
    return true;
}

bool Projector::ProjectionFrame(Matrix44& frame, Vec3& apex, float& apexDistance) {
    const float tanHalf = std::tan(m_fov * 0.5f);
    // The negated test also refuses NaN.
    if (!(tanHalf > 0.0f) || !std::isfinite(tanHalf)) return false;
    // Forward (row 2) is the entity's +Y.
    Matrix44 turn;
    turn.SetRow(0, {1.0f, 0.0f, 0.0f}, 0.0f);
    turn.SetRow(1, {0.0f, 0.0f, -1.0f}, 0.0f);
    turn.SetRow(2, {0.0f, 1.0f, 0.0f}, 0.0f);
    // The turn is applied before the world transform, so the rows of the result are the entity's
    // X, -Z and +Y axes in world space.
    frame = Matrix44::Multiply(turn, GetWorldTransform());
    // The apex lies behind the entity, where the frustum has opened to a half height of m_height
    // on reaching the entity. With height 0.5 and a fov of 90 degrees that is 0.5 / 1 = 0.5.
    apexDistance = m_height / tanHalf;
    apex = GetWorldTransform().GetTranslation() - frame.GetRow(2) * apexDistance;
    return true;
}

void Projector::PrepareRender() {
    if (HasFlag(EntityFlags::kHidden) || !IsRenderedThisFrame(0xFFFFu) || !m_enabled || !m_texture) return;
    Matrix44 frame;
    Vec3 apex;
    float l = 0.0f;
    if (!ProjectionFrame(frame, apex, l)) return;
    const float aspect = m_height != 0.0f ? m_width / m_height : 0.0f;
    // Near and far are stored from the entity but passed from the apex, hence the added l. With l
    // 0.5, near 0.01 and far 10, the scene gets 0.51 and 10.5.
    rend::Scene::AddProjector(m_texture, frame, apex, m_fov, aspect, l + m_nearDist, l + m_farDist, m_color);
}

void Projector::DrawDebug() {
    Matrix44 frame;
    Vec3 apex;
    float l = 0.0f;
    if (!ProjectionFrame(frame, apex, l)) return;
    rend::DebugDrawAxes(frame);
    const float aspect = m_height != 0.0f ? m_width / m_height : 0.0f;
    rend::DebugDrawFrustum(apex, frame, m_fov, aspect, l + m_nearDist, l + m_farDist, 0xFFFF00FFu);
}

bool Projector::SetProperty(const char* key, const char* text) {
    if (key && IsFrustumKey(key)) {
        const bool ok = BaseEntity::SetProperty(key, text);
        UpdateBounds();
        return ok;
    }
    if (key && std::strcmp(key, "texture") == 0) {
        SetTexture(text);
        // A texture that fails to load still counts as a handled property. A null text clears the
        // texture.
        return true;
    }
    return BaseEntity::SetProperty(key, text);
}

bool Projector::GetProperty(const char* key, Variant& value) {
    // Without a loaded texture the key falls through to the base class, even if a name is stored.
    if (key && std::strcmp(key, "texture") == 0 && m_texture) {
        value.SetString(m_textureName.CStr());
        return true;
    }
    return BaseEntity::GetProperty(key, value);
}

bool Projector::Load(xml::Node node) {
    if (!BaseEntity::Load(node)) return false;
    // An attribute that is present but empty clears the texture; a missing one keeps the texture
    // set so far.
    if (pugi::xml_attribute a = node.attribute("texture")) SetTexture(a.value());
    return true;
}

bool Projector::Save(xml::Node node) {
    if (!BaseEntity::Save(node)) return false;
    // The comparison is with the def's own texture, not with the default that Spawn falls back to.
    // Normalising both sides keeps mere spelling differences out of the level file.
    if (rend::NormalizeTextureName(m_textureName.CStr()) != rend::NormalizeTextureName(DefTexture(this)))
        node.append_attribute("texture") = m_textureName.CStr();
    return true;
}

void Projector::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    save.WriteCString(m_textureName.CStr());
}

void Projector::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    PathString name;
    // Must read in the order SaveRuntime writes: base data first, then the name. If the read
    // fails, the current texture stays.
    if (save.ReadFixedString(name)) SetTexture(name.CStr());
    UpdateBounds();
}

void RegisterProjectorClass() {
    Projector::s_record =
        FillEntityClassRecord("Projector", sizeof(Projector), &CreateClassInstance<Projector>, nullptr);
}

}  // namespace vk2::ai
