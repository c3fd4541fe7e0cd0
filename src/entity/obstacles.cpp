/*
 * Two independent pieces of static state live here. The registry hands out obstacle records from
 * heap blocks, lists them in registration order and answers radius queries by resolving each
 * record's entity handle anew. Unregistering moves a record from the list to the free list, from
 * which the next registration takes it first; the blocks stay until FreeObstacles. The other piece
 * is a list of trafficator entities, whose render pin is switched on and off by a per-frame update
 * working from game time and camera distance.
 */
#include "entity/obstacles.h"

#include <cstring>
#include <new>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/entity_render.h"
#include "entity/gameplay_rules.h"
#include "world/scene.h"

namespace vk2::ai {
namespace {

// A record on the free list is linked through its first word.
union ObstacleSlot {
    // Both members start at the slot's address, which is what lets UnregisterObstacle turn a
    // record pointer back into its slot. Writing nextFree overwrites the start of the record, so a
    // freed record must not be read.
    Obstacle record;
    ObstacleSlot* nextFree;
    ObstacleSlot() : nextFree(nullptr) {}
};

struct ObstacleBlock {
    ObstacleBlock* next = nullptr;
    // Slots from this index on have never been handed out; used ones come back through the free
    // list and do not lower it.
    uint32_t firstUnused = 0;
    ObstacleSlot records[kObstaclesPerBlock];
};

struct Registry {
    Obstacle* list[kMaxObstacles] = {};
    uint32_t count = 0;
    ObstacleBlock* blocks = nullptr;  // the current block first
    ObstacleSlot* freeList = nullptr;
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

ObstacleBlock* NewBlock() {
    void* room = GlobalHeap().Alloc(sizeof(ObstacleBlock));
    return new (room) ObstacleBlock;
}

// Recycled slots go first, then the unused tail of the current block, and a new block is made only
// when both are exhausted. With 255 slots per block, the 256th live record needs a second block.
Obstacle* TakeRecord() {
    Registry& r = Reg();
    if (r.freeList) {
        ObstacleSlot* slot = r.freeList;
        r.freeList = slot->nextFree;
        // Constructing in place resets the record to its defaults, since the slot still holds the
        // free list link and old boxes.
        return new (&slot->record) Obstacle;
    }
    if (!r.blocks || r.blocks->firstUnused >= kObstaclesPerBlock) {
        ObstacleBlock* block = NewBlock();
        block->next = r.blocks;
        r.blocks = block;
    }
    ObstacleSlot* slot = &r.blocks->records[r.blocks->firstUnused++];
    return new (&slot->record) Obstacle;
}

struct TrafficatorEntry {
    // A handle rather than a pointer, so an entity that has gone is skipped by the update instead
    // of being dereferenced.
    EntityHandle entity = kNoEntity;
    bool lit = false;
};

constexpr uint32_t kMaxTrafficators = 256;

struct TrafficatorGlow {
    uint32_t count = 0;
    TrafficatorEntry entries[kMaxTrafficators];
    float nextPeriod = 0.0f;
    float lastPeriod = 0.0f;
};

TrafficatorGlow& Glow() {
    static TrafficatorGlow glow;
    return glow;
}

Vec3 CameraPosition() {
    const rend::SceneState& s = rend::GetSceneState();
    return s.currentCamera ? s.currentCamera->position : s.ownCamera.position;
}

// The four-bit field of pins 16..19, as "SetRenderPin0" sets it.
void SetRenderPin0(BaseEntity* entity, uint32_t value) {
    EntityRenderInstance* instance = entity->GetRenderInstance();
    if (!instance) return;
    const uint32_t field = 0xFu << kRenderPin0Shift;
    // Only the four bits of this field are replaced; the other pins in the word keep their values.
    // The mask then marks these four as set.
    instance->pinWord = (instance->pinWord & ~field) | ((value & 0xFu) << kRenderPin0Shift);
    instance->pinMask |= field;
    instance->changed = true;
    const EntityRenderHooks& hooks = GetEntityRenderHooks();
    if (instance->renderEntity && hooks.setPin) hooks.setPin(instance->renderEntity, kRenderPin0, value);
}

}  // namespace

bool Obstacle::AddBox(const Vec3& min, const Vec3& max, int id) {
    if (boxCount >= kMaxObstacleBoxes) {
        VK2_ERROR("Only %d obstacle bexes allowed per entity", static_cast<int>(kMaxObstacleBoxes));
        return false;
    }
    ObstacleBox& box = boxes[boxCount++];
    box.min = min;
    box.max = max;
    box.id = id;
    return true;
}

const Matrix44& Obstacle::GetWorldTransform() const {
    return GetEntityByHandle(entity)->GetWorldTransform();
}

// There is no check for an entity that is already registered: a second call gives it a second
// record, and radius queries then report it twice.
Obstacle* RegisterObstacle(BaseEntity* entity) {
    Registry& r = Reg();
    if (!entity) return nullptr;
    if (r.count >= kMaxObstacles) {
        const GameplayRules* rules = GetGameplayRules();
        // A full registry is reported only while a game mode is running; the null result is the
        // same either way.
        if (rules && rules->GetGameMode() != kGameplayNone) {
            BaseEntity::DescriptionText text;
            VK2_ERROR("Too many obstacles (max allowed %d), %s", static_cast<int>(kMaxObstacles),
                      entity->GetDescription(text));
        }
        return nullptr;
    }
    Obstacle* record = TakeRecord();
    record->entity = entity->GetHandle();
    record->boxCount = 0;
    r.list[r.count++] = record;
    return record;
}

void UnregisterObstacle(Obstacle* record) {
    Registry& r = Reg();
    if (!record) return;
    uint32_t at = 0;
    while (at < r.count && r.list[at] != record) ++at;
    // An unlisted record (freed already, or never registered) changes nothing.
    if (at == r.count) return;
    // Closing the gap instead of swapping in the last record keeps registration order, which
    // decides who is found when a query reaches its limit.
    std::memmove(&r.list[at], &r.list[at + 1], (r.count - at - 1) * sizeof(Obstacle*));
    r.list[--r.count] = nullptr;
    ObstacleSlot* slot = reinterpret_cast<ObstacleSlot*>(record);
    slot->nextFree = r.freeList;
    r.freeList = slot;
}

uint32_t FindObstaclesInRadius(float radius, const Vec3& point, const BaseEntity* excluded,
                               BaseEntity* out[kMaxObstaclesFound]) {
    Registry& r = Reg();
    uint32_t found = 0;
    const float radiusSq = radius * radius;
    // The scan stops at 32 hits, so in a crowded place the result holds the earliest registered
    // entities, not the nearest ones.
    for (uint32_t i = 0; i < r.count && found < kMaxObstaclesFound; ++i) {
        BaseEntity* e = GetEntityByHandle(r.list[i]->entity);
        if (!e || e == excluded) continue;
        // Distance is measured to the entity's origin; the record's boxes play no part.
        const Vec3 pos = e->GetWorldTransform().GetTranslation();
        const Vec3 near = rend::Scene::NearestWrappedPosition(pos, point);
        if ((near - point).LengthSq() <= radiusSq) out[found++] = e;
    }
    return found;
}

void ReserveObstacleBlock() {
    Registry& r = Reg();
    if (!r.blocks) r.blocks = NewBlock();
}

void FreeObstacles() {
    Registry& r = Reg();
    for (ObstacleBlock* block = r.blocks; block;) {
        // The link is read before the block is freed, as it lies inside that block.
        ObstacleBlock* next = block->next;
        block->~ObstacleBlock();
        GlobalHeap().Free(block);
        block = next;
    }
    // Record pointers still held by callers are dangling from here on. The free list must be
    // dropped too, because its slots lay in the freed blocks.
    r.blocks = nullptr;
    r.freeList = nullptr;
    r.count = 0;
    std::memset(r.list, 0, sizeof(r.list));
}

uint32_t ObstacleCount() { return Reg().count; }
Obstacle* ObstacleAt(uint32_t index) { return index < Reg().count ? Reg().list[index] : nullptr; }

uint32_t ObstacleBlockCount() {
    uint32_t n = 0;
    for (ObstacleBlock* block = Reg().blocks; block; block = block->next) ++n;
    return n;
}

void AddTrafficator(EntityHandle entity) {
    TrafficatorGlow& g = Glow();
    if (g.count >= kMaxTrafficators) return;
    g.entries[g.count++] = TrafficatorEntry{entity, false};
}

void ClearTrafficators() { Glow().count = 0; }

void UpdateTrafficatorGlow() {
    TrafficatorGlow& g = Glow();
    const float now = GameClock::gameTime;
    // A period starts on the first update after the previous one ran out. Starting at 10.0, the
    // glow is off up to 10.2, on after that, and the next period begins at the first update past
    // 10.5.
    if (now > g.nextPeriod) {
        g.nextPeriod = now + 0.5f;
        g.lastPeriod = now;
    }
    if (g.count == 0) return;
    // Computed once for the whole list, so all entries in reach blink in step.
    const bool on = now - g.lastPeriod > 0.2f;
    const Vec3 camera = CameraPosition();
    const float reach = cvars::game_trafficatorGlowDist.GetFloat();
    for (uint32_t i = 0; i < g.count; ++i) {
        TrafficatorEntry& entry = g.entries[i];
        BaseEntity* e = GetEntityByHandle(entry.entity);
        if (!e) continue;
        const Vec3 pos = e->GetWorldTransform().GetTranslation();
        const float dx = pos.x - camera.x;
        const float dz = pos.z - camera.z;
        // Reach is horizontal only; a height difference to the camera does not count.
        if (e->IsRenderedThisFrame(0xFFFFFFFFu) && dx * dx + dz * dz < reach * reach) {
            // The pin is written only on a change, which keeps the render instance from being
            // marked as changed every frame.
            if (on != entry.lit) {
                SetRenderPin0(e, on ? 1u : 0u);
                entry.lit = on;
            }
        } else if (entry.lit) {
            // An entry that leaves view or reach is switched off once, so it does not stay lit
            // where the blinking no longer runs.
            SetRenderPin0(e, 0u);
            entry.lit = false;
        }
    }
}

bool IsTrafficatorLit(EntityHandle entity) {
    const TrafficatorGlow& g = Glow();
    for (uint32_t i = 0; i < g.count; ++i)
        if (g.entries[i].entity == entity) return g.entries[i].lit;
    return false;
}

}  // namespace vk2::ai
