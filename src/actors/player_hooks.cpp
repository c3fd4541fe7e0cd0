// The player character's hooks for the lower libraries, and the script calls
// of its abilities.
#include "actors/player_hooks.h"

#include <algorithm>
#include <cstring>

#include "actors/player_character.h"
#include "actors/player_input.h"
#include "actors/player_state.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// Passes calls from the lower libraries on to the current player, and calls script functions in
// the other direction. The hook methods look up PlayerCharacter::s_player on each call, so they
// follow a change of player, and they do nothing or return a fixed value while there is none. The
// script calls share one order of steps: find the global table, check that the function exists,
// begin the call, push the arguments, then call.
class PlayerHooks : public PlayerCharacterHooks {
public:
    BaseEntity* Entity() override { return PlayerCharacter::s_player; }
    // No player counts as dead, while IsControlBlocked answers false in that case.
    bool IsDead() override { return !PlayerCharacter::s_player || PlayerCharacter::s_player->IsDead(); }
    bool HasMeleeWeapon() override { return P() && P()->MeleeWeapon(); }
    bool HasRangedWeapon() override { return P() && P()->RangedWeapon(); }
    // The names are compared exactly, case included; an unknown one gives nothing.
    void GiveWeapon(const char* defName) override {
        PlayerCharacter* p = P();
        if (!p || !defName) return;
        if (std::strcmp(defName, "Weapons_Sword") == 0) p->GiveSword();
        else if (std::strcmp(defName, "Weapons_AKM") == 0) p->GiveAKM();
        else if (std::strcmp(defName, "Weapons_Shotgun") == 0) p->GiveShotgun();
    }
    void FillAmmo() override {
        if (PlayerCharacter* p = P())
            for (int i = 0; i < kPlayerAmmoTypes; ++i) p->m_ammo[i] = p->m_maxAmmo[i];
    }
    float Energy() override { return P() ? P()->m_energy : 0.0f; }
    float MaxEnergy() override { return P() ? P()->m_maxEnergy : 0.0f; }
    void SetEnergy(float energy) override {
        if (PlayerCharacter* p = P()) p->m_energy = energy;
    }
    void AddGrenades(int count) override {
        if (PlayerCharacter* p = P()) p->AddGrenades(count);
    }
    void SetAbility(int index, bool enabled) override {
        if (PlayerCharacter* p = P()) p->SetAbilityAllowed(index, enabled);
    }
    void SetMoveKey(int axis, int key, bool pressed) override {
        if (PlayerCharacter* p = P()) p->SetMoveKey(axis, key, pressed);
    }
    void SetMoveStick(float x, float y) override {
        if (PlayerCharacter* p = P()) p->SetMoveStick(x, y);
    }
    void RequestJump() override {
        if (PlayerCharacter* p = P()) p->RequestJump();
    }
    void DropToGround() override {
        if (PlayerCharacter* p = P()) PlayerCharacter::DropToGround(p->GetPos(), p, p->GetDirection());
    }
    void Attack() override {
        if (PlayerCharacter* p = P()) p->CommandAttack();
    }
    void Attack2() override {
        if (PlayerCharacter* p = P()) p->CommandAttack2();
    }
    void Block(bool on) override {
        if (PlayerCharacter* p = P()) p->CmdBlock(on);
    }
    // A player who is dead or on a turret is blocked; the turret handle has to resolve, so a
    // turret that is gone blocks nothing.
    bool IsControlBlocked() override {
        PlayerCharacter* p = P();
        return p && (p->IsDead() || p->Resolve(p->m_turret));
    }

private:
    static PlayerCharacter* P() { return PlayerCharacter::s_player; }
};

}  // namespace

// The hooks object is static because its address is handed out and has to outlive this call; a
// second run passes the same address again.
void RegisterPlayerCharacterClasses() {
    PlayerCharacter::s_record = FillEntityClassRecord("PlayerCharacter", sizeof(PlayerCharacter),
                                                      &CreateClassInstance<PlayerCharacter>,
                                                      PlayerCharacter::ScriptMethods());
    RegisterPlayerStateClasses();
    static PlayerHooks hooks;
    SetPlayerCharacterHooks(&hooks);
    RegisterPlayerInputCommands();
}

// The function is looked up before BeginCall, so a script without it is left alone. A false result
// can come from the script itself, from a failed call or from a script server that is not running;
// the harvest ignores it.
bool CallPostEffect(const char* name) {
    if (!name || !g_scriptServer.IsRunning()) return false;
    ScriptDict effects;
    if (!ScriptDict::GetGlobalTable(effects, "PostEffects")) return false;
    ScriptDict fn;
    if (!effects.GetFunction(fn, name)) return false;
    bool result = false;
    if (!effects.BeginCall(name) || !effects.CallGetBool(result)) return false;
    return result;
}

// The arguments are pushed between BeginCall and the call, ability first and row second, to match
// the order the script function takes them in. A failed call gives 0, the same as no active genes.
int CallPuzzleGetNumActiveGenes(int ability, int row) {
    if (!g_scriptServer.IsRunning()) return 0;
    ScriptDict ui;
    if (!ScriptDict::GetGlobalTable(ui, "UI")) return 0;
    ScriptDict fn;
    if (!ui.GetFunction(fn, "PuzzleGetNumActiveGenes")) return 0;
    if (!ui.BeginCall("PuzzleGetNumActiveGenes")) return 0;
    ui.PushInt(ability);
    ui.PushInt(row);
    int result = 0;
    if (!ui.CallGetInt(result)) return 0;
    return result;
}

void CallStartPain(float strength) {
    if (!g_scriptServer.IsRunning()) return;
    ScriptDict effects;
    if (!ScriptDict::GetGlobalTable(effects, "PostEffects")) return;
    ScriptDict fn;
    if (!effects.GetFunction(fn, "StartPain")) return;
    if (!effects.BeginCall("StartPain")) return;
    effects.PushFloat(strength);
    effects.Call();
}

// The count travels in the message's first value. Without a bus the message is dropped, not kept
// for later.
void PostGeneFound(int count) {
    constexpr int32_t kMsgGeneFound = 50017;
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{kMsgGeneFound, count, 0});
}

}  // namespace vk2::ai
