// landscape_bench: the CPU time a frame spends queueing the test meadow's
// landscape sectors and its grass (GrassSystem::Draw: culling, sorting,
// copying the instances and queueing the batches), on the recording render
// device with the bundled materials and the generated level, every leaf
// seen, from a camera 2 above the ground looking across the level.
//
//   landscape_bench [frames]
//   landscape_bench --game [frames]
//
// Prints the mean microseconds a frame of each and the draws queued. With
// --game it runs the game instead, headless (SDL's off-screen driver, the
// system's GL: llvmpipe here) at 1024 x 768 on the meadow ("map
// levels/test/meadow"), from the meadow test's fixed camera 2 above the
// ground at (-70, -100) looking along +z, and prints the mean and median
// frame time (the gap between two presented frames) over that many frames
// with grass on, then as many with g_drawGrass 0. It asserts nothing.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/kernel/kernel.h"
#include "core/kernel/kernel_hooks.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "game/app_main.h"
#include "game/shell_hooks.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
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
// Measures the meadow by one of two routes that main picks. The direct route sets up the engine
// pieces by hand, marks the zone nodes as seen and puts a clock around the sector draws and the
// grass draw. The game route gives control to KernelMain and works through callbacks: the "ready"
// startup step installs a listener, its ticks advance g_phase, and the present callback files
// frame gaps under the current phase. Presents raise g_phaseFrames and ticks read it to decide
// when a phase ends. The gaps are printed after KernelMain returns.
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// --- the running game -----------------------------------------------------------
// Phases, advanced on the main thread's ticks: waiting for the meadow, warm-up,
// grass on (timed), switching grass off, grass off (timed), done.
enum Phase : int { kLoading, kWarmUp, kGrassOn, kSwitch, kGrassOff, kDone };
constexpr int kWarmUpFrames = 60, kSwitchFrames = 20;
std::atomic<int> g_phase{kLoading};
// Frames presented since the current phase began; Next zeroes it.
std::atomic<int> g_phaseFrames{0};
int g_gameFrames = 300;
// Guards the two sample lists and g_lastPresent.
std::mutex g_lock;
std::vector<double> g_grassOn, g_grassOff;
Clock::time_point g_lastPresent;

// Files the gap since the previous present under the current phase. Gaps that fall in loading,
// warm-up, switching or after the end are measured but not kept.
void OnPresented(const char* kind) {
    if (std::strcmp(kind, "frame") != 0) return;
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(g_lock);
    const double ms = std::chrono::duration<double, std::milli>(now - g_lastPresent).count();
    // Moved on even when the gap is dropped below, so the next gap starts at this frame and not at
    // an older one.
    g_lastPresent = now;
    const int phase = g_phase.load();
    // The first gap of a phase spans the change.
    if (g_phaseFrames.fetch_add(1) == 0) return;
    if (phase == kGrassOn) g_grassOn.push_back(ms);
    if (phase == kGrassOff) g_grassOff.push_back(ms);
}

// Zeroes the count before publishing the phase: a present that already reads the new phase then
// can't meet the old phase's count, which would let the gap across the change into the samples.
void Next(Phase phase) {
    g_phaseFrames.store(0);
    g_phase.store(phase);
}

// Holds the camera and moves the phases on, on the main thread.
class MeadowListener : public BusListener {
public:
    void OnMessage(const BusMessage& message) override {
        if (message.id != kMsgTick) return;
        const rend::Landscape* land = rend::GetLandscape();
        rend::Camera* camera = rend::GetActiveCamera();
        if (land && camera) {
            const Vec3 eye(-70.0f, land->HeightAt(-70.0f, -100.0f) + 2.0f, -100.0f);
            // The pose is written again only when something else has moved the camera, so the
            // dirty flag isn't raised on every tick.
            if (!(camera->position == eye)) {
                camera->position = eye;
                camera->target = eye + Vec3(0.0f, -0.15f, 1.0f);
                camera->dirty = 1;
            }
        }
        const int frames = g_phaseFrames.load();
        switch (g_phase.load()) {
            case kLoading:
                // The landscape, the grass system and an active camera must all exist before
                // warm-up starts; until then each tick looks again.
                if (land && rend::GetGrassSystem() && camera) Next(kWarmUp);
                break;
            case kWarmUp:
                if (frames >= kWarmUpFrames) Next(kGrassOn);
                break;
            case kGrassOn:
                // Strictly greater, because the first gap of a phase is dropped: with 300 frames
                // asked for, the phase ends once 301 are presented, which leaves 300 samples.
                if (frames > g_gameFrames) {
                    // Grass goes off before the switch phase, whose 20 frames are not recorded, so
                    // the change itself stays out of both lists.
                    cvars::g_drawGrass.SetInt(0);
                    Next(kSwitch);
                }
                break;
            case kSwitch:
                if (frames >= kSwitchFrames) Next(kGrassOff);
                break;
            case kGrassOff:
                if (frames > g_gameFrames) Next(kDone);
                break;
            default:
                if (!asked) {
                    asked = true;
                    AppendCommandText("quit\n");
                }
                break;
        }
    }
    // Keeps the quit command to a single one, since ticks can still arrive after it is queued.
    bool asked = false;
};

// Takes the list by value because it sorts it. With 300 gaps the median is the element at index
// 150 and the 90th percentile the one at index 270.
void PrintTimes(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-10s no frames\n", what);
        return;
    }
    double sum = 0;
    for (double v : ms) sum += v;
    std::sort(ms.begin(), ms.end());
    std::printf("%-10s mean %7.2f ms, median %7.2f ms, 90th percentile %7.2f ms (%zu frames)\n", what,
                sum / double(ms.size()), ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 9 / 10)],
                ms.size());
}

