/*
 * Gives the base layer its script methods, its loading from a script dictionary and its adjustment
 * to a changed enclosing size, and creates layers through a table of factories. Scripts reach a
 * layer through the method table, while Load fills one from a dictionary entry and Layout later
 * recomputes its rectangle. The factory table is shared by the whole program and starts with the
 * plain type alone, so another type's factory must be registered before CreateWndLayer can make
 * that type.
 */
#include "ui/layers/wnd_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/console/cvar_table.h"
#include "core/math/quat.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"
#include "script/script_types.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

struct NamedValue {
    int32_t value;
    const char* name;
};

// kLayerPacket and kLayerEffect have factory slots further down but no name here, so LayerTypeName
// gives null for them.
const NamedValue kLayerTypes[] = {{kLayerPlain, "DUMMY"}, {kLayerTexture, "TEXTURE"}, {kLayerMask, "MASK"},
                                  {kLayerFrame, "FRAME"},  {kLayerText, "TEXT"},       {kLayerVertexStream, "VERTEX_STREAM"}};
const NamedValue kLayerStyles[] = {{kLayerResizable, "WLS_RESIZABLE"}, {kLayerCentered, "WLS_CENTERED"},
                                   {kLayerFixLeft, "WLS_FIX_LEFT"},    {kLayerFixTop, "WLS_FIX_TOP"},
                                   {kLayerFixRight, "WLS_FIX_RIGHT"},  {kLayerFixBottom, "WLS_FIX_BOTTOM"},
                                   {kLayerOwnerDraw, "WLS_OWNERDRAW"}};

// --- Script methods. ----------------------------------------------------------------
using A = ScriptMethodArgs;
// The methods below test this result for null: getters then push a default and setters do nothing.
// Each returns the number of values it pushed, 1 or 0.
WndLayer* Self(A* a) { return a->Self<WndLayer>(WndLayer::s_classInfo); }

// Index picks x, y, width or height, in the order of the array.
template <int Index>
int GetRectValue(A* a) {
    WndLayer* l = Self(a);
    const float r[4] = {l ? l->rect.x : 0, l ? l->rect.y : 0, l ? l->rect.w : 0, l ? l->rect.h : 0};
    a->PushFloat(r[Index]);
    return 1;
}

// Changes one part of a copy and hands the whole rectangle to SetRect, the same path a full change
// takes. Setting the left edge keeps the width, so it moves the layer and does not stretch it.
template <int Index>
int SetRectValue(A* a) {
    WndLayer* l = Self(a);
    const float v = a->GetFloat(1);
    if (!l) return 0;
    UiRect r = l->rect;
    float* parts[4] = {&r.x, &r.y, &r.w, &r.h};
    *parts[Index] = v;
    l->SetRect(r);
    return 0;
}

int SetRect(A* a) {
    WndLayer* l = Self(a);
    const UiRect r{a->GetFloat(1), a->GetFloat(2), a->GetFloat(3), a->GetFloat(4)};
    if (l) l->SetRect(r);
    return 0;
}

int GetColor(A* a) {
    WndLayer* l = Self(a);
    a->PushUInt(l ? l->colour : 0u);
    return 1;
}

int SetColor(A* a) {
    WndLayer* l = Self(a);
    const uint32_t c = a->GetUInt(1);
    if (l) l->SetColor(c);
    return 0;
}

int Draw(A* a) {
    WndLayer* l = Self(a);
    const UiRect screen{a->GetFloat(1), a->GetFloat(2), a->GetFloat(3), a->GetFloat(4)};
    const UiRect visible{a->GetFloat(5), a->GetFloat(6), a->GetFloat(7), a->GetFloat(8)};
    if (l) l->Draw(screen, visible);
    return 0;
}

int GetLayerType(A* a) {
    WndLayer* l = Self(a);
    a->PushInt(l ? l->type : kLayerPlain);
    return 1;
}

int IsVisible(A* a) {
    WndLayer* l = Self(a);
    a->PushBool(l && l->visible);
    return 1;
}

int SetVisible(A* a) {
    WndLayer* l = Self(a);
    const bool v = a->GetBool(1);
    if (l) l->visible = v;
    return 0;
}

int GetLayerStyle(A* a) {
    WndLayer* l = Self(a);
    a->PushUInt(l ? l->layerStyle : 0u);
    return 1;
}

