// Which windows take the keyboard focus and how it moves among children.
#include <vector>

#include "app/input/input_devices.h"
#include "app/input/key_names.h"
#include "ui/input/ui_focus_order.h"
#include "ui/manager/ui_manager.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

// A copy of the child list in sibling order; the UiOrderedNext and UiSiblingNext helpers work on
// this vector.
std::vector<Wnd*> Children(const Wnd* w) {
    std::vector<Wnd*> out;
    for (Wnd* c = w->GetFirstChild(); c; c = c->GetNextSibling()) out.push_back(c);
    return out;
}

// Act and Ord turn the methods into plain functions that can be passed to the focus order helpers.
bool Act(Wnd* w) { return w->IsActivatable(); }
int32_t Ord(Wnd* w) { return w->GetActivationOrder(); }

bool ShiftDown() {
    InputDevices* devices = GetInputDevices();
    return devices && devices->IsKeyDown(kKeyShift);
}

}  // namespace

// A window with kWndNoFocus still counts when it passes the focus to children and one of them is
// activatable. The test recurses down the tree through GetFirstActivatableChild and Act.
bool Wnd::IsActivatable() {
    if (!(m_style & kWndNoFocus)) return true;
    return (m_style & kWndFocusToChild) && GetFirstActivatableChild();
}

// The default is kept as a name and looked up on each call, so it may be set before the child
// exists.
Wnd* Wnd::GetDefaultActivatableChild() {
    if (!m_defaultChildName.Length()) return nullptr;
    Wnd* child = GetChildByName(m_defaultChildName.CStr());
    return (child && child->IsActivatable()) ? child : nullptr;
}

void Wnd::SetDefaultActivatableChild(const char* name) {
    const char* n = name ? name : "";
    if (std::string(n) == m_defaultChildName.CStr()) return;
    m_defaultChildName = n;
    // The focus moves at once just when this window itself holds it and passes it to children;
    // otherwise the name is merely stored.
    if (!*n || !g_uiManager || g_uiManager->FocusWnd() != GetUiHandle() || !(m_style & kWndFocusToChild)) return;
    if (Wnd* child = GetChildByName(n)) g_uiManager->SetKeyboardFocus(child->GetUiHandle());
}

Wnd* Wnd::GetFirstActivatableChild() {
    return UiFirstActivatable(Children(this), GetDefaultActivatableChild(), Act, Ord);
}

// Returns the direct child that holds the focus, itself or through one of its own children. A
// focus three or more levels below this window gives null.
Wnd* Wnd::GetActiveChild() const {
    if (!g_uiManager) return nullptr;
    Wnd* focus = g_uiManager->GetWindow(g_uiManager->FocusWnd());
    if (!focus) return nullptr;
    if (focus->GetParent() == this) return focus;
    Wnd* parent = focus->GetParent();
    if (parent && parent->GetParent() == this) return parent;
    return nullptr;
}

// Children with a place in the activation order come first; plain sibling order is the fallback.
Wnd* Wnd::GetNextActivatableChildEx(Wnd* current, bool forward, bool wrap) {
    const std::vector<Wnd*> kids = Children(this);
    if (Wnd* w = UiOrderedNext(kids, current, forward, wrap, Act, Ord)) return w;
    return UiSiblingNext(kids, current, forward, wrap, Act);
}

// Tries forward, then backward, so that a last child without wrapping still yields a neighbour.
Wnd* Wnd::GetNextActivatableChild(Wnd* current) {
    const std::vector<Wnd*> kids = Children(this);
    const bool wrap = (m_style & kWndFocusWraps) != 0;
    if (Wnd* w = UiOrderedNext(kids, current, true, wrap, Act, Ord)) return w;
    if (Wnd* w = UiSiblingNext(kids, current, true, wrap, Act)) return w;
    if (Wnd* w = UiOrderedNext(kids, current, false, wrap, Act, Ord)) return w;
    return UiSiblingNext(kids, current, false, wrap, Act);
}

bool Wnd::HandleNavigationKey(int32_t key) {
    // Key 9 is Tab, and Shift turns its direction round. A result of 0 means that the key does not
    // navigate in this style.
    const int32_t dir = UiNavigationDirection(key, m_style, key == 9 && ShiftDown());
    if (dir == 0) return false;
    Wnd* active = GetActiveChild();
    Wnd* target = nullptr;
    if (active) {
        const std::vector<Wnd*> kids = Children(this);
        const bool wrap = (m_style & kWndFocusWraps) != 0;
        target = UiOrderedNext(kids, active, dir > 0, wrap, Act, Ord);
        if (!target) target = UiSiblingNext(kids, active, dir > 0, wrap, Act);
    } else {
        target = GetFirstActivatableChild();
    }
    if (target) {
        if (g_uiManager) g_uiManager->SetKeyboardFocus(target->GetUiHandle());
        return true;
    }
    // With an active child but nowhere to go, the key still counts as handled. Without either, it
    // is reported as unhandled.
    return active != nullptr;
}

// Climbs from this window to the first one that may take the focus, by the same rule as
// IsActivatable. If there is none, the focus stays where it is.
void Wnd::TakeKeyboardFocus() {
    for (Wnd* w = this; w; w = w->GetParent()) {
        const bool throughChildren = (w->m_style & kWndFocusToChild) && w->GetFirstActivatableChild();
        if ((w->m_style & kWndNoFocus) && !throughChildren) continue;
        if (g_uiManager) g_uiManager->SetKeyboardFocus(w->GetUiHandle());
        return;
    }
}

bool Wnd::OnKeyboardKeyDown(int32_t key, UiHandle) { return HandleNavigationKey(key); }

// Moves the focus as the keyboard does, but reports the key as unhandled whatever happened.
bool Wnd::OnJoystickKeyDown(int32_t key, UiHandle, int32_t) {
    HandleNavigationKey(key);
    return false;
}

// The three button handlers may take the focus, each under its own style bit, and return false so
// that the press does not count as handled.
bool Wnd::OnMouseLButtonDown(float, float, UiHandle) {
    if (m_style & kWndFocusOnLButton) TakeKeyboardFocus();
    return false;
}
bool Wnd::OnMouseRButtonDown(float, float, UiHandle) {
    if (m_style & kWndFocusOnRButton) TakeKeyboardFocus();
    return false;
}
bool Wnd::OnMouseMButtonDown(float, float, UiHandle) {
    if (m_style & kWndFocusOnMButton) TakeKeyboardFocus();
    return false;
}

}  // namespace vk2
