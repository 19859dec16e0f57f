// CManagerUI: window messages and the pre-dispatch of queued messages.
//
// HOW A MESSAGE IS HANDLED
// HandleWindowMessage first delivers the notifications queued since the last
// message, then asks the message filters, then turns the message into at
// most a few TUIEvent records for single controls (the control under the
// mouse, the one holding the click, the focus), and finally drains the queue
// once more. The window procedure above stays a flat translation: no control
// logic lives here. A key acts once, where it was pressed (DropsKey). Each step may end in the
// manager's destruction: the handlers answer ManagerGone then and nothing touches it again (see
// UIManager.cpp).
#include "UICommon.h"

#include "UIManager.h"

#include "UIControl.h"
#include "UIManagerInternal.h"

#include <cstring>

namespace ProbeUI {

namespace {

// Hover time of the mouse tracking while there is no tooltip window.
const DWORD kDefaultHoverTime = 400;

// The move a leave sends itself, at (-1, -1), to end every hover.
const LPARAM kPointerLeft = static_cast<LPARAM>(-1);

// Keyboard events carry the last mouse position and no sender.
TUIEvent MakeKeyEvent(int kind, WPARAM wParam, POINT lastMousePos) {
    TUIEvent event = MakeEvent(kind, nullptr, lastMousePos);
    event.key = static_cast<char>(LOBYTE(wParam));
    event.keyState = CManagerUI::GetModifierState();
    return event;
}

// A disabled window takes no keys: its top-level window is disabled while a
// modal window of its own is over it (a dialog, a message box), and should
// the system still hand it the keys (an older copy's second start, a switch
// of windows) they would press its buttons behind the dialog. Such a key is
// dropped before any filter sees it when queued (PreDispatchMessage), and
// before any control when it reaches the window by another loop (a message
// box's).
bool KeyForDisabledWindow(HWND hwnd, UINT message) {
    return message >= WM_KEYFIRST && message <= WM_KEYLAST && hwnd != nullptr &&
           !::IsWindowEnabled(::GetAncestor(hwnd, GA_ROOT));
}

}  // namespace

// ONE PRESS, ONE ACTION. A key acts in the window where it was pressed, and
// a held key acts once. A window that did not see a key's press (it went to
// another window: the dialog the press opened, or a message box that closed
// on it) does nothing with its auto-repeats or its release, whatever
// window of this one's they are queued for (the rule at CUIKeyPresses). A
// press in a native window that a control of this window opened - a
// field, a picker, a combo's open list - is seen here: the native window
// asks this record too, so a Down pressed in the open list, which closes
// it, goes on stepping the combo. The repeats of a key seen go on to the
// focus control, so a held arrow still moves and a held Backspace still
// deletes, but nothing announces on them: Activate refuses while an
// auto-repeat is handled (IsKeyRepeat), so a held Return or Space presses
// a button, option or check box once, and an edit says "return" once. The
// presses seen are forgotten when the keys leave for another window: a
// key pressed there, and held, arrives here with no press of its own.
bool CManagerUI::DropsKey(UINT message, WPARAM wParam, LPARAM lParam, bool last) {
    HWND taker = nullptr;
    switch (message) {
        case WM_KILLFOCUS:
            taker = reinterpret_cast<HWND>(wParam);
            break;
        case WM_ACTIVATE:
            // A pop-up of this window's own (a combo's list) hands the keys
            // back as it goes, and that is no leaving.
            if (LOWORD(wParam) != WA_INACTIVE)
                return false;
            taker = reinterpret_cast<HWND>(lParam);
            break;
        default:
            return m_keysPressed.Drops(message, wParam, lParam, last);
    }
    if (taker == nullptr || (taker != m_hWndHost && !::IsChild(m_hWndHost, taker)))
        m_keysPressed.Forget();
    return false;
}

bool CManagerUI::IsKeyRepeat() const {
    return m_keyRepeat;
}

CManagerUI::CKeyRepeatMark::CKeyRepeatMark(CManagerUI* manager, UINT message, LPARAM lParam)
    : m_manager(manager),
      m_alive(manager != nullptr ? &manager->m_life : nullptr),
      m_outer(manager != nullptr && manager->m_keyRepeat) {
    // Anything else handled inside a repeat's handling is part of it.
    if (manager != nullptr && CUIKeyPresses::IsAutoRepeat(message, lParam))
        manager->m_keyRepeat = true;
}

CManagerUI::CKeyRepeatMark::~CKeyRepeatMark() {
    if (m_manager != nullptr && !m_alive.Dead())
        m_manager->m_keyRepeat = m_outer;
}

// ------------------------------------------------------------ messages

CManagerUI::Fate CManagerUI::Deliver(CControlUI* control, TUIEvent& event) {
    CUILifeWatch alive(m_life);
    // Watched, so the delayed clean-up knows the control is busy.
    CUILifeWatch busy(control->GetLifeToken());
    control->ReceiveEvent(event);
    return alive.Dead() ? ManagerGone : ManagerLives;
}

bool CManagerUI::HandleWindowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (!m_hWndHost)
        return false;
    // Arrived, whoever handles it: the next removal posts another.
    if (uMsg == UIMsgDelayedCleanup)
        m_cleanupPosted = false;
    // A message still on its way dies with the window; the next removal
    // must post again (to whatever window Init gives this manager then).
    if (uMsg == WM_DESTROY || uMsg == WM_NCDESTROY)
        ForgetHostWindowCleanup();
    if (KeyForDisabledWindow(m_hWndHost, uMsg) || DropsKey(uMsg, wParam, lParam, true)) {
        lRes = 0;
        return true;
    }
    CKeyRepeatMark mark(this, uMsg, lParam);
    return HandleMessageCases(uMsg, wParam, lParam, lRes);
}

