// Loading a window from its script table's definition, binding it to its
// table, copying a prototype window, and the post-load pass.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/kernel/logger.h"
#include "core/console/cvar_table.h"
#include "script/script_dict.h"
#include "ui/events/ui_event_dispatcher.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/services/ui_widget_services.h"
#include "ui/values/ui_script_values.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// Callback ids that PostLoad passes to CallScript; when the script does not take the call, the
// built-in method runs instead.
constexpr int32_t kCbInit = 0;
constexpr int32_t kCbPostLoad = 41;

// The tables whose definitions are being loaded: a child path among them
// would load its own ancestor again without end.
std::vector<std::string>& LoadingPaths() {
    // Used as a stack: LoadDefinition pushes its path before it loads children and pops it at the
    // end, so nested loads see the paths of their ancestors. LoadChildren searches it.
    static std::vector<std::string> paths;
    return paths;
}

// Applies one property table; keys the filter holds are skipped.
bool ApplyProperties(Wnd* w, const ScriptDict& table, const ScriptDict* filter, UiResolution reference) {
    // A missing table counts as success, because LoadDefinition passes both tables when just one
    // of them exists.
    if (!table.IsValid()) return true;
    bool result = true;
    ScriptDictIterator it(table);
    if (!it.Begin()) return true;
    do {
        const char* rawKey = nullptr;
        // In a do/while loop, continue jumps to the it.Next() test, so a skipped key still moves
        // the iterator on.
        if (!it.GetKeyString(rawKey) || !rawKey) continue;
        std::string key = rawKey;
        // The key is compared as written, before the suffix below is cut: "posAbs" in the filter
        // hides "posAbs" here, but not "pos".
        if (filter && filter->IsValid() && filter->GetFieldType(key.c_str()) != kScriptNil) continue;
        UiResolution ref = reference;
        // A key with "Abs" names the same property given in 1024x768 units. "posAbs" is cut at
        // index 3 to "pos", and this reference replaces the caller's, the stretch one included.
        if (key.size() > 2) {
            const size_t abs = key.rfind("Abs");
            if (abs != std::string::npos) {
                key.resize(abs);
                ref = UiResolution{1024.0f, 768.0f};
            }
        }
        UiValue value;
        if (!ReadUiValueFromScript(table, it, value)) {
            VK2_ERROR("Wnd::LoadDefinition(): '%s': property '%s' has a value of no UI type", w->GetName(),
                      key.c_str());
            // One bad property makes the result false, but the remaining ones are still applied.
            result = false;
            continue;
        }
        const int32_t id = w->GetPropertyId(key.c_str());
        if (id == -1 || !w->SetProperty(id, value, ref)) {
            VK2_ERROR("Wnd::LoadDefinition(): '%s': property '%s' cannot be set", w->GetName(), key.c_str());
            result = false;
        }
    } while (it.Next());
    it.End();
    return result;
}

}  // namespace

