// Effect entities over the real particle backend: playing out, pausing,
// stopping at once, removal after play, and the free-standing effects that
// def effects, impact effects and frame commands spawn.
#include <filesystem>
#include <fstream>

#include "entity/effect_entity.h"
#include "entity/entity_fixture.h"
#include "entity/frame_commands.h"
#include "entity/save_game.h"
#include "particles/particles_storage.h"
#include "particles/system_instance.h"
#include "platform/random.h"
#include "support/log_capture.h"
#include "world/scene.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/lexan/lexan.h"

namespace vk2::ai::test {
namespace {

// Runs effect entities against the real particle storage instead of a stub. The fixture writes two
// small effects to a temporary directory, mounts it through the file server and fixes the clock
// step and the random seed, so that particle counts repeat from run to run. Tests spawn an entity
// through its def, step it with Frame and look at its particle instance. Entities hold instances
// that live in the storage, so the container has to go before the storage does.
class RealBackendTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // The lexer pools are set up once per process; the function-local static keeps later tests
        // from doing it again.
        static bool pools = (Lexan::InitPools(), true);
        (void)pools;
        namespace fs = std::filesystem;
        // The test name and process id make the directory unique, so tests running side by side do
        // not delete each other's files.
        m_root = fs::temp_directory_path() /
                 ("vk2_particles_entity_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "particles");
        // At the step of 0.125 this effect emits 40 * 0.125 = 5 particles a frame, and each lives
        // for four frames.
        std::ofstream(m_root / "particles" / "burst.psys")
            << "effect { system s { lifetime 0.5 } omni_emitter e { rate 40 } binders { e s } }";
        std::ofstream(m_root / "particles" / "sparks.psys")
            << "effect { system s { lifetime 1 trails { } } omni_emitter e { rate 40 velocity 2 } "
               "gravity g { force 2 } binders {\n e s\n g s\n } }";
        std::ofstream(m_root / "datasources.txt") << m_root.string() << "\n";
        ASSERT_TRUE(FileServer::Init((m_root / "datasources.txt").c_str()));
        rend::Scene::ResetItems();
        cvars::g_drawEffects.SetInt(1);
        m_storage = rend::ParticlesStorage::Create();
        plat::SeedRandom(1);
        // The two values are kept as reciprocals; a test that changes the step for a longer run
        // sets both.
        GameClock::delta = 0.125f;
        GameClock::invDelta = 8.0f;
        ASSERT_TRUE(LoadDefs(R"(Def = {
            EffectEntity = { class = 'EffectEntity' },
            barrel = { class = 'Crate', effect = 'particles/burst', nothing = '' },
        })"));
    }
    // The container is destroyed first, while the storage still exists for the entities' effects.
    // A new, empty one is made at the end so that the base tear-down finds m_container pointing at
    // a live container.
    void TearDown() override {
        DestroyEntityContainer();
        m_container = nullptr;
        rend::ParticlesStorage::Destroy();
        rend::Scene::ShutdownItems();
        FileServer::Shutdown();
        GameClock::delta = 0.0f;
        GameClock::invDelta = 0.0f;
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
        m_container = CreateEntityContainer();
        EntityTest::TearDown();
    }
    EffectEntity* Make(const char* effect) {
        EffectEntity* e = EffectEntity::Cast(m_container->SpawnEntityByDefName("EffectEntity", nullptr));
        if (e) e->SetEffectByName(effect);
        return e;
    }
    // Looks the entity up by handle, because a pointer kept from before may be dangling once the
    // entity is gone. An entity already marked as removed counts as dead too.
    bool Alive(EntityHandle h) {
        BaseEntity* e = m_container->GetEntity(h);
        return e && !e->IsRemoved();
    }

