/*
 * Detects a tracer through the kernel's process status text and writes debug text unbuffered to
 * stderr.
 */
#include "platform/os/debugger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vk2::plat {

int ParseTracerPid(const char* statusText)
{
    if (!statusText)
        return 0;
    static const char kKey[] = "TracerPid:";
    const char* p = statusText;
    while (p && *p) {
        if (strncmp(p, kKey, sizeof(kKey) - 1) == 0)
            return atoi(p + sizeof(kKey) - 1);
        // Moves to the next line start, so the key matches only there; atoi skips the tab before
        // the number.
        p = strchr(p, '\n');
        if (p)
            ++p;
    }
    return 0;
}

bool IsDebuggerAttached()
{
    // Read with plain system calls: this may run during static
    // initialisation, before any heap exists.
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[4096];
    ssize_t n = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (n <= 0)
        return false;
    // The read left one byte spare for this terminator, which the parser needs.
    text[n] = 0;
    return ParseTracerPid(text) != 0;
}

void DebugOutput(const char* text)
{
    if (!text)
        return;
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        // A short write continues with the remainder; an error drops it.
        if (n <= 0)
            break;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace vk2::plat
