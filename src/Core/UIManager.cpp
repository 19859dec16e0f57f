// CManagerUI: construction, window messages, painting and the pre-dispatch of
// queued messages. Focus, timers and notifications live in
// UIManagerFocus.cpp; fonts, images, lookups and process-wide settings in
// UIManagerResources.cpp.
//
// HOW A MESSAGE IS HANDLED
// HandleWindowMessage first delivers the notifications queued since the last
// message, then asks the message filters, then turns the message into at
// most a few TUIEvent records for single controls (the control under the
// mouse, the one holding the click, the focus), and finally drains the queue
// once more. The window procedure above stays a flat translation: no control
// logic lives here.
//
// SURVIVING CALLOUTS
// Every event and notification is a callout into code that may remove or
// delete controls, change the listener lists or even destroy the window
// object that holds this manager. So each handler watches the manager's life
// token and holds its control pointers as CUIWatchedPtr (UILifeWatch.h): a
// deleted control reads null afterwards, and a destroyed manager is noticed
// before any member is touched again.
// Removed controls normally wait in the delayed clean-up list until
// UIMsgDelayedCleanup arrives.
//
// PAINTING
// WM_PAINT lays out what asked for it, sends "windowinit" after the first
// layout, then paints the update rectangle of the tree into an off-screen
// bitmap of the client size (reused until the size changes) and copies it
// to the screen in one blit.
#include "UICommon.h"

#include "UIManager.h"

#include "UIControl.h"
#include "UIManagerInternal.h"

#include <algorithm>
#include <cstring>

