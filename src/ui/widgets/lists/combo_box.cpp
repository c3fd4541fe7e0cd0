/*
 * Runs a drop-down control built from three separate windows: a list, a demo window that shows the
 * current text, and a check button. They are held by handle and looked up at each use, so any of
 * them may be missing. PostLoad finds the parts; after that, opening and closing go through one
 * routine that attaches or detaches the list, fits the height, matches the selection to the demo
 * text and sends an event. Clicks, events from the button and list, and script calls all lead into
 * that same path.
 */
#include "ui/widgets/lists/combo_box.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/registry/class_registry.h"
#include "script/script_method_args.h"
#include "ui/manager/ui_manager.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/widgets/controls/button_wnd.h"
#include "ui/widgets/lists/string_list.h"
#include "ui/widgets/scroll/widget_properties.h"

namespace vk2 {

namespace {

constexpr float kEps = 0.001f;
// These are ids of the list's properties, not of the combo box, and must match those the list
// answers to in GetProperty.
constexpr int32_t kPropListClientTop = 47;
constexpr int32_t kPropListClientBottom = 49;

enum ComboPropertyId : int32_t {
    kPropMinListHeight = 59,
    kPropMaxListHeight = 60,
    kPropSpaceBwListAndBottom = 61,
    kPropSpaceBwDemoAndBottom = 62,
};

// A new property needs a larger table size here and a case in both GetProperty and SetProperty;
// its default of 0 then follows from the table.
const WidgetPropertyTable<4> kComboProperties = {{
    {kPropMinListHeight, "minListHeight", 1},
    {kPropMaxListHeight, "maxListHeight", 1},
    {kPropSpaceBwListAndBottom, "spaceBwListAndBottom", 1},
    {kPropSpaceBwDemoAndBottom, "spaceBwDemoAndBottom", 1},
}};

Wnd* Live(UiHandle h) { return g_uiManager ? g_uiManager->GetWindow(h) : nullptr; }

// --- Script methods. -------------------------------------------------------------

using A = ScriptMethodArgs;
// The class check is made against ComboBoxWnd. The further cast to ComboBox holds because the
// factory registered under that name creates ComboBox objects.
ComboBox* Self(A* a) {
    return static_cast<ComboBox*>(a->Self<ComboBoxWnd>(ComboBoxWnd::s_classInfo));
}
const char16_t* TextArg(A* a, int i) {
    auto* w = static_cast<WStr*>(a->GetObject(i, WStr::s_classInfo));
    return w ? w->GetText() : nullptr;
}

// Inserting at the index equal to the item count appends. The script gets the new index, or -1 if
// there is no list, and the height is fitted again only after a successful insert.
int MAddItem(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    const int32_t i = l ? l->InsertItemText(TextArg(a, 1), l->GetNumItems()) : -1;
    if (i >= 0) c->RecalcLayot();
    a->PushInt(i);
    return 1;
}
int MInsertItem(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    const int32_t i = l ? l->InsertItemText(TextArg(a, 1), a->GetInt(2)) : -1;
    if (i >= 0) c->RecalcLayot();
    a->PushInt(i);
    return 1;
}
int MSetItem(A* a) {
    ComboBox* c = Self(a);
    if (StringList* l = c ? c->List() : nullptr) l->SetItemText(a->GetInt(1), TextArg(a, 2));
    return 0;
}
int MGetItem(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    a->PushObject(l ? l->GetItemString(a->GetInt(1)) : nullptr);
    return 1;
}
int MRemoveItem(A* a) {
    ComboBox* c = Self(a);
    if (StringList* l = c ? c->List() : nullptr) {
        l->RemoveItem(a->GetInt(1));
        c->RecalcLayot();
    }
    return 0;
}
int MRemoveAllItems(A* a) {
    ComboBox* c = Self(a);
    if (StringList* l = c ? c->List() : nullptr) {
        l->RemoveAllItems();
        c->RecalcLayot();
    }
    return 0;
}
// The demo text is cleared separately, because removing the items does not touch it.
int MResetContent(A* a) {
    ComboBox* c = Self(a);
    if (!c) return 0;
    c->SetDemoText(u"");
    return MRemoveAllItems(a);
}
int MGetNumItems(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    a->PushInt(l ? l->GetNumItems() : 0);
    return 1;
}
int MGetItemData(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    a->PushInt(l ? l->GetItemData(a->GetInt(1)) : 0);
    return 1;
}
int MSetItemData(A* a) {
    ComboBox* c = Self(a);
    if (StringList* l = c ? c->List() : nullptr) l->SetItemData(a->GetInt(1), a->GetInt(2));
    return 0;
}
int MGetSelectedItem(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    a->PushInt(l ? l->GetSelectedItem() : -1);
    return 1;
}
// Changes the selection in the list and nothing more: unlike ActivateItem it leaves the demo text
// alone, does not close the list and sends no combo event.
int MSelectItem(A* a) {
    ComboBox* c = Self(a);
    if (StringList* l = c ? c->List() : nullptr) l->SelectItem(a->GetInt(1), a->GetInt(2));
    return 0;
}
int MActivateItem(A* a) {
    if (ComboBox* c = Self(a)) c->ActivateItem(a->GetInt(1), a->GetInt(2));
    return 0;
}
int MIsItemVisible(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    a->PushBool(l && l->IsItemVisible(a->GetInt(1)));
    return 1;
}
int MGetTopItem(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    a->PushInt(l ? l->GetTopItem() : -1);
    return 1;
}
int MSetTopItem(A* a) {
    ComboBox* c = Self(a);
    StringList* l = c ? c->List() : nullptr;
    // An index outside the list is ignored and the list stays where it is.
    if (l && l->IsValidIndex(a->GetInt(1))) l->EnsureItemVisible(a->GetInt(1), false);
    return 0;
}
int MSetDemoText(A* a) {
    ComboBox* c = Self(a);
    const char16_t* t = TextArg(a, 1);
    // A missing text argument changes nothing here, whereas ComboBox::SetDemoText takes null as
    // empty text.
    if (c && t) c->SetDemoText(t);
    return 0;
}
int MGetDemoText(A* a) {
    ComboBox* c = Self(a);
    Wnd* demo = c ? c->Demo() : nullptr;
    const char16_t* t = demo ? demo->GetText(-1) : nullptr;
    if (!t) {
        a->PushObject(nullptr);
        return 1;
    }
    // One string object serves all calls and all combo boxes, so a script that keeps the result
    // will see it change at the next GetDemoText.
    static WStr* s_shared = [] {
        auto* w = new WStr();
        w->SetEngineOwned(true);
        return w;
    }();
    s_shared->Assign(t);
    a->PushObject(s_shared);
    return 1;
}
int MOpen(A* a) {
    if (ComboBox* c = Self(a)) c->OpenList();
    return 0;
}
int MClose(A* a) {
    if (ComboBox* c = Self(a)) c->CloseList();
    return 0;
}
int MIsOpen(A* a) {
    ComboBox* c = Self(a);
    a->PushBool(c && c->IsOpen());
    return 1;
}
int MSetMin(A* a) {
    if (ComboBox* c = Self(a)) c->SetMinListHeight(a->GetFloat(1));
    return 0;
}
int MGetMin(A* a) {
    ComboBox* c = Self(a);
    a->PushFloat(c ? c->GetMinListHeight() : 0.0f);
    return 1;
}
int MSetMax(A* a) {
    if (ComboBox* c = Self(a)) c->SetMaxListHeight(a->GetFloat(1));
    return 0;
}
int MGetMax(A* a) {
    ComboBox* c = Self(a);
    a->PushFloat(c ? c->GetMaxListHeight() : 0.0f);
    return 1;
}
int MRecalc(A* a) {
    if (ComboBox* c = Self(a)) c->RecalcLayot();
    return 0;
}
// The getter is a template argument because the method table holds plain function pointers; each
// getter thus gets a function of its own.
template <UiHandle (ComboBox::*Get)() const>
int MHandle(A* a) {
    ComboBox* c = Self(a);
    a->PushInt(c ? (c->*Get)() : -1);
    return 1;
}

// The null pair ends the table, which is handed over without a count. Scripts call these names as
// spelled, so renaming one breaks its callers.
const ScriptMethod kComboMethods[] = {
    {"AddItem", MAddItem},
    {"InsertItem", MInsertItem},
    {"SetItem", MSetItem},
    {"GetItem", MGetItem},
    {"RemoveItem", MRemoveItem},
    {"RemoveAllItems", MRemoveAllItems},
    {"ResetContent", MResetContent},
    {"GetNumItems", MGetNumItems},
    {"GetItemData", MGetItemData},
    {"SetItemData", MSetItemData},
    {"GetSelectedItem", MGetSelectedItem},
    {"SelectItem", MSelectItem},
    {"ActivateItem", MActivateItem},
    {"IsItemVisible", MIsItemVisible},
    {"GetTopItem", MGetTopItem},
    {"SetTopItem", MSetTopItem},
    {"SetDemoText", MSetDemoText},
    {"GetDemoText", MGetDemoText},
    {"Open", MOpen},
    {"Close", MClose},
    {"IsOpen", MIsOpen},
    {"SetMinListHeight", MSetMin},
    {"GetMinListHeight", MGetMin},
    {"SetMaxListHeight", MSetMax},
    {"GetMaxListHeight", MGetMax},
    {"RecalcLayot", MRecalc},
    {"GetListHandle", MHandle<&ComboBox::GetListHandle>},
    {"GetDemoHandle", MHandle<&ComboBox::GetDemoHandle>},
    {"GetDropButtonHandle", MHandle<&ComboBox::GetDropButtonHandle>},
    {nullptr, nullptr},
};

}  // namespace

StringList* ComboBox::List() const { return ClassCast<StringList>(Live(m_list), StringList::s_classInfo); }
Wnd* ComboBox::Demo() const { return Live(m_demo); }
CheckButtonWnd* ComboBox::DropButton() const {
    return ClassCast<CheckButtonWnd>(Live(m_dropBtn), CheckButtonWnd::s_classInfo);
}

void ComboBox::SetDemoText(const char16_t* text) {
    if (Wnd* demo = Demo()) demo->SetText(text ? text : u"", -1, demo->GetAppearance());
}

void ComboBox::SetMinListHeight(float v) {
    // An infinite minimum would become the list's height in RecalcLayot, and a NaN would make its
    // comparison false and so switch that limit off.
    if (!std::isfinite(v)) return;
    m_minListHeight = v;
    RecalcLayot();
}

void ComboBox::SetMaxListHeight(float v) {
    if (!std::isfinite(v)) return;
    m_maxListHeight = v;
    RecalcLayot();
}

// The control reaches down to the bottom of the list while that is attached, otherwise to the
// bottom of the demo window. A list at y 30, 120 high, with a space of 4 gives 154; closed, a demo
// at y 0, 24 high, with a space of 2 gives 26. With neither attached the height is 0.
void ComboBox::UpdateHeight() {
    UiRect r = m_rect;
    Wnd* list = List();
    Wnd* demo = Demo();
    // The parent is tested and not m_isOpen, because Switch calls this before it updates that
    // flag.
    if (list && list->GetParent() == this)
        r.h = m_spaceBwListAndBottom + list->GetRect().y + list->GetRect().h;
    else if (demo && demo->GetParent() == this)
        r.h = m_spaceBwDemoAndBottom + demo->GetRect().y + demo->GetRect().h;
    else
        r.h = 0.0f;
    SetRect(r);
}

// Fits the list's height to its items plus its top and bottom client margins, within the two
// limits. Items of 200 with margins of 5 and 5 make 210, which a maximum of 150 cuts to 150.
void ComboBox::RecalcLayot() {
    StringList* list = List();
    if (!list) return;
    UiValue top, bottom;
    list->GetProperty(kPropListClientTop, top);
    list->GetProperty(kPropListClientBottom, bottom);
    // An empty list's summary size is minus the gap: it counts 0.
    const float items = list->GetNumItems() > 0 ? list->GetItemsSummarySize() : 0.0f;
    float e = items + top.AsFloat() + bottom.AsFloat();
    if (e > m_maxListHeight)
        e = m_maxListHeight;
    else if (e < m_minListHeight)
        e = m_minListHeight;
    UiRect r = list->GetRect();
    // A list that already fits is left alone, which spares a needless SetRect. The control's own
    // height follows only while the list is attached, as a closed one is measured by the demo
    // window.
    if (std::fabs(r.h - e) > kEps) {
        r.h = e;
        list->SetRect(r);
        if (list->GetParent() == this) UpdateHeight();
    }
}

// The demo text decides the selection, not the other way round, so a selection made in the list
// alone is replaced at the next opening or closing. Text that matches no item clears the selection
// and scrolls to the top.
void ComboBox::SyncListSelection() {
    StringList* list = List();
    Wnd* demo = Demo();
    if (!list || !demo) return;
    const char16_t* text = demo->GetText(-1);
    const int32_t i = list->FindItemId(text ? text : u"");
    list->SelectItem(i, -1);
    if (i == -1 && list->GetNumItems() > 0)
        list->EnsureItemVisible(0, false);
    else if (i >= 0)
        list->EnsureItemVisible(i, false);
}

// Does the whole change of state, and does nothing without a list. Pass setButton as false when
// the button itself caused the change and already shows the new state.
void ComboBox::Switch(bool open, bool setButton) {
    StringList* list = List();
    if (!list) return;
    if (open)
        AddChild(list, false, true);
    else if (list->GetParent() == this)
        RemoveChild(list, true);
    // Must come after the list is attached or detached, since the height depends on the list's
    // parent.
    UpdateHeight();
    if (setButton)
        if (CheckButtonWnd* b = DropButton()) b->Check(open, -1);
    SyncListSelection();
    m_isOpen = open;
    if (g_uiManager) {
        UiValue v1;
        v1.SetBool(open);
        // The event goes out on the next frame, when the new state is fully in place.
        g_uiManager->SendUiEvent(kUiEventComboOpen, GetUiHandle(), -1, kDeliverNextFrame, v1, UiValue::Empty());
    }
}

void ComboBox::OpenList() {
    // Opening an open list does nothing, so no second event is sent.
    if (!m_isOpen) Switch(true, true);
}

void ComboBox::CloseList() {
    if (m_isOpen) Switch(false, true);
}

// With force the steps are run even if the state is unchanged; PostLoad uses this to bring the
// list, button and height into line with the loaded flag.
void ComboBox::SetListOpen(bool open, bool setButton, bool force) {
    if (open == m_isOpen && !force) return;
    Switch(open, setButton);
}

// An index of -1, or a missing list, empties the demo text. The event is sent even if the list was
// closed already.
void ComboBox::ActivateItem(int32_t index, int32_t source) {
    StringList* list = List();
    if (list) list->SelectItem(index, source);
    const std::u16string text = (index == -1 || !list) ? std::u16string() : list->GetItem(index);
    // The text must be set before closing: closing selects the item that matches the demo text, so
    // the old text would bring back the old selection.
    SetDemoText(text.c_str());
    CloseList();
    if (g_uiManager) {
        UiValue v1, v2;
        v1.SetInt(source);
        v2.SetInt(index);
        g_uiManager->SendUiEvent(kUiEventComboItemActivated, GetUiHandle(), -1, kDeliverNextFrame, v1, v2);
    }
}

// --- Input and events. -------------------------------------------------------------

bool ComboBox::OnMouseLButtonDown(float, float, UiHandle handle) {
    if (m_style & kWndFocusOnLButton) TakeKeyboardFocus();
    const CheckButtonWnd* b = DropButton();
    // A click on the demo window acts like one on the button. The button's style decides whether
    // it counts on press or release, and OnMouseLButtonUp tests the opposite, so one click toggles
    // once.
    if (handle == m_demo && b && (b->GetCheckStyle() & CHS_CHECK_ON_MOUSE_DOWN)) Switch(!m_isOpen, true);
    return false;
}

bool ComboBox::OnMouseLButtonUp(float, float, UiHandle handle) {
    const CheckButtonWnd* b = DropButton();
    if (handle == m_demo && b && !(b->GetCheckStyle() & CHS_CHECK_ON_MOUSE_DOWN)) Switch(!m_isOpen, true);
    return false;
}

void ComboBox::OnAfterHideFromScreen() {
    Wnd::OnAfterHideFromScreen();
    // A hidden control is closed, so that it does not come back with its list open.
    CloseList();
}

void ComboBox::SubscribeOnEvents() {
    Wnd::SubscribeOnEvents();
    if (g_uiManager && g_uiManager->Events()) {
        // The subscriptions name no sender, so OnUiEvent has to compare the sender with its own
        // parts.
        g_uiManager->Events()->Subscribe(GetUiHandle(), kUiEventBtnCheck);
        g_uiManager->Events()->Subscribe(GetUiHandle(), kUiEventListItemActivated);
    }
}

bool ComboBox::OnUiEvent(const UiEvent& event) {
    const bool handled = Wnd::OnUiEvent(event);
    if (event.id == kUiEventBtnCheck) {
        if (event.sender == m_dropBtn && DropButton()) {
            const bool open = event.value2.AsBool();
            // Switch also checks the button, so an event may report a state already reached; the
            // test keeps that from running the change again.
            if (open != m_isOpen) Switch(open, false);
        }
        return true;
    }
    if (event.id == kUiEventListItemActivated) {
        // Value2 holds the item's index and value1 its source, the same layout ActivateItem uses
        // for the event it sends on.
        if (event.sender == m_list) ActivateItem(event.value2.AsInt(), event.value1.AsInt());
        return true;
    }
    return handled;
}

// --- Loading. -------------------------------------------------------------------------

bool ComboBox::InitFromPrototype(Wnd* prototype) {
    // The prototype must be of this object's class or one it derives from.
    if (!prototype || !vk2::IsKindOf(GetClass(), prototype->GetClass())) return false;
    if (!Wnd::InitFromPrototype(prototype)) return false;
    auto* source = ClassCast<ComboBox>(prototype, ComboBoxWnd::s_classInfo);
    StringList* sourceList = source ? source->List() : nullptr;
    // A closed list is not among the prototype's children, so it is cloned here by hand, unless
    // this object already has a list.
    if (source && m_list == kUiHandleNone && sourceList && g_uiManager) {
        // The class name comes from the source list, so a prototype with a derived list class gets
        // a clone of that same class.
        const UiHandle h = g_uiManager->CreateUiObj(sourceList->GetClass()->name, true, kUiHandleNone);
        Wnd* list = g_uiManager->GetWindow(h);
        if (!list || !list->InitFromPrototype(sourceList)) {
            // A list that could not be initialised is removed at once, as no handle to it would be
            // kept.
            if (h != kUiHandleNone) g_uiManager->RemoveUiObj(h);
            m_list = kUiHandleNone;
            return false;
        }
        m_list = h;
        list->SetName("list");
    }
    RecalcLayot();
    UpdateHeight();
    return true;
}

bool ComboBox::PostLoad() {
    const bool result = Wnd::PostLoad();
    // A list already made by InitFromPrototype is kept; only without one is the child named "list"
    // looked for.
    if (m_list == kUiHandleNone)
        if (StringList* l = ClassCast<StringList>(GetChildByName("list"), StringList::s_classInfo))
            m_list = l->GetUiHandle();
    Wnd* demo = GetChildByName("demo");
    // A missing demo window or button ends the setup early but does not fail the load; the base
    // result is returned as it is.
    if (!demo) return result;
    m_demo = demo->GetUiHandle();
    auto* button = ClassCast<CheckButtonWnd>(GetChildByName("dropBtn"), CheckButtonWnd::s_classInfo);
    if (!button) return result;
    m_dropBtn = button->GetUiHandle();
    SetListOpen(m_isOpen, true, true);
    RecalcLayot();
    // Needed in its own right: RecalcLayot updates the control's height only if the list's height
    // changed while it was attached.
    UpdateHeight();
    return result;
}

void ComboBox::Shutdown() {
    Wnd::Shutdown();
    // A closed list is no child: it goes by itself.
    if (m_list != kUiHandleNone && g_uiManager) g_uiManager->RemoveUiObj(m_list);
    // With the handles cleared, a second call has no list to remove.
    m_list = m_demo = m_dropBtn = kUiHandleNone;
}

// --- Properties. ------------------------------------------------------------------------

VK2_WIDGET_PROPERTY_LOOKUPS(ComboBox, Wnd, kComboProperties)

bool ComboBox::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropMinListHeight: out.SetFloat(m_minListHeight); return true;
        case kPropMaxListHeight: out.SetFloat(m_maxListHeight); return true;
        case kPropSpaceBwListAndBottom: out.SetFloat(m_spaceBwListAndBottom); return true;
        case kPropSpaceBwDemoAndBottom: out.SetFloat(m_spaceBwDemoAndBottom); return true;
        default: return Wnd::GetProperty(id, out);
    }
}

