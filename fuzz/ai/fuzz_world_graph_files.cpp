// libFuzzer target for the world graph's readers and the navigation path's
// save reader. The first byte picks the reader:
//   0 modulo 3: the rest is a binary world graph ("wgb");
//   1 modulo 3: the rest describes a WorldGraph script table (the text
//               form once run): its fields, node and link entries get
//               values of every script type, read by the table walk;
//   2 modulo 3: the rest is a save image read by NavPath::Load.
// After a successful load a few route queries run over the graph. Nothing
// may read past the input, hang or crash.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ai/world_graph.h"
#include "entity/nav_path.h"
#include "entity/navigation_hulls.h"
#include "entity/save_game.h"
#include "entity/traces.h"
#include "script/script_dict.h"
#include "script/script_server.h"

using namespace vk2;
using namespace vk2::ai;

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    float Float() {
        const int32_t v = Int();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A value of a type the next byte picks, stored under the name.
void SetAny(ScriptDict& t, const char* name, Bytes& in, int depth) {
    switch (in.Byte() % 7) {
    case 0: t.SetInt(name, in.Byte() % 4 == 0 ? in.Int() : in.Byte() - 8); break;
    case 1: t.SetFloat(name, in.Float()); break;
    case 2: t.SetBool(name, in.Byte() & 1); break;
    case 3: t.SetString(name, in.Byte() & 1 ? "12" : "x"); break;
    case 4: {
        ScriptDict list;
        g_scriptServer.CreateTable(list);
        const int n = in.Byte() % 10;
        for (int i = 0; i < n; ++i) {
            if (in.Byte() & 1) list.SetFloatAt(i, in.Float());
            else list.SetStringAt(i, "y");
        }
        t.SetDict(name, list);
        break;
    }
    case 5:
        if (depth < 2) {
            ScriptDict sub;
            g_scriptServer.CreateTable(sub);
            SetAny(sub, "x", in, depth + 1);
            t.SetDict(name, sub);
        }
        break;
    default: break;  // left out
    }
}

void FillEntry(ScriptDict& e, Bytes& in, const char* const* keys, int keyCount) {
    for (int k = 0; k < keyCount; ++k) {
        if (in.Byte() & 1) {
            e.SetInt(keys[k], in.Byte() % 8 == 0 ? in.Int() : in.Byte() % 6 - 1);
        } else {
            SetAny(e, keys[k], in, 1);
        }
    }
}

void ReadTable(Bytes& in, WorldGraph& graph) {
    ScriptDict t;
    g_scriptServer.CreateTable(t);
    if (in.Byte() & 1) t.SetBool("valid", in.Byte() & 1);
    else SetAny(t, "valid", in, 0);
    t.SetInt("graph_version", in.Byte() % 8 ? 1 : in.Int());
    t.SetInt("hull_hash", in.Byte() % 8 ? ComputeHullHash() : in.Int());
    SetAny(t, "max_zone_size", in, 0);
    static const char* const kNodeKeys[] = {"x", "y", "z", "links", "firstLink", "zone", "type", "accepted_hulls", "offset"};
    static const char* const kLinkKeys[] = {"src", "dest", "flags", "moves"};
    ScriptDict nodes, links;
    g_scriptServer.CreateTable(nodes);
    g_scriptServer.CreateTable(links);
    const int nodeCount = in.Byte() % 24;
    for (int i = 0; i < nodeCount; ++i) {
        ScriptDict e;
        g_scriptServer.CreateTable(e);
        FillEntry(e, in, kNodeKeys, 9);
        if (in.Byte() % 16 == 0) nodes.SetStringAt(i, "not a table");
        else nodes.SetDictAt(i, e);
    }
    const int linkCount = in.Byte() % 48;
    for (int i = 0; i < linkCount; ++i) {
        ScriptDict e;
        g_scriptServer.CreateTable(e);
        FillEntry(e, in, kLinkKeys, 4);
        links.SetDictAt(i, e);
    }
    if (in.Byte() % 8) t.SetDict("Nodes", nodes);
    else SetAny(t, "Nodes", in, 0);
    if (in.Byte() % 8) t.SetDict("Links", links);
    else SetAny(t, "Links", in, 0);
    graph.ReadTextTable(t, "fuzz.wga");
}

void Exercise(WorldGraph& graph) {
    if (graph.nodes.empty()) return;
    WalkAgent agent;
    NavPath path;
    const WorldGraphNode& n = graph.nodes[0];
    const Vec3 at{n.x, n.y, n.z};
    graph.FindGraphRoute(agent, at, at + Vec3{3, 0, 3}, path, 0.5f, graph.NodeCount() - 1, nullptr);
    graph.FindWanderRoute(agent, at, 10.0f, path, {1, 0, 0});
    graph.FindShortestRoute(0, graph.NodeCount() - 1, agent, path);
    graph.BlockLinkPair(0, graph.NodeCount() - 1);
    graph.WriteText();
    graph.WriteBinary();
}

// Rays hit nothing: no physics world in the target.
void NoRay(const Vec3&, const Vec3&, RayHitCallback&, uint32_t, uint32_t) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const TraceQueryHooks hooks{&NoRay, nullptr, nullptr};
    SetTraceQueryHooks(&hooks);
    g_scriptServer.Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static WorldGraph graph;
    const uint8_t pick = data[0] % 3;
    if (pick == 0) {
        if (graph.ReadBinary(data + 1, size - 1, "fuzz.wgb")) Exercise(graph);
    } else if (pick == 1) {
        Bytes in(data + 1, size - 1);
        ReadTable(in, graph);
        Exercise(graph);
    } else {
        SaveGame save;
        save.Assign(data + 1, size - 1);
        save.SetReadPos(0);
        NavPath path;
        path.Load(save);
        if (path.count > 0) {
            path.PositionAtDistance({0, 0, 0}, 5.0f);
            path.DistanceToGoal({0, 0, 0});
            int32_t a, b;
            path.GetLastNodes(a, b);
            NavPath other = path;
            path.Append(other);
        }
    }
    return 0;
}
