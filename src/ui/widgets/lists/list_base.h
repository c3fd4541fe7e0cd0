// The window behind the two lists: an ordered array of items laid out in one
// column (vertical) or one row (horizontal) inside a client rectangle,
// scrolled by an optional scroll bar child ("scroll"), with a selected and a
// hovered ("overroled") item, keyboard, mouse and wheel input, and the list
// events 23, 24 and 25 posted next frame to every subscriber. Instantiated
// for window handles (WndList) and wide texts (StringList).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/fixed_string.h"
#include "ui/window/wnd.h"

namespace vk2 {

class ScrollWnd;

enum ListStyle : uint32_t {
    LS_VERTICAL = 0x1,
    LS_HORIZONTAL = 0x2,
    LS_HIDE_SCROLLBARS_WHEN_NO_SCROLL = 0x4,
    LS_CHANGE_SELECTION_BY_WHEEL = 0x8,
    LS_SORTED = 0x10,
    LS_DELETE_ITEMS_ON_REMOVING = 0x20,
    LS_SELECT_BY_MOUSE_MOVE = 0x40,
    LS_ACTIVATE_ITEM_BY_SINGLE_CLICK = 0x80,
};

enum ListEventId : int32_t {
    kUiEventListItemOverroled = 23,
    kUiEventListItemSelected = 24,
    kUiEventListItemActivated = 25,
};

// The OR of the LS_ names among the words (at most 32 names, 1,023 characters).
uint32_t ParseListStyle(const char* text);
// The names of the set bits in table order, one blank apart; "" for 0.
std::string FormatListStyle(uint32_t style);

template <typename T>
struct ListItem {
    T value{};
    int32_t data = 0;
    float size = 0.0f;
    float offset = 0.0f;
};

// An item's screen rectangle and its visible part.
struct ListItemDrawRects {
    UiRect item;
    UiRect visible;
};

template <typename T>
class ListBase : public Wnd {
public:
    ListBase();
    ~ListBase() override;

    void Shutdown() override;
    bool HasKind2Properties() const override { return true; }
    bool OnKeyboardKeyDown(int32_t key, UiHandle handle) override;
    bool OnMouseLButtonDown(float x, float y, UiHandle handle) override;
    bool OnMouseLButtonDblClick(float x, float y, UiHandle handle) override;
    bool OnMouseMove(float x, float y, float dx, float dy, UiHandle handle) override;
    bool OnMouseWheel(int32_t notches, float x, float y, UiHandle handle) override;
    bool OnMouseOut(UiHandle handle) override;
    void Draw(const WndDrawContext& context) override;
    void SetRect(const UiRect& rect) override;
    void OnAfterShowOnScreen() override;
    bool PostLoad() override;
    void SubscribeOnEvents() override;
    bool OnUiEvent(const UiEvent& event) override;

    void RegisterProperties() override;
    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    int32_t GetPropertyId(const char* name) override;
    const char* GetPropertyName(int32_t id) override;
    int32_t GetPropertyKind(int32_t id) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    // --- The list's operations after the window's. ------------------------------
    virtual int32_t AddItem(const T& value) { return InsertItem(value, GetNumItems()); }
    virtual int32_t InsertItem(const T& value, int32_t index);
    virtual T GetItem(int32_t index) const;
    virtual void SetItem(int32_t index, const T& value);
    virtual void SelectItem(int32_t index, int32_t source);
    virtual void ActivateItem(int32_t index, int32_t source);
    virtual void SetListStyle(uint32_t style);
    virtual UiRect GetClientRect() const { return m_clientRect; }
    virtual float MeasureItem(int32_t) { return 0.0f; }
    virtual void DrawItem(int32_t index, float l, float t, float w, float h, float vl, float vt, float vw, float vh) {
        DrawItem(index, ListItemDrawRects{{l, t, w, h}, {vl, vt, vw, vh}});
    }
    virtual void DrawItem(int32_t, const ListItemDrawRects&) {}
    virtual void DeleteItem(int32_t) {}
    virtual bool ReservedListOperation(int32_t, int32_t) { return false; }
    virtual void RecalcLayot();
    virtual void OnChangeSelectedItem(int32_t now, int32_t old, int32_t source);
    virtual void OnChangeOverroledItem(int32_t now, int32_t old, int32_t source);
    virtual void UpdateLayout(bool force);
    virtual void UpdateItemOffsets(int32_t from);
    virtual void DrawItems(const UiRect& clip);
    virtual void SetOverroledItem(int32_t index);

