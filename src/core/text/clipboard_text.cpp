/*
 * Passes text between caller-owned char buffers and the platform clipboard, reading through a
 * temporary std::string and turning the platform's bool result into 1 or 0.
 */
#include "core/text/clipboard_text.h"

#include <string>

#include "core/text/string_util.h"
#include "platform/os/clipboard.h"

namespace vk2 {

int PasteTextFromClipboard(char* buffer, size_t size) {
    if (!buffer) return 0;
    std::string text;
    bool hasText = false;
    if (!plat::GetClipboardText(text, hasText)) return 0;
    if (hasText) StrCopy(size, text.c_str(), buffer);
    return 1;
}

int CopyTextToClipboard(const char* text) {
    return plat::SetClipboardText(text ? text : "") ? 1 : 0;
}

}  // namespace vk2
