// The landscape in the game logic: surfaces take game materials by name,
// the scene entity builds one heightfield body per sector that agrees with
// the drawn triangles, and traces report the surface's material.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/game_materials.h"
#include "entity/scene_physics_entity.h"
#include "entity/traces.h"
#include "entity_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "support/log_capture.h"
#include "world/landscape/land_writer.h"
#include "world/landscape/landscape.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

namespace fs = std::filesystem;
using vk2::test::LogCapture;

// 64 x 64 cells of 2 (four sectors): rolling heights, a valley below 0 and
// a steep rock ridge along x > 40 whose surface is 1.
rend::land::LandFile Terrain() {
    // Builds the default terrain: 64 cells a side need 65 vertices a side, so a row holds 65
    // entries and vertex (c, r) sits at r * 65 + c in both arrays.
    rend::land::LandFile f;
    f.width = f.height = 64;
    f.cellSize = 2.0f;
    f.description = "levels/work/land/surfaces.txt";
    f.heights.resize(65 * 65);
    f.surfaces.assign(65 * 65, 0);
    for (uint32_t r = 0; r <= 64; ++r)
        for (uint32_t c = 0; c <= 64; ++c) {
            // Centres the grid on the origin: column 0 lies at x = -64, column 32 at 0 and column
            // 64 at 64.
            const float x = float(c) * 2.0f - 64.0f, z = float(r) * 2.0f - 64.0f;
            float h = 3.0f * std::sin(x * 0.11f) + 2.0f * std::cos(z * 0.07f) - 1.0f;
            // At x = 64 the ridge adds 36, so no height exceeds 3 + 2 - 1 + 36 = 40, and none
            // falls below -3 - 2 - 1 = -6. Down() relies on this: its rays run from y = 55 to y =
            // -9.
            if (x > 40.0f) h += (x - 40.0f) * 1.5f;
            f.heights[r * 65 + c] = h;
            // Surfaces are set per vertex. Column 52 lies at exactly x = 40 and stays 0; the first
            // rock column is 53, at x = 42.
            if (x > 40.0f) f.surfaces[r * 65 + c] = 1;
        }
    return f;
}

// The closest point of triangle abc to p (regions of the triangle's
// Voronoi diagram).
Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    // Tests the corner regions, then the edge regions, and takes the interior last. d1 to d6 are
    // p's offsets from a, b and c, each projected on the edges ab and ac.
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // vc, vb and va are the unscaled barycentric weights of c, b and a. A weight of zero or less
    // means p projects onto or beyond the edge opposite that corner, so the answer may lie on that
    // edge.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Reached only when p projects inside the triangle. Scaling makes the weights add up to 1, so
    // a's share is implied by the two terms added to it.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The distance from p to the drawn triangles of the cells around it (each
// quad split from (r, c) to (r+1, c+1)).
float DistanceToDrawnSurface(const rend::Landscape& l, const Vec3& p) {
    // Searches a window of cells around p and keeps the smallest distance. This holds for a p near
    // the surface; for one far above a steep slope the nearest triangle could lie outside the
    // window.
    const float cell = 1.0f / l.invCellSize;
    const int c0 = int(std::floor((p.x + l.halfSizeX) * l.invCellSize)), r0 = int(std::floor((p.z + l.halfSizeZ) * l.invCellSize));
    // The row stride is l.columns, which counts vertices, not cells.
    auto vertex = [&](int c, int r) {
        const float x = float(c) * cell - l.halfSizeX, z = float(r) * cell - l.halfSizeZ;
        return Vec3{x, l.heights[size_t(r) * l.columns + size_t(c)], z};
    };
    float best = 1e30f;
    // Two cells either side gives a window of 5 x 5 cells, cut at the grid's edge so that r + 1
    // and c + 1 still name existing vertices.
    for (int r = std::max(r0 - 2, 0); r <= std::min(r0 + 2, int(l.height) - 1); ++r)
        for (int c = std::max(c0 - 2, 0); c <= std::min(c0 + 2, int(l.width) - 1); ++c) {
            // Corners go round the quad, so a-d is the drawn diagonal shared by both triangles.
            // Splitting along b-e would give other heights inside the quad.
            const Vec3 a = vertex(c, r), b = vertex(c + 1, r), d = vertex(c + 1, r + 1), e = vertex(c, r + 1);
            for (const Vec3& q : {ClosestOnTriangle(p, a, b, d), ClosestOnTriangle(p, a, d, e)}) {
                const Vec3 v = p - q;
                best = std::min(best, std::sqrt(Dot(v, v)));
            }
        }
    return best;
}