// Fills the window from table's "def" in a fixed order: prototype first, then properties, layers,
// animations, sounds and children, so that the definition's own entries are applied over what the
// prototype gave. A failing part makes the result false without stopping the later parts.
bool Wnd::LoadDefinition(const ScriptDict& table, const char* path) {
    ScriptDict def;
    // This is the sole early return. It comes before the path is pushed, so the push and the pop
    // below stay paired.
    if (!table.IsValid() || !table.GetDict(def, "def")) return false;
    const std::string own = path ? path : "";
    LoadingPaths().push_back(own);
    SetupWndInheritance(path);

    bool result = true;
    const char* prototypeName = nullptr;
    if (def.GetFieldType("prototype") == kScriptString && def.GetString("prototype", prototypeName)) {
        Wnd* prototype = g_uiManager ? g_uiManager->GetWindow(g_uiManager->GetPrototypeByName(prototypeName)) : nullptr;
        // InitFromPrototype replaces layers and animations outright, so it has to run before the
        // definition's own parts are loaded.
        if (prototype) {
            // The lookup's reference is not kept.
            result = InitFromPrototype(prototype);
        } else {
            VK2_ERROR("Wnd::LoadDefinition(): '%s': prototype '%s' not found", own.c_str(), prototypeName);
            result = false;
        }
    }

    // Properties: the aspect's table first, then props without its keys.
    const float sw = cvars::r_width.GetFloat(), sh = cvars::r_height.GetFloat();
    // The ratio is height over width: 1920x1080 gives 0.5625. A width of 0 would divide by zero,
    // so 0.75, the ratio of 4:3, stands in.
    const AspectReference screenRef = GetNearestAspectRatio(sw != 0.0f ? sh / sw : 0.75f);
    const std::string aspectKey = std::string("props_") + GetAspectRatioName(sw, sh);
    ScriptDict props, aspect;
    const bool hasProps = def.GetDict(props, "props");
    const bool hasAspect = def.GetDict(aspect, aspectKey.c_str());
    // With stretch, the values in props are read against 1280x960 instead of the screen's
    // reference. The aspect's table keeps the screen's reference in both cases.
    const bool stretch = def.GetBoolDefault("stretch", false);
    if (hasProps || hasAspect) {
        const UiResolution ref{float(screenRef.width), float(screenRef.height)};
        result &= ApplyProperties(this, aspect, nullptr, ref);
        result &= ApplyProperties(this, props, hasAspect ? &aspect : nullptr,
                                  stretch ? UiResolution{1280.0f, 960.0f} : ref);
    }

    ScriptDict part;
    if (def.GetFieldType("layers") == kScriptTable && def.GetDict(part, "layers")) result &= LoadLayers(part, stretch);
    // Animations are taken from the window's table itself, while layers, sounds and children come
    // from def.
    if (table.RawGetDict(part, "animations")) result &= LoadAnimations(part);
    if (def.GetFieldType("sounds") == kScriptTable && def.GetDict(part, "sounds")) result &= LoadSounds(part);
    if (def.GetFieldType("children") == kScriptTable && def.GetDict(part, "children")) result &= LoadChildren(part);

    // The parameter is const, so def is cleared through a second ScriptDict made from it. This has
    // to wait until the parts above have been read.
    ScriptDict writable(table);
    writable.SetNil("def");
    LoadingPaths().pop_back();
    return result;
}

