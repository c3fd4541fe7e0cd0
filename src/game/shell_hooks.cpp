/*
 * Holds one shared table of observer callbacks and passes each start-up or frame report to its
 * callback, doing nothing while that pointer is null.
 */
#include "game/shell_hooks.h"

#include <chrono>

namespace vk2 {

namespace {
ShellObservers g_observers;
}  // namespace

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

void NoteFrameSteps(const FrameStepTimes& times)
{
    if (g_observers.frameSteps)
        g_observers.frameSteps(times);
}

// Only the difference between two readings means anything.
double StepClock()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace vk2
