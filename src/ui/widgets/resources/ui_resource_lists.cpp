// Resource list files, loading groups, unloading and reloads.
#include <algorithm>
#include <cstring>

#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "render/texture/texture.h"
#include "script/script_server.h"
#include "ui/widgets/resources/ui_resource_store.h"

namespace vk2 {

namespace {

// A null pointer counts as empty too, so callers may pass either null or "" to mean that no group
// is named.
bool Empty(const char* s) { return !s || !*s; }

// Bounds the names taken from one loadingGroups value; the groups of a whole item are bounded
// separately by ResourceListItem::kMaxGroups.
constexpr int32_t kMaxGroupNamesPerKey = 10;
// A list is a flat run of Items: its blocks hold keys, not blocks, and it
// may include a few other lists, never a deep or endless chain of them.
constexpr int kListBlockDepth = 8;
constexpr int kListIncludeDepth = 4;
constexpr int kListIncludes = 32;
constexpr uint32_t kGroupTextMax = 1023;

// Group names of a loadingGroups text: split at blank, tab, line feed and
// carriage return; a name opened by a quote runs to the matching quote.
std::vector<std::string> SplitGroups(const char* text, bool* tooMany) {
    std::vector<std::string> names;
    // Text past kGroupTextMax characters is left out before splitting, so a name that crosses that
    // limit is cut short.
    std::string s(text, strnlen(text, kGroupTextMax));
    size_t i = 0;
    auto delim = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < s.size()) {
        while (i < s.size() && delim(s[i])) ++i;
        if (i >= s.size()) break;
        std::string name;
        if (s[i] == '"' || s[i] == '\'') {
            const char q = s[i++];
            // An opening quote with no partner takes the rest of the text as one name. For
            // example, menu "main hud" x gives the three names menu, main hud and x.
            const size_t end = s.find(q, i);
            name = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? s.size() : end + 1;
        } else {
            const size_t start = i;
            while (i < s.size() && !delim(s[i])) ++i;
            name = s.substr(start, i - start);
        }
        // A quoted empty name is dropped here, before the count check, so it does not use up one
        // of the ten places.
        if (name.empty()) continue;
        // The flag is raised only when an eleventh non-empty name turns up; a text with exactly
        // ten names leaves it untouched, and the ten already taken are still returned.
        if (int32_t(names.size()) >= kMaxGroupNamesPerKey) {
            *tooMany = true;
            break;
        }
        names.push_back(name);
    }
    return names;
}

// The types of a group load, in order.
constexpr uint32_t kLoadOrder[] = {kResString, kResTexture, kResDynTexture, kResEffect, kResFrame, kResCursor,
                                   kResSound,  kResColor,   kResScript,     kResPrototype, kResObj};
// Objects and prototypes go first. kResScript has no entry because LoadDefinitionFile runs a
// script and puts no resource in a slot for it.
constexpr uint32_t kUnloadOrder[] = {kResObj,        kResPrototype, kResFrame,  kResCursor, kResEffect,
                                     kResDynTexture, kResTexture,   kResString, kResColor,  kResSound};

}  // namespace

