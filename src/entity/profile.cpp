/*
 * Keeps player profiles as numbered files in a profiles folder and holds the loaded ones in slots
 * as script tables. Saving stores chosen cvars in the slot's table, has the script turn the table
 * into text, compresses it into an in-memory file image and writes that to disk. Loading reverses
 * the path and runs the text in a closed script environment before the slot takes the result.
 * ScanFiles must run before Load, because names are resolved through the list it builds. Slot 0 is
 * the current profile, whose name is kept in a cvar; the script state has to exist for slots to be
 * reset, saved or loaded.
 */
#include "entity/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/compression.h"
#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/files/replace_file.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/kernel/startup_services.h"
#include "core/text/path.h"
#include "platform/fs/file_system.h"
#include "script/lua_api.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// Macros rather than functions, so that __LINE__ is the line of the message's own call.
#define PROFILE_ERROR(...) ::vk2::Log(::vk2::LogLevel::ERROR, "Profile", __LINE__, __VA_ARGS__)
#define PROFILE_FATAL(...) ::vk2::Log(::vk2::LogLevel::FATAL, "Profile", __LINE__, __VA_ARGS__)

constexpr char kMagic[4] = {'R', 'H', 'P', 'P'};
constexpr int32_t kMsgProfileSaving = 50044;
// StoreCvarSettings and RestoreCvarSettings share this list. A name added here is set to its
// default when a profile saved without it is loaded.
const char* const kSavedCvars[] = {"s_masterVolume", "s_musicVolume", "s_fxVolume", "cc_togglePlayerSide"};

// What the profile text may spend: instructions, and memory above what the
// state held before it ran.
constexpr int kTextInstructionLimit = 1000000;
// In kilobytes, the unit LUA_GCCOUNT answers in, so this is 32 MB.
constexpr size_t kTextMemoryLimitKb = 32 * 1024;

Profile* g_profile = nullptr;

// Assembled byte by byte, lowest first, so neither the host's byte order nor the alignment of p
// matters: 2C 01 00 00 reads as 300.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Folds only the letters A to Z, whatever the locale; bytes of multi-byte characters must match
// exactly.
bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The number a file name stands for, 0 when it is not a number.
int FileNumber(const std::string& fileName)
{
    // Nine digits at most keep the result inside an int. "0012" gives 12, while "12a" gives 0 and
    // so takes no part in the numbering.
    if (fileName.empty() || fileName.size() > 9) return 0;
    for (char c : fileName)
        if (c < '0' || c > '9') return 0;
    return std::atoi(fileName.c_str());
}