// Op 0 replaces the style, 1 adds bits and 2 clears them. With style 5 and argument 4, the results
// are 4, 5 and 1.
template <int Op>
int ChangeLayerStyle(A* a) {
    WndLayer* l = Self(a);
    const uint32_t v = a->GetUInt(1);
    if (!l) return 0;
    if (Op == 0) l->layerStyle = v;
    if (Op == 1) l->layerStyle |= v;
    if (Op == 2) l->layerStyle &= ~v;
    return 0;
}

int HasLayerStyle(A* a) {
    WndLayer* l = Self(a);
    const uint32_t v = a->GetUInt(1);
    // True when at least one bit of the argument is set, not only when all are.
    a->PushBool(l && (l->layerStyle & v) != 0);
    return 1;
}

int GetBlendMode(A* a) {
    WndLayer* l = Self(a);
    // Without a layer the answer is 2, the same number Load starts from when it reads a blend
    // mode.
    a->PushInt(l ? l->blendMode : 2);
    return 1;
}

int SetBlendMode(A* a) {
    WndLayer* l = Self(a);
    const int v = a->GetInt(1);
    if (l) l->blendMode = v;
    return 0;
}

const ScriptMethod kLayerMethods[] = {
    {"GetLeft", GetRectValue<0>},
    {"GetTop", GetRectValue<1>},
    {"GetWidth", GetRectValue<2>},
    {"GetHeight", GetRectValue<3>},
    {"SetLeft", SetRectValue<0>},
    {"SetTop", SetRectValue<1>},
    {"SetWidth", SetRectValue<2>},
    {"SetHeight", SetRectValue<3>},
    {"SetRect", SetRect},
    {"GetColor", GetColor},
    {"SetColor", SetColor},
    {"Draw", Draw},
    {"GetLayerType", GetLayerType},
    {"IsVisible", IsVisible},
    {"SetVisible", SetVisible},
    {"GetLayerStyle", GetLayerStyle},
    {"SetLayerStyle", ChangeLayerStyle<0>},
    {"AddLayerStyle", ChangeLayerStyle<1>},
    {"RemoveLayerStyle", ChangeLayerStyle<2>},
    {"HasLayerStyle", HasLayerStyle},
    {"GetBlendMode", GetBlendMode},
    {"SetBlendMode", SetBlendMode},
    {nullptr, nullptr},
};

// A rectangle of the entry: converted from the reference size, or as is.
bool ReadLayerRect(const ScriptDict& t, const char* key, bool convert, float refW, float refH, UiRect& out) {
    // Scripts hold a rectangle as a quaternion whose x, y, z, w stand for x, y, width, height.
    // Each failing path leaves out untouched, so Load can chain several calls on one variable.
    if (t.GetFieldType(key) != kScriptQuat) return false;
    Quat q;
    if (!t.GetQuat(key, q)) return false;
    const UiRect r{q.x, q.y, q.z, q.w};
    out = convert ? ScaleRectToVirtual(refW, refH, r) : r;
    return true;
}

}  // namespace

ClassInfo WndLayer::s_classInfo("WndLayer", sizeof(WndLayer), nullptr, DestroyClassInstance,
                                &vk2Unk::s_classInfo, kLayerMethods);

const char* LayerTypeName(int32_t type) {
    for (const NamedValue& n : kLayerTypes)
        if (n.value == type) return n.name;
    return nullptr;
}

// A null name skips every comparison and gives the fallback too.
int32_t LayerTypeByName(const char* name, int32_t fallback) {
    for (const NamedValue& n : kLayerTypes)
        if (name && std::strcmp(n.name, name) == 0) return n.value;
    return fallback;
}

const char* LayerStyleName(uint32_t flag) {
    for (const NamedValue& n : kLayerStyles)
        if (uint32_t(n.value) == flag) return n.name;
    return nullptr;
}

// Zero means an unknown or null name, and ParseFlagWords relies on that to detect bad words.
uint32_t LayerStyleByName(const char* name) {
    for (const NamedValue& n : kLayerStyles)
        if (name && std::strcmp(n.name, name) == 0) return uint32_t(n.value);
    return 0;
}

