// CUIWaitCursor.
#include "UICommon.h"

#include "UIWaitCursor.h"

namespace ProbeUI {

// SetCursor returns the previous cursor, which the destructor sets again.
CUIWaitCursor::CUIWaitCursor() : m_hOrigCursor(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}

CUIWaitCursor::~CUIWaitCursor() {
    ::SetCursor(m_hOrigCursor);
}

}  // namespace ProbeUI
