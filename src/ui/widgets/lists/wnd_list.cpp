/*
 * Keeps UI windows as list items: the base list stores their handles and offsets, and the windows
 * are looked up through g_uiManager at each use. Insertion checks the handle, records it in the
 * base and then moves the window into the box. Offset and scroll changes end in a placement pass
 * that writes window rectangles, so drawing is left to the window tree. Items are refused until
 * the box exists, which is why PostLoad and InitFromPrototype both fetch or make it. The remainder
 * exposes the list to scripts and adds one property to those of the base.
 */
#include "ui/widgets/lists/wnd_list.h"

#include "core/registry/class_registry.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/widgets/lists/list_methods.h"
#include "ui/widgets/scroll/scroll_wnd.h"
#include "ui/widgets/scroll/widget_properties.h"

namespace vk2 {

namespace {

constexpr int32_t kPropItemPrototype = 56;
const WidgetPropertyTable<1> kWndListProperties = {{{kPropItemPrototype, "itemPrototype", 1}}};

using A = ScriptMethodArgs;
// Null when the script object is not a WndList; the wrappers below then push a neutral result (-1,
// null or an empty string) instead of calling the list.
WndList* Self(A* a) { return a->Self<WndList>(WndList::s_classInfo); }

int MAddItem(A* a) {
    WndList* l = Self(a);
    a->PushInt(l ? l->AddItem(a->GetInt(1)) : -1);
    return 1;
}
int MInsertItem(A* a) {
    WndList* l = Self(a);
    a->PushInt(l ? l->InsertItem(a->GetInt(1), a->GetInt(2)) : -1);
    return 1;
}
// Pushes nothing and so returns 0; the int each wrapper returns is the number of results it
// pushed.
int MSetItem(A* a) {
    if (WndList* l = Self(a)) l->SetItem(a->GetInt(1), a->GetInt(2));
    return 0;
}
int MGetItem(A* a) {
    WndList* l = Self(a);
    a->PushInt(l ? l->GetItem(a->GetInt(1)) : -1);
    return 1;
}
int MGetItemWnd(A* a) {
    WndList* l = Self(a);
    a->PushObject(l ? l->GetItemWnd(a->GetInt(1)) : nullptr);
    return 1;
}
int MGetItemPrototypeName(A* a) {
    WndList* l = Self(a);
    a->PushString(l ? l->GetItemPrototype() : "");
    return 1;
}

// The class record names Wnd as parent, so the methods common to lists have to be put in this
// table by the macro. The null pair ends the table.
const ScriptMethod kWndListMethods[] = {
    VK2_LIST_COMMON_METHODS(WndList),
    {"AddItem", MAddItem},
    {"InsertItem", MInsertItem},
    {"SetItem", MSetItem},
    {"GetItem", MGetItem},
    {"GetItemWnd", MGetItemWnd},
    {"GetItemPrototypeName", MGetItemPrototypeName},
    {nullptr, nullptr},
};

}  // namespace

ClassInfo WndList::s_classInfo("WndList", sizeof(WndList), CreateClassInstance<WndList>, DestroyClassInstance,
                               &Wnd::s_classInfo, kWndListMethods);

// Runs after the base constructors, so GetClass reports WndList rather than a parent class.
WndList::WndList() { SetClassInfo(&s_classInfo); }

// Looks the handle up among the children on each call instead of keeping a pointer, so a box that
// was removed gives null.
Wnd* WndList::Box() const { return m_boxHandle == kUiHandleNone ? nullptr : GetChildByUiHandle(m_boxHandle); }

Wnd* WndList::GetItemWnd(int32_t index) const {
    if (!IsValidIndex(index) || !g_uiManager) return nullptr;
    return g_uiManager->GetWindow(m_items[size_t(index)].value);
}

UiHandle WndList::GetItem(int32_t index) const { return IsValidIndex(index) ? m_items[size_t(index)].value : -1; }

// Returns the index from the base, or -1 with nothing changed when the box, the manager or the
// window is missing.
int32_t WndList::InsertItem(const UiHandle& handle, int32_t index) {
    Wnd* box = Box();
    if (!box || handle < 0 || !g_uiManager) return -1;
    Wnd* w = g_uiManager->GetWindow(handle);
    if (!w) return -1;
    // The root, the list itself, its box or a window the list lies inside
    // would make the window tree a loop.
    if (handle == 0 || w == this || w == box || IsChildOf(w)) return -1;
    // The entry is recorded before the window changes parent, so an insertion the base refuses
    // leaves the window where it was. Measuring works at this point already, as GetItemWnd goes
    // through the manager and not through the box.
    const int32_t result = ListBase<UiHandle>::InsertItem(handle, index);
    if (result < 0) return -1;
    box->AddChild(w, false, true);
    // An insertion in the middle shifts the items behind it, so all windows are placed and not
    // just the new one.
    PositionItemWindows();
    return result;
}

// An item whose window is gone measures 0 and takes up no length of its own.
float WndList::MeasureItem(int32_t index) {
    const Wnd* w = GetItemWnd(index);
    if (!w) return 0.0f;
    return IsVertical() ? w->GetRect().h : w->GetRect().w;
}

// Destroys the window, not the entry: the handle is read from m_items, so the entry must still be
// in place when this is called.
void WndList::DeleteItem(int32_t index) {
    if (g_uiManager) g_uiManager->RemoveUiObj(GetItem(index));
}

// The base goes first, so that the box receives the client rectangle as the new layout leaves it.
void WndList::UpdateLayout(bool force) {
    ListBase<UiHandle>::UpdateLayout(force);
    if (Wnd* box = Box()) box->SetRect(m_clientRect);
}

// Placement covers all items, also those before from, since it needs the final offsets and the
// scroll position together.
void WndList::UpdateItemOffsets(int32_t from) {
    ListBase<UiHandle>::UpdateItemOffsets(from);
    PositionItemWindows();
}

// Changes only the coordinate along the list's axis; size and the other coordinate stay as the
// window has them. In a vertical list an item at offset 120 with the scroll position at 50 gets y
// = 70, and one at offset 30 gets y = -20, above the box's top edge.
void WndList::PositionItemWindows() {
    const float p = GetScrollPos();
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        Wnd* w = GetItemWnd(i);
        if (!w) continue;
        UiRect r = w->GetRect();
        (IsVertical() ? r.y : r.x) = m_items[size_t(i)].offset - p;
        w->SetRect(r);
    }
}