namespace ProbeUI {

namespace {

// Bounds the layout passes of one paint: a control whose SetPos asks for
// layout again would otherwise keep the paint looping for ever.
const int kMaxLayoutPasses = 4096;

// Hover time of the mouse tracking while there is no tooltip window.
const DWORD kDefaultHoverTime = 400;

TUIEvent MakeEvent(int kind, CControlUI* sender, POINT pt) {
    TUIEvent event = {};
    event.kind = kind;
    event.sender = sender;
    event.timestamp = ::GetTickCount();
    event.mousePos = pt;
    return event;
}

// Keyboard events carry the last mouse position and no sender.
TUIEvent MakeKeyEvent(int kind, WPARAM wParam, POINT lastMousePos) {
    TUIEvent event = MakeEvent(kind, nullptr, lastMousePos);
    event.key = static_cast<char>(LOBYTE(wParam));
    event.keyState = CManagerUI::GetModifierState();
    return event;
}

CControlUI* FindWatchedProc(CControlUI* control, void*) {
    return control->GetLifeToken().IsWatched() ? control : nullptr;
}

CControlUI* FindLayoutRequested(CControlUI* control, void*) {
    return control->IsLayoutRequested() ? control : nullptr;
}

}  // namespace

// ------------------------------------------------------- construction

CManagerUI::CManagerUI()
    : m_hWndHost(NULL),
      m_alpha(255),
      m_hdcHost(NULL),
      m_hdcOffscreen(NULL),
      m_hdcBackground(NULL),
      m_hbmpOffscreen(NULL),
      m_hbmpBackground(NULL),
      m_hwndTooltip(NULL),
      m_toolTip(),
      m_showDirty(false),
      m_root(nullptr),
      m_focus(nullptr),
      m_hover(nullptr),
      m_click(nullptr),
      m_key(nullptr),
      m_lastMousePos{-1, -1},
      m_minTrackSize{0, 0},
      m_maxTrackSize{0, 0},
      m_initialSize{0, 0},
      m_sizeBox{0, 0, 0, 0},
      m_roundCorner{0, 0},
      m_captionRect{0, 0, 0, 0},
      m_timerIdCounter(4096),
      m_firstLayout(true),
      m_updateNeeded(false),
      m_focusNeeded(false),
      m_offscreenPaint(true),
      m_bkTrans(false),
      m_mouseTracking(false),
      m_captured(false),
      m_usesVirtualWnd(false),
      m_cleanupDeferred(false),
      m_resourceParent(nullptr),
      m_disabledFontColor(0xFFA7A6AA),
      m_defaultFontColor(0xFF000000),
      m_linkFontColor(0xFF0000FF),
      m_linkHoverFontColor(0xFFD3215F),
      m_selectedColor(0xFFBAE4FF),
      m_defaultFont() {
    LOGFONTA lf = {};
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = ANTIALIASED_QUALITY;
    m_defaultFont.handle = ::CreateFontIndirectA(&lf);
    m_defaultFont.faceName = lf.lfFaceName;
    m_defaultFont.size = -lf.lfHeight;
    m_defaultFont.bold = lf.lfWeight >= FW_BOLD;
    m_defaultFont.underline = lf.lfUnderline == TRUE;
    m_defaultFont.italic = lf.lfItalic == TRUE;
    m_defaultFont.antialias = false;

    TManagerGlobals& g = ManagerGlobals();
    if (!g.updatePen) {
        g.updatePen = ::CreatePen(PS_SOLID, 1, RGB(220, 0, 0));
        ::InitCommonControls();
        // Kept loaded for the life of the process: the drawing code looks up
        // its alpha blend and gradient functions there.
        ::LoadLibraryA("msimg32.dll");
    }
}

CManagerUI::~CManagerUI() {
    DeleteDelayedControls(true);
    for (int i = 0; i < m_notifyQueue.GetSize(); ++i)
        delete static_cast<TUINotify*>(m_notifyQueue.GetAt(i));
    m_notifyQueue.Empty();
    m_nameTable.RemoveAll();
    CControlUI* root = m_root;
    m_root = nullptr;
    delete root;
    // Removed while the root was deleted: its controls leave from here too.
    DeleteDelayedControls(true);
    if (m_defaultFont.handle)
        ::DeleteObject(m_defaultFont.handle);
    RemoveAllFonts();
    RemoveAllImages();
    RemoveAllDefaultAttributeLists();
    RemoveAllOptionGroups();
    RemoveAllTimers();
    if (m_hwndTooltip)
        ::DestroyWindow(m_hwndTooltip);
    ReleaseOffscreen();
    if (m_hdcHost)
        ::ReleaseDC(m_hWndHost, m_hdcHost);

    TManagerGlobals& g = ManagerGlobals();
    const int index = g.managers.Find(this);
    if (index >= 0)
        g.managers.Remove(index);
    // A manager that leant on this one for its resources stands alone now.
    for (int i = 0; i < g.managers.GetSize(); ++i) {
        CManagerUI* other = static_cast<CManagerUI*>(g.managers.GetAt(i));
        if (other->m_resourceParent == this)
            other->m_resourceParent = nullptr;
    }
    // Handlers still running on the stack learn from m_life, as it goes,
    // not to touch this object again.
}

void CManagerUI::Init(HWND hWnd) {
    if (m_hdcHost)
        ::ReleaseDC(m_hWndHost, m_hdcHost);
    m_hWndHost = hWnd;
    m_hdcHost = hWnd ? ::GetDC(hWnd) : NULL;
    CUIPtrArray& managers = ManagerGlobals().managers;
    if (managers.Find(this) < 0)
        managers.Add(this);
}

bool CManagerUI::SetRootControl(CControlUI* root) {
    SetFocus(nullptr);
    m_hover = nullptr;
    m_click = nullptr;
    m_key = nullptr;
    if (m_root) {
        m_postPaintControls.Empty();
        AddDelayedCleanup(m_root);
    }
    m_root = root;
    m_firstLayout = true;
    m_updateNeeded = true;
    m_focusNeeded = true;
    return BindControls(root, nullptr);
}

CControlUI* CManagerUI::GetRoot() const {
    return m_root;
}

void CManagerUI::AddDelayedCleanup(CControlUI* control) {
    if (!control)
        return;
    control->SetManager(this, nullptr, false);
    // Listed once, so it is deleted once.
    if (m_delayedCleanup.Find(control) < 0)
        m_delayedCleanup.Add(control);
    if (m_hWndHost)
        ::PostMessageA(m_hWndHost, UIMsgDelayedCleanup, 0, 0);
}

bool CManagerUI::IsRunning(CControlUI* control) {
    // The handler may run under another manager (an item clicked in a
    // combo's pop-up): the watch is on the control itself.
    return control->FindControl(FindWatchedProc, nullptr, 0) != nullptr;
}

void CManagerUI::DeleteDelayedControls(bool evenRunning) {
    // Taken out first: a destructor may hand more controls to the list,
    // which then wait for the next clean-up message.
    CUIPtrArray doomed = m_delayedCleanup;
    m_delayedCleanup.Empty();
    for (int i = 0; i < doomed.GetSize(); ++i) {
        CControlUI* control = static_cast<CControlUI*>(doomed.GetAt(i));
        // A handler of the control (or of a control inside it) is still on
        // the stack, below a nested message loop: it waits until that ends.
        if (!evenRunning && IsRunning(control)) {
            m_delayedCleanup.Add(control);
            m_cleanupDeferred = true;
            continue;
        }
        delete control;
    }
}

void CManagerUI::Invalidate(const RECT& rc) {
    if (m_hWndHost)
        ::InvalidateRect(m_hWndHost, &rc, FALSE);
}

void CManagerUI::SetUpdateNeeded() {
    m_updateNeeded = true;
}

// ----------------------------------------------------- window settings

HWND CManagerUI::GetHostWindow() const {
    return m_hWndHost;
}

HDC CManagerUI::GetHostDC() const {
    return m_hdcHost;
}

HWND CManagerUI::GetTooltipWindow() const {
    return m_hwndTooltip;
}

POINT CManagerUI::GetLastMousePos() const {
    return m_lastMousePos;
}

SIZE CManagerUI::GetClientSize() const {
    RECT rc = {0, 0, 0, 0};
    if (m_hWndHost)
        ::GetClientRect(m_hWndHost, &rc);
    SIZE size = {rc.right - rc.left, rc.bottom - rc.top};
    return size;
}

SIZE CManagerUI::GetInitialSize() const {
    return m_initialSize;
}

void CManagerUI::SetInitialSize(int cx, int cy) {
    m_initialSize.cx = cx;
    m_initialSize.cy = cy;
    if (m_hWndHost && !m_root)
        ::SetWindowPos(m_hWndHost, NULL, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

const RECT& CManagerUI::GetSizeBox() const {
    return m_sizeBox;
}

void CManagerUI::SetSizeBox(const RECT& rc) {
    m_sizeBox = rc;
}

const RECT& CManagerUI::GetCaptionRect() const {
    return m_captionRect;
}

void CManagerUI::SetCaptionRect(const RECT& rc) {
    m_captionRect = rc;
}

SIZE CManagerUI::GetRoundCorner() const {
    return m_roundCorner;
}

void CManagerUI::SetRoundCorner(int cx, int cy) {
    m_roundCorner.cx = cx;
    m_roundCorner.cy = cy;
}

SIZE CManagerUI::GetMinInfo() const {
    return m_minTrackSize;
}

void CManagerUI::SetMinInfo(int cx, int cy) {
    m_minTrackSize.cx = cx;
    m_minTrackSize.cy = cy;
}

SIZE CManagerUI::GetMaxInfo() const {
    return m_maxTrackSize;
}

void CManagerUI::SetMaxInfo(int cx, int cy) {
    m_maxTrackSize.cx = cx;
    m_maxTrackSize.cy = cy;
}

void CManagerUI::SetBkTrans(bool on) {
    m_bkTrans = on;
}

bool CManagerUI::IsShowDirty() const {
    return m_showDirty;
}

void CManagerUI::SetShowDirty(bool on) {
    m_showDirty = on;
}

int CManagerUI::GetAlpha() const {
    return m_alpha;
}

void CManagerUI::SetAlpha(int alpha) {
    m_alpha = std::min(255, std::max(0, alpha));
    if (!m_hWndHost)
        return;
    typedef BOOL(WINAPI * SetLayeredFn)(HWND, COLORREF, BYTE, DWORD);
    SetLayeredFn setLayered =
        GetModuleProc<SetLayeredFn>(::GetModuleHandleA("User32.dll"), "SetLayeredWindowAttributes");
    if (!setLayered)
        return;
    const LONG style = ::GetWindowLongA(m_hWndHost, GWL_EXSTYLE);
    const LONG wanted =
        (alpha >= 0 && alpha <= 255) ? (style | WS_EX_LAYERED) : (style & ~WS_EX_LAYERED);
    if (wanted != style)
        ::SetWindowLongA(m_hWndHost, GWL_EXSTYLE, wanted);
    setLayered(m_hWndHost, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
}

// ------------------------------------------------------------ messages

bool CManagerUI::Deliver(CControlUI* control, TUIEvent& event) {
    CUILifeWatch alive(m_life);
    // Watched, so the delayed clean-up knows the control is busy.
    CUILifeWatch busy(control->GetLifeToken());
    control->ReceiveEvent(event);
    return !alive.Dead();
}

bool CManagerUI::HandleWindowMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (!m_hWndHost)
        return false;
    CUILifeWatch alive(m_life);
    const bool handled = HandleMessageCases(uMsg, wParam, lParam, lRes);
    if (alive.Dead())
        return true;
    // Controls whose deletion waited for their handlers: once those have
    // returned, another clean-up message deletes them.
    if (m_cleanupDeferred && !m_delayedCleanup.IsEmpty()) {
        bool running = false;
        for (int i = 0; i < m_delayedCleanup.GetSize() && !running; ++i)
            running = IsRunning(static_cast<CControlUI*>(m_delayedCleanup.GetAt(i)));
        if (!running) {
            m_cleanupDeferred = false;
            ::PostMessageA(m_hWndHost, UIMsgDelayedCleanup, 0, 0);
        }
    }
    return handled;
}

bool CManagerUI::HandleMessageCases(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    CUILifeWatch alive(m_life);
    if (!DrainNotifyQueue())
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
                if (!Deliver(m_hover, event))
                    return true;
            }
            if (m_click) {
                TUIEvent event = MakeEvent(EventButtonUp, m_click, m_lastMousePos);
                if (!Deliver(m_click, event))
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
            if (m_focus) {
                TUIEvent event = MakeEvent(EventWindowSize, m_focus, m_lastMousePos);
                if (!Deliver(m_focus, event))
                    return true;
            }
            if (m_root)
                m_root->RequestLayout();
            return true;
        case WM_TIMER:
            if (!OnTimer(wParam))
                return true;
            break;
        case WM_MOUSEHOVER:
            if (OnMouseHover(lParam))
                return true;
            break;
        case WM_MOUSELEAVE:
            if (m_hwndTooltip)
                ::SendMessageA(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE,
                               reinterpret_cast<LPARAM>(&m_toolTip));
            if (m_mouseTracking) {
                // The point (-1, -1) lies in no control: every hover ends.
                ::SendMessageA(m_hWndHost, WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
                if (alive.Dead())
                    return true;
            }
            m_mouseTracking = false;
            break;
        case WM_MOUSEMOVE:
            if (!OnMouseMove(lParam))
                return true;
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
            if (!OnButtonDown(uMsg, wParam, lParam))
                return true;
            break;
        case WM_LBUTTONUP:
            m_lastMousePos = CUIPoint(lParam);
            if (!EndClick(EventButtonUp, wParam, lParam))
                return true;
            break;
        case WM_CONTEXTMENU: {
            POINT pt = CUIPoint(lParam);
            ::ScreenToClient(m_hWndHost, &pt);
            m_lastMousePos = pt;
            if (!EndClick(EventContextMenu, wParam, lParam))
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
            if (!Deliver(found, event))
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
            CUIWatchedPtr<CControlUI> target(m_focus);
            if (!target)
                break;
            TUIEvent event = MakeKeyEvent(EventKeyDown, wParam, m_lastMousePos);
            if (!Deliver(target, event))
                return true;
            // The key up goes to the same control even when the handler
            // moved the focus.
            m_key = target;
            break;
        }
        case WM_KEYUP:
            if (m_key) {
                TUIEvent event = MakeKeyEvent(EventKeyUp, wParam, m_lastMousePos);
                if (!Deliver(m_key, event))
                    return true;
                m_key = nullptr;
            }
            break;
        case WM_CHAR:
            if (m_focus) {
                TUIEvent event = MakeKeyEvent(EventChar, wParam, m_lastMousePos);
                if (!Deliver(m_focus, event))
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

    if (alive.Dead() || !DrainNotifyQueue())
        return true;
    return false;
}

void CManagerUI::PrintClient(HDC hdc, LPARAM flags) {
    RECT rcClient;
    ::GetClientRect(m_hWndHost, &rcClient);
    const int saved = ::SaveDC(hdc);
    m_root->Paint(hdc, rcClient);
    if (flags & PRF_CHILDREN) {
        for (HWND child = ::GetWindow(m_hWndHost, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT rc;
            ::GetWindowRect(child, &rc);
            ::MapWindowPoints(NULL, m_hWndHost, reinterpret_cast<POINT*>(&rc), 2);
            ::SetWindowOrgEx(hdc, -rc.left, -rc.top, NULL);
            ::SendMessageA(child, WM_PRINT, reinterpret_cast<WPARAM>(hdc), flags | PRF_CLIENT);
        }
    }
    ::RestoreDC(hdc, saved);
}

bool CManagerUI::OnTimer(WPARAM wParam) {
    for (int i = 0; i < m_timers.GetSize(); ++i) {
        const TUITimer* timer = static_cast<const TUITimer*>(m_timers.GetAt(i));
        if (timer->hWnd != m_hWndHost || timer->winTimerId != LOWORD(wParam) || timer->killed)
            continue;
        TUIEvent event = MakeEvent(EventTimer, timer->control, m_lastMousePos);
        event.wParam = timer->localId;
        return Deliver(timer->control, event);
    }
    return true;
}

bool CManagerUI::OnMouseHover(LPARAM lParam) {
    m_mouseTracking = false;
    POINT pt = CUIPoint(lParam);
    CUIWatchedPtr<CControlUI> found(FindControl(pt));
    if (!found)
        return false;
    if (m_hover) {
        TUIEvent event = MakeEvent(EventMouseHover, m_hover, pt);
        if (!Deliver(m_hover, event))
            return true;
        if (!found)
            return false;
    }
    m_toolTipText = found->GetToolTip();
    if (m_toolTipText.IsEmpty())
        return true;
    m_toolTip = TOOLINFOA();
    m_toolTip.cbSize = TTTOOLINFOA_V2_SIZE;
    m_toolTip.uFlags = TTF_IDISHWND;
    m_toolTip.hwnd = m_hWndHost;
    m_toolTip.uId = reinterpret_cast<UINT_PTR>(m_hWndHost);
    m_toolTip.hinst = GetInstance();
    m_toolTip.lpszText = const_cast<char*>(m_toolTipText.GetData());
    m_toolTip.rect = found->GetPos();
    if (!m_hwndTooltip) {
        m_hwndTooltip = ::CreateWindowExA(
            0, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWndHost, NULL, GetInstance(), NULL);
        if (!m_hwndTooltip)
            return true;
        ::SendMessageA(m_hwndTooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&m_toolTip));
    }
    ::SendMessageA(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, found->GetToolTipWidth());
    ::SendMessageA(m_hwndTooltip, TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&m_toolTip));
    ::SendMessageA(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_toolTip));
    return true;
}

bool CManagerUI::OnMouseMove(LPARAM lParam) {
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
        return true;
    const bool changed = found != m_hover;
    if (changed && m_hover) {
        TUIEvent event = MakeEvent(EventMouseLeave, m_hover, pt);
        if (!Deliver(m_hover, event))
            return false;
        m_hover = nullptr;
        if (m_hwndTooltip)
            ::SendMessageA(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE,
                           reinterpret_cast<LPARAM>(&m_toolTip));
    }
    if (changed && found) {
        TUIEvent event = MakeEvent(EventMouseEnter, found, pt);
        if (!Deliver(found, event))
            return false;
        m_hover = found;
    }
    CControlUI* target = m_click ? m_click : found.Get();
    if (target) {
        TUIEvent event = MakeEvent(EventMouseMove, target, pt);
        if (!Deliver(target, event))
            return false;
    }
    return true;
}

bool CManagerUI::OnButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    ::SetFocus(m_hWndHost);
    POINT pt = CUIPoint(lParam);
    m_lastMousePos = pt;
    CUIWatchedPtr<CControlUI> found(FindControl(pt));
    if (!found || found->GetManager() != this)
        return true;
    CUILifeWatch alive(m_life);
    TUIEvent event = MakeEvent(EventButtonDown, found, pt);
    event.keyState = LOWORD(wParam);
    event.wParam = wParam;
    event.lParam = lParam;
    if (uMsg == WM_LBUTTONDOWN)
        m_click = found;
    if (uMsg != WM_LBUTTONDBLCLK) {
        // Focusing runs handlers that may delete the control.
        found->SetFocus();
        if (alive.Dead())
            return false;
        if (!found)
            return true;
    }
    SetCapture();
    if (uMsg == WM_LBUTTONDBLCLK) {
        event.kind = EventDblClick;
        event.wParam = 0;
        event.lParam = 0;
    } else if (uMsg == WM_RBUTTONDOWN) {
        event.kind = EventRButtonDown;
    }
    if (!Deliver(found, event))
        return false;
    if (uMsg != WM_LBUTTONDOWN && found)
        m_click = found;
    return true;
}

bool CManagerUI::EndClick(int kind, WPARAM wParam, LPARAM lParam) {
    if (!m_click)
        return true;
    // Releasing the capture sends WM_CAPTURECHANGED, whose handling may
    // delete the control.
    CUILifeWatch alive(m_life);
    CUIWatchedPtr<CControlUI> click(m_click);
    ReleaseCapture();
    if (alive.Dead())
        return false;
    if (click) {
        TUIEvent event = MakeEvent(kind, click, m_lastMousePos);
        event.keyState = LOWORD(wParam);
        if (kind == EventContextMenu) {
            event.lParam = reinterpret_cast<LPARAM>(click.Get());
        } else {
            event.wParam = wParam;
            event.lParam = lParam;
        }
        if (!Deliver(click, event))
            return false;
    }
    m_click = nullptr;
    return true;
}

// ------------------------------------------------------------ painting

void CManagerUI::ReleaseOffscreen() {
    // DCs first: a bitmap still selected into a DC cannot be deleted.
    if (m_hdcOffscreen)
        ::DeleteDC(m_hdcOffscreen);
    if (m_hdcBackground)
        ::DeleteDC(m_hdcBackground);
    if (m_hbmpOffscreen)
        ::DeleteObject(m_hbmpOffscreen);
    if (m_hbmpBackground)
        ::DeleteObject(m_hbmpBackground);
    m_hdcOffscreen = NULL;
    m_hdcBackground = NULL;
    m_hbmpOffscreen = NULL;
    m_hbmpBackground = NULL;
}

bool CManagerUI::LayOut() {
    CUILifeWatch alive(m_life);
    m_updateNeeded = false;
    RECT rcClient = {0, 0, 0, 0};
    ::GetClientRect(m_hWndHost, &rcClient);
    if (::IsRectEmpty(&rcClient))
        return true;
    if (m_root->IsLayoutRequested()) {
        m_root->SetPos(rcClient);
        ReleaseOffscreen();
    } else {
        for (int pass = 0; pass < kMaxLayoutPasses && m_root; ++pass) {
            CControlUI* control =
                m_root->FindControl(FindLayoutRequested, nullptr, FindVisible | FindMeFirst);
            if (!control)
                break;
            control->SetPos(control->GetPos());
            if (alive.Dead())
                return false;
        }
    }
    if (alive.Dead())
        return false;
    if (m_firstLayout && m_root) {
        m_firstLayout = false;
        SendNotify(m_root, "windowinit");
        if (alive.Dead())
            return false;
    }
    return true;
}

void CManagerUI::OnPaint() {
    RECT rcUpdate = {0, 0, 0, 0};
    if (!::GetUpdateRect(m_hWndHost, &rcUpdate, FALSE))
        return;
    PAINTSTRUCT ps;
    if (!m_root) {
        ::BeginPaint(m_hWndHost, &ps);
        ::EndPaint(m_hWndHost, &ps);
        return;
    }
    CUILifeWatch alive(m_life);
    if (m_updateNeeded && !LayOut())
        return;
    if (m_focusNeeded) {
        MoveFocus(true);
        if (alive.Dead())
            return;
    }
    if (!m_root) {
        ::ValidateRect(m_hWndHost, NULL);
        return;
    }
    if (m_offscreenPaint && !m_hbmpOffscreen) {
        const SIZE client = GetClientSize();
        if (!m_hdcOffscreen)
            m_hdcOffscreen = ::CreateCompatibleDC(m_hdcHost);
        m_hbmpOffscreen = ::CreateCompatibleBitmap(m_hdcHost, client.cx, client.cy);
    }

    ::BeginPaint(m_hWndHost, &ps);
    const RECT& rcPaint = ps.rcPaint;
    // Without the off-screen bitmap (it could not be made) paint directly.
    if (!m_offscreenPaint || !m_hdcOffscreen || !m_hbmpOffscreen) {
        const int saved = ::SaveDC(ps.hdc);
        m_root->Paint(ps.hdc, rcPaint);
        ::RestoreDC(ps.hdc, saved);
    } else {
        HGDIOBJ oldBitmap = ::SelectObject(m_hdcOffscreen, m_hbmpOffscreen);
        const int saved = ::SaveDC(m_hdcOffscreen);
        const int width = rcPaint.right - rcPaint.left;
        const int height = rcPaint.bottom - rcPaint.top;
        if (m_bkTrans) {
            if (!m_hbmpBackground) {
                const SIZE client = GetClientSize();
                m_hdcBackground = ::CreateCompatibleDC(m_hdcHost);
                m_hbmpBackground = ::CreateCompatibleBitmap(m_hdcHost, client.cx, client.cy);
                ::SelectObject(m_hdcBackground, m_hbmpBackground);
                ::BitBlt(m_hdcBackground, rcPaint.left, rcPaint.top, width, height, ps.hdc,
                         rcPaint.left, rcPaint.top, SRCCOPY);
            } else {
                ::SelectObject(m_hdcBackground, m_hbmpBackground);
            }
            ::BitBlt(m_hdcOffscreen, rcPaint.left, rcPaint.top, width, height, m_hdcBackground,
                     rcPaint.left, rcPaint.top, SRCCOPY);
        }
        m_root->Paint(m_hdcOffscreen, rcPaint);
        // A control may leave the list while it paints its overlay.
        const CUIPtrArray overlays = m_postPaintControls;
        for (int i = 0; i < overlays.GetSize(); ++i) {
            CControlUI* control = static_cast<CControlUI*>(overlays.GetAt(i));
            if (m_postPaintControls.Find(control) >= 0)
                control->PaintOverlay(m_hdcOffscreen, rcPaint);
        }
        ::RestoreDC(m_hdcOffscreen, saved);
        ::BitBlt(ps.hdc, rcPaint.left, rcPaint.top, width, height, m_hdcOffscreen, rcPaint.left,
                 rcPaint.top, SRCCOPY);
        ::SelectObject(m_hdcOffscreen, oldBitmap);
        if (m_showDirty) {
            HGDIOBJ oldPen = ::SelectObject(ps.hdc, ManagerGlobals().updatePen);
            HGDIOBJ oldBrush = ::SelectObject(ps.hdc, ::GetStockObject(NULL_BRUSH));
            ::Rectangle(ps.hdc, rcUpdate.left, rcUpdate.top, rcUpdate.right, rcUpdate.bottom);
            ::SelectObject(ps.hdc, oldBrush);
            ::SelectObject(ps.hdc, oldPen);
        }
    }
    ::EndPaint(m_hWndHost, &ps);
    if (m_updateNeeded)
        ::InvalidateRect(m_hWndHost, NULL, FALSE);
}

// ------------------------------------------------------ queued messages

bool CManagerUI::PreTranslate(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& /*lRes*/) {
    CUILifeWatch alive(m_life);
    if (CallMessageFilters(m_preFilters, uMsg, wParam, lParam, nullptr))
        return true;
    if (alive.Dead())
        return true;
    switch (uMsg) {
        case WM_KEYDOWN: {
            if (wParam != VK_TAB)
                return false;
            if (m_focus && m_focus->IsVisible() && m_focus->IsEnabled() &&
                strstr(m_focus->GetClassName(), "RichEditUI") != nullptr) {
                IWantTabUI* wantTab = static_cast<IWantTabUI*>(m_focus->GetInterface("WantTab"));
                if (wantTab && wantTab->IsWantTab())
                    return false;
            }
            MoveFocus(::GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        case WM_SYSKEYDOWN: {
            if (!m_focus)
                return false;
            TUIEvent event = MakeKeyEvent(EventSysKey, wParam, m_lastMousePos);
            Deliver(m_focus, event);
            return false;
        }
        case WM_SYSCHAR: {
            CUIWatchedPtr<CControlUI> found(FindShortcut(static_cast<char>(wParam)));
            if (!found)
                return false;
            found->SetFocus();
            if (!alive.Dead() && found)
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
        if (result == 0 || scope.ManagerGone())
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

bool CManagerUI::OfferQueuedMessage(const MSG* msg) {
    if (TranslateAccelerator(const_cast<MSG*>(msg)))
        return true;
    LRESULT lRes = 0;
    return PreTranslate(msg->message, msg->wParam, msg->lParam, lRes);
}

bool CManagerUI::PreDispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return false;
    const CUIPtrArray& managers = ManagerGlobals().managers;
    const bool child = (::GetWindowLongA(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0;
    for (int i = 0; i < managers.GetSize(); ++i) {
        CManagerUI* manager = static_cast<CManagerUI*>(managers.GetAt(i));
        const HWND host = manager->GetHostWindow();
        if (!child) {
            if (host == msg->hwnd)
                return manager->OfferQueuedMessage(msg);
            continue;
        }
        for (HWND up = ::GetParent(msg->hwnd); up; up = ::GetParent(up)) {
            if (msg->hwnd == host || up == host)
                return manager->OfferQueuedMessage(msg);
        }
    }
    return false;
}

void CManagerUI::MessageLoop() {
    MSG msg;
    // -1 is a failed call, not a message: stop rather than spin on it.
    while (::GetMessageA(&msg, NULL, 0, 0) > 0) {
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
