// The logic entities: counters, timers, relays, branches and the one-shot
// entities that run a command, a script chunk, a level change, an autosave
// or a HUD message, or change relationships and world rules.
#include <cstddef>
#include <cstring>
#include <string>

#include "core/console/console_commands.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_classes.h"
#include "entity/game_commands.h"
#include "entity/game_logic.h"
#include "entity/relationship_table.h"
#include "level/level_register.h"
#include "level/logic_entities.h"
#include "render/commands/debug_draw.h"
#include "script/script_method_args.h"
#include "script/script_server.h"

namespace vk2::ai {

// Stays null until RegisterLogicClasses has run. The LogicBase constructor tests this one pointer
// to decide whether the whole set still has to be registered, so it stands for all the records
// below.
ClassInfo* LogicBase::s_record = nullptr;
ClassInfo* LogicCounter::s_record = nullptr;
ClassInfo* LogicTimer::s_record = nullptr;
ClassInfo* LogicMapLoad::s_record = nullptr;
ClassInfo* LogicRelay::s_record = nullptr;
ClassInfo* LogicBranch::s_record = nullptr;
ClassInfo* LogicHudMessage::s_record = nullptr;
ClassInfo* LogicConsoleCommand::s_record = nullptr;
ClassInfo* LogicEvalScript::s_record = nullptr;
ClassInfo* LogicChangeRelationship::s_record = nullptr;
ClassInfo* LogicChangeLevel::s_record = nullptr;
ClassInfo* LogicAutoSave::s_record = nullptr;
ClassInfo* LogicCorpseManager::s_record = nullptr;
ClassInfo* LogicLevelRules::s_record = nullptr;

namespace {

// Fields with this mask are saved and also carry a key name in their descriptor. kSaveOnly fields
// pass a null key instead, because they are internal state that must survive a save but is not set
// from level data.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;

// Converts a handler of the derived class T to the common ActionHandler type. Calling the result
// is only defined on an object that really is a T, so a handler belongs in the table of its own
// class. A param of 0 is used for actions that ignore their argument.
template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&), uint32_t param = 0) {
    return DescAction(member, key, static_cast<ActionHandler>(fn), param);
}

// The entry count is deduced from the array, so adding a row needs no second edit. Callers pass
// function-local static arrays, which outlive the descriptor built over them. The parent is
// BaseEntity's descriptor for all of these classes, since LogicBase declares no table of its own.
template <size_t N>
ClassDesc MakeDesc(const ClassDescEntry (&entries)[N], const char* name) {
    return ClassDesc{entries, static_cast<int>(N), name, &BaseEntity::StaticClassDesc()};
}

}  // namespace

// --- LogicBase.

LogicBase* LogicBase::Cast(BaseEntity* entity) {
    // Gives null for a null entity, for one of another kind, and also while the classes are still
    // unregistered, so callers need a single null check.
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<LogicBase*>(entity) : nullptr;
}

// Runs before the body of any derived constructor, which is why those bodies can expect the
// records to be filled. The first logic entity to be built triggers registration if nothing did so
// earlier.
LogicBase::LogicBase() {
    if (!s_record) RegisterLogicClasses();
    // A temporary setting for derived objects: each derived constructor replaces it with its own
    // record. A class whose record is null keeps this one.
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    // Logic entities are passive by default and act only when an action reaches them. LogicTimer
    // and LogicMapLoad need Think, so their constructors turn updating back on.
    SetUpdating(false);
}

LogicBase::~LogicBase() = default;

// The colour comes from the virtual DebugColor, so a subclass changes its marker without
// overriding the drawing.
void LogicBase::DrawDebug() { rend::DebugDrawPoint(GetPos(), 0.3f, 0.6f, DebugColor()); }

