// The game natives: the registration table of every general-purpose game
// native, in registration order, with the signature and help texts that
// "ScriptExports.txt" shows (kept exactly as the scripts have always seen
// them, typing errors included).
//
// Filling an entry: write the native's function in the file of its area
// under src/game/natives/ (named as the native, in namespace vk2::natives,
// declared in that area's header), include the header below and put the
// function in place of the entry's nullptr. An entry whose function is
// nullptr is not registered: its native simply does not exist yet. Never
// reorder or retext the entries; a function's argument checks use
// script/native_checks.h.
#include "game/natives/script_natives.h"

#include "game/natives/battle_natives.h"
#include "game/natives/display_natives.h"
#include "game/natives/entity_natives.h"
#include "game/natives/file_natives.h"
#include "game/natives/network_natives.h"
#include "game/natives/platform_natives.h"
#include "game/natives/profile_natives.h"
#include "entity/game_logic.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// clang-format off
const GameNativeEntry kGameNatives[] = {
    {"AddGamepadRumble", "void AddGamepudRumble( time, left, right, controllerId = 0, chennelId = 1 )", "Add rumble to gamepad (only Xbox360 gamepad supported)", natives::AddGamepadRumble},
    {"GetEntityPosProjective", "int entityId", "", natives::GetEntityPosProjective},
    {"SetPlayerBattlePiece", "void SetPlayerBattlePiece( ChessBattlePiece*, [int playerIdx] )", "set ChessBattlePiece controlled by player", natives::SetPlayerBattlePiece},
    {"GetPlayerBattlePiece", "ChessBattlePiece* GetPlayerBattlePiece( [int playerIdx] )", "get ChessBattlePiece controlled by player", natives::GetPlayerBattlePiece},
    {"GetChessBattlePieceList", "table GetChessBattlePieceList()", "get array of all ChessBattlePiece by id", natives::GetChessBattlePieceList},
    {"MpIsPlayerReady", "bool MpIsPlayerReady( int playerIdx )", "Call to check if specified player is ready", natives::MpIsPlayerReady},
    {"MpSetPlayerReady", "void MpSetPlayerReady( bool ready )", "Set local player to the ready state", natives::MpSetPlayerReady},
    {"MpServerStart", "bool MpServerStart( const char* mapName, [ optional ]const char* svName )", "Start server", natives::MpServerStart},
    {"MpClientConnect", "bool MpClientConnect( const char* address, [ optional ]int port )", "Connect to server", natives::MpClientConnect},
    {"ServerLuaRpc", "void ServerLuaRpc( table rpcCall, int clientNum )", "execute RPC on given client", natives::ServerLuaRpc},
    {"ClientLuaRpc", "void ClientLuaRpc( table rpcCall )", "execute RPC on server", natives::ClientLuaRpc},
    {"MpStartNetLocator", "void MpStartNetLocator()", "", natives::MpStartNetLocator},
    {"MpStopNetLocator", "void MpStopNetLocator()", "", natives::MpStopNetLocator},
    {"MpServerClose", "bool MpServerClose( int reason )", "Close multiplayer server", natives::MpServerClose},
    {"MpClientDisconnect", "bool MpClientDisconnect( int reason )", "Disconnect lien from multiplayer game", natives::MpClientDisconnect},
    {"PrecacheDef", "void PrecacheDef( const char* defName )", "Precache def by given name", natives::PrecacheDef},
    {"AddCameraEffect", "void AddCameraEffect( int effectSlot, effectEntity )", "PlayerView: add camera-aligned effect", natives::AddCameraEffect},
    {"GetDisplayModes", "void GetDisplayModes( float aspect [optional] )", "Return display modes for specified aspect (height/width)", natives::GetDisplayModes},
    {"GetAntialiasingModes", "void GetAntialiasingModes( bool bWindowMode )", "Return antialiasing modes", natives::GetAntialiasingModes},
    {"GetMaxAnisoLevel", "int GetMaxAnisoLevel()", "Return maximal level of anisotropic filtration", natives::GetMaxAnisoLevel},
    {"GetPSVersion", "int GetPSVersion()", "", natives::GetPSVersion},
    {"IsXInputConnected", "bool IsXInputConnected()", "Return true when if an xinput gamepad is connected", natives::IsXInputConnected},
    {"IsJoystickAvailable", "bool IsJoystickAvailable()", "Return true when a non xinput gamepad is connected", natives::IsJoystickAvailable},
    {"GetKeysByCommand", "bool GetKeysByCommand( const char* command, int controlMode )", "Return keys that binded with specified command", natives::GetKeysByCommand},
    {"GetCommandsByKeys", "table GetCommandsByKeys( string keys, int controlMode )", "Return array of commands (in format {cmd = <>, controlMode = <>} ) for specified keyset and with control mode intersected with the specified one", natives::GetCommandsByKeys},
    {"StringToKey", "int StringToKey( const char* str )", "Return key integer value by its name ", natives::StringToKey},
    {"KeyToString", "const char* KeyToString( int key )", "Return key name by its integer value", natives::KeyToString},
    {"GetProfiles", "table GetProfiles()", "Return list of ptofiles names", natives::GetProfiles},
    {"DeleteProfile", "void DeleteProfile( string name )", "Delete the profile with the specified name", natives::DeleteProfile},
    {"CreateProfile", "bool CreateProfile( string name )", "Create the a profile with the specified name", natives::CreateProfile},
    {"ExistsUserProfile", "bool ExistsUserProfile()", "Tell if any profile created by an user (that is not default) exists", natives::ExistsUserProfile},
    {"ChooseProfileAsCurrent", "bool ChooseProfileAsCurrent( string name )", "Set a profile with the specified name as current one", natives::ChooseProfileAsCurrent},
    {"ExistsProfile", "bool ExistsProfile( string name )", "Tell if a profile with the specified name already exists", natives::ExistsProfile},
    {"IsProfileNameValid", "bool IsProfileNameValid( string name )", "Tell if a name is valid for using as a new profile name; in particular checks for bad symbols and string length", natives::IsProfileNameValid},
    {"GetProfilesMaxCount", "int GetProfilesMaxCount()", "Return maximal possible number of profiles", natives::GetProfilesMaxCount},
    {"GetProfilesCount", "int GetProfilesCount()", "Return current number of profiles", natives::GetProfilesCount},
    {"GetLevelName", "const char* GetLevelName()", "Return current level name", natives::GetLevelName},
    {"GetSaveFolders", "table GetSaveFolders()", "Return folders with saved games as an table-array of tables. Every array entry consists of the folder name and the save file modification time", natives::GetSaveFolders},
    {"AnySavedGamesExist", "bool AnySavedGamesExist()", "Detect if at least one saved game exists", natives::AnySavedGamesExist},
    {"GetUserGameFolder", "string GetUserGameFolder()", "Return the user folder absolute path", natives::GetUserGameFolder},
    {"FileExists", "bool FileExists( string filePath )", "Detect if specified file ixists", natives::FileExists},
    {"CompareFileTime", "int CompareFileTime( int time1_low, int time1_high, int time2_low, int time2_high )", "Compare two file times in the semantics of the Windows' 'CompareFileTime' function", natives::CompareFileTime},
    {"FileTimeToLocalTime", "int, int, int, int, int, int FileTimeToLocalTime( int time_low, int time_high )", "Convert the file time into system time specific for the local time zone. Returns six values: year, moth, day, hour, minute, second", natives::FileTimeToLocalTime},
    {"WriteStringToFile", "void WriteStringToFile( string filePath, string str)", "Open/create a file and write the string into it", natives::WriteStringToFile},
    {"DeleteFile", "bool DeleteFile( string name )", "Delete a file", natives::DeleteFile},
    {"DeleteFolder", "bool DeleteFolder( string name )", "Delete a folder with all files that it contains, (but not delete subfolder recursively!)", natives::DeleteFolder},
    {"MoveFile", "bool MoveFile( string oldName, string newName )", "Move/rename a file", natives::MoveFile},
    {"ResetKey", "void ResetKey( int key )", "Force sets the specified key state as unpressed", natives::ResetKey},
    {"SaveAllowed", "bool SaveAllowed()", "Return true if it's ok to save now", natives::SaveAllowed},
    {"GetFileNameUnified", "string UnifyFileName( string fileName )", "Unify file name", natives::GetFileNameUnified},
    {"GetEntityPos3", "float float float GetEntityPos3( vk2Unk* ent )", "Returns an object's position as three values", natives::GetEntityPos3},
    {"GetEntityDir3", "float float float GetEntityDir3( vk2Unk* ent )", "Returns an object's direction as three values", natives::GetEntityDir3},
    {"GetProfileTable", "table GetProfileTable( int playerIdx )", "Return profile table for specified player (0..3), by default for first player", natives::GetProfileTable},
    {"GetProfileName", "string GetProfileName()", "return current profile name (for PC and XBox)", natives::GetProfileName},
    {"GetCurrCinematicName", "string GetCurrCinematicName()", "return current cinematic name or nil", natives::GetCurrCinematicName},
    {"IsSplitScreenGame", "bool IsSplitScreenGame()", "Return true if current level/gameplay is in split-screen mode", natives::IsSplitScreenGame},
    {"ShowWindowsLiveGuideUI", "void ShowWindowsLiveGuideUI()", "(Windows Live) show guide UI", natives::PlatformNoCheckNothing},
    {"XSaveTitleSpecificSettings", "void XSaveTitleSpecificSettings()", "(XBOX) save config CVars to XBox title specific settings", natives::PlatformNothing},
    {"XLiveServerStart", "bool XLiveServerStart( bool ranked, int mode, const char* mapName, int lvlId, int maxPlayers, [table properties] )", "(XBOX) Start XBOX Live server", natives::PlatformServerStart},
    {"XLiveSearchSession", "bool XLiveSearchSession( bool ranked, int mode, [table properties] )", "(XBOX) Look for XBOX Live sesions", natives::PlatformSearchSession},
    {"XLiveGetSearchResult", "table XLiveGetSearchResult()", "(XBOX) return table with session search result", natives::XLiveGetSearchResult},
    {"XLiveConnectSession", "bool XLiveConnectSession( int sessionIdx )", "(XBOX) Connect to XBOX Live session that was be found by XLiveSearchSession()", natives::PlatformConnectSession},
    {"XLiveSearchAndConnectSession", "bool XLiveSearchAndConnectSession( bool ranked, int mode )", "(XBOX) Look for XBOX Live sesions and connect to one of search result", natives::PlatformSearchAndConnectSession},
    {"XLiveStartSession", "bool XLiveStartSession()", "(XBOX) Register if need and start XBOX Live session (only on server)", natives::PlatformFalse},
    {"XLiveReportPlayerScore", "void XLiveReportPlayerScore( int player, int score )", "(XBOX) Report player score to XBOX Live", natives::PlatformReportTwoNumbers},
    {"XLiveIsSessionStateInGame", "bool XLiveIsSessionStateInGame()", "(XBOX) return true if Xbox Live session is started (in-game), i.e. can report score", natives::PlatformFalse},
    {"XLiveStopSession", "bool XLiveStopSession()", "(XBOX) Stop XBOX Live session and report about gamescore", natives::PlatformFalse},
    {"XLiveShowGamerCard", "bool XLiveShowGamerCard( int clientIdx )", "(XBOX) Show gamer card of specified client", natives::PlatformConnectSession},
    {"XLiveInviteFriends", "bool XLiveInviteFriends()", "(XBOX) Show friends UI to invinite its into game session", natives::PlatformFalse},
    {"XLiveShowComunitySessionUI", "bool XLiveShowComunitySessionUI()", "(XBOX) Show community session UI to locate session containing members of the same XBox Live Party session (see TCR #139)", natives::PlatformFalse},
    {"XLiveIsPartyPresent", "bool XLiveIsPartyPresent()", "(XBOX) return true if player is a member of some XBox Live Party", natives::PlatformFalse},
    {"XLiveIsSessionRanked", "bool XLiveIsSessionRanked()", "(XBOX) return true if game session was created as ranked", natives::PlatformFalse},
    {"XLiveGetSessionGameMode", "i32 XLiveGetSessionGameMode()", "(XBOX) return id of game mode", natives::XLiveGetSessionGameMode},
    {"XLiveIsSessionActive", "bool XLiveIsSessionActive()", "(XBOX) return true if active multiplayer XBox Live session", natives::PlatformIsSessionActive},
    {"XIsUserSignedIn", "bool XIsUserSignedIn( int controllerIdx )", "(XBOX) return true if user signed in from specified controller", natives::XIsUserSignedIn},
    {"XGetSignedInUsersCount", "int XGetSignedInUsersCount()", "(XBOX) return number of users currently signed in", natives::XGetSignedInUsersCount},
    {"IsPlayerSignedIn", "bool IsPlayerSignedIn()", "(XBOX) is user signed in", natives::IsPlayerSignedIn},
    {"IsLiveSignedIn", "bool IsLiveSignedIn()", "(XBOX) is user signed in to XBox Live", natives::IsLiveSignedIn},
    {"IsMultiplayerPrivilegeAllowed", "bool IsMultiplayerPrivilegeAllowed()", "(XBOX) check user online multiplayer privilege", natives::PlatformTrue},
    {"IsPrimaryControllerCatched", "bool IsPrimaryControllerCatched()", "(XBOX) return true if primary controller already cathed", natives::PlatformTrue},
    {"StartCatchSecondaryController", "void StartCatchSecondaryController()", "Start catch secondary controller", natives::PlatformNothing},
    {"StopCatchSecondaryController", "void StopCatchSecondaryController()", "Stop catch secondary controller", natives::PlatformNothing},
    {"ResetSecondaryController", "void ResetSecondaryController()", "Invalidate secondary controller", natives::PlatformNothing},
    {"GetPrimaryControllerIdx", "int GetPrimaryControllerIdx()", "return primary controller index (or -1 if no primary controller defined)", natives::GetPrimaryControllerIdx},
    {"GetSecondaryControllerIdx", "int GetSecondaryControllerIdx()", "return secondary controller index (or -1 if no secondary controller defined)", natives::GetSecondaryControllerIdx},
    {"IsControllerConnected", "bool IsControllerConnected( int controllerIdx )", "return true if specified controller physicaly connected", natives::IsControllerConnected},
    {"XSetRichPresence", "void SetRichPresence()", "(XBOX) Set rich presence", natives::PlatformReportOneNumber},
    {"XSetRichPresenceGameContext", "void XSetRichPresenceGameContext( int context_id, int index )", "(XBOX) Set rich presence game context", natives::PlatformReportTwoNumbers},
    {"XSetRichPresenceGameMode", "void XSetRichPresenceGameMode( int index )", "(XBOX) Set rich presence game context: game mode", natives::PlatformReportOneNumber},
    {"FetchLeaderboardStats", "table FetchLeaderboardStats( int leaderboardIdx, int startIdx, ind count, bool friendsOnly )", "Fetch leaderboard stats", natives::FetchLeaderboardStats},
    {"SkipLeaderboardFetching", "void SkipLeaderboardFetching()", "Skip fetching leaderboard stats", natives::PlatformNothing},
    {"GetLeaderboardTotalRows", "int GetLeaderboardRowsCount( int leaderboardIdx, bool friends = false )", "Return leaderboard total rows", natives::GetLeaderboardTotalRows},
    {"IsLeaderboardBusy", "bool IsLeaderboardBusy()", "Return true, if leaderboard system is wokring with server (take/save stats)", natives::PlatformFalse},
    {"HasLocalPlayerRank", "bool HasLocalPlayerRank( int leaderboardIdx, int rank )", "return true, if primary player has this rank", natives::HasLocalPlayerRank},
    {"GetLeaderboardPrimaryPlayerStats", "table GetLeaderboardPrimaryPlayerStats( int leaderboardIdx )", "Get local primary player stats from leaderboard", natives::GetLeaderboardPrimaryPlayerStats},
    {"GetLeaderboardPlayerStats", "table GetLeaderboardPlayerStats( int leaderboardIdx, int player )", "Get player stats from leaderboard", natives::GetLeaderboardPlayerStats},
    {"SetLeaderboardPlayerStats", "void SetLeaderboardPlayerStats( int leaderboardIdx, int player, table stats )", "Set player stats into leaderboard", natives::SetLeaderboardPlayerStats},
    {"SaveLeaderboardStats", "void SaveLeaderboardStats()", "Save leaderboard stats to the server", natives::SaveLeaderboardStats},
    {"ShowLeaderboardGamerCardUI", "bool ShowLeaderboardGamerCardUI( int leaderboardIdx, int playerRank )", "Show gamer card UI", natives::ShowLeaderboardGamerCardUI},
    {"DLC_GetNameByIdx", "string DLC_GetNameByIdx( int idx )", "Translate DLC idx into unified name", natives::DLC_GetNameByIdx},
    {"DLC_IsLoaded", "bool DLC_IsLoaded( string name )", "return true if specified DLC loaded", natives::DLC_IsLoaded},
    {"DLC_SetUsingDLC", "void DLC_SetUsingDLC( table )", "set dlc, witch using in this game", natives::DLC_SetUsingDLC},
    {"DLC_GetNeededDLC", "table DLC_GetNeededDLC()", "get table with list of needed dlc", natives::DLC_GetNeededDLC},
    {"PsnServerStart", "bool PsnServerStart( bool ranked, int mode, const char* lvlName, int lvlId, int maxPlayers, [table properties] )", "(PS3) Start PSN game server", natives::PlatformServerStart},
    {"PsnSearchSession", "bool PsnSearchSession( bool ranked, int mode, [table props] )", "(PS3) Look for PSN game sesions", natives::PlatformSearchSession},
    {"PsnSearchAndConnectSession", "bool PsnSearchAndConnectSession( bool ranked, int mode )", "(PS3) Look for PSN game sesions and connect to one of search result", natives::PlatformSearchAndConnectSession},
    {"PsnGetSearchResult", "table PsnGetSearchResult()", "(PS3) return table with session search result", natives::PsnGetSearchResult},
    {"PsnConnectSession", "bool PsnConnectSession( int sessionIdx )", "(PS3) Connect to PSN game session that was be found by PsnSearchSession()", natives::PlatformConnectSession},
    {"PsnStartSession", "bool PsnStartSession()", "(PS3) Start PSN session (only on server)", natives::PlatformFalse},
    {"PsnStopSession", "bool PsnStopSession()", "(PS3) Stop PSN session (only on server)", natives::PlatformFalse},
    {"PsnIsSessionActive", "bool PsnIsSessionActive()", "(PS3) return true if active multiplayer PSN session", natives::PlatformIsSessionActive},
    {"PsnIsSessionRanked", "bool PsnIsSessionRanked()", "(PS3) return true if game session was created as ranked", natives::PlatformFalse},
    {"IsPsnSignedIn", "bool IsPsnSignedIn()", "(PS3) is user signed in to Playstation Network", natives::PlatformFalse},
    {"PsnIsChatRestricted", "bool PsnIsChatRestricted()", "(PS3) return true if no chat allowed during online play (must be signed into PSN)", natives::PlatformFalse},
    {"PsnIsContentRatingRestricted", "bool PsnIsContentRatingRestricted()", "(PS3) return true if online play disabled according age restriction (must be signed into PSN)", natives::PlatformFalse},
    {"PsnOpenSignInDialog", "void PsnOpenSignInDialog()", "(PS3) open system dialog for sign in to Playstation Network", natives::PlatformNothing},
    {"PsnInviteFriends", "bool PsnInviteFriends()", "(PS3) Show friends UI to invinite its into game session", natives::PlatformFalse},
    {"PsnReceiveInvitation", "bool PsnReseiveInvitation()", "(PS3) Show friends UI to invinite its into game session", natives::PlatformFalse},
    {"MoveTarget", "bool MoveTarget( float x, float y )", "", natives::MoveTarget},
    {"RemoveAllUnattachedEffects", "void RemoveAllUnattachedEffects()", "kill all effects which is not entity", natives::RemoveAllUnattachedEffects},
    {"ShellExecute", "void ShellExecute( command )", "", natives::ShellExecute},
};
// clang-format on

}  // namespace

