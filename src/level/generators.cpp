// The monster button (pressed by hits in its trigger box) and the generator
// (switched on and off, paused out of view, destroyable).
#include "level/generators.h"

#include <cstddef>

#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "core/kernel/logger.h"
#include "entity/damage_info.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "level/doors.h"
#include "level/level_register.h"
#include "level/mechanism_shared.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/debug_draw.h"
#include "script/script_dict.h"

namespace vk2::ai {

// Both records are filled by one call to RegisterButtonGeneratorClasses, made by whichever
// constructor first finds its own record null.
ClassInfo* MonsterButton::s_record = nullptr;
ClassInfo* Generator::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
constexpr int kGlowPin = 15;  // bit 28
constexpr uint32_t kGlowBit = 1u << 28;
// A two-bit field: StateInactive writes 1 into it, StateActivate and StateWork write 0.
constexpr int kStatePin = 14;  // bits 26 and 27
constexpr uint32_t kStatePinBits = 3u << 26;
// The square of 10 units, compared with squared lengths to spare the square root.
constexpr float kNearSq = 100.0f;

// Lets a table name a handler of the derived class T. The cast is sound as long as the handler is
// called on an object that really is a T, which holds for entries in T's own table.
template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    return DescAction(member, key, static_cast<ActionHandler>(fn));
}

const char* DefNameOf(const BaseEntity* e) {
    const char* name = e ? e->GetEntityDefName() : nullptr;
    return name ? name : "";
}

}  // namespace

