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
// The site, its window, frame and enumeration live in UIActiveXSite.cpp.
#include "UICommon.h"

#include "UIActiveX.h"

#include "UIActiveXSite.h"

#include "UIRect.h"
#include "UIWindow.h"

#include <cstring>
#include <new>

namespace ProbeUI {

namespace {

// A size in pixels as HIMETRIC at the screen's resolution.
SIZEL PixelsToHimetric(int cx, int cy) {
    HDC screen = ::GetDC(nullptr);
    const int dpiX = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int dpiY = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
    return SIZEL{HimetricFromPixels(cx, dpiX), HimetricFromPixels(cy, dpiY)};
}

}  // namespace

// ---------------------------------------------------------------- CActiveXUI

CActiveXUI::CActiveXUI()
    : m_clsid(GUID_NULL),
      m_created(false),
      m_createLater(true),
      m_control(nullptr),
      m_site(nullptr),
      m_hostWindow(nullptr),
      m_comInitialized(SUCCEEDED(::CoInitialize(nullptr))),
      m_view(this),
      m_listing(&m_view) {}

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
    if (name != nullptr && strcmp(name, "ActiveX") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

bool CActiveXUI::CreateFromText(const char* text) {
    if (text == nullptr || *text == '\0')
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
    m_moduleName = module != nullptr ? module : "";
}

HWND CActiveXUI::GetHostWindow() const {
    return m_hostWindow;
}

HRESULT CActiveXUI::QueryControl(REFIID iid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (m_control == nullptr)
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

    IUnknown* first = nullptr;
    if (!m_moduleName.IsEmpty()) {
        // The module stays loaded: the object's code lives there.
        HMODULE module = ::LoadLibraryA(m_moduleName.GetData());
        typedef HRESULT(STDAPICALLTYPE * GetClassObjectProc)(REFCLSID, REFIID, void**);
        GetClassObjectProc getClassObject =
            module != nullptr ? reinterpret_cast<GetClassObjectProc>(reinterpret_cast<void*>(
                                    ::GetProcAddress(module, "DllGetClassObject")))
                              : nullptr;
        IClassFactory* factory = nullptr;
        if (getClassObject != nullptr &&
            SUCCEEDED(
                getClassObject(m_clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) &&
            factory != nullptr) {
            if (FAILED(factory->CreateInstance(nullptr, IID_IOleObject,
                                               reinterpret_cast<void**>(&first))))
                first = nullptr;
            factory->Release();
        }
    }
    if (first == nullptr &&
        FAILED(::CoCreateInstance(
            m_clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
            IID_IOleControl, reinterpret_cast<void**>(&first))))
        first = nullptr;
    if (first == nullptr)
        return false;
    HRESULT hr = first->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_control));
    first->Release();
    if (FAILED(hr) || m_control == nullptr) {
        m_control = nullptr;
        return false;
    }

    m_site = new (std::nothrow) CActiveXCtrl(this);
    if (m_site == nullptr) {
        DestroyHostedControl();
        return false;
    }
    DWORD misc = 0;
    m_control->GetMiscStatus(DVASPECT_CONTENT, &misc);
    IOleClientSite* clientSite = static_cast<IOleClientSite*>(m_site);
    clientSite->AddRef();
    if (misc & OLEMISC_SETCLIENTSITEFIRST)
        m_control->SetClientSite(clientSite);
    IPersistStreamInit* persist = nullptr;
    if (SUCCEEDED(m_control->QueryInterface(IID_IPersistStreamInit,
                                            reinterpret_cast<void**>(&persist))) &&
        persist != nullptr) {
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

    IViewObject* view = nullptr;
    if (FAILED(m_control->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&view))) &&
        FAILED(m_control->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view))) &&
        FAILED(m_control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))))
        view = nullptr;
    m_site->m_viewObject = view;

    m_control->SetHostNames(L"UIActiveX", nullptr);
    if (m_manager != nullptr)
        m_manager->SendNotify(this, "showactivex", 0, 0, false);
    // A "showactivex" handler may have let go of the control again.
    if (m_control == nullptr) {
        clientSite->Release();
        return false;
    }

    hr = S_OK;
    if (!(misc & OLEMISC_INVISIBLEATRUNTIME)) {
        HWND paint = m_manager != nullptr ? m_manager->GetHostWindow() : nullptr;
        RECT rc = m_itemRect;
        hr = m_control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, paint, &rc);
    }
    IObjectWithSite* withSite = nullptr;
    if (m_control != nullptr &&
        SUCCEEDED(
            m_control->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite))) &&
        withSite != nullptr) {
        withSite->SetSite(clientSite);
        withSite->Release();
    }
    clientSite->Release();
    return SUCCEEDED(hr);
}

HRESULT CActiveXUI::QuerySiteExtension(REFIID, void** out) {
    if (out != nullptr)
        *out = nullptr;
    return E_NOINTERFACE;
}

void CActiveXUI::DestroyHostedControl() {
    m_listing.Leave();
    m_hostWindow = nullptr;
    if (m_control != nullptr) {
        IOleObject* control = m_control;
        IObjectWithSite* withSite = nullptr;
        if (SUCCEEDED(control->QueryInterface(IID_IObjectWithSite,
                                              reinterpret_cast<void**>(&withSite))) &&
            withSite != nullptr) {
            withSite->SetSite(nullptr);
            withSite->Release();
        }
        control->Close(OLECLOSE_NOSAVE);
        control->SetClientSite(nullptr);
        m_control = nullptr;
        if (m_site != nullptr)
            m_site->Detach();
        control->Release();
    }
    if (m_site != nullptr) {
        m_site->Detach();
        m_site->Release();
        m_site = nullptr;
    }
    m_hostWindow = nullptr;
    if (m_manager != nullptr)
        m_manager->RemoveMessageFilter(this);
}

