// The UI manager's side of the UI resources: typed lookups, resource lists
// and groups, the language switch and the reload around which the UI is
// saved and rebuilt.
#include <string>

#include "core/kernel/logger.h"
#include "script/script_dict.h"
#include "ui/locale/vk2_locale.h"
#include "ui/manager/ui_manager.h"
#include "ui/services/ui_widget_services.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

bool Empty(const char* s) { return !s || !*s; }

}  // namespace

// Every failure is logged and returned as false, which SetLanguage relies on to keep the current
// language.
bool UiManager::LoadResourceList(const char* fileName) {
    if (Empty(fileName)) {
        VK2_ERROR("UiManager::LoadResourceList(): empty file name");
        return false;
    }
    // Without a resource store there is nothing to load the list into: not
    // an error of the list, but no success either.
    if (!m_resources) {
        VK2_WARNING("UiManager::LoadResourceList(): no resource manager for \"%s\"", fileName);
        return false;
    }
    if (!m_resources->LoadResourceListFile(fileName)) {
        VK2_ERROR("UiManager::LoadResourceList(): errors while loading resource list from file \"%s\"", fileName);
        return false;
    }
    return true;
}

bool UiManager::LoadResourcesByGroup(const char* group) {
    if (Empty(group) || !m_resources) return false;
    return m_resources->LoadGroup(group);
}

void UiManager::UnloadResourcesByGroup(const char* group) {
    if (Empty(group) || !m_resources) return;
    m_resources->UnloadGroup(group);
    if (m_objects) m_objects->Purge();
}

// Turns a type mask into the bit index the store expects. Pass a single bit: a combined mask ends
// at the index of the next higher power of two. The upper limit on the mask also bounds the shift.
// By-name getters here release the handle they obtain once they have read the value.
UiResourceHandle UiManager::GetResourceHandleByName(const char* name, int32_t typeMask) {
    if (Empty(name) || !m_resources || typeMask < 0 || typeMask > int32_t(kResEffect)) return kUiResourceNone;
    // For a mask of 8 the loop passes 1, 2 and 4 and stops at index 3. Masks 0 and 1 both give
    // index 0.
    int32_t index = 0;
    while ((1 << index) < typeMask) ++index;
    return m_resources->FindHandleByName(name, index);
}

bool UiManager::ReferenceResourceHandle(UiResourceHandle handle) {
    if (!m_resources || !m_resources->IsResourceHandleValid(handle)) return false;
    return m_resources->ReferenceResourceHandle(handle);
}

// Invalid handles are ignored, so callers such as ReleaseCursors need no check of their own.
void UiManager::ReleaseResourceHandle(UiResourceHandle handle) {
    if (m_resources && m_resources->IsResourceHandleValid(handle)) m_resources->ReleaseResourceHandle(handle);
}

bool UiManager::IsResourceHandleValid(UiResourceHandle handle) const {
    return m_resources && m_resources->IsResourceHandleValid(handle);
}

IUiResource* UiManager::GetResourceByHandle(UiResourceHandle handle) const {
    // The validity test also proves that the store exists before it is dereferenced.
    return IsResourceHandleValid(handle) ? m_resources->GetResource(handle) : nullptr;
}

namespace {

// Guards the typed getters, which cast an untyped value pointer. One shared bit with the mask is
// enough to pass.
IUiResource* ResourceOfType(const UiManager& m, UiResourceHandle h, uint32_t mask) {
    IUiResource* r = m.GetResourceByHandle(h);
    return (r && (r->GetResourceType() & mask)) ? r : nullptr;
}

}  // namespace

// Returns a copy, or a visible marker text when the handle is invalid, of another type or has no
// value.
std::u16string UiManager::GetStringByHandle(UiResourceHandle handle) const {
    IUiResource* r = ResourceOfType(*this, handle, kResString);
    const auto* text = r ? static_cast<const std::u16string*>(r->GetValuePtr()) : nullptr;
    return text ? *text : std::u16string(u"BAD_STRING_HANDLE");
}

