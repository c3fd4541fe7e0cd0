// The combo box: a "demo" window showing the chosen text, a "dropBtn" check
// button mirroring whether the list is open, and a "list" string list that
// is a child only while open. Choosing an item shows its text, closes the
// list and posts event 27; opening and closing post event 26.
#pragma once

#include "ui/services/ui_widget_windows.h"

namespace vk2 {

class CheckButtonWnd;
class StringList;

constexpr int32_t kUiEventComboItemActivated = 27;

class ComboBox final : public ComboBoxWnd {
public:
    ComboBox() = default;

    void CloseList() override;
    void Shutdown() override;
    bool InitFromPrototype(Wnd* prototype) override;
    bool OnMouseLButtonDown(float x, float y, UiHandle handle) override;
    bool OnMouseLButtonUp(float x, float y, UiHandle handle) override;
    void OnAfterHideFromScreen() override;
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

    void OpenList();
    // Nothing when already so, unless forced.
    void SetListOpen(bool open, bool setButton, bool force);
    void ActivateItem(int32_t index, int32_t source);
    void RecalcLayot();
    void UpdateHeight();
    void SyncListSelection();
    bool IsOpen() const { return m_isOpen; }

    StringList* List() const;
    Wnd* Demo() const;
    CheckButtonWnd* DropButton() const;
    UiHandle GetListHandle() const { return m_list; }
    UiHandle GetDemoHandle() const { return m_demo; }
    UiHandle GetDropButtonHandle() const { return m_dropBtn; }
    void SetMinListHeight(float v);
    void SetMaxListHeight(float v);
    float GetMinListHeight() const { return m_minListHeight; }
    float GetMaxListHeight() const { return m_maxListHeight; }
    void SetDemoText(const char16_t* text);

private:
    void Switch(bool open, bool setButton);

    UiHandle m_list = kUiHandleNone;
    UiHandle m_demo = kUiHandleNone;
    UiHandle m_dropBtn = kUiHandleNone;
    float m_minListHeight = 0.0f, m_maxListHeight = 0.0f;
    float m_spaceBwListAndBottom = 0.0f, m_spaceBwDemoAndBottom = 0.0f;
    bool m_isOpen = false;
};

void InstallComboBoxClass();

}  // namespace vk2
