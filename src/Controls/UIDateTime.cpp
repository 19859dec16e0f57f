// CDateTimeUI and its picker window.
//
// The picker (CDateTimeWnd) is a superclass of the system date picker,
// created as a child of the manager's window over the control. Its focus
// loss writes the date back and posts WM_CLOSE; its last message deletes the
// object and clears the owner's pointer.
//
// The picker's drop-down month calendar: on Windows the picker keeps the
// focus while its calendar is down. Wine's calendar takes the focus instead,
// so the picker would read that as its own focus loss and close, calendar
// and all, the moment the drop-down opens. A focus loss to the picker's own
// calendar is therefore not a loss; when the calendar closes up and the
// focus did not come back (Wine leaves it with the parent window), the
// picker takes it back, as on Windows, while the focus is still inside the
// same top-level window and the control still shows; otherwise the
// calendar's closing counts as the picker's focus loss. So a control hidden
// (its page switched away, its panel hidden) while the calendar is down
// loses its picker there too: the calendar held the focus that the hiding
// took away, and the picker never saw it go.
//
// The picker is one of the manager's native views (UINativeWindow.h): it
// follows the control, cut to the part that shows, and is dismissed,
// calendar and all, with the date taken, when nothing of it shows - unless
// the control holds the keys (focused, only cut out of view): the picker
// then stays, cut to nothing, and its calendar closes up. Like the edit's
// window it closes with the control's focus, not with a mere loss of the
// keyboard focus to another window.
#include "UICommon.h"

#include "UIDateTime.h"

#include "UIManager.h"
#include "UINativeWindow.h"
#include "UIWindow.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace ProbeUI {

// ------------------------------------------------------------ picker window

class CDateTimeWnd : public CNativeWnd<CDateTimeUI> {
public:
    bool Init(CDateTimeUI* owner);
    RECT CalPos() const { return m_owner->GetPos(); }

    const char* GetWindowClassName() const override { return "DateTimeWnd"; }
    const char* GetBaseWindowClass() const override { return "SysDateTimePick32"; }
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) override;
    void FitNativeView(const RECT& shown) override;
    // Gives the picker the keyboard focus, unless its own calendar has it.
    void TakeFocus() {
        HWND focus = ::GetFocus();
        if (focus != m_hWnd && !IsOwnCalendar(focus))
            ::SetFocus(m_hWnd);
    }

protected:
    void Dismiss() override;
    // The date, read back rather than guessed from the key: the arrows,
    // Home, End, the keypad's + and - and typed digits each change it in
    // some field on some system, and a key at a field's end changes nothing.
    bool HeldValue(unsigned long long& value) const override;

private:
    // The owner still shows somewhere in its window.
    bool OwnerShows() const;
    HWND Calendar() const {
        return reinterpret_cast<HWND>(::SendMessageA(m_hWnd, DTM_GETMONTHCAL, 0, 0));
    }
    // Dismissed: whatever follows (the calendar closing up) closes it.
    bool m_dismissed = false;

    // The picker lost the focus for good: take the date (unless a key said
    // otherwise) and close.
    void Finish();
    bool IsOwnCalendar(HWND hwnd) const;
};

bool CDateTimeWnd::Init(CDateTimeUI* owner) {
    m_owner = owner;
    owner->m_updateMode = 0;
    CManagerUI* manager = owner->m_manager;
    if (m_hWnd == nullptr) {
        if (Create(manager->GetHostWindow(), nullptr, WS_CHILD, 0, CalPos()) == nullptr)
            return false;
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(manager->GetFont(owner->m_font)), TRUE);
    }
    if (owner->GetText().IsEmpty())
        ::GetLocalTime(&owner->m_time);
    SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&owner->m_time));
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    TakeKeyboard();
    m_initialised = true;
    return true;
}