std::u16string UiManager::GetStringByName(const char* name) {
    const UiResourceHandle h = GetResourceHandleByName(name, kResString);
    if (h != kUiResourceNone) {
        // The text is copied before the release, after which the resource need not stay loaded.
        std::u16string text = GetStringByHandle(h);
        ReleaseResourceHandle(h);
        return text;
    }
    // A missing "title" shows up as "title_MISSING", so the gap is visible on screen.
    return std::u16string(Vk2Locale::ToWide(kConvertLanguage, name ? name : "")) + u"_MISSING";
}

rend::Texture* UiManager::GetTextureByHandle(UiResourceHandle handle) const {
    // Both texture types are accepted because both are read as the same value structure.
    IUiResource* r = ResourceOfType(*this, handle, kResTexture | kResDynTexture);
    const auto* v = r ? static_cast<const UiTextureValue*>(r->GetValuePtr()) : nullptr;
    return v ? v->texture : nullptr;
}

void* UiManager::GetWndFrameByHandle(UiResourceHandle handle) const {
    IUiResource* r = ResourceOfType(*this, handle, kResFrame);
    return r ? r->GetValuePtr() : nullptr;
}

Cursor* UiManager::GetCursorByHandle(UiResourceHandle handle) const {
    IUiResource* r = ResourceOfType(*this, handle, kResCursor);
    return r ? static_cast<Cursor*>(r->GetValuePtr()) : nullptr;
}

UiHandle UiManager::GetPrototypeByName(const char* name) {
    const UiResourceHandle h = GetResourceHandleByName(name, kResPrototype);
    if (h == kUiResourceNone) return kUiHandleNone;
    IUiResource* r = ResourceOfType(*this, h, kResPrototype);
    const auto* v = r ? static_cast<const UiHandle*>(r->GetValuePtr()) : nullptr;
    // The handle is copied out before the release, since the pointer refers to storage owned by
    // the resource.
    const UiHandle result = v ? *v : kUiHandleNone;
    ReleaseResourceHandle(h);
    return result;
}

// Returns 0 when the colour is missing, which callers cannot tell from a stored value of 0.
uint32_t UiManager::GetColorByName(const char* name) {
    const UiResourceHandle h = GetResourceHandleByName(name, kResColor);
    if (h == kUiResourceNone) return 0;
    IUiResource* r = ResourceOfType(*this, h, kResColor);
    const auto* v = r ? static_cast<const uint32_t*>(r->GetValuePtr()) : nullptr;
    const uint32_t result = v ? *v : 0;
    ReleaseResourceHandle(h);
    return result;
}

UiResourceHandle UiManager::LoadTexture(const char* name, const char* fileName, const UiRect& uv, bool wrapHorz,
                                        bool wrapVert, bool dontSpew) {
    if (!m_resources) return kUiResourceNone;
    // An existing texture of this name wins, and the file name, coordinates and wrap flags passed
    // here are then ignored.
    const UiResourceHandle existing = GetResourceHandleByName(name, kResTexture);
    if (existing != kUiResourceNone) return existing;
    return m_resources->CreateTextureResource(name, fileName, uv, wrapHorz, wrapVert, dontSpew);
}

void UiManager::UnloadTexture(UiResourceHandle handle, bool force) {
    IUiResource* r = ResourceOfType(*this, handle, kResTexture);
    if (!r) return;
    // The caller's reference is given back before the count is read. A remaining count of 2 keeps
    // the texture loaded; 1 or less, or force, unloads it.
    ReleaseResourceHandle(handle);
    if (force || r->GetRefCount() <= 1) m_resources->UnloadResource(handle);
}

// Switches only after the language table and its resource list have been found and loaded, so a
// failure up to there leaves the current language in place. Asking for the current language
// succeeds without a reload.
bool UiManager::SetLanguage(const char* name) {
    if (Empty(name)) return false;
    if (m_language == name) return true;
    ScriptDict entry;
    const char* list = nullptr;
    if (!Vk2Locale::GetLanguageTable(name, entry)) return false;
    if (!entry.GetString("uiResources", list)) {
        VK2_ERROR("UiManager::SetLanguage(): language '%s' names no uiResources list", name);
        return false;
    }
    if (!LoadResourceList(list)) return false;
    // The old name is copied because it is still needed as the group to unload after the member is
    // overwritten.
    const std::string old = m_language;
    m_language = name;
    // The first language has no old group to replace, so its group is loaded without saving and
    // rebuilding the UI.
    if (!old.empty())
        ReloadResources(0x5FF, old.c_str(), m_language.c_str());
    else
        LoadResourcesByGroup(m_language.c_str());
    return true;
}

