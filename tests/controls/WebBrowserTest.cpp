// The web browser control: the system's browser hosted in a real window and
// navigating to pages on loopback (its events, the cancel, the error path,
// accelerators, a clean release), the documents that get its UI handler, its
// attributes, the handler rules, the event sink's dispatch by event id with
// checked arguments, the document-host defaults, the download-manager service
// and the script-error command.
#include "UICommon.h"

#include <ole2.h>
#include <exdisp.h>
#include <mshtmhst.h>

#include "UIBoxLayout.h"
#include "UIWebBrowser.h"

#include "ControlTestSupport.h"
#include "LoopbackFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
    // Logs "before <url>", then writes a veto only when the browser passed a cancel pointer and
    // the URL contains cancelWhen. In the hosted test the cancelled address is built from
    // "cancel", so only that navigation is vetoed.
    void BeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                         VARIANT_BOOL* cancel) override {
        events.push_back("before " + Text(url));
        if (cancel != nullptr && Text(url).find(cancelWhen) != std::string::npos)
            *cancel = VARIANT_TRUE;
    }
    // Logs the URL with the status's lVal, or 0 when no status came. The hosted test relies on a
    // refused connection giving a nonzero status here, and the dispatch test expects 404 to arrive
    // unchanged.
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
    // Logs the command number and the flag as on or off, so "command 2 on" proves both arguments
    // arrived in the right order.
    void CommandStateChange(LONG command, VARIANT_BOOL enable) override {
        events.push_back("command " + std::to_string(command) + " " + (enable ? "on" : "off"));
    }
    // Returns a value the control never returns by itself (its default is E_NOTIMPL). When the
    // host test sees 0x1234, the question went through to this handler.
    HRESULT GetHostInfo(DOCHOSTUIINFO*) override {
        hostQuestions.push_back("GetHostInfo");
        return 0x1234;
    }
    HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                   IOleInPlaceUIWindow*) override {
        hostQuestions.push_back("ShowUI");
        return S_OK;
    }
    HRESULT UpdateUI() override {
        hostQuestions.push_back("UpdateUI");
        return S_OK;
    }
    HRESULT TranslateUrl(DWORD, LPWSTR, LPWSTR*) override {
        hostQuestions.push_back("TranslateUrl");
        // Returns E_NOTIMPL, which is also the control's own default for this question.
        return E_NOTIMPL;
    }
    // Returns S_OK where the control's default is S_FALSE, so the host test can tell that the
    // handler replaced the default.
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
    // Logs the verb and code page and returns 0x77. The host test checks that both the log entry
    // "download 1 936" and this return value come back through the download-manager service.
    HRESULT Download(IMoniker*, IBindCtx*, DWORD verb, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR,
                     UINT codePage) override {
        events.push_back("download " + std::to_string(verb) + " " + std::to_string(codePage));
        return 0x77;
    }

    // Converts through the ANSI code page into a zero-filled 256-byte buffer. A null BSTR becomes
    // "(null)", so a missing URL still leaves a readable log entry.
    static std::string Narrow(BSTR text) {
        if (text == nullptr)
            return "(null)";
        char buffer[256] = {};
        ::WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
        return buffer;
    }
    // Only a VT_BSTR variant passed by value is read; anything else, including a null pointer,
    // logs "(none)". The URLs in the logs therefore show what the control handed the handler,
    // after it took them out of their by-reference wrappers.
    static std::string Text(VARIANT* v) {
        return v != nullptr && v->vt == VT_BSTR ? Narrow(v->bstrVal) : "(none)";
    }

    // Navigation, command and download callbacks, in the order they arrived; the tests compare
    // whole strings or prefixes of them.
    std::vector<std::string> events;
    // Names of the document-host questions that reached this handler, kept apart from events.
    std::vector<std::string> hostQuestions;
    // BeforeNavigate2 cancels addresses that contain it (all by default).
    std::string cancelWhen;
};

