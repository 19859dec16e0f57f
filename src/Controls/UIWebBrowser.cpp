// CWebBrowserUI: the browser's events, its document-host questions and the
// navigation operations, on top of the ActiveX host.
//
// The event sink is this control's IDispatch, connected to the browser's
// DWebBrowserEvents2 connection point right after creation (before a home
// page is opened, so its first events are seen) and disconnected before the
// browser is let go. Event arguments arrive in DISPPARAMS in reverse order;
// their count and types are checked before any is used, so a malformed call
// is refused instead of read out of bounds.
//
// The browser holds references to this control's interfaces (sink, document
// host) only while it is hosted: every one is given back by
// DestroyHostedControl, so the control's own count is 0 once it lets go.
#include "UICommon.h"

#include "UIWebBrowser.h"

#include "UIAttributeValue.h"

#include <cstring>
#include <string>

namespace ProbeUI {

namespace {

// Interface and class ids that MinGW's uuid library does not carry.
const GUID kIidCustomDoc = {
    0x3050f3f0, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};
// Used by QueryService as both the service id and the interface id: the browser reaches
// m_downloadManager only when it asks with this id in both places.
const GUID kIidDownloadManager = {
    0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};
// The command group Exec answers; a null group, or any other group, gets OLECMDERR_E_NOTSUPPORTED.
const GUID kCgidDocHostCommandHandler = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
// Copied into m_clsid by the constructor, so the ActiveX host creates the browser rather than some
// other control.
const CLSID kClsidWebBrowser = {
    0x8856f961, 0x340a, 0x11d0, {0xa9, 0x6b, 0x00, 0xc0, 0x4f, 0xd7, 0x05, 0xa2}};

// Event ids of DWebBrowserEvents2 that the control answers.
enum : DISPID {
    // Status text changes are accepted and ignored: Invoke returns S_OK for them before the
    // argument checks, so their arguments are never read.
    kEventStatusTextChange = 102,
    kEventCommandStateChange = 105,
    kEventBeforeNavigate2 = 250,
    kEventNavigateComplete2 = 252,
    kEventNavigateError = 271,
    kEventNewWindow3 = 273,
};

const DWORD kShowScriptError = 40;  // OLECMDID_SHOWSCRIPTERROR

// The text as a BSTR (system code page in), or null.
BSTR ToBstr(const char* text) {
    // With -1 as the length, the count includes the terminating null. For "abc" length is 4, and 0
    // means the conversion failed.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    // SysAllocStringLen takes the length without the terminator and adds one of its own. For "abc"
    // it allocates 3 characters plus a null, and the second conversion fills all 4 slots.
    BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    // A failed allocation returns null, which every caller treats as a failed navigation.
    if (result != nullptr)
        ::MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
    return result;
}

// The argument at position index counted from the first of the event's
// declaration (DISPPARAMS hold them last first).
VARIANT* Arg(DISPPARAMS* params, UINT index) {
    // Reverses the index. With cArgs 7, index 0 (the first declared argument) is rgvarg[6] and
    // index 6 is rgvarg[0]. Invoke checks cArgs and rgvarg before any call reaches here.
    return &params->rgvarg[params->cArgs - 1 - index];
}

// A by-reference VARIANT* argument, or null when the type does not match.
VARIANT* VariantRefArg(DISPPARAMS* params, UINT index) {
    VARIANT* v = Arg(params, index);
    // Only an exact VT_VARIANT|VT_BYREF is accepted. The result points at the browser's own
    // VARIANT, so a handler that writes through it changes what the browser sees.
    return v->vt == (VT_VARIANT | VT_BYREF) ? v->pvarVal : nullptr;
}

// The events' cancel flags arrive in this form; a value written through the returned pointer is
// how a handler's answer reaches the browser.
VARIANT_BOOL* BoolRefArg(DISPPARAMS* params, UINT index) {
    VARIANT* v = Arg(params, index);
    return v->vt == (VT_BOOL | VT_BYREF) ? v->pboolVal : nullptr;
}

// No reference is taken: the pointer is only good during the event call, so a handler that keeps
// it must AddRef it.
IDispatch* DispatchArg(DISPPARAMS* params, UINT index) {
    VARIANT* v = Arg(params, index);
    return v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
}

// A named property of a dispatch object; VT_EMPTY when there is none.
VARIANT GetProperty(IDispatch* object, const wchar_t* name) {
    // The caller owns the result and must VariantClear it. A null object, an unknown name or a
    // failed get all give VT_EMPTY, so the caller can clear it without checking.
    VARIANT value;
    ::VariantInit(&value);
    if (object == nullptr)
        return value;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    // The name is resolved again on every call; nothing is cached between lookups.
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return value;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    // On failure value is reset to VT_EMPTY, so a failure shows only as an empty result.
    if (FAILED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                              &value, nullptr, nullptr)))
        ::VariantInit(&value);
    return value;
}

