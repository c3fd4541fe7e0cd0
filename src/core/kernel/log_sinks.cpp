/*
 * Formats log lines for sinks, passes them to the debugger, and holds early lines until a real
 * sink can take them. The buffer's Write and Take share one lock; ReplayInto empties the buffer
 * through Take and then writes to the target sink.
 */
#include "core/kernel/log_sinks.h"

#include <cstdio>
#include <cstring>

#include "platform/os/debugger.h"

namespace vk2 {

size_t FormatSinkLine(char (&out)[kLogLineBytes], uint32_t level, const char* file, int line,
                      const char* message, bool consoleForm, const char* newline)
{
    if (!message)
        message = "";
    if (!file)
        file = "";
    int n;
    if (consoleForm)
        n = snprintf(out, sizeof(out), "[CONSOLE]: %s%s", message, newline);
    else
        n = snprintf(out, sizeof(out), "%s(%d):[%s] %s%s", file, line, LogLevelName(level), message,
                     newline);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    // snprintf returns the length the whole line needed, so a 3000-character line arrives here as
    // 3000 and leaves as 2047.
    if (n >= kLogLineBytes - 1) {
        // Cut: the line still ends with a newline.
        out[kLogLineBytes - 2] = '\n';
        out[kLogLineBytes - 1] = 0;
        return kLogLineBytes - 1;
    }
    return static_cast<size_t>(n);
}

void DebugOutputSink::Write(uint32_t level, const char* file, int line, const char* message)
{
    char text[kLogLineBytes];
    FormatSinkLine(text, level, file, line, message, false, "\n");
    plat::DebugOutput(text);
}

void StartupLogBuffer::Write(uint32_t level, const char* file, int line, const char* message)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (lines_.size() >= kMaxLines) {
        ++dropped_;
        return;
    }
    // The text is copied because the caller's buffer may be gone by replay time; Logger::Write
    // formats into a local array.
    lines_.push_back(Line{level, file ? file : "", line, message ? message : ""});
}

std::vector<StartupLogBuffer::Line> StartupLogBuffer::Take(size_t& dropped)
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Line> lines;
    // Only the swap happens under the lock, so the replay can call the target sink without holding
    // it.
    lines.swap(lines_);
    dropped = dropped_;
    dropped_ = 0;
    return lines;
}

void StartupLogBuffer::ReplayInto(LogSink& sink, uint32_t mask)
{
    size_t dropped = 0;
    for (const Line& l : Take(dropped))
        if (l.level & mask)
            sink.Write(l.level, l.file.c_str(), l.line, l.message.c_str());
    // The count is reported whatever `mask` says, after the kept lines.
    if (dropped) {
        char text[96];
        snprintf(text, sizeof text, "%zu more start-up log lines were dropped", dropped);
        sink.Write(uint32_t(LogLevel::WARNING), __FILE__, __LINE__, text);
    }
}

uint32_t GameLogMask(bool logFull)
{
    return logFull ? kLogMaskAll : kLogMaskProblems;
}

}  // namespace vk2
