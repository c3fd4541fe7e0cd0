/*
 * Runs the game's sound on top of the event layer: cues, group volumes, listener, reverb level,
 * pause and settings. Init starts the layer, loads a bank, waits for it and ties the groups to
 * categories. PlayCue returns a handle to a slot in one fixed cue table; Update moves the fades
 * on, updates the layer and frees slots whose events have ended. The layer, the cue table and the
 * reverb state are file-level globals shared by SoundCue and SoundSystem. Shutdown goes from the
 * users of cues to the cues, then to banks, layer and files.
 */
#include "audio/sound_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "audio/audio_banks.h"
#include "audio/music_manager.h"
#include "audio/sound_emitter.h"
#include "audio/soundscape_manager.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "render/commands/render_commands.h"
#include "script/global_natives.h"

namespace vk2 {
namespace sound = plat::sound;

namespace {

SoundSystem* g_soundSystem = nullptr;
sound::EventSystem* g_eventSystem = nullptr;
sound::EventCategory* g_master = nullptr;
bool g_soundAvailable = false;

SoundCue g_cues[kMaxSoundCues];
// Source of the handles: the full value is the handle, the bits under kSoundCueMask are the slot.
// With a mask of 127, say, 5 and 133 both mean slot 5 but are different handles, so an old one can
// be told from its successor.
int32_t g_cueCounter = 0;
int32_t g_cuesInUse = 0;

float g_reverbLevel = 0;
float g_reverbStart = 0;
float g_reverbTarget = 0;
float g_reverbFadeLeft = 0;

// Wraps to 0 rather than overflowing, since a negative handle means no cue.
void AdvanceCounter() { g_cueCounter = g_cueCounter == INT32_MAX ? 0 : g_cueCounter + 1; }

void ReverbFadeStep()
{
    const float fade = cvars::s_dbgReverbFadeTime.GetFloat();
    // Without time left or without a fade time the level jumps to its target, which also avoids a
    // division by zero below.
    if (g_reverbFadeLeft <= 0 || fade <= 0) {
        g_reverbFadeLeft = 0;
        g_reverbLevel = g_reverbTarget;
        return;
    }
    // Linear from start to target: with a fade of 2 s, 1.5 s left, start 0 and target 1 this gives
    // 0.5 / 2 = 0.25. The time taken off is capped at 0.05 s, so one long frame does not swallow
    // the fade.
    g_reverbLevel = (fade - g_reverbFadeLeft) / fade * (g_reverbTarget - g_reverbStart) + g_reverbStart;
    g_reverbFadeLeft -= std::min(GameClock::delta, 0.05f);
}

void LayerLog(const char* text) { VK2_ERROR("%s", text); }

// What the general natives reach of the sound system.
int NativeCategoryId(const char* name) { return g_soundSystem ? g_soundSystem->GetCategoryId(name) : -1; }
void NativePauseCategory(int id, bool pause)
{
    if (g_soundSystem)
        g_soundSystem->PauseCategory(id, pause);
}
void NativeStopCategory(int id)
{
    if (g_soundSystem)
        g_soundSystem->StopCategory(id);
}

// Cue tables are emptied at process exit: their events go with the layer.
struct CueTableReset {
    CueTableReset()
    {
        for (SoundCue& c : g_cues)
            c = SoundCue{};
    }
} g_cueTableReset;

}  // namespace

// ---- Cues

SoundCue* SoundCue::Get(int32_t handle)
{
    if (handle < 0)
        return nullptr;
    SoundCue& c = g_cues[handle & kSoundCueMask];
    // Both tests are needed: the slot may be free, or in use again under a newer handle.
    return c.inUse && c.handle == handle ? &c : nullptr;
}

bool SoundCue::IsValid(int32_t handle) { return Get(handle) != nullptr; }

bool SoundCue::IsPlaying(int32_t handle)
{
    SoundCue* c = Get(handle);
    uint32_t state = 0;
    // GetState doubles as the test that the layer still knows the event; other methods here use it
    // the same way.
    return c && c->event && c->event->GetState(&state) == sound::kOk && (state & sound::kEventPlaying);
}

bool SoundCue::IsPaused(int32_t handle)
{
    SoundCue* c = Get(handle);
    uint32_t state = 0;
    bool paused = false;
    if (!c || !c->event || c->event->GetState(&state) != sound::kOk)
        return false;
    return c->event->GetPaused(&paused) == sound::kOk && paused;
}

float SoundCue::GetVolume(int32_t handle)
{
    SoundCue* c = Get(handle);
    if (!c)
        return 0.0f;
    float v = 1.0f;
    // A live cue whose volume cannot be read counts as full volume; the 0 above is for handles
    // that are gone.
    if (!c->event || c->event->GetVolume(&v) != sound::kOk)
        return 1.0f;
    return v;
}

void SoundCue::SetVolume(int32_t handle, float volume)
{
    if (SoundCue* c = Get(handle); c && c->event)
        c->event->SetVolume(volume);
}

void SoundCue::SetPitch(int32_t handle, float pitch)
{
    if (SoundCue* c = Get(handle); c && c->event)
        c->event->SetPitch(pitch);
}

void SoundCue::SetPaused(int32_t handle, bool paused)
{
    if (SoundCue* c = Get(handle); c && c->event)
        c->event->SetPaused(paused);
}

void SoundCue::GetTimes(int32_t handle, int32_t& positionMs, int32_t& lengthMs)
{
    positionMs = 0;
    lengthMs = 0;
    SoundCue* c = Get(handle);
    if (!c || !c->event || c->event->GetInfo(nullptr, &positionMs, &lengthMs) != sound::kOk) {
        positionMs = 0;
        lengthMs = 0;
    }
}

int32_t SoundCue::Alloc()
{
    // Past this test at least one slot is free, so the search below stops on it within one round.
    // That relies on g_cuesInUse matching the table exactly.
    if (g_cuesInUse >= kMaxSoundCues)
        return -1;
    for (int i = 0; i < kMaxSoundCues && g_cues[g_cueCounter & kSoundCueMask].inUse; ++i)
        AdvanceCounter();
    SoundCue& c = g_cues[g_cueCounter & kSoundCueMask];
    c.inUse = true;
    c.handle = g_cueCounter;
    c.flags = 0;
    c.wasPaused = false;
    c.event = nullptr;
    AdvanceCounter();
    ++g_cuesInUse;
    return c.handle;
}

void SoundCue::Free(SoundCue& cue)
{
    if (cue.event) {
        uint32_t state = 0;
        if (cue.event->GetState(&state) == sound::kOk)
            cue.event->Stop();
        cue.event->Release();
    }
    cue.event = nullptr;
    if (cue.inUse)
        --g_cuesInUse;
    cue.inUse = false;
    cue.handle = -1;
}

int32_t SoundCuesInUse() { return g_cuesInUse; }
const SoundCue& SoundCueSlot(int index) { return g_cues[index & kSoundCueMask]; }

// ---- Creation and lifetime

SoundSystem::SoundSystem()
{
    for (float& s : groupScales_)
        s = 1.0f;
}

SoundSystem::~SoundSystem()
{
    // Leaves the bus first, so that no pause message reaches an object being torn down.
    if (listenerIndex_ != -1)
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(listenerIndex_);
    Shutdown();
}

void SoundSystem::Create()
{
    if (g_soundSystem)
        return;
    g_soundSystem = new SoundSystem;
    if (MessageBus* bus = GetMessageBus())
        g_soundSystem->listenerIndex_ = bus->AddListener(g_soundSystem);
    InstallCVarHook(CVarHook::SoundSetting, OnSoundSettingChanged);
    RegisterSoundCommands();
}

void SoundSystem::Destroy()
{
    // The pointer is cleared only after the delete: while Shutdown runs, MusicManager still stops
    // its cues through SoundSystem::Get.
    delete g_soundSystem;
    g_soundSystem = nullptr;
}

SoundSystem* SoundSystem::Get() { return g_soundSystem; }
sound::EventSystem* SoundSystem::GetEventSystem() { return g_eventSystem; }
bool SoundSystem::IsAvailable() { return g_soundAvailable; }

bool SoundSystem::Init()
{
    if (g_soundAvailable)
        return true;
    SoundscapeManager::Create();
    // Create keeps an existing manager, so Init can be tried again after a failure further down.
    MusicManager::Create();
    SoundEmitter::EnsurePage();
    sound::SetLogHook(LayerLog);
    if (sound::EventSystem::Create(&g_eventSystem) != sound::kOk) {
        g_eventSystem = nullptr;
        return false;
    }
    if (g_eventSystem->Init(kSoundChannels) != sound::kOk ||
        g_eventSystem->SetFileSystem(SoundFileCallbacks(), kSoundFileBlockAlign) != sound::kOk) {
        g_eventSystem->Release();
        g_eventSystem = nullptr;
        return false;
    }
    if (!Fmod_FindBank("vd"))
        Fmod_LoadBank("sound/vd.fev", "vd");
    // Blocks, polling every 30 ms, so that the steps below find each bank either ready or failed.
    // A failed bank also ends the wait, so it does not hold up the start.
    while (!Fmod_UpdateBanks())
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (g_eventSystem->GetCategory("master", &g_master) != sound::kOk)
        g_master = nullptr;
    // Set before the steps below because ResolveCategory finds nothing while it is false, and
    // ApplyGroupVolumes would then change no volume.
    g_soundAvailable = true;
    if (MusicManager* music = MusicManager::Get())
        music->LoadPlaylists();
    if (SoundscapeManager* scapes = SoundscapeManager::Get())
        scapes->LoadDefinitions();
    // The order is fixed: OnSoundSettingChanged addresses these groups by number, with 1 and 5 for
    // music, 3 for voiceover and 0, 2 and 4 for effects.
    static const char* const kGroupCategories[6] = {"default", "music", "movies", "voiceover", "ui", "ui_music"};
    for (int i = 0; i < 6; ++i)
        groups_[i].categoryId = GetCategoryId(kGroupCategories[i]);
    // OnSoundSettingChanged ignores volume changes while there is no layer, so the settings are
    // announced again now that the groups have their categories.
    cvars::s_masterVolume.NotifyChanged();
    cvars::s_musicVolume.NotifyChanged();
    cvars::s_fxVolume.NotifyChanged();
    cvars::s_voiceoverVolume.NotifyChanged();
    ApplyGroupVolumes();
    GlobalNativeHooks& hooks = GetGlobalNativeHooks();
    hooks.soundCategoryId = NativeCategoryId;
    hooks.pauseSoundCategory = NativePauseCategory;
    hooks.stopSoundCategory = NativeStopCategory;
    return g_soundAvailable;
}

void SoundSystem::Shutdown()
{
    GlobalNativeHooks& hooks = GetGlobalNativeHooks();
    if (hooks.soundCategoryId == NativeCategoryId) {
        hooks.soundCategoryId = nullptr;
        hooks.pauseSoundCategory = nullptr;
        hooks.stopSoundCategory = nullptr;
    }
    // MusicManager stops its cues by handle, so it goes before the cue table is emptied.
    MusicManager::Destroy();
    SoundscapeManager::Destroy();
    for (SoundCue& c : g_cues)
        if (c.inUse)
            SoundCue::Free(c);
    g_cuesInUse = 0;
    SoundEmitter::FreeAllPages();
    g_master = nullptr;
    if (g_eventSystem) {
        Fmod_FreeAllBanks();
        g_eventSystem->Unload();
        g_eventSystem->Release();
        g_eventSystem = nullptr;
    }
    // The layer reads through the file callbacks, so files still open are closed only after its
    // release.
    SoundFile_CloseAll();
    g_soundAvailable = false;
    for (SoundGroup& g : groups_)
        g.categoryId = -1;
}

// ---- Cues

int32_t SoundSystem::PlayCue(int32_t flags, const char* name, const Vec3& position)
{
    if (cvars::s_soundEnable.GetInt() == 0 || !g_soundAvailable)
        return -1;
    const int32_t handle = SoundCue::Alloc();
    if (handle != -1) {
        SoundCue& cue = g_cues[handle & kSoundCueMask];
        sound::Event* event = nullptr;
        if (name && g_eventSystem->GetEvent(name, &event) == sound::kOk) {
            cue.event = event;
            cue.flags = flags;
            event->SetVolume(1.0f);
            uint32_t state = 0;
            // The place is set before Start, so that the cue does not begin elsewhere and wait for
            // UpdateCues to move it.
            if (flags & 3) {
                cue.position = position;
                const sound::Vector p{position.x, position.y, position.z};
                if (event->GetState(&state) == sound::kOk)
                    event->Set3DAttributes(&p, nullptr);
            }
            if (event->Start() == sound::kOk)
                return handle;
        }
        // Failures after a successful Alloc end here, so the slot and any event already fetched
        // are given back at once.
        SoundCue::Free(cue);
    }
    if (cvars::s_logEmit.GetInt() != 0)
        VK2_ERROR("Failed to play cue '%s'", name ? name : "");
    return -1;
}

void SoundSystem::StopCue(int32_t handle)
{
    SoundCue* c = SoundCue::Get(handle);
    uint32_t state = 0;
    // This only stops the event. The slot stays in use until UpdateCues sees that the event has
    // ended, so the handle may remain valid a little longer.
    if (c && c->event && c->event->GetState(&state) == sound::kOk)
        c->event->Stop();
}

void SoundSystem::UpdateCues()
{
    // Copied before the loop, because Free lowers g_cuesInUse along the way. Counting down the
    // used slots lets the scan end early.
    int remaining = g_cuesInUse;
    for (int i = 0; i < kMaxSoundCues && remaining > 0; ++i) {
        SoundCue& c = g_cues[i];
        if (!c.inUse)
            continue;
        --remaining;
        uint32_t state = 0;
        // An event back in the ready state has ended, and one that cannot be queried is gone; both
        // give up their slot here, and their handles turn stale.
        if (!c.event || c.event->GetState(&state) != sound::kOk || (state & sound::kEventReady)) {
            SoundCue::Free(c);
            continue;
        }
        // This is what makes a cue follow its emitter: SoundEmitter::SetPosition changes only the
        // position stored in the cue.
        if (c.flags != 0) {
            const sound::Vector p{c.position.x, c.position.y, c.position.z};
            c.event->Set3DAttributes(&p, nullptr);
        }
    }
    ReverbFadeStep();
}

void SoundSystem::Update(float frameTime)
{
    if (!g_soundAvailable || !active_)
        return;
    const float dt = std::clamp(frameTime, 0.0f, 0.5f);
    if (cvars::s_soundEnable.GetInt() != 0) {
        for (int i = 0; i < kMaxSoundGroups; ++i) {
            SoundGroup& g = groups_[i];
            if (g.volume == g.targetVolume)
                continue;
            // Linear on the time left. From 1 to 0 over 2 s with dt = 0.5 the passes give 1.0,
            // 0.75, 0.5 and then 0, as fadeLeft reaches 0 on the fourth and the exact target is
            // stored. The equality test above relies on that exact value to skip the group
            // afterwards.
            g.volume = g.fadeTime > 0 ? (g.startVolume - g.targetVolume) / g.fadeTime * g.fadeLeft + g.targetVolume
                                      : g.targetVolume;
            g.fadeLeft -= dt;
            if (g.fadeLeft <= 0)
                g.volume = g.targetVolume;
            ApplyGroupVolume(i, g.volume);
        }
        if (SoundscapeManager* scapes = SoundscapeManager::Get())
            scapes->Update(dt);
        g_eventSystem->Update();
        UpdateCues();
    }
    if (cvars::s_musicEnable.GetInt() != 0)
        if (MusicManager* music = MusicManager::Get())
            music->Update(dt);
}

void SoundSystem::StopAll()
{
    if (!g_soundAvailable)
        return;
    if (SoundscapeManager* scapes = SoundscapeManager::Get())
        scapes->StopSoundscape(true);
    const int32_t master = GetCategoryId("master");
    if (master != -1)
        StopCategory(master);
    g_reverbLevel = g_reverbStart = g_reverbTarget = g_reverbFadeLeft = 0;
    ReverbFadeStep();
    // Runs one short step right away, so the layer handles the stopped events without waiting for
    // the next frame. While the system is paused by a bus message this does nothing.
    Update(0.01f);
}

// ---- Categories and groups

sound::EventCategory* SoundSystem::ResolveCategory(int32_t id) const
{
    if (!g_soundAvailable || !g_master || id < 0)
        return nullptr;
    // Ids are child indices plus one, which leaves 0 for the master: id 3 is the master's child 2.
    // GetCategoryId builds them the same way.
    if (id == 0)
        return g_master;
    sound::EventCategory* c = nullptr;
    return g_master->GetCategoryByIndex(id - 1, &c) == sound::kOk ? c : nullptr;
}

int32_t SoundSystem::GetCategoryId(const char* name) const
{
    if (!g_master || !name)
        return -1;
    if (std::strcmp(name, "master") == 0)
        return 0;
    const int n = g_master->GetNumCategories();
    for (int i = 0; i < n; ++i) {
        sound::EventCategory* c = nullptr;
        const char* cname = nullptr;
        if (g_master->GetCategoryByIndex(i, &c) == sound::kOk && c->GetName(&cname) == sound::kOk &&
            std::strcmp(cname, name) == 0)
            return i + 1;
    }
    return -1;
}

void SoundSystem::PauseCategory(int32_t id, bool pause)
{
    if (sound::EventCategory* c = ResolveCategory(id))
        c->SetPaused(pause);
}

void SoundSystem::StopCategory(int32_t id)
{
    if (sound::EventCategory* c = ResolveCategory(id))
        if (c->StopAllEvents() == sound::kOk)
            UpdateCues();
}

void SoundSystem::SetCategoryVolume(int32_t id, float volume)
{
    if (sound::EventCategory* c = ResolveCategory(id))
        c->SetVolume(volume);
}

bool SoundSystem::SetGroupVolume(int slot, float volume, float fadeTime)
{
    if (!g_soundAvailable || slot < 0 || slot >= kMaxSoundGroups)
        return false;
    SoundGroup& g = groups_[slot];
    // Starting from the present volume lets a new fade take over in the middle of another without
    // a jump.
    g.startVolume = g.volume;
    g.targetVolume = volume;
    g.fadeTime = g.fadeLeft = fadeTime;
    if (fadeTime == 0) {
        g.volume = volume;
        ApplyGroupVolume(slot, volume);
    }
    return true;
}

void SoundSystem::ApplyGroupVolume(int slot, float volume)
{
    if (slot < 0 || slot >= kMaxSoundGroups || groups_[slot].categoryId == -1)
        return;
    // Switching sound off only zeroes this factor, so the group's own volume is kept for later.
    // With scale 0.5, master 0.8 and volume 1 the category gets 0.4.
    const float master = cvars::s_soundEnable.GetInt() != 0 ? cvars::s_masterVolume.GetFloat() : 0.0f;
    SetCategoryVolume(groups_[slot].categoryId, std::clamp(groupScales_[slot] * master * volume, 0.0f, 1.0f));
}

void SoundSystem::ApplyGroupVolumes()
{
    for (int i = 0; i < kMaxSoundGroups; ++i)
        ApplyGroupVolume(i, groups_[i].volume);
}

void SoundSystem::PauseGroup(int slot, bool pause)
{
    if (slot < 0 || slot >= kMaxSoundGroups || groups_[slot].categoryId == -1)
        return;
    PauseCategory(groups_[slot].categoryId, pause);
}

// ---- Listener and reverb

bool SoundSystem::SetListener(const Vec3& forward, const Vec3& up, const Vec3& position, const Vec3& velocity)
{
    if (!g_soundAvailable)
        return false;
    listenerPosition_ = position;
    listenerVelocity_ = velocity;
    // Builds unit axes at right angles from vectors that need not be so: forward (0, 0, 1) with up
    // (0, 1, 0.2) gives right (1, 0, 0) and a corrected up of (0, 1, 0). The given up must not be
    // parallel to forward, as their cross product is then zero.
    const Vec3 f = forward.GetNormalized();
    const Vec3 right = up.Cross(f).GetNormalized();
    const Vec3 u = f.Cross(right).GetNormalized();
    listenerForward_ = f;
    listenerUp_ = u;
    const sound::Vector p{position.x, position.y, position.z};
    const sound::Vector v{velocity.x, velocity.y, velocity.z};
    const sound::Vector sf{f.x, f.y, f.z};
    const sound::Vector su{u.x, u.y, u.z};
    return g_eventSystem->Set3DListenerAttributes(0, &p, &v, &sf, &su) == sound::kOk;
}

void SoundSystem::SetReverbLevel(float level)
{
    // A level that matches the present target is ignored; otherwise a caller repeating it would
    // restart the fade each time.
    if (cvars::s_disableReverb.GetInt() != 0 || std::fabs(level - g_reverbTarget) < 0.001f)
        return;
    g_reverbTarget = std::clamp(level, 0.0f, 1.0f);
    g_reverbStart = g_reverbLevel;
    g_reverbFadeLeft = cvars::s_dbgReverbFadeTime.GetFloat();
}

float SoundSystem::GetReverbLevel() const { return g_reverbLevel; }

// ---- Pause and resume

void SoundSystem::OnMessage(const BusMessage& message)
{
    if (message.id == kMsgPause && active_) {
        for (SoundCue& c : g_cues) {
            uint32_t state = 0;
            if (!c.inUse || !c.event || c.event->GetState(&state) != sound::kOk)
                continue;
            bool paused = false;
            c.event->GetPaused(&paused);
            // Remembers cues that were paused already, such as music paused through MusicManager,
            // so that resume leaves them paused. The active_ test protects this: a second pause
            // message would find the cues paused by the first, and resume would then wake none of
            // them.
            c.wasPaused = paused;
            if (!paused)
                c.event->SetPaused(true);
        }
        active_ = false;
    } else if (message.id == kMsgResume && !active_) {
        for (SoundCue& c : g_cues) {
            uint32_t state = 0;
            if (!c.inUse || !c.event || c.event->GetState(&state) != sound::kOk)
                continue;
            if (!c.wasPaused)
                c.event->SetPaused(false);
        }
        active_ = true;
    }
}

// ---- Statistics page

void SoundSystem::DrawStats(std::vector<SoundStatLine>& lines) const
{
    constexpr uint32_t kWhite = 0xFFFFFFFFu, kGreen = 0xFF00FF00u, kYellow = 0xFFFFFF00u;
    char text[1024];
    uint32_t current = 0, peak = 0;
    sound::GetMemoryStats(&current, &peak);
    std::snprintf(text, sizeof(text), "Current alloced: %.2f Kb", current / 1024.0f);
    lines.push_back({200, 10, kWhite, text});
    std::snprintf(text, sizeof(text), "Max alloced:     %.2f Kb", peak / 1024.0f);
    lines.push_back({200, 20, kWhite, text});
    std::snprintf(text, sizeof(text), "Cues playing:      %d", g_cuesInUse);
    lines.push_back({200, 30, kWhite, text});
    std::snprintf(text, sizeof(text), "Reverb level:      %d%%", static_cast<int>(g_reverbLevel * 100.0f));
    lines.push_back({200, 40, kWhite, text});
    int k = 0;
    for (const SoundCue& c : g_cues) {
        if (!c.inUse)
            continue;
        const char* name = "<not valid>";
        uint32_t state = 0;
        bool paused = false;
        if (c.event && c.event->GetState(&state) == sound::kOk) {
            c.event->GetInfo(&name, nullptr, nullptr);
            c.event->GetPaused(&paused);
        }
        int32_t at = 0, length = 0;
        SoundCue::GetTimes(c.handle, at, length);
        char atText[16], lengthText[16];
        // Minutes and seconds: 125000 ms gives 125000 / 60000 = 2 and 125 % 60 = 5, shown as
        // 02:05.
        std::snprintf(atText, sizeof(atText), "%02d:%02d", at / 60000, at / 1000 % 60);
        std::snprintf(lengthText, sizeof(lengthText), "%02d:%02d", length / 60000, length / 1000 % 60);
        std::snprintf(text, sizeof(text), "%s (%d/%d ms - %s/%s)", name, at, length, atText, lengthText);
        lines.push_back({200, 60.0f + 10.0f * k++, paused ? kWhite : kGreen, text});
    }
    for (int i = 0; i < Fmod_GetBankCount(); ++i) {
        const AudioProject* bank = Fmod_GetBank(i);
        const int events = bank->project ? bank->project->GetNumEvents() : 0;
        const uint32_t bytes = bank->project ? bank->project->GetMemoryUsed() : 0;
        std::snprintf(text, sizeof(text), "%s (%d cues, %.2f Kb)", bank->name.CStr(), events, bytes / 1024.0f);
        lines.push_back({450, 60.0f + 10.0f * i, kYellow, text});
    }
}

void SoundSystem::DrawStats() const
{
    std::vector<SoundStatLine> lines;
    DrawStats(lines);
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    for (const SoundStatLine& line : lines) {
        DebugText::TextColour() = line.color;
        // The text goes through %s because it can hold percent signs of its own, as the reverb
        // line does.
        DebugText::PrintfRaw(line.x, line.y, "%s", line.text.c_str());
    }
    DebugText::TextColour() = 0xFFFFFFFFu;
    DebugText::Flush();
}

// ---- Settings

bool OnSoundSettingChanged(CVar* variable, uint32_t)
{
    // Handled before the layer test, since the reverb fade needs no layer. The setting is in
    // percent: 50 becomes a level of 0.5.
    if (variable == &cvars::s_dbgReverbLevel) {
        if (g_soundSystem)
            g_soundSystem->SetReverbLevel(variable->GetFloat() * 0.01f);
        return true;
    }
    SoundSystem* s = g_soundSystem;
    if (!s || !g_eventSystem)
        return true;
    // With store set, the value becomes the groups' scale; without it the scale stays and the
    // volumes are only worked out again, as ApplyGroupVolume reads s_soundEnable itself.
    auto apply = [s](std::initializer_list<int> slots, bool store, float scale) {
        for (int slot : slots) {
            if (store)
                s->SetGroupScale(slot, scale);
            s->ApplyGroupVolume(slot, s->Group(slot).volume);
        }
    };
    const float value = variable->GetFloat();
    if (variable == &cvars::s_soundEnable)
        apply({0, 2, 4}, false, 0);
    else if (variable == &cvars::s_musicEnable)
        apply({1, 5}, false, 0);
    else if (variable == &cvars::s_masterVolume)
        s->ApplyGroupVolumes();
    else if (variable == &cvars::s_musicVolume)
        apply({1, 5}, true, value);
    else if (variable == &cvars::s_fxVolume)
        apply({0, 2, 4}, true, std::clamp(value, 0.0f, 1.0f));
    else if (variable == &cvars::s_voiceoverVolume)
        apply({3}, true, value);
    return true;
}

}  // namespace vk2