bool CManagerUI::HandleMessageCases(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    CUILifeWatch alive(m_life);
    if (DrainNotifyQueue() == ManagerGone)
        return true;
    if (CallMessageFilters(m_messageFilters, uMsg, wParam, lParam, &lRes))
        return true;
    if (alive.Dead())
        return true;

    switch (uMsg) {
        case UIMsgDelayedCleanup:
            DeleteDelayedControls(false);
            break;
        case WM_CLOSE: {
            if (m_hover) {
                TUIEvent event = MakeEvent(EventMouseLeave, m_hover, m_lastMousePos);
                if (Deliver(m_hover, event) == ManagerGone)
                    return true;
            }
            if (m_click) {
                TUIEvent event = MakeEvent(EventButtonUp, m_click, m_lastMousePos);
                if (Deliver(m_click, event) == ManagerGone)
                    return true;
            }
            SetFocus(nullptr);
            if (alive.Dead())
                return true;
            HWND owner = ::GetWindow(m_hWndHost, GW_OWNER);
            if (owner)
                ::SetFocus(owner);
            break;
        }
        case WM_ERASEBKGND:
            lRes = 1;
            return true;
        case WM_PAINT:
            OnPaint();
            return true;
        case WM_PRINTCLIENT:
            if (m_root)
                PrintClient(reinterpret_cast<HDC>(wParam), lParam);
            break;
        case WM_GETMINMAXINFO: {
            MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
            if (m_minTrackSize.cx > 0)
                info->ptMinTrackSize.x = m_minTrackSize.cx;
            if (m_minTrackSize.cy > 0)
                info->ptMinTrackSize.y = m_minTrackSize.cy;
            if (m_maxTrackSize.cx > 0)
                info->ptMaxTrackSize.x = m_maxTrackSize.cx;
            if (m_maxTrackSize.cy > 0)
                info->ptMaxTrackSize.y = m_maxTrackSize.cy;
            break;
        }
        case WM_SIZE:
            if (m_focus.control) {
                TUIEvent event = MakeEvent(EventWindowSize, m_focus.control, m_lastMousePos);
                if (Deliver(m_focus.control, event) == ManagerGone)
                    return true;
            }
            if (m_root)
                m_root->RequestLayout();
            // Minimised, the window shows nothing and gets no paint to fit
            // its native views by: they are fitted now (a pop-up list
            // would stay on the screen).
            if (wParam == SIZE_MINIMIZED && !m_nativeViews.empty() &&
                FitNativeViews() == ManagerGone)
                return true;
            return true;
        case WM_TIMER:
            if (OnTimer(wParam) == ManagerGone)
                return true;
            break;
        case WM_MOUSEHOVER: {
            bool handled = false;
            if (OnMouseHover(lParam, handled) == ManagerGone || handled)
                return true;
            break;
        }
        case WM_MOUSELEAVE:
            if (m_hwndTooltip)
                ::SendMessageA(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE,
                               reinterpret_cast<LPARAM>(&m_toolTip));
            if (m_mouseTracking) {
                // The point (-1, -1) lies in no control: every hover ends.
                ::SendMessageA(m_hWndHost, WM_MOUSEMOVE, 0, kPointerLeft);
                if (alive.Dead())
                    return true;
            }
            m_mouseTracking = false;
            break;
        case WM_MOUSEMOVE:
            if (OnMouseMove(lParam) == ManagerGone)
                return true;
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
            // The click took the keyboard focus to the host window; the
            // focus control (the one clicked, or the one that kept the
            // focus) takes the keys back, wherever the click landed on it.
            if (OnButtonDown(uMsg, wParam, lParam) == ManagerGone ||
                GiveKeysToFocus() == ManagerGone)
                return true;
            break;
        case WM_SETFOCUS:
            // The keys come back to this window (a message box closed, the
            // user came back from another window): to the focus control.
            if (GiveKeysToFocus() == ManagerGone)
                return true;
            break;
        case WM_LBUTTONUP:
            m_lastMousePos = CUIPoint(lParam);
            if (EndClick(EventButtonUp, wParam, lParam) == ManagerGone)
                return true;
            break;
        case WM_CONTEXTMENU: {
            POINT pt = CUIPoint(lParam);
            ::ScreenToClient(m_hWndHost, &pt);
            m_lastMousePos = pt;
            if (EndClick(EventContextMenu, wParam, lParam) == ManagerGone)
                return true;
            break;
        }
        case WM_MOUSEWHEEL: {
            POINT pt = CUIPoint(lParam);
            ::ScreenToClient(m_hWndHost, &pt);
            m_lastMousePos = pt;
            CControlUI* found = FindControl(pt);
            if (!found || found->GetManager() != this)
                break;
            TUIEvent event = MakeEvent(EventScrollWheel, found, pt);
            event.wParam = static_cast<short>(HIWORD(wParam)) < 0 ? 1 : 0;
            event.lParam = lParam;
            event.keyState = GetModifierState();
            if (Deliver(found, event) == ManagerGone)
                return true;
            // The content moved under the mouse: let the hover follow it.
            ::SendMessageA(m_hWndHost, WM_MOUSEMOVE, 0,
                           MAKELPARAM(m_lastMousePos.x, m_lastMousePos.y));
            if (alive.Dead())
                return true;
            break;
        }
        case WM_SETCURSOR: {
            if (LOWORD(lParam) != HTCLIENT)
                break;
            if (m_captured)
                return true;
            POINT pt;
            ::GetCursorPos(&pt);
            ::ScreenToClient(m_hWndHost, &pt);
            CControlUI* found = FindControl(pt);
            if (!found || !(found->GetControlFlags() & UIFlagSetCursor))
                break;
            TUIEvent event = MakeEvent(EventSetCursor, nullptr, pt);
            event.wParam = wParam;
            event.lParam = lParam;
            event.keyState = GetModifierState();
            Deliver(found, event);
            return true;
        }
        case WM_KEYDOWN: {
            // Sent rather than queued, the key still comes after the move.
            if (SettleFocus() == ManagerGone)
                return true;
            CUIWatchedPtr<CControlUI> target(m_focus.control);
            if (!target)
                break;
            TUIEvent event = MakeKeyEvent(EventKeyDown, wParam, m_lastMousePos);
            if (Deliver(target.Get(), event) == ManagerGone)
                return true;
            // The key up goes to the same control even when the handler
            // moved the focus.
            m_key = target.Get();
            break;
        }
        case WM_KEYUP:
            if (m_key) {
                TUIEvent event = MakeKeyEvent(EventKeyUp, wParam, m_lastMousePos);
                if (Deliver(m_key, event) == ManagerGone)
                    return true;
                m_key = nullptr;
            }
            break;
        case WM_CHAR:
            if (SettleFocus() == ManagerGone)
                return true;
            if (m_focus.control) {
                TUIEvent event = MakeKeyEvent(EventChar, wParam, m_lastMousePos);
                if (Deliver(m_focus.control, event) == ManagerGone)
                    return true;
            }
            break;
        case WM_COMMAND:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
            if (lParam == 0)
                break;
            lRes =
                ::SendMessageA(reinterpret_cast<HWND>(lParam), UIMsgReflect + uMsg, wParam, lParam);
            return true;
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header)
                lRes = ::SendMessageA(header->hwndFrom, UIMsgReflect + uMsg, wParam, lParam);
            return true;
        }
        default:
            break;
    }

    if (alive.Dead() || DrainNotifyQueue() == ManagerGone)
        return true;
    return false;
}