// --- LogicCounter.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& LogicCounter::StaticClassDesc() {
    // The two reached flags are saved without a key. They record that a limit event has already
    // fired, so a restored counter resting at a limit does not announce it again. These classes
    // have virtual functions and bases, which makes offsetof draw the warning silenced above.
    static const ClassDescEntry entries[] = {
        DescProperty("m_curValue", offsetof(LogicCounter, m_curValue), PROP_FLOAT, kLevel, "current_value"),
        DescProperty("m_maxValue", offsetof(LogicCounter, m_maxValue), PROP_FLOAT, kLevel, "max_value"),
        DescProperty("m_minValue", offsetof(LogicCounter, m_minValue), PROP_FLOAT, kLevel, "min_value"),
        DescProperty("m_reachedMax", offsetof(LogicCounter, m_reachedMax), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_reachedMin", offsetof(LogicCounter, m_reachedMin), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_onChangedValue", offsetof(LogicCounter, m_onChangedValue), PROP_EVENT_LIST, kEventList,
                     "OnChangedValue"),
        DescProperty("m_onReachedMaxValue", offsetof(LogicCounter, m_onReachedMaxValue), PROP_EVENT_LIST,
                     kEventList, "OnReachedMaxValue"),
        DescProperty("m_onReachedMinValue", offsetof(LogicCounter, m_onReachedMinValue), PROP_EVENT_LIST,
                     kEventList, "OnReachedMinValue"),
        Action("ActionAdd", "Add", &LogicCounter::ActionAdd, PROP_FLOAT),
        Action("ActionSubstract", "Substract", &LogicCounter::ActionSubstract, PROP_FLOAT),
        Action("ActionMultiply", "Multiply", &LogicCounter::ActionMultiply, PROP_FLOAT),
        Action("ActionDivide", "Divide", &LogicCounter::ActionDivide, PROP_FLOAT),
        Action("ActionSetCurValue", "SetCurValue", &LogicCounter::ActionSetCurValue, PROP_FLOAT),
        Action("ActionSetMaxValue", "SetMaxValue", &LogicCounter::ActionSetMaxValue, PROP_FLOAT),
        Action("ActionSetMinValue", "SetMinValue", &LogicCounter::ActionSetMinValue, PROP_FLOAT),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicCounter");
    return desc;
}

const ClassDesc& LogicTimer::StaticClassDesc() {
    // Keys are separate from method names, as with ActionReset, which is exposed as "ResetTimer".
    // The remaining countdown is not among these fields, as it lives behind SetThinkDelay.
    static const ClassDescEntry entries[] = {
        DescProperty("m_disabled", offsetof(LogicTimer, m_disabled), PROP_BOOL, kLevel, "disabled"),
        DescProperty("m_timeout", offsetof(LogicTimer, m_timeout), PROP_FLOAT, kLevel, "timeout"),
        DescProperty("m_onTimer", offsetof(LogicTimer, m_onTimer), PROP_EVENT_LIST, kEventList, "OnTimer"),
        Action("ActionEnable", "Enable", &LogicTimer::ActionEnable),
        Action("ActionDisable", "Disable", &LogicTimer::ActionDisable),
        Action("ActionToggle", "Toggle", &LogicTimer::ActionToggle),
        Action("ActionReset", "ResetTimer", &LogicTimer::ActionReset),
        Action("ActionForceFire", "ForceFire", &LogicTimer::ActionForceFire),
        Action("ActionSetTimeout", "SetTimeout", &LogicTimer::ActionSetTimeout, PROP_FLOAT),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicTimer");
    return desc;
}

const ClassDesc& LogicMapLoad::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_onLoad", offsetof(LogicMapLoad, m_onLoad), PROP_EVENT_LIST, kEventList, "OnLoad"),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicMapLoad");
    return desc;
}

const ClassDesc& LogicRelay::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_disabled", offsetof(LogicRelay, m_disabled), PROP_BOOL, kLevel, "disabled"),
        DescProperty("m_removeOnFire", offsetof(LogicRelay, m_removeOnFire), PROP_BOOL, kLevel, "remove_on_fire"),
        DescProperty("m_onTrigger", offsetof(LogicRelay, m_onTrigger), PROP_EVENT_LIST, kEventList, "OnTrigger"),
        Action("ActionEnable", "Enable", &LogicRelay::ActionEnable),
        Action("ActionDisable", "Disable", &LogicRelay::ActionDisable),
        Action("ActionToggle", "Toggle", &LogicRelay::ActionToggle),
        Action("ActionTrigger", "Trigger", &LogicRelay::ActionTrigger),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicRelay");
    return desc;
}

