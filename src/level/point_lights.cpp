/*
 * Puts a light in the render scene while its entity is on, and can animate its brightness and
 * radii from strings of letters. Definitions, level XML, saved games and property keys all fill
 * one description, m_light. TurnOn takes a scene slot for it, Think sends the animated values and
 * TurnOff gives the slot back. The slot index also serves as the on state, so a change to a lit
 * light must be passed to the scene with a mask of the changed fields. Flicker and expand strings
 * share one frame buffer, flicker first, so changing one has to respect the other.
 */
#include "level/point_lights.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_view_world.h"
#include "entity/level_entity_io.h"
#include "entity/save_game.h"
#include "level/level_register.h"
#include "level/projector.h"
#include "level/sound_entities.h"
#include "render/commands/debug_draw.h"
#include "script/script_dict.h"

namespace vk2::ai {

ClassInfo* PointLight::s_record = nullptr;

namespace {

namespace LU = rend::LightUpdateFlags;

constexpr uint32_t kWhite = 0xFFFFFFFFu;

bool EditMode() { return GetEntityViewWorld().IsEditor(); }

// Turns a missing name into an empty string, so the result can go straight into a %s of the log.
const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

// Null means the attribute is absent; one that is present but empty gives an empty string. Load
// relies on this to leave fields alone that the node does not mention.
const char* Attr(xml::Node node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? a.value() : nullptr;
}

bool HasText(const char* text) { return text && *text; }

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The frame buffer and the light description are not listed here; SaveRuntime writes them as raw
// bytes. The 8 below counts the entries and must change with them.
const ClassDesc& PointLight::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_flickerSize", offsetof(PointLight, m_flickerSize), PROP_INT, DescFlags::kSaved, nullptr),
        DescProperty("m_expandSize", offsetof(PointLight, m_expandSize), PROP_INT, DescFlags::kSaved, nullptr),
        DescProperty("m_animTime", offsetof(PointLight, m_animTime), PROP_FLOAT, DescFlags::kSaved, nullptr),
        DescProperty("m_fps", offsetof(PointLight, m_fps), PROP_FLOAT, DescFlags::kSaved, nullptr),
        DescProperty("m_killAfterPlay", offsetof(PointLight, m_killAfterPlay), PROP_BOOL, DescFlags::kSaved,
                     nullptr),
        DescProperty("m_startOff", offsetof(PointLight, m_startOff), PROP_BOOL,
                     DescFlags::kSaved | DescFlags::kKeyed, "start_off"),
        DescAction("ActionTurnOn", "TurnOn", static_cast<ActionHandler>(&PointLight::ActionTurnOn)),
        DescAction("ActionTurnOff", "TurnOff", static_cast<ActionHandler>(&PointLight::ActionTurnOff)),
    };
    static const ClassDesc desc{entries, 8, "PointLight", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

PointLight* PointLight::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<PointLight*>(entity) : nullptr;
}

PointLight::PointLight() {
    if (!s_record) RegisterPointLightClass();
    if (s_record) SetClassInfo(s_record);
    m_light.innerRadius = 0.0f;
    m_light.outerRadius = 1.0f;
    m_light.diffuseColor = kWhite;
    m_light.specularColor = kWhite;
    m_light.intensity = 1.0f;
    SetUpdating(false);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetFlag(EntityFlags::kNothingToRender, true);
}

// Stores the letters followed by a copy of the first one, so that the last letter can blend back
// to the start: az becomes a, z, a with a size of 2. Empty or null text switches the flicker off.
// A refused string leaves the old animation as it was.
bool PointLight::SetFlicker(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length >= size_t(kAnimFrames)) {
        VK2_ERROR("Can't set point light flicker. Number of anim frames exceed. Allow only %d", kAnimFrames);
        return false;
    }
    // The expand string stays behind the flicker string: a longer flicker
    // that would push it past the frames is refused as well.
    if (m_expandSize > 0 && int(length) + m_expandSize + 1 > kMaxFlicker) {
        VK2_ERROR("Can't set point light flicker. Number of anim frames exceed. Allow only %d", kAnimFrames);
        return false;
    }
    // The expand part starts at m_flickerSize + 1, so it moves when the flicker length changes,
    // for example from index 3 to 5 when 2 letters become 4. It goes through a copy because the
    // old and new places can overlap, and before the new flicker text is written over it. The
    // extra byte is its closing letter.
    if (m_expandSize > 0 && int(length) != m_flickerSize) {
        uint8_t expand[kAnimFrames];
        std::memcpy(expand, m_frames + m_flickerSize + 1, size_t(m_expandSize + 1));
        std::memcpy(m_frames + length + 1, expand, size_t(m_expandSize + 1));
    }
    if (length > 0) {
        std::memcpy(m_frames, text, length);
        m_frames[length] = uint8_t(text[0]);
    }
    m_flickerSize = int32_t(length);
    return true;
}