// Loads layer entries into the lists of the appearances, on top of layers already copied from a
// prototype. Afterwards it drops surplus slots, checks that the lists fit together, sets the
// overlay start and lays the layers out.
bool Wnd::LoadLayers(const ScriptDict& layers, bool stretch) {
    constexpr int32_t kMaxLayers = 256;
    bool result = true;
    // -1 means that the table gives no count; the first list read then sets it for the lists after
    // it.
    int32_t numLayers = -1;
    int n = 0;
    if (layers.GetInt("numLayers", n)) {
        // The check comes before a list is touched, so a bad count leaves the present layers as
        // they were.
        if (n < 0 || n > kMaxLayers) {
            VK2_ERROR("Wnd::LoadLayers(): '%s': numLayers %d outside 0 .. %d", GetName(), n, kMaxLayers);
            return false;
        }
        numLayers = n;
    }
    Wnd* prototype = GetPrototypeWnd();
    int32_t before[kMaxAppearanceLists];
    // The sizes before loading tell the clean-up below which slots existed already.
    for (int32_t a = 0; a < kMaxAppearanceLists; ++a) before[a] = int32_t(m_layers[a].size());
    const int32_t appearances = std::min(GetNumAppearances(), int32_t(kMaxAppearanceLists));
    for (int32_t a = 0; a < appearances; ++a) {
        ScriptDict list;
        // With a single appearance the layers table is itself the list. Otherwise it holds one
        // sub-table per appearance name, and an appearance without one is skipped.
        if (appearances == 1) {
            list = layers;
        } else if (!layers.GetDict(list, GetAppearanceName(a))) {
            continue;
        }
        if (numLayers < 0) {
            // Two entries over a prototype with five layers give max(2, 5) = 5, so the inherited
            // layers 2 to 4 are kept.
            numLayers = std::min(list.GetLength(), kMaxLayers);
            if (prototype) numLayers = std::max(numLayers, prototype->GetNumLayers());
        }
        auto& own = m_layers[a];
        if (int32_t(own.size()) < numLayers) own.resize(size_t(numLayers), nullptr);
        // Entries without an id follow the previous index: no id, id 4, no id gives 0, 4, 5. An
        // entry that is not a table leaves the index alone.
        int32_t index = -1;
        const int entries = list.GetLength();
        for (int j = 0; j < entries; ++j) {
            ScriptDict entry;
            if (!list.GetDictAt(entry, j)) {
                VK2_ERROR("Wnd::LoadLayers(): '%s': layer entry %d is not a table", GetName(), j + 1);
                result = false;
                continue;
            }
            int id = 0;
            index = entry.GetInt("id", id) ? id : index + 1;
            if (index < 0 || index >= numLayers) {
                VK2_ERROR("Wnd::LoadLayers(): '%s': layer index %d outside 0 .. %d", GetName(), index, numLayers - 1);
                result = false;
                continue;
            }
            int type = 0;
            const bool hasType = entry.GetInt("layerType", type);
            // A reference to the pointer in the list, so that deleting and creating below changes
            // the list itself.
            WndLayer*& slot = own[size_t(index)];
            // An inherited layer of another type cannot take this entry and is rebuilt. An entry
            // without layerType is loaded onto the existing layer and keeps its type.
            if (slot && hasType && type != slot->type) {
                delete slot;
                slot = nullptr;
            }
            if (!slot) {
                if (!hasType) {
                    VK2_ERROR("Wnd::LoadLayers(): '%s': layer %d has no layerType", GetName(), index);
                    result = false;
                    continue;
                }
                slot = CreateWndLayer(type, nullptr, this, false);
                if (!slot) {
                    VK2_ERROR("Wnd::LoadLayers(): '%s': layer %d of type %d cannot be created", GetName(), index, type);
                    result = false;
                    continue;
                }
            }
            if (!slot->Load(entry, stretch)) result = false;
        }
    }
    // Still -1 when no appearance had a list; 0 then makes the loop below free the slots that
    // existed before.
    if (numLayers < 0) numLayers = 0;
    for (int32_t a = 0; a < m_listsInUse; ++a) {
        auto& own = m_layers[a];
        // With 6 slots before and numLayers 4, the layers in slots 4 and 5 are deleted. The slots
        // become null and the list keeps its length.
        for (int32_t i = numLayers; i < before[a] && i < int32_t(own.size()); ++i) {
            delete own[size_t(i)];
            own[size_t(i)] = nullptr;
        }
    }
    // The normal list must fill each slot below numLayers, since other appearances fall back on
    // it. A focused slot may be empty, but a layer in it must have the normal layer's type.
    bool valid = !m_layers[WA_NORMAL].empty();
    for (int32_t i = 0; valid && i < numLayers; ++i) {
        WndLayer* normal = i < int32_t(m_layers[WA_NORMAL].size()) ? m_layers[WA_NORMAL][size_t(i)] : nullptr;
        if (!normal) valid = false;
        // Testing valid again guards normal->type below, as normal is null once valid has just
        // been cleared.
        if (valid && m_listsInUse > WA_FOCUSED && i < int32_t(m_layers[WA_FOCUSED].size())) {
            WndLayer* focused = m_layers[WA_FOCUSED][size_t(i)];
            if (focused && focused->type != normal->type) valid = false;
        }
    }
    if (!valid) {
        VK2_ERROR("Wnd::LoadLayers(): '%s': the layers do not match across the appearances", GetName());
        // The lists in use are emptied together, so no appearance keeps layers whose normal
        // counterpart is gone.
        for (int32_t a = 0; a < m_listsInUse; ++a) {
            for (WndLayer*& layer : m_layers[a]) {
                delete layer;
                layer = nullptr;
            }
            m_layers[a].clear();
        }
        result = false;
    }
    int first = 0;
    if (layers.GetInt("firstOverlayLayer", first)) {
        m_firstOverlayLayer = first;
        // The overlay start must name an existing layer. -1 means no overlay, and Draw then puts
        // the layers beneath the children.
        if (first >= GetNumLayers()) {
            VK2_ERROR("Wnd::LoadLayers(): '%s': firstOverlayLayer %d is not below %d", GetName(), first, GetNumLayers());
            m_firstOverlayLayer = -1;
            result = false;
        }
    }
    // The old size passed here equals the current one: the layers are new, the window has not been
    // resized.
    LayoutLayers(m_rect.w, m_rect.h);
    return result;
}

