/*
 * Resolves paths written with either separator and any letter case to what is on the disk, then
 * queries, creates, copies, moves or lists what they name. ToDiskPath is the common first step of
 * the functions that take a path to act on; they pass its result to the system calls and use stack
 * buffers of PATH_MAX bytes for it. Directory listing comes in two forms, a recursive one driven
 * by a callback and an incremental one whose state lives in a DirectorySearch. Both filter names
 * with DiskNameMatches and skip "." and "..".
 */
#include "platform/fs/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fs/file_io.h"
#include "platform/fs/raw_directory.h"
#include "platform/os/executable_path.h"

namespace vk2::plat {

namespace {

constexpr size_t kMaxPath = PATH_MAX;

// Cuts input that does not fit and still terminates it, without telling the caller; ToDiskPath
// therefore compares the original length itself.
void CopySlashed(const char* in, char* out, size_t capacity)
{
    size_t i = 0;
    for (; in[i] != 0 && i + 1 < capacity; ++i)
        out[i] = in[i] == '\\' ? '/' : in[i];
    out[i] = 0;
}

// lstat examines the entry itself, so a symbolic link whose target is missing still counts as
// existing and keeps its spelling.
bool Exists(const char* path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// *length excludes the terminator, and the extra 1 reserves room for it. When the text does not
// fit, neither out nor *length changes.
bool Append(char* out, size_t capacity, size_t* length, const char* text, size_t count)
{
    if (*length + count + 1 > capacity)
        return false;
    memcpy(out + *length, text, count);
    *length += count;
    out[*length] = 0;
    return true;
}

// Finds the entry of directory whose name equals name ignoring case. Reads
// the directory without the heap, so that the crash report can resolve its
// paths inside a fault handler.
bool FindCaseInsensitive(const char* directory, const char* name, size_t nameLength, char* found,
                         size_t capacity)
{
    RawDirectory dir(directory);
    // The first match in directory order wins when several entries differ only in case. The
    // capacity test leaves room for the terminator that the copy includes.
    while (const char* entry = dir.Next(nullptr)) {
        if (strlen(entry) == nameLength && strncasecmp(entry, name, nameLength) == 0 && nameLength < capacity) {
            memcpy(found, entry, nameLength + 1);
            return true;
        }
    }
    return false;
}

bool IsDirectoryEntry(const char* directory, const dirent* e)
{
    if (e->d_type == DT_DIR)
        return true;
    // Some file systems do not fill in d_type, and a link's type says nothing about its target.
    // Both cases fall through to stat, which follows links, so a link to a directory is reported
    // as a directory.
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK)
        return false;
    char full[kMaxPath];
    snprintf(full, sizeof full, "%s/%s", directory, e->d_name);
    struct stat st;
    return stat(full, &st) == 0 && S_ISDIR(st.st_mode);
}

bool MatchFrom(const char* p, const char* n)
{
    for (;;) {
        if (*p == 0)
            return *n == 0;
        if (*p == '*') {
            while (*p == '*')
                ++p;
            if (*p == 0)
                return true;
            // Tries the rest of the pattern at each remaining position. For "a*c" against "abc", p
            // is at "c": "bc" fails, then "c" matches. The empty remainder needs no try, because
            // what follows the run of stars needs at least one character.
            for (; *n; ++n)
                if (MatchFrom(p, n))
                    return true;
            return false;
        }
        if (*n == 0)
            return false;
        if (*p != '?') {
            unsigned char a = static_cast<unsigned char>(*p), b = static_cast<unsigned char>(*n);
            // Only ASCII letters are folded; other bytes must be equal. '?' stands for one byte,
            // not one multi-byte character.
            if (a >= 'A' && a <= 'Z')
                a = static_cast<unsigned char>(a + 32);
            if (b >= 'A' && b <= 'Z')
                b = static_cast<unsigned char>(b + 32);
            if (a != b)
                return false;
        }
        ++p;
        ++n;
    }
}

// Walks one level and calls itself for subdirectories. directory is the path to open, while
// relative is the prefix for reported names and is empty at the top. *stopped carries a callback's
// refusal up through all levels without making the result false; an unreadable subdirectory does
// make it false, but its siblings are still listed.
bool ListInto(const char* directory, const char* relative, const char* pattern, bool recursive,
              DirectoryCallback callback, void* user, bool* stopped)
{
    DIR* dir = opendir(directory);
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        bool isDir = IsDirectoryEntry(directory, e);
        char name[kMaxPath];
        if (relative[0])
            snprintf(name, sizeof name, "%s/%s", relative, e->d_name);
        else
            snprintf(name, sizeof name, "%s", e->d_name);
        // The pattern is tested against the entry's own name, not its relative path, so "*.tga"
        // also finds "sub/a.tga". A directory is reported before its contents, and one that does
        // not match is still descended into.
        if (DiskNameMatches(pattern, e->d_name) && !callback(user, name, isDir)) {
            *stopped = true;
            break;
        }
        if (recursive && isDir) {
            char full[kMaxPath];
            snprintf(full, sizeof full, "%s/%s", directory, e->d_name);
            if (!ListInto(full, name, pattern, true, callback, user, stopped))
                ok = false;
            if (*stopped)
                break;
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

// With "data/fonts" on the disk, "Data\Fonts\new.tga" becomes "data/fonts/new.tga": the components
// found are corrected and the missing last one is kept, so that a file about to be created gets a
// usable path. Success therefore does not mean that the path exists.
bool ToDiskPath(const char* path, char* out, size_t capacity)
{
    if (!path || capacity == 0)
        return false;
    char slashed[kMaxPath];
    CopySlashed(path, slashed, sizeof slashed);
    if (strlen(path) >= sizeof slashed)
        return false;
    // A path that exists as spelled needs no directory scan. An empty path is passed through as
    // empty, and callers decide what that means.
    if (slashed[0] == 0 || Exists(slashed)) {
        if (strlen(slashed) + 1 > capacity)
            return false;
        memcpy(out, slashed, strlen(slashed) + 1);
        return true;
    }
    // Walk the components, keeping each one that exists as spelled and
    // replacing the others by a case-insensitive match from the disk.
    size_t length = 0;
    out[0] = 0;
    const char* p = slashed;
    if (*p == '/') {
        if (!Append(out, capacity, &length, "/", 1))
            return false;
        while (*p == '/')
            ++p;
    }
    // Appends a component as `name` and steps p over its spelling and slash.
    auto take = [&](const char* name, size_t nameLength, size_t count) {
        if (!Append(out, capacity, &length, name, nameLength))
            return false;
        p += count;
        if (*p == '/') {
            if (!Append(out, capacity, &length, "/", 1))
                return false;
            ++p;
        }
        return true;
    };
    // Cleared at the first component with no match. Nothing can exist below a missing entry, so
    // the rest is copied as written without further disk lookups.
    bool resolving = true;
    while (*p) {
        const char* end = strchr(p, '/');
        size_t count = end ? static_cast<size_t>(end - p) : strlen(p);
        // "." and ".." are copied unchanged, and an empty component from a doubled slash adds only
        // its slash.
        if (resolving && count > 0 && !(count == 1 && p[0] == '.') &&
            !(count == 2 && p[0] == '.' && p[1] == '.')) {
            // out + this component, built without stdio (see FindCaseInsensitive).
            char candidate[kMaxPath];
            size_t candidateLength = 0;
            candidate[0] = 0;
            if (!Append(candidate, sizeof candidate, &candidateLength, out, length) ||
                !Append(candidate, sizeof candidate, &candidateLength, p, count))
                return false;
            if (!Exists(candidate)) {
                char found[NAME_MAX + 1];
                if (FindCaseInsensitive(out, p, count, found, sizeof found)) {
                    // The text appended comes from the disk, but p advances by the length of the
                    // caller's spelling.
                    if (!take(found, strlen(found), count))
                        return false;
                    continue;
                }
                resolving = false;
            }
        }
        if (!take(p, count, count))
            return false;
    }
    return true;
}

// stat follows links, so a link with a missing target gives kNone. Whatever exists and is not a
// directory, devices included, gives kFile.
PathKind GetPathKind(const char* path)
{
    char disk[kMaxPath];
    struct stat st;
    if (!ToDiskPath(path, disk, sizeof disk) || stat(disk, &st) != 0)
        return PathKind::kNone;
    return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kFile;
}

bool PathExists(const char* path)
{
    return GetPathKind(path) != PathKind::kNone;
}

uint64_t GetPathFileTime(const char* path)
{
    char disk[kMaxPath];
    struct stat st;
    if (!ToDiskPath(path, disk, sizeof disk) || stat(disk, &st) != 0)
        return 0;
    return UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

int64_t GetPathFileSize(const char* path)
{
    char disk[kMaxPath];
    struct stat st;
    // Only regular files have a size here; a directory gives -1 just as an absent path does.
    if (!ToDiskPath(path, disk, sizeof disk) || stat(disk, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

bool MakeDirectory(const char* path, bool* existed)
{
    if (existed)
        *existed = false;
    char disk[kMaxPath];
    if (!path || !path[0] || !ToDiskPath(path, disk, sizeof disk))
        return false;
    if (mkdir(disk, 0777) == 0)
        return true;
    // An existing directory counts as success, but a file of that name gives false and leaves
    // *existed false.
    if (errno == EEXIST) {
        struct stat st;
        bool isDir = stat(disk, &st) == 0 && S_ISDIR(st.st_mode);
        if (existed)
            *existed = isDir;
        return isDir;
    }
    return false;
}

bool MakeDirectories(const char* path)
{
    char disk[kMaxPath];
    if (!path || !path[0] || !ToDiskPath(path, disk, sizeof disk))
        return false;
    size_t length = strlen(disk);
    while (length > 1 && disk[length - 1] == '/')
        disk[--length] = 0;
    // Cuts the string at each slash in turn: "a/b/c" creates "a", "a/b" and "a/b/c", the last at
    // the terminator when i equals length. Starting at 1 skips a leading slash, which would
    // otherwise leave an empty path.
    for (size_t i = 1; i <= length; ++i) {
        if (disk[i] != '/' && disk[i] != 0)
            continue;
        char saved = disk[i];
        disk[i] = 0;
        if (mkdir(disk, 0777) != 0 && errno != EEXIST) {
            disk[i] = saved;
            return false;
        }
        disk[i] = saved;
    }
    // EEXIST was accepted above without asking what exists, so this check catches a plain file
    // standing at the final name.
    struct stat st;
    return stat(disk, &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFilePath(const char* path)
{
    char disk[kMaxPath];
    return path && ToDiskPath(path, disk, sizeof disk) && unlink(disk) == 0;
}

bool MakeWritable(const char* path)
{
    char disk[kMaxPath];
    struct stat st;
    if (!path || !ToDiskPath(path, disk, sizeof disk) || stat(disk, &st) != 0)
        return false;
    return chmod(disk, st.st_mode | S_IWUSR) == 0;
}

bool RealPath(const char* path, char* out, size_t capacity)
{
    char disk[kMaxPath];
    char resolved[kMaxPath];
    // realpath needs the path to exist and a buffer of PATH_MAX bytes, so it writes to a local
    // one. out is filled only once the result is known to fit.
    if (!path || !ToDiskPath(path, disk, sizeof disk) || !realpath(disk[0] ? disk : ".", resolved))
        return false;
    size_t length = strlen(resolved);
    if (length + 1 > capacity)
        return false;
    memcpy(out, resolved, length + 1);
    return true;
}

bool AbsolutePath(const char* path, char* out, size_t capacity)
{
    char disk[kMaxPath];
    if (!path || !ToDiskPath(path, disk, sizeof disk))
        return false;
    if (disk[0] == '/') {
        if (strlen(disk) + 1 > capacity)
            return false;
        memcpy(out, disk, strlen(disk) + 1);
        return true;
    }
    char cwd[kMaxPath];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    // With the current directory "/game", "./data/x" gives "/game/data/x", and "." or an empty
    // path gives "/game". A ".." component is kept. At the root, cwd is replaced by nothing to
    // avoid a doubled slash.
    const char* rest = disk;
    while (rest[0] == '.' && rest[1] == '/')
        rest += 2;
    if (strcmp(rest, ".") == 0)
        rest = "";
    int n = rest[0] ? snprintf(out, capacity, "%s/%s", strcmp(cwd, "/") == 0 ? "" : cwd, rest)
                    : snprintf(out, capacity, "%s", cwd);
    // snprintf returns the length the full text needs, so a value of capacity or more means the
    // result was cut.
    return n >= 0 && static_cast<size_t>(n) < capacity;
}

bool RenamePath(const char* from, const char* to)
{
    char a[kMaxPath], b[kMaxPath];
    return from && to && ToDiskPath(from, a, sizeof a) && ToDiskPath(to, b, sizeof b) &&
           rename(a, b) == 0;
}

bool ChangeDirectory(const char* path)
{
    char disk[kMaxPath];
    return path && ToDiskPath(path, disk, sizeof disk) && chdir(disk) == 0;
}

bool GetCurrentDirectory(char* out, size_t capacity)
{
    return getcwd(out, capacity) != nullptr;
}

bool ChangeToExecutableDirectory()
{
    char exe[kMaxPath];
    // A path that fills the buffer may have been cut: it would name the
    // wrong directory.
    size_t length = ReadExecutablePath(exe, sizeof exe);
    if (length == 0 || length + 1 >= sizeof exe)
        return false;
    char* slash = strrchr(exe, '/');
    if (!slash)
        return false;
    // For an executable directly under the root, the slash itself is the directory and must stay;
    // "/tool" becomes "/" instead of an empty path.
    if (slash == exe)
        slash[1] = 0;
    else
        *slash = 0;
    return chdir(exe) == 0;
}

bool CopyFilePath(const char* from, const char* to)
{
    char a[kMaxPath], b[kMaxPath];
    if (!from || !to || !ToDiskPath(from, a, sizeof a) || !ToDiskPath(to, b, sizeof b))
        return false;
    int in = open(a, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = open(b, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        close(in);
        return false;
    }
    char buffer[16384];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than offered, so the rest of the block is offered again
        // before the next read.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    // Some file systems report a failed write only at close, so its result decides success too.
    if (close(out) != 0)
        ok = false;
    return ok;
}

bool DiskNameMatches(const char* pattern, const char* name)
{
    if (!pattern || !name)
        return false;
    // MatchFrom would require a dot for "*.*"; this shortcut lets it match names such as "README"
    // as well.
    if (strcmp(pattern, "*.*") == 0 || strcmp(pattern, "*") == 0)
        return true;
    return MatchFrom(pattern, name);
}

bool ListDirectory(const char* directory, const char* pattern, bool recursive,
                   DirectoryCallback callback, void* user)
{
    char disk[kMaxPath];
    if (!directory || !callback || !ToDiskPath(directory[0] ? directory : ".", disk, sizeof disk))
        return false;
    // Trailing slashes are removed so that joined names get one separator, but the root keeps its
    // only character.
    size_t length = strlen(disk);
    while (length > 1 && disk[length - 1] == '/')
        disk[--length] = 0;
    bool stopped = false;
    return ListInto(disk, "", pattern ? pattern : "*", recursive, callback, user, &stopped);
}

// State of one incremental search. The path is kept beside the open handle because telling whether
// a link is a directory needs the full name; a pattern longer than 255 characters is cut.
struct DirectorySearch {
    DIR* dir = nullptr;
    char path[kMaxPath];
    char pattern[256];
};

DirectorySearch* OpenDirectorySearch(const char* directory, const char* pattern)
{
    char disk[kMaxPath];
    if (!directory || !ToDiskPath(directory[0] ? directory : ".", disk, sizeof disk))
        return nullptr;
    DIR* dir = opendir(disk);
    if (!dir)
        return nullptr;
    // The caller owns the search and ends it with CloseDirectorySearch, which closes the handle
    // and frees the object.
    auto* search = new DirectorySearch;
    search->dir = dir;
    snprintf(search->path, sizeof search->path, "%s", disk);
    snprintf(search->pattern, sizeof search->pattern, "%s", pattern ? pattern : "*");
    return search;
}

const char* NextDirectoryEntry(DirectorySearch* search, bool* isDirectory)
{
    if (!search)
        return nullptr;
    while (dirent* e = readdir(search->dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        if (!DiskNameMatches(search->pattern, e->d_name))
            continue;
        if (isDirectory)
            *isDirectory = IsDirectoryEntry(search->path, e);
        // The name lies in storage belonging to the directory stream, which the next read or the
        // close may overwrite or free. Copy it to keep it longer.
        return e->d_name;
    }
    return nullptr;
}

void CloseDirectorySearch(DirectorySearch* search)
{
    if (!search)
        return;
    closedir(search->dir);
    delete search;
}

}  // namespace vk2::plat
