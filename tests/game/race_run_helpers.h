#pragma once
// What the race runs share: the race rules, the road's points (a level
// path and the paths that follow it, round to where it began), a racer's
// distance from that closed road, and the watch over how long each bot stays
// off it while it races; the generated race level's run fixture, and a
// car put down on the ground at rest.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entity/entity_container.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "entity/gameplay_rules.h"
#include "game_run.h"
#include "level/path_object.h"
#include "level_run_helpers.h"
#include "physics/physics_object.h"
#include "vehicles/race_gameplay_rules.h"
#include "world/landscape/landscape.h"

namespace vk2::game_test {

inline ai::RaceGameplayRules* RaceRules() { return dynamic_cast<ai::RaceGameplayRules*>(ai::GetGameplayRules()); }

// The slot's car; null when the slot has none.
inline ai::BaseEntity* RacerCar(int slot)
{
    ai::GameLogic* logic = ai::GetGameLogic();
    return logic ? ai::GetEntityByHandle(logic->playerSlots[slot].entity) : nullptr;
}

// The points of the named path and of the first path following each, until
// the chain ends or comes back to the first.
inline std::vector<Vec3> LevelRoadPoints(const char* first)
{
    std::vector<Vec3> points;
    ai::PathObject* start = ai::PathObject::Cast(LevelEntity(first));
    ai::PathObject* p = start;
    for (int hops = 0; p && hops < 256; ++hops) {
        for (int i = 0; i < p->GetNum(); ++i) points.push_back(p->GetWayPoint(i));
        p = p->FollowingCount() ? ai::PathObject::Cast(ai::GetEntityByHandle(p->Following(0))) : nullptr;
        if (p == start) break;
    }
    return points;
}

// The level distance from p to the closed line through the points.
inline float DistanceToClosedRoad(const std::vector<Vec3>& road, const Vec3& p)
{
    float best = 1e9f;
    for (size_t i = 0; i < road.size(); ++i) {
        const Vec3 a(road[i].x, 0, road[i].z), b(road[(i + 1) % road.size()].x, 0, road[(i + 1) % road.size()].z);
        const Vec3 d = b - a, q(p.x, 0, p.z);
        const float len = d.Dot(d);
        const float t = len > 0.0f ? std::min(1.0f, std::max(0.0f, (q - a).Dot(d) / len)) : 0.0f;
        best = std::min(best, (q - (a + d * t)).Length());
    }
    return best;
}

// Each bot's time off the road (farther than `limit` from it) while it races.
struct OffRoadWatch {
    float limit = 6.0f;
    float since[4] = {-1, -1, -1, -1};
    float longest = 0.0f;
    float farthest = 0.0f;

    void Update(const std::vector<Vec3>& road, float now)
    {
        ai::RaceGameplayRules* rules = RaceRules();
        for (int slot = 1; slot < 4; ++slot) {
            ai::BaseEntity* car = RacerCar(slot);
            if (!car || !rules || rules->HasFinished(slot)) continue;
            const float d = DistanceToClosedRoad(road, car->GetPos());
            farthest = std::max(farthest, d);
            if (d > limit) {
                if (since[slot] < 0.0f) since[slot] = now;
                longest = std::max(longest, now - since[slot]);
            } else {
                since[slot] = -1.0f;
            }
        }
    }
};

inline Vec3 Flat(const Vec3& v) { return {v.x, 0.0f, v.z}; }

// The road's level unit direction at point i.
inline Vec3 RoadTangent(const std::vector<Vec3>& road, size_t i)
{
    return Flat(road[(i + 1) % road.size()] - road[(i + road.size() - 1) % road.size()]).GetNormalized();
}

// The car a metre above the ground at `at`, facing `facing`, at rest.
inline void PlaceCar(ai::BaseEntity* car, const Vec3& at, const Vec3& facing)
{
    rend::Landscape* land = rend::GetLandscape();
    const float ground = land ? land->HeightAt(at.x, at.z) : at.y;
    car->SetPositionDirection(facing, {at.x, ground + 1.0f, at.z});
    car->TeleportPhysics();
    if (PhysicsObject* body = car->GetPhysicsObject()) {
        body->SetLinearVelocity({0, 0, 0});
        body->SetAngularVelocity({0, 0, 0});
    }
}

// A run on the generated race level (build/racedata mounted after the
// arena's folder); skipped when the build wrote none.
class GeneratedRaceRun : public GameRunTest {
protected:
    void SetUpRace(int width, int height)
    {
#if !defined(VK2_RACE_DATA_DIR)
        GTEST_SKIP() << "the build wrote no race level";
#else
        UseBundledSettings(width, height);
        std::string sources = ReadFile(root / "sources.txt");
#ifdef VK2_ARENA_DATA_DIR
        sources += "\"" + std::string(VK2_ARENA_DATA_DIR) + "\"\n";
#endif
        sources += "\"" + std::string(VK2_RACE_DATA_DIR) + "\"\n";
        WriteFile(root / "sources.txt", sources);
#endif
    }
};

}  // namespace vk2::game_test
