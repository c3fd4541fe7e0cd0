// The shipped "Arrow" def as the GPS arrow: the rules spawn it for a target,
// keep it out of the scene's drawing and its shadows, and remove it with
// the target.
#include <fstream>
#include <iterator>

#include "entity/gameplay_rules.h"
#include "vehicle_fixture.h"

namespace vk2::ai::test {
namespace {

class GpsArrowDefTest : public VehicleWorldTest {
protected:
    void SetUp() override {
        VehicleWorldTest::SetUp();
        std::ifstream in(std::string(VK2_SOURCE_DATA_DIR) + "/gamedata/def/vehicles.lua", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        AddDefs("Def = Def or {}\n" + text);
    }
};

TEST_F(GpsArrowDefTest, TheShippedArrowIsSpawnedForATargetAndRemovedWithIt) {
    GameplayRules rules;
    BaseEntity* target = m_container->SpawnEntityByDefName("not_a_part", "Gate1");
    ASSERT_NE(target, nullptr);
    rules.SetGpsTarget(target);
    BaseEntity* arrow = GetEntityByHandle(rules.GetGpsArrow());
    ASSERT_NE(arrow, nullptr);
    EXPECT_STREQ(arrow->GetEntityDefName(), "Arrow");
    EXPECT_TRUE(arrow->HasFlag(EntityFlags::kAlwaysVisible));
    EXPECT_FALSE(arrow->HasFlag(EntityFlags::kCastShadows));
    EXPECT_EQ(rules.GetGpsTarget(), target->GetHandle());
    rules.SetGpsTarget(nullptr);
    EXPECT_TRUE(arrow->IsRemoved());
}

}  // namespace
}  // namespace vk2::ai::test
