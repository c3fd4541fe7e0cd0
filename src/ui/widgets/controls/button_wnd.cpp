/*
 * Turns mouse, keyboard, joystick and focus input into the look, sounds and check state of three
 * window classes, each built on the one before: push button, check button, radio button. A handler
 * sets m_mouseState, then RefreshAppearance lets the script choose the look or has
 * UpdateAppearance derive m_appearance from mouse state, focus, style and check mark. Check
 * buttons run the push button's handler first and then toggle. A changed check state passes
 * through Check, the script callback and OnCheckStateChanged to an event, and radio buttons listen
 * for that event to clear the others of their group. Property lookups try the class's own table or
 * ids and then fall back to the base class. InstallButtonClasses has to run before the classes can
 * be found by name through the registrations made here.
 */
#include "ui/widgets/controls/button_wnd.h"

#include <cstring>

#include "script/script_method_args.h"
#include "ui/events/ui_event.h"
#include "ui/widgets/controls/control_properties.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/objects/ui_class_registry.h"
#include "ui/services/ui_widget_services.h"

namespace vk2 {

namespace {

constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kJoyOk = 243;
constexpr int32_t kJoyOkAlt = 276;
constexpr int32_t kJoyOkPad = 295;

bool IsJoyOk(int32_t key) { return key == kJoyOk || key == kJoyOkAlt || key == kJoyOkPad; }

// The ids run on across the three classes (26 to 29, 30 and 31, 32) because a derived class tests
// its own ids before asking its base. A reused id would hide the base property.
enum ButtonPropertyId : int32_t {
    kPropClickSound = 26,
    kPropSelectSound = 27,
    kPropUnselectSound = 28,
    kPropBtnStyle = 29,
    kPropCheck = 30,
    kPropCheckStyle = 31,
    kPropGroup = 32,
};

const UiPropertyRecord kButtonProperties[] = {
    {kPropClickSound, "clickSound", 1},
    {kPropSelectSound, "selectSound", 1},
    {kPropUnselectSound, "unselectSound", 1},
    {kPropBtnStyle, "btnStyle", 1},
};
const UiPropertyRecord kCheckProperties[] = {
    {kPropCheck, "check", 1},
    {kPropCheckStyle, "checkStyle", 1},
};
const UiPropertyRecord kRadioProperties[] = {
    {kPropGroup, "group", 1},
};

using controls::FindIn;
using controls::PushIds;
using controls::PushNames;

// ParseBtnStyle splits its text at whitespace, so a flag name in these tables must not contain
// any.
const ButtonFlagName kBtnStyleNames[] = {
    {BS_ENTER_AS_CLICK, "BS_ENTER_AS_CLICK"},
    {BS_SPACE_AS_CLICK, "BS_SPACE_AS_CLICK"},
    {BS_JOY_OK_AS_CLICK, "BS_JOY_OK_AS_CLICK"},
};
const ButtonFlagName kCheckStyleNames[] = {
    {CHS_CHECK_ON_MOUSE_DOWN, "CHS_CHECK_ON_MOUSE_DOWN"}, {CHS_CHECK_ON_MOUSE_UP, "CHS_CHECK_ON_MOUSE_UP"},
    {CHS_CHECK_ON_SPACE_DOWN, "CHS_CHECK_ON_SPACE_DOWN"}, {CHS_CHECK_ON_SPACE_UP, "CHS_CHECK_ON_SPACE_UP"},
    {CHS_CHECK_ON_ENTER_DOWN, "CHS_CHECK_ON_ENTER_DOWN"}, {CHS_CHECK_ON_ENTER_UP, "CHS_CHECK_ON_ENTER_UP"},
    {CHS_CHECK_ON_JOY_OK_DOWN, "CHS_CHECK_ON_JOY_OK_DOWN"}, {CHS_CHECK_ON_JOY_OK_UP, "CHS_CHECK_ON_JOY_OK_UP"},
};

// The index is the appearance id that ButtonAppearanceValue computes: twice the mouse state's
// position plus one for focus, with grayed at the end. Pressed with focus is 4 + 1 = 5,
// BA_PRESSED_FOCUSED. Reordering the names breaks that sum.
const char* const kButtonAppearanceNames[kButtonAppearanceCount] = {
    "BA_NORMAL", "BA_NORMAL_FOCUSED", "BA_OVERROLED", "BA_OVERROLED_FOCUSED",
    "BA_PRESSED", "BA_PRESSED_FOCUSED", "BA_GRAYED",
};
// Entry i names the appearance to try when i has nothing of its own. The chains have no loops and
// end at 0, whose -1 means no further fallback: 3 goes to 1, then 2, then 0.
const int32_t kButtonFallbacks[kButtonAppearanceCount] = {-1, 2, 0, 1, 2, 4, 0};

const char* const kCheckAppearanceNames[kCheckAppearanceCount] = {
    "CBA_NORMAL_UNCHECKED",           "CBA_NORMAL_CHECKED",
    "CBA_NORMAL_FOCUSED_UNCHECKED",   "CBA_NORMAL_FOCUSED_CHECKED",
    "CBA_OVERROLED_UNCHECKED",        "CBA_OVERROLED_CHECKED",
    "CBA_OVERROLED_FOCUSED_UNCHECKED", "CBA_OVERROLED_FOCUSED_CHECKED",
    "CBA_PRESSED_UNCHECKED",          "CBA_PRESSED_CHECKED",
    "CBA_PRESSED_FOCUSED_UNCHECKED",  "CBA_PRESSED_FOCUSED_CHECKED",
    "CBA_GRAYED_UNCHECKED",           "CBA_GRAYED_CHECKED",
};
// Ids come in unchecked/checked pairs, and a fallback keeps the check mark until 1 finally drops
// to 0: 11 goes to 3, 5, 1, 0. Unlike the push button table, pressed with focus (10, 11) falls
// back to normal with focus and not to plain pressed.
const int32_t kCheckFallbacks[kCheckAppearanceCount] = {-1, 0, 4, 5, 0, 1, 2, 3, 4, 5, 2, 3, 0, 1};

// A null or unknown name gives count, not -1, so callers have to compare with the count. That
// value is out of range for GetAppearanceName, which then returns null, and for
// GetFallbackAppearance, which returns -1.
int32_t FindName(const char* const* names, int32_t count, const char* name) {
    if (!name) return count;
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0) return i;
    return count;
}

// A style property: a text of flag names, else the value as an integer.
uint32_t StyleFromValue(const UiValue& value, const ButtonFlagName* table, int count) {
    // Text is read as flag names even when it holds digits: the string "3" matches no name and
    // gives 0, while the integer 3 sets two bits.
    if (value.Type() == kUiString) return ButtonWnd::ParseBtnStyle(value.ToString(), table, count);
    return static_cast<uint32_t>(value.AsInt());
}

}  // namespace

