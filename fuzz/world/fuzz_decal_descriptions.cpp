// libFuzzer target: decal description files of any content must load or
// stop cleanly; every listed name must then be found, and clearing must give
// back every texture handle taken.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kernel/logger.h"
#include "render/texture/texture.h"
#include "world/decals/decal_descriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 65536)
        return 0;
    using namespace vk2::rend;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int handles = TextureHandleCount();
    {
        DecalDescriptions d;
        d.LoadText("fuzz/decals.dat", text.c_str(), false);
        for (uint32_t i = 0; i < d.Count(); ++i)
            if (d.At(i).group > i)
                __builtin_trap();
        d.Clear();
    }
    if (TextureHandleCount() != handles)
        __builtin_trap();
    return 0;
}