// Collects the keys of one Item block in whatever order they come, then appends the item to its
// type's table and enters its index under each of its groups. False does not mean that nothing was
// added: an item that lost only a surplus or overlong group is still listed.
bool UiResourceStore::ReadListItem(Lexan& outer, const char* path) {
    std::string block;
    if (!outer.ReadBlockText(0, &block, kListBlockDepth)) {
        VK2_ERROR("UiResourceManager: '%s': an Item without its block", path);
        return false;
    }
    // The lexer is declared after the block text it reads, so it is destroyed first and the text
    // outlives it.
    Lexan lexer;
    if (!lexer.OpenMemory(uint32_t(block.size()), path, block.c_str(), 0)) return false;
    ResourceListItem item;
    // Stays negative until a valid resourceType is read; the check after the loop drops the item
    // in that case.
    int32_t type = -1;
    bool ok = true;
    LexanToken t;
    char text[2048];
    // Copies the next token into the shared text buffer, which the next call overwrites. A closing
    // brace counts as a missing value, and anything past 2047 characters is cut.
    auto readValue = [&](const char* key) -> bool {
        LexanToken v;
        if (!lexer.ReadToken(&v) || v.IsChar('}')) {
            VK2_ERROR("UiResourceManager: '%s': %s without a value", path, key);
            return false;
        }
        // Names and paths are taken as written: a backslash is a separator.
        const size_t n = std::min<size_t>(v.Length(), sizeof text - 1);
        std::memcpy(text, v.begin, n);
        text[n] = 0;
        return true;
    };
    // Tokens that match none of the three keys, braces included, are passed over one by one.
    while (lexer.ReadToken(&t)) {
        if (t.Equals("fileName")) {
            if (!readValue("fileName")) { ok = false; break; }
            // An overlong name is refused rather than cut, since a cut path would name another
            // file. Clearing fileName makes the item fail the final check, unless a later fileName
            // key in the block supplies one that fits.
            if (std::strlen(text) > FixedString<123>::Capacity()) {
                VK2_ERROR("UiResourceManager: '%s': file name '%s' is longer than %u characters", path, text,
                          FixedString<123>::Capacity());
                item.fileName.Clear();
                ok = false;
                continue;
            }
            PathString p(text);
            // The normalised spelling is what gets stored, so the duplicate check below compares
            // like with like.
            PathNormalize(p);
            item.fileName = p.CStr();
        } else if (t.Equals("resourceType")) {
            if (!readValue("resourceType")) { ok = false; break; }
            type = UiResourceTypeByName(text);
            if (type < 0) VK2_WARNING("%s(%d): Invalid resourceType '%s'", path, lexer.GetLine(), text);
        } else if (t.Equals("loadingGroups")) {
            if (!readValue("loadingGroups")) { ok = false; break; }
            bool tooMany = false;
            // Several loadingGroups keys in one block add up in item.groups. A refused name costs
            // only itself: the loop goes on with the next one.
            for (const std::string& g : SplitGroups(text, &tooMany)) {
                if (g.size() > FixedString<59>::Capacity()) {
                    VK2_WARNING("UiResourceManager: '%s': group name '%s' is longer than %u characters", path,
                                g.c_str(), FixedString<59>::Capacity());
                    ok = false;
                } else if (item.groupCount >= ResourceListItem::kMaxGroups) {
                    VK2_WARNING("UiResourceManager: '%s': group '%s' refused, an item holds at most %u groups",
                                path, g.c_str(), ResourceListItem::kMaxGroups);
                    ok = false;
                } else {
                    item.groups[item.groupCount++] = g.c_str();
                }
            }
            if (tooMany) {
                VK2_WARNING("UiResourceManager: '%s': at most %d group names are read per key", path,
                            kMaxGroupNamesPerKey);
                ok = false;
            }
        }
    }
    // File name, type and at least one group are all required. An item without a group could not
    // be reached by a group load or unload.
    if (item.fileName.IsEmpty() || item.groupCount == 0 || type < 0) return false;
    TypeTable& table = m_types[UiResourceTypeIndexOf(uint32_t(type))];
    // Within one type a file is listed once and the first entry stands; the groups of a repeated
    // Item are not merged into it.
    for (const ResourceListItem& e : table.items)
        if (e.fileName == item.fileName) return ok;
    // The position in items becomes the file index that resources carry. Items are only appended
    // here, so an index stays right until Clear empties the table.
    const int32_t index = int32_t(table.items.size());
    table.items.push_back(item);
    for (uint32_t g = 0; g < item.groupCount; ++g) table.groups[item.groups[g].CStr()].push_back(index);
    return ok;
}

