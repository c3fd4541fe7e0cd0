// The window list: items are windows, children of the list's "box" child
// that covers the client rectangle, slid along the axis to their offsets
// minus the scroll position and measured by their own height or width.
#pragma once

#include "ui/widgets/lists/list_base.h"

namespace vk2 {

class WndList : public ListBase<UiHandle> {
public:
    static ClassInfo s_classInfo;

    WndList();
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    int32_t InsertItem(const UiHandle& handle, int32_t index) override;
    UiHandle GetItem(int32_t index) const override;
    float MeasureItem(int32_t index) override;
    void DeleteItem(int32_t index) override;
    void UpdateLayout(bool force) override;
    void UpdateItemOffsets(int32_t from) override;
    void DrawItems(const UiRect&) override {}
    bool InitFromPrototype(Wnd* prototype) override;
    void Draw(const WndDrawContext& context) override { Wnd::Draw(context); }
    bool PostLoad() override;
    bool OnUiEvent(const UiEvent& event) override;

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

    // The live window of an item, null out of range.
    Wnd* GetItemWnd(int32_t index) const;
    void PositionItemWindows();
    Wnd* GetOrCreateBox();
    UiHandle GetBoxHandle() const { return m_boxHandle; }
    const char* GetItemPrototype() const { return m_itemPrototype.CStr(); }

private:
    // The box when it is a live direct child.
    Wnd* Box() const;

    UiHandle m_boxHandle = kUiHandleNone;
    FixedString<59> m_itemPrototype;
};

void InstallWndListClass();

}  // namespace vk2
