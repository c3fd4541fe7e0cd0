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

uint32_t GameLogMask(bool logFull)
{
    return logFull ? kLogMaskAll : kLogMaskProblems;
}

}  // namespace vk2