// Event arguments as the browser sends them: last argument first.
struct EventArgs {
    // Builds args from reverse iterators, so rgvarg[0] holds the last argument, as
    // IDispatch::Invoke expects. For example, {frameArg, Ref(&url)} gives args[0] = Ref(&url) and
    // args[1] = frameArg. params points into args, so the vector must not grow after construction;
    // editing an element in place keeps the pointer valid.
    explicit EventArgs(std::vector<VARIANT> inOrder) : args(inOrder.rbegin(), inOrder.rend()) {
        params.rgvarg = args.data();
        params.cArgs = static_cast<UINT>(args.size());
    }
    std::vector<VARIANT> args;
    // Its rgvarg points at this object's own args, so an EventArgs must stay where it was built
    // and not be copied.
    DISPPARAMS params = {};
};

// Wraps a pointer to a caller-owned variant as VT_VARIANT | VT_BYREF. The target must outlive the
// Invoke call that reads it.
VARIANT Ref(VARIANT* target) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_VARIANT | VT_BYREF;
    v.pvarVal = target;
    return v;
}
// A VT_BOOL | VT_BYREF out-flag. The control writes a veto through pboolVal into the caller's
// variable, which the test then reads.
VARIANT BoolRef(VARIANT_BOOL* target) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BOOL | VT_BYREF;
    v.pboolVal = target;
    return v;
}
// Stores the value in lVal whatever the tag. Long(VARIANT_TRUE, VT_BOOL) writes -1 into every byte
// of lVal, so the overlapping boolVal also reads VARIANT_TRUE.
VARIANT Long(LONG value, VARTYPE type = VT_I4) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = type;
    v.lVal = value;
    return v;
}
// VariantInit leaves the variant as VT_EMPTY. The dispatch test uses this for arguments it does
// not care about, or retags one afterwards.
VARIANT Empty() {
    VARIANT v;
    ::VariantInit(&v);
    return v;
}

}  // namespace

