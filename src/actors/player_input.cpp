// The player character's commands beyond walking, jumping and the attacks
// (those the battles' character-control commands give): crouching, the two
// grenades, using the entity in reach and switching weapons. The bindings
// of control mode 16 run them, keys and pad buttons alike.
#include "actors/player_input.h"

#include "actors/player_character.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"

namespace vk2::ai {

namespace {

PlayerCharacter* Player() { return PlayerCharacter::s_player; }

void CmdCrouchOn(const CommandArgs&) {
    if (PlayerCharacter* p = Player()) p->SetCrouch(true);
}
void CmdCrouchOff(const CommandArgs&) {
    if (PlayerCharacter* p = Player()) p->SetCrouch(false);
}
void CmdGrenade(const CommandArgs&) {
    if (PlayerCharacter* p = Player()) p->CommandGrenade(false);
}
void CmdRoll(const CommandArgs&) {
    if (PlayerCharacter* p = Player()) p->CommandGrenade(true);
}
void CmdUse(const CommandArgs&) {
    if (PlayerCharacter* p = Player()) p->CommandUse();
}
void CmdNextWeapon(const CommandArgs&) {
    if (PlayerCharacter* p = Player()) p->CommandSwitchWeapon(1);
}
void CmdPrevWeapon(const CommandArgs&) {
    if (PlayerCharacter* p = Player()) p->CommandSwitchWeapon(-1);
}

// The weapon slots a switch steps through: the melee form, the ranged weapon.
constexpr int kWeaponSlots[] = {0, 1};
constexpr int kWeaponSlotCount = 2;

int SlotOf(int weaponIndex) { return weaponIndex == 0 ? 0 : 1; }

}  // namespace

void RegisterPlayerInputCommands() {
    if (FindCommand("char_use")) return;
    RegisterCommand("+char_crouch", CmdCrouchOn);
    RegisterCommand("-char_crouch", CmdCrouchOff);
    RegisterCommand("char_grenade", CmdGrenade);
    RegisterCommand("char_roll", CmdRoll);
    RegisterCommand("char_use", CmdUse);
    RegisterCommand("char_nextWeapon", CmdNextWeapon);
    RegisterCommand("char_prevWeapon", CmdPrevWeapon);
}

// A throw waits for the state machine; a hand grenade needs one in the
// reserve (the throw itself does not look), a roll pays with energy in its
// state. Nothing while dead, on a turret or with a throw under way.
void PlayerCharacter::CommandGrenade(bool roll) {
    if (IsDead() || Resolve(m_turret) || m_wantThrowGrenade || Resolve(m_grenade)) return;
    const int state = CurrentStateId();
    if (state == PlayerState::kThrow || state == PlayerState::kRollGrenade) return;
    if (!roll && m_grenadeCount <= 0) return;
    m_rollGrenade = roll;
    m_wantThrowGrenade = true;
}

// On a turret the use leaves it; otherwise the entity in reach is used from
// the next update on, for as long as its use goes on.
void PlayerCharacter::CommandUse() {
    if (IsDead()) return;
    if (Resolve(m_turret)) {
        LeaveTurret();
        return;
    }
    if (!Resolve(m_wouldBeUsedEntity)) return;
    m_usingEntity = m_wouldBeUsedEntity;
    m_using = true;
}

// The next weapon slot along the step that the player can take up; none
// taken (nothing changed) when every other one is refused.
void PlayerCharacter::CommandSwitchWeapon(int step) {
    if (IsDead() || Resolve(m_turret) || step == 0) return;
    const int from = SlotOf(m_curWeaponIdx);
    for (int k = 1; k < kWeaponSlotCount; ++k) {
        const int slot = ((from + k * (step > 0 ? 1 : -1)) % kWeaponSlotCount + kWeaponSlotCount) % kWeaponSlotCount;
        if (SelectWeapon(kWeaponSlots[slot], true)) return;
    }
}

}  // namespace vk2::ai
