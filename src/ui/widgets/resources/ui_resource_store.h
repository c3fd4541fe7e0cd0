// The UI resource store: per type a slot table and a name map, the items of
// the resource list files with their loading groups, the loaded groups, and
// the readers of the definition files. Handles are (type index << 24) |
// (generation << 16) | slot. The store holds one reference of its own on
// every resource it contains and never gives it up to a user. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/text/fixed_string.h"
#include "ui/manager/ui_resources.h"
#include "ui/widgets/resources/ui_resource_kinds.h"

namespace vk2 {

class Lexan;

// One accepted Item of a resource list file.
struct ResourceListItem {
    static constexpr uint32_t kMaxGroups = 3;
    FixedString<123> fileName;
    uint32_t groupCount = 0;
    FixedString<59> groups[kMaxGroups];
};

using ReloadSet = std::set<UiResourceHandle>;

class UiResourceStore : public UiResourceManager {
public:
    // Slots a type may hold; the generation of a slot stays below 256.
    static constexpr uint32_t kMaxSlots = 0xFFFF;
    static constexpr int32_t kMaxGeneration = 255;

    UiResourceStore() = default;
    ~UiResourceStore() override;

    // --- The manager's operations. ---------------------------------------------
    bool Init() override;
    void Shutdown() override;
    bool LoadGroup(const char* group) override;
    void UnloadGroup(const char* group) override { UnloadGroupEx(group, false); }
    bool LoadResourceListFile(const char* path) override;
    void ReloadResources(uint32_t typeMask, const char* oldGroup, const char* newGroup) override;
    // The look-up by type index, with a reference taken.
    UiResourceHandle FindHandleByName(const char* name, int32_t typeIndex) override;
    bool IsResourceHandleValid(UiResourceHandle handle) const override;
    bool ReferenceResourceHandle(UiResourceHandle handle) override;
    void ReleaseResourceHandle(UiResourceHandle handle) override;
    IUiResource* GetResource(UiResourceHandle handle) const override;
    // Sends message 125 first; uv is the pixel rectangle of the texture.
    UiResourceHandle CreateTextureResource(const char* name, const char* fileName, const UiRect& uv,
                                           bool wrapHorz, bool wrapVert, bool dontSpew) override;
    // Forced, with message 125.
    void UnloadResource(UiResourceHandle handle) override { UnloadResource(handle, true, true); }

    // --- Single resources. ------------------------------------------------------
    // By type flag; -1 for an empty name, a flag outside the types or no match.
    UiResourceHandle FindHandleByType(uint32_t typeFlag, const char* name, bool addReference);
    bool AddResource(uint32_t typeFlag, UiResourceBase* resource);
    // The resource a definition fills: a new one, or within a reload the
    // existing one whose handle the set still holds; null otherwise.
    UiResourceBase* AddOrReuse(const char* name, uint32_t typeFlag, ReloadSet* reloadSet);
    void FreeSlot(int32_t typeIndex, int32_t slot, bool force);
    void UnloadResource(UiResourceHandle handle, bool force, bool notify);
    UiResourceHandle DefineTexture(const char* name, const char* fileName, const UiRect& pixelRect, bool wrapHorz,
                                   bool wrapVert, bool dontSpew, uint32_t typeFlag, int32_t fileIndex,
                                   ReloadSet* reloadSet);
    // The first TEXTURE resource's render texture of that file and wrap modes.
    rend::Texture* FindLoadedTexture(const char* fileName, bool wrapHorz, bool wrapVert) const;
    int32_t SlotCount(int32_t typeIndex) const;
    static int32_t GetTypeByName(const char* name) { return UiResourceTypeByName(name); }
    static const char* GetTypeName(uint32_t flag) { return UiResourceTypeName(flag); }

    // --- Lists and groups. ---------------------------------------------------------
    void UnloadGroupEx(const char* group, bool force);
    bool LoadDefinitionFile(int32_t listIndex, uint32_t typeFlag, ReloadSet* reloadSet);
    const ResourceListItem* GetListItem(uint32_t typeFlag, int32_t listIndex) const;
    int32_t ListItemCount(uint32_t typeFlag) const;
    bool IsResourceInGroup(const IUiResource* resource, const char* group) const;
    bool IsItemInOtherLoadedGroup(const ResourceListItem& item, const char* group) const;
    const std::vector<std::string>& LoadedGroups() const { return m_loaded; }

    // --- Definition readers (list index, type flag, reload set). ---------------------
    bool ReadStringDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet);
    bool ReadTextureDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet);
    bool ReadDynTextureDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet);
    bool ReadFrameDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet);
    bool ReadObjDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet);
    bool ReadCursorDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet);
    bool ReadColorDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet);
    bool ReadEffectDefinitions(int32_t index, uint32_t type, ReloadSet* reloadSet);

private:
    struct Slot {
        int32_t generation = 0;
        UiResourceBase* resource = nullptr;
    };
    struct TypeTable {
        std::vector<Slot> slots;
        std::map<std::string, UiResourceHandle> names;
        std::vector<ResourceListItem> items;
        std::map<std::string, std::vector<int32_t>> groups;
        // A freed slot the next resource may take; -1 when none is known.
        int32_t firstFree = -1;
    };

    void Clear();
    bool LoadTypeOfGroup(const char* group, uint32_t typeFlag, ReloadSet* reloadSet);
    // Reads one Item block; false when the item is dropped.
    bool ReadListItem(Lexan& lexer, const char* path);
    void DestroyResource(int32_t typeIndex, int32_t slot);
    // Opens the definition file of an item; false when it cannot be opened.
    bool OpenDefinition(Lexan& lexer, int32_t index, uint32_t type);
    static void Notify();

    TypeTable m_types[kUiResourceTypeCount];
    std::vector<std::string> m_loaded;
    // Items already read during the current reload (type index, list index).
    std::set<std::pair<int32_t, int32_t>>* m_reloadRead = nullptr;
};

// The store the manager creates.
UiResourceManager* CreateUiResourceStore();

}  // namespace vk2