// SetUp only fills the files map; Start() writes it to disk and brings the servers, the game logic
// and the landscape up. A test that needs other content can change the map before it calls
// Start().
class LandscapePhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registration outlives a single test, so it is skipped when an earlier test in the
        // same process has done it.
        if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path() / ("vk2_land_physics_" + std::to_string(getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        // The surface list names three materials but the game defines no Mud, so the surface odd
        // is the case of a name that can't be resolved.
        files = {
            {"scripts/vk2sys.lua", "sys = 1"},
            {"scripts/vk2debug.lua", "dbg = 1"},
            {"scripts/vk2network.lua", "net = 1"},
            {"scripts/AI/main.lua", "ai = {}"},
            {"GameData/materials/main.lua",
             "Materials = { Default = { phys = {} }, Grass = { phys = {} }, Rock = { phys = {} } }"},
            {"GameData/def/main.lua", "Def = { ScenePhysicsEntity = { class = 'ScenePhysicsEntity' } }"},
            {"levels/work/land/Scene.xml", "<Scene><EntityContainer/></Scene>"},
            {"levels/work/land/surfaces.txt",
             "surface grass { material Grass } surface rock { material Rock } surface odd { material Mud }"},
        };
        PhysicsWorld::Init();
        PhysicsWorld::SetHooks(PhysicsWorldHooks{});
    }
    void TearDown() override {
        // Takes things down in roughly the reverse order of Start(). The checks for the logic and
        // the world cover a test that ended before creating them, and the folder goes last, once
        // the file server is shut down.
        if (GameLogic* logic = GetGameLogic()) logic->Shutdown();
        DestroyGameLogic();
        if (PhysicsWorld::HasWorld()) PhysicsWorld::DestroyWorld();
        rend::Landscape::Destroy();
        g_scriptServer.Shutdown();
        FileServer::Shutdown();
        fs::remove_all(m_root);
    }
    // The order matters: files must be on disk before the file server starts, and classes
    // registered before the game logic is created. The landscape is loaded here, ahead of the
    // tests' LoadLevel, which matches its surfaces to game materials.
    GameLogic* Start(const rend::land::LandFile& terrain = Terrain()) {
        for (const auto& [name, text] : files) {
            const fs::path p = m_root / "data" / name;
            fs::create_directories(p.parent_path());
            // The temporary stream closes at the end of the statement, so the text is written out
            // before anything reads it.
            std::ofstream(p) << text;
        }
        const std::vector<uint8_t> land = rend::land::BuildLandFile(terrain);
        std::ofstream(m_root / "data/levels/work/land/land.land", std::ios::binary)
            .write(reinterpret_cast<const char*>(land.data()), std::streamsize(land.size()));
        std::ofstream(m_root / "sources.txt") << (m_root / "data").string() << "\n";
        EXPECT_TRUE(FileServer::Init((m_root / "sources.txt").c_str()));
        EXPECT_TRUE(g_scriptServer.Init());
        // The class registry is shared by the whole process, so entries from an earlier test are
        // dropped first.
        ResetClassRegistry();
        RegisterEntityClasses();
        GameLogic* logic = CreateGameLogic();
        EXPECT_TRUE(logic->Init());
        rend::Landscape* l = rend::Landscape::Create();
        LogCapture log;
        EXPECT_TRUE(l->Load("levels/work/land/land.land")) << log.All();
        rend::GetSceneState().worldBounds = {{-64, -10, -64}, {64, 60, 64}};
        return logic;
    }
    // Shoots a ray straight down with all mask bits set. Ground below y = -9 would be missed.
    static TraceResult Down(float x, float z) {
        TraceResult out;
        TraceLine(nullptr, Vec3{x, 55.0f, z}, Vec3{x, -9.0f, z}, out, ~0u, ~0u);
        return out;
    }
    std::map<std::string, std::string> files;
    fs::path m_root;
};