// Splits the text at blanks, tabs and line ends and ORs the flags together. An unknown word makes
// the result false but does not stop the scan, so out still holds the flags of all known words.
// Null or empty text gives 0 and true.
bool ParseFlagWords(const char* text, uint32_t (*byName)(const char*), uint32_t& out) {
    out = 0;
    bool ok = true;
    const std::string s = text ? text : "";
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::strchr(" \t\r\n", s[i])) ++i;
        const size_t start = i;
        while (i < s.size() && !std::strchr(" \t\r\n", s[i])) ++i;
        // Trailing blanks end up here with an empty word; without the break it would be looked up
        // and, if unknown, turn the result false.
        if (i == start) break;
        const uint32_t flag = byName(s.substr(start, i - start).c_str());
        if (!flag) ok = false;
        out |= flag;
    }
    return ok;
}

namespace {

WndLayer* CreatePlainLayer() { return new WndLayer(); }

struct LayerFactorySlot {
    int32_t type;
    WndLayerFactory factory;
};

// The set of types is fixed; only the factories change at run time. A null factory makes
// CreateWndLayer return null for that type.
LayerFactorySlot g_layerFactories[] = {
    {kLayerPlain, CreatePlainLayer}, {kLayerTexture, nullptr},      {kLayerMask, nullptr},
    {kLayerFrame, nullptr},          {kLayerText, nullptr},         {kLayerVertexStream, nullptr},
    {kLayerPacket, nullptr},         {kLayerEffect, nullptr},
};

LayerFactorySlot* FindSlot(int32_t type) {
    for (LayerFactorySlot& s : g_layerFactories)
        if (s.type == type) return &s;
    return nullptr;
}

}  // namespace

// A mask of -1 accepts any existing layer. Otherwise the type is tested as bits against the low
// seven bits of the mask, so a type of zero or below matches only -1.
bool LayerHasWantedType(const WndLayer* layer, int32_t mask) {
    if (!layer) return false;
    if (mask == -1) return true;
    const int32_t t = layer->type;
    return t > 0 && (t & mask & 0x7F) != 0;
}

// False comes only from a numeric layerType that differs from this layer's type, and before
// anything is changed. Fields that are absent or of an unexpected type keep their present value.
bool WndLayer::Load(const ScriptDict& entry, bool stretch) {
    if (entry.GetFieldType("layerType") == kScriptNumber) {
        int t = 0;
        if (entry.GetInt("layerType", t) && t != type) return false;
    }
    const float sw = cvars::r_width.GetFloat(), sh = cvars::r_height.GetFloat();
    ScriptDict aspect;
    const std::string aspectKey = std::string("asp_") + GetAspectRatioName(sw, sh);
    const bool hasAspect = entry.GetDict(aspect, aspectKey.c_str());
    // The ratio is height over width, so 1024 x 768 gives 0.75, which also stands in when the
    // width is zero and a division is impossible.
    const AspectReference screen = GetNearestAspectRatio(sw != 0.0f ? sh / sw : 0.75f);
    // The entry's own rectangle is scaled from the screen's reference size, except when stretching
    // without an aspect dictionary, where the reference nearest 0.75 is used whatever the screen.
    const AspectReference main = (hasAspect || !stretch) ? screen : GetNearestAspectRatio(0.75f);
    UiRect r;
    // The first readable rectangle wins: the aspect dictionary's "rect", its "rectAbs", then the
    // entry's own pair. When none can be read, SetRect is not called and the old rectangle stays.
    if ((hasAspect && (ReadLayerRect(aspect, "rect", true, float(screen.width), float(screen.height), r) ||
                       ReadLayerRect(aspect, "rectAbs", false, 0, 0, r))) ||
        ReadLayerRect(entry, "rect", true, float(main.width), float(main.height), r) ||
        ReadLayerRect(entry, "rectAbs", false, 0, 0, r))
        SetRect(r);

    const ScriptType colourType = entry.GetFieldType("color");
    if (colourType == kScriptNumber) {
        uint32_t c = 0;
        if (entry.GetColor(c)) SetColor(c);
    } else if (colourType == kScriptString) {
        const char* text = nullptr;
        if (entry.GetString("color", text)) SetColor(ParseUiColor(text));
    }
    bool v = visible;
    if (entry.GetFieldType("visible") == kScriptBoolean && entry.GetBool("visible", v)) visible = v;
    const ScriptType styleType = entry.GetFieldType("layerStyle");
    if (styleType == kScriptNumber) {
        int style = 0;
        if (entry.GetInt("layerStyle", style)) layerStyle = uint32_t(style);
    } else if (styleType == kScriptString) {
        const char* text = nullptr;
        uint32_t style = 0;
        if (entry.GetString("layerStyle", text)) {
            // The result is ignored on purpose of leniency: unknown words are skipped, and the
            // known flags replace the old style as a whole.
            ParseFlagWords(text, LayerStyleByName, style);
            layerStyle = style;
        }
    }
    if (entry.GetFieldType("blendMode") == kScriptNumber) {
        int mode = 2;
        if (entry.GetInt("blendMode", mode)) blendMode = mode;
    }
    return true;
}