// Adopts a child already named "box", such as one copied from a prototype, before making one, so
// repeated calls do not add a second box. Null when there is no manager or creation fails.
Wnd* WndList::GetOrCreateBox() {
    if (Wnd* named = GetChildByName("box")) {
        m_boxHandle = named->GetUiHandle();
        return named;
    }
    if (!g_uiManager) return nullptr;
    m_boxHandle = g_uiManager->CreateUiObj("Wnd", true, kUiHandleNone);
    Wnd* box = g_uiManager->GetWindow(m_boxHandle);
    if (!box) {
        // Forgets the handle that led to no window, so Box() takes its quick null path.
        m_boxHandle = kUiHandleNone;
        return nullptr;
    }
    box->SetName("box");
    AddChild(box, false, true);
    // The rectangle is set only if AddChild really attached the box to this list.
    if (box->GetParent() == this) box->SetRect(m_clientRect);
    return box;
}

bool WndList::PostLoad() {
    const bool result = ListBase<UiHandle>::PostLoad();
    GetOrCreateBox();
    return result;
}

// Copies the window first, then rebuilds the item entries by finding, for each source item, the
// copied child of the same name. An item that cannot be matched or added makes the result false,
// but the loop goes on with the others.
bool WndList::InitFromPrototype(Wnd* prototype) {
    if (!prototype || !vk2::IsKindOf(GetClass(), prototype->GetClass())) return false;
    if (!Wnd::InitFromPrototype(prototype)) return false;
    // Brings the client rectangle up to date before the box is fetched, as a newly made box takes
    // its size from it.
    UpdateLayout(true);
    Wnd* box = GetOrCreateBox();
    auto* source = ClassCast<WndList>(prototype, WndList::s_classInfo);
    // The class test above also accepts a prototype of a parent class, such as a plain Wnd; it has
    // no items to copy, which counts as success.
    if (!source) return true;
    bool result = true;
    m_items.reserve(size_t(source->GetNumItems()));
    for (int32_t i = 0; i < source->GetNumItems(); ++i) {
        const Wnd* item = source->GetItemWnd(i);
        if (!item) {
            result = false;
            continue;
        }
        Wnd* copy = GetChildByName(item->GetName());
        // A copy found on the list itself is detached first, since its place is inside the box;
        // otherwise the copy is sought among the box's children.
        if (copy)
            RemoveChild(copy, true);
        else if (box)
            copy = box->GetChildByName(item->GetName());
        if (!copy) {
            result = false;
            continue;
        }
        if (AddItem(copy->GetUiHandle()) < 0) {
            // A copy that could not become an item is destroyed, so it does not linger as a window
            // no entry refers to.
            if (g_uiManager) g_uiManager->RemoveUiObj(copy->GetUiHandle());
            result = false;
        }
    }
    return result;
}

