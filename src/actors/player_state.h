#pragma once
// The player state entities: logic entities that join a level's event
// wiring with the player character. EnvPlayerState (one a level) turns what
// happens to the player into level events and allows, forbids or ends its
// abilities; LogicChangePlayer replaces the player by one of another def.
#include "core/text/fixed_string.h"
#include "entity/action_events.h"
#include "level/logic_entities.h"

namespace vk2::ai {

class PlayerCharacter;

// Bus message of an ability allowed (b 1) or forbidden (b 0), a the index.
constexpr int32_t kMsgAbilityAllowed = 50026;

class EnvPlayerState : public LogicBase {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();
    // The level's instance, null when none.
    static EnvPlayerState* s_instance;

    EnvPlayerState();
    ~EnvPlayerState() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    // Registers the entity as the level's instance; a second one is removed.
    void Spawn(const ScriptDict& defTable) override;
    void LoadRuntime(SaveGame& save) override;

    // The events of the registered instance, the player as activator and
    // caller; nothing without an instance.
    static void FireOnPain(PlayerCharacter* player);
    static void FireOnKilled(PlayerCharacter* player);
    static void FireOnActivateAlienView(PlayerCharacter* player);
    static void FireOnDeactivateAlienView(PlayerCharacter* player);

    void ActionEnableShield(const ActionArgs&) { Enable(3); }
    void ActionDisableShield(const ActionArgs&) { Disable(3); }
    void ActionEnableHarvest(const ActionArgs&) { Enable(0); }
    void ActionDisableHarvest(const ActionArgs&) { Disable(0); }
    void ActionEnableAlienView(const ActionArgs&) { Enable(2); }
    void ActionDisableAlienView(const ActionArgs&) { Disable(2); }
    void ActionEnableRageMode(const ActionArgs&) { Enable(1); }
    void ActionDisableRageMode(const ActionArgs&) { Disable(1); }
    void ActionEnableSwarmIsolate(const ActionArgs&) { Enable(4); }
    void ActionDisableSwarmIsolate(const ActionArgs&) { Disable(4); }
    void ActionEnableAbilityEvolution(const ActionArgs&) { Enable(5); }
    void ActionDisableAbilityEvolution(const ActionArgs&) { Disable(5); }
    void ActionEnableAbilityTransformation(const ActionArgs&) { Enable(6); }
    void ActionDisableAbilityTransformation(const ActionArgs&) { Disable(6); }
    void ActionToggleOffAbilities(const ActionArgs& a);
    void ActionDie(const ActionArgs& a);

    ActionList m_onPlayerPain;
    ActionList m_onPlayerKilled;
    ActionList m_onActivateAlienView;
    ActionList m_onDeactivateAlienView;

private:
    void Register();
    static void Enable(int ability);
    static void Disable(int ability);
};

class LogicChangePlayer : public LogicBase {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();

    LogicChangePlayer();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool PostSpawn() override;

    void ActionChangePlayer(const ActionArgs& a);

    FixedString<59> m_newPlayerDef;
};

// Appends the two classes' records after the fixed entity records.
void RegisterPlayerStateClasses();

}  // namespace vk2::ai
