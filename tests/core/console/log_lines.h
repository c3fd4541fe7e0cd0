// Collects the console and error lines logged while it lives.
#pragma once

#include <string>
#include <vector>

#include "core/kernel/logger.h"

namespace vk2::test {

// The object registers its own address as a sink, so it must stay in one place while it lives.
class LogLines : public LogSink {
public:
    LogLines()
    {
        // The mask names two levels, so Write can file whatever is not ERROR as console text.
        CreateLogger()->AddSink(this, static_cast<uint32_t>(LogLevel::CONSOLE) |
                                          static_cast<uint32_t>(LogLevel::ERROR));
    }
    ~LogLines() override { GetLogger()->RemoveSink(this); }
    void Write(uint32_t level, const char*, int, const char* message) override
    {
        (level == static_cast<uint32_t>(LogLevel::ERROR) ? errors : console).push_back(message);
    }
    // Compares whole lines: "map" does not match "map loaded", and error lines are not searched.
    bool ConsoleHas(const std::string& text) const
    {
        for (const std::string& line : console)
            if (line == text)
                return true;
        return false;
    }

    std::vector<std::string> console;
    std::vector<std::string> errors;
};

}  // namespace vk2::test
