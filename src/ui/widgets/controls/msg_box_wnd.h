// The modal question box: a caption, a message and the buttons of its style
// (OK; YES, NO; YES, NO, CANCEL), sized to its texts and buttons and centred
// on the virtual screen. A chosen button closes it; the choice reaches the
// scripts one frame later as event 16.
#pragma once

#include <cstdint>

#include "core/text/fixed_string.h"
#include "ui/services/ui_widget_windows.h"

namespace vk2 {

enum MsgBoxButton : int32_t {
    kMsgBtnOk = 0,
    kMsgBtnYes = 1,
    kMsgBtnNo = 2,
    kMsgBtnCancel = 3,
    kMsgBtnCount = 4,
};

enum MsgBoxStyle : int32_t {
    MB_OK = 0x1,
    MB_YESNO = 0x2,
    MB_YESNOCANCEL = 0x4,
    MB_DEFAULT_FIRST = 0x8,
    MB_DEFAULT_SECOND = 0x10,
    MB_DEFAULT_THIRD = 0x20,
};

class UiMsgBoxWnd : public MsgBoxWnd {
public:
    UiMsgBoxWnd();

    void Setup(const char16_t* caption, const char16_t* message, int32_t style) override;
    const char16_t* GetCaptionText() const override;
    const char16_t* GetMessageText() const override;
    int32_t GetMsgBoxStyle() const override { return m_mbStyle; }

    bool InitFromPrototype(Wnd* prototype) override;
    bool OnKeyboardKeyDown(int32_t key, UiHandle handle) override;
    bool OnMouseLButtonDown(float x, float y, UiHandle handle) override;
    bool OnJoystickKeyDown(int32_t key, UiHandle handle, int32_t deviceKind) override;
    void OnResetDevice() override;

    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    virtual void RecalcLayot();
    virtual void CreateButtons();
    void CreateButton(int32_t index);
    void SetMsgBoxStyle(int32_t style) { m_mbStyle = NormalizeMsgBoxStyle(style); }
    // Posts {120, result, box} and removes the box.
    void Close(int32_t result);
    int32_t GetCancelResult() const;
    UiHandle GetButton(int32_t index) const { return (index >= 0 && index < kMsgBtnCount) ? m_buttons[index] : -1; }
    // The button index of a handle, or -1.
    int32_t ButtonIndexOf(UiHandle handle) const;
    int32_t CaptionLayer() const { return m_captionLayer; }
    int32_t MessageLayer() const { return m_msgLayer; }

    // One button set (1, else 2, else 4; none gives 1) and one default (8,
    // else 0x10, else 0x20; none gives 8).
    static int32_t NormalizeMsgBoxStyle(int32_t style);

private:
    // F_RecalcLayot when it answers true, else RecalcLayot.
    void RunLayout();
    // Measures a text layer's text in the available size; false without text.
    bool MeasureLayer(int32_t layer, float availW, float availH, float& w, float& h);
    void RemoveButton(int32_t index);

    UiRect m_minRect, m_maxRect;
    int32_t m_mbStyle = 0;
    int32_t m_captionLayer = -2, m_msgLayer = -2, m_bgLayer = -2;
    float m_edges[4] = {0, 0, 0, 0};
    float m_spaceCaptionMsg = 0, m_spaceMsgBtns = 0, m_spaceBtns = 0;
    FixedString<59> m_buttonPrototypes[kMsgBtnCount];
    UiHandle m_buttons[kMsgBtnCount] = {-1, -1, -1, -1};
};

void InstallMsgBoxClass();

}  // namespace vk2
