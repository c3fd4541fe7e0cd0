#pragma once
// Battle state that lives outside the pieces: the health and rage orbs a hit
// or a kill releases, which fly to the piece that earned them (eight at
// most), the short-lived floating numbers of damage and healing (a ring of
// eight), and the developer overlay of health, armor and rage bars over the
// battle pieces (npc_dbgHealth). Main thread only.
#include <cstdint>
#include <vector>

#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class ChessBattlePiece;

constexpr int kMaxBattleOrbs = 8;
constexpr int kFloatingNumberCount = 8;

struct BattleOrb {
    Vec3 position;
    Vec3 velocity;
    float spawnTime = 0.0f;
    float amount = 0.0f;
    int32_t kind = 0;  // 0 health, 1 rage
    EntityHandle effect = kNoEntity;
    EntityHandle target = kNoEntity;
};

struct FloatingNumber {
    Vec3 position;
    float time = 0.0f;  // 0: empty
    FixedString<13> text;
    uint32_t colour = 0;
};

// Releases an orb from position toward target; source's def gives its
// effect and amount ("rage_orb_*" or "health_orb_*"). Nothing with eight
// in flight.
void SpawnOrb(ChessBattlePiece* target, int kind, ChessBattlePiece* source, const Vec3& position, float amount);
// Once per frame: the orbs fly, arrive or vanish with their target.
void UpdateChessBattle();
// The world is cleared: every orb and its effect go.
void ResetChessBattle();
int BattleOrbCount();
const BattleOrb& BattleOrbAt(int index);

void AddFloatingNumber(const Vec3& position, const char* text, uint32_t colour);
const FloatingNumber& FloatingNumberAt(int index);
void ClearFloatingNumbers();

// One rectangle of the overlay in screen pixels.
struct OverlayRect {
    float x0, y0, x1, y1;
    uint32_t colour;
    float alpha;
};
// The frames and bars of one piece whose anchor projects to (x, y).
void BuildPieceOverlay(float x, float y, float health, float maxHealth, float armor, float rage, float gameTime,
                       std::vector<OverlayRect>& out);
// Once per frame (it remembers the frame) while npc_dbgHealth is on.
void DrawBattleOverlay();

}  // namespace vk2::ai