// Scans for Item keywords and hands each block to ReadListItem. A bad Item makes the result false,
// but the Items after it are still read, so the caller may get false with most of the list usable.
bool UiResourceStore::LoadResourceListFile(const char* path) {
    if (Empty(path)) return false;
    Lexan lexer;
    if (!lexer.OpenFile(path, 0)) return false;
    // Set before the first token is read, so that includes met in the text fall under the limits
    // from the start.
    lexer.SetIncludeLimits(kListIncludeDepth, kListIncludes);
    bool ok = true;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (!t.Equals("Item")) continue;
        if (!ReadListItem(lexer, path)) ok = false;
    }
    // The lexer stops at a fault of the text (it told where): what came
    // before it stays listed, the rest of the file is not read.
    if (lexer.HasError()) {
        VK2_ERROR("UiResourceManager: resource list '%s' is damaged; it is read up to the fault only", path);
        ok = false;
    }
    return ok;
}

// Null for an unknown type or an index out of range, which covers the -1 of run-time resources.
// The pointer leads into a vector, so it must not be kept while list items are being added.
const ResourceListItem* UiResourceStore::GetListItem(uint32_t typeFlag, int32_t listIndex) const {
    const int32_t t = UiResourceTypeIndexOf(typeFlag);
    if (t < 0 || listIndex < 0 || size_t(listIndex) >= m_types[t].items.size()) return nullptr;
    return &m_types[t].items[listIndex];
}

int32_t UiResourceStore::ListItemCount(uint32_t typeFlag) const {
    const int32_t t = UiResourceTypeIndexOf(typeFlag);
    return t < 0 ? 0 : int32_t(m_types[t].items.size());
}

// Membership comes from the list item behind the resource's file index, not from the resource
// itself, so one made at run time belongs to no group.
bool UiResourceStore::IsResourceInGroup(const IUiResource* r, const char* group) const {
    if (!r || Empty(group)) return false;
    const ResourceListItem* item = GetListItem(r->GetResourceType(), r->GetFileIndex());
    if (!item) return false;
    for (uint32_t g = 0; g < item->groupCount; ++g)
        if (item->groups[g] == group) return true;
    return false;
}

// Tells whether a loaded group besides the given one still names the item. With an item in A and B
// and only B loaded, asking for A gives true and asking for B gives false. An empty group excludes
// nothing.
bool UiResourceStore::IsItemInOtherLoadedGroup(const ResourceListItem& item, const char* group) const {
    for (uint32_t g = 0; g < item.groupCount; ++g) {
        const char* name = item.groups[g].CStr();
        if (!*name || (!Empty(group) && std::strcmp(name, group) == 0)) continue;
        for (const std::string& loaded : m_loaded)
            if (loaded == name) return true;
    }
    return false;
}

// Reads the definition files of one type for one group, or the whole list of that type when the
// group is empty. The result is false if one file fails, but the remaining files are still read.
bool UiResourceStore::LoadTypeOfGroup(const char* group, uint32_t typeFlag, ReloadSet* reloadSet) {
    const int32_t t = UiResourceTypeIndexOf(typeFlag);
    if (t < 0) return false;
    std::vector<int32_t> indices;
    if (!Empty(group)) {
        const auto it = m_types[t].groups.find(group);
        // Many groups hold nothing of a given type, so this counts as success.
        if (it == m_types[t].groups.end()) return true;
        // A copy, so that the loop keeps no hold on the map's own vector while definition files
        // run scripts and create objects.
        indices = it->second;
    } else {
        for (int32_t i = 0; i < int32_t(m_types[t].items.size()); ++i) indices.push_back(i);
    }
    bool ok = true;
    const rend::LoadingProgressHook progress = rend::GetLoadingProgressHook();
    for (int32_t index : indices) {
        const ResourceListItem& item = m_types[t].items[index];
        bool read;
        // m_reloadRead is set only while ReloadResources runs. Then already loaded groups must not
        // hold back an item, so the set of type and index pairs prevents double reading instead.
        if (m_reloadRead)
            // A reload reads an item once, at the first loaded group naming it.
            read = m_reloadRead->insert({t, index}).second;
        else
            read = !IsItemInOtherLoadedGroup(item, group);
        if (read) ok &= LoadDefinitionFile(index, typeFlag, reloadSet);
        // Progress moves on for skipped items too, so the total depends on the list and not on
        // what was loaded before.
        if (progress) progress(2);
    }
    return ok;
}

