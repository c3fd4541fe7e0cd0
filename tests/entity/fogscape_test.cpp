// Fogscapes and the environment settings' list of them: which one becomes
// current, the blend toward it, the visits per think, the list's limits,
// its saved form, and the script method Apply.
#include <string>
#include <vector>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "core/console/cvar_table.h"
#include "entity/effect_entity.h"
#include "entity/env_fogscape.h"
#include "entity/environment_settings.h"
#include "entity/save_game.h"
#include "entity_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "physics/physics_world_hooks.h"
#include "render/commands/render_commands.h"
#include "support/log_capture.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Places fogscapes around a camera at the origin and checks how the environment settings entity
// lists them and picks the current one. PostSpawn adds a fogscape to that entity's list, so
// MakeEnv has to come before MakeFogscape. Update compares one fogscape with the current one, and
// a change of current starts a fog blend toward its values; the settings' Think makes such visits
// in turn. The physics world supplies the walls that block sight. That world, the scene camera,
// the clock and the fog variables are shared state, which the fixture sets up and restores.
class FogscapeTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        PhysicsWorld::Init();
        // Default hooks, so that none installed earlier in the process stay in force.
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
        ASSERT_TRUE(PhysicsWorld::CreateWorld());
        ASSERT_TRUE(LoadDefs(R"(Def = {
            env = { class = 'EnvironmentSettings' },
            EffectEntity = { class = 'EffectEntity' },
            fogscape = { class = 'EnvFogscape' },
        })"));
        rend::SceneState& s = rend::GetSceneState();
        m_savedCamera = s.currentCamera;
        // With no current camera the scene's own one is the viewpoint. At the origin, a fogscape's
        // coordinates give its distance directly.
        s.currentCamera = nullptr;
        s.ownCamera.position = {0, 0, 0};
        GameClock::gameTime = 10.0f;
    }
    void TearDown() override {
        rend::GetSceneState().currentCamera = m_savedCamera;
        // The walls belong to the physics world, so they are removed while it still exists.
        for (PhysicsObject* o : m_walls) PhysicsWorld::RemoveObject(o);
        PhysicsWorld::DestroyWorld();
        for (CVar* v : {&cvars::g_fogColor, &cvars::g_fogNearDist, &cvars::g_fogFarDist, &cvars::g_fogPower,
                        &cvars::g_fogThreshold, &cvars::g_fogBlendTime})
            v->SetString(v->DefaultText());
        GameClock::gameTime = 0.0f;
        EntityTest::TearDown();
    }
    EnvironmentSettings* MakeEnv() {
        return static_cast<EnvironmentSettings*>(m_container->SpawnEntityByDefName("env", "map_env_settings"));
    }
    // A spawned fogscape at a position with a far distance, after PostSpawn.
    EnvFogscape* MakeFogscape(const Vec3& at, float fogEnd = 500.0f, bool* spawned = nullptr) {
        auto* f = static_cast<EnvFogscape*>(m_container->SpawnEntityByDefName("fogscape", nullptr));
        f->SetPosition(at);
        f->m_fogEnd = fogEnd;
        // Position and distance are set before PostSpawn runs. The entity is returned even when
        // PostSpawn fails, and the caller learns of the failure through the optional flag.
        const bool ok = f->PostSpawn();
        if (spawned) *spawned = ok;
        return f;
    }
    void Wall(const Vec3& at) {
        // The box is thin along z, so it screens what lies behind it on that axis. The list keeps
        // it for removal in TearDown.
        m_walls.push_back(PhysicsWorld::CreateStaticBox(nullptr, {5.0f, 5.0f, 0.5f}, Matrix44::FromTranslation(at), 1));
    }

    rend::Camera* m_savedCamera = nullptr;
    std::vector<PhysicsObject*> m_walls;
};

