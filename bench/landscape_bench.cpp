// landscape_bench: the CPU time a frame spends queueing the test meadow's
// landscape sectors and its grass (GrassSystem::Draw: culling, sorting,
// copying the instances and queueing the batches), on the recording render
// device with the bundled materials and the generated level, every leaf
// seen, from a camera 2 above the ground looking across the level.
//
//   landscape_bench [frames]
//
// Prints the mean microseconds a frame of each and the draws queued.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "platform/gpu/recording_device.h"
#include "render/device/render_device.h"
#include "render/material/material_manager.h"
#include "render/model/model_manager.h"
#include "render/queue/render_queue.h"
#include "world/grass/grass_system.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

using namespace vk2;
using Clock = std::chrono::steady_clock;

namespace {
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    if (frames <= 0) {
        std::fprintf(stderr, "usage: landscape_bench [frames]\n");
        return 2;
    }
    RegisterStaticCVars();
    CreateLogger();
    CreateMessageBus();
    Lexan::InitPools();
    const std::filesystem::path list = std::filesystem::temp_directory_path() / "vk2_landscape_bench_sources.txt";
    std::ofstream(list) << VK2_DATA_DIR << "\n" << VK2_TERRAIN_DATA_DIR << "\n";
    if (!FileServer::Init(list.c_str())) {
        std::fprintf(stderr, "landscape_bench: cannot mount the data\n");
        return 1;
    }
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
    if (!rend::InitDeviceGlobals() || !rend::CreateDevice(1024, 768, false) || rend::InitMaterialManager() <= 0) {
        std::fprintf(stderr, "landscape_bench: no render device or materials\n");
        return 1;
    }
    rend::ModelManager::Create();
    rend::Scene::ResetItems();
    if (!rend::Scene::Load("levels/test/meadow") || !rend::GetLandscape() || !rend::GetGrassSystem()) {
        std::fprintf(stderr, "landscape_bench: the meadow did not load (run the terrain_data target)\n");
        return 1;
    }
    rend::SceneState& s = rend::GetSceneState();
    const rend::Landscape* land = rend::GetLandscape();
    rend::GrassSystem* grass = rend::GetGrassSystem();
    s.ownCamera.position = {0.0f, land->HeightAt(0.0f, -100.0f) + 2.0f, -100.0f};
    s.ownCamera.target = s.ownCamera.position + Vec3(0.0f, -0.1f, 1.0f);
    s.ownCamera.dirty = 1;
    s.currentCamera = nullptr;

    Clock::duration sectorTime{}, grassTime{};
    uint64_t records = 0;
    for (int f = 0; f < frames; ++f) {
        ++s.frameCounter;
        for (uint16_t i = 0; i < s.zoneCount; ++i) {
            rend::SceneZone& z = *s.zones[i].zone;
            for (uint32_t n = 0; n < z.nodeCount; ++n) {
                z.nodes[n].viewMask = 1;
                z.nodes[n].frameStamp = s.frameCounter;
            }
        }
        rend::EmptyRenderQueue();
        grass->wind.Update(float(f) / 60.0f);
        const Clock::time_point a = Clock::now();
        for (uint16_t i = 0; i < s.zoneCount; ++i) {
            rend::SceneZone& z = *s.zones[i].zone;
            for (uint32_t n = z.innerCount; n < z.nodeCount; ++n) {
                rend::QuadTreeNode& leaf = z.nodes[n];
                if (!leaf.landscapeSector) continue;
                const Vec3 c = (leaf.landscapeSector->bounds.min + leaf.landscapeSector->bounds.max) * 0.5f;
                rend::LandscapeSector::Draw(leaf.landscapeSector, (c - s.ownCamera.position).Length(),
                                            &leaf.queueWords[0], &leaf.queueWords[1], 0, 0);
            }
        }
        const Clock::time_point b = Clock::now();
        grass->Draw();
        const Clock::time_point c = Clock::now();
        records += rend::RenderQueueRecordCount();
        sectorTime += b - a;
        grassTime += c - b;
    }
    std::printf("meadow: %u sectors, %u grass instances, %d frames\n", land->sectorCount,
                grass->GetTotalInstanceCount(), frames);
    std::printf("sector draws  %8.1f us a frame\n", Us(sectorTime) / frames);
    std::printf("grass draw    %8.1f us a frame (%u instances drawn in the last)\n", Us(grassTime) / frames,
                grass->GetVisibleInstanceCount());
    std::printf("draw records  %8.1f a frame\n", double(records) / frames);

    rend::Scene::Unload();
    rend::Scene::ShutdownItems();
    rend::DestroyDevice();
    FileServer::Shutdown();
    return 0;
}
