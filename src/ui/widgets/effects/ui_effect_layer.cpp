/*
 * Turns script tables into sprite effects and draws them as one window layer. Load or CopyFrom
 * stores the effect table, Start builds an effect from each entry through LoadEffect, and Draw
 * renders the pool that holds them. Start makes nothing while no table is stored, so one of the
 * first two has to run before it. The layer owns its pool from construction to destruction.
 */
#include "ui/widgets/effects/ui_effect_layer.h"

#include <string>

#include "core/kernel/logger.h"
#include "script/script_method_args.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/window/wnd.h"

namespace vk2 {

using namespace native_push;
using A = ScriptMethodArgs;

namespace {

UiEffectLayer* L(A* a) { return a->Self<UiEffectLayer>(UiEffectLayer::s_classInfo); }

// Setters read their argument first and change nothing when no layer was resolved; getters then
// push null or false.
const ScriptMethod kEffectLayerMethods[] = {
    {"GetEffectsPool", [](A* a) { auto* l = L(a); return O(a, l ? l->Pool() : nullptr); }},
    {"IsUpdatable", [](A* a) { auto* l = L(a); return B(a, l && l->updatable); }},
    {"SetUpdatable", [](A* a) { auto* l = L(a); const bool v = a->GetBool(1); if (l) l->updatable = v; return 0; }},
    {"IsMain", [](A* a) { auto* l = L(a); return B(a, l && l->main); }},
    {"SetMain", [](A* a) { auto* l = L(a); const bool v = a->GetBool(1); if (l) l->main = v; return 0; }},
    {nullptr, nullptr},
};

// The kind test has to precede the static_cast, because the manager returns a plain UiObj.
// Negative handles, a missing manager and objects that are not a Wnd all give null.
Wnd* LiveWnd(UiHandle h) {
    if (h < 0 || !g_uiManager) return nullptr;
    UiObj* o = g_uiManager->GetWndByHandle(h);
    return (o && o->IsKindOf(Wnd::s_classInfo)) ? static_cast<Wnd*>(o) : nullptr;
}

WndLayer* MakeEffectLayer() { return new UiEffectLayer(); }

}  // namespace

// The record's parent is WndLayer, although the C++ base is EffectLayer.
ClassInfo UiEffectLayer::s_classInfo("EffectLayer", sizeof(UiEffectLayer), CreateClassInstance<UiEffectLayer>,
                                     DestroyClassInstance, &WndLayer::s_classInfo, kEffectLayerMethods);

UiEffectLayer::UiEffectLayer() : m_pool(new UiEffectsPool()) { SetClassInfo(&s_classInfo); }
UiEffectLayer::~UiEffectLayer() { delete m_pool; }

// Both rectangles go unused: effects keep their own positions, set by LoadEffect and
// MoveEffectsTo.
void UiEffectLayer::Draw(const UiRect&, const UiRect&) { m_pool->Render(); }

bool UiEffectLayer::Load(const ScriptDict& entry, bool stretch) {
    if (!WndLayer::Load(entry, stretch)) return false;
    bool b = false;
    // The type is tested before the value is read, so an absent key or one of another type keeps
    // the present setting instead of clearing it.
    if (entry.GetFieldType("updatable") == kScriptBoolean && entry.GetBool("updatable", b)) updatable = b;
    if (entry.GetFieldType("main") == kScriptBoolean && entry.GetBool("main", b)) main = b;
    if (entry.GetFieldType("effects") == kScriptTable) entry.GetDict(effects, "effects");
    return true;
}

bool UiEffectLayer::CopyFrom(const WndLayer* source) {
    // The type tag is what justifies the cast to EffectLayer below.
    if (!source || source->type != kLayerEffect || !WndLayer::CopyFrom(source)) return false;
    const auto* other = static_cast<const EffectLayer*>(source);
    updatable = other->updatable;
    main = other->main;
    // The table exists in this class only, so the exact class record is compared before casting
    // further. The pool is not copied: the copy has no effects of its own until Start runs on it.
    if (source->GetClassInfo() == &s_classInfo) effects = static_cast<const UiEffectLayer*>(source)->effects;
    return true;
}

void UiEffectLayer::MoveEffectsTo(float x, float y) {
    for (int32_t i = 0; i < m_pool->Count(); ++i)
        if (UiEffect* e = m_pool->At(i)) e->SetPos(x, y);
}

bool UiEffectLayer::Start() {
    Wnd* w = LiveWnd(owner);
    if (!w || w->IsPrototype() || !effects) return true;
    // A repeated Start replaces the earlier effects instead of adding to them.
    m_pool->Clear();
    bool all = true;
    const int n = effects.GetLength();
    for (int i = 0; i < n; ++i) {
        ScriptDict e;
        if (!effects.GetDictAt(e, i)) {
            all = false;
            continue;
        }
        // LoadEffect stands left of && so that it runs even after a failure. With three entries of
        // which the first fails, the other two are still made and the result is false.
        all = LoadEffect(e) && all;
    }
    return all;
}

bool UiEffectLayer::LoadEffect(const ScriptDict& entry) {
    const char* defName = nullptr;
    if (entry.GetFieldType("defName") != kScriptString || !entry.GetString("defName", defName) || !defName) {
        VK2_ERROR("EffectLayer: an effect entry has no defName");
        return false;
    }
    // From here on the effect stays in the pool, even when one of its links fails and the result
    // is false.
    UiEffect* effect = m_pool->AddEffect(defName, owner);
    if (!effect) {
        VK2_ERROR("EffectLayer: no effect '%s'", defName);
        return false;
    }
    // The shared flag can still be read once the effect is gone; the link loop and the animation
    // start test it before using the effect again.
    const std::shared_ptr<bool> alive = effect->AliveToken();
    // Only a main layer places a new effect at its window's absolute position.
    if (main)
        if (Wnd* w = LiveWnd(owner)) {
            const UiPoint p = w->AbsolutePosition();
            effect->SetPos(p.x, p.y);
        }
    bool result = true;
    ScriptDict links;
    if (entry.GetFieldType("links") == kScriptTable && entry.GetDict(links, "links")) {
        const int n = links.GetLength();
        for (int i = 0; i < n && *alive; ++i) {
            ScriptDict l;
            if (!links.GetDictAt(l, i)) continue;
            const char* obj = nullptr;
            if (l.GetFieldType("objName") != kScriptString || !l.GetString("objName", obj) || !obj) {
                VK2_ERROR("EffectLayer: a link of '%s' has no objName", defName);
                result = false;
                continue;
            }
            // A link without "wnd" goes to the layer's own window.
            UiHandle window = owner;
            if (l.GetFieldType("wnd") != kScriptNil) {
                const char* path = nullptr;
                ScriptDict t;
                vk2Unk* o = nullptr;
                Wnd* target = nullptr;
                // The path leads to a script table, the table to its window object, and that
                // object's handle goes through LiveWnd, so the manager must still know the window.
                if (l.GetString("wnd", path) && path && GetScriptTableByPath(path, t) && t.GetWndObject(o) && o &&
                    o->IsKindOf(Wnd::s_classInfo))
                    target = LiveWnd(static_cast<Wnd*>(o)->GetUiHandle());
                if (!target) {
                    VK2_ERROR("EffectLayer: the link window '%s' of '%s' names no window", path ? path : "",
                              defName);
                    result = false;
                    continue;
                }
                window = target->GetUiHandle();
            }
            int mask = 0;
            if (l.GetFieldType("animParams") != kScriptNumber || !l.GetInt("animParams", mask)) {
                VK2_ERROR("EffectLayer: a link of '%s' has no animParams", defName);
                result = false;
                continue;
            }
            // "layer" has three forms: a number is the layer index itself, a string is the script
            // path of a numeric field holding the index, and anything else links to the window as
            // a whole.
            const ScriptType layerType = l.GetFieldType("layer");
            if (layerType == kScriptNumber) {
                int index = -1;
                l.GetInt("layer", index);
                result = effect->LinkLayer(obj, window, index, mask) && result;
            } else if (layerType == kScriptString) {
                const char* path = nullptr;
                l.GetString("layer", path);
                std::string parent, field;
                SplitScriptPath(path ? path : "", parent, field);
                ScriptDict t;
                int index = -1;
                if (parent.empty() || field.empty() || !GetScriptTableByPath(parent.c_str(), t) ||
                    t.GetFieldType(field.c_str()) != kScriptNumber || !t.GetInt(field.c_str(), index)) {
                    VK2_ERROR("EffectLayer: the link layer '%s' of '%s' names no index", path ? path : "", defName);
                    result = false;
                    continue;
                }
                result = effect->LinkLayer(obj, window, index, mask) && result;
            } else {
                result = effect->LinkWnd(obj, window, mask) && result;
            }
        }
    }
    const char* anim = nullptr;
    // The flag comes first, since a link may have ended the effect's life.
    if (*alive && entry.GetFieldType("defaultAnimation") == kScriptString &&
        entry.GetString("defaultAnimation", anim) && anim)
        result = effect->StartAnimation(anim, 1.0f) && result;
    return result;
}

// Registers the class twice: by layer type for the window code's factory, and by name for scripts.
void InstallEffectLayerClass() {
    SetWndLayerFactory(kLayerEffect, MakeEffectLayer);
    SetUiScriptClassRecord("EffectLayer", &UiEffectLayer::s_classInfo);
}

}  // namespace vk2
