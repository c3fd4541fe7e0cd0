/*
 * Plays one particle effect as a world entity by passing the entity system's calls on to a single
 * ParticleEffectInstance, m_effect. SetEffect readies the instance, the bounds and the render
 * flag; starting and stopping then change the instance and, where a later think is needed, put the
 * entity on the updating list. Think advances the effect, and once nothing plays and no particle
 * is left it removes the entity or takes it off the list. The velocity handed to the particles
 * comes from lastPosition, so code that places the entity without meaning motion has to refresh
 * that field too.
 */
#include "entity/effect_entity.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/files/page_pool.h"
#include "core/text/path.h"
#include "core/text/text_parse.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/save_game.h"
#include "entity/variant.h"
#include "render/commands/debug_draw.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"

namespace vk2::ai {
namespace {

// Made on the first call, so the class record can be used during start-up whatever the order in
// which static objects are built.
PagePool& EffectPool() {
    static PagePool pool(sizeof(EffectEntity), 32 * 1024);
    return pool;
}

// Builds the entity in place in a pool slot. Null means the pool gave no room, and then no
// constructor has run.
vk2Unk* CreateEffect() {
    void* room = EffectPool().Take();
    return room ? new (room) EffectEntity : nullptr;
}

// Partner of CreateEffect: the destructor runs by hand because the memory came from the pool, not
// from plain new. It must come before Give, which may hand the slot to the next entity.
void DestroyEffect(vk2Unk* object) {
    if (!object) return;
    object->~vk2Unk();
    EffectPool().Give(object);
}

// "x y z" with missing values 0.
Vec3 ParseOffset(const char* text) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (text) std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]);
    return {v[0], v[1], v[2]};
}

// Normalizes copies, so the caller's strings stay as they are. Null counts as an empty path, which
// makes two nulls equal.
bool SamePath(const char* a, const char* b) {
    PathString x = a ? a : "";
    PathString y = b ? b : "";
    PathNormalize(x);
    PathNormalize(y);
    return x == y;
}

// --- Script methods.
EffectEntity* Self(ScriptMethodArgs* a) { return a->Self<EffectEntity>(EffectEntity::s_classInfo); }

// Pushes a value even when the object is not an effect entity (false then), so the returned result
// count of 1 holds on both paths.
int ScriptIsPlayed(ScriptMethodArgs* a) {
    EffectEntity* e = Self(a);
    a->PushBool(e && e->IsPlaying());
    return 1;
}
int ScriptStart(ScriptMethodArgs* a) {
    if (EffectEntity* e = Self(a)) e->StartPlaying(a->GetBool(1));
    return 0;
}
int ScriptRestart(ScriptMethodArgs* a) {
    if (EffectEntity* e = Self(a)) e->RestartPlaying(a->GetBool(1));
    return 0;
}
int ScriptStop(ScriptMethodArgs* a) {
    if (EffectEntity* e = Self(a)) e->StopPlaying();
    return 0;
}
int ScriptStopAndKill(ScriptMethodArgs* a) {
    if (EffectEntity* e = Self(a)) e->StopAndKill();
    return 0;
}
int ScriptSetEffect(ScriptMethodArgs* a) {
    if (EffectEntity* e = Self(a)) e->SetEffectByName(a->GetString(1));
    return 0;
}
int ScriptKillAfterPlay(ScriptMethodArgs* a) {
    if (EffectEntity* e = Self(a)) e->SetKillAfterPlay();
    return 0;
}
int ScriptSetRate(ScriptMethodArgs* a) {
    if (EffectEntity* e = Self(a)) e->SetRate(a->GetFloat(1));
    return 0;
}

// The names scripts call, ended by the null pair. A new method goes above that pair.
const ScriptMethod kEffectScriptMethods[] = {
    {"IsPlayed", ScriptIsPlayed},
    {"Start", ScriptStart},
    {"Restart", ScriptRestart},
    {"Stop", ScriptStop},
    {"StopAndKill", ScriptStopAndKill},
    {"SetEffect", ScriptSetEffect},
    {"KillAfterPlay", ScriptKillAfterPlay},
    {"SetRate", ScriptSetRate},
    {nullptr, nullptr},
};

}  // namespace

