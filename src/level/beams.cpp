/*
 * Draws two kinds of beam through slots borrowed from the particles' beam system and keeps each
 * slot in step with its entity. The decorative beam sends its points again when it is moved or one
 * of its own properties is set; the laser recomputes its points in its think, then traces along
 * them to fire its event. Slots and halo records belong to the entity, which gives them back in
 * its destructor. Slot numbers are not among the saved members, so both load paths end by setting
 * the slot up again. PrepareRender stamps the slot's record with the current draw counter while
 * the entity is not hidden or removed.
 */
#include "level/beams.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "entity/variant.h"
#include "level/filters.h"
#include "particles/beam_system.h"
#include "render/commands/debug_draw.h"
#include "script/script_dict.h"
#include "world/scene.h"
#include "world/scene_item.h"

namespace vk2::ai {

// Both records stay null until RegisterBeamClasses runs, and until then the Cast functions return
// null for every entity.
ClassInfo* BeamEntity::s_record = nullptr;
ClassInfo* EnvBeam::s_record = nullptr;

namespace {

// Members with kLevel are saved and can also be set by a key; those with kSaveOnly are saved state
// without a key.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
// The halo settings Load looks for, written without their "halo1_" or "halo2_" prefix.
constexpr const char* const kHaloKeys[6] = {"base_size", "size_warp", "occl_size", "base_color", "vis_angle", "texture"};

// Gives an empty string instead of null, so the result can go straight to a %s in the log.
const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

// Null when there is no container or the handle is kNoEntity; callers take null as "use the
// fallback".
BaseEntity* Resolve(EntityHandle h) {
    EntityContainer* c = GetEntityContainer();
    return c && h != kNoEntity ? c->GetEntity(h) : nullptr;
}

// Builds the halo in a record from LensFlare's own allocator, so it must go back through GiveHalo
// and not through delete. Null when no record is given, hence the halo checks throughout
// BeamEntity.
LensFlare* TakeHalo() {
    void* room = LensFlare::AllocRecord();
    return room ? new (room) LensFlare() : nullptr;
}

// The reverse of TakeHalo: Release needs a live object, the destructor ends it, and only then does
// the record go back. The pointer is nulled, so a second call does nothing.
void GiveHalo(LensFlare*& halo) {
    if (!halo) return;
    halo->Release();
    halo->~LensFlare();
    LensFlare::FreeRecord(halo);
    halo = nullptr;
}

// "halo1_" or "halo2_": the halo index, and the rest of the name.
int HaloOfKey(const char* key, const char*& rest) {
    // The tests run left to right and stop at the first mismatch, so a short key such as "halo1"
    // fails at its terminator and nothing past it is read. "halo2_texture" gives 1 with rest
    // "texture"; "has_halo_1" gives -1 and leaves rest untouched.
    if (!key || std::strncmp(key, "halo", 4) != 0 || (key[4] != '1' && key[4] != '2') || key[5] != '_') return -1;
    rest = key + 6;
    return key[4] - '1';
}

// Describes a think function by name in the class table, beside the properties and actions.
ClassDescEntry ThinkEntry(const char* name, EntityMethod method) {
    ClassDescEntry e;
    e.memberName = name;
    e.op2 = method;
    e.flags = DescFlags::kThinkFunction;
    return e;
}

void Stamp(int slot) {
    rend::BeamSystem* beams = rend::GetBeamSystem();
    if (rend::BeamRecord* b = beams ? beams->Beam(slot) : nullptr) b->drawStamp = beams->DrawCounter();
}

// The caller's slot becomes -1 even when the beam system is gone, so a stale number is never kept.
void FreeBeam(int32_t& slot) {
    if (rend::BeamSystem* beams = rend::GetBeamSystem()) beams->RemoveBeam(slot);
    slot = -1;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Only the entities the beam's filter accepts (all without one).
class BeamTouchFilter : public TraceFilter {
public:
    explicit BeamTouchFilter(BaseFilter* filter) : m_filter(filter) {}
    bool IsIgnored(BaseEntity* entity) const override {
        if (!m_filter) return false;
        const bool pass = m_filter->Test(entity);
        // An entity is ignored when the test result equals the negation. With a plain filter a
        // passing entity gives true == false, so the trace can hit it; with a negated filter the
        // same entity gives true == true and is skipped.
        return pass == m_filter->IsNegated();
    }

private:
    BaseFilter* m_filter;
};

}  // namespace

// --- BeamEntity.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& BeamEntity::StaticClassDesc() {
    using B = BeamEntity;
    // Static because desc keeps a pointer to these entries for the rest of the run.
    static const ClassDescEntry entries[] = {
        DescProperty("m_color", offsetof(B, m_color), PROP_COLOR, kLevel, "base_color"),
        DescProperty("m_size", offsetof(B, m_size), PROP_FLOAT, kLevel, "size"),
        DescProperty("m_width", offsetof(B, m_width), PROP_FLOAT, kLevel, "width"),
        DescProperty("m_soft", offsetof(B, m_soft), PROP_BOOL, kLevel, "soft"),
        DescProperty("m_hasHalo1", offsetof(B, m_hasHalo1), PROP_BOOL, kLevel, "has_halo_1"),
        DescProperty("m_hasHalo2", offsetof(B, m_hasHalo2), PROP_BOOL, kLevel, "has_halo_2"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "BeamEntity",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

BeamEntity* BeamEntity::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<BeamEntity*>(entity) : nullptr;
}

// Registers the classes on first use if nobody has done so yet. The slot is asked for as a
// non-soft beam, since m_soft is not known here; RebuildBeam swaps it later. Updating stays off
// until ApplyHalos finds a halo to think for.
BeamEntity::BeamEntity() {
    if (!s_record) RegisterBeamClasses();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNoPhysics, true);
    if (rend::BeamSystem* beams = rend::GetBeamSystem()) m_beamSlot = beams->AddBeam(false, 0);
    SetUpdating(false);
    m_halo1 = TakeHalo();
    m_halo2 = TakeHalo();
}

BeamEntity::~BeamEntity() {
    GiveHalo(m_halo1);
    GiveHalo(m_halo2);
    FreeBeam(m_beamSlot);
}

void BeamEntity::UpdateBeamPoints() {
    rend::BeamSystem* beams = rend::GetBeamSystem();
    if (!beams || m_beamSlot < 0) return;
    const Matrix44& m = GetWorldTransform();
    // The beam runs from the entity's origin along row 1 of its matrix, the local Y axis. With an
    // identity matrix and m_size 3 it ends at (0, 3, 0); a scaled matrix stretches it.
    const Vec3 start = m.GetTranslation();
    beams->SetBeam(start, start + m.GetRow(1) * m_size, m_width, m_beamSlot);
}

void BeamEntity::RebuildBeam() {
    rend::BeamSystem* beams = rend::GetBeamSystem();
    if (!beams) return;
    // A slot refused at construction (the system full or not yet made) is
    // asked for again.
    if (m_soft || m_beamSlot < 0) {
        // Softness is handed over only in AddBeam, so a soft beam has to trade the plain slot from
        // the constructor for a new one. The new slot knows neither colour nor points, which is
        // why both are sent below.
        FreeBeam(m_beamSlot);
        m_beamSlot = beams->AddBeam(m_soft, 0);
    }
    if (rend::BeamRecord* b = beams->Beam(m_beamSlot)) b->color = m_color;
    UpdateBeamPoints();
}

void BeamEntity::ApplyHalos() {
    if (m_halo1) m_halo1->enabled = m_hasHalo1 ? 1 : 0;
    if (m_halo2) m_halo2->enabled = m_hasHalo2 ? 1 : 0;
    SetUpdating(m_hasHalo1 || m_hasHalo2);
}

// Reads the definition, falling back to the same defaults when it is invalid. The slot gets its
// colour and points here already; PostSpawn sends them again after settling the slot.
void BeamEntity::Spawn(const ScriptDict& def) {
    BaseEntity::Spawn(def);
    const bool valid = def.IsValid();
    m_size = valid ? def.GetFloatDefault("size", 3.0f) : 3.0f;
    m_width = valid ? def.GetFloatDefault("width", 1.0f) : 1.0f;
    const char* colourText = valid ? def.GetStringDefault("color", nullptr) : nullptr;
    m_color = 0xFFFFFFFFu;
    if (colourText && !ParseColor(colourText, m_color)) {
        VK2_ERROR("'%s': Can't read color", DefNameOf(this));
        // Back to white, whatever the failed parse left in the member.
        m_color = 0xFFFFFFFFu;
    }
    if (rend::BeamSystem* beams = rend::GetBeamSystem())
        if (rend::BeamRecord* b = beams->Beam(m_beamSlot)) b->color = m_color;
    UpdateBeamPoints();
    float largest = 0.0f;
    for (int i = 0; i < 2; ++i) {
        LensFlare* halo = Halo(i);
        const char* prefix = i == 0 ? "halo1" : "halo2";
        // Starts false, so a definition without this key means no halo.
        bool on = false;
        if (valid) def.GetBool(prefix, on);
        (i == 0 ? m_hasHalo1 : m_hasHalo2) = on;
        if (!halo) continue;
        char key[32];
        // Every call writes into the same buffer, so a returned key must be used before the next
        // call.
        auto k = [&](const char* rest) {
            std::snprintf(key, sizeof(key), "%s_%s", prefix, rest);
            return key;
        };
        halo->baseSize = valid ? def.GetFloatDefault(k("base_size"), 1.0f) : 1.0f;
        halo->sizeWarp = valid ? def.GetFloatDefault(k("size_warp"), 0.2f) : 0.2f;
        halo->occluderSize = valid ? def.GetFloatDefault(k("occl_size"), 1.0f) : 1.0f;
        // The angle is turned from degrees to radians and kept as a cosine: 60 degrees gives about
        // 0.5, and the default 180 gives about -1, the lowest value a cosine can take.
        halo->visCone = std::cos((valid ? def.GetFloatDefault(k("vis_angle"), 180.0f) : 180.0f) * 0.0174533f);
        const char* texture = valid ? def.GetStringDefault(k("texture"), nullptr) : nullptr;
        halo->SetTexture(texture && *texture ? texture : kDefaultFlareTexture);
        const char* haloColour = valid ? def.GetStringDefault(k("base_color"), nullptr) : nullptr;
        halo->colour = 0xFFFFFFFFu;
        if (haloColour && !ParseColor(haloColour, halo->colour)) {
            VK2_ERROR("'%s': Can't read color", DefNameOf(this));
            halo->colour = 0xFFFFFFFFu;
        }
        halo->view = 0;
        halo->enabled = on ? 1 : 0;
        // Halos that are switched off count too, so turning one on later needs no new bounds.
        if (halo->occluderSize > largest) largest = halo->occluderSize;
    }
    // A cube around the origin with a tenth to spare: the default occluder size 1 gives -1.1 to
    // 1.1 on each axis. Without halo records it shrinks to a point.
    const float h = 1.1f * largest;
    SetLocalBounds({-h, -h, -h}, {h, h, h});
}

bool BeamEntity::PostSpawn() {
    RebuildBeam();
    ApplyHalos();
    return BaseEntity::PostSpawn();
}

// Runs only while ApplyHalos has switched updating on, that is, while at least one has-halo member
// is set.
void BeamEntity::Think() {
    if (m_hasHalo1 && m_halo1) m_halo1->UpdateVisibility();
    if (m_hasHalo2 && m_halo2) m_halo2->UpdateVisibility();
}

void BeamEntity::PrepareRender() {
    const Matrix44 world = GetWorldTransform();
    if (HasFlag(EntityFlags::kHidden) || IsRemoved()) return;
    // The streak is stamped before the scene item is looked at, so only the halos depend on the
    // item's visibility.
    Stamp(m_beamSlot);
    const rend::SceneItem* item = rend::Scene::GetItem(m_sceneItem);
    // The halos need an item stamped in the current frame with at least one of its low 16
    // visibility bits set; an older stamp means the bits are not from this frame.
    if (!item || item->frameStamp != rend::GetSceneState().frameCounter || (item->visibility & 0xFFFFu) == 0) return;
    if (m_hasHalo1 && m_halo1) m_halo1->Render(world, m_sceneItem);
    if (m_hasHalo2 && m_halo2) m_halo2->Render(world, m_sceneItem);
}

void BeamEntity::DrawDebug() {
    const Matrix44& m = GetWorldTransform();
    const Vec3 start = m.GetTranslation();
    rend::DebugDrawLine(start, start + m.GetRow(1) * m_size, 0xFFFFFFFFu);
    if (m_hasHalo1 && m_halo1) m_halo1->DrawDebug(m);
    if (m_hasHalo2 && m_halo2) m_halo2->DrawDebug(m);
}

bool BeamEntity::SetProperty(const char* key, const char* text) {
    const char* rest = nullptr;
    const int h = HaloOfKey(key, rest);
    // A halo that accepts the key ends the call here, as nothing on the beam itself has changed. A
    // key it refuses goes on to the entity's own properties.
    if (h >= 0 && Halo(h) && Halo(h)->SetProperty(rest, text)) return true;
    const bool wasSoft = m_soft;
    const bool result = BaseEntity::SetProperty(key, text);
    // A change of softness needs a new slot, for the reason given in RebuildBeam. The points and
    // colour sent afterwards fill it.
    if (m_soft != wasSoft) {
        FreeBeam(m_beamSlot);
        if (rend::BeamSystem* beams = rend::GetBeamSystem()) m_beamSlot = beams->AddBeam(m_soft, 0);
    }
    UpdateBeamPoints();
    if (rend::BeamSystem* beams = rend::GetBeamSystem())
        if (rend::BeamRecord* b = beams->Beam(m_beamSlot)) b->color = m_color;
    ApplyHalos();
    return result;
}

bool BeamEntity::GetProperty(const char* key, Variant& value) {
    const char* rest = nullptr;
    const int h = HaloOfKey(key, rest);
    // Unlike in SetProperty, the halo's answer is final here, even when it does not know the key.
    if (h >= 0 && Halo(h)) return Halo(h)->GetProperty(rest, value);
    return BaseEntity::GetProperty(key, value);
}

bool BeamEntity::Load(xml::Node node) {
    if (!BaseEntity::Load(node)) return false;
    for (int i = 0; i < 2; ++i) {
        LensFlare* halo = Halo(i);
        if (!halo) continue;
        for (const char* rest : kHaloKeys) {
            char key[32];
            // Halo indices count from 0 and the attribute names from 1, so index 0 reads
            // "halo1_base_size" and so on. Attributes that are absent leave the halo's value
            // alone.
            std::snprintf(key, sizeof(key), "halo%d_%s", i + 1, rest);
            pugi::xml_attribute a = node.attribute(key);
            if (a) halo->SetProperty(rest, a.value());
        }
    }
    return true;
}

// Only halos that are switched on are written. LoadRuntime must read in the same order, and the
// base goes first because the has-halo flags are saved members that decide which halo blocks
// follow.
void BeamEntity::SaveRuntime(SaveGame& save) {
    BaseEntity::SaveRuntime(save);
    if (m_hasHalo1 && m_halo1) m_halo1->SaveRuntime(save);
    if (m_hasHalo2 && m_halo2) m_halo2->SaveRuntime(save);
}

void BeamEntity::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    if (m_hasHalo1 && m_halo1) m_halo1->LoadRuntime(save);
    if (m_hasHalo2 && m_halo2) m_halo2->LoadRuntime(save);
    RebuildBeam();
}

void BeamEntity::SetTransform(const Matrix44& m) {
    // The base must store the new matrix first, since UpdateBeamPoints reads it back through
    // GetWorldTransform.
    BaseEntity::SetTransform(m);
    UpdateBeamPoints();
}

void BeamEntity::MoveTransform(const Matrix44& m) {
    BaseEntity::MoveTransform(m);
    UpdateBeamPoints();
}

// --- EnvBeam.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& EnvBeam::StaticClassDesc() {
    using E = EnvBeam;
    // Targets and filter appear twice: the keyed name set in the level, and the handle PostSpawn
    // finds from it. Saving the handles lets a loaded beam go on without looking the names up
    // again.
    static const ClassDescEntry entries[] = {
        DescProperty("m_beamStart", offsetof(E, m_beamStart), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_beamStartName", offsetof(E, m_beamStartName), PROP_NAME, kLevel, "beam_start"),
        DescProperty("m_beamEnd", offsetof(E, m_beamEnd), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_beamEndName", offsetof(E, m_beamEndName), PROP_NAME, kLevel, "beam_end"),
        DescProperty("m_filter", offsetof(E, m_filter), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_filterName", offsetof(E, m_filterName), PROP_NAME, kLevel, "filter"),
        DescProperty("m_beamStartVec", offsetof(E, m_beamStartVec), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_beamEndVec", offsetof(E, m_beamEndVec), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_startDisabled", offsetof(E, m_startDisabled), PROP_BOOL, kLevel, "start_disabled"),
        DescProperty("m_active", offsetof(E, m_active), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_hitSomeone", offsetof(E, m_hitSomeone), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_beamIntensity", offsetof(E, m_beamIntensity), PROP_FLOAT, kLevel, "beam_intensity"),
        DescProperty("m_touchedEvent", offsetof(E, m_touchedEvent), PROP_EVENT_LIST,
                     DescFlags::kSaved | DescFlags::kEvent, "OnTouched"),
        DescAction("ActionTurnOn", "TurnOn", static_cast<ActionHandler>(&E::ActionTurnOn)),
        DescAction("ActionTurnOff", "TurnOff", static_cast<ActionHandler>(&E::ActionTurnOff)),
        DescAction("ActionToggle", "Toggle", static_cast<ActionHandler>(&E::ActionToggle)),
        ThinkEntry("ActiveThink", static_cast<EntityMethod>(&E::ActiveThink)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "EnvBeam",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

EnvBeam* EnvBeam::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<EnvBeam*>(entity) : nullptr;
}

// Starts visible and thinking, to match m_active being true by default. The slot is not taken
// until CreateLaser.
EnvBeam::EnvBeam() {
    if (!s_record) RegisterBeamClasses();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetAlwaysVisible(true);
    SetHiddenFlag(false);
    SetThink(&EnvBeam::ActiveThink);
}

EnvBeam::~EnvBeam() {
    FreeBeam(m_beamSlot);
    m_touchedEvent.Clear();
}

void EnvBeam::UpdateBeamPoints() {
    const BaseEntity* startEntity = Resolve(m_beamStart);
    const BaseEntity* endEntity = Resolve(m_beamEnd);
    const Vec3 start = startEntity ? const_cast<BaseEntity*>(startEntity)->GetPos() : GetPos();
    // Without an end entity the beam reaches 10 units along this entity's direction, even when it
    // starts at another entity.
    const Vec3 end = endEntity ? const_cast<BaseEntity*>(endEntity)->GetPos() : start + GetDirection() * 10.0f;
    // The limit is a squared length, so 10000 means 100 units: ends 120 apart give 14400 and are
    // refused. Refused points are logged, and the last accepted ones stay in use for both the slot
    // and the trace.
    if (Finite(start) && Finite(end) && (end - start).LengthSq() <= kMaxLengthSq) {
        m_beamStartVec = start;
        m_beamEndVec = end;
    } else {
        VK2_ERROR("EnvBeam::UpdateBeamPoints: incorrect start or end point for EnvBeam '%s', start = (%.3f %.3f %.3f), "
                  "end = (%.3f %.3f %.3f)",
                  GetName(), double(start.x), double(start.y), double(start.z), double(end.x), double(end.y),
                  double(end.z));
    }
    if (rend::BeamSystem* beams = rend::GetBeamSystem())
        if (m_beamSlot >= 0) beams->SetBeam(m_beamStartVec, m_beamEndVec, kLaserWidth, m_beamSlot);
}

void EnvBeam::CreateLaser() {
    rend::BeamSystem* beams = rend::GetBeamSystem();
    if (!beams) return;
    // Giving the old slot back first lets PostSpawn and LoadRuntime both call this without holding
    // two slots.
    FreeBeam(m_beamSlot);
    m_beamSlot = beams->AddLaserBeam();
    if (rend::BeamRecord* b = beams->Beam(m_beamSlot)) {
        b->intensity = m_beamIntensity;
        b->color = kLaserColour;
    }
    UpdateBeamPoints();
}

// Turns the level's names into handles, which waits until now because the named entities must
// exist. An empty or unknown target name leaves kNoEntity, and UpdateBeamPoints then falls back to
// this entity's own position or direction.
bool EnvBeam::PostSpawn() {
    BaseEntity* self = this;
    BaseEntity* start = m_beamStartName.IsEmpty() ? nullptr : ResolveEventTarget(m_beamStartName.CStr(), self, self);
    BaseEntity* end = m_beamEndName.IsEmpty() ? nullptr : ResolveEventTarget(m_beamEndName.CStr(), self, self);
    m_beamStart = start ? start->GetHandle() : kNoEntity;
    m_beamEnd = end ? end->GetHandle() : kNoEntity;
    m_filter = kNoEntity;
    if (!m_filterName.IsEmpty()) {
        BaseFilter* filter = BaseFilter::Cast(ResolveEventTarget(m_filterName.CStr(), self, self));
        // With a bad name m_filter stays kNoEntity, so the beam reacts to any entity its trace
        // hits.
        if (filter) m_filter = filter->GetHandle();
        else VK2_ERROR("Bad filter name '%s' for EnvBeam '%s'", m_filterName.CStr(), GetName());
    }
    // The laser is created even when disabled, so TurnOn has only flags and the think to set.
    if (m_startDisabled) TurnOff();
    CreateLaser();
    return BaseEntity::PostSpawn();
}

void EnvBeam::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    CreateLaser();
    // Chosen from m_active, which the base has just restored; the constructor had set the think
    // unconditionally.
    SetThink(m_active ? &EnvBeam::ActiveThink : nullptr);
}

void EnvBeam::ActiveThink() {
    m_hitSomeone = false;
    // Comes before the trace so that the line follows start and end entities that have moved.
    UpdateBeamPoints();
    BeamTouchFilter filter(BaseFilter::Cast(Resolve(m_filter)));
    TraceResult hit;
    TraceLine(&filter, m_beamStartVec, m_beamEndVec, hit, 2, 65);
    if (hit.entity) {
        // Fires on every think that finds an entity, not only on the first touch. m_hitSomeone is
        // still false while the event runs.
        m_touchedEvent.Fire(Variant(), hit.entity, this);
        m_hitSomeone = true;
    }
}

void EnvBeam::PrepareRender() {
    if (HasFlag(EntityFlags::kHidden) || IsRemoved()) return;
    Stamp(m_beamSlot);
}

void EnvBeam::DrawDebug() {
    const Vec3 p = GetPos();
    rend::DebugDrawPoint(p, 0.3f, 0.6f, 0x0000FFFFu);
    rend::DebugDrawLine(p, m_beamStartVec, 0xFF00FFFFu);
    rend::DebugDrawLine(p, m_beamEndVec, 0xFF00FFFFu);
}

bool EnvBeam::SetProperty(const char* key, const char* text) {
    const bool result = BaseEntity::SetProperty(key, text);
    // The beam record holds its own copy of the intensity, so the value the base has just stored
    // is passed on.
    if (key && !std::strcmp(key, "beam_intensity"))
        if (rend::BeamSystem* beams = rend::GetBeamSystem())
            if (rend::BeamRecord* b = beams->Beam(m_beamSlot)) b->intensity = m_beamIntensity;
    return result;
}

void EnvBeam::TurnOn() {
    m_active = true;
    SetHiddenFlag(false);
    SetThink(&EnvBeam::ActiveThink);
}

// Hiding stops the stamping in PrepareRender and the null think stops the trace; the slot is kept
// for the next TurnOn. The three settings must change together, here and in TurnOn.
void EnvBeam::TurnOff() {
    m_active = false;
    SetHiddenFlag(true);
    SetThink(nullptr);
}

void EnvBeam::ActionTurnOn(const ActionArgs&) { TurnOn(); }
void EnvBeam::ActionTurnOff(const ActionArgs&) { TurnOff(); }
void EnvBeam::ActionToggle(const ActionArgs&) {
    if (m_active) TurnOff();
    else TurnOn();
}

// Fills both records at once, so whichever beam class is constructed first also registers the
// other.
void RegisterBeamClasses() {
    BeamEntity::s_record =
        FillEntityClassRecord("BeamEntity", sizeof(BeamEntity), &CreateClassInstance<BeamEntity>, nullptr);
    EnvBeam::s_record = FillEntityClassRecord("EnvBeam", sizeof(EnvBeam), &CreateClassInstance<EnvBeam>, nullptr);
}

}  // namespace vk2::ai
