#pragma once
// The registry of a level's AI actors: every monster and every vehicle
// joins on construction and leaves on destruction. It spreads the monsters'
// full AI frames evenly over the frames of each 0.1 s think period
// (rebalancing every 3 s of game time), answers which monsters are near a
// point, keeps a small cache of line-of-sight answers per pair of entities,
// and draws the developer overlays of its schedule and of the squads.
// Fixed arrays, no allocation after creation. Main thread only.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2::ai {

class BaseEntity;
class BaseMonster;
struct GameLogicAiHooks;
// The vehicles library sits above this one: the list keeps references only.
class Vehicle;

class AIManager {
public:
    static constexpr int kMaxMonsters = 512;
    static constexpr int kMaxVehicles = 512;
    static constexpr int kMaxScheduleEntries = 32;
    static constexpr int kMaxNearMonsters = 32;
    static constexpr float kThinkPeriod = 0.1f;
    static constexpr float kRebalancePeriod = 3.0f;
    static constexpr float kNearRadius = 20.0f;
    static constexpr int kMaxSightPairs = 256;
    static constexpr float kSightPairLifetime = 0.5f;

    struct ScheduleEntry {
        EntityHandle entity = kNoEntity;
        uint32_t tick = 0;
        float countdown = 0.0f;
    };

    // A cached line-of-sight answer of an unordered pair (smaller handle first).
    struct SightPair {
        EntityHandle a = kNoEntity;
        EntityHandle b = kNoEntity;
        bool visible = false;
        float time = 0.0f;
    };

    // The one manager; null outside Create .. Destroy.
    static AIManager* Get();
    static AIManager* Create();
    static void Destroy();

    // Appends (the constructors call these); with 512 listed the entity is
    // refused with a fatal-level log and not listed.
    bool AddMonster(BaseMonster* monster);
    bool AddVehicle(Vehicle* vehicle);
    // Removes the entry keeping the order; an unlisted entity does nothing.
    void RemoveMonster(BaseMonster* monster);
    void RemoveVehicle(Vehicle* vehicle);

    // The rebalance: the game logic calls it once game time passes the last
    // rebalance time + 3 (NeedsRebalance).
    void Update();
    bool NeedsRebalance(float gameTime) const { return gameTime > m_lastRebalanceTime + kRebalancePeriod; }
    // Makes the next game-logic update rebalance (a monster woke or was
    // activated).
    void RequestRebalance() { m_lastRebalanceTime = -kRebalancePeriod; }

    // The monsters in list order within 20 units of the point that have a
    // physics link and are not being removed; at most 32.
    int FindMonstersNear(const Vec3& point, BaseMonster** out) const;

    // The overlays: the schedule and the squads (npc_stat), and each
    // monster's own lines (npc_drawDebugInfo).
    void DrawDebug() const;
    void DrawMonsterDebugInfo() const;

    // Line-of-sight cache: a pair's answer younger than 0.5 s (false when
    // there is none); Store refuses (-1) when 256 pairs are held and returns
    // the pair's index otherwise; DropPairs forgets every pair of an entity.
    bool FindSight(EntityHandle a, EntityHandle b, float now, bool& visible) const;
    int StoreSight(EntityHandle a, EntityHandle b, bool visible, float now);
    void DropPairs(EntityHandle entity);
    // Forgets every pair (the world is cleared: handles start again).
    void ClearSightPairs() { m_sightPairCount = 0; }
    int SightPairCount() const { return m_sightPairCount; }

    // --- State, read by the vehicles' physics passes, the tools and tests.
    int MonsterCount() const { return m_monsterCount; }
    BaseMonster* Monster(int i) const { return m_monsters[i]; }
    int VehicleCount() const { return m_vehicleCount; }
    Vehicle* GetVehicle(int i) const { return m_vehicles[i]; }
    int ScheduleCount() const { return m_scheduleCount; }
    const ScheduleEntry& Schedule(int i) const { return m_schedule[i]; }
    uint32_t TicksPerPeriod() const { return m_ticksPerPeriod; }
    int ThinkingCount() const { return m_thinkingCount; }
    float LastRebalanceTime() const { return m_lastRebalanceTime; }
    void SetLastRebalanceTime(float t) { m_lastRebalanceTime = t; }

private:
    AIManager() = default;
    int FindPair(EntityHandle a, EntityHandle b) const;

    int m_monsterCount = 0;
    BaseMonster* m_monsters[kMaxMonsters] = {};
    float m_lastRebalanceTime = -10.0f;
    int m_vehicleCount = 0;
    Vehicle* m_vehicles[kMaxVehicles] = {};
    int m_scheduleCount = 0;
    ScheduleEntry m_schedule[kMaxScheduleEntries];
    uint32_t m_ticksPerPeriod = 1;
    int m_thinkingCount = 0;
    int m_sightPairCount = 0;
    SightPair m_sightPairs[kMaxSightPairs];
};

// What the game logic runs of the AI: the manager and the stimulus list
// made and freed with it, the rebalance and the stimulus expiry each frame,
// the list emptied between levels, and the save body's stimulus list and
// speech blocks. The application installs them.
GameLogicAiHooks AiManagerGameLogicHooks();

}  // namespace vk2::ai
