/*
 * Keeps two LensFlare records with the same settings, one for view 0 and one for view 1, and
 * passes entity calls on to both. Spawn fills them from the def, and Load then overrides what the
 * level node names. Think updates their visibility and PrepareRender draws them at the entity's
 * transform. Where a single answer is needed (GetProperty, Save, DrawDebug), record 0 speaks for
 * the pair, so a setter must write both records or they drift apart.
 */
#include "level/flare.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/save_game.h"
#include "entity/variant.h"
#include "script/script_dict.h"

namespace vk2::ai {

ClassInfo* Flare::s_record = nullptr;

// Save pairs the first four names by index with its values array, so their order must match there;
// colour and texture are compared separately.
const char* const kFlareAttributes[6] = {"base_size", "size_warp", "occl_size", "vis_angle", "base_color", "texture"};

namespace {

// Gives "" for a null entity or a missing def name, so the result can go straight to a "%s".
const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

// Reuses an attribute that is already there, so saving into the same node twice leaves no
// duplicates.
void SetAttr(xml::Node node, const char* name, const char* value) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) a = node.append_attribute(name);
    a = value;
}

void SetAttrFloat(xml::Node node, const char* name, float value) {
    char text[32];
    // Six significant digits hide float noise: 0.2f is written as "0.2", not "0.200000003".
    std::snprintf(text, sizeof(text), "%.6g", double(value));
    SetAttr(node, name, text);
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Flare::StaticClassDesc() {
    constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
    static const ClassDescEntry entries[] = {
        DescProperty("m_startDisabled", offsetof(Flare, m_startDisabled), PROP_BOOL, kLevel, "start_disabled"),
        DescAction("ActionEnable", "Enable", static_cast<ActionHandler>(&Flare::ActionEnable)),
        DescAction("ActionDisable", "Disable", static_cast<ActionHandler>(&Flare::ActionDisable)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Flare",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Flare* Flare::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Flare*>(entity) : nullptr;
}

Flare::Flare() {
    // The first flare built registers the class if nobody has done so yet.
    if (!s_record) RegisterFlareClass();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNoPhysics, true);
}

Flare::~Flare() {
    m_flares[1].Release();
    m_flares[0].Release();
}

void Flare::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    SetUpdating(true);
    const bool valid = def.IsValid();
    // An invalid def yields the same defaults as a valid def that lacks the keys.
    const float baseSize = valid ? def.GetFloatDefault("base_size", 1.0f) : 1.0f;
    const float sizeWarp = valid ? def.GetFloatDefault("size_warp", 0.2f) : 0.2f;
    const float occlSize = valid ? def.GetFloatDefault("occl_size", 1.0f) : 1.0f;
    const float visAngle = valid ? def.GetFloatDefault("vis_angle", 180.0f) : 180.0f;
    const char* texture = valid ? def.GetStringDefault("texture", nullptr) : nullptr;
    uint32_t colour = 0xFFFFFFFFu;
    const char* colourText = valid ? def.GetStringDefault("base_color", nullptr) : nullptr;
    if (colourText && !ParseColor(colourText, colour)) {
        VK2_ERROR("'%s': Can't read color", DefNameOf(this));
        // Whatever the failed parse left in colour is replaced by full white.
        colour = 0xFFFFFFFFu;
    }
    for (int i = 0; i < 2; ++i) {
        LensFlare& f = m_flares[i];
        f.baseSize = baseSize;
        f.sizeWarp = sizeWarp;
        f.occluderSize = occlSize;
        f.colour = colour;
        f.view = uint8_t(i);
        // The record keeps the cosine of the angle, not the degrees: 180 becomes -1 and 60 becomes
        // 0.5. Save turns it back with acos.
        f.visCone = std::cos(visAngle * 0.0174533f);
        f.SetTexture(texture && *texture ? texture : kDefaultFlareTexture);
    }
    // The bounds are a cube a tenth larger than the occluder size: occl_size 2 gives -2.2 to 2.2
    // on each axis.
    const float h = 1.1f * occlSize;
    SetLocalBounds({-h, -h, -h}, {h, h, h});
}

bool Flare::Precache() {
    PrecacheFlareTexture(DefNameOf(this));
    return BaseEntity::Precache();
}

bool Flare::PostSpawn() {
    if (m_startDisabled) m_flares[0].enabled = m_flares[1].enabled = 0;
    return BaseEntity::PostSpawn();
}

void Flare::Think() {
    m_flares[0].UpdateVisibility();
    m_flares[1].UpdateVisibility();
}

void Flare::PrepareRender() {
    // Hiding stops the drawing but not Think, which goes on updating visibility.
    if (IsRemoved() || HasFlag(EntityFlags::kHidden)) return;
    const Matrix44 world = GetWorldTransform();
    m_flares[0].Render(world, m_sceneItem);
    m_flares[1].Render(world, m_sceneItem);
}

void Flare::DrawDebug() { m_flares[0].DrawDebug(GetWorldTransform()); }

bool Flare::SetProperty(const char* key, const char* text) {
    // Record 0 decides whether the key belongs to a flare; record 1 then takes the same text to
    // stay equal. Other keys go to the base.
    if (m_flares[0].SetProperty(key, text)) {
        m_flares[1].SetProperty(key, text);
        return true;
    }
    return BaseEntity::SetProperty(key, text);
}

bool Flare::GetProperty(const char* key, Variant& value) {
    if (m_flares[0].GetProperty(key, value)) return true;
    return BaseEntity::GetProperty(key, value);
}

// Writes just what differs from the def. This works because Load leaves a setting alone when its
// attribute is absent.
bool Flare::Save(xml::Node node) {
    if (!BaseEntity::Save(node)) return false;
    const ScriptDict* def = m_def && m_def->table.IsValid() ? &m_def->table : nullptr;
    const LensFlare& f = m_flares[0];
    // Clamped because acos of a value slightly past 1 or -1, which rounding can produce, is NaN.
    const float angle = std::acos(f.visCone < -1.0f ? -1.0f : (f.visCone > 1.0f ? 1.0f : f.visCone)) * 57.29578f;
    const float values[4] = {f.baseSize, f.sizeWarp, f.occluderSize, angle};
    for (int i = 0; i < 4; ++i) {
        float defValue = 0.0f;
        const char* text = nullptr;
        const bool has = def && def->GetString(kFlareAttributes[i], text) && text;
        if (has) defValue = StrToFloat(text);
        // A key the def lacks is written even at its default value. With 2 in the def, 2.0005 is
        // skipped and 2.01 is written; the negated test also lets a NaN through to be written.
        if (!has || !(std::fabs(values[i] - defValue) < 0.001f)) SetAttrFloat(node, kFlareAttributes[i], values[i]);
    }
    uint32_t defColour = 0;
    const char* colourText = def ? def->GetStringDefault("base_color", nullptr) : nullptr;
    if (!colourText || !ParseColor(colourText, defColour) || defColour != f.colour) {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%X", f.colour);
        SetAttr(node, "base_color", text);
    }
    const char* defTexture = def ? def->GetStringDefault("texture", nullptr) : nullptr;
    // The def's name is folded before it is compared with the name at the record's index. A
    // missing or empty one stands for the default texture, as in Spawn, so an untouched default is
    // not written.
    const FlareTextureName expected = FoldFlareTextureName(defTexture && *defTexture ? defTexture : kDefaultFlareTexture);
    const char* texture = FlareTextureNameAt(f.textureIndex);
    if (!(expected == texture)) SetAttr(node, "texture", texture);
    return true;
}

bool Flare::Load(xml::Node node) {
    if (!BaseEntity::Load(node)) return false;
    for (const char* key : kFlareAttributes) {
        pugi::xml_attribute a = node.attribute(key);
        if (!a) continue;
        m_flares[0].SetProperty(key, a.value());
        m_flares[1].SetProperty(key, a.value());
    }
    return true;
}

// LoadRuntime reads in this same order: base, record 0, record 1. Change both together.
void Flare::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    m_flares[0].SaveRuntime(save);
    m_flares[1].SaveRuntime(save);
}

void Flare::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    m_flares[0].LoadRuntime(save);
    m_flares[1].LoadRuntime(save);
}

void Flare::ActionEnable(const ActionArgs&) { m_flares[0].enabled = m_flares[1].enabled = 1; }
void Flare::ActionDisable(const ActionArgs&) { m_flares[0].enabled = m_flares[1].enabled = 0; }

void RegisterFlareClass() {
    Flare::s_record = FillEntityClassRecord("Flare", sizeof(Flare), &CreateClassInstance<Flare>, nullptr);
}

}  // namespace vk2::ai
