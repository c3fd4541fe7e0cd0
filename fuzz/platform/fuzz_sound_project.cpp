// Fuzzes the sound project reader with arbitrary text.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/sound_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the text's size, so that any read past it is seen.
    std::vector<char> text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data + size));
    vk2::plat::sound::ProjectDesc desc;
    std::string error;
    const bool ok = vk2::plat::sound::ParseProject(text.data(), text.size(), desc, error);
    if (ok == error.empty())
        return 0;
    __builtin_trap();  // a result must come with a reason exactly when it fails
}
