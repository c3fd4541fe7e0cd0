// The UI manager's input routing: focus, mouse capture, hover, clicks, keys,
// game pads, tooltips and the cursor. Every routed call bubbles from its
// start window up to the root: a window's F_ callback answers when its table
// defines one, else its native handler; a true answer stops the walk.
#include <bit>
#include <cmath>

#include "app/input/impulse_manager.h"
#include "app/input/input_devices.h"
#include "core/console/cvar_table.h"
#include "render/device/render_device.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "ui/services/ui_widget_services.h"
#include "ui/input/ui_pad_input.h"
#include "ui/manager/ui_manager.h"
#include "ui/services/ui_widget_windows.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// Reads the console variable on each call, so a changed level takes effect at the next test.
int32_t EnableStatus() { return cvars::ui_enableStatus.GetInt(); }

// Ids passed to CallScript and CallScriptBool. The names ending in 1 serve the second pad, the
// plain ones the first.
enum : int32_t {
    kCbKeyDown = 3,
    kCbKeyUp = 4,
    kCbMouseMove = 17,
    kCbMouseWheel = 18,
    kCbJoyKeyDown = 19,
    kCbJoyKeyDown1 = 20,
    kCbJoyKeyUp = 21,
    kCbJoyKeyUp1 = 22,
    kCbJoyMove = 23,
    kCbJoyMove1 = 24,
    kCbObtainFocus = 25,
    kCbLostFocus = 26,
    kCbCaptureMouse = 27,
    kCbReleaseCapture = 28,
    kCbMouseIn = 29,
    kCbMouseOut = 30,
};

// Callback ids by button 0 left, 1 right, 2 middle.
constexpr int32_t kCbDown[3] = {5, 9, 7};
// Indexed by button, while the ids run left, middle, right: 5 and 6 are left, 7 and 8 middle, 9
// and 10 right. Button 1 (right) therefore finds 10 here, not 8.
constexpr int32_t kCbUp[3] = {6, 10, 8};
constexpr int32_t kCbClick[3] = {11, 13, 12};
constexpr int32_t kCbDblClick[3] = {14, 16, 15};

// True for the window itself as well as for its descendants. Null on either side gives false, so
// callers pass GetWindow results straight in without testing them.
bool Inside(const Wnd* w, const Wnd* outer) { return w && outer && (w == outer || w->IsChildOf(outer)); }

// The kind handed to the pad key callbacks: 0 while the primary XInput pad is connected, otherwise
// 2. PollPads passes the same two values with stick moves.
int32_t DeviceKind() {
    InputDevices* d = GetInputDevices();
    return (d && d->primaryPad >= 0 && IsXInputPadConnected(d->primaryPad)) ? 0 : 2;
}

}  // namespace

