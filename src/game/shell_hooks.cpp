#include "game/shell_hooks.h"

namespace vk2 {

namespace {
ShellHookTable g_hooks;
ShellObservers g_observers;
}  // namespace

ShellHookTable& ShellHooks()
{
    return g_hooks;
}

ShellObservers& GetShellObservers()
{
    return g_observers;
}

void NoteStartupStep(const char* name)
{
    if (g_observers.startupStep)
        g_observers.startupStep(name);
}

void NoteFramePresented(const char* kind)
{
    if (g_observers.framePresented)
        g_observers.framePresented(kind);
}

}  // namespace vk2
