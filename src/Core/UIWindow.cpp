/*
 * Binds native windows to CWindowWnd objects and runs their modal loops. Create registers a plain
 * class or a superclass of an existing one, then passes the object to CreateWindowExA. At
 * WM_NCCREATE, DispatchToObject stores the object in GWLP_USERDATA or in the "WndX" property and
 * routes each later message to HandleMessage. At WM_NCDESTROY it unbinds the object before calling
 * OnWindowDestroyed. Subclass binds an already existing window by swapping its procedure instead.
 * ShowModal keeps its window in a per-thread list, which DispatchToObject checks so that a loop
 * whose window dies inside a sent message still wakes.
 */
#include "UICommon.h"

#include "UIWindow.h"

#include "UIManager.h"
#include "UIResourceSettings.h"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace ProbeUI {

namespace {

// Where a superclassed window keeps its object: the class it copies may use
// GWL_USERDATA itself.
const char kObjectProperty[] = "WndX";

// Class registration, window creation and icon loading all use this one module, so they find the
// same classes and resources.
HINSTANCE FrameworkInstance() {
    return CUIResourceSettings::GetInstance();
}

// A second object of an already registered class gets 0 with ERROR_CLASS_ALREADY_EXISTS, which
// counts as success; the error must be read right after the register call.
bool RegisteredOrPresent(ATOM atom) {
    return atom != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The windows of this thread whose ShowModal is running, innermost last.
thread_local std::vector<HWND> t_modalLoops;

}  // namespace

// DefWindowProcA is the starting old procedure, so the default HandleMessage and the WM_NCDESTROY
// forwarding work for a plain class; RegisterSuperclass and Subclass replace it.
CWindowWnd::CWindowWnd() : m_hWnd(nullptr), m_OldWndProc(::DefWindowProcA), m_bSubclassed(false) {}

CWindowWnd::~CWindowWnd() {
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return;
    if (m_bSubclassed)
        Unsubclass();
    // Each binding is cleared only while it still names this object, so a slot that has since been
    // rebound is left alone.
    if (::GetPropA(m_hWnd, kObjectProperty) == this)
        ::RemovePropA(m_hWnd, kObjectProperty);
    if (::GetWindowLongPtrA(m_hWnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
}

const char* CWindowWnd::GetBaseWindowClass() const {
    return nullptr;
}

UINT CWindowWnd::GetClassStyle() const {
    return 0;
}

// Forwards to the saved procedure: the base class's for a superclass, the replaced one after
// Subclass, else DefWindowProcA.
LRESULT CWindowWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcA(m_OldWndProc, m_hWnd, message, wParam, lParam);
}

void CWindowWnd::OnWindowDestroyed(HWND) {}

bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSA wc = {};
    wc.style = GetClassStyle();
    wc.lpfnWndProc = StaticWindowProc;
    wc.hInstance = FrameworkInstance();
    wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.lpszClassName = GetWindowClassName();
    return RegisteredOrPresent(::RegisterClassA(&wc));
}

bool CWindowWnd::RegisterSuperclass() {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(WNDCLASSEXA);
    // System classes are looked up with a null instance first, then the framework module's own
    // classes.
    if (!::GetClassInfoExA(nullptr, GetBaseWindowClass(), &wc) &&
        !::GetClassInfoExA(FrameworkInstance(), GetBaseWindowClass(), &wc))
        return false;
    // This runs on every Create, not only the first one, because the saved procedure belongs to
    // the object and HandleMessage forwards to it.
    m_OldWndProc = wc.lpfnWndProc;
    wc.lpfnWndProc = StaticControlProc;
    wc.hInstance = FrameworkInstance();
    wc.lpszClassName = GetWindowClassName();
    return RegisteredOrPresent(::RegisterClassExA(&wc));
}

HWND CWindowWnd::Create(HWND parent, const char* name, DWORD style, DWORD exStyle, const RECT& rc,
                        HMENU menu) {
    return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left,
                  rc.bottom - rc.top, menu);
}

