/*
 * Holds a run of values as items along one axis, vertical or horizontal, and turns edits, input
 * and scrolling into item rectangles, selection and UI events. Every item carries a size and an
 * offset: measuring fills the sizes, offsets are summed from them, and rectangles follow from the
 * offset, the client rectangle and the scroll position. An edit therefore measures first, then
 * updates offsets, hover and layout in that order. The scroll bar is a separate window kept by
 * handle, attached as a child while shown, and its presence changes the client rectangle. A script
 * callback gets the first chance at measuring, drawing, deleting and selection or hover changes,
 * with the native method as the fallback.
 */
#include "ui/widgets/lists/list_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/registry/class_registry.h"
#include "core/text/tokenizer.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/widgets/scroll/scroll_wnd.h"
#include "ui/widgets/scroll/widget_properties.h"

namespace vk2 {

namespace {

// Tolerance for float rounding, used when comparing rectangles and when deciding that the scroll
// overflow is zero.
constexpr float kEps = 0.001f;
// Ids passed to CallScript. The native counterpart of each runs only when CallScript returns
// false, so a script that handles the call replaces the native behaviour.
constexpr int32_t kCbPostLoad = 41;
constexpr int32_t kCbMeasureItem = 48;
constexpr int32_t kCbDrawItem = 49;
constexpr int32_t kCbDeleteItem = 50;
constexpr int32_t kCbOnChangeSelectedItem = 51;
constexpr int32_t kCbOnChangeOverroledItem = 52;

// These ids overlap the callback ids above, as 48 is both kPropClientRight and kCbMeasureItem. The
// two sets go to different calls and must not be mixed.
enum ListPropertyId : int32_t {
    kPropListStyle = 42,
    kPropSpaceBwItems = 43,
    kPropScrollStep = 44,
    kPropScrollWheelStep = 45,
    kPropClientLeft = 46,
    kPropClientTop = 47,
    kPropClientRight = 48,
    kPropClientBottom = 49,
    kPropSpaceBwClientAndScroll = 50,
    kPropScrollLeft = 51,
    kPropScrollTop = 52,
    kPropScrollRight = 53,
    kPropScrollBottom = 54,
    kPropScrollPrototype = 55,
};

const WidgetPropertyTable<14> kListProperties = {{
    {kPropListStyle, "listStyle", 1},
    {kPropSpaceBwItems, "spaceBwItems", 1},
    {kPropScrollStep, "scrollStep", 1},
    {kPropScrollWheelStep, "scrollWheelStep", 1},
    {kPropClientLeft, "clientLeft", 1},
    {kPropClientTop, "clientTop", 1},
    {kPropClientRight, "clientRight", 1},
    {kPropClientBottom, "clientBottom", 1},
    {kPropSpaceBwClientAndScroll, "spaceBwClientAndScroll", 1},
    {kPropScrollLeft, "scrollLeft", 1},
    {kPropScrollTop, "scrollTop", 1},
    {kPropScrollRight, "scrollRight", 1},
    {kPropScrollBottom, "scrollBottom", 1},
    {kPropScrollPrototype, "scrollPrototype", 1},
}};

struct StyleName {
    const char* name;
    uint32_t value;
};
// Used for both parsing and formatting, so a flag missing here can be neither read from text nor
// written to it. The row order is the order of names in formatted text.
const StyleName kListStyleNames[] = {
    {"LS_VERTICAL", LS_VERTICAL},
    {"LS_HORIZONTAL", LS_HORIZONTAL},
    {"LS_HIDE_SCROLLBARS_WHEN_NO_SCROLL", LS_HIDE_SCROLLBARS_WHEN_NO_SCROLL},
    {"LS_CHANGE_SELECTION_BY_WHEEL", LS_CHANGE_SELECTION_BY_WHEEL},
    {"LS_SORTED", LS_SORTED},
    {"LS_DELETE_ITEMS_ON_REMOVING", LS_DELETE_ITEMS_ON_REMOVING},
    {"LS_SELECT_BY_MOUSE_MOVE", LS_SELECT_BY_MOUSE_MOVE},
    {"LS_ACTIVATE_ITEM_BY_SINGLE_CLICK", LS_ACTIVATE_ITEM_BY_SINGLE_CLICK},
};

// Resolves the handle afresh on each use, because the bar can be removed while the list still
// holds its handle. Callers test the result for null.
ScrollWnd* LiveBar(UiHandle h) {
    return ClassCast<ScrollWnd>(g_uiManager ? g_uiManager->GetWindow(h) : nullptr, ScrollWnd::s_classInfo);
}

bool RectEmpty(const UiRect& r) { return r.w == 0.0f && r.h == 0.0f; }

bool NearlyEqual(const UiRect& a, const UiRect& b) {
    return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps && std::fabs(a.w - b.w) <= kEps &&
           std::fabs(a.h - b.h) <= kEps;
}

}  // namespace

// Splits on whitespace and ORs together the flags whose names match exactly. Unknown words are
// ignored and null text gives 0, which SetListStyle then turns into a vertical list.
uint32_t ParseListStyle(const char* text) {
    Tokenizer<1024, 32> t(" \t\r\n");
    t.Tokenize(text ? text : "");
    uint32_t style = 0;
    for (int i = 0; i < t.Count(); ++i)
        for (const StyleName& s : kListStyleNames)
            if (std::strcmp(t[i], s.name) == 0) style |= s.value;
    return style;
}

// The inverse of ParseListStyle for named flags: names are joined by single spaces, bits without a
// name are dropped, and 0 gives an empty string.
std::string FormatListStyle(uint32_t style) {
    std::string text;
    for (const StyleName& s : kListStyleNames)
        if (style & s.value) text += (text.empty() ? "" : " ") + std::string(s.name);
    return text;
}

template <typename T>
ListBase<T>::ListBase() = default;

template <typename T>
ListBase<T>::~ListBase() = default;

template <typename T>
void ListBase<T>::Shutdown() {
    // While this is set, RemoveAllItems stops after clearing the array, so shutdown raises no
    // selection or hover changes and does not lay out again.
    m_destroying = true;
    // The bar is removed explicitly because it may be detached at this point, when it is not a
    // child of the list.
    if (m_scrollHandle != kUiHandleNone && g_uiManager) g_uiManager->RemoveUiObj(m_scrollHandle);
    m_scrollHandle = kUiHandleNone;
    RemoveAllItems();
    Wnd::Shutdown();
    m_destroying = false;
}

// --- Editing. --------------------------------------------------------------------

template <typename T>
void ListBase<T>::DeleteItemNow(int32_t index) {
    if (!IsValidIndex(index)) return;
    // Guards against re-entry: a delete callback that removes or replaces the same index would
    // otherwise come back here without end. Nested deletes of other indices are allowed, and since
    // they finish in reverse order, pop_back drops the right entry.
    if (std::find(m_deleting.begin(), m_deleting.end(), index) != m_deleting.end()) return;
    m_deleting.push_back(index);
    if (!CallScript(kCbDeleteItem, nullptr, {index})) DeleteItem(index);
    m_deleting.pop_back();
}

// Accepts 0 up to and including the item count, where the count appends; anything else returns -1
// and changes nothing.
template <typename T>
int32_t ListBase<T>::InsertItem(const T& value, int32_t index) {
    if (index < 0 || index > GetNumItems()) return -1;
    ListItem<T> item;
    item.value = value;
    m_items.insert(m_items.begin() + index, item);
    // Order matters: the new size feeds the offsets of this and later items, and the hover test
    // reads rectangles built from those offsets.
    MeasureItems(index, 1);
    UpdateItemOffsets(index);
    UpdateOverroledFromCursor();
    UpdateLayout(false);
    return index;
}

// An invalid index yields a default value, so the result alone does not tell a missing item from
// an empty one.
template <typename T>
T ListBase<T>::GetItem(int32_t index) const {
    return IsValidIndex(index) ? m_items[size_t(index)].value : T{};
}

template <typename T>
void ListBase<T>::SetItem(int32_t index, const T& value) {
    if (!IsValidIndex(index)) return;
    // The old value is released while it is still stored, so the callback can read it by index
    // before it is overwritten.
    if (m_listStyle & LS_DELETE_ITEMS_ON_REMOVING) DeleteItemNow(index);
    if (!IsValidIndex(index)) return;  // the delete callback emptied the list
    m_items[size_t(index)].value = value;
    MeasureItems(index, 1);
    // An item's own offset does not depend on its own size, so only the later ones move. For the
    // last item the index is out of range and the call does nothing.
    UpdateItemOffsets(index + 1);
    UpdateOverroledFromCursor();
    UpdateLayout(false);
}

template <typename T>
void ListBase<T>::RemoveItem(int32_t index) {
    if (!IsValidIndex(index)) return;
    if (m_listStyle & LS_DELETE_ITEMS_ON_REMOVING) DeleteItemNow(index);
    // A delete callback may have edited the list: erase only what is left.
    if (IsValidIndex(index)) m_items.erase(m_items.begin() + index);
    UpdateItemOffsets(index);
    // The selection is an index, and erasing may have left it past the end.
    ClampSelection();
    UpdateOverroledFromCursor();
    UpdateLayout(false);
}

template <typename T>
void ListBase<T>::RemoveAllItems() {
    // The items stay in the array while their callbacks run, so each callback can still look up
    // the index it receives. The array is cleared only afterwards.
    if (m_listStyle & LS_DELETE_ITEMS_ON_REMOVING)
        for (int32_t i = 0; i < GetNumItems(); ++i) DeleteItemNow(i);
    m_items.clear();
    if (m_destroying) return;
    SelectItem(-1, -1);
    UpdateOverroledFromCursor();
    UpdateLayout(false);
}

// Keeps a valid selection and moves any other to the last item: with index 2 selected and two
// items left, 1 is selected. A selection of -1 also ends on the last item if the list is not
// empty. Source -1 marks a change not made by user input.
template <typename T>
void ListBase<T>::ClampSelection() {
    if (GetNumItems() > 0) {
        int32_t s = m_selectedItem;
        if (s < 0 || s >= GetNumItems()) s = GetNumItems() - 1;
        SelectItem(s, -1);
    } else {
        SelectItem(-1, -1);
    }
}

// Index -1 clears the selection; other invalid indices are ignored. Within this class the source
// is 0 for the keyboard, 1 for the mouse, 2 for the wheel and -1 for internal changes.
template <typename T>
void ListBase<T>::SelectItem(int32_t index, int32_t source) {
    if (index != -1 && !IsValidIndex(index)) return;
    const int32_t old = m_selectedItem;
    // Stored before the notification, so a callback that reads the selection sees the new value.
    // Selecting the same item again notifies nobody.
    m_selectedItem = index;
    if (index == old) return;
    if (!CallScript(kCbOnChangeSelectedItem, nullptr, {index, old, source})) OnChangeSelectedItem(index, old, source);
}

// Follows the same rules as SelectItem for the item under the cursor, but the source passed on is
// fixed at 1.
template <typename T>
void ListBase<T>::SetOverroledItem(int32_t index) {
    if (index != -1 && !IsValidIndex(index)) return;
    const int32_t old = m_overroledItem;
    m_overroledItem = index;
    if (index == old) return;
    if (!CallScript(kCbOnChangeOverroledItem, nullptr, {index, old, 1})) OnChangeOverroledItem(index, old, 1);
}

// Only announces the item, without changing the selection. The first event value is the source and
// the second the index, and delivery waits for the next frame.
template <typename T>
void ListBase<T>::ActivateItem(int32_t index, int32_t source) {
    if (!IsValidIndex(index) || !g_uiManager) return;
    UiValue v1, v2;
    v1.SetInt(source);
    v2.SetInt(index);
    g_uiManager->SendUiEvent(kUiEventListItemActivated, GetUiHandle(), -1, kDeliverNextFrame, v1, v2);
}

template <typename T>
void ListBase<T>::OnChangeSelectedItem(int32_t now, int32_t old, int32_t source) {
    if (!g_uiManager) return;
    UiValue v1, v2;
    v1.SetInt(source);
    // Both indices travel in one point value, new one first; -1 on either side means no item.
    v2.SetPointI(now, old);
    g_uiManager->SendUiEvent(kUiEventListItemSelected, GetUiHandle(), -1, kDeliverNextFrame, v1, v2);
}

template <typename T>
void ListBase<T>::OnChangeOverroledItem(int32_t now, int32_t old, int32_t source) {
    if (!g_uiManager) return;
    UiValue v1, v2;
    v1.SetInt(source);
    v2.SetPointI(now, old);
    g_uiManager->SendUiEvent(kUiEventListItemOverroled, GetUiHandle(), -1, kDeliverNextFrame, v1, v2);
}

// Recomputes hover without a mouse event, which is needed whenever items move under a cursor that
// stands still. Off screen there is no hovered item.
template <typename T>
void ListBase<T>::UpdateOverroledFromCursor() {
    if (!g_uiManager || !IsOnScreen()) {
        SetOverroledItem(-1);
        return;
    }
    const UiPoint p = PointToWindow({g_uiManager->GetMouseX(), g_uiManager->GetMouseY()});
    SetOverroledItem(GetItemAtPoint(p.x, p.y));
}

// Steps forward by at most the items left, so 5 steps from index 7 of 10 end on 9. With nothing
// selected, s is -1 and one step selects item 0.
template <typename T>
void ListBase<T>::SelectNextItem(int32_t n, int32_t source) {
    const int32_t s = m_selectedItem;
    const int32_t remaining = GetNumItems() - s - 1;
    int32_t d = 0;
    if (remaining >= n) {
        if (n < 0) return;
        d = n;
    } else {
        d = remaining;
    }
    if (d == 0) return;
    SelectItem(s + d, source);
    EnsureItemVisible(s + d, true);
}

// Steps back by at most s, so it stops at item 0. With nothing selected and n of 1, d becomes -1
// and s - d is 0, so the first item is selected.
template <typename T>
void ListBase<T>::SelectPrevItem(int32_t n, int32_t source) {
    const int32_t s = m_selectedItem;
    int32_t d = 0;
    if (s < n) {
        d = s;
    } else {
        if (n < 0) return;
        d = n;
    }
    if (d == 0) return;
    SelectItem(s - d, source);
    EnsureItemVisible(s - d, false);
}

// --- Styles and setters. -------------------------------------------------------------

template <typename T>
void ListBase<T>::SetListStyle(uint32_t style) {
    // Leaves exactly one orientation flag set: vertical wins if both are given and is the default
    // if neither is.
    if ((style & LS_VERTICAL) || !(style & LS_HORIZONTAL))
        style = (style | LS_VERTICAL) & ~uint32_t(LS_HORIZONTAL);
    else
        style = (style | LS_HORIZONTAL) & ~uint32_t(LS_VERTICAL);
    const uint32_t old = m_listStyle;
    m_listStyle = style;
    if ((old ^ style) & LS_HIDE_SCROLLBARS_WHEN_NO_SCROLL) UpdateLayout(false);
}

template <typename T>
void ListBase<T>::SetSpaceBetweenItems(float space) {
    if (!std::isfinite(space)) return;
    m_spaceBetweenItems = space;
    // Item 0 sits at offset 0 whatever the spacing, so updating starts at 1.
    UpdateItemOffsets(1);
    UpdateOverroledFromCursor();
    UpdateLayout(false);
}

template <typename T>
void ListBase<T>::SetScrollStep(float step) {
    if (!std::isfinite(step)) return;
    m_scrollStep = step;
    // The value is also kept in m_scrollStep because ShowScrollBar passes it on whenever the bar
    // is attached.
    if (ScrollWnd* bar = LiveBar(m_scrollHandle)) bar->SetStepSize(step);
}

// Takes nine values in this order: client left, top, right, bottom, then scroll left, top, right,
// bottom, then the gap between client area and bar.
template <typename T>
void ListBase<T>::SetSpacing(const float v[9]) {
    m_clientLeft = v[0], m_clientTop = v[1], m_clientRight = v[2], m_clientBottom = v[3];
    m_scrollLeft = v[4], m_scrollTop = v[5], m_scrollRight = v[6], m_scrollBottom = v[7];
    m_spaceBwClientAndScroll = v[8];
    RecalcLayot();
}

// Lays out before measuring, so a measuring callback sees the new client rectangle.
template <typename T>
void ListBase<T>::RecalcLayot() {
    UpdateLayout(true);
    MeasureItems(0, -1);
    UpdateItemOffsets(0);
}

// --- Geometry. --------------------------------------------------------------------------

template <typename T>
void ListBase<T>::MeasureItems(int32_t from, int32_t count) {
    if (from < 0) return;
    const int32_t end = count < 0 ? GetNumItems() : from + count;
    // A measuring callback may edit the list: the count is checked each time.
    for (int32_t i = from; i < end && i < GetNumItems(); ++i) {
        UiValue result;
        float size = 0.0f;
        if (CallScript(kCbMeasureItem, &result, {i}))
            size = result.AsFloat();
        else
            size = MeasureItem(i);
        if (!std::isfinite(size)) size = 0.0f;
        // The index is checked again because the callback just called may have shortened the list.
        if (IsValidIndex(i)) m_items[size_t(i)].size = size;
    }
}

// Rebuilds offsets from the given index on, relying on the item before it being correct. Sizes 20,
// 30 and 10 with spacing 2 give offsets 0, 22 and 54.
template <typename T>
void ListBase<T>::UpdateItemOffsets(int32_t from) {
    if (!IsValidIndex(from)) return;
    if (from == 0) {
        m_items[0].offset = 0.0f;
        from = 1;
    }
    for (int32_t i = from; i < GetNumItems(); ++i) {
        const ListItem<T>& prev = m_items[size_t(i - 1)];
        m_items[size_t(i)].offset = prev.size + prev.offset + m_spaceBetweenItems;
    }
}

// Adds one gap fewer than there are items: sizes 20, 30 and 10 with spacing 2 total 64. With no
// items the gap term is negative, so callers must rule out an empty list first.
template <typename T>
float ListBase<T>::GetItemsSummarySize() const {
    float total = 0.0f;
    for (const ListItem<T>& item : m_items) total += item.size;
    return total + float(GetNumItems() - 1) * m_spaceBetweenItems;
}

// The distance the content can scroll, never negative. With height 50, margins of 4 and 4 and a
// total of 64, the extent is 42 and the overflow 22. The bar lies along the other axis, so it does
// not reduce this extent.
template <typename T>
float ListBase<T>::GetScrollOverflow() const {
    if (m_items.empty()) return 0.0f;
    const float extent = IsVertical() ? m_rect.h - m_clientTop - m_clientBottom : m_rect.w - m_clientLeft - m_clientRight;
    const float total = GetItemsSummarySize();
    return (extent > 0.0f && total > extent) ? total - extent : 0.0f;
}

// A bar can exist without being shown; only one parented to this list takes up space or sets the
// scroll position.
template <typename T>
ScrollWnd* ListBase<T>::GetAttachedScrollBar() const {
    ScrollWnd* bar = LiveBar(m_scrollHandle);
    return (bar && bar->GetParent() == this) ? bar : nullptr;
}

template <typename T>
float ListBase<T>::GetScrollPos() const {
    const ScrollWnd* bar = GetAttachedScrollBar();
    return bar ? bar->GetPos() : 0.0f;
}

// An attached bar replaces the far margin across the list. With width 200, left margin 5, bar
// width 16, bar margin 3 and gap 2, the client width is 200 - 5 - 21 = 174.
template <typename T>
void ListBase<T>::UpdateClientRect() {
    const ScrollWnd* s = GetAttachedScrollBar();
    const bool vertical = IsVertical();
    m_clientRect.x = m_clientLeft;
    m_clientRect.y = m_clientTop;
    m_clientRect.w = m_rect.w - m_clientLeft -
                     ((vertical && s) ? m_scrollRight + m_spaceBwClientAndScroll + s->GetRect().w : m_clientRight);
    m_clientRect.h = m_rect.h - m_clientTop -
                     ((!vertical && s) ? m_scrollBottom + m_spaceBwClientAndScroll + s->GetRect().h : m_clientBottom);
}

// Keeps the bar's own thickness and stretches it along the list between its two margins.
template <typename T>
void ListBase<T>::PlaceScrollBar() {
    ScrollWnd* s = GetAttachedScrollBar();
    if (!s) return;
    const UiRect r = s->GetRect();
    if (IsVertical())
        s->SetRect({m_rect.w - m_scrollRight - r.w, m_scrollTop, r.w, m_rect.h - m_scrollTop - m_scrollBottom});
    else
        s->SetRect({m_scrollLeft, m_rect.h - m_scrollBottom - r.h, m_rect.w - m_scrollLeft - m_scrollRight, r.h});
}

// Reads m_clientRect, so UpdateClientRect must have run first. The thumb length is refreshed after
// the page size it is based on.
template <typename T>
void ListBase<T>::UpdateScrollPage() {
    ScrollWnd* s = GetAttachedScrollBar();
    if (!s) return;
    s->SetPageSize(IsVertical() ? m_clientRect.h : m_clientRect.w);
    s->UpdateThumbLength();
}

// Creates the bar on first need from the named prototype. Once a handle is stored no second bar is
// made, even if the window behind it has gone; the result is then null.
template <typename T>
ScrollWnd* ListBase<T>::GetOrCreateScrollBar() {
    if (m_scrollHandle != kUiHandleNone) return LiveBar(m_scrollHandle);
    if (!g_uiManager || m_scrollPrototype.Length() == 0) return nullptr;
    ScrollWnd* proto = LiveBar(g_uiManager->GetPrototypeByName(m_scrollPrototype.CStr()));
    if (!proto) return nullptr;
    const UiHandle h = g_uiManager->CreateUiObj("ScrollWnd", true, kUiHandleNone);
    ScrollWnd* bar = LiveBar(h);
    if (!bar) {
        // An object was created but is not a usable scroll bar, so it is removed rather than left
        // without an owner.
        if (h != kUiHandleNone) g_uiManager->RemoveUiObj(h);
        return nullptr;
    }
    m_scrollHandle = h;
    bar->SetName("scroll");
    const std::string name = std::string(GetName()) + "_scroll";
    BindWindowScriptTable(bar, name.c_str(), proto->GetName());
    if (!bar->InitFromPrototype(proto)) {
        g_uiManager->RemoveUiObj(h);
        // Clearing the handle lets a later call try again instead of finding the removed bar.
        m_scrollHandle = kUiHandleNone;
        return nullptr;
    }
    if (!bar->CallScript(kCbPostLoad, nullptr)) bar->PostLoad();
    return bar;
}

template <typename T>
ScrollWnd* ListBase<T>::ShowScrollBar() {
    ScrollWnd* s = GetOrCreateScrollBar();
    if (!s || !AddChild(s, false, true)) return nullptr;
    s->SetStepSize(m_scrollStep);
    UpdateClientRect();
    return s;
}

// Detaches the bar but keeps m_scrollHandle, so that ShowScrollBar can look it up again. The
// client rectangle is then recomputed to use the plain margin.
template <typename T>
void ListBase<T>::HideScrollBar() {
    if (Wnd* s = g_uiManager ? g_uiManager->GetWindow(m_scrollHandle) : nullptr)
        if (s->GetParent() == this) RemoveChild(s, true);
    UpdateClientRect();
}

// Returns true only when a bar is attached and its range set. Without the hiding style the bar is
// shown even if there is nothing to scroll.
template <typename T>
bool ListBase<T>::UpdateScrollRange() {
    const float o = GetScrollOverflow();
    if ((m_listStyle & LS_HIDE_SCROLLBARS_WHEN_NO_SCROLL) && std::fabs(o) <= kEps) {
        HideScrollBar();
        return false;
    }
    ScrollWnd* s = ShowScrollBar();
    if (!s) return false;
    s->SetRange(std::min(o, 0.0f), o);
    s->UpdateThumbLength();
    // Applies the current position again, now against the new range.
    s->SetPos(s->GetPos(), -1);
    return true;
}

// The bar is placed and its page set only when it has just appeared or when forced, as after a
// resize. Whether it was there before must be read first, since UpdateScrollRange can attach it.
template <typename T>
void ListBase<T>::UpdateLayout(bool force) {
    const ScrollWnd* had = GetAttachedScrollBar();
    if (UpdateScrollRange() && (!had || force)) {
        PlaceScrollBar();
        UpdateClientRect();
        UpdateScrollPage();
    }
    UpdateClientRect();
}

// In the list's own coordinates, moved back by the scroll position: client top 4, offset 22 and
// position 10 give y = 16. An invalid index gives an empty rectangle.
template <typename T>
UiRect ListBase<T>::GetItemRect(int32_t index) const {
    if (!IsValidIndex(index)) return {};
    const ListItem<T>& item = m_items[size_t(index)];
    const UiRect& c = m_clientRect;
    const float p = GetScrollPos();
    if (IsVertical()) return {c.x, c.y + item.offset - p, c.w, item.size};
    return {c.x + item.offset - p, c.y, item.size, c.h};
}

// The far edges are exclusive, so touching items never both match. A point in the gap between
// items gives -1.
template <typename T>
int32_t ListBase<T>::GetItemAtPoint(float x, float y) const {
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        const UiRect r = GetItemRect(i);
        if (r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h) return i;
    }
    return -1;
}

