// The rune runner's board objects: the rune with its fuse and cross of
// flames, and the wall, breakable or solid, with its broken model and the
// drop-in of the walls that close the board.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/clock/game_clock.h"
#include "chess/battle/chess_piece_entity.h"
#include "chess/runerunner/rune_runner.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/frame_commands.h"
#include "render/material/technique.h"
#include "render/model/anim_names.h"
#include "render/model/model_manager.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "script/script_server.h"

namespace vk2::ai {

// Both records stay null until RegisterRuneRunnerClasses runs; until then each Cast returns null.
ClassInfo* RuneRunnerBomb::s_record = nullptr;
ClassInfo* RuneRunnerWall::s_record = nullptr;

namespace {

// Pins 0 to 4 of a wall map to render pins 11 to 15.
constexpr int kWallFirstPin = 11;
constexpr uint32_t kWallPinCount = 5;
constexpr uint32_t kWallParamCount = 3;

// The flames' directions in their order: +x, -x, +z, -z.
const Vec3 kFlameDirections[4] = {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};

int ScriptWallSetPin(ScriptMethodArgs* a)
{
    // A negative script number turns into a huge unsigned one, so the range check in SetPinValue
    // refuses it.
    if (auto* w = a->Self<RuneRunnerWall>(*RuneRunnerWall::s_record))
        w->SetPinValue(uint32_t(a->GetInt(1)), uint32_t(a->GetInt(2)));
    return 0;
}
int ScriptWallSetParam(ScriptMethodArgs* a)
{
    if (auto* w = a->Self<RuneRunnerWall>(*RuneRunnerWall::s_record))
        w->SetMaterialParamValue(uint32_t(a->GetInt(1)), a->GetFloat(2));
    return 0;
}

// A missing definition, a missing key and an empty text all give null, so callers need only one
// test.
const char* DefString(const BaseEntity* e, const char* key)
{
    const EntityDef* def = e ? e->GetDef() : nullptr;
    const char* text = nullptr;
    if (def && def->table.IsValid() && def->table.GetString(key, text) && text && *text)
        return text;
    return nullptr;
}

float DefFloat(const BaseEntity* e, const char* key, float fallback)
{
    const EntityDef* def = e ? e->GetDef() : nullptr;
    return def && def->table.IsValid() ? def->table.GetFloatDefault(key, fallback) : fallback;
}

// The effect children of an entity.
template <typename Fn>
void ForEachChildEffect(BaseEntity* parent, Fn fn)
{
    BaseEntity* child = parent->GetFirstChild();
    while (child) {
        // The sibling is read before fn runs, because fn may take the child out of the list, as
        // the clean-up in RuneRunnerBomb::Think does.
        BaseEntity* next = child->GetNextSibling();
        if (auto* effect = dynamic_cast<EffectEntity*>(child))
            fn(effect);
        child = next;
    }
}

}  // namespace

// The null pair ends the table. A const object has internal linkage by default in C++, so extern
// is needed for other source files to see it.
extern const ScriptMethod kRuneRunnerWallMethods[] = {
    {"SetPinValue", ScriptWallSetPin},
    {"SetMaterialParamValue", ScriptWallSetParam},
    {nullptr, nullptr},
};

// --- The rune.

RuneRunnerBomb* RuneRunnerBomb::Cast(BaseEntity* entity)
{
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<RuneRunnerBomb*>(entity) : nullptr;
}

RuneRunnerBomb::RuneRunnerBomb()
{
    // The first object built registers the classes, so SetClassInfo never depends on an earlier
    // registration call.
    if (!s_record)
        RegisterRuneRunnerClasses();
    SetClassInfo(s_record);
}

void RuneRunnerBomb::Spawn(const ScriptDict& def)
{
    AnimatedEntity::Spawn(def);
    if (def.IsValid())
        m_wrapWorldTransform = def.GetBoolDefault("wrap_world_transform", m_wrapWorldTransform);
    if (EffectEntity* fuse = CreateDefEffect(this, "effect", false))
        BindToBone(0, fuse, this);
    timer = def.IsValid() ? def.GetFloatDefault("timeout", 2.0f) : 2.0f;
    // One point of health makes the rune something that can be killed; Killed then shortens the
    // fuse instead of removing it.
    SetFlag(EntityFlags::kDamageable, true);
    m_maxHealth = 1.0f;
    m_health = 1.0f;
    UpdateActivity(rend::GetActivityId("IDLE"), true);
    SetUpdating(true);
}

// timer has two lives: first the fuse, then, once Explode has reset it, the time the flames last.
// The fuse runs only while the game state is 2, but an explosion already begun burns out in any
// state.
void RuneRunnerBomb::Think()
{
    const float dt = GameClock::delta;
    if (!exploded) {
        if (RuneRunner::Game().state == 2) {
            timer -= dt;
            if (timer <= 0.0f)
                Explode();
        }
    } else {
        timer -= dt;
        StartDueFlames(dt);
        if (timer <= 0.0f) {
            pendingFlames.clear();
            ForEachChildEffect(this, [this](EffectEntity* effect) {
                // The effects are detached before they are stopped, so they are no longer children
                // when the rune itself is removed.
                RemoveChild(effect);
                effect->StopAndKill();
            });
            if (!IsRemoved())
                Remove();
            return;
        }
    }
    AnimatedEntity::Think();
}

// Being killed sets the rune off through its fuse, not at once: with 1.5 s left it drops to 0.1 s,
// while 0.05 s stays as it is. After the explosion timer measures the flames, so it is left alone.
void RuneRunnerBomb::Killed(const DamageInfo& info)
{
    BaseEntity::Killed(info);
    if (!exploded)
        timer = std::min(timer, 0.1f);
}

void RuneRunnerBomb::Explode()
{
    if (exploded)
        return;
    SetFlag(EntityFlags::kDead, true);
    // Set before any cell is exploded, so a nested call returns at once and Killed can't shorten
    // the new timer.
    exploded = true;
    timer = DefFloat(this, "explosion_duration", 2.0f);
    ForEachChildEffect(this, [](EffectEntity* effect) { effect->Remove(); });
    // The rune's model goes before the effects are bound: hiding hides the
    // children too, and the explosion must show.
    SetDrawingDisabled(true);
    EffectEntity* centre = CreateDefEffect(this, "explosion_effect_center", true);
    if (centre)
        BindToBone(0, centre, this);
    PlayDefSound("explosion_sound", this, 0, 3);
    for (RuneRunnerPiece* p : RuneRunner::Game().playerPieces)
        RuneRunner::Rumble(p, 0.15f, timer);
    // Without a centre effect the method ends before any cell is exploded; the timer still runs
    // down to the removal in Think.
    if (!centre)
        return;
    EntityContainer* container = GetEntityContainer();
    BaseEntity* owner = container && this->owner != kNoEntity ? container->GetEntity(this->owner) : nullptr;
    // Measuring from the cell centre puts every point of the cross on a centre too, even if the
    // rune lies off it.
    const Vec3 c = RuneRunner::GetCellCentre(GetPos());
    RuneRunner::ExplodeCell(c, this, owner, timer);
    // The flames are bound to the rune, so their world position and direction must be converted
    // into its space.
    const Matrix44 toLocal = Matrix44::InvertRigid(GetWorldTransform());
    for (const Vec3& dir : kFlameDirections)
        for (int i = 1; i <= radius; ++i) {
            const Vec3 point = c + dir * (4.0f * float(i));
            // Every cell explodes now; only the visible flames are delayed. With radius 2 an arm
            // covers the cells 4 and 8 units out, nine cells at most with the centre. show and
            // goOn are separate, so a cell can show a flame and still end the arm.
            const FlameStep step = RuneRunner::ExplodeCell(point, this, owner, timer);
            if (step.show)
                if (EffectEntity* flame = CreateDefEffect(this, "explosion_effect", false)) {
                    Matrix44 local;
                    local.SetFromDirection(toLocal.TransformVector(dir));
                    local.SetTranslation(toLocal.TransformPoint(point));
                    BindToBone(0, flame, this);
                    flame->SetLocalTransform(local);
                    // The cross spreads outwards: a cell further out starts
                    // a tenth of a second later.
                    flame->StopPlaying();
                    // Kept as a handle, since the effect may be gone by the time its delay ends.
                    // The explosion must outlast the delay, 0.2 s for the second cell, as Think
                    // clears the list when the timer ends.
                    pendingFlames.push_back({flame->GetHandle(), 0.1f * float(i)});
                }
            if (!step.goOn)
                break;
        }
}

// Counts the delays down and packs the waiting flames to the front of the same vector; kept never
// passes the element being read.
void RuneRunnerBomb::StartDueFlames(float dt)
{
    if (pendingFlames.empty())
        return;
    EntityContainer* container = GetEntityContainer();
    size_t kept = 0;
    for (PendingFlame& f : pendingFlames) {
        f.delay -= dt;
        // The small tolerance absorbs rounding from repeated subtraction, which could otherwise
        // hold a flame back for one more frame.
        if (f.delay > 1e-4f) {
            pendingFlames[kept++] = f;
            continue;
        }
        if (auto* flame = container ? dynamic_cast<EffectEntity*>(container->GetEntity(f.effect)) : nullptr)
            if (!flame->IsRemoved())
                flame->RestartPlaying(true);
    }
    pendingFlames.resize(kept);
}

// --- The wall.

RuneRunnerWall* RuneRunnerWall::Cast(BaseEntity* entity)
{
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<RuneRunnerWall*>(entity) : nullptr;
}

RuneRunnerWall::RuneRunnerWall()
{
    if (!s_record)
        RegisterRuneRunnerClasses();
    SetClassInfo(s_record);
}

bool RuneRunnerWall::Precache()
{
    const bool ok = AnimatedEntity::Precache();
    // Loads the model that Killed will switch to. Its outcome doesn't affect the returned value.
    if (const char* broken = DefString(this, "brake_model"))
        if (rend::ModelManager* models = rend::GetModelManager())
            models->Precache(broken, false);
    return ok;
}

// False means only a bad pin number; a wall without a render instance still returns true, though
// nothing is stored. Only the low byte of value is used, so 256 becomes 0.
bool RuneRunnerWall::SetPinValue(uint32_t pin, uint32_t value)
{
    if (pin >= kWallPinCount) {
        VK2_ERROR("invalid Pin number %d", int(pin));
        return false;
    }
    EntityRenderInstance* instance = GetRenderInstance();
    if (!instance)
        return true;
    const uint8_t byte = uint8_t(value);
    // The value is kept in the instance and, if a render entity exists, also sent to it directly.
    instance->pinWord = rend::SetPinMasked(&instance->pinMask, byte, instance->pinWord, kWallFirstPin + int(pin));
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setPin)
        hooks.setPin(instance->renderEntity, kWallFirstPin + int(pin), byte);
    return true;
}