const ClassDesc& LogicBranch::StaticClassDesc() {
    // The two set actions take an integer rather than a bool, and the handlers turn any non-zero
    // number into true.
    static const ClassDescEntry entries[] = {
        DescProperty("m_value", offsetof(LogicBranch, m_value), PROP_BOOL, kLevel, "value"),
        DescProperty("m_onTrue", offsetof(LogicBranch, m_onTrue), PROP_EVENT_LIST, kEventList, "OnTrue"),
        DescProperty("m_onFalse", offsetof(LogicBranch, m_onFalse), PROP_EVENT_LIST, kEventList, "OnFalse"),
        Action("ActionSetValue", "SetValue", &LogicBranch::ActionSetValue, PROP_INT),
        Action("ActionSetValueTest", "SetValueTest", &LogicBranch::ActionSetValueTest, PROP_INT),
        Action("ActionToggle", "Toggle", &LogicBranch::ActionToggle),
        Action("ActionToggleTest", "ToggleTest", &LogicBranch::ActionToggleTest),
        Action("ActionTest", "Test", &LogicBranch::ActionTest),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicBranch");
    return desc;
}

const ClassDesc& LogicHudMessage::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_message", offsetof(LogicHudMessage, m_message), PROP_STRING, kLevel, "message"),
        DescProperty("m_timeToShow", offsetof(LogicHudMessage, m_timeToShow), PROP_FLOAT, kLevel, "time_to_show"),
        DescProperty("m_messageMode", offsetof(LogicHudMessage, m_messageMode), PROP_INT, kLevel, "message_mode"),
        Action("ActionShowMessage", "ShowMessage", &LogicHudMessage::ActionShowMessage),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicHudMessage");
    return desc;
}

const ClassDesc& LogicConsoleCommand::StaticClassDesc() {
    // With no fields in the table, this class adds nothing of its own to a save. The command
    // arrives as the action's string parameter on each call.
    static const ClassDescEntry entries[] = {
        Action("ActionExecCommand", "ExecCommand", &LogicConsoleCommand::ActionExecCommand, PROP_STRING),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicConsoleCommand");
    return desc;
}

const ClassDesc& LogicEvalScript::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        Action("ActionEval", "Eval", &LogicEvalScript::ActionEval, PROP_STRING),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicEvalScript");
    return desc;
}

const ClassDesc& LogicChangeRelationship::StaticClassDesc() {
    // The public keys "SetFriends" and "SetEnemies" map to the Friendly and Hostile handlers, so
    // searching the code for a key will not lead to a method of the same name.
    static const ClassDescEntry entries[] = {
        DescProperty("m_group1", offsetof(LogicChangeRelationship, m_group1), PROP_INT, kLevel, "group1"),
        DescProperty("m_group2", offsetof(LogicChangeRelationship, m_group2), PROP_INT, kLevel, "group2"),
        Action("ActionSetFriendly", "SetFriends", &LogicChangeRelationship::ActionSetFriendly),
        Action("ActionSetNeutral", "SetNeutral", &LogicChangeRelationship::ActionSetNeutral),
        Action("ActionSetHostile", "SetEnemies", &LogicChangeRelationship::ActionSetHostile),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicChangeRelationship");
    return desc;
}

const ClassDesc& LogicChangeLevel::StaticClassDesc() {
    // The property type has to match how the member is stored: this FixedString is described as
    // PROP_NAME, while the std::string in LogicHudMessage uses PROP_STRING.
    static const ClassDescEntry entries[] = {
        DescProperty("m_nextLevelName", offsetof(LogicChangeLevel, m_nextLevelName), PROP_NAME, kLevel,
                     "next_level_name"),
        Action("ActionChangeLevel", "ChangeLevel", &LogicChangeLevel::ActionChangeLevel),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicChangeLevel");
    return desc;
}

const ClassDesc& LogicAutoSave::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        Action("ActionSave", "Save", &LogicAutoSave::ActionSave),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicAutoSave");
    return desc;
}

const ClassDesc& LogicCorpseManager::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        Action("ActionEnableForcedDissolving", "EnableForcedDissolving",
               &LogicCorpseManager::ActionEnableForcedDissolving),
        Action("ActionDisableForcedDissolving", "DisableForcedDissolving",
               &LogicCorpseManager::ActionDisableForcedDissolving),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicCorpseManager");
    return desc;
}