// --- MonsterButton.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& MonsterButton::StaticClassDesc() {
    using B = MonsterButton;
    // Entries with kSaveOnly have no level key, so a level file cannot set them by name;
    // start_closed is the one plain setting it can. The state entries tie the ids used with
    // SwitchState to their methods.
    static const ClassDescEntry entries[] = {
        DescProperty("m_stateThread", offsetof(B, m_stateThread), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &EntityStateThreadSerializer::Instance()),
        DescProperty("m_triggerHalfExtents", offsetof(B, m_triggerHalfExtents), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_triggerTranslation", offsetof(B, m_triggerTranslation), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_startClosed", offsetof(B, m_startClosed), PROP_BOOL, kLevel, "start_closed"),
        DescProperty("m_disabled", offsetof(B, m_disabled), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_needAlienViewGlow", offsetof(B, m_needAlienViewGlow), PROP_BOOL, kSaveOnly, nullptr),
        Action("ActionActivateAndClose", "ActivateAndClose", &B::ActionActivateAndClose),
        Action("ActionOpen", "Open", &B::ActionOpen),
        DescProperty("m_activatedEvent", offsetof(B, m_activatedEvent), PROP_EVENT_LIST, kEventList, "OnActivated"),
        DescState("STATE_CLOSING", kStateClosing, &B::StateClosing),
        DescState("STATE_OPENING", kStateOpening, &B::StateOpening),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "MonsterButton",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

MonsterButton::MonsterButton() {
    if (!s_record) RegisterButtonGeneratorClasses();
    SetClassInfo(s_record);
}

MonsterButton::~MonsterButton() {
    m_activatedEvent.Clear();
    m_stateThread.Release();
}

void MonsterButton::Spawn(const ScriptDict& def) {
    AnimatedEntity::Spawn(def);
    PlayActivity(kActivityIdle, true, true, true);
    Vec3 size{1.0f, 1.0f, 1.0f};
    Vec3 at;
    if (def.IsValid()) {
        def.GetVec3("trigger", size);
        def.GetVec3("trigger_pos", at);
    }
    // The def gives full edge lengths: a trigger of 2 1 4 becomes half extents 1, 0.5, 2. Without
    // a valid def the box is a unit cube.
    m_triggerHalfExtents = size * 0.5f;
    m_triggerTranslation = at;
}

void MonsterButton::Think() {
    AnimatedEntity::Think();
    m_stateThread.RunStates();
}

bool MonsterButton::PostSpawn() {
    if (AnimatedEntity::PostSpawn() && m_startClosed) SetClosed(true);
    return true;
}

void MonsterButton::SetGlow(float value) {
    m_glow = value;
    SetMechanismMaterialParam(this, 0, value);
}

// Jumps to the end pose with no closing or opening animation and no OnActivated event, and leaves
// the state thread alone. The states do the animated version.
void MonsterButton::SetClosed(bool closed) {
    if (closed) {
        m_disabled = true;
        SetGlow(0.0f);
        ShowLastFrameOf(this, kActivityClose);
    } else {
        m_disabled = false;
        SetGlow(1.0f);
        PlayActivity(kActivityIdle, true, true, true);
    }
}

void MonsterButton::GetTriggerBox(Vec3& min, Vec3& max) {
    // At position (10, 0, 0) with translation (0, 0, 1) and half extents of 0.5, the box runs from
    // (9.5, -0.5, 0.5) to (10.5, 0.5, 1.5).
    const Vec3 centre = GetPos() + m_triggerTranslation;
    min = centre - m_triggerHalfExtents;
    max = centre + m_triggerHalfExtents;
}

void MonsterButton::TakeDamage(const DamageInfo& info) {
    // A closed or moving button ignores hits, since the flag is set from the start of StateClosing
    // to the end of StateOpening.
    if (m_disabled) return;
    Vec3 lo, hi;
    GetTriggerBox(lo, hi);
    const Vec3& p = info.point;
    // Points on the faces count as inside. Written as a negated conjunction, the test also rejects
    // a point with a NaN coordinate.
    if (!(p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z)) return;
    m_activatedEvent.Fire(Variant{}, info.attacker, this);
    m_stateThread.SwitchState(kStateClosing, 0.0f);
}

bool MonsterButton::CreatePhysics() {
    // The flag has to be set before the base call that creates the body. The call goes to
    // BaseEntity directly and passes over AnimatedEntity.
    m_physicsFlags |= DefPhysicsFlags::kStatic;
    return BaseEntity::CreatePhysics();
}

void MonsterButton::SetPinFlag(int level) {
    const bool on = m_needAlienViewGlow && level > 0;
    // The value is passed twice: as bits in their place under the mask, and as the plain number of
    // the field.
    SetMechanismPin(this, kGlowPin, kGlowBit, on ? kGlowBit : 0u, on ? 1u : 0u);
}

void MonsterButton::DrawDebug() {
    BaseEntity::DrawDebug();
    Vec3 lo, hi;
    GetTriggerBox(lo, hi);
    // The identity matrix is right here because the box is already in world space.
    rend::DebugDrawBox(rend::DebugBox{lo, hi}, Matrix44::IdentityMatrix(), m_disabled ? 0xFFFFFFFFu : 0xFFFFFF00u);
}

// Does what a hit does without the box test; the activator of the action takes the attacker's
// place in the event.
void MonsterButton::ActionActivateAndClose(const ActionArgs& args) {
    if (m_disabled) return;
    m_activatedEvent.Fire(Variant{}, args.activator, this);
    m_stateThread.SwitchState(kStateClosing, 0.0f);
}

void MonsterButton::ActionOpen(const ActionArgs&) {
    // Also works while the button is still closing, as it is already disabled then. On an open
    // button the action does nothing.
    if (m_disabled) m_stateThread.SwitchState(kStateOpening, 0.0f);
}

// Stage 0 starts the animation and stage 1 waits for it to end. The button stays disabled
// afterwards, until StateOpening finishes or SetClosed(false) is called.
int MonsterButton::StateClosing(int& stage) {
    if (stage == 0) {
        m_disabled = true;
        // If the close activity is already current, its cycle flags are cleared instead of
        // starting it again.
        if (m_currentActivity == kActivityClose) {
            m_cycled = false;
            m_queuedCycleFlag = false;
        } else {
            PlayActivity(kActivityClose, false, true, false);
        }
        return StageResult::kContinueAt + 1;
    }
    if (!IsActivityDone()) {
        // The glow fades as the animation runs: a local time of 0.25 gives 0.75.
        SetGlow(1.0f - GetLocalTime());
        return StageResult::kWait;
    }
    return StageResult::kDone;
}

// The mirror of StateClosing: the glow rises with local time, and the looping idle follows. Hits
// count again only once the opening animation is over, because m_disabled is cleared last.
int MonsterButton::StateOpening(int& stage) {
    if (stage == 0) {
        if (m_currentActivity == kActivityOpen) {
            m_cycled = false;
            m_queuedCycleFlag = false;
        } else {
            PlayActivity(kActivityOpen, false, true, false);
        }
        return StageResult::kContinueAt + 1;
    }
    if (!IsActivityDone()) {
        SetGlow(GetLocalTime());
        return StageResult::kWait;
    }
    PlayActivity(kActivityIdle, true, true, true);
    m_disabled = false;
    return StageResult::kDone;
}

// --- Generator.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Generator::StaticClassDesc() {
    using G = Generator;
    // The active and usable keys are both level settings and saved state. The glow and m_started
    // are not in the table; the states set the glow again as they run.
    static const ClassDescEntry entries[] = {
        DescProperty("m_active", offsetof(G, m_active), PROP_BOOL, kLevel, "active"),
        DescProperty("m_usable", offsetof(G, m_usable), PROP_BOOL, kLevel, "usable"),
        DescProperty("m_lastTimeInPVS", offsetof(G, m_lastTimeInPVS), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_workEffect", offsetof(G, m_workEffect), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_stateThread", offsetof(G, m_stateThread), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &EntityStateThreadSerializer::Instance()),
        Action("ActionActivate", "Activate", &G::ActionActivate),
        Action("ActionDeactivate", "Deactivate", &G::ActionDeactivate),
        Action("ActionSetUsable", "SetUsable", &G::ActionSetUsable),
        Action("ActionSetUnusable", "SetUnusable", &G::ActionSetUnusable),
        DescProperty("m_activateEvent", offsetof(G, m_activateEvent), PROP_EVENT_LIST, kEventList, "OnActivate"),
        DescProperty("m_deactivateEvent", offsetof(G, m_deactivateEvent), PROP_EVENT_LIST, kEventList,
                     "OnDeactivate"),
        DescState("STATE_INACTIVE", kStateInactive, &G::StateInactive),
        DescState("STATE_ACTIVATE", kStateActivate, &G::StateActivate),
        DescState("STATE_ACTIVE", kStateActive, &G::StateWork),
        DescState("STATE_DEACTIVATE", kStateDeactivate, &G::StateDeactivate),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Generator",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Generator::Generator() {
    if (!s_record) RegisterButtonGeneratorClasses();
    SetClassInfo(s_record);
}

Generator::~Generator() {
    m_activateEvent.Clear();
    m_deactivateEvent.Clear();
    m_stateThread.Release();
}

void Generator::Spawn(const ScriptDict& def) {
    AnimatedEntity::Spawn(def);
    const char* effect = def.IsValid() ? def.GetStringDefault("work_effect", nullptr) : nullptr;
    const char* joint = def.IsValid() ? def.GetStringDefault("effect_joint", nullptr) : nullptr;
    // Without a work effect m_workEffect stays kNoEntity, WorkEffect gives null and the states
    // skip the effect.
    if (!effect || !*effect) return;
    EffectEntity* fx = BaseEntity::CreateEffectEntity();
    if (!fx) return;
    // Kept as a handle rather than a pointer, so WorkEffect looks the entity up again at each use.
    m_workEffect = fx->GetHandle();
    fx->SetEffectByName(effect);
    // The effect stays stopped until StateWork starts it.
    fx->StopPlaying();
    // No joint name means bone 0. A name that is not found comes back negative, which is logged
    // and also replaced by bone 0.
    int bone = joint && *joint ? FindBone(joint) : 0;
    if (bone < 0) {
        VK2_ERROR("'%s': joint '%s' not found! effect will be in center!", DefNameOf(this), joint);
        bone = 0;
    }
    BaseEntity::BindToBone(bone, fx, this);
}

// Null when there is no container, when the handle finds no entity or when the entity is not an
// effect; callers test for it.
EffectEntity* Generator::WorkEffect() const {
    EntityContainer* c = GetEntityContainer();
    return EffectEntity::Cast(c ? c->GetEntity(m_workEffect) : nullptr);
}

void Generator::Think() {
    AnimatedEntity::Think();
    m_stateThread.RunStates();
}

// Goes straight to the resting state that matches the switch. A generator that starts active skips
// StateActivate, so it plays no start-up animation and fires no OnActivate.
void Generator::StartFromSwitch() {
    m_stateThread.SwitchState(m_active ? kStateActive : kStateInactive, 0.0f);
    SetFlag(EntityFlags::kUsable, m_usable);
    m_started = true;
}

bool Generator::Load(xml::Node node) {
    if (!AnimatedEntity::Load(node)) return false;
    // Runs after the base load, because the choice of state depends on the m_active and m_usable
    // read there.
    StartFromSwitch();
    return true;
}

bool Generator::PostSpawn() {
    const bool ok = AnimatedEntity::PostSpawn();
    // After Load the first state is already queued; m_started keeps it from being queued a second
    // time.
    if (!m_started) StartFromSwitch();
    return ok;
}

// Just flips the switch. StateInactive and StateWork poll it and make the change when they next
// run.
bool Generator::Use(BaseEntity*, BaseEntity*, int) {
    m_active = !m_active;
    return false;
}

void Generator::Killed(const DamageInfo& info) {
    // The flag alone brings the machine down: StateWork treats dead as switched off, and
    // StateInactive does not start again while it is set, even if m_active is true.
    SetFlag(EntityFlags::kDead, true);
    if (info.attacker) info.attacker->OnEntityKilled(this, info);
    SetFlag(EntityFlags::kUsable, false);
    BaseEntity::PlayDefEffectAtMatrix(this, "death_effect", GetWorldTransform(), 100.0f);
    BaseEntity::PlayDefSound("death_sound", this, 0, 0);
}

bool Generator::CreatePhysics() {
    m_physicsFlags |= DefPhysicsFlags::kStatic;
    return BaseEntity::CreatePhysics();
}

bool Generator::IsNearOrInView() {
    // With no active camera the render test alone decides. A camera 9 units away counts as near
    // (81 < 100), one exactly 10 away does not.
    if (const rend::Camera* camera = rend::GetActiveCamera())
        if ((camera->position - GetPos()).LengthSq() < kNearSq) return true;
    return IsRenderedThisFrame(0xFFFFFFFFu);
}

// The states call this repeatedly while the generator works, so the cue starts when the listener
// comes near and stops when it leaves, even at an unchanged level. Without a sound system nobody
// counts as near.
void Generator::SetWorkSoundLevel(float x) {
    const SoundSystem* sound = SoundSystem::Get();
    const bool near = sound && (sound->ListenerPosition() - GetPos()).LengthSq() < kNearSq;
    if (!IsRemoved() && x > 0.0f && near) {
        if (IsSoundPlaying(kWorkCue)) SetSoundVolume(kWorkCue, x);
        else BaseEntity::PlayDefSound("work_sound", this, kWorkCue, 0);
        return;
    }
    if (m_soundEmitter) SoundEmitter::StopCue(m_soundEmitter, kWorkCue);
}

// The generator's glow runs from 0 when off to 2 when working, unlike the button's 0 to 1.
void Generator::SetGlow(float value) {
    m_glow = value;
    SetMechanismMaterialParam(this, 0, value);
}

int Generator::CurrentStateId() const {
    // An empty queue gives 0, which is none of the four state ids (12 to 15).
    const auto* head = m_stateThread.QueueHead();
    return head ? head->stateId : 0;
}

// The actions set the switch and leave events and animation to the states, so activating a running
// generator changes nothing and fires nothing.
void Generator::ActionActivate(const ActionArgs&) { m_active = true; }
void Generator::ActionDeactivate(const ActionArgs&) { m_active = false; }
void Generator::ActionSetUsable(const ActionArgs&) {
    // The entity flag takes effect at once; m_usable remembers the wish, because the states clear
    // the flag during transitions and restore it from there.
    SetFlag(EntityFlags::kUsable, true);
    m_usable = true;
}
void Generator::ActionSetUnusable(const ActionArgs&) {
    SetFlag(EntityFlags::kUsable, false);
    m_usable = false;
}

// Stage 0 sets the off pose, state pin, glow and silence outright, whatever the shut-down left
// behind. Stage 1 then waits for the switch.
int Generator::StateInactive(int& stage) {
    if (stage == 0) {
        ShowLastFrameOf(this, kActivityClose);
        SetMechanismPin(this, kStatePin, kStatePinBits, 1u << 26, 1u);
        SetGlow(0.0f);
        SetFlag(EntityFlags::kUsable, m_usable);
        SetWorkSoundLevel(0.0f);
        return StageResult::kContinueAt + 1;
    }
    if (m_active && !HasFlag(EntityFlags::kDead)) {
        m_stateThread.SwitchState(kStateActivate, 0.0f);
        return StageResult::kDone;
    }
    return StageResult::kWait;
}

int Generator::StateActivate(int& stage) {
    if (stage == 0) {
        PlayActivity(kActivityOpen, false, true, false);
        // Not usable while starting up; StateWork restores the flag from m_usable.
        SetFlag(EntityFlags::kUsable, false);
        m_activateEvent.Fire(Variant{}, this, this);
        SetMechanismPin(this, kStatePin, kStatePinBits, 0u, 0u);
        return StageResult::kContinueAt + 1;
    }
    if (!IsActivityDone()) {
        const float t = GetLocalTime();
        // Halfway through the animation (0.5) the glow is 1 and the sound level 0.5. StateWork
        // then sets the exact end values, 2 and 1.
        SetGlow(2.0f * t);
        SetWorkSoundLevel(t);
        return StageResult::kWait;
    }
    // The switch is not read during start-up. If it was turned off meanwhile, StateWork is still
    // entered and leaves for StateDeactivate at its stage 1.
    m_stateThread.SwitchState(kStateActive, 0.0f);
    return StageResult::kDone;
}

// Stage 0 starts or resumes work, stage 1 runs, stage 2 pauses and stage 3 (the default case)
// stays paused until the generator is near or in view again, or is switched off.
int Generator::StateWork(int& stage) {
    const bool stop = !m_active || HasFlag(EntityFlags::kDead);
    switch (stage) {
    case 0:
        PlayActivity(kActivityIdle, true, true, true);
        // Restarts the unseen timer; without this a generator resuming from a pause would carry
        // its old time into stage 1.
        m_lastTimeInPVS = GameClock::gameTime;
        SetFlag(EntityFlags::kUsable, m_usable);
        if (EffectEntity* fx = WorkEffect()) fx->StartPlaying(false);
        SetGlow(2.0f);
        SetMechanismPin(this, kStatePin, kStatePinBits, 0u, 0u);
        SetWorkSoundLevel(1.0f);
        return StageResult::kContinueAt + 1;
    case 1:
        if (stop) {
            m_stateThread.SwitchState(kStateDeactivate, 0.0f);
            return StageResult::kDone;
        }
        if (IsNearOrInView()) {
            m_lastTimeInPVS = GameClock::gameTime;
        } else if (GameClock::gameTime - m_lastTimeInPVS > kUnseenPause) {
            return StageResult::kContinueAt + 2;
        }
        SetWorkSoundLevel(1.0f);
        return StageResult::kWait;
    case 2:
        PlayActivity(kActivityNone, false, true, false);
        if (EffectEntity* fx = WorkEffect()) fx->PausePlaying();
        // The sound is served during the pause as well, since it depends on the listener's
        // distance and not on the view.
        SetWorkSoundLevel(1.0f);
        return StageResult::kContinueAt + 3;
    default:
        // Tested before the view, so a paused generator that is switched off or killed shuts down
        // without waiting to be seen.
        if (stop) {
            m_stateThread.SwitchState(kStateDeactivate, 0.0f);
            return StageResult::kDone;
        }
        // Going back to stage 0 restarts the idle animation, the effect and the timer, but fires
        // no OnActivate.
        if (IsNearOrInView()) return StageResult::kContinueAt + 0;
        SetWorkSoundLevel(1.0f);
        return StageResult::kWait;
    }
}

int Generator::StateDeactivate(int& stage) {
    if (stage == 0) {
        PlayActivity(kActivityClose, false, true, false);
        // Fired when the shut-down begins, not when it ends; a killed generator that was working
        // passes through here too.
        m_deactivateEvent.Fire(Variant{}, this, this);
        SetFlag(EntityFlags::kUsable, false);
        if (EffectEntity* fx = WorkEffect()) fx->StopPlaying();
        return StageResult::kContinueAt + 1;
    }
    if (!IsActivityDone()) {
        const float t = GetLocalTime();
        // The reverse of the start-up: a local time of 0.25 gives glow 1.5 and sound level 0.75.
        SetGlow(2.0f - 2.0f * t);
        SetWorkSoundLevel(1.0f - t);
        return StageResult::kWait;
    }
    // The switch is not read during shut-down either; if it was turned on again, StateInactive
    // picks that up at its stage 1.
    m_stateThread.SwitchState(kStateInactive, 0.0f);
    return StageResult::kDone;
}

void RegisterButtonGeneratorClasses() {
    MonsterButton::s_record =
        FillEntityClassRecord("MonsterButton", sizeof(MonsterButton), &CreateClassInstance<MonsterButton>, nullptr);
    Generator::s_record =
        FillEntityClassRecord("Generator", sizeof(Generator), &CreateClassInstance<Generator>, nullptr);
}

}  // namespace vk2::ai
