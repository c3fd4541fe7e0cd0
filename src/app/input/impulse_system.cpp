/*
 * Owns the one binding store and forwards the free functions to it, with 0, false or no output
 * when there is none.
 */
#include "app/input/impulse_manager.h"

#include "app/input/input_devices.h"

namespace vk2 {

// The console commands of the bindings (impulse_commands.cpp).
void RegisterImpulseCommands();

namespace {
ImpulseManager* g_impulseManager = nullptr;
}  // namespace

ImpulseManager* GetImpulseManager()
{
    return g_impulseManager;
}

// A repeated call keeps the existing store and its bindings.
bool InitImpulseSystem()
{
    CreateInputDevices();
    if (!g_impulseManager)
        g_impulseManager = new ImpulseManager();
    RegisterImpulseCommands();
    return true;
}

void ShutdownImpulseSystem()
{
    // The store goes before the devices, and clearing the pointer makes GetImpulseManager report
    // null from here on, so no key change can reach the deleted store.
    delete g_impulseManager;
    g_impulseManager = nullptr;
    DestroyInputDevices();
}

uint32_t SetControlMode(uint32_t mode)
{
    return g_impulseManager ? g_impulseManager->SetControlMode(mode) : 0;
}

uint32_t GetControlMode()
{
    return g_impulseManager ? g_impulseManager->GetControlMode() : 0;
}

bool BindKeys(const char* keyText, const char* command, uint32_t modeMask)
{
    return g_impulseManager && g_impulseManager->BindKeys(keyText, command, modeMask);
}

void WriteBindings(std::string& out)
{
    if (g_impulseManager)
        g_impulseManager->WriteBindings(out);
}

}  // namespace vk2