// ---------------------------------------------------------------------------
// ButtonWnd

ButtonWnd::ButtonWnd() {
    // Base constructors run first, so a derived button's own SetClassInfo call comes last. The
    // same order lets CheckButtonWnd replace the m_listsInUse value set below.
    SetClassInfo(&s_classInfo);
    m_style |= kWndAppearances;
    m_listsInUse = kButtonAppearanceCount;
    m_appearance = 0;
}

const ButtonFlagName* ButtonWnd::ButtonStyleNames(int& count) {
    count = int(sizeof kBtnStyleNames / sizeof kBtnStyleNames[0]);
    return kBtnStyleNames;
}

// Names come out in table order, separated by one space, in the form ParseBtnStyle reads back.
// Bits without a table entry are dropped, and a style of 0 gives an empty string.
std::string ButtonWnd::FormatBtnStyle(uint32_t style, const ButtonFlagName* table, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        if (style & table[i].value) {
            if (!text.empty()) text += ' ';
            text += table[i].name;
        }
    return text;
}

// Combines the flags of the words it recognises. Matching is case-sensitive, unknown words are
// skipped without an error, repeated words change nothing, and null or blank text gives 0.
uint32_t ButtonWnd::ParseBtnStyle(const char* text, const ButtonFlagName* table, int count) {
    uint32_t style = 0;
    if (!text) return 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
        const size_t length = size_t(p - start);
        // The word is empty only when whitespace ran up to the terminator, so continuing ends the
        // loop.
        if (!length) continue;
        // The lengths are compared as well because strncmp over the word's length alone would
        // accept a prefix: BS_ENTER would match BS_ENTER_AS_CLICK.
        for (int i = 0; i < count; ++i)
            if (std::strlen(table[i].name) == length && std::strncmp(table[i].name, start, length) == 0)
                style |= table[i].value;
    }
    return style;
}

// The built-in choice is skipped only if the script callback was called successfully and also
// answered true. In that case m_appearance stays as the script left it.
void ButtonWnd::RefreshAppearance() {
    bool answer = false;
    if (CallScriptBool(kCbUpdateAppearance, answer) && answer) return;
    UpdateAppearance();
}

// Drops a hover or press when the new bits make the window ignore the mouse, so that the state
// does not outlast the input that caused it. The test looks at the bits passed in, not at the
// style held so far.
void ButtonWnd::SetStyle(uint32_t bits) {
    if (bits & kWndIgnoreMouse) m_mouseState = kButtonMouseNormal;
    Wnd::SetStyle(bits);
}