namespace {

// Hands every message of the thread out (the browser's windows and its
// download's hidden ones included) until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    // Measures time with unsigned subtraction from start, which stays correct if the tick count
    // wraps. Checks done() only after the queue is drained, so callbacks run by the dispatched
    // messages count in the same pass. The wait with no handles sleeps at most 20 ms, or less if
    // input arrives. The loop therefore neither spins nor misses messages, but a timeout can
    // overshoot ms by about one wait.
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (done())
            return true;
        if (::GetTickCount() - start > ms)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Counts the keys the manager offers the browser.
class CountingBrowser : public CWebBrowserUI {
public:
    // Counts each offer, then calls the base so key handling is unchanged. The hosted test
    // compares this count before and after the browser is destroyed.
    LRESULT TranslateAccelerator(MSG* msg) override {
        ++offered;
        return CWebBrowserUI::TranslateAccelerator(msg);
    }
    int offered = 0;
};

// The object's reference count as it stands.
ULONG CountOf(IUnknown* object) {
    // AddRef followed by Release returns the count as it was before the call. This is meaningful
    // only for objects whose Release reports their real count.
    object->AddRef();
    return object->Release();
}

std::string RecordUrl(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(fixtures::RecordPort) + path;
}

bool Has(const std::vector<std::string>& events, const std::string& wanted) {
    return std::find(events.begin(), events.end(), wanted) != events.end();
}

// compare(0, n, prefix) treats an entry shorter than the prefix as not matching. Callers end
// prefixes with a space, so "error <url> " does not also match a longer URL.
bool HasPrefix(const std::vector<std::string>& events, const std::string& prefix) {
    for (const std::string& e : events)
        if (e.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

}  // namespace

// The system's browser in a real window: it is created at the first layout,
// opens its home page, reports BeforeNavigate2 (whose cancel keeps the
// request from being made) and the error or completion of each navigation,
// takes part in the manager's accelerators, and gives back every reference
// when it goes. Under Wine without Gecko nothing is drawn; the navigation and
// its events run all the same.
TEST(WebBrowserHosted, NavigatesReportsAndLetsGoCleanly) {
    ::CoInitialize(nullptr);
    {
        HostWindow host(320, 240);
        CVerticalLayoutUI* root = new CVerticalLayoutUI;
        CountingBrowser* web = new CountingBrowser;
        RecordingHandler handler;
        handler.cancelWhen = "cancel";
        // Set before the first layout, so the sink is in place by the time the home page starts
        // loading.
        web->SetWebHostHandler(&handler);
        const std::string home = RecordUrl(fixtures::UniquePath("home"));
        web->SetAttribute("homepage", home.c_str());
        // With autonavi on, the browser goes to the homepage as soon as it is created at the first
        // paint.
        web->SetAttribute("autonavi", "true");
        root->Add(web);
        host.Manager().SetRootControl(root);
        // Records "showactivex" notifications; exactly one is expected once the first paint has
        // hosted the browser.
        NotifyRecorder shows("showactivex");
        host.Manager().AddNotifyListener(&shows);
        // The browser is created lazily by layout, so it must still be null here.
        EXPECT_EQ(nullptr, web->GetWebBrowser2());  // nothing before the first layout
        host.Paint();

        IWebBrowser2* browser = web->GetWebBrowser2();
        ASSERT_NE(nullptr, browser) << "the system browser class was not hosted";
        EXPECT_EQ(1u, shows.m_seen.size());
        // The browser's host window must be a child of the test window, of the class checked
        // below.
        HWND window = web->GetHostWindow();
        ASSERT_NE(nullptr, window);
        EXPECT_TRUE(::IsChild(host.Hwnd(), window));
        char cls[64] = {};
        ::GetClassNameA(window, cls, sizeof cls);
        EXPECT_STREQ("ActiveXWnd", cls);

        // The home page: its request reaches the server, and the events were
        // connected in time to see it begin.
        const std::string homePath = home.substr(home.find('/', 7));
        // Waits for two things: the server has seen the home path, and the navigation has ended.
        // The test expects the home page to end in NavigateError with some status, not in
        // NavigateComplete2.
        ASSERT_TRUE(PumpUntil(
            [&] {
                return fixtures::RecordedRequests(homePath).count > 0 &&
                       HasPrefix(handler.events, "error " + home + " ");
            },
            15000))
            << "home page not requested or its end not reported";
        ASSERT_FALSE(handler.events.empty());
        // Proves the event sink was connected before the first navigation began.
        EXPECT_EQ("before " + home, handler.events.front());

        // A cancelled navigation makes no request: the one after it arrives
        // while the cancelled one never does.
        handler.events.clear();
        const std::string cancelled = RecordUrl(fixtures::UniquePath("cancel"));
        const std::string after = RecordUrl(fixtures::UniquePath("after"));
        // Navigate2 returns true even for the address that will be vetoed, because the veto comes
        // later through BeforeNavigate2.
        EXPECT_TRUE(web->Navigate2(cancelled.c_str()));
        // Waits for the veto of the first navigation before starting the next, so the two cannot
        // overlap.
        ASSERT_TRUE(PumpUntil([&] { return Has(handler.events, "before " + cancelled); }, 5000));
        EXPECT_TRUE(web->Navigate2(after.c_str()));
        ASSERT_TRUE(PumpUntil(
            [&] {
                return fixtures::RecordedRequests(after.substr(after.find('/', 7))).count > 0 &&
                       HasPrefix(handler.events, "error " + after + " ");
            },
            15000));
        // Checked only after the later navigation finished at the server, which gives the vetoed
        // one time to have shown up had it been sent.
        EXPECT_EQ(0, fixtures::RecordedRequests(cancelled.substr(cancelled.find('/', 7))).count);
        EXPECT_FALSE(HasPrefix(handler.events, "error " + cancelled));

        // A refused connection ends in NavigateError with an error status.
        handler.events.clear();
        const std::string refused =
            "http://127.0.0.1:" + std::to_string(fixtures::RefusePort) + "/nothing";
        // The refuse port is expected to reject the connection, so only the error path can end
        // this navigation.
        EXPECT_TRUE(web->Navigate2(refused.c_str()));
        ASSERT_TRUE(
            PumpUntil([&] { return HasPrefix(handler.events, "error " + refused + " "); }, 15000));
        EXPECT_EQ("before " + refused, handler.events.front());
        // Any status is accepted except 0, which is what the handler logs when no status arrives.
        EXPECT_FALSE(Has(handler.events, "error " + refused + " 0"));

        // The manager offers keys to the browser while it is hosted; with
        // the focus elsewhere the browser translates nothing.
        ::SetFocus(host.Hwnd());
        // F5 is sent to the host window, which has the focus, not to the browser's window.
        MSG key = {host.Hwnd(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
        // The browser translates nothing without the focus, but the manager must still offer it
        // the key once.
        EXPECT_FALSE(host.Manager().TranslateAccelerator(&key));
        EXPECT_EQ(1, web->offered);

        // Letting go: the accelerator, the window, the sink and the site
        // are all given back; the browser's count ends with ours.
        browser->AddRef();
        // The extra reference taken just above keeps the browser object alive after the control
        // lets go, so its final count can be read below.
        web->DestroyHostedControl();
        EXPECT_EQ(nullptr, web->GetWebBrowser2());
        EXPECT_EQ(nullptr, web->GetHostWindow());
        EXPECT_FALSE(::IsWindow(window));
        // The control's own COM count drops to zero while the C++ object lives on. Its lifetime is
        // not governed by that count.
        EXPECT_EQ(0u, CountOf(static_cast<IDispatch*>(web)));
        // The accelerator must be unregistered: the key is no longer offered, so offered stays at
        // 1.
        host.Manager().TranslateAccelerator(&key);
        EXPECT_EQ(1, web->offered);
        // Without a hosted browser Navigate2 fails instead of doing anything.
        EXPECT_FALSE(web->Navigate2(home.c_str()));
        // A result of 0 shows that ours was the last reference, so the control kept none.
        EXPECT_EQ(0u, browser->Release());

        // The next layout hosts a new browser; deleting the control lets go
        // of that one as well.
        web->SetPos(Rc(0, 0, 320, 240));
        // The SetPos just above re-runs layout, which hosts a fresh browser.
        browser = web->GetWebBrowser2();
        ASSERT_NE(nullptr, browser);
        browser->AddRef();
        // Removed before the control goes, so no later notification reaches a listener that is
        // about to go out of scope.
        host.Manager().RemoveNotifyListener(&shows);
        root->Remove(web);
        // Release can finish while messages are pumped, so the test waits until only its own
        // reference is left.
        ASSERT_TRUE(PumpUntil([&] { return CountOf(browser) == 1; }, 5000));
        EXPECT_EQ(0u, browser->Release());
        // No hosting window is left under the test window.
        EXPECT_EQ(nullptr, ::FindWindowExA(host.Hwnd(), nullptr, "ActiveXWnd", nullptr));
    }
    ::CoUninitialize();
}

namespace {

// The interface id under which FakeDocument answers with its ICustomDoc face; the shown code gives
// it no other meaning.
const GUID kCustomDoc = {
    0x3050f3f0, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};

// A document that takes a UI handler, as the browser's HTML documents do.
class FakeDocument : public IDispatch, public ICustomDoc {
public:
    // IUnknown and IDispatch share the IDispatch face. Any other id except kCustomDoc leaves *ppv
    // null and returns E_NOINTERFACE.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(this);
        else if (riid == kCustomDoc)
            *ppv = static_cast<ICustomDoc*>(this);
        if (*ppv == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Counts references but never deletes itself, because the document lives on the test's stack.
    // The count starts at 1 for that owner, so 2 means exactly one reference held by someone else.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
    // AddRef on the new handler comes before Release on the old one, so installing the same
    // handler twice never lets its count touch zero in between. Passing null only releases the old
    // one.
    STDMETHODIMP SetUIHandler(IDocHostUIHandler* ui) override {
        if (ui != nullptr)
            ui->AddRef();
        if (handler != nullptr)
            handler->Release();
        handler = ui;
        return S_OK;
    }

    ULONG refs = 1;
    IDocHostUIHandler* handler = nullptr;
};

// A browser or frame object whose "Document" property is the fake document.
class FakeFrame : public IDispatch {
public:
    // Borrows the document; the frame takes no reference of its own.
    explicit FakeFrame(FakeDocument* document) : m_document(document) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IDispatch)
            return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    // Fixed answers, since the frame lives on the stack and its count is never checked.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only the first name is looked at; "Document" maps to id 203 and any other name is unknown.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override {
        if (wcscmp(names[0], L"Document") != 0)
            return DISP_E_UNKNOWNNAME;
        *id = 203;
        return S_OK;
    }
    // Hands out the document with one reference added, which the caller owns. Each read of the
    // property therefore leaves one reference that the control must release or keep.
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        if (id != 203 || result == nullptr)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_DISPATCH;
        result->pdispVal = m_document;
        m_document->AddRef();
        return S_OK;
    }

private:
    FakeDocument* m_document;
};

}  // namespace

TEST(WebBrowserHosted, NavigatedDocumentsGetTheHandlerAndLoseItAgain) {
    CWebBrowserUI web;
    FakeDocument document;
    FakeFrame frame(&document);
    VARIANT url;
    url.vt = VT_BSTR;
    url.bstrVal = ::SysAllocString(L"http://example.test/");
    VARIANT frameArg = Empty();
    frameArg.vt = VT_DISPATCH;
    frameArg.pdispVal = &frame;
    // The frame goes first and the URL second, so after reversal the URL is rgvarg[0].
    EventArgs complete({frameArg, Ref(&url)});
    // Two completions for the same document test that the handler is installed, and the document
    // referenced, only once.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(S_OK, web.Invoke(252, IID_NULL, 0, DISPATCH_METHOD, &complete.params, nullptr,
                                   nullptr, nullptr));
    EXPECT_EQ(static_cast<IDocHostUIHandler*>(&web), document.handler);
    EXPECT_EQ(2u, document.refs);  // kept once, however often it completes

