// The ActiveX host against a small in-process control of our own: creation
// by class id, ProgID and a module's "DllGetClassObject" (this executable
// exports one), deferred creation, the client-site order, windowless drawing
// and message routing by hit test, the child window of a windowed control,
// and reference counts once the framework control is gone.
#include "UICommon.h"

#include <ole2.h>
#include <ocidl.h>
#include <exdisp.h>

#include "UIActiveX.h"
#include "UIBoxLayout.h"

#include "../core/LayoutTestSupport.h"
#include "DibCanvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ProbeUI;
using layouttest::HostWindow;
using layouttest::NotifyRecorder;

namespace {

// {6C2D1E10-7A51-4B0E-9E21-5A0C11A7E001}: registered with COM by the tests.
const CLSID kFakeClsid = {
    0x6c2d1e10, 0x7a51, 0x4b0e, {0x9e, 0x21, 0x5a, 0x0c, 0x11, 0xa7, 0xe0, 0x01}};
// {6C2D1E10-7A51-4B0E-9E21-5A0C11A7E002}: only the exported class factory knows it.
const CLSID kModuleClsid = {
    0x6c2d1e10, 0x7a51, 0x4b0e, {0x9e, 0x21, 0x5a, 0x0c, 0x11, 0xa7, 0xe0, 0x02}};

// Every Draw fills with this colour; the windowless test reads a pixel back as 0x2080C0, so a
// change here must change that expectation too.
const COLORREF kFakeColour = RGB(0x20, 0x80, 0xC0);

// How the next fake control behaves, and what the last one saw.
struct FakeConfig {
    // When false, QueryInterface refuses IOleInPlaceObjectWindowless and DoVerb takes the windowed
    // branch that makes a child window.
    bool windowless = true;
    // Makes InitNew return E_FAIL, so a test can check that a refused initialisation leaves no
    // live control.
    bool failInitNew = false;
    // Returned unchanged by GetMiscStatus; the site-order test sets OLEMISC_SETCLIENTSITEFIRST |
    // OLEMISC_INVISIBLEATRUNTIME.
    DWORD misc = 0;
    // With 100 and a control 200 wide, a point at x 50 hits and one at x 150 is outside.
    int hitRight = 0;  // hit test: only points left of this x (0: the whole rectangle)
};
// Written by every FakeControl and reset by FakeClassScope's constructor, so each test starts from
// an empty log.
struct FakeLog {
    // Raised in the constructor and lowered in Release just before the delete, so it counts fake
    // controls not yet destroyed.
    int alive = 0;
    // Lifecycle calls in the order received, so tests can compare whole sequences such as the
    // teardown of a replaced control.
    std::vector<std::string> calls;
    // Every message OnWindowMessage was offered, in order.
    std::vector<UINT> messages;
    int draws = 0;
    // The position rectangle from the last SetObjectRects.
    RECT objectRect = {};
    // Set only by the first in-place activation and released only by
    // FakeClassScope::ReleaseKeptSite, so the host's site object outlives its owner for the
    // late-call test.
    IOleClientSite* keptSite = nullptr;  // a reference kept on purpose
};
// FakeControl's field initialisers copy this at construction, so a test must set it after its
// FakeClassScope (which resets it) and before the control is created.
FakeConfig g_config;
FakeLog g_log;

// One COM object with five interface bases; QueryInterface hands out static_casts to the matching
// base, and all of them share one reference count.
class FakeControl final : public IOleObject,
                          public IOleControl,
                          public IViewObjectEx,
                          public IOleInPlaceObjectWindowless,
                          public IPersistStreamInit {
public:
    // The count starts at 1, the creator's reference, which FakeFactory::CreateInstance gives up
    // after its own QueryInterface.
    FakeControl() { ++g_log.alive; }

    // IUnknown maps to the IOleObject base, so every IUnknown query returns the same pointer.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // IOleWindow and IOleInPlaceObject always answer; the windowless interface answers only
        // when m_windowless, which is how a host tells the two kinds apart.
        if (riid == IID_IUnknown || riid == IID_IOleObject)
            *ppv = static_cast<IOleObject*>(this);
        else if (riid == IID_IOleControl)
            *ppv = static_cast<IOleControl*>(this);
        else if (riid == IID_IViewObject || riid == IID_IViewObject2 || riid == IID_IViewObjectEx)
            *ppv = static_cast<IViewObjectEx*>(this);
        else if (riid == IID_IOleInPlaceObject || riid == IID_IOleWindow ||
                 (riid == IID_IOleInPlaceObjectWindowless && m_windowless))
            *ppv = static_cast<IOleInPlaceObjectWindowless*>(this);
        else if (riid == IID_IPersistStreamInit)
            *ppv = static_cast<IPersistStreamInit*>(this);
        // An unknown interface leaves *ppv null and adds no reference.
        if (*ppv == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Deletes on the last reference after lowering g_log.alive; the destructor then releases any
    // site still held.
    STDMETHODIMP_(ULONG) Release() override {
        if (--m_refs == 0) {
            --g_log.alive;
            delete this;
            return 0;
        }
        // Returns the count left after this release.
        return m_refs;
    }

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override {
        // A null site is logged as "SetClientSite(null)" so unsiting shows up in the recorded
        // order.
        g_log.calls.push_back(site != nullptr ? "SetClientSite" : "SetClientSite(null)");
        // The new site is referenced before the old one is released, so setting the same site
        // again never drops its count to zero.
        if (site != nullptr)
            site->AddRef();
        if (m_site != nullptr)
            m_site->Release();
        // m_site holds one reference until replaced or until the destructor.
        m_site = site;
        return S_OK;
    }
    STDMETHODIMP GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // Logged before anything else, so a replaced control records "Close" ahead of its
    // "SetClientSite(null)".
    STDMETHODIMP Close(DWORD) override {
        g_log.calls.push_back("Close");
        // Only an activated, sited control tells its site it left in-place activation; the
        // in-place site is queried from the client site each time.
        if (m_active && m_site != nullptr) {
            IOleInPlaceSite* site = nullptr;
            if (SUCCEEDED(m_site->QueryInterface(IID_IOleInPlaceSite, (void**)&site))) {
                site->OnInPlaceDeactivate();
                site->Release();
            }
        }
        // Cleared so a second Close does not notify the site again.
        m_active = false;
        if (m_hwnd != nullptr)
            ::DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
        return S_OK;
    }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    // Every verb is logged as "DoVerb " plus its number; only OLEIVERB_INPLACEACTIVATE (logged as
    // "DoVerb -5") with a site does any work.
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                        LPCRECT) override {
        g_log.calls.push_back("DoVerb " + std::to_string(verb));
        if (verb != OLEIVERB_INPLACEACTIVATE || site == nullptr)
            return S_OK;
        // Keeps only the first site seen, with an extra reference outliving the host.
        if (g_log.keptSite == nullptr) {
            site->AddRef();
            g_log.keptSite = site;
        }
        IOleInPlaceSiteWindowless* ip = nullptr;
        // A site without the windowless in-place interface fails the activation, leaving m_active
        // unchanged.
        if (FAILED(site->QueryInterface(IID_IOleInPlaceSiteWindowless, (void**)&ip)))
            return E_FAIL;
        BOOL noRedraw = FALSE;
        HRESULT hr = E_FAIL;
        // Windowless only if this control is configured so and the site's CanWindowlessActivate
        // returns exactly S_OK; S_FALSE falls through to the windowed branch.
        if (m_windowless && ip->CanWindowlessActivate() == S_OK) {
            hr = ip->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS);
        } else {
            // Windowed activation: a 10 x 10 STATIC child of the site's window is made only if
            // activation and GetWindow both succeed; SetObjectRects later places and sizes it.
            hr = ip->OnInPlaceActivateEx(&noRedraw, 0);
            HWND window = nullptr;
            if (SUCCEEDED(hr) && SUCCEEDED(ip->GetWindow(&window)))
                m_hwnd = ::CreateWindowExA(0, "STATIC", "fake", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                           window, nullptr, nullptr, nullptr);
            IOleInPlaceFrame* frame = nullptr;
            IOleInPlaceUIWindow* doc = nullptr;
            RECT pos, clip;
            OLEINPLACEFRAMEINFO info = {};
            // m_frameMatches becomes true only when both the frame's window and info.hwndFrame
            // equal the parent passed to DoVerb.
            if (SUCCEEDED(ip->GetWindowContext(&frame, &doc, &pos, &clip, &info))) {
                HWND frameWindow = nullptr;
                frame->GetWindow(&frameWindow);
                m_frameMatches = frameWindow == parent && info.hwndFrame == parent;
                frame->Release();
            }
        }
        ip->Release();
        // Close relies on this to notify deactivation only after a successful activation.
        m_active = SUCCEEDED(hr);
        return hr;
    }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHODIMP Update() override { return S_OK; }
    STDMETHODIMP IsUpToDate() override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
    STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // Reports m_misc whatever aspect is asked for.
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
        *status = m_misc;
        return S_OK;
    }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP OnMnemonic(MSG*) override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL) override { return S_OK; }

    // IViewObjectEx
    STDMETHODIMP Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                      BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
        // Counted so a test can see that painting a rectangle outside the control never reaches
        // Draw.
        ++g_log.draws;
        // Fills the whole bounds, not just the hit area: a pixel at x 150 is painted even though
        // the hit test misses there.
        RECT rc = {bounds->left, bounds->top, bounds->right, bounds->bottom};
        HBRUSH brush = ::CreateSolidBrush(kFakeColour);
        ::FillRect(dc, &rc, brush);
        ::DeleteObject(brush);
        return S_OK;
    }
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink*) override { return S_OK; }
    STDMETHODIMP GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
    STDMETHODIMP GetExtent(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL) override { return E_NOTIMPL; }
    STDMETHODIMP GetRect(DWORD, LPRECTL) override { return E_NOTIMPL; }
    STDMETHODIMP GetViewStatus(DWORD*) override { return E_NOTIMPL; }
    // Hit when inside bounds and, if m_hitRight is not 0, left of it: with bounds 0..200 and 100,
    // (50,50) is HITRESULT_HIT and (150,50) HITRESULT_OUTSIDE.
    STDMETHODIMP QueryHitPoint(DWORD, LPCRECT bounds, POINT pt, LONG, DWORD* result) override {
        bool inside = ::PtInRect(bounds, pt) && (m_hitRight == 0 || pt.x < m_hitRight);
        *result = inside ? HITRESULT_HIT : HITRESULT_OUTSIDE;
        return S_OK;
    }
    STDMETHODIMP QueryHitRect(DWORD, LPCRECT, LPCRECT, LONG, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*,
                                  LPSIZEL) override {
        return E_NOTIMPL;
    }

    // IOleInPlaceObjectWindowless
    STDMETHODIMP GetWindow(HWND* hwnd) override {
        *hwnd = m_hwnd;
        return m_hwnd != nullptr ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return S_OK; }
    STDMETHODIMP InPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP UIDeactivate() override { return S_OK; }
    // Records the rectangle for the tests and moves the child, if any, without redrawing it.
    STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
        g_log.objectRect = *pos;
        if (m_hwnd != nullptr)
            ::MoveWindow(m_hwnd, pos->left, pos->top, pos->right - pos->left,
                         pos->bottom - pos->top, FALSE);
        return S_OK;
    }
    STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
    // Records each offered message and reports it handled with result 0.
    STDMETHODIMP OnWindowMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) override {
        g_log.messages.push_back(msg);
        *result = 0;
        return S_OK;
    }
    STDMETHODIMP GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }

    // IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) override { return E_NOTIMPL; }
    STDMETHODIMP Save(LPSTREAM, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // Logged first so tests see where InitNew falls relative to SetClientSite.
    STDMETHODIMP InitNew() override {
        g_log.calls.push_back("InitNew");
        return m_failInitNew ? E_FAIL : S_OK;
    }

    // Set only by a windowed DoVerb.
    bool m_frameMatches = false;

private:
    // Private so only Release can delete the object.
    ~FakeControl() {
        if (m_site != nullptr)
            m_site->Release();
    }

    ULONG m_refs = 1;
    IOleClientSite* m_site = nullptr;
    HWND m_hwnd = nullptr;
    bool m_active = false;
    // These copies fix behaviour at construction; changing g_config later affects only controls
    // created afterwards.
    bool m_windowless = g_config.windowless;
    bool m_failInitNew = g_config.failInitNew;
    DWORD m_misc = g_config.misc;
    int m_hitRight = g_config.hitRight;
};

