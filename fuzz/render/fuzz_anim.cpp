// libFuzzer target: animation file images of any content must load or be
// refused cleanly, and a loaded animation samples every track.
#include <cstddef>
#include <cstdint>

#include "core/kernel/logger.h"
#include "render/model/animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (vk2::CreateLogger(), true);
    (void)ready;
    if (size > 0xFFFFFFFFu)
        return 0;
    vk2::rend::SourceAnimation anim;
    if (anim.LoadImage("fuzz", "fuzz.anim", data, static_cast<uint32_t>(size))) {
        vk2::rend::PoseBuffer pose;
        pose.Reset();
        for (float t : {0.0f, 0.3f, 1.0f, 2.0f}) vk2::rend::AddAnimation(anim, t, pose);
    }
    anim.Free();
    return 0;
}
