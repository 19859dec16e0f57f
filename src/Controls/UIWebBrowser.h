// CWebBrowserUI: the ActiveX host specialised for the system's web browser
// control.
//
// It creates the browser by its class id, connects to the browser's events,
// opens a home page after creation when asked to, answers the browser's
// document-host questions and hands each of them to an optional
// IWebHostHandler of the application. The document-host interfaces are
// offered on the client site, where the browser asks for them when it is
// sited, and each loaded document is told of this control as its UI handler
// as well; destruction takes the handler back from those documents before
// the browser is let go.
//
// Where the platform has no HTML engine (Wine without its Gecko package) the
// browser still hosts, navigates and reports its navigation events; it only
// draws no page.
#pragma once

#include "UICommon.h"

#include <ole2.h>
#include <ocidl.h>
#include <exdisp.h>
#include <docobj.h>
#include <downloadmgr.h>
#include <mshtmhst.h>
#include <servprov.h>

#include "UIActiveX.h"
#include "UIManager.h"

#include <vector>

namespace ProbeUI {

// What the application may want to know of, or decide for, the browser.
// Every operation has a default: events are ignored, and the document-host
// questions get the answers the control gives when no handler is installed.
class IWebHostHandler {
public:
    virtual ~IWebHostHandler() {}

    virtual void BeforeNavigate2(IDispatch*, VARIANT* /*url*/, VARIANT* /*flags*/,
                                 VARIANT* /*targetFrameName*/, VARIANT* /*postData*/,
                                 VARIANT* /*headers*/, VARIANT_BOOL* /*cancel*/) {}
    virtual void NavigateError(IDispatch*, VARIANT* /*url*/, VARIANT* /*targetFrameName*/,
                               VARIANT* /*statusCode*/, VARIANT_BOOL* /*cancel*/) {}
    virtual void NavigateComplete2(IDispatch*, VARIANT* /*url*/) {}
    // Never called by the control.
    virtual void ProgressChange(LONG /*progress*/, LONG /*progressMax*/) {}
    virtual void NewWindow3(IDispatch** /*newWindow*/, VARIANT_BOOL* /*cancel*/, DWORD /*flags*/,
                            BSTR /*urlContext*/, BSTR /*url*/) {}
    virtual void CommandStateChange(LONG /*command*/, VARIANT_BOOL /*enable*/) {}

    // IDocHostUIHandler, same arguments.
    virtual HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return S_FALSE; }
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO*) { return E_NOTIMPL; }
    virtual HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                           IOleInPlaceUIWindow*) {
        return S_OK;
    }
    virtual HRESULT HideUI() { return S_OK; }
    virtual HRESULT UpdateUI() { return S_OK; }
    virtual HRESULT EnableModeless(BOOL) { return E_NOTIMPL; }
    virtual HRESULT OnDocWindowActivate(BOOL) { return E_NOTIMPL; }
    virtual HRESULT OnFrameWindowActivate(BOOL) { return E_NOTIMPL; }
    virtual HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return E_NOTIMPL; }
    virtual HRESULT TranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }
    virtual HRESULT GetOptionKeyPath(LPOLESTR*, DWORD) { return E_NOTIMPL; }
    virtual HRESULT GetDropTarget(IDropTarget*, IDropTarget**) { return S_FALSE; }
    virtual HRESULT GetExternal(IDispatch**) { return S_FALSE; }
    virtual HRESULT TranslateUrl(DWORD, LPWSTR, LPWSTR*) { return E_NOTIMPL; }
    virtual HRESULT FilterDataObject(IDataObject*, IDataObject**) { return E_NOTIMPL; }

    // IDownloadManager::Download, same arguments.
    virtual HRESULT Download(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR,
                             UINT) {
        return S_OK;
    }
};