bool Wnd::LoadChildren(const ScriptDict& children) {
    bool result = true;
    const int n = children.GetLength();
    for (int i = 0; i < n; ++i) {
        const char* path = nullptr;
        if (!children.GetStringAt(i, path) || !path) {
            VK2_ERROR("Wnd::LoadChildren(): '%s': child entry %d is not a path", GetName(), i + 1);
            result = false;
            continue;
        }
        const auto& loading = LoadingPaths();
        // If A lists B and B lists A, the stack holds A and B while B loads, so A is refused here.
        // Two equal entries in one list are not caught by this test, as the first has finished
        // loading by then.
        if (std::find(loading.begin(), loading.end(), std::string(path)) != loading.end()) {
            VK2_ERROR("Wnd::LoadChildren(): '%s': child '%s' is a table still being loaded", GetName(), path);
            result = false;
            continue;
        }
        const UiHandle h = CreateUiObjFromScript(path);
        Wnd* child = g_uiManager ? g_uiManager->GetWindow(h) : nullptr;
        if (!child) {
            VK2_ERROR("Wnd::LoadChildren(): '%s': child '%s' cannot be created", GetName(), path);
            result = false;
            continue;
        }
        // A child of the same name, such as one copied from the prototype, gives way to the one
        // from the script. The lookup has to precede AddChild, or it could find the new child.
        Wnd* old = GetChildByName(child->GetName());
        if (old && old != child) g_uiManager->RemoveUiObj(old->GetUiHandle());
        if (!AddChild(child, false, true)) result = false;
    }
    return result;
}

// Looks the prototype up by name on each call and keeps no pointer, so the result is null once the
// manager no longer knows that name.
Wnd* Wnd::GetPrototypeWnd() const {
    if (!m_prototypeName.Length() || !g_uiManager) return nullptr;
    const UiHandle h = g_uiManager->GetPrototypeByName(m_prototypeName.CStr());
    return g_uiManager->GetWindow(h);
}

// Walks up the chain of prototypes and compares each window's prototype name; the window's own
// name is not tested. If "ok" is made from "button" and "button" from "base", then "base" matches
// at the second step.
bool Wnd::IsKindOfPrototype(const char* name) const {
    if (!name) return false;
    std::vector<const Wnd*> seen;
    for (const Wnd* w = this; w; w = w->GetPrototypeWnd()) {
        // Prototypes that refer to each other in a ring would keep the walk going without end;
        // meeting a window twice ends it.
        if (std::find(seen.begin(), seen.end(), w) != seen.end()) return false;
        seen.push_back(w);
        if (std::strcmp(w->m_prototypeName.CStr(), name) == 0) return true;
    }
    return false;
}

// Gives a copied child a script table beside its parent's. For the parent "UI.menu.main" and the
// child "ok", the table "main_ok" is stored in "UI.menu", and the child is bound to
// "UI.menu.main_ok".
bool Wnd::RegisterPrototypeChild(Wnd* child, Wnd* prototypeChild) {
    if (!m_scriptTable.IsValid() || !child || !prototypeChild) return false;
    std::string parentPath, key;
    SplitScriptPath(m_scriptTableName.CStr(), parentPath, key);
    if (parentPath.empty()) parentPath = "UI";
    ScriptDict parent;
    if (!GetScriptTableByPath(parentPath.c_str(), parent)) return false;
    const std::string name = key + "_" + child->GetName();
    ScriptDict d, t;
    ScriptDict::CreateTable(parent.GetState(), d);
    ScriptDict::CreateTable(parent.GetState(), t);
    d.SetInt("hPrototype", prototypeChild->GetUiHandle());
    t.SetDict("def", d);
    // The table is stored under its parent before the child is given the path that leads to it.
    parent.SetDict(name.c_str(), t);
    child->SetupWndInheritance((parentPath + "." + name).c_str());
    return true;
}