CManagerUI::Fate CManagerUI::OnTimer(WPARAM wParam) {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        const TUITimer* timer = static_cast<const TUITimer*>(m_timers.GetAt(i));
        if (timer->hWnd != m_hWndHost || timer->winTimerId != LOWORD(wParam) || timer->killed)
            continue;
        TUIEvent event = MakeEvent(EventTimer, timer->control, m_lastMousePos);
        event.wParam = timer->localId;
        return Deliver(timer->control, event);
    }
    return ManagerLives;
}

CManagerUI::Fate CManagerUI::OnMouseHover(LPARAM lParam, bool& handled) {
    m_mouseTracking = false;
    POINT pt = CUIPoint(lParam);
    CUIWatchedPtr<CControlUI> found(FindControl(pt));
    if (!found)
        return ManagerLives;
    if (m_hover) {
        TUIEvent event = MakeEvent(EventMouseHover, m_hover, pt);
        if (Deliver(m_hover, event) == ManagerGone)
            return ManagerGone;
        if (!found)
            return ManagerLives;
    }
    handled = true;
    m_toolTipText = found->GetToolTip();
    if (m_toolTipText.IsEmpty())
        return ManagerLives;
    m_toolTip = TOOLINFOA();
    m_toolTip.cbSize = TTTOOLINFOA_V2_SIZE;
    m_toolTip.uFlags = TTF_IDISHWND;
    m_toolTip.hwnd = m_hWndHost;
    m_toolTip.uId = reinterpret_cast<UINT_PTR>(m_hWndHost);
    m_toolTip.hinst = GetInstance();
    m_toolTip.lpszText = const_cast<char*>(m_toolTipText.GetData());
    m_toolTip.rect = found->GetPos();
    if (!m_hwndTooltip) {
        m_hwndTooltip =
            ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              m_hWndHost, nullptr, GetInstance(), nullptr);
        if (!m_hwndTooltip)
            return ManagerLives;
        ::SendMessageA(m_hwndTooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&m_toolTip));
    }
    ::SendMessageA(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, found->GetToolTipWidth());
    ::SendMessageA(m_hwndTooltip, TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&m_toolTip));
    ::SendMessageA(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_toolTip));
    return ManagerLives;
}

