#pragma once
// A vehicle's engine sound. A description table names two sets of looping
// samples, "on_load" (throttle pressed) and "off_load" (released), each
// covering an rpm range and pitched by the rpm. Every frame the vehicle
// hands over its gear, rpm fraction, wheels on the ground, throttle state
// and a volume; the motor smooths a displayed rpm toward it, sweeps through
// gear changes, cross-fades the samples whose ranges overlap, fades out the
// set not in use and falls silent beyond 50 units of the listener. Sounds
// play on the motor's own emitter (cue ids 16..20 on load, 21..25 off
// load). Main thread.
#include <cstdint>
#include <vector>

#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "script/script_dict.h"

namespace vk2 {
struct SoundEmitter;
}

namespace vk2::ai {

constexpr int kMotorSamplesPerSet = 5;
constexpr int kMotorOnLoadCue = 16;
constexpr int kMotorOffLoadCue = 21;

// A ring of rpm fractions still to sweep through after gear changes; grows
// fourfold when full.
class FloatQueue {
public:
    void Push(float value);
    bool Empty() const { return m_head == m_tail; }
    float Head() const { return m_items[m_head]; }
    void Pop();
    void Clear() { m_head = m_tail = 0; }
    uint32_t Capacity() const { return static_cast<uint32_t>(m_items.size()); }
    uint32_t Size() const;

private:
    std::vector<float> m_items;
    uint32_t m_head = 0;
    uint32_t m_tail = 0;
};

// One set of up to five samples, as parallel arrays.
struct MotorSampleSet {
    FixedString<35> name[kMotorSamplesPerSet];
    float start[kMotorSamplesPerSet] = {};
    float length[kMotorSamplesPerSet] = {};
    float natural[kMotorSamplesPerSet] = {1, 1, 1, 1, 1};
    float fadeIn[kMotorSamplesPerSet] = {};
    float fadeOut[kMotorSamplesPerSet] = {};
};

// The cue operations the motor uses; the sound emitter's by default (a
// test may watch them).
struct MotorCueOps {
    int32_t (*play)(SoundEmitter*, const char* name, int32_t id, int32_t flags);
    void (*stop)(SoundEmitter*, int32_t id);
    void (*stopAll)(SoundEmitter*);
    bool (*isPlaying)(SoundEmitter*, int32_t id);
    void (*setVolume)(SoundEmitter*, int32_t id, float volume);
    float (*getVolume)(SoundEmitter*, int32_t id);
    void (*setPitch)(SoundEmitter*, int32_t id, float pitch);
    // The listener's position; false without a sound system (then the
    // motor counts as near).
    bool (*listener)(Vec3& out);
};
const MotorCueOps& DefaultMotorCueOps();
void SetMotorCueOps(const MotorCueOps* ops);  // null: the defaults

struct MotorSound {
    MotorSound();
    // Stops the emitter's sounds and gives the emitter back.
    ~MotorSound();
    MotorSound(const MotorSound&) = delete;
    MotorSound& operator=(const MotorSound&) = delete;

    // Reads a description table; false (logged, motor reset) when refused.
    bool Load(const ScriptDict& table);
    // The defaults: no samples, rpm range 0..10000, every cue stopped.
    void Reset();
    // Once per frame (see the header comment).
    void Update(const Vec3& position, int currentGear, float rpmFrac, int wheelsOnGround, bool load,
                float volume);
    // Stops every sound of the emitter.
    void StopAll();
    void SetPosition(const Vec3& position);

    int32_t gear = 0;
    float rpmFraction = 0.0f;
    float overshoot = 1.0f;
    float minRpm = 0.0f;
    float maxRpm = 10000.0f;
    uint8_t onLoad = 0;
    int32_t onLoadCount = 0;
    MotorSampleSet onLoadSamples;
    int32_t offLoadCount = 0;
    MotorSampleSet offLoadSamples;
    FloatQueue rpmQueue;
    float gearUpLower[5] = {};
    float gearUp = 0.0f;
    SoundEmitter* emitter = nullptr;
    // The table it was loaded from.
    ScriptDict description;

private:
    void UpdateSet(const MotorSampleSet& set, int count, int firstCue, float rpm, float volume);
    void FadeSet(const MotorSampleSet& set, int count, int firstCue, float volume);
};

}  // namespace vk2::ai
