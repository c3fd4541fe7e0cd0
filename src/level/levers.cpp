// The switch lever (two states on its thread) and the valve (a value
// turned by its user, run back by its think).
#include "level/levers.h"

#include <cmath>
#include <cstddef>

#include "app/clock/game_clock.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_logic.h"
#include "level/level_register.h"
#include "level/mechanism_shared.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"

namespace vk2::ai {

// Null until RegisterLeverClasses fills it; the constructor uses that to register on demand.
ClassInfo* SwitchLever::s_record = nullptr;
ClassInfo* Valve::s_record = nullptr;

namespace {

// Saved and also settable from a level key, unlike kSaveOnly, whose entries below pass a null key.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
// Pin 15 is bit 28 of the pin word.
constexpr int kGlowPin = 15;
constexpr uint32_t kGlowBit = 1u << 28;

// The cast turns a member of T into the common handler type. Such a handler may only be called on
// an object that really is a T, so an entry belongs in the table of its own class.
template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&), uint32_t param = 0) {
    return DescAction(member, key, static_cast<ActionHandler>(fn), param);
}

}  // namespace

float WrapPoseValue(float value, float low, float high) {
    const float range = high - low;
    // Catches a zero or negative range before fmod divides by it, and NaN before the comparisons
    // below, which would all be false for it.
    if (!std::isfinite(value) || !std::isfinite(range) || !(range > 0.0f)) return low;
    float v = value;
    if (v > high) {
        const float r = std::fmod(v - high, range);
        // With a range of -180 to 180, 200 leaves r = 20 and gives -160. 540 is a whole step
        // above, so r = 0 and it stays at the high end, 180, instead of jumping to -180.
        v = r == 0.0f ? high : high - range + r;
    } else if (v < low) {
        const float r = std::fmod(low - v, range);
        // The mirror case: -200 leaves r = 20 and gives 160, while -540 lands exactly on -180.
        v = r == 0.0f ? low : low + range - r;
    }
    // Rounding of the last step may leave the range by a hair.
    if (v < low) v = low;
    if (v > high) v = high;
    return v;
}

