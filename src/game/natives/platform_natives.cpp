/*
 * Answers the scripts' platform, session and leaderboard calls mostly with fixed results: false,
 * zero, an empty table or no value. Arguments are still checked in most natives, so a wrong call
 * fails as it would with a real service behind it. Real state comes from two places only: the
 * platform user state for the sign-in queries and the game logic for saving leaderboard stats. The
 * return value is the number of results pushed, or a checker's code, or -1 with nothing pushed.
 */
#include "game/natives/platform_natives.h"

#include <bit>

#include "app/input/platform_user_state.h"
#include "entity/game_logic.h"
#include "script/native_args.h"
#include "script/native_checks.h"

namespace vk2::natives {

namespace {

// Pushes an empty table and returns 1, so a native with a single table result can return this call
// directly.
int PushNewTable(NativeArgs* a)
{
    ScriptDict t;
    ScriptDict::CreateTable(a->L, t);
    a->PushDict(t);
    return 1;
}

// An optional table argument is read as a table (the accessor raises for
// another type).
void ReadOptionalTable(NativeArgs* a, int i)
{
    // The index counts from 0 and the table itself is discarded; the read serves only as a type
    // check.
    if (a->count > i) a->GetDict(i);
}

}  // namespace

// Accepts any arguments, where PlatformNothing insists on none.
int PlatformNoCheckNothing(NativeArgs*) { return 0; }

int PlatformNothing(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    return 0;
}

int PlatformFalse(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushBool(false);
    return 1;
}

int PlatformTrue(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushBool(true);
    return 1;
}

int XLiveGetSessionGameMode(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushInt(0);
    return 1;
}

int XLiveGetSearchResult(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    return PushNewTable(a);
}

int PsnGetSearchResult(NativeArgs* a) { return PushNewTable(a); }

int PlatformServerStart(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 5, "bnsnn")) return bad;
    // Index 5 is the sixth argument: a call with exactly five passes without this read.
    ReadOptionalTable(a, 5);
    a->PushBool(false);
    return 1;
}

int PlatformSearchSession(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "bn")) return bad;
    ReadOptionalTable(a, 2);
    a->PushBool(false);
    return 1;
}

int PlatformSearchAndConnectSession(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "bn")) return bad;
    a->PushBool(false);
    return 1;
}

int PlatformConnectSession(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    a->PushBool(false);
    return 1;
}

int PlatformReportTwoNumbers(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "nn")) return bad;
    return 0;
}

int PlatformReportOneNumber(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    return 0;
}

// No platform session kind other than none is ever set here.
int PlatformIsSessionActive(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushBool(false);
    return 1;
}

int XIsUserSignedIn(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    a->PushBool(GetPlatformUserState().IsSignedIn(a->GetInt(0)));
    return 1;
}

int XGetSignedInUsersCount(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    // Counts the users in the low four bits; higher bits are ignored. A mask of binary 10101 is
    // cut to 0101 and gives 2.
    a->PushInt(std::popcount(GetPlatformUserState().signedInMask & 0xFu));
    return 1;
}

int IsPlayerSignedIn(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushBool(GetPlatformUserState().IsPrimarySignedIn());
    return 1;
}

int IsLiveSignedIn(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushBool(GetPlatformUserState().IsPrimaryOnline());
    return 1;
}

int FetchLeaderboardStats(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 3, "nnn")) return bad;
    // Arguments 3 and 4 are booleans; a missing one raises the accessor's error.
    for (int i = 3; i <= 4; ++i) {
        // The count is tested first because the type check below would report a missing argument
        // as a wrong type.
        if (i >= a->count) a->GetBool(i);
        if (a->GetType(i) != kScriptBoolean) return a->BadType(i, "bool");
    }
    // The helper's count of 1 is ignored, since the false pushed next makes two results: the table
    // first, then the flag.
    PushNewTable(a);
    a->PushBool(false);
    return 2;
}

int GetLeaderboardTotalRows(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    // The optional second argument is read for its type check alone; the answer stays 0.
    if (a->count > 1) a->GetBool(1);
    a->PushInt(0);
    return 1;
}

int HasLocalPlayerRank(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "nn")) return bad;
    // With no primary user signed in the call ends with -1 and pushes nothing, so that case
    // differs from the false given to a signed-in user.
    if (!GetPlatformUserState().IsPrimarySignedIn()) return -1;
    a->PushBool(false);
    return 1;
}

int GetLeaderboardPrimaryPlayerStats(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "n")) return bad;
    // The same sign-in condition as in HasLocalPlayerRank; GetLeaderboardPlayerStats has none and
    // gives its empty table regardless.
    if (!GetPlatformUserState().IsPrimarySignedIn()) return -1;
    return PushNewTable(a);
}

int GetLeaderboardPlayerStats(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "nn")) return bad;
    return PushNewTable(a);
}

int SetLeaderboardPlayerStats(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 3, "nnt")) return bad;
    return 0;
}

int SaveLeaderboardStats(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    ai::GameLogic* logic = ai::GetGameLogic();
    // Succeeds only in a network game, though nothing is stored here; a missing game logic counts
    // as no network game and gives -1.
    if (logic && logic->isNetworkGame) return 0;
    return -1;
}

int ShowLeaderboardGamerCardUI(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "nn")) return bad;
    a->PushBool(false);
    return 1;
}

}  // namespace vk2::natives
