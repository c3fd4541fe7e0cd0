#pragma once
// The sound system: the one audio manager. It owns the event system of the
// sound layer, plays named events as cues in a table of 1,024 slots, maps
// six sound groups onto event categories with volumes, fades and pausing,
// keeps the 3D listener and a global reverb level with a fade, and holds
// every cue while the main loop is paused. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/kernel/message_bus.h"
#include "core/math/vec3.h"
#include "platform/audio/sound_events.h"

namespace vk2 {

class CVar;

constexpr int kMaxSoundCues = 1024;
constexpr int kSoundCueMask = 1023;
constexpr int kMaxSoundGroups = 16;
constexpr int kSoundChannels = 128;

// Cue flags.
constexpr int32_t kCuePlain = 0;
constexpr int32_t kCuePositioned = 3;

struct SoundGroup {
    int32_t categoryId = -1;  // -1: the slot is empty
    float volume = 1.0f;
    float targetVolume = 1.0f;
    float startVolume = 1.0f;
    float fadeTime = 0.0f;
    float fadeLeft = 0.0f;
};

struct SoundCue {
    plat::sound::Event* event = nullptr;
    Vec3 position;
    int32_t flags = 0;
    bool wasPaused = false;
    bool inUse = false;
    int32_t handle = -1;  // the handle that took the slot

    // Handle queries (false / 0 for -1 and for a handle whose cue is gone).
    static bool IsValid(int32_t handle);
    static bool IsPlaying(int32_t handle);
    static bool IsPaused(int32_t handle);
    static float GetVolume(int32_t handle);
    static void SetVolume(int32_t handle, float volume);
    static void SetPitch(int32_t handle, float pitch);
    static void SetPaused(int32_t handle, bool paused);
    static void GetTimes(int32_t handle, int32_t& positionMs, int32_t& lengthMs);
    // The slot a valid handle addresses, else null.
    static SoundCue* Get(int32_t handle);
    static int32_t Alloc();
    static void Free(SoundCue& cue);
};

// One line of the statistics page.
struct SoundStatLine {
    float x, y;
    uint32_t color;  // 0xAARRGGBB
    std::string text;
};

class SoundSystem : public BusListener {
public:
    // Creates the object, puts it on the bus and registers the commands.
    static void Create();
    // Shuts down and deletes the object.
    static void Destroy();
    static SoundSystem* Get();
    static plat::sound::EventSystem* GetEventSystem();
    static bool IsAvailable();

    ~SoundSystem() override;

    bool Init();
    void Update(float frameTime);
    void StopAll();
    void Shutdown();

    int32_t PlayCue(int32_t flags, const char* name, const Vec3& position);
    void StopCue(int32_t handle);

    int32_t GetCategoryId(const char* name) const;
    void PauseCategory(int32_t id, bool pause);
    void StopCategory(int32_t id);
    void SetCategoryVolume(int32_t id, float volume);

    bool SetGroupVolume(int slot, float volume, float fadeTime);
    void ApplyGroupVolume(int slot, float volume);
    void ApplyGroupVolumes();
    void PauseGroup(int slot, bool pause);

    bool SetListener(const Vec3& forward, const Vec3& up, const Vec3& position, const Vec3& velocity);
    void SetReverbLevel(float level);
    float GetReverbLevel() const;

    void OnMessage(const BusMessage& message) override;
    // The statistics page's lines, in drawing order.
    void DrawStats(std::vector<SoundStatLine>& lines) const;
    // Draws the statistics page as debug text (s_showInfo).
    void DrawStats() const;

    // The cue update (frees finished slots, moves positioned cues, runs the
    // reverb fade).
    void UpdateCues();

    const SoundGroup& Group(int slot) const { return groups_[slot]; }
    float GroupScale(int slot) const { return groupScales_[slot]; }
    void SetGroupScale(int slot, float scale) { groupScales_[slot] = scale; }
    const Vec3& ListenerPosition() const { return listenerPosition_; }
    const Vec3& ListenerForward() const { return listenerForward_; }
    const Vec3& ListenerUp() const { return listenerUp_; }
    bool IsActive() const { return active_; }
    bool loading = false;

private:
    SoundSystem();
    plat::sound::EventCategory* ResolveCategory(int32_t id) const;

    int32_t listenerIndex_ = -1;
    bool active_ = true;
    Vec3 listenerPosition_;
    Vec3 listenerVelocity_;
    Vec3 listenerForward_{0, 0, 1};
    Vec3 listenerUp_{0, 1, 0};
    SoundGroup groups_[kMaxSoundGroups];
    float groupScales_[kMaxSoundGroups];
};

// Live cues (0..1024) and the slot table (tests, the statistics page).
int32_t SoundCuesInUse();
const SoundCue& SoundCueSlot(int index);

// The change callback of the sound settings (volumes, switches, reverb).
bool OnSoundSettingChanged(CVar* variable, uint32_t userData);

// Registers the sound console commands (SoundSystem::Create calls it).
void RegisterSoundCommands();

}  // namespace vk2
