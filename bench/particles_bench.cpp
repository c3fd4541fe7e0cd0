// particles_bench: the particle system's speed over N particles in systems
// of 4,000 (each system its own effect and visualizer) at 1/60 s a frame,
// on the recording render device with the bundled particle materials.
//
//   particles_bench [N] [frames]
//
// step: emission, ageing and death of every system (the emitters replace
// the particles that die, so the count stays near N); draw: packing the
// particles into constant blocks and queueing the batches. Prints the
// particles handled per millisecond for each and for both together.
// attractors: four attractor kinds, each applied over 65,536 particles in
// 512 blocks of 128 per frame (the update pass), in particles per
// millisecond each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "entity/particle_effect.h"
#include "particles/attractor.h"
#include "particles/particle_pools.h"
#include "particles/particle_system.h"
#include "particles/particles_storage.h"
#include "particles/system_instance.h"
#include "particles/visualizer.h"
#include "platform/gpu/recording_device.h"
#include "render/device/render_device.h"
#include "render/material/material_manager.h"
#include "render/queue/render_queue.h"
#include "world/scene.h"

using namespace vk2;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kSystemParticles = 4000;
constexpr float kLifetime = 2.0f;
constexpr float kDt = 1.0f / 60.0f;

// 2,000 a second replace what dies of 4,000 living 2 s.
const char* kEffect =
    "effect { system s { lifetime 2 move_type free type sprites { } } "
    "omni_emitter e { rate 2000 velocity 1 } binders { e s } }";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct AttractorRun {
    const char* kind;
    const char* block;
};
const AttractorRun kAttractorRuns[] = {
    {"gravity", "{ force 9.8 }"},
    {"opacity_table1d_lifetime", "{ num_points 3 { 1 1 0 } }"},
    {"scaleX_table2d_lifetime_propPP_add", "{ num_columns 3 num_rows 2 { 0 0.5 1 0.2 0.4 0.6 } }"},
    {"position_table1d_rand_table1d_rand_table1d_rand",
     "{ x { num_points 2 { -1 1 } } y { num_points 2 { 0 2 } } z { num_points 2 { -1 1 } } }"},
};