class CWebBrowserUI : public CActiveXUI,
                      public IDocHostUIHandler,
                      public IServiceProvider,
                      public IOleCommandTarget,
                      public IDispatch,
                      public ITranslateAccelerator {
public:
    CWebBrowserUI();
    ~CWebBrowserUI() override;

    const char* GetClassName() const override;
    void* GetInterface(const char* name) override;
    void SetAttribute(const char* name, const char* value) override;
    void SetManager(CManagerUI* manager, CControlUI* parent, bool init) override;
    void DestroyHostedControl() override;
    bool CreateHostedControl() override;
    // The document host (IDocHostUIHandler, IServiceProvider,
    // IOleCommandTarget) for the browser's client site.
    HRESULT QuerySiteExtension(REFIID iid, void** out) override;
    // Passes its arguments to the handler's Download (S_OK without one).
    virtual HRESULT Download(IMoniker* moniker, IBindCtx* context, DWORD bindVerb, LONG bindFlags,
                             BINDINFO* bindInfo, LPCOLESTR headers, LPCOLESTR redirect,
                             UINT codePage);

    // Each answers whether the browser took the call; false without one.
    bool Navigate2(const char* url);
    bool NavigateHomePage();
    bool Refresh();
    bool Refresh2(int level);
    bool GoBack();
    bool GoForward();

    void SetHomePage(const char* page);
    CUIString GetHomePage() const;
    void SetAutoNavigate(bool on);
    bool GetAutoNavigate() const;
    IWebBrowser2* GetWebBrowser2() const;
    // A null handler, or the one installed already, changes nothing.
    void SetWebHostHandler(IWebHostHandler* handler);
    IWebHostHandler* GetWebHostHandler() const;

    // IUnknown (the control's life is the tree's; the count is not an owner)
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch: the browser's events
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, UINT*) override;

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD id, POINT* pt, IUnknown* target,
                                 IDispatch* reserved) override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target,
                        IOleInPlaceFrame* frame, IOleInPlaceUIWindow* doc) override;
    STDMETHODIMP HideUI() override;
    STDMETHODIMP UpdateUI() override;
    STDMETHODIMP EnableModeless(BOOL enable) override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                              BOOL frameWindow) override;
    STDMETHODIMP TranslateAccelerator(LPMSG msg, const GUID* group, DWORD command) override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    STDMETHODIMP GetDropTarget(IDropTarget* target, IDropTarget** result) override;
    STDMETHODIMP GetExternal(IDispatch** external) override;
    STDMETHODIMP TranslateUrl(DWORD translate, LPWSTR in, LPWSTR* out) override;
    STDMETHODIMP FilterDataObject(IDataObject* data, IDataObject** result) override;

    // IServiceProvider: only the download manager is offered.
    STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** ppv) override;

    // IOleCommandTarget
    STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                             OLECMDTEXT* text) override;
    STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD option, VARIANT* in,
                      VARIANT* out) override;

    // ITranslateAccelerator: keys for the browser while it has the focus.
    LRESULT TranslateAccelerator(MSG* msg) override;

protected:
    IWebBrowser2* m_browser;
    DWORD m_eventCookie;
    CUIString m_homePage;
    bool m_autoNavigate;
    IWebHostHandler* m_handler;

private:
    // The object the browser reaches through QueryService.
    class CDownloadManager : public IDownloadManager {
    public:
        explicit CDownloadManager(CWebBrowserUI* owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        STDMETHODIMP_(ULONG) AddRef() override { return 1; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP Download(IMoniker* moniker, IBindCtx* context, DWORD bindVerb, LONG bindFlags,
                              BINDINFO* bindInfo, LPCOLESTR headers, LPCOLESTR redirect,
                              UINT codePage) override;

    private:
        CWebBrowserUI* m_owner;
    };

    // Connects (true) or disconnects the event sink at the browser.
    void ConnectEvents(bool connect);
    // Makes this control the UI handler of the document of a navigated
    // browser or frame (dispatch), and keeps the document to take it back.
    void AdoptDocument(IDispatch* dispatch);
    // Takes the UI handler back from every adopted document.
    void ReleaseDocuments();
    bool IsTopLevel(IDispatch* dispatch) const;

    CDownloadManager m_downloadManager;
    LONG m_refs;
    // The documents of the page shown (top level and frames) that hold this
    // control as their UI handler, each with a reference.
    std::vector<ICustomDoc*> m_documents;
};

}  // namespace ProbeUI
