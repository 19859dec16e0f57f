// The web browser control: creation where the platform has (or lacks) an
// HTML engine, its attributes, the handler rules, the event sink's dispatch
// by event id with checked arguments, the document-host defaults, the
// download-manager service and the script-error command.
#include "UICommon.h"

#include <ole2.h>
#include <exdisp.h>

#include "UIBoxLayout.h"
#include "UIWebBrowser.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProbeUI;
using namespace controltest;

namespace {

const CLSID kWebBrowserClsid = {
    0x8856f961, 0x340a, 0x11d0, {0xa9, 0x6b, 0x00, 0xc0, 0x4f, 0xd7, 0x05, 0xa2}};
const GUID kDownloadManager = {
    0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};
const GUID kDocHostCommands = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

// Records what reaches it; answers its own values to the host questions.
class RecordingHandler : public IWebHostHandler {
public:
    void BeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                         VARIANT_BOOL* cancel) override {
        events.push_back("before " + Text(url));
        if (cancel != nullptr)
            *cancel = VARIANT_TRUE;
    }
    void NavigateError(IDispatch*, VARIANT* url, VARIANT*, VARIANT* status,
                       VARIANT_BOOL*) override {
        events.push_back("error " + Text(url) + " " +
                         std::to_string(status != nullptr ? status->lVal : 0));
    }
    void NavigateComplete2(IDispatch*, VARIANT* url) override {
        events.push_back("complete " + Text(url));
    }
    void NewWindow3(IDispatch**, VARIANT_BOOL* cancel, DWORD flags, BSTR, BSTR url) override {
        events.push_back("newwindow " + std::to_string(flags) + " " + Narrow(url));
        if (cancel != nullptr)
            *cancel = VARIANT_TRUE;
    }
    void CommandStateChange(LONG command, VARIANT_BOOL enable) override {
        events.push_back("command " + std::to_string(command) + " " + (enable ? "on" : "off"));
    }
    HRESULT GetHostInfo(DOCHOSTUIINFO*) override { return 0x1234; }
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
    HRESULT Download(IMoniker*, IBindCtx*, DWORD verb, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR,
                     UINT codePage) override {
        events.push_back("download " + std::to_string(verb) + " " + std::to_string(codePage));
        return 0x77;
    }

    static std::string Narrow(BSTR text) {
        if (text == nullptr)
            return "(null)";
        char buffer[256] = {};
        ::WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
        return buffer;
    }
    static std::string Text(VARIANT* v) {
        return v != nullptr && v->vt == VT_BSTR ? Narrow(v->bstrVal) : "(none)";
    }

    std::vector<std::string> events;
};

// Event arguments as the browser sends them: last argument first.
struct EventArgs {
    explicit EventArgs(std::vector<VARIANT> inOrder) : args(inOrder.rbegin(), inOrder.rend()) {
        params.rgvarg = args.data();
        params.cArgs = static_cast<UINT>(args.size());
    }
    std::vector<VARIANT> args;
    DISPPARAMS params = {};
};

VARIANT Ref(VARIANT* target) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_VARIANT | VT_BYREF;
    v.pvarVal = target;
    return v;
}
VARIANT BoolRef(VARIANT_BOOL* target) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BOOL | VT_BYREF;
    v.pboolVal = target;
    return v;
}
VARIANT Long(LONG value, VARTYPE type = VT_I4) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = type;
    v.lVal = value;
    return v;
}
VARIANT Empty() {
    VARIANT v;
    ::VariantInit(&v);
    return v;
}

}  // namespace

