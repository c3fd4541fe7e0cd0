// The console's add_decal: the named decal (default "decal1", size 1) on
// the entity under the cursor, at the hit point with the surface's normal
// and a tangent across it; nothing without a hit, an entity or a usable
// size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console/console_commands.h"
#include "entity/entity_fixture.h"
#include "game/game_commands.h"
#include "game/tool_targets.h"

namespace vk2::ai::test {
namespace {

struct Call {
    std::string name;
    Vec3 point, normal, tangent;
    float size;
    int bone;
};
std::vector<Call> g_calls;

class MarkedEntity : public BaseEntity {
public:
    void AddDecal(const char* name, const Vec3& point, const Vec3& normal, const Vec3& tangent, float size,
                  int bone) override
    {
        g_calls.push_back({name, point, normal, tangent, size, bone});
    }
};

MarkedEntity* g_target = nullptr;
uint32_t g_mask = 0;
bool HitTarget(uint32_t mask, float, Vec3* hit, BaseEntity** entity)
{
    g_mask = mask;
    *hit = {1, 2, 3};
    if (entity) *entity = g_target;
    return true;
}
bool HitNothing(uint32_t, float, Vec3* hit, BaseEntity** entity)
{
    *hit = {1, 2, 3};
    if (entity) *entity = nullptr;
    return true;
}

class AddDecalCommandTest : public EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        g_calls.clear();
        ClearCommands();
        ASSERT_TRUE(RegisterGameCommands());
    }
    void TearDown() override
    {
        SetCursorPick(nullptr);
        ClearCommands();
        EntityTest::TearDown();
    }
};

TEST_F(AddDecalCommandTest, TheNamedDecalGoesOnTheEntityUnderTheCursor)
{
    MarkedEntity target;
    g_target = &target;
    SetCursorPick(HitTarget);
    ExecuteCommandLine("add_decal");
    ExecuteCommandLine("add_decal 2.5 scorch");
    // Refused sizes and picks without an entity place nothing.
    ExecuteCommandLine("add_decal nan");
    ExecuteCommandLine("add_decal -1");
    SetCursorPick(HitNothing);
    ExecuteCommandLine("add_decal 1 scorch");
    g_target = nullptr;

    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_mask, 131u);
    EXPECT_EQ(g_calls[0].name, "decal1");
    EXPECT_EQ(g_calls[0].size, 1.0f);
    EXPECT_EQ(g_calls[1].name, "scorch");
    EXPECT_EQ(g_calls[1].size, 2.5f);
    for (const Call& c : g_calls) {
        EXPECT_EQ(c.point, (Vec3{1, 2, 3}));
        EXPECT_EQ(c.normal, (Vec3{0, 1, 0}));
        EXPECT_NEAR(c.tangent.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(c.tangent.Dot(c.normal), 0.0f, 1e-3f);
        EXPECT_EQ(c.bone, 0);
    }
}

}  // namespace
}  // namespace vk2::ai::test
