/*
 * Implements a list of wide strings on top of ListBase, with one style (font, format flags,
 * colours, background texture) for each of four item states. Script methods fetch the list object
 * and forward to the C++ methods, while the property functions put two layer numbers in front of
 * the inherited properties. Those numbers decide where DrawLayerClipped paints the texts and the
 * state backgrounds. Each style holds its own reference on its texture, so code that replaces,
 * copies or drops one must keep the references paired. The texture name stays beside the handle so
 * that a resource reload can look it up again.
 */
#include "ui/widgets/lists/string_list.h"

#include <cstring>

#include "core/registry/class_registry.h"
#include "ui/fonts/font.h"
#include "ui/fonts/font_manager.h"
#include "ui/fonts/text_layout.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/widgets/lists/list_methods.h"
#include "ui/widgets/scroll/scroll_wnd.h"
#include "ui/widgets/scroll/widget_properties.h"

namespace vk2 {

namespace {

// The ids share one number space with the inherited properties. Lookups and switches here run
// before the base class's, so reusing a base id would hide that property.
enum StringListPropertyId : int32_t {
    kPropItemsLayer = 57,
    kPropSelectionLayer = 58,
};
// The table only answers lookups by name and id. The values live in members, so a new row also
// needs a case in GetProperty, GetDefaultPropertyValue and SetProperty, and a larger table size.
const WidgetPropertyTable<2> kStringListProperties = {{
    {kPropItemsLayer, "itemsLayer", 1},
    {kPropSelectionLayer, "selectionLayer", 1},
}};

// Both sizes must be exactly zero; a rectangle of 0 by 5 does not count as empty.
bool Empty(const UiRect& r) { return r.w == 0.0f && r.h == 0.0f; }

// A found handle arrives with a reference that the caller must keep or give back through Release.
// A missing manager or a null or empty name gives kUiResourceNone.
UiResourceHandle FindTexture(const char* name) {
    if (!g_uiManager || !name || !*name) return kUiResourceNone;
    return g_uiManager->GetResourceHandleByName(name, kResTexture);
}
// Accepts kUiResourceNone and a missing manager, so callers can release a style's texture without
// testing it first.
void Release(UiResourceHandle h) {
    if (h != kUiResourceNone && g_uiManager) g_uiManager->ReleaseResourceHandle(h);
}
void Reference(UiResourceHandle h) {
    if (h != kUiResourceNone && g_uiManager) g_uiManager->ReferenceResourceHandle(h);
}

// --- Script methods. ------------------------------------------------------------------

using A = ScriptMethodArgs;
StringList* Self(A* a) { return a->Self<StringList>(StringList::s_classInfo); }
// The pointer still belongs to the script's string object, so it must be copied, as InsertItemText
// and SetItemText do by building a std::u16string.
const char16_t* TextArg(A* a, int i) {
    auto* w = static_cast<WStr*>(a->GetObject(i, WStr::s_classInfo));
    return w ? w->GetText() : nullptr;
}

// Inserting at the item count means appending: with 3 items the index asked for is 3. A missing
// list or text gives -1.
int MAddItem(A* a) {
    StringList* l = Self(a);
    a->PushInt(l ? l->InsertItemText(TextArg(a, 1), l->GetNumItems()) : -1);
    return 1;
}
int MInsertItem(A* a) {
    StringList* l = Self(a);
    a->PushInt(l ? l->InsertItemText(TextArg(a, 1), a->GetInt(2)) : -1);
    return 1;
}
int MSetItem(A* a) {
    if (StringList* l = Self(a)) l->SetItemText(a->GetInt(1), TextArg(a, 2));
    return 0;
}
int MGetItemString(A* a) {
    StringList* l = Self(a);
    a->PushObject(l ? l->GetItemString(a->GetInt(1)) : nullptr);
    return 1;
}
int MFindItemId(A* a) {
    StringList* l = Self(a);
    const char16_t* t = TextArg(a, 1);
    a->PushInt(l && t ? l->FindItemId(t) : -1);
    return 1;
}
// The quaternion is just a carrier for four numbers, left, top, width and height in that order, so
// a script gets the rectangle in one call. It is not a rotation.
int MGetClientRectQuat(A* a) {
    StringList* l = Self(a);
    const UiRect r = l ? l->GetClientRect() : UiRect{};
    a->PushQuat(Quat(r.x, r.y, r.w, r.h));
    return 1;
}
// Script arguments 1 to 9 fill v[0] to v[8] in the order SetSpacing expects: four client margins,
// four bar margins, then the gap as argument 9.
int MSetSpacing(A* a) {
    StringList* l = Self(a);
    if (!l) return 0;
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = a->GetFloat(i + 1);
    l->SetSpacing(v);
    return 0;
}
// In the style setters the value comes first and the state second; the matching getters take the
// state as their only argument.
int MSetItemsFont(A* a) {
    if (StringList* l = Self(a)) l->SetItemsFont(a->GetInt(1), a->GetInt(2));
    return 0;
}
int MGetItemsFont(A* a) {
    StringList* l = Self(a);
    const StringItemStyle* s = l ? l->GetStyle(a->GetInt(1)) : nullptr;
    a->PushInt(s ? s->font.handle : -1);
    return 1;
}
int MSetItemsTextFormatFlags(A* a) {
    if (StringList* l = Self(a)) l->SetItemsTextFormatFlags(a->GetUInt(1), a->GetInt(2));
    return 0;
}
int MGetItemsTextFormatFlags(A* a) {
    StringList* l = Self(a);
    const StringItemStyle* s = l ? l->GetStyle(a->GetInt(1)) : nullptr;
    a->PushInt(s ? int(s->formatFlags) : 0);
    return 1;
}
int MSetItemsTextColor(A* a) {
    if (StringList* l = Self(a)) l->SetItemsTextColor(a->GetUInt(1), a->GetInt(2));
    return 0;
}
// The colour is pushed as a signed integer, so 0xFFFFFFFF also reads as -1, the same number as for
// a missing style.
int MGetItemsTextColor(A* a) {
    StringList* l = Self(a);
    const StringItemStyle* s = l ? l->GetStyle(a->GetInt(1)) : nullptr;
    a->PushInt(s ? int(s->textColour) : -1);
    return 1;
}
int MSetItemsBgColor(A* a) {
    if (StringList* l = Self(a)) l->SetItemsBgColor(a->GetUInt(1), a->GetInt(2));
    return 0;
}
int MGetItemsBgColor(A* a) {
    StringList* l = Self(a);
    const StringItemStyle* s = l ? l->GetStyle(a->GetInt(1)) : nullptr;
    a->PushInt(s ? int(s->bgColour) : -1);
    return 1;
}
int MSetItemsBgTexture(A* a) {
    if (StringList* l = Self(a)) l->SetItemsBgTexture(a->GetString(1), a->GetInt(2));
    return 0;
}
int MGetItemsBgTextureName(A* a) {
    StringList* l = Self(a);
    const StringItemStyle* s = l ? l->GetStyle(a->GetInt(1)) : nullptr;
    a->PushString(s ? s->bgTextureName.CStr() : nullptr);
    return 1;
}

// The pair of nulls closes the table, so new entries go above it. The macro leaves its last entry
// without a comma, which is why one follows it here.
const ScriptMethod kStringListMethods[] = {
    VK2_LIST_COMMON_METHODS(StringList),
    {"AddItem", MAddItem},
    {"InsertItem", MInsertItem},
    {"SetItem", MSetItem},
    {"GetItemString", MGetItemString},
    {"FindItemId", MFindItemId},
    {"GetClientRectQuat", MGetClientRectQuat},
    {"SetSpacing", MSetSpacing},
    {"SetItemsFont", MSetItemsFont},
    {"GetItemsFont", MGetItemsFont},
    {"SetItemsTextFormatFlags", MSetItemsTextFormatFlags},
    {"GetItemsTextFormatFlags", MGetItemsTextFormatFlags},
    {"SetItemsTextColor", MSetItemsTextColor},
    {"GetItemsTextColor", MGetItemsTextColor},
    {"SetItemsBgColor", MSetItemsBgColor},
    {"GetItemsBgColor", MGetItemsBgColor},
    {"SetItemsBgTexture", MSetItemsBgTexture},
    {"GetItemsBgTextureName", MGetItemsBgTextureName},
    {nullptr, nullptr},
};

}  // namespace

// ListBase declares no class record of its own, so the parent is Wnd and the shared list methods
// enter through this table.
ClassInfo StringList::s_classInfo("StringList", sizeof(StringList), CreateClassInstance<StringList>,
                                  DestroyClassInstance, &Wnd::s_classInfo, kStringListMethods);

StringList::StringList() { SetClassInfo(&s_classInfo); }

StringList::~StringList() { ReleaseTextures(); }

// The destructor releases the textures too. That is harmless after Shutdown, because
// ReleaseTextures resets each handle and a second pass finds nothing to release.
void StringList::Shutdown() {
    ListBase<std::u16string>::Shutdown();
    ReleaseTextures();
}

// Drops the references but leaves bgTextureName alone, which the reload handling in OnUiEvent
// relies on.
void StringList::ReleaseTextures() {
    for (StringItemStyle& s : m_styles) {
        Release(s.bgTexture);
        s.bgTexture = kUiResourceNone;
    }
}

template <typename Apply>
void StringList::ForStates(int32_t state, Apply apply) {
    // ITEM_STATE_ALL applies the change to each style and a smaller value to that style alone.
    // Other values are ignored, which also guards the array index for the setters.
    if (state < 0 || state > ITEM_STATE_ALL) return;
    if (state == ITEM_STATE_ALL)
        for (StringItemStyle& s : m_styles) apply(s);
    else
        apply(m_styles[state]);
}

// --- Texts. --------------------------------------------------------------------------

int32_t StringList::InsertItemText(const char16_t* text, int32_t index) {
    // Null is refused before the string is built, since std::u16string cannot be made from a null
    // pointer. An empty text is a valid item.
    if (!text) return -1;
    return ListBase<std::u16string>::InsertItem(std::u16string(text), index);
}

void StringList::SetItemText(int32_t index, const char16_t* text) {
    if (text) ListBase<std::u16string>::SetItem(index, std::u16string(text));
}

int32_t StringList::GetItemState(int32_t index) const {
    // This test must come first: with nothing selected m_selectedItem is -1, and an index of -1
    // would otherwise count as selected. With item 2 both selected and hovered, index 2 gives
    // ITEM_STATE_SELECTED_OVERROLED and index 5 gives ITEM_STATE_NORMAL.
    if (!IsValidIndex(index)) return ITEM_STATE_NORMAL;
    if (index == m_selectedItem) return index == m_overroledItem ? ITEM_STATE_SELECTED_OVERROLED : ITEM_STATE_SELECTED;
    return index == m_overroledItem ? ITEM_STATE_OVERROLED : ITEM_STATE_NORMAL;
}

WStr* StringList::GetItemString(int32_t index) const {
    // One string object serves all lists and calls, so the next call overwrites the text and
    // callers must not delete it. An invalid index yields an empty text, not null.
    static WStr* s_shared = [] {
        auto* w = new WStr();
        w->SetEngineOwned(true);
        return w;
    }();
    s_shared->Assign(IsValidIndex(index) ? m_items[size_t(index)].value.c_str() : u"");
    return s_shared;
}

// Compares whole texts exactly, including case. With duplicates the lowest index wins.
int32_t StringList::FindItemId(const char16_t* text) const {
    if (!text) return -1;
    const std::u16string wanted(text);
    for (int32_t i = 0; i < GetNumItems(); ++i)
        if (m_items[size_t(i)].value == wanted) return i;
    return -1;
}

// --- Styles. ---------------------------------------------------------------------------

void StringList::SetItemsFont(int32_t font, int32_t state) {
    UiFontStyle record;
    record.handle = font;
    record.scaledForResolution = false;
    FontManager* fonts = GetFontManager();
    const Font* f = fonts ? fonts->GetFontByHandle(font) : nullptr;
    // An unknown font keeps its handle in the style but gets height 0.
    record.height = f ? f->height : 0.0f;
    ForStates(state, [&](StringItemStyle& s) { s.font = record; });
}

void StringList::SetItemsTextFormatFlags(uint32_t flags, int32_t state) {
    ForStates(state, [&](StringItemStyle& s) { s.formatFlags = flags; });
}

void StringList::SetItemsTextColor(uint32_t colour, int32_t state) {
    ForStates(state, [&](StringItemStyle& s) { s.textColour = colour; });
}

void StringList::SetItemsBgColor(uint32_t colour, int32_t state) {
    ForStates(state, [&](StringItemStyle& s) { s.bgColour = colour; });
}

void StringList::SetItemsBgTexture(const char* name, int32_t state) {
    if (state < 0 || state > ITEM_STATE_ALL) return;
    // The lookup's own reference is given back once every state holds one.
    const UiResourceHandle h = FindTexture(name);
    // The lookup's reference keeps the texture held while the old one is released, even when both
    // are the same. For ITEM_STATE_ALL the lookup takes one reference, the four styles add four,
    // and the final Release leaves four. A null name clears the texture and its name.
    ForStates(state, [&](StringItemStyle& s) {
        Release(s.bgTexture);
        s.bgTexture = h;
        Reference(h);
        s.bgTextureName = name ? name : "";
    });
    Release(h);
}

// --- Measuring and drawing. ---------------------------------------------------------------

float StringList::MeasureItem(int32_t index) {
    if (!IsValidIndex(index)) return 0.0f;
    // The font comes from the item's current state, so a size can differ between states when their
    // fonts do.
    const StringItemStyle& s = m_styles[GetItemState(index)];
    FontManager* fonts = GetFontManager();
    if (s.font.handle == -1 || !fonts) return 0.0f;
    // A vertical list needs only the line height, whatever the text says; a horizontal one
    // measures the text's width below.
    if (IsVertical()) return fonts->GetFontSymbolHeight(s.font.handle);
    const TextRect area{0.0f, 0.0f, 1024.0f, m_clientRect.h};
    TextRect out;
    fonts->MeasureText(m_items[size_t(index)].value.c_str(), s.font.handle, area, s.formatFlags, &area,
                       kDefaultSpacing, kDefaultSpacing, kDefaultSpacing, &out);
    return out.w;
}

// Draws the text alone, placed by the full item rectangle and clipped to the visible part. The
// background is DrawSelection's work on its own layer.
void StringList::DrawItem(int32_t index, const ListItemDrawRects& rects) {
    FontManager* fonts = GetFontManager();
    if (!IsValidIndex(index) || !fonts) return;
    const StringItemStyle& s = m_styles[GetItemState(index)];
    const TextRect r{rects.item.x, rects.item.y, rects.item.w, rects.item.h};
    const TextRect clip{rects.visible.x, rects.visible.y, rects.visible.w, rects.visible.h};
    fonts->DrawText(m_items[size_t(index)].value.c_str(), s.font.handle, r, s.textColour, s.formatFlags, &clip,
                    kDefaultSpacing, kDefaultSpacing, kDefaultSpacing);
}

void StringList::DrawSelection(const UiRect& v) {
    const int32_t o = m_overroledItem, s = m_selectedItem;
    if (o == -1 && s == -1) return;
    // Both are valid here, since the case of both being -1 has already returned. One item in both
    // roles gets the combined style once instead of two backgrounds on top of each other.
    if (o == s) {
        DrawItemBackground(v, o, ITEM_STATE_SELECTED_OVERROLED);
        return;
    }
    if (o != -1) DrawItemBackground(v, o, ITEM_STATE_OVERROLED);
    if (s != -1) DrawItemBackground(v, s, ITEM_STATE_SELECTED);
}

void StringList::DrawItemBackground(const UiRect& v, int32_t index, int32_t state) {
    UiDrawer* drawer = g_uiManager ? g_uiManager->Drawer() : nullptr;
    // The state indexes m_styles, so it must be 0 to 3; ITEM_STATE_ALL has no meaning for drawing.
    if (!drawer || state < 0 || state > 3) return;
    const UiRect r = ToScreen(GetItemRect(index));
    if (Empty(IntersectUiRects(r, v))) return;
    const StringItemStyle& s = m_styles[state];
    // The full item rectangle is passed with v as the clip, not their intersection, so the 0 to 1
    // texture range belongs to the whole item even when it is partly scrolled out.
    drawer->DrawClippedRect(r, v, s.bgTexture, s.bgColour, 0.0f, 0.0f, 1.0f, 1.0f);
}

void StringList::DrawLayerClipped(const WndDrawContext& context, WndLayer* layer, int32_t index) {
    // With items on layer 2 and selection on layer 1, layer 1 shows the backgrounds, layer 2 the
    // texts, and the others draw as in a plain window. If both numbers are equal, the items branch
    // is taken.
    if (index != m_itemsLayer && index != m_selectionLayer) {
        Wnd::DrawLayerClipped(context, layer, index);
        return;
    }
    const UiRect v = IntersectUiRects(ToScreen(m_clientRect),
                                      {context.clipX, context.clipY, context.clipWidth, context.clipHeight});
    if (Empty(v)) return;
    if (index == m_itemsLayer) {
        UiDrawer* drawer = g_uiManager ? g_uiManager->Drawer() : nullptr;
        // UI drawing is ended before the items are drawn and switched on again afterwards, so
        // later drawer calls find it active. Keep the pair around DrawItems. DrawSelection uses
        // the drawer itself and needs no such pause.
        if (drawer) drawer->EndUiDrawing();
        DrawItems(v);
        if (drawer) drawer->SetDrawing(true);
    } else {
        DrawSelection(v);
    }
}

// --- Loading and events. ------------------------------------------------------------------

bool StringList::InitFromPrototype(Wnd* prototype) {
    // This list must be of the prototype's class or derived from it. A plain Wnd prototype
    // therefore passes, and the cast below then ends the copy early with success.
    if (!prototype || !vk2::IsKindOf(GetClass(), prototype->GetClass())) return false;
    if (!Wnd::InitFromPrototype(prototype)) return false;
    UpdateLayout(true);
    auto* source = ClassCast<StringList>(prototype, StringList::s_classInfo);
    if (!source) return true;
    for (int i = 0; i < 4; ++i) {
        // Assigning the style copies the handle without a reference, so one is added for the copy.
        // The old texture is released last, which keeps it held if both styles use the same one.
        const UiResourceHandle old = m_styles[i].bgTexture;
        m_styles[i] = source->m_styles[i];
        Reference(m_styles[i].bgTexture);
        Release(old);
    }
    bool result = true;
    m_items.reserve(source->m_items.size());
    // AddItem stands before && so that the remaining texts are still added after one fails; the
    // failure only shows in the result. Just the text is taken over, not the item's data value.
    for (const ListItem<std::u16string>& item : source->m_items) result = AddItem(item.value) >= 0 && result;
    return result;
}

bool StringList::PostLoad() {
    const bool result = ListBase<std::u16string>::PostLoad();
    FontManager* fonts = GetFontManager();
    // A step of zero counts as unset and becomes one line plus the gap: a height of 16 and a space
    // of 2 give 18. Steps that are already non-zero are kept.
    const float h = (fonts ? fonts->GetFontSymbolHeight(m_styles[0].font.handle) : 0.0f) + m_spaceBetweenItems;
    if (m_scrollStep == 0.0f) SetScrollStep(h);
    if (m_scrollWheelStep == 0.0f) m_scrollWheelStep = h;
    // The items layer's normal look replaces font, flags and text colour in all four states,
    // including those copied from a prototype. Background colour and texture stay, and -1 leaves
    // the styles as they are.
    if (m_itemsLayer != -1) {
        SetItemsFont(GetFont(m_itemsLayer, WA_NORMAL), ITEM_STATE_ALL);
        SetItemsTextFormatFlags(GetTextFormatFlags(m_itemsLayer, WA_NORMAL), ITEM_STATE_ALL);
        SetItemsTextColor(GetColor(m_itemsLayer, WA_NORMAL), ITEM_STATE_ALL);
    }
    return result;
}

bool StringList::OnUiEvent(const UiEvent& event) {
    const bool handled = ListBase<std::u16string>::OnUiEvent(event);
    // value1 is read as a set of resource type bits, so a reload of several types at once still
    // matches if textures are among them.
    const bool textures = (event.value1.AsInt() & int32_t(kResTexture)) != 0;
    if (event.id == kUiEventBeforeReloadResource && textures) {
        ReleaseTextures();  // the names stay for the lookup afterwards
        return true;
    }
    if (event.id == kUiEventAfterReloadResource && textures) {
        for (StringItemStyle& s : m_styles) {
            // After the event that precedes a reload the handle is already kUiResourceNone and
            // this does nothing; otherwise it drops the old reference before the handle is
            // overwritten.
            Release(s.bgTexture);
            s.bgTexture = FindTexture(s.bgTextureName.CStr());  // the lookup's reference is the style's
        }
        return true;
    }
    return handled;
}

// --- Properties. -----------------------------------------------------------------------

void StringList::RegisterProperties() { ListBase<std::u16string>::RegisterProperties(); }

// The own table is asked first and the base class second; GetPropertyId relies on this single path
// and turns a miss into -1.
const UiPropertyRecord* StringList::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = kStringListProperties.Find(name)) return r;
    return ListBase<std::u16string>::FindProperty(name);
}
const UiPropertyRecord* StringList::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = kStringListProperties.FindById(id)) return r;
    return ListBase<std::u16string>::FindPropertyById(id);
}
int32_t StringList::GetPropertyId(const char* name) {
    const UiPropertyRecord* r = FindProperty(name);
    return r ? r->id : -1;
}
const char* StringList::GetPropertyName(int32_t id) {
    const UiPropertyRecord* r = FindPropertyById(id);
    return r ? r->name : nullptr;
}
int32_t StringList::GetPropertyKind(int32_t id) {
    const UiPropertyRecord* r = FindPropertyById(id);
    return r ? r->kind : 0;
}
// Inherited ids come first and the own ones last. GetPropertyNames must keep the same order so
// that the two arrays can be read side by side.
void StringList::GetPropertyIds(EngineArray<int32_t>& ids) {
    ListBase<std::u16string>::GetPropertyIds(ids);
    kStringListProperties.AppendIds(ids);
}
void StringList::GetPropertyNames(EngineArray<const char*>& names) {
    ListBase<std::u16string>::GetPropertyNames(names);
    kStringListProperties.AppendNames(names);
}