const ClassDesc& LogicLevelRules::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_zombieAutoRespawn", offsetof(LogicLevelRules, m_zombieAutoRespawn), PROP_BOOL, kLevel,
                     "zombie_respawn"),
    };
    static const ClassDesc desc = MakeDesc(entries, "LogicLevelRules");
    return desc;
}
#pragma GCC diagnostic pop

LogicCounter::LogicCounter() { if (s_record) SetClassInfo(s_record); }

// Limit events are judged on the raw x, and the clamped result is stored afterwards. With limits
// -1 and 1 and a current value of 0.5, adding 2 gives x = 2.5: OnReachedMaxValue fires, 1 is
// stored and OnChangedValue fires. Adding 2 again gives 3, which fires only OnChangedValue because
// the flag is already set.
void LogicCounter::SetValue(BaseEntity* activator, float x) {
    if (x >= m_maxValue) {
        if (!m_reachedMax) {
            // m_curValue still holds the previous value when a limit event is fired, because the
            // store comes further down.
            m_onReachedMaxValue.Fire(Variant(), activator, this);
            m_reachedMax = true;
        }
    } else {
        // Dropping below the maximum re-arms the event, so the next arrival at the limit fires
        // again. The minimum works the same way.
        m_reachedMax = false;
    }
    if (x <= m_minValue) {
        if (!m_reachedMin) {
            m_onReachedMinValue.Fire(Variant(), activator, this);
            m_reachedMin = true;
        }
    } else {
        m_reachedMin = false;
    }
    float v = x;
    if (v < m_minValue) v = m_minValue;
    // The maximum is applied last, so it wins if the limits are crossed. With minimum 5 and
    // maximum 3, an x of 4 is raised to 5 and then cut to 3.
    if (v > m_maxValue) v = m_maxValue;
    m_curValue = v;
    // Fires on every call, even when clamping leaves the stored value the same as before.
    m_onChangedValue.Fire(Variant(), activator, this);
}

// Arithmetic starts from the clamped value, so any overshoot is forgotten. With a maximum of 1,
// adding 5 to 1 stores 1, and subtracting 1 afterwards gives 0, not 5.
void LogicCounter::ActionAdd(const ActionArgs& a) { SetValue(a.activator, m_curValue + a.parameter.AsFloat()); }
void LogicCounter::ActionSubstract(const ActionArgs& a) {
    SetValue(a.activator, m_curValue - a.parameter.AsFloat());
}
void LogicCounter::ActionMultiply(const ActionArgs& a) {
    SetValue(a.activator, a.parameter.AsFloat() * m_curValue);
}
void LogicCounter::ActionDivide(const ActionArgs& a) {
    const float p = a.parameter.AsFloat();
    // The comparison also matches negative zero. The divisor is checked before use so that no
    // infinity or NaN can come from a zero divisor.
    if (p == 0.0f) {
        VK2_ERROR("Design error: divide by zero in LogicCounter '%s'", GetName());
        // The value is kept, but it still goes through SetValue, so OnChangedValue fires for a
        // rejected division too.
        SetValue(a.activator, m_curValue);
        return;
    }
    SetValue(a.activator, m_curValue / p);
}
void LogicCounter::ActionSetCurValue(const ActionArgs& a) { SetValue(a.activator, a.parameter.AsFloat()); }
// Feeding the current value back through SetValue applies the new limit at once. Lowering the
// maximum to 0.25 while the value is 0.5 fires OnReachedMaxValue, if it is armed, and stores 0.25.
// Raising it above the value re-arms that event.
void LogicCounter::ActionSetMaxValue(const ActionArgs& a) {
    m_maxValue = a.parameter.AsFloat();
    SetValue(a.activator, m_curValue);
}
// Mirrors ActionSetMaxValue: a minimum raised above the current value pulls the value up to it,
// unless the maximum is lower still.
void LogicCounter::ActionSetMinValue(const ActionArgs& a) {
    m_minValue = a.parameter.AsFloat();
    SetValue(a.activator, m_curValue);
}

