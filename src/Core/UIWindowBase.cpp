#include "UICommon.h"

#include "UIWindowBase.h"

#include "UIControl.h"

#include <cstdlib>
#include <cstring>

namespace ProbeUI {

UI_BEGIN_MESSAGE_MAP(WindowImplBase, CNotifyPump)
UI_ON_NOTIFY("click", OnClick)
UI_END_MESSAGE_MAP()

namespace {

const char kMemoryArchiveName[] = "membuffer";

// The skin archive copied out of the program's resources: the manager reads
// it in place for the rest of the process, so it is never freed.
const void* g_archiveCopy = nullptr;
unsigned g_archiveCopySize = 0;

MONITORINFO NearestMonitor(HWND hWnd) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoA(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &info);
    return info;
}

}  // namespace

WindowImplBase::WindowImplBase() {}

WindowImplBase::~WindowImplBase() {}

UINT WindowImplBase::GetClassStyle() const {
    return CS_DBLCLKS;
}

void WindowImplBase::OnSkinAttached() {}

void WindowImplBase::OnWindowInitNotify() {}

UINT WindowImplBase::GetResourceType() const {
    return UISKIN_FILE;
}

CUIString WindowImplBase::GetSkinArchiveName() {
    return CUIString();
}

const char* WindowImplBase::GetSkinResourceName() {
    return "";
}

CControlUI* WindowImplBase::CreateControl(const char*) {
    return nullptr;
}

DWORD WindowImplBase::GetStyle() {
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)) &
           ~static_cast<DWORD>(WS_CAPTION);
}

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // A window is disabled while a window of its own is modal over it (a
    // dialog, a message box), yet the system may still make it active: an
    // older copy's second start, a switch of windows. It hands the
    // activation on to the window modal over it once the system's
    // activation is done; meanwhile its keys are dropped (the manager's
    // KeyForDisabledWindow).
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && !::IsWindowEnabled(m_hWnd))
        ::PostMessageA(m_hWnd, UIMsgPassActivation, 0, 0);
    if (message == UIMsgPassActivation) {
        PassActivation();
        return 0;
    }
    typedef LRESULT (WindowImplBase::*Handler)(UINT, WPARAM, LPARAM, bool&);
    static const struct {
        UINT message;
        Handler handler;
    } kHandlers[] = {
        {WM_CREATE, &WindowImplBase::OnCreate},
        {WM_CLOSE, &WindowImplBase::OnClose},
        {WM_DESTROY, &WindowImplBase::OnDestroy},
        {WM_NCACTIVATE, &WindowImplBase::OnNcActivate},
        {WM_NCCALCSIZE, &WindowImplBase::OnNcCalcSize},
        {WM_NCPAINT, &WindowImplBase::OnNcPaint},
        {WM_NCHITTEST, &WindowImplBase::OnNcHitTest},
        {WM_GETMINMAXINFO, &WindowImplBase::OnGetMinMaxInfo},
        {WM_MOUSEWHEEL, &WindowImplBase::OnMouseWheel},
        {WM_SIZE, &WindowImplBase::OnSize},
        {WM_CHAR, &WindowImplBase::OnChar},
        {WM_SYSCOMMAND, &WindowImplBase::OnSysCommand},
        {WM_KEYDOWN, &WindowImplBase::OnKeyDown},
        {WM_KILLFOCUS, &WindowImplBase::OnKillFocus},
        {WM_SETFOCUS, &WindowImplBase::OnSetFocus},
        {WM_LBUTTONDOWN, &WindowImplBase::OnLButtonDown},
        {WM_LBUTTONUP, &WindowImplBase::OnLButtonUp},
        {WM_MOUSEMOVE, &WindowImplBase::OnMouseMove},
        {WM_MOUSEHOVER, &WindowImplBase::OnMouseHover},
    };
    bool handled = false;
    LRESULT result = 0;
    for (const auto& entry : kHandlers) {
        if (entry.message == message) {
            handled = true;
            // Through the pointer, still virtual: the derived window's handler.
            result = (this->*entry.handler)(message, wParam, lParam, handled);
            break;
        }
    }
    if (handled)
        return result;
    // handled is false here: an override that does not set it passes the
    // message on to the manager and the default procedure.
    result = HandleOtherMessage(message, wParam, lParam, handled);
    if (handled)
        return result;
    if (m_pm.HandleWindowMessage(message, wParam, lParam, result))
        return result;
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

