// The store's slot tables, handles, references and textures.
#include "ui/widgets/resources/ui_resource_store.h"

#include <cstring>

#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/text/path.h"
#include "render/texture/texture.h"

namespace vk2 {

namespace {

// The bus message sent before UI render resources change.
constexpr int32_t kMsgRenderSync = 125;

// Slot capacities reserved at Init (SCRIPT none).
constexpr uint32_t kReserve[kUiResourceTypeCount] = {512, 512, 16, 64, 8, 0, 64, 32, 32, 2, 20};

bool Empty(const char* s) { return !s || !*s; }

}  // namespace

UiResourceManager* CreateUiResourceStore() { return new UiResourceStore(); }

UiResourceStore::~UiResourceStore() { Clear(); }

// Has to run before resources change, not after. Without a message bus the call does nothing.
void UiResourceStore::Notify() {
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgRenderSync, 0, 0});
}

// Destroys the resources whatever their reference counts, type by type in index order. List items,
// name maps and generations start over as well, so no handle or file index may be kept across this
// call.
void UiResourceStore::Clear() {
    for (int32_t t = 0; t < kUiResourceTypeCount; ++t) {
        TypeTable& table = m_types[t];
        for (size_t s = 0; s < table.slots.size(); ++s)
            if (table.slots[s].resource) DestroyResource(t, int32_t(s));
        table = TypeTable();
    }
    m_loaded.clear();
}

// Clearing first makes a repeated Init start from an empty store. The reserve sets capacity only;
// slot counts stay at zero.
bool UiResourceStore::Init() {
    Clear();
    for (int32_t t = 0; t < kUiResourceTypeCount; ++t) m_types[t].slots.reserve(kReserve[t]);
    return true;
}

void UiResourceStore::Shutdown() {
    // Frees resources in kUnloadOrder, objects first; Clear alone would go by type index. Clear
    // then removes whatever is left, along with the lists.
    UnloadGroupEx(nullptr, true);
    Clear();
}

// Counts freed slots too, so callers walking the range must expect empty ones.
int32_t UiResourceStore::SlotCount(int32_t typeIndex) const {
    return typeIndex >= 0 && typeIndex < kUiResourceTypeCount ? int32_t(m_types[typeIndex].slots.size()) : 0;
}

bool UiResourceStore::IsResourceHandleValid(UiResourceHandle h) const {
    // The top byte is the type index, the next byte the generation, the low sixteen bits the slot:
    // 0x01020005 is type 1, generation 2, slot 5. The unsigned comparison refuses negative handles
    // and type indices above 10, which would run past the tables.
    if (h == kUiResourceNone || uint32_t(h) > 0x0AFFFFFFu) return false;
    const TypeTable& table = m_types[uint32_t(h) >> 24];
    const uint32_t slot = uint32_t(h) & 0xFFFF;
    if (slot >= table.slots.size()) return false;
    const Slot& s = table.slots[slot];
    // A slot that was freed and filled again carries a higher generation, so a handle to its
    // former resource fails here.
    return s.generation == ((h >> 16) & 0xFF) && s.resource;
}

IUiResource* UiResourceStore::GetResource(UiResourceHandle h) const {
    return IsResourceHandleValid(h) ? m_types[uint32_t(h) >> 24].slots[uint32_t(h) & 0xFFFF].resource : nullptr;
}

bool UiResourceStore::ReferenceResourceHandle(UiResourceHandle h) {
    IUiResource* r = GetResource(h);
    if (!r) return false;
    r->AddRef();
    return true;
}

void UiResourceStore::ReleaseResourceHandle(UiResourceHandle h) {
    IUiResource* r = GetResource(h);
    // Stops at one, the reference the store took in AddResource. Giving back the last outside
    // reference does not destroy the resource; that is left to FreeSlot and the unload methods.
    if (r && r->GetRefCount() >= 2) r->Release();
}

UiResourceHandle UiResourceStore::FindHandleByType(uint32_t typeFlag, const char* name, bool addReference) {
    const int32_t t = UiResourceTypeIndexOf(typeFlag);
    if (Empty(name) || t < 0) return kUiResourceNone;
    const auto it = m_types[t].names.find(name);
    if (it == m_types[t].names.end()) return kUiResourceNone;
    if (addReference) ReferenceResourceHandle(it->second);
    return it->second;
}

// Unlike a plain look-up, this adds a reference for the caller, who has to give it back through
// ReleaseResourceHandle.
UiResourceHandle UiResourceStore::FindHandleByName(const char* name, int32_t typeIndex) {
    if (typeIndex < 0 || typeIndex >= kUiResourceTypeCount) return kUiResourceNone;
    return FindHandleByType(1u << typeIndex, name, true);
}

