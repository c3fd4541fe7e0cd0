// The world graph commands' target: the one graph of the level, when one
// exists, with the walk sweep as its walker.
#include "ai/walk_sweep.h"
#include "ai/world_graph.h"
#include "game/tool_targets.h"
#include "game/world_graph_target.h"

namespace vk2 {

namespace {

// Fetches the level's graph anew in each call and keeps no pointer, so the target can be installed
// before a graph exists and stays usable after one is replaced.
class LevelWorldGraphTarget : public WorldGraphTarget {
public:
    bool IsValid() const override {
        const ai::WorldGraph* g = ai::GetWorldGraph();
        // No graph counts as invalid, which makes wg_save refuse it.
        return g && g->valid;
    }
    void CreateNode(const Vec3& point) override {
        if (ai::WorldGraph* g = ai::GetWorldGraph()) g->CreateNode(point);
    }
    void DeleteNode(const Vec3& origin, const Vec3& direction) override {
        if (ai::WorldGraph* g = ai::GetWorldGraph()) g->DeleteNode(origin, direction);
    }
    void TestRoute(const Vec3& point) override {
        if (ai::WorldGraph* g = ai::GetWorldGraph()) g->TestRoute(point);
    }
    void Rebuild() override {
        if (ai::WorldGraph* g = ai::GetWorldGraph()) g->Rebuild();
    }
    void Destroy() override {
        if (ai::WorldGraph* g = ai::GetWorldGraph()) g->Destroy();
    }
    bool SaveText(const char* path) override {
        const ai::WorldGraph* g = ai::GetWorldGraph();
        // False stands for a missing graph as well as a failed save; the loads below follow the
        // same rule.
        return g && g->SaveText(path);
    }
    bool SaveBinary(const char* path) override {
        const ai::WorldGraph* g = ai::GetWorldGraph();
        return g && g->SaveBinary(path);
    }
    bool LoadText(const char* path) override {
        ai::WorldGraph* g = ai::GetWorldGraph();
        return g && g->LoadText(path);
    }
    bool LoadBinary(const char* path) override {
        ai::WorldGraph* g = ai::GetWorldGraph();
        return g && g->LoadBinary(path);
    }
};

// Static and without state of its own, so the pointer given to SetWorldGraphTarget never dangles
// while commands run.
LevelWorldGraphTarget g_target;

}  // namespace

WorldGraphTarget& GetLevelWorldGraphTarget() { return g_target; }

void InstallWorldGraphTarget() {
    // The walker goes in before the target, so no command can reach the graph through this target
    // without it.
    ai::InstallWalkSweep();
    SetWorldGraphTarget(&g_target);
}

}  // namespace vk2