// The stored name: the bytes of the field before the first zero.
std::string FieldName(const uint8_t* field)
{
    // A name that fills the whole field has no zero after it, hence the bound as well as the zero
    // test.
    size_t n = 0;
    while (n < kProfileNameChars && field[n]) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// --- The profile text's own environment -------------------------------------------

struct TextRun {
    int instructions = 0;
    int calls = 0;
    size_t memoryStartKb = 0;
    // Set by the hook to a string literal; RunProfileText reports it in preference to Lua's own
    // message.
    const char* refusal = nullptr;
};
// Lua passes a hook no user data, so the hook finds its counters here. Null outside a run.
TextRun* g_textRun = nullptr;

void TextHook(lua_State* L, lua_Debug* ar)
{
    TextRun* run = g_textRun;
    if (!run) return;
    if (ar->event == LUA_HOOKCALL) {
        // The chunk itself is the one call the text is allowed.
        if (++run->calls > 1) run->refusal = "the text calls a function";
    } else if (ar->event == LUA_HOOKCOUNT) {
        // The hook is installed with a count of 1, so this goes up by one for each VM instruction.
        // Memory is measured at the same pace, which catches a text that builds large values in
        // few instructions.
        if (++run->instructions > kTextInstructionLimit)
            run->refusal = "the text runs too long";
        else if (size_t(lua_gc(L, LUA_GCCOUNT, 0)) > run->memoryStartKb + kTextMemoryLimitKb)
            run->refusal = "the text builds too much";
    }
    // Leaves through Lua's error jump and ends in the lua_pcall of RunProfileText. Nothing in this
    // function may need a destructor to run.
    if (run->refusal) luaL_error(L, "%s", run->refusal);
}

// Serves as both __index and __newindex: in either call argument 2 is the key that was asked for
// or assigned.
int RefuseGlobal(lua_State* L)
{
    return luaL_error(L, "the text uses the global '%s'", lua_tostring(L, 2) ? lua_tostring(L, 2) : "?");
}

// Runs the profile text with no globals but `last_profile`; on success the
// table it built is in out.
bool RunProfileText(const char* text, size_t length, ScriptDict& out, std::string& error)
{
    lua_State* L = g_scriptServer.GetState();
    if (!L) {
        error = "no script state";
        return false;
    }
    // luaL_loadbuffer also accepts bytecode, which it recognises by this first byte. Refusing it
    // here leaves source text as the only form that gets loaded.
    if (length && text[0] == LUA_SIGNATURE[0]) {
        error = "a precompiled chunk";
        return false;
    }
    // The exits below reset the stack to this height, so the caller finds it unchanged whether the
    // text succeeds or fails.
    const int top = lua_gettop(L);
    // The environment: `last_profile` present (so that setting it needs no
    // metamethod), every other name refused.
    lua_newtable(L);
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "last_profile");
    lua_newtable(L);
    lua_pushcfunction(L, RefuseGlobal);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, RefuseGlobal);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    // An absolute index, which still names the environment table after more values are pushed.
    const int env = top + 1;
    if (luaL_loadbuffer(L, text, length, "<profile_data>") != 0) {
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "syntax error";
        lua_settop(L, top);
        return false;
    }
    // The chunk gets this table as its globals; without it the text would read and write the
    // globals of the running scripts. lua_setfenv pops the table and leaves the chunk on top for
    // lua_pcall.
    lua_pushvalue(L, env);
    lua_setfenv(L, -2);
    // The script server's budget hook is put back afterwards.
    const lua_Hook oldHook = lua_gethook(L);
    const int oldMask = lua_gethookmask(L);
    const int oldCount = lua_gethookcount(L);
    TextRun run;
    // Measured after the chunk is loaded, so its compiled code is not charged to the limit.
    run.memoryStartKb = size_t(lua_gc(L, LUA_GCCOUNT, 0));
    TextRun* outer = g_textRun;
    g_textRun = &run;
    lua_sethook(L, TextHook, LUA_MASKCALL | LUA_MASKCOUNT, 1);
    const int status = lua_pcall(L, 0, 0, 0);
    // lua_pcall returns here on errors too, so the former hook and the outer run are put back on
    // both paths, before the result is examined.
    lua_sethook(L, oldHook, oldMask, oldCount);
    g_textRun = outer;
    bool ok = false;
    if (status != 0) {
        error = run.refusal ? run.refusal : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "script error");
    } else {
        lua_pushstring(L, "last_profile");
        // A raw read does not go through the metatable. If the text never assigned the name, the
        // false stored above is found and fails the table test.
        lua_rawget(L, env);
        if (lua_istable(L, -1)) {
            // The table is taken into out while it is still on the stack, before lua_settop drops
            // it.
            out = ScriptDict::FromStack(L, -1);
            ok = out.IsValid();
        }
        if (!ok) error = "Failed to acquire profile table 'last_profile'";
    }
    lua_settop(L, top);
    return ok;
}

}  // namespace

// --- Profile -------------------------------------------------------------------

Profile::Profile(std::string userFolder)
{
    if (userFolder.empty()) userFolder = GetSystemFolders().userFolder.CStr();
    // WriteSlotFile and FilePath rely on m_folder ending in a separator: "u" and "u/" both become
    // "u/profiles/".
    if (!userFolder.empty() && !IsPathSeparator(userFolder.back())) userFolder += '/';
    m_folder = userFolder + "profiles/";
    for (ProfileSlot& slot : m_slots)
        g_scriptServer.CreateTable(slot.table);
}