bool StringList::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropItemsLayer: out.SetInt(m_itemsLayer); return true;
        case kPropSelectionLayer: out.SetInt(m_selectionLayer); return true;
        default: return ListBase<std::u16string>::GetProperty(id, out);
    }
}

bool StringList::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropItemsLayer:
        // -1 means no layer, the value for which PostLoad skips taking over a layer's look.
        case kPropSelectionLayer: out.SetInt(-1); return true;
        default: return ListBase<std::u16string>::GetDefaultPropertyValue(id, out);
    }
}

bool StringList::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    switch (id) {
        // Only the number is stored. The styles are read from the layer in PostLoad, so a later
        // change moves the drawing to another layer without restyling the items.
        case kPropItemsLayer: m_itemsLayer = value.AsInt(); return true;
        case kPropSelectionLayer: m_selectionLayer = value.AsInt(); return true;
        default: return ListBase<std::u16string>::SetProperty(id, value, reference);
    }
}

// Both registrations use the same name: the first lets the registry create the object, the second
// ties the name to the record with the script methods.
void InstallStringListClass() {
    DefaultUiClassRegistry::SetFactory("StringList", []() -> UiObj* { return new StringList(); });
    SetUiScriptClassRecord("StringList", &StringList::s_classInfo);
}

}  // namespace vk2
