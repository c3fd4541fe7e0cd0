#pragma once
// The per-user and system folders, after the XDG base-directory rules.
// Every folder is an absolute path without a trailing slash; none is created.
#include <string>

namespace vk2::plat {

struct UserFolders {
    std::string home;          // $HOME, else the password database's, else "."
    std::string dataHome;      // $XDG_DATA_HOME, default ~/.local/share (stands for "documents")
    std::string cacheHome;     // $XDG_CACHE_HOME, default ~/.cache (local application data)
    std::string commonData;    // first entry of $XDG_DATA_DIRS, default /usr/local/share
    std::string runtimeDir;    // $XDG_RUNTIME_DIR, or empty
    std::string programFiles;  // the folder of the executable
};

// Reads the folders from the environment.
UserFolders GetUserFolders();
// The login name: $USER when set, else the password database's, else the uid.
std::string GetUserName();
// The system's name and release ("Linux 6.1.0"), for the start-up log.
std::string GetSystemVersion();
// Creates a folder and its missing parents (mode 0700 for the new ones).
bool CreateFolders(const std::string& path);

}  // namespace vk2::plat