// Grayed wins over mouse state and focus. Otherwise the result is 0, 2 or 4 for normal, over or
// pressed, plus 1 with keyboard focus; hovering over the focused button gives 3.
int32_t ButtonWnd::ButtonAppearanceValue() const {
    if (m_style & kWndGrayed) return BA_GRAYED;
    // Without the kUiHandleNone test, a button that has no handle yet would count as focused
    // whenever FocusWnd returned that same value.
    const int32_t focused =
        (g_uiManager && GetUiHandle() != kUiHandleNone && g_uiManager->FocusWnd() == GetUiHandle()) ? 1 : 0;
    switch (m_mouseState) {
        case kButtonMouseNormal: return focused;
        case kButtonMouseOver: return focused + 2;
        case kButtonMousePressed: return focused + 4;
        default: return 0;
    }
}

// A button without kWndAppearances stays at appearance 0 whatever its state, even when grayed.
void ButtonWnd::UpdateAppearance() {
    m_appearance = (m_style & kWndAppearances) ? ButtonAppearanceValue() : 0;
}

const char* ButtonWnd::GetAppearanceName(int32_t id) const {
    return (id >= 0 && id < kButtonAppearanceCount) ? kButtonAppearanceNames[id] : nullptr;
}

int32_t ButtonWnd::GetAppearanceByName(const char* name) const {
    return FindName(kButtonAppearanceNames, kButtonAppearanceCount, name);
}

int32_t ButtonWnd::GetFallbackAppearance(int32_t appearance) const {
    return (appearance >= 0 && appearance < kButtonAppearanceCount) ? kButtonFallbacks[appearance] : -1;
}

// Does nothing while the window is off screen or when no sound is found under the name, so
// handlers can call it without checking either.
void ButtonWnd::PlayButtonSound(const char* name) {
    if (!IsOnScreen()) return;
    if (UiSound* sound = GetSound(name)) sound->Play();
}

// Tests the manager's mouse position against the window's absolute rectangle. Left and top edges
// count as inside, right and bottom do not: with x 100 and width 50, 100 is inside and 150 is
// outside, so two touching buttons never both claim the shared edge.
bool ButtonWnd::IsMouseInside() const {
    if (!g_uiManager) return false;
    const float x = g_uiManager->GetMouseX(), y = g_uiManager->GetMouseY();
    const UiPoint p = AbsolutePosition();
    return p.x <= x && x < p.x + m_rect.w && p.y <= y && y < p.y + m_rect.h;
}

// A key press overwrote the hover state with pressed, so the state to return to is worked out
// afresh from where the mouse is now.
void ButtonWnd::ReleaseByKey() {
    m_mouseState = IsMouseInside() ? kButtonMouseOver : kButtonMouseNormal;
    RefreshAppearance();
}

bool ButtonWnd::OnMouseIn(float, float, UiHandle) {
    m_mouseState = kButtonMouseOver;
    RefreshAppearance();
    PlayButtonSound(m_selectSound);
    return false;
}

// Leaving also ends a pressed state, including one begun by a key that is still held.
bool ButtonWnd::OnMouseOut(UiHandle) {
    m_mouseState = kButtonMouseNormal;
    RefreshAppearance();
    PlayButtonSound(m_unselectSound);
    return false;
}

bool ButtonWnd::OnMouseLButtonDown(float, float, UiHandle) {
    // Focus is taken before the refresh so that ButtonAppearanceValue can already see it and
    // choose the focused variant of pressed.
    if (m_style & kWndFocusOnLButton) TakeKeyboardFocus();
    m_mouseState = kButtonMousePressed;
    RefreshAppearance();
    PlayButtonSound(m_clickSound);
    return false;
}

bool ButtonWnd::OnMouseLButtonUp(float, float, UiHandle) {
    // The release is taken to happen over the button, so there is no position test here, unlike in
    // ReleaseByKey.
    m_mouseState = kButtonMouseOver;
    RefreshAppearance();
    return false;
}

bool ButtonWnd::OnKeyboardKeyDown(int32_t key, UiHandle) {
    // Navigation gets each key first, and the click test below runs whatever it did. Enter and
    // space press the button only if their flag is set in m_btnStyle.
    HandleNavigationKey(key);
    if ((key == kKeyEnter && (m_btnStyle & BS_ENTER_AS_CLICK)) ||
        (key == kKeySpace && (m_btnStyle & BS_SPACE_AS_CLICK))) {
        m_mouseState = kButtonMousePressed;
        RefreshAppearance();
        PlayButtonSound(m_clickSound);
    }
    return false;
}

bool ButtonWnd::OnKeyboardKeyUp(int32_t key, UiHandle) {
    if ((key == kKeyEnter && (m_btnStyle & BS_ENTER_AS_CLICK)) ||
        (key == kKeySpace && (m_btnStyle & BS_SPACE_AS_CLICK)))
        ReleaseByKey();
    return false;
}

