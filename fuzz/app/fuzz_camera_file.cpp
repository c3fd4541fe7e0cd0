// Fuzzes the camera manager's reading of whole ".cam" images: the chunk
// file, its type and every camera record in it.
#include <cstdint>
#include <vector>

#include "app/cameras/cameras.h"
#include "core/kernel/logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (vk2::CreateLogger(), true);
    (void)quiet;
    std::vector<uint8_t> image(data, data + size);
    vk2::Cameras cameras;
    cameras.LoadCameraImage("fuzz.cam", image.data(), uint32_t(size));
    for (auto& camera : cameras.animated) {
        camera->playing = 1;
        camera->time = camera->duration * 0.5f;
        camera->Update();
    }
    cameras.animated.clear();
    return 0;
}