// Hands out a pointer to the first row of the constant array, which lives as long as the process
// and belongs to this file, so callers neither free nor change it. No closing row marks the end:
// the last row is an ordinary native, and a walk over the table has to stop at TableSize. Rows are
// to be found by their name field, the one passed on as the script name. The signature is display
// text and may spell another name: the row GetFileNameUnified shows "string UnifyFileName( string
// fileName )", and XSetRichPresence shows "void SetRichPresence()".
const GameNativeEntry* ScriptNatives::Table() { return kGameNatives; }

// Divides the bytes of the whole array by the bytes of one row, so a row added to or taken from
// the table changes the result with no constant to update. If a row took 32 bytes, three rows
// would take 96, and 96 / 32 gives 3. This works because kGameNatives is visible here as an array;
// the same expression on the pointer from Table would measure the pointer instead. Rows with a
// null function are counted too, so this is the length of the table and not the number of natives
// that get registered. The cast gives the int that RegisterTable takes as its count.
int ScriptNatives::TableSize() { return static_cast<int>(sizeof(kGameNatives) / sizeof(kGameNatives[0])); }

// Takes the server and the table as parameters, so it can also fill another server or register a
// table other than the game's own. The caller must pass at least `count` readable rows, since
// nothing here can tell where the array ends. With a count of zero or less the loop does not run,
// `entries` is not read and the result is 0. Traced with three rows, where the first is new, the
// second has a null function and the third has a name the server already holds: the first raises
// the total to 1, the second is skipped, the third is refused, and the call returns 1.
int ScriptNatives::RegisterTable(ScriptServer& server, const GameNativeEntry* entries, int count) {
    int registered = 0;
    // Goes upwards so that the server sees the rows in table order. The order also decides between
    // two rows of the same name: the server refuses a name it already holds, so the earlier row
    // wins. If rows 3 and 7 shared a name, row 3 would be registered and row 7 would neither
    // replace it nor be counted. Moving a row can therefore change which function a script
    // reaches, not just the order of a listing.
    for (int i = 0; i < count; ++i) {
        const GameNativeEntry& e = entries[i];
        // The null test must stay on the left: && stops there, so the server is not asked to
        // register a name without a function, and that name stays free for a later registration.
        // The right side does the actual registering and is not just a test, so it has to run once
        // for each row that has a function. A refusal leaves the total alone and does not end the
        // loop, so one name already taken does not keep the rows after it from being registered.
        if (e.function && server.RegisterNative(e.name, e.signature, e.help, e.function)) ++registered;
    }
    // Counts what this call added, not what the server holds in all. A second call with the same
    // table and server returns 0, because the names it added the first time are now refused. A
    // result below `count` can come from null functions or from refused names, and the number
    // alone does not tell which; a caller who needs to know must look at the rows.
    return registered;
}

// Ties the general routine to the process's server and the game's own table. It has no parameters
// and returns nothing, which lets InstallHook pass its address as a plain callback; a change to
// its shape has to fit SetGameNativesHook as well. The number of natives taken is dropped here, so
// a name refused by the server does not show in this function. Code that wants to check the number
// can call RegisterTable itself with Table and TableSize. The script server has to be ready to
// take natives by the time this runs.
void ScriptNatives::Register() { RegisterTable(g_scriptServer, kGameNatives, TableSize()); }

// Registers nothing by itself: it hands over the address of Register, and the natives appear when
// the game logic's start-up calls it. It therefore has to run before that start-up, or the
// start-up finds no hook to call and the scripts lack these natives unless Register is called
// directly. Register is a free function with no state of its own, so no object has to be kept
// alive for the hook. Going through a hook also means that the game logic needs no knowledge of
// this table or of the native headers included above.
void ScriptNatives::InstallHook() { ai::SetGameNativesHook(&ScriptNatives::Register); }

}  // namespace vk2