TEST_F(LandscapePhysicsTest, SurfacesTakeGameMaterialsAndBodiesAgreeWithTheDrawnSurface) {
    GameLogic* logic = Start();
    LogCapture log;
    ASSERT_TRUE(logic->LoadLevel("levels\\work\\land\\", false, false, false, false));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Can't find game material 'Mud', that assigned to landscape surface 'odd'"));
    rend::Landscape* l = rend::GetLandscape();
    GameMaterialManager* materials = GameMaterialManager::Get();
    EXPECT_EQ(l->gameMaterialIds[0], materials->Find("Grass")->GetIndex());
    EXPECT_EQ(l->gameMaterialIds[1], materials->Find("Rock")->GetIndex());
    // A surface whose material is unknown falls back to id 0 and does not make LoadLevel fail.
    EXPECT_EQ(l->gameMaterialIds[2], 0u);

    ASSERT_TRUE(logic->CreateLevelPhysics());
    ScenePhysicsEntity* scene = GetScenePhysicsEntity();
    ASSERT_NE(scene, nullptr);
    // 64 cells a side make two sectors of 32 a side, hence four bodies.
    ASSERT_EQ(scene->LandscapeBodies().size(), 4u);
    for (PhysicsObject* o : scene->LandscapeBodies()) {
        EXPECT_EQ(o->m_ownerFlags, 0x24u);
        EXPECT_EQ(o->m_owner, scene);
    }

    // Rays straight down meet the drawn triangles, sector borders included.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-63.9f, 63.9f);
    // Random points hardly ever fall exactly on a border, so points on x = 0 and z = 0, where
    // sectors meet, and just beside a cell line are added by hand.
    std::vector<std::pair<float, float>> points = {{0, 0}, {-0.0f, 17.3f}, {0.01f, -0.01f}, {-31.99f, 5}};
    for (int i = 0; i < 10000; ++i) points.push_back({u(rng), u(rng)});
    int misses = 0;
    for (auto [x, z] : points) {
        const TraceResult hit = Down(x, z);
        if (hit.object == nullptr || std::fabs(hit.point.y - l->HeightAt(x, z)) > 0.001f) {
            // Reports the first four misses one by one; the total is checked after the loop.
            if (++misses < 5) ADD_FAILURE() << x << " " << z << " hit " << hit.point.y << " drawn " << l->HeightAt(x, z);
        }
    }
    EXPECT_EQ(misses, 0);

    // The rock ridge reports Rock; past the world's max x the wrapped point counts.
    const TraceResult rock = Down(55.0f, 10.0f);
    ASSERT_NE(rock.material, nullptr);
    EXPECT_STREQ(rock.material->GetName(), "Rock");
    const TraceResult grass = Down(-20.0f, 10.0f);
    ASSERT_NE(grass.material, nullptr);
    EXPECT_STREQ(grass.material->GetName(), "Grass");
    // A landscape hit one past the world's max x (64) takes the material of
    // the wrapped point (-63, grass), not the clamped border's (rock).
    rend::Scene::SetWrapFromBounds();
    // The terrain ends at x = 64, so this box gives the ray at x = 65 something to hit. The world
    // is 128 wide, and 65 - 128 = -63.
    PhysicsObject* past =
        PhysicsWorld::CreateStaticBox(PhysicsWorld::DefaultMaterial(), {0.25f, 0.5f, 0.25f},
                                      Matrix44::FromTranslation({65.0f, 50.0f, 10.0f}), 1);
    ASSERT_NE(past, nullptr);
    // With the same owner flags as the sector bodies the hit counts as landscape, so the trace
    // reports Grass although the box was made with the default material.
    past->m_ownerFlags = 0x24u;
    const TraceResult wrapped = Down(65.0f, 10.0f);
    EXPECT_EQ(wrapped.object, past);
    ASSERT_NE(wrapped.material, nullptr);
    EXPECT_STREQ(wrapped.material->GetName(), "Grass");
    // Asked directly, the landscape clamps x to its border and answers Rock; the wrapping belongs
    // to the trace.
    EXPECT_EQ(l->GetGameMaterialAt(65.0f, 10.0f), materials->Find("Rock")->GetIndex());

    // The landscape goes first: the bodies still answer.
    rend::Landscape::Destroy();
    // The bodies must therefore not read heights from the landscape after they are built.
    EXPECT_NE(Down(3.0f, 3.0f).object, nullptr);
    EXPECT_TRUE(logic->ResetWorld());
}

