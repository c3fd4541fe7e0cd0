/*
 * Spreads monsters' think phases over frames, caches sight answers and ties the AI's shared
 * objects to the game logic. Control enters through the hook functions at the end, which create,
 * update, clear, save, load and destroy that state. Update sorts the awake monsters by
 * m_perceptionTimer, writes adjusted phases back into those timers and records a short schedule
 * that DrawDebug prints later. The sight cache is a separate sorted array whose order the pair
 * lookups depend on. A monster is listed only if the manager already exists when it is
 * constructed, so Create has to come first.
 */
#include "ai/ai_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ai/base_monster.h"
#include "ai/speech_sentences.h"
#include "ai/squad_link.h"
#include "ai/world_graph.h"
#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"
#include "render/commands/render_commands.h"

namespace vk2::ai {

namespace {

// Null before Create and after Destroy; the hooks and the monsters' constructor and destructor
// test for that before they use it.
AIManager* g_manager = nullptr;

template <typename T>
bool Append(T** list, int& count, int capacity, T* item) {
    // Tested before the write, so a full list stays as it was and the caller gets false.
    if (count >= capacity) {
        VK2_FATAL("Ai manager: monsters overflow!!!");
        return false;
    }
    list[count++] = item;
    return true;
}

template <typename T>
void Erase(T** list, int& count, T* item) {
    for (int i = 0; i < count; ++i)
        if (list[i] == item) {
            // Shifting the tail down keeps the list order, which Update uses to break ties. With
            // A, B, C listed, erasing A leaves B, C and a null third slot. An item that is not
            // listed changes nothing.
            for (int j = i + 1; j < count; ++j) list[j - 1] = list[j];
            list[--count] = nullptr;
            return;
        }
}

// A monster's think phase in seconds (its perception timer).
struct Candidate {
    BaseMonster* monster;
    // The index in m_monsters. std::sort does not preserve the order of equal elements, so the
    // comparison needs this second key.
    int order;
};

}  // namespace

AIManager* AIManager::Get() { return g_manager; }

AIManager* AIManager::Create() {
    if (!g_manager) g_manager = new AIManager();
    return g_manager;
}

void AIManager::Destroy() {
    if (!g_manager) return;
    g_manager->m_monsterCount = 0;
    g_manager->m_vehicleCount = 0;
    delete g_manager;
    // Back to null, so a monster destroyed later skips its unregistering and Create can build a
    // new manager.
    g_manager = nullptr;
}

bool AIManager::AddMonster(BaseMonster* monster) {
    // A null pointer gives false without a log. Duplicates are not looked for, so an entity must
    // be added once only.
    return monster && Append(m_monsters, m_monsterCount, kMaxMonsters, monster);
}

bool AIManager::AddVehicle(Vehicle* vehicle) {
    return vehicle && Append(m_vehicles, m_vehicleCount, kMaxVehicles, vehicle);
}

void AIManager::RemoveMonster(BaseMonster* monster) { Erase(m_monsters, m_monsterCount, monster); }

void AIManager::RemoveVehicle(Vehicle* vehicle) { Erase(m_vehicles, m_vehicleCount, vehicle); }

void AIManager::Update() {
    // Stamped before any work, so the early returns below also start a new rebalance period.
    m_lastRebalanceTime = GameClock::gameTime;
    // As large as the monster list itself, so n cannot run past it.
    Candidate candidates[kMaxMonsters];
    int n = 0;
    // With npc_think at 0 no candidate is gathered: the timers stay as they are and the schedule
    // ends up empty.
    if (cvars::npc_think.GetInt() != 0)
        for (int i = 0; i < m_monsterCount; ++i) {
            BaseMonster* m = m_monsters[i];
            if (!m || (m->m_flagsA & (MonsterFlagA::kDeactivated | MonsterFlagA::kDormant)) != 0 ||
                m->HasFlag(EntityFlags::kDead))
                continue;
            candidates[n++] = {m, i};
        }
    // Ties keep the list order.
    std::sort(candidates, candidates + n, [](const Candidate& a, const Candidate& b) {
        const float ca = a.monster->m_perceptionTimer, cb = b.monster->m_perceptionTimer;
        return ca < cb || (ca == cb && a.order < b.order);
    });
    m_thinkingCount = n;
    m_scheduleCount = 0;
    // The clamp bounds the tick count: a 0.01 s frame gives 10 ticks, and a 0.2 s frame gives 0.5,
    // which truncates to 0.
    const float dt = std::clamp(GameClock::delta, 0.01f, 0.2f);
    // The period over the frame time, rounded to single precision and then
    // truncated: 1/60 s gives 5.9999998, so 5 ticks.
    const float periodTicks = static_cast<float>(0.1 / static_cast<double>(dt));
    const int ticks = static_cast<int>(periodTicks);
    m_ticksPerPeriod = static_cast<uint32_t>(ticks);
    // Call this after the timer is set, because the entry copies it. Past 32 entries only the
    // overlay's record is cut short; the monster still has its phase.
    auto schedule = [this](const BaseMonster* m, int tick) {
        if (m_scheduleCount < kMaxScheduleEntries)
            m_schedule[m_scheduleCount++] = {m->GetHandle(), static_cast<uint32_t>(tick), m->m_perceptionTimer};
    };
    // A frame longer than the think period leaves nothing to spread, and the divisions by ticks
    // below need a value above zero.
    if (ticks == 0) {
        for (int i = 0; i < n; ++i) {
            candidates[i].monster->m_perceptionTimer = 0.0f;
            schedule(candidates[i].monster, 0);
        }
        return;
    }
    // Rounded up, so ticks * perTick covers all candidates: 16 monsters over 5 ticks give 4.
    const int perTick = (n + ticks - 1) / ticks;
    // Crowded case: phases are dealt out afresh in sorted order, whatever the old timer values
    // were.
    if (perTick >= 3) {
        int tick = 0, group = perTick, remaining = perTick;
        for (int i = 0; i < n; ++i) {
            if (remaining == 0) {
                ++tick;
                const int left = ticks - tick;
                // The quota is worked out again from what is left, so the last ticks do not run
                // short. For 16 monsters over 5 ticks the first group is 4, then (12 + 3) / 4 = 3,
                // and the groups come out as 4, 3, 3, 3, 3.
                group = left > 0 ? (n - i + left - 1) / left : n - i;
                remaining = group;
            }
            BaseMonster* m = candidates[i].monster;
            // Members of a group are also spaced inside their tick: a group of 4 gets offsets of
            // 0, 0.25, 0.5 and 0.75 of dt.
            m->m_perceptionTimer = static_cast<float>(tick) * dt +
                                   static_cast<float>(group - remaining) * dt / static_cast<float>(group);
            --remaining;
            schedule(m, tick);
        }
        return;
    }
    // Sparse case, one or two monsters per tick: a timer is changed only where its monster has to
    // move to another tick.
    int tick = 0, remaining = perTick;
    for (int i = 0; i < n; ++i) {
        BaseMonster* m = candidates[i].monster;
        const int t = static_cast<int>(m->m_perceptionTimer / dt);
        // The monster already sits in a later tick, so the walk jumps there with a full quota.
        if (t > tick) {
            tick = t;
            remaining = perTick;
        } else if (remaining == 0) {
            // The tick is full, so this monster slides to the next one. Four timers of 0 with dt
            // 0.02 and one monster per tick become 0, 0.02, 0.04 and 0.06.
            ++tick;
            remaining = perTick;
        } else if (i + 1 < n && static_cast<int>(candidates[i + 1].monster->m_perceptionTimer / dt) > tick + 1 &&
                   remaining < perTick) {
            // This tick already holds one monster and the next candidate lies beyond the following
            // tick, so the second one moves into the gap.
            ++tick;
            remaining = perTick;
        }
        // Monsters that keep their tick also keep their exact phase within it.
        if (tick <= ticks && t != tick) m->m_perceptionTimer = static_cast<float>(tick) * dt;
        --remaining;
        schedule(m, tick);
    }
}

int AIManager::FindMonstersNear(const Vec3& point, BaseMonster** out) const {
    int found = 0;
    // The search stops when out is full, so the caller's array needs room for kMaxNearMonsters
    // pointers.
    for (int i = 0; i < m_monsterCount && found < kMaxNearMonsters; ++i) {
        BaseMonster* m = m_monsters[i];
        if (!m || m->HasFlag(EntityFlags::kRemoved)) continue;
        if (!m->GetPhysicsObject() && m->GetHitBoxCount() == 0) continue;
        // Compares squared distances, so exactly 20 units away is already outside.
        if ((m->GetPos() - point).LengthSq() < kNearRadius * kNearRadius) out[found++] = m;
    }
    return found;
}

void AIManager::DrawDebug() const {
    EntityContainer* container = GetEntityContainer();
    rend::CmdPushBlendMode(2);
    float y = 210.0f;
    auto line = [&y](const char* fmt, auto... args) {
        DebugText::Printf(10.0f, y, fmt, args...);
        y += 10.0f;
    };
    line("^2Active NPC:");
    for (int i = 0; i < m_scheduleCount; ++i) {
        const ScheduleEntry& s = m_schedule[i];
        // The schedule can be seconds old, so entities are looked up by handle and those no longer
        // found are skipped.
        BaseEntity* e = container ? container->GetEntity(s.entity) : nullptr;
        if (e) line("^2%2d - %0.3f: %s", static_cast<int>(s.tick), static_cast<double>(s.countdown), e->GetName());
    }
    if (m_scheduleCount < m_thinkingCount) line("^2...");
    y += 5.0f;
    line("^2Squads:");
    int squads = 0, empty = 0;
    if (container)
        for (int i = 0; i < container->Entities().Count(); ++i) {
            BaseEntity* e = container->Entities().At(i);
            SquadLink* squad = CastToSquad(e);
            if (!squad) continue;
            // The members: the listed monsters bound to this squad.
            int members = 0;
            for (int j = 0; j < m_monsterCount; ++j)
                if (m_monsters[j] && m_monsters[j]->m_squad == e->GetHandle()) ++members;
            ++squads;
            if (members == 0) ++empty;
            line("^2%2d - %2d   : %s", squad->CountActiveMembers(), members, e->GetName());
        }
    y += 5.0f;
    line("^2Total NPC           : %d", m_monsterCount);
    line("^2Think NPC           : %d", m_thinkingCount);
    line("^2Ticks between think : %d", static_cast<int>(m_ticksPerPeriod));
    // After RequestRebalance this shows a negative number until the next update.
    line("^2Next rebalance      : %0.3f",
         static_cast<double>(kRebalancePeriod - (GameClock::gameTime - m_lastRebalanceTime)));
    line("^2Total Squads        : %d", squads);
    line("^2Empty Squads        : %d", empty);
    DebugText::Flush();
}

void AIManager::DrawMonsterDebugInfo() const {
    if (cvars::npc_think.GetInt() == 0) return;
    for (int i = 0; i < m_monsterCount; ++i) {
        BaseMonster* m = m_monsters[i];
        if (m && (m->m_flagsA & MonsterFlagA::kDeactivated) == 0 && !m->HasFlag(EntityFlags::kDead))
            m->DrawAIDebugInfo();
    }
}

// --- Line-of-sight pairs, sorted by (smaller handle, larger handle).
int AIManager::FindPair(EntityHandle a, EntityHandle b) const {
    const SightPair* end = m_sightPairs + m_sightPairCount;
    // The caller must pass the smaller handle first, as FindSight and StoreSight do by swapping; a
    // reversed pair would not be found.
    const SightPair* it = std::lower_bound(m_sightPairs, end, SightPair{a, b, false, 0.0f},
                                           [](const SightPair& x, const SightPair& y) {
                                               return x.a < y.a || (x.a == y.a && x.b < y.b);
                                           });
    return it != end && it->a == a && it->b == b ? static_cast<int>(it - m_sightPairs) : -1;
}

bool AIManager::FindSight(EntityHandle a, EntityHandle b, float now, bool& visible) const {
    if (a > b) std::swap(a, b);
    const int i = FindPair(a, b);
    // An expired pair counts as absent but keeps its slot until StoreSight refreshes it or it is
    // dropped. visible is left untouched on false.
    if (i < 0 || !(now - m_sightPairs[i].time < kSightPairLifetime)) return false;
    visible = m_sightPairs[i].visible;
    return true;
}

int AIManager::StoreSight(EntityHandle a, EntityHandle b, bool visible, float now) {
    if (a > b) std::swap(a, b);
    int i = FindPair(a, b);
    if (i < 0) {
        if (m_sightPairCount >= kMaxSightPairs) return -1;
        i = 0;
        while (i < m_sightPairCount &&
               (m_sightPairs[i].a < a || (m_sightPairs[i].a == a && m_sightPairs[i].b < b)))
            ++i;
        // Shifts from the back so that no pair is overwritten before it is copied. With (2,5),
        // (2,9) and (4,7) held, storing (7,2) is swapped to (2,7) and goes in at index 1. Indices
        // returned earlier may shift.
        for (int j = m_sightPairCount; j > i; --j) m_sightPairs[j] = m_sightPairs[j - 1];
        ++m_sightPairCount;
        m_sightPairs[i].a = a;
        m_sightPairs[i].b = b;
    }
    m_sightPairs[i].visible = visible;
    m_sightPairs[i].time = now;
    return i;
}

void AIManager::DropPairs(EntityHandle entity) {
    int kept = 0;
    // Compacts in place: kept never passes i, and the survivors stay sorted for FindPair.
    for (int i = 0; i < m_sightPairCount; ++i)
        if (m_sightPairs[i].a != entity && m_sightPairs[i].b != entity) m_sightPairs[kept++] = m_sightPairs[i];
    m_sightPairCount = kept;
}

// --- The game logic's hooks.
namespace {

void HookCreate() {
    AIManager::Create();
    StimulusList::Create();
    CreateWorldGraph();
}

void HookUpdate() {
    AIManager* manager = AIManager::Get();
    if (manager && manager->NeedsRebalance(GameClock::gameTime)) manager->Update();
    if (StimulusList* list = StimulusList::Get()) list->Expire(GameClock::gameTime);
}

void HookClear() {
    if (StimulusList* list = StimulusList::Get()) list->Clear();
    if (WorldGraph* graph = GetWorldGraph()) graph->Destroy();
    // Only the sight pairs go; the monster and vehicle lists are left to the entities' own
    // unregistering.
    if (AIManager* manager = AIManager::Get()) manager->ClearSightPairs();
    ClearSentenceTimeouts();
}

void HookSave(SaveGame& save) {
    // HookLoad reads these two blocks in the same order, so a change here needs the same change
    // there.
    if (StimulusList* list = StimulusList::Get()) list->Save(save);
    SaveSentenceTimeouts(save);
}

bool HookLoad(SaveGame& save) {
    if (StimulusList* list = StimulusList::Get())
        if (!list->Load(save)) return false;
    return LoadSentenceTimeouts(save);
}

void HookDestroy() {
    AIManager::Destroy();
    StimulusList::Destroy();
    DestroyWorldGraph();
}

// The level's graph: the binary form, else the text form, else none.
void HookLevelLoaded(const char* levelPath) {
    WorldGraph* graph = GetWorldGraph();
    if (!graph) return;
    graph->Destroy();
    // The file names are appended directly, so the path must end in a separator: "maps/a/" gives
    // "maps/a/worldgraph.wgb".
    const std::string folder = levelPath ? levelPath : "";
    const std::string binary = folder + "worldgraph.wgb";
    const std::string text = folder + "worldgraph.wga";
    // A damaged file is told by its reader in one line and leaves no graph;
    // without one the level plays and the monsters take only the moves that
    // need no graph (straight ones).
    bool loaded = false;
    // Existence alone decides the format: when the binary file is there but fails to load, the
    // text file is not tried.
    if (FileServer::FileExists(binary.c_str()))
        loaded = graph->LoadBinary(binary.c_str());
    else if (FileServer::FileExists(text.c_str()))
        loaded = graph->LoadText(text.c_str());
    else if (AIManager* manager = AIManager::Get(); manager && manager->MonsterCount() > 0)
        VK2_WARNING("World Graph: the level '%s' has no worldgraph.wgb or worldgraph.wga; its monsters move "
                    "only in straight lines",
                    folder.c_str());
    // Discards whatever a failed read may have left behind.
    if (!loaded) graph->Destroy();
}

}  // namespace

// The hooks carry no state of their own and look up the singletons at each call.
GameLogicAiHooks AiManagerGameLogicHooks() {
    GameLogicAiHooks hooks;
    hooks.create = &HookCreate;
    hooks.update = &HookUpdate;
    hooks.clear = &HookClear;
    hooks.save = &HookSave;
    hooks.load = &HookLoad;
    hooks.destroy = &HookDestroy;
    hooks.levelLoaded = &HookLevelLoaded;
    return hooks;
}

}  // namespace vk2::ai
