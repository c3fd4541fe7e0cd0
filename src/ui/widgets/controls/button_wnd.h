// Push, check and radio buttons. A button tracks the mouse and key state,
// shows one of its appearances and plays its sounds; its handlers leave
// every event unhandled, so the parent and the scripts decide what a click
// does. A check button toggles by its check style and reports the change
// (event 19, or its script's F_OnCheckStateChanged); a radio button only
// checks itself and unchecks the others of its group under one parent
// (event 20).
#pragma once

#include <cstdint>
#include <string>

#include "core/text/fixed_string.h"
#include "ui/window/wnd.h"

namespace vk2 {

enum ButtonStyle : uint32_t {
    BS_ENTER_AS_CLICK = 1,
    BS_SPACE_AS_CLICK = 2,
    BS_JOY_OK_AS_CLICK = 4,
};

enum ButtonMouseState : int32_t {
    kButtonMouseNormal = 0,
    kButtonMouseOver = 1,
    kButtonMousePressed = 2,
};

enum ButtonAppearance : int32_t {
    BA_NORMAL = 0,
    BA_NORMAL_FOCUSED = 1,
    BA_OVERROLED = 2,
    BA_OVERROLED_FOCUSED = 3,
    BA_PRESSED = 4,
    BA_PRESSED_FOCUSED = 5,
    BA_GRAYED = 6,
    kButtonAppearanceCount = 7,
};

enum CheckStyle : uint32_t {
    CHS_CHECK_ON_MOUSE_DOWN = 0x1,
    CHS_CHECK_ON_MOUSE_UP = 0x2,
    CHS_CHECK_ON_SPACE_DOWN = 0x4,
    CHS_CHECK_ON_SPACE_UP = 0x8,
    CHS_CHECK_ON_ENTER_DOWN = 0x10,
    CHS_CHECK_ON_ENTER_UP = 0x20,
    CHS_CHECK_ON_JOY_OK_DOWN = 0x40,
    CHS_CHECK_ON_JOY_OK_UP = 0x80,
};

constexpr int32_t kCheckAppearanceCount = 14;
constexpr int32_t kUiEventBtnCheck = 19;
constexpr int32_t kUiEventBtnRadioCheck = 20;
constexpr int32_t kCbOnCheckStateChanged = 58;

// A name of a flag table and its value.
struct ButtonFlagName {
    uint32_t value;
    const char* name;
};

class ButtonWnd : public Wnd {
public:
    static ClassInfo s_classInfo;
    static constexpr uint32_t kSoundNameCapacity = 59;

    ButtonWnd();
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    void SetStyle(uint32_t bits) override;
    int32_t GetNumAppearances() const override { return (m_style & kWndAppearances) ? kButtonAppearanceCount : 1; }
    void UpdateAppearance() override;
    const char* GetAppearanceName(int32_t id) const override;
    int32_t GetAppearanceByName(const char* name) const override;
    int32_t GetFallbackAppearance(int32_t appearance) const override;

    bool OnKeyboardKeyDown(int32_t key, UiHandle handle) override;
    bool OnKeyboardKeyUp(int32_t key, UiHandle handle) override;
    bool OnMouseLButtonDown(float x, float y, UiHandle handle) override;
    bool OnMouseLButtonUp(float x, float y, UiHandle handle) override;
    bool OnJoystickKeyDown(int32_t key, UiHandle handle, int32_t deviceKind) override;
    bool OnJoystickKeyUp(int32_t key, UiHandle handle, int32_t deviceKind) override;
    void OnObtainKeyboardFocus() override;
    bool OnMouseIn(float x, float y, UiHandle handle) override;
    bool OnMouseOut(UiHandle handle) override;
    void OnAfterShowOnScreen() override;
    // 0 click, 1 select, 2 unselect.
    const char* GetSoundName(int32_t index) const override;
    void SetSoundName(int32_t index, const char* name) override;

    void RegisterProperties() override;
    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    int32_t GetMouseState() const { return m_mouseState; }
    uint32_t GetBtnStyle() const { return m_btnStyle; }
    void SetBtnStyle(uint32_t style) { m_btnStyle = style; }