TEST_F(FogscapeTest, TheNearestSeenEnabledOneBecomesCurrent) {
    EnvironmentSettings* env = MakeEnv();
    EnvFogscape* far = MakeFogscape({60, 0, 0}, 100.0f);
    EnvFogscape* walled = MakeFogscape({0, 0, 20}, 200.0f);
    EnvFogscape* outside = MakeFogscape({0, 0, -120}, 300.0f);
    Wall({0, 0, 10});
    EXPECT_FALSE(EnvFogscape::IsNearCamera(walled));
    EXPECT_FALSE(EnvFogscape::IsNearCamera(outside));
    EXPECT_TRUE(EnvFogscape::IsNearCamera(far));
    // The order matters: walled stands at 20 and is visited first. If it were accepted in spite of
    // the wall, far at 60 could not displace it.
    for (EnvFogscape* f : {walled, outside, far}) EnvFogscape::Update(f);
    EXPECT_EQ(env->GetCurrentFogscape(), far);
    EXPECT_TRUE(env->Blend().Running());
    EXPECT_EQ(env->Blend().to.end, 100.0f);

    // A tie keeps the current one; a nearer one takes over.
    EnvFogscape* tie = MakeFogscape({-60, 0, 0});
    // Also 60 from the camera, on the other side. A fogscape must be strictly nearer to take over,
    // which stops two equal ones from swapping back and forth.
    EnvFogscape::Update(tie);
    EXPECT_EQ(env->GetCurrentFogscape(), far);
    EnvFogscape* near = MakeFogscape({10, 0, 0}, 50.0f);
    near->AcceptEvent("Disable", nullptr, nullptr, Variant());
    // At 10 it is much nearer than far at 60, so being disabled is the one thing that keeps it
    // out.
    EnvFogscape::Update(near);
    EXPECT_EQ(env->GetCurrentFogscape(), far);
    near->AcceptEvent("Enable", nullptr, nullptr, Variant());
    EnvFogscape::Update(near);
    EXPECT_EQ(env->GetCurrentFogscape(), near);
    // Disabled, the current one stays current until another qualifies.
    near->AcceptEvent("Disable", nullptr, nullptr, Variant());
    // The current one still stands at 10 and far at 60, yet far wins: a disabled current fogscape
    // no longer counts in the distance comparison.
    EnvFogscape::Update(far);
    EXPECT_EQ(env->GetCurrentFogscape(), far);

    // A property set on any fogscape restarts the blend toward the current.
    GameClock::gameTime = 20.0f;
    cvars::g_fogNearDist.SetFloat(3.0f);
    // The key goes to tie, which is not current. The new blend starts from the variables (near
    // distance 3) and still aims at far's end of 100, not at tie's values.
    EXPECT_TRUE(tie->SetProperty("fog_start", "9"));
    EXPECT_EQ(env->Blend().startTime, 20.0f);
    EXPECT_EQ(env->Blend().from.start, 3.0f);
    EXPECT_EQ(env->Blend().to.end, 100.0f);
    EXPECT_FALSE(tie->SetProperty("no_such_key", "1"));
}

TEST_F(FogscapeTest, ThinkVisitsTwoInTurn) {
    EnvironmentSettings* env = MakeEnv();
    std::vector<EnvFogscape*> f;
    for (int i = 0; i < 5; ++i) f.push_back(MakeFogscape({0, 0, 50.0f + float(i)}, 100.0f + float(i)));
    // Later ones stand nearer, so of the two visited in a frame the second
    // ends current.
    for (int i = 0; i < 5; ++i) f[i]->SetPosition({0, 0, 50.0f + float(4 - i)});
    std::vector<EnvFogscape*> order;
    for (int frame = 0; frame < 3; ++frame) {
        // Clearing the current one makes each recorded result depend on that frame's visits alone,
        // not on a winner carried over from the frame before.
        env->SetCurrentFogscape(nullptr);
        env->Think();
        order.push_back(env->GetCurrentFogscape());
    }
    // Frames visit (0, 1), (2, 3), (4, 0).
    EXPECT_EQ(order, (std::vector<EnvFogscape*>{f[1], f[3], f[4]}));
    // One fogscape is visited every frame.
    for (int i = 4; i >= 1; --i) f[i]->Remove();
    ASSERT_EQ(env->GetFogscapeCount(), 1u);
    for (int frame = 0; frame < 2; ++frame) {
        env->SetCurrentFogscape(nullptr);
        env->Think();
        EXPECT_EQ(env->GetCurrentFogscape(), f[0]);
    }
}

