#include "game/natives/file_natives.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/startup_services.h"
#include "core/text/format_temp.h"
#include "core/text/path.h"
#include "core/text/string_util.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/file_system.h"
#include "platform/os/local_time.h"
#include "platform/os/process_spawn.h"
#include "script/lua_api.h"
#include "script/native_args.h"
#include "script/native_checks.h"

namespace vk2 {

namespace {

// Errors reported to the log rather than to the script.
#define NATIVES_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "ScriptNatives", __LINE__, __VA_ARGS__)

// Paths are held in fixed strings of this many characters. A longer path is
// refused: cut short it would name another file.
constexpr size_t kPathLimit = PathString::kCapacity;

const char kSavesFolder[] = "Saves";
const char kSaveFileName[] = "test.sav";

bool PathFits(const char* native, const std::string& path)
{
    if (path.size() <= kPathLimit) return true;
    NATIVES_ERROR("%s: the path \"%.64s...\" has %zu characters, more than %zu", native, path.c_str(), path.size(),
                  kPathLimit);
    return false;
}

// The path argument, or null (logged) when it holds a zero character: the
// system would read only the part before it, another file.
const char* WholePathArg(const NativeArgs* a, int i, const char* native)
{
    size_t length = 0;
    const char* path = lua_tolstring(a->L, i + 1, &length);
    if (path && std::strlen(path) != length) {
        NATIVES_ERROR("%s: the path \"%s...\" holds a zero character", native, path);
        return nullptr;
    }
    return path;
}

// A path argument of a native: refused when it holds a zero character or
// is longer than its field.
bool ArgPathFits(const NativeArgs* a, int i, const char* native)
{
    const char* path = WholePathArg(a, i, native);
    return path && PathFits(native, path);
}

// The folders of the user folder that scripts may change: the saved games
// and the player profiles. The configurations beside them run commands at
// start-up and stay out of a script's reach, as does all else on the disk.
const char* const kScriptFolders[] = {kSavesFolder, "profiles"};

// The calling script's chunk name (its file for a loaded script, up to its
// first line end) and line, for a refusal's log line.
std::string CallingScript(lua_State* L)
{
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar)) break;
        if (std::strcmp(ar.what, "C") == 0) continue;
        const char* source = ar.source ? ar.source : "?";
        if (*source == '@' || *source == '=') ++source;
        const size_t length = std::strcspn(source, "\r\n");
        return std::string(source, length < 200 ? length : 200) + ":" + std::to_string(ar.currentline);
    }
    return "?";
}

// A relative path below one of kScriptFolders: no drive, no leading
// separator, no "." or ".." component, and a name inside the folder.
bool InScriptFolder(const char* path)
{
    if (!PathIsSafeName(path) || FileServer::IsAbsolutePath(path)) return false;
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = path;; ++p) {
        if (*p == 0 || IsPathSeparator(*p)) {
            if (part == ".") return false;
            if (!part.empty()) parts.push_back(part);
            part.clear();
            if (*p == 0) break;
        } else {
            part += *p;
        }
    }
    if (parts.size() < 2) return false;
    for (const char* folder : kScriptFolders)
        if (StrEqualNoCase(parts[0].c_str(), folder)) return true;
    return false;
}

// The disk path in the user folder of a script's path argument. False, with
// a logged error naming the script, when the argument holds a zero
// character (the system would read another file), is not a relative path
// below one of kScriptFolders, or makes a path longer than its field.
bool UserPathArg(const NativeArgs* a, int i, const char* native, std::string& disk)
{
    const char* path = WholePathArg(a, i, native);
    if (!path) return false;
    if (!InScriptFolder(path)) {
        NATIVES_ERROR("%s: refused the path \"%.200s\" of the script %s: a script changes only files below "
                      "\"Saves\" or \"profiles\" in the user folder, named by a relative path without \".\" "
                      "or \"..\"",
                      native, path, CallingScript(a->L).c_str());
        return false;
    }
    disk = GetSystemFolders().userFolder.CStr();
    if (!disk.empty() && !IsPathSeparator(disk.back())) disk += '/';
    disk += path;
    return PathFits(native, disk);
}

