// The whole save image of a level with a free-standing effect and a playing
// effect entity: saved, loaded into a fresh level and saved again, it is
// byte for byte the same.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/lexan/lexan.h"
#include "entity/effect_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_fixture.h"
#include "entity/game_logic.h"
#include "physics/physics_world.h"
#include "particles/particles_storage.h"
#include "platform/random.h"
#include "support/log_capture.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;

// Saves a running level, loads the image into a reset world and saves it again, expecting
// identical bytes. These few files are all the game data the level gets: scripts, material and
// entity definitions, an empty scene and one particle effect. The fixture writes them to a
// temporary directory and starts the physics, file, script and particle services in turn. The test
// then builds a level with one effect entity and one free-standing effect, and in the end alters a
// single count in the image to see the load refused.
const std::map<std::string, std::string> kFiles = {
    {"scripts/vk2sys.lua", "sys = 1"},
    {"scripts/vk2debug.lua", "dbg = 1"},
    {"scripts/vk2network.lua", "net = 1"},
    {"scripts/AI/main.lua", "ai = {}"},
    {"GameData/materials/main.lua", "Materials = { Default = { phys = {} } }"},
    {"GameData/def/main.lua",
     "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' }, EffectEntity = { class = 'EffectEntity' } }"},
    {"levels/work/chess1/Scene.xml", "<Scene><EntityContainer/></Scene>"},
    {"particles/sparks.psys",
     "effect { system s { lifetime 1 trails { } } omni_emitter e { rate 30 velocity 1 } "
     "gravity g { force 2 } binders {\n e s\n g s\n } }"},
};

class GameSaveWithEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cvar table lasts for the whole process, so registration is skipped when an earlier
        // test has done it.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        static bool pools = (Lexan::InitPools(), true);
        (void)pools;
        m_root = fs::temp_directory_path() / ("vk2_particles_game_save_" + std::to_string(getpid()));
        fs::remove_all(m_root);
        for (const auto& [name, text] : kFiles) {
            const fs::path p = m_root / "data" / name;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << text;
        }
        // The source list stays beside the data directory, not in it, so it is not part of the
        // mounted files.
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        // The file server has to be up before the script server, whose scripts exist only in the
        // directory mounted here.
        ASSERT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        ASSERT_TRUE(g_scriptServer.Init());
        ResetClassRegistry();
        RegisterEntityClasses();
        rend::Scene::ResetItems();
        cvars::g_drawEffects.SetInt(1);
        m_storage = rend::ParticlesStorage::Create();
        plat::SeedRandom(1);
    }
    // The game logic goes first, while the storage, physics and scripts it used are still up.
    // Logic and physics world are both tested for, as a set-up or test that stopped early may
    // leave either missing.
    void TearDown() override {
        if (GameLogic* logic = GetGameLogic()) logic->Shutdown();
        DestroyGameLogic();
        rend::ParticlesStorage::Destroy();
        rend::Scene::ShutdownItems();
        if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        GameClock::delta = 0.0f;
        GameClock::invDelta = 0.0f;
        fs::remove_all(m_root);
    }
    // Header, then body, then the global write target is cleared before the image is finished. The
    // bytes are returned as a copy, because the test later assigns over the same image.
    std::vector<uint8_t> SaveAll(GameLogic* logic) {
        EXPECT_TRUE(logic->WriteSaveHeader());
        EXPECT_TRUE(logic->WriteSaveBody());
        SetSaveWriteImage(nullptr);
        EXPECT_TRUE(logic->saveImage.Finish());
        return logic->saveImage.Bytes();
    }
    fs::path m_root;
    rend::ParticlesStorage* m_storage = nullptr;
    vk2::test::LogCapture m_log;
};

TEST_F(GameSaveWithEffectsTest, RoundTripIsByteIdentical) {
    GameLogic* logic = CreateGameLogic();
    ASSERT_TRUE(logic->Init());
    ASSERT_TRUE(logic->LoadLevel("levels\\work\\chess1\\", false, false, false, false));
    ASSERT_TRUE(logic->CreateLevelPhysics());
    EffectEntity* fx = EffectEntity::Cast(GetEntityContainer()->SpawnEntityByDefName("EffectEntity", "fx"));
    ASSERT_NE(fx, nullptr);
    fx->SetEffectByName("particles/sparks");
    fx->SetLocalOffset({0, 2, 0});
    fx->StartPlaying(false);
    m_storage->SpawnEffect("particles\\sparks", Matrix44::FromTranslation({3, 0, 0}), 100.0f);
    GameClock::delta = 0.05f;
    GameClock::invDelta = 20.0f;
    // Six steps of 0.05 make 0.3 seconds, less than the particles' life of 1, so both effects hold
    // live particles when saved. Entities think before the storage updates, and the frame count
    // moves last.
    for (int i = 0; i < 6; ++i) {
        GetEntityContainer()->Think(0.05f);
        m_storage->Update(0.05f);
        ++GameClock::frameCount;
    }
    // An image without particles would pass the comparison without testing their records.
    ASSERT_GT(fx->Instance().GetParticleCount(), 0u);
    ASSERT_GT(m_storage->GetTotalParticleCount(), 0u);
    const std::vector<uint8_t> first = SaveAll(logic);

    ASSERT_TRUE(logic->ResetWorld());
    // The storage belongs to the fixture and is not created anew with the world, so its
    // free-standing effects are cleared explicitly; the count of 1 checked after the load must
    // come from the image alone.
    m_storage->KillUnattachedEffects();
    logic->saveImage.Assign(first.data(), first.size());
    PathString level;
    uint8_t levelStart = 1;
    ASSERT_TRUE(logic->ReadSaveHeader(level, levelStart));
    // The last argument is true here and false for the fresh level: this load is followed by a
    // saved body that brings the entities back.
    ASSERT_TRUE(logic->LoadLevel("levels\\work\\chess1\\", false, false, false, true));
    ASSERT_TRUE(logic->ReadSaveBody());
    ASSERT_EQ(m_storage->FreeStandingCount(), 1u);
    EffectEntity* loaded = EffectEntity::Cast(GetEntityContainer()->GetEntityByName("fx"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_GT(loaded->Instance().GetParticleCount(), 0u);
    // Comparing whole images covers every saved field at once, including the order in which
    // entities and effects are written.
    EXPECT_EQ(SaveAll(logic), first);

    // A damaged particle block fails the body.
    ASSERT_TRUE(logic->ResetWorld());
    m_storage->KillUnattachedEffects();
    logic->saveImage.Assign(first.data(), first.size());
    ASSERT_TRUE(logic->ReadSaveHeader(level, levelStart));
    // A reference, so the edit below changes the image that ReadSaveBody will read.
    std::vector<uint8_t>& image = logic->saveImage.Bytes();
    const std::string name = "particles\\sparks";
    // The free-standing record is the last of the name in the image: its
    // system count follows the name.
    const auto at = std::find_end(image.begin(), image.end(), name.begin(), name.end());
    ASSERT_NE(at, image.end());
    // The effect defines a single system, so a saved count of 7 cannot match it.
    const uint32_t badSystems = 7;
    // Copied bytewise, because the count follows a name of arbitrary length and need not be
    // aligned.
    std::memcpy(&*(at + ptrdiff_t(name.size())), &badSystems, 4);
    // The level itself must still load: the damage lies in the body, and only reading that may
    // fail.
    ASSERT_TRUE(logic->LoadLevel("levels\\work\\chess1\\", false, false, false, true));
    EXPECT_FALSE(logic->ReadSaveBody());
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Damaged saved effect 'particles\\sparks'"));
}

}  // namespace
}  // namespace vk2::ai::test