TEST_F(FogscapeTest, ListLimitsAndMissingSettings) {
    {
        LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
        bool spawned = true;
        // Without a settings entity PostSpawn fails with an error but the entity exists, and
        // removing it reports a second error.
        EnvFogscape* lonely = MakeFogscape({0, 0, 5}, 500.0f, &spawned);
        EXPECT_FALSE(spawned);
        lonely->Remove();
        EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                    "Could not find global EnvSettings instance while spawning EnvFogscape",
                                    "Could not find global EnvSettings instance while removing EnvFogscape"}));
    }
    EnvironmentSettings* env = MakeEnv();
    std::vector<EnvFogscape*> f;
    for (int i = 0; i < 128; ++i) f.push_back(MakeFogscape({0, 0, 90}));
    // Starts after the list is full, so the errors checked below belong to the extra fogscape.
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // At distance 1 it is nearer than the 128 others at 90, so it would become current if any
    // think visited it.
    EnvFogscape* extra = MakeFogscape({0, 0, 1});
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Too many EnvFogscapes (maximum 128 allowed)"}));
    EXPECT_EQ(env->GetFogscapeCount(), 128u);
    // Two visits per think make 256, enough to pass through the full list twice.
    for (int i = 0; i < 128; ++i) env->Think();
    EXPECT_NE(env->GetCurrentFogscape(), extra);
    EXPECT_NE(env->GetCurrentFogscape(), nullptr);
    // It was never listed, so removing it must not take out another entry.
    extra->Remove();
    ASSERT_EQ(env->GetFogscapeCount(), 128u);
    // Removing one keeps the others in order; the current one goes too.
    env->SetCurrentFogscape(f[5]);
    f[5]->Remove();
    EXPECT_EQ(env->GetCurrentFogscape(), nullptr);
    ASSERT_EQ(env->GetFogscapeCount(), 127u);
    // Entries behind the removed one move down by one: entry 4 is still f[4], and entry 5 is now
    // f[6].
    for (uint32_t i = 0; i < 127; ++i) EXPECT_EQ(env->GetFogscape(i), f[i < 5 ? i : i + 1]) << i;
}

TEST_F(FogscapeTest, SavedListAndValues) {
    EnvironmentSettings* env = MakeEnv();
    EnvFogscape* a = MakeFogscape({0, 0, 5});
    EnvFogscape* b = MakeFogscape({0, 0, 6});
    // The save takes its fog values from the variables: 321 is set there and in no entity member.
    cvars::g_fogFarDist.SetFloat(321.0f);
    SaveGame base, save;
    env->BaseEntity::SaveRuntime(base);
    env->SaveRuntime(save);
    // What the settings add to the base entity's data: a 4-byte count, two 4-byte handles and five
    // 4-byte fog values, 36 bytes in all.
    ASSERT_EQ(save.Size() - base.Size(), 4u + 2 * 4u + 5 * 4u);

    // The list comes back with its handles; the values go to the variables.
    b->Remove();
    // The entity has to be really gone before loading, so that its saved handle no longer finds
    // anything.
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    cvars::g_fogFarDist.SetFloat(1.0f);
    save.SetReadPos(0);
    env->LoadRuntime(save);
    EXPECT_EQ(env->GetFogscapeCount(), 2u);
    EXPECT_EQ(env->GetFogscape(0), a);
    EXPECT_EQ(env->GetFogscape(1), nullptr);  // names no fogscape any more
    EXPECT_EQ(cvars::g_fogFarDist.GetFloat(), 321.0f);
    env->Think();  // skips the empty entry

    // A count of 0 keeps the list; a huge count is bounded by the bytes left.
    struct Case {
        uint32_t count;
        uint32_t handles;
        uint32_t listed;
    };
    // The first case finds the list of two from the load above and keeps it. In the second, three
    // handles are 12 bytes, so at most three entries are read. In the third, 200 handles are
    // present, but the list holds no more than 128.
    for (const Case& c : {Case{0, 0, 2}, Case{0xFFFFFFFFu, 3, 3}, Case{500, 200, 128}}) {
        SaveGame image;
        env->BaseEntity::SaveRuntime(image);
        image.WriteUInt(c.count);
        for (uint32_t i = 0; i < c.handles; ++i) image.WriteInt(a->GetHandle());
        image.SetReadPos(0);
        // The image ends after the handles, without the five fog values, so loading must also cope
        // with data that runs out.
        env->LoadRuntime(image);
        EXPECT_EQ(env->GetFogscapeCount(), c.listed) << c.count;
    }
    // A handle of an entity that is no fogscape becomes an empty entry.
    SaveGame image;
    env->BaseEntity::SaveRuntime(image);
    image.WriteUInt(2);
    // The handle of the settings entity itself: it finds a live entity, but one of the wrong
    // class.
    image.WriteInt(env->GetHandle());
    image.WriteInt(a->GetHandle());
    image.SetReadPos(0);
    env->LoadRuntime(image);
    EXPECT_EQ(env->GetFogscape(0), nullptr);
    EXPECT_EQ(env->GetFogscape(1), a);
}