bool CDateTimeWnd::HeldValue(unsigned long long& value) const {
    // A window gone would answer 0, which is GDT_VALID.
    if (!::IsWindow(m_hWnd))
        return false;
    SYSTEMTIME time = {};
    const LRESULT valid =
        ::SendMessageA(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    if (valid == GDT_ERROR)
        return false;
    // Each field in bits of its own (the year in 16, the milliseconds in
    // 10, ...), under a leading 1 that sets any date apart from the 0 of
    // "no date" (a cleared check box).
    value = 0;
    if (valid == GDT_VALID) {
        const struct {
            WORD field;
            int bits;
        } parts[] = {{time.wYear, 16},  {time.wMonth, 4},  {time.wDay, 5},          {time.wHour, 5},
                     {time.wMinute, 6}, {time.wSecond, 6}, {time.wMilliseconds, 10}};
        value = 1;
        for (const auto& part : parts)
            value = (value << part.bits) | (part.field & ((1u << part.bits) - 1));
    }
    return true;
}

bool CDateTimeWnd::OwnerShows() const {
    if (m_owner == nullptr || m_owner->m_manager == nullptr)
        return false;
    const RECT shown = m_owner->m_manager->GetShownPart(m_owner);
    return !::IsRectEmpty(&shown);
}

void CDateTimeWnd::Dismiss() {
    m_dismissed = true;
    HWND calendar = Calendar();
    // The focus leaves the calendar before it hides: a hidden calendar
    // would keep it.
    if (IsOwnCalendar(::GetFocus()))
        ::SetFocus(::GetParent(m_hWnd));
    if (calendar != nullptr && ::IsWindowVisible(calendar))
        ::ShowWindow(calendar, SW_HIDE);
    Finish();
    CNativeWnd::Dismiss();
    LetOwnerGo();
}

void CDateTimeWnd::FitNativeView(const RECT& shown) {
    CNativeWnd::FitNativeView(shown);
    if (m_owner == nullptr || !::IsRectEmpty(&shown))
        return;
    // Kept, cut to nothing: the calendar is a pop-up that no region cuts,
    // so it closes up, and the picker keeps the keys.
    HWND calendar = Calendar();
    if (calendar == nullptr || !::IsWindowVisible(calendar))
        return;
    if (IsOwnCalendar(::GetFocus()))
        ::SetFocus(m_hWnd);
    SendMessage(DTM_CLOSEMONTHCAL);
    if (::IsWindow(calendar) && ::IsWindowVisible(calendar))
        ::ShowWindow(calendar, SW_HIDE);
}

bool CDateTimeWnd::IsOwnCalendar(HWND hwnd) const {
    HWND calendar = Calendar();
    return hwnd != nullptr && calendar != nullptr &&
           (hwnd == calendar || ::IsChild(calendar, hwnd));
}

void CDateTimeWnd::Finish() {
    if (m_owner != nullptr && m_owner->m_updateMode == 0) {
        SYSTEMTIME chosen = {};
        if (SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&chosen)) == GDT_VALID)
            m_owner->m_time = chosen;
        m_owner->m_updateMode = 1;
        m_owner->UpdateText();
    }
    PostMessage(WM_CLOSE);
}

LRESULT CDateTimeWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KILLFOCUS: {
            LRESULT result = CWindowWnd::HandleMessage(message, wParam, lParam);
            if (!IsOwnCalendar(reinterpret_cast<HWND>(wParam)) && !OwnerHoldsFocus())
                Finish();
            return result;
        }
        case UIMsgReflect + WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header != nullptr && header->code == DTN_CLOSEUP) {
                HWND focus = ::GetFocus();
                if (focus != m_hWnd) {
                    if (!m_dismissed && focus != nullptr &&
                        ::GetAncestor(focus, GA_ROOT) == ::GetAncestor(m_hWnd, GA_ROOT) &&
                        OwnerShows())
                        ::SetFocus(m_hWnd);
                    else
                        Finish();
                }
            }
            return 0;
        }
        case WM_KEYUP:
            if (wParam == VK_DELETE || wParam == VK_BACK) {
                LRESULT result = CWindowWnd::HandleMessage(message, wParam, lParam);
                if (m_owner != nullptr) {
                    m_owner->m_updateMode = 2;
                    m_owner->UpdateText();
                }
                PostMessage(WM_CLOSE);
                return result;
            }
            if (wParam == VK_ESCAPE) {
                LRESULT result = CWindowWnd::HandleMessage(message, wParam, lParam);
                if (m_owner != nullptr)
                    m_owner->m_updateMode = 3;
                PostMessage(WM_CLOSE);
                return result;
            }
            break;
        default:
            break;
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

