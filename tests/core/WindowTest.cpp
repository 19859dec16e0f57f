// The native window wrapper with real windows under Xvfb: registration,
// superclassing and subclassing, the modal loop's result and owner, the
// window procedure's edges (exceptions, the last message), centring and
// client sizing, and the message-name table.
#include "UICommon.h"

#include "UIResourceSettings.h"
#include "UIWindow.h"

#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace ProbeUI;

namespace {

// A private message posted before ShowModal, so the test's action runs from inside the modal loop
// once that loop dispatches it.
const UINT kRunAction = WM_APP + 40;

// A window whose messages a test can watch and answer.
class TestWindow : public CWindowWnd {
public:
    // A non-null base makes the class a superclass of that existing class: "Edit" keeps the edit's
    // behaviour, while a base class that does not exist makes Create fail and leaves no window.
    explicit TestWindow(const char* className = "ProbeTestWnd", const char* base = NULL)
        : m_className(className), m_base(base) {}

    const char* GetWindowClassName() const override { return m_className; }
    const char* GetBaseWindowClass() const override { return m_base; }

    // Every message is recorded first, so even a swallowed WM_CLOSE or the throwing message shows
    // up in seen; then the action, the ignored closes and the failure run in that order before the
    // base handler.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        if (message == kRunAction && action)
            action();
        // Answering 0 without the base keeps the window alive, so a later close is the one that
        // ends the modal loop.
        if (message == WM_CLOSE && closesToIgnore > 0) {
            --closesToIgnore;
            return 0;
        }
        // Sent by ExceptionsStopAtTheWindowProcedure, which expects the send to return 0 and the
        // window to survive the throw.
        if (message == WM_APP + 41)
            throw std::runtime_error("handler failure");
        return CWindowWnd::HandleMessage(message, wParam, lParam);
    }
    // Records both the handle passed in and the object's own handle at that moment, so the test
    // can check the object was unbound before the call.
    void OnWindowDestroyed(HWND hWnd) override {
        destroyedHandle = hWnd;
        handleWhenDestroyed = GetHWND();
    }

    bool Saw(UINT message) const {
        for (UINT m : seen)
            if (m == message)
                return true;
        return false;
    }

    std::vector<UINT> seen;
    std::function<void()> action;
    int closesToIgnore = 0;
    HWND destroyedHandle = NULL;
    // Starts non-null so that reading null afterwards proves the callback ran and saw a cleared
    // handle, not just the default.
    HWND handleWhenDestroyed = (HWND)1;

private:
    const char* m_className;
    const char* m_base;
};

class Window : public ::testing::Test {
protected:
    // The module instance must be set before any window class is registered.
    void SetUp() override { CUIResourceSettings::SetInstance(GetModuleHandleA(NULL)); }
    // Drains messages a test left posted, so they cannot reach the next test's windows.
    void TearDown() override { winharness::PumpMessages(); }

    // Every window opened this way sits at 10,10 and is 200 by 120.
    static HWND Open(TestWindow& w, HWND parent = NULL, DWORD style = WS_OVERLAPPEDWINDOW) {
        return w.Create(parent, "test", style, 0, 10, 10, 200, 120);
    }
};

TEST_F(Window, CreatesBindsAndUnbindsAtTheLastMessage) {
    TestWindow w;
    HWND hwnd = Open(w);
    ASSERT_NE(nullptr, hwnd);
    EXPECT_EQ(hwnd, w.GetHWND());
    EXPECT_EQ(hwnd, (HWND)w);
    EXPECT_TRUE(w.Saw(WM_NCCREATE));
    EXPECT_TRUE(w.Saw(WM_CREATE));

    // A second window of the class registers nothing new and works alike.
    TestWindow second;
    ASSERT_NE(nullptr, Open(second));
    // Registering a class that is already registered still answers true.
    EXPECT_TRUE(second.RegisterWindowClass());

    DestroyWindow(hwnd);
    EXPECT_EQ(hwnd, w.destroyedHandle);
    EXPECT_EQ(nullptr, w.handleWhenDestroyed);  // unbound before the call
    EXPECT_EQ(nullptr, w.GetHWND());
    // Destroying the first window leaves the second window's user data still pointing at its own
    // object.
    EXPECT_EQ(&second,
              reinterpret_cast<CWindowWnd*>(GetWindowLongPtrA(second.GetHWND(), GWLP_USERDATA)));
    DestroyWindow(second.GetHWND());
}

