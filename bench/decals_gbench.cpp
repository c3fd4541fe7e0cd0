// One decal pass: 32 pending mesh requests, 128 frame box decals and 500
// persistent decals over 40 receivers, drawn into a counting sink. The
// closing note gives the mean time of one DecalsSystem::Draw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/console/cvar_table.h"
#include "world/decals/decals_system.h"

namespace {

using namespace vk2;
using namespace vk2::rend;

#pragma pack(push, 1)
// Packed to 20 bytes: 12 of position, 4 of np and 4 of tn. DecalSource takes the vertices through
// a pointer along with a type tag, so this layout has to agree with kDecalSourceXNpTn.
struct TnVertex {
    float x, y, z;
    uint8_t np[4];
    int16_t tn[2];
};
#pragma pack(pop)

// An up-facing grid of 8 x 8 cells, two triangles each, round the origin.
struct Grid {
    std::vector<TnVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<float> centres;
    // Holds raw pointers into the vectors above. Growing them later would leave it dangling, and a
    // copied Grid would still point at the first one's data.
    DecalSource source;
    Grid()
    {
        for (int z = 0; z <= 8; ++z)
            for (int x = 0; x <= 8; ++x)
                vertices.push_back({float(x) - 4, 0, float(z) - 4, {128, 255, 128, 0}, {int16_t(x), int16_t(z)}});
        // Nine vertices make a row, so at(2, 1) is 11; the last, at(8, 8), is 80.
        auto at = [](int x, int z) { return uint16_t(z * 9 + x); };
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 8; ++x) {
                const uint16_t tris[2][3] = {{at(x, z), at(x + 1, z), at(x, z + 1)},
                                             {at(x + 1, z), at(x + 1, z + 1), at(x, z + 1)}};
                for (const auto& t : tris) {
                    // (c - a) x (b - a) faces up for this order.
                    indices.insert(indices.end(), {t[0], t[1], t[2]});
                    // The centre is the mean of the corners: the first triangle, with x of -4, -3
                    // and -4, gets x = -3.67. Centres are stored in triangle order, three floats
                    // each, to match the indices.
                    float c[3] = {0, 0, 0};
                    for (uint16_t i : t) {
                        c[0] += vertices[i].x / 3;
                        c[1] += vertices[i].y / 3;
                        c[2] += vertices[i].z / 3;
                    }
                    centres.insert(centres.end(), {c[0], c[1], c[2]});
                }
            }
        source.vertexType = kDecalSourceXNpTn;
        source.vertices = vertices.data();
        source.indices = indices.data();
        source.colourIndices = indices.data();
        source.centres = centres.data();
        source.triangleCount = uint32_t(indices.size() / 3);
        // Covers each triangle from its centre: with two sides of length 1, the farthest corner
        // lies about 0.745 away.
        source.radius = 0.8f;
    }
};

// Only adds up vertex counts, so the time measured is the CPU work of the decal pass with no
// drawing behind it.
struct CountingSink : DecalDrawSink {
    uint64_t vertices = 0;
    void DrawDecals(const DecalDrawRecord& r) override { vertices += r.count; }
};

std::vector<uint8_t> g_scratch(1 << 20);
size_t g_used = 0;
void* Scratch(uint32_t size)
{
    // A request that exactly fills the buffer still succeeds; one byte more gets null and leaves
    // g_used as it was.
    if (g_used + size > g_scratch.size())
        return nullptr;
    void* p = g_scratch.data() + g_used;
    g_used += size;
    return p;
}
bool Light(uint32_t i, Vec3* p, float* inner, float* outer, uint32_t* colour, float* intensity)
{
    *p = {float(i), 1, 0};
    *inner = 1;
    *outer = 4;
    *colour = 0xFFFFFFFFu;
    *intensity = 1;
    return true;
}

// Google Benchmark may call the function several times while it settles on an iteration count.
// Each call overwrites this, so main prints the mean of the last one.
double g_meanMicros = 0;

