#pragma once
// Shared helpers of the shell's tests: a log capture, the registered console
// variables and commands, and a fixture with the input side started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"

namespace vk2::test {

// Captures what the logger writes while the object lives.
class LogCapture : public LogSink {
public:
    LogCapture()
    {
        if (Logger* logger = GetLogger())
            logger->AddSink(this, kLogMaskAll);
    }
    ~LogCapture() override
    {
        if (Logger* logger = GetLogger())
            logger->RemoveSink(this);
    }
    void Write(uint32_t level, const char*, int, const char* message) override
    {
        entries.push_back({level, message});
    }
    bool Has(LogLevel level, const std::string& text) const
    {
        for (const auto& e : entries) {
            if (e.level == static_cast<uint32_t>(level) && e.text == text)
                return true;
        }
        return false;
    }
    bool HasPart(LogLevel level, const std::string& part) const
    {
        for (const auto& e : entries) {
            if (e.level == static_cast<uint32_t>(level) && e.text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    // The console lines, in order.
    std::vector<std::string> Console() const
    {
        std::vector<std::string> out;
        for (const auto& e : entries) {
            if (e.level == static_cast<uint32_t>(LogLevel::CONSOLE))
                out.push_back(e.text);
        }
        return out;
    }
    struct Entry {
        uint32_t level;
        std::string text;
    };
    std::vector<Entry> entries;
};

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
