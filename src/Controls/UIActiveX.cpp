// CActiveXUI and the COM objects it hands to the hosted control.
//
// OVERALL DESIGN
// The hosted control talks to one client site, CActiveXCtrl, which answers
// every container interface an in-place control asks for (client site,
// windowless in-place site, control site, object-with-site, container).
// The site is reference-counted like any COM object; the CActiveXUI holds one
// reference and the control holds its own. When the framework control lets
// go of its hosted control it first detaches the site (owner cleared, every
// interface of the control the site held released, its window destroyed), so
// a control that keeps calling its site afterwards gets E_UNEXPECTED instead
// of touching freed memory.
//
// A control activated windowless draws into the framework's paint DC (Paint)
// and receives the window messages the manager offers its filters; one that
// needs a window gets a CActiveXWnd child of the paint window. That window
// holds a reference to the site, so the site outlives it.
//
// The in-place frame (CActiveXFrameWnd) and the container's enumeration
// (CActiveXEnum) are small COM objects of their own; the frame reaches the
// framework control through the site, never through a raw owner pointer.
#include "UICommon.h"

#include "UIActiveX.h"

#include "UIRect.h"
#include "UIWindow.h"

#include <cstring>
#include <new>

namespace ProbeUI {

namespace {

// A size in pixels as HIMETRIC at the screen's resolution.
SIZEL PixelsToHimetric(int cx, int cy) {
    HDC screen = ::GetDC(NULL);
    const int dpiX = screen != NULL ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int dpiY = screen != NULL ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != NULL)
        ::ReleaseDC(NULL, screen);
    return SIZEL{HimetricFromPixels(cx, dpiX), HimetricFromPixels(cy, dpiY)};
}

// COM calls must not see a C++ exception.
template <class F>
HRESULT AtComEdge(F body) {
    try {
        return body();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

class CActiveXWnd;

// ------------------------------------------------------------ client site

class CActiveXCtrl final : public IOleClientSite,
                           public IOleInPlaceSiteWindowless,
                           public IOleControlSite,
                           public IObjectWithSite,
                           public IOleContainer {
public:
    explicit CActiveXCtrl(CActiveXUI* owner) : m_owner(owner) {}

    // The framework control lets go: nothing of it or of its hosted control
    // is reachable through the site afterwards.
    void Detach();
    bool CreateActiveXWnd();
    void DestroyActiveXWnd();
    void SetInPlaceObject(IOleInPlaceObject* object, bool windowless);
    HWND HostWindow() const { return m_owner != NULL ? m_owner->m_hostWindow : NULL; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG left = ::InterlockedDecrement(&m_refs);
        if (left == 0)
            delete this;
        return left;
    }

    // IObjectWithSite
    STDMETHODIMP SetSite(IUnknown* site) override;
    STDMETHODIMP GetSite(REFIID riid, void** ppv) override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** container) override;
    STDMETHODIMP ShowObject() override;
    STDMETHODIMP OnShowWindow(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSiteWindowless
    STDMETHODIMP CanWindowlessActivate() override { return S_OK; }
    STDMETHODIMP GetCapture() override;
    STDMETHODIMP SetCapture(BOOL capture) override;
    STDMETHODIMP GetFocus() override;
    STDMETHODIMP SetFocus(BOOL focus) override;
    STDMETHODIMP GetDC(LPCRECT rect, DWORD flags, HDC* dc) override;
    STDMETHODIMP ReleaseDC(HDC dc) override;
    STDMETHODIMP InvalidateRect(LPCRECT rect, BOOL erase) override;
    STDMETHODIMP InvalidateRgn(HRGN rgn, BOOL erase) override;
    STDMETHODIMP ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_OK; }
    STDMETHODIMP AdjustRect(LPRECT) override { return S_OK; }
    STDMETHODIMP OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                    LRESULT* result) override;

    // IOleInPlaceSiteEx
    STDMETHODIMP OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override;
    STDMETHODIMP OnInPlaceDeactivateEx(BOOL noRedraw) override;
    STDMETHODIMP RequestUIActivate() override { return S_OK; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return OnInPlaceActivateEx(NULL, 0); }
    STDMETHODIMP OnUIActivate() override {
        m_uiActive = true;
        return S_OK;
    }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                  LPRECT posRect, LPRECT clipRect,
                                  LPOLEINPLACEFRAMEINFO info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override {
        m_uiActive = false;
        return S_OK;
    }
    STDMETHODIMP OnInPlaceDeactivate() override { return OnInPlaceDeactivateEx(TRUE); }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return E_NOTIMPL; }