// A single static factory: AddRef and Release return fixed counts and never delete, since
// g_factory lives as long as the program.
class FakeFactory final : public IClassFactory {
public:
    // No AddRef is needed because the reference counts are fixed.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory)
            return E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The new control starts at 1; QueryInterface adds the caller's reference and Release drops
    // the creator's, so a refused interface brings it to 0 and deletes it.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        FakeControl* control = new FakeControl;
        HRESULT hr = control->QueryInterface(riid, ppv);
        control->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
// Used both by the COM registration and by the exported module entry.
FakeFactory g_factory;

// COM for the test thread and the fake class registered with it.
class FakeClassScope {
public:
    // Initialises COM for the thread and registers g_factory for kFakeClsid, then resets config
    // and log; a site kept by an earlier test is released before the log forgets it.
    FakeClassScope() {
        ::CoInitialize(nullptr);
        ::CoRegisterClassObject(kFakeClsid, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                &m_cookie);
        g_config = FakeConfig();
        ReleaseKeptSite();
        g_log = FakeLog();
    }
    // The kept site is released before COM is uninitialised on this thread.
    ~FakeClassScope() {
        ReleaseKeptSite();
        ::CoRevokeClassObject(m_cookie);
        ::CoUninitialize();
    }
    // Static so a test can drop the kept site between its phases.
    static void ReleaseKeptSite() {
        if (g_log.keptSite != nullptr)
            g_log.keptSite->Release();
        g_log.keptSite = nullptr;
    }

private:
    // Cookie from registration, needed to revoke it.
    DWORD m_cookie = 0;
};

// Formats the class id in its braced text form, which the "clsid" attribute reads as a class id
// rather than a ProgID; 64 characters are more than that form needs.
std::string ClsidText(const CLSID& clsid) {
    wchar_t wide[64] = {};
    ::StringFromGUID2(clsid, wide, 64);
    char text[64] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// A host window whose root holds one ActiveX control filling it.
struct HostedFixture {
    // A vertical layout root filled by the ActiveX control, so layout gives it the whole 200 x 100
    // client area.
    explicit HostedFixture(CActiveXUI* control) : ax(control) {
        root = new CVerticalLayoutUI;
        root->Add(ax);
        host.Manager().SetRootControl(root);
        host.Manager().AddNotifyListener(&shows);
    }
    // Paint lays the tree out and Pump runs queued messages, which is where deferred creation
    // happens.
    void Layout() {
        host.Paint();
        host.Pump();
    }
    // Declared before host, so it is destroyed after the manager that lists it.
    NotifyRecorder shows{"showactivex"};
    HostWindow host{200, 100};
    // Owned by the root's tree once added.
    CActiveXUI* ax;
    CVerticalLayoutUI* root = nullptr;
};

}  // namespace

// Answers only kModuleClsid; any other class id gets CLASS_E_CLASSNOTAVAILABLE. The directive
// below exports it as DllGetClassObject, @12 being the stdcall size of its three pointer-sized
// arguments.
extern "C" HRESULT __stdcall FakeModuleGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (clsid != kModuleClsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}
// The executable exports the factory under the name a control module uses.
__asm__(
    ".section .drectve\n.ascii \" "
    "-export:DllGetClassObject=FakeModuleGetClassObject@12\"\n.text\n");

TEST(ActiveXCreation, ClassIdsProgIdsAndDeferredCreation) {
    FakeClassScope com;
    CActiveXUI ax;
    // Non-null so the test can see QueryControl clear it on E_PENDING.
    void* out = &ax;
    // A null out pointer is refused before the missing control is considered.
    EXPECT_EQ(E_POINTER, ax.QueryControl(IID_IOleObject, nullptr));
    EXPECT_EQ(E_PENDING, ax.QueryControl(IID_IOleObject, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(&ax, ax.GetInterface("ActiveX"));
    EXPECT_STREQ("ActiveXUI", ax.GetClassName());

    // A registered ProgID resolves to its class; nothing is created yet.
    EXPECT_TRUE(ax.CreateFromText("Shell.Explorer.2"));
    // The ProgID resolves to the web browser class, but QueryControl stays E_PENDING: resolving
    // does not create.
    EXPECT_TRUE(ax.GetClsid() == CLSID_WebBrowser);
    EXPECT_EQ(E_PENDING, ax.QueryControl(IID_IOleObject, &out));

    // Unknown names and malformed class ids are refused and change nothing.
    EXPECT_FALSE(ax.CreateFromText("No.Such.Control"));
    EXPECT_FALSE(ax.CreateFromText("{not-a-class-id}"));
    EXPECT_FALSE(ax.CreateFromText(""));
    EXPECT_FALSE(ax.CreateFromText(nullptr));
    // A 300-character name is refused like an unknown one.
    EXPECT_FALSE(ax.CreateFromText(std::string(300, 'x').c_str()));
    EXPECT_FALSE(ax.CreateFromClsid(GUID_NULL));
    // The earlier class id survives all the refusals.
    EXPECT_TRUE(ax.GetClsid() == CLSID_WebBrowser);

    // Braces make a class id; turning deferral off creates at once.
    ax.SetAttribute("clsid", ClsidText(kFakeClsid).c_str());
    EXPECT_TRUE(ax.GetClsid() == kFakeClsid);
    // Setting the class id alone creates nothing.
    EXPECT_EQ(0, g_log.alive);
    // Turning deferral off creates the control at once: alive goes from 0 to 1.
    ax.SetAttribute("delaycreate", "false");
    EXPECT_FALSE(ax.IsCreateLater());
    EXPECT_EQ(1, g_log.alive);
    IOleObject* object = nullptr;
    // Once created QueryControl returns the interface with a reference of its own, released here.
    ASSERT_EQ(S_OK, ax.QueryControl(IID_IOleObject, (void**)&object));
    object->Release();
}

TEST(ActiveXCreation, CreatedAtFirstLayoutAndSitedInOrder) {
    FakeClassScope com;
    HostedFixture f(new CActiveXUI);
    f.ax->CreateFromClsid(kFakeClsid);
    // Deferred: nothing exists until the first layout.
    EXPECT_EQ(0, g_log.alive);
    f.Layout();
    ASSERT_EQ(1, g_log.alive);
    // Exactly one "showactivex" notification, sent by the framework control.
    ASSERT_EQ(1u, f.shows.m_seen.size());
    EXPECT_EQ(f.ax, f.shows.m_seen[0].sender);
    // Without OLEMISC_SETCLIENTSITEFIRST the site follows InitNew; the
    // notification comes before activation.
    ASSERT_GE(g_log.calls.size(), 3u);
    EXPECT_EQ("InitNew", g_log.calls[0]);
    EXPECT_EQ("SetClientSite", g_log.calls[1]);
    // -5 is OLEIVERB_INPLACEACTIVATE.
    EXPECT_EQ("DoVerb -5", g_log.calls[2]);

    g_log.calls.clear();
    // Read only by the next control created.
    g_config.misc = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INVISIBLEATRUNTIME;
    // Recreation replaces the control, so alive stays 1.
    EXPECT_TRUE(f.ax->CreateHostedControl());  // replaces the first one
    EXPECT_EQ(1, g_log.alive);
    // The old control is closed and unsited, then the new one is sited before InitNew because of
    // OLEMISC_SETCLIENTSITEFIRST.
    std::vector<std::string> expected = {"Close", "SetClientSite(null)", "SetClientSite",
                                         "InitNew"};
    EXPECT_EQ(expected, g_log.calls);  // invisible at run time: no verb
}

TEST(ActiveXCreation, RefusedInitNewAndModuleFactory) {
    FakeClassScope com;
    // Set after the scope, whose constructor resets g_config.
    g_config.failInitNew = true;
    {
        HostedFixture f(new CActiveXUI);
        f.ax->CreateFromClsid(kFakeClsid);
        f.Layout();
        void* out = nullptr;
        // A refused InitNew leaves no control, no notification and no live fake.
        EXPECT_EQ(E_PENDING, f.ax->QueryControl(IID_IOleObject, &out));
        EXPECT_TRUE(f.shows.m_seen.empty());
        EXPECT_EQ(0, g_log.alive);
    }
    // Drops any site the first control may have kept before the second part.
    FakeClassScope::ReleaseKeptSite();

    // Only the module's class factory knows this class.
    g_config = FakeConfig();
    // This executable's path; it exports DllGetClassObject.
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    CActiveXUI ax;
    ax.SetAttribute("modulename", self);
    EXPECT_STREQ(self, ax.GetModuleName().GetData());
    ax.CreateFromClsid(kModuleClsid);
    ax.SetCreateLater(false);
    // kModuleClsid is not registered with COM, so a live control here can only have come through
    // the module's export.
    EXPECT_EQ(1, g_log.alive);

    CActiveXUI unknown;
    unknown.SetModuleName("no-such-module.dll");
    unknown.CreateFromClsid(kModuleClsid);
    // A module that cannot be loaded makes creation fail.
    EXPECT_FALSE(unknown.CreateHostedControl());
}

TEST(ActiveXWindowless, DrawsAndTakesMessagesWhereItsHitTestSays) {
    FakeClassScope com;
    // The hit area is the left half of the 200-wide control.
    g_config.hitRight = 100;
    HostedFixture f(new CActiveXUI);
    f.ax->CreateFromClsid(kFakeClsid);
    f.Layout();
    ASSERT_EQ(1, g_log.alive);
    // Windowless: the host window is the host's own window.
    EXPECT_EQ(f.host.Hwnd(), f.ax->GetHostWindow());
    // Right edge 200 equals the host's width.
    EXPECT_EQ(200, g_log.objectRect.right);

    dibfix::DibCanvas canvas(200, 100, 0xFFFFFFFF);
    RECT all = {0, 0, 200, 100};
    f.ax->Paint(canvas.dc(), all);
    // x 150 is outside the hit area yet painted, since Draw fills the whole bounds.
    EXPECT_EQ(static_cast<uint32_t>(0x2080C0), canvas.Rgb(150, 50));
    int draws = g_log.draws;
    // A rectangle that misses the control must not reach Draw.
    RECT elsewhere = {300, 300, 400, 400};
    f.ax->Paint(canvas.dc(), elsewhere);
    EXPECT_EQ(draws, g_log.draws);

    g_log.messages.clear();
    f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));    // inside the hit area
    f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(150, 50));   // outside it
    f.host.Send(WM_KEYDOWN, 'A', 0);                     // the control has no focus
    f.host.Send(WM_CONTEXTMENU, 0, MAKELPARAM(50, 50));  // always offered
    std::vector<UINT> expected = {WM_MOUSEMOVE, WM_CONTEXTMENU};
    EXPECT_EQ(expected, g_log.messages);