bool UiResourceStore::AddResource(uint32_t typeFlag, UiResourceBase* resource) {
    const int32_t t = UiResourceTypeIndexOf(typeFlag);
    if (t < 0 || !resource) return false;
    TypeTable& table = m_types[t];
    int32_t slot = -1;
    // A freed slot is taken again with its next generation while that stays
    // within the handle's eight bits; otherwise a new slot is appended.
    if (table.firstFree >= 0) {
        slot = table.firstFree;
        table.firstFree = -1;
        // firstFree is the lowest reusable slot, so the next one can only lie behind it. With
        // slots 3 and 7 free, 3 is taken and the search finds 7.
        for (size_t s = size_t(slot) + 1; s < table.slots.size(); ++s)
            if (!table.slots[s].resource && table.slots[s].generation < kMaxGeneration) {
                table.firstFree = int32_t(s);
                break;
            }
    } else {
        // Refused before the resource is touched, so the caller still owns it and can delete it.
        if (table.slots.size() >= kMaxSlots) return false;
        table.slots.push_back({});
        slot = int32_t(table.slots.size() - 1);
    }
    Slot& s = table.slots[slot];
    resource->AddRef();
    s.resource = resource;
    // Raised before the handle is made, so that handles to the slot's earlier resource no longer
    // match.
    ++s.generation;
    const UiResourceHandle h = MakeUiResourceHandle(t, s.generation, slot);
    table.names[resource->GetName()] = h;
    return true;
}

// Returns a new resource for an unknown name, or the existing one if its handle is in the reload
// set. In other cases the result is null, and the definition already stored stands.
UiResourceBase* UiResourceStore::AddOrReuse(const char* name, uint32_t typeFlag, ReloadSet* reloadSet) {
    if (Empty(name)) return nullptr;
    // A longer name would be cut in the record and then found by no look-up.
    if (std::strlen(name) > kUiResourceNameMax) {
        VK2_ERROR("UiResourceManager: %s resource name '%s' is longer than %u characters",
                  UiResourceTypeName(typeFlag) ? UiResourceTypeName(typeFlag) : "?", name, kUiResourceNameMax);
        return nullptr;
    }
    const UiResourceHandle h = FindHandleByType(typeFlag, name, false);
    if (h == kUiResourceNone) {
        UiResourceBase* r = CreateUiResource(typeFlag, name);
        if (!r) return nullptr;
        if (!AddResource(typeFlag, r)) {
            VK2_ERROR("UiResourceManager: no room for the %s resource '%s'", UiResourceTypeName(typeFlag), name);
            delete r;
            return nullptr;
        }
        return r;
    }
    if (reloadSet) {
        const auto it = reloadSet->find(h);
        if (it != reloadSet->end()) {
            // Taking the handle out marks the resource as still defined, so the end of the reload
            // spares it. A second definition of the name in the same reload then gets null.
            reloadSet->erase(it);
            return static_cast<UiResourceBase*>(GetResource(h));
        }
    }
    return nullptr;
}

// The slot must be in range and occupied, and the reference count is not looked at; callers that
// respect references go through FreeSlot.
void UiResourceStore::DestroyResource(int32_t t, int32_t slot) {
    TypeTable& table = m_types[t];
    Slot& s = table.slots[slot];
    UiResourceBase* r = s.resource;
    const auto it = table.names.find(r->GetName());
    // The name entry is removed while the resource still exists to supply its name, and only if it
    // leads to this very slot.
    if (it != table.names.end() && it->second == MakeUiResourceHandle(t, s.generation, slot)) table.names.erase(it);
    // Emptied before the resource is deleted, so a look-up made during its destruction already
    // finds the handle invalid.
    s.resource = nullptr;
    r->Release();
    delete r;
    // A slot at the highest generation is retired, since its next handle would not fit eight bits.
    // Otherwise firstFree is kept at the lowest free slot.
    if (s.generation < kMaxGeneration && (table.firstFree < 0 || slot < table.firstFree)) table.firstFree = slot;
}

void UiResourceStore::FreeSlot(int32_t t, int32_t slot, bool force) {
    if (t < 0 || t >= kUiResourceTypeCount || slot < 0 || size_t(slot) >= m_types[t].slots.size()) return;
    UiResourceBase* r = m_types[t].slots[slot].resource;
    // The store itself accounts for one reference, so a count of two or more means that somebody
    // else still uses the resource.
    if (!r || (r->GetRefCount() >= 2 && !force)) return;
    DestroyResource(t, slot);
}

void UiResourceStore::UnloadResource(UiResourceHandle h, bool force, bool notify) {
    if (!IsResourceHandleValid(h)) return;
    if (notify) Notify();
    FreeSlot(int32_t(uint32_t(h) >> 24), int32_t(h & 0xFFFF), force);
}