bool ButtonWnd::OnJoystickKeyDown(int32_t key, UiHandle, int32_t) {
    HandleNavigationKey(key);
    if (IsJoyOk(key) && (m_btnStyle & BS_JOY_OK_AS_CLICK)) {
        m_mouseState = kButtonMousePressed;
        RefreshAppearance();
        PlayButtonSound(m_clickSound);
    }
    return false;
}

bool ButtonWnd::OnJoystickKeyUp(int32_t key, UiHandle, int32_t) {
    // 276 presses but never releases.
    if ((key == kJoyOk || key == kJoyOkPad) && (m_btnStyle & BS_JOY_OK_AS_CLICK)) ReleaseByKey();
    return false;
}

void ButtonWnd::OnObtainKeyboardFocus() {
    Wnd::OnObtainKeyboardFocus();
    PlayButtonSound(m_selectSound);
}

// A hover or press from before the window was hidden is stale by now, so the button starts as
// normal and waits for new mouse input.
void ButtonWnd::OnAfterShowOnScreen() {
    Wnd::OnAfterShowOnScreen();
    m_mouseState = kButtonMouseNormal;
    RefreshAppearance();
}

// Index 0 is click, 1 select and 2 unselect, the same order as in SetSoundName. Another index
// gives an empty string, never null. The pointer refers to the member's own text, so do not keep
// it across a change of that sound.
const char* ButtonWnd::GetSoundName(int32_t index) const {
    switch (index) {
        case 0: return m_clickSound.CStr();
        case 1: return m_selectSound.CStr();
        case 2: return m_unselectSound.CStr();
        default: return "";
    }
}

void ButtonWnd::SetSoundName(int32_t index, const char* name) {
    // Null clears the sound name, so the assignments below never see a null pointer.
    if (!name) name = "";
    switch (index) {
        case 0: m_clickSound = name; break;
        case 1: m_selectSound = name; break;
        case 2: m_unselectSound = name; break;
        default: break;
    }
}

void ButtonWnd::RegisterProperties() { Wnd::RegisterProperties(); }

// The class's own table is searched before the base's, so a name present in both would resolve to
// the derived class.
const UiPropertyRecord* ButtonWnd::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = FindIn(kButtonProperties, name)) return r;
    return Wnd::FindProperty(name);
}

const UiPropertyRecord* ButtonWnd::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = FindIn(kButtonProperties, id)) return r;
    return Wnd::FindPropertyById(id);
}

// Base ids go in first and the class's own follow. GetPropertyNames keeps the same order, and the
// two should stay in step.
void ButtonWnd::GetPropertyIds(EngineArray<int32_t>& ids) {
    Wnd::GetPropertyIds(ids);
    PushIds(kButtonProperties, ids);
}

void ButtonWnd::GetPropertyNames(EngineArray<const char*>& names) {
    Wnd::GetPropertyNames(names);
    PushNames(kButtonProperties, names);
}

bool ButtonWnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropClickSound: out.SetString(m_clickSound.CStr()); return true;
        case kPropSelectSound: out.SetString(m_selectSound.CStr()); return true;
        case kPropUnselectSound: out.SetString(m_unselectSound.CStr()); return true;
        case kPropBtnStyle: {
            int count = 0;
            const ButtonFlagName* names = ButtonStyleNames(count);
            out.SetString(FormatBtnStyle(m_btnStyle, names, count).c_str());
            return true;
        }
        default: return Wnd::GetProperty(id, out);
    }
}

bool ButtonWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropClickSound:
        case kPropSelectSound:
        case kPropUnselectSound: out.SetString(""); return true;
        // The default is the integer 0, while GetProperty returns the style as text. SetProperty
        // accepts both forms, and the empty text of a style without flags also parses to 0.
        case kPropBtnStyle: out.SetInt(0); return true;
        default: return Wnd::GetDefaultPropertyValue(id, out);
    }
}

bool ButtonWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    switch (id) {
        case kPropClickSound: SetSoundName(0, value.ToString()); return true;
        case kPropSelectSound: SetSoundName(1, value.ToString()); return true;
        case kPropUnselectSound: SetSoundName(2, value.ToString()); return true;
        case kPropBtnStyle: {
            int count = 0;
            const ButtonFlagName* names = ButtonStyleNames(count);
            // Replaces the whole style; flags that the value does not mention are cleared.
            m_btnStyle = StyleFromValue(value, names, count);
            return true;
        }
        default: return Wnd::SetProperty(id, value, reference);
    }
}

// ---------------------------------------------------------------------------
// CheckButtonWnd