    // With focus, key messages are offered too.
    f.host.Manager().SetFocus(f.ax);
    g_log.messages.clear();
    f.host.Send(WM_KEYDOWN, 'A', 0);
    // Hidden: mouse messages inside the hit area are no longer offered.
    f.ax->SetVisible(false);
    f.host.Send(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));  // hidden: not offered
    expected = {WM_KEYDOWN};
    EXPECT_EQ(expected, g_log.messages);
}

TEST(ActiveXWindowed, ChildWindowFollowsPositionAndVisibility) {
    FakeClassScope com;
    // Set after the scope, which resets g_config.
    g_config.windowless = false;
    HostedFixture f(new CActiveXUI);
    f.ax->CreateFromClsid(kFakeClsid);
    f.Layout();
    // Windowed: the host window is a separate child.
    HWND child = f.ax->GetHostWindow();
    ASSERT_NE(nullptr, child);
    ASSERT_NE(f.host.Hwnd(), child);
    char className[64] = {};
    ::GetClassNameA(child, className, sizeof className);
    EXPECT_STREQ("ActiveXWnd", className);
    EXPECT_EQ(f.host.Hwnd(), ::GetParent(child));
    // Positions are relative to the child window, so the object starts at 0.
    EXPECT_EQ(0, g_log.objectRect.left);  // the object sits at its window's origin
    EXPECT_EQ(200, g_log.objectRect.right);

    // The child follows SetPos: after mapping its screen rectangle into the host's client
    // coordinates it sits at (10,20) and is 100 wide.
    f.ax->SetPos(RECT{10, 20, 110, 70});
    RECT rc;
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(HWND_DESKTOP, f.host.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(10, rc.left);
    EXPECT_EQ(20, rc.top);
    EXPECT_EQ(100, rc.right - rc.left);
    EXPECT_TRUE(::IsWindowVisible(child));
    // Visibility of the child follows the framework control both ways.
    f.ax->SetVisible(false);
    EXPECT_FALSE(::IsWindowVisible(child));
    f.ax->SetVisible(true);
    EXPECT_TRUE(::IsWindowVisible(child));

    // Replacing the hosted control ends the old window.
    f.ax->DestroyHostedControl();
    EXPECT_FALSE(::IsWindow(child));
    EXPECT_EQ(nullptr, f.ax->GetHostWindow());
}

TEST(ActiveXLifetime, EverythingIsReleasedAndALateSiteCallIsRefused) {
    FakeClassScope com;
    {
        HostedFixture f(new CActiveXUI);
        f.ax->CreateFromClsid(kFakeClsid);
        f.Layout();
        ASSERT_EQ(1, g_log.alive);
        // The framework control goes away with its tree.
        f.host.Manager().SetRootControl(new CVerticalLayoutUI);
        f.host.Pump();
        EXPECT_EQ(0, g_log.alive);
    }
    // The fake kept one site reference of its own: a late call finds no
    // owner behind it.
    IOleClientSite* late = g_log.keptSite;
    ASSERT_NE(nullptr, late);
    IOleInPlaceSiteWindowless* ip = nullptr;
    ASSERT_EQ(S_OK, late->QueryInterface(IID_IOleInPlaceSiteWindowless, (void**)&ip));
    HWND hwnd = nullptr;
    EXPECT_EQ(E_UNEXPECTED, ip->GetWindow(&hwnd));
    EXPECT_EQ(E_UNEXPECTED, ip->SetFocus(TRUE));
    BOOL noRedraw = FALSE;
    EXPECT_EQ(E_UNEXPECTED, ip->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS));
    // keptSite itself is released by the scope's destructor.
    ip->Release();
}
