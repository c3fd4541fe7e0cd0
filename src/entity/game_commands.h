#pragma once
// The game's developer console commands: inspecting and editing entities,
// cheats, screen effects, cinematics and rumble, writing level files from
// the running world, timing traces, test saves, starting levels and network
// games and loading content packages. Registered once per process by the
// game logic's start-up. Main thread only.
#include <cstdint>
#include <string>

#include "core/math/vec3.h"
#include "script/script_dict.h"

namespace vk2 {
class PlayerViewInterface;
}

namespace vk2::ai {

class BaseEntity;

// Cheat flags the battle combatants read.
extern bool godMode;
extern bool energizer;
extern bool undying;

// Registers the 52 commands in their fixed order, then the character-control
// commands of the battles (through their hook); nothing while they are
// registered already.
void RegisterGameCommands();
// Names of the commands in registration order.
const char* const* GameCommandNames();
constexpr int kGameCommandCount = 52;

// The battles' character-control commands, registered after the game's own.
void SetCharacterControlCommandsHook(void (*registerCommands)());
// The entity the character-control commands drive (notarget's flag), null
// when none.
void SetControlledCharacterHook(BaseEntity* (*controlled)());

// The action game's player character, as `give` and the trace timings use it.
// Unset, those commands do nothing.
class PlayerCharacterHooks {
public:
    virtual ~PlayerCharacterHooks() = default;
    // Null when there is none.
    virtual BaseEntity* Entity() = 0;
    virtual bool IsDead() = 0;
    virtual bool HasMeleeWeapon() = 0;
    virtual bool HasRangedWeapon() = 0;
    virtual void GiveWeapon(const char* defName) = 0;
    virtual void FillAmmo() = 0;
    virtual float Energy() = 0;
    virtual float MaxEnergy() = 0;
    virtual void SetEnergy(float energy) = 0;
    virtual void AddGrenades(int count) = 0;
    virtual void SetAbility(int index, bool enabled) = 0;
    // Movement input and requests (the character-control commands and the
    // pad): a key of an axis (axis 0 forward 1 / back 2, axis 1 left 3 /
    // right 4), the stick, a jump.
    virtual void SetMoveKey(int /*axis*/, int /*key*/, bool /*pressed*/) {}
    virtual void SetMoveStick(float /*x*/, float /*y*/) {}
    virtual void RequestJump() {}
    // The attack commands of the battle bindings (char_attack, char_attack2)
    // and the block (+char_block / -char_block).
    virtual void Attack() {}
    virtual void Attack2() {}
    virtual void Block(bool /*on*/) {}
    // Puts the player on the ground below where it stands (a level start).
    virtual void DropToGround() {}
    // True while the player cannot be controlled: dead, or using the linked
    // entity (a turret).
    virtual bool IsControlBlocked() { return false; }
};
void SetPlayerCharacterHooks(PlayerCharacterHooks* hooks);
PlayerCharacterHooks* GetPlayerCharacterHooks();

// The network system as the commands and natives reach it; the network play
// code fills it. Unset, no network game runs.
class NetworkHooks {
public:
    virtual ~NetworkHooks() = default;
    // A connection exists; it is a server's when IsServerConnection.
    virtual bool IsConnected() = 0;
    virtual bool IsServerConnection() = 0;
    virtual void Stop(int reason) = 0;
    virtual void KickClient(int slot) = 0;
    // False when a search cannot start now.
    virtual bool StartLanSearch() = 0;
    virtual void SendChat(const char* text) = 0;
    virtual void DumpByteFrequencies() = 0;
    // The natives' calls. A game runs while the transport's socket is open;
    // this side serves it when it holds more than one connection.
    virtual bool IsGameRunning() { return false; }
    virtual bool IsServerSide() { return false; }
    // False (logged) when the address does not resolve.
    virtual bool ResolveHost(const char* /*address*/) { return false; }
    virtual bool StartNetLocator() { return false; }
    virtual void StopNetLocator() {}
    virtual bool ServerLuaRpc(const ScriptDict& /*call*/, int /*client*/) { return false; }
    virtual bool ClientLuaRpc(const ScriptDict& /*call*/) { return false; }
    // Tells the server this side's ready flag.
    virtual void SendPlayerReady(int /*slot*/, bool /*ready*/) {}
    // Opens the host of a listen server before its first level; false
    // (logged) when it cannot.
    virtual bool StartServer() { return true; }
    // A server's race announcement to every client (game message 21).
    virtual void SendAnnouncement(int /*racer*/, int /*event*/, float /*value*/) {}
    // A server's GPS target (a network id, -1 none) to one slot's client
    // (game message 20).
    virtual void SendGpsTarget(int /*slot*/, int32_t /*netId*/) {}
};
void SetNetworkHooks(NetworkHooks* hooks);
NetworkHooks* GetNetworkHooks();

// Where the screen effects and the rumble go: the player view and the
// primary pad unless a test gives its own.
void SetCommandPlayerView(PlayerViewInterface* view);
using RumbleFn = void (*)(int id, float rightStrength, float duration, float leftStrength);
void SetCommandRumble(RumbleFn rumble);

// --- Levels ---------------------------------------------------------------------

// The level's path without extension ("levels\a\arena"), or "" when the file
// server knows no "<path>.map". A bare name is looked up under "levels". A
// name outside the data folders and the user folder (PathInGameFolders) is
// refused with a logged error and gives "".
std::string ResolveLevelName(const char* name);
// cl_levelName := path; posts {121, serve, flag}.
void PostLevelStart(const char* path, int serve, int flag);
// Ends a running network game, then starts the level (default "mp_lobby")
// as a server. False when it does not exist.
bool StartMap(const char* name);

}  // namespace vk2::ai
