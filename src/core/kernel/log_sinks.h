#pragma once
// The debugger-output sink, the sink line format and the log file's mask.
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"

namespace vk2 {

class OptionList;

// Formats one sink line into kLogLineBytes: "[CONSOLE]: M" for console
// output, "F(L):[LEVEL] M" otherwise, followed by `newline`. A cut line still
// ends with "\n" (byte 2046) and a terminator (byte 2047). Returns the length.
size_t FormatSinkLine(char (&out)[kLogLineBytes], uint32_t level, const char* file, int line,
                      const char* message, bool consoleForm, const char* newline);

// Writes every message to the debugger through the platform's debug output.
class DebugOutputSink : public LogSink {
public:
    void Write(uint32_t level, const char* file, int line, const char* message) override;
};

// The log file's level mask: every level with -logFull, else WARNING, ERROR
// and FATAL.
uint32_t GameLogMask(bool logFull);
uint32_t GameLogMask(const OptionList& options);

}  // namespace vk2