template <typename T>
bool ListBase<T>::IsItemVisible(int32_t index) const {
    const UiRect v = IntersectUiRects(GetItemRect(index), m_clientRect);
    return v.w != 0.0f || v.h != 0.0f;
}

// The first item lying wholly inside the client rectangle, within kEps. The result is -1 if none
// fits, for example when a single item is taller than the client area.
template <typename T>
int32_t ListBase<T>::GetTopItem() const {
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        const UiRect r = GetItemRect(i);
        if (NearlyEqual(r, IntersectUiRects(r, m_clientRect))) return i;
    }
    return -1;
}

// Does nothing if the item is already wholly visible. With toEnd its end meets the client end:
// offset 54, size 10 and extent 42 give position 22. Otherwise its start meets the client start.
// Stepping forward uses the former and stepping back the latter.
template <typename T>
void ListBase<T>::EnsureItemVisible(int32_t index, bool toEnd) {
    ScrollWnd* bar = LiveBar(m_scrollHandle);
    if (!bar || !IsValidIndex(index)) return;
    const UiRect r = GetItemRect(index);
    if (NearlyEqual(r, IntersectUiRects(r, m_clientRect))) return;
    const ListItem<T>& item = m_items[size_t(index)];
    const float extent = IsVertical() ? m_clientRect.h : m_clientRect.w;
    bar->SetPos(toEnd ? item.offset + item.size - extent : item.offset, -1);
}