// --- LogicTimer: the think countdown is the time to the next firing.

LogicTimer::LogicTimer() {
    if (s_record) SetClassInfo(s_record);
    // Undoes the SetUpdating(false) of the LogicBase constructor, as the timer depends on Think
    // being called.
    SetFlag(EntityFlags::kUpdating, true);
    // The first firing does not wait for m_timeout; the interval applies only from the second one
    // on.
    SetThinkDelay(0.0f);
}

void LogicTimer::Think() {
    // Covers a timer that level data marks as disabled: the constructor has already turned
    // updating on, so Think can still be reached. It leaves without firing or setting a new delay.
    if (m_disabled) return;
    m_onTimer.Fire(Variant(), this, this);
    // The interval is read again after each firing, so a changed m_timeout is picked up here. The
    // timer names itself as activator, because no other entity caused the event.
    SetThinkDelay(m_timeout);
}

// Both calls are needed: ActionDisable stops updating, so a new delay alone would not bring the
// timer back. Any time already counted is discarded.
void LogicTimer::Restart() {
    SetUpdating(true);
    SetThinkDelay(m_timeout);
}

// Enabling a timer that is already running is not a no-op, since it starts the full interval
// again.
void LogicTimer::ActionEnable(const ActionArgs&) {
    m_disabled = false;
    Restart();
}

// The flag and the updating state change together. The flag is what makes the reset, force-fire
// and set-timeout actions hold back while the timer is off.
void LogicTimer::ActionDisable(const ActionArgs&) {
    m_disabled = true;
    SetUpdating(false);
}

void LogicTimer::ActionToggle(const ActionArgs&) {
    m_disabled = !m_disabled;
    if (m_disabled) SetUpdating(false);
    else Restart();
}

// Pushes the next firing a full interval away without firing now. A disabled timer ignores it, and
// gets a fresh interval anyway when it is enabled.
void LogicTimer::ActionReset(const ActionArgs&) {
    if (!m_disabled) SetThinkDelay(m_timeout);
}

// Replaces the pending firing instead of adding one. With a timeout of 5, forcing at time 3 moves
// the next regular firing to 8 rather than 5.
void LogicTimer::ActionForceFire(const ActionArgs&) {
    if (m_disabled) return;
    m_onTimer.Fire(Variant(), this, this);
    SetThinkDelay(m_timeout);
}

// The new interval is stored even while disabled, ready for the next enable. On a running timer
// the countdown restarts from the new length, so time already waited does not count.
void LogicTimer::ActionSetTimeout(const ActionArgs& a) {
    m_timeout = a.parameter.AsFloat();
    if (!m_disabled) Restart();
}

// --- LogicMapLoad.

LogicMapLoad::LogicMapLoad() {
    if (s_record) SetClassInfo(s_record);
    // Like the timer, this entity has to reverse the base class's updating setting, or Think would
    // not get its chance to fire.
    SetFlag(EntityFlags::kUpdating, true);
    SetThinkDelay(0.0f);
}

// Fires once and then removes the entity, so OnLoad does not repeat on later thinks. The order
// matters, as the event is sent with this entity as both activator and sender.
void LogicMapLoad::Think() {
    m_onLoad.Fire(Variant(), this, this);
    Remove();
}

// --- LogicRelay.

LogicRelay::LogicRelay() { if (s_record) SetClassInfo(s_record); }