// Runs the whole game in this process and returns 0 only if the last phase was reached and the
// game itself ended with 0. The timings gathered so far are printed either way.
int RunGame(int frames) {
    g_gameFrames = frames;
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("vk2_landscape_bench_" + std::to_string(getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "run");
    // The temporary stream closes at the end of this statement, so the list is fully written
    // before the game starts.
    std::ofstream(scratch / "sources.txt") << "\"" << VK2_DATA_DIR << "\"\n\"" << VK2_CHESS_DATA_DIR << "\"\n\""
                                            << VK2_TERRAIN_DATA_DIR << "\"\n";
    // The last argument 0 keeps a driver the caller has already set; the XDG folders below use 1
    // and are replaced regardless, which keeps the run inside the scratch folder.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", scratch.c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
    const std::string commandLine = "-multiCopies -ds \"" + (scratch / "sources.txt").string() +
                                    "\" -concmd \"set r_fullscreen 0; set r_width 1024; set r_height 768; "
                                    "set cl_skipStartupLogos 1; wait 3; map levels/test/meadow\"";
    // The observers and the application hook must be in place before KernelMain, which returns
    // only when the game is over.
    GetShellObservers().framePresented = OnPresented;
    GetShellObservers().startupStep = [](const char* step) {
        if (std::strcmp(step, "ready") != 0) return;
        if (MessageBus* bus = GetMessageBus()) {
            const int slot = bus->AddListener(new MeadowListener());
            if (slot >= 0) bus->EnableListener(slot, true);
        }
    };
    KernelHooks().runApplication = RunApplication;
    const int code = KernelMain(commandLine.c_str());
    std::lock_guard<std::mutex> lock(g_lock);
    const bool complete = g_phase.load() == kDone;
    if (!complete || code != 0) {
        std::fprintf(stderr, "landscape_bench: the game ended with %d before the frames were in; its log:\n", code);
        // The log lies inside the scratch folder, so it is copied out, up to 200 lines, before
        // that folder is removed.
        std::ifstream log(scratch / "My Games" / "Vandrel Demo" / "game.log");
        std::string line;
        for (int i = 0; std::getline(log, line) && i < 200; ++i) std::fprintf(stderr, "  %s\n", line.c_str());
    }
    std::printf("meadow at 1024x768, the fixed camera, %d frames each after %d of warm-up\n", frames,
                kWarmUpFrames);
    PrintTimes("grass on", g_grassOn);
    PrintTimes("grass off", g_grassOff);
    fs::remove_all(scratch);
    return complete && code == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool game = argc > 1 && std::strcmp(argv[1], "--game") == 0;
    const int first = game ? 2 : 1;
    // The mode flag counts only as the first argument. Text that isn't a number becomes 0 in atoi
    // and ends in the usage message with status 2.
    const int frames = argc > first ? std::atoi(argv[first]) : (game ? 300 : 600);
    if (frames <= 0) {
        std::fprintf(stderr, "usage: landscape_bench [--game] [frames]\n");
        return 2;
    }
    if (game) return RunGame(frames);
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
    // Set before the device is created, so that the device is built on the recording GPU system.
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
    if (!rend::InitDeviceGlobals() || !rend::CreateDevice(1024, 768, false) || rend::InitMaterialManager() <= 0) {
        std::fprintf(stderr, "landscape_bench: no render device or materials\n");
        return 1;
    }
    rend::ModelManager::Create();
    rend::Scene::ResetItems();
    // Checked here because the landscape and grass pointers are used below without another test.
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
        // Each node gets the new frame number and a view mask, which stands in for a visibility
        // pass. This and the queue reset happen before the first clock reading.
        ++s.frameCounter;
        for (uint16_t i = 0; i < s.zoneCount; ++i) {
            rend::SceneZone& z = *s.zones[i].zone;
            for (uint32_t n = 0; n < z.nodeCount; ++n) {
                z.nodes[n].viewMask = 1;
                z.nodes[n].frameStamp = s.frameCounter;
            }
        }
        // Emptied every frame, so the record count read at the end covers this frame's sectors and
        // grass alone.
        rend::EmptyRenderQueue();
        // The time passed in comes from the frame number, not the clock, so runs get the same wind
        // steps: frame 90 passes 1.5.
        grass->wind.Update(float(f) / 60.0f);
        const Clock::time_point a = Clock::now();
        for (uint16_t i = 0; i < s.zoneCount; ++i) {
            rend::SceneZone& z = *s.zones[i].zone;
            // Leaves are stored after the inner nodes, so the walk starts at innerCount; a leaf
            // without a landscape sector is skipped.
            for (uint32_t n = z.innerCount; n < z.nodeCount; ++n) {
                rend::QuadTreeNode& leaf = z.nodes[n];
                if (!leaf.landscapeSector) continue;
                // The distance handed to the draw runs from the camera to the middle of the
                // sector's bounds. Working it out is part of the timed sector cost.
                const Vec3 c = (leaf.landscapeSector->bounds.min + leaf.landscapeSector->bounds.max) * 0.5f;
                rend::LandscapeSector::Draw(leaf.landscapeSector, (c - s.ownCamera.position).Length(),
                                            &leaf.queueWords[0], &leaf.queueWords[1], 0, 0);
            }
        }
        // One reading ends the sector time and starts the grass time, so nothing falls between the
        // two.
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

    // The scene goes before the device, and the file server last, the reverse of the order they
    // were set up in.
    rend::Scene::Unload();
    rend::Scene::ShutdownItems();
    rend::DestroyDevice();
    FileServer::Shutdown();
    return 0;
}