std::string Profile::FilePath(const std::string& fileName) const { return m_folder + fileName + ".prfl"; }

std::string Profile::AccountProfileName(const char* account)
{
    std::string name = account ? account : "";
    if (name.size() > kProfileNameChars) {
        // name is longer than this limit, so name[cut] exists on the first test. If that byte
        // continues a character, the cut moves down to its lead byte and the whole character is
        // dropped.
        size_t cut = kProfileNameChars;
        // Back off over continuation bytes so that no character is split.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name.empty() ? "player" : name;
}

bool Profile::IsNameValid(const char* name)
{
    // The length counts bytes, not characters. A name of exactly kProfileNameChars bytes is
    // accepted, as FieldName needs no terminator.
    return name && name[0] && std::strlen(name) <= kProfileNameChars;
}

// The match is case-sensitive. The pointer returned belongs to m_entries and is valid only until
// the list changes.
const char* Profile::FindFileName(const char* name) const
{
    if (!name) return nullptr;
    for (const ProfileEntry& e : m_entries)
        if (e.name == name) return e.fileName.c_str();
    return nullptr;
}

bool Profile::Init()
{
    if (!g_scriptServer.ExecFile("scripts/vk2profile.lua")) {
        PROFILE_ERROR("Failed to load vk2profile.lua: '%s'", g_scriptServer.GetLastError());
        return false;
    }
    ScanFiles();
    for (int i = 0; i < kProfileSlotCount; ++i) ResetSlot(i);
    bool loaded = false;
    const char* last = cvars::profile_name.GetString();
    if (last && last[0]) {
        // Copied because Load writes this same cvar while it still needs the name.
        const std::string name = last;
        loaded = Load(name.c_str(), 0);
        if (!loaded) cvars::profile_name.SetString("");
    }
    // Fallback when the remembered profile is missing or damaged: the listed ones are tried in
    // order until one loads.
    for (size_t i = 0; !loaded && i < m_entries.size(); ++i) {
        const std::string name = m_entries[i].name;
        loaded = Load(name.c_str(), 0);
    }
    if (!loaded) Create(AccountProfileName(GetSystemUserName()).c_str());
    return true;
}

void Profile::ScanFiles()
{
    m_entries.clear();
    m_highestNumber = 0;
    std::vector<std::string> names;
    plat::ListDirectory(
        m_folder.c_str(), "*.prfl", false,
        [](void* user, const char* name, bool isDirectory) {
            if (!isDirectory) static_cast<std::vector<std::string>*>(user)->push_back(name);
            return true;
        },
        &names);
    // Sorting makes the list independent of the order the directory is read in, and decides which
    // file is kept when two hold the same profile name.
    std::sort(names.begin(), names.end());
    for (const std::string& file : names) {
        const std::string path = m_folder + file;
        const std::string base = PathGetBaseName(PathString(file.c_str())).CStr();
        // Every file keeps its number, listed or not: a new profile written
        // under it would overwrite the file.
        m_highestNumber = std::max(m_highestNumber, FileNumber(base));
        // The loop goes on past a full list instead of stopping, since the numbers of the
        // remaining files still have to be seen.
        if (int(m_entries.size()) >= kMaxProfiles) continue;
        const int64_t size = plat::GetPathFileSize(path.c_str());
        if (size > kMaxProfileFileSize) {
            PROFILE_ERROR("Profile file '%s' is too big (%lld bytes), skipped", path.c_str(), (long long)size);
            continue;
        }
        void* data = nullptr;
        uint32_t length = 0;
        if (!FileServer::LoadFile(path.c_str(), &data, &length)) {
            PROFILE_ERROR("Can't read profile file '%s'", path.c_str());
            continue;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        std::string name;
        // Each length test stands before the read that needs it, and && stops at the first
        // failure, so a short file is never read past its end.
        const bool header = length > 4 && std::memcmp(bytes, kMagic, 4) == 0 && length > 8 &&
                            ReadU32(bytes + 4) == kProfileVersion && length > 24;
        if (header) name = FieldName(bytes + 8);
        // The name has already been copied out; bytes must not be used from here on.
        ReleaseTempBuffer(data);
        if (!header || !IsNameValid(name.c_str())) {
            PROFILE_ERROR("Profile file '%s' is not a profile, skipped", path.c_str());
            continue;
        }
        if (!FindFileName(name.c_str())) m_entries.push_back({base, name});
    }
}

bool Profile::ResetSlot(int slot)
{
    if (slot < 0 || slot >= kProfileSlotCount) return false;
    ProfileSlot& s = m_slots[slot];
    // The slot is first made a valid empty default, so if the script steps below fail it still has
    // a table, and isDefault keeps SaveSlot from writing it.
    s.name = "player";
    s.isDefault = true;
    s.table.Release();
    g_scriptServer.CreateTable(s.table);
    s.fileImage.clear();
    ScriptDict defaults;
    if (!ScriptDict::GetGlobalTable(defaults, "default_profile")) {
        PROFILE_ERROR("Failed to acquire global script table '%s'", "default_profile");
        return false;
    }
    lua_State* L = g_scriptServer.GetState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "sys");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "new");
    // One test covers both cases: sys not being a table, which leaves sys itself on top, and sys
    // having no function called new.
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        PROFILE_ERROR("Can't call sys.new()");
        return false;
    }
    // The slot takes what sys.new returns for the defaults, not the global default_profile itself.
    defaults.PushSelf();
    g_scriptServer.BeginRun();
    const int status = lua_pcall(L, 1, 1, 0);
    if (status != 0 || !lua_istable(L, -1)) {
        lua_settop(L, top);
        PROFILE_ERROR("Can't copy '%s' table", "default_profile");
        return false;
    }
    s.table = ScriptDict::FromStack(L, -1);
    lua_settop(L, top);
    return true;
}