// Written behind the flicker's closing letter. After a flicker of 2 letters, an expand string of 2
// takes indices 3 and 4 and its closing letter index 5. With no flicker it starts at index 1.
// Empty or null text switches the expansion off.
bool PointLight::SetExpand(const char* text) {
    const int length = text ? int(std::strlen(text)) : 0;
    if (m_flickerSize + length + 1 > kMaxFlicker) {
        VK2_ERROR("Can't set point light expand animation. Number of anim frames exceed. Allow only %d",
                  kAnimFrames);
        return false;
    }
    if (length > 0) {
        std::memcpy(m_frames + m_flickerSize + 1, text, size_t(length));
        m_frames[m_flickerSize + length + 1] = uint8_t(text[0]);
    }
    m_expandSize = length;
    return true;
}

void PointLight::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    if (!def.IsValid()) return;
    const char* flicker = nullptr;
    if (def.GetString("flicker", flicker) && HasText(flicker)) SetFlicker(flicker);
    const char* expand = nullptr;
    if (def.GetString("expand", expand) && HasText(expand) && !SetExpand(expand)) return;
    bool kill = false;
    if (def.GetBool("kill_after_play", kill)) m_killAfterPlay = kill;
    // A missing radius or fps key sets the default given here, whereas a missing colour key leaves
    // the colour as it was.
    m_light.outerRadius = def.GetFloatDefault("ext_rad", 1.0f);
    m_light.innerRadius = def.GetFloatDefault("int_rad", 0.0f);
    m_fps = def.GetFloatDefault("fps", 30.0f);
    const char* colour = nullptr;
    if (def.GetString("diffuse_color", colour) && colour && !ParseColor(colour, m_light.diffuseColor))
        VK2_ERROR("'%s': Can't read color", DefNameOf(this));
    colour = nullptr;
    if (def.GetString("specular_color", colour) && colour && !ParseColor(colour, m_light.specularColor))
        VK2_ERROR("'%s': Can't read color", DefNameOf(this));
}

bool PointLight::PostSpawn() {
    const bool ok = BaseEntity::PostSpawn();
    // The editor shows the light even when start_off is set.
    if (!m_startOff || EditMode()) TurnOn();
    return ok;
}

// A light that is already on is left alone and its animation does not restart.
void PointLight::TurnOn() {
    if (IsOn()) return;
    m_animTime = 0.0f;
    m_lightIndex = rend::Scene::AddLight(m_light);
    if (!IsOn()) {
        // The scene's table is full (logged there): a light that would
        // play once has nothing to show and goes; another stays off.
        SetUpdating(false);
        if (m_killAfterPlay) Remove();
        return;
    }
    const bool animated = m_flickerSize + m_expandSize > 0;
    SetUpdating(animated);
    // The entity is moved to the light's position, not the other way round, so m_light.position
    // has to be right before this call. The base method is called directly because the override
    // would only send the same position to the scene again.
    Matrix44 m;
    m.SetTranslation(m_light.position);
    BaseEntity::SetTransform(m);
    // Sends the first animated values now rather than at the next update. With no usable play rate
    // this can already remove a light that plays once.
    if (animated) Think();
}

// Does nothing for a light that is off, so Remove and LoadRuntime can call it without asking.
void PointLight::TurnOff() {
    if (!IsOn()) return;
    rend::Scene::RemoveLight(m_lightIndex);
    m_lightIndex = rend::kNoLight;
    SetUpdating(false);
}

// Maps a to 0, m to 12 * 0.04 = 0.48 and z to 25 * 0.04 = 1, the brightest lower-case letter. An
// index outside the buffer reads as 0.
float PointLight::FrameValue(int index) const {
    if (index < 0 || index >= kAnimFrames) return 0.0f;
    return float(int(m_frames[index]) - int('a')) * 0.04f;
}