// The dispatch object a property holds, with its own reference, or null.
IDispatch* GetObjectProperty(IDispatch* object, const wchar_t* name) {
    VARIANT value = GetProperty(object, name);
    IDispatch* result = nullptr;
    // Any value that is not a non-null dispatch gives null. The AddRef keeps the object alive
    // after VariantClear drops the property's own reference, and the caller must Release it.
    if (value.vt == VT_DISPATCH && value.pdispVal != nullptr) {
        result = value.pdispVal;
        result->AddRef();
    }
    ::VariantClear(&value);
    return result;
}

}  // namespace

// ------------------------------------------------------------------ set-up

CWebBrowserUI::CWebBrowserUI()
    : m_browser(nullptr),
      m_eventCookie(0),
      m_autoNavigate(false),
      m_handler(nullptr),
      m_downloadManager(this),
      m_refs(0) {
    m_clsid = kClsidWebBrowser;
}

CWebBrowserUI::~CWebBrowserUI() {
    // Runs the browser's own teardown (events, adopted documents, browser reference) and then the
    // base's. If DestroyHostedControl already ran, m_browser is null and m_documents empty, so
    // these steps release nothing twice.
    CWebBrowserUI::DestroyHostedControl();
}

const char* CWebBrowserUI::GetClassName() const {
    return "WebBrowserUI";
}

void* CWebBrowserUI::GetInterface(const char* name) {
    // Answers "WebBrowser" with this control; every other name, null included, is left to
    // CActiveXUI.
    if (name != nullptr && strcmp(name, "WebBrowser") == 0)
        return this;
    return CActiveXUI::GetInterface(name);
}

void CWebBrowserUI::SetAttribute(const char* name, const char* value) {
    // homepage only stores the address, and autonavi only sets a flag. Both are read in
    // CreateHostedControl, so their order in the attributes does not matter as long as both come
    // before creation.
    if (strcmp(name, "homepage") == 0)
        SetHomePage(value);
    else if (strcmp(name, "autonavi") == 0)
        SetAutoNavigate(UIAttr::IsTrue(value));
    else
        CActiveXUI::SetAttribute(name, value);
}

void CWebBrowserUI::SetManager(CManagerUI* manager, CControlUI* parent, bool init) {
    // The accelerator goes along with the hosted control to the new manager.
    if (manager != m_manager && m_control != nullptr) {
        // The accelerator is registered only while a control is hosted, so it moves from the old
        // manager to the new one. m_manager still names the old manager here, because the base
        // updates it only below.
        if (m_manager != nullptr)
            m_manager->RemoveTranslateAccelerator(this);
        if (manager != nullptr)
            manager->AddTranslateAccelerator(this);
    }
    CActiveXUI::SetManager(manager, parent, init);
}

bool CWebBrowserUI::CreateHostedControl() {
    // Order matters. The base creates the control, then the accelerator is registered, the
    // IWebBrowser2 is fetched and events are connected. Only then is the home page opened, so the
    // sink sees that first navigation's events.
    if (!CActiveXUI::CreateHostedControl())
        return false;
    if (m_manager != nullptr)
        m_manager->AddTranslateAccelerator(this);
    // A failed query leaves m_browser null. ConnectEvents and every navigation method then do
    // nothing, yet creation still reports success.
    if (FAILED(QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(&m_browser))))
        m_browser = nullptr;
    ConnectEvents(true);
    // Uses Navigate2, while NavigateHomePage uses Navigate; both open m_homePage.
    if (m_autoNavigate && !m_homePage.IsEmpty())
        Navigate2(m_homePage.GetData());
    return true;
}

