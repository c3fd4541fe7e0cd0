// libFuzzer target: surface descriptions of any content read into a small
// landscape, twice (the second a reload over the first).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/kernel/logger.h"
#include "world/landscape/land_writer.h"
#include "world/landscape/landscape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFu)
        return 0;
    using namespace vk2::rend;
    static const std::vector<uint8_t> image = [] {
        land::LandFile f;
        f.width = f.height = 32;
        return land::BuildLandFile(f);
    }();
    Landscape* l = Landscape::Create();
    if (l->LoadImage("fuzz/fuzz.land", image.data(), uint32_t(image.size()))) {
        const char* text = reinterpret_cast<const char*>(data);
        l->LoadSurfaceDescriptionText("fuzz.txt", text, uint32_t(size));
        l->LoadSurfaceDescriptionText("fuzz.txt", text, uint32_t(size));
        l->GetMudColorAt(0, 0);
    }
    Landscape::Destroy();
    return 0;
}
