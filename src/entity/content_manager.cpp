/*
 * Loads and unloads content packages through a fixed table of records that outlive an unload.
 * LoadContent parses a folder's description into a scratch record, picks a slot, adds the data
 * directory to the file server and then lets Install run the scripts; particle effects wait for
 * LoadPendingParticles. UnloadContent takes the directory and the loaded flag away again but
 * leaves the record, so a returning package finds its old slot by name. Definition scripts are not
 * run on loading: a shared changed flag is raised, and ReloadContentDefs runs them and lowers it.
 * The used list set from script feeds the network list, and reading such a list fills the missing
 * list.
 */
#include "entity/content_manager.h"

#include <cstring>

#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "core/net/bit_stream.h"
#include "core/text/path.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// A macro, so that __LINE__ gives the line of the failing call; inside a function it would be the
// same for all of them.
#define CONTENT_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "ContentManager", __LINE__, __VA_ARGS__)

constexpr int32_t kMsgRenderSync = 125;
constexpr char kDescriptionFile[] = "content_desc.gcd";
constexpr int kMaxListNames = 20;
constexpr size_t kListNameChars = 51;

ContentPackage g_packages[kMaxContentPackages];
bool g_contentChanged = false;
std::vector<std::string> g_used;
std::vector<std::string> g_missing;
bool (*g_loadEffects)(const char*) = nullptr;

// A folder as given, without trailing separators; its spelling is kept.
std::string FolderOf(const char* folder)
{
    // Null becomes the empty string, which LoadContent rejects. The loop below stops at one
    // character, so "/" survives while "packs//" becomes "packs".
    std::string f = folder ? folder : "";
    while (f.size() > 1 && IsPathSeparator(f.back())) f.pop_back();
    return f;
}

// Joins with exactly one separator, of the kind the folder uses.
std::string Join(const std::string& folder, const char* part)
{
    if (folder.empty()) return part;
    if (IsPathSeparator(folder.back())) return folder + part;
    // A backslash is used only if the folder has backslashes and no slash: "a\b" gets a backslash,
    // while "a/b\c" and plain "a" get a slash.
    const bool backslashes = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    return folder + (backslashes ? '\\' : '/') + part;
}

template <uint32_t N>
void TokenInto(const LexanToken& token, FixedString<N>& out)
{
    // One byte more than the 256 passed to GetString, so the terminator fits even at index 256. A
    // negative length gives an empty value.
    char text[257];
    const int n = token.GetString(text, 256);
    text[n < 0 ? 0 : n] = 0;
    out = text;
}

// Reads key and value pairs in any order; a repeated key overwrites the earlier value. An unknown
// key is skipped alone, so the token after it is tested as a key in its turn.
bool ParseOpened(Lexan& lexan, ContentPackage& out)
{
    LexanToken token;
    while (lexan.ReadToken(&token)) {
        LexanToken value;
        if (token.Equals("name")) {
            if (lexan.ReadToken(&value)) TokenInto(value, out.name);
        } else if (token.Equals("name_for_user")) {
            if (lexan.ReadToken(&value)) TokenInto(value, out.nameForUser);
        } else if (token.Equals("init_script")) {
            if (lexan.ReadToken(&value)) TokenInto(value, out.initScript);
        } else if (token.Equals("add_levels")) {
            if (lexan.ReadToken(&value)) TokenInto(value, out.addLevels);
        } else if (token.Equals("add_defs")) {
            if (lexan.ReadToken(&value)) TokenInto(value, out.addDefs);
        } else if (token.Equals("add_particles")) {
            if (lexan.ReadToken(&value)) TokenInto(value, out.addParticles);
        }
    }
    lexan.Close();
    // The name is the one required key, since records are found by it.
    return !out.name.IsEmpty();
}

void Post(int32_t id, int32_t a)
{
    if (MessageBus* bus = GetMessageBus()) bus->Post(BusMessage{id, a, 0});
}