CheckButtonWnd::CheckButtonWnd() {
    SetClassInfo(&s_classInfo);
    m_listsInUse = kCheckAppearanceCount;
}

// Leaves exactly one flag of each down/up pair: down if it was set, even together with up, and up
// otherwise. A style of 0 therefore becomes the four up flags, and mouse down plus mouse up
// becomes mouse down with the other three up flags. This depends on each up flag being the bit
// just above its down flag and on the pairs being two bits apart.
uint32_t CheckButtonWnd::NormalizeCheckStyle(uint32_t style) {
    uint32_t out = 0;
    for (uint32_t down = CHS_CHECK_ON_MOUSE_DOWN; down <= CHS_CHECK_ON_JOY_OK_DOWN; down <<= 2)
        out |= (style & down) ? down : (down << 1);
    return out;
}

const ButtonFlagName* CheckButtonWnd::CheckStyleNames(int& count) {
    count = int(sizeof kCheckStyleNames / sizeof kCheckStyleNames[0]);
    return kCheckStyleNames;
}

// Doubles the push button's id and adds the check mark: pressed with focus and checked is 2 * 5 +
// 1 = 11, CBA_PRESSED_FOCUSED_CHECKED. Without kWndAppearances just 0 and 1 are used, the normal
// unchecked and checked looks.
void CheckButtonWnd::UpdateAppearance() {
    const int32_t checked = m_checked ? 1 : 0;
    if (!(m_style & kWndAppearances))
        m_appearance = checked;
    else
        m_appearance = 2 * ButtonAppearanceValue() + checked;
}

const char* CheckButtonWnd::GetAppearanceName(int32_t id) const {
    return (id >= 0 && id < kCheckAppearanceCount) ? kCheckAppearanceNames[id] : nullptr;
}

int32_t CheckButtonWnd::GetAppearanceByName(const char* name) const {
    return FindName(kCheckAppearanceNames, kCheckAppearanceCount, name);
}

int32_t CheckButtonWnd::GetFallbackAppearance(int32_t appearance) const {
    return (appearance >= 0 && appearance < kCheckAppearanceCount) ? kCheckFallbacks[appearance] : -1;
}

void CheckButtonWnd::Check(bool checked, int32_t reason) {
    // An unchanged state causes no callback and no event, which also keeps handlers that call
    // Check again with the same state from looping.
    if (checked == m_checked) return;
    // The new state is stored before the callback, so a script that asks IsChecked sees the new
    // value. If the script answers true, neither the refresh nor the event follows, unless it
    // calls OnCheckStateChanged itself.
    m_checked = checked;
    bool answer = false;
    if (CallScriptBool(kCbOnCheckStateChanged, answer, {reason}) && answer) return;
    OnCheckStateChanged(reason);
}

// The default reaction to a change, also callable from script. The look is refreshed before the
// event is sent, so m_appearance is not left for listeners to update.
void CheckButtonWnd::OnCheckStateChanged(int32_t reason) {
    RefreshAppearance();
    PostCheckEvent(m_checked, reason);
}

// Sends the reason as the first value and the new state as the second. The handlers here pass 1
// for mouse, 0 for keyboard and 3 for joystick, while changes made through properties or group
// conflicts use -1. Without a manager the event is dropped.
void CheckButtonWnd::PostCheckEvent(bool checked, int32_t reason) {
    if (!g_uiManager) return;
    UiValue v1, v2;
    v1.SetInt(reason);
    v2.SetBool(checked);
    g_uiManager->SendUiEvent(kUiEventBtnCheck, GetUiHandle(), -1, kDeliverThisFrame, v1, v2);
}

bool CheckButtonWnd::OnMouseLButtonDown(float x, float y, UiHandle handle) {
    // The push button part runs first so that the mouse state is already pressed when a toggle
    // refreshes the look.
    ButtonWnd::OnMouseLButtonDown(x, y, handle);
    if (m_checkStyle & CHS_CHECK_ON_MOUSE_DOWN) ToggleByInput(1);
    return false;
}

bool CheckButtonWnd::OnMouseLButtonUp(float x, float y, UiHandle handle) {
    ButtonWnd::OnMouseLButtonUp(x, y, handle);
    if (MouseUpChecks()) ToggleByInput(1);
    return false;
}

bool CheckButtonWnd::OnKeyboardKeyDown(int32_t key, UiHandle handle) {
    ButtonWnd::OnKeyboardKeyDown(key, handle);
    // These flags are separate from m_btnStyle: space can toggle the check without showing a press
    // or playing the click sound, and the other way round.
    if ((key == kKeySpace && (m_checkStyle & CHS_CHECK_ON_SPACE_DOWN)) ||
        (key == kKeyEnter && (m_checkStyle & CHS_CHECK_ON_ENTER_DOWN)))
        ToggleByInput(0);
    return false;
}