TEST(WebBrowser, CreationFollowsTheHtmlEngine) {
    ::CoInitialize(nullptr);
    {
        HostWindow host(200, 100);
        CVerticalLayoutUI* root = new CVerticalLayoutUI;
        CWebBrowserUI* web = new CWebBrowserUI;
        web->SetAttribute("homepage", "about:blank");
        web->SetAttribute("autonavi", "true");
        root->Add(web);
        host.Manager().SetRootControl(root);
        NotifyRecorder shows("showactivex");
        host.Manager().AddNotifyListener(&shows);
        EXPECT_TRUE(web->GetClsid() == kWebBrowserClsid);
        host.Paint();
        host.Pump();
        if (CWebBrowserUI::IsHtmlEngineAvailable()) {
            ASSERT_NE(nullptr, web->GetWebBrowser2());
            EXPECT_EQ(1u, shows.m_seen.size());
            EXPECT_TRUE(web->Navigate2("about:blank"));
        } else {
            // No engine (Wine without Gecko): nothing is hosted, no window
            // appears, and every navigation answers false.
            EXPECT_EQ(nullptr, web->GetWebBrowser2());
            void* out = nullptr;
            EXPECT_EQ(E_PENDING, web->QueryControl(IID_IOleObject, &out));
            EXPECT_TRUE(shows.m_seen.empty());
            EXPECT_EQ(nullptr, web->GetHostWindow());
            EXPECT_EQ(nullptr, ::FindWindowExA(host.Hwnd(), nullptr, "ActiveXWnd", nullptr));
            EXPECT_FALSE(web->Navigate2("about:blank"));
            EXPECT_FALSE(web->NavigateHomePage());
            EXPECT_FALSE(web->Refresh());
            EXPECT_FALSE(web->Refresh2(3));
            EXPECT_FALSE(web->GoBack());
            EXPECT_FALSE(web->GoForward());
            MSG key = {host.Hwnd(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
            EXPECT_EQ(E_NOTIMPL, web->TranslateAccelerator(&key));
            // A later layout does not try again.
            web->SetPos(Rc(0, 0, 100, 50));
            EXPECT_EQ(nullptr, web->GetWebBrowser2());
        }
        EXPECT_FALSE(web->Navigate2(nullptr));
        host.Manager().RemoveNotifyListener(&shows);
    }
    ::CoUninitialize();
}

TEST(WebBrowser, AttributesAndHandlerInstallation) {
    CWebBrowserUI web;
    EXPECT_STREQ("WebBrowserUI", web.GetClassName());
    EXPECT_EQ(&web, web.GetInterface("WebBrowser"));
    EXPECT_EQ(static_cast<CActiveXUI*>(&web), web.GetInterface("ActiveX"));
    EXPECT_TRUE(web.GetHomePage().IsEmpty());
    EXPECT_FALSE(web.GetAutoNavigate());
    web.SetAttribute("homepage", "http://example.test/start");
    web.SetAttribute("autonavi", "true");
    EXPECT_STREQ("http://example.test/start", web.GetHomePage().GetData());
    EXPECT_TRUE(web.GetAutoNavigate());
    web.SetAttribute("autonavi", "yes");
    EXPECT_FALSE(web.GetAutoNavigate());

    RecordingHandler first, second;
    web.SetWebHostHandler(nullptr);
    EXPECT_EQ(nullptr, web.GetWebHostHandler());
    web.SetWebHostHandler(&first);
    web.SetWebHostHandler(&first);
    web.SetWebHostHandler(nullptr);
    EXPECT_EQ(&first, web.GetWebHostHandler());
    web.SetWebHostHandler(&second);
    EXPECT_EQ(&second, web.GetWebHostHandler());
}

TEST(WebBrowserEvents, DispatchedByIdWithCheckedArguments) {
    CWebBrowserUI web;
    RecordingHandler handler;
    EventArgs command({Long(2), Long(VARIANT_TRUE, VT_BOOL)});
    // Without a handler events are dropped quietly.
    EXPECT_EQ(S_OK, web.Invoke(105, IID_NULL, 0, DISPATCH_METHOD, &command.params, nullptr, nullptr,
                               nullptr));
    web.SetWebHostHandler(&handler);

    EXPECT_EQ(E_INVALIDARG, web.Invoke(105, IID_IDispatch, 0, DISPATCH_METHOD, &command.params,
                                       nullptr, nullptr, nullptr));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
              web.Invoke(999, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(S_OK,
              web.Invoke(102, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(S_OK, web.Invoke(105, IID_NULL, 0, DISPATCH_METHOD, &command.params, nullptr, nullptr,
                               nullptr));

    VARIANT url;
    url.vt = VT_BSTR;
    url.bstrVal = ::SysAllocString(L"http://example.test/a");
    VARIANT flags = Long(0), frame = Empty(), post = Empty(), headers = Empty();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EventArgs before({Empty(), Ref(&url), Ref(&flags), Ref(&frame), Ref(&post), Ref(&headers),
                      BoolRef(&cancel)});
    before.args.back().vt = VT_DISPATCH;  // the first argument: no browser object
    EXPECT_EQ(S_OK, web.Invoke(250, IID_NULL, 0, DISPATCH_METHOD, &before.params, nullptr, nullptr,
                               nullptr));
    EXPECT_EQ(VARIANT_TRUE, cancel);

    VARIANT status = Long(404);
    VARIANT_BOOL errorCancel = VARIANT_FALSE;
    EventArgs error({Empty(), Ref(&url), Ref(&frame), Ref(&status), BoolRef(&errorCancel)});
    EXPECT_EQ(S_OK, web.Invoke(271, IID_NULL, 0, DISPATCH_METHOD, &error.params, nullptr, nullptr,
                               nullptr));
    EventArgs complete({Empty(), Ref(&url)});
    EXPECT_EQ(S_OK, web.Invoke(252, IID_NULL, 0, DISPATCH_METHOD, &complete.params, nullptr,
                               nullptr, nullptr));

    IDispatch* newWindow = nullptr;
    VARIANT_BOOL newCancel = VARIANT_FALSE;
    VARIANT windowRef = Empty();
    windowRef.vt = VT_DISPATCH | VT_BYREF;
    windowRef.ppdispVal = &newWindow;
    VARIANT context, target;
    context.vt = VT_BSTR;
    context.bstrVal = ::SysAllocString(L"http://example.test/a");
    target.vt = VT_BSTR;
    target.bstrVal = ::SysAllocString(L"http://example.test/popup");
    EventArgs opened({windowRef, BoolRef(&newCancel), Long(6), context, target});
    EXPECT_EQ(S_OK, web.Invoke(273, IID_NULL, 0, DISPATCH_METHOD, &opened.params, nullptr, nullptr,
                               nullptr));
    EXPECT_EQ(VARIANT_TRUE, newCancel);

    // Malformed calls are refused before any argument is read.
    EventArgs shortBefore({Empty(), Ref(&url)});
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, web.Invoke(250, IID_NULL, 0, DISPATCH_METHOD,
                                               &shortBefore.params, nullptr, nullptr, nullptr));
    EXPECT_EQ(DISP_E_BADPARAMCOUNT,
              web.Invoke(271, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    EventArgs wrongTypes({Empty(), Empty()});
    EXPECT_EQ(DISP_E_TYPEMISMATCH, web.Invoke(105, IID_NULL, 0, DISPATCH_METHOD, &wrongTypes.params,
                                              nullptr, nullptr, nullptr));

    std::vector<std::string> expected = {
        "command 2 on",
        "before http://example.test/a",
        "error http://example.test/a 404",
        "complete http://example.test/a",
        "newwindow 6 http://example.test/popup",
    };
    EXPECT_EQ(expected, handler.events);
    ::SysFreeString(url.bstrVal);
    ::SysFreeString(context.bstrVal);
    ::SysFreeString(target.bstrVal);
}

TEST(WebBrowserHost, DefaultsHandlerAnswersServicesAndCommands) {
    CWebBrowserUI web;
    IDocHostUIHandler* host = &web;
    DOCHOSTUIINFO info = {};
    MSG msg = {};
    IDispatch* external = nullptr;
    struct Case {
        const char* name;
        HRESULT got;
        HRESULT want;
    } cases[] = {
        {"ShowContextMenu", host->ShowContextMenu(0, nullptr, nullptr, nullptr), S_FALSE},
        {"TranslateAccelerator", host->TranslateAccelerator(&msg, nullptr, 0), S_FALSE},
        {"GetDropTarget", host->GetDropTarget(nullptr, nullptr), S_FALSE},
        {"GetExternal", host->GetExternal(&external), S_FALSE},
        {"ShowUI", host->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK},
        {"HideUI", host->HideUI(), S_OK},
        {"UpdateUI", host->UpdateUI(), S_OK},
        {"GetHostInfo", host->GetHostInfo(&info), E_NOTIMPL},
        {"EnableModeless", host->EnableModeless(TRUE), E_NOTIMPL},
        {"OnDocWindowActivate", host->OnDocWindowActivate(TRUE), E_NOTIMPL},
        {"OnFrameWindowActivate", host->OnFrameWindowActivate(TRUE), E_NOTIMPL},
        {"ResizeBorder", host->ResizeBorder(nullptr, nullptr, TRUE), E_NOTIMPL},
        {"GetOptionKeyPath", host->GetOptionKeyPath(nullptr, 0), E_NOTIMPL},
        {"TranslateUrl", host->TranslateUrl(0, nullptr, nullptr), E_NOTIMPL},
        {"FilterDataObject", host->FilterDataObject(nullptr, nullptr), E_NOTIMPL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, c.got) << c.name;

    RecordingHandler handler;
    web.SetWebHostHandler(&handler);
    EXPECT_EQ(0x1234, host->GetHostInfo(&info));
    EXPECT_EQ(S_OK, host->ShowContextMenu(0, nullptr, nullptr, nullptr));
    EXPECT_EQ(S_OK, host->HideUI());  // the handler's default

    // Only the download manager is offered, and it reaches the handler.
    IServiceProvider* services = &web;
    void* object = &web;
    EXPECT_EQ(E_NOINTERFACE, services->QueryService(IID_IDispatch, IID_IDispatch, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(E_POINTER, services->QueryService(kDownloadManager, kDownloadManager, nullptr));
    ASSERT_EQ(S_OK, services->QueryService(kDownloadManager, kDownloadManager, &object));
    IDownloadManager* downloads = static_cast<IDownloadManager*>(object);
    EXPECT_EQ(0x77, downloads->Download(nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr, 936));
    downloads->Release();
    ASSERT_FALSE(handler.events.empty());
    EXPECT_EQ("download 1 936", handler.events.back());

    // Script errors are answered "keep running, no dialog"; other commands
    // are not supported.
    IOleCommandTarget* commands = &web;
    EXPECT_EQ(OLECMDERR_E_UNKNOWNGROUP, commands->QueryStatus(nullptr, 0, nullptr, nullptr));
    VARIANT in = Empty(), out = Empty();
    EXPECT_EQ(S_OK, commands->Exec(&kDocHostCommands, 40, 0, &in, &out));
    EXPECT_EQ(VT_BOOL, out.vt);
    EXPECT_EQ(VARIANT_TRUE, out.boolVal);
    EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, commands->Exec(&kDocHostCommands, 41, 0, &in, &out));
    EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, commands->Exec(nullptr, 40, 0, &in, &out));
}