namespace {

// The window modal over a disabled owner: a window of the thread that is
// visible and enabled, owned by it at any remove, and modal - it disabled
// its owner and waits for the user: one in our modal loop (ShowModal), or
// a system dialog ("#32770": a message box, a dialog box). Of several, the
// topmost (a message box over a dialog over the owner: the dialog is
// disabled by then). Any other owned window, open beside it, is none:
// a combo's list, a tooltip, a pop-up that shows without activation.
struct ModalSearch {
    HWND owner;
    HWND found;
    static bool IsModal(HWND hwnd) {
        if (CWindowWnd::IsInModalLoop(hwnd))
            return true;
        char cls[16] = "";
        ::GetClassNameA(hwnd, cls, sizeof cls);
        return strcmp(cls, "#32770") == 0;
    }
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM lParam) {
        ModalSearch* search = reinterpret_cast<ModalSearch*>(lParam);
        if (!::IsWindowVisible(hwnd) || !::IsWindowEnabled(hwnd) || !IsModal(hwnd))
            return TRUE;
        for (HWND owner = ::GetWindow(hwnd, GW_OWNER); owner != nullptr;
             owner = ::GetWindow(owner, GW_OWNER))
            if (owner == search->owner) {
                search->found = hwnd;
                return FALSE;
            }
        return TRUE;
    }
};

}  // namespace

// The system's last active pop-up is the window itself once it has been made
// active: the window over it is looked for instead.
void WindowImplBase::PassActivation() {
    if (::IsWindowEnabled(m_hWnd) || ::GetActiveWindow() != m_hWnd)
        return;
    ModalSearch search = {m_hWnd, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), ModalSearch::Visit,
                        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr)
        ::SetForegroundWindow(search.found);
}

void WindowImplBase::OnWindowDestroyed(HWND) {
    m_pm.RemovePreFilter(this);
    m_pm.RemoveNotifyListener(this);
    m_pm.ForgetControl(m_pm.GetRoot());
}

// The handlers that leave their message to HandleOtherMessage, the manager
// and the default procedure.
#define UI_PASS_ON(handler)                                                \
    LRESULT WindowImplBase::handler(UINT, WPARAM, LPARAM, bool& handled) { \
        handled = false;                                                   \
        return 0;                                                          \
    }
