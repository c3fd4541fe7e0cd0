#include "core/files/game_folders.h"

#include <climits>
#include <string>

#include "core/files/file_server.h"
#include "core/kernel/startup_services.h"
#include "core/text/path.h"
#include "platform/fs/file_system.h"

namespace vk2 {

namespace {

// The components of a path, split at either separator; empty ones (runs of
// separators, a leading or trailing one) are left out. False when a
// component is "." or "..": such a path is not compared as text.
bool SplitComponents(const char* path, std::string& joined)
{
    joined.clear();
    const char* start = path;
    for (const char* p = path;; ++p) {
        if (*p == 0 || IsPathSeparator(*p)) {
            const std::string part(start, p);
            if (part == "." || part == "..") return false;
            if (!part.empty()) {
                joined += '/';
                joined += part;
            }
            if (*p == 0) break;
            start = p + 1;
        }
    }
    return true;
}

}  // namespace

bool PathLiesInFolder(const char* path, const char* folder)
{
    if (!path || !folder || !folder[0] || !IsPathSeparator(path[0])) return false;
    for (const char* p = path; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32 || *p == 127) return false;
    char absolute[PATH_MAX];
    if (!plat::AbsolutePath(folder, absolute, sizeof absolute)) return false;
    std::string inside;
    std::string base;
    if (!SplitComponents(path, inside) || !SplitComponents(absolute, base)) return false;
    return inside.size() > base.size() && inside.compare(0, base.size(), base) == 0 && inside[base.size()] == '/';
}

bool PathInGameFolders(const char* path)
{
    if (!path || !path[0]) return false;
    if (!FileServer::IsAbsolutePath(path)) return PathIsSafeName(path);
    if (PathLiesInFolder(path, GetSystemFolders().userFolder.CStr())) return true;
    for (int i = 0; i < FileServer::GetSourceCount(); ++i) {
        const char* root = FileServer::GetSourceRoot(i);
        if (root && PathLiesInFolder(path, root)) return true;
    }
    return false;
}

}  // namespace vk2
