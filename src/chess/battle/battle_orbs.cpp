/*
 * Keeps the orbs in flight, the floating numbers and the bars drawn over the pieces, all in static
 * arrays. Blows and kills add orbs through SpawnOrb; UpdateChessBattle then moves them every frame
 * and pays health or rage to the target on arrival. Targets and effects are held as handles and
 * resolved again each frame, so an entity removed in between is simply not found. Floating numbers
 * age by game time and are drawn by DrawBattleOverlay together with the bars.
 */
#include "chess/battle/battle_orbs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "app/devtools/debug_draw_queue.h"
#include "chess/battle/chess_battle_piece.h"
#include "core/console/cvar_table.h"
#include "entity/effect_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "platform/random.h"
#include "render/commands/debug_draw.h"

namespace vk2::ai {
namespace {

// Entries 0 to g_orbCount - 1 are in flight without gaps; CloseSlot and the reset put the rest
// back to defaults.
BattleOrb g_orbs[kMaxBattleOrbs];
int g_orbCount = 0;
FloatingNumber g_numbers[kFloatingNumberCount];
int g_nextNumber = 0;
int32_t g_overlayFrame = -1;

BaseEntity* Resolve(EntityHandle handle)
{
    EntityContainer* c = GetEntityContainer();
    return c && handle != kNoEntity ? c->GetEntity(handle) : nullptr;
}

// Gives 0 to 1 for random values from 0 to 32767.
float Uniform() { return float(plat::Random()) / 32767.0f; }

void FinishEffect(BaseEntity* effect)
{
    // The effect is told to stop here, while ResetChessBattle removes its effects outright.
    if (EffectEntity* e = EffectEntity::Cast(effect))
        e->StopAndKill();
}

// The orb at index leaves; the later ones move down.
void CloseSlot(int index)
{
    // Closing slot 1 of 4 copies 2 to 1 and 3 to 2, then clears 3. The order is kept, and a
    // reference to the closed slot now names the next orb.
    for (int i = index; i + 1 < g_orbCount; ++i)
        g_orbs[i] = g_orbs[i + 1];
    --g_orbCount;
    g_orbs[g_orbCount] = BattleOrb{};
}

}  // namespace

void SpawnOrb(ChessBattlePiece* target, int kind, ChessBattlePiece* source, const Vec3& position, float amount)
{
    // With the array full the orb is dropped, and the reward it carried is lost with it.
    if (g_orbCount >= kMaxBattleOrbs || !target)
        return;
    BattleOrb& orb = g_orbs[g_orbCount++];
    orb = BattleOrb{};
    orb.position = position;
    orb.spawnTime = GameClock::gameTime;
    orb.kind = kind;
    orb.target = target->GetHandle();
    const Vec3 t = target->GetPos();
    const Vec3 s = source ? source->GetPos() : position;
    const float dx = s.x - t.x, dz = s.z - t.z;
    // The small term keeps the length above zero when source and target share a spot. The
    // direction is then zero, and only the upward speed remains.
    const float len = std::sqrt(dx * dx + dz * dz + 1.1920929e-7f);
    const Vec3 d{dx / len, 0.0f, dz / len};
    // The horizontal perpendicular of d, used for the sideways scatter.
    const Vec3 p{d.z, 0.0f, -d.x};
    const float a = 2.0f + 2.0f * Uniform();
    const float b = 16.0f * Uniform() - 8.0f;
    // The orb first flies away from its target at 8 units a second, with -8 to 8 sideways and 2 to
    // 4 upward, so several orbs from one place spread out.
    orb.velocity = d * 8.0f + p * b + Vec3{0.0f, a, 0.0f};
    const char* effectKey = kind == 1 ? "rage_orb_effect" : "health_orb_effect";
    const char* amountKey = kind == 1 ? "rage_orb_amount" : "health_orb_amount";
    // The caller's amount is the fallback; a value in the source's def replaces it.
    orb.amount = amount;
    if (source) {
        const EntityDef* def = source->GetDef();
        if (def && def->table.IsValid())
            def->table.GetFloat(amountKey, orb.amount);
        if (EffectEntity* effect = BaseEntity::CreateDefEffect(source, effectKey, false)) {
            orb.effect = effect->GetHandle();
            effect->SetPosition(position);
        }
    }
}

void UpdateChessBattle()
{
    const float dt = GameClock::delta;
    const float now = GameClock::gameTime;
    int i = 0;
    while (i < g_orbCount) {
        BattleOrb& orb = g_orbs[i];
        BaseEntity* effect = Resolve(orb.effect);
        ChessBattlePiece* target = ChessBattlePiece::Cast(Resolve(orb.target));
        if (target) {
            // An orb lives two seconds. In the first it coasts and slows, in the second it homes
            // in, and it pays out on the frame that would use up the rest.
            const float left = 2.0f - (now - orb.spawnTime);
            if (left > dt) {
                if (left <= 1.0f) {
                    const Vec3 centre = target->GetCenter();
                    // Covering dt / left of the remaining gap brings the orb to the centre just as
                    // time runs out, even if the target moves. With 0.5 s left and a 0.1 s frame
                    // it closes a fifth of the gap.
                    orb.position = orb.position + (centre - orb.position) * (dt / left);
                } else if (dt < left - 1.0f) {
                    // The speed shrinks toward zero as the homing second nears: with left at 1.5
                    // and a 0.1 s frame it loses a fifth. A frame that would cross into that
                    // second leaves the orb where it is.
                    orb.velocity = orb.velocity - orb.velocity * (dt / (left - 1.0f));
                    orb.position = orb.position + orb.velocity * dt;
                }
                if (effect)
                    effect->MoveTransform(Matrix44::FromTranslation(orb.position));
                else if (orb.kind == 0)
                    DebugDraw::AddPoint(orb.position, 0xff00ff00u, 0.25f);
                else
                    DebugDraw::AddPoint(orb.position, 0xffff5500u, 0.12f);
                // The index advances only for an orb that stays, because CloseSlot moves the next
                // one into this place.
                ++i;
                continue;
            }
            if (orb.kind == 0) {
                target->AddHealth(orb.amount);
                target->Rumble(0.4f, 0.3f);
            } else {
                // Rage is kept within 0 to 100; 100 is the level a strong attack asks for.
                target->rage = std::clamp(target->rage + orb.amount, 0.0f, 100.0f);
                target->Rumble(0.2f, 0.1f);
            }
        }
        // Arrival and the loss of the target both end here, but a lost target pays nothing out.
        FinishEffect(effect);
        CloseSlot(i);
    }
}

void ResetChessBattle()
{
    for (int i = 0; i < g_orbCount; ++i) {
        if (BaseEntity* effect = Resolve(g_orbs[i].effect))
            effect->Remove();
        g_orbs[i] = BattleOrb{};
    }
    g_orbCount = 0;
}

int BattleOrbCount() { return g_orbCount; }
// The clamp is to the array and not to the count, so an index past the last orb gives an empty
// entry.
const BattleOrb& BattleOrbAt(int index) { return g_orbs[std::clamp(index, 0, kMaxBattleOrbs - 1)]; }

void AddFloatingNumber(const Vec3& position, const char* text, uint32_t colour)
{
    FloatingNumber& n = g_numbers[g_nextNumber];
    // The ring index wraps, so a ninth number overwrites the oldest.
    g_nextNumber = (g_nextNumber + 1) % kFloatingNumberCount;
    n.position = position;
    n.time = GameClock::gameTime;
    const char* t = text ? text : "";
    // Twelve characters at most, which leaves room for the terminator in the 13-character buffer.
    n.text.AssignRange(t, t + std::min<size_t>(std::strlen(t), 12));
    n.colour = colour;
}

const FloatingNumber& FloatingNumberAt(int index)
{
    return g_numbers[std::clamp(index, 0, kFloatingNumberCount - 1)];
}

void ClearFloatingNumbers()
{
    for (FloatingNumber& n : g_numbers)
        n = FloatingNumber{};
    g_nextNumber = 0;
}

void BuildPieceOverlay(float x, float y, float health, float maxHealth, float armor, float rage, float gameTime,
                       std::vector<OverlayRect>& out)
{
    // A maximum of zero or less gives an empty bar instead of a division by zero.
    auto ratio = [&](float h) { return maxHealth > 0.0f ? std::clamp(h / maxHealth, 0.0f, 1.0f) : 0.0f; };
    out.push_back({x - 26.0f, y - 1.0f, x + 26.0f, y + 6.0f, 0x7f000000u, 0.4f});
    float green = health;
    if (armor > 0.0f) {
        out.push_back({x - 25.0f, y, x - 25.0f + 50.0f * ratio(health), y + 5.0f, 0xffaaaa00u, 1.0f});
        green = health - armor;
    }
    // Drawn over the armor bar, so the strip of it left showing is the armor. With health 75 of
    // 100 and armor 25, the first bar is 37.5 pixels long and this one covers 25 of them.
    out.push_back({x - 25.0f, y, x - 25.0f + 50.0f * ratio(green), y + 5.0f, 0xff00ff00u, 1.0f});
    if (rage > 0.0f) {
        out.push_back({x - 26.0f, y + 6.0f, x + 26.0f, y + 13.0f, 0x7f000000u, 0.4f});
        uint32_t colour = 0xffff5500u;
        if (rage >= 100.0f) {
            // 0xffffaa00 to 0xffff0000 over each second.
            const float f = gameTime - std::floor(gameTime);
            // Halfway through a second, f is 0.5 and the green part is 85, which gives 0xffff5500.
            const uint32_t g = uint32_t(std::lround(170.0f * (1.0f - f)));
            colour = 0xffff0000u | (g << 8);
        }
        out.push_back({x - 25.0f, y + 7.0f, x - 25.0f + 50.0f * std::min(rage, 100.0f) / 100.0f, y + 12.0f, colour,
                       1.0f});
    }
}

void DrawBattleOverlay()
{
    // Every battle piece calls this from its Think; the first call of a frame draws for all of
    // them and the others return here.
    if (GameClock::frameCount == g_overlayFrame)
        return;
    g_overlayFrame = GameClock::frameCount;
    if (cvars::npc_dbgHealth.GetInt() == 0)
        return;
    const float now = GameClock::gameTime;
    const float charStep = DebugText::CharWidth();
    for (const FloatingNumber& n : g_numbers) {
        if (n.time == 0.0f || now - n.time > 2.0f)
            continue;
        Vec3 s;
        if (!WorldToScreen(n.position, s) || s.z <= 0.0f)
            continue;
        DebugText::TextColour() = n.colour;
        // The number starts 20 pixels above its projected point and rises 40 pixels a second, so
        // after one second it is 60 above.
        DebugText::Printf(s.x - float(n.text.Length()) * charStep, s.y - 20.0f - (now - n.time) * 40.0f, "%s",
                          n.text.CStr());
    }
    std::vector<OverlayRect> rects;
    for (int i = 0; i < BattlePieceCount(); ++i) {
        ChessBattlePiece* piece = BattlePieceAt(i);
        if (!piece || piece->IsDead())
            continue;
        Vec3 mn, mx;
        piece->GetLocalBounds(mn, mx);
        Vec3 s;
        // The bars hang one unit above the top of the piece's bounds; a point with no positive
        // depth is skipped.
        if (!WorldToScreen(piece->GetPos() + Vec3{0.0f, mx.y + 1.0f, 0.0f}, s) || s.z <= 0.0f)
            continue;
        rects.clear();
        BuildPieceOverlay(s.x, s.y, piece->GetHealth(), piece->GetMaxHealth(), piece->armor, piece->rage, now, rects);
        for (const OverlayRect& r : rects)
            rend::DrawRect2D({r.x0, r.y0}, {r.x1, r.y1}, 1, r.alpha, r.colour);
    }
}

}  // namespace vk2::ai