// A group already in m_loaded returns true without reading anything. To read its files again,
// unload the group first or use ReloadResources.
bool UiResourceStore::LoadGroup(const char* group) {
    Notify();
    if (Empty(group)) return false;
    for (const std::string& g : m_loaded)
        if (g == group) return true;
    bool ok = true;
    for (uint32_t type : kLoadOrder) ok &= LoadTypeOfGroup(group, type, nullptr);
    // The group is entered even when some files failed: what did load must still be found by
    // UnloadGroupEx and by the checks for other groups.
    m_loaded.emplace_back(group);
    return ok;
}

// An empty group means all resources. Without force, FreeSlot leaves a resource in place while
// somebody besides the store holds a reference to it.
void UiResourceStore::UnloadGroupEx(const char* group, bool force) {
    Notify();
    for (uint32_t type : kUnloadOrder) {
        const int32_t t = UiResourceTypeIndexOf(type);
        for (size_t s = 0; s < m_types[t].slots.size(); ++s) {
            const UiResourceBase* r = m_types[t].slots[s].resource;
            if (!r) continue;
            if (!Empty(group)) {
                const ResourceListItem* item = GetListItem(r->GetResourceType(), r->GetFileIndex());
                // Resources with no list item outlive the unloading of a named group, and so do
                // those whose file another loaded group still needs. The group itself may still be
                // in m_loaded here, since the check leaves it out by name.
                if (!item || !IsResourceInGroup(r, group) || IsItemInOtherLoadedGroup(*item, group)) continue;
            }
            FreeSlot(t, int32_t(s), force);
        }
    }
    if (Empty(group)) {
        m_loaded.clear();
        return;
    }
    // Only the first match is removed, and the loop ends at once because erase invalidates the
    // iterator.
    for (auto it = m_loaded.begin(); it != m_loaded.end(); ++it)
        if (*it == group) {
            m_loaded.erase(it);
            break;
        }
}