void LogicRelay::ActionTrigger(const ActionArgs& a) {
    // The IsRemoved test covers a relay that has called Remove but can still be reached by a
    // trigger. With m_removeOnFire set, two triggers in a row therefore fire the event once.
    if (m_disabled || IsRemoved()) return;
    // The original activator is passed on, so whatever is bound to the relay sees who started the
    // chain, not the relay.
    m_onTrigger.Fire(Variant(), a.activator, this);
    if (m_removeOnFire) Remove();
}

// --- LogicBranch.

LogicBranch::LogicBranch() { if (s_record) SetClassInfo(s_record); }

// Exactly one of the two lists fires, and the stored value is left as it is.
void LogicBranch::Test(BaseEntity* activator) {
    if (m_value) m_onTrue.Fire(Variant(), activator, this);
    else m_onFalse.Fire(Variant(), activator, this);
}

// Silent: it stores the value without firing either event. Any non-zero number counts as true, so
// -1 and 2 both set it.
void LogicBranch::ActionSetValue(const ActionArgs& a) { m_value = a.parameter.AsInt() != 0; }
void LogicBranch::ActionSetValueTest(const ActionArgs& a) {
    m_value = a.parameter.AsInt() != 0;
    Test(a.activator);
}
void LogicBranch::ActionToggle(const ActionArgs&) { m_value = !m_value; }
// Flips first and tests second, so the event reflects the new value: a branch holding false fires
// OnTrue.
void LogicBranch::ActionToggleTest(const ActionArgs& a) {
    m_value = !m_value;
    Test(a.activator);
}
void LogicBranch::ActionTest(const ActionArgs& a) { Test(a.activator); }

// --- LogicHudMessage.

LogicHudMessage::LogicHudMessage() { if (s_record) SetClassInfo(s_record); }

void LogicHudMessage::ActionShowMessage(const ActionArgs&) {
    if (m_message.empty()) {
        VK2_ERROR("LogicHudMessage: empty message for LogicHudMessage entity '%s' (%d)", GetName(), GetHandle());
        return;
    }
    // The message carries only its id and this entity's handle. The text, duration and mode stay
    // in the members, which the script methods below expose. Without a message bus the request is
    // dropped silently.
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgHudMessage, static_cast<int32_t>(GetHandle()), 0});
}

namespace {

// Dereferences the class record, so it must not run before registration. The callers treat a null
// result as a self that is not a LogicHudMessage.
LogicHudMessage* HudSelf(ScriptMethodArgs* a) { return a->Self<LogicHudMessage>(*LogicHudMessage::s_record); }

int ScriptGetMessage(ScriptMethodArgs* a) {
    LogicHudMessage* self = HudSelf(a);
    // One value is pushed on both paths, to match the returned 1. The other two getters follow the
    // same pattern with zero as the fallback.
    a->PushString(self ? self->m_message.c_str() : "");
    return 1;
}
int ScriptGetTimeToShow(ScriptMethodArgs* a) {
    LogicHudMessage* self = HudSelf(a);
    a->PushFloat(self ? self->m_timeToShow : 0.0f);
    return 1;
}
int ScriptGetMessageMode(ScriptMethodArgs* a) {
    LogicHudMessage* self = HudSelf(a);
    a->PushInt(self ? self->m_messageMode : 0);
    return 1;
}

// The table is handed over without a count, so the null pair marks its end. New methods go above
// that row.
const ScriptMethod kHudMessageMethods[] = {
    {"GetMessage", ScriptGetMessage},
    {"GetTimeToShow", ScriptGetTimeToShow},
    {"GetMessageMode", ScriptGetMessageMode},
    {nullptr, nullptr},
};

// Appends text only when the buffer's content stays below its size; a part
// that does not fit is dropped.
void AppendBounded(const char* text) {
    const size_t length = std::strlen(text);
    const int room = CommandBufferRoom();
    // Room is tested for zero or less before the cast, because a negative int would become a huge
    // size_t and let everything through. The limit is strict: with room for 10, a text of 9
    // characters is appended and one of 10 is dropped whole, never cut.
    if (length == 0 || room <= 0 || length >= static_cast<size_t>(room)) return;
    AppendCommandText(text);
}

}  // namespace

