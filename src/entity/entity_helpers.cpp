// The small helpers of entity_helpers.h.
#include "entity/entity_helpers.h"

#include <cmath>

#include "app/clock/game_clock.h"
#include "audio/sound_system.h"
#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "entity/base_entity.h"
#include "entity/game_logic.h"
#include "platform/random.h"

namespace vk2::ai {

BaseEntity* GetLocalPlayerEntity() {
    GameLogic* logic = GetGameLogic();
    // localSlot indexes playerSlots directly, so a value outside the array has to be turned away
    // before the lookup.
    if (!logic || logic->localSlot < 0 || logic->localSlot >= GameLogic::kPlayerSlots) return nullptr;
    return GetEntityByHandle(logic->playerSlots[logic->localSlot].entity);
}

int GetEntityControllerIndex(const BaseEntity* entity) {
    GameLogic* logic = GetGameLogic();
    if (!entity || !logic) return -1;
    const int records = logic->isNetworkGame ? 1 : 2;
    for (int i = 0; i < records; ++i) {
        const PlayerInputRecord& record = logic->controllers[i];
        if (record.vehicle == entity->GetHandle() && logic->GetPlayerEntity(i) == entity) return record.padIndex;
    }
    return -1;
}

namespace {

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

// Truncated toward zero; values outside the int range (and NaN) give 0
// rather than an undefined conversion.
uint32_t ToByte(float value, bool mask) {
    // Written as a negated range test because NaN fails both comparisons and so lands in the early
    // return as well.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    const auto v = static_cast<uint32_t>(static_cast<int32_t>(value));
    // The mask wraps and does not saturate: 300 becomes 44.
    return mask ? v & 0xFFu : v;
}

}  // namespace

uint32_t LerpColor(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // For a channel of 255 in a and 0 in b, t = 0.25 gives 63.75, stored as 63. With t = 2,
        // 200 against 0 gives 400, which wraps to 144.
        const float v = static_cast<float>(Channel(a, shift)) * t + static_cast<float>(Channel(b, shift)) * (1.0f - t);
        out |= ToByte(v, true) << shift;
    }
    return out;
}

uint32_t PackColor(const ColorF& c) {
    // Alpha needs no mask, since the shift by 24 pushes its higher bits out of the word; an
    // unmasked red, green or blue would spill into its neighbour.
    return (ToByte(c.a * 255.0f, false) << 24) | (ToByte(c.r * 255.0f, true) << 16) |
           (ToByte(c.g * 255.0f, true) << 8) | ToByte(c.b * 255.0f, true);
}

Vec3& RotateAroundY(Vec3& out, const Vec3& in, float degrees) {
    // A quaternion takes half the turn: 90 degrees gives h = 0.785, and both sine and cosine are
    // about 0.707.
    const float h = degrees * 3.14159265358979f / 180.0f * 0.5f;
    Matrix44 m;
    m.SetFromQuat(Quat{0.0f, std::sin(h), 0.0f, std::cos(h)});
    // Through a copy: out may be the input.
    const Vec3 v = in;
    out = m.TransformVector(v);
    return out;
}

float& RandomTimeFromNow(float& out, float lower, float upper) {
    // At game time 10 with bounds 2 and 4, a draw halfway through the random range gives 13.
    out = GameClock::gameTime + lower +
          static_cast<float>(plat::Random()) * (upper - lower) / static_cast<float>(plat::kRandMax);
    return out;
}

void SetCuePosition(const int32_t& cue, const Vec3& position) {
    if (SoundCue* c = SoundCue::Get(cue)) c->position = position;
}

void PauseCue(const int32_t& cue, bool pause) { SoundCue::SetPaused(cue, pause); }

bool IsCuePaused(const int32_t& cue) { return SoundCue::IsPaused(cue); }

bool IsCuePlaying(const int32_t& cue) { return SoundCue::IsPlaying(cue); }

}  // namespace vk2::ai