TEST_F(FogscapeTest, ApplyScriptMethodAndScreenEffect) {
    EnvironmentSettings* env = MakeEnv();
    // Written directly to the member, which pushes nothing; the variable changes when the script
    // calls Apply.
    env->m_fogEnd = 250.0f;
    ASSERT_TRUE(Run("E = SystemGetGlobalObject('EntityContainer'):FindEntityByName('map_env_settings')"));
    ASSERT_TRUE(Run("E:Apply()"));
    EXPECT_EQ(cvars::g_fogFarDist.GetFloat(), 250.0f);

    // A screen effect is made at spawn, kept out of level files; without
    // particles it goes after its think.
    env->m_areaScreenEffect = "rain_drops";
    const int before = m_container->GetNumEntities();
    ASSERT_TRUE(env->PostSpawn());
    ASSERT_EQ(m_container->GetNumEntities(), before + 1);
    // New entities go to the end of the list, so the old count is the index of the effect.
    BaseEntity* fx = m_container->Entities().At(before);
    EXPECT_STREQ(fx->GetClassInfo()->name, "EffectEntity");
    EXPECT_TRUE(fx->HasFlag(EntityFlags::kSpawnedByParent));
    EXPECT_EQ(env->m_sunFlareTexture, "textures\\star_smooth");
}

TEST_F(FogscapeTest, DebugDrawing) {
    rend::InitRenderCommandLists();
    rend::SwapRenderCommandLists();
    rend::SwapRenderCommandLists();
    EnvironmentSettings* env = MakeEnv();
    // A distinctive colour, so that the line in the expected list can be recognised as the one
    // showing this member.
    env->m_diffuseColor = 0xFF123456u;
    EnvFogscape* plain = MakeFogscape({0, 0, 6});
    EnvFogscape* current = MakeFogscape({0, 0, 5});
    current->m_fogColor = 0xFF804020u;
    env->SetCurrentFogscape(current);
    EffectEntity* fx = EffectEntity::Create();
    ASSERT_NE(fx, nullptr);
    // Commands recorded before this point are skipped in the comparison.
    const uint32_t start = rend::RecordingCommandCount();
    plain->DrawDebug();
    current->DrawDebug();
    env->DrawDebug();
    fx->DrawDebug();
    std::vector<std::pair<uint32_t, uint32_t>> drawn;  // opcode, colour (0 for axes)
    const rend::RenderCommand* c = rend::RecordingCommands();
    // Axes commands are entered with colour 0 instead of their b field, so that field does not
    // affect the comparison.
    for (uint32_t i = start; i < rend::RecordingCommandCount(); ++i)
        drawn.push_back({c[i].opcode, c[i].opcode == rend::kOpDebugAxes ? 0u : uint32_t(c[i].b)});
    // Shutting down comes after the copy into drawn, because c points into the command list.
    rend::ShutdownRenderCommandLists();
    // Each point has its fogscape's fog colour with the alpha replaced by 0x99: 0xFF804020 becomes
    // 0x99804020. A radius follows the current fogscape's point, but not the plain one's.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {rend::kOpDebugPoint, 0x99101010u}, {rend::kOpDebugPoint, 0x99804020u}, {rend::kOpDebugRadius, 0xFF00FF00u},
        {rend::kOpDebugAxes, 0u},           {rend::kOpDebugBox, 0xFFFF00FFu},   {rend::kOpDebugLine, 0xFF123456u},
        {rend::kOpDebugBox, 0xFF009900u},   {rend::kOpDebugAxes, 0u},
    };
    EXPECT_EQ(drawn, expected);
}

}  // namespace
}  // namespace vk2::ai::test