UiResourceHandle UiResourceStore::CreateTextureResource(const char* name, const char* fileName, const UiRect& rect,
                                                        bool wrapHorz, bool wrapVert, bool dontSpew) {
    if (Empty(name) || Empty(fileName)) return kUiResourceNone;
    Notify();
    const UiResourceHandle h =
        DefineTexture(name, fileName, rect, wrapHorz, wrapVert, dontSpew, kResTexture, -1, nullptr);
    if (h != kUiResourceNone) ReferenceResourceHandle(h);
    return h;
}

// Looks for a texture of the same file with the same wrapping. Wrapping is part of the texture's
// own state, so two resources that differ in it cannot share one texture.
rend::Texture* UiResourceStore::FindLoadedTexture(const char* fileName, bool wrapHorz, bool wrapVert) const {
    const PathString wanted = rend::NormalizeTextureName(fileName);
    for (const Slot& s : m_types[1].slots) {
        if (!s.resource) continue;
        const auto* v = static_cast<const UiTextureValue*>(s.resource->GetValuePtr());
        const rend::Texture* t = v ? v->texture : nullptr;
        if (!t || !t->texMap) continue;
        const bool h = (t->flags & rend::kTexAddressUMask) == rend::kAddressWrap;
        const bool w = ((t->flags & rend::kTexAddressVMask) >> rend::kTexAddressVShift) == rend::kAddressWrap;
        if (h == wrapHorz && w == wrapVert && t->texMap->name == wanted) return v->texture;
    }
    return nullptr;
}

UiResourceHandle UiResourceStore::DefineTexture(const char* name, const char* fileName, const UiRect& rect,
                                                bool wrapHorz, bool wrapVert, bool dontSpew, uint32_t typeFlag,
                                                int32_t fileIndex, ReloadSet* reloadSet) {
    if (Empty(name) || Empty(fileName)) return kUiResourceNone;
    if (std::strlen(name) > kUiResourceNameMax) {
        VK2_ERROR("UiResourceManager: texture name '%s' is longer than %u characters", name, kUiResourceNameMax);
        return kUiResourceNone;
    }
    // Several resources may cut different rects out of one file; they share the texture found
    // here.
    rend::Texture* texture = FindLoadedTexture(fileName, wrapHorz, wrapVert);
    bool loaded = false;
    if (!texture) {
        // The loader falls back to the default texture: a file that is not
        // there is refused before any load, one it cannot read after it.
        const PathString normal = rend::NormalizeTextureName(fileName);
        PathString dds = normal;
        dds.Append(".dds");
        if (!rend::FindTexMapByName(normal.CStr()) && !FileServer::FileExists(dds.CStr())) {
            if (!dontSpew) VK2_ERROR("UiResourceManager: texture file '%s' not found", fileName);
            return kUiResourceNone;
        }
        texture = rend::LoadTextureFromFile(fileName, 0);
        if (!texture) return kUiResourceNone;
        // Holds the texture while it is checked and handed over; the flag makes sure that only a
        // texture loaded here is released again.
        rend::AddTextureRef(texture);
        loaded = true;
        // A different name means that the loader fell back to its default texture, which must not
        // be stored under this name.
        if (!texture->texMap || texture->texMap->name != normal) {
            rend::ReleaseTexture(texture);
            return kUiResourceNone;
        }
        // Set only on a fresh load: a shared texture was chosen because its wrapping already
        // matches.
        rend::SetTextureSamplerState(texture, 2, wrapHorz ? rend::kAddressWrap : rend::kAddressClamp);
        rend::SetTextureSamplerState(texture, 3, wrapVert ? rend::kAddressWrap : rend::kAddressClamp);
    }
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (rect.w != 0.0f || rect.h != 0.0f) {
        uint32_t w = 0, h = 0;
        rend::GetTextureSize(texture, &w, &h);
        if (w && h) {
            // Pixels become fractions of the texture size. A rect at 64, 0 of 32 by 16 in a 256 by
            // 128 texture gives u from 0.25 to 0.375 and v from 0 to 0.125.
            u0 = rect.x / float(w), v0 = rect.y / float(h);
            u1 = (rect.x + rect.w) / float(w), v1 = (rect.y + rect.h) / float(h);
        }
    }
    UiResourceBase* r = AddOrReuse(name, typeFlag, reloadSet);
    if (r) static_cast<UiResourceTexture*>(r)->SetTexture(texture, fileIndex, u0, v0, u1, v1);
    // The resource holds its own reference now; the load's one goes.
    if (loaded) rend::ReleaseTexture(texture);
    if (!r) return kUiResourceNone;
    // The handle is looked up by name without adding a reference; a caller that keeps it has to
    // add its own, as CreateTextureResource does.
    return FindHandleByType(typeFlag, name, false);
}

}  // namespace vk2
