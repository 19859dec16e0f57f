// CDateTimeUI: a label that shows a date ("2024-03-05") and, when it takes
// the focus or is clicked, lays the system's date picker over itself.
//
// The picker (CDateTimeWnd, a superclass of "SysDateTimePick32", in
// UIDateTime.cpp) lives until it loses the focus or a key closes it. On the
// focus loss the chosen date is copied back and shown; Delete or Backspace
// clears the text; Escape leaves the text as it was. The update mode says
// which of these happened: 0 picker open, 1 date taken, 2 cleared,
// 3 cancelled.
#pragma once

#include "UICommon.h"

#include "UILabel.h"
#include "UIManager.h"

namespace ProbeUI {

class CDateTimeWnd;
template <class TOwner>
class CNativeWnd;

class CDateTimeUI : public CLabelUI, public IKeyWindowUI {
    friend class CDateTimeWnd;
    friend class CNativeWnd<CDateTimeUI>;

public:
    CDateTimeUI();
    // Ends a picker that is still open: it points back at us.
    ~CDateTimeUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    // The open picker follows.
    void SetPos(RECT rc) override;
    void HandleEvent(TUIEvent& event) override;

    const SYSTEMTIME* GetTime() const;
    // Stores the time; the text follows only when the picker writes back.
    void SetTime(const SYSTEMTIME* time);
    // Kept and reported; nothing else looks at it.
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    // Mode 1 shows the stored date, mode 2 clears the text, others leave it.
    void UpdateText();

    // IKeyWindowUI: an open picker holds the keyboard focus.
    void TakeKeys() override;

protected:
    SYSTEMTIME m_time;
    int m_updateMode;
    bool m_readOnly;
    CDateTimeWnd* m_window;

private:
    // A picker over the control, shown and focused; false when none could
    // be made.
    bool OpenPicker();
};

}  // namespace ProbeUI