void PointLight::Think() {
    if (!IsOn()) return;
    // A saved or set play position off 0..1 restarts the play.
    if (!std::isfinite(m_animTime) || m_animTime < 0.0f) m_animTime = 0.0f;
    const float t = m_animTime > 1.0f ? 1.0f : m_animTime;
    uint32_t mask = 0;
    // The expansion scales the radii in m_light only for the scene update below, and they are put
    // back afterwards. Without that the factors would multiply from frame to frame.
    const float innerRadius = m_light.innerRadius, outerRadius = m_light.outerRadius;
    if (m_flickerSize > 0) {
        // Blends between neighbouring letters. For az at t = 0.25, x is 0.5 and the value lies
        // halfway from a to z, 0.5. At t = 0.75, x is 1.5 and it lies halfway from z to the
        // closing a, again 0.5.
        const float x = float(m_flickerSize) * t;
        int i = int(x);
        if (i >= m_flickerSize) i = m_flickerSize - 1;  // t = 1: the repeated first letter
        const float a = FrameValue(i), b = FrameValue(i + 1);
        m_light.intensity = a + (b - a) * (x - float(i));
        mask |= LU::kIntensity;
    }
    if (m_expandSize > 0) {
        // Skips the flicker letters and their closing letter, the same place SetExpand writes to.
        const int base = m_flickerSize + 1;
        const float y = float(m_expandSize) * t;
        int j = int(y);
        if (j >= m_expandSize) j = m_expandSize - 1;
        const float a = FrameValue(base + j), b = FrameValue(base + j + 1);
        const float factor = a + (b - a) * (y - float(j));
        m_light.innerRadius *= factor;
        m_light.outerRadius *= factor;
        mask |= LU::kInnerRadius | LU::kOuterRadius;
    }
    rend::Scene::UpdateLight(m_lightIndex, m_light, mask);
    m_light.innerRadius = innerRadius;
    m_light.outerRadius = outerRadius;
    // Both animations share one play position, so the longer sets the duration and the shorter is
    // stretched to it. With 60 flicker letters, 30 expand letters and 30 fps the play lasts 2
    // seconds and the expansion runs at half speed.
    const int n = m_expandSize > m_flickerSize ? m_expandSize : m_flickerSize;
    const float duration = float(n) / m_fps;
    // The negated test also catches a NaN, and the second one catches the infinity that an fps of
    // 0 gives.
    if (!(duration > 0.0f) || !std::isfinite(duration)) {
        // No play rate to run at: a looping light holds its first frame,
        // one that plays once is done.
        if (m_killAfterPlay) Remove();
        else m_animTime = 0.0f;
        return;
    }
    // The position is a fraction of the play: a step of 0.1 seconds in a play of 2 seconds adds
    // 0.05.
    m_animTime += GameClock::delta / duration;
    if (!m_killAfterPlay) {
        // Keeps the overshoot, so 1.02 goes on at 0.02 and the loop does not lose time.
        m_animTime -= std::floor(m_animTime);
    } else if (m_animTime > 1.0f) {
        Remove();
    }
}

// The scene slot is given back first; otherwise the light would go on shining without its entity.
void PointLight::Remove() {
    TurnOff();
    BaseEntity::Remove();
}

// Radii keep five decimals. Colours are written as hexadecimal numbers because Load reads them
// with StrToUInt, not with the ParseColor used for definitions and property keys.
bool PointLight::Save(xml::Node node) {
    if (!BaseEntity::Save(node)) return false;
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", double(m_light.outerRadius));
    node.append_attribute("ext_rad") = text;
    std::snprintf(text, sizeof text, "%.5f", double(m_light.innerRadius));
    node.append_attribute("int_rad") = text;
    std::snprintf(text, sizeof text, "0x%X", m_light.diffuseColor);
    node.append_attribute("diffuse_color") = text;
    std::snprintf(text, sizeof text, "0x%X", m_light.specularColor);
    node.append_attribute("specular_color") = text;
    return true;
}

bool PointLight::Load(xml::Node node) {
    if (!HasText(Attr(node, "Pos"))) {
        VK2_ERROR("PointLight::Load: Empty 'Pos' attribute for entity '%s'", GetName());
        return false;
    }
    if (!BaseEntity::Load(node)) return false;
    ParseBool(node, "start_off", m_startOff);
    // The radius attribute is read first, so ext_rad wins when a node has both.
    if (const char* r = Attr(node, "radius")) m_light.outerRadius = StrToFloat(r);
    if (const char* r = Attr(node, "ext_rad")) m_light.outerRadius = StrToFloat(r);
    if (const char* r = Attr(node, "int_rad")) m_light.innerRadius = StrToFloat(r);
    if (const char* c = Attr(node, "diffuse_color")) m_light.diffuseColor = StrToUInt(c);
    if (const char* c = Attr(node, "specular_color")) m_light.specularColor = StrToUInt(c);
    // TurnOn moves the entity to the light's position, so the light has to take over the loaded
    // one here, or the entity would jump away from it.
    m_light.position = GetPos();
    return true;
}

