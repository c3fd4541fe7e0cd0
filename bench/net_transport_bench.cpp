// The transport over the tests' network simulator: 10 ms each way, both
// hosts serviced every simulated millisecond. After 2 s of a message each
// 20 ms each way on a clean link (until both sent queues are empty) the loss
// starts and 2,000 messages of 16 bytes are queued at once. For 20 seeds per
// loss rate it reports the simulated time to the last delivery: the median
// and the slowest, and the disconnects.
// Goals: median within 0.5 s at 20 % loss; every seed within 10 s at 40 %,
// without a disconnect.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "net/net_link_simulator.h"

namespace {

using namespace vk2::net;

struct Run {
    double seconds = 0;
    bool complete = false;
    bool disconnected = false;
};

bool SendBytes(NetPeer* peer, uint32_t length, uint8_t flags)
{
    NetPacket* packet = NetPacket::Create(nullptr, uint16_t(length), flags);
    packet->AddReference();
    bool ok = peer->Send(0, packet);
    packet->Release();
    return ok;
}

Run RunSeed(uint64_t seed, uint32_t lossPerMille)
{
    Run run;
    sim::SimPair pair{seed};
    pair.network.SetConditions(sim::LinkConditions{0, 0, 10, 0});
    if (!pair.Connect(1))
        return run;
    for (int i = 0; i < 100; ++i) {
        SendBytes(pair.clientPeer, 16, kNetPacketReliable);
        SendBytes(pair.serverPeer, 16, kNetPacketReliable);
        pair.RunFor(20);
    }
    pair.RunUntil([&] {
        return pair.clientPeer->sentReliableCommands.empty() && pair.serverPeer->sentReliableCommands.empty();
    }, 5000);
    pair.network.SetConditions(sim::LinkConditions{lossPerMille, 0, 10, 0});
    uint32_t delivered = 0;
    pair.onEvent = [&](bool isServer, const NetEvent& e) {
        if (isServer && e.type == kNetEventReceive)
            ++delivered;
    };
    for (int i = 0; i < 2000; ++i)
        SendBytes(pair.clientPeer, 16, kNetPacketReliable);
    uint64_t start = sim::SimClock::NowMs();
    run.complete = pair.RunUntil([&] { return delivered >= 2000 || pair.serverDisconnects + pair.clientDisconnects; },
                                 60000) &&
                   delivered >= 2000;
    run.seconds = double(sim::SimClock::NowMs() - start) / 1000.0;
    run.disconnected = pair.serverDisconnects + pair.clientDisconnects > 0;
    return run;
}

void BM_LossyDelivery(benchmark::State& state)
{
    uint32_t loss = uint32_t(state.range(0));
    std::vector<double> times;
    int disconnects = 0, incomplete = 0;
    for (auto _ : state) {
        times.clear();
        disconnects = incomplete = 0;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            Run run = RunSeed(seed * 2654435761u + loss, loss);
            times.push_back(run.seconds);
            disconnects += run.disconnected;
            incomplete += !run.complete;
        }
    }
    std::sort(times.begin(), times.end());
    double median = (times[9] + times[10]) / 2;
    double slowest = times.back();
    std::printf("loss %u%%: last delivery median %.3f s, slowest %.3f s, disconnects %d, incomplete %d\n",
                loss / 10, median, slowest, disconnects, incomplete);
    state.counters["median_s"] = median;
    state.counters["slowest_s"] = slowest;
    state.counters["disconnects"] = disconnects;
    state.counters["incomplete"] = incomplete;
}
BENCHMARK(BM_LossyDelivery)->Arg(200)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