void Install(int index, bool known, ContentPackage& d)
{
    ContentPackage& r = g_packages[index];
    // A known record keeps the names and scripts of its first load; from the newly read
    // description only the folder is taken over.
    if (!known) {
        r.name = d.name;
        r.nameForUser = d.nameForUser;
        r.initScript = d.initScript;
        r.addDefs = d.addDefs;
        r.addLevels = d.addLevels;
        r.addParticles = d.addParticles;
    }
    r.folder = d.folder;
    // kContentUsed stays set until Reset and keeps the slot bound to this name.
    r.flags |= kContentUsed | kContentLoaded;
    Post(kMsgContentLoaded, index);
    // A failing script is only logged. The package is already marked as loaded, the message is
    // already posted, and both stay that way.
    if (!r.initScript.IsEmpty() && !g_scriptServer.ExecFile(r.initScript.CStr()))
        CONTENT_ERROR("Error execute tinitial script '%s'", g_scriptServer.GetLastError());
    if (!r.addLevels.IsEmpty() && !g_scriptServer.ExecFile(r.addLevels.CStr()))
        CONTENT_ERROR("Failed to load addition levels info '%s'", g_scriptServer.GetLastError());
    // Effects are queued on the first load only. If they are still waiting when the package
    // returns, the flag is left as it was.
    if (!known && !r.addParticles.IsEmpty()) r.particlesPending = true;
    if (!r.addDefs.IsEmpty()) g_contentChanged = true;
}

}  // namespace

