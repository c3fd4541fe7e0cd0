/*
 * Holds at most one waiting press as shared state: OnButtonDown starts or ends the wait, and
 * Update adds up elapsed time and ends it on time-out.
 */
#include "ui/input/ui_click_detector.h"

namespace vk2 {

UiClick UiClickDetector::OnButtonDown(int32_t button, UiHandle wnd) {
    UiClick click;
    if (!m_pending) {
        m_pending = true;
        m_button = button;
        m_wnd = wnd;
        m_timer = 0.0f;
        return click;
    }
    if (m_button == button && m_wnd == wnd) {
        click.fired = true;
        click.isDouble = true;
        click.wnd = wnd;
        click.button = button;
    }
    // Also runs on a mismatch, so the differing press does not start a wait itself.
    Clear();
    return click;
}

UiClick UiClickDetector::Update(float dt, float timeOut) {
    UiClick click;
    if (!m_pending) return click;
    m_timer += dt;
    if (m_timer >= timeOut) {
        click.fired = true;
        click.wnd = m_wnd;
        click.button = m_button;
        Clear();
    }
    return click;
}

}  // namespace vk2