bool Profile::CallToString(const ScriptDict& table, std::string& out)
{
    lua_State* L = g_scriptServer.GetState();
    if (!L) return false;
    const int top = lua_gettop(L);
    lua_getglobal(L, "sys");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "tostring");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        PROFILE_ERROR("Can't call sys.tostring()");
        return false;
    }
    table.PushSelf();
    g_scriptServer.BeginRun();
    const int status = lua_pcall(L, 1, 1, 0);
    // lua_type is used because lua_isstring would also accept a number.
    if (status != 0 || lua_type(L, -1) != LUA_TSTRING) {
        if (status != 0 && lua_tostring(L, -1)) PROFILE_ERROR("%s", lua_tostring(L, -1));
        lua_settop(L, top);
        PROFILE_ERROR("Can't generate profile file");
        return false;
    }
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Copied with its length before the stack is reset, since Lua may collect a string once it is
    // no longer referenced.
    out.assign(text, length);
    lua_settop(L, top);
    return true;
}

void Profile::StoreCvarSettings(int slot)
{
    ScriptDict t;
    g_scriptServer.CreateTable(t);
    for (const char* name : kSavedCvars) {
        if (CVar* v = FindCVar(name))
            t.SetString(name, v->GetString());
        else
            PROFILE_ERROR("Cvar '%s' not found and cannot be saved to profile", name);
    }
    // A fresh table replaces the former cvar_settings, so entries for cvars no longer in the list
    // do not linger.
    m_slots[slot].table.SetDict("cvar_settings", t);
}

void Profile::RestoreCvarSettings(int slot)
{
    ScriptDict s;
    const bool have = m_slots[slot].table.GetDict(s, "cvar_settings");
    for (const char* name : kSavedCvars) {
        CVar* v = FindCVar(name);
        if (!v) {
            PROFILE_ERROR("Cvar '%s' not found and cannot be readed from profile", name);
            continue;
        }
        const char* text = nullptr;
        // A setting that is absent, empty or not a string falls to the cvar's default, so the
        // value of the previously loaded profile does not carry over.
        if (have && s.GetFieldType(name) == kScriptString && s.GetString(name, text) && text && text[0])
            v->SetString(text);
        else
            v->SetString(v->DefaultText());
    }
}

