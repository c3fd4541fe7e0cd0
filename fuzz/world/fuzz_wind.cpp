// libFuzzer target: "wind.dat" texts of any content configure a wind that
// then runs a few steps; its matrices must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/kernel/logger.h"
#include "world/grass/grass_wind.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFu)
        return 0;
    using namespace vk2::rend;
    GrassWind w;
    w.LoadConfigText("wind.dat", reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    for (int i = 0; i < 8; ++i) {
        w.Update(float(i) * 0.37f);
        for (uint32_t j = 0; j < w.matrixCount; ++j)
            for (float v : w.matrices[j])
                if (!std::isfinite(v)) std::abort();
    }
    return 0;
}
