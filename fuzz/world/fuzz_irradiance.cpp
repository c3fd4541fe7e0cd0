// libFuzzer target: irradiance files of any content must be applied or
// refused cleanly to a scene of two zones (indices 0 and 1), whose grids are
// then sampled across their extent.
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"
#include "world/scene.h"

// Lends the global scene state two zones from the stack, has the reader apply the input to them,
// samples each zone's grid at 27 points, then frees the grids and detaches the zones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    using namespace vk2::rend;
    SceneState& s = GetSceneState();
    SceneZone zones[2];
    ZoneSlot slots[2];
    for (uint32_t i = 0; i < 2; ++i) {
        zones[i].index = i;
        slots[i].zone = &zones[i];
        slots[i].index = i;
        slots[i].slot = i;
        s.loadedIndices.Set(i);
    }
    s.zones = slots;
    s.zoneCount = 2;
    Scene::ReadIrradianceFile(data, static_cast<uint32_t>(size), "fuzz.ird");
    for (SceneZone& z : zones) {
        IrradianceProbe out;
        const IrradianceGrid& g = z.irradiance;
        for (int k = 0; k < 27; ++k) {
            // The base-3 digits of k pick start, middle or end per axis: k = 14 gives {1, 0.5,
            // 0.5}.
            const float f[3] = {float(k % 3) * 0.5f, float(k / 3 % 3) * 0.5f, float(k / 9) * 0.5f};
            vk2::Vec3 p;
            for (int a = 0; a < 3; ++a) {
                const float inv = g.invCellSize[a];
                const float n = float(a == 0 ? g.nx : a == 1 ? g.ny : g.nz);
                // Count over inverse cell size is the grid's extent; an axis with a zero inverse
                // stays at the origin instead of dividing by zero.
                p[a] = g.origin[a] + (inv != 0.0f ? n * f[a] / inv : 0.0f);
            }
            SceneZone::SampleIrradiance(z, p, &out);
        }
        // Deleting null does nothing, so a grid without arrays passes too.
        delete[] z.irradiance.probes;
        delete[] z.irradiance.cells;
        z.irradiance = IrradianceGrid{};
    }
    // The slots die with this call, so the global state must not keep pointing at them.
    s.zones = nullptr;
    s.zoneCount = 0;
    s.loadedIndices.Clear();
    return 0;
}
