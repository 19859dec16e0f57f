// CControlUI: being enabled, and what a control that is not may do.
//
// A control takes input only while it and every container above it are
// enabled (IsEnabledInTree); a control inside a disabled container reads
// enabled by its own flag, and paints so, but acts as disabled. Disabling a
// control - or a container, for everything inside it - ends what the user
// had under way there, once, here, for every kind:
//   - the focus, held by it or inside it, is handed on (the manager's rule
//     at HandFocusOn), so it is never left on no control;
//   - a press or a drag that began on it or inside it ends without its
//     action: the manager forgets the pressed control and the capture, so
//     the release reaches nothing, and the pressed control drops its
//     pressed, captured and hot states (ResetWhenDisabled), as the disabled
//     control itself does; enabled again, nothing follows the pointer until
//     a new press.
// A control that is not enabled in its tree, or that is hidden, acts not
// (Activate), and neither does a key's auto-repeat (one press, one action:
// CManagerUI::DropsKey). Each step may run handlers ("killfocus", the
// capture's end) that delete the control: it stops when it reads dead.
#include "UICommon.h"

#include "UIControl.h"

#include "UIManager.h"

namespace ProbeUI {

bool CControlUI::Activate() {
    if (!IsVisible() || !IsEnabledInTree())
        return false;
    return m_manager == nullptr || !m_manager->IsKeyRepeat();
}

bool CControlUI::IsEnabled() const {
    return m_enabled;
}

bool CControlUI::IsEnabledInTree() const {
    for (const CControlUI* c = this; c != nullptr; c = c->GetParent()) {
        if (!c->IsEnabled())
            return false;
    }
    return true;
}

void CControlUI::SetEnabled(bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        Invalidate();
    }
    if (enabled)
        return;
    CUILifeWatch self(m_life);
    if (m_manager != nullptr) {
        m_manager->LoseFocus(this);
        if (self.Dead())
            return;
    }
    CUIWatchedPtr<CControlUI> pressed(m_manager != nullptr ? m_manager->EndPressWithin(this)
                                                           : nullptr);
    if (self.Dead())
        return;
    ResetWhenDisabled();
    if (self.Dead())
        return;
    if (pressed && pressed.Get() != this)
        pressed->ResetWhenDisabled();
}

bool CControlUI::IsMouseEnabled() const {
    return m_mouseEnabled;
}

void CControlUI::SetMouseEnabled(bool enabled) {
    m_mouseEnabled = enabled;
}

bool CControlUI::IsKeyboardEnabled() const {
    return m_keyboardEnabled;
}

void CControlUI::SetKeyboardEnabled(bool enabled) {
    m_keyboardEnabled = enabled;
}

}  // namespace ProbeUI
