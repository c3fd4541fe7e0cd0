/*
 * Reports a message in two stages: the text goes to stderr first, then HasDisplay decides whether
 * SDL is asked for a box. A false result therefore means only that no box was shown.
 */
#include "platform/os/message_box.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vk2::plat {

namespace {

void WriteAll(const char* text)
{
    size_t left = strlen(text);
    while (left > 0) {
        // write may take only part of the text, so the loop goes on from where it stopped; an
        // error or a zero count ends it rather than spinning.
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

bool HasDisplay()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0))
        return false;
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

bool ShowMessageBox(const char* caption, const char* text, MessageBoxIcon icon)
{
    if (!caption)
        caption = "";
    if (!text)
        text = "";
    // Plain writes: this also reports crashes from a signal handler.
    WriteAll(caption);
    WriteAll("\n");
    WriteAll(text);
    // Testing for empty text first keeps the index strlen - 1 from wrapping below zero.
    if (!*text || text[strlen(text) - 1] != '\n')
        WriteAll("\n");
    if (!HasDisplay())
        return false;
    Uint32 flags = SDL_MESSAGEBOX_ERROR;
    if (icon == MessageBoxIcon::Warning)
        flags = SDL_MESSAGEBOX_WARNING;
    else if (icon == MessageBoxIcon::Information)
        flags = SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0;
}

}  // namespace vk2::plat
