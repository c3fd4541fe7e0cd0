#pragma once
// The sixteen general natives registered at application start-up: clocks,
// the active camera's position, sound categories, platform queries and
// running script text under the profiler.
//
// The game clock, the camera manager and the sound system sit above this
// library; each joins by filling its entries of the hook table when it
// starts. While an entry is unset the natives answer as with nothing there:
// zero times, the camera at (0, 0, 0), and sound category calls that pass
// their argument checks and do nothing.

#include "core/math/vec3.h"

namespace vk2 {

class ScriptServer;

struct GlobalNativeHooks {
    // The game clock: scaled game time and real time, in seconds.
    double (*gameTime)() = nullptr;
    double (*realTime)() = nullptr;
    // The active camera's position; false when no camera is active.
    bool (*activeCameraPos)(Vec3& out) = nullptr;
    // Sound categories by name; a negative id is an unknown name.
    int (*soundCategoryId)(const char* name) = nullptr;
    void (*pauseSoundCategory)(int id, bool pause) = nullptr;
    void (*stopSoundCategory)(int id) = nullptr;
};

GlobalNativeHooks& GetGlobalNativeHooks();

namespace GlobalScriptNatives {
// Registers the sixteen natives, in their fixed order.
void Register(ScriptServer& server);
}  // namespace GlobalScriptNatives

// The profiled-text table is kept for the whole run (32 entries).
constexpr int kMaxProfiledScripts = 32;

}  // namespace vk2