    std::filesystem::path m_root;
    rend::ParticlesStorage* m_storage = nullptr;
    vk2::test::LogCapture m_log;
};

TEST_F(RealBackendTest, StopLetsParticlesDieAndKillAfterPlayGoesWithTheLast) {
    EffectEntity* e = Make("particles/burst");
    ASSERT_TRUE(e && e->HasEffectSet());
    const EntityHandle h = e->GetHandle();
    // The argument asks for the entity to be removed once its effect has played out.
    e->StartPlaying(true);
    for (int i = 0; i < 4; ++i) Frame();
    ASSERT_GT(e->Instance().GetParticleCount(), 0u);
    // Stops emission only: the particles already out live on, and the entity stays until the last
    // of them has died.
    e->StopPlaying();
    Frame();
    ASSERT_TRUE(Alive(h));
    EXPECT_GT(e->Instance().GetParticleCount(), 0u);
    int frames = 0;
    // The limit of 20 ends the loop even if the entity never goes, so that a failure shows in the
    // checks below and not as a hang.
    while (Alive(h) && frames < 20) {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(Alive(h));
    // The youngest particles have a life of 0.5, four frames of 0.125; one more is allowed for the
    // removal itself.
    EXPECT_LE(frames, 5);
}

TEST_F(RealBackendTest, PauseKeepsTheParticlesAndStopImmediatelyEmptiesAtOnce) {
    EffectEntity* e = Make("particles/burst");
    e->StartPlaying(false);
    for (int i = 0; i < 3; ++i) Frame(0.05f);
    GameClock::delta = 0.05f;
    Frame(0.05f);
    const uint32_t n = e->Instance().GetParticleCount();
    ASSERT_GT(n, 0u);
    e->PausePlaying();
    GameClock::delta = 0.0f;  // no ageing: only emission would change the count
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(e->Instance().GetParticleCount(), n);
    GameClock::delta = 0.125f;
    // Sent as an event by name, the way the game reaches it. No Frame follows, so the particles
    // must be gone and the time rewound within the call.
    ASSERT_TRUE(e->AcceptEvent("StopImmediately", nullptr, nullptr, Variant()));
    EXPECT_EQ(e->Instance().GetParticleCount(), 0u);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_EQ(e->Instance().time, 0.0f);
}

TEST_F(RealBackendTest, UnknownNamesPlayTheDefaultEffect) {
    EffectEntity* e = Make("particles/none");
    // A missing effect still leaves the entity with something to play: the default takes its
    // place, the reported name is that of the default, and the requested name appears only in the
    // log.
    ASSERT_TRUE(e->HasEffectSet());
    EXPECT_STREQ(e->GetEffectName(), "default_effect");
    EXPECT_TRUE(m_log.Contains(LogLevel::ERROR, "Effect 'particles/none' unavailable"));
}

TEST_F(RealBackendTest, DefAndFrameCommandEffectsAreFreeStanding) {
    BaseEntity* barrel = m_container->SpawnEntityByDefName("barrel", "barrel");
    ASSERT_NE(barrel, nullptr);
    BaseEntity::PlayDefEffectAt({1, 2, 3}, barrel, "effect");
    BaseEntity::PlayDefEffectAt({1, 2, 3}, barrel, "nothing");
    BaseEntity::PlayDefEffectAtMatrix(barrel, "effect", Matrix44::FromTranslation({4, 0, 0}), 50.0f);
    ASSERT_NE(GetFrameCommandHooks().spawnEffect, nullptr);
    GetFrameCommandHooks().spawnEffect(Matrix44{}, "particles/burst", kFrameCommandEffectScale);
    // Four requests, three effects: the one through the 'nothing' key adds none, and nothing
    // attaches the others to the barrel.
    ASSERT_EQ(m_storage->FreeStandingCount(), 3u);
    EXPECT_EQ(m_storage->FreeStandingAt(0)->world.GetTranslation(), Vec3(1, 2, 3));
    // Distances are stored squared. The first effect got the default of 100, hence 10000; the
    // second was given 50, hence 2500.
    EXPECT_FLOAT_EQ(m_storage->FreeStandingAt(0)->lodDistanceSq, 10000.0f);
    EXPECT_FLOAT_EQ(m_storage->FreeStandingAt(1)->lodDistanceSq, 2500.0f);
    m_storage->KillUnattachedEffects();
    EXPECT_EQ(m_storage->FreeStandingCount(), 0u);
}

TEST_F(RealBackendTest, ASavedEffectEntityLoadsBackAndRunsOn) {
    EffectEntity* e = Make("particles/sparks");
    ASSERT_TRUE(e && e->HasEffectSet());
    e->SetLocalOffset({0, 1, 0});
    e->StartPlaying(false);
    for (int i = 0; i < 4; ++i) Frame(0.05f);
    ASSERT_GT(e->Instance().GetParticleCount(), 0u);
    const EntityHandle handle = e->GetHandle();

    SaveGame base, saved, record;
    // The qualified call bypasses the override and writes the base part alone, which lets the size
    // check tell the three parts apart.
    e->BaseEntity::SaveRuntime(base);
    e->SaveRuntime(saved);
    e->Instance().Save(record);
    // The entity's record is the base part, the instance's record and 49 bytes of its own. A field
    // added to the save breaks this sum.
    EXPECT_EQ(saved.Size(), base.Size() + record.Size() + 1 + 48);

    const int frame = GameClock::frameCount;
    // Plays ten more frames from a fixed frame number, step and seed and returns the saved bytes.
    // Both runs must start from the same three, or the random draws would differ even for
    // identical state.
    auto runOn = [&](EffectEntity* fx) {
        GameClock::frameCount = frame;
        GameClock::delta = 0.05f;
        GameClock::invDelta = 20.0f;
        plat::SeedRandom(3);
        for (int i = 0; i < 10; ++i) Frame(0.05f);
        SaveGame s;
        fx->SaveRuntime(s);
        return s.Bytes();
    };
    // Must run before the container is destroyed, since that ends e; the saved bytes were taken
    // earlier and are not touched by it.
    const std::vector<uint8_t> later = runOn(e);

    // A fresh container and storage; the entity comes back under its handle.
    DestroyEntityContainer();
    rend::ParticlesStorage::Destroy();
    rend::Scene::ResetItems();
    m_storage = rend::ParticlesStorage::Create();
    m_container = CreateEntityContainer();
    EffectEntity* loaded = EffectEntity::Cast(m_container->SpawnEntityForLoad("EffectEntity", "fx", handle));
    ASSERT_NE(loaded, nullptr);
    // Writing left the position at the end, so it is rewound before the load reads.
    saved.SetReadPos(0);
    loaded->LoadRuntime(saved);
    EXPECT_FALSE(saved.Refused());
    // A load that reads fewer bytes than were written would shift everything stored after this
    // entity.
    EXPECT_EQ(saved.Remaining(), 0u);
    // The name was set with a forward slash and comes back with a backslash, the form in which it
    // is kept.
    EXPECT_STREQ(loaded->GetEffectName(), "particles\\sparks");
    EXPECT_EQ(loaded->Instance().lastPosition, loaded->GetEffectPosition());
    SaveGame again;
    loaded->SaveRuntime(again);
    EXPECT_EQ(again.Bytes(), saved.Bytes());
    // Equal bytes right after loading could still hide state that is not saved; equal bytes after
    // ten more frames show that the loaded effect also behaves the same.
    EXPECT_EQ(runOn(loaded), later);
}

}  // namespace
}  // namespace vk2::ai::test
