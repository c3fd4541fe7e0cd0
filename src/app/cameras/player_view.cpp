/*
 * Collects fades, shakes and effect requests as they are made and turns them into per-frame
 * results in two passes. Update runs on game time: it sums the live shakes into one offset and
 * roll that GetShake hands out, then keeps the camera-bound effect entities alive, swapped and in
 * place. Render runs on real time: it advances and draws the fade, then deals with the screen
 * blobs. The entity slots hold ids, not pointers, so an id is checked with the view world before
 * it is used. SaveRuntime and LoadRuntime must keep the same field order, because the image has no
 * tags.
 */
#include "app/cameras/player_view.h"

#include <cmath>
#include <cstring>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/path.h"
#include "platform/random.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"

namespace vk2 {

namespace {

constexpr float kDegreesToRadians = 0.01745329f;

// Appends the raw bytes of the value, so T must be trivially copyable and the image follows the
// machine's byte order.
template <typename T>
void Put(std::vector<uint8_t>* image, const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    image->insert(image->end(), p, p + sizeof(T));
}

// Reads one value at *pos and steps past it. On a short image it returns false and leaves both
// *out and *pos as they were.
template <typename T>
bool Take(const std::vector<uint8_t>& image, size_t* pos, T* out) {
    // The first test guards the second: with *pos past the end, the unsigned subtraction would
    // wrap to a huge size.
    if (image.size() < *pos || image.size() - *pos < sizeof(T)) return false;
    std::memcpy(out, image.data() + *pos, sizeof(T));
    *pos += sizeof(T);
    return true;
}

// Writes one 60-byte record: nine floats, the radius, the id at byte 40, then four jitter floats.
// Vectors go out component by component, so the record does not depend on the layout of Vec3.
// ShakeFromBytes relies on these offsets.
void PutShake(std::vector<uint8_t>* image, const PlayerView::Shake& s) {
    const float f[9] = {s.start, s.end, s.duration, s.nextJitter, s.amplitude, s.frequency,
                        s.position.x, s.position.y, s.position.z};
    Put(image, f);
    Put(image, s.radius);
    Put(image, s.id);
    const float j[4] = {s.jitter.x, s.jitter.y, s.jitter.z, s.jitterRoll};
    Put(image, j);
}

void ShakeFromBytes(const uint8_t* b, PlayerView::Shake* s) {
    float f[15];
    std::memcpy(f, b, 60);
    s->start = f[0], s->end = f[1], s->duration = f[2], s->nextJitter = f[3];
    s->amplitude = f[4], s->frequency = f[5];
    s->position = {f[6], f[7], f[8]};
    s->radius = f[9];
    // f[10] covers these same four bytes, but they are an integer, so the id is copied as bits and
    // not converted from a float.
    std::memcpy(&s->id, b + 40, 4);
    s->jitter = {f[11], f[12], f[13]};
    s->jitterRoll = f[14];
}

// Maps 0 to -1 and 32767 to 1.
float RandomUnit() { return float(plat::Random()) * 2.0f / 32767.0f - 1.0f; }

// Null counts as an empty name. Both sides are normalized first, so two spellings of one path do
// not restart an effect.
bool SameEffectName(const char* a, const char* b) {
    PathString x(a ? a : ""), y(b ? b : "");
    PathNormalize(x);
    PathNormalize(y);
    return x == y;
}

// With no active camera the result is a default-constructed matrix.
Matrix44 ActiveCameraWorld() {
    Matrix44 m;
    if (rend::Camera* camera = rend::GetActiveCamera()) camera->GetInverseViewMatrix(&m);
    return m;
}

// One effect slot: keeps an entity that plays the wanted effect, stops one
// that plays another (unless keepRunning) or when none is wanted, and
// spawns one when a name is wanted and the slot is empty.
void UpdateEffectSlot(EntityId* slot, const char* wanted, bool keepRunning) {
    ViewWorld& world = GetViewWorld();
    const bool want = wanted && *wanted;
    // The entity may have gone since the last call; forgetting it here lets the code below spawn a
    // new one in the same call.
    if (*slot != kNoEntityId && !world.IsValid(*slot)) *slot = kNoEntityId;
    if (*slot != kNoEntityId) {
        const bool same = want && SameEffectName(world.GetEffectName(*slot), wanted);
        // keepRunning protects an effect only against a different name. When no name is wanted,
        // the effect is stopped regardless.
        if (!same && !(want && keepRunning)) {
            world.StopPlaying(*slot);
            *slot = kNoEntityId;
        }
    }
    if (want && *slot == kNoEntityId) {
        EntityId e = world.CreateEffectEntity();
        // The slot stays empty, so the next call tries again.
        if (e == kNoEntityId) return;
        // Slot ids are not part of the SaveRuntime image; UpdateEffects fills the slots again from
        // current conditions.
        world.SetFlags(e, kEntityFlagNotSaved);
        world.SetEffectByName(e, wanted);
        world.StartPlaying(e, true);
        world.UpdateRenderSlot(e);
        *slot = e;
    }
}

// Leaves the entity where it is while scene_fixCamera is non-zero.
void MoveToCamera(EntityId slot, const Matrix44& w) {
    if (slot != kNoEntityId && GetViewWorld().IsValid(slot) && cvars::scene_fixCamera.GetInt() == 0)
        GetViewWorld().MoveTransform(slot, w);
}

}  // namespace

PlayerView::PlayerView() {
    // Must come before Reset, which reads the cameraEffects ids; these arrays have no initializer
    // of their own.
    for (int i = 0; i < kEffectSlots; ++i) cameraEffects[i] = screenEffects[i] = kNoEntityId;
    Reset();
}

PlayerView::~PlayerView() {
    // The shell ends with the player view already shut down; what is left
    // is dropped without touching other subsystems.
    overlay = nullptr;
    blobTextureCount = 0;
    blobQueueCount = 0;
    shakeCount = 0;
}

PlayerView& GetPlayerView() {
    static PlayerView view;
    return view;
}

// --- save images -----------------------------------------------------------------

void PlayerView::SaveRuntime(std::vector<uint8_t>* image) const {
    Put(image, uint32_t(shakeCount));
    for (int i = 0; i < shakeCount; ++i) PutShake(image, shakes[i]);
    const float offset[3] = {totalShakeOffset.x, totalShakeOffset.y, totalShakeOffset.z};
    Put(image, offset);
    Put(image, totalShakeRoll);
    Put(image, fadeCurrent);
    Put(image, fadeTarget);
    Put(image, fadeStart);
    Put(image, fadeRemaining);
    Put(image, fadeInverseTime);
}

void PlayerView::LoadRuntime(const std::vector<uint8_t>& image, size_t* pos) {
    uint32_t count = 0;
    if (Take(image, pos, &count)) {
        // A larger count is cut to kMaxShakes, but the loop below still steps over the surplus
        // records so that the fields after them line up.
        shakeCount = int(count < uint32_t(kMaxShakes) ? count : uint32_t(kMaxShakes));
        for (int i = 0; i < shakeCount; ++i) {
            shakes[i] = Shake{};
            shakes[i].id = 0;  // records start zeroed
        }
        for (uint32_t i = 0; i < count; ++i) {
            // On a cut-off image the remaining records stay zeroed but counted; their end time of
            // 0 makes Update drop them once game time is above 0.
            if (image.size() < *pos || image.size() - *pos < 60) break;
            if (i < uint32_t(kMaxShakes)) ShakeFromBytes(image.data() + *pos, &shakes[i]);
            *pos += 60;
        }
    }
    float offset[3];
    if (Take(image, pos, &offset)) totalShakeOffset = {offset[0], offset[1], offset[2]};
    Take(image, pos, &totalShakeRoll);
    Take(image, pos, &fadeCurrent);
    Take(image, pos, &fadeTarget);
    Take(image, pos, &fadeStart);
    Take(image, pos, &fadeRemaining);
    Take(image, pos, &fadeInverseTime);
}

// --- fades ----------------------------------------------------------------------------

void PlayerView::FadeScreen(const FadeColor& c, float t) {
    if (fadeRemaining < 0.0f) {
        // With no fade time left, the start comes from the target alpha alone: alpha 1 starts from
        // all zeros, alpha 0 from all ones. A fade still running is continued from its present
        // colour instead, which avoids a jump.
        const float v = 1.0f - c.a;
        fadeStart = {v, v, v, v};
    } else {
        fadeStart = fadeCurrent;
    }
    fadeTarget = c;
    if (t <= 0.0f) {
        fadeCurrent = c;
        fadeInverseTime = 0.0f;
        t = 0.0f;
    } else {
        fadeInverseTime = 1.0f / t;
    }
    // Restarts the count of frames that DrawFade holds before it lets time run.
    fadeFrames = 0;
    fadeRemaining = t;
}

void PlayerView::FlashScreen(const FadeColor& c, float t) {
    PlayerViewInterface& self = *this;
    self.FadeScreen(FadeColor{0, 0, 0, 0}, t);
    // Has to follow FadeScreen, which sets fadeStart itself. The result runs from the flash colour
    // down to transparent.
    fadeStart = c;
}

void PlayerView::DrawFade() {
    // Exactly -1 marks the idle state; other negative values mean a finished fade whose colour is
    // still shown.
    if (fadeRemaining == -1.0f) return;
    // The first five calls after FadeScreen only count, so a long frame at the start of a fade
    // does not eat its time. This runs once per Render, so rendering twice in a frame would
    // advance the fade twice.
    if (fadeFrames > 4)
        fadeRemaining -= GameClock::realDelta;
    else
        ++fadeFrames;
    if (fadeRemaining < 0.0f) {
        fadeCurrent = fadeTarget;
        // A transparent target ends the fade. Any other target stays on screen until a new fade or
        // Reset.
        if (fadeTarget.a == 0.0f) fadeRemaining = -1.0f;
    } else {
        // k falls from 1 to 0. For a 2 s fade with 1.5 s left it is 0.5 * 1.5 = 0.75, so three
        // quarters of the start colour remain.
        const float k = fadeInverseTime * fadeRemaining;
        fadeCurrent.r = fadeTarget.r + (fadeStart.r - fadeTarget.r) * k;
        fadeCurrent.g = fadeTarget.g + (fadeStart.g - fadeTarget.g) * k;
        fadeCurrent.b = fadeTarget.b + (fadeStart.b - fadeTarget.b) * k;
        fadeCurrent.a = fadeTarget.a + (fadeStart.a - fadeTarget.a) * k;
    }
    if (fadeCurrent.a == 0.0f) return;
    // Packs red, green and blue as 0xRRGGBB with truncation: {1, 0.5, 0} gives 0xFF7F00.
    // Components must lie in 0..1, since the cast to a byte drops higher bits. Alpha is passed
    // separately.
    const uint32_t colour = (uint32_t(uint8_t(int(fadeCurrent.r * 255.0f))) << 16) |
                            (uint32_t(uint8_t(int(fadeCurrent.g * 255.0f))) << 8) |
                            uint32_t(uint8_t(int(fadeCurrent.b * 255.0f)));
    // The 2D recorders take pixels: the whole screen. The colour covers the
    // frame by its alpha (blend code 2): a fade to black darkens it and an
    // opaque colour hides it; adding (code 1) would leave black invisible.
    const Vec2 a{0.0f, 0.0f};
    const Vec2 b{float(cvars::r_width.GetInt()), float(cvars::r_height.GetInt())};
    rend::CmdPushBlendMode(2);
    rend::DrawRect2D(a, b, 2, fadeCurrent.a, colour);
    rend::CmdPopBlendMode();
}

// --- shakes ----------------------------------------------------------------------------

void PlayerView::AddShake(const Vec3& position, float radius, float amplitude, float frequency, float duration,
                          int32_t id) {
    const float now = GameClock::gameTime;
    // An id other than -1 names one shake: a repeated call restarts it in place, keeping its
    // current jitter until nextJitter. With -1 each call adds a separate shake.
    if (id != -1) {
        for (int i = 0; i < shakeCount; ++i) {
            Shake& s = shakes[i];
            if (s.id != id) continue;
            s.start = now;
            s.end = now + duration;
            s.duration = duration;
            s.amplitude = amplitude;
            s.frequency = frequency;
            s.position = position;
            s.radius = radius;
            return;
        }
    }
    // A full table ignores the new shake.
    if (shakeCount >= kMaxShakes) return;
    Shake& s = shakes[shakeCount++];
    s = Shake{};
    s.start = now;
    s.end = now + duration;
    s.duration = duration;
    s.amplitude = amplitude;
    s.frequency = frequency;
    s.position = position;
    s.radius = radius;
    s.id = id;
}

void PlayerView::AddShakeIfIdle(const Vec3& position, float radius, float amplitude, float frequency,
                                float duration, int32_t id) {
    // The timer blocks only calls to this method; plain AddShake ignores it. Update counts it
    // down.
    if (exclusiveShakeTimer > 0.0f) return;
    PlayerViewInterface& self = *this;
    self.AddShake(position, radius, amplitude, frequency, duration, id);
    exclusiveShakeTimer = duration;
}

void PlayerView::GetShake(Vec3* offset, float* roll) const {
    if (offset) *offset = totalShakeOffset;
    // The total is kept in degrees and converted here for the caller.
    if (roll) *roll = totalShakeRoll * kDegreesToRadians;
}

void PlayerView::Update(const Vec3& listener, float dt, const Matrix44& cameraWorld) {
    totalShakeOffset = {};
    totalShakeRoll = 0.0f;
    const float now = GameClock::gameTime;
    for (int i = 0; i < shakeCount;) {
        Shake& s = shakes[i];
        if (now > s.end) {
            // Closes the gap and keeps the order. i is not advanced, because the next shake now
            // sits at this index.
            for (int j = i + 1; j < shakeCount; ++j) shakes[j - 1] = shakes[j];
            --shakeCount;
            continue;
        }
        // A new shake has nextJitter 0, so it gets its first random direction at its first update.
        // After that a frequency of 10 gives a new one every 0.1 s.
        if (now >= s.nextJitter) {
            s.nextJitter = now + 1.0f / s.frequency;
            const float u1 = RandomUnit(), u2 = RandomUnit(), u3 = RandomUnit(), u4 = RandomUnit();
            s.jitter = Vec3{u3, u2, u1} * s.amplitude;
            s.jitterRoll = s.amplitude * u4 * 0.25f;
        }
        // These values stay for a shake without a duration: full strength at its plain frequency.
        float k = 1.0f, w = s.frequency;
        if (s.duration > 0.0f) {
            // k is the share of time left. With 0.5 s of 2 s left it is 0.25: the wave runs at
            // four times the frequency and 0.0625 of the strength.
            k = (s.end - now) / s.duration;
            // The last twentieth adds nothing, because frequency / k would grow without bound. The
            // record stays until its end time passes.
            if (k <= 0.05f) {
                ++i;
                continue;
            }
            w = s.frequency / k;
        }
        const float wave = std::sin(now * w) * k * k;
        const float d = (listener - s.position).Length();
        // Linear falloff: radius 20 at distance 5 gives 0.75. At or beyond the radius it is 0, and
        // the test also avoids dividing by a zero radius.
        const float falloff = s.radius > d ? 1.0f - d / s.radius : 0.0f;
        const float m = wave * falloff;
        totalShakeOffset += s.jitter * m;
        totalShakeRoll += s.jitterRoll * m;
        // Shows from the next jitter on, as the current one already contains the amplitude. With
        // dt 0.02, frequency 10 and duration 2 the factor is 0.999.
        if (s.duration > 0.0f) s.amplitude *= 1.0f - dt / (s.frequency * s.duration);
        ++i;
    }
    // Zeroing the totals keeps a non-finite value from reaching GetShake.
    if (!(std::isfinite(totalShakeOffset.x) && std::isfinite(totalShakeOffset.y) && std::isfinite(totalShakeOffset.z)) || !std::isfinite(totalShakeRoll)) {
        VK2_FATAL("!IsNumber( m_totalShakeOffset ) || !IsNumber( m_totalShakeRoll )   curTime %f", double(now));
        totalShakeOffset = {};
        totalShakeRoll = 0.0f;
    }
    for (EntityId e : cameraEffects) MoveToCamera(e, cameraWorld);
    UpdateEffects(cameraWorld);
    if (exclusiveShakeTimer > 0.0f) exclusiveShakeTimer -= dt;
}

// --- effect slots -------------------------------------------------------------------

void PlayerView::UpdateEffects(const Matrix44& w) {
    ViewWorld& world = GetViewWorld();
    const EntityId player = world.GetLocalPlayer();
    const bool hasPlayer = player != kNoEntityId && world.IsValid(player);
    const bool vehicleView = cvars::cam_mode.GetInt() == 2;

    const char* surround = nullptr;
    if (hasPlayer && cvars::veh_surroundEffect.GetInt() != 0 && vehicleView) {
        const Vec3 from = world.GetPos(player);
        int material = -1;
        // Looks 10 units straight down for the ground material. On a miss surround stays null,
        // which stops the running effect.
        if (world.TraceLine(player, from, from - Vec3{0, 10, 0}, 3, 770, &material))
            surround = world.GetGameMaterialString(material, "surround_effect");
    }
    UpdateEffectSlot(&surroundEffect, surround, false);
    MoveToCamera(surroundEffect, w);

    EnvironmentEffects env;
    const bool hasEnv = world.GetEnvironmentEffects(&env);
    const char* area = nullptr;
    if (hasEnv) {
        const bool fast = hasPlayer && world.GetVelocity(player).Length() > cvars::veh_areaEffectSpeed.GetFloat();
        area = fast ? env.areaEffectSpeed : env.areaEffect;
    }
    UpdateEffectSlot(&areaEffect, area, false);
    MoveToCamera(areaEffect, w);
    // Outside the editor a changed name does not replace a running effect; in the editor it does
    // at once.
    UpdateEffectSlot(&areaEffect2, hasEnv ? env.areaEffect2 : nullptr, !world.IsEditor());
    MoveToCamera(areaEffect2, w);

    const char* screen = nullptr;
    if (hasPlayer && screenEffectMaterial != -1 && cvars::veh_wheelScreenEffect.GetInt() != 0 &&
        cvars::r_splitScreenMode.GetInt() == 0 && vehicleView)
        screen = world.GetGameMaterialString(screenEffectMaterial, "screen_effect");
    const bool wantScreen = screen && *screen;
    if (screenEffect != kNoEntityId && !world.IsValid(screenEffect)) screenEffect = kNoEntityId;
    // A change is handled here first, so that UpdateEffectSlot below finds the slot empty and does
    // not stop the old entity itself.
    if (screenEffect != kNoEntityId && !(wantScreen && SameEffectName(world.GetEffectName(screenEffect), screen))) {
        // The stopped effect's remaining particles follow the camera.
        const EntityId old = screenEffect;
        // Camera slot 2 holds one fading effect at a time; the previous one is removed to make
        // room.
        if (cameraEffects[2] != kNoEntityId && world.IsValid(cameraEffects[2])) world.Remove(cameraEffects[2]);
        PlayerViewInterface& self = *this;
        self.AttachCameraEffect(2, old);
        world.StopPlaying(old);
        screenEffect = kNoEntityId;
    }
    UpdateEffectSlot(&screenEffect, screen, false);
    MoveToCamera(screenEffect, w);
    // The material is used up by each update, so SetScreenEffectMaterial must be called again
    // before the next one for the effect to last.
    screenEffectMaterial = -1;
}

namespace {

// Puts a live entity into one of the four effect slots (or empties the slot)
// and places it; `what` names the caller in the error.
void AttachEffect(const char* what, EntityId* slots, int index, EntityId entity, const Matrix44& placement) {
    if (index < 0 || index >= PlayerView::kEffectSlots) {
        VK2_ERROR("PlayerView::%s: bad effect index %d", what, index);
        return;
    }
    ViewWorld& world = GetViewWorld();
    const bool valid = entity != kNoEntityId && world.IsValid(entity);
    // Overwrites the slot without stopping or removing the entity that was in it.
    slots[index] = valid ? entity : kNoEntityId;
    if (!valid) return;
    world.UpdateRenderSlot(entity);
    world.SetTransform(entity, placement);
}

}  // namespace

// Placed at the active camera at once; Update then moves it along each frame.
void PlayerView::AttachCameraEffect(int index, EntityId entity) {
    AttachEffect("AttachCameraEffect", cameraEffects, index, entity, ActiveCameraWorld());
}

// Placed once with a default matrix; Update does not move these entities.
void PlayerView::AttachScreenEffect(int index, EntityId entity) {
    AttachEffect("AttachScreenEffect", screenEffects, index, entity, Matrix44{});
}

// Clears the particles and forgets the ids; the entities themselves are not removed here.
void PlayerView::DetachCameraEffects() {
    for (EntityId& e : cameraEffects) {
        if (e != kNoEntityId && GetViewWorld().IsValid(e)) GetViewWorld().ClearEffectParticles(e);
        e = kNoEntityId;
    }
}

void PlayerView::DetachScreenEffects() {
    for (EntityId& e : screenEffects) {
        if (e != kNoEntityId && GetViewWorld().IsValid(e)) GetViewWorld().ClearEffectParticles(e);
        e = kNoEntityId;
    }
}

void PlayerView::Reset() {
    totalShakeOffset = {};
    totalShakeRoll = 0.0f;
    exclusiveShakeTimer = -1.0f;
    shakeCount = 0;
    PlayerViewInterface& self = *this;
    self.DetachCameraEffects();
    self.ClearScreenBlobs();
    fadeFrames = 0;
    screenEffectMaterial = -1;
    // These entities were spawned by UpdateEffectSlot, so they are removed outright, unlike the
    // attached ones.
    for (EntityId* e : {&surroundEffect, &screenEffect, &areaEffect, &areaEffect2}) {
        if (*e != kNoEntityId && GetViewWorld().IsValid(*e)) GetViewWorld().Remove(*e);
        *e = kNoEntityId;
    }
    // Drops any fade, including a finished one that still covers the screen.
    fadeRemaining = -1.0f;
}

void PlayerView::Render() {
    DrawFade();
    RunBlobQueue();
    DrawBlobs();
}

}  // namespace vk2