bool Profile::SerializeSlot(int slot)
{
    ProfileSlot& s = m_slots[slot];
    if (MessageBus* bus = GetMessageBus()) bus->Send(BusMessage{kMsgProfileSaving, 0, 0});
    // Emptied first: when a later step fails, WriteSlotFile finds no image and refuses, instead of
    // writing an outdated one.
    s.fileImage.clear();
    StoreCvarSettings(slot);
    std::string table;
    if (!CallToString(s.table, table)) return false;
    // last_profile is the one global that RunProfileText lets the text assign.
    const std::string text = "last_profile = " + table;
    const uint32_t length = uint32_t(std::min<size_t>(text.size(), 0xFFFFFFFFu));
    if (text.size() > kMaxProfileText) {
        PROFILE_FATAL("Save file too big (%0.2f kB and max allowed %0.2f kB)", double(text.size()) / 1024.0, 64.0);
        return false;
    }
    // Compressed data can come out larger than its input, so room is left for that: 1000 bytes of
    // text get 1162.
    const uint32_t bound = uint32_t(double(length) * 1.15 + 12.0);
    // The vector starts zeroed, which supplies the zeros after a short name that FieldName stops
    // at.
    std::vector<uint8_t> image(kProfileHeaderSize + bound);
    std::memcpy(image.data(), kMagic, 4);
    WriteU32(image.data() + 4, kProfileVersion);
    std::memcpy(image.data() + 8, s.name.data(), std::min<size_t>(s.name.size(), kProfileNameChars));
    WriteU32(image.data() + 24, length);
    // Passed in as the room available and handed back as the size used. Fewer than four bytes is
    // refused because the step below changes the first four.
    uint32_t produced = bound;
    if (Compress(image.data() + kProfileHeaderSize, &produced, text.data(), length) != 0 || produced < 4) {
        PROFILE_ERROR("Can't compress profile '%s'", s.name.c_str());
        return false;
    }
    image.resize(kProfileHeaderSize + produced);
    uint8_t key[4];
    WriteU32(key, length);
    // XORs the first four packed bytes with the text length, lowest byte first; ParseFile does the
    // same again to undo it. For a length of 300 the key is 2C 01 00 00, so only the first two
    // bytes change.
    for (int i = 0; i < 4; ++i) image[kProfileHeaderSize + i] ^= key[i];
    s.fileImage = std::move(image);
    return true;
}

