#pragma once
// Sound emitters: a moving source with up to eight cues, each tagged with
// the caller's id. Emitters come from pages carved out of the heap and are
// recycled through a free list; when sound is unavailable or the pool is
// exhausted every request gets one shared dummy, so callers never test for
// null. Main thread only.
#include <cstdint>

#include "core/math/vec3.h"

namespace vk2 {

constexpr int kMaxSoundEmitters = 1024;
constexpr int kMaxEmitterCues = 8;
constexpr uint32_t kEmitterPageBytes = 81920;

struct EmitterCue {
    int32_t handle;
    int32_t id;  // 0: untagged
};

struct SoundEmitter {
    Vec3 position;
    uint32_t cueCount;
    EmitterCue cues[kMaxEmitterCues];

    static SoundEmitter* Create();
    static void Release(SoundEmitter* emitter);
    static void SetPosition(SoundEmitter* emitter, const Vec3& position);
    static int32_t PlayCue(SoundEmitter* emitter, const char* name, int32_t id, int32_t flags);
    static void StopCue(SoundEmitter* emitter, int32_t id);
    static void StopAll(SoundEmitter* emitter);
    static bool IsCuePlaying(SoundEmitter* emitter, int32_t id);
    static void SetCueVolume(SoundEmitter* emitter, int32_t id, float volume);
    static float GetCueVolume(SoundEmitter* emitter, int32_t id);
    static void SetCuePitch(SoundEmitter* emitter, int32_t id, float pitch);

    // Takes the first page when there is none (sound-system start-up).
    static void EnsurePage();
    static void FreeAllPages();
    static SoundEmitter* Dummy();
    static int32_t InUse();
};

}  // namespace vk2