bool ComboBox::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    // All four properties of the table share the default 0; other ids go to the base class.
    if (kComboProperties.FindById(id)) {
        out.SetFloat(0.0f);
        return true;
    }
    return Wnd::GetDefaultPropertyValue(id, out);
}

// Scales the value from the reference height to a height of 768: 60 at a reference of 600 becomes
// 76.8, and a reference height of 0 leaves it as given. Unlike the setters this only stores it, so
// the layout follows at the next RecalcLayot. Ids of the base class are passed on unscaled.
bool ComboBox::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    const float v = reference.height != 0.0f ? value.AsFloat() / reference.height * 768.0f : value.AsFloat();
    float* field = nullptr;
    switch (id) {
        case kPropMinListHeight: field = &m_minListHeight; break;
        case kPropMaxListHeight: field = &m_maxListHeight; break;
        case kPropSpaceBwListAndBottom: field = &m_spaceBwListAndBottom; break;
        case kPropSpaceBwDemoAndBottom: field = &m_spaceBwDemoAndBottom; break;
        default: return Wnd::SetProperty(id, value, reference);
    }
    // A value that is not finite is dropped, yet the property still counts as handled.
    if (std::isfinite(v)) *field = v;
    return true;
}

// Has to run before a "ComboBoxWnd" is created by name, or the factory would not yet produce this
// class. The method table is static, so the pointer stored in the class info stays valid.
void InstallComboBoxClass() {
    DefaultUiClassRegistry::SetFactory("ComboBoxWnd", []() -> UiObj* { return new ComboBox(); });
    ComboBoxWnd::s_classInfo.methods = kComboMethods;
}

}  // namespace vk2
