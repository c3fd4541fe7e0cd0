/*
 * Works out the user's folders, name and system version from the environment, the password
 * database and the system. GetUserFolders settles home first, because the data and cache defaults
 * are built on it. PasswordEntryField serves both the home folder and the user name as a fallback.
 * CreateFolders stands apart and makes a folder with its parents.
 */
#include "platform/os/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/os/executable_path.h"

namespace vk2::plat {

namespace {

// An XDG variable counts only when it holds an absolute path.
std::string AbsoluteEnv(const char* name)
{
    const char* value = getenv(name);
    if (!value || value[0] != '/')
        return std::string();
    return value;
}

std::string StripTrailingSlashes(std::string path)
{
    // Leaves a lone "/" and an empty path as they are; "/data//" becomes "/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string PasswordEntryField(bool wantHome)
{
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    // A user without an entry gives return value 0 and a null result, so both are tested. The
    // fields point into the local buffer and must be copied into a string before returning.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) != 0 || !result)
        return std::string();
    const char* field = wantHome ? result->pw_dir : result->pw_name;
    return field ? field : "";
}

}  // namespace

UserFolders GetUserFolders()
{
    UserFolders folders;
    folders.home = AbsoluteEnv("HOME");
    if (folders.home.empty())
        folders.home = PasswordEntryField(true);
    // Last resort, so that the paths built below never start from an empty home.
    if (folders.home.empty())
        folders.home = ".";
    folders.home = StripTrailingSlashes(folders.home);

    folders.dataHome = AbsoluteEnv("XDG_DATA_HOME");
    if (folders.dataHome.empty())
        folders.dataHome = folders.home + "/.local/share";
    folders.dataHome = StripTrailingSlashes(folders.dataHome);

    folders.cacheHome = AbsoluteEnv("XDG_CACHE_HOME");
    if (folders.cacheHome.empty())
        folders.cacheHome = folders.home + "/.cache";
    folders.cacheHome = StripTrailingSlashes(folders.cacheHome);

    const char* dirs = getenv("XDG_DATA_DIRS");
    // Only the first folder of the list is used: "/a:/b" gives "/a". A list that does not start
    // with '/' is ignored as a whole.
    if (dirs && dirs[0] == '/') {
        const char* colon = strchr(dirs, ':');
        folders.commonData = colon ? std::string(dirs, colon) : std::string(dirs);
    }
    if (folders.commonData.empty())
        folders.commonData = "/usr/local/share";
    folders.commonData = StripTrailingSlashes(folders.commonData);

    // Has no default: it stays empty when the variable is unset or relative.
    folders.runtimeDir = StripTrailingSlashes(AbsoluteEnv("XDG_RUNTIME_DIR"));

    char exe[4096];
    if (ReadExecutablePath(exe, sizeof(exe)) > 0) {
        folders.programFiles = exe;
        size_t slash = folders.programFiles.rfind('/');
        // Cuts the file name off: "/opt/app/run" gives "/opt/app", while "/run" keeps its one
        // slash.
        if (slash != std::string::npos)
            folders.programFiles.resize(slash > 0 ? slash : 1);
    }
    return folders;
}

std::string GetUserName()
{
    const char* user = getenv("USER");
    if (user && *user)
        return user;
    std::string name = PasswordEntryField(false);
    if (!name.empty())
        return name;
    // The numeric id comes last, so the result is never empty.
    return std::to_string(static_cast<unsigned long>(getuid()));
}

std::string GetSystemVersion()
{
    struct utsname info;
    if (uname(&info) != 0)
        return "unknown";
    return std::string(info.sysname) + " " + info.release;
}

bool CreateFolders(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    // Makes one level per round: "/a/b" gives "", "/a" and "/a/b". The empty part before a leading
    // slash is skipped, and pos ends one past the size, which stops the loop.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        // A level that exists already is fine; new ones are open to the owner only.
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        pos = slash + 1;
    }
    struct stat info;
    // EEXIST is also reported for a plain file, so the final path is checked to be a folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace vk2::plat
