// Fuzz target: bytes as a content package's description ("content_desc.gcd")
// through the lexer and the key reader. Nothing may read past the text,
// overflow a field, hang or crash.
#include <cstdint>
#include <vector>

#include "core/kernel/logger.h"
#include "entity/content_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (vk2::CreateLogger(), true);
    (void)started;
    std::vector<char> text(data, data + size);
    text.push_back(0);
    vk2::ai::ContentPackage package;
    vk2::ai::ContentManager::ParseDescriptionText(text.data(), uint32_t(size), "content_desc.gcd", package);
    return 0;
}