// --- LogicConsoleCommand.

LogicConsoleCommand::LogicConsoleCommand() { if (s_record) SetClassInfo(s_record); }

// The newline ends the command so that text appended later does not run into it. The buffer is
// then executed within this call instead of being left for a later pass.
void LogicConsoleCommand::ActionExecCommand(const ActionArgs& a) {
    const char* text = a.parameter.ToString();
    AppendBounded(text ? text : "");
    AppendBounded("\n");
    ExecuteCommandBuffer();
}

// --- LogicEvalScript.

LogicEvalScript::LogicEvalScript() { if (s_record) SetClassInfo(s_record); }

void LogicEvalScript::ActionEval(const ActionArgs& a) {
    const char* text = a.parameter.ToString();
    // The second argument is a fixed label for the chunk, so the log line adds the entity's name
    // to tell one LogicEvalScript from another.
    if (!g_scriptServer.ExecString(text ? text : "", "eval_script"))
        VK2_ERROR("LogicEvalScript (%s): %s", GetName(), g_scriptServer.GetLastError());
}

// --- LogicChangeRelationship.

LogicChangeRelationship::LogicChangeRelationship() { if (s_record) SetClassInfo(s_record); }

void LogicChangeRelationship::Apply(uint32_t relationship) {
    // Groups run from 0 to 31. The members default to -1, so an entity with either group left
    // unset, say 3 and -1, ends here with an error. The check also has to come before the casts
    // below, which would turn -1 into a very large index.
    if (m_group1 < 0 || m_group1 > 31 || m_group2 < 0 || m_group2 > 31) {
        VK2_ERROR("LogicChangeRelationship: one of group is not specified. Group1: %d, group2: %d", m_group1,
                  m_group2);
        return;
    }
    if (RelationshipTable* table = GetRelationshipTable())
        table->Set(static_cast<uint32_t>(m_group1), static_cast<uint32_t>(m_group2), relationship);
}

// --- LogicChangeLevel.

LogicChangeLevel::LogicChangeLevel() { if (s_record) SetClassInfo(s_record); }

void LogicChangeLevel::ActionChangeLevel(const ActionArgs&) {
    // An entity without a level name does nothing and logs nothing; only a name that fails to
    // resolve is reported.
    if (m_nextLevelName.IsEmpty()) return;
    const std::string path = ResolveLevelName(m_nextLevelName.CStr());
    if (path.empty()) {
        VK2_ERROR("Level '%s' does not exist", m_nextLevelName.CStr());
        return;
    }
    // The resolved path is passed on, not the name from the level data. It belongs to a local
    // string, so the pointer is valid only until this method returns.
    PostLevelStart(path.c_str(), 0, 0);
}

// --- LogicAutoSave.

LogicAutoSave::LogicAutoSave() { if (s_record) SetClassInfo(s_record); }

// The saving itself is left to the script function AutoSave, which has to be defined in the script
// environment by the time the action arrives.
void LogicAutoSave::ActionSave(const ActionArgs&) {
    if (!g_scriptServer.ExecString("AutoSave()", "LogicAutoSave"))
        VK2_ERROR("LogicAutoSave: failed to invoke AutoSave() script function (for LogicAutoSave '%s'): %s",
                  GetName(), g_scriptServer.GetLastError());
}

// --- LogicCorpseManager.

LogicCorpseManager::LogicCorpseManager() { if (s_record) SetClassInfo(s_record); }

// Writes a flag on the shared GameLogic, not on this entity. Several managers in a level therefore
// act on the same switch, and the last action wins. With no GameLogic the action has no effect.
void LogicCorpseManager::ActionEnableForcedDissolving(const ActionArgs&) {
    if (GameLogic* logic = GetGameLogic()) logic->forcedDissolving = true;
}