bool Profile::WriteSlotFile(int slot)
{
    ProfileSlot& s = m_slots[slot];
    if (s.fileImage.empty()) return false;
    const char* fileName = FindFileName(s.name.c_str());
    if (!fileName || !fileName[0]) return false;
    // The folder is the player's own: made for the owner alone.
    const std::string folder = m_folder.substr(0, m_folder.size() - 1);
    if (plat::GetPathKind(folder.c_str()) != plat::PathKind::kDirectory) {
        plat::MakeDirectories(folder.c_str());
        std::error_code ec;
        // The error_code form does not throw, and its result is not examined: failing to set
        // permissions does not stop the save. A folder that already exists keeps the permissions
        // it has.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ec);
    }
    const std::string path = FilePath(fileName);
    PathString target, temp;
    const ReplaceFileResult r =
        WriteFileReplacing(path.c_str(), s.fileImage.data(), uint32_t(s.fileImage.size()), target, temp);
    if (r != ReplaceFileResult::kOk) {
        PROFILE_ERROR("Can't write profile file '%s': %s", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// True also means there was nothing to write: a default slot, or one whose name is no longer
// listed, is skipped.
bool Profile::SaveSlot(int slot)
{
    if (slot < 0 || slot >= kProfileSlotCount) return false;
    ProfileSlot& s = m_slots[slot];
    if (s.isDefault || !FindFileName(s.name.c_str())) return true;
    return SerializeSlot(slot) && WriteSlotFile(slot);
}

bool Profile::Create(const char* name)
{
    if (!IsNameValid(name) || int(m_entries.size()) >= kMaxProfiles) return false;
    // Names differing only in case count as the same here, although FindFileName tells them apart.
    for (const ProfileEntry& e : m_entries)
        if (EqualNoCase(e.name, name)) return false;
    // The new number lies above both the scanned files and the listed entries: with 0001 and 0007
    // present it is 0008. Delete does not lower m_highestNumber, so a freed number is not reused
    // before the next scan.
    int number = m_highestNumber;
    for (const ProfileEntry& e : m_entries) number = std::max(number, FileNumber(e.fileName));
    ++number;
    // What the current profile holds is kept before the slot takes the new one.
    SaveSlot(0);
    if (!ResetSlot(0)) return false;
    m_slots[0].name = name;
    m_slots[0].isDefault = false;
    char fileName[16];
    std::snprintf(fileName, sizeof fileName, "%04d", number);
    // Listed before it is written, because WriteSlotFile finds the file name through the list.
    m_entries.push_back({fileName, name});
    m_highestNumber = std::max(m_highestNumber, number);
    // A failed write does not undo the creation: the profile stays listed and in use, so SaveSlot
    // can try again later.
    if (!SerializeSlot(0) || !WriteSlotFile(0))
        PROFILE_ERROR("Profile '%s' is not written yet: it is tried again at exit", name);
    cvars::profile_name.SetString(name);
    return true;
}

bool Profile::Load(const char* name, int slot)
{
    if (slot < 0 || slot >= kProfileSlotCount) return false;
    const char* found = FindFileName(name);
    if (!found || !found[0]) return false;
    // found points into m_entries, so the code below works with its own copies of both names.
    const std::string fileName = found;
    const std::string wanted = name;
    const std::string path = FilePath(fileName);
    if (!plat::PathExists(path.c_str())) {
        PROFILE_ERROR("Can't find file '%s'", path.c_str());
        return false;
    }
    const int64_t fileSize = plat::GetPathFileSize(path.c_str());
    bool ok = false;
    if (fileSize >= 0 && fileSize <= kMaxProfileFileSize) {
        void* data = nullptr;
        uint32_t size = 0;
        if (!FileServer::LoadFile(path.c_str(), &data, &size)) return false;
        // The contents are copied so that the temporary buffer can be given back before SaveSlot
        // and ParseFile do further work.
        const std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        ReleaseTempBuffer(data);
        // The profile the slot holds now is kept before it is replaced.
        SaveSlot(slot);
        ok = ParseFile(slot, bytes.data(), bytes.size());
    }
    // The name inside the file must match the one asked for, apart from case.
    if (ok && EqualNoCase(m_slots[slot].name, wanted.c_str())) {
        if (slot == 0) cvars::profile_name.SetString(wanted.c_str());
        return true;
    }
    PROFILE_ERROR("Profile::Load: corrupted save file '%s' for profile '%s'", fileName.c_str(), wanted.c_str());
    // Parsing succeeded but the file holds another name, so the slot already contains that profile
    // and is put back to the defaults. After a failed parse the slot still has its former table
    // and needs no reset.
    if (ok) ResetSlot(slot);
    return false;
}

bool Profile::ParseFile(int slot, const uint8_t* bytes, size_t size)
{
    if (slot < 0 || slot >= kProfileSlotCount || !bytes) return false;
    // The layout read here is: magic at 0, version at 4, name at 8, text length at 24, then the
    // packed text. Each size test must come before the read it covers.
    if (size < 4 || std::memcmp(bytes, kMagic, 4) != 0) return false;
    if (size < 8 || ReadU32(bytes + 4) != kProfileVersion) return false;
    if (size < 24) return false;
    const std::string name = FieldName(bytes + 8);
    if (size < 28) return false;
    const uint32_t length = ReadU32(bytes + 24);
    if (length > kMaxProfileText) return false;
    // At least four packed bytes must follow the length, since that many are XORed below.
    if (size < 32) return false;
    std::vector<uint8_t> packed(bytes + kProfileHeaderSize, bytes + size);
    uint8_t key[4];
    WriteU32(key, length);
    for (int i = 0; i < 4; ++i) packed[size_t(i)] ^= key[i];
    // One extra byte keeps the buffer non-empty for a length of 0 and leaves a zero after the
    // text; Inflate is told of length bytes only.
    std::vector<char> text(size_t(length) + 1);
    uint32_t produced = length;
    // Inflate is tested as true for success, whereas Compress above answers 0 for it.
    if (!Inflate(text.data(), &produced, packed.data(), uint32_t(packed.size()))) return false;
    ScriptDict table;
    std::string error;
    if (!RunProfileText(text.data(), produced, table, error)) {
        PROFILE_ERROR("Profile text of '%s': %s", name.c_str(), error.c_str());
        return false;
    }
    // The slot is first touched here, after every check has passed, so a rejected file leaves it
    // unchanged.
    ProfileSlot& s = m_slots[slot];
    s.table = table;
    s.name = name;
    s.fileImage.clear();
    s.isDefault = false;
    // Comes after the table is assigned, because it reads cvar_settings from the slot.
    RestoreCvarSettings(slot);
    return true;
}

bool Profile::Delete(const char* name)
{
    if (!name) return false;
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const ProfileEntry& e) { return e.name == name; });
    if (it == m_entries.end()) return false;
    if (!it->fileName.empty()) {
        const std::string path = FilePath(it->fileName);
        if (plat::PathExists(path.c_str())) plat::DeleteFilePath(path.c_str());
    }
    // Copied before the erase, since name may point into the entry being removed.
    const std::string deleted = name;
    // Must come before Load below: with the entry gone, the SaveSlot inside Load finds no listing
    // for the slot's old name and does not write the deleted file again.
    m_entries.erase(it);
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        if (m_slots[slot].name != deleted) continue;
        // The slot no longer names a listed profile: nothing of it is written.
        bool loaded = false;
        if (!m_entries.empty()) {
            const std::string first = m_entries[0].name;
            loaded = Load(first.c_str(), slot);
        }
        if (!loaded) ResetSlot(slot);
        return true;
    }
    return true;
}

