// See HostWindow.h.
#include "HostWindow.h"

#include "WindowHarness.h"

namespace hostwin {

namespace {

const char kClassName[] = "ProbeUITestHost";

// Registers the class at most once per process; when RegisterClassA fails, registered stays false
// and the next construction tries again.
void RegisterHostClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = CHostWindow::WindowProc;
    wc.hInstance = ::GetModuleHandleA(NULL);
    wc.hCursor = ::LoadCursorA(NULL, IDC_ARROW);
    wc.lpszClassName = kClassName;
    registered = ::RegisterClassA(&wc) != 0;
}

}  // namespace

// m_ownsManager is fixed from the argument before m_manager can be replaced, so the destructor
// deletes only a manager made here.
CHostWindow::CHostWindow(int width, int height, ProbeUI::CManagerUI* manager, HWND owner)
    : m_hwnd(NULL), m_manager(manager), m_ownsManager(manager == nullptr) {
    if (m_ownsManager)
        m_manager = new ProbeUI::CManagerUI();
    RegisterHostClass();
    // Messages sent during creation find no pointer in GWLP_USERDATA yet, so they go straight to
    // DefWindowProcA.
    m_hwnd = ::CreateWindowExA(0, kClassName, "host", WS_POPUP, 0, 0, width, height, owner, NULL,
                               ::GetModuleHandleA(NULL), NULL);
    ::SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Init runs after the window holds this, so messages it causes reach the manager through
    // WindowProc.
    m_manager->Init(m_hwnd);
    ::ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
    winharness::PumpMessages();
}

// Clearing the pointer first sends the messages DestroyWindow generates to DefWindowProcA instead
// of into an object being destroyed.
CHostWindow::~CHostWindow() {
    ::SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hwnd);
    if (m_ownsManager)
        delete m_manager;
}

// Handlers are tried in order: onMessage, then the manager, then DefWindowProcA. The LRESULT
// returned is the one written by whichever handler answered true.
LRESULT CALLBACK CHostWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CHostWindow* self = reinterpret_cast<CHostWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self) {
        LRESULT result = 0;
        if (self->onMessage && self->onMessage(msg, wParam, lParam, result))
            return result;
        // m_manager is null after DropManager, and then only DefWindowProcA answers.
        if (self->m_manager && self->m_manager->HandleWindowMessage(msg, wParam, lParam, result))
            return result;
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CHostWindow::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hwnd, msg, wParam, lParam);
}

LRESULT CHostWindow::SendMouse(UINT msg, int x, int y, WPARAM wParam) {
    return winharness::SendMouse(m_hwnd, msg, x, y, wParam);
}

// UpdateWindow sends WM_PAINT to the procedure only when the update region is not empty.
void CHostWindow::Paint() {
    ::UpdateWindow(m_hwnd);
}

COLORREF CHostWindow::PixelAt(int x, int y) {
    return WindowPixel(m_hwnd, x, y);
}

// GdiFlush first, so pending drawing has reached the window before GetPixel reads it; GetPixel
// returns CLR_INVALID for a point outside the DC's clipping region.
COLORREF WindowPixel(HWND hwnd, int x, int y) {
    ::GdiFlush();
    HDC hdc = ::GetDC(hwnd);
    const COLORREF color = ::GetPixel(hdc, x, y);
    ::ReleaseDC(hwnd, hdc);
    return color;
}

}  // namespace hostwin