// -------------------------------------------------------------- CDateTimeUI

CDateTimeUI::CDateTimeUI() : m_updateMode(0), m_readOnly(false), m_window(nullptr) {
    ::GetLocalTime(&m_time);
    m_updateMode = 1;
    UpdateText();
    m_updateMode = 0;
}

CDateTimeUI::~CDateTimeUI() {
    if (m_window != nullptr)
        m_window->Abandon();
}

const char* CDateTimeUI::GetClassName() const {
    return "DateTimeUI";
}

void* CDateTimeUI::GetInterface(const char* name) {
    if (name != nullptr && strcmp(name, "DateTime") == 0)
        return this;
    if (name != nullptr && strcmp(name, "KeyWindow") == 0)
        return static_cast<IKeyWindowUI*>(this);
    return CLabelUI::GetInterface(name);
}

void CDateTimeUI::TakeKeys() {
    // A picker closed by its own keys (Escape, Delete) stays closed until
    // the next click: the user closed it. One that is open takes the keys.
    if (IsEnabled() && m_window != nullptr)
        m_window->TakeFocus();
}

const SYSTEMTIME* CDateTimeUI::GetTime() const {
    return &m_time;
}

void CDateTimeUI::SetTime(const SYSTEMTIME* time) {
    if (time == nullptr)
        return;
    m_time = *time;
    Invalidate();
}

void CDateTimeUI::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    Invalidate();
}

bool CDateTimeUI::IsReadOnly() const {
    return m_readOnly;
}

void CDateTimeUI::UpdateText() {
    if (m_updateMode == 2) {
        SetText("");
    } else if (m_updateMode == 1) {
        char text[32];
        snprintf(text, sizeof text, "%4d-%02d-%02d", m_time.wYear, m_time.wMonth, m_time.wDay);
        SetText(text);
    }
}

bool CDateTimeUI::OpenPicker() {
    if (!CDateTimeWnd::Open<CDateTimeWnd>(this))
        return false;
    // Not when it was dismissed at once: nothing of the control shows.
    if (m_window != nullptr && ::IsWindowVisible(m_window->GetHWND()))
        m_window->ShowWindow(true, true);
    return true;
}

void CDateTimeUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CLabelUI::SetPos(rc);
    // The picker follows, cut to where the control shows.
    if (!self.Dead() && m_window != nullptr && m_manager != nullptr)
        m_manager->FitNativeView(m_window);
}

void CDateTimeUI::HandleEvent(TUIEvent& event) {
    if (PassOnUnwantedMouseEvent(event) || HandleNativeOwnerEvent(this, event, m_window != nullptr))
        return;
    switch (event.kind) {
        // Both go on to the label, which keeps the focused flag that a later
        // click consults to reopen the picker.
        case EventSetFocus:
            if (IsEnabled() && m_window == nullptr)
                OpenPicker();
            break;
        case EventKillFocus:
            // The picker goes with the focus, the date taken.
            if (m_window != nullptr)
                m_window->CloseNativeView();
            if (IsEnabled())
                Invalidate();
            break;
        case EventButtonDown:
        case EventRButtonDown:
        case EventDblClick:
            if (IsEnabled()) {
                if (m_manager != nullptr)
                    m_manager->ReleaseCapture();
                if (m_window != nullptr || IsFocused())
                    OpenPicker();
                return;
            }
            break;
        case EventMouseMove:
        case EventMouseLeave:
        case EventMouseEnter:
        case EventButtonUp:
        case EventContextMenu:
            return;
        default:
            break;
    }
    CLabelUI::HandleEvent(event);
}

}  // namespace ProbeUI