    // --- Editing and queries. --------------------------------------------------------
    void RemoveItem(int32_t index);
    void RemoveAllItems();
    int32_t GetNumItems() const { return static_cast<int32_t>(m_items.size()); }
    bool IsValidIndex(int32_t index) const { return index >= 0 && index < GetNumItems(); }
    int32_t GetItemData(int32_t index) const { return IsValidIndex(index) ? m_items[size_t(index)].data : 0; }
    void SetItemData(int32_t index, int32_t data) {
        if (IsValidIndex(index)) m_items[size_t(index)].data = data;
    }
    float GetItemOffset(int32_t index) const { return IsValidIndex(index) ? m_items[size_t(index)].offset : 0.0f; }
    float GetItemSize(int32_t index) const { return IsValidIndex(index) ? m_items[size_t(index)].size : 0.0f; }
    int32_t GetSelectedItem() const { return m_selectedItem; }
    int32_t GetOverroledItem() const { return m_overroledItem; }
    uint32_t GetListStyle() const { return m_listStyle; }
    bool IsVertical() const { return (m_listStyle & LS_VERTICAL) != 0; }
    UiHandle GetScrollHandle() const { return m_scrollHandle; }
    float GetSpaceBetweenItems() const { return m_spaceBetweenItems; }
    void SetSpaceBetweenItems(float space);
    float GetScrollStep() const { return m_scrollStep; }
    void SetScrollStep(float step);
    float GetScrollWheelStep() const { return m_scrollWheelStep; }
    void SetScrollWheelStep(float step) { m_scrollWheelStep = step; }
    void SetScrollPrototype(const char* name) { m_scrollPrototype = name ? name : ""; }
    // Margins, stored unscaled: client l, t, r, b, bar l, t, r, b, gap.
    void SetSpacing(const float values[9]);

    void MeasureItems(int32_t from, int32_t count);
    float GetItemsSummarySize() const;
    float GetScrollOverflow() const;
    float GetScrollPos() const;
    // The scroll bar when it is a live direct child.
    ScrollWnd* GetAttachedScrollBar() const;
    UiRect GetItemRect(int32_t index) const;
    int32_t GetItemAtPoint(float x, float y) const;
    bool IsItemVisible(int32_t index) const;
    int32_t GetTopItem() const;
    void EnsureItemVisible(int32_t index, bool toEnd);
    void SelectNextItem(int32_t n, int32_t source);
    void SelectPrevItem(int32_t n, int32_t source);
    void UpdateOverroledFromCursor();

protected:
    void UpdateClientRect();
    void PlaceScrollBar();
    void UpdateScrollPage();
    ScrollWnd* GetOrCreateScrollBar();
    ScrollWnd* ShowScrollBar();
    void HideScrollBar();
    bool UpdateScrollRange();
    void ClampSelection();
    // F_DeleteItem, else DeleteItem, once per item at a time.
    void DeleteItemNow(int32_t index);
    float ScaleAlong(float v, const UiResolution& r) const;
    float ScaleAcross(float v, const UiResolution& r) const;

    std::vector<ListItem<T>> m_items;
    int32_t m_selectedItem = -1;
    int32_t m_overroledItem = -1;
    uint32_t m_listStyle = LS_VERTICAL;
    UiHandle m_scrollHandle = kUiHandleNone;
    float m_spaceBetweenItems = 0.0f;
    float m_clientLeft = 0.0f, m_clientTop = 0.0f, m_clientRight = 0.0f, m_clientBottom = 0.0f;
    float m_spaceBwClientAndScroll = 0.0f;
    float m_scrollLeft = 0.0f, m_scrollTop = 0.0f, m_scrollRight = 0.0f, m_scrollBottom = 0.0f;
    FixedString<59> m_scrollPrototype;
    float m_scrollStep = 0.0f;
    float m_scrollWheelStep = 0.0f;
    bool m_destroying = false;
    UiRect m_clientRect;
    // The items whose delete callback runs: a nested removal does not
    // delete them again.
    std::vector<int32_t> m_deleting;
};

extern template class ListBase<UiHandle>;
extern template class ListBase<std::u16string>;

}  // namespace vk2
