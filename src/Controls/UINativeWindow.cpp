// The owner side of CNativeWnd (see UINativeWindow.h).
#include "UICommon.h"

#include "UINativeWindow.h"

#include "UIManager.h"

namespace ProbeUI {

// Cursor events take the I-beam only while the owner is enabled, and wheel events are taken only
// while its native window is open.
bool HandleNativeOwnerEvent(CControlUI* owner, const TUIEvent& event, bool windowOpen) {
    switch (event.kind) {
        case EventSetCursor:
            if (!owner->IsEnabled())
                return false;
            ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32513)));  // IDC_IBEAM
            return true;
        case EventScrollWheel:
            return windowOpen;
        default:
            // Every other event, a host resize included, answers false and stays with the caller.
            return false;
    }
}

}  // namespace ProbeUI
