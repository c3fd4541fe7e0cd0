/*
 * Adds itself to the logger when built and removes itself when destroyed, keeping levels and texts
 * in two vectors that Contains searches together.
 */
#pragma once
// Captures what the kernel's logger writes while the object lives.
#include <string>
#include <vector>

#include "core/kernel/logger.h"

namespace vk2::kernel_test {

class LogCapture : public LogSink {
public:
    explicit LogCapture(uint32_t mask = kLogMaskAll)
    {
        // Without a logger the object is still usable and simply stays empty.
        if (Logger* logger = GetLogger())
            logger->AddSink(this, mask);
    }
    ~LogCapture() override
    {
        if (Logger* logger = GetLogger())
            logger->RemoveSink(this);
    }
    void Write(uint32_t level, const char*, int, const char* message) override
    {
        // Both vectors grow together, so one index names one line.
        levels.push_back(level);
        messages.push_back(message);
    }
    bool Contains(uint32_t level, const std::string& part) const
    {
        for (size_t i = 0; i < messages.size(); ++i) {
            // The level must match exactly; the text may be any part of the message.
            if (levels[i] == level && messages[i].find(part) != std::string::npos)
                return true;
        }
        return false;
    }
    std::vector<uint32_t> levels;
    std::vector<std::string> messages;
};

}  // namespace vk2::kernel_test