// LoadRuntime reads in this same order. The buffer and the description go out as raw bytes, so
// changing their size or layout changes the save format. The slot index is not saved, only whether
// the light was on.
void PointLight::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    save.Write(m_frames, sizeof m_frames);
    save.Write(&m_light, sizeof m_light);
    save.WriteByte(IsOn() ? 1 : 0);
}

void PointLight::LoadRuntime(SaveGame& save) {
    // Gives back the slot while its index is still known; the index is overwritten further down.
    TurnOff();
    BaseEntity::LoadRuntime(save);
    // The sizes index m_frames, so they are checked before anything plays. The extra 1 stands for
    // the closing letter between the two strings. Bad sizes drop both animations and the light
    // stays steady.
    if (m_flickerSize < 0 || m_flickerSize > kMaxFlicker || m_expandSize < 0 ||
        m_flickerSize + m_expandSize + (m_expandSize > 0 ? 1 : 0) > kMaxFlicker) {
        VK2_ERROR("PointLight '%s': bad saved animation sizes (flicker %d, expand %d)", GetName(), m_flickerSize,
                  m_expandSize);
        m_flickerSize = 0;
        m_expandSize = 0;
    }
    if (save.Remaining() >= sizeof m_frames) save.ReadBytes(m_frames, sizeof m_frames);
    if (save.Remaining() >= sizeof m_light) save.ReadBytes(&m_light, sizeof m_light);
    // Starts at 0 so that a failed read can leave the light off.
    uint8_t on = 0;
    save.ReadByte(on);
    m_lightIndex = rend::kNoLight;
    if (on) {
        // TurnOn is not used here, since it would set m_animTime back to 0 and move the entity.
        // The play goes on from its saved position.
        m_lightIndex = rend::Scene::AddLight(m_light);
        SetUpdating(m_flickerSize + m_expandSize > 0);
    } else {
        SetUpdating(false);
    }
}

void PointLight::DrawDebug() {
    rend::DebugDrawRadius(m_light.position, m_light.outerRadius, m_light.diffuseColor);
    rend::DebugDrawRadius(m_light.position, m_light.innerRadius, m_light.diffuseColor);
}

void PointLight::DrawDebugInfo(bool, uint32_t, uint32_t, float alpha) {
    // Clamped because the result fills the top byte of the colour: 0.5 becomes 128, and a value
    // above 1 would overflow the byte.
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const uint32_t colour = (m_light.diffuseColor & 0x00FFFFFFu) | (uint32_t(a * 255.0f + 0.5f) << 24);
    rend::DebugDrawRadius(m_light.position, m_light.innerRadius, colour);
}

bool PointLight::SetProperty(const char* key, const char* text) {
    // In the editor the first property set on an unlit light starts from a default description and
    // lights it, so that the edit can be seen. The position is filled in before TurnOn, which
    // would otherwise move the entity to the origin.
    if (EditMode() && !IsOn()) {
        m_light = rend::LightDesc{};
        m_light.position = GetWorldTransform().GetTranslation();
        m_light.outerRadius = 1.0f;
        m_light.intensity = 1.0f;
        m_light.diffuseColor = m_light.specularColor = kWhite;
        TurnOn();
    }
    // Collects the one field that changed. Keys not handled here leave it 0 and go only to the
    // base class, while a colour that does not parse returns false before the base class sees it.
    uint32_t mask = 0;
    if (key && std::strcmp(key, "ext_rad") == 0) {
        m_light.outerRadius = StrToFloat(text);
        mask = LU::kOuterRadius;
    } else if (key && std::strcmp(key, "int_rad") == 0) {
        m_light.innerRadius = StrToFloat(text);
        mask = LU::kInnerRadius;
    } else if (key && std::strcmp(key, "diffuse_color") == 0) {
        if (!text || !ParseColor(text, m_light.diffuseColor)) return false;
        mask = LU::kDiffuseColor;
    } else if (key && std::strcmp(key, "specular_color") == 0) {
        if (!text || !ParseColor(text, m_light.specularColor)) return false;
        mask = LU::kSpecularColor;
    }
    if (mask && IsOn()) rend::Scene::UpdateLight(m_lightIndex, m_light, mask);
    return BaseEntity::SetProperty(key, text);
}