// --- Drawing. -----------------------------------------------------------------------------

template <typename T>
void ListBase<T>::DrawItems(const UiRect& clip) {
    for (int32_t i = 0; i < GetNumItems(); ++i) {
        UiRect r = GetItemRect(i);
        if (RectEmpty(r)) continue;
        r = ToScreen(r);
        const UiRect v = IntersectUiRects(r, clip);
        if (RectEmpty(v)) continue;
        if (!CallScript(kCbDrawItem, nullptr, {i, r.x, r.y, r.w, r.h, v.x, v.y, v.w, v.h}))
            DrawItem(i, ListItemDrawRects{r, v});
    }
}

template <typename T>
void ListBase<T>::Draw(const WndDrawContext& context) {
    // The window draws first so that the items appear on top of it.
    Wnd::Draw(context);
    const UiRect c = IntersectUiRects(ToScreen(m_clientRect),
                                      {context.clipX, context.clipY, context.clipWidth, context.clipHeight});
    if (!RectEmpty(c)) DrawItems(c);
}

template <typename T>
void ListBase<T>::SetRect(const UiRect& rect) {
    Wnd::SetRect(rect);
    // Forced, because an attached bar has to be moved and resized with the list.
    UpdateLayout(true);
}

template <typename T>
void ListBase<T>::OnAfterShowOnScreen() {
    Wnd::OnAfterShowOnScreen();
    SetOverroledItem(-1);
}