void BM_DecalsDraw(benchmark::State& state)
{
    cvars::g_drawDecals.SetInt(1);
    DecalsSystem sys;
    sys.Descriptions().LoadText("decals.dat", "a { blend alpha }\nb { blend modulate }\nc { blend alpha uv (0 0 0.5 1) }\n",
                                false);
    Grid grid;
    const char* names[3] = {"a", "b", "c"};
    std::vector<uint32_t> receivers;
    for (uint32_t i = 0; i < 40; ++i) {
        LightIndexList lights;
        lights.count = uint8_t(i % 3);
        // Receivers get 0, 1 or 2 lights in turn, with indices wrapping at 8: receiver 8 has two,
        // lights 0 and 1.
        for (uint8_t k = 0; k < lights.count; ++k) lights.indices[k] = uint8_t((i + k) % 8);
        receivers.push_back(sys.AddReceiver(lights));
    }
    // Built once, outside the timed loop, and spread round the receivers: the first 20 are given
    // 13 decals and the others 12.
    for (int i = 0; i < 500; ++i) {
        DecalPlacement p;
        MakeDecalBox({1, 0, 0}, {0, 1, 0}, {float(i % 7) - 3, 0, float(i % 5) - 2}, {0.4f, 0.4f, 0.5f}, &p,
                     sys.FindDescription(names[i % 3]));
        sys.BuildPersistentDecal(receivers[size_t(i) % 40], p, grid.source, true);
    }
    CountingSink sink;
    const DecalSceneView view{&Light, &Scratch};
    const float box[6] = {-10, -10, -10, 10, 10, 10};
    double total = 0;
    uint64_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Gives back the last pass's scratch blocks; without this the buffer would fill up over
        // the iterations and Scratch would return null.
        g_used = 0;
        for (uint32_t r : receivers) {
            // Stamped again in each pass with the counter's current value, since a mark from an
            // earlier pass would no longer match once the counter moves on.
            sys.Receiver(r)->visibleFrame = sys.FrameCounter();
            sys.Receiver(r)->passBits = 1;
        }
        for (int i = 0; i < 32; ++i) {
            DecalPlacement* p = sys.NextPlacement();
            MakeDecalBox({1, 0, 0}, {0, 1, 0}, {float(i % 6) - 3, 0, 0}, {0.6f, 0.6f, 1}, p,
                         sys.FindDescription(names[i % 3]));
            sys.QueuePendingRequest(receivers[size_t(i)], *p, &grid.source, 1);
        }
        for (int i = 0; i < 128; ++i) {
            DecalPlacement* p = sys.NextPlacement();
            // Integer division puts 16 boxes in each of 8 rows, but x repeats after 8, so each
            // spot gets two: boxes 0 and 8 coincide, with descriptions a and c.
            MakeDecalBox({0, 0, -1}, {0, 1, 0}, {float(i % 8) - 4, 0, float(i / 16) - 4}, {0.5f, 0.5f, 0.5f}, p,
                         sys.FindDescription(names[i % 3]));
            sys.QueueFrameBoxDecal(*p, box);
        }
        // Each pass ages the last one's pending decals past their lifetime.
        sys.SetGameTime(float(runs) * 47.0f);
        state.ResumeTiming();
        // A separate clock started after ResumeTiming, so this mean leaves out the cost of pausing
        // and resuming the benchmark's own timer.
        const auto t0 = std::chrono::steady_clock::now();
        sys.Draw(view, &sink);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    benchmark::DoNotOptimize(sink.vertices);
    state.counters["liveDecals"] = double(sys.CountLiveDecals());
    if (runs)
        g_meanMicros = total / double(runs);
}
BENCHMARK(BM_DecalsDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the closing line can follow the run. If a filter
// leaves the benchmark out, the mean printed is 0.0.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("DecalsSystem::Draw (32 pending mesh requests, 128 frame box decals, 500 persistent decals over "
                "40 receivers): mean %.1f us\n",
                g_meanMicros);
    return 0;
}