// The radii reported are the unscaled ones, since Think restores them after each update.
bool PointLight::GetProperty(const char* key, Variant& value) {
    if (key && std::strcmp(key, "ext_rad") == 0) {
        value.SetFloat(m_light.outerRadius);
        return true;
    }
    if (key && std::strcmp(key, "int_rad") == 0) {
        value.SetFloat(m_light.innerRadius);
        return true;
    }
    if (key && std::strcmp(key, "diffuse_color") == 0) {
        value.SetUInt(m_light.diffuseColor);
        return true;
    }
    if (key && std::strcmp(key, "specular_color") == 0) {
        value.SetUInt(m_light.specularColor);
        return true;
    }
    return BaseEntity::GetProperty(key, value);
}

// The position is kept current even while the light is off, because TurnOn places both light and
// entity by it.
void PointLight::FollowTransform() {
    m_light.position = GetWorldTransform().GetTranslation();
    if (IsOn()) rend::Scene::UpdateLight(m_lightIndex, m_light, LU::kPosition);
}

void PointLight::SetTransform(const Matrix44& m) {
    // The base class goes first, since FollowTransform reads the world transform it has just
    // changed. MoveTransform keeps the same order.
    BaseEntity::SetTransform(m);
    FollowTransform();
}

void PointLight::MoveTransform(const Matrix44& m) {
    BaseEntity::MoveTransform(m);
    FollowTransform();
}

// The light removes itself once its play is over, so a caller must not hold on to the returned
// pointer beyond that.
PointLight* SpawnExplosionLight(const Vec3& position, float innerRadius, float outerRadius, uint32_t color,
                                float duration) {
    EntityContainer* container = GetEntityContainer();
    BaseEntity* entity = container ? container->SpawnEntityByDefName("Lights_PointLight", nullptr) : nullptr;
    if (!entity) return nullptr;
    PointLight* light = PointLight::Cast(entity);
    if (!light) {
        VK2_ERROR("EntityDef 'Lights_PointLight' is not PointLight");
        entity->Remove();
        return nullptr;
    }
    rend::LightDesc& d = light->Light();
    d.innerRadius = innerRadius;
    d.outerRadius = outerRadius;
    d.diffuseColor = d.specularColor = color;
    // Spawning may already have turned the light on, in which case the scene has to be told of the
    // new radii and colours.
    if (light->IsOn())
        rend::Scene::UpdateLight(light->LightIndex(), d,
                                 LU::kInnerRadius | LU::kOuterRadius | LU::kDiffuseColor | LU::kSpecularColor);
    Matrix44 m;
    m.SetTranslation(position);
    light->SetTransform(m);
    light->m_killAfterPlay = true;
    const char* pattern = cvars::cl_explosionLightPattern.GetString();
    if (!pattern) pattern = "";
    // Makes the pattern last for duration: 10 letters over 0.5 seconds give 20 fps, and Think gets
    // 10 / 20 = 0.5 seconds back.
    light->m_fps = float(std::strlen(pattern)) / duration;
    light->SetFlicker(pattern);
    light->TurnOn();
    // A flash without a slot in the scene, or without time to play, is over.
    return light->IsRemoved() ? nullptr : light;
}

// Writes to out only when the attribute exists and its text parses, so the caller's default
// survives otherwise. The inner call is the text overload, which reports unreadable text with a
// negative value.
bool ParseBool(xml::Node node, const char* attribute, bool& out) {
    if (!node || !attribute) return false;
    pugi::xml_attribute a = node.attribute(attribute);
    if (!a) return false;
    const int value = ParseBool(a.value());
    if (value < 0) return false;
    out = value == 1;
    return true;
}

void RegisterPointLightClass() {
    PointLight::s_record =
        FillEntityClassRecord("PointLight", sizeof(PointLight), &CreateClassInstance<PointLight>, nullptr);
}

// Registers the point light together with the projector and sound classes, so one call covers the
// whole group.
void RegisterLightSoundClasses() {
    RegisterPointLightClass();
    RegisterProjectorClass();
    RegisterSoundEntityClasses();
}

}  // namespace vk2::ai