// The base handles the event first, so the windows are placed by the scroll position it leaves.
// Either scroll event triggers this, whichever way the list runs.
bool WndList::OnUiEvent(const UiEvent& event) {
    const bool handled = ListBase<UiHandle>::OnUiEvent(event);
    if (event.id == kUiEventHScrollChange || event.id == kUiEventVScrollChange) PositionItemWindows();
    return handled;
}

// --- Properties. ------------------------------------------------------------------

void WndList::RegisterProperties() { ListBase<UiHandle>::RegisterProperties(); }

// The list's own table is searched before the base's, so its record wins if both know the name.
// The id, name and kind getters below build on these two lookups.
const UiPropertyRecord* WndList::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = kWndListProperties.Find(name)) return r;
    return ListBase<UiHandle>::FindProperty(name);
}
const UiPropertyRecord* WndList::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = kWndListProperties.FindById(id)) return r;
    return ListBase<UiHandle>::FindPropertyById(id);
}
int32_t WndList::GetPropertyId(const char* name) {
    const UiPropertyRecord* r = FindProperty(name);
    return r ? r->id : -1;
}
const char* WndList::GetPropertyName(int32_t id) {
    const UiPropertyRecord* r = FindPropertyById(id);
    return r ? r->name : nullptr;
}
int32_t WndList::GetPropertyKind(int32_t id) {
    const UiPropertyRecord* r = FindPropertyById(id);
    return r ? r->kind : 0;
}
// Base ids come first and the own one last; GetPropertyNames uses the same order, so the two
// arrays can be read side by side.
void WndList::GetPropertyIds(EngineArray<int32_t>& ids) {
    ListBase<UiHandle>::GetPropertyIds(ids);
    kWndListProperties.AppendIds(ids);
}
void WndList::GetPropertyNames(EngineArray<const char*>& names) {
    ListBase<UiHandle>::GetPropertyNames(names);
    kWndListProperties.AppendNames(names);
}

bool WndList::GetProperty(int32_t id, UiValue& out) {
    if (id == kPropItemPrototype) {
        out.SetString(m_itemPrototype.CStr());
        return true;
    }
    return ListBase<UiHandle>::GetProperty(id, out);
}

bool WndList::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    if (id == kPropItemPrototype) {
        out.SetString("");
        return true;
    }
    return ListBase<UiHandle>::GetDefaultPropertyValue(id, out);
}

bool WndList::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    if (id == kPropItemPrototype) {
        const char* text = value.ToString();
        // A value without text clears the name instead of handing null to the string.
        m_itemPrototype = text ? text : "";
        return true;
    }
    return ListBase<UiHandle>::SetProperty(id, value, reference);
}

// Registers the class twice: the factory lets the UI create a list by its class name, the record
// makes its methods known to scripts.
void InstallWndListClass() {
    DefaultUiClassRegistry::SetFactory("WndList", []() -> UiObj* { return new WndList(); });
    SetUiScriptClassRecord("WndList", &WndList::s_classInfo);
}

}  // namespace vk2
