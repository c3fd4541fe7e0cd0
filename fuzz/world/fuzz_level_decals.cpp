// libFuzzer target: level "decals.dat" images of any content must be read or
// refused cleanly; every record let through is made into a placement and
// cast as a box decal, which must stay inside its writer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/kernel/logger.h"
#include "world/decals/level_decals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    using namespace vk2::rend;
    ReadLevelDecalFile(
        data, static_cast<uint32_t>(size), "fuzz/decals.dat", "fuzz",
        [](const LevelDecalRecord& r, void*) {
            DecalDescription d;
            DecalPlacement p;
            MakeLevelDecalPlacement(r, &d, &p);
            std::vector<DecalVertex> out(64);
            DecalWriter w{out.data(), 0, uint32_t(out.size()), 1.0f};
            const float box[6] = {-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f};
            BuildBoxDecal(&w, p, box, (r.flags & 1) != 0);
            if (w.count > w.capacity)
                __builtin_trap();
        },
        nullptr);
    return 0;
}