bool CheckButtonWnd::OnKeyboardKeyUp(int32_t key, UiHandle handle) {
    ButtonWnd::OnKeyboardKeyUp(key, handle);
    if ((key == kKeySpace && (m_checkStyle & CHS_CHECK_ON_SPACE_UP)) ||
        (key == kKeyEnter && (m_checkStyle & CHS_CHECK_ON_ENTER_UP)))
        ToggleByInput(0);
    return false;
}

bool CheckButtonWnd::OnJoystickKeyDown(int32_t key, UiHandle handle, int32_t deviceKind) {
    ButtonWnd::OnJoystickKeyDown(key, handle, deviceKind);
    if (IsJoyOk(key) && (m_checkStyle & CHS_CHECK_ON_JOY_OK_DOWN)) ToggleByInput(3);
    return false;
}

bool CheckButtonWnd::OnJoystickKeyUp(int32_t key, UiHandle handle, int32_t deviceKind) {
    ButtonWnd::OnJoystickKeyUp(key, handle, deviceKind);
    if (JoyUpChecks(key) && (m_checkStyle & CHS_CHECK_ON_JOY_OK_UP)) ToggleByInput(3);
    return false;
}

void CheckButtonWnd::RegisterProperties() { ButtonWnd::RegisterProperties(); }

const UiPropertyRecord* CheckButtonWnd::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = FindIn(kCheckProperties, name)) return r;
    return ButtonWnd::FindProperty(name);
}

const UiPropertyRecord* CheckButtonWnd::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = FindIn(kCheckProperties, id)) return r;
    return ButtonWnd::FindPropertyById(id);
}

void CheckButtonWnd::GetPropertyIds(EngineArray<int32_t>& ids) {
    ButtonWnd::GetPropertyIds(ids);
    PushIds(kCheckProperties, ids);
}

void CheckButtonWnd::GetPropertyNames(EngineArray<const char*>& names) {
    ButtonWnd::GetPropertyNames(names);
    PushNames(kCheckProperties, names);
}

bool CheckButtonWnd::GetProperty(int32_t id, UiValue& out) {
    switch (id) {
        case kPropCheck: out.SetBool(m_checked); return true;
        case kPropCheckStyle: {
            int count = 0;
            const ButtonFlagName* names = CheckStyleNames(count);
            out.SetString(FormatBtnStyle(m_checkStyle, names, count).c_str());
            return true;
        }
        default: return ButtonWnd::GetProperty(id, out);
    }
}

bool CheckButtonWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    switch (id) {
        case kPropCheck: out.SetBool(false); return true;
        case kPropCheckStyle: out.SetInt(0); return true;
        default: return ButtonWnd::GetDefaultPropertyValue(id, out);
    }
}

bool CheckButtonWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    switch (id) {
        // Goes through Check and not straight to m_checked, so setting the property to a different
        // state also runs the script callback and sends the event.
        case kPropCheck: Check(value.AsBool(), -1); return true;
        case kPropCheckStyle: {
            int count = 0;
            const ButtonFlagName* names = CheckStyleNames(count);
            SetCheckStyle(StyleFromValue(value, names, count));
            return true;
        }
        default: return ButtonWnd::SetProperty(id, value, reference);
    }
}

// ---------------------------------------------------------------------------
// RadioButtonWnd

RadioButtonWnd::RadioButtonWnd() { SetClassInfo(&s_classInfo); }

// Packs reason and state into the first value, and parent handle and group into the second,
// because listeners need them to recognise their group. A mouse check in group 3 under parent
// handle 40 sends (1, 1) and (40, 3). OnGroupCheck reads the same positions, so change both
// together.
void RadioButtonWnd::PostCheckEvent(bool checked, int32_t reason) {
    if (!g_uiManager) return;
    const Wnd* parent = GetParent();
    UiValue v1, v2;
    v1.SetPointI(reason, checked ? 1 : 0);
    v2.SetPointI(parent ? parent->GetUiHandle() : -1, m_group);
    g_uiManager->SendUiEvent(kUiEventBtnRadioCheck, GetUiHandle(), -1, kDeliverThisFrame, v1, v2);
}

// Each radio button subscribes under its own handle, since it has to hear checks made by its
// neighbours.
void RadioButtonWnd::SubscribeOnEvents() {
    CheckButtonWnd::SubscribeOnEvents();
    if (g_uiManager && g_uiManager->Events()) g_uiManager->Events()->Subscribe(GetUiHandle(), kUiEventBtnRadioCheck);
}

bool RadioButtonWnd::OnUiEvent(const UiEvent& event) {
    if (event.id != kUiEventBtnRadioCheck) return CheckButtonWnd::OnUiEvent(event);
    OnGroupCheck(event);
    return true;
}