namespace ContentManager {

// The loader given to SetParticleLoader is not touched.
void Reset()
{
    for (ContentPackage& p : g_packages) p.Clear();
    g_contentChanged = false;
    g_used.clear();
    g_missing.clear();
}

bool ParseDescriptionText(const char* text, uint32_t size, const char* sourceName, ContentPackage& out)
{
    Lexan lexan;
    if (!lexan.OpenMemory(size, sourceName, text, kLexanPathMode)) return false;
    return ParseOpened(lexan, out);
}

bool ParseDescription(const char* path, ContentPackage& out)
{
    Lexan lexan;
    if (!lexan.OpenFile(path, kLexanPathMode)) return false;
    return ParseOpened(lexan, out);
}

// Every check that can fail comes before Install, the first step to write to the table, so a
// failed load leaves all records as they were.
bool LoadContent(const char* folder)
{
    const std::string f = FolderOf(folder);
    ContentPackage d;
    const std::string description = Join(f, kDescriptionFile);
    if (f.empty() || !ParseDescription(description.c_str(), d)) {
        CONTENT_ERROR("Can not read game content description file '%s'", description.c_str());
        return false;
    }
    int index = -1;
    bool known = false;
    for (int i = 0; i < kMaxContentPackages; ++i)
        if (g_packages[i].flags && std::strcmp(g_packages[i].name.CStr(), d.name.CStr()) == 0) {
            index = i;
            known = true;
            break;
        }
    // Takes the lowest slot with no flags. Unloaded packages still hold theirs, so after 20
    // different names nothing new fits until Reset.
    if (index < 0)
        for (int i = 0; i < kMaxContentPackages && index < 0; ++i)
            if (g_packages[i].flags == 0) index = i;
    if (index < 0) {
        CONTENT_ERROR("Can not load game content '%s'. No place left", folder);
        return false;
    }
    if (known && (g_packages[index].flags & kContentLoaded)) {
        CONTENT_ERROR("Game content '%s' from '%s' already loaded", d.name.CStr(), folder);
        return false;
    }
    const std::string data = Join(f, "data");
    if (!FileServer::AddDirectory(data.c_str())) {
        CONTENT_ERROR("Can not add directory '%s' to fileserver", data.c_str());
        return false;
    }
    // Stored in the trimmed spelling, which UnloadContent compares against.
    d.folder = f.c_str();
    Install(index, known, d);
    return true;
}

void UnloadContent(const char* folder)
{
    const std::string f = FolderOf(folder);
    for (int i = 0; i < kMaxContentPackages; ++i) {
        ContentPackage& r = g_packages[i];
        // The spelling must match exactly apart from trailing separators: "packs/a/" finds
        // "packs/a", but "packs\a" does not.
        if (!(r.flags & kContentLoaded) || f != r.folder.CStr()) continue;
        FileServer::RemoveDirectory(Join(f, "data").c_str());
        // Flags go from 3 to 1, so the record can still be found by name and reused.
        r.flags &= ~kContentLoaded;
        Post(kMsgContentUnloaded, i);
        g_contentChanged = true;
        return;
    }
    CONTENT_ERROR("Can not unload Content from '%s'. No such content", folder ? folder : "");
}

// Gives 0 for an unknown name, 1 for a package that was unloaded and 3 for a loaded one.
uint32_t GetContentFlags(const char* name)
{
    const ContentPackage* p = FindByName(name);
    return p ? p->flags : 0;
}

bool HasLoadedContent()
{
    for (const ContentPackage& p : g_packages)
        if (p.flags & kContentLoaded) return true;
    return false;
}

// Packages run in slot order, definitions before levels. Errors are logged without stopping the
// loop, and the result is true even then.
bool ReloadContentDefs()
{
    for (const ContentPackage& r : g_packages) {
        if (!(r.flags & kContentLoaded)) continue;
        if (!r.addDefs.IsEmpty() && !g_scriptServer.ExecFile(r.addDefs.CStr()))
            CONTENT_ERROR("Failed to load EntityDefs for content '%s' from file '%s': '%s'", r.name.CStr(),
                          r.addDefs.CStr(), g_scriptServer.GetLastError());
        if (!r.addLevels.IsEmpty() && !g_scriptServer.ExecFile(r.addLevels.CStr()))
            CONTENT_ERROR("Failed to load levels info for content '%s' from file '%s': '%s'", r.name.CStr(),
                          r.addLevels.CStr(), g_scriptServer.GetLastError());
    }
    g_contentChanged = false;
    return true;
}

void LoadPendingParticles()
{
    if (!g_loadEffects) return;
    for (ContentPackage& r : g_packages) {
        if (!(r.flags & kContentLoaded) || !r.particlesPending || r.addParticles.IsEmpty()) continue;
        if (MessageBus* bus = GetMessageBus()) bus->Send(BusMessage{kMsgRenderSync, 0, 0});
        g_loadEffects(r.addParticles.CStr());
        // Cleared whatever the loader returned, so a file that failed is not tried again.
        r.particlesPending = false;
    }
}

void SetParticleLoader(bool (*loadEffects)(const char* file)) { g_loadEffects = loadEffects; }

void SetUsedContent(const ScriptDict& names)
{
    g_used.clear();
    const int n = names.GetLength();
    for (int i = 0; i < n && int(g_used.size()) < kMaxListNames; ++i) {
        const char* name = nullptr;
        if (names.GetTypeAt(i) != kScriptString || !names.GetStringAt(i, name) || !name || !name[0]) continue;
        std::string cut(name);
        // Cut before the comparison, so two names sharing their first 51 characters count as one.
        if (cut.size() > kListNameChars) cut.resize(kListNameChars);
        bool seen = false;
        for (const std::string& u : g_used) seen = seen || u == cut;
        if (!seen) g_used.push_back(cut);
    }
}

const std::vector<std::string>& UsedContent() { return g_used; }
const std::vector<std::string>& MissingContent() { return g_missing; }

namespace {
constexpr int kListTextBytes = 49;  // a content list name with its terminator
}  // namespace

void WriteContentList(net::BitStream& out)
{
    std::vector<const ContentPackage*> used;
    for (const std::string& name : g_used)
        if (const ContentPackage* p = FindByName(name.c_str())) used.push_back(p);
    // Names without a record were dropped above, so the count matches the strings that follow.
    // Packages known but not loaded are still sent.
    out.WriteInt16(uint16_t(used.size()));
    for (const ContentPackage* p : used) out.WriteString(p->nameForUser.CStr(), kListTextBytes);
}

bool ReadContentList(net::BitStream& in)
{
    g_missing.clear();
    uint16_t word = 0;
    if (!in.ReadInt16(word)) return true;
    // Taken as signed: 0xFFFF becomes -1 and the loop does not run.
    const int count = int16_t(word);
    bool missing = false;
    for (int i = 0; i < count && in.BitsLeft() >= 8; ++i) {
        char name[kListTextBytes] = {};
        in.ReadString(name, sizeof name);
        const ContentPackage* found = nullptr;
        for (const ContentPackage& p : g_packages)
            if (p.flags && std::strcmp(p.nameForUser.CStr(), name) == 0) {
                found = &p;
                break;
            }
        // Having a record is not enough; a package that was unloaded counts as missing.
        if (found && (found->flags & kContentLoaded)) continue;
        missing = true;
        // Past 20 names the list stops growing, but the result stays false.
        if (int(g_missing.size()) < kMaxListNames) g_missing.emplace_back(name);
    }
    return !missing;
}

// Also finds unloaded packages. The pointer leads into the static table, so it stays valid while
// the record behind it may change.
const ContentPackage* FindByName(const char* name)
{
    if (!name || !name[0]) return nullptr;
    for (const ContentPackage& p : g_packages)
        if (p.flags && std::strcmp(p.name.CStr(), name) == 0) return &p;
    return nullptr;
}

// index must lie between 0 and 19, as in the load and unload messages.
const ContentPackage& Record(int index) { return g_packages[index]; }

bool ContentChanged() { return g_contentChanged; }

}  // namespace ContentManager

}  // namespace vk2::ai