// --- Input. ---------------------------------------------------------------------------------

template <typename T>
bool ListBase<T>::OnKeyboardKeyDown(int32_t key, UiHandle) {
    if (m_items.empty()) return false;
    const bool vertical = IsVertical();
    if (key == 13 || key == 32) {
        if (m_selectedItem != -1) ActivateItem(m_selectedItem, 0);
    } else if ((key == 37 && !vertical) || (key == 38 && vertical)) {
        SelectPrevItem(1, 0);
    } else if ((key == 39 && !vertical) || (key == 40 && vertical)) {
        SelectNextItem(1, 0);
    }
    return false;
}

template <typename T>
bool ListBase<T>::OnMouseLButtonDown(float x, float y, UiHandle) {
    if (m_style & kWndFocusOnLButton) TakeKeyboardFocus();
    const int32_t i = GetItemAtPoint(x, y);
    if (i != -1) {
        // Selecting comes before activating, so the selection already points at the item when it
        // is announced as activated.
        SelectItem(i, 1);
        if (m_listStyle & LS_ACTIVATE_ITEM_BY_SINGLE_CLICK) ActivateItem(i, 1);
    }
    return false;
}

template <typename T>
bool ListBase<T>::OnMouseLButtonDblClick(float x, float y, UiHandle) {
    const int32_t i = GetItemAtPoint(x, y);
    if (i != -1) ActivateItem(i, 1);
    return false;
}