bool Profile::DumpSlot(int slot)
{
    if (slot < 0 || slot >= kProfileSlotCount) return false;
    ProfileSlot& s = m_slots[slot];
    std::string text;
    if (!CallToString(s.table, text)) return false;
    // The dump is plain script text without header or compression, so Load would not accept it
    // despite the same extension. The profile name becomes part of a path, hence the name test
    // that follows.
    const std::string path = s.name + ".prfl";
    if (!PathIsSafeName(path.c_str())) {
        PROFILE_ERROR("Can't create profile file %s", path.c_str());
        return false;
    }
    FileHandle file;
    FileServer::OpenFile(path.c_str(), file, kStreamWrite);
    if (!file.IsOpen()) {
        PROFILE_ERROR("Can't create profile file %s", path.c_str());
        return false;
    }
    const std::string head = " " + s.name + " = ";
    file.Write(head.data(), uint32_t(head.size()));
    file.Write(text.data(), uint32_t(text.size()));
    file.Close();
    return true;
}

void Profile::Shutdown()
{
    for (int slot = kProfileSlotCount - 1; slot >= 0; --slot) {
        // Saving calls sys.tostring, so it is possible only while the script server runs. Image
        // and table are let go either way, after the save that needs them.
        if (g_scriptServer.IsRunning()) SaveSlot(slot);
        m_slots[slot].fileImage.clear();
        m_slots[slot].table.Release();
    }
}

Profile* GetProfile() { return g_profile; }

Profile* ProfileStartup(std::string userFolder)
{
    // An earlier instance is saved and deleted first, so at most one is held here. The new one has
    // no list and no loaded profile until Init is called; ProfileShutdown deletes it, not the
    // caller.
    ProfileShutdown();
    g_profile = new Profile(std::move(userFolder));
    return g_profile;
}

void ProfileShutdown()
{
    if (!g_profile) return;
    g_profile->Shutdown();
    delete g_profile;
    g_profile = nullptr;
}

}  // namespace vk2::ai
