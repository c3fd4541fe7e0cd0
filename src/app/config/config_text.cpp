/*
 * Checks the text before touching out, then picks a quote character the text does not contain.
 */
#include "app/config/config_text.h"

#include <cstring>

namespace vk2 {

bool AppendConfigQuoted(const char* text, std::string& out)
{
    if (!text)
        text = "";
    if (std::strpbrk(text, "\r\n#") || std::strstr(text, "//"))
        return false;
    const bool hasDouble = std::strchr(text, '"') != nullptr;
    if (!hasDouble) {
        out += '"';
        out += text;
        out += '"';
        return true;
    }
    // Here say "hi" passes, but say "hi"; quit is refused.
    if (std::strchr(text, '\'') || std::strchr(text, ';') || std::strstr(text, "$("))
        return false;
    out += '\'';
    out += text;
    out += '\'';
    return true;
}

}  // namespace vk2