HRESULT CWebBrowserUI::QuerySiteExtension(REFIID iid, void** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // The three document-host interfaces come from this object through QueryInterface, which adds
    // a reference to m_refs; anything else is refused.
    if (iid == IID_IDocHostUIHandler || iid == IID_IServiceProvider || iid == IID_IOleCommandTarget)
        return QueryInterface(iid, out);
    return E_NOINTERFACE;
}

void CWebBrowserUI::DestroyHostedControl() {
    m_created = false;
    if (m_manager != nullptr)
        m_manager->RemoveTranslateAccelerator(this);
    // Teardown reverses creation. The sink is disconnected and the documents lose their handler
    // while m_browser is still held, because ConnectEvents needs the browser to find the
    // connection point.
    ConnectEvents(false);
    ReleaseDocuments();
    if (m_browser != nullptr) {
        m_browser->Release();
        m_browser = nullptr;
    }
    // The base lets go of the hosted control last, after every reference this class took has been
    // given back.
    CActiveXUI::DestroyHostedControl();
}

void CWebBrowserUI::ConnectEvents(bool connect) {
    // Returns at once without a browser, or when the request matches the present state (a nonzero
    // cookie means connected). Connecting twice advises once, and an unconnected sink is never
    // unadvised with cookie 0.
    if (m_browser == nullptr || connect == (m_eventCookie != 0))
        return;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(m_browser->QueryInterface(IID_IConnectionPointContainer,
                                         reinterpret_cast<void**>(&container))) ||
        container == nullptr)
        return;
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)) &&
        point != nullptr) {
        if (connect) {
            DWORD cookie = 0;
            // The cookie is stored only on success; a failed Advise leaves 0, so a later
            // disconnect is skipped.
            if (SUCCEEDED(point->Advise(static_cast<IDispatch*>(this), &cookie)))
                m_eventCookie = cookie;
        } else {
            // The cookie is cleared whatever Unadvise returns, so a stale cookie is never used
            // again.
            point->Unadvise(m_eventCookie);
            m_eventCookie = 0;
        }
        point->Release();
    }
    container->Release();
}

bool CWebBrowserUI::IsTopLevel(IDispatch* dispatch) const {
    if (dispatch == nullptr || m_browser == nullptr)
        return false;
    // COM identity test: two interfaces belong to one object only when their IUnknown pointers are
    // equal. The browser's own dispatch, the top frame, matches; a subframe's does not.
    IUnknown* mine = nullptr;
    IUnknown* theirs = nullptr;
    m_browser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
    dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
    // A failed query leaves its pointer null, so two failed queries never count as a match.
    const bool same = mine != nullptr && mine == theirs;
    if (mine != nullptr)
        mine->Release();
    if (theirs != nullptr)
        theirs->Release();
    return same;
}

void CWebBrowserUI::AdoptDocument(IDispatch* dispatch) {
    // Reads the Document of the browser or frame that finished navigating. No document, or one
    // without ICustomDoc, leaves the list as it is.
    IDispatch* document = GetObjectProperty(dispatch, L"Document");
    if (document == nullptr)
        return;
    ICustomDoc* custom = nullptr;
    if (FAILED(document->QueryInterface(kIidCustomDoc, reinterpret_cast<void**>(&custom))))
        custom = nullptr;
    // The dispatch reference is dropped once ICustomDoc is held; the one kept is the ICustomDoc
    // reference.
    document->Release();
    if (custom == nullptr)
        return;
    // A new page at the top replaces every document of the last one, so
    // only the documents of the page shown are kept.
    if (IsTopLevel(dispatch))
        ReleaseDocuments();
    // The document asks this control its host questions from now on.
    custom->SetUIHandler(static_cast<IDocHostUIHandler*>(this));
    // A document already in the list keeps its single stored reference, and the new one from
    // QueryInterface is released, so each document is held once. SetUIHandler has still been
    // called again for it above.
    for (ICustomDoc* known : m_documents) {
        if (known == custom) {
            custom->Release();
            return;
        }
    }
    // The list takes over the reference from QueryInterface; ReleaseDocuments gives it back.
    m_documents.push_back(custom);
}

