// Collects the ERROR lines logged while it lives.
#pragma once

#include <string>
#include <vector>

#include "core/kernel/logger.h"

namespace vk2::test {

class ErrorCapture : public LogSink {
public:
    ErrorCapture() { CreateLogger()->AddSink(this, static_cast<uint32_t>(LogLevel::ERROR)); }
    ~ErrorCapture() override { GetLogger()->RemoveSink(this); }
    void Write(uint32_t, const char*, int, const char* message) override { lines.push_back(message); }

    std::vector<std::string> lines;
};

}  // namespace vk2::test