    // Letting go must also withdraw the UI handler from the document and drop the reference the
    // control kept.
    web.DestroyHostedControl();
    EXPECT_EQ(nullptr, document.handler);
    EXPECT_EQ(1u, document.refs);
    // The reference the document took on the control through SetUIHandler has been released again.
    EXPECT_EQ(0u, CountOf(static_cast<IDispatch*>(&web)));
    ::SysFreeString(url.bstrVal);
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
    // Only "true" switches autonavi on, so any other value, "yes" included, switches it off.
    web.SetAttribute("autonavi", "yes");
    EXPECT_FALSE(web.GetAutoNavigate());

    RecordingHandler first, second;
    web.SetWebHostHandler(nullptr);
    EXPECT_EQ(nullptr, web.GetWebHostHandler());
    web.SetWebHostHandler(&first);
    web.SetWebHostHandler(&first);
    // Null is ignored, so the earlier handler stays installed; only another handler replaces it.
    web.SetWebHostHandler(nullptr);
    EXPECT_EQ(&first, web.GetWebHostHandler());
    web.SetWebHostHandler(&second);
    EXPECT_EQ(&second, web.GetWebHostHandler());
}

TEST(WebBrowserEvents, DispatchedByIdWithCheckedArguments) {
    CWebBrowserUI web;
    RecordingHandler handler;
    // The flag uses the VT_BOOL form of Long, which the control accepts for this id.
    EventArgs command({Long(2), Long(VARIANT_TRUE, VT_BOOL)});
    // Without a handler events are dropped quietly.
    EXPECT_EQ(S_OK, web.Invoke(105, IID_NULL, 0, DISPATCH_METHOD, &command.params, nullptr, nullptr,
                               nullptr));
    web.SetWebHostHandler(&handler);

    // A non-null riid is refused even when the arguments are good, and nothing is logged.
    EXPECT_EQ(E_INVALIDARG, web.Invoke(105, IID_IDispatch, 0, DISPATCH_METHOD, &command.params,
                                       nullptr, nullptr, nullptr));
    // An unknown id is refused with null params, which shows the id is checked before any
    // argument.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
              web.Invoke(999, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    // This id is accepted without arguments and adds nothing to the handler's events.
    EXPECT_EQ(S_OK,
              web.Invoke(102, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(S_OK, web.Invoke(105, IID_NULL, 0, DISPATCH_METHOD, &command.params, nullptr, nullptr,
                               nullptr));

    VARIANT url;
    url.vt = VT_BSTR;
    url.bstrVal = ::SysAllocString(L"http://example.test/a");
    VARIANT flags = Long(0), frame = Empty(), post = Empty(), headers = Empty();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // Seven arguments, with the browser object first, the URL second and the cancel flag last.
    EventArgs before({Empty(), Ref(&url), Ref(&flags), Ref(&frame), Ref(&post), Ref(&headers),
                      BoolRef(&cancel)});
    // After reversal back() is the first argument. Retyping it as VT_DISPATCH with a null pointer
    // passes a typed but empty browser object.
    before.args.back().vt = VT_DISPATCH;  // the first argument: no browser object
    EXPECT_EQ(S_OK, web.Invoke(250, IID_NULL, 0, DISPATCH_METHOD, &before.params, nullptr, nullptr,
                               nullptr));
    // The veto the handler wrote reached the caller's variable through the by-reference flag.
    EXPECT_EQ(VARIANT_TRUE, cancel);

    VARIANT status = Long(404);
    VARIANT_BOOL errorCancel = VARIANT_FALSE;
    EventArgs error({Empty(), Ref(&url), Ref(&frame), Ref(&status), BoolRef(&errorCancel)});
    EXPECT_EQ(S_OK, web.Invoke(271, IID_NULL, 0, DISPATCH_METHOD, &error.params, nullptr, nullptr,
                               nullptr));
    // An empty first argument gives the control no document to give its handler to, yet the
    // completion still reaches the handler.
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
    // Five arguments: the by-reference window slot, the cancel flag, flags 6, the context URL and
    // the target URL.
    EventArgs opened({windowRef, BoolRef(&newCancel), Long(6), context, target});
    EXPECT_EQ(S_OK, web.Invoke(273, IID_NULL, 0, DISPATCH_METHOD, &opened.params, nullptr, nullptr,
                               nullptr));
    EXPECT_EQ(VARIANT_TRUE, newCancel);

    // Malformed calls are refused before any argument is read.
    EventArgs shortBefore({Empty(), Ref(&url)});
    // Two arguments where seven are wanted: the call is refused by count before any argument is
    // read.
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, web.Invoke(250, IID_NULL, 0, DISPATCH_METHOD,
                                               &shortBefore.params, nullptr, nullptr, nullptr));
    // Unlike id 102, this id cannot be called without arguments.
    EXPECT_EQ(DISP_E_BADPARAMCOUNT,
              web.Invoke(271, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    // The right count but VT_EMPTY where a number and a flag are wanted gives a type mismatch.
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
    // Exactly five entries: the refused calls, id 102 and the call made before a handler was set
    // all added nothing.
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
    // Each got is evaluated while the array is initialised, before any handler is set, so the
    // table holds the control's own defaults.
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
    // With a handler set, its answers replace the defaults.
    EXPECT_EQ(0x1234, host->GetHostInfo(&info));
    EXPECT_EQ(S_OK, host->ShowContextMenu(0, nullptr, nullptr, nullptr));
    // RecordingHandler does not override HideUI, so this S_OK comes from IWebHostHandler.
    EXPECT_EQ(S_OK, host->HideUI());  // the handler's default

    // Only the download manager is offered, and it reaches the handler.
    IServiceProvider* services = &web;
    // Set to a non-null value first, so the failed query below proves it clears the out-pointer.
    void* object = &web;
    EXPECT_EQ(E_NOINTERFACE, services->QueryService(IID_IDispatch, IID_IDispatch, &object));
    EXPECT_EQ(nullptr, object);
    // A null out-pointer is refused before the service id matters.
    EXPECT_EQ(E_POINTER, services->QueryService(kDownloadManager, kDownloadManager, nullptr));
    ASSERT_EQ(S_OK, services->QueryService(kDownloadManager, kDownloadManager, &object));
    IDownloadManager* downloads = static_cast<IDownloadManager*>(object);
    EXPECT_EQ(0x77, downloads->Download(nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr, 936));
    // QueryService handed out a reference that the test must give back.
    downloads->Release();
    ASSERT_FALSE(handler.events.empty());
    EXPECT_EQ("download 1 936", handler.events.back());

    // Script errors are answered "keep running, no dialog"; other commands
    // are not supported.
    IOleCommandTarget* commands = &web;
    // A null command group is answered as an unknown group.
    EXPECT_EQ(OLECMDERR_E_UNKNOWNGROUP, commands->QueryStatus(nullptr, 0, nullptr, nullptr));
    VARIANT in = Empty(), out = Empty();
    // Exec with command 40 in this group succeeds and fills out with a VT_BOOL true.
    EXPECT_EQ(S_OK, commands->Exec(&kDocHostCommands, 40, 0, &in, &out));
    EXPECT_EQ(VT_BOOL, out.vt);
    EXPECT_EQ(VARIANT_TRUE, out.boolVal);
    EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, commands->Exec(&kDocHostCommands, 41, 0, &in, &out));
    // The same command number outside the group is not supported.
    EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, commands->Exec(nullptr, 40, 0, &in, &out));
}