template <typename T>
bool ListBase<T>::OnMouseMove(float x, float y, float, float, UiHandle) {
    const int32_t i = GetItemAtPoint(x, y);
    SetOverroledItem(i);
    // A point outside the items leaves the selection alone, though the hover is cleared.
    if ((m_listStyle & LS_SELECT_BY_MOUSE_MOVE) && i != -1) SelectItem(i, 1);
    return false;
}

// Positive notches go towards the start. With the selection style, -2 selects two items ahead and
// 2 goes two back; without it, the position moves by m_scrollWheelStep per notch.
template <typename T>
bool ListBase<T>::OnMouseWheel(int32_t notches, float, float, UiHandle) {
    if (m_items.empty()) return false;
    if (!(m_listStyle & LS_CHANGE_SELECTION_BY_WHEEL)) {
        if (ScrollWnd* bar = LiveBar(m_scrollHandle))
            bar->SetPos(bar->GetPos() - float(notches) * m_scrollWheelStep, -1);
    } else if (notches < 1) {
        SelectNextItem(-notches, 2);
    } else {
        SelectPrevItem(notches, 2);
    }
    return false;
}

template <typename T>
bool ListBase<T>::OnMouseOut(UiHandle handle) {
    // Reacts only when the handle is the list's own, not that of another window.
    if (handle == GetUiHandle()) SetOverroledItem(-1);
    return false;
}