    // The names of the set bits in table order, joined by single blanks.
    static std::string FormatBtnStyle(uint32_t style, const ButtonFlagName* table, int count);
    // The OR of the blank-, tab-, CR- or LF-separated names; unknown names add 0.
    static uint32_t ParseBtnStyle(const char* text, const ButtonFlagName* table, int count);
    static const ButtonFlagName* ButtonStyleNames(int& count);

    // F_UpdateAppearance when the script answers true, else the virtual one.
    void RefreshAppearance();

protected:
    // The push button's appearance from grayed, focus and mouse state.
    int32_t ButtonAppearanceValue() const;
    void PlayButtonSound(const char* name);
    bool IsMouseInside() const;
    // The mouse state after a release: 1 inside the window, else 0.
    void ReleaseByKey();

    int32_t m_mouseState = kButtonMouseNormal;
    FixedString<kSoundNameCapacity> m_clickSound;
    FixedString<kSoundNameCapacity> m_selectSound;
    FixedString<kSoundNameCapacity> m_unselectSound;
    uint32_t m_btnStyle = 0;
};

class CheckButtonWnd : public ButtonWnd {
public:
    static ClassInfo s_classInfo;

    CheckButtonWnd();
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    int32_t GetNumAppearances() const override { return (m_style & kWndAppearances) ? kCheckAppearanceCount : 2; }
    void UpdateAppearance() override;
    const char* GetAppearanceName(int32_t id) const override;
    int32_t GetAppearanceByName(const char* name) const override;
    int32_t GetFallbackAppearance(int32_t appearance) const override;

    bool OnKeyboardKeyDown(int32_t key, UiHandle handle) override;
    bool OnKeyboardKeyUp(int32_t key, UiHandle handle) override;
    bool OnMouseLButtonDown(float x, float y, UiHandle handle) override;
    bool OnMouseLButtonUp(float x, float y, UiHandle handle) override;
    bool OnJoystickKeyDown(int32_t key, UiHandle handle, int32_t deviceKind) override;
    bool OnJoystickKeyUp(int32_t key, UiHandle handle, int32_t deviceKind) override;

    void RegisterProperties() override;
    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    bool IsChecked() const { return m_checked; }
    // Stores a changed state and reports it (script first, else the default).
    void Check(bool checked, int32_t reason);
    // The default reaction to a change: appearance, then the event.
    void OnCheckStateChanged(int32_t reason);
    virtual void PostCheckEvent(bool checked, int32_t reason);

    uint32_t GetCheckStyle() const { return m_checkStyle; }
    void SetCheckStyle(uint32_t style) { m_checkStyle = NormalizeCheckStyle(style); }
    // Of each DOWN/UP pair one bit stays: DOWN when set, else UP.
    static uint32_t NormalizeCheckStyle(uint32_t style);
    static const ButtonFlagName* CheckStyleNames(int& count);

protected:
    // The check rule of one input; the radio button checks only.
    virtual void ToggleByInput(int32_t reason) { Check(!m_checked, reason); }
    virtual bool JoyUpChecks(int32_t key) const { return key == 243 || key == 295; }
    virtual bool MouseUpChecks() const { return (m_checkStyle & CHS_CHECK_ON_MOUSE_UP) != 0; }

    bool m_checked = false;
    uint32_t m_checkStyle = 0;
};

class RadioButtonWnd : public CheckButtonWnd {
public:
    static ClassInfo s_classInfo;

    RadioButtonWnd();
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    void PostCheckEvent(bool checked, int32_t reason) override;
    void SubscribeOnEvents() override;
    bool OnUiEvent(const UiEvent& event) override;
    void OnAfterAddToParent(Wnd* parent) override;

    void RegisterProperties() override;
    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    int32_t GetGroupId() const { return m_group; }
    void SetGroupId(int32_t group);
    // A checked button unchecks itself when a sibling of its group is checked.
    void ResolveGroupConflict();
    void OnGroupCheck(const UiEvent& event);

protected:
    void ToggleByInput(int32_t reason) override {
        if (!m_checked) Check(true, reason);
    }
    bool JoyUpChecks(int32_t key) const override { return key == 243 || key == 276 || key == 295; }
    bool MouseUpChecks() const override { return (m_checkStyle & CHS_CHECK_ON_MOUSE_DOWN) == 0; }

    int32_t m_group = -1;
};

// Gives the class registry and the script binding the three button classes.
void InstallButtonClasses();

}  // namespace vk2