TEST_F(Window, FailedRegistrationCreatesNothing) {
    TestWindow w("ProbeNoSuchBase", "NoSuchSystemClass");
    EXPECT_EQ(nullptr, Open(w));
    EXPECT_EQ(nullptr, w.GetHWND());
    EXPECT_EQ(nullptr, FindWindowA("ProbeNoSuchBase", NULL));
}

TEST_F(Window, SuperclassKeepsTheBaseBehaviourAndItsUserData) {
    TestWindow edit("ProbeEditWnd", "Edit");
    HWND hwnd = Open(edit, NULL, WS_POPUP);
    ASSERT_NE(nullptr, hwnd);
    // The object sits in the property, so the edit's own slot stays free.
    EXPECT_EQ(&edit, static_cast<CWindowWnd*>(GetPropA(hwnd, "WndX")));
    // The object pointer is kept in the "WndX" property, so the user data slot reads 0.
    EXPECT_EQ(0, GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    SetWindowTextA(hwnd, "typed");
    char text[32] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    EXPECT_STREQ("typed", text);
    EXPECT_EQ(5, edit.SendMessage(WM_GETTEXTLENGTH));  // the edit's procedure answers
    EXPECT_TRUE(edit.Saw(WM_SETTEXT));

    DestroyWindow(hwnd);
    EXPECT_EQ(hwnd, edit.destroyedHandle);
    EXPECT_EQ(nullptr, edit.GetHWND());
}

// Subclass returns the handle it took over and routes its messages through HandleMessage;
// Unsubclass puts the saved procedure back, after which messages no longer reach the object.
TEST_F(Window, SubclassRoutesAnExistingWindowAndUnsubclassRestoresIt) {
    HWND stat = CreateWindowExA(0, "Static", "plain", WS_POPUP, 0, 0, 50, 20, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
    ASSERT_NE(nullptr, stat);
    WNDPROC original = (WNDPROC)GetWindowLongPtrA(stat, GWLP_WNDPROC);
    TestWindow w;
    EXPECT_EQ(stat, w.Subclass(stat));
    SetWindowTextA(stat, "changed");
    EXPECT_TRUE(w.Saw(WM_SETTEXT));
    char text[32] = "";
    GetWindowTextA(stat, text, sizeof text);
    EXPECT_STREQ("changed", text);

    w.Unsubclass();
    EXPECT_EQ(original, (WNDPROC)GetWindowLongPtrA(stat, GWLP_WNDPROC));
    w.seen.clear();
    SetWindowTextA(stat, "again");
    EXPECT_FALSE(w.Saw(WM_SETTEXT));

    // Destroyed while subclassed: the last message unbinds and restores.
    TestWindow other;
    ASSERT_EQ(stat, other.Subclass(stat));
    DestroyWindow(stat);
    EXPECT_EQ(stat, other.destroyedHandle);
    EXPECT_EQ(nullptr, other.GetHWND());

    // A null handle is refused: nothing is returned and nothing bound.
    TestWindow none;
    EXPECT_EQ(nullptr, none.Subclass(NULL));
    EXPECT_EQ(nullptr, none.GetHWND());
}

// Once the objects are gone, the user data is 0 and the "WndX" property is removed; both windows
// still take messages and can be destroyed normally.
TEST_F(Window, AWindowOutlivingItsObjectNoLongerReachesIt) {
    HWND plain = NULL, edit = NULL;
    {
        TestWindow w;
        plain = Open(w);
        TestWindow e("ProbeEditWnd", "Edit");
        edit = Open(e, NULL, WS_POPUP);
    }
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(0, GetWindowLongPtrA(plain, GWLP_USERDATA));
    EXPECT_EQ(nullptr, GetPropA(edit, "WndX"));
    SetWindowTextA(plain, "still works");
    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM) "x");
    EXPECT_TRUE(DestroyWindow(plain));
    EXPECT_TRUE(DestroyWindow(edit));
}

