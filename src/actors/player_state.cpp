// The player state entities.
#include "actors/player_state.h"

#include <cstddef>

#include "actors/player_character.h"
#include "actors/player_hooks.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "entity/damage_info.h"
#include "entity/entity_classes.h"
#include "level/level_register.h"

namespace vk2::ai {

// Joins a level's event wiring with the player character in both directions. Level actions reach
// the static Enable and Disable, which change the ability mask of PlayerCharacter::s_player,
// refresh that ability's levels and post a bus message. The other way round, the FireOn functions
// run the action lists of the one registered instance, which registers itself from Spawn or from
// LoadRuntime. LogicChangePlayer shares none of that state: it checks its def in PostSpawn and
// replaces the player when its action runs. RegisterPlayerStateClasses has to link both class
// records to their parent before appending them.
EnvPlayerState* EnvPlayerState::s_instance = nullptr;

// The parent (LogicBase's record) is set when the records are appended.
ClassInfo EnvPlayerState::s_classInfo("EnvPlayerState", sizeof(EnvPlayerState),
                                      &CreateClassInstance<EnvPlayerState>, &DestroyClassInstance, nullptr);
ClassInfo LogicChangePlayer::s_classInfo("LogicChangePlayer", sizeof(LogicChangePlayer),
                                         &CreateClassInstance<LogicChangePlayer>, &DestroyClassInstance, nullptr);

namespace {

constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;

template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    // The cast turns a pointer to a member of T into the common handler type. Calling the result
    // is valid only on an object that really is a T, so such an entry belongs in T's own
    // description.
    return DescAction(member, key, static_cast<ActionHandler>(fn));
}

// Without a bus the message is dropped. Disable(3), for example, posts a = 3 and b = 0.
void Post(int32_t ability, int32_t allowed) {
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{kMsgAbilityAllowed, ability, allowed});
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& EnvPlayerState::StaticClassDesc() {
    using E = EnvPlayerState;
    static const ClassDescEntry entries[] = {
        DescProperty("m_onPlayerPain", offsetof(E, m_onPlayerPain), PROP_EVENT_LIST, kEventList, "OnPain"),
        DescProperty("m_onPlayerKilled", offsetof(E, m_onPlayerKilled), PROP_EVENT_LIST, kEventList, "OnKilled"),
        DescProperty("m_onActivateAlienView", offsetof(E, m_onActivateAlienView), PROP_EVENT_LIST, kEventList,
                     "OnActivateAlienView"),
        DescProperty("m_onDeactivateAlienView", offsetof(E, m_onDeactivateAlienView), PROP_EVENT_LIST, kEventList,
                     "OnDeactivateAlienView"),
        Action("ActionEnableShield", "EnableShield", &E::ActionEnableShield),
        Action("ActionDisableShield", "DisableShield", &E::ActionDisableShield),
        Action("ActionEnableHarvest", "EnableHarvest", &E::ActionEnableHarvest),
        Action("ActionDisableHarvest", "DisableHarvest", &E::ActionDisableHarvest),
        Action("ActionEnableAlienView", "EnableAlienView", &E::ActionEnableAlienView),
        Action("ActionDisableAlienView", "DisableAlienView", &E::ActionDisableAlienView),
        Action("ActionEnableRageMode", "EnableRageMode", &E::ActionEnableRageMode),
        Action("ActionDisableRageMode", "DisableRageMode", &E::ActionDisableRageMode),
        Action("ActionEnableSwarmIsolate", "EnableSwarmIsolate", &E::ActionEnableSwarmIsolate),
        Action("ActionDisableSwarmIsolate", "DisableSwarmIsolate", &E::ActionDisableSwarmIsolate),
        Action("ActionEnableAbilityEvolution", "EnableAbilityEvolution", &E::ActionEnableAbilityEvolution),
        Action("ActionDisableAbilityEvolution", "DisableAbilityEvolution", &E::ActionDisableAbilityEvolution),
        Action("ActionEnableAbilityTransformation", "EnableAbilityTransformation",
               &E::ActionEnableAbilityTransformation),
        Action("ActionDisableAbilityTransformation", "DisableAbilityTransformation",
               &E::ActionDisableAbilityTransformation),
        Action("ActionToggleOffAbilities", "ToggleOffAbilities", &E::ActionToggleOffAbilities),
        Action("ActionDie", "Die", &E::ActionDie),
    };
    // The count comes from the array, so a new entry needs no other change here. Both objects are
    // static because the description keeps pointing at the entries after the call returns.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "EnvPlayerState",
                                &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& LogicChangePlayer::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_newPlayerDef", offsetof(LogicChangePlayer, m_newPlayerDef), PROP_NAME, kLevel,
                     "new_player_def"),
        Action("ActionChangePlayer", "ChangePlayer", &LogicChangePlayer::ActionChangePlayer),
    };
    // The count is written by hand here: it must grow with the array, or the added entry stays out
    // of the description.
    static const ClassDesc desc{entries, 2, "LogicChangePlayer", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// --- EnvPlayerState.

EnvPlayerState::EnvPlayerState() { SetClassInfo(&s_classInfo); }

EnvPlayerState::~EnvPlayerState() {
    m_onPlayerPain.Clear();
    m_onPlayerKilled.Clear();
    m_onActivateAlienView.Clear();
    m_onDeactivateAlienView.Clear();
    // Only the registered entity clears the pointer. A rejected second one is destroyed too, and
    // must not unregister the first.
    if (s_instance == this) s_instance = nullptr;
}

// The first entity to register wins. Calling this again on the registered one does nothing; a
// later one logs an error and removes itself, and s_instance keeps the first.
void EnvPlayerState::Register() {
    if (s_instance == this) return;
    if (s_instance) {
        VK2_ERROR("EnvPlayerState: Only single entity of this class is allowed (entity '%s' ignored)", GetName());
        Remove();
        return;
    }
    s_instance = this;
}

void EnvPlayerState::Spawn(const ScriptDict& defTable) {
    LogicBase::Spawn(defTable);
    Register();
}

void EnvPlayerState::LoadRuntime(SaveGame& save) {
    LogicBase::LoadRuntime(save);
    // A saved game spawns nothing: the loaded entity registers here.
    if (!IsRemoved()) Register();
}

namespace {
// The list comes as a pointer to member because the instance it belongs to is known only at the
// time of the call.
void FireOf(ActionList EnvPlayerState::*list, PlayerCharacter* player) {
    if (EnvPlayerState* s = EnvPlayerState::s_instance) (s->*list).Fire(Variant(), player, player);
}
}  // namespace

void EnvPlayerState::FireOnPain(PlayerCharacter* player) { FireOf(&EnvPlayerState::m_onPlayerPain, player); }
void EnvPlayerState::FireOnKilled(PlayerCharacter* player) { FireOf(&EnvPlayerState::m_onPlayerKilled, player); }
void EnvPlayerState::FireOnActivateAlienView(PlayerCharacter* player) {
    FireOf(&EnvPlayerState::m_onActivateAlienView, player);
}
void EnvPlayerState::FireOnDeactivateAlienView(PlayerCharacter* player) {
    FireOf(&EnvPlayerState::m_onDeactivateAlienView, player);
}

// An ability that is already allowed returns early, so a repeated action posts no second message.
// Otherwise the ability's bit is set: for ability 3 that is 1 << 3 = 8, which turns a mask of 4
// into 12.
void EnvPlayerState::Enable(int ability) {
    PlayerCharacter* player = PlayerCharacter::s_player;
    if (!player || player->IsAbilityAllowed(ability)) return;
    player->m_alowedAbilities |= 1 << ability;
    player->SetAbilityLevels(ability, CallPuzzleGetNumActiveGenes(ability, 1), CallPuzzleGetNumActiveGenes(ability, 2),
                             true);
    Post(ability, 1);
}

// The mirror of Enable: ability 3 turns a mask of 12 back into 4. Clearing the bit does not stop
// what is already running, so the lines below end blocking (3), the alien view (2) and rage mode
// (1) by hand.
void EnvPlayerState::Disable(int ability) {
    PlayerCharacter* player = PlayerCharacter::s_player;
    if (!player || !player->IsAbilityAllowed(ability)) return;
    player->m_alowedAbilities &= ~(1 << ability);
    player->SetAbilityLevels(ability, CallPuzzleGetNumActiveGenes(ability, 1), CallPuzzleGetNumActiveGenes(ability, 2),
                             true);
    if (ability == 3) player->m_wantBlocking = false;
    // The deactivate event fires only if the view was on, so forbidding an idle ability causes no
    // event in the level.
    if (ability == 2 && player->m_alienView) {
        player->m_alienView = false;
        CallPostEffect("EndAlienView");
        FireOnDeactivateAlienView(player);
    }
    if (ability == 1 && player->rageMode) player->OnLeaveRageMode();
    Post(ability, 0);
}

void EnvPlayerState::ActionToggleOffAbilities(const ActionArgs&) {
    if (PlayerCharacter* player = PlayerCharacter::s_player) player->ResetAbilities();
}

void EnvPlayerState::ActionDie(const ActionArgs&) {
    // The damage record is value-initialised, so nothing from the action's arguments reaches
    // Killed.
    if (PlayerCharacter* player = PlayerCharacter::s_player) player->Killed(DamageInfo{});
}

// --- LogicChangePlayer.

LogicChangePlayer::LogicChangePlayer() { SetClassInfo(&s_classInfo); }

// Fails on an empty def name or on one that cannot be precached, so a wrong name is reported at
// spawn and not first when the action runs.
bool LogicChangePlayer::PostSpawn() {
    if (!LogicBase::PostSpawn()) return false;
    if (m_newPlayerDef.IsEmpty()) {
        VK2_ERROR("'%s': No player def specified", GetName());
        return false;
    }
    if (!PlayerCharacter::PrecacheDef(m_newPlayerDef.CStr())) {
        VK2_ERROR("'%s': Wrong player def specified", GetName());
        return false;
    }
    return true;
}

void LogicChangePlayer::ActionChangePlayer(const ActionArgs&) {
    PlayerCharacter* player = PlayerCharacter::s_player;
    if (!player) {
        VK2_ERROR("No player found, ReplacePlayer disabled");
        return;
    }
    // Tested when the action runs, since the player may have died or gone since this entity
    // spawned.
    if (player->IsDead()) {
        VK2_ERROR("Player is dead, ReplacePlayer disabled");
        return;
    }
    if (m_newPlayerDef.IsEmpty()) {
        VK2_ERROR("Player def for replace not specified");
        return;
    }
    PlayerCharacter::ReplacePlayer(m_newPlayerDef.CStr());
}

void RegisterPlayerStateClasses() {
    // The parent's record must exist before the two classes can point at it. If it is still null
    // after registering the logic classes, neither class is appended.
    if (!LogicBase::s_record) RegisterLogicClasses();
    const ClassInfo* parent = LogicBase::s_record;
    if (!parent) return;
    // The static records were built with a null parent, so the link is set before they are
    // appended.
    EnvPlayerState::s_classInfo.parent = parent;
    LogicChangePlayer::s_classInfo.parent = parent;
    AppendEntityClassRecord(EnvPlayerState::s_classInfo);
    AppendEntityClassRecord(LogicChangePlayer::s_classInfo);
}

}  // namespace vk2::ai