void CActiveXUI::SetPos(RECT rc) {
    // OnSize handlers may delete this control.
    CUILifeWatch self(m_life);
    CControlUI::SetPos(rc);
    if (self.Dead())
        return;
    if (!m_created)
        CreateHostedControl();
    if (m_control == nullptr || m_site == nullptr)
        return;
    SIZEL extent =
        PixelsToHimetric(m_itemRect.right - m_itemRect.left, m_itemRect.bottom - m_itemRect.top);
    m_control->SetExtent(DVASPECT_CONTENT, &extent);
    if (m_site->m_inPlaceObject != nullptr) {
        RECT object = m_itemRect;
        if (!m_site->m_windowless)
            ::OffsetRect(&object, -object.left, -object.top);
        m_site->m_inPlaceObject->SetObjectRects(&object, &object);
    }
    FitHostWindow();
}

void CActiveXUI::FitHostWindow() {
    if (m_site == nullptr || m_site->m_windowless || m_hostWindow == nullptr ||
        m_manager == nullptr)
        return;
    m_listing.Join(m_manager, this);
    m_manager->FitNativeView(&m_view);
}

void CActiveXUI::CHostView::FitNativeView(const RECT& shown) {
    HWND window = m_owner->m_hostWindow;
    if (m_owner->m_site == nullptr || m_owner->m_site->m_windowless || window == nullptr)
        return;
    if (UIPlaceNativeWindow(window, m_owner->m_itemRect, shown)) {
        if (!::IsWindowVisible(window))
            ::ShowWindow(window, SW_SHOWNA);
    } else if (::IsWindowVisible(window)) {
        ::ShowWindow(window, SW_HIDE);
    }
}

void CActiveXUI::CHostView::CloseNativeView() {
    if (m_owner->m_hostWindow != nullptr)
        ::ShowWindow(m_owner->m_hostWindow, SW_HIDE);
    // Listed again by the next placement, with the manager it is in then.
    m_owner->m_listing.Leave();
}

void CActiveXUI::SetManager(CManagerUI* manager, CControlUI* parent, bool init) {
    CManagerUI* before = m_manager;
    if (manager != before && m_site != nullptr) {
        if (manager == nullptr || manager->GetHostWindow() == nullptr) {
            // Its manager ends (or it leaves for none): the host window dies
            // with that window. It is made anew where it is placed next.
            DestroyHostedControl();
            m_created = false;
        } else if (m_site->m_activatedWindowless) {
            // Its messages come from the new window's manager.
            if (before != nullptr)
                before->RemoveMessageFilter(this);
            manager->RemoveMessageFilter(this);
            manager->AddMessageFilter(this);
            m_hostWindow = manager->GetHostWindow();
        } else if (m_hostWindow != nullptr) {
            // The host window becomes a child of the new window, hidden
            // until the next placement shows it where the control shows.
            m_listing.Leave();
            ::ShowWindow(m_hostWindow, SW_HIDE);
            ::SetParent(m_hostWindow, manager->GetHostWindow());
        }
    }
    CControlUI::SetManager(manager, parent, init);
}

// Hiding takes the focus away, and a "killfocus" handler may delete this.
void CActiveXUI::SetVisible(bool visible) {
    CUILifeWatch self(m_life);
    CControlUI::SetVisible(visible);
    if (!self.Dead())
        FitHostWindow();
}

void CActiveXUI::SetInternalVisible(bool visible) {
    CUILifeWatch self(m_life);
    CControlUI::SetInternalVisible(visible);
    if (!self.Dead())
        FitHostWindow();
}

void CActiveXUI::Paint(HDC hdc, const RECT& rcPaint) {
    RECT meet;
    if (!::IntersectRect(&meet, &rcPaint, &m_itemRect))
        return;
    if (m_control != nullptr && m_site != nullptr && m_site->m_windowless &&
        m_site->m_viewObject != nullptr) {
        RECTL bounds = {m_itemRect.left, m_itemRect.top, m_itemRect.right, m_itemRect.bottom};
        m_site->m_viewObject->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &bounds,
                                   nullptr, nullptr, 0);
    }
}

LRESULT CActiveXUI::FilterMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (m_site == nullptr || m_control == nullptr || !m_site->m_inPlaceActive ||
        !m_site->m_activatedWindowless || m_site->m_inPlaceObject == nullptr)
        return 0;
    const bool mouse = (uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST) || uMsg == WM_SETCURSOR;
    const bool key = uMsg >= WM_KEYFIRST && uMsg <= WM_KEYLAST;
    if (mouse) {
        if (!IsVisible())
            return 0;
        if (!m_site->m_captured) {
            POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            HWND host = m_manager != nullptr ? m_manager->GetHostWindow() : nullptr;
            if (uMsg == WM_SETCURSOR) {
                ::GetCursorPos(&pt);
                ::ScreenToClient(host, &pt);
            } else if (uMsg == WM_MOUSEWHEEL || uMsg == WM_MOUSEHWHEEL) {
                ::ScreenToClient(host, &pt);
            }
            // Without IViewObjectEx the control's rectangle is its hit area.
            bool hit = ::PtInRect(&m_itemRect, pt) != FALSE;
            IViewObjectEx* viewEx = nullptr;
            if (m_site->m_viewObject != nullptr &&
                SUCCEEDED(m_site->m_viewObject->QueryInterface(
                    IID_IViewObjectEx, reinterpret_cast<void**>(&viewEx))) &&
                viewEx != nullptr) {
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
        if (m_manager == nullptr || m_manager->GetFocus() != this)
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