// --- Loading and events. ------------------------------------------------------------------------

template <typename T>
bool ListBase<T>::PostLoad() {
    const bool result = Wnd::PostLoad();
    // A bar loaded as a child named "scroll" takes precedence over creating one from the
    // prototype, which uses the same name.
    Wnd* child = GetChildByName("scroll");
    if (ScrollWnd* bar = ClassCast<ScrollWnd>(child, ScrollWnd::s_classInfo)) {
        m_scrollHandle = bar->GetUiHandle();
    } else if (ScrollWnd* made = GetOrCreateScrollBar()) {
        m_scrollHandle = made->GetUiHandle();
    }
    UpdateLayout(true);
    return result;
}

template <typename T>
void ListBase<T>::SubscribeOnEvents() {
    Wnd::SubscribeOnEvents();
    if (g_uiManager && g_uiManager->Events()) {
        g_uiManager->Events()->Subscribe(GetUiHandle(), kUiEventVScrollChange);
        g_uiManager->Events()->Subscribe(GetUiHandle(), kUiEventHScrollChange);
    }
}

template <typename T>
bool ListBase<T>::OnUiEvent(const UiEvent& event) {
    const bool handled = Wnd::OnUiEvent(event);
    if (event.id == kUiEventHScrollChange || event.id == kUiEventVScrollChange) {
        // Scrolling moves the items under a resting cursor, so the hovered item may have changed
        // without any mouse move.
        UpdateOverroledFromCursor();
        return true;
    }
    return handled;
}