CManagerUI::Fate CManagerUI::OnMouseMove(LPARAM lParam) {
    if (!m_mouseTracking) {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWndHost;
        tme.dwHoverTime = m_hwndTooltip ? static_cast<DWORD>(::SendMessageA(
                                              m_hwndTooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
                                        : kDefaultHoverTime;
        ::_TrackMouseEvent(&tme);
        m_mouseTracking = true;
    }
    POINT pt = CUIPoint(lParam);
    m_lastMousePos = pt;
    CUIWatchedPtr<CControlUI> found(FindControl(pt));
    if (found && found->GetManager() != this)
        return ManagerLives;
    const bool changed = found.Get() != m_hover;
    if (changed && m_hover) {
        TUIEvent event = MakeEvent(EventMouseLeave, m_hover, pt);
        if (Deliver(m_hover, event) == ManagerGone)
            return ManagerGone;
        m_hover = nullptr;
        if (m_hwndTooltip)
            ::SendMessageA(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE,
                           reinterpret_cast<LPARAM>(&m_toolTip));
    }
    if (changed && found) {
        TUIEvent event = MakeEvent(EventMouseEnter, found.Get(), pt);
        if (Deliver(found.Get(), event) == ManagerGone)
            return ManagerGone;
        m_hover = found.Get();
    }
    // A press held keeps its control, which follows the pointer's real
    // moves only: the leave's point is no place the pointer went, and a
    // dragged thumb or divider sent there would jump to the window's edge.
    CControlUI* target = m_click ? (lParam == kPointerLeft ? nullptr : m_click) : found.Get();
    if (target) {
        TUIEvent event = MakeEvent(EventMouseMove, target, pt);
        if (Deliver(target, event) == ManagerGone)
            return ManagerGone;
    }
    return ManagerLives;
}

CManagerUI::Fate CManagerUI::OnButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    {
        // Given back after the click, not while it lands.
        CFocusMove moving(this);
        ::SetFocus(m_hWndHost);
    }
    POINT pt = CUIPoint(lParam);
    m_lastMousePos = pt;
    CUIWatchedPtr<CControlUI> found(FindControl(pt));
    if (!found || found->GetManager() != this)
        return ManagerLives;
    CUILifeWatch alive(m_life);
    TUIEvent event = MakeEvent(EventButtonDown, found.Get(), pt);
    event.keyState = LOWORD(wParam);
    event.wParam = wParam;
    event.lParam = lParam;
    if (uMsg == WM_LBUTTONDOWN)
        m_click = found.Get();
    if (uMsg != WM_LBUTTONDBLCLK) {
        // Focusing runs handlers that may delete the control.
        found->SetFocus();
        if (alive.Dead())
            return ManagerGone;
        if (!found)
            return ManagerLives;
    }
    SetCapture();
    if (uMsg == WM_LBUTTONDBLCLK) {
        event.kind = EventDblClick;
        event.wParam = 0;
        event.lParam = 0;
    } else if (uMsg == WM_RBUTTONDOWN) {
        event.kind = EventRButtonDown;
    }
    if (Deliver(found.Get(), event) == ManagerGone)
        return ManagerGone;
    if (uMsg != WM_LBUTTONDOWN && found)
        m_click = found.Get();
    return ManagerLives;
}

CManagerUI::Fate CManagerUI::EndClick(int kind, WPARAM wParam, LPARAM lParam) {
    if (!m_click)
        return ManagerLives;
    // Releasing the capture sends WM_CAPTURECHANGED, whose handling may
    // delete the control.
    CUILifeWatch alive(m_life);
    CUIWatchedPtr<CControlUI> click(m_click);
    // The press is over once its release is being handled: the click may
    // run a loop of its own (a dialog, a message box), and a close of the
    // window meanwhile would release it again, a second click.
    m_click = nullptr;
    ReleaseCapture();
    if (alive.Dead())
        return ManagerGone;
    if (click) {
        TUIEvent event = MakeEvent(kind, click.Get(), m_lastMousePos);
        event.keyState = LOWORD(wParam);
        if (kind == EventContextMenu) {
            event.lParam = reinterpret_cast<LPARAM>(click.Get());
        } else {
            event.wParam = wParam;
            event.lParam = lParam;
        }
        if (Deliver(click.Get(), event) == ManagerGone)
            return ManagerGone;
    }
    return ManagerLives;
}

// ------------------------------------------------------ queued messages

bool CManagerUI::PreTranslate(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& /*lRes*/) {
    CUILifeWatch alive(m_life);
    if (CallMessageFilters(m_preFilters, uMsg, wParam, lParam, nullptr))
        return true;
    if (alive.Dead())
        return true;
    // A focus move that waits for a paint (the window's first one, or one
    // code asked for) was asked for before the key was typed: it is done
    // before the key acts, a Tab included, which then moves on from there.
    const bool key = uMsg == WM_KEYDOWN || uMsg == WM_SYSKEYDOWN || uMsg == WM_SYSCHAR;
    if (key && SettleFocus() == ManagerGone)
        return true;
    switch (uMsg) {
        case WM_KEYDOWN: {
            if (wParam != VK_TAB)
                return false;
            if (m_focus.control && m_focus.control->IsVisible() && m_focus.control->IsEnabled() &&
                strstr(m_focus.control->GetClassName(), "RichEditUI") != nullptr) {
                IWantTabUI* wantTab =
                    static_cast<IWantTabUI*>(m_focus.control->GetInterface("WantTab"));
                if (wantTab && wantTab->IsWantTab())
                    return false;
            }
            MoveFocusNow(::GetKeyState(VK_SHIFT) >= 0, UIFocusByTab);
            return true;
        }
        case WM_SYSKEYDOWN: {
            if (!m_focus.control)
                return false;
            TUIEvent event = MakeKeyEvent(EventSysKey, wParam, m_lastMousePos);
            Deliver(m_focus.control, event);
            return false;
        }
        case WM_SYSCHAR: {
            CUIWatchedPtr<CControlUI> found(FindShortcut(static_cast<char>(wParam)));
            if (!found)
                return false;
            found->SetFocus();
            if (alive.Dead() || !found)
                return true;
            // A held Alt+letter presses its control once (CKeyRepeatMark).
            found->Activate();
            return true;
        }
        default:
            return false;
    }
}

bool CManagerUI::TranslateAccelerator(MSG* msg) {
    CCallScope scope(this, m_translateAccelerators);
    const int end = m_translateAccelerators.GetSize();
    for (int i = 0; i < end; ++i) {
        ITranslateAccelerator* translator =
            static_cast<ITranslateAccelerator*>(m_translateAccelerators.GetAt(i));
        if (!translator)
            continue;
        const LRESULT result = translator->TranslateAccelerator(msg);
        if (result == 0 || scope.Gone())
            return true;
    }
    return false;
}

bool CManagerUI::AddTranslateAccelerator(ITranslateAccelerator* translator) {
    return m_translateAccelerators.Add(translator);
}

bool CManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) {
    return m_translateAccelerators.Remove(translator);
}