// Gathers the handles of the present resources, then reads the files again. AddOrReuse takes each
// redefined name out of the set and hands back the same resource, so handles held elsewhere stay
// valid; what is left in the set at the end has lost its definition.
void UiResourceStore::ReloadResources(uint32_t mask, const char* oldGroup, const char* newGroup) {
    Notify();
    ReloadSet set;
    const bool byGroup = !Empty(oldGroup);
    for (int32_t t = 0; t < kUiResourceTypeCount; ++t) {
        const uint32_t flag = 1u << t;
        if (!(mask & flag) || flag == kResScript) continue;
        // Objects and prototypes are gathered from all groups even when one group is swapped for
        // another, because their files are read again below for each loaded group.
        const bool all = flag == kResObj || flag == kResPrototype || !byGroup;
        for (size_t s = 0; s < m_types[t].slots.size(); ++s) {
            const UiResourceBase* r = m_types[t].slots[s].resource;
            if (r && (all || IsResourceInGroup(r, oldGroup)))
                set.insert(MakeUiResourceHandle(t, m_types[t].slots[s].generation, int32_t(s)));
        }
    }
    if (mask & kResTexture) rend::RecreateDefaultPoolTextures();
    std::set<std::pair<int32_t, int32_t>> read;
    // Points at a local set, so it has to be cleared again before this method returns.
    m_reloadRead = &read;
    auto loadTypes = [&](const char* group, std::initializer_list<uint32_t> types) {
        for (uint32_t type : types)
            if (mask & type) LoadTypeOfGroup(group, type, &set);
    };
    if (byGroup) {
        loadTypes(newGroup, {kResString, kResTexture, kResDynTexture, kResFrame, kResCursor, kResSound, kResColor,
                             kResEffect});
        // The new name takes the old one's place in m_loaded, which keeps the order in which the
        // groups are read below.
        for (std::string& g : m_loaded)
            if (g == oldGroup) {
                g = Empty(newGroup) ? "" : newGroup;
                break;
            }
        const std::vector<std::string> groups = m_loaded;
        for (const std::string& g : groups) loadTypes(g.c_str(), {kResScript, kResPrototype, kResObj});
    } else {
        // A copy, so that a script run during the reload cannot disturb this loop by changing
        // m_loaded. The types follow kLoadOrder.
        const std::vector<std::string> groups = m_loaded;
        for (const std::string& g : groups)
            loadTypes(g.c_str(), {kResString, kResTexture, kResDynTexture, kResEffect, kResFrame, kResCursor,
                                  kResSound, kResColor, kResScript, kResPrototype, kResObj});
    }
    m_reloadRead = nullptr;
    // What the files no longer define goes, whatever its count; run-time
    // textures (no list item) stay.
    for (UiResourceHandle h : set) {
        // The handle is looked up afresh, as the resource may have gone while the files were read.
        // Type index and slot are then cut out of the handle's top byte and low sixteen bits.
        UiResourceBase* r = static_cast<UiResourceBase*>(GetResource(h));
        if (r && r->GetFileIndex() != -1) DestroyResource(int32_t(uint32_t(h) >> 24), int32_t(h & 0xFFFF));
    }
}

// Picks the reader for a type. Scripts are run on the spot, and their result counts as the result
// of the load.
bool UiResourceStore::LoadDefinitionFile(int32_t index, uint32_t type, ReloadSet* reloadSet) {
    switch (type) {
        case kResString: return ReadStringDefinitions(index, type, reloadSet);
        case kResTexture: return ReadTextureDefinitions(index, type, reloadSet);
        case kResDynTexture: return ReadDynTextureDefinitions(index, type, reloadSet);
        case kResFrame: return ReadFrameDefinitions(index, type, reloadSet);
        // Both kinds use one reader; the type passed along decides which table the objects are put
        // in.
        case kResObj:
        case kResPrototype: return ReadObjDefinitions(index, type, reloadSet);
        case kResCursor: return ReadCursorDefinitions(index, type, reloadSet);
        case kResColor: return ReadColorDefinitions(index, type, reloadSet);
        case kResEffect: return ReadEffectDefinitions(index, type, reloadSet);
        case kResScript: {
            const ResourceListItem* item = GetListItem(type, index);
            if (!item) return false;
            // A script that is there reports its own errors when it runs.
            if (!FileServer::FileExists(item->fileName.CStr())) {
                VK2_ERROR("UiResourceManager: the interface script '%s' is not found", item->fileName.CStr());
                return false;
            }
            return g_scriptServer.ExecFile(item->fileName.CStr());
        }
        // Nothing is read for sounds, and true keeps a group that lists them from being reported
        // as failed.
        case kResSound: return true;
        default: return false;
    }
}

// Leaves the lexer open on the file of the list item. Readers get nothing but an index, so this is
// where it turns into a path.
bool UiResourceStore::OpenDefinition(Lexan& lexer, int32_t index, uint32_t type) {
    const ResourceListItem* item = GetListItem(type, index);
    if (!item) return false;
    if (!lexer.OpenFile(item->fileName.CStr(), 0)) {
        VK2_ERROR("UiResourceManager: cannot open the %s definitions '%s'", UiResourceTypeName(type),
                  item->fileName.CStr());
        return false;
    }
    return true;
}

}  // namespace vk2