// --- Properties. ------------------------------------------------------------------------------

template <typename T>
float ListBase<T>::ScaleAlong(float v, const UiResolution& r) const {
    if (IsVertical()) return r.height != 0.0f ? v / r.height * 768.0f : v;
    return r.width != 0.0f ? v / r.width * 1024.0f : v;
}

// The same for lengths across the list, so a vertical list scales by width here.
template <typename T>
float ListBase<T>::ScaleAcross(float v, const UiResolution& r) const {
    if (!IsVertical()) return r.height != 0.0f ? v / r.height * 768.0f : v;
    return r.width != 0.0f ? v / r.width * 1024.0f : v;
}

template <typename T>
void ListBase<T>::RegisterProperties() {
    Wnd::RegisterProperties();
}

// Own properties are looked up before those of Wnd, so a name found in both resolves to the list's
// entry.
template <typename T>
const UiPropertyRecord* ListBase<T>::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = kListProperties.Find(name)) return r;
    return Wnd::FindProperty(name);
}

template <typename T>
const UiPropertyRecord* ListBase<T>::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = kListProperties.FindById(id)) return r;
    return Wnd::FindPropertyById(id);
}

template <typename T>
int32_t ListBase<T>::GetPropertyId(const char* name) {
    const UiPropertyRecord* r = FindProperty(name);
    return r ? r->id : -1;
}

