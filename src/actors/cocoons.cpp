// The cocoons: harvest states, units, regrowth, the guard cocoon's puzzle
// and their records.
#include "actors/cocoons.h"

#include <cstddef>
#include <cstdlib>

#include "actors/player_character.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/kernel/logger.h"
#include "entity/entity_classes.h"
#include "entity/entity_defs.h"
#include "entity/entity_render.h"
#include "entity/variant.h"
#include "platform/random.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/model/anim_names.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"

namespace vk2::ai {

// Runs a cocoon as a small state machine. StartHarvest fixes the units it gives, the first
// SetHarvestProgress starts the harvest animation, and Think waits for that animation before it
// empties the cocoon or schedules its regrowth. OnHarvested is a separate call that ends usability
// and fires the event without touching m_state. A guard cocoon with a puzzle id turns that call
// into a reset to ready unless the puzzle is reported complete. Scripts read the results through
// the getters, which both classes share.
ClassInfo* Cocoon::s_record = nullptr;
ClassInfo* GuardCocoon::s_record = nullptr;

namespace {

// Saved with the game and also set from a level key; kSaveOnly entries have no key and hold
// run-time progress.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kCocoonPinBit = 1u << 28;
// A cocoon at rest animates only this near the camera (squared) or seen.
constexpr float kNearCameraSq = 25.0f;
constexpr float kMinRegrowDelay = 2.0f;
constexpr int kHarvestAbility = 0;

// Null when there is no entity, no def or no valid table, so callers test one pointer and fall
// back to their own defaults.
const ScriptDict* DefTable(const BaseEntity* e) {
    const EntityDef* def = e ? e->GetDef() : nullptr;
    return def && def->table.IsValid() ? &def->table : nullptr;
}

int Activity(const char* name) { return rend::GetActivityId(name); }

Cocoon* SelfOf(ScriptMethodArgs* a) { return Cocoon::s_record ? a->Self<Cocoon>(*Cocoon::s_record) : nullptr; }

// The reader is a template argument, so each instantiation is a plain function that fits the
// method table. It returns the number of values pushed: 1, or 0 when the script's self is not a
// cocoon.
template <int (*Read)(Cocoon*)>
int ScriptGetter(ScriptMethodArgs* a) {
    Cocoon* c = SelfOf(a);
    if (!c) return 0;
    a->PushInt(Read(c));
    return 1;
}

int ReadPuzzleId(Cocoon* c) { return c->GetHarvestPuzzleId(); }
int ReadHealth(Cocoon* c) { return c->m_healthUnit; }
int ReadEnergy(Cocoon* c) { return c->m_energyUnit; }
int ReadGenes(Cocoon* c) { return c->m_geneUnit; }
int ReadPuzzleType(Cocoon* c) { return c->GetPuzzleType(); }

// The null pair ends the table. The puzzle readers go through virtual calls, so one table serves
// both classes: a plain cocoon answers 0 where a guard cocoon answers its own id and type.
const ScriptMethod kMethods[] = {
    {"GetHarvestPuzzleId", &ScriptGetter<&ReadPuzzleId>},
    {"GetHealthUnits", &ScriptGetter<&ReadHealth>},
    {"GetEnergyUnits", &ScriptGetter<&ReadEnergy>},
    {"GetGeneUnits", &ScriptGetter<&ReadGenes>},
    {"GetPuzzleType", &ScriptGetter<&ReadPuzzleType>},
    {nullptr, nullptr},
};

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Cocoon::StaticClassDesc() {
    using T = Cocoon;
    static const ClassDescEntry entries[] = {
        DescProperty("m_onHarvestedEvent", offsetof(T, m_onHarvestedEvent), PROP_EVENT_LIST,
                     DescFlags::kSaved | DescFlags::kEvent, "OnHarvested"),
        DescProperty("m_regenTimeout", offsetof(T, m_regenTimeout), PROP_FLOAT, kLevel, "regen_timeout"),
        DescProperty("m_state", offsetof(T, m_state), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_healthUnit", offsetof(T, m_healthUnit), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_energyUnit", offsetof(T, m_energyUnit), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_geneUnit", offsetof(T, m_geneUnit), PROP_INT, kSaveOnly, nullptr),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Cocoon",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& GuardCocoon::StaticClassDesc() {
    using T = GuardCocoon;
    static const ClassDescEntry entries[] = {
        DescProperty("m_harvestPuzzleId", offsetof(T, m_harvestPuzzleId), PROP_INT, kLevel, "puzzle_id"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "GuardCocoon",
                                &Cocoon::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Cocoon* Cocoon::Cast(BaseEntity* entity) {
    // Null before the classes are registered as well as for an entity of another kind.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Cocoon*>(entity) : nullptr;
}

Cocoon::Cocoon() {
    // The first cocoon built registers both classes, so the GuardCocoon constructor, which runs
    // after this one, finds its own record filled.
    if (!s_record) RegisterCocoonClasses();
    if (s_record) SetClassInfo(s_record);
}

Cocoon::~Cocoon() { m_onHarvestedEvent.Clear(); }

void Cocoon::Spawn(const ScriptDict& defTable) {
    BaseEntity::Spawn(defTable);
    // The current value is the default, so a def without the key leaves the flag as it was.
    m_wrapWorldTransform = defTable.GetBoolDefault("wrap_world_transform", m_wrapWorldTransform);
    MakeUsable(true);
    SetUpdating(true);
    PlayActivity(kActivityIdle, true, true, true);
}

bool Cocoon::CreatePhysics() {
    // Both flags are set before the base call, which does the actual creation.
    m_physicsFlags |= DefPhysicsFlags::kStatic;
    SetFlag(EntityFlags::kNoPhysics, false);
    return BaseEntity::CreatePhysics();
}

void Cocoon::SetRenderPin(int pin, bool on) {
    EntityRenderInstance* instance = GetRenderInstance();
    if (!instance) return;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, pin, on ? 1u : 0u);
}

void Cocoon::SetMaterialParameter(int slot, float value) {
    // Stored before the instance is looked up, so MaterialParameter answers the last value even
    // while nothing is rendered. Other slots are passed on but not remembered.
    if (slot >= 0 && slot < 2) m_materialParams[slot] = value;
    EntityRenderInstance* instance = GetRenderInstance();
    if (!instance) return;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setMaterialParam) hooks.setMaterialParam(instance->renderEntity, slot, value);
}

void Cocoon::SetPinFlag(int level) {
    EntityRenderInstance* instance = GetRenderInstance();
    if (!instance) return;
    // Level 2 sets the bit and level 1 clears it. The mask bit is set in both cases, so a cleared
    // bit also counts as a chosen value.
    instance->pinWord = level >= 2 ? (instance->pinWord | kCocoonPinBit) : (instance->pinWord & ~kCocoonPinBit);
    instance->pinMask |= kCocoonPinBit;
    instance->changed = true;
}

void Cocoon::ComputeUnits() {
    // Units already given are kept, so a repeated StartHarvest does not roll again. Guard cocoons
    // always leave here, as their puzzle type is 1 or 2.
    if (m_healthUnit > 0 || m_energyUnit > 0 || m_geneUnit > 0 || GetPuzzleType() != 0) return;
    const PlayerCharacter* player = PlayerCharacter::s_player;
    const int level1 = player ? player->m_abilityLevels1[kHarvestAbility] : 0;
    const int level2 = player ? player->m_abilityLevels2[kHarvestAbility] : 0;
    const ScriptDict* def = DefTable(this);
    // The def's charge only decides whether there is a base amount; its size does not matter. With
    // level2 at 2, a health_charge of 10 or of 50 both give 3 units.
    if (def && def->GetFloatDefault("health_charge", 0.0f) > 0.0f) m_healthUnit = level2 + 1;
    if (def && def->GetFloatDefault("soul_charge", 0.0f) > 0.0f) m_energyUnit = level2 + 1;
    if (def && def->GetIntDefault("gene_count", 0) > 0) m_geneUnit = level2 + 1;
    // Also keeps the remainders below from dividing by zero. A level1 of 1 adds nothing, since any
    // number % 1 is 0; a level1 of 3 adds at most 2.
    if (level1 >= 1) {
        m_healthUnit += plat::Random() % level1;
        m_energyUnit += plat::Random() % level1;
        m_geneUnit += plat::Random() % level1;
    }
}

void Cocoon::StartHarvest(Cocoon* cocoon) {
    if (!cocoon) return;
    cocoon->m_state = CocoonState::kHarvestStarted;
    cocoon->ComputeUnits();
    cocoon->SetRenderPin(24, true);
    cocoon->SetRenderPin(25, false);
}

void Cocoon::SetHarvestProgress(Cocoon* cocoon, float progress) {
    if (!cocoon) return;
    // Only the first progress call after StartHarvest gets in, so the animation and sound start
    // once however often progress is reported.
    if (cocoon->m_state == CocoonState::kHarvestStarted) {
        cocoon->m_state = CocoonState::kHarvesting;
        cocoon->PlayActivity(Activity("HARVEST_WAIT"), false, true, false);
        if (const ScriptDict* def = DefTable(cocoon)) {
            const char* sound = nullptr;
            if (def->GetString("harvest_sound", sound) && sound && *sound) PlaySound(cocoon, 0, sound, 3);
        }
    }
    // Progress 0 gives 1.0 and 0.0, the resting values; 0.4 gives 0.6 and 0.26; 1 gives 0.0 and
    // 0.65. Progress is not clamped here.
    cocoon->SetMaterialParameter(0, 1.0f - progress);
    cocoon->SetMaterialParameter(1, 0.65f * progress);
}

void Cocoon::OnHarvested(BaseEntity* harvester, bool) {
    MakeUsable(false);
    m_onHarvestedEvent.Fire(Variant(), harvester, this);
    for (int pin = 16; pin <= 19; ++pin) SetRenderPin(pin, false);
}

// Reads the def's count, not the m_geneUnit rolled for this harvest.
int Cocoon::GetGeneCount(const Cocoon* cocoon) {
    const ScriptDict* def = DefTable(cocoon);
    return def ? def->GetIntDefault("gene_count", 0) : 0;
}

bool Cocoon::IsTilted(Cocoon* cocoon) {
    if (!cocoon) return false;
    const Vec3 up = cocoon->GetWorldTransform().GetRow(1);
    // 0.7071 is the cosine of 45 degrees. With a unit up axis, a 30 degree lean has up.y 0.866 and
    // passes as upright, while 60 degrees has 0.5 and counts as tilted; an upside-down cocoon is
    // negative and tilted too.
    return up.y < 0.7071f;
}

void Cocoon::Think() {
    switch (m_state) {
        case CocoonState::kReady: {
            bool near = false;
            // Squared lengths are compared, so the limit of 25 means 5 units.
            if (rend::Camera* camera = rend::GetActiveCamera()) near = (camera->position - GetPos()).LengthSq() < kNearCameraSq;
            if (near || IsRenderedThisFrame(~0u)) AnimatedEntity::Think();
            break;
        }
        case CocoonState::kHarvestStarted:
        case CocoonState::kHarvesting:
            AnimatedEntity::Think();
            // Having no activity counts as finished, so a cocoon without a harvest animation does
            // not wait here forever.
            if (m_currentActivity != kActivityNone && !IsActivityDone()) break;
            // Zero or a negative timeout means no regrowth, and the cocoon stops updating for good
            // unless something switches it on again.
            if (m_regenTimeout <= 0.0f) {
                m_state = CocoonState::kEmptied;
                SetUpdating(false);
            } else {
                m_state = CocoonState::kRegrowing;
                PlayActivity(kActivityNone, false, true, false);
                // The delay puts off the next Think, which then lands in the kRegrowing case, so
                // no timer is kept. A timeout of 0.5 waits 2 seconds and one of 30 waits 30.
                SetThinkDelay(m_regenTimeout > kMinRegrowDelay ? m_regenTimeout : kMinRegrowDelay);
            }
            break;
        case CocoonState::kEmptied:
            SetUpdating(false);
            break;
        // Reached once the delay is over: undoes the harvest's fade and makes the cocoon usable
        // again.
        case CocoonState::kRegrowing:
            PlayActivity(kActivityIdle, true, true, true);
            MakeUsable(true);
            SetRenderPin(13, false);
            SetRenderPin(11, true);
            SetMaterialParameter(0, 1.0f);
            SetMaterialParameter(1, 0.0f);
            m_state = CocoonState::kReady;
            break;
        default:
            break;
    }
}

void Cocoon::DrawDebugInfo(bool, uint32_t, uint32_t, float alpha) {
    // Only tilted cocoons are marked, with a T along their own up axis: a stem of 1.2 and a
    // crossbar 0.3 wide.
    if (!IsTilted(this) || !DebugDraw::Get()) return;
    const Matrix44& m = GetWorldTransform();
    const Vec3 base = m.GetTranslation();
    const Vec3 place = base + m.GetRow(1) * 1.2f;
    const Vec3 side = m.GetRow(0) * 0.15f;
    // Clamped because alpha becomes the top byte of the colour: 0.5 gives 127 (0x7F), while a
    // value above 1 would not fit in eight bits.
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    const uint32_t colour = (static_cast<uint32_t>(a * 255.0f) << 24) | 0x00FF0000u;
    DebugDraw::AddLine(base, place, 0.0f, colour);
    DebugDraw::AddLine(place - side, place + side, 0.0f, colour);
}

// --- GuardCocoon.

GuardCocoon::GuardCocoon() {
    // Here s_record is GuardCocoon's own, hiding the base's, and replaces the class info the
    // Cocoon constructor has just set.
    if (s_record) SetClassInfo(s_record);
}

bool GuardCocoon::PostSpawn() {
    // Overrides any regen_timeout from the level, so Think takes the emptied branch after a
    // harvest.
    m_regenTimeout = -1.0f;
    if (m_harvestPuzzleId < 1) {
        BaseEntity::DescriptionText text;
        VK2_ERROR("'%s' not seted Puzzle Id", GetDescription(text));
    }
    return AnimatedEntity::PostSpawn();
}

void GuardCocoon::OnHarvested(BaseEntity* harvester, bool puzzleComplete) {
    // A guard cocoon without a puzzle id, reported in PostSpawn, has nothing to solve and is
    // harvested like a plain one.
    if (puzzleComplete || m_harvestPuzzleId < 1) {
        Cocoon::OnHarvested(harvester, puzzleComplete);
        return;
    }
    // The refusal: the event does not fire, and the pins, the fade and the state that the attempt
    // changed go back to rest so that the player can try again.
    UpdateActivity(kActivityIdle, true, true);
    MakeUsable(true);
    for (int pin : {17, 18, 19, 24, 25}) SetRenderPin(pin, false);
    SetRenderPin(16, true);
    SetMaterialParameter(0, 1.0f);
    SetMaterialParameter(1, 0.0f);
    m_state = CocoonState::kReady;
}

int GuardCocoon::GetPuzzleType() {
    const ScriptDict* def = DefTable(this);
    // Never 0, even without a def; ComputeUnits relies on that to tell puzzle cocoons apart.
    return def && def->GetBoolDefault("alien_reactor_cocoon", false) ? 2 : 1;
}

// Must run before SelfOf or Cast can recognise a cocoon, as both give null while the record is
// unset.
void RegisterCocoonClasses() {
    Cocoon::s_record = FillEntityClassRecord("Cocoon", sizeof(Cocoon), &CreateClassInstance<Cocoon>, kMethods);
    GuardCocoon::s_record =
        FillEntityClassRecord("GuardCocoon", sizeof(GuardCocoon), &CreateClassInstance<GuardCocoon>, kMethods);
}

}  // namespace vk2::ai