// The accelerators and pre-filters see an auto-repeat as such too: a window's
// own key (a dialog's Return that presses its default button) acts once.
bool CManagerUI::OfferQueuedMessage(const MSG* msg) {
    CKeyRepeatMark mark(this, msg->message, msg->lParam);
    if (TranslateAccelerator(const_cast<MSG*>(msg)))
        return true;
    LRESULT lRes = 0;
    return PreTranslate(msg->message, msg->wParam, msg->lParam, lRes);
}

// A queued message belongs to the manager of the nearest window up its chain
// of real parents, the message's own window first, ending at its top-level
// window. GetParent is no such chain: for a pop-up it answers the owner, and
// the owner's manager would take every key typed into a dialog's edits (Tab
// moving the focus in the disabled window behind, Escape never closing the
// dialog, Alt+letter pressing the owner's buttons).
bool CManagerUI::PreDispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return false;
    const CUIPtrArray& managers = ManagerGlobals().managers;
    for (HWND window = msg->hwnd; window; window = ::GetAncestor(window, GA_PARENT)) {
        for (int i = 0; i < managers.GetSize(); ++i) {
            CManagerUI* manager = static_cast<CManagerUI*>(managers.GetAt(i));
            if (manager->GetHostWindow() == window)
                return KeyForDisabledWindow(msg->hwnd, msg->message) ||
                       manager->DropsKey(msg->message, msg->wParam, msg->lParam, false) ||
                       manager->OfferQueuedMessage(msg);
        }
        if ((::GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0)
            break;
    }
    return false;
}

void CManagerUI::MessageLoop() {
    MSG msg;
    // -1 is a failed call, not a message: stop rather than spin on it.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        try {
            if (!PreDispatchMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        } catch (...) {
            // One failed message does not end the program's loop.
        }
    }
}

WORD CManagerUI::GetModifierState() {
    WORD state = 0;
    if (::GetKeyState(VK_CONTROL) < 0)
        state |= UIKeyControl;
    if (::GetKeyState(VK_SHIFT) < 0)
        state |= UIKeyShift;
    if (::GetKeyState(VK_MENU) < 0)
        state |= UIKeyAlt;
    if (::GetKeyState(VK_LBUTTON) < 0)
        state |= UIKeyLButton;
    if (::GetKeyState(VK_RBUTTON) < 0)
        state |= UIKeyRButton;
    return state;
}

}  // namespace ProbeUI