// Calls the functor on start and then on each ancestor until one answers true. Returns false when
// the root is passed without an answer, or when the chain breaks because a callback removed the
// parent.
template <typename Call>
bool UiManager::Bubble(Wnd* start, Call call) {
    Wnd* w = start;
    while (w) {
        Wnd* parent = w->GetParent();
        // The parent's handle is read before the call: afterwards w itself may be gone and must
        // not be touched.
        const UiHandle parentHandle = parent ? parent->GetUiHandle() : kUiHandleNone;
        if (call(w)) return true;
        // A callback may have removed windows: go on only with a live parent.
        w = (parentHandle != kUiHandleNone) ? GetWindow(parentHandle) : nullptr;
        // The handle may by now belong to another window. Only the same pointer under the same
        // handle counts as the parent; otherwise the walk ends.
        if (w && w != parent) w = nullptr;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Hit testing, focus and capture

Wnd* UiManager::FindWindowUnderMouse(Wnd* start, float x, float y, bool skipIgnoring) const {
    // Searches depth first from the last child backwards, so among overlapping siblings the later
    // one wins. The rectangle of start itself is never tested, only those of its descendants:
    // called on the root, it can answer the root for any point.
    if (!start) return nullptr;
    for (Wnd* c = start->GetLastChild(); c; c = c->GetPrevSibling()) {
        // A window playing its hide animation is seen, never hit: the
        // pointer goes to what lies under it.
        if (c->IsInDelayedUnlinkState()) continue;
        const UiPoint p = c->AbsolutePosition();
        const UiRect r = c->GetRect();
        // The right and bottom edges are outside: a window at x 100 with width 50 takes 100 up to,
        // but not including, 150. A child sticking out of its parent is not found there, since the
        // parent must hold the point first.
        if (x >= p.x && x < p.x + r.w && y >= p.y && y < p.y + r.h) {
            if (Wnd* hit = FindWindowUnderMouse(c, x, y, skipIgnoring)) return hit;
        }
    }
    // Tested after the children, so an ignoring window can still hold children that are hit. The
    // null answer lets the caller go on to the siblings beneath.
    if (skipIgnoring && (start->GetStyle() & kWndIgnoreMouse)) return nullptr;
    return start;
}

// The window that mouse input starts from. A live capture takes everything wherever the pointer
// is, but a closing one is passed over. The result is null when there is no root, or when nothing
// but ignoring windows lies under the pointer.
Wnd* UiManager::MouseTarget() const {
    if (Wnd* capture = GetWindow(m_captureWnd))
        if (!capture->IsClosing()) return capture;
    return FindWindowUnderMouse(GetWindow(0), m_mouseX, m_mouseY, true);
}

// Returns whether the request was accepted. A refusal leaves the present focus untouched.
bool UiManager::SetKeyboardFocus(UiHandle handle) {
    if (handle == kUiHandleNone) {
        ChangeFocus(0);
        return true;
    }
    Wnd* w = GetWindow(handle);
    if (!w || !w->IsOnScreen()) return false;
    // Follows default children for as long as each window passes the focus on. A window with the
    // flag but no default child keeps the focus itself.
    while (w && (w->GetStyle() & kWndFocusToChild)) {
        Wnd* child = w->GetDefaultActivatableChild();
        if (!child) break;
        w = child;
    }
    if (!w) {
        ChangeFocus(0);
        return true;
    }
    // Tests the window the walk ended at, not the one asked for, so a container is refused when
    // its default child takes no focus.
    if (w->GetStyle() & kWndNoFocus) return false;
    ChangeFocus(w->GetUiHandle());
    return true;
}

void UiManager::ChangeFocus(UiHandle handle) {
    if (handle == m_focusWnd) return;
    const UiHandle old = m_focusWnd;
    // Set before the callbacks run, so a handler that reads FocusWnd already sees the new window.
    // The old one is told first, then the new one.
    m_focusWnd = handle;
    if (Wnd* w = GetWindow(old)) {
        if (!w->CallScript(kCbLostFocus, nullptr)) w->OnLostKeyboardFocus();
    }
    if (Wnd* w = GetWindow(handle)) {
        if (!w->CallScript(kCbObtainFocus, nullptr)) w->OnObtainKeyboardFocus();
    } else {
        // The handle names no live window: store none rather than keep a dead handle.
        m_focusWnd = kUiHandleNone;
    }
}

// Every ancestor reached gets the handle of the window the pointer left, so it can tell its own
// case from that of a child.
void UiManager::MouseOut(Wnd* w) {
    const UiHandle h = w->GetUiHandle();
    Bubble(w, [&](Wnd* a) {
        bool answer = false;
        if (!a->CallScriptBool(kCbMouseOut, answer, {h})) answer = a->OnMouseOut(h);
        return answer;
    });
}

void UiManager::MouseIn(Wnd* w) {
    const UiHandle h = w->GetUiHandle();
    Bubble(w, [&](Wnd* a) {
        // Worked out anew for each window of the walk, as each expects the pointer in its own
        // coordinates.
        const float lx = a->XToWindow(m_mouseX), ly = a->YToWindow(m_mouseY);
        bool answer = false;
        if (!a->CallScriptBool(kCbMouseIn, answer, {lx, ly, h})) answer = a->OnMouseIn(lx, ly, h);
        return answer;
    });
}

// The return value is the previous capture in all cases, so it does not tell a refusal from a
// success; GetMouseCapture does. Passing kUiHandleNone releases the capture.
UiHandle UiManager::CaptureMouse(UiHandle handle) {
    const UiHandle previous = m_captureWnd;
    if (handle == m_captureWnd) return previous;
    Wnd* next = nullptr;
    if (handle != kUiHandleNone) {
        next = GetWindow(handle);
        if (!next || !next->IsOnScreen() || (next->GetStyle() & kWndIgnoreMouse)) return previous;
    }
    if (Wnd* old = GetWindow(m_captureWnd)) {
        if (!(old->GetStyle() & kWndIgnoreMouse)) {
            if (!old->CallScript(kCbReleaseCapture, nullptr)) old->OnReleaseMouseCapture();
            // The release callback may have removed the window, so its handle is looked up again
            // before MouseOut uses it.
            if (GetWindow(previous) == old) MouseOut(old);
        }
    } else if (Wnd* hover = GetWindow(m_hoverWnd)) {
        // With no capture to end, the hovered window is the one that loses the pointer, unless it
        // is the one taking the capture.
        if (hover != next && !(hover->GetStyle() & kWndIgnoreMouse)) MouseOut(hover);
    }
    if (next && GetWindow(handle) == next) {
        // A window already hovered gets no MouseIn here. The handle is checked again afterwards,
        // because MouseIn runs callbacks too.
        if (handle != m_hoverWnd) MouseIn(next);
        if (GetWindow(handle) == next && !next->CallScript(kCbCaptureMouse, nullptr)) next->OnCaptureMouse();
    }
    // Stored last: during the callbacks above, GetMouseCapture still reports the previous window.
    m_captureWnd = handle;
    return previous;
}

void UiManager::SetDefaultCursor(const char* name) {
    // The manager holds a reference on its default cursor and gives it back before taking another.
    // A null or empty name leaves no default.
    if (m_defaultCursor != kUiResourceNone) ReleaseResourceHandle(m_defaultCursor);
    m_defaultCursor = (name && *name) ? GetResourceHandleByName(name, kResCursor) : kUiResourceNone;
}

// ---------------------------------------------------------------------------
// Keys and game pads

bool UiManager::OnKey(int32_t key, bool down) {
    Wnd* focus = GetWindow(m_focusWnd);
    if (!focus || !focus->IsOnScreen() || focus->IsClosing()) return false;
    // Copied because a callback may move the focus during the walk; each ancestor is still told
    // the window where the key began.
    const UiHandle h = m_focusWnd;
    return Bubble(focus, [&](Wnd* a) {
        bool answer = false;
        // The return value says whether the script took the call, and answer holds what it
        // replied. A script that replies false still replaces the native handler; the key then
        // goes on to the parent.
        if (!a->CallScriptBool(down ? kCbKeyDown : kCbKeyUp, answer, {key, h}))
            answer = down ? a->OnKeyboardKeyDown(key, h) : a->OnKeyboardKeyUp(key, h);
        return answer;
    });
}

bool UiManager::OnTextInput(int32_t codePoint) {
    Wnd* focus = GetWindow(m_focusWnd);
    if (!focus || !focus->IsOnScreen() || focus->IsClosing()) return false;
    const UiHandle h = m_focusWnd;
    // Typed text has no script callback here, so only the native handlers are asked.
    return Bubble(focus, [&](Wnd* a) { return a->OnTextInput(codePoint, h); });
}

bool UiManager::OnJoystickKey(int32_t key, bool down) {
    Wnd* focus = GetWindow(m_focusWnd);
    if (!focus || focus->IsClosing()) return false;
    const UiHandle h = m_focusWnd;
    const int32_t kind = DeviceKind();
    const bool second = IsSecondPadKey(key);
    // The second pad has its own callbacks: a press gives 20 instead of 19, a release 22 instead
    // of 21.
    const int32_t cb = down ? (second ? kCbJoyKeyDown1 : kCbJoyKeyDown) : (second ? kCbJoyKeyUp1 : kCbJoyKeyUp);
    return Bubble(focus, [&](Wnd* a) {
        bool answer = false;
        if (a->CallScriptBool(cb, answer, {key, h, kind})) return answer;
        if (down) return second ? a->OnJoystickKeyDown_1(key, h, kind) : a->OnJoystickKeyDown(key, h, kind);
        return second ? a->OnJoystickKeyUp_1(key, h, kind) : a->OnJoystickKeyUp(key, h, kind);
    });
}

bool UiManager::OnJoystickMove(const float axes[8], int32_t hat, int32_t pad, int32_t deviceKind) {
    Wnd* focus = GetWindow(m_focusWnd);
    if (!focus || focus->IsClosing()) return false;
    const UiHandle h = m_focusWnd;
    return Bubble(focus, [&](Wnd* a) {
        bool answer = false;
        if (a->CallScriptBool(pad == 1 ? kCbJoyMove1 : kCbJoyMove, answer,
                              {axes[0], axes[1], axes[2], axes[3], axes[4], axes[5], axes[6], axes[7], hat, h,
                               deviceKind}))
            return answer;
        return pad == 1 ? a->OnJoystickMove_1(axes, hat, h, deviceKind) : a->OnJoystickMove(axes, hat, h, deviceKind);
    });
}

// Reads the pads once per call and sends a move for each valid one, whether or not a stick has
// moved. Runs only in the UI control mode with ui_joy set.
void UiManager::PollPads() {
    if (GetControlMode() != kControlUi || cvars::ui_joy.GetInt() == 0) return;
    InputDevices* d = GetInputDevices();
    if (!d) return;
    auto validPad = [](int p) { return p >= 0 && p < 4 && IsXInputPadConnected(p); };
    if (validPad(d->primaryPad)) {
        // The secondary pad goes first and is reported as pad 1, the primary as pad 0. Without a
        // valid secondary, only the primary is sent.
        const int pads[2] = {d->secondaryPad, d->primaryPad};
        for (int k = 0; k < 2; ++k) {
            if (!validPad(pads[k])) continue;
            const plat::GamepadState& g = d->Pad(pads[k]);
            const float values[4] = {float(g.thumbLX), float(g.thumbLY), float(g.thumbRX), float(g.thumbRY)};
            const int32_t pad = (k == 0) ? 1 : 0;
            float deltas[4];
            m_pads[pad].UpdateSticks(values, deltas);
            // Layout for the handlers: left stick x and y, their deltas, then right stick x and y
            // and their deltas. XInput pads have no hat here, hence the -1 below.
            const float axes[8] = {values[0], values[1], deltas[0], deltas[1], values[2], values[3], deltas[2], deltas[3]};
            OnJoystickMove(axes, -1, pad, 0);
        }
        // While the primary XInput pad is connected, the plain joystick is not read at all.
        return;
    }
    if (!d->JoystickValid()) return;
    const plat::JoystickState& j = d->Joystick();
    const float values[4] = {float(j.lX), float(j.lY), 0.0f, 0.0f};
    float deltas[4];
    m_pads[0].UpdateSticks(values, deltas);
    // The cast turns a POV of 0xFFFFFFFF into -1, the same value XInput pads pass for the hat.
    const int32_t hat = static_cast<int32_t>(j.rgdwPOV[0]);
    // Hat changes are turned into pad key presses and releases, sent before the move of the same
    // poll.
    m_pads[0].UpdateHat(hat, [&](int32_t key, bool down) { OnJoystickKey(key, down); });
    const float axes[8] = {values[0], values[1], deltas[0], deltas[1], 0.0f, 0.0f, 0.0f, 0.0f};
    OnJoystickMove(axes, hat, 0, 2);
}

// ---------------------------------------------------------------------------
// Mouse

bool UiManager::OnMouseButton(int32_t button, bool down) {
    // The button indexes the three-entry id tables below, so other values must stop here.
    if (button < 0 || button > 2) return false;
    Wnd* target = MouseTarget();
    if (!target) return false;
    const UiHandle h = target->GetUiHandle();
    // A left or right press outside the open combo and its children closes the list before the
    // press is delivered. The middle button leaves it open.
    if (down && button <= 1) {
        Wnd* combo = GetWindow(m_openComboWnd);
        if (combo && combo != target && !target->IsChildOf(combo)) {
            CloseComboList(combo);
            m_openComboWnd = kUiHandleNone;
        }
    }
    const int32_t cb = down ? kCbDown[button] : kCbUp[button];
    const bool answer = Bubble(target, [&](Wnd* a) {
        const float lx = a->XToWindow(m_mouseX), ly = a->YToWindow(m_mouseY);
        bool r = false;
        if (a->CallScriptBool(cb, r, {lx, ly, h})) return r;
        switch (button) {
            case 0: return down ? a->OnMouseLButtonDown(lx, ly, h) : a->OnMouseLButtonUp(lx, ly, h);
            case 1: return down ? a->OnMouseRButtonDown(lx, ly, h) : a->OnMouseRButtonUp(lx, ly, h);
            default: return down ? a->OnMouseMButtonDown(lx, ly, h) : a->OnMouseMButtonUp(lx, ly, h);
        }
    });
    if (down) {
        // The detector sees each press that found a target, whatever the handlers answered, so a
        // handled press can still become a click. It gets the handle taken earlier, as the window
        // may be gone by now.
        const UiClick click = m_click.OnButtonDown(button, h);
        if (click.fired) PostClick(click);
    }
    return answer;
}

// Clicks are queued as events from the manager to itself, with the window in the first value and
// the button in the second. Before the dispatcher exists they are dropped.
void UiManager::PostClick(const UiClick& click) {
    if (!m_events) return;
    UiValue v1, v2;
    v1.SetInt(click.wnd);
    v2.SetInt(click.button);
    m_events->PostEvent(click.isDouble ? kUiEventDoubleClick : kUiEventSingleClick, kUiHandleManager,
                        kUiHandleManager, kDeliverThisFrame, v1, v2);
}

bool UiManager::DeliverClick(UiHandle handle, int32_t button, bool isDouble, bool direct) {
    if (button < 0 || button > 2) return false;
    Wnd* w = direct ? GetWindow(handle) : MouseTarget();
    if (!w) return false;
    const int32_t cb = isDouble ? kCbDblClick[button] : kCbClick[button];
    return Bubble(w, [&](Wnd* a) {
        // The pointer position at delivery is used, not the one at the press.
        const float lx = a->XToWindow(m_mouseX), ly = a->YToWindow(m_mouseY);
        bool r = false;
        if (a->CallScriptBool(cb, r, {lx, ly, handle})) return r;
        switch (button) {
            case 0: return isDouble ? a->OnMouseLButtonDblClick(lx, ly, handle) : a->OnMouseLButtonClick(lx, ly, handle);
            case 1: return isDouble ? a->OnMouseRButtonDblClick(lx, ly, handle) : a->OnMouseRButtonClick(lx, ly, handle);
            default: return isDouble ? a->OnMouseMButtonDblClick(lx, ly, handle) : a->OnMouseMButtonClick(lx, ly, handle);
        }
    });
}

// The deltas are only passed on to the handlers; the position is read from m_mouseX and m_mouseY
// and is not advanced here.
bool UiManager::OnMouseMove(float dx, float dy) {
    if (m_deviceCursorEnabled) {
        // The device draws the cursor where the system pointer is, unless it
        // cannot take this image and asks to be moved along.
        const Cursor* cursor = GetCursorByHandle(m_currentCursor);
        rend::Texture* texture = cursor ? GetTextureByHandle(cursor->GetTexture()) : nullptr;
        uint32_t w = 0, h = 0;
        if (texture) rend::GetTextureSize(texture, &w, &h);
        if (texture && rend::NeedsSoftwareCursor(w, h))
            rend::SetDeviceCursorPosition(static_cast<int>(m_mouseX), static_cast<int>(m_mouseY));
    }
    // Hover comes first, so a window hears that the pointer entered before it hears the move. The
    // target is looked up afterwards, since those callbacks may change the windows.
    TrackHover();
    Wnd* target = MouseTarget();
    if (!target) return false;
    const UiHandle h = target->GetUiHandle();
    return Bubble(target, [&](Wnd* a) {
        const float lx = a->XToWindow(m_mouseX), ly = a->YToWindow(m_mouseY);
        bool r = false;
        if (a->CallScriptBool(kCbMouseMove, r, {lx, ly, dx, dy, h})) return r;
        return a->OnMouseMove(lx, ly, dx, dy, h);
    });
}

bool UiManager::OnMouseWheel(int32_t notches) {
    // The wheel follows the pointer or the capture, not the keyboard focus.
    Wnd* target = MouseTarget();
    if (!target) return false;
    const UiHandle h = target->GetUiHandle();
    return Bubble(target, [&](Wnd* a) {
        const float lx = a->XToWindow(m_mouseX), ly = a->YToWindow(m_mouseY);
        bool r = false;
        if (a->CallScriptBool(kCbMouseWheel, r, {notches, lx, ly, h})) return r;
        return a->OnMouseWheel(notches, lx, ly, h);
    });
}

void UiManager::TrackHover() {
    // The root is the answer unless the control mode lets the pointer reach windows, so outside
    // the UI mode the hover normally rests on the root. Status 4 opens the other modes too, except
    // the console.
    Wnd* candidate = GetWindow(0);
    const uint32_t mode = GetControlMode();
    if (candidate && (mode == kControlUi || (EnableStatus() == 4 && mode != kControlConsole)))
        candidate = FindWindowUnderMouse(candidate, m_mouseX, m_mouseY, true);
    Wnd* old = GetWindow(m_hoverWnd);
    // Two nulls count as unchanged only if no hover is recorded. If the hovered window has died,
    // its handle still has to be cleared below.
    if (candidate == old && (candidate || m_hoverWnd == kUiHandleNone)) return;
    m_hoverWnd = candidate ? candidate->GetUiHandle() : kUiHandleNone;
    const UiHandle newHover = m_hoverWnd;
    SetTooltipWindow(m_hoverWnd);
    // During a capture, the hover handle and the tooltip go on following the pointer, but no
    // window gets in or out calls.
    if (GetWindow(m_captureWnd)) return;
    if (old && !(old->GetStyle() & kWndIgnoreMouse)) MouseOut(old);
    // Looked up by handle again, because the calls before it may have removed the window.
    if (Wnd* now = GetWindow(newHover)) MouseIn(now);
}

// ---------------------------------------------------------------------------
// Tooltips

void UiManager::HideTooltip() {
    if (Wnd* tip = GetWindow(1)) {
        if (tip->IsOnScreen()) HideWindow(1, true);
    }
    m_tooltipWnd = kUiHandleNone;
    m_tooltipTimer = 0.0f;
    m_tooltipShown = false;
}

// Restarts the tooltip for a new window: the shown one is hidden and the timer goes back to zero.
// With a delay of 0.001 or less it opens at once instead of waiting for UpdateTooltip.
void UiManager::SetTooltipWindow(UiHandle handle) {
    HideTooltip();
    if (handle == kUiHandleNone) return;
    m_tooltipWnd = handle;
    if (cvars::ui_tooltipDelay.GetFloat() <= 0.001f) ShowTooltip();
}

void UiManager::ShowTooltip() {
    Wnd* w = GetWindow(m_tooltipWnd);
    auto* tip = ClassCast<TooltipWnd>(GetWindow(1), TooltipWnd::s_classInfo);
    if (w && tip) {
        const WStr& text = w->GetTooltipTextObject();
        // A window without a tooltip text falls through to the reset below. With its handle
        // cleared, UpdateTooltip does not try again until another window is set.
        if (!text.IsEmpty()) {
            tip->Show(text.GetText(), m_mouseX, m_mouseY);
            ShowWindow(1, false);
            m_tooltipShown = true;
            // From here on the timer measures how long the tooltip has been visible.
            m_tooltipTimer = 0.0f;
            return;
        }
    }
    m_tooltipWnd = kUiHandleNone;
    m_tooltipTimer = 0.0f;
    m_tooltipShown = false;
}

void UiManager::UpdateTooltip(float dt) {
    if (m_tooltipWnd == kUiHandleNone) return;
    // One timer serves both phases. With a delay of 0.5 and steps of 0.2 it reaches 0.2, 0.4, then
    // 0.6, and the tooltip opens on the third step; ShowTooltip zeroes it and the life time
    // starts.
    m_tooltipTimer += dt;
    if (m_tooltipShown) {
        const float life = cvars::ui_tooltipLifeTime.GetFloat();
        // A negative life time means the tooltip does not time out; it stays until something else
        // hides it.
        if (life >= 0.0f && m_tooltipTimer >= life) HideTooltip();
    } else if (m_tooltipTimer >= cvars::ui_tooltipDelay.GetFloat()) {
        ShowTooltip();
    }
}

// The per-update input work: pads, hover and the click time-out at level 3,
// the tooltip timer from level 2.
void UiManager::UpdateInput(float dt) {
    const int32_t status = EnableStatus();
    if (status >= 3) {
        PollPads();
        // Runs after the pads, so windows opened or closed by pad handlers are already taken into
        // account.
        TrackHover();
        // A click still pending after a press is reported here once the detector fires it, so this
        // must run regularly for such clicks to arrive.
        const UiClick click = m_click.Update(dt, cvars::ui_dblClickTimeOut.GetFloat());
        if (click.fired) PostClick(click);
    }
    if (status >= 2) UpdateTooltip(dt);
}

// ---------------------------------------------------------------------------
// Shown and hidden windows

// The tooltip window (handle 1) comes and goes under a resting pointer:
// the keyboard focus stays where it is (a menu's keys go on working).
void UiManager::OnWindowShown(UiHandle handle) {
    if (handle == 1) return;
    // SetKeyboardFocus refuses a root that is off screen or takes no focus; ChangeFocus then sets
    // it regardless.
    if (!SetKeyboardFocus(0)) ChangeFocus(0);
}

void UiManager::OnWindowHidden(UiHandle handle) {
    Wnd* hidden = GetWindow(handle);
    // GetWindow may give nothing for the window being hidden, so the handle table is asked
    // directly; the cleanup below needs the pointer for its descendant tests.
    if (!hidden) hidden = m_objects ? dynamic_cast<Wnd*>(m_objects->Get(handle)) : nullptr;
    // The keys go back to the root unless a window that stays on screen has
    // them: a window leaving after its hide animation keeps them with the
    // window shown meanwhile.
    Wnd* focus = GetWindow(m_focusWnd);
    const bool focusStays = focus && focus->IsOnScreen() && !focus->IsClosing() && !Inside(focus, hidden);
    if (handle != 1 && !focusStays && !SetKeyboardFocus(0)) ChangeFocus(0);
    if (hidden) {
        // A captured descendant counts too; releasing it runs its release and mouse-out calls.
        if (Inside(GetWindow(m_captureWnd), hidden)) CaptureMouse(kUiHandleNone);
        if (Inside(GetWindow(m_hoverWnd), hidden)) TrackHover();
        // A pending click must not fire later for a window that has left the screen.
        if (m_click.IsPending() && Inside(GetWindow(m_click.Wnd()), hidden)) m_click.Clear();
        if (Inside(GetWindow(m_openComboWnd), hidden)) m_openComboWnd = kUiHandleNone;
        Wnd* tip = GetWindow(1);
        // The tooltip window is itself going away, so only the state is reset; HideTooltip would
        // try to hide it a second time.
        if (tip && Inside(tip, hidden)) {
            m_tooltipWnd = kUiHandleNone;
            m_tooltipTimer = 0.0f;
            m_tooltipShown = false;
        } else if (Inside(GetWindow(m_tooltipWnd), hidden)) {
            // The window being described has gone, so its tooltip goes with it.
            HideTooltip();
        }
    }
    for (int32_t i = 0; i < m_msgBoxes.Count(); ++i) {
        if (m_msgBoxes[i] == handle) {
            // The last entry fills the gap, so the order is not kept: hiding 4 in 4, 7, 9 leaves
            // 9, 7. The loop stops at the first match.
            m_msgBoxes[i] = m_msgBoxes[m_msgBoxes.Count() - 1];
            m_msgBoxes.RemoveAt(m_msgBoxes.Count() - 1);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Cursor

void UiManager::UpdateCursor(float dt) {
    const UiResourceHandle previous = m_currentCursor;
    // Gives back the reference taken by the previous update. The old handle is kept only for the
    // comparison further down.
    if (m_currentCursor != kUiResourceNone) ReleaseResourceHandle(m_currentCursor);
    UiResourceHandle chosen = kUiResourceNone;
    // A window with no cursor of its own shows the default one, as does a pointer over no window.
    // A window whose cursor is disabled shows none.
    if (m_cursorEnabled) {
        Wnd* target = MouseTarget();
        if (!target)
            chosen = m_defaultCursor;
        else if (target->IsCursorEnabled())
            chosen = target->GetCursor() != kUiResourceNone ? target->GetCursor() : m_defaultCursor;
    }
    m_currentCursor = IsResourceHandleValid(chosen) ? chosen : kUiResourceNone;
    if (m_currentCursor != kUiResourceNone) ReferenceResourceHandle(m_currentCursor);
    // The choice above is kept up to date even while the device cursor is off, so CurrentCursor
    // still answers correctly.
    if (!m_deviceCursorEnabled) return;
    Cursor* cursor = GetCursorByHandle(m_currentCursor);
    if (!cursor) {
        rend::ShowDeviceCursor(false);
        // Forgets the last frame, so the next visible cursor is handed over even if its frame
        // number is the same.
        m_shownCursorFrame = -1;
        return;
    }
    rend::ShowDeviceCursor(true);
    cursor->Update(dt);
    const int32_t frame = static_cast<int32_t>(cursor->GetCurFrame());
    // The image goes to the device only when the cursor or its animation frame has changed.
    if (m_currentCursor == previous && frame == m_shownCursorFrame) return;
    m_shownCursorFrame = frame;
    HandCursorToDevice(*cursor);
}

void UiManager::HandCursorToDevice(const Cursor& cursor) {
    rend::Texture* texture = GetTextureByHandle(cursor.GetTexture());
    if (!texture) return;
    uint32_t w = 0, h = 0;
    rend::GetTextureSize(texture, &w, &h);
    // The hot spot lies inside the image: the device refuses one outside.
    auto clampSpot = [](float v, uint32_t size) -> uint32_t {
        // Written as a negation so that NaN also gives 0, along with zero and negative values,
        // which must not reach the unsigned cast. For an image 32 wide, 5.9 gives 5 and 40.7 gives
        // 31.
        if (!(v > 0.0f) || size == 0) return 0;
        const uint32_t t = static_cast<uint32_t>(v);
        return t < size ? t : size - 1;
    };
    rend::SetDeviceCursor(rend::TextureDeviceHandle(texture), clampSpot(cursor.GetSpotX(), w),
                          clampSpot(cursor.GetSpotY(), h));
}

void UiManager::CloseComboList(Wnd* combo) {
    // Does nothing when the window is not a combo box. The caller clears m_openComboWnd itself.
    if (auto* box = ClassCast<ComboBoxWnd>(combo, ComboBoxWnd::s_classInfo)) box->CloseList();
}

}  // namespace vk2