// Appends a part with exactly one separator between the two.
std::string JoinPath(std::string path, const char* part)
{
    if (!part || !part[0]) return path;
    if (path.empty()) return part;
    const bool endSep = IsPathSeparator(path.back());
    const bool startSep = IsPathSeparator(part[0]);
    if (endSep && startSep)
        ++part;
    else if (!endSep && !startSep)
        path += '\\';
    return path + part;
}

ScriptDict NewTable(const NativeArgs* a)
{
    ScriptDict t;
    ScriptDict::CreateTable(a->L, t);
    return t;
}

struct SaveFolder {
    std::string name;
    uint64_t time;
};

// A backslash is a separator in the paths the natives take, so a name on the
// disk that holds one cannot be named inside its folder: joined to the
// folder's path it names an entry of a subfolder instead.
bool NameableInFolder(const std::string& name)
{
    return name.find('\\') == std::string::npos;
}

bool CollectFolder(void* user, const char* name, bool isDirectory)
{
    if (isDirectory) static_cast<std::vector<std::string>*>(user)->push_back(name);
    return true;
}

bool CollectFile(void* user, const char* name, bool isDirectory)
{
    if (!isDirectory) static_cast<std::vector<std::string>*>(user)->push_back(name);
    return true;
}

// The save folders in listing order; with firstOnly the walk ends at the
// first one found.
std::vector<SaveFolder> FindSaveFolders(bool firstOnly)
{
    std::vector<SaveFolder> found;
    const std::string saves = JoinPath(GetSystemFolders().userFolder.CStr(), kSavesFolder);
    if (!PathFits("GetSaveFolders", saves)) return found;
    std::vector<std::string> folders;
    plat::ListDirectory(saves.c_str(), "*", false, CollectFolder, &folders);
    for (const std::string& folder : folders) {
        if (!NameableInFolder(folder)) continue;
        const std::string file = JoinPath(JoinPath(saves, folder.c_str()), kSaveFileName);
        if (!PathFits("GetSaveFolders", file) || plat::GetPathKind(file.c_str()) != plat::PathKind::kFile) continue;
        found.push_back({folder, plat::GetPathFileTime(file.c_str())});
        if (firstOnly) break;
    }
    return found;
}

}  // namespace

void LogLastError(int errorCode, const char* text)
{
    char message[256];
    plat::ErrorCodeText(errorCode, message, sizeof message);
    NATIVES_ERROR("%s %s", text, message);
}

namespace natives {

int GetSaveFolders(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    ScriptDict list = NewTable(a);
    int n = 0;
    for (const SaveFolder& f : FindSaveFolders(false)) {
        ScriptDict entry = NewTable(a);
        entry.SetString("dirName", f.name.c_str());
        entry.SetInt("lowTime", int32_t(uint32_t(f.time)));
        entry.SetInt("highTime", int32_t(uint32_t(f.time >> 32)));
        list.SetDictAt(n++, entry);
    }
    a->PushDict(list);
    return 1;
}

int AnySavedGamesExist(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushBool(!FindSaveFolders(true).empty());
    return 1;
}

int GetUserGameFolder(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0)) return bad;
    a->PushString(GetSystemFolders().userFolder);
    return 1;
}

int FileExists(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    const char* path = a->GetString(0);
    a->PushBool(ArgPathFits(a, 0, "FileExists") && FileServer::FileExists(path));
    return 1;
}

int CompareFileTime(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 4, "nnnn")) return bad;
    const uint64_t first = FileTimeFromHalves(a->GetInt(0), a->GetInt(1));
    const uint64_t second = FileTimeFromHalves(a->GetInt(2), a->GetInt(3));
    a->PushInt(CompareFileTimes(first, second));
    return 1;
}

int FileTimeToLocalTime(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "nn")) return bad;
    // A time the system cannot convert gives six zeros.
    plat::CalendarTime t;
    plat::FileTimeToLocalCalendar(FileTimeFromHalves(a->GetInt(0), a->GetInt(1)), &t);
    for (int v : {t.year, t.month, t.day, t.hour, t.minute, t.second}) a->PushInt(v);
    return 6;
}

