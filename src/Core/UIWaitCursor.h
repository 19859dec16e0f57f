// CUIWaitCursor: the system wait cursor for the life of a scope.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

class CUIWaitCursor {
public:
    // Sets IDC_WAIT and keeps the cursor that was current.
    CUIWaitCursor();
    // Sets the kept cursor again.
    ~CUIWaitCursor();
    CUIWaitCursor(const CUIWaitCursor&) = delete;
    CUIWaitCursor& operator=(const CUIWaitCursor&) = delete;

private:
    HCURSOR m_hOrigCursor;
};

}  // namespace ProbeUI