// Unchecks this button when another one with the same parent and group was checked. Its own event
// is ignored, or it would undo the check it has just made. Group -1 means no group, and a button
// without a parent has no neighbours to yield to.
void RadioButtonWnd::OnGroupCheck(const UiEvent& event) {
    if (event.sender == GetUiHandle() || m_group == -1 || !GetParent()) return;
    const auto first = event.value1.AsPointI();
    const auto second = event.value2.AsPointI();
    // Events that report an unchecked state are ignored. The Check(false) here sends such an event
    // itself, so the exchange ends there instead of clearing the newly checked button. The
    // original reason is passed on.
    if (second[0] == GetParent()->GetUiHandle() && second[1] == m_group && first[1] != 0) Check(false, first[0]);
}

void RadioButtonWnd::OnAfterAddToParent(Wnd* parent) {
    // The base handler comes first; the conflict search then goes through the new parent's
    // children.
    CheckButtonWnd::OnAfterAddToParent(parent);
    ResolveGroupConflict();
}

void RadioButtonWnd::SetGroupId(int32_t group) {
    m_group = group;
    ResolveGroupConflict();
}

// When a checked button joins a group that already has a checked one, the newcomer gives way. This
// is the reverse of a click, where the newly checked button wins and the event clears the rest.
// Buttons that are unchecked, have no parent or have group -1 are left alone.
void RadioButtonWnd::ResolveGroupConflict() {
    Wnd* parent = GetParent();
    if (!m_checked || !parent || m_group == -1) return;
    for (Wnd* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
        // A parent can hold children of other kinds; the cast gives null for those and they are
        // passed over.
        const auto* other = dynamic_cast<const RadioButtonWnd*>(child);
        if (child == this || !other) continue;
        if (other->m_group == m_group && other->m_checked) {
            Check(false, -1);
            // One rival is enough: this button is now unchecked and cannot conflict with further
            // siblings.
            return;
        }
    }
}

void RadioButtonWnd::RegisterProperties() { CheckButtonWnd::RegisterProperties(); }

const UiPropertyRecord* RadioButtonWnd::FindProperty(const char* name) {
    if (const UiPropertyRecord* r = FindIn(kRadioProperties, name)) return r;
    return CheckButtonWnd::FindProperty(name);
}

const UiPropertyRecord* RadioButtonWnd::FindPropertyById(int32_t id) {
    if (const UiPropertyRecord* r = FindIn(kRadioProperties, id)) return r;
    return CheckButtonWnd::FindPropertyById(id);
}

void RadioButtonWnd::GetPropertyIds(EngineArray<int32_t>& ids) {
    CheckButtonWnd::GetPropertyIds(ids);
    PushIds(kRadioProperties, ids);
}

void RadioButtonWnd::GetPropertyNames(EngineArray<const char*>& names) {
    CheckButtonWnd::GetPropertyNames(names);
    PushNames(kRadioProperties, names);
}

bool RadioButtonWnd::GetProperty(int32_t id, UiValue& out) {
    if (id == kPropGroup) {
        out.SetInt(m_group);
        return true;
    }
    return CheckButtonWnd::GetProperty(id, out);
}

bool RadioButtonWnd::GetDefaultPropertyValue(int32_t id, UiValue& out) {
    if (id == kPropGroup) {
        out.SetInt(-1);
        return true;
    }
    return CheckButtonWnd::GetDefaultPropertyValue(id, out);
}

bool RadioButtonWnd::SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) {
    if (id == kPropGroup) {
        // Uses SetGroupId so that a button already checked is tested against its new group at
        // once.
        SetGroupId(value.AsInt());
        return true;
    }
    return CheckButtonWnd::SetProperty(id, value, reference);
}

// ---------------------------------------------------------------------------
// Script methods and installation

