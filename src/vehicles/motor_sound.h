#pragma once
// A vehicle's engine sound state: the description table it was loaded from,
// its own sound emitter and the count of samples playing on load. The
// vehicle moves the emitter with its body and stops it on removal. Main
// thread.
#include <cstdint>

#include "script/script_dict.h"

namespace vk2 {
struct SoundEmitter;
}

namespace vk2::ai {

struct MotorSound {
    MotorSound();
    // Stops the emitter's sounds and gives the emitter back.
    ~MotorSound();
    MotorSound(const MotorSound&) = delete;
    MotorSound& operator=(const MotorSound&) = delete;

    // Reads a motor sound description table; false when it is refused.
    bool Load(const ScriptDict& table);
    // Stops every sound of the emitter.
    void StopAll();
    void SetPosition(const Vec3& position);

    ScriptDict description;
    SoundEmitter* emitter = nullptr;
    int32_t onLoadSamples = 0;
};

}  // namespace vk2::ai
