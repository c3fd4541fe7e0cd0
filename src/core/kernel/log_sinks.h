#pragma once
// The debugger-output sink, the sink line format and the log file's mask.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

// Keeps what is logged before the log file can open (the file server that
// opens it starts first), so that those lines reach the file once it is
// open, or another sink (stderr) when it never opens. Holds at most kMaxLines; later lines
// are counted and reported as dropped.
class StartupLogBuffer : public LogSink {
public:
    static constexpr size_t kMaxLines = 256;
    void Write(uint32_t level, const char* file, int line, const char* message) override;
    // Hands the kept lines whose level is in `mask` to `sink`, then forgets them all.
    void ReplayInto(LogSink& sink, uint32_t mask);

private:
    struct Line {
        uint32_t level;
        std::string file;
        int line;
        std::string message;
    };
    std::vector<Line> Take(size_t& dropped);
    mutable std::mutex lock_;
    std::vector<Line> lines_;
    size_t dropped_ = 0;
};

// The log file's level mask: every level with -logFull, else WARNING, ERROR
// and FATAL.
uint32_t GameLogMask(bool logFull);
uint32_t GameLogMask(const OptionList& options);

}  // namespace vk2