    // IOleWindow
    STDMETHODIMP GetWindow(HWND* hwnd) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }

    // IOleControlSite
    STDMETHODIMP OnControlInfoChanged() override { return S_OK; }
    STDMETHODIMP LockInPlaceActive(BOOL) override { return S_OK; }
    STDMETHODIMP GetExtendedControl(IDispatch** dispatch) override;
    STDMETHODIMP TransformCoords(POINTL*, POINTF*, DWORD) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
    STDMETHODIMP OnFocus(BOOL gotFocus) override {
        m_focused = gotFocus != FALSE;
        return S_OK;
    }
    STDMETHODIMP ShowPropertyFrame() override { return E_NOTIMPL; }

    // IOleContainer
    STDMETHODIMP ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP EnumObjects(DWORD flags, IEnumUnknown** result) override;
    STDMETHODIMP LockContainer(BOOL lock) override {
        m_locked = lock != FALSE;
        return S_OK;
    }

    CActiveXUI* m_owner;
    CActiveXWnd* m_window = NULL;
    IUnknown* m_unknownSite = NULL;
    IViewObject* m_viewObject = NULL;
    IOleInPlaceObject* m_inPlaceObject = NULL;  // IOleInPlaceObjectWindowless when windowless
    bool m_windowless = true;
    bool m_inPlaceActive = false;
    bool m_activatedWindowless = false;
    bool m_uiActive = false;
    bool m_focused = false;
    bool m_captured = false;
    bool m_locked = false;

private:
    ~CActiveXCtrl();

    LONG m_refs = 1;
    bool m_lockedRunning = false;
    HACCEL m_accelerators = NULL;  // the one table handed to every GetWindowContext
};

// ------------------------------------------------------- the child window

