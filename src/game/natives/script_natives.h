#pragma once
// The registration of the game natives: battle pieces and entity queries,
// multiplayer, content packages, display and input, key bindings, rumble and
// controllers, player profiles, save folders and file utilities, and the
// online-service functions that answer with fixed values on this platform.
#include "script/native_args.h"

namespace vk2 {

class ScriptServer;

struct GameNativeEntry {
    const char* name;
    const char* signature;
    const char* help;
    ScriptNativeFn function;  // null: not registered (not built yet)
};

namespace ScriptNatives {

// Registers every entry that has a function with the process's script
// server, in table order. A name already registered is refused by the
// server and stays as it was, so a second call changes nothing.
void Register();
// Makes the game logic's start-up run Register.
void InstallHook();

// The whole table, in registration order.
const GameNativeEntry* Table();
int TableSize();

// Registers the entries of `entries` that have a function; returns how many
// the server took.
int RegisterTable(ScriptServer& server, const GameNativeEntry* entries, int count);

}  // namespace ScriptNatives

}  // namespace vk2
