#pragma once
// Small operating-system services the application shell calls while it
// starts, runs and ends: the product name, the per-user and system folders,
// the single-instance guard, and the desktop services that only the
// original platform had (they do nothing here).
#include "core/text/fixed_string.h"

namespace vk2 {

constexpr int kProductNameBytes = 128;
constexpr int kUserNameBytes = 257;

// "UNKNOWN_GAME" until SetProductName stores "Vandrel Demo".
void SetProductName();
const char* GetProductName();

struct SystemFolders {
    PathString exePath;
    PathString localAppDataFolder;     // $XDG_CACHE_HOME
    PathString commonAppDataFolder;    // first $XDG_DATA_DIRS entry
    PathString commonDocumentsFolder;  // first $XDG_DATA_DIRS entry
    PathString commonMusicFolder;      // first $XDG_DATA_DIRS entry
    PathString profileFolder;          // $HOME
    PathString programFilesFolder;     // the executable's folder
    PathString documentsFolder;        // $XDG_DATA_HOME
    // documents / "My Games" / product: configuration, "game.log", profiles,
    // saved games, crash reports.
    PathString userFolder;
    // local application data / "Quenor" / product.
    PathString cacheFolder;
    PathString commonUserFolder;       // common documents / "My Games" / product
};

// The folders; userFolder, cacheFolder and commonUserFolder are "./" until
// InitSystemFolders runs.
const SystemFolders& GetSystemFolders();
// Fills the folders, the system version and the user name. No folder is
// created.
void InitSystemFolders();
bool SystemFoldersSet();
const char* GetSystemUserName();
const char* GetSystemVersionText();

// True when this process holds the guard named `name` and the user name.
bool AcquireSingleInstance(const char* name);
// Lets the guard go (end of the run).
void ReleaseSingleInstance();

// No media centre exists here: false.
bool RelaunchMediaCenter();
// The accessibility hot-key guard: nothing to guard here.
void SaveAccessibilityKeys();
void DisableAccessibilityKeys();
void RestoreAccessibilityKeys();
// The system-key filter: every key event is passed on (0).
int WindowsKeyHook(int code, int message, int virtualKey);

}  // namespace vk2