TEST_F(LandscapePhysicsTest, ADeepSectorKeepsItsLowestGround) {
    // One sector of heights -8..2: the body's range comes from its own grid.
    rend::land::LandFile f;
    f.width = f.height = 32;
    f.cellSize = 2.0f;
    f.heights.assign(33 * 33, -8.0f);
    // Raises row 0 alone, the edge at z = -32; the other rows stay at -8.
    for (int c = 0; c <= 32; ++c) f.heights[c] = 2.0f;
    // Has to run before the edits below, since nothing here fills f.sectors by hand.
    rend::land::Complete(f);
    f.sectors[0].bounds[1] = 0.0f;  // stored bounds that leave the pit out
    f.sectors[0].bounds[4] = 1.0f;
    GameLogic* logic = Start(f);
    ASSERT_TRUE(logic->LoadLevel("levels\\work\\land\\", false, false, false, false));
    ASSERT_TRUE(logic->CreateLevelPhysics());
    ASSERT_EQ(GetScenePhysicsEntity()->LandscapeBodies().size(), 1u);
    // Far from the raised row the ground is flat at -8. A body limited to the stored range of 0 to
    // 1 could not be hit there.
    const TraceResult hit = Down(3.0f, 5.0f);
    ASSERT_NE(hit.object, nullptr);
    EXPECT_NEAR(hit.point.y, -8.0f, 0.001f);
}

TEST_F(LandscapePhysicsTest, DroppedSpheresComeToRestOnTheSurface) {
    GameLogic* logic = Start();
    ASSERT_TRUE(logic->LoadLevel("levels\\work\\land\\", false, false, false, false));
    ASSERT_TRUE(logic->CreateLevelPhysics());
    const rend::Landscape* l = rend::GetLandscape();
    struct Spot {
        const char* what;
        float x, z;
    };
    // The flat spot is a local minimum of the rolling heights; the slope
    // lies on the rock ridge (a ball there rolls down it, touching it).
    const Spot spots[] = {{"flat", -14.28f, 44.88f}, {"slope", 50.0f, -20.0f},  {"sector corner", 0.0f, 0.0f},
                          {"rolling", -20.0f, 13.0f}, {"valley", -44.0f, 44.0f}, {"border", 0.0f, -30.0f}};
    std::vector<PhysicsObject*> balls;
    for (const Spot& s : spots) {
        PhysicsBodyParams params;
        params.mass = 1.0f;
        params.linearDamping = 0.5f;
        params.angularDamping = 0.9f;
        // The centre starts 1.5 above the ground with a radius of 0.5, so over flat ground the
        // ball has a gap of 1 to fall.
        balls.push_back(PhysicsWorld::CreateSphere(Matrix44{}, Vec3{s.x, l->HeightAt(s.x, s.z) + 1.5f, s.z}, 0.5f,
                                                   0, params));
        ASSERT_NE(balls.back(), nullptr);
    }
    // 120 steps of 1/60 make two seconds of simulated time.
    for (int i = 0; i < 120; ++i) PhysicsWorld::Step(1.0f / 60.0f);
    for (size_t i = 0; i < balls.size(); ++i) {
        Vec3 p;
        balls[i]->GetPosition(p);
        // Measures to the nearest triangle, not straight down: on a slope of 1.5 a touching ball's
        // centre is about 0.5 * sqrt(1 + 1.5 * 1.5) = 0.9 above the ground below it. A rolling
        // ball passes as long as it keeps contact.
        EXPECT_NEAR(DistanceToDrawnSurface(*l, p), 0.5f, 0.03f) << spots[i].what << " at " << p.x << " " << p.z;
    }
}

}  // namespace
}  // namespace vk2::ai::test