HWND CWindowWnd::Create(HWND parent, const char* name, DWORD style, DWORD exStyle, int x, int y,
                        int cx, int cy, HMENU menu) {
    if (GetBaseWindowClass() != nullptr) {
        if (!RegisterSuperclass())
            return nullptr;
    } else if (!RegisterWindowClass()) {
        return nullptr;
    }
    // Passing this as the creation parameter is how DispatchToObject finds the object at
    // WM_NCCREATE; the result then overwrites m_hWnd, leaving null on failure.
    m_hWnd = ::CreateWindowExA(exStyle, GetWindowClassName(), name, style, x, y, cx, cy, parent,
                               menu, FrameworkInstance(), this);
    return m_hWnd;
}

HWND CWindowWnd::Subclass(HWND hWnd) {
    LONG_PTR old =
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticWindowProc));
    // A previous procedure of 0 is taken as failure, and nothing is bound.
    if (old == 0)
        return nullptr;
    m_OldWndProc = reinterpret_cast<WNDPROC>(old);
    m_bSubclassed = true;
    m_hWnd = hWnd;
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return m_hWnd;
}

void CWindowWnd::Unsubclass() {
    if (!::IsWindow(m_hWnd) || !m_bSubclassed)
        return;
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
    // Resetting to DefWindowProcA keeps later default handling from calling the procedure just
    // restored.
    m_OldWndProc = ::DefWindowProcA;
    m_bSubclassed = false;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!::IsWindow(m_hWnd))
        return;
    ::ShowWindow(m_hWnd, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
    UINT result = 0;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // The owner's focus is given back only when there is one: SetFocus(NULL)
    // would leave the whole thread without a keyboard focus.
    auto releaseOwner = [owner]() {
        if (owner == nullptr)
            return;
        ::EnableWindow(owner, TRUE);
        ::SetFocus(owner);
    };
    // The handle is copied because m_hWnd becomes null when the window is destroyed, yet its modal
    // entry must still be found and removed.
    const HWND self = m_hWnd;
    if (::IsWindow(m_hWnd)) {
        t_modalLoops.push_back(self);
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        if (owner != nullptr)
            ::EnableWindow(owner, FALSE);
    }
    MSG msg = {};
    BOOL got = 1;
    // The handle is read each round: the window unbinds itself when it ends.
    while (::IsWindow(m_hWnd) && (got = ::GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1)
            break;  // GetMessage failed; looping on would spin on the same error
        if (msg.message == WM_CLOSE && msg.hwnd == m_hWnd) {
            result = static_cast<UINT>(msg.wParam);
            // The owner is enabled before the posted close is dispatched, so it can be activated
            // when this window goes away.
            releaseOwner();
        }
        // An exception out of the manager's pre-translation (a control's
        // handler) must not end the loop: the next message goes on.
        bool taken = false;
        try {
            taken = CManagerUI::PreDispatchMessage(&msg);
        } catch (...) {
            // A throw counts as handled, so the message is not dispatched as well.
            taken = true;
        }
        if (!taken) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    // This runs again however the loop ended; enabling and focusing the owner twice does no harm.
    releaseOwner();
    // The search runs from the end because this window is normally the innermost loop; only its
    // own entry is erased, and outer loops keep theirs.
    for (size_t i = t_modalLoops.size(); i-- > 0;) {
        if (t_modalLoops[i] == self) {
            t_modalLoops.erase(t_modalLoops.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (got == 0)
        ::PostQuitMessage(static_cast<int>(msg.wParam));
    return result;
}

bool CWindowWnd::IsInModalLoop(HWND hwnd) {
    for (HWND modal : t_modalLoops) {
        if (modal == hwnd)
            return true;
    }
    return false;
}

// The close is posted, not sent, so that ShowModal's loop sees it and records the result.
void CWindowWnd::Close(UINT result) {
    if (!::IsWindow(m_hWnd))
        return;
    ::PostMessageA(m_hWnd, WM_CLOSE, static_cast<WPARAM>(result), 0);
}

void CWindowWnd::CenterWindow() {
    if (!::IsWindow(m_hWnd))
        return;
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoA(
        ::MonitorFromWindow(owner != nullptr ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
    // For example, an owner spanning x 0 to 800 and a window 300 wide give x = 400 - 150 = 250,
    // then clamped to the work area of the owner's monitor; without an owner, the window is
    // centred in that work area.
    RECT work = info.rcWork;
    RECT centre = work;
    if (owner != nullptr)
        ::GetWindowRect(owner, &centre);
    int width = rc.right - rc.left;
    int height = rc.bottom - rc.top;
    int x = (centre.left + centre.right) / 2 - width / 2;
    int y = (centre.top + centre.bottom) / 2 - height / 2;
    if (x < work.left)
        x = work.left;
    else if (x + width > work.right)
        x = work.right - width;
    if (y < work.top)
        y = work.top;
    else if (y + height > work.bottom)
        y = work.bottom - height;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Both icon sizes are loaded from the framework module at the system metrics for big and small
// icons.
void CWindowWnd::SetIcon(UINT resourceId) {
    HANDLE big =
        ::LoadImageA(FrameworkInstance(), MAKEINTRESOURCEA(resourceId), IMAGE_ICON,
                     ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
    ::SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    HANDLE small = ::LoadImageA(FrameworkInstance(), MAKEINTRESOURCEA(resourceId), IMAGE_ICON,
                                ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON),
                                LR_DEFAULTCOLOR);
    ::SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

LRESULT CWindowWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// A value of -1 keeps that client dimension; since the client rectangle starts at 0,0, right and
// bottom are the width and height that AdjustWindowRectEx grows to the outer size.
void CWindowWnd::SetClientSize(int cx, int cy) {
    RECT rc;
    if (!::GetClientRect(m_hWnd, &rc))
        return;
    if (cx != -1)
        rc.right = cx;
    if (cy != -1)
        rc.bottom = cy;
    DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
    // Only a top-level window can have a menu, so a child's menu handle is not asked for.
    BOOL hasMenu = !(style & WS_CHILD) && ::GetMenu(m_hWnd) != nullptr;
    if (!::AdjustWindowRectEx(&rc, style, hasMenu, exStyle))
        return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

LRESULT CALLBACK CWindowWnd::StaticWindowProc(HWND hWnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    return DispatchToObject(hWnd, message, wParam, lParam, false);
}

LRESULT CALLBACK CWindowWnd::StaticControlProc(HWND hWnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    return DispatchToObject(hWnd, message, wParam, lParam, true);
}

// Messages before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object and go to DefWindowProcA,
// even for a superclass.
LRESULT CWindowWnd::DispatchToObject(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     bool inProperty) {
    CWindowWnd* window = nullptr;
    if (message == WM_NCCREATE) {
        // A null creation parameter binds nothing, and every message then goes to DefWindowProcA.
        window = static_cast<CWindowWnd*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (window != nullptr) {
            window->m_hWnd = hWnd;
            if (inProperty)
                ::SetPropA(hWnd, kObjectProperty, window);
            else
                ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        }
    } else {
        window = inProperty
                     ? static_cast<CWindowWnd*>(::GetPropA(hWnd, kObjectProperty))
                     : reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    }
    try {
        if (window == nullptr)
            return ::DefWindowProcA(hWnd, message, wParam, lParam);
        // WM_NCDESTROY skips HandleMessage: the old procedure sees it while still bound, then the
        // bindings are cleared, and OnWindowDestroyed comes last because it may end the object.
        if (message != WM_NCDESTROY)
            return window->HandleMessage(message, wParam, lParam);
        LRESULT result = ::CallWindowProcA(window->m_OldWndProc, hWnd, message, wParam, lParam);
        if (inProperty)
            ::RemovePropA(hWnd, kObjectProperty);
        else
            ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        if (window->m_bSubclassed)
            window->Unsubclass();
        window->m_hWnd = nullptr;
        // A window that ends inside a sent message (a close sent from
        // another thread or process) would leave the loop then waiting,
        // its own or a message box's inside it, asleep until some message
        // comes: one is posted, so the loop wakes and sees its window
        // gone, and each loop around it sees its own before it waits.
        if (IsInModalLoop(hWnd))
            ::PostThreadMessageA(::GetCurrentThreadId(), WM_NULL, 0, 0);
        window->OnWindowDestroyed(hWnd);
        return result;
    } catch (...) {
        // The catch keeps exceptions inside the procedure; the message answers 0.
        return 0;
    }
}

const char* CWindowWnd::DebugMessageName(UINT message) {
#define UI_MESSAGE_NAME(m) \
    case m:                \
        return #m;
    switch (message) {
        UI_MESSAGE_NAME(WM_SETCURSOR)
        UI_MESSAGE_NAME(WM_NCHITTEST)
        UI_MESSAGE_NAME(WM_NCPAINT)
        UI_MESSAGE_NAME(WM_PAINT)
        UI_MESSAGE_NAME(WM_ERASEBKGND)
        UI_MESSAGE_NAME(WM_NCMOUSEMOVE)
        UI_MESSAGE_NAME(WM_MOUSEMOVE)
        UI_MESSAGE_NAME(WM_MOUSELEAVE)
        UI_MESSAGE_NAME(WM_MOUSEHOVER)
        UI_MESSAGE_NAME(WM_NOTIFY)
        UI_MESSAGE_NAME(WM_COMMAND)
        UI_MESSAGE_NAME(WM_MEASUREITEM)
        UI_MESSAGE_NAME(WM_DRAWITEM)
        UI_MESSAGE_NAME(WM_LBUTTONDOWN)
        UI_MESSAGE_NAME(WM_LBUTTONUP)
        UI_MESSAGE_NAME(WM_LBUTTONDBLCLK)
        UI_MESSAGE_NAME(WM_RBUTTONDOWN)
        UI_MESSAGE_NAME(WM_RBUTTONUP)
        UI_MESSAGE_NAME(WM_RBUTTONDBLCLK)
        UI_MESSAGE_NAME(WM_SETFOCUS)
        UI_MESSAGE_NAME(WM_KILLFOCUS)
        UI_MESSAGE_NAME(WM_MOVE)
        UI_MESSAGE_NAME(WM_SIZE)
        UI_MESSAGE_NAME(WM_SIZING)
        UI_MESSAGE_NAME(WM_MOVING)
        UI_MESSAGE_NAME(WM_GETMINMAXINFO)
        UI_MESSAGE_NAME(WM_CAPTURECHANGED)
        UI_MESSAGE_NAME(WM_WINDOWPOSCHANGED)
        UI_MESSAGE_NAME(WM_WINDOWPOSCHANGING)
        UI_MESSAGE_NAME(WM_NCCALCSIZE)
        UI_MESSAGE_NAME(WM_NCCREATE)
        UI_MESSAGE_NAME(WM_NCDESTROY)
        UI_MESSAGE_NAME(WM_TIMER)
        UI_MESSAGE_NAME(WM_KEYDOWN)
        UI_MESSAGE_NAME(WM_KEYUP)
        UI_MESSAGE_NAME(WM_CHAR)
        UI_MESSAGE_NAME(WM_SYSKEYDOWN)
        UI_MESSAGE_NAME(WM_SYSKEYUP)
        UI_MESSAGE_NAME(WM_SYSCOMMAND)
        UI_MESSAGE_NAME(WM_SYSCHAR)
        UI_MESSAGE_NAME(WM_VSCROLL)
        UI_MESSAGE_NAME(WM_HSCROLL)
        UI_MESSAGE_NAME(WM_SHOWWINDOW)
        UI_MESSAGE_NAME(WM_PARENTNOTIFY)
        UI_MESSAGE_NAME(WM_CREATE)
        UI_MESSAGE_NAME(WM_NCACTIVATE)
        UI_MESSAGE_NAME(WM_ACTIVATE)
        UI_MESSAGE_NAME(WM_ACTIVATEAPP)
        UI_MESSAGE_NAME(WM_CLOSE)
        UI_MESSAGE_NAME(WM_DESTROY)
        UI_MESSAGE_NAME(WM_GETICON)
        UI_MESSAGE_NAME(WM_GETTEXT)
        UI_MESSAGE_NAME(WM_GETTEXTLENGTH)
    }
#undef UI_MESSAGE_NAME
    // "0x" plus up to eight hex digits and the terminator fit in 16 bytes.
    static char buffer[16];
    snprintf(buffer, sizeof buffer, "0x%04X", message);
    return buffer;
}

}  // namespace ProbeUI