UI_PASS_ON(OnClose)
UI_PASS_ON(OnDestroy)
UI_PASS_ON(OnMouseWheel)
UI_PASS_ON(OnChar)
UI_PASS_ON(OnKeyDown)
UI_PASS_ON(OnKillFocus)
UI_PASS_ON(OnSetFocus)
UI_PASS_ON(OnLButtonDown)
UI_PASS_ON(OnLButtonUp)
UI_PASS_ON(OnMouseMove)
UI_PASS_ON(OnMouseHover)
UI_PASS_ON(HandleOtherMessage)
#undef UI_PASS_ON

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& handled) {
    if (::IsIconic(m_hWnd))
        handled = false;
    // Deactivation is allowed; activation is answered without a frame.
    return wParam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, bool&) {
    if (!::IsZoomed(m_hWnd))
        return 0;
    // The first rectangle of NCCALCSIZE_PARAMS and the lone RECT share the
    // address.
    RECT* rc = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                      : reinterpret_cast<RECT*>(lParam);
    MONITORINFO monitor = NearestMonitor(m_hWnd);
    rc->right = rc->left + (monitor.rcWork.right - monitor.rcWork.left);
    rc->bottom = rc->top + (monitor.rcWork.bottom - monitor.rcWork.top);
    return WVR_REDRAW;
}

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool&) {
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) {
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(m_hWnd, &pt);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (!::IsZoomed(m_hWnd)) {
        const RECT& box = m_pm.GetSizeBox();
        bool left = pt.x < client.left + box.left;
        bool right = pt.x > client.right - box.right;
        if (pt.y < client.top + box.top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (pt.y > client.bottom - box.bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    const RECT& caption = m_pm.GetCaptionRect();
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right &&
        pt.y >= caption.top && pt.y < caption.bottom) {
        CControlUI* control = m_pm.FindControl(pt);
        if (control != nullptr) {
            // Clickable controls in the caption strip keep their clicks.
            const char* cls = control->GetClassName();
            if (_stricmp(cls, "ButtonUI") != 0 && _stricmp(cls, "OptionUI") != 0 &&
                _stricmp(cls, "TextUI") != 0)
                return HTCAPTION;
        }
    }
    return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& handled) {
    MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
    MONITORINFO monitor = NearestMonitor(m_hWnd);
    RECT work = monitor.rcWork;
    ::OffsetRect(&work, -monitor.rcMonitor.left, -monitor.rcMonitor.top);
    info->ptMaxPosition.x = work.left;
    info->ptMaxPosition.y = work.top;
    info->ptMaxTrackSize.x = work.right - work.left;
    info->ptMaxTrackSize.y = work.bottom - work.top;
    SIZE minimum = m_pm.GetMinInfo();
    info->ptMinTrackSize.x = minimum.cx;
    info->ptMinTrackSize.y = minimum.cy;
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM wParam, LPARAM, bool& handled) {
    SIZE round = m_pm.GetRoundCorner();
    if (wParam != SIZE_MINIMIZED && (round.cx != 0 || round.cy != 0)) {
        RECT rc;
        ::GetWindowRect(m_hWnd, &rc);
        ::OffsetRect(&rc, -rc.left, -rc.top);
        HRGN region =
            ::CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 1, round.cx, round.cy);
        // The window owns a region it accepted.
        if (region != nullptr && !::SetWindowRgn(m_hWnd, region, TRUE))
            ::DeleteObject(region);
    }
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
    // The low four bits of the command are the system's own.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        SendMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

bool WindowImplBase::AttachSkinSource() {
    switch (GetResourceType()) {
        case UISKIN_ZIP:
            CManagerUI::SetSkinArchive(GetSkinArchiveName().GetData(), true);
            return true;
        case UISKIN_ZIPRESOURCE: {
            if (CManagerUI::GetSkinArchive() == kMemoryArchiveName)
                return true;
            if (g_archiveCopy == nullptr) {
                HINSTANCE module = CManagerUI::GetResourceModule();
                HRSRC resource = ::FindResourceA(module, GetSkinResourceName(), "ZIPRES");
                HGLOBAL loaded = resource != nullptr ? ::LoadResource(module, resource) : nullptr;
                DWORD size = resource != nullptr ? ::SizeofResource(module, resource) : 0;
                const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
                void* copy = bytes != nullptr && size != 0 ? malloc(size) : nullptr;
                if (copy != nullptr)
                    memcpy(copy, bytes, size);
                if (loaded != nullptr)
                    ::FreeResource(loaded);
                if (copy == nullptr)
                    return false;
                g_archiveCopy = copy;
                g_archiveCopySize = size;
            }
            CManagerUI::SetSkinArchive(g_archiveCopy, g_archiveCopySize);
            return true;
        }
        default:
            return true;
    }
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool&) {
    LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    style = (style & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, style);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::SetWindowPos(m_hWnd, nullptr, client.left, client.top, client.right - client.left,
                   client.bottom - client.top, SWP_FRAMECHANGED);

    m_pm.Init(m_hWnd);
    m_pm.AddPreFilter(this);
    CManagerUI::SetResourcePath(CManagerUI::GetModuleFolder() + GetSkinDirectory());
    if (!AttachSkinSource())
        return 0;

    CDialogBuilder builder;
    CControlUI* root = nullptr;
    if (GetResourceType() == UISKIN_RESOURCE) {
        root = builder.Create(static_cast<UINT>(atoi(GetLayoutFile())), "xml", this, &m_pm);
    } else {
        CUIString layout = GetLayoutFile();
        root = builder.Create(layout, nullptr, this, &m_pm);
    }
    if (root == nullptr) {
        // The window cannot exist without its tree.
        ::MessageBoxA(nullptr, "加载资源文件失败", "ProbeUI", MB_ICONERROR);
        ::ExitProcess(1);
    }
    m_pm.SetRootControl(root);
    m_pm.AddNotifyListener(this);
    m_pm.SetBkTrans(true);
    OnSkinAttached();
    return 0;
}

void WindowImplBase::OnClick(TUINotify& msg) {
    if (msg.sender == nullptr)
        return;
    CUIString name = msg.sender->GetName();
    if (name == "closebtn")
        Close(IDOK);
    else if (name == "cancelbtn")
        Close(IDCANCEL);
    else if (name == "minbtn")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == "maxbtn")
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == "restorebtn")
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

void WindowImplBase::Notify(TUINotify& msg) {
    if (msg.type == "windowinit")
        OnWindowInitNotify();
    DispatchNotify(msg);
}

LRESULT WindowImplBase::FilterMessage(UINT message, WPARAM wParam, LPARAM, bool&) {
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE))
        return HandleDefaultKey(wParam);
    return 0;
}

LRESULT WindowImplBase::HandleDefaultKey(WPARAM key) {
    if (key == VK_ESCAPE) {
        Close(IDCANCEL);
        return 1;
    }
    return 0;
}

}  // namespace ProbeUI
