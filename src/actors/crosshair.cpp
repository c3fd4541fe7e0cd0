// The player character's HUD crosshair and the turret's barrel crosses.
#include "actors/crosshair.h"

#include <algorithm>
#include <cmath>

#include "actors/monster_link.h"
#include "actors/player_character.h"
#include "actors/weapons/shield.h"
#include "actors/weapons/turret.h"
#include "app/clock/game_clock.h"
#include "app/devtools/debug_draw_queue.h"
#include "core/console/cvar_table.h"
#include "entity/traces.h"
#include "render/commands/debug_draw.h"

namespace vk2::ai {

// Turns the player's aim into 2D line marks on the screen. DrawCrosshair picks the path: with a
// turret it traces along the barrels and marks what they hit, otherwise BuildCrosshair fills a
// CrosshairLines buffer which is then submitted line by line. The smoothed accuracy is static, so
// it carries over between calls and outlives a single player object; the flag beside it tells
// whether it holds a first sample yet. Both paths choose the colour with TargetColour and pack it
// with WithAlpha.
float PlayerCharacter::s_crosshairAccuracy = 0.0f;
bool PlayerCharacter::s_crosshairAccuracySet = false;

namespace {

constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr uint32_t kRed = 0x00FF0000u;
constexpr uint32_t kGreen = 0x0000FF00u;
constexpr float kIsolationAccuracy = 2.0f;
constexpr uint32_t kTurretGroup = 3;
constexpr uint32_t kTurretMask = 0xB3;

// Alpha runs from 0 to 255, not 0 to 1. The clamp comes before the cast because converting an
// out-of-range float to an unsigned integer is undefined. Example: kRed with alpha 153 gives
// 0x99FF0000.
uint32_t WithAlpha(uint32_t rgb, float alpha) {
    const float a = std::clamp(alpha, 0.0f, 255.0f);
    return (static_cast<uint32_t>(a) << 24) | (rgb & 0x00FFFFFFu);
}

// Red for an enemy monster or shield, green for a friendly one, else none
// (white); a dead one counts as nothing.
bool TargetColour(PlayerCharacter& player, BaseEntity* target, uint32_t& rgb) {
    // rgb is written only on a true return. The callers ignore the result and rely on their preset
    // white staying in place.
    if (!target || target->HasFlag(EntityFlags::kDead)) return false;
    if (!AsMonsterLink(target) && !Shield::Cast(target)) return false;
    if (BaseEntity::IsEnemy(&player, target)) {
        rgb = kRed;
        return true;
    }
    if (BaseEntity::IsFriend(&player, target)) {
        rgb = kGreen;
        return true;
    }
    return false;
}

}  // namespace

// The lower bound of 0.1 prevents a division by zero and caps the distance at 210 pixels. Steadier
// aim pulls the ticks in: 1.0 gives 21, 2.0 gives 10.5, rounded up to 11.
int CrosshairTickDistance(float smoothed) {
    return static_cast<int>(std::ceil(21.0f / std::max(smoothed, 0.1f)));
}

bool BuildCrosshair(PlayerCharacter& player, float frameTime, int width, int height, CrosshairLines& out) {
    out.count = 0;
    if (player.IsDead() || player.GetTurret()) return false;
    if (player.m_meleeMode && !player.m_isBlockActive && !player.m_doSwarmIsolate) return false;
    const float target = player.m_doSwarmIsolate ? kIsolationAccuracy : player.GetAccuracy();
    // A broken accuracy def would spoil the smoothed value for the rest of
    // the run: such a target is left out.
    if (!std::isfinite(target)) return false;
    float& s = PlayerCharacter::s_crosshairAccuracy;
    // The first sample is taken as it is, so the ticks don't slide in from the initial 0.
    if (!PlayerCharacter::s_crosshairAccuracySet || !std::isfinite(s)) {
        s = target;
        PlayerCharacter::s_crosshairAccuracySet = true;
    }
    // Closes a share of the gap that grows with the frame time: a tenth at 0.02 s. From 0.2 s on
    // the clamp lands exactly on the target instead of overshooting it.
    s += (target - s) * std::clamp(5.0f * frameTime, 0.0f, 1.0f);

    const float inner = 255.0f * std::clamp((s - 0.2f) * 0.7692308f, 0.4f, 1.0f);
    // This alpha goes to the centre cross, the inner one to the ticks. The cross starts to show
    // above 1.1 and reaches its full 153 at 1.5; below that it stays at about 1.
    const float outer = 255.0f * 0.6f * std::clamp((s - 1.1f) * 2.5000002f, 0.01f, 1.0f);
    uint32_t rgb = kWhite;
    TargetColour(player, player.Resolve(player.m_aimingEntity), rgb);
    const uint32_t innerColour = WithAlpha(rgb, inner);
    const uint32_t outerColour = WithAlpha(rgb, outer);

    const float cx = std::floor(static_cast<float>(width) / 2.0f);
    const float cy = std::floor(static_cast<float>(height) / 2.0f);
    // Two neighbouring lines make each stroke two pixels thick.
    for (float x : {cx, cx - 1.0f}) out.Add(Vec2(x, cy - 2.0f), Vec2(x, cy + 2.0f), outerColour);
    for (float y : {cy, cy - 1.0f}) out.Add(Vec2(cx - 2.0f, y), Vec2(cx + 2.0f, y), outerColour);
    const float g = static_cast<float>(CrosshairTickDistance(s));
    // With cx 960 and g 21 the ticks are centred on 939 and 979. The two strokes of the cross and
    // the four ticks take two lines each, twelve in all, which is exactly kCapacity; Add silently
    // drops a thirteenth.
    for (float centre : {cx - g, cx + g - 2.0f})
        for (float y : {cy, cy - 1.0f}) out.Add(Vec2(centre - 4.0f, y), Vec2(centre + 4.0f, y), innerColour);
    for (float centre : {cy - g, cy + g - 2.0f})
        for (float x : {cx, cx - 1.0f}) out.Add(Vec2(x, centre - 4.0f), Vec2(x, centre + 4.0f), innerColour);
    return true;
}

void PlayerCharacter::DrawCrosshair() {
    if (IsDead()) return;
    if (GetTurret()) {
        DrawTurretCrosshairs();
        return;
    }
    CrosshairLines lines;
    if (!BuildCrosshair(*this, GameClock::realDelta, cvars::r_width.GetInt(), cvars::r_height.GetInt(), lines)) return;
    for (int i = 0; i < lines.count; ++i) rend::DrawLine2D(lines.lines[i].a, lines.lines[i].b, lines.lines[i].colour);
}

void PlayerCharacter::DrawTurretCrosshairs() {
    Turret* turret = Turret::Cast(GetTurret());
    if (!turret) return;
    for (uint32_t i = 0; i < turret->BarrelCount(); ++i) {
        const int bone = turret->BarrelBone(i);
        if (bone < 0) continue;
        const Matrix44 m = turret->GetBoneTransform(bone);
        const Vec3 from = m.GetTranslation();
        // Normalizing keeps a scaled bone from stretching the trace beyond m_firingRange.
        const Vec3 forward = -m.GetRow(2).GetNormalized();
        TraceResult hit;
        TraceLineIgnoring(this, from, from + forward * turret->m_firingRange, hit, kTurretGroup, kTurretMask);
        // A barrel that hits nothing within range gets no cross.
        if (hit.count <= 0) continue;
        Vec3 screen;
        if (!WorldToScreen(hit.point, screen)) continue;
        const float x = std::floor(screen.x), y = std::floor(screen.y);
        uint32_t rgb = kWhite;
        TargetColour(*this, hit.entity, rgb);
        const uint32_t colour = WithAlpha(rgb, 255.0f);
        rend::DrawLine2D(Vec2(x - 3.0f, y), Vec2(x + 4.0f, y), colour);
        rend::DrawLine2D(Vec2(x, y - 3.0f), Vec2(x, y + 4.0f), colour);
    }
}

}  // namespace vk2::ai