namespace {

using A = ScriptMethodArgs;
using namespace native_push;

ButtonWnd* SB(A* a) { return static_cast<ButtonWnd*>(a->Self<ButtonWnd>(ButtonWnd::s_classInfo)); }
CheckButtonWnd* SC(A* a) { return static_cast<CheckButtonWnd*>(a->Self<CheckButtonWnd>(CheckButtonWnd::s_classInfo)); }
RadioButtonWnd* SR(A* a) { return static_cast<RadioButtonWnd*>(a->Self<RadioButtonWnd>(RadioButtonWnd::s_classInfo)); }

// Script arguments are read from index 1. Each method tests the object from SB and, if it is null,
// does nothing or returns a neutral value such as 0 or false. The null row closes the table and
// has to stay last.
const ScriptMethod kButtonMethods[] = {
    {"GetMouseState", [](A* a) { auto* b = SB(a); return I(a, b ? b->GetMouseState() : 0); }},
    {"SetBtnStyle",
     [](A* a) {
         if (auto* b = SB(a)) b->SetBtnStyle(a->GetUInt(1));
         return 0;
     }},
    {"GetBtnStyle", [](A* a) { auto* b = SB(a); return U(a, b ? b->GetBtnStyle() : 0u); }},
    {"AddBtnStyle",
     [](A* a) {
         if (auto* b = SB(a)) b->SetBtnStyle(b->GetBtnStyle() | a->GetUInt(1));
         return 0;
     }},
    {"RemoveBtnStyle",
     [](A* a) {
         if (auto* b = SB(a)) b->SetBtnStyle(b->GetBtnStyle() & ~a->GetUInt(1));
         return 0;
     }},
    {"HasBtnStyle", [](A* a) { auto* b = SB(a); return B(a, b && (b->GetBtnStyle() & a->GetUInt(1)) != 0); }},
    {nullptr, nullptr},
};

const ScriptMethod kCheckMethods[] = {
    {"IsChecked", [](A* a) { auto* c = SC(a); return B(a, c && c->IsChecked()); }},
    {"Check",
     [](A* a) {
         if (auto* c = SC(a)) {
             const bool checked = a->GetBool(1);
             c->Check(checked, a->GetInt(2));
         }
         return 0;
     }},
    {"SetCheckStyle",
     [](A* a) {
         if (auto* c = SC(a)) c->SetCheckStyle(a->GetUInt(1));
         return 0;
     }},
    {"GetCheckStyle", [](A* a) { auto* c = SC(a); return U(a, c ? c->GetCheckStyle() : 0u); }},
    {"AddCheckStyle",
     [](A* a) {
         if (auto* c = SC(a)) c->SetCheckStyle(c->GetCheckStyle() | a->GetUInt(1));
         return 0;
     }},
    {"RemoveCheckStyle",
     [](A* a) {
         if (auto* c = SC(a)) c->SetCheckStyle(c->GetCheckStyle() & ~a->GetUInt(1));
         return 0;
     }},
    {"HasCheckStyle", [](A* a) { auto* c = SC(a); return B(a, c && (c->GetCheckStyle() & a->GetUInt(1)) != 0); }},
    {"OnCheckStateChanged",
     [](A* a) {
         // Lets a script callback that answers true, and so suppresses the default reaction, still
         // run it at a moment of its own choosing.
         if (auto* c = SC(a)) c->OnCheckStateChanged(a->GetInt(1));
         return 0;
     }},
    {nullptr, nullptr},
};

const ScriptMethod kRadioMethods[] = {
    {"GetGroupId", [](A* a) { auto* r = SR(a); return I(a, r ? r->GetGroupId() : -1); }},
    {"SetGroupId",
     [](A* a) {
         if (auto* r = SR(a)) r->SetGroupId(a->GetInt(1));
         return 0;
     }},
    {nullptr, nullptr},
};

UiObj* NewButton() { return new ButtonWnd(); }
UiObj* NewCheckButton() { return new CheckButtonWnd(); }
UiObj* NewRadioButton() { return new RadioButtonWnd(); }

}  // namespace

// Each record points to its base class's record, from radio to check to push button to Wnd, and
// adds only the methods new at its own level.
ClassInfo ButtonWnd::s_classInfo("ButtonWnd", sizeof(ButtonWnd), nullptr, DestroyClassInstance, &Wnd::s_classInfo,
                                 kButtonMethods);
ClassInfo CheckButtonWnd::s_classInfo("CheckButtonWnd", sizeof(CheckButtonWnd), nullptr, DestroyClassInstance,
                                      &ButtonWnd::s_classInfo, kCheckMethods);
ClassInfo RadioButtonWnd::s_classInfo("RadioButtonWnd", sizeof(RadioButtonWnd), nullptr, DestroyClassInstance,
                                      &CheckButtonWnd::s_classInfo, kRadioMethods);

// Registers every class twice under one name: a factory that creates the window and the record
// that describes it to scripts. The strings must match those in the ClassInfo records above.
void InstallButtonClasses() {
    DefaultUiClassRegistry::SetFactory("ButtonWnd", NewButton);
    DefaultUiClassRegistry::SetFactory("CheckButtonWnd", NewCheckButton);
    DefaultUiClassRegistry::SetFactory("RadioButtonWnd", NewRadioButton);
    SetUiScriptClassRecord("ButtonWnd", &ButtonWnd::s_classInfo);
    SetUiScriptClassRecord("CheckButtonWnd", &CheckButtonWnd::s_classInfo);
    SetUiScriptClassRecord("RadioButtonWnd", &RadioButtonWnd::s_classInfo);
}

}  // namespace vk2
