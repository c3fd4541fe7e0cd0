// The window's named properties, its tooltip text and its cursor.
#include <cstring>

#include "core/text/engine_array.h"
#include "ui/locale/vk2_locale.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// These ids tie the name table to the switches in GetProperty, GetDefaultPropertyValue and
// SetProperty, so a new property needs an entry here, a record in RegisterProperties and a case in
// each switch. The value 2 is not assigned: looking it up finds no record and the switches return
// false for it.
enum WndPropertyId : int32_t {
    kPropName = 0,
    kPropRect = 1,
    kPropStyle = 3,
    kPropCursor = 4,
    kPropCursorEnabled = 5,
    kPropActivationOrder = 6,
    kPropDefaultChild = 7,
    kPropOnShowAnimation = 8,
    kPropOnHideAnimation = 9,
    kPropTooltip = 10,
    kPropIsPrototype = 11,
};

// The window class's table, filled once per run.
EngineArray<UiPropertyRecord> g_wndProperties;
// Guards the fill; a second pass would push duplicate records.
bool g_wndPropertiesFilled = false;

// Counted in char16_t units after conversion, not in bytes of the incoming text. SetProperty
// applies it; SetTooltipText itself does not cut.
constexpr size_t kMaxTooltipUnits = 6144;

}  // namespace

// Each lookup calls this first, so no separate start-up call is needed. After the first fill the
// table no longer grows, which keeps the record pointers returned by the Find methods usable.
void Wnd::RegisterProperties() {
    if (g_wndPropertiesFilled) return;
    g_wndPropertiesFilled = true;
    g_wndProperties.Reserve(11);
    const UiPropertyRecord records[] = {
        {kPropName, "name", 1},          {kPropRect, "rect", 1},
        {kPropStyle, "style", 1},        {kPropCursor, "cursor", 1},
        {kPropCursorEnabled, "cursorEnabled", 1}, {kPropActivationOrder, "activationOrder", 1},
        {kPropDefaultChild, "defaultChild", 1},   {kPropOnShowAnimation, "onShowAnimation", 1},
        {kPropOnHideAnimation, "onHideAnimation", 1}, {kPropTooltip, "tooltip", 1},
        {kPropIsPrototype, "isPrototype", 1},
    };
    for (const UiPropertyRecord& r : records) g_wndProperties.Push(r);
}

// Linear scan with an exact, case-sensitive match: "cursorEnabled" is found, "cursorenabled" gives
// nullptr, as does a null name.
const UiPropertyRecord* Wnd::FindProperty(const char* name) {
    RegisterProperties();
    if (!name) return nullptr;
    for (const UiPropertyRecord& r : g_wndProperties)
        if (std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

const UiPropertyRecord* Wnd::FindPropertyById(int32_t id) {
    RegisterProperties();
    for (const UiPropertyRecord& r : g_wndProperties)
        if (r.id == id) return &r;
    return nullptr;
}

// Unknown names give -1, because 0 is a real id (the name property). Test against -1, not for
// zero.
int32_t Wnd::GetPropertyId(const char* name) {
    const UiPropertyRecord* r = FindProperty(name);
    return r ? r->id : -1;
}

const char* Wnd::GetPropertyName(int32_t id) {
    const UiPropertyRecord* r = FindPropertyById(id);
    return r ? r->name : nullptr;
}

int32_t Wnd::GetPropertyKind(int32_t id) {
    const UiPropertyRecord* r = FindPropertyById(id);
    return r ? r->kind : 0;
}

// Appends to what the caller already holds: with 3 entries present, room is reserved for 14 and
// the 11 ids follow in table order.
void Wnd::GetPropertyIds(EngineArray<int32_t>& ids) {
    RegisterProperties();
    ids.Reserve(ids.Count() + g_wndProperties.Count());
    for (const UiPropertyRecord& r : g_wndProperties) ids.Push(r.id);
}

// Uses the same order as GetPropertyIds, so two arrays that start empty line up index by index.
// The pointers belong to the table and must not be freed by the caller.
void Wnd::GetPropertyNames(EngineArray<const char*>& names) {
    RegisterProperties();
    names.Reserve(names.Count() + g_wndProperties.Count());
    for (const UiPropertyRecord& r : g_wndProperties) names.Push(r.name);
}

// An unknown id returns false and leaves out untouched.
bool Wnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropName: out.SetString(GetName()); return true;
        case kPropCursor: out.SetString(m_cursorName.CStr()); return true;
        case kPropDefaultChild: out.SetString(m_defaultChildName.CStr()); return true;
        case kPropOnShowAnimation: out.SetString(m_showAnimationName.CStr()); return true;
        case kPropOnHideAnimation: out.SetString(m_hideAnimationName.CStr()); return true;
        case kPropRect: {
            const UiRect r = GetRect();
            // The rectangle is reported as GetRect gives it. SetProperty scales on the way in and
            // nothing scales back here, so the numbers read may differ from those set.
            out.SetBounds(r.x, r.y, r.w, r.h);
            return true;
        }
        case kPropStyle: out.SetInt(static_cast<int32_t>(m_style)); return true;
        case kPropActivationOrder: out.SetInt(m_activationOrder); return true;
        case kPropCursorEnabled: out.SetBool(m_cursorEnabled); return true;
        case kPropIsPrototype: out.SetBool(m_isPrototype); return true;
        // The value's type depends on the source of the tooltip: plain text comes back as a
        // string, a bound string resource as its integer handle.
        case kPropTooltip:
            if (m_tooltipString == kUiResourceNone)
                out.SetString(m_tooltip.ToMultiByte());
            else
                out.SetInt(m_tooltipString);
            return true;
        default: return false;
    }
}