// Create and destroy must stay a pair, since both work on the same pool. An entity made here and
// deleted in the plain way would never return its slot.
ClassInfo EffectEntity::s_classInfo("EffectEntity", sizeof(EffectEntity), &CreateEffect, &DestroyEffect,
                                    &BaseEntity::s_classInfo, kEffectScriptMethods);

void FreeEffectEntityPool() { EffectPool().FreePages(); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The warning is turned off around this function because offsetof is used on a class with virtual
// functions and a base, which is not standard layout.
const ClassDesc& EffectEntity::StaticClassDesc() {
    using E = EffectEntity;
    // Static because desc keeps a pointer to the array after the function returns.
    static const ClassDescEntry entries[] = {
        DescProperty("m_startupPlay", offsetof(E, m_startupPlay), PROP_BOOL, DescFlags::kSaved | DescFlags::kKeyed,
                     "isPlayed"),
        DescProperty("m_hasLocalTransform", offsetof(E, m_hasLocalTransform), PROP_BOOL, DescFlags::kSaved, nullptr),
        DescProperty("m_effectSet", offsetof(E, m_effectSet), PROP_BOOL, DescFlags::kSaved, nullptr),
        DescAction("ActionStart", "Start", static_cast<ActionHandler>(&E::ActionStart)),
        DescAction("ActionStartKillAfterPlay", "StartKillAfterPlay",
                   static_cast<ActionHandler>(&E::ActionStartKillAfterPlay)),
        DescAction("ActionStop", "Stop", static_cast<ActionHandler>(&E::ActionStop)),
        DescAction("ActionStopImmediately", "StopImmediately", static_cast<ActionHandler>(&E::ActionStopImmediately)),
        DescAction("ActionPause", "Pause", static_cast<ActionHandler>(&E::ActionPause)),
        DescAction("ActionToggle", "Toggle", static_cast<ActionHandler>(&E::ActionToggle)),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "EffectEntity",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// Starts idle and undrawn: SetEffect clears kNothingToRender once there is a set, and the playing
// calls bring the entity onto the updating list.
EffectEntity::EffectEntity() {
    SetClassInfo(&s_classInfo);
    m_flags = static_cast<uint16_t>(m_flags | EntityFlags::kNothingToRender | EntityFlags::kNoPhysics);
    SetUpdating(false);
}

EffectEntity::~EffectEntity() { m_effect.Clear(); }

EffectEntity* EffectEntity::Cast(BaseEntity* entity) {
    return entity && entity->IsKindOf(s_classInfo) ? static_cast<EffectEntity*>(entity) : nullptr;
}

EffectEntity* EffectEntity::Create() { return BaseEntity::CreateEffectEntity(); }

// --- Placement.

Matrix44 EffectEntity::GetEffectMatrix() {
    // The local transform is applied first, inside the entity's space, then the world transform. A
    // turned entity therefore swings its offset effect around with it.
    const Matrix44& world = GetWorldTransform();
    return m_hasLocalTransform ? Matrix44::Multiply(m_localTransform, world) : world;
}

// Gives the translation of GetEffectMatrix without multiplying two whole matrices.
Vec3 EffectEntity::GetEffectPosition() {
    return m_hasLocalTransform ? GetWorldTransform().TransformPoint(m_localTransform.GetTranslation()) : GetPos();
}

void EffectEntity::GetEffectBounds(Vec3& outMin, Vec3& outMax) {
    if (!m_hasLocalTransform) {
        GetWorldBounds(outMin, outMax);
        return;
    }
    // Recomputed from the local box and the full effect matrix, because the entity's own world
    // bounds know nothing of the local transform.
    TransformBounds(GetEffectMatrix(), m_localMin, m_localMax, outMin, outMax);
}

// Hands the scene the box and position of the effect, not of the bare entity. It does nothing
// without an own scene item or a setBox hook, so callers need not test for either.
void EffectEntity::TellSceneBounds() {
    const EntitySceneHooks& hooks = GetEntitySceneHooks();
    if (m_sceneItem < SceneItems::kFirstOwn || !hooks.setBox) return;
    Vec3 lo, hi;
    GetEffectBounds(lo, hi);
    hooks.setBox(m_sceneItem, lo, hi, GetEffectPosition());
}

void EffectEntity::SetLocalTransform(const Matrix44& m) {
    m_hasLocalTransform = true;
    m_localTransform = m;
    // Without this the next think would read the new offset as motion: 5 units at an invDelta of
    // 50 would give the particles a velocity of 250.
    m_effect.lastPosition = GetWorldTransform().TransformPoint(m.GetTranslation());
}

void EffectEntity::SetLocalOffset(const Vec3& offset) { SetLocalTransform(Matrix44::FromTranslation(offset)); }

// --- Playing.

const char* EffectEntity::GetEffectName() const {
    if (m_effect.effectSet)
        if (ParticleBackend* backend = GetParticleBackend())
            if (const char* name = backend->GetEffectName(m_effect.effectSet)) return name;
    // This pointer lasts only until m_effectName next changes, so a caller that keeps the name has
    // to copy it.
    return m_effectName.c_str();
}

void EffectEntity::PutOnUpdatingList() { SetUpdating(true); }

// A found set goes to SetEffect, which may replace the name stored here by the backend's own
// spelling.
void EffectEntity::SetEffectByName(const char* name) {
    m_effectName = name ? name : "";
    const EffectSet* set = FindEffectSet(name);
    if (set) {
        SetEffect(set);
        return;
    }
    // No set: the name is kept (level files, the "effect" property), and
    // there is nothing to draw or play.
    m_effect.Clear();
    m_effectSet = false;
    SetFlag(EntityFlags::kNothingToRender, true);
}

// A null set is ignored and the current effect stays; dropping an effect goes through
// SetEffectByName.
void EffectEntity::SetEffect(const EffectSet* set) {
    if (!set) return;
    // A view distance of zero or less means the entity sets none, so the console variable decides.
    // The effect gets 80 percent of it: a distance of 100 gives 80.
    float d = m_maxViewDist;
    if (d <= 0.0f) d = cvars::ai_maxViewDist.GetFloat();
    m_effect.Init(set, m_sceneItem, GetWorldTransform(), 0.8f * d);
    PutOnUpdatingList();
    if (ParticleBackend* backend = GetParticleBackend()) {
        // The box handed to the backend starts at one unit each way, so the bounds have defined
        // values whatever it writes.
        Vec3 lo{-1.0f, -1.0f, -1.0f}, hi{1.0f, 1.0f, 1.0f};
        backend->GetEffectBounds(set, lo, hi);
        SetLocalBounds(lo, hi);
        if (const char* name = backend->GetEffectName(set)) m_effectName = name;
    }
    // Must follow SetLocalBounds, since the box sent to the scene is built from the local bounds.
    TellSceneBounds();
    m_effect.lastPosition = GetEffectPosition();
    SetFlag(EntityFlags::kNothingToRender, false);
    m_effectSet = true;
}

// The kill flag is overwritten, so StartPlaying(false) also calls off an earlier kill-after-play.
// Time is not reset here, unlike in RestartPlaying.
void EffectEntity::StartPlaying(bool killAfterPlay) {
    m_effect.killAfterPlay = killAfterPlay;
    // Without a set nothing plays, so a kill-after-play effect goes at its
    // next think instead of waiting forever.
    m_effect.playing = m_effect.effectSet != nullptr;
    m_effect.StartEmitting();
    PutOnUpdatingList();
}

void EffectEntity::RestartPlaying(bool killAfterPlay) {
    m_effect.killAfterPlay = killAfterPlay;
    m_effect.playing = m_effect.effectSet != nullptr;
    m_effect.time = 0.0f;
    m_effect.RestartEmitting();
    PutOnUpdatingList();
}

// An idle entity may be off the updating list. Putting it back lets the next think remove it when
// it has nothing left to play.
void EffectEntity::SetKillAfterPlay() {
    m_effect.killAfterPlay = true;
    PutOnUpdatingList();
}

// Keeps the effect's time, where StopPlaying sets it to zero: paused at 1.5 it stays at 1.5.
void EffectEntity::PausePlaying() {
    m_effect.playing = false;
    m_effect.PauseEmitting();
}

void EffectEntity::StopPlaying() {
    m_effect.playing = false;
    m_effect.time = 0.0f;
    m_effect.StopEmitting();
}

void EffectEntity::StopAndKill() {
    m_effect.killAfterPlay = true;
    StopPlaying();
    // Off the updating list it would never think, so never go.
    PutOnUpdatingList();
}

// --- Actions.

void EffectEntity::ActionStart(const ActionArgs&) { StartPlaying(false); }
void EffectEntity::ActionStartKillAfterPlay(const ActionArgs&) { StartPlaying(true); }
void EffectEntity::ActionStop(const ActionArgs&) { StopPlaying(); }
void EffectEntity::ActionStopImmediately(const ActionArgs&) { m_effect.Reset(); }
void EffectEntity::ActionPause(const ActionArgs&) { PausePlaying(); }
// Looks at playing alone, so a paused effect, or a stopped one whose particles are still in the
// air, is started again.
void EffectEntity::ActionToggle(const ActionArgs&) {
    if (!m_effect.playing) StartPlaying(false);
    else StopPlaying();
}

// --- Entity operations.

void EffectEntity::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    if (!defTable.IsValid()) return;
    const char* name = nullptr;
    if (defTable.GetString("effect", name) && name) SetEffectByName(name);
    bool staticBehavior = false;
    // Set after the effect name is handled, so it lands on an instance that SetEffect has already
    // initialized. A table without the key leaves the value alone.
    if (defTable.GetBool("static_behavior", staticBehavior)) m_effect.staticBehavior = staticBehavior;
}

void EffectEntity::Think() {
    // Particles count as activity too, so a stopped effect goes on being updated until the last
    // one is gone.
    const bool active = m_effect.playing || m_effect.GetParticleCount() != 0;
    if (!active) {
        if (m_effect.killAfterPlay) Remove();
        else SetUpdating(false);
        return;
    }
    const Vec3 p = GetEffectPosition();
    // Distance since the last think times the inverse frame time: 0.5 units at an invDelta of 50
    // is a velocity of 25.
    const Vec3 velocity = (p - m_effect.lastPosition) * GameClock::invDelta;
    m_effect.lastPosition = p;
    m_effect.Update(GameClock::delta, velocity);
}

// A jump, not a movement: the instance is teleported and lastPosition follows, so the next think
// sees no velocity from it. The base call comes first because the effect matrix is built from the
// new world transform.
void EffectEntity::SetTransform(const Matrix44& m) {
    BaseEntity::SetTransform(m);
    TellSceneBounds();
    m_effect.Teleport(GetEffectMatrix());
    m_effect.lastPosition = GetEffectPosition();
}

// Leaves lastPosition alone on purpose of the velocity: the next think measures this step as real
// motion.
void EffectEntity::MoveTransform(const Matrix44& m) {
    BaseEntity::MoveTransform(m);
    TellSceneBounds();
    m_effect.SetTransform(GetEffectMatrix());
}

// Hiding skips only the drawing; Think does not look at the flag, so a hidden effect keeps
// running.
void EffectEntity::PrepareRender() {
    if (!HasFlag(EntityFlags::kHidden)) m_effect.Draw();
}

void EffectEntity::UpdateRenderSlot() {
    BaseEntity::UpdateRenderSlot();
    // The instance holds its own copy of the scene item, which must be renewed whenever the base
    // may have changed it.
    m_effect.sceneItem = m_sceneItem;
}

void EffectEntity::DrawDebug() {
    const Matrix44 m = GetEffectMatrix();
    rend::DebugDrawBox(rend::DebugBox{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}, m, 0xFF009900u);
    rend::DebugDrawAxes(m);
}

bool EffectEntity::SetProperty(const char* key, const char* text) {
    if (key && std::strcmp(key, "effect") == 0) {
        // Empty text is refused and the current effect stays.
        if (!text || !*text) return false;
        SetEffectByName(text);
        return true;
    }
    if (key && std::strcmp(key, "local_offset") == 0) {
        m_hasLocalTransform = true;
        m_localTransform = Matrix44::FromTranslation(ParseOffset(text));
        return true;
    }
    if (key && std::strcmp(key, "isPlayed") == 0) {
        const bool on = StrToBool(text);
        if (on) StartPlaying(false);
        else StopPlaying();
        // Remembers the choice as the startup state. The start and stop calls themselves never
        // write this field, so playing or stopping in the game does not change what is saved.
        m_startupPlay = on;
        return true;
    }
    return BaseEntity::SetProperty(key, text);
}

bool EffectEntity::GetProperty(const char* key, Variant& value) {
    if (key && std::strcmp(key, "effect") == 0) {
        value.SetString(GetEffectName());
        return true;
    }
    if (key && std::strcmp(key, "local_offset") == 0) {
        // Reports the translation only; a rotation set through SetLocalTransform does not show
        // here.
        value.SetVector3(m_localTransform.GetTranslation());
        return true;
    }
    return BaseEntity::GetProperty(key, value);
}

// --- Level files.

bool EffectEntity::Load(xml::Node node) {
    if (!BaseEntity::Load(node)) return false;
    pugi::xml_attribute effect = node.attribute("Effect");
    if (effect && *effect.value()) SetEffectByName(effect.value());
    // Worked out here as well because a node without an Effect attribute does not pass through
    // SetEffect. The instance keeps the square: a distance of 50 gives 40, stored as 1600.
    float d = m_maxViewDist;
    if (d <= 0.0f) d = cvars::ai_maxViewDist.GetFloat();
    m_effect.lodDistanceSq = (0.8f * d) * (0.8f * d);
    // Holds for each effect loaded from a level, whatever static_behavior its def gave.
    m_effect.staticBehavior = true;
    pugi::xml_attribute offset = node.attribute("local_offset");
    if (offset && *offset.value()) {
        m_hasLocalTransform = true;
        m_localTransform = Matrix44::FromTranslation(ParseOffset(offset.value()));
    }
    // SetEffect puts the entity on the updating list, so one that should not play at startup is
    // taken off again.
    if (!m_startupPlay) SetUpdating(false);
    return true;
}

bool EffectEntity::Save(xml::Node node) {
    if (!BaseEntity::Save(node)) return false;
    // The effect is written whenever it differs from the def's, and any
    // local offset that is not zero, so that writing a level back keeps both.
    const char* name = GetEffectName();
    const char* defEffect = nullptr;
    const bool defHasEffect = m_def && m_def->table.IsValid() && m_def->table.GetString("effect", defEffect) &&
                              defEffect;
    if (name && *name && (!defHasEffect || !SamePath(name, defEffect))) {
        // An attribute already there is reused, as append_attribute would add a second one of the
        // same name.
        pugi::xml_attribute a = node.attribute("Effect");
        if (!a) a = node.append_attribute("Effect");
        a.set_value(name);
    }
    const Vec3 offset = m_localTransform.GetTranslation();
    if (m_hasLocalTransform && (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f)) {
        char text[128];
        std::snprintf(text, sizeof(text), "%.3f %.3f %.3f", double(offset.x), double(offset.y), double(offset.z));
        pugi::xml_attribute a = node.attribute("local_offset");
        if (!a) a = node.append_attribute("local_offset");
        a.set_value(text);
    }
    return true;
}

// --- Save image.

void EffectEntity::SaveRuntime(SaveGame& save) {
    // LoadRuntime reads in exactly this order: base, effect, flag, then the matrix only when the
    // flag is set. A change to one must be made in both.
    BaseEntity::SaveRuntime(save);
    m_effect.Save(save);
    save.WriteBool(m_hasLocalTransform);
    if (m_hasLocalTransform) save.WriteMatrix(m_localTransform);
}

void EffectEntity::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    m_effect.sceneItem = m_sceneItem;
    if (m_effect.Load(save)) {
        if (m_effect.effectSet && GetParticleBackend()) m_effectName = GetParticleBackend()->GetEffectName(m_effect.effectSet);
    } else {
        // The image is refused, but the function runs on so that the flags below still match the
        // set the instance ended up with.
        save.Refuse();
    }
    // Derived from the loaded set, not read from the image, so m_effectSet and kNothingToRender
    // stay opposites.
    m_effectSet = m_effect.effectSet != nullptr;
    SetFlag(EntityFlags::kNothingToRender, !m_effectSet);
    uint8_t hasLocal = 0;
    if (save.ReadByte(hasLocal)) {
        m_hasLocalTransform = hasLocal != 0;
        if (m_hasLocalTransform) {
            Matrix44 m;
            save.ReadMatrix(m);
            m_localTransform = m;
        }
    }
    // Repeated so the entity's current item wins over anything m_effect.Load left there. The
    // bounds are told only now, when the local transform is known.
    m_effect.sceneItem = m_sceneItem;
    TellSceneBounds();
    // The next think must not take the local offset for motion.
    m_effect.lastPosition = GetEffectPosition();
}

}  // namespace vk2::ai
