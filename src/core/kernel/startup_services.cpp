/*
 * Keeps the process-wide facts the application shell needs at startup: product name, user name,
 * system version, folders and the single-instance lock. The folder set-up reads them from the
 * platform layer once and later calls return the stored copies. The product name must be set
 * before the folders are filled, because it becomes the last part of three of them. The remaining
 * functions pass straight through to the platform layer.
 */
#include "core/kernel/startup_services.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/desktop_services.h"
#include "platform/os/executable_path.h"
#include "platform/os/single_instance.h"
#include "platform/os/user_folders.h"

namespace vk2 {

namespace {

char g_productName[kProductNameBytes] = "UNKNOWN_GAME";
char g_userName[kUserNameBytes] = "";
char g_systemVersion[128] = "";
bool g_foldersSet = false;
// Negative while no lock is held; both the acquire and the release rely on this.
int g_instanceLock = -1;

SystemFolders& Folders()
{
    // Built on the first call, so the "./" defaults are in place even for a caller that runs
    // before InitSystemFolders.
    static SystemFolders folders = [] {
        SystemFolders f;
        f.userFolder = "./";
        f.cacheFolder = "./";
        f.commonUserFolder = "./";
        return f;
    }();
    return folders;
}

void CopyText(char* out, size_t capacity, const char* text)
{
    // Text too long for the buffer is cut and still terminated; null is stored as an empty text.
    snprintf(out, capacity, "%s", text ? text : "");
}

// Joins with exactly one '/' between the parts (these are disk paths).
PathString JoinFolder(const PathString& base, const char* part)
{
    std::string joined = base.CStr();
    // An empty base returns the part unchanged, leading slashes included. Otherwise "/data/" and
    // "/My Games" join to "/data/My Games".
    if (joined.empty())
        return PathString(part);
    if (joined.back() != '/')
        joined += '/';
    while (*part == '/')
        ++part;
    joined += part;
    return PathString(joined.c_str());
}

}  // namespace

void SetProductName()
{
    CopyText(g_productName, sizeof(g_productName), "Vandrel Demo");
}

const char* GetProductName()
{
    return g_productName;
}

const SystemFolders& GetSystemFolders()
{
    return Folders();
}

void InitSystemFolders()
{
    SystemFolders& f = Folders();
    char exe[253];
    plat::ReadExecutablePath(exe, sizeof(exe));
    f.exePath = exe;

    plat::UserFolders user = plat::GetUserFolders();
    f.localAppDataFolder = user.cacheHome.c_str();
    f.commonAppDataFolder = user.commonData.c_str();
    f.commonDocumentsFolder = user.commonData.c_str();
    f.commonMusicFolder = user.commonData.c_str();
    f.profileFolder = user.home.c_str();
    f.programFilesFolder = user.programFiles.c_str();
    f.documentsFolder = user.dataHome.c_str();

    CopyText(g_systemVersion, sizeof(g_systemVersion), plat::GetSystemVersion().c_str());
    CopyText(g_userName, sizeof(g_userName), plat::GetUserName().c_str());

    // The product name is copied into the paths here, so a later SetProductName does not move the
    // folders; without an earlier one they end in UNKNOWN_GAME.
    f.userFolder = JoinFolder(JoinFolder(f.documentsFolder, "My Games"), g_productName);
    f.cacheFolder = JoinFolder(JoinFolder(f.localAppDataFolder, "Quenor"), g_productName);
    f.commonUserFolder = JoinFolder(JoinFolder(f.commonDocumentsFolder, "My Games"), g_productName);
    g_foldersSet = true;
}

bool SystemFoldersSet()
{
    return g_foldersSet;
}

const char* GetSystemUserName()
{
    return g_userName;
}

const char* GetSystemVersionText()
{
    return g_systemVersion;
}

bool AcquireSingleInstance(const char* name)
{
    // Once the lock is held, further calls succeed without looking at the name, so one process
    // holds one lock at a time.
    if (g_instanceLock >= 0)
        return true;
    // The stored name is empty until InitSystemFolders has run, so the platform is asked directly
    // in that case.
    std::string user = g_userName[0] ? std::string(g_userName) : plat::GetUserName();
    // The guard is named from the name, "_" and the user name, within 252
    // characters.
    std::string file = plat::InstanceLockFileName(name ? name : "", user);
    const size_t suffix = sizeof(".lock") - 1;
    // The limit leaves out the ".lock" ending, which is put back after the cut: a file name of 305
    // characters has 300 before the ending, so it becomes 252 + 5 = 257.
    if (file.size() - suffix > 252)
        file = file.substr(0, 252) + ".lock";
    plat::UserFolders folders = plat::GetUserFolders();
    // The runtime folder is preferred, with the cache folder as the fallback when there is none.
    // The reference points into the local folders object, which must stay alive until the lock
    // call.
    const std::string& folder = folders.runtimeDir.empty() ? folders.cacheHome : folders.runtimeDir;
    g_instanceLock = plat::AcquireInstanceLock(folder, file);
    // A failed attempt leaves the value negative, so a later call tries again.
    return g_instanceLock >= 0;
}

void ReleaseSingleInstance()
{
    plat::ReleaseInstanceLock(g_instanceLock);
    // Without this reset the next AcquireSingleInstance would report a lock that has already been
    // released.
    g_instanceLock = -1;
}

bool RelaunchMediaCenter()
{
    return plat::RelaunchMediaCenter();
}

void SaveAccessibilityKeys()
{
    plat::SaveAccessibilityKeys();
}

void DisableAccessibilityKeys()
{
    plat::DisableAccessibilityKeys();
}

void RestoreAccessibilityKeys()
{
    plat::RestoreAccessibilityKeys();
}

int WindowsKeyHook(int code, int message, int virtualKey)
{
    return plat::FilterSystemKey(code, message, virtualKey) ? 1 : 0;
}

}  // namespace vk2
