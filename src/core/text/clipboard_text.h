// Clipboard text for the console and edit fields.
#pragma once

#include <cstddef>

namespace vk2 {

// Copies the clipboard's text into buffer (at most size - 1 bytes, terminated)
// when it holds text; the buffer is left alone when it holds none. Returns 1 once
// the clipboard was read, 0 when buffer is null or the clipboard is unavailable.
int PasteTextFromClipboard(char* buffer, size_t size);
// Replaces the clipboard's contents with text (null empties it). Returns 1 on
// success, 0 when the clipboard is unavailable.
int CopyTextToClipboard(const char* text);

}  // namespace vk2
