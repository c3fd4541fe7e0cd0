#include "core/files/file_server.h"

#include <limits.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <deque>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "core/console/console_commands.h"
#include "core/files/async_reads.h"
#include "core/files/file_access_listener.h"
#include "core/files/file_stream.h"
#include "core/files/pack.h"
#include "core/files/page_pool.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "core/text/string_util.h"
#include "core/text/wildcard.h"
#include "platform/fs/file_system.h"
#include "platform/os/file_identity.h"

namespace vk2 {

namespace {

// A name of the table: the key (normal form) and, for loose files, the
// real spelling of the name below its root.
struct TableEntry {
    const char* name;
    int32_t source;
    const char* diskName;
};

bool EntryLess(const TableEntry& a, const TableEntry& b)
{
    int c = std::strcmp(a.name, b.name);
    return c < 0 || (c == 0 && a.source < b.source);
}

struct State {
    bool initialised = false;
    char* pool = nullptr;
    uint32_t poolUsed = 0;
    uint32_t poolCapacity = 0;
    std::vector<TableEntry> table;
    std::vector<const char*> roots;
    int32_t dotSource = -1;
    std::vector<Pack*> packs;
    int32_t lastPack = -1;
    FileAccessListener* listener = nullptr;
    std::recursive_mutex lock;
    PathString datasourcePath;
    PathString searchPattern;
    size_t searchIndex = 0;
    plat::DirectorySearch* profileSearch = nullptr;
    PathString profileResult;
    bool commandRegistered = false;
};

State& S()
{
    static State* state = new State;
    return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Absolute names go to the disk as they are: a leading separator (a Linux
// path, or a network path), or a drive letter with ':' and a separator.
bool IsAbsoluteName(const char* name)
{
    if (!name)
        return false;
    while (*name == ' ')
        ++name;
    if (IsSeparator(name[0]))
        return true;
    return name[0] && name[1] == ':' && IsSeparator(name[2]);
}

PathString KeyOf(const char* name)
{
    PathString key(name);
    PathNormalize(key);
    return key;
}

bool EndsWithPak(const char* name)
{
    size_t n = std::strlen(name);
    return n > 4 && StrEqualNoCase(name + n - 4, ".pak");
}

// Linux absolute paths keep their slashes; everything else takes the
// backslashes of data paths.
bool IsLinuxAbsolute(const char* path)
{
    return path && path[0] == '/';
}

void ToDataSeparators(PathString& path)
{
    if (!IsLinuxAbsolute(path.CStr()))
        PathToBackslashes(path);
}

// A root as stored: its own separators and exactly one trailing one.
PathString RootForm(const char* path)
{
    PathString root(path);
    ToDataSeparators(root);
    while (root.Length() > 1 && IsSeparator(root.Back()))
        root.Truncate(root.Length() - 1);
    root.Append(IsLinuxAbsolute(root.CStr()) ? '/' : '\\');
    return root;
}

// --- name pool ------------------------------------------------------------

bool InPool(const State& s, const char* p)
{
    return s.pool && p >= s.pool && p < s.pool + s.poolCapacity;
}

// Grows the pool to hold at least need more bytes; the new pool receives only
// the names still in use and the roots.
bool GrowPool(State& s, uint32_t need)
{
    uint64_t live = 0;
    for (const TableEntry& e : s.table) {
        if (InPool(s, e.name))
            live += std::strlen(e.name) + 1;
        if (e.diskName && e.diskName != e.name && InPool(s, e.diskName))
            live += std::strlen(e.diskName) + 1;
    }
    for (const char* root : s.roots)
        if (root)
            live += std::strlen(root) + 1;
    // At least the fixed step, and half the pool once the pool is large: a
    // step of fixed size would copy a big table's names once per step.
    const uint64_t step = std::max<uint64_t>(FileServer::kNamePoolGrowth, s.poolCapacity / 2);
    uint64_t capacity = std::max<uint64_t>(live + need, static_cast<uint64_t>(s.poolCapacity) + step);
    if (capacity > 0x7FFFFFFFu)
        return false;
    char* pool = static_cast<char*>(::operator new(capacity, std::nothrow));
    if (!pool)
        return false;
    uint32_t used = 0;
    auto move = [&](const char* text) -> const char* {
        size_t n = std::strlen(text) + 1;
        std::memcpy(pool + used, text, n);
        const char* moved = pool + used;
        used += static_cast<uint32_t>(n);
        return moved;
    };
    for (TableEntry& e : s.table) {
        bool same = e.diskName == e.name;
        if (InPool(s, e.name))
            e.name = move(e.name);
        if (same)
            e.diskName = e.name;
        else if (e.diskName && InPool(s, e.diskName))
            e.diskName = move(e.diskName);
    }
    for (const char*& root : s.roots)
        if (root)
            root = move(root);
    ::operator delete(s.pool);
    s.pool = pool;
    s.poolUsed = used;
    s.poolCapacity = static_cast<uint32_t>(capacity);
    return true;
}

const char* PoolText(State& s, const char* text, size_t length)
{
    if (s.poolUsed + static_cast<uint64_t>(length) + 1 > s.poolCapacity) {
        // The text may itself lie in the pool that is about to move.
        PathString copy(text, text + length);
        if (!GrowPool(s, static_cast<uint32_t>(length + 1)))
            return nullptr;
        char* at = s.pool + s.poolUsed;
        std::memcpy(at, copy.CStr(), copy.Length() + 1);
        s.poolUsed += copy.Length() + 1;
        return at;
    }
    char* at = s.pool + s.poolUsed;
    std::memcpy(at, text, length);
    at[length] = 0;
    s.poolUsed += static_cast<uint32_t>(length + 1);
    return at;
}

void EnsurePool(State& s, uint32_t bytes)
{
    if (s.poolCapacity >= bytes)
        return;
    char* pool = static_cast<char*>(::operator new(bytes, std::nothrow));
    if (!pool)
        return;
    if (s.pool) {
        // Same repacking as a growth, into a block of the requested size.
        ::operator delete(pool);
        GrowPool(s, bytes - s.poolCapacity);
        return;
    }
    s.pool = pool;
    s.poolUsed = 0;
    s.poolCapacity = bytes;
}

// --- table ------------------------------------------------------------------

void SortTable(State& s)
{
    std::sort(s.table.begin(), s.table.end(), EntryLess);
}

void Reserve(State& s, size_t needed)
{
    if (s.table.capacity() < needed)
        s.table.reserve(needed + needed / 2);
}

// Index of the first entry with that key, or -1.
int Find(const State& s, const char* key)
{
    auto it = std::lower_bound(s.table.begin(), s.table.end(), key,
                               [](const TableEntry& e, const char* k) { return std::strcmp(e.name, k) < 0; });
    if (it == s.table.end() || std::strcmp(it->name, key) != 0)
        return -1;
    return static_cast<int>(it - s.table.begin());
}

bool AddEntry(State& s, const char* key, const char* diskName, int32_t source)
{
    // Room for both texts first: a growth between the two copies would move
    // the pool away under the first one.
    const bool twoTexts = diskName && std::strcmp(diskName, key) != 0;
    const uint64_t need = std::strlen(key) + 1 + (twoTexts ? std::strlen(diskName) + 1 : 0);
    if (s.poolUsed + need > s.poolCapacity && !GrowPool(s, static_cast<uint32_t>(need)))
        return false;
    const char* name = PoolText(s, key, std::strlen(key));
    if (!name)
        return false;
    const char* disk = name;
    if (twoTexts) {
        disk = PoolText(s, diskName, std::strlen(diskName));
        if (!disk)
            return false;
    }
    Reserve(s, s.table.size() + 1);
    s.table.push_back(TableEntry{name, source, disk});
    return true;
}

// Removes the entries of a source by moving the last entry into their
// place; the table must be sorted again afterwards.
void RemoveEntriesOf(State& s, int32_t source)
{
    for (size_t i = 0; i < s.table.size();) {
        if (s.table[i].source == source) {
            s.table[i] = s.table.back();
            s.table.pop_back();
        } else {
            ++i;
        }
    }
}

// --- roots and packs ---------------------------------------------------------

int AddSourceRoot(State& s, const char* path)
{
    PathString root = RootForm(path);
    const char* text = PoolText(s, root.CStr(), root.Length());
    if (!text)
        return -1;
    for (size_t i = 0; i < s.roots.size(); ++i) {
        if (!s.roots[i]) {
            s.roots[i] = text;
            return static_cast<int>(i);
        }
    }
    if (s.roots.capacity() == s.roots.size())
        s.roots.reserve(s.roots.size() + 3);
    s.roots.push_back(text);
    return static_cast<int>(s.roots.size()) - 1;
}

bool MountPack(State& s, const char* path, int32_t owner)
{
    Pack* pack = new (std::nothrow) Pack;
    if (!pack)
        return false;
    if (!pack->Open(path)) {
        delete pack;
        // A pack left out must be told: its files are missing from the game.
        FileStream* probe = FileStream::Open(path, kStreamRead);
        VK2_ERROR("Pack '%s' is not mounted: %s", path, probe ? "it is not a pack or it is damaged" : "it cannot be read");
        if (probe)
            probe->Release();
        return false;
    }
    pack->owner = owner;
    size_t slot = s.packs.size();
    for (size_t i = 0; i < s.packs.size(); ++i)
        if (!s.packs[i]) {
            slot = i;
            break;
        }
    if (slot == s.packs.size()) {
        if (s.packs.capacity() == s.packs.size())
            s.packs.reserve(s.packs.size() + 3);
        s.packs.push_back(nullptr);
    }
    s.packs[slot] = pack;
    Reserve(s, s.table.size() + static_cast<size_t>(pack->GetEntryCount()));
    const int32_t source = ~static_cast<int32_t>(slot);
    for (int i = 0; i < pack->GetEntryCount(); ++i)
        s.table.push_back(TableEntry{pack->GetEntry(i).name, source, nullptr});
    return true;
}

void RemovePackSlot(State& s, size_t slot)
{
    if (slot >= s.packs.size() || !s.packs[slot])
        return;
    RemoveEntriesOf(s, ~static_cast<int32_t>(slot));
    delete s.packs[slot];
    s.packs[slot] = nullptr;
    if (s.lastPack == static_cast<int32_t>(slot))
        s.lastPack = -1;
}

void RemoveSource(State& s, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= s.roots.size())
        return;
    for (size_t i = 0; i < s.packs.size(); ++i)
        if (s.packs[i] && s.packs[i]->owner == index)
            RemovePackSlot(s, i);
    RemoveEntriesOf(s, index);
    s.roots[static_cast<size_t>(index)] = nullptr;
}

// "exec" reads its configuration files through the file server.
bool ReadCommandFile(const char* path, CommandFileText& contents)
{
    FileHandle handle;
    FileServer::OpenFile(path, handle, kStreamRead);
    if (!handle.IsOpen())
        return false;
    Stream* stream = handle.GetStream();
    uint32_t size = stream->GetSize();
    char* text = contents.Reserve(size);
    if (!text)
        return false;
    // A file read only in part is not run in part.
    const uint32_t got = stream->Read(text, size);
    contents.SetSize(got);
    return got == size;
}

void OnLogNumOpens(const CommandArgs&)
{
}

// The pack that holds a table entry. The table decides which pack answers:
// the entry's own slot is asked, never a pack that merely answered the
// previous lookup, so equal names always resolve the same way.
Pack* FindInPacks(State& s, const char* key, int32_t source, int* entry)
{
    size_t slot = static_cast<size_t>(~source);
    if (slot >= s.packs.size() || !s.packs[slot])
        return nullptr;
    int index = s.packs[slot]->FindEntry(key);
    if (index < 0)
        return nullptr;
    s.lastPack = static_cast<int32_t>(slot);
    *entry = index;
    return s.packs[slot];
}

// Disk path of a root entry: the root followed by the real spelling.
PathString DiskPathOf(const State& s, const TableEntry& e)
{
    PathString path;
    if (e.source >= 0 && static_cast<size_t>(e.source) < s.roots.size() && s.roots[e.source])
        path.Assign(s.roots[e.source]);
    path.Append(e.diskName ? e.diskName : e.name);
    return path;
}

// How many folders below its root the scan descends. The bundled data is a
// few levels deep; the bound stops a tree that never ends (a folder of
// /proc, a chain of links) from exhausting the stack or the name pool.
constexpr int kMaxScanDepth = 32;
// Past this many names a root leaves out, only their number is logged.
constexpr int kLeftOutLogged = 20;

// A link to a folder, followed once the real folders of the root are in.
struct PendingLink {
    PathString path;
    int depth;
};

// One root's scan. Every folder is scanned once, known by its device and
// inode: the real folders of the tree first, then the folders that links
// lead to and that the tree does not hold already. So a link never leads
// the scan back into a folder it is inside, and a web of cross links (those
// of /proc or /sys) is walked once, not once per path through it.
struct ScanJob {
    State* state;
    uint32_t prefix;
    int32_t source;
    std::set<std::pair<uint64_t, uint64_t>> scanned;
    std::deque<PendingLink> links;
    int leftOut = 0;
};

void __attribute__((format(printf, 2, 3))) LeaveOut(ScanJob& job, const char* format, ...)
{
    if (job.leftOut++ >= kLeftOutLogged)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VK2_WARNING("FileServer: %s", text);
}

// Marks a folder as scanned; false (logged) when it was scanned already or
// lies too deep.
bool EnterFolder(ScanJob& job, const PathString& folder, int depth, bool viaLink)
{
    plat::FileIdentity id;
    if (!plat::GetFileIdentity(folder.CStr(), &id)) {
        LeaveOut(job, "folder '%s' cannot be read; skipped", folder.CStr());
        return false;
    }
    if (job.scanned.count({id.device, id.inode})) {
        LeaveOut(job, viaLink ? "'%s' links to a folder scanned already; not followed"
                              : "'%s' is a folder scanned already; not scanned again",
                 folder.CStr());
        return false;
    }
    if (depth > kMaxScanDepth) {
        LeaveOut(job, "'%s' is more than %d folders below its root; not scanned", folder.CStr(), kMaxScanDepth);
        return false;
    }
    job.scanned.insert({id.device, id.inode});
    return true;
}

bool ScanDirectory(ScanJob& job, const PathString& directory, int depth)
{
    State& s = *job.state;
    PathString searchDir = directory;
    if (searchDir == "." || searchDir == ".\\")
        searchDir.Assign(".");
    plat::DirectorySearch* search = plat::OpenDirectorySearch(searchDir.CStr(), "*.*");
    if (!search)
        return true;  // nothing matches
    bool ok = true;
    bool isDirectory = false;
    while (const char* match = plat::NextDirectoryEntry(search, &isDirectory)) {
        if (std::strcmp(match, ".svn") == 0)
            continue;
        // A name that does not fit a path would be cut into another name.
        const size_t separator = !directory.IsEmpty() && !IsSeparator(directory.Back()) ? 1 : 0;
        if (directory.Length() + separator + std::strlen(match) + (isDirectory ? 1 : 0) > PathString::Capacity()) {
            LeaveOut(job, "'%s%s%s' is too long a path (more than %u characters); skipped", directory.CStr(),
                     separator ? "\\" : "", match, PathString::Capacity());
            continue;
        }
        PathString full = directory;
        if (separator)
            full.Append('\\');
        full.Append(match);
        if (isDirectory) {
            full.Append('\\');
            if (plat::IsSymbolicLink(full.CStr())) {
                job.links.push_back(PendingLink{full, depth + 1});
                continue;
            }
            if (!EnterFolder(job, full, depth + 1, false))
                continue;
            if (!ScanDirectory(job, full, depth + 1)) {
                ok = false;
                break;
            }
            continue;
        }
        if (full.Length() >= 5 && EndsWithPak(full.CStr())) {
            MountPack(s, full.CStr(), job.source);
            continue;
        }
        const char* relative = full.CStr() + std::min(job.prefix, full.Length());
        PathString disk(relative);
        PathToBackslashes(disk);
        PathString key = KeyOf(relative);
        if (!AddEntry(s, key.CStr(), disk.CStr(), job.source)) {
            ok = false;
            break;
        }
    }
    plat::CloseDirectorySearch(search);
    return ok;
}

bool ScanRoot(State& s, int index)
{
    ScanJob job{&s, static_cast<uint32_t>(std::strlen(s.roots[index])), index, {}, {}};
    plat::FileIdentity id;
    if (plat::GetFileIdentity(s.roots[index], &id))
        job.scanned.insert({id.device, id.inode});
    bool ok = ScanDirectory(job, PathString(s.roots[index]), 0);
    while (ok && !job.links.empty()) {
        PendingLink link = job.links.front();
        job.links.pop_front();
        if (EnterFolder(job, link.path, link.depth, true))
            ok = ScanDirectory(job, link.path, link.depth);
    }
    if (job.leftOut > kLeftOutLogged)
        VK2_WARNING("FileServer: %d more names under '%s' left out", job.leftOut - kLeftOutLogged, s.roots[index]);
    return ok;
}

// The folders a mount has scanned as roots: a folder listed again (under
// another spelling, or through a link) is not scanned a second time; its
// names would lose to the first root's anyway.
using MountedFolders = std::vector<plat::FileIdentity>;

bool AddDataSource(State& s, const PathString& path, MountedFolders& mounted)
{
    plat::PathKind kind = plat::GetPathKind(path.CStr());
    if (kind == plat::PathKind::kNone) {
        AddSourceRoot(s, path.CStr());  // keeps the numbering of the roots
        VK2_ERROR("File pack or directory '%s' from datasource file is absent", path.CStr());
        return false;
    }
    if (kind == plat::PathKind::kFile) {
        if (EndsWithPak(path.CStr()))
            return MountPack(s, path.CStr(), -1);
        VK2_ERROR("FileServer do not accept direct file in Datasource.txt now (%s)", path.CStr());
        VK2_ERROR("File pack or directory '%s' from datasource file is absent", path.CStr());
        return false;
    }
    int index = AddSourceRoot(s, path.CStr());
    if (index < 0) {
        VK2_ERROR("Directory '%s' from datasource file is not mounted: no room for its name", path.CStr());
        return false;
    }
    plat::FileIdentity id;
    if (plat::GetFileIdentity(path.CStr(), &id)) {
        if (std::find(mounted.begin(), mounted.end(), id) != mounted.end()) {
            VK2_WARNING("FileServer: '%s' names a folder mounted already; not scanned again", path.CStr());
            return true;
        }
        mounted.push_back(id);
    }
    if (!ScanRoot(s, index)) {
        VK2_ERROR("Directory '%s' from datasource file is mounted only in part: no room for more names",
                  path.CStr());
        return false;
    }
    return true;
}

void Dedupe(State& s)
{
    auto last = std::unique(s.table.begin(), s.table.end(), [](const TableEntry& a, const TableEntry& b) {
        return std::strcmp(a.name, b.name) == 0;
    });
    s.table.erase(last, s.table.end());
}

bool MountLocked(State& s)
{
    EnsurePool(s, FileServer::kNamePoolBytes);
    bool result = false;
    bool listed = false;
    MountedFolders mounted;
    if (FileStream* list = FileStream::Open(s.datasourcePath.CStr(), kStreamRead)) {
        listed = true;
        uint32_t size = list->GetSize();
        char* text = static_cast<char*>(GetTempBuffer(size));
        bool read = text && list->Read(text, size) == size;
        list->Release();
        if (!read) {
            ReleaseTempBuffer(text);
            return false;
        }
        if (size > 0) {
            Lexan lexan;
            lexan.OpenMemory(size, s.datasourcePath.CStr(), text, kLexanPathMode);
            for (;;) {
                LexanToken token;
                if (!lexan.ReadRawToken(&token)) {
                    // A byte the tokenizer cannot read is skipped (logged).
                    if (lexan.SkipBadCharacter())
                        continue;
                    break;
                }
                if (token.Length() == 0)
                    continue;
                if (token.Length() > PathString::Capacity()) {
                    VK2_ERROR("File pack or directory '%.*s...' from datasource file is too long a path "
                              "(more than %u characters); skipped",
                              64, token.begin, PathString::Capacity());
                    continue;
                }
                PathString entry(token.begin, token.end);
                ToDataSeparators(entry);
                // A source that is not mounted has told why.
                if (AddDataSource(s, entry, mounted) && !(entry == "."))
                    result = true;
            }
        }
        ReleaseTempBuffer(text);
    }
    if (!listed && !s.datasourcePath.IsEmpty()) {
        PathString data = PathGetDirectory(s.datasourcePath);
        if (data.IsEmpty())
            data.Assign("data");
        else
            data.Append(IsLinuxAbsolute(data.CStr()) ? "/data" : "\\data");
        s.datasourcePath = data;
        if (AddDataSource(s, data, mounted))
            result = true;
        else
            VK2_ERROR("Directory 'data' is absent");
    }
    s.dotSource = AddSourceRoot(s, ".");
    SortTable(s);
    Dedupe(s);
    return result;
}

void ClearLocked(State& s)
{
    for (size_t i = 0; i < s.packs.size(); ++i)
        delete s.packs[i];
    s.packs.clear();
    s.table.clear();
    s.roots.clear();
    s.poolUsed = 0;
    s.dotSource = -1;
    s.lastPack = -1;
    s.searchIndex = 0;
    s.searchPattern.Clear();
}

void Report(State& s, const char* path, int mode)
{
    if (s.listener)
        s.listener->OnFileOpen(path, mode == kStreamRead ? "r" : "w");
}

// Full path of a root, lower case with backslashes and a trailing one.
PathString RootKey(const char* root, bool resolveLinks)
{
    char full[PATH_MAX];
    bool ok = resolveLinks ? plat::RealPath(root, full, sizeof full) : plat::AbsolutePath(root, full, sizeof full);
    PathString key(ok ? full : root);
    PathNormalize(key);
    if (!key.IsEmpty() && key.Back() != '\\')
        key.Append('\\');
    return key;
}

}  // namespace

bool FileServer::Init(const char* datasourceList)
{
    State& s = S();
    Guard guard(s.lock);
    StopAsyncLoading();
    ResetAsyncLoading();
    ReadBuffers::Init();
    plat::ChangeToExecutableDirectory();
    FileStreamPool().Prepare();
    PakEntryStreamPool().Prepare();
    if (!s.commandRegistered) {
        RegisterCommand("file_logNumOpens", OnLogNumOpens);
        s.commandRegistered = true;
    }
    SetCommandFileReader(ReadCommandFile);
    s.initialised = true;
    ClearLocked(s);
    s.datasourcePath.Assign(datasourceList ? datasourceList : "");
    ToDataSeparators(s.datasourcePath);
    return MountLocked(s);
}

void FileServer::Shutdown()
{
    State& s = S();
    Guard guard(s.lock);
    s.initialised = false;
    StopAsyncLoading();
    ClearLocked(s);
    s.table.shrink_to_fit();
    s.roots.shrink_to_fit();
    s.packs.shrink_to_fit();
    ::operator delete(s.pool);
    s.pool = nullptr;
    s.poolCapacity = s.poolUsed = 0;
    if (s.profileSearch) {
        plat::CloseDirectorySearch(s.profileSearch);
        s.profileSearch = nullptr;
    }
    FileStreamPool().FreePages();
    PakEntryStreamPool().FreePages();
    FreeTempBuffers();
}

bool FileServer::IsInitialised()
{
    return S().initialised;
}

void FileServer::ClearTables()
{
    State& s = S();
    Guard guard(s.lock);
    ClearLocked(s);
}

bool FileServer::MountDatasources()
{
    State& s = S();
    Guard guard(s.lock);
    return MountLocked(s);
}

bool FileServer::Remount()
{
    State& s = S();
    Guard guard(s.lock);
    ClearLocked(s);
    return MountLocked(s);
}

bool FileServer::LoadFile(const char* name, void** buffer, uint32_t* size, uint64_t* time)
{
    if (!name || !buffer)
        return false;
    State& s = S();
    Guard guard(s.lock);
    PathString diskPath;
    PathString key;
    if (IsAbsoluteName(name)) {
        diskPath.Assign(name);
    } else {
        key = KeyOf(name);
        int index = Find(s, key.CStr());
        if (index < 0)
            return false;
        const TableEntry& e = s.table[static_cast<size_t>(index)];
        if (e.source < 0) {
            int entry = -1;
            Pack* pack = FindInPacks(s, key.CStr(), e.source, &entry);
            if (!pack || !pack->ReadEntry(entry, buffer, size, time))
                return false;
            Report(s, key.CStr(), kStreamRead);
            return true;
        }
        diskPath = DiskPathOf(s, e);
    }
    FileStream* stream = FileStream::Open(diskPath.CStr(), kStreamRead);
    if (!stream)
        return false;
    uint32_t bytes = stream->GetSize();
    void* data = GetTempBuffer(bytes);
    if (!data || stream->Read(data, bytes) != bytes) {
        ReleaseTempBuffer(data);
        stream->Release();
        return false;
    }
    *buffer = data;
    if (size)
        *size = bytes;
    if (time)
        *time = stream->GetFileTime();
    stream->Release();
    Report(s, key.IsEmpty() ? diskPath.CStr() : key.CStr(), kStreamRead);
    return true;
}

FileHandle& FileServer::OpenFile(const char* name, FileHandle& handle, int mode)
{
    handle.Close();
    if (!name || mode < kStreamRead || mode > kStreamAppend)
        return handle;
    State& s = S();
    Guard guard(s.lock);
    Stream* stream = nullptr;
    const char* reported = name;
    PathString key;
    if (IsAbsoluteName(name)) {
        stream = FileStream::Open(name, mode);
    } else {
        key = KeyOf(name);
        reported = key.CStr();
        int index = Find(s, key.CStr());
        if (index >= 0) {
            const TableEntry& e = s.table[static_cast<size_t>(index)];
            if (e.source < 0 && mode == kStreamRead) {
                int entry = -1;
                Pack* pack = FindInPacks(s, key.CStr(), e.source, &entry);
                if (pack && pack->OpenEntry(entry, handle))
                    Report(s, reported, mode);
                return handle;
            }
            if (e.source < 0)
                stream = FileStream::Open(key.CStr(), mode);  // written next to the program
            else
                stream = FileStream::Open(DiskPathOf(s, e).CStr(), mode);
        } else if (mode != kStreamRead) {
            stream = FileStream::Open(key.CStr(), mode);
            if (stream)
                AddFile(key.CStr());
        }
    }
    if (stream) {
        handle.Adopt(stream);
        Report(s, reported, mode);
    }
    return handle;
}

bool FileServer::FileExists(const char* name)
{
    if (!name || !name[0])
        return false;
    if (IsAbsoluteName(name))
        return plat::PathExists(name);
    State& s = S();
    Guard guard(s.lock);
    return Find(s, KeyOf(name).CStr()) >= 0;
}

bool FileServer::IsAbsolutePath(const char* name)
{
    return IsAbsoluteName(name);
}

bool FileServer::AddFile(const char* name)
{
    if (!name)
        return false;
    PathString key = KeyOf(name);
    if (key.Length() >= 2 && key.CStr()[0] == '\\' && key.CStr()[1] == '\\')
        return true;  // a network path: accepted, not entered
    if (!plat::PathExists(name))
        return false;
    State& s = S();
    Guard guard(s.lock);
    int32_t source = s.dotSource;
    PathString disk;
    if (IsAbsoluteName(name)) {
        char real[PATH_MAX];
        PathString full(plat::RealPath(name, real, sizeof real) ? real : name);
        PathString fullKey = full;
        PathNormalize(fullKey);
        source = -1;
        for (size_t i = 0; i < s.roots.size() && source < 0; ++i) {
            if (!s.roots[i])
                continue;
            PathString rootKey = RootKey(s.roots[i], true);
            if (fullKey.Length() > rootKey.Length() &&
                std::strncmp(fullKey.CStr(), rootKey.CStr(), rootKey.Length()) == 0) {
                source = static_cast<int32_t>(i);
                key.Assign(fullKey.CStr() + rootKey.Length());
                disk.Assign(full.CStr() + rootKey.Length());
                PathToBackslashes(disk);
            }
        }
        if (source < 0)
            return true;  // outside every root: not entered
    } else {
        disk = name;
        PathToBackslashes(disk);
        // Keep the spelling the disk has for the name.
        char real[PATH_MAX];
        if (plat::ToDiskPath(name, real, sizeof real)) {
            disk.Assign(real);
            PathToBackslashes(disk);
        }
        if (source < 0)
            source = AddSourceRoot(s, ".");
        s.dotSource = source;
    }
    if (Find(s, key.CStr()) >= 0)
        return true;
    if (!AddEntry(s, key.CStr(), disk.CStr(), source))
        return false;
    SortTable(s);
    return true;
}

void FileServer::RemoveFile(const char* name)
{
    if (!name)
        return;
    State& s = S();
    Guard guard(s.lock);
    PathString key;
    if (IsAbsoluteName(name)) {
        if (!MakeRelativePath(name, key))
            return;
    } else {
        key = KeyOf(name);
    }
    s.table.erase(std::remove_if(s.table.begin(), s.table.end(),
                                 [&](const TableEntry& e) { return std::strcmp(e.name, key.CStr()) == 0; }),
                  s.table.end());
}

bool FileServer::DeleteFile(const char* name)
{
    if (!name || !name[0])
        return false;
    State& s = S();
    Guard guard(s.lock);
    PathString disk;
    if (IsAbsoluteName(name)) {
        disk.Assign(name);
    } else {
        PathString key = KeyOf(name);
        int index = Find(s, key.CStr());
        if (index >= 0 && s.table[static_cast<size_t>(index)].source >= 0)
            disk = DiskPathOf(s, s.table[static_cast<size_t>(index)]);
        else
            disk = key;
    }
    if (plat::GetPathKind(disk.CStr()) != plat::PathKind::kFile) {
        RemoveFile(name);
        return true;
    }
    plat::MakeWritable(disk.CStr());
    if (!plat::DeleteFilePath(disk.CStr()))
        return false;
    RemoveFile(name);
    return true;
}

bool FileServer::AddDirectory(const char* directory)
{
    if (!directory)
        return false;
    PathString root = RootForm(directory);
    if (plat::GetPathKind(root.CStr()) != plat::PathKind::kDirectory)
        return false;
    State& s = S();
    Guard guard(s.lock);
    if (FindSource(root.CStr()) >= 0)
        return false;
    EnsurePool(s, kNamePoolBytes);
    int index = AddSourceRoot(s, root.CStr());
    if (index < 0)
        return false;
    bool ok = ScanRoot(s, index);
    if (!ok)
        RemoveSource(s, index);
    SortTable(s);
    return ok;
}

void FileServer::RemoveDirectory(const char* directory)
{
    if (!directory)
        return;
    PathString root = RootForm(directory);
    State& s = S();
    Guard guard(s.lock);
    int index = FindSource(root.CStr());
    if (index >= 0 && index != s.dotSource && index != 0) {
        RemoveSource(s, index);
        SortTable(s);
    }
}

int FileServer::FindSource(const char* root)
{
    if (!root)
        return -1;
    PathString wanted = KeyOf(RootForm(root).CStr());
    State& s = S();
    Guard guard(s.lock);
    for (size_t i = 0; i < s.roots.size(); ++i)
        if (s.roots[i] && KeyOf(s.roots[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

bool FileServer::CreateDirectoryTree(const char* path)
{
    if (!path || !path[0])
        return false;
    return plat::MakeDirectories(path);
}

const char* FileServer::FindFirst(const char* pattern)
{
    State& s = S();
    Guard guard(s.lock);
    if (s.profileSearch) {
        plat::CloseDirectorySearch(s.profileSearch);
        s.profileSearch = nullptr;
    }
    s.searchPattern = KeyOf(pattern ? pattern : "");
    s.searchIndex = 0;
    return FindNext();
}

const char* FileServer::FindNext()
{
    State& s = S();
    Guard guard(s.lock);
    while (s.searchIndex < s.table.size()) {
        const char* name = s.table[s.searchIndex++].name;
        if (WildcardMatch(s.searchPattern.CStr(), name))
            return name;
    }
    return nullptr;
}

const char* FileServer::FindFirstProfile(const char* folder)
{
    State& s = S();
    Guard guard(s.lock);
    if (s.profileSearch)
        plat::CloseDirectorySearch(s.profileSearch);
    s.profileSearch = nullptr;
    s.searchIndex = s.table.size();  // one search per process
    if (!folder)
        return nullptr;
    if (IsAbsoluteName(folder))
        s.searchPattern.Assign(folder);
    else
        s.searchPattern = KeyOf(folder);
    s.profileSearch = plat::OpenDirectorySearch(s.searchPattern.IsEmpty() ? "." : s.searchPattern.CStr(), "*.prfl");
    return FindNextProfile();
}

const char* FileServer::FindNextProfile()
{
    State& s = S();
    Guard guard(s.lock);
    if (!s.profileSearch)
        return nullptr;
    bool isDirectory = false;
    while (const char* name = plat::NextDirectoryEntry(s.profileSearch, &isDirectory)) {
        if (isDirectory)
            continue;
        s.profileResult.Printf("%s%s", s.searchPattern.CStr(), name);
        return s.profileResult.CStr();
    }
    plat::CloseDirectorySearch(s.profileSearch);
    s.profileSearch = nullptr;
    return nullptr;
}

void FileServer::GetFullPath(const char* name, PathString& out)
{
    out.Clear();
    if (!name)
        return;
    if (IsAbsoluteName(name)) {
        out.Assign(name);
        return;
    }
    State& s = S();
    Guard guard(s.lock);
    PathString key = KeyOf(name);
    PathString path;
    int index = Find(s, key.CStr());
    if (index >= 0 && s.table[static_cast<size_t>(index)].source >= 0 &&
        plat::PathExists(DiskPathOf(s, s.table[static_cast<size_t>(index)]).CStr())) {
        path = DiskPathOf(s, s.table[static_cast<size_t>(index)]);
    } else {
        if (!s.roots.empty() && s.roots[0])
            path.Assign(s.roots[0]);
        path.Append(key.CStr());
    }
    char full[PATH_MAX];
    out.Assign(plat::AbsolutePath(path.CStr(), full, sizeof full) ? full : path.CStr());
}

bool FileServer::MakeRelativePath(const char* path, PathString& out)
{
    out = KeyOf(path ? path : "");
    if (!path)
        return false;
    State& s = S();
    Guard guard(s.lock);
    const bool absolute = IsAbsoluteName(path);
    for (const char* root : s.roots) {
        if (!root)
            continue;
        PathString candidates[2];
        int count = 0;
        if (absolute) {
            candidates[count++] = RootKey(root, false);
            candidates[count++] = RootKey(root, true);
        } else {
            candidates[count++] = KeyOf(root);
        }
        for (int c = 0; c < count; ++c) {
            const PathString& prefix = candidates[c];
            if (!prefix.IsEmpty() && out.Length() >= prefix.Length() &&
                StrEqualNoCaseN(out.CStr(), prefix.CStr(), prefix.Length())) {
                PathString rest(out.CStr() + prefix.Length());
                out = rest;
                return true;
            }
        }
    }
    return false;
}

void FileServer::StopWatching(int)
{
}

bool FileServer::HasChanged(int)
{
    return false;
}

void FileServer::SetFileAccessListener(FileAccessListener* listener)
{
    State& s = S();
    Guard guard(s.lock);
    s.listener = listener;
}

FileAccessListener* FileServer::GetFileAccessListener()
{
    return S().listener;
}

int FileServer::GetSourceCount()
{
    State& s = S();
    Guard guard(s.lock);
    return static_cast<int>(s.roots.size());
}

const char* FileServer::GetSourceRoot(int index)
{
    State& s = S();
    Guard guard(s.lock);
    if (index < 0 || static_cast<size_t>(index) >= s.roots.size())
        return nullptr;
    return s.roots[static_cast<size_t>(index)];
}

int FileServer::GetDotSource()
{
    return S().dotSource;
}

int FileServer::GetPackCount()
{
    State& s = S();
    Guard guard(s.lock);
    int n = 0;
    for (Pack* p : s.packs)
        n += p ? 1 : 0;
    return n;
}

int FileServer::GetTableSize()
{
    State& s = S();
    Guard guard(s.lock);
    return static_cast<int>(s.table.size());
}

bool FileServer::LookupSource(const char* name, int32_t* source)
{
    if (!name)
        return false;
    State& s = S();
    Guard guard(s.lock);
    int index = Find(s, KeyOf(name).CStr());
    if (index < 0)
        return false;
    if (source)
        *source = s.table[static_cast<size_t>(index)].source;
    return true;
}

const PathString& FileServer::GetDatasourcePath()
{
    return S().datasourcePath;
}

}  // namespace vk2