// Does not read the window's state. Two defaults are not zero or empty: activationOrder is -1 and
// cursorEnabled is true.
bool Wnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropName:
        case kPropCursor:
        case kPropDefaultChild:
        case kPropOnShowAnimation:
        case kPropOnHideAnimation:
        case kPropTooltip: out.SetString(""); return true;
        case kPropRect: out.SetBounds(0, 0, 0, 0); return true;
        case kPropStyle: out.SetInt(0); return true;
        case kPropActivationOrder: out.SetInt(-1); return true;
        case kPropCursorEnabled: out.SetBool(true); return true;
        case kPropIsPrototype: out.SetBool(false); return true;
        default: return false;
    }
}

// True means the id was recognised, not that the value took effect; the name is the one case that
// checks its result. The reference resolution matters to the rectangle alone.
bool Wnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    const char* text = nullptr;
    switch (id) {
        case kPropName:
            text = value.ToString();
            SetName(text);
            // Reads the name back to learn whether SetName accepted it. A null string is compared
            // as "", since strcmp must not get null.
            return std::strcmp(GetName(), text ? text : "") == 0;
        case kPropRect: {
            const auto v = value.AsVector4();
            // The four components are x, y, width and height, given in the reference resolution
            // and converted to virtual units before they are stored.
            SetRect(ScaleRectToVirtual(reference.width, reference.height, UiRect{v[0], v[1], v[2], v[3]}));
            return true;
        }
        case kPropStyle: SetStyle(static_cast<uint32_t>(value.AsInt())); return true;
        case kPropCursor: SetCursor(value.ToString()); return true;
        case kPropCursorEnabled: m_cursorEnabled = value.AsBool(); return true;
        case kPropActivationOrder: m_activationOrder = value.AsInt(); return true;
        case kPropIsPrototype: m_isPrototype = value.AsBool(); return true;
        case kPropDefaultChild: SetDefaultActivatableChild(value.ToString()); return true;
        case kPropOnShowAnimation:
            text = value.ToString();
            m_showAnimationName = text ? text : "";
            return true;
        case kPropOnHideAnimation:
            text = value.ToString();
            m_hideAnimationName = text ? text : "";
            return true;
        case kPropTooltip: {
            text = value.ToString();
            if (!text) text = "";
            // A caret followed by text names a string resource: "^ok" looks up "ok". A lone "^", a
            // failed lookup or a missing manager falls through, and the whole text, caret
            // included, becomes the tooltip.
            if (text[0] == '^' && text[1] && g_uiManager) {
                const UiResourceHandle h = g_uiManager->GetResourceHandleByName(text + 1, kResString);
                if (h != kUiResourceNone) {
                    // The window must take its own reference before the lookup's is dropped. In
                    // the other order the count could reach zero in between and the handle would
                    // be dead when stored.
                    SetTooltipTextHandle(h);
                    g_uiManager->ReleaseResourceHandle(h);  // the lookup's own reference
                    return true;
                }
            }
            std::u16string wide = Vk2Locale::ToWide(kConvertLanguage, text);
            if (wide.size() > kMaxTooltipUnits) wide.resize(kMaxTooltipUnits);
            SetTooltipText(wide.c_str());
            return true;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Tooltip and cursor

void Wnd::SetTooltipText(const char16_t* text) {
    // Literal text and a string handle exclude each other, so the held handle is given back and
    // cleared. If it stayed set, GetTooltipTextObject would overwrite the new text.
    if (m_tooltipString != kUiResourceNone && g_uiManager) g_uiManager->ReleaseResourceHandle(m_tooltipString);
    m_tooltipString = kUiResourceNone;
    m_tooltip.Assign(text);
}

// Leaves m_tooltip as it is; GetTooltipTextObject fills it from the handle on demand. Passing
// kUiResourceNone just unbinds the resource.
void Wnd::SetTooltipTextHandle(UiResourceHandle handle) {
    if (m_tooltipString != kUiResourceNone && g_uiManager) g_uiManager->ReleaseResourceHandle(m_tooltipString);
    m_tooltipString = handle;
    if (handle != kUiResourceNone && g_uiManager && g_uiManager->IsResourceHandleValid(handle))
        g_uiManager->ReferenceResourceHandle(handle);
}

// With a handle bound, the text is fetched again on each call, so a changed string shows up the
// next time. The result refers to the member itself and changes with later calls; without a
// manager a bound tooltip reads as empty.
WStr& Wnd::GetTooltipTextObject() {
    if (m_tooltipString != kUiResourceNone) {
        const std::u16string text = g_uiManager ? g_uiManager->GetStringByHandle(m_tooltipString) : u"";
        m_tooltip.Assign(text.c_str());
    }
    return m_tooltip;
}

void Wnd::SetCursor(const char* name) {
    // The reference gained from the name lookup below is kept by the window, so it has to be
    // returned before another cursor replaces it.
    if (m_cursor != kUiResourceNone && g_uiManager) g_uiManager->ReleaseResourceHandle(m_cursor);
    m_cursor = kUiResourceNone;
    if (name && *name && g_uiManager) m_cursor = g_uiManager->GetResourceHandleByName(name, kResCursor);
    // The name is kept even when the lookup finds nothing, so GetProperty still returns what was
    // asked for.
    m_cursorName = name ? name : "";
}

}  // namespace vk2