void LogicCorpseManager::ActionDisableForcedDissolving(const ActionArgs&) {
    if (GameLogic* logic = GetGameLogic()) logic->forcedDissolving = false;
}

// --- LogicLevelRules.

LogicLevelRules::LogicLevelRules() { if (s_record) SetClassInfo(s_record); }

// Copies the level's setting into GameLogic. The copy is made only when this runs, so changing the
// member later has no effect by itself.
void LogicLevelRules::ApplySwitch() {
    if (GameLogic* logic = GetGameLogic()) logic->zombieAutoRespawn = m_zombieAutoRespawn;
}

bool LogicLevelRules::PostSpawn() {
    // If the base class refuses the spawn, the world rule is left untouched and the failure is
    // passed on.
    if (!BaseEntity::PostSpawn()) return false;
    ApplySwitch();
    return true;
}

void LogicLevelRules::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    // A saved game runs no PostSpawn: the switch is applied here instead.
    ApplySwitch();
}

// --- Records.

void RegisterLogicClasses() {
    // A new logic class needs a line here, or its s_record stays null and its objects keep
    // LogicBase's class info. The name, size and factory in one call must all refer to the same
    // type, since the compiler does not check that they agree.
    LogicBase::s_record = FillEntityClassRecord("LogicBase", sizeof(LogicBase), &CreateClassInstance<LogicBase>,
                                                nullptr);
    LogicCounter::s_record = FillEntityClassRecord("LogicCounter", sizeof(LogicCounter),
                                                   &CreateClassInstance<LogicCounter>, nullptr);
    LogicTimer::s_record = FillEntityClassRecord("LogicTimer", sizeof(LogicTimer), &CreateClassInstance<LogicTimer>,
                                                 nullptr);
    LogicMapLoad::s_record = FillEntityClassRecord("LogicMapLoad", sizeof(LogicMapLoad),
                                                   &CreateClassInstance<LogicMapLoad>, nullptr);
    LogicRelay::s_record = FillEntityClassRecord("LogicRelay", sizeof(LogicRelay), &CreateClassInstance<LogicRelay>,
                                                 nullptr);
    LogicBranch::s_record = FillEntityClassRecord("LogicBranch", sizeof(LogicBranch),
                                                  &CreateClassInstance<LogicBranch>, nullptr);
    // The one record here with a script method table; the others pass null.
    LogicHudMessage::s_record = FillEntityClassRecord("LogicHudMessage", sizeof(LogicHudMessage),
                                                      &CreateClassInstance<LogicHudMessage>, kHudMessageMethods);
    LogicConsoleCommand::s_record = FillEntityClassRecord("LogicConsoleCommand", sizeof(LogicConsoleCommand),
                                                          &CreateClassInstance<LogicConsoleCommand>, nullptr);
    LogicEvalScript::s_record = FillEntityClassRecord("LogicEvalScript", sizeof(LogicEvalScript),
                                                      &CreateClassInstance<LogicEvalScript>, nullptr);
    LogicChangeRelationship::s_record =
        FillEntityClassRecord("LogicChangeRelationship", sizeof(LogicChangeRelationship),
                              &CreateClassInstance<LogicChangeRelationship>, nullptr);
    LogicChangeLevel::s_record = FillEntityClassRecord("LogicChangeLevel", sizeof(LogicChangeLevel),
                                                       &CreateClassInstance<LogicChangeLevel>, nullptr);
    LogicAutoSave::s_record = FillEntityClassRecord("LogicAutoSave", sizeof(LogicAutoSave),
                                                    &CreateClassInstance<LogicAutoSave>, nullptr);
    LogicCorpseManager::s_record = FillEntityClassRecord("LogicCorpseManager", sizeof(LogicCorpseManager),
                                                         &CreateClassInstance<LogicCorpseManager>, nullptr);
    LogicLevelRules::s_record = FillEntityClassRecord("LogicLevelRules", sizeof(LogicLevelRules),
                                                      &CreateClassInstance<LogicLevelRules>, nullptr);
}

}  // namespace vk2::ai