// W and H are the new enclosing size, oW and oH the one the present rectangle was laid out for.
// Resizable overrides centred, and centred overrides the fixed edges.
void WndLayer::Layout(float W, float H, float oW, float oH) {
    if (layerStyle & kLayerResizable) {
        SetRect({0.0f, 0.0f, W, H});
        return;
    }
    if (layerStyle & kLayerCentered) {
        SetRect({(W - rect.w) * 0.5f, (H - rect.h) * 0.5f, rect.w, rect.h});
        return;
    }
    UiRect r = rect;
    if (layerStyle & kLayerFixRight) {
        // The old distance to the right edge is kept. With oW 200, W 300, x 150 and width 40 the
        // margin is 10: fixed right alone moves x to 250, while fixed on both sides keeps x and
        // widens to 140. Shrinking W to 100 would give -60, hence the clamp to 0.
        const float margin = oW - (r.w + r.x);
        if (layerStyle & kLayerFixLeft)
            r.w = std::max(0.0f, W - r.x - margin);
        else
            r.x = W - r.w - margin;
    }
    if (layerStyle & kLayerFixBottom) {
        // The same rule vertically; it needs the old height, as r still holds the rectangle from
        // before this change.
        const float margin = oH - (r.h + r.y);
        if (layerStyle & kLayerFixTop)
            r.h = std::max(0.0f, H - r.y - margin);
        else
            r.y = H - r.h - margin;
    }
    // With neither right nor bottom fixed, the rectangle passes through unchanged, since left and
    // top alone already keep their distance.
    SetRect(r);
}

// The owner is not copied, so the target stays with its own window. A null source or another type
// changes nothing.
bool WndLayer::CopyFrom(const WndLayer* source) {
    if (!source || source->type != type) return false;
    rect = source->rect;
    colour = source->colour;
    visible = source->visible;
    layerStyle = source->layerStyle;
    blendMode = source->blendMode;
    return true;
}

// False for a type without a slot. Passing null is accepted and switches creation of that type
// off.
bool SetWndLayerFactory(int32_t type, WndLayerFactory factory) {
    LayerFactorySlot* s = FindSlot(type);
    if (!s) return false;
    s->factory = factory;
    return true;
}

WndLayerFactory GetWndLayerFactory(int32_t type) {
    LayerFactorySlot* s = FindSlot(type);
    return s ? s->factory : nullptr;
}

// Returns a new layer, or null when the type has no factory, the factory fails or the prototype
// cannot be copied. copyText matters only between two text layers.
WndLayer* CreateWndLayer(int32_t type, const WndLayer* prototype, Wnd* owner, bool copyText) {
    WndLayerFactory factory = GetWndLayerFactory(type);
    if (!factory) return nullptr;
    WndLayer* layer = factory();
    if (!layer) return nullptr;
    // An owner already set by the factory is kept.
    if (layer->owner == kUiHandleNone && owner) layer->owner = owner->GetUiHandle();
    if (prototype) {
        bool copied;
        // Both types must be checked before the casts, which verify nothing themselves.
        if (layer->type == kLayerText && prototype->type == kLayerText)
            copied = static_cast<TextLayer*>(layer)->CopyFromText(static_cast<const TextLayer*>(prototype),
                                                                   copyText);
        else
            copied = layer->CopyFrom(prototype);
        if (!copied) {
            // The half-made layer has not been handed to anyone yet, so it must be deleted here or
            // it would leak.
            delete layer;
            return nullptr;
        }
    }
    return layer;
}

}  // namespace vk2
