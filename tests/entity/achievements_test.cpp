// The achievement list from its script, the lookup by name, and the pending
// queue behind the sign-in state.
#include "entity/achievements.h"

#include <string>

#include <gtest/gtest.h>

#include "app/input/platform_user_state.h"
#include "core/console/console_commands.h"
#include "entity/game_commands.h"
#include "entity/profile.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2::ai {
namespace {

using test::LogCapture;

class AchievementsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g_scriptServer.Init()); }
    void TearDown() override
    {
        Achievements_ClearPending();
        Achievements_Shutdown();
        ProfileShutdown();
        GetPlatformUserState() = PlatformUserState{};
        g_scriptServer.Shutdown();
    }
    // The list as the script table `text` gives it (no file: the script
    // error is logged and the table defined here is read).
    void InitWith(const std::string& text)
    {
        ASSERT_TRUE(g_scriptServer.ExecString(text.c_str(), "test"));
        Achievements_Init();
    }
};

TEST_F(AchievementsTest, TheListTakesValidPairsOnce)
{
    const std::string name31(31, 'a'), name32(32, 'b');
    LogCapture log;
    InitWith("Achievement = { ['" + name31 + "'] = { xlastId = 1 }, ['" + name32 +
             "'] = { xlastId = 2 }, NoId = { other = 3 }, NotATable = 4, [7] = { xlastId = 7 } }");
    EXPECT_TRUE(log.Contains("Script error:")) << log.All();  // the data file is absent here
    EXPECT_TRUE(log.Contains("Achievement '" + name32 + "' has to long name (maximum alowed 31)")) << log.All();
    EXPECT_EQ(Achievements_FindByName(name31.c_str()), 1);
    EXPECT_EQ(Achievements_FindByName(std::string(31, 'A').c_str()), 1);  // case ignored
    EXPECT_EQ(Achievements_FindByName(name32.c_str()), -1);
    EXPECT_EQ(Achievements_FindByName("7"), 7);  // a number key by its text
    EXPECT_EQ(Achievements_FindByName("NoId"), -1);
    EXPECT_EQ(Achievements_List().size(), 2u);
}

TEST_F(AchievementsTest, ARepeatedIdKeepsTheFirstMet)
{
    InitWith("Achievement = { First = { xlastId = 5 }, Second = { xlastId = 5 } }");
    ASSERT_EQ(Achievements_List().size(), 1u);
    // Whichever the table's order met first is the one kept.
    const std::string kept = Achievements_List()[0].name;
    EXPECT_TRUE(kept == "First" || kept == "Second");
    EXPECT_EQ(Achievements_FindByName(kept.c_str()), 5);
    EXPECT_EQ(Achievements_FindByName(kept == "First" ? "Second" : "First"), -1);
}

TEST_F(AchievementsTest, UnlockQueuesForASignedInUserOnly)
{
    InitWith("Achievement = {}");
    ProfileStartup("/nonexistent-user-folder");
    EXPECT_FALSE(Achievements_Unlock(3));  // nobody is signed in here
    EXPECT_TRUE(Achievements_Pending().empty());

    GetPlatformUserState().signedInMask = 1;  // the primary controller 0
    EXPECT_FALSE(Achievements_Unlock(-1));
    EXPECT_TRUE(Achievements_Unlock(3));
    EXPECT_TRUE(Achievements_Unlock(3));
    EXPECT_EQ(Achievements_Pending().size(), 1u);
    for (int id = 100; Achievements_Pending().size() < size_t(kMaxPendingAchievements); ++id)
        ASSERT_TRUE(Achievements_Unlock(id));
    LogCapture log;
    EXPECT_FALSE(Achievements_Unlock(999));
    EXPECT_TRUE(log.Contains("Achievements_Unlock: too many pending achievements, ignoring 999")) << log.All();
    Achievements_Shutdown();
    EXPECT_TRUE(log.Contains("Achievements_Shutdown: there are some pending achivements!"));

    // Without the profile store nothing is queued either.
    Achievements_ClearPending();
    ProfileShutdown();
    EXPECT_FALSE(Achievements_Unlock(4));
}

TEST_F(AchievementsTest, TheConsoleCommandQueuesByName)
{
    InitWith("Achievement = { FirstWin = { xlastId = 12 } }");
    ProfileStartup("/nonexistent-user-folder");
    GetPlatformUserState().signedInMask = 1;
    RegisterGameCommands();
    ExecuteCommandLine("unlockAchievement firstwin");
    ExecuteCommandLine("unlockAchievement nothing");
    EXPECT_EQ(Achievements_Pending(), std::vector<uint32_t>{12});
    LogCapture log;
    ExecuteCommandLine("unlockAchievement");
    EXPECT_TRUE(log.Contains("Specify achievement name"));
}

}  // namespace
}  // namespace vk2::ai