// Makes this window a copy of prototype, including its subtree. Layers and animations are
// replaced, while sounds and children of a name already present are kept. The window must not be
// its own prototype, as its layers are deleted before the source is read.
bool Wnd::InitFromPrototype(Wnd* prototype) {
    if (!prototype || prototype == this) return false;
    bool result = true;
    m_prototypeName = prototype->GetName();
    m_prototypeHandle = prototype->GetUiHandle();

    EngineArray<int32_t> ids;
    GetPropertyIds(ids);
    for (int32_t id : ids) {
        // The properties with ids 0 and 11 are not copied; this window keeps its own values for
        // them.
        if (id == 0 || id == 11) continue;
        UiValue value;
        if (prototype->GetProperty(id, value)) SetProperty(id, value, UiResolution{1024.0f, 768.0f});
    }
    ids.Release();

    m_userData = prototype->m_userData;

    const int32_t appearances = std::min(GetNumAppearances(), int32_t(kMaxAppearanceLists));
    for (int32_t a = 0; a < appearances; ++a) {
        for (WndLayer* layer : m_layers[a]) delete layer;
        m_layers[a].clear();
        const auto& source = prototype->m_layers[a];
        // An appearance without layers in the prototype stays empty here too, so reads go on
        // falling back to another appearance.
        if (source.empty()) continue;
        m_layers[a].resize(size_t(prototype->GetNumLayers()), nullptr);
        for (size_t i = 0; i < source.size() && i < m_layers[a].size(); ++i) {
            if (!source[i]) continue;
            m_layers[a][i] = CreateWndLayer(source[i]->type, source[i], this, a == WA_NORMAL);
            if (!m_layers[a][i]) result = false;
        }
    }
    m_firstOverlayLayer = prototype->m_firstOverlayLayer;
    // Comes after the properties, so that the layers are laid out in the size the window now has.
    LayoutLayers(m_rect.w, m_rect.h);

    StopAllAnimations();
    DestroyAnimations();
    m_delayedUnlink = false;
    // The id referred to an animation that has just been destroyed.
    m_hidingAnimationId = -1;
    for (size_t i = 0; i < prototype->m_animations.size(); ++i) {
        Animation* a = Animation::Create();
        if (!a) {
            result = false;
            continue;
        }
        a->SetOwner(GetUiHandle());
        // The id is the place in the list. If the second of three animations fails, it is not
        // added, and the third takes id 1.
        a->SetId(int32_t(m_animations.size()));
        if (!a->InheritDefinition(*prototype->m_animations[i], prototype->GetUiHandle(), GetUiHandle()) ||
            !a->Init()) {
            delete a;
            result = false;
            continue;
        }
        m_animations.push_back(a);
    }
    m_hideAnimationName = prototype->m_hideAnimationName;
    m_showAnimationName = prototype->m_showAnimationName;
    if (!m_animations.empty() && g_uiManager && g_uiManager->Events())
        g_uiManager->Events()->Subscribe(GetUiHandle(), kUiEventAnimationStop);

    for (UiSound* s : prototype->m_sounds) {
        // Sounds without a name, and names this window already has, are passed over.
        if (!*s->GetName() || GetSound(s->GetName())) continue;
        if (UiSound* copy = UiSound::Create()) {
            copy->SetSound(s->GetName());
            m_sounds.push_back(copy);
        }
    }

    for (Wnd* c = prototype->GetFirstChild(); c; c = c->GetNextSibling()) {
        if (GetChildByName(c->GetName())) continue;
        if (!g_uiManager || !g_uiManager->Objects()) {
            result = false;
            continue;
        }
        const UiHandle h = g_uiManager->CreateUiObj(c->GetClass()->name, false, kUiHandleNone);
        Wnd* copy = g_uiManager->GetWindow(h);
        if (!copy) {
            result = false;
            continue;
        }
        // The name must be set before registration, which builds the child's table key from it.
        copy->SetName(c->GetName());
        bool ok = RegisterPrototypeChild(copy, c);
        // Runs even when registration failed, because the call stands before "&& ok". It recurses
        // into the child's own children, and AddChild follows just when both steps succeeded.
        ok = copy->InitFromPrototype(c) && ok;
        ok = ok && AddChild(copy, false, true);
        if (!ok) {
            result = false;
            // A copy that failed was not linked as a child, so it is taken out of the manager here
            // and handed over for scheduled removal.
            g_uiManager->OnRemoveUiObj(h);
            g_uiManager->Objects()->ScheduleRemoval(copy);
        }
    }
    return result;
}

// Runs the window's own init first, then the children's post-load, and starts its effects last.
// The result reports the effects alone, not the children.
bool Wnd::PostLoad() {
    if (!CallScript(kCbInit, nullptr)) Init();
    for (Wnd* c = GetFirstChild(); c;) {
        // Taken before the call, since a script may unlink or remove c during its post-load.
        Wnd* next = c->GetNextSibling();
        if (!c->CallScript(kCbPostLoad, nullptr)) c->PostLoad();
        c = next;
    }
    bool all = true;
    const auto& normal = m_layers[WA_NORMAL];
    // Start() stands before "&& all", so one effect that fails does not keep the others from
    // starting.
    for (size_t i = normal.size(); i-- > 0;)
        if (normal[i] && normal[i]->type == kLayerEffect) all = static_cast<EffectLayer*>(normal[i])->Start() && all;
    return all;
}

}  // namespace vk2
