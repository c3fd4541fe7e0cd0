// Fuzzes AnimatedCamera::LoadFromChunk with one camera record of any bytes
// and size, then replays the camera it loaded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/cameras/animated_camera.h"
#include "core/kernel/logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (vk2::CreateLogger(), true);
    (void)quiet;
    // A copy of exactly the input's size, so that a read past the entry is caught.
    std::vector<uint8_t> record(data, data + size);
    vk2::AnimatedCamera camera;
    if (vk2::AnimatedCamera::LoadFromChunk(record.data(), "fuzz.cam", &camera, uint32_t(size))) {
        camera.playing = 1;
        for (float t : {0.0f, 0.3f, 1.0f, 2.5f}) {
            camera.time = t * camera.duration;
            camera.Update();
        }
    }
    return 0;
}
