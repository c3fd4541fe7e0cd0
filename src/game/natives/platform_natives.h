#pragma once
// Script natives of online-platform services: sessions, sign-in, rich
// presence, leaderboards and the capture of a second controller. No such
// service exists here: each checks its arguments and answers from the
// platform user state or with a fixed value. Several names share one
// function.
namespace vk2 {

struct NativeArgs;

namespace natives {

// Nothing happens: ShowWindowsLiveGuideUI checks nothing, the rest want no
// arguments.
int PlatformNoCheckNothing(NativeArgs* a);
int PlatformNothing(NativeArgs* a);
// No arguments; false / true.
int PlatformFalse(NativeArgs* a);
int PlatformTrue(NativeArgs* a);
int XLiveGetSessionGameMode(NativeArgs* a);
int XLiveGetSearchResult(NativeArgs* a);
int PsnGetSearchResult(NativeArgs* a);
// Session requests: false after the checks.
int PlatformServerStart(NativeArgs* a);
int PlatformSearchSession(NativeArgs* a);
int PlatformSearchAndConnectSession(NativeArgs* a);
int PlatformConnectSession(NativeArgs* a);
// Reports that go nowhere.
int PlatformReportTwoNumbers(NativeArgs* a);
int PlatformReportOneNumber(NativeArgs* a);
// Session and sign-in queries.
int PlatformIsSessionActive(NativeArgs* a);
int XIsUserSignedIn(NativeArgs* a);
int XGetSignedInUsersCount(NativeArgs* a);
int IsPlayerSignedIn(NativeArgs* a);
int IsLiveSignedIn(NativeArgs* a);
// Leaderboards.
int FetchLeaderboardStats(NativeArgs* a);
int GetLeaderboardTotalRows(NativeArgs* a);
int HasLocalPlayerRank(NativeArgs* a);
int GetLeaderboardPrimaryPlayerStats(NativeArgs* a);
int GetLeaderboardPlayerStats(NativeArgs* a);
int SetLeaderboardPlayerStats(NativeArgs* a);
int SaveLeaderboardStats(NativeArgs* a);
int ShowLeaderboardGamerCardUI(NativeArgs* a);

}  // namespace natives

}  // namespace vk2