// Each run's attractor over 512 blocks of 128 particles, frames times.
void RunAttractors(int frames) {
    constexpr uint32_t kBlocks = 512;
    std::vector<rend::Particle> particles(kBlocks * rend::kBlockParticles);
    for (size_t i = 0; i < particles.size(); ++i) {
        particles[i] = {};
        particles[i].age = uint16_t(i * 37);
        particles[i].propPP = uint16_t(i * 101);
        particles[i].scaleX = 1024;
    }
    Matrix44 m;
    m.SetRotationY(0.5f);
    m.SetTranslation({1, 2, 3});
    const float k = kDt * 29.999998f;
    for (const AttractorRun& run : kAttractorRuns) {
        std::unique_ptr<rend::Attractor> a(rend::CreateAttractor(run.kind));
        Lexan lexer;
        lexer.OpenMemory(uint32_t(std::strlen(run.block)), "bench", run.block, kLexanPathMode);
        if (!a || !a->Parse(lexer)) {
            std::fprintf(stderr, "particles_bench: attractor %s did not read\n", run.kind);
            continue;
        }
        lexer.Close();
        const Clock::time_point t0 = Clock::now();
        for (int f = 0; f < frames; ++f) {
            for (uint32_t b = 0; b < kBlocks; ++b) {
                rend::ParticleBlockEntry e{uint8_t(rend::kBlockParticles), &particles[b * rend::kBlockParticles]};
                a->Apply(e, m, 0, e.count, kDt, uint16_t(f * 500), k);
            }
        }
        const double ms = Ms(Clock::now() - t0);
        std::printf("attractor %-48s %10.0f particles/ms\n", run.kind,
                    double(particles.size()) * frames / ms);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t n = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 65536u;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 120;
    if (n == 0 || frames <= 0) {
        std::fprintf(stderr, "usage: particles_bench [N] [frames]\n");
        return 2;
    }
    RegisterStaticCVars();
    CreateLogger();
    CreateMessageBus();
    Lexan::InitPools();
    const std::filesystem::path list = std::filesystem::temp_directory_path() / "vk2_particles_bench_sources.txt";
    std::ofstream(list) << VK2_DATA_DIR << "\n";
    if (!FileServer::Init(list.c_str())) {
        std::fprintf(stderr, "particles_bench: cannot mount %s\n", VK2_DATA_DIR);
        return 1;
    }
    rend::SetGpuSystemFactory([] { return std::make_unique<plat::RecordingGpuSystem>(); });
    if (!rend::InitDeviceGlobals() || !rend::CreateDevice(640, 480, false) || rend::InitMaterialManager() <= 0) {
        std::fprintf(stderr, "particles_bench: no render device or materials\n");
        return 1;
    }
    rend::Scene::ResetItems();
    rend::ParticlesStorage* storage = rend::ParticlesStorage::Create();

    // One effect (so one visualizer) and one record a system.
    const uint32_t systems = (n + kSystemParticles - 1) / kSystemParticles;
    std::vector<std::unique_ptr<rend::ParticleEffect>> effects;
    std::vector<std::unique_ptr<ai::ParticleEffectInstance>> records;
    uint32_t placed = 0;
    for (uint32_t i = 0; i < systems; ++i) {
        Lexan lexer;
        lexer.OpenMemory(uint32_t(std::strlen(kEffect)), "bench", kEffect, kLexanPathMode);
        auto effect = std::make_unique<rend::ParticleEffect>();
        if (!rend::ParticleEffect::Parse(lexer, *effect, "bench")) return 1;
        lexer.Close();
        const uint16_t item = rend::Scene::AllocItem(0, false);
        rend::SceneItem* s = rend::Scene::GetItem(item);
        auto record = std::make_unique<ai::ParticleEffectInstance>();
        record->Init(reinterpret_cast<const ai::EffectSet*>(effect.get()), item, Matrix44{}, 1e9f);
        // Filled to its share with ages spread over the lifetime, so that
        // deaths and births balance from the first frame.
        rend::ParticleSystemInstance& sys = *static_cast<rend::EffectSystems*>(record->systems)->SystemAt(0);
        const uint32_t want = n - placed < kSystemParticles ? n - placed : kSystemParticles;
        for (uint32_t k = 0; k < want; ++k) {
            rend::Particle* p = sys.blocks.NextSlot(sys.tmpl);
            if (!p) break;
            p->ageRate = 65536.0f / kLifetime;
            p->age = uint16_t(65535u * k / want);
            p->position = {float(k % 64) * 0.1f, float(k / 64) * 0.1f, 0.0f};
            p->velocity = {0.0f, 1.0f, 0.0f};
        }
        placed += want;
        // A system with a smaller share emits in proportion.
        record->rate = float(want) / float(kSystemParticles);
        s->visibility = 1;
        effects.push_back(std::move(effect));
        records.push_back(std::move(record));
    }

    Clock::duration stepTime{}, drawTime{};
    uint64_t stepped = 0, drawn = 0;
    rend::SceneState& scene = rend::GetSceneState();
    for (int f = 0; f < frames; ++f) {
        ++scene.frameCounter;
        const Clock::time_point a = Clock::now();
        for (auto& r : records) r->Update(kDt, Vec3());
        const Clock::time_point b = Clock::now();
        for (auto& r : records) stepped += r->GetParticleCount();
        // A new frame of draws: fresh batch counters, scratch blocks and queue.
        rend::EmptyRenderQueue();
        if (rend::ParticlePools* pools = rend::GetParticlePools()) pools->ResetScratch();
        for (auto& e : effects) e->systems[0]->visualizer->ResetBatches();
        for (auto& r : records) rend::Scene::GetItem(r->sceneItem)->frameStamp = scene.frameCounter;
        const Clock::time_point c = Clock::now();
        for (auto& r : records) r->Draw();
        const Clock::time_point d = Clock::now();
        for (auto& r : records) drawn += r->GetParticleCount();
        stepTime += b - a;
        drawTime += d - c;
    }
    uint32_t live = 0;
    for (auto& r : records) live += r->GetParticleCount();
    std::printf("particles %u (%u systems, %u live after %d frames)\n", n, systems, live, frames);
    std::printf("step  %10.0f particles/ms\n", double(stepped) / Ms(stepTime));
    std::printf("draw  %10.0f particles/ms\n", double(drawn) / Ms(drawTime));
    std::printf("both  %10.0f particles/ms\n", double(stepped) / Ms(stepTime + drawTime));

    RunAttractors(frames);

    for (auto& r : records) r->Clear();
    records.clear();
    effects.clear();
    rend::ParticlesStorage::Destroy();
    rend::Scene::ShutdownItems();
    rend::DestroyDevice();
    FileServer::Shutdown();
    return 0;
}