class CActiveXWnd : public CWindowWnd {
public:
    // Takes a reference to the site for the window's life.
    HWND Init(CActiveXCtrl* site, HWND parent) {
        m_site = site;
        m_site->AddRef();
        RECT rc = site->m_owner->GetPos();
        HWND hwnd = Create(parent, "UIActiveX",
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, rc);
        if (hwnd == NULL) {
            m_site->Release();
            m_site = NULL;
        }
        return hwnd;
    }
    const char* GetWindowClassName() const override { return "ActiveXWnd"; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnWindowDestroyed(HWND) override {
        CActiveXCtrl* site = m_site;
        m_site = NULL;
        if (site != NULL) {
            if (site->m_window == this)
                site->m_window = NULL;
            site->Release();
        }
        delete this;
    }

private:
    void DoVerb(LONG verb) {
        if (m_site == NULL || m_site->m_owner == NULL || m_site->m_owner->m_control == NULL)
            return;
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        m_site->m_owner->m_control->DoVerb(verb, NULL, static_cast<IOleClientSite*>(m_site), 0,
                                           m_hWnd, &rc);
    }

    CActiveXCtrl* m_site = NULL;
};

LRESULT CActiveXWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_site != NULL) {
        switch (message) {
            case WM_ERASEBKGND:
                if (m_site->m_viewObject != NULL)
                    return 1;
                break;
            case WM_SETFOCUS:
                m_site->m_focused = true;
                if (!m_site->m_uiActive)
                    DoVerb(OLEIVERB_UIACTIVATE);
                break;
            case WM_KILLFOCUS:
                m_site->m_focused = false;
                break;
            case WM_PAINT:
                ::ValidateRect(m_hWnd, NULL);
                return 0;
            case WM_MOUSEACTIVATE:
                if (!m_site->m_inPlaceActive && m_site->m_owner != NULL &&
                    m_site->m_owner->m_control != NULL) {
                    DWORD misc = 0;
                    m_site->m_owner->m_control->GetMiscStatus(DVASPECT_CONTENT, &misc);
                    if (!(misc & OLEMISC_NOUIACTIVATE))
                        DoVerb(OLEIVERB_INPLACEACTIVATE);
                }
                break;
            case WM_MOUSEWHEEL:
                return 0;
        }
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

// ------------------------------------------------------- in-place frame

class CActiveXFrameWnd final : public IOleInPlaceFrame {
public:
    explicit CActiveXFrameWnd(CActiveXCtrl* site) : m_site(site) { m_site->AddRef(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == NULL)
            return E_POINTER;
        *ppv = NULL;
        if (riid == IID_IUnknown || riid == IID_IOleWindow || riid == IID_IOleInPlaceUIWindow ||
            riid == IID_IOleInPlaceFrame) {
            *ppv = static_cast<IOleInPlaceFrame*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG left = ::InterlockedDecrement(&m_refs);
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP GetWindow(HWND* hwnd) override {
        if (hwnd == NULL)
            return E_POINTER;
        *hwnd = NULL;
        CActiveXUI* owner = m_site->m_owner;
        if (owner == NULL || owner->GetManager() == NULL)
            return E_UNEXPECTED;
        *hwnd = owner->GetManager()->GetHostWindow();
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP GetBorder(LPRECT) override { return S_OK; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        if (object != NULL)
            object->AddRef();
        if (m_activeObject != NULL)
            m_activeObject->Release();
        m_activeObject = object;
        return S_OK;
    }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    ~CActiveXFrameWnd() {
        if (m_activeObject != NULL)
            m_activeObject->Release();
        m_site->Release();
    }

    LONG m_refs = 1;
    CActiveXCtrl* m_site;
    IOleInPlaceActiveObject* m_activeObject = NULL;
};

// ------------------------------------------------- container enumeration

class CActiveXEnum final : public IEnumUnknown {
public:
    explicit CActiveXEnum(IUnknown* control) : m_control(control) {
        if (m_control != NULL)
            m_control->AddRef();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == NULL)
            return E_POINTER;
        *ppv = NULL;
        if (riid == IID_IUnknown || riid == IID_IEnumUnknown) {
            *ppv = static_cast<IEnumUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ::InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG left = ::InterlockedDecrement(&m_refs);
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP Next(ULONG count, IUnknown** items, ULONG* fetched) override {
        if (fetched != NULL)
            *fetched = 0;
        if (items == NULL)
            return E_POINTER;
        if (count == 0)
            return S_OK;
        if (m_position > 0 || m_control == NULL)
            return S_FALSE;
        items[0] = m_control;
        m_control->AddRef();
        ++m_position;
        if (fetched != NULL)
            *fetched = 1;
        return count == 1 ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        m_position += count;
        return m_position <= 1 ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumUnknown**) override { return E_NOTIMPL; }

private:
    ~CActiveXEnum() {
        if (m_control != NULL)
            m_control->Release();
    }

    LONG m_refs = 1;
    IUnknown* m_control;
    ULONG m_position = 0;
};

// ------------------------------------------------ client site, methods

CActiveXCtrl::~CActiveXCtrl() {
    Detach();
    if (m_accelerators != NULL)
        ::DestroyAcceleratorTable(m_accelerators);
}

void CActiveXCtrl::Detach() {
    DestroyActiveXWnd();
    SetInPlaceObject(NULL, false);
    if (m_viewObject != NULL) {
        m_viewObject->Release();
        m_viewObject = NULL;
    }
    if (m_unknownSite != NULL) {
        m_unknownSite->Release();
        m_unknownSite = NULL;
    }
    m_inPlaceActive = false;
    m_owner = NULL;
}

bool CActiveXCtrl::CreateActiveXWnd() {
    if (m_window != NULL)
        return true;
    if (m_owner == NULL || m_owner->GetManager() == NULL)
        return false;
    CActiveXWnd* window = new (std::nothrow) CActiveXWnd;
    if (window == NULL)
        return false;
    m_window = window;
    HWND hwnd = window->Init(this, m_owner->GetManager()->GetHostWindow());
    if (hwnd == NULL) {
        m_window = NULL;
        delete window;
        return false;
    }
    m_owner->m_hostWindow = hwnd;
    return true;
}

void CActiveXCtrl::DestroyActiveXWnd() {
    CActiveXWnd* window = m_window;
    if (window == NULL)
        return;
    m_window = NULL;
    if (m_owner != NULL && m_owner->m_hostWindow == window->GetHWND())
        m_owner->m_hostWindow = NULL;
    // OnWindowDestroyed deletes the object and gives back its site reference.
    HWND hwnd = window->GetHWND();
    if (::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
}

void CActiveXCtrl::SetInPlaceObject(IOleInPlaceObject* object, bool windowless) {
    if (m_inPlaceObject != NULL)
        m_inPlaceObject->Release();
    m_inPlaceObject = object;
    m_activatedWindowless = object != NULL && windowless;
}

STDMETHODIMP CActiveXCtrl::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
        *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite ||
             riid == IID_IOleInPlaceSiteEx || riid == IID_IOleInPlaceSiteWindowless)
        *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IOleControlSite)
        *ppv = static_cast<IOleControlSite*>(this);
    else if (riid == IID_IObjectWithSite)
        *ppv = static_cast<IObjectWithSite*>(this);
    else if (riid == IID_IOleContainer || riid == IID_IParseDisplayName)
        *ppv = static_cast<IOleContainer*>(this);
    if (*ppv == NULL)
        return m_owner != NULL ? AtComEdge([&]() { return m_owner->QuerySiteExtension(riid, ppv); })
                               : E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::SetSite(IUnknown* site) {
    if (site != NULL)
        site->AddRef();
    if (m_unknownSite != NULL)
        m_unknownSite->Release();
    m_unknownSite = site;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetSite(REFIID riid, void** ppv) {
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    if (m_unknownSite == NULL)
        return E_FAIL;
    return m_unknownSite->QueryInterface(riid, ppv);
}

STDMETHODIMP CActiveXCtrl::GetContainer(IOleContainer** container) {
    if (container == NULL)
        return E_POINTER;
    return QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container));
}

STDMETHODIMP CActiveXCtrl::ShowObject() {
    if (m_owner == NULL)
        return E_UNEXPECTED;
    HWND host = HostWindow();
    if (m_viewObject == NULL || host == NULL)
        return S_OK;
    HDC dc = ::GetDC(host);
    if (dc == NULL)
        return E_FAIL;
    RECT rc = m_owner->GetPos();
    if (!m_windowless)
        ::GetClientRect(host, &rc);
    RECTL bounds = {rc.left, rc.top, rc.right, rc.bottom};
    m_viewObject->Draw(DVASPECT_CONTENT, -1, NULL, NULL, NULL, dc, &bounds, NULL, NULL, 0);
    ::ReleaseDC(host, dc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetCapture() {
    if (m_owner == NULL)
        return E_UNEXPECTED;
    return m_captured ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXCtrl::SetCapture(BOOL capture) {
    if (m_owner == NULL)
        return E_UNEXPECTED;
    m_captured = capture != FALSE;
    if (m_captured)
        ::SetCapture(HostWindow());
    else
        ::ReleaseCapture();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetFocus() {
    if (m_owner == NULL)
        return E_UNEXPECTED;
    return m_focused ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXCtrl::SetFocus(BOOL focus) {
    return AtComEdge([&]() -> HRESULT {
        if (m_owner == NULL)
            return E_UNEXPECTED;
        m_focused = focus != FALSE;
        if (m_focused)
            m_owner->SetFocus();
        return S_OK;
    });
}

STDMETHODIMP CActiveXCtrl::GetDC(LPCRECT, DWORD, HDC* dc) {
    if (dc == NULL)
        return E_POINTER;
    *dc = NULL;
    if (m_owner == NULL)
        return E_UNEXPECTED;
    *dc = ::GetDC(HostWindow());
    return *dc != NULL ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::ReleaseDC(HDC dc) {
    if (m_owner == NULL)
        return E_UNEXPECTED;
    ::ReleaseDC(HostWindow(), dc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::InvalidateRect(LPCRECT rect, BOOL erase) {
    if (m_owner == NULL)
        return E_UNEXPECTED;
    HWND host = HostWindow();
    if (host == NULL)
        return E_FAIL;
    // A windowless control owns only its own rectangle of the paint window.
    if (rect == NULL && m_windowless)
        rect = &m_owner->GetPos();
    ::InvalidateRect(host, rect, erase);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::InvalidateRgn(HRGN rgn, BOOL erase) {
    if (m_owner == NULL)
        return E_UNEXPECTED;
    HWND host = HostWindow();
    if (host == NULL)
        return E_FAIL;
    ::InvalidateRgn(host, rgn, erase);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                              LRESULT* result) {
    if (result == NULL)
        return E_POINTER;
    *result = 0;
    if (m_owner == NULL)
        return E_UNEXPECTED;
    *result = ::DefWindowProcA(HostWindow(), msg, wParam, lParam);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) {
    return AtComEdge([&]() -> HRESULT {
        if (noRedraw != NULL)
            *noRedraw = FALSE;
        if (m_owner == NULL || m_owner->m_control == NULL)
            return E_UNEXPECTED;
        IOleObject* control = m_owner->m_control;
        if (!m_lockedRunning)
            m_lockedRunning = SUCCEEDED(::OleLockRunning(control, TRUE, FALSE));
        CManagerUI* manager = m_owner->GetManager();
        HRESULT hr = E_FAIL;
        if (flags & ACTIVATE_WINDOWLESS) {
            m_windowless = true;
            IOleInPlaceObjectWindowless* object = NULL;
            hr = control->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                         reinterpret_cast<void**>(&object));
            if (SUCCEEDED(hr) && object != NULL) {
                SetInPlaceObject(object, true);
                m_owner->m_hostWindow = manager != NULL ? manager->GetHostWindow() : NULL;
                if (manager != NULL) {
                    manager->RemoveMessageFilter(m_owner);
                    manager->AddMessageFilter(m_owner);
                }
            } else {
                hr = E_FAIL;
            }
        }
        if (FAILED(hr)) {
            m_windowless = false;
            hr = CreateActiveXWnd() ? S_OK : E_FAIL;
            if (SUCCEEDED(hr)) {
                IOleInPlaceObject* object = NULL;
                hr = control->QueryInterface(IID_IOleInPlaceObject,
                                             reinterpret_cast<void**>(&object));
                if (SUCCEEDED(hr) && object != NULL)
                    SetInPlaceObject(object, false);
                else
                    hr = E_FAIL;
            }
        }
        if (m_inPlaceObject != NULL) {
            RECT rc = m_owner->GetPos();
            if (!m_windowless)
                ::OffsetRect(&rc, -rc.left, -rc.top);
            m_inPlaceObject->SetObjectRects(&rc, &rc);
        }
        m_inPlaceActive = SUCCEEDED(hr);
        return hr;
    });
}

STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivateEx(BOOL) {
    m_inPlaceActive = false;
    SetInPlaceObject(NULL, false);
    DestroyActiveXWnd();
    if (m_owner != NULL) {
        if (m_lockedRunning && m_owner->m_control != NULL)
            ::OleLockRunning(m_owner->m_control, FALSE, FALSE);
        if (m_owner->GetManager() != NULL)
            m_owner->GetManager()->RemoveMessageFilter(m_owner);
    }
    m_lockedRunning = false;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                            LPRECT posRect, LPRECT clipRect,
                                            LPOLEINPLACEFRAMEINFO info) {
    if (frame != NULL)
        *frame = NULL;
    if (doc != NULL)
        *doc = NULL;
    if (frame == NULL || doc == NULL || posRect == NULL || clipRect == NULL || info == NULL)
        return E_POINTER;
    if (m_owner == NULL || m_owner->GetManager() == NULL)
        return E_UNEXPECTED;
    CActiveXFrameWnd* newFrame = new (std::nothrow) CActiveXFrameWnd(this);
    if (newFrame == NULL)
        return E_OUTOFMEMORY;
    if (m_accelerators == NULL) {
        ACCEL nothing = {0, 0, 0};
        m_accelerators = ::CreateAcceleratorTableA(&nothing, 1);
    }
    *frame = newFrame;
    RECT rc = m_owner->GetPos();
    if (m_window != NULL)
        ::GetClientRect(m_window->GetHWND(), &rc);
    *posRect = rc;
    *clipRect = rc;
    info->cb = sizeof(OLEINPLACEFRAMEINFO);
    info->fMDIApp = FALSE;
    info->hwndFrame = m_owner->GetManager()->GetHostWindow();
    info->haccel = m_accelerators;
    info->cAccelEntries = 1;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetWindow(HWND* hwnd) {
    return AtComEdge([&]() -> HRESULT {
        if (hwnd == NULL)
            return E_POINTER;
        *hwnd = NULL;
        if (m_owner == NULL)
            return E_UNEXPECTED;
        if (m_owner->m_hostWindow == NULL)
            CreateActiveXWnd();
        *hwnd = m_owner->m_hostWindow;
        return *hwnd != NULL ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CActiveXCtrl::GetExtendedControl(IDispatch** dispatch) {
    if (dispatch == NULL)
        return E_POINTER;
    *dispatch = NULL;
    if (m_owner == NULL || m_owner->m_control == NULL)
        return E_UNEXPECTED;
    return m_owner->m_control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch));
}

STDMETHODIMP CActiveXCtrl::EnumObjects(DWORD, IEnumUnknown** result) {
    if (result == NULL)
        return E_POINTER;
    *result = NULL;
    if (m_owner == NULL)
        return E_UNEXPECTED;
    CActiveXEnum* items = new (std::nothrow) CActiveXEnum(m_owner->m_control);
    if (items == NULL)
        return E_OUTOFMEMORY;
    *result = items;
    return S_OK;
}

// ---------------------------------------------------------------- CActiveXUI

CActiveXUI::CActiveXUI()
    : m_clsid(GUID_NULL),
      m_created(false),
      m_createLater(true),
      m_control(NULL),
      m_site(NULL),
      m_hostWindow(NULL),
      m_comInitialized(SUCCEEDED(::CoInitialize(NULL))) {}

CActiveXUI::~CActiveXUI() {
    CActiveXUI::DestroyHostedControl();
    // A thread already initialised for another apartment model refused our
    // CoInitialize; uninitialising then would undo someone else's.
    if (m_comInitialized)
        ::CoUninitialize();
}

const char* CActiveXUI::GetClassName() const {
    return "ActiveXUI";
}

void* CActiveXUI::GetInterface(const char* name) {
    if (name != NULL && strcmp(name, "ActiveX") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

bool CActiveXUI::CreateFromText(const char* text) {
    if (text == NULL || *text == '\0')
        return false;
    wchar_t wide[100] = {};
    if (::MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 100) == 0)
        return false;  // longer than any class id or ProgID we could take
    CLSID clsid = GUID_NULL;
    HRESULT hr =
        wide[0] == L'{' ? ::CLSIDFromString(wide, &clsid) : ::CLSIDFromProgID(wide, &clsid);
    if (FAILED(hr))
        return false;
    return CreateFromClsid(clsid);
}

bool CActiveXUI::CreateFromClsid(const CLSID& clsid) {
    if (clsid == GUID_NULL)
        return false;
    m_clsid = clsid;
    m_created = false;
    if (m_createLater)
        return true;
    CreateHostedControl();
    return true;
}

void CActiveXUI::SetCreateLater(bool later) {
    if (later == m_createLater)
        return;
    if (!later && !m_created && m_clsid != GUID_NULL)
        CreateHostedControl();
    m_createLater = later;
}

bool CActiveXUI::IsCreateLater() const {
    return m_createLater;
}

CLSID CActiveXUI::GetClsid() const {
    return m_clsid;
}

CUIString CActiveXUI::GetModuleName() const {
    return m_moduleName;
}

void CActiveXUI::SetModuleName(const char* module) {
    m_moduleName = module != NULL ? module : "";
}

HWND CActiveXUI::GetHostWindow() const {
    return m_hostWindow;
}

HRESULT CActiveXUI::QueryControl(REFIID iid, void** out) {
    if (out == NULL)
        return E_POINTER;
    *out = NULL;
    if (m_control == NULL)
        return E_PENDING;
    return m_control->QueryInterface(iid, out);
}

void CActiveXUI::SetAttribute(const char* name, const char* value) {
    if (strcmp(name, "clsid") == 0)
        CreateFromText(value);
    else if (strcmp(name, "modulename") == 0)
        SetModuleName(value);
    else if (strcmp(name, "delaycreate") == 0)
        SetCreateLater(strcmp(value, "true") == 0);
    else
        CControlUI::SetAttribute(name, value);
}

bool CActiveXUI::CreateHostedControl() {
    DestroyHostedControl();
    m_created = true;
    if (m_clsid == GUID_NULL)
        return false;

    IUnknown* first = NULL;
    if (!m_moduleName.IsEmpty()) {
        // The module stays loaded: the object's code lives there.
        HMODULE module = ::LoadLibraryA(m_moduleName.GetData());
        typedef HRESULT(STDAPICALLTYPE * GetClassObjectProc)(REFCLSID, REFIID, void**);
        GetClassObjectProc getClassObject =
            module != NULL ? reinterpret_cast<GetClassObjectProc>(reinterpret_cast<void*>(
                                 ::GetProcAddress(module, "DllGetClassObject")))
                           : NULL;
        IClassFactory* factory = NULL;
        if (getClassObject != NULL &&
            SUCCEEDED(
                getClassObject(m_clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
            factory != NULL) {
            if (FAILED(factory->CreateInstance(NULL, IID_IOleObject,
                                               reinterpret_cast<void**>(&first))))
                first = NULL;
            factory->Release();
        }
    }
    if (first == NULL &&
        FAILED(::CoCreateInstance(
            m_clsid, NULL, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
            IID_IOleControl, reinterpret_cast<void**>(&first))))
        first = NULL;
    if (first == NULL)
        return false;
    HRESULT hr = first->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_control));
    first->Release();
    if (FAILED(hr) || m_control == NULL) {
        m_control = NULL;
        return false;
    }

    m_site = new (std::nothrow) CActiveXCtrl(this);
    if (m_site == NULL) {
        DestroyHostedControl();
        return false;
    }
    DWORD misc = 0;
    m_control->GetMiscStatus(DVASPECT_CONTENT, &misc);
    IOleClientSite* clientSite = static_cast<IOleClientSite*>(m_site);
    clientSite->AddRef();
    if (misc & OLEMISC_SETCLIENTSITEFIRST)
        m_control->SetClientSite(clientSite);
    IPersistStreamInit* persist = NULL;
    if (SUCCEEDED(m_control->QueryInterface(IID_IPersistStreamInit,
                                            reinterpret_cast<void**>(&persist))) &&
        persist != NULL) {
        hr = persist->InitNew();
        persist->Release();
        if (FAILED(hr)) {
            // A control that refused to initialise is not kept half made.
            clientSite->Release();
            DestroyHostedControl();
            return false;
        }
    }
    if (!(misc & OLEMISC_SETCLIENTSITEFIRST))
        m_control->SetClientSite(clientSite);

    IViewObject* view = NULL;
    if (FAILED(m_control->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view))) &&
        FAILED(m_control->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view))) &&
        FAILED(m_control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))))
        view = NULL;
    m_site->m_viewObject = view;

    m_control->SetHostNames(L"UIActiveX", NULL);
    if (m_manager != NULL)
        m_manager->SendNotify(this, "showactivex", 0, 0, false);
    // A "showactivex" handler may have let go of the control again.
    if (m_control == NULL) {
        clientSite->Release();
        return false;
    }

    hr = S_OK;
    if (!(misc & OLEMISC_INVISIBLEATRUNTIME)) {
        HWND paint = m_manager != NULL ? m_manager->GetHostWindow() : NULL;
        RECT rc = m_itemRect;
        hr = m_control->DoVerb(OLEIVERB_INPLACEACTIVATE, NULL, clientSite, 0, paint, &rc);
    }
    IObjectWithSite* withSite = NULL;
    if (m_control != NULL &&
        SUCCEEDED(
            m_control->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) &&
        withSite != NULL) {
        withSite->SetSite(clientSite);
        withSite->Release();
    }
    clientSite->Release();
    return SUCCEEDED(hr);
}

HRESULT CActiveXUI::QuerySiteExtension(REFIID, void** out) {
    if (out != NULL)
        *out = NULL;
    return E_NOINTERFACE;
}

void CActiveXUI::DestroyHostedControl() {
    m_hostWindow = NULL;
    if (m_control != NULL) {
        IOleObject* control = m_control;
        IObjectWithSite* withSite = NULL;
        if (SUCCEEDED(control->QueryInterface(IID_IObjectWithSite,
                                              reinterpret_cast<void**>(&withSite))) &&
            withSite != NULL) {
            withSite->SetSite(NULL);
            withSite->Release();
        }
        control->Close(OLECLOSE_NOSAVE);
        control->SetClientSite(NULL);
        m_control = NULL;
        if (m_site != NULL)
            m_site->Detach();
        control->Release();
    }
    if (m_site != NULL) {
        m_site->Detach();
        m_site->Release();
        m_site = NULL;
    }
    m_hostWindow = NULL;
    if (m_manager != NULL)
        m_manager->RemoveMessageFilter(this);
}

void CActiveXUI::SetPos(RECT rc) {
    CControlUI::SetPos(rc);
    if (!m_created)
        CreateHostedControl();
    if (m_control == NULL || m_site == NULL)
        return;
    SIZEL extent =
        PixelsToHimetric(m_itemRect.right - m_itemRect.left, m_itemRect.bottom - m_itemRect.top);
    m_control->SetExtent(DVASPECT_CONTENT, &extent);
    if (m_site->m_inPlaceObject != NULL) {
        RECT object = m_itemRect;
        if (!m_site->m_windowless)
            ::OffsetRect(&object, -object.left, -object.top);
        m_site->m_inPlaceObject->SetObjectRects(&object, &object);
    }
    if (!m_site->m_windowless && m_hostWindow != NULL) {
        ::MoveWindow(m_hostWindow, m_itemRect.left, m_itemRect.top,
                     m_itemRect.right - m_itemRect.left, m_itemRect.bottom - m_itemRect.top, TRUE);
    }
}

void CActiveXUI::ShowHostWindow() {
    if (m_site != NULL && !m_site->m_windowless && m_hostWindow != NULL)
        ::ShowWindow(m_hostWindow, IsVisible() ? SW_SHOW : SW_HIDE);
}

void CActiveXUI::SetVisible(bool visible) {
    CControlUI::SetVisible(visible);
    ShowHostWindow();
}

void CActiveXUI::SetInternalVisible(bool visible) {
    CControlUI::SetInternalVisible(visible);
    ShowHostWindow();
}

void CActiveXUI::Paint(HDC hdc, const RECT& rcPaint) {
    RECT meet;
    if (!::IntersectRect(&meet, &rcPaint, &m_itemRect))
        return;
    if (m_control != NULL && m_site != NULL && m_site->m_windowless &&
        m_site->m_viewObject != NULL) {
        RECTL bounds = {m_itemRect.left, m_itemRect.top, m_itemRect.right, m_itemRect.bottom};
        m_site->m_viewObject->Draw(DVASPECT_CONTENT, -1, NULL, NULL, NULL, hdc, &bounds, NULL, NULL,
                                   0);
    }
}

LRESULT CActiveXUI::FilterMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (m_site == NULL || m_control == NULL || !m_site->m_inPlaceActive ||
        !m_site->m_activatedWindowless || m_site->m_inPlaceObject == NULL)
        return 0;
    const bool mouse = (uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST) || uMsg == WM_SETCURSOR;
    const bool key = uMsg >= WM_KEYFIRST && uMsg <= WM_KEYLAST;
    if (mouse) {
        if (!IsVisible())
            return 0;
        if (!m_site->m_captured) {
            POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            HWND host = m_manager != NULL ? m_manager->GetHostWindow() : NULL;
            if (uMsg == WM_SETCURSOR) {
                ::GetCursorPos(&pt);
                ::ScreenToClient(host, &pt);
            } else if (uMsg == WM_MOUSEWHEEL || uMsg == WM_MOUSEHWHEEL) {
                ::ScreenToClient(host, &pt);
            }
            // Without IViewObjectEx the control's rectangle is its hit area.
            bool hit = ::PtInRect(&m_itemRect, pt) != FALSE;
            IViewObjectEx* viewEx = NULL;
            if (m_site->m_viewObject != NULL &&
                SUCCEEDED(m_site->m_viewObject->QueryInterface(
                    IID_IViewObjectEx, reinterpret_cast<void**>(&viewEx))) &&
                viewEx != NULL) {
                DWORD result = HITRESULT_OUTSIDE;
                hit = SUCCEEDED(
                          viewEx->QueryHitPoint(DVASPECT_CONTENT, &m_itemRect, pt, 0, &result)) &&
                      result == HITRESULT_HIT;
                viewEx->Release();
            }
            if (!hit)
                return 0;
        }
    } else if (key) {
        if (m_manager == NULL || m_manager->GetFocus() != this)
            return 0;
    } else if (uMsg != WM_HELP && uMsg != WM_CONTEXTMENU) {
        return 0;
    }
    IOleInPlaceObjectWindowless* object =
        static_cast<IOleInPlaceObjectWindowless*>(m_site->m_inPlaceObject);
    LRESULT result = 0;
    if (object->OnWindowMessage(uMsg, wParam, lParam, &result) == S_OK)
        handled = uMsg != WM_SETCURSOR && uMsg != WM_HELP && uMsg != WM_CONTEXTMENU;
    return result;
}

}  // namespace ProbeUI
