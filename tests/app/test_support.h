#pragma once
// Shared helpers of the shell's tests: the registered console variables and
// commands, and a fixture with the input side started.
#include <gtest/gtest.h>

#include <string>

#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/kernel/message_bus.h"

namespace vk2::test {

// Closes the static variable list and registers the built-in commands, once.
inline void StartConsole()
{
    if (!AreStaticCVarsRegistered())
        RegisterStaticCVars();
    if (!FindCommand("exec"))
        RegisterBuiltinCommands();
}

// The variable of that name; fails the test when it is not registered.
inline CVar* RequireCVar(const char* name)
{
    CVar* v = FindCVar(name);
    EXPECT_NE(v, nullptr) << "console variable " << name << " is not registered";
    return v;
}

// The command buffer's text, which is then emptied.
inline std::string TakeCommandText()
{
    std::string text(CommandBufferText(), static_cast<size_t>(CommandBufferLength()));
    ClearCommandBuffer();
    return text;
}

// The input side started (device state on the bus, empty binding store) in
// control mode 1 (game), with an empty command buffer.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartConsole();
        ClearCommandBuffer();
        ASSERT_TRUE(InitImpulseSystem());
        SetControlMode(kControlGame);
    }
    void TearDown() override
    {
        ShutdownImpulseSystem();
        ClearCommandBuffer();
        // Deliver what the test left posted, so the next one starts clean.
        if (MessageBus* bus = GetMessageBus()) {
            bus->DispatchQueued();
            bus->DispatchQueued();
        }
    }
    static std::string TakeCommandText() { return test::TakeCommandText(); }
    static void Key(int code, bool down) { GetInputDevices()->SetKeyState(code, down); }
};

}  // namespace vk2::test
