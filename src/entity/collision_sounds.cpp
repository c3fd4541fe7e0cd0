// Collision and break sound lists.
#include "entity/collision_sounds.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "app/clock/game_clock.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "entity/game_materials.h"
#include "platform/audio/sound_events.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"

namespace vk2::ai {

namespace {

// The event handed back by a successful lookup is released at once, since only its existence
// matters here. A null name or an absent event system counts as not found.
bool SystemExists(const char* name) {
    plat::sound::EventSystem* events = SoundSystem::GetEventSystem();
    if (!events || !name) return false;
    plat::sound::Event* event = nullptr;
    if (events->GetEvent(name, &event) != plat::sound::kOk || !event) return false;
    event->Release();
    return true;
}

// A negative result from PlayCue becomes false. BreakSoundsList::Update logs that as a failure,
// while CollisionSoundsList::Update ignores it.
bool SystemPlay(const char* name, const Vec3& position) {
    SoundSystem* sound = SoundSystem::Get();
    return sound && sound->PlayCue(kCuePositioned, name, position) >= 0;
}

Vec3 CameraListener() {
    rend::Camera* camera = rend::GetActiveCamera();
    return camera ? camera->position : Vec3{};
}

SoundPlayHooks SystemHooks() {
    SoundPlayHooks h;
    h.available = [] { return SoundSystem::IsAvailable(); };
    h.exists = SystemExists;
    h.play = SystemPlay;
    h.listener = CameraListener;
    return h;
}

// Replaced as a whole by SetSoundPlayHooks, so single hooks may be null and have to be tested
// before a call.
SoundPlayHooks g_hooks = SystemHooks();

struct MaterialSounds {
    std::string collision;
    std::string vehicle;
};

// stamp and name point into a node of g_stamps. Map nodes stay put when others are inserted, so
// both hold until the map is cleared, which is why Free empties the queue first.
struct CollisionRequest {
    float* stamp;
    Vec3 position;
    const char* name;
    int32_t priority;
    float distanceSq;
};

// Owns a copy of the name, because break sounds have no table entry whose key could be pointed to.
struct BreakRequest {
    std::string name;
    Vec3 position;
    float distanceSq;
};

// Indexed like the material manager's list. Init grows it when needed but does not shrink it.
std::vector<MaterialSounds> g_materialSounds;
// The resolved collision sounds by name, with the time each last started.
std::map<std::string, float> g_stamps;
CollisionRequest g_requests[CollisionSoundsList::kMaxRequests];
int g_requestCount = 0;
std::vector<BreakRequest> g_breaks;

float DistanceSq(const Vec3& a, const Vec3& b) {
    const Vec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Nearer first; distances closer than 0.001 count as equal.
bool Nearer(float a, float b) { return b - a >= 0.001f; }

}  // namespace

void SetSoundPlayHooks(const SoundPlayHooks& hooks) { g_hooks = hooks; }
void ResetSoundPlayHooks() { g_hooks = SystemHooks(); }

void CollisionSoundsList::Init() {
    GameMaterialManager* manager = GameMaterialManager::Get();
    const int count = manager ? manager->Count() : 0;
    if (static_cast<int>(g_materialSounds.size()) < count) g_materialSounds.resize(count);
    g_stamps.clear();
    const bool silent = g_hooks.available && !g_hooks.available();
    // Each entry is emptied before the silent test, so without a sound device the materials end up
    // with no names and no errors are logged.
    for (int i = 0; i < count; ++i) {
        GameMaterial* m = manager->At(i);
        g_materialSounds[i] = MaterialSounds{};
        if (silent) continue;
        const char* name = nullptr;
        // Leaving here also skips the vehicle sound: a material gets one only if its collision
        // sound was resolved.
        if (!m->GetTable().GetString("collision_sound", name) || !name) continue;
        if (!g_hooks.exists || !g_hooks.exists(name)) {
            VK2_ERROR("Material collision sound '%s' not found!", name);
            continue;
        }
        g_materialSounds[i].collision = name;
        // emplace keeps an entry that is already there, so materials naming the same sound share
        // one stamp.
        g_stamps.emplace(name, 0.0f);
        const char* vehicle = nullptr;
        if (!m->GetTable().GetString("vehicle_collision_sound", vehicle) || !vehicle) continue;
        if (!g_hooks.exists(vehicle)) {
            VK2_ERROR("Material vehicle collision sound '%s' not found!", vehicle);
            continue;
        }
        g_materialSounds[i].vehicle = vehicle;
        g_stamps.emplace(vehicle, 0.0f);
    }
}

// Only queues the sound; Update plays it.
void CollisionSoundsList::PlaySound(const Vec3& position, const char* name) {
    const Vec3 listener = g_hooks.listener ? g_hooks.listener() : Vec3{};
    const float d = DistanceSq(position, listener);
    // The limit is 30 units, squared. An offset of (20, 20, 10) gives 400 + 400 + 100 = 900 and
    // still passes.
    if (d > 900.0f) return;
    auto it = name ? g_stamps.find(name) : g_stamps.end();
    if (it == g_stamps.end()) {
        // Without a sound system no name was looked up at start: silence.
        if (g_hooks.available && !g_hooks.available()) return;
        VK2_ERROR("CollisionSoundsList::PlaySound: could not find sound '%s'", name ? name : "");
        return;
    }
    // The queue holds one frame's worth; later requests are dropped.
    if (g_requestCount >= kMaxRequests) return;
    // The name comes from the map's key, not the caller's pointer, so the caller's string need not
    // live until Update. Every request gets priority 0, which leaves the order to distance.
    g_requests[g_requestCount++] = CollisionRequest{&it->second, position, it->first.c_str(), 0, d};
}

void CollisionSoundsList::Update() {
    if (g_requestCount == 0) return;
    std::stable_sort(g_requests, g_requests + g_requestCount, [](const CollisionRequest& a, const CollisionRequest& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return Nearer(a.distanceSq, b.distanceSq);
    });
    // With ten requests queued, the first four after sorting play and the other six are discarded
    // below, not carried over to the next call.
    const int n = std::min(g_requestCount, kPlayPerFrame);
    for (int i = 0; i < n; ++i) {
        // The stamp is written whatever the hook returns, so LastPlayed reports the last attempt.
        if (g_hooks.play) g_hooks.play(g_requests[i].name, g_requests[i].position);
        *g_requests[i].stamp = GameClock::realTime;
    }
    g_requestCount = 0;
}

void CollisionSoundsList::Clear() {
    g_requestCount = 0;
    BreakSoundsList::Clear();
}

void CollisionSoundsList::Free() {
    Clear();
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<MaterialSounds>().swap(g_materialSounds);
    g_stamps.clear();
}

// Gives -1 for a name Init did not resolve and 0 for one resolved but not yet played.
float CollisionSoundsList::LastPlayed(const char* name) {
    auto it = name ? g_stamps.find(name) : g_stamps.end();
    return it == g_stamps.end() ? -1.0f : it->second;
}

void BreakSoundsList::PlaySound(const char* name, const Vec3& position) {
    // With sound switched off or 16 requests waiting, the request is dropped without a message.
    if (cvars::s_soundEnable.GetInt() == 0 || static_cast<int>(g_breaks.size()) >= kMaxRequests) return;
    if (g_hooks.available && !g_hooks.available()) return;
    // Unlike collision sounds, the name is looked up on each request, so it need not belong to a
    // material. No distance limit applies either.
    if (!name || !g_hooks.exists || !g_hooks.exists(name)) {
        VK2_ERROR("BreakSoundsList::PlaySound: could not find sound '%s'", name ? name : "");
        return;
    }
    const Vec3 listener = g_hooks.listener ? g_hooks.listener() : Vec3{};
    g_breaks.push_back(BreakRequest{name, position, DistanceSq(position, listener)});
}

void BreakSoundsList::Update() {
    if (g_breaks.empty()) return;
    std::stable_sort(g_breaks.begin(), g_breaks.end(),
                     [](const BreakRequest& a, const BreakRequest& b) { return Nearer(a.distanceSq, b.distanceSq); });
    const size_t n = std::min<size_t>(g_breaks.size(), 4);
    for (size_t i = 0; i < n; ++i) {
        // Only neighbours in the sorted order are compared: A, A, B plays A and B, but A, B, A
        // plays all three. A skipped repeat still uses up one of the four places.
        if (i > 0 && g_breaks[i].name == g_breaks[i - 1].name) continue;
        if (!g_hooks.play || !g_hooks.play(g_breaks[i].name.c_str(), g_breaks[i].position))
            VK2_ERROR("Failed to play break sound");
    }
    g_breaks.clear();
}

void BreakSoundsList::Clear() { g_breaks.clear(); }

}  // namespace vk2::ai
