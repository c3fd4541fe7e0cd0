// libFuzzer target: ".land" images of any content must load or be refused
// cleanly (no render device: no geometry or materials); a loaded landscape
// answers its queries over and off the grid.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"
#include "world/landscape/landscape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    using namespace vk2::rend;
    Landscape* l = Landscape::Create();
    if (l->LoadImage("fuzz/fuzz.land", data, static_cast<uint32_t>(size))) {
        const float points[][2] = {{0, 0}, {-1e9f, 1e9f}, {NAN, 0}, {l->halfSizeX, l->halfSizeZ}};
        uint16_t out[512];
        const float box[6] = {-1e30f, -1, -1e30f, 1e30f, 1, 1e30f};
        for (const auto& p : points) {
            l->GetGameMaterialAt(p[0], p[1]);
            l->GetMudColorAt(p[0], p[1]);
            l->HeightAt(p[0], p[1]);
        }
        for (const LandscapeSector& s : l->sectors) l->GatherSectorTriangles(out, box, s);
    }
    Landscape::Destroy();
    return 0;
}