// --- SwitchLever.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& SwitchLever::StaticClassDesc() {
    using L = SwitchLever;
    // The two state entries tie the numbers given to SwitchState to their methods, so kStateOpen
    // and kStateClose must match what the code switches to.
    static const ClassDescEntry entries[] = {
        DescProperty("m_activator", offsetof(L, m_activator), PROP_HANDLE, kSaveOnly, nullptr),
        DescProperty("m_resetTime", offsetof(L, m_resetTime), PROP_FLOAT, kLevel, "reset_time"),
        DescProperty("m_stateThread", offsetof(L, m_stateThread), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &EntityStateThreadSerializer::Instance()),
        DescProperty("m_usableManyTimes", offsetof(L, m_usableManyTimes), PROP_BOOL, kLevel, "usable_many_times"),
        DescProperty("m_used", offsetof(L, m_used), PROP_BOOL, kSaveOnly, nullptr),
        Action("ActionUse", "Use", &L::ActionUse, PROP_FLOAT),
        Action("ActionSetUsable", "SetUsable", &L::ActionSetUsable),
        Action("ActionSetUnusable", "SetUnusable", &L::ActionSetUnusable),
        DescProperty("m_startUsingEvent", offsetof(L, m_startUsingEvent), PROP_EVENT_LIST, kEventList, "OnBeginUse"),
        DescProperty("m_usedEvent", offsetof(L, m_usedEvent), PROP_EVENT_LIST, kEventList, "OnUsed"),
        DescProperty("m_startResetingEvent", offsetof(L, m_startResetingEvent), PROP_EVENT_LIST, kEventList,
                     "OnBeginReset"),
        DescProperty("m_resetEvent", offsetof(L, m_resetEvent), PROP_EVENT_LIST, kEventList, "OnReset"),
        DescState("STATE_OPEN", kStateOpen, &L::StateOpen),
        DescState("STATE_CLOSE", kStateClose, &L::StateClose),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "SwitchLever",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

SwitchLever::SwitchLever() {
    if (!s_record) RegisterLeverClasses();
    SetClassInfo(s_record);
    SetFlag(EntityFlags::kUsable, true);
    SetFlag(EntityFlags::kBlocksSight, false);
}

SwitchLever::~SwitchLever() {
    m_startUsingEvent.Clear();
    m_usedEvent.Clear();
    m_startResetingEvent.Clear();
    m_resetEvent.Clear();
    m_stateThread.Release();
}

// The base think goes first, so the IsActivityDone tests in the states judge the animation after
// this frame's base work.
void SwitchLever::Think() {
    AnimatedEntity::Think();
    m_stateThread.RunStates();
}

bool SwitchLever::Use(BaseEntity* user, BaseEntity*, int) {
    // m_used stays set from the first stage of StateOpen to the end of StateClose, so uses during
    // the pull, the reset delay and the closing are ignored. A lever that is not usable many times
    // never clears it.
    if (m_used) return false;
    // The state thread advances only in Think, so updating has to be on for the pull to play; the
    // states turn it off again when they finish.
    SetUpdating(true);
    m_activator = user ? user->GetHandle() : kNoEntity;
    m_stateThread.SwitchState(kStateOpen, 0.0f);
    return false;
}

bool SwitchLever::CreatePhysics() {
    // Set before the base call, which creates the body from these flags.
    m_physicsFlags |= DefPhysicsFlags::kStatic;
    return BaseEntity::CreatePhysics();
}

void SwitchLever::SetPinFlag(int level) {
    SetMechanismPin(this, kGlowPin, kGlowBit, level >= 1 ? kGlowBit : 0u, level >= 1 ? 1u : 0u);
}

// Looked up by handle at each firing, because the user may be gone by the time the animation or
// the reset delay ends. Gives null without a container.
BaseEntity* SwitchLever::Activator() const {
    EntityContainer* c = GetEntityContainer();
    return c ? c->GetEntity(m_activator) : nullptr;
}

// Goes straight to Use, which tests m_used but not the usable flag, so an action can still pull a
// lever that SetUnusable has closed to players.
void SwitchLever::ActionUse(const ActionArgs& args) { Use(args.activator, args.caller, 0); }
// Changes only the flag; a lever already used up stays so, since m_used is untouched.
void SwitchLever::ActionSetUsable(const ActionArgs&) { SetFlag(EntityFlags::kUsable, true); }
void SwitchLever::ActionSetUnusable(const ActionArgs&) { SetFlag(EntityFlags::kUsable, false); }

int SwitchLever::StateOpen(int& stage) {
    if (stage == 0) {
        PlayActivity(kActivityOpen, false, true, false);
        m_startUsingEvent.Fire(Variant{}, Activator(), this);
        m_used = true;
        // Moves on to stage 1, so the animation and the begin event are started once and later
        // runs only wait for the end.
        return StageResult::kContinueAt + 1;
    }
    if (!IsActivityDone()) return StageResult::kWait;
    m_usedEvent.Fire(Variant{}, Activator(), this);
    if (m_usableManyTimes) {
        // Updating stays on here, because the delayed switch to the closing state still needs
        // Think to run the thread.
        m_stateThread.SwitchState(kStateClose, m_resetTime);
        return StageResult::kStop;
    }
    SetUpdating(false);
    return StageResult::kDone;
}

int SwitchLever::StateClose(int& stage) {
    if (stage == 0) {
        PlayActivity(kActivityClose, false, true, false);
        m_startResetingEvent.Fire(Variant{}, Activator(), this);
        return StageResult::kContinueAt + 1;
    }
    if (!IsActivityDone()) return StageResult::kWait;
    m_resetEvent.Fire(Variant{}, Activator(), this);
    SetUpdating(false);
    // Cleared last, so a Use made while OnReset fires is still refused and cannot start a pull
    // that the line above would then stop.
    m_used = false;
    return StageResult::kDone;
}

// --- Valve.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Valve::StaticClassDesc() {
    using V = Valve;
    static const ClassDescEntry entries[] = {
        DescProperty("m_curValue", offsetof(V, m_curValue), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_nextTimeToDecrease", offsetof(V, m_nextTimeToDecrease), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_increaseSpeed", offsetof(V, m_increaseSpeed), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_decreaseSpeed", offsetof(V, m_decreaseSpeed), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_startValue", offsetof(V, m_startValue), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_maxValue", offsetof(V, m_maxValue), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_minPoseValue", offsetof(V, m_minPoseValue), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_maxPoseValue", offsetof(V, m_maxPoseValue), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_resetTime", offsetof(V, m_resetTime), PROP_FLOAT, kLevel, "reset_time"),
        DescProperty("m_usableManyTimes", offsetof(V, m_usableManyTimes), PROP_BOOL, kLevel, "usable_many_times"),
        DescProperty("m_used", offsetof(V, m_used), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_playWorkSoundOnDecrease", offsetof(V, m_playWorkSoundOnDecrease), PROP_BOOL, kSaveOnly,
                     nullptr),
        Action("ActionUse", "Use", &V::ActionUse, PROP_FLOAT),
        DescProperty("m_startUsingEvent", offsetof(V, m_startUsingEvent), PROP_EVENT_LIST, kEventList, "OnBeginUse"),
        DescProperty("m_usedEvent", offsetof(V, m_usedEvent), PROP_EVENT_LIST, kEventList, "OnUsed"),
        DescProperty("m_startResetingEvent", offsetof(V, m_startResetingEvent), PROP_EVENT_LIST, kEventList,
                     "OnBeginReset"),
        DescProperty("m_resetEvent", offsetof(V, m_resetEvent), PROP_EVENT_LIST, kEventList, "OnReset"),
    };
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "Valve",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

Valve::Valve() {
    if (!s_record) RegisterLeverClasses();
    SetClassInfo(s_record);
    SetFlag(EntityFlags::kUsable, true);
    SetFlag(EntityFlags::kBlocksSight, false);
}

Valve::~Valve() {
    m_startUsingEvent.Clear();
    m_usedEvent.Clear();
    m_startResetingEvent.Clear();
    m_resetEvent.Clear();
}

void Valve::Spawn(const ScriptDict& def) {
    AnimatedEntity::Spawn(def);
    const bool valid = def.IsValid();
    // The speeds and limits come from the def here and have no level key in the table above; an
    // invalid def gives the same defaults as missing keys.
    m_increaseSpeed = valid ? def.GetFloatDefault("increase_speed", 30.0f) : 30.0f;
    m_decreaseSpeed = valid ? def.GetFloatDefault("decrease_speed", 30.0f) : 30.0f;
    m_startValue = valid ? def.GetFloatDefault("start_value", -180.0f) : -180.0f;
    m_maxValue = valid ? def.GetFloatDefault("max_value", 540.0f) : 540.0f;
    m_minPoseValue = valid ? def.GetFloatDefault("min_pose_value", -180.0f) : -180.0f;
    m_maxPoseValue = valid ? def.GetFloatDefault("max_pose_value", 180.0f) : 180.0f;
    m_curValue = m_startValue;
    // The idle has to be playing before UpdateValue, which takes its pose parameter from the
    // current sequence.
    PlayActivity(kActivityIdle, false, true, true);
    UpdateValue();
}

void Valve::UpdateValue() {
    // A NaN would pass both clamps below, as comparisons with it are false, and would then stick
    // in every later sum.
    if (!std::isfinite(m_curValue)) m_curValue = m_startValue;
    if (m_curValue > m_maxValue) m_curValue = m_maxValue;
    // Tested last, so the start value wins if the maximum is set below it.
    if (m_curValue < m_startValue) m_curValue = m_startValue;
    // The value may cover several turns while the pose covers one: the default -180 to 540 is two
    // turns of 360, and a value of 200 shows as -160.
    m_poseValue = WrapPoseValue(m_curValue, m_minPoseValue, m_maxPoseValue);
    // The parameter that drives the playing sequence, else the first one.
    int parameter = 0;
    // Keeps the index inside m_poseParameters when the sequence names no usable parameter; 0 is
    // used then.
    if (m_sequence && m_sequence->poseX >= 0 && m_sequence->poseX < rend::kPoseParameterCount)
        parameter = m_sequence->poseX;
    m_poseParameters[parameter] = m_poseValue;
    if (m_sequence) UpdatePose();
}

void Valve::StartWorkSound() {
    // Keeps a sound that is already running from being started again.
    if (IsSoundPlaying(kWorkCue)) return;
    BaseEntity::PlayDefSound("work_sound", this, kWorkCue, 0);
}

bool Valve::Use(BaseEntity* user, BaseEntity*, int) {
    if (m_used) return true;
    const float now = GameClock::gameTime;
    // True only when turning begins or resumes after a pause; during steady use the deadline set
    // below is still ahead.
    if (now > m_nextTimeToDecrease) StartWorkSound();
    m_playWorkSoundOnDecrease = true;
    // Holds off the run-back in Think for 0.1 of game time after each use, so turning and running
    // back do not fight between frames.
    m_nextTimeToDecrease = now + 0.1f;
    // Scaled by the frame time, so the speed does not depend on the frame rate: at 30, the 720
    // from -180 to 540 take 24 units of game time.
    m_curValue += m_increaseSpeed * GameClock::delta;
    UpdateValue();
    // UpdateValue has clamped the value, so at the top it equals the maximum exactly. Turning
    // updating off keeps Think from running it back, and m_used makes later uses do nothing.
    if (m_curValue >= m_maxValue) {
        SetFlag(EntityFlags::kUsable, false);
        SetUpdating(false);
        m_used = true;
        BaseEntity::PlayDefSound("finish_sound", this, 0, 0);
        // The user is passed directly, without a stored handle, because the event fires within the
        // same call.
        m_usedEvent.Fire(Variant{}, user, this);
    }
    return true;
}

void Valve::Think() {
    GameLogic* logic = GetGameLogic();
    // Runs back only while player 0 exists and the deadline from the last use has passed;
    // UpdateValue stops it at the start value.
    if (logic && logic->GetPlayerEntity(0) && GameClock::gameTime > m_nextTimeToDecrease) {
        m_curValue -= m_decreaseSpeed * GameClock::delta;
        UpdateValue();
        // Use sets this flag again on each turn, so the work sound is started at most once for
        // each release and not on every frame of the run-back.
        if (m_playWorkSoundOnDecrease) {
            StartWorkSound();
            m_playWorkSoundOnDecrease = false;
        }
    }
    AnimatedEntity::Think();
}

bool Valve::CreatePhysics() {
    m_physicsFlags |= DefPhysicsFlags::kStatic;
    return BaseEntity::CreatePhysics();
}

void Valve::ActionUse(const ActionArgs& args) { Use(args.activator, args.caller, 0); }

// Fills both records at once, so whichever class is constructed first also registers the other.
void RegisterLeverClasses() {
    SwitchLever::s_record =
        FillEntityClassRecord("SwitchLever", sizeof(SwitchLever), &CreateClassInstance<SwitchLever>, nullptr);
    Valve::s_record = FillEntityClassRecord("Valve", sizeof(Valve), &CreateClassInstance<Valve>, nullptr);
}

}  // namespace vk2::ai