TEST_F(Window, ExceptionsStopAtTheWindowProcedure) {
    TestWindow w;
    ASSERT_NE(nullptr, Open(w));
    EXPECT_EQ(0, w.SendMessage(WM_APP + 41));
    EXPECT_TRUE(IsWindow(w.GetHWND()));
    DestroyWindow(w.GetHWND());
}

// ShowModal's result: the wParam of the last posted WM_CLOSE; a sent one
// leaves it alone.
TEST_F(Window, ModalResultComesFromThePostedClose) {
    // Each case runs its action inside the loop and checks the result. In "the last of two", the
    // close posted with 3 is swallowed because closesToIgnore is 1, so the window lives to take
    // the close posted with 5, and 5 is expected.
    struct Case {
        const char* what;
        std::function<void(TestWindow&)> during;
        UINT expected;
    };
    const Case cases[] = {
        {"Close(2)", [](TestWindow& w) { w.Close(2); }, 2},
        {"sent WM_CLOSE", [](TestWindow& w) { w.SendMessage(WM_CLOSE, 7, 0); }, 0},
        {"system close", [](TestWindow& w) { w.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
        {"the last of two",
         [](TestWindow& w) {
             w.closesToIgnore = 1;
             w.Close(3);
             w.Close(5);
         },
         5},
        {"destroyed", [](TestWindow& w) { DestroyWindow(w.GetHWND()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWindow w;
        ASSERT_NE(nullptr, Open(w));
        // The action captures this iteration's window by reference. It runs when kRunAction,
        // posted just before ShowModal, is dispatched by the modal loop.
        w.action = [&] { c.during(w); };
        w.PostMessage(kRunAction);
        EXPECT_EQ(c.expected, w.ShowModal());
        EXPECT_FALSE(IsWindow(w.GetHWND()));
    }
}

// Inside the loop the owner is disabled; after ShowModal returns it is enabled again.
TEST_F(Window, ModalDisablesTheOwnerUntilTheEnd) {
    TestWindow owner("ProbeOwnerWnd");
    ASSERT_NE(nullptr, Open(owner));
    TestWindow dialog;
    ASSERT_NE(nullptr, Open(dialog, owner.GetHWND(), WS_POPUP | WS_CAPTION));
    ASSERT_EQ(owner.GetHWND(), GetWindow(dialog.GetHWND(), GW_OWNER));
    bool ownerEnabledInside = true;
    dialog.action = [&] {
        ownerEnabledInside = IsWindowEnabled(owner.GetHWND()) != FALSE;
        dialog.Close(1);
    };
    dialog.PostMessage(kRunAction);
    EXPECT_EQ(1u, dialog.ShowModal());
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner.GetHWND()));
    DestroyWindow(owner.GetHWND());
}

// PostQuitMessage(9) inside the loop ends ShowModal with 0 and leaves the window alive. The quit
// message is then found in the queue with code 9, so the loop must have passed it on.
TEST_F(Window, ModalPassesAQuitOnAndAGoneWindowReturnsAtOnce) {
    TestWindow w;
    ASSERT_NE(nullptr, Open(w));
    w.action = [] { PostQuitMessage(9); };
    w.PostMessage(kRunAction);
    EXPECT_EQ(0u, w.ShowModal());
    EXPECT_TRUE(IsWindow(w.GetHWND()));  // the loop ended, the window stays
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(9u, msg.wParam);
    DestroyWindow(w.GetHWND());

    EXPECT_EQ(0u, w.ShowModal());  // no window: at once
}

TEST_F(Window, ShowWindowModes) {
    TestWindow w;
    ASSERT_NE(nullptr, Open(w));
    // Shown without taking activation, then hidden; on a destroyed window both ShowWindow and
    // Close do nothing.
    w.ShowWindow(true, false);
    EXPECT_TRUE(IsWindowVisible(w.GetHWND()));
    w.ShowWindow(false);
    EXPECT_FALSE(IsWindowVisible(w.GetHWND()));
    DestroyWindow(w.GetHWND());
    w.ShowWindow(true);  // gone: nothing
    w.Close(1);
}

TEST_F(Window, CenterWindowStaysInTheWorkArea) {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int workWidth = work.right - work.left;

    TestWindow wide;
    // Wider than the work area by 200: centring keeps the width and pins the left edge to the work
    // area's left.
    ASSERT_NE(nullptr, wide.Create(NULL, "wide", WS_POPUP, 0, 0, 0, workWidth + 200, 100));
    wide.CenterWindow();
    RECT rc;
    GetWindowRect(wide.GetHWND(), &rc);
    EXPECT_EQ(work.left, rc.left);
    EXPECT_EQ(workWidth + 200, rc.right - rc.left);

    // With an owner: centred over the owner.
    TestWindow owner("ProbeOwnerWnd");
    ASSERT_NE(nullptr, owner.Create(NULL, "owner", WS_POPUP, 0, 100, 100, 400, 300));
    TestWindow dialog;
    // The owner spans 100..500 by 100..400, so its centre is 300,250. The 101 by 51 dialog lands
    // at left 300-50=250 and top 250-25=225, with integer halves.
    ASSERT_NE(nullptr, dialog.Create(owner.GetHWND(), "dialog", WS_POPUP, 0, 0, 0, 101, 51));
    dialog.CenterWindow();
    GetWindowRect(dialog.GetHWND(), &rc);
    EXPECT_EQ(300 - 101 / 2, rc.left);
    EXPECT_EQ(250 - 51 / 2, rc.top);
    DestroyWindow(dialog.GetHWND());
    DestroyWindow(owner.GetHWND());
    DestroyWindow(wide.GetHWND());
}

TEST_F(Window, SetClientSizeChangesOnlyWhatIsGiven) {
    TestWindow w;
    ASSERT_NE(nullptr, Open(w, NULL, WS_OVERLAPPEDWINDOW));
    RECT before;
    GetClientRect(w.GetHWND(), &before);
    // A -1 keeps that dimension: the width stays as it was while the client height becomes 300,
    // then the height stays at 300 while the width becomes 250.
    w.SetClientSize(-1, 300);
    RECT after;
    GetClientRect(w.GetHWND(), &after);
    EXPECT_EQ(before.right, after.right);
    EXPECT_EQ(300, after.bottom);
    w.SetClientSize(250, -1);
    GetClientRect(w.GetHWND(), &after);
    EXPECT_EQ(250, after.right);
    EXPECT_EQ(300, after.bottom);
    DestroyWindow(w.GetHWND());
}

TEST(WindowMessageName, NamesAndHexadecimalFallback) {
    EXPECT_STREQ("WM_CLOSE", CWindowWnd::DebugMessageName(WM_CLOSE));
    EXPECT_STREQ("WM_GETTEXTLENGTH", CWindowWnd::DebugMessageName(WM_GETTEXTLENGTH));
    EXPECT_STREQ("WM_NCCREATE", CWindowWnd::DebugMessageName(WM_NCCREATE));
    // Values without a name come back as "0x" plus upper-case hex, padded to at least four digits:
    // 0xAB gives "0x00AB", and 0xABCDE keeps all five.
    EXPECT_STREQ("0x1234", CWindowWnd::DebugMessageName(0x1234));
    EXPECT_STREQ("0x00AB", CWindowWnd::DebugMessageName(0xAB));
    EXPECT_STREQ("0xABCDE", CWindowWnd::DebugMessageName(0xABCDE));
    // WM_USER is not in the table.
    EXPECT_STREQ("0x0400", CWindowWnd::DebugMessageName(WM_USER));
}

}  // namespace
