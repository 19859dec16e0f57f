// CManagerUI: construction, the root and the delayed clean-up, and the
// window settings. The rest lives by topic: window messages and the queued
// messages' pre-dispatch in UIManagerMessages.cpp, painting in
// UIManagerPaint.cpp, focus, timers and notifications in UIManagerFocus.cpp,
// fonts, images, lookups and process-wide settings in UIManagerResources.cpp.
//
// SURVIVING CALLOUTS
// Every event and notification is a callout into code that may remove or
// delete controls, change the listener lists or even destroy the window
// object that holds this manager. So each handler watches the manager's life
// token and holds its control pointers as CUIWatchedPtr (UILifeWatch.h): a
// deleted control reads null afterwards, and a destroyed manager is noticed
// before any member is touched again. Removed controls normally wait in the
// delayed clean-up list until UIMsgDelayedCleanup arrives; one whose handler
// is still on the stack (below a nested message loop) waits longer. Its
// busy control's life token is asked to wake the clean-up when that handler
// returns (UILifeWatch.h), and another clean-up message is posted then: the
// control goes without waiting for any input, and nothing runs while it
// waits.
#include "UICommon.h"

#include "UIManager.h"

#include "UIControl.h"
#include "UIManagerInternal.h"

#include <algorithm>

namespace ProbeUI {

namespace {

CControlUI* FindWatchedProc(CControlUI* control, void*) {
    return control->GetLifeToken().IsWatched() ? control : nullptr;
}

// The idle hook of the life tokens: a handler that a deferred control
// waited for has returned. Every manager with controls waiting looks again
// at its next clean-up message (one already on its way does for all).
void WakeDelayedCleanups() {
    const CUIPtrArray& managers = ManagerGlobals().managers;
    for (int i = 0; i < managers.GetSize(); ++i)
        static_cast<CManagerUI*>(managers.GetAt(i))->PostCleanupIfWaiting();
}

}  // namespace

// ------------------------------------------------------- construction

CManagerUI::CManagerUI()
    : m_hWndHost(nullptr),
      m_alpha(255),
      m_hdcHost(nullptr),
      m_hdcOffscreen(nullptr),
      m_hdcBackground(nullptr),
      m_hbmpOffscreen(nullptr),
      m_hbmpBackground(nullptr),
      m_hwndTooltip(nullptr),
      m_toolTip(),
      m_showDirty(false),
      m_root(nullptr),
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
      m_offscreenPaint(true),
      m_bkTrans(false),
      m_mouseTracking(false),
      m_captured(false),
      m_usesVirtualWnd(false),
      m_cleanupPosted(false),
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
        CUILifeToken::SetIdleHook(&WakeDelayedCleanups);
    }
}

CManagerUI::~CManagerUI() {
    // Controls taken out and kept outlive this manager: they forget it
    // while all of it still stands.
    LetGoOfKept();
    DeleteDelayedControls(true);
    for (int i = 0; i < m_notifyQueue.GetSize(); ++i)
        delete static_cast<TUINotify*>(m_notifyQueue.GetAt(i));
    m_notifyQueue.Empty();
    m_nameTable.RemoveAll();
    CControlUI* root = m_root;
    m_root = nullptr;
    delete root;
    // Deleting the root runs its controls' destructors, and those may still
    // remove children: the ones deleted go to the clean-up (emptied now),
    // and the ones kept (a container that does not destroy what it removes)
    // are listed as kept again and must forget this manager as the first
    // ones did.
    DeleteDelayedControls(true);
    LetGoOfKept();
    if (m_defaultFont.handle)
        ::DeleteObject(m_defaultFont.handle);
    FreeFonts();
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
    // A clean-up message of the window this manager had may never come
    // (that window is gone): the new one gets its own.
    ForgetHostWindowCleanup();
    m_hWndHost = hWnd;
    m_hdcHost = hWnd ? ::GetDC(hWnd) : nullptr;
    CUIPtrArray& managers = ManagerGlobals().managers;
    if (managers.Find(this) < 0)
        managers.Add(this);
    // Controls removed before still wait: the new window's message takes
    // them (or asks to be woken again, while their handlers run).
    PostCleanupIfWaiting();
}

bool CManagerUI::SetRootControl(CControlUI* root) {
    // On its way out: the clean-up would delete the root from under the
    // window (the rule every container keeps, IContainerUI::Add).
    if (IsAwaitingCleanup(root))
        return false;
    SetFocus(nullptr);
    m_hover = nullptr;
    m_click = nullptr;
    m_key = nullptr;
    // The same root again is bound again, not handed to the clean-up.
    if (m_root && m_root != root) {
        m_postPaintControls.Empty();
        AddDelayedCleanup(m_root);
    }
    m_root = root;
    m_firstLayout = true;
    m_updateNeeded = true;
    m_focus.movePending = true;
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
    if (m_delayedListed.insert(control).second)
        m_delayedCleanup.Add(control);
    PostCleanup();
}

bool CManagerUI::IsAwaitingCleanup(CControlUI* control) {
    CManagerUI* manager = control != nullptr ? control->GetManager() : nullptr;
    return manager != nullptr && manager->m_delayedListed.count(control) != 0;
}

bool CManagerUI::IsRunning(CControlUI* control) {
    // The handler may run under another manager (an item clicked in a
    // combo's pop-up): the watch is on the control itself.
    CControlUI* busy = control->FindControl(FindWatchedProc, nullptr, 0);
    if (busy == nullptr)
        return false;
    // Its handler's return wakes the clean-up; other handlers still running
    // inside the control are found at that clean-up, and waited for in turn.
    busy->GetLifeToken().WakeWhenIdle();
    return true;
}

void CManagerUI::DeleteDelayedControls(bool evenRunning) {
    // Taken out first: a destructor may hand more controls to the list,
    // which then wait for the next clean-up message. Each stays listed
    // (IsAwaitingCleanup) until its own deletion: a destructor that adds a
    // later one to a container is refused.
    CUIPtrArray doomed = m_delayedCleanup;
    m_delayedCleanup.Empty();
    for (int i = 0; i < doomed.GetSize(); ++i) {
        CControlUI* control = static_cast<CControlUI*>(doomed.GetAt(i));
        // Deleted meanwhile by an earlier one's destructor (a control
        // forgets itself here as it goes): not a second time.
        if (m_delayedListed.count(control) == 0)
            continue;
        // A handler of the control (or of a control inside it) is still on
        // the stack, below a nested message loop: it waits until that ends.
        if (!evenRunning && IsRunning(control)) {
            m_delayedCleanup.Add(control);
            continue;
        }
        m_delayedListed.erase(control);
        delete control;
    }
}

void CManagerUI::PostCleanupIfWaiting() {
    if (!m_delayedCleanup.IsEmpty())
        PostCleanup();
}

void CManagerUI::PostCleanup() {
    if (m_hWndHost && !m_cleanupPosted)
        m_cleanupPosted = ::PostMessageA(m_hWndHost, UIMsgDelayedCleanup, 0, 0) != FALSE;
}

void CManagerUI::ForgetHostWindowCleanup() {
    m_cleanupPosted = false;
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
        ::SetWindowPos(m_hWndHost, nullptr, 0, 0, cx, cy,
                       SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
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

}  // namespace ProbeUI
