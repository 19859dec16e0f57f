// CActiveXCtrl, the client site of CActiveXUI, with the child window, the
// in-place frame and the container's enumeration it hands out (see the
// design block in UIActiveX.cpp).
#include "UICommon.h"

#include "UIActiveXSite.h"

#include "UIRect.h"
#include "UIWindow.h"

#include <cstring>
#include <new>

namespace ProbeUI {

namespace {

// COM calls must not see a C++ exception.
template <class F>
HRESULT AtComEdge(F body) {
    // Every body passed here runs inside this try. Any C++ exception becomes E_UNEXPECTED, so a
    // throw from the owner or manager stops at the COM boundary. QueryInterface's extension
    // lookup, SetFocus, OnInPlaceActivateEx and GetWindow go through here.
    try {
        return body();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

// ------------------------------------------------------- the child window

class CActiveXWnd : public CWindowWnd {
public:
    // Takes a reference to the site for the window's life.
    HWND Init(CActiveXCtrl* site, HWND parent) {
        // The site reference is taken before Create because window creation already delivers
        // messages to HandleMessage, which reads m_site. If creation fails, the reference is
        // returned and m_site is cleared, so the caller can delete this object itself.
        m_site = site;
        m_site->AddRef();
        // The window starts at the owner's position, in the coordinates of the manager's host
        // window, which is its parent.
        RECT rc = site->m_owner->GetPos();
        HWND hwnd = Create(parent, "UIActiveX",
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, rc);
        if (hwnd == nullptr) {
            m_site->Release();
            m_site = nullptr;
        }
        return hwnd;
    }
    const char* GetWindowClassName() const override { return "ActiveXWnd"; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The window object lives exactly as long as its HWND. m_site is cleared before Release
    // because that Release may end the site. The site's m_window is cleared only if it still
    // points here; DestroyActiveXWnd has usually cleared it already, and a newer window must not
    // be forgotten.
    void OnWindowDestroyed(HWND) override {
        CActiveXCtrl* site = m_site;
        m_site = nullptr;
        if (site != nullptr) {
            if (site->m_window == this)
                site->m_window = nullptr;
            site->Release();
        }
        delete this;
    }

private:
    // Returns quietly unless a site, an owner and a hosted control all exist. The verb gets this
    // window as parent and its client rectangle, which starts at 0,0.
    void DoVerb(LONG verb) {
        if (m_site == nullptr || m_site->m_owner == nullptr ||
            m_site->m_owner->m_control == nullptr)
            return;
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        m_site->m_owner->m_control->DoVerb(verb, nullptr, static_cast<IOleClientSite*>(m_site), 0,
                                           m_hWnd, &rc);
    }

    CActiveXCtrl* m_site = nullptr;
};

LRESULT CActiveXWnd::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Before Init sets m_site, and after the window is destroyed, every message goes straight to
    // the default handling.
    if (m_site != nullptr) {
        switch (message) {
            case WM_ERASEBKGND:
                // While a view object exists, the background counts as erased, so no background is
                // drawn over the control.
                if (m_site->m_viewObject != nullptr)
                    return 1;
                break;
            case WM_SETFOCUS:
                // Focus arriving at this window also UI-activates the control, unless it is
                // already UI-active.
                m_site->m_focused = true;
                if (!m_site->m_uiActive)
                    DoVerb(OLEIVERB_UIACTIVATE);
                break;
            case WM_KILLFOCUS:
                m_site->m_focused = false;
                break;
            case WM_PAINT:
                ::ValidateRect(m_hWnd, nullptr);
                return 0;
            case WM_MOUSEACTIVATE:
                // A click on a control not yet in-place active activates it in place, unless its
                // misc status says it must not be UI-activated. The message then continues to the
                // default handling.
                if (!m_site->m_inPlaceActive && m_site->m_owner != nullptr &&
                    m_site->m_owner->m_control != nullptr) {
                    DWORD misc = 0;
                    m_site->m_owner->m_control->GetMiscStatus(DVASPECT_CONTENT, &misc);
                    if (!(misc & OLEMISC_NOUIACTIVATE))
                        DoVerb(OLEIVERB_INPLACEACTIVATE);
                }
                break;
            case WM_MOUSEWHEEL:
                // Wheel messages are consumed here and never reach CWindowWnd::HandleMessage.
                return 0;
        }
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

// ------------------------------------------------------- in-place frame

class CActiveXFrameWnd final : public IOleInPlaceFrame {
public:
    // The frame keeps its site alive through its own reference, released in the destructor. It
    // starts with one reference, which GetWindowContext hands to the control.
    explicit CActiveXFrameWnd(CActiveXCtrl* site) : m_site(site) { m_site->AddRef(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        // One object answers for all four interfaces, since IOleInPlaceFrame derives from
        // IOleInPlaceUIWindow and that from IOleWindow.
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
        // The local count is returned because the object may already be deleted when the function
        // returns.
        LONG left = ::InterlockedDecrement(&m_refs);
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP GetWindow(HWND* hwnd) override {
        if (hwnd == nullptr)
            return E_POINTER;
        *hwnd = nullptr;
        CActiveXUI* owner = m_site->m_owner;
        // Reports the manager's host window, the same window given as hwndFrame in
        // GetWindowContext. Fails once the owner is detached or has no manager.
        if (owner == nullptr || owner->GetManager() == nullptr)
            return E_UNEXPECTED;
        *hwnd = owner->GetManager()->GetHostWindow();
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP GetBorder(LPRECT) override { return S_OK; }
    // No border space is ever granted, so the control gets no toolbar room in the frame.
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
        // The new object is AddRef'd before the old one is released, so setting the same object
        // twice never lets its count reach zero. Passing null only drops the held one.
        if (object != nullptr)
            object->AddRef();
        if (m_activeObject != nullptr)
            m_activeObject->Release();
        m_activeObject = object;
        return S_OK;
    }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE tells the control that no accelerator was handled here.
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    ~CActiveXFrameWnd() {
        if (m_activeObject != nullptr)
            m_activeObject->Release();
        m_site->Release();
    }

    LONG m_refs = 1;
    CActiveXCtrl* m_site;
    IOleInPlaceActiveObject* m_activeObject = nullptr;
};

// ------------------------------------------------- container enumeration

class CActiveXEnum final : public IEnumUnknown {
public:
    explicit CActiveXEnum(IUnknown* control) : m_control(control) {
        // A null control is allowed; the enumeration is then empty.
        if (m_control != nullptr)
            m_control->AddRef();
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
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

    // Yields at most one item, the hosted control. For example, Next(3) from the start fills
    // items[0], sets fetched to 1 and returns S_FALSE; the next call returns S_FALSE with fetched
    // 0. Next(0) returns S_OK and does not advance.
    STDMETHODIMP Next(ULONG count, IUnknown** items, ULONG* fetched) override {
        if (fetched != nullptr)
            *fetched = 0;
        if (items == nullptr)
            return E_POINTER;
        if (count == 0)
            return S_OK;
        if (m_position > 0 || m_control == nullptr)
            return S_FALSE;
        items[0] = m_control;
        m_control->AddRef();
        ++m_position;
        if (fetched != nullptr)
            *fetched = 1;
        return count == 1 ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        // Positions past the single item are counted too. Skip(1) from 0 gives S_OK; Skip(2) from
        // 0 reaches 2 and gives S_FALSE. Reset returns to 0.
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
        if (m_control != nullptr)
            m_control->Release();
    }

    LONG m_refs = 1;
    IUnknown* m_control;
    ULONG m_position = 0;
};

// ------------------------------------------------ client site, methods

CActiveXCtrl::~CActiveXCtrl() {
    // Detach releases every COM reference and the child window first. Then the accelerator table
    // is destroyed, which GetWindowContext creates at most once.
    Detach();
    if (m_accelerators != nullptr)
        ::DestroyAcceleratorTable(m_accelerators);
}

void CActiveXCtrl::Detach() {
    // The window goes first, while m_owner is still set, so DestroyActiveXWnd can clear the
    // owner's m_hostWindow. After m_owner is nulled at the end, most site methods answer
    // E_UNEXPECTED.
    DestroyActiveXWnd();
    SetInPlaceObject(nullptr, false);
    if (m_viewObject != nullptr) {
        m_viewObject->Release();
        m_viewObject = nullptr;
    }
    if (m_unknownSite != nullptr) {
        m_unknownSite->Release();
        m_unknownSite = nullptr;
    }
    m_inPlaceActive = false;
    m_owner = nullptr;
}

// Returns at once if a window already exists. The child window needs the manager's host window as
// parent, so it fails without a manager. On success the owner's m_hostWindow becomes the child
// window.
bool CActiveXCtrl::CreateActiveXWnd() {
    if (m_window != nullptr)
        return true;
    if (m_owner == nullptr || m_owner->GetManager() == nullptr)
        return false;
    CActiveXWnd* window = new (std::nothrow) CActiveXWnd;
    if (window == nullptr)
        return false;
    m_window = window;
    HWND hwnd = window->Init(this, m_owner->GetManager()->GetHostWindow());
    // Init has already given back the site reference on failure, so the object is simply deleted
    // here.
    if (hwnd == nullptr) {
        m_window = nullptr;
        delete window;
        return false;
    }
    m_owner->m_hostWindow = hwnd;
    return true;
}

void CActiveXCtrl::DestroyActiveXWnd() {
    // m_window is cleared before DestroyWindow, so OnWindowDestroyed sees a different pointer and
    // does not touch it. The owner's host window is cleared only if it is this child window; in
    // windowless mode it is the manager's window and stays. The object is deleted by
    // OnWindowDestroyed, not here.
    CActiveXWnd* window = m_window;
    if (window == nullptr)
        return;
    m_window = nullptr;
    if (m_owner != nullptr && m_owner->m_hostWindow == window->GetHWND())
        m_owner->m_hostWindow = nullptr;
    // OnWindowDestroyed deletes the object and gives back its site reference.
    HWND hwnd = window->GetHWND();
    if (::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
}

void CActiveXCtrl::SetInPlaceObject(IOleInPlaceObject* object, bool windowless) {
    // The site takes over the caller's reference, the one QueryInterface gave, and releases the
    // previous object. The windowless flag can only be true while an object is held.
    if (m_inPlaceObject != nullptr)
        m_inPlaceObject->Release();
    m_inPlaceObject = object;
    m_activatedWindowless = object != nullptr && windowless;
}

STDMETHODIMP CActiveXCtrl::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // IParseDisplayName is served through IOleContainer, which derives from it.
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
    // Interfaces the site does not know go to the owner's QuerySiteExtension, which must AddRef
    // what it returns. After Detach only the site's own interfaces are found.
    if (*ppv == nullptr)
        return m_owner != nullptr
                   ? AtComEdge([&]() { return m_owner->QuerySiteExtension(riid, ppv); })
                   : E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::SetSite(IUnknown* site) {
    // The new site is AddRef'd before the old one is released, so setting the same site again
    // keeps it alive.
    if (site != nullptr)
        site->AddRef();
    if (m_unknownSite != nullptr)
        m_unknownSite->Release();
    m_unknownSite = site;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetSite(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (m_unknownSite == nullptr)
        return E_FAIL;
    return m_unknownSite->QueryInterface(riid, ppv);
}

STDMETHODIMP CActiveXCtrl::GetContainer(IOleContainer** container) {
    if (container == nullptr)
        return E_POINTER;
    // The client site object is also the container.
    return QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container));
}

STDMETHODIMP CActiveXCtrl::ShowObject() {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // Draws at once through the view object into the host window's DC. A windowless control uses
    // the owner's position in the manager window. A windowed one uses its child's client
    // rectangle, which starts at 0,0. Without a view object or host window nothing is drawn, and
    // S_OK is still returned.
    HWND host = HostWindow();
    if (m_viewObject == nullptr || host == nullptr)
        return S_OK;
    HDC dc = ::GetDC(host);
    if (dc == nullptr)
        return E_FAIL;
    RECT rc = m_owner->GetPos();
    if (!m_windowless)
        ::GetClientRect(host, &rc);
    RECTL bounds = {rc.left, rc.top, rc.right, rc.bottom};
    m_viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr,
                       nullptr, 0);
    ::ReleaseDC(host, dc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetCapture() {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    return m_captured ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXCtrl::SetCapture(BOOL capture) {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    m_captured = capture != FALSE;
    // Capture goes to the host window: the manager's window when windowless, the child window
    // otherwise.
    if (m_captured)
        ::SetCapture(HostWindow());
    else
        ::ReleaseCapture();
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetFocus() {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    return m_focused ? S_OK : S_FALSE;
}

STDMETHODIMP CActiveXCtrl::SetFocus(BOOL focus) {
    return AtComEdge([&]() -> HRESULT {
        if (m_owner == nullptr)
            return E_UNEXPECTED;
        m_focused = focus != FALSE;
        // Only gaining focus moves the framework's focus to the owner; losing it just records the
        // state.
        if (m_focused)
            m_owner->SetFocus();
        return S_OK;
    });
}

STDMETHODIMP CActiveXCtrl::GetDC(LPCRECT, DWORD, HDC* dc) {
    if (dc == nullptr)
        return E_POINTER;
    *dc = nullptr;
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    *dc = ::GetDC(HostWindow());
    return *dc != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXCtrl::ReleaseDC(HDC dc) {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    ::ReleaseDC(HostWindow(), dc);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::InvalidateRect(LPCRECT rect, BOOL erase) {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    HWND host = HostWindow();
    if (host == nullptr)
        return E_FAIL;
    // A windowless control owns only its own rectangle of the paint window.
    if (rect == nullptr && m_windowless)
        rect = &m_owner->GetPos();
    ::InvalidateRect(host, rect, erase);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::InvalidateRgn(HRGN rgn, BOOL erase) {
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    HWND host = HostWindow();
    if (host == nullptr)
        return E_FAIL;
    ::InvalidateRgn(host, rgn, erase);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                              LRESULT* result) {
    if (result == nullptr)
        return E_POINTER;
    *result = 0;
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    *result = ::DefWindowProcA(HostWindow(), msg, wParam, lParam);
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) {
    return AtComEdge([&]() -> HRESULT {
        if (noRedraw != nullptr)
            *noRedraw = FALSE;
        if (m_owner == nullptr || m_owner->m_control == nullptr)
            return E_UNEXPECTED;
        IOleObject* control = m_owner->m_control;
        // The control is locked running only once across activations; OnInPlaceDeactivateEx
        // unlocks it.
        if (!m_lockedRunning)
            m_lockedRunning = SUCCEEDED(::OleLockRunning(control, TRUE, FALSE));
        CManagerUI* manager = m_owner->GetManager();
        HRESULT hr = E_FAIL;
        // Windowless activation is tried only when the control asks for it. It needs
        // IOleInPlaceObjectWindowless, and the host window is then the manager's own.
        if (flags & ACTIVATE_WINDOWLESS) {
            m_windowless = true;
            IOleInPlaceObjectWindowless* object = nullptr;
            hr = control->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                         reinterpret_cast<void**>(&object));
            if (SUCCEEDED(hr) && object != nullptr) {
                SetInPlaceObject(object, true);
                m_owner->m_hostWindow = manager != nullptr ? manager->GetHostWindow() : nullptr;
                if (manager != nullptr) {
                    // Removing before adding keeps a repeated activation from listing the owner
                    // twice as a message filter.
                    manager->RemoveMessageFilter(m_owner);
                    manager->AddMessageFilter(m_owner);
                }
            } else {
                hr = E_FAIL;
            }
        }
        // When windowless activation is not asked for or fails, the control gets a child window of
        // its own and an ordinary IOleInPlaceObject.
        if (FAILED(hr)) {
            m_windowless = false;
            hr = CreateActiveXWnd() ? S_OK : E_FAIL;
            if (SUCCEEDED(hr)) {
                IOleInPlaceObject* object = nullptr;
                hr = control->QueryInterface(IID_IOleInPlaceObject,
                                             reinterpret_cast<void**>(&object));
                if (SUCCEEDED(hr) && object != nullptr)
                    SetInPlaceObject(object, false);
                else
                    hr = E_FAIL;
            }
        }
        if (m_inPlaceObject != nullptr) {
            RECT rc = m_owner->GetPos();
            // A windowed control sits at 0,0 inside its child window. For example, a position of
            // (10,20,110,70) becomes (0,0,100,50). A windowless one keeps manager coordinates.
            if (!m_windowless)
                ::OffsetRect(&rc, -rc.left, -rc.top);
            m_inPlaceObject->SetObjectRects(&rc, &rc);
        }
        m_inPlaceActive = SUCCEEDED(hr);
        return hr;
    });
}

STDMETHODIMP CActiveXCtrl::OnInPlaceDeactivateEx(BOOL) {
    // Always succeeds. It releases the in-place object, destroys any child window, undoes the
    // running lock and removes the owner's message filter.
    m_inPlaceActive = false;
    SetInPlaceObject(nullptr, false);
    DestroyActiveXWnd();
    if (m_owner != nullptr) {
        if (m_lockedRunning && m_owner->m_control != nullptr)
            ::OleLockRunning(m_owner->m_control, FALSE, FALSE);
        if (m_owner->GetManager() != nullptr)
            m_owner->GetManager()->RemoveMessageFilter(m_owner);
    }
    m_lockedRunning = false;
    return S_OK;
}

STDMETHODIMP CActiveXCtrl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                            LPRECT posRect, LPRECT clipRect,
                                            LPOLEINPLACEFRAMEINFO info) {
    // The out pointers are nulled first, so every failure leaves them null.
    if (frame != nullptr)
        *frame = nullptr;
    if (doc != nullptr)
        *doc = nullptr;
    if (frame == nullptr || doc == nullptr || posRect == nullptr || clipRect == nullptr ||
        info == nullptr)
        return E_POINTER;
    if (m_owner == nullptr || m_owner->GetManager() == nullptr)
        return E_UNEXPECTED;
    // The frame's initial reference goes to the caller through *frame.
    CActiveXFrameWnd* newFrame = new (std::nothrow) CActiveXFrameWnd(this);
    if (newFrame == nullptr)
        return E_OUTOFMEMORY;
    if (m_accelerators == nullptr) {
        // The table has one entry. It is made once, reused on later calls and destroyed with the
        // site; cAccelEntries below matches it.
        ACCEL nothing = {0, 0, 0};
        m_accelerators = ::CreateAcceleratorTableA(&nothing, 1);
    }
    *frame = newFrame;
    RECT rc = m_owner->GetPos();
    // Position and clip are the same rectangle: the child's client rectangle when windowed, the
    // owner's position otherwise.
    if (m_window != nullptr)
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
        if (hwnd == nullptr)
            return E_POINTER;
        *hwnd = nullptr;
        if (m_owner == nullptr)
            return E_UNEXPECTED;
        // A control that asks for a window before activation gets a child window made on demand.
        // In windowless mode m_hostWindow is already the manager's window, so none is made.
        if (m_owner->m_hostWindow == nullptr)
            CreateActiveXWnd();
        *hwnd = m_owner->m_hostWindow;
        return *hwnd != nullptr ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CActiveXCtrl::GetExtendedControl(IDispatch** dispatch) {
    if (dispatch == nullptr)
        return E_POINTER;
    *dispatch = nullptr;
    if (m_owner == nullptr || m_owner->m_control == nullptr)
        return E_UNEXPECTED;
    // The extended control is the hosted control's own IDispatch.
    return m_owner->m_control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch));
}

STDMETHODIMP CActiveXCtrl::EnumObjects(DWORD, IEnumUnknown** result) {
    if (result == nullptr)
        return E_POINTER;
    *result = nullptr;
    if (m_owner == nullptr)
        return E_UNEXPECTED;
    // The enumeration holds the hosted control alone, or nothing when none is hosted. The flags
    // passed in are not used.
    CActiveXEnum* items = new (std::nothrow) CActiveXEnum(m_owner->m_control);
    if (items == nullptr)
        return E_OUTOFMEMORY;
    *result = items;
    return S_OK;
}

}  // namespace ProbeUI
