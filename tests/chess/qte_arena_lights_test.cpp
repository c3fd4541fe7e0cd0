// The quick-time arena's lights: read from the fight's settings, placed in
// the arena's frame while the fight runs and taken away when it stops; bad
// entries are left out with their reason.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chess/battle/chess_piece_entity.h"
#include "chess/battle/qte_system.h"
#include "entity/animated_entity_fixture.h"
#include "world/drawing/scene_lights.h"

namespace vk2::ai::test {
namespace {

class QteArenaLightsTest : public AnimatedTest {
protected:
    void SetUp() override
    {
        AnimatedTest::SetUp();
        rend::Scene::ResetLights();
        RegisterChessPieceClasses();
        MakeModel({{-1, {}, {}}, {0, {0, 1, 0}, {}}});
        ASSERT_TRUE(LoadDefs(R"(Def = {
            Anim_WhitePawn = { class = 'ChessPieceEntity', model = 'm', health = 2, damageable = true },
            Anim_BlackPawn = { class = 'ChessPieceEntity', model = 'm', health = 1, damageable = true },
        })"));
        GetQteSystem().Register();
    }
    void TearDown() override
    {
        GetQteSystem().Stop();
        GetQteSystem().Unregister();
        rend::Scene::ResetLights();
        AnimatedTest::TearDown();
    }
    // QTE_Prepare with the pawns on an arena at (10, 0, -6) facing +x and the
    // given Lua list as its lights.
    bool Prepare(const std::string& lights)
    {
        return Run("ok = QTE_Prepare({ piece1_def = 'Anim_WhitePawn', piece2_def = 'Anim_BlackPawn', "
                   "arena_pos = Vec3(10, 0, -6), arena_dir = Vec3(1, 0, 0), arena_lights = " +
                   lights + " })") &&
               RunBool("ok");
    }
    // The fight's own error lines (the fixture's bare model logs its own).
    static std::vector<std::string> PrepareErrors(const LogCapture& log)
    {
        std::vector<std::string> out;
        for (const std::string& line : log.Errors())
            if (line.rfind("QTE_Prepare", 0) == 0) out.push_back(line);
        return out;
    }
    bool RunBool(const std::string& expression)
    {
        if (!Run("result_ = (" + expression + ") and true or false")) return false;
        lua_State* L = g_scriptServer.GetState();
        lua_getglobal(L, "result_");
        const bool b = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return b;
    }
};

TEST_F(QteArenaLightsTest, LightsStandInTheArenasFrameWhileTheFightRuns)
{
    const uint8_t other = rend::Scene::AddLight({{50, 5, 50}, 1, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 1});
    ASSERT_TRUE(Prepare("{ { offset = Vec3(2, 6, -1), inner = 1, outer = 9, color = '0xFF102030', intensity = 0.5 },"
                        "  { offset = Vec3(0, 3, 0), inner = 0, outer = 4, color = 0xFFFFFFFF } }"));
    QteSystem& q = GetQteSystem();
    ASSERT_EQ(q.GetArenaLights().Count(), 2);
    EXPECT_EQ(rend::Scene::CountLights(), 3u);
    const Matrix44& arena = q.GetArena();
    const Vec3 expected = arena.GetRow(0) * 2.0f + arena.GetRow(1) * 6.0f - arena.GetRow(2) + Vec3{10, 0, -6};
    const rend::LightDesc a = rend::Scene::GetLightDesc(q.GetArenaLights().Index(0));
    EXPECT_NEAR((a.position - expected).Length(), 0.0f, 1e-4f);
    // Up is up, and the fight runs along +x.
    EXPECT_NEAR(a.position.y, 6.0f, 1e-4f);
    EXPECT_NEAR(a.position.x, 9.0f, 1e-4f);
    EXPECT_EQ(a.innerRadius, 1.0f);
    EXPECT_EQ(a.outerRadius, 9.0f);
    EXPECT_EQ(a.diffuseColor, 0xFF102030u);
    EXPECT_EQ(a.intensity, 0.5f);
    const rend::LightDesc b = rend::Scene::GetLightDesc(q.GetArenaLights().Index(1));
    EXPECT_EQ(b.diffuseColor, 0xFFFFFFFFu);
    EXPECT_EQ(b.intensity, 1.0f);

    // A second fight replaces the lights; stopping takes them away and
    // leaves the scene's own light.
    ASSERT_TRUE(Prepare("{ { offset = Vec3(0, 5, 0), inner = 1, outer = 6 } }"));
    EXPECT_EQ(rend::Scene::CountLights(), 2u);
    q.Stop();
    EXPECT_EQ(q.GetArenaLights().Count(), 0);
    EXPECT_EQ(rend::Scene::CountLights(), 1u);
    EXPECT_NE(rend::Scene::GetLight(other), nullptr);
    // A fight without lights adds none.
    ASSERT_TRUE(Prepare("nil"));
    EXPECT_EQ(rend::Scene::CountLights(), 1u);
}

TEST_F(QteArenaLightsTest, ALightIndexTakenOverMeanwhileIsLeftAlone)
{
    ASSERT_TRUE(Prepare("{ { offset = Vec3(0, 5, 0), inner = 1, outer = 6 } }"));
    const uint8_t index = GetQteSystem().GetArenaLights().Index(0);
    // The scene emptied (a level load) and the index given to a new light.
    rend::Scene::ResetLights();
    ASSERT_EQ(rend::Scene::AddLight({{-30, 2, 7}, 1, 3, 0xFFFFFFFFu, 0xFFFFFFFFu, 1}), index);
    GetQteSystem().Stop();
    ASSERT_NE(rend::Scene::GetLight(index), nullptr);
    EXPECT_EQ(rend::Scene::GetLightDesc(index).position.x, -30.0f);
}

TEST_F(QteArenaLightsTest, BadEntriesAreLeftOutWithTheirReason)
{
    struct Case {
        const char* entry;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"5", "not a table"},
        {"{ inner = 1, outer = 4 }", "no offset"},
        {"{ offset = Vec3(0, 1, 0), inner = 4, outer = 4 }", "the outer radius is not above the inner one"},
        {"{ offset = Vec3(0, 1, 0), inner = -1, outer = 4 }", "a radius is out of 0..100"},
        {"{ offset = Vec3(0, 1, 0), outer = 400 }", "a radius is out of 0..100"},
        {"{ offset = Vec3(0, 1, 0), outer = 4, intensity = 9 }", "the intensity is out of 0..8"},
        {"{ offset = Vec3(0, 1, 0), outer = 4, intensity = 0/0 }", "the intensity is out of 0..8"},
        {"{ offset = Vec3(0, 1, 0), outer = 4, color = 'red' }", "the colour is not ARGB"},
        {"{ offset = Vec3(0, 1, 0), outer = 4, color = {} }", "the colour is not ARGB"},
        {"{ offset = Vec3(0, 1, 0), outer = 4, color = '0x1FFFFFFFF' }", "the colour is not ARGB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        LogCapture log;
        // The bad entry between two sound ones: the fight goes on with those.
        ASSERT_TRUE(Prepare(std::string("{ { offset = Vec3(0, 5, 0), outer = 6 }, ") + c.entry +
                            ", { offset = Vec3(1, 5, 0), outer = 6 } }"));
        EXPECT_EQ(GetQteSystem().GetArenaLights().Count(), 2);
        const std::vector<std::string> errors = PrepareErrors(log);
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0], std::string("QTE_Prepare: arena light 2 is left out (") + c.reason + ")");
        GetQteSystem().Stop();
    }
    {
        // Not a list at all: no lights, the fight still starts.
        LogCapture log;
        ASSERT_TRUE(Prepare("'bright'"));
        EXPECT_EQ(GetQteSystem().GetArenaLights().Count(), 0);
        EXPECT_EQ(PrepareErrors(log),
                  std::vector<std::string>{"QTE_Prepare: arena_lights is not a list; the arena stays unlit"});
        GetQteSystem().Stop();
    }
    // Five lights: the fifth is left out, the fight still starts.
    LogCapture log;
    ASSERT_TRUE(Prepare("{ { offset = Vec3(0, 5, 0), outer = 6 }, { offset = Vec3(1, 5, 0), outer = 6 },"
                        "  { offset = Vec3(2, 5, 0), outer = 6 }, { offset = Vec3(3, 5, 0), outer = 6 },"
                        "  { offset = Vec3(4, 5, 0), outer = 6 } }"));
    EXPECT_EQ(GetQteSystem().GetArenaLights().Count(), 4);
    const std::vector<std::string> errors = PrepareErrors(log);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "QTE_Prepare: only 4 arena lights are used (5 given)");
}

}  // namespace
}  // namespace vk2::ai::test