void CWebBrowserUI::ReleaseDocuments() {
    // Swapped out first, so m_documents is already empty while the documents are released. An
    // adoption that happens during the loop starts a new list instead of changing the one being
    // walked.
    std::vector<ICustomDoc*> documents;
    documents.swap(m_documents);
    for (ICustomDoc* document : documents) {
        // The handler is taken back before the reference is released, so no document keeps a
        // pointer to this control.
        document->SetUIHandler(nullptr);
        document->Release();
    }
}

// -------------------------------------------------------------- navigation

bool CWebBrowserUI::Navigate2(const char* url) {
    if (url == nullptr || m_browser == nullptr)
        return false;
    VARIANT address;
    ::VariantInit(&address);
    address.vt = VT_BSTR;
    address.bstrVal = ToBstr(url);
    // A failed conversion returns false before the browser is called.
    if (address.bstrVal == nullptr)
        return false;
    // Only the URL is passed; flags, target frame, post data and headers stay null. The BSTR is
    // freed by the VariantClear that follows, whatever the result.
    HRESULT hr = m_browser->Navigate2(&address, nullptr, nullptr, nullptr, nullptr);
    ::VariantClear(&address);
    return SUCCEEDED(hr);
}

bool CWebBrowserUI::NavigateHomePage() {
    if (m_browser == nullptr || m_homePage.IsEmpty())
        return false;
    // Navigate takes a plain BSTR rather than a VARIANT, so the string is freed with
    // SysFreeString.
    BSTR address = ToBstr(m_homePage.GetData());
    if (address == nullptr)
        return false;
    HRESULT hr = m_browser->Navigate(address, nullptr, nullptr, nullptr, nullptr);
    ::SysFreeString(address);
    return SUCCEEDED(hr);
}

bool CWebBrowserUI::Refresh() {
    return m_browser != nullptr && SUCCEEDED(m_browser->Refresh());
}

bool CWebBrowserUI::Refresh2(int level) {
    if (m_browser == nullptr)
        return false;
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    // The level is passed as VT_I4 without any range check; each value's meaning is left to the
    // browser.
    v.lVal = level;
    return SUCCEEDED(m_browser->Refresh2(&v));
}

bool CWebBrowserUI::GoBack() {
    return m_browser != nullptr && SUCCEEDED(m_browser->GoBack());
}

bool CWebBrowserUI::GoForward() {
    return m_browser != nullptr && SUCCEEDED(m_browser->GoForward());
}

void CWebBrowserUI::SetHomePage(const char* page) {
    // Null is stored as an empty string, which CreateHostedControl and NavigateHomePage take as no
    // home page.
    m_homePage = page != nullptr ? page : "";
}

CUIString CWebBrowserUI::GetHomePage() const {
    return m_homePage;
}

void CWebBrowserUI::SetAutoNavigate(bool on) {
    // Read only in CreateHostedControl, so changing it after creation opens nothing.
    m_autoNavigate = on;
}

bool CWebBrowserUI::GetAutoNavigate() const {
    return m_autoNavigate;
}

IWebBrowser2* CWebBrowserUI::GetWebBrowser2() const {
    return m_browser;
}

void CWebBrowserUI::SetWebHostHandler(IWebHostHandler* handler) {
    // The handler is not owned: nothing adds a reference to it or deletes it, so the application
    // keeps it alive while the control can call it. Since null is refused, a handler can be
    // replaced but not removed.
    if (handler == nullptr || handler == m_handler)
        return;
    m_handler = handler;
}

IWebHostHandler* CWebBrowserUI::GetWebHostHandler() const {
    return m_handler;
}

HRESULT CWebBrowserUI::Download(IMoniker* moniker, IBindCtx* context, DWORD bindVerb,
                                LONG bindFlags, BINDINFO* bindInfo, LPCOLESTR headers,
                                LPCOLESTR redirect, UINT codePage) {
    if (m_handler == nullptr)
        return S_OK;
    return m_handler->Download(moniker, context, bindVerb, bindFlags, bindInfo, headers, redirect,
                               codePage);
}

// ----------------------------------------------------------------- IUnknown

