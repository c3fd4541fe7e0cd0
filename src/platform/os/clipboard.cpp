/*
 * Passes clipboard calls to the current backend, which is SDL unless SetClipboardBackend has
 * replaced it.
 */
#include "platform/os/clipboard.h"

#include <SDL.h>

namespace vk2::plat {

namespace {

bool SdlGetText(std::string& text, bool& hasText) {
    hasText = false;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    // Having no text is a success with hasText false, not a failure.
    if (!SDL_HasClipboardText()) return true;
    char* s = SDL_GetClipboardText();
    if (!s) return false;
    text = s;
    // SDL allocates the returned string, so it is released once copied.
    SDL_free(s);
    hasText = true;
    return true;
}

bool SdlSetText(const char* text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text ? text : "") == 0;
}

const ClipboardBackend kSdlBackend{&SdlGetText, &SdlSetText};
const ClipboardBackend* g_backend = &kSdlBackend;

}  // namespace

void SetClipboardBackend(const ClipboardBackend* backend) {
    // Only the pointer is kept, so the backend must outlive its use.
    g_backend = backend ? backend : &kSdlBackend;
}

bool GetClipboardText(std::string& text, bool& hasText) {
    hasText = false;
    return g_backend->getText && g_backend->getText(text, hasText);
}

bool SetClipboardText(const char* text) {
    return g_backend->setText && g_backend->setText(text);
}

}  // namespace vk2::plat
