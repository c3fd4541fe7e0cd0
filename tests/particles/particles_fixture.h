#pragma once
// The particle storage over a data folder of the test's own (effect files
// the test writes), with the scene's item table reset and the generator at
// seed 1. Without a render device there are no materials or geometries:
// the logic runs, nothing is drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "entity/particle_effect.h"
#include "particles/emitter.h"
#include "particles/particle_pools.h"
#include "particles/particle_system.h"
#include "particles/particles_storage.h"
#include "particles/system_instance.h"
#include "platform/random.h"
#include "support/log_capture.h"
#include "world/scene.h"

namespace vk2::rend::test {

using ::vk2::test::LogCapture;

inline void StartParticleServices() {
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    static bool pools = (Lexan::InitPools(), true);
    (void)pools;
}

// Reads an effect from a text; null (the messages logged) when it fails.
inline ParticleEffect* ParseEffectText(const std::string& text, const char* name = "test") {
    Lexan lexer;
    if (!lexer.OpenMemory(uint32_t(text.size()), name, text.c_str(), kLexanPathMode)) return nullptr;
    auto* e = new ParticleEffect();
    const bool ok = ParticleEffect::Parse(lexer, *e, name);
    lexer.Close();
    if (!ok) {
        delete e;
        return nullptr;
    }
    return e;
}

class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartParticleServices();
        namespace fs = std::filesystem;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::temp_directory_path() /
                 ("vk2_particles_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "particles");
        WriteFiles();
        std::ofstream(m_root / "datasources.txt") << m_root.string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        Scene::ResetItems();
        cvars::g_drawEffects.SetInt(1);
        cvars::g_drawTrails.SetInt(1);
        GetKernelClock().frameDelta = 1.0f / 60.0f;
        m_storage = ParticlesStorage::Create();
        plat::SeedRandom(1);
    }
    void TearDown() override {
        ParticlesStorage::Destroy();
        Scene::ShutdownItems();
        FileServer::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    // Effect files written before the storage loads the folder.
    virtual void WriteFiles() {}
    void WriteFile(const std::string& relative, const std::string& text) {
        const auto path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // An effect owned by the test fixture.
    ParticleEffect* Parse(const std::string& text, const char* name = "test") {
        ParticleEffect* e = ParseEffectText(text, name);
        if (e) m_owned.emplace_back(e);
        return e;
    }
    // Steps a record n times at dt.
    static void Step(ai::ParticleEffectInstance& r, int n, float dt) {
        for (int i = 0; i < n; ++i) r.Update(dt, Vec3());
    }

    std::filesystem::path m_root;
    ParticlesStorage* m_storage = nullptr;
    LogCapture m_log;
    std::vector<std::unique_ptr<ParticleEffect>> m_owned;
};

}  // namespace vk2::rend::test
