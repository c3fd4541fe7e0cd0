// The online-platform natives: their argument checks and the answers they
// give from the platform user state.
#include "game/natives/platform_natives.h"

#include <gtest/gtest.h>

#include "app/input/platform_user_state.h"
#include "game/natives/script_natives.h"
#include "script/script_fixture.h"

namespace vk2::test {
namespace {

// Runs script expressions against the registered natives. The sign-in state they read is one
// object shared through GetPlatformUserState(), so a test writes to it directly and the next Show
// sees the change.
class PlatformNativesTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        ScriptNatives::Register();
    }
    void TearDown() override
    {
        // The state outlives the fixture. Without this reset, masks set by one test would still be
        // there for a later one in the same process, and the nobody-signed-in answers depend on
        // the default state.
        GetPlatformUserState() = PlatformUserState{};
        ScriptTest::TearDown();
    }
};

TEST_F(PlatformNativesTest, AnswersForNobodySignedIn)
{
    struct Case {
        const char* expression;
        const char* shown;  // or the error, after "error: "
    };
    // The two kinds of argument message count differently. In FetchLeaderboardStats(0, 0, 10, 1,
    // true) the fourth argument is wrong and is reported as #3, counted from zero; with only four
    // arguments given, the absent fifth is reported as index '5', counted from one.
    const Case cases[] = {
        {"XGetSignedInUsersCount()", "0"},
        {"XIsUserSignedIn(0)", "false"},
        {"XIsUserSignedIn(7)", "false"},
        {"IsPlayerSignedIn()", "false"},
        {"IsLiveSignedIn()", "false"},
        {"XLiveIsSessionActive()", "false"},
        {"PsnIsSessionActive()", "false"},
        {"XLiveStartSession()", "false"},
        {"PsnReceiveInvitation()", "false"},
        {"IsMultiplayerPrivilegeAllowed()", "true"},
        {"XLiveGetSessionGameMode()", "0"},
        {"type(XLiveGetSearchResult())", "table"},
        {"type(PsnGetSearchResult(1, 2))", "table"},
        {"ShowWindowsLiveGuideUI(1, 2)", "nil"},
        {"XLiveServerStart(true, 1, 'map', 2, 4)", "false"},
        {"PsnServerStart(true, 1, 'map', 2, 4, {})", "false"},
        {"XLiveSearchSession(false, 1)", "false"},
        {"XLiveConnectSession(0)", "false"},
        {"XSetRichPresence(1)", "nil"},
        {"GetLeaderboardTotalRows(0, 'x')", "0"},
        {"type(GetLeaderboardPlayerStats(0, 1))", "table"},
        {"ShowLeaderboardGamerCardUI(0, 1)", "false"},
        {"select(2, FetchLeaderboardStats(0, 0, 10, false, true))", "false"},
        {"type(FetchLeaderboardStats(0, 0, 10, false, true))", "table"},
        {"XLiveStartSession(1)", "error: Wrong arguments count: 0 expected, but got 1"},
        {"XSaveTitleSpecificSettings(1)", "error: Wrong arguments count: 0 expected, but got 1"},
        {"FetchLeaderboardStats(0, 0, 10, false)", "invalid argument index '5'"},
        {"FetchLeaderboardStats(0, 0, 10)", "invalid argument index '4'"},
        {"FetchLeaderboardStats(0, 0)", "error: Not enough arguments: 3 expected, but got just 2"},
        {"FetchLeaderboardStats(0, 0, 10, 1, true)", "error: Bad #3 argument type: bool expected"},
        {"HasLocalPlayerRank(0, 1)", "error: 1"},
        {"GetLeaderboardPrimaryPlayerStats(0)", "error: 0"},
        {"SaveLeaderboardStats()", "error: #undefined error#"},
        {"XLiveServerStart(1, 1, 'map', 2, 4)", "error: Bad #0 argument type: bool expected"},
        {"SetLeaderboardPlayerStats(0, 1, 2)", "error: Bad #2 argument type: table expected"},
    };
    for (const Case& c : cases) {
        const std::string shown = Show(c.expression);
        // A substring match, so a row may hold just part of a message, as the "invalid argument
        // index" rows do. EXPECT lets the remaining rows run after a mismatch.
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.expression << " gave " << shown;
    }
}

TEST_F(PlatformNativesTest, TheSignInStateIsWhatTheQueriesRead)
{
    // One bit per user index: 0x5 is binary 101, users 0 and 2, hence the count of 2 and the true
    // answer for index 2 below.
    GetPlatformUserState().signedInMask = 0x5;
    GetPlatformUserState().onlineMask = 0x1;
    EXPECT_EQ(Show("XGetSignedInUsersCount()"), "2");
    EXPECT_EQ(Show("XIsUserSignedIn(2)"), "true");
    EXPECT_EQ(Show("IsPlayerSignedIn()"), "true");
    EXPECT_EQ(Show("IsLiveSignedIn()"), "true");
    // With nobody signed in, this same call gives an error in the table above; here it gives a
    // plain false.
    EXPECT_EQ(Show("HasLocalPlayerRank(0, 1)"), "false");
    // Both masks stay as set, so the answer turns false through the primary index alone.
    GetPlatformUserState().primaryIndex = -1;
    EXPECT_EQ(Show("IsPlayerSignedIn()"), "false");
}

}  // namespace
}  // namespace vk2::test
