/*
 * Turns a description table into two sets of looping engine samples and mixes them from the
 * vehicle's rpm each frame. Load checks the table, works out how far neighbouring samples overlap
 * and leaves the motor reset when it refuses. Update moves rpmFraction toward the live rpm, or
 * toward queued gear-change targets first, converts it to rpm, then fades one set while driving
 * the other. Whether a cue plays and how loud it is are read back from the emitter, not stored
 * here. Cue calls go through one operations table shared by every motor.
 */
#include "vehicles/motor_sound.h"

#include <algorithm>
#include <cmath>

#include "app/clock/game_clock.h"
#include "audio/sound_emitter.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "world/scene.h"

namespace vk2::ai {

// --- FloatQueue.

uint32_t FloatQueue::Size() const {
    const uint32_t cap = Capacity();
    // Adding the capacity before subtracting keeps the unsigned sum from wrapping: capacity 8,
    // head 6, tail 1 gives (1 + 8 - 6) % 8 = 3. Without storage the modulo would divide by zero.
    return cap ? (m_tail + cap - m_head) % cap : 0;
}

void FloatQueue::Push(float value) {
    if (m_items.empty()) {
        m_items.assign(2, 0.0f);
        m_head = m_tail = 0;
    }
    const uint32_t cap = Capacity();
    // One slot stays free, because head equal to tail already means empty. The first two slots
    // therefore hold one value.
    if ((m_tail + 1) % cap == m_head) {
        // Grows fourfold: the items from the head to the end of the old
        // storage move to the end of the new one.
        const uint32_t grown = cap * 4;
        std::vector<float> items(grown, 0.0f);
        if (m_tail >= m_head) {
            for (uint32_t i = m_head; i < m_tail; ++i) items[i] = m_items[i];
        } else {
            for (uint32_t i = 0; i < m_tail; ++i) items[i] = m_items[i];
            // With capacity 8, head 5 and tail 4, the values at 5..7 move to 29..31 of 32 and the
            // head becomes 29, so reading still wraps from the last slot to 0.
            const uint32_t tailPart = cap - m_head;
            for (uint32_t i = 0; i < tailPart; ++i) items[grown - tailPart + i] = m_items[m_head + i];
            m_head = grown - tailPart;
        }
        m_items.swap(items);
    }
    m_items[m_tail] = value;
    // The capacity is read again since it may have grown: a tail of 7 must go on to 8 of 32, where
    // the old capacity would wrap it to 0.
    m_tail = (m_tail + 1) % Capacity();
}

void FloatQueue::Pop() {
    if (Empty()) return;
    m_head = (m_head + 1) % Capacity();
}

// --- Cue operations.

namespace {

bool ListenerOf(Vec3& out) {
    SoundSystem* sound = SoundSystem::Get();
    if (!sound) return false;
    out = sound->ListenerPosition();
    return true;
}

// Filled by position, so the order must match MotorCueOps. SetCueVolume and SetCuePitch fit the
// same pointer type, so swapping them would still compile.
const MotorCueOps kDefaultOps{&SoundEmitter::PlayCue,     &SoundEmitter::StopCue,      &SoundEmitter::StopAll,
                              &SoundEmitter::IsCuePlaying, &SoundEmitter::SetCueVolume, &SoundEmitter::GetCueVolume,
                              &SoundEmitter::SetCuePitch,  &ListenerOf};
const MotorCueOps* g_ops = &kDefaultOps;

constexpr const char* kSetNames[2] = {"on_load", "off_load"};

// Reads one set; false on a bad element.
bool ReadSet(const ScriptDict& list, MotorSampleSet& set, int count) {
    for (int i = 0; i < count; ++i) {
        ScriptDict sample;
        const char* name = nullptr;
        float start = 0.0f, length = 0.0f, natural = 0.0f;
        // The pitch is divided by natural, so it must be positive; the negated test also catches
        // NaN. A refusal leaves the set partly filled, and Load then resets the motor.
        if (!list.GetDictAt(sample, i) || !sample.GetString("sample", name) || !name ||
            !sample.GetFloat("start", start) || !sample.GetFloat("length", length) ||
            !sample.GetFloat("natural", natural) || !(natural > 0.0f) || !std::isfinite(start) ||
            !std::isfinite(length) || !std::isfinite(natural)) {
            VK2_ERROR("Invalid motor sound sample definition!");
            return false;
        }
        set.name[i] = name;
        set.start[i] = start;
        set.length[i] = length;
        set.natural[i] = natural;
        set.fadeIn[i] = 0.0f;
        set.fadeOut[i] = 0.0f;
        if (i > 0) {
            // A sample covering 1000..3000 followed by one starting at 2500 overlaps by 500: the
            // fade-out of the first and the fade-in of the second. A gap gives a negative value,
            // which UpdateSet treats as no fade.
            const float overlap = set.start[i - 1] + set.length[i - 1] - start;
            set.fadeIn[i] = overlap;
            set.fadeOut[i - 1] = overlap;
        }
    }
    return true;
}

}  // namespace

const MotorCueOps& DefaultMotorCueOps() { return kDefaultOps; }
// Keeps the pointer, not the contents, so the table passed must stay alive while it is in use.
void SetMotorCueOps(const MotorCueOps* ops) { g_ops = ops ? ops : &kDefaultOps; }

// --- MotorSound.

MotorSound::MotorSound() : emitter(SoundEmitter::Create()) { Reset(); }

MotorSound::~MotorSound() {
    StopAll();
    if (emitter) SoundEmitter::Release(emitter);
    emitter = nullptr;
}

void MotorSound::StopAll() {
    if (emitter) g_ops->stopAll(emitter);
}

void MotorSound::SetPosition(const Vec3& position) {
    if (emitter) SoundEmitter::SetPosition(emitter, position);
}

void MotorSound::Reset() {
    gear = 0;
    rpmFraction = 0.0f;
    overshoot = 1.0f;
    minRpm = 0.0f;
    maxRpm = 10000.0f;
    onLoad = 0;
    onLoadCount = 0;
    offLoadCount = 0;
    onLoadSamples = MotorSampleSet{};
    offLoadSamples = MotorSampleSet{};
    rpmQueue.Clear();
    for (float& g : gearUpLower) g = 0.0f;
    gearUp = 0.0f;
    description = ScriptDict();
    StopAll();
}

bool MotorSound::Load(const ScriptDict& table) {
    // Every refusal goes through here, so a failed Load leaves neither the earlier sound nor a
    // half-read one behind.
    auto fail = [this]() {
        Reset();
        return false;
    };
    ScriptDict lists[2];
    for (int s = 0; s < 2; ++s) {
        if (!table.IsValid() || !table.GetDict(lists[s], kSetNames[s])) {
            VK2_ERROR("'%s' not found!", kSetNames[s]);
            return fail();
        }
    }
    if (lists[0].GetLength() > kMotorSamplesPerSet) {
        VK2_ERROR("Too many motor sound samples in 'off_load! 10 is maximum!");
        return fail();
    }
    if (lists[1].GetLength() > kMotorSamplesPerSet) {
        VK2_ERROR("Too many motor sound samples in 'off_load'! 10 is maximum!");
        return fail();
    }
    StopAll();
    float lo = 0.0f, hi = 10000.0f;
    table.GetFloat("min_rpm", lo);
    table.GetFloat("max_rpm", hi);
    // The gear values are divided by the maximum and the rpm is spread over
    // the range: an empty or reversed range cannot be used.
    if (!(hi > lo) || !(hi > 0.0f) || !std::isfinite(lo) || !std::isfinite(hi)) {
        VK2_ERROR("Invalid motor sound definition: 'max_rpm' (%g) must be above 'min_rpm' (%g)!", hi, lo);
        return fail();
    }
    minRpm = lo;
    maxRpm = hi;
    gear = 0;
    rpmFraction = 0.0f;
    overshoot = 1.0f;
    onLoad = 0;
    rpmQueue.Clear();
    static const char* const kGearKeys[5] = {"def_gear_up_lower", "gear_up_lower_1_2", "gear_up_lower_2_3",
                                             "gear_up_lower_3_4", "gear_up_lower_4_5"};
    for (int g = 0; g < 5; ++g) {
        float v = 0.0f;
        table.GetFloat(kGearKeys[g], v);
        // Kept as a fraction of maxRpm, 4000 of 8000 giving 0.5, because queued values are
        // compared with rpmFraction.
        gearUpLower[g] = v / maxRpm;
    }
    float up = 0.0f;
    table.GetFloat("gear_up", up);
    gearUp = up / maxRpm;
    onLoadCount = lists[0].GetLength();
    offLoadCount = lists[1].GetLength();
    onLoadSamples = MotorSampleSet{};
    offLoadSamples = MotorSampleSet{};
    if (!ReadSet(lists[0], onLoadSamples, onLoadCount) || !ReadSet(lists[1], offLoadSamples, offLoadCount))
        return fail();
    description = table;
    return true;
}

void MotorSound::FadeSet(const MotorSampleSet& /*set*/, int count, int firstCue, float volume) {
    const float dt = GameClock::delta;
    const float fall = cvars::veh_motorSndLoadSmooth.GetFloat() * dt;
    for (int i = 0; i < count; ++i) {
        const int cue = firstCue + i;
        if (!g_ops->isPlaying(emitter, cue)) continue;
        // The stored cue volume carries the caller's volume; the fade runs on
        // the level without it.
        const float level = (volume > 0.0f ? g_ops->getVolume(emitter, cue) / volume : 0.0f) - fall;
        // With volume 0.5, a stored 0.4 is a level of 0.8; a fall of 0.1 leaves 0.7, stored as
        // 0.35. A volume of zero skips the division and the cue stops.
        if (level <= 0.0f) g_ops->stop(emitter, cue);
        else g_ops->setVolume(emitter, cue, level * volume);
    }
}

void MotorSound::UpdateSet(const MotorSampleSet& set, int count, int firstCue, float rpm, float volume) {
    for (int i = 0; i < count; ++i) {
        const int cue = firstCue + i;
        const float start = set.start[i];
        const float end = start + set.length[i];
        if (rpm < start || rpm > end) {
            g_ops->stop(emitter, cue);
            continue;
        }
        const float pitch = rpm / set.natural[i];
        float level = 1.0f;
        // The square roots keep the summed power of two overlapping samples constant: a quarter of
        // the way through the overlap the levels are 0.5 and 0.866, whose squares add up to 1.
        if (set.fadeIn[i] > 0.0f && rpm < start + set.fadeIn[i]) level = std::sqrt((rpm - start) / set.fadeIn[i]);
        else if (set.fadeOut[i] > 0.0f && rpm > end - set.fadeOut[i]) level = std::sqrt((end - rpm) / set.fadeOut[i]);
        if (!g_ops->isPlaying(emitter, cue)) {
            g_ops->play(emitter, set.name[i].CStr(), cue, 3);
            // A cue that failed to start is tried again next frame.
            if (!g_ops->isPlaying(emitter, cue)) continue;
        }
        g_ops->setPitch(emitter, cue, pitch);
        g_ops->setVolume(emitter, cue, level * volume);
    }
}

void MotorSound::Update(const Vec3& position, int currentGear, float rpmFrac, int wheelsOnGround, bool load,
                        float volume) {
    if (!emitter) return;
    // Returns before any smoothing, so gear, rpmFraction and the queue stay frozen while the sound
    // is disabled.
    if (cvars::veh_motorSndEnable.GetInt() == 0) {
        StopAll();
        return;
    }
    const float dt = GameClock::delta;
    const float s = cvars::veh_motorSndSmooth.GetFloat();
    // With no wheel on the ground the engine revs up to 20% higher, and it settles back twice as
    // fast after landing.
    if (wheelsOnGround == 0) overshoot = std::min(overshoot + 0.5f * dt, 1.2f);
    else overshoot = std::max(overshoot - dt, 1.0f);
    float wanted = std::clamp(rpmFrac * overshoot, 0.0f, 1.0f);
    // An upshift advances one gear per call, queueing a climb to gearUp and a drop to that gear's
    // lower value. Going from 1 to 3 thus takes two calls and queues four targets. Other changes
    // take the new gear at once, with no sweep.
    if (currentGear > 0 && gear >= 1 && gear <= currentGear - 1) {
        rpmQueue.Push(gearUp);
        rpmQueue.Push(gearUpLower[std::clamp(gear, 0, 4)]);
        ++gear;
    } else {
        gear = currentGear;
    }
    if (!rpmQueue.Empty()) wanted = rpmQueue.Head();
    if (rpmFraction < wanted) {
        rpmFraction += s * dt;
        // The popped value is still in wanted, so the clamp below lands on it and the next target
        // waits for the next frame.
        if (!rpmQueue.Empty() && rpmFraction >= rpmQueue.Head()) rpmQueue.Pop();
        rpmFraction = std::min(rpmFraction, wanted);
    } else if (rpmFraction > wanted) {
        rpmFraction -= 4.0f * s * dt;
        if (!rpmQueue.Empty() && rpmFraction <= rpmQueue.Head()) rpmQueue.Pop();
        rpmFraction = std::max(rpmFraction, wanted);
    }
    Vec3 listener;
    if (g_ops->listener(listener)) {
        const Vec3 near = rend::Scene::NearestWrappedPosition(listener, position);
        const float dx = near.x - position.x;
        const float dz = near.z - position.z;
        // Squared distance, 50 * 50, over x and z only; height does not count. The smoothing above
        // has already run, so a motor coming back into range resumes at its current rpm.
        if (dx * dx + dz * dz > 2500.0f) {
            StopAll();
            return;
        }
    }
    const float rpm = std::clamp(minRpm + (maxRpm - minRpm) * rpmFraction, minRpm, maxRpm);
    onLoad = load ? 1 : 0;
    if (onLoad) {
        // The set not in use only fades, keeping its last pitch, while the other follows the rpm.
        FadeSet(offLoadSamples, offLoadCount, kMotorOffLoadCue, volume);
        UpdateSet(onLoadSamples, onLoadCount, kMotorOnLoadCue, rpm, volume);
    } else {
        FadeSet(onLoadSamples, onLoadCount, kMotorOnLoadCue, volume);
        UpdateSet(offLoadSamples, offLoadCount, kMotorOffLoadCue, rpm, volume);
    }
}

}  // namespace vk2::ai