void UiManager::ReleaseCursors() {
    ReleaseResourceHandle(m_defaultCursor);
    ReleaseResourceHandle(m_currentCursor);
    m_defaultCursor = m_currentCursor = kUiResourceNone;
}

// Runs the reload in a fixed order: script hook, state saving or notice, resource swap, script
// hook, then restoring. Windows are torn down only when object-like types are in the mask;
// otherwise they live on and are told by events.
void UiManager::ReloadResources(uint32_t typeMask, const char* unloadGroup, const char* loadGroup) {
    // The groups must be both given or both empty. With just one of them, nothing happens.
    if (Empty(unloadGroup) != Empty(loadGroup)) return;
    const char* unload = unloadGroup ? unloadGroup : "";
    const char* load = loadGroup ? loadGroup : "";
    const bool objects = typeMask & (kResObj | kResScript | kResPrototype | kResEffect);
    const bool textures = typeMask & (kResTexture | kResDynTexture);
    const bool cursors = typeMask & kResCursor;

    // The default cursor is remembered by name, because its handle is released here and looked up
    // afresh after the reload. The current cursor stays unset.
    std::string defaultCursorName;
    if (cursors) {
        if (IUiResource* r = GetResourceByHandle(m_defaultCursor)) defaultCursorName = r->GetName();
        ReleaseCursors();
    }
    auto callUi = [&](const char* fn, uint32_t mask) {
        if (!m_uiTable.IsValid()) return;
        ScriptDict call(m_uiTable);
        if (!call.BeginMethodCall(fn)) return;
        call.PushInt(static_cast<int>(mask));
        call.PushString(unload);
        call.PushString(load);
        call.Call();
    };
    // This hook sees the mask as passed in, while the later one may see it widened for objects.
    callUi("OnBeforeReloadResources", typeMask);

    UiValue maskValue;
    if (objects) {
        // Any one of the object-like types pulls in these three, so objects, scripts and
        // prototypes are reloaded together.
        typeMask |= kResObj | kResScript | kResPrototype;
        if (m_uiTable.IsValid())
            CallUi("SaveUiStates");
        else
            SaveUiStates();
        // State must be saved before this point, since the windows holding it are removed here.
        RemoveAllWindowsButRoot();
    } else if (m_events && m_events->NumEvents() > 10) {
        maskValue.SetInt(static_cast<int32_t>(typeMask));
        // Delivered immediately, so that listeners can react while the old resources are still
        // loaded.
        m_events->PostEvent(kUiEventBeforeReloadResource, kUiHandleManager, -1, kDeliverImmediate, maskValue);
    }
    // Device objects are released before the textures are swapped and recreated only after the
    // reload.
    if (textures && m_drawer) m_drawer->ReleaseDeviceObjects();
    // Playback stops before the sound data is replaced, and the sounds are bound again by name
    // afterwards.
    if (typeMask & kResSound) StopAllGlobalSounds();
    if (m_resources) m_resources->ReloadResources(typeMask, unload, load);
    if (typeMask & kResSound) RebindGlobalSounds();
    callUi("OnAfterReloadResources", typeMask);
    if (objects) {
        if (m_uiTable.IsValid())
            CallUi("RestoreUiStates");
        else
            RestoreUiStates();
    } else if (m_events && m_events->NumEvents() > 11) {
        maskValue.SetInt(static_cast<int32_t>(typeMask));
        // Unlike the earlier notice, this one waits for the next frame, by which time this method
        // has also recreated the device objects and the default cursor.
        m_events->PostEvent(kUiEventAfterReloadResource, kUiHandleManager, -1, kDeliverNextFrame, maskValue);
    }
    if (textures && m_drawer) m_drawer->RecreateDeviceObjects();
    if (cursors && !defaultCursorName.empty())
        m_defaultCursor = GetResourceHandleByName(defaultCursorName.c_str(), kResCursor);
}

}  // namespace vk2
