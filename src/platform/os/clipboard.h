// The system clipboard's text, over SDL. The text is passed on byte for byte
// (SDL holds it as UTF-8). SDL's video subsystem must be running (the main
// window starts it); before that the clipboard counts as unavailable.
#pragma once

#include <string>

namespace vk2::plat {

// Replaceable backend, so tests can stand in for the system clipboard.
struct ClipboardBackend {
    // False when the clipboard cannot be reached. Otherwise hasText tells
    // whether it holds text, and text receives it.
    bool (*getText)(std::string& text, bool& hasText);
    // Replaces the clipboard's contents with the text; false on failure.
    bool (*setText)(const char* text);
};

// Null puts the SDL backend back.
void SetClipboardBackend(const ClipboardBackend* backend);

bool GetClipboardText(std::string& text, bool& hasText);
bool SetClipboardText(const char* text);

}  // namespace vk2::plat