bool RuneRunnerWall::SetMaterialParamValue(uint32_t index, float value)
{
    if (index >= kWallParamCount) {
        VK2_ERROR("invalid material parameter index %d", int(index));
        return false;
    }
    // Stored even when nothing is rendered yet, so GetMaterialParamValue returns the last value
    // set.
    m_params[index] = value;
    m_paramSet[index] = true;
    EntityRenderInstance* instance = GetRenderInstance();
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance && instance->renderEntity && hooks.setMaterialParam)
        hooks.setMaterialParam(instance->renderEntity, int(index), value);
    return true;
}

// Raises pin 1 and sets parameter 1 to 1; Think then lowers the parameter to 0 over one second and
// clears the pin. Updating must be on for that countdown to run.
void RuneRunnerWall::StartDropIn()
{
    SetPinValue(1, 1);
    SetMaterialParamValue(1, 1.0f);
    dropInTimer = 1.0f;
    SetUpdating(true);
}

void RuneRunnerWall::Think()
{
    AnimatedEntity::Think();
    if (dropInTimer > 0.0f) {
        dropInTimer -= GameClock::delta;
        // Clamped because the last frame usually overshoots: with 0.01 s left and a frame of 0.03
        // s, the parameter ends at 0, not -0.02.
        SetMaterialParamValue(1, std::max(dropInTimer, 0.0f));
        if (dropInTimer <= 0.0f)
            SetPinValue(1, 0);
    }
    // A dead wall stays until its death activity is over; only then is the pickup in its cell
    // revealed and the wall removed.
    if (HasFlag(EntityFlags::kDead) && IsActivityDone() && !IsRemoved()) {
        RuneRunner::RevealPickup(GetPos());
        Remove();
    }
}

void RuneRunnerWall::Killed(const DamageInfo& info)
{
    BaseEntity::Killed(info);
    if (const char* broken = DefString(this, "brake_model")) {
        if (MessageBus* bus = GetMessageBus())
            bus->Send({125, 0, 0});
        // The transform is saved before the model changes and put back after, so the broken model
        // stands exactly where the wall stood.
        const Matrix44 m = GetWorldTransform();
        SetModelByName(nullptr, broken);
        SetTransform(m);
    }
    // Played after the swap, so it runs on the broken model if there is one, else on the wall's
    // own. Updating is switched on because Think must notice the end.
    PlayActivity(rend::GetActivityId("DEATH1"), false, true, false);
    SetUpdating(true);
}

void RuneRunnerWall::HandleFrameCommand(const rend::FrameCommand& command, float offset)
{
    AnimatedEntity::HandleFrameCommand(command, offset);
    if (command.command == FrameCommandKind::kScriptRun && command.text)
        RunScriptFrameCommand(this, command.text);
}

}  // namespace vk2::ai
