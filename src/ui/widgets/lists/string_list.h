// The string list: items are wide texts drawn inside the items layer, with
// highlight quads behind the hovered and selected items inside the
// selection layer; font, format flags, colours and background texture come
// from the style of the item's state (normal, selected, hovered, both).
#pragma once

#include <string>

#include "ui/widgets/lists/list_base.h"

namespace vk2 {

enum StringItemState : int32_t {
    ITEM_STATE_NORMAL = 0,
    ITEM_STATE_SELECTED = 1,
    ITEM_STATE_OVERROLED = 2,
    ITEM_STATE_SELECTED_OVERROLED = 3,
    ITEM_STATE_ALL = 4,
};

struct StringItemStyle {
    UiFontStyle font;
    uint32_t formatFlags = 0xA1;  // TF_LEFT | TF_VCENTER | TF_SINGLELINE
    uint32_t textColour = 0xFFFFFFFFu;
    uint32_t bgColour = 0xFFFFFFFFu;
    FixedString<59> bgTextureName;
    UiResourceHandle bgTexture = kUiResourceNone;
};

class StringList : public ListBase<std::u16string> {
public:
    static ClassInfo s_classInfo;

    StringList();
    ~StringList() override;
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    float MeasureItem(int32_t index) override;
    using ListBase<std::u16string>::DrawItem;
    void DrawItem(int32_t index, const ListItemDrawRects& rects) override;
    void DrawLayerClipped(const WndDrawContext& context, WndLayer* layer, int32_t index) override;
    // The layers and children: the items come through the layer hook.
    void Draw(const WndDrawContext& context) override { Wnd::Draw(context); }
    bool InitFromPrototype(Wnd* prototype) override;
    bool PostLoad() override;
    bool OnUiEvent(const UiEvent& event) override;
    void Shutdown() override;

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
    void RegisterProperties() override;

    // Texts: null refused (-1, nothing).
    virtual int32_t InsertItemText(const char16_t* text, int32_t index);
    virtual void SetItemText(int32_t index, const char16_t* text);
    virtual void DrawSelection(const UiRect& visible);
    virtual void DrawItemBackground(const UiRect& visible, int32_t index, int32_t state);

    int32_t GetItemState(int32_t index) const;
    // The shared, engine-owned text object set to the item's text.
    WStr* GetItemString(int32_t index) const;
    int32_t FindItemId(const char16_t* text) const;

    void SetItemsFont(int32_t font, int32_t state);
    void SetItemsTextFormatFlags(uint32_t flags, int32_t state);
    void SetItemsTextColor(uint32_t colour, int32_t state);
    void SetItemsBgColor(uint32_t colour, int32_t state);
    void SetItemsBgTexture(const char* name, int32_t state);
    const StringItemStyle* GetStyle(int32_t state) const {
        return state >= 0 && state < 4 ? &m_styles[state] : nullptr;
    }
    int32_t GetItemsLayer() const { return m_itemsLayer; }
    int32_t GetSelectionLayer() const { return m_selectionLayer; }
    void SetItemsLayer(int32_t index) { m_itemsLayer = index; }
    void SetSelectionLayer(int32_t index) { m_selectionLayer = index; }

private:
    template <typename Apply>
    void ForStates(int32_t state, Apply apply);
    void ReleaseTextures();

    StringItemStyle m_styles[4];
    int32_t m_itemsLayer = -1;
    int32_t m_selectionLayer = -1;
};

void InstallStringListClass();

}  // namespace vk2