STDMETHODIMP CWebBrowserUI::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // IUnknown is answered with the IDocHostUIHandler base, so every identity query gets the same
    // pointer. DWebBrowserEvents2 maps to the IDispatch base, because the events arrive through
    // Invoke.
    if (riid == IID_IUnknown || riid == IID_IDocHostUIHandler)
        *ppv = static_cast<IDocHostUIHandler*>(this);
    else if (riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2)
        *ppv = static_cast<IDispatch*>(this);
    else if (riid == IID_IServiceProvider)
        *ppv = static_cast<IServiceProvider*>(this);
    else if (riid == IID_IOleCommandTarget)
        *ppv = static_cast<IOleCommandTarget*>(this);
    if (*ppv == nullptr)
        return E_NOINTERFACE;
    // Each success adds one to m_refs; the browser's releases during teardown bring it back down.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CWebBrowserUI::AddRef() {
    return static_cast<ULONG>(::InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) CWebBrowserUI::Release() {
    // Nothing is deleted when the count reaches 0; the value only tracks outstanding references.
    return static_cast<ULONG>(::InterlockedDecrement(&m_refs));
}

// ------------------------------------------------------------ event sink

STDMETHODIMP CWebBrowserUI::GetTypeInfoCount(UINT* count) {
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

// No type information is offered. The browser calls Invoke with fixed DISPIDs, so names are never
// looked up here.
STDMETHODIMP CWebBrowserUI::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr)
        *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::Invoke(DISPID id, REFIID riid, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) {
    // Events arrive with IID_NULL; any other riid is refused before the id is examined.
    if (riid != IID_NULL)
        return E_INVALIDARG;
    // expected is the declared argument count of each event. BeforeNavigate2 has 7 (pDisp, URL,
    // Flags, TargetFrameName, PostData, Headers, Cancel), and NewWindow3 has 5 (ppDisp, Cancel,
    // dwFlags, bstrUrlContext, bstrUrl).
    UINT expected = 0;
    switch (id) {
        case kEventStatusTextChange:
            return S_OK;
        case kEventCommandStateChange:
            expected = 2;
            break;
        case kEventBeforeNavigate2:
            expected = 7;
            break;
        case kEventNavigateComplete2:
            expected = 2;
            break;
        case kEventNavigateError:
            expected = 5;
            break;
        case kEventNewWindow3:
            expected = 5;
            break;
        default:
            // Any other event id gets DISP_E_MEMBERNOTFOUND, and its arguments are not read.
            return DISP_E_MEMBERNOTFOUND;
    }
    // Checked once for every answered event, so the Arg index arithmetic stays within rgvarg. With
    // cArgs 2, indexes 0 and 1 map to rgvarg[1] and rgvarg[0].
    if (params == nullptr || params->cArgs != expected || params->rgvarg == nullptr)
        return DISP_E_BADPARAMCOUNT;
    // A handler's C++ exception is caught here and becomes E_UNEXPECTED, so it does not unwind
    // into the browser's COM call.
    try {
        switch (id) {
            case kEventCommandStateChange: {
                VARIANT* command = Arg(params, 0);
                VARIANT* enable = Arg(params, 1);
                // These arguments are passed by value, so a wrong type refuses the whole call
                // rather than passing null.
                if (command->vt != VT_I4 || enable->vt != VT_BOOL)
                    return DISP_E_TYPEMISMATCH;
                if (m_handler != nullptr)
                    m_handler->CommandStateChange(command->lVal, enable->boolVal);
                break;
            }
            case kEventBeforeNavigate2:
                // Each argument of the wrong type reaches the handler as null, so a handler must
                // check every pointer, cancel included.
                if (m_handler != nullptr)
                    m_handler->BeforeNavigate2(DispatchArg(params, 0), VariantRefArg(params, 1),
                                               VariantRefArg(params, 2), VariantRefArg(params, 3),
                                               VariantRefArg(params, 4), VariantRefArg(params, 5),
                                               BoolRefArg(params, 6));
                break;
            case kEventNavigateComplete2: {
                IDispatch* disp = DispatchArg(params, 0);
                // Runs even without a handler, and before it, so the new document already asks
                // this control its host questions when the handler hears of the navigation.
                AdoptDocument(disp);
                if (m_handler != nullptr)
                    m_handler->NavigateComplete2(disp, VariantRefArg(params, 1));
                break;
            }
            case kEventNavigateError:
                if (m_handler != nullptr)
                    m_handler->NavigateError(DispatchArg(params, 0), VariantRefArg(params, 1),
                                             VariantRefArg(params, 2), VariantRefArg(params, 3),
                                             BoolRefArg(params, 4));
                break;
            case kEventNewWindow3: {
                // The window comes by reference, so the handler can write back the browser object
                // that should receive the new window.
                VARIANT* window = Arg(params, 0);
                VARIANT* flags = Arg(params, 2);
                VARIANT* context = Arg(params, 3);
                VARIANT* url = Arg(params, 4);
                if (m_handler != nullptr)
                    m_handler->NewWindow3(
                        window->vt == (VT_DISPATCH | VT_BYREF) ? window->ppdispVal : nullptr,
                        BoolRefArg(params, 1),
                        flags->vt == VT_I4 || flags->vt == VT_UI4 ? flags->ulVal : 0,
                        context->vt == VT_BSTR ? context->bstrVal : nullptr,
                        url->vt == VT_BSTR ? url->bstrVal : nullptr);
                break;
            }
            default:
                break;
        }
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

// ------------------------------------------------------ document host

STDMETHODIMP CWebBrowserUI::ShowContextMenu(DWORD id, POINT* pt, IUnknown* target,
                                            IDispatch* reserved) {
    // Each host question below passes to the handler unchanged. Each fallback equals the matching
    // default in IWebHostHandler, so a handler that overrides nothing changes no answer.
    return m_handler != nullptr ? m_handler->ShowContextMenu(id, pt, target, reserved) : S_FALSE;
}

STDMETHODIMP CWebBrowserUI::GetHostInfo(DOCHOSTUIINFO* info) {
    return m_handler != nullptr ? m_handler->GetHostInfo(info) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::ShowUI(DWORD id, IOleInPlaceActiveObject* active,
                                   IOleCommandTarget* target, IOleInPlaceFrame* frame,
                                   IOleInPlaceUIWindow* doc) {
    return m_handler != nullptr ? m_handler->ShowUI(id, active, target, frame, doc) : S_OK;
}

STDMETHODIMP CWebBrowserUI::HideUI() {
    return m_handler != nullptr ? m_handler->HideUI() : S_OK;
}

STDMETHODIMP CWebBrowserUI::UpdateUI() {
    return m_handler != nullptr ? m_handler->UpdateUI() : S_OK;
}

STDMETHODIMP CWebBrowserUI::EnableModeless(BOOL enable) {
    return m_handler != nullptr ? m_handler->EnableModeless(enable) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::OnDocWindowActivate(BOOL activate) {
    return m_handler != nullptr ? m_handler->OnDocWindowActivate(activate) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::OnFrameWindowActivate(BOOL activate) {
    return m_handler != nullptr ? m_handler->OnFrameWindowActivate(activate) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                                         BOOL frameWindow) {
    return m_handler != nullptr ? m_handler->ResizeBorder(border, window, frameWindow) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD command) {
    // IDocHostUIHandler's three-argument overload, separate from the one-argument
    // ITranslateAccelerator overload at the end.
    return m_handler != nullptr ? m_handler->TranslateAccelerator(msg, group, command) : S_FALSE;
}

STDMETHODIMP CWebBrowserUI::GetOptionKeyPath(LPOLESTR* key, DWORD reserved) {
    return m_handler != nullptr ? m_handler->GetOptionKeyPath(key, reserved) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::GetDropTarget(IDropTarget* target, IDropTarget** result) {
    return m_handler != nullptr ? m_handler->GetDropTarget(target, result) : S_FALSE;
}

STDMETHODIMP CWebBrowserUI::GetExternal(IDispatch** external) {
    return m_handler != nullptr ? m_handler->GetExternal(external) : S_FALSE;
}

STDMETHODIMP CWebBrowserUI::TranslateUrl(DWORD translate, LPWSTR in, LPWSTR* out) {
    return m_handler != nullptr ? m_handler->TranslateUrl(translate, in, out) : E_NOTIMPL;
}

STDMETHODIMP CWebBrowserUI::FilterDataObject(IDataObject* data, IDataObject** result) {
    return m_handler != nullptr ? m_handler->FilterDataObject(data, result) : E_NOTIMPL;
}

// -------------------------------------------------- services and commands

STDMETHODIMP CWebBrowserUI::QueryService(REFGUID service, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // Both ids must be the download manager's. Any other service, or this service with another
    // interface id, gets E_NOINTERFACE.
    if (service == kIidDownloadManager && riid == kIidDownloadManager) {
        *ppv = static_cast<IDownloadManager*>(&m_downloadManager);
        // No AddRef: the manager is a member whose counts are fixed at 1, so it lives exactly as
        // long as this control.
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP CWebBrowserUI::CDownloadManager::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // IUnknown and IDownloadManager share one pointer; no count is added, since the counts are
    // fixed.
    if (riid != IID_IUnknown && riid != kIidDownloadManager)
        return E_NOINTERFACE;
    *ppv = static_cast<IDownloadManager*>(this);
    return S_OK;
}

STDMETHODIMP CWebBrowserUI::CDownloadManager::Download(IMoniker* moniker, IBindCtx* context,
                                                       DWORD bindVerb, LONG bindFlags,
                                                       BINDINFO* bindInfo, LPCOLESTR headers,
                                                       LPCOLESTR redirect, UINT codePage) {
    try {
        // Goes through the owner's virtual Download, so a subclass can replace it; exceptions
        // become E_UNEXPECTED.
        return m_owner->Download(moniker, context, bindVerb, bindFlags, bindInfo, headers, redirect,
                                 codePage);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

STDMETHODIMP CWebBrowserUI::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) {
    // Every command group is reported unknown, even the one Exec answers.
    return OLECMDERR_E_UNKNOWNGROUP;
}

STDMETHODIMP CWebBrowserUI::Exec(const GUID* group, DWORD command, DWORD, VARIANT* in,
                                 VARIANT* out) {
    if (group == nullptr || *group != kCgidDocHostCommandHandler || command != kShowScriptError)
        return OLECMDERR_E_NOTSUPPORTED;
    // The error's details come from the event object of the document's
    // window; they are read (the page's own error is no concern of the
    // application's) and the browser is told to go on running the page's
    // scripts without showing its error dialog.
    if (in != nullptr && in->vt == VT_UNKNOWN && in->punkVal != nullptr) {
        IDispatch* document = nullptr;
        if (SUCCEEDED(
                in->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&document))) &&
            document != nullptr) {
            // Each step tolerates null: a null document gives a null window, a null window a null
            // event, and a null event VT_EMPTY values. A missing link therefore ends with nothing
            // read.
            IDispatch* window = GetObjectProperty(document, L"parentWindow");
            IDispatch* event = GetObjectProperty(window, L"event");
            const wchar_t* names[] = {L"errorLine", L"errorCharacter", L"errorCode",
                                      L"errorMessage", L"errorUrl"};
            for (const wchar_t* name : names) {
                // Each value is cleared as soon as it is read; none is kept or reported.
                VARIANT value = GetProperty(event, name);
                ::VariantClear(&value);
            }
            if (event != nullptr)
                event->Release();
            if (window != nullptr)
                window->Release();
            document->Release();
        }
    }
    if (out != nullptr) {
        ::VariantClear(out);
        out->vt = VT_BOOL;
        out->boolVal = VARIANT_TRUE;
    }
    return S_OK;
}

LRESULT CWebBrowserUI::TranslateAccelerator(MSG* msg) {
    // Without a browser the result is E_NOTIMPL, unlike the S_FALSE of the other refusals.
    if (m_browser == nullptr)
        return E_NOTIMPL;
    // Only keyboard messages, WM_KEYFIRST through WM_KEYLAST, are offered; everything else returns
    // S_FALSE, not handled.
    if (msg == nullptr || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return S_FALSE;
    HWND focus = ::GetFocus();
    // Keys go to the browser only when the focus is the host window or one of its descendants, so
    // typing in other controls of the same window is left alone.
    if (m_hostWindow == nullptr || (focus != m_hostWindow && !::IsChild(m_hostWindow, focus)))
        return S_FALSE;
    IOleInPlaceActiveObject* active = nullptr;
    if (FAILED(m_browser->QueryInterface(IID_IOleInPlaceActiveObject,
                                         reinterpret_cast<void**>(&active))) ||
        active == nullptr)
        return S_FALSE;
    // The browser's in-place object decides, and its HRESULT is returned as the LRESULT: S_OK when
    // it consumed the key.
    HRESULT hr = active->TranslateAccelerator(msg);
    active->Release();
    return hr;
}

}  // namespace ProbeUI