int WriteStringToFile(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "ss")) return bad;
    size_t length = 0;
    const char* text = lua_tolstring(a->L, 2, &length);
    std::string disk;
    if (!UserPathArg(a, 0, "WriteStringToFile", disk)) return 0;
    const char* path = disk.c_str();
    FileHandle file;
    FileServer::OpenFile(path, file, 1);
    if (!file.IsOpen()) {
        NATIVES_ERROR("WriteStringToFile: Cannot open file '%s' for writing", path);
        return 0;
    }
    // A write the disk refuses (full, quota) is reported, not passed over.
    const bool written = (!length || file.Write(text, uint32_t(length)) == length) && file.Flush();
    file.Close();
    if (!written) NATIVES_ERROR("WriteStringToFile: Cannot write file '%s'", path);
    return 0;
}

int DeleteFile(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    std::string disk;
    if (!UserPathArg(a, 0, "DeleteFile", disk)) {
        a->PushBool(false);
        return 1;
    }
    const char* path = disk.c_str();
    const bool ok = plat::RemoveFile(path);
    if (!ok) {
        const int error = plat::LastErrorCode();
        LogLastError(error, FormatTemp("DeleteFile(): cannot delete file \"%s\", error:", path));
    }
    a->PushBool(ok);
    return 1;
}

int DeleteFolder(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    // An empty name would list the working folder.
    if (!a->GetString(0)[0]) {
        NATIVES_ERROR("DeleteFolder(): no folder name given");
        a->PushBool(false);
        return 1;
    }
    std::string disk;
    if (!UserPathArg(a, 0, "DeleteFolder", disk)) {
        a->PushBool(false);
        return 1;
    }
    const char* path = disk.c_str();
    bool ok = true;
    // Every entry that is not a folder, whatever its name; subfolders stay.
    std::vector<std::string> files;
    plat::ListDirectory(path, "*", false, CollectFile, &files);
    for (const std::string& name : files) {
        if (!NameableInFolder(name)) {
            NATIVES_ERROR("DeleteFolder(): cannot delete file \"%s\" in \"%s\": its name holds a backslash",
                          name.c_str(), path);
            ok = false;
            continue;
        }
        const std::string file = JoinPath(path, name.c_str());
        if (!PathFits("DeleteFolder", file)) {
            ok = false;
            continue;
        }
        if (!plat::RemoveFile(file.c_str())) {
            const int error = plat::LastErrorCode();
            LogLastError(error, FormatTemp("DeleteFile(): cannot delete file \"%s\", error:", file.c_str()));
            ok = false;
        }
    }
    if (!plat::RemoveFolder(path)) {
        const int error = plat::LastErrorCode();
        LogLastError(error, FormatTemp("DeleteFolder(): cannot delete directory \"%s\", error:", path));
        ok = false;
    }
    a->PushBool(ok);
    return 1;
}

int MoveFile(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 2, "ss")) return bad;
    std::string fromDisk, toDisk;
    bool ok = false;
    if (UserPathArg(a, 0, "MoveFile", fromDisk) && UserPathArg(a, 1, "MoveFile", toDisk)) {
        const char* from = fromDisk.c_str();
        const char* to = toDisk.c_str();
        // One rename replaces an existing target file, so a failed move
        // leaves it in place.
        const plat::MoveResult result = plat::MoveReplacing(from, to);
        const int error = plat::LastErrorCode();
        switch (result) {
        case plat::MoveResult::kMoved:
            ok = true;
            break;
        case plat::MoveResult::kTargetNotReplaceable:
            LogLastError(error, FormatTemp("MoveFile(): cannot delete file \"%s\", error:", to));
            break;
        case plat::MoveResult::kFailed:
            LogLastError(error, FormatTemp("MoveFile(): cannot copy file \"%s\" to file \"%s\", error:", from, to));
            break;
        }
    }
    a->PushBool(ok);
    return 1;
}

int GetFileNameUnified(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    const char* name = a->GetString(0);
    if (!PathFits("GetFileNameUnified", name)) {
        a->PushNil();
        return 1;
    }
    PathString unified(name);
    PathNormalize(unified);
    a->PushString(unified);
    return 1;
}

int ShellExecute(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 1, "s")) return bad;
    // The text is one argument of the opener, never shell input.
    plat::OpenWithDesktop(a->GetString(0));
    return 0;
}

}  // namespace natives
}  // namespace vk2
