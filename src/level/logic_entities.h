/*
 * Declares entities that turn incoming actions into events or into changes of game state. Each
 * concrete class publishes a static descriptor that ties member offsets and action handlers to key
 * names, and returns it through GetClassDesc. Control enters through an Action method with its
 * ActionArgs, or through Think for the two classes that run on a countdown, and leaves by firing
 * an ActionList or by calling an engine service. Constructors attach the class record held in
 * s_record, which is filled by a single registration routine.
 */
#pragma once
// Logic entities: invisible level entities without a model or physics that
// level designers wire together through events and actions. LogicBase is
// their common base; later classes (the player state entities) derive from
// it. None writes anything to the save image beyond its reflected members.
#include <string>

#include "core/text/fixed_string.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class LogicBase : public BaseEntity {
public:
    // Each subclass declares its own s_record, which hides this one. Without that declaration its
    // constructor would pick up the record of its base.
    static ClassInfo* s_record;
    static LogicBase* Cast(BaseEntity* entity);

    LogicBase();
    ~LogicBase() override;
    void DrawDebug() override;

protected:
    // The debug point's colour.
    virtual uint32_t DebugColor() const { return 0xFF0000u; }
};

// A number kept between two limits. Changes made through the actions pass through SetValue, which
// keeps the events and the clamping in step, so writing m_curValue directly skips both.
class LogicCounter : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicCounter();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    // Fires the bound events for a new value x, then stores it clamped.
    void SetValue(BaseEntity* activator, float x);

    void ActionAdd(const ActionArgs& a);
    void ActionSubstract(const ActionArgs& a);
    void ActionMultiply(const ActionArgs& a);
    void ActionDivide(const ActionArgs& a);
    void ActionSetCurValue(const ActionArgs& a);
    void ActionSetMaxValue(const ActionArgs& a);
    void ActionSetMinValue(const ActionArgs& a);

    float m_curValue = 0.0f;
    float m_maxValue = 1.0f;
    float m_minValue = -1.0f;
    // These two flags are true while the last value passed to SetValue was at or beyond that
    // limit, which limits each reached event to one firing per arrival.
    bool m_reachedMax = false;
    bool m_reachedMin = false;
    ActionList m_onChangedValue;
    ActionList m_onReachedMaxValue;
    ActionList m_onReachedMinValue;
};

// Repeats an event at an interval until disabled. The countdown is held by the entity's think
// delay, so m_timeout is only the length used when it is next set.
class LogicTimer : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicTimer();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Think() override;

    void ActionEnable(const ActionArgs& a);
    void ActionDisable(const ActionArgs& a);
    void ActionToggle(const ActionArgs& a);
    void ActionReset(const ActionArgs& a);
    void ActionForceFire(const ActionArgs& a);
    void ActionSetTimeout(const ActionArgs& a);

    // Should be changed through the actions, which also switch updating; setting it alone to false
    // does not restart a stopped timer.
    bool m_disabled = false;
    float m_timeout = 0.0f;
    ActionList m_onTimer;

private:
    void Restart();
};

class LogicMapLoad : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicMapLoad();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Think() override;

    ActionList m_onLoad;
};

// Forwards a trigger to its own event list, adding a gate and an optional one-time use.
class LogicRelay : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicRelay();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    void ActionEnable(const ActionArgs&) { m_disabled = false; }
    void ActionDisable(const ActionArgs&) { m_disabled = true; }
    void ActionToggle(const ActionArgs&) { m_disabled = !m_disabled; }
    void ActionTrigger(const ActionArgs& a);

    bool m_disabled = false;
    // When set, the relay removes itself after its first successful trigger. A trigger that
    // arrives while it is disabled does not use it up.
    bool m_removeOnFire = false;
    ActionList m_onTrigger;
};

// Remembers a yes or no and fires the matching event on request. The actions with Test in their
// name fire an event, while the plain set and toggle only change the value.
class LogicBranch : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicBranch();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    void ActionSetValue(const ActionArgs& a);
    void ActionSetValueTest(const ActionArgs& a);
    void ActionToggle(const ActionArgs& a);
    void ActionToggleTest(const ActionArgs& a);
    void ActionTest(const ActionArgs& a);

    bool m_value = false;
    ActionList m_onTrue;
    ActionList m_onFalse;

private:
    void Test(BaseEntity* activator);
};

class LogicHudMessage : public LogicBase {
public:
    // The id under which ActionShowMessage posts to the message bus; a receiver has to compare
    // against the same number.
    static constexpr int32_t kMsgHudMessage = 50024;
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicHudMessage();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    void ActionShowMessage(const ActionArgs& a);

    // Must not be empty when the message is shown, or the action logs an error and sends nothing.
    std::string m_message;
    float m_timeToShow = 2.0f;
    int32_t m_messageMode = 0;
};

class LogicConsoleCommand : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicConsoleCommand();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void ActionExecCommand(const ActionArgs& a);
};

class LogicEvalScript : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicEvalScript();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void ActionEval(const ActionArgs& a);
};

class LogicChangeRelationship : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicChangeRelationship();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    // The numbers 0, 1 and 2 are the relationship codes handed to RelationshipTable::Set, so they
    // have to agree with that table's meaning.
    void ActionSetFriendly(const ActionArgs&) { Apply(0); }
    void ActionSetNeutral(const ActionArgs&) { Apply(1); }
    void ActionSetHostile(const ActionArgs&) { Apply(2); }

    // -1 means not set. Both groups need a value from 0 to 31 before any of the actions takes
    // effect.
    int32_t m_group1 = -1;
    int32_t m_group2 = -1;

private:
    void Apply(uint32_t relationship);
};

class LogicChangeLevel : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicChangeLevel();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void ActionChangeLevel(const ActionArgs& a);

    FixedString<59> m_nextLevelName;
};

class LogicAutoSave : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicAutoSave();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void ActionSave(const ActionArgs& a);
};

class LogicCorpseManager : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicCorpseManager();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void ActionEnableForcedDissolving(const ActionArgs& a);
    void ActionDisableForcedDissolving(const ActionArgs& a);

protected:
    uint32_t DebugColor() const override { return 0x00FF00u; }
};

// Carries a per-level rule and pushes it into GameLogic both after spawning and after loading a
// save, since only one of those paths runs for a given start.
class LogicLevelRules : public LogicBase {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    LogicLevelRules();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool PostSpawn() override;
    void LoadRuntime(SaveGame& save) override;

    // True by default, so placing this entity without the key sets respawning on.
    bool m_zombieAutoRespawn = true;

private:
    void ApplySwitch();
};

}  // namespace vk2::ai