template <typename T>
const char* ListBase<T>::GetPropertyName(int32_t id) {
    const UiPropertyRecord* r = FindPropertyById(id);
    return r ? r->name : nullptr;
}

template <typename T>
int32_t ListBase<T>::GetPropertyKind(int32_t id) {
    const UiPropertyRecord* r = FindPropertyById(id);
    return r ? r->kind : 0;
}

template <typename T>
void ListBase<T>::GetPropertyIds(EngineArray<int32_t>& ids) {
    Wnd::GetPropertyIds(ids);
    kListProperties.AppendIds(ids);
}

template <typename T>
void ListBase<T>::GetPropertyNames(EngineArray<const char*>& names) {
    Wnd::GetPropertyNames(names);
    kListProperties.AppendNames(names);
}

// The style is given out as text of flag names, which SetProperty accepts back alongside an
// integer.
template <typename T>
bool ListBase<T>::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropListStyle: out.SetString(FormatListStyle(m_listStyle).c_str()); return true;
        case kPropSpaceBwItems: out.SetFloat(m_spaceBetweenItems); return true;
        case kPropScrollStep: out.SetFloat(m_scrollStep); return true;
        case kPropScrollWheelStep: out.SetFloat(m_scrollWheelStep); return true;
        case kPropClientLeft: out.SetFloat(m_clientLeft); return true;
        case kPropClientTop: out.SetFloat(m_clientTop); return true;
        case kPropClientRight: out.SetFloat(m_clientRight); return true;
        case kPropClientBottom: out.SetFloat(m_clientBottom); return true;
        case kPropSpaceBwClientAndScroll: out.SetFloat(m_spaceBwClientAndScroll); return true;
        case kPropScrollLeft: out.SetFloat(m_scrollLeft); return true;
        case kPropScrollTop: out.SetFloat(m_scrollTop); return true;
        case kPropScrollRight: out.SetFloat(m_scrollRight); return true;
        case kPropScrollBottom: out.SetFloat(m_scrollBottom); return true;
        case kPropScrollPrototype: out.SetString(m_scrollPrototype.CStr()); return true;
        default: return Wnd::GetProperty(id, out);
    }
}

template <typename T>
bool ListBase<T>::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropListStyle: out.SetInt(LS_VERTICAL); return true;
        case kPropScrollPrototype: out.SetString(""); return true;
        default:
            // The remaining list properties are all numbers with 0 as default; other ids go to
            // Wnd.
            if (kListProperties.FindById(id)) {
                out.SetFloat(0.0f);
                return true;
            }
            return Wnd::GetDefaultPropertyValue(id, out);
    }
}

// Numeric fields are only stored here, without a new layout, unlike in the setters. Spacing, steps
// and the bar gap are scaled by the current orientation, so the list style has to be set before
// them.
template <typename T>
bool ListBase<T>::SetProperty(int32_t id, const UiValue& value, const UiResolution& r) {
    const float f = value.AsFloat();
    auto store = [&](float& field, float scaled) {
        // A non-finite value leaves the field as it was, yet the property still counts as handled.
        if (std::isfinite(scaled)) field = scaled;
        return true;
    };
    const float sx = r.width != 0.0f ? f / r.width * 1024.0f : f;
    const float sy = r.height != 0.0f ? f / r.height * 768.0f : f;
    switch (id) {
        case kPropListStyle:
            SetListStyle(value.Type() == kUiString ? ParseListStyle(value.ToString()) : uint32_t(value.AsInt()));
            return true;
        case kPropSpaceBwItems: return store(m_spaceBetweenItems, ScaleAlong(f, r));
        case kPropScrollStep: return store(m_scrollStep, ScaleAlong(f, r));
        case kPropScrollWheelStep: return store(m_scrollWheelStep, ScaleAlong(f, r));
        case kPropClientLeft: return store(m_clientLeft, sx);
        case kPropClientTop: return store(m_clientTop, sy);
        case kPropClientRight: return store(m_clientRight, sx);
        case kPropClientBottom: return store(m_clientBottom, sy);
        case kPropSpaceBwClientAndScroll: return store(m_spaceBwClientAndScroll, ScaleAcross(f, r));
        case kPropScrollLeft: return store(m_scrollLeft, sx);
        case kPropScrollTop: return store(m_scrollTop, sy);
        case kPropScrollRight: return store(m_scrollRight, sx);
        case kPropScrollBottom: return store(m_scrollBottom, sy);
        case kPropScrollPrototype: {
            const char* text = value.ToString();
            m_scrollPrototype = text ? text : "";
            return true;
        }
        default: return Wnd::SetProperty(id, value, r);
    }
}

// The template bodies live in this source file, so only the types instantiated here can be linked;
// another item type needs its own line.
template class ListBase<UiHandle>;
template class ListBase<std::u16string>;

}  // namespace vk2
