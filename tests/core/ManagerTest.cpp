// The manager in a real window: messages to events, capture, focus and tab
// order, timers, notifications, delayed clean-up and painting. Input is sent
// as window messages, so every run sees the same sequence.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIControl.h"
#include "UIManager.h"

#include "HostWindow.h"
#include "WindowHarness.h"
#include "UITestControls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ProbeUI;
using namespace uitest;
using hostwin::CHostWindow;
using winharness::PumpMessages;
using winharness::PumpUntil;

namespace {

// A window with a root panel and three probes side by side:
// a (10,10)-(60,40), b (70,10)-(120,40), c (130,10)-(180,40).
class ManagerFixture : public ::testing::Test {
public:
    void SetUp() override {
        host.reset(new CHostWindow());
        root = new CPanelUI("root");
        a = new CProbeUI("a", &journal, RECT{10, 10, 60, 40});
        b = new CProbeUI("b", &journal, RECT{70, 10, 120, 40});
        c = new CProbeUI("c", &journal, RECT{130, 10, 180, 40});
        root->Add(a);
        root->Add(b);
        root->Add(c);
        ASSERT_TRUE(Manager().SetRootControl(root));
        Manager().AddNotifyListener(&recorder);
        ::InvalidateRect(host->Hwnd(), NULL, FALSE);
        host->Paint();
        journal.clear();
        recorder.seen.clear();
    }
    void TearDown() override {
        if (host)
            Manager().RemoveNotifyListener(&recorder);
        host.reset();
    }

    CManagerUI& Manager() { return host->Manager(); }
    void Key(UINT msg, WPARAM key) { host->Send(msg, key, 0); }
    bool Tab(bool shift) {
        BYTE state[256];
        ::GetKeyboardState(state);
        state[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(state);
        LRESULT lRes = 0;
        const bool consumed = Manager().PreTranslate(WM_KEYDOWN, VK_TAB, 0, lRes);
        state[VK_SHIFT] = 0;
        ::SetKeyboardState(state);
        return consumed;
    }

    std::unique_ptr<CHostWindow> host;
    Journal journal;
    CNotifyRecorder recorder;
    CPanelUI* root = nullptr;
    CProbeUI* a = nullptr;
    CProbeUI* b = nullptr;
    CProbeUI* c = nullptr;
};

// An OnDestroy delegate: sets the bool that the control's tag points to.
bool kNoteDeletion(void* control) {
    *reinterpret_cast<bool*>(static_cast<CControlUI*>(control)->GetTag()) = true;
    return true;
}

typedef ManagerFixture ManagerMouse;
typedef ManagerFixture ManagerKeyboard;
typedef ManagerFixture ManagerTimers;
typedef ManagerFixture ManagerNotify;
typedef ManagerFixture ManagerCleanup;
typedef ManagerFixture ManagerPaint;

}  // namespace

// ---------------------------------------------------------------- mouse

TEST_F(ManagerMouse, MovingFromOneControlToAnotherLeavesThenEntersThenMoves) {
    host->SendMouse(WM_MOUSEMOVE, 20, 20);
    host->SendMouse(WM_MOUSEMOVE, 80, 20);
    EXPECT_EQ((Journal{"a:enter", "a:move", "a:leave", "b:enter", "b:move"}), journal);
    EXPECT_EQ(b, b->events.back().sender);

    // Leaving the window moves the mouse to (-1, -1), which ends the hover.
    journal.clear();
    host->Send(WM_MOUSELEAVE);
    EXPECT_EQ((Journal{"b:leave"}), journal);
    EXPECT_EQ(-1, Manager().GetLastMousePos().x);
}

TEST_F(ManagerMouse, PressedControlKeepsMovesAndReleaseWhileCaptured) {
    host->SendMouse(WM_MOUSEMOVE, 20, 20);
    host->SendMouse(WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_TRUE(Manager().IsCaptured());
    EXPECT_EQ(host->Hwnd(), ::GetCapture());
    EXPECT_EQ(a, Manager().GetFocus());
    journal.clear();

    host->SendMouse(WM_MOUSEMOVE, 80, 20, MK_LBUTTON);
    host->SendMouse(WM_LBUTTONUP, 300, 200);
    // b is entered (hover follows the mouse), but the move and the release
    // belong to a, which holds the click.
    EXPECT_EQ((Journal{"a:leave", "b:enter", "a:move", "a:up"}), journal);
    EXPECT_FALSE(Manager().IsCaptured());
    const TUIEvent& up = a->events.back();
    EXPECT_EQ(300, up.mousePos.x);
    EXPECT_EQ(a, up.sender);
}

TEST_F(ManagerMouse, RightButtonAndDoubleClickCaptureAndContextMenuReleases) {
    host->SendMouse(WM_RBUTTONDOWN, 90, 20, MK_RBUTTON);
    EXPECT_EQ(MK_RBUTTON, b->events.back().keyState);
    EXPECT_TRUE(Manager().IsCaptured());
    POINT screen = {95, 25};
    ::ClientToScreen(host->Hwnd(), &screen);
    host->Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host->Hwnd()),
               MAKELPARAM(screen.x, screen.y));
    const TUIEvent& menu = b->events.back();
    EXPECT_EQ(EventContextMenu, menu.kind);
    EXPECT_EQ(reinterpret_cast<LPARAM>(b), menu.lParam);
    EXPECT_EQ(95, menu.mousePos.x);
    EXPECT_FALSE(Manager().IsCaptured());

    host->SendMouse(WM_LBUTTONDBLCLK, 140, 20, MK_LBUTTON);
    EXPECT_EQ(EventDblClick, c->events.back().kind);
    EXPECT_EQ(0u, c->events.back().wParam);
    host->SendMouse(WM_LBUTTONUP, 140, 20);
    EXPECT_EQ(EventButtonUp, c->events.back().kind);
}

TEST_F(ManagerMouse, WheelTowardsTheUserGivesOneAwayGivesZero) {
    struct {
        short delta;
        WPARAM expected;
    } cases[] = {{-WHEEL_DELTA, 1}, {WHEEL_DELTA, 0}};
    POINT screen = {150, 20};
    ::ClientToScreen(host->Hwnd(), &screen);
    for (const auto& test : cases) {
        host->Send(WM_MOUSEWHEEL, MAKEWPARAM(0, test.delta), MAKELPARAM(screen.x, screen.y));
        // The wheel is followed by a move, so hover follows the content.
        EXPECT_EQ(EventMouseMove, c->events.back().kind);
        const TUIEvent wheel = c->Last(EventScrollWheel);
        ASSERT_EQ(EventScrollWheel, wheel.kind);
        EXPECT_EQ(test.expected, wheel.wParam) << test.delta;
        c->events.clear();
    }
}

TEST_F(ManagerMouse, SetCursorGoesOnlyToControlsThatAskForIt) {
    ::SetCursorPos(90, 20);
    host->Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(host->Hwnd()),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(0, b->Count(EventSetCursor));
    b->flags = UIFlagSetCursor;
    LRESULT handled = host->Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(host->Hwnd()),
                                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    (void)handled;
    ASSERT_EQ(1, b->Count(EventSetCursor));
    EXPECT_EQ(nullptr, b->events.back().sender);
}

TEST_F(ManagerMouse, TooltipShownOnHoverWithLineBreaks) {
    b->SetToolTip("first<n>second");
    host->SendMouse(WM_MOUSEMOVE, 80, 20);
    host->SendMouse(WM_MOUSEHOVER, 80, 20);
    EXPECT_EQ(1, b->Count(EventMouseHover));
    HWND tip = Manager().GetTooltipWindow();
    ASSERT_NE(nullptr, tip);
    char text[64] = {};
    TOOLINFOA info = {};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = host->Hwnd();
    info.uId = reinterpret_cast<UINT_PTR>(host->Hwnd());
    info.lpszText = text;
    ::SendMessageA(tip, TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ("first\r\nsecond", text);
}

// ------------------------------------------------------------- keyboard

TEST_F(ManagerKeyboard, KeysGoToTheFocusAndKeyUpToTheControlThatGotKeyDown) {
    Manager().SetFocus(a);
    journal.clear();
    a->onEvent = [this](TUIEvent& e) {
        if (e.kind == EventKeyDown)
            Manager().SetFocus(b);
        return true;
    };
    Key(WM_KEYDOWN, 'Q');
    Key(WM_CHAR, 'q');
    Key(WM_KEYUP, 'Q');
    EXPECT_EQ((Journal{"a:keydown", "a:killfocus", "b:setfocus", "b:char", "a:keyup"}), journal);
    a->events.erase(a->events.begin());  // the set-focus event
    EXPECT_EQ('Q', a->events.front().key);
}

TEST_F(ManagerKeyboard, FocusChangeSendsEventsAndNotificationsInOrder) {
    Manager().SetFocus(a);
    Manager().SetFocus(b);
    EXPECT_EQ((std::vector<std::string>{"setfocus", "killfocus", "setfocus"}), recorder.Types());
    // The kill-focus event names the control that takes the focus.
    EXPECT_EQ(b, a->events.back().sender);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(a->IsFocused());

    // A hidden or disabled control cannot take the focus: the old one is dropped.
    c->SetEnabled(false);
    Manager().SetFocus(c);
    EXPECT_EQ(nullptr, Manager().GetFocus());
    EXPECT_FALSE(b->IsFocused());
}

TEST_F(ManagerKeyboard, TabOrderWrapsBothWays) {
    a->flags = b->flags = c->flags = UIFlagTabStop;
    b->SetVisible(false);  // skipped
    host->Paint();
    struct {
        CControlUI* from;
        bool shift;
        CControlUI* to;
    } cases[] = {{nullptr, false, a}, {a, false, c}, {c, false, a}, {a, true, c}, {c, true, a}};
    for (const auto& test : cases) {
        Manager().SetFocus(test.from);
        EXPECT_TRUE(Tab(test.shift));
        EXPECT_EQ(test.to, Manager().GetFocus())
            << (test.from ? test.from->GetName().GetData() : "none") << " shift " << test.shift;
    }
}

// The key typed after the Tab must find the focus moved: the layout is
// done first, and the move at once. A move asked for by code waits for the
// paint, or for the next key.
TEST_F(ManagerKeyboard, TabWithALayoutPendingLaysOutAndMovesAtOnce) {
    a->flags = b->flags = UIFlagTabStop;
    root->RequestLayout();
    EXPECT_TRUE(Tab(false));
    EXPECT_EQ(a, Manager().GetFocus());
    EXPECT_FALSE(root->IsLayoutRequested());
    EXPECT_TRUE(Tab(false));
    EXPECT_EQ(b, Manager().GetFocus());

    root->RequestLayout();
    Manager().MoveFocus(true);
    EXPECT_EQ(b, Manager().GetFocus());
    Key(WM_KEYDOWN, VK_SPACE);
    ASSERT_EQ(a, Manager().GetFocus());
    ASSERT_FALSE(a->events.empty());
    EXPECT_EQ(VK_SPACE, a->events.back().key) << "the key went where the focus moved";

    // A move to the first tab stop that waits for the paint was asked for
    // before the Tab: the Tab moves on from it.
    Manager().SetFocus(nullptr);
    Manager().SetFocusDeferred(a);
    EXPECT_TRUE(Tab(false));
    EXPECT_EQ(b, Manager().GetFocus()) << "the Tab was spent on the move asked for before it";

    // So is the window's first focus, asked for when its tree was set.
    CPanelUI* fresh = new CPanelUI("fresh");
    CProbeUI* first = new CProbeUI("first", &journal, RECT{10, 10, 60, 40});
    CProbeUI* second = new CProbeUI("second", &journal, RECT{70, 10, 120, 40});
    first->flags = second->flags = UIFlagTabStop;
    fresh->Add(first);
    fresh->Add(second);
    ASSERT_TRUE(Manager().SetRootControl(fresh));
    root = nullptr;
    a = b = c = nullptr;
    EXPECT_TRUE(Tab(false));
    EXPECT_EQ(second, Manager().GetFocus()) << "the first focus is the window's before any key";
}

// A deferred move starts from the tab stop before its target, held without
// a word. When the target cannot take the focus by the paint (here hidden)
// and the move comes round to that start, the start must hear it has the
// focus: a rich edit that never heard it drops every key typed.
TEST_F(ManagerKeyboard, ADeferredMoveThatComesRoundToItsStartAnnouncesTheFocus) {
    a->flags = b->flags = UIFlagTabStop;
    host->Paint();
    Manager().SetFocusDeferred(b);
    b->SetVisible(false);
    ::InvalidateRect(host->Hwnd(), nullptr, FALSE);
    host->Paint();
    ASSERT_EQ(a, Manager().GetFocus());
    EXPECT_EQ(1, a->Count(EventSetFocus)) << "a holds the focus it was never told of";
    EXPECT_EQ(0, a->Count(EventKillFocus));
    EXPECT_EQ((std::vector<std::string>{"setfocus"}), recorder.Types());
}

TEST_F(ManagerKeyboard, FocusedRichEditThatWantsTabKeepsIt) {
    struct CWantTab : IWantTabUI {
        bool want = true;
        bool IsWantTab() override { return want; }
    } wantTab;
    a->flags = b->flags = UIFlagTabStop;
    a->className = "RichEditUI";
    a->interfaceName = "WantTab";
    a->interfaceAnswer = static_cast<IWantTabUI*>(&wantTab);
    Manager().SetFocus(a);
    EXPECT_FALSE(Tab(false));
    EXPECT_EQ(a, Manager().GetFocus());
    wantTab.want = false;
    EXPECT_TRUE(Tab(false));
    EXPECT_EQ(b, Manager().GetFocus());
}

TEST_F(ManagerKeyboard, AltShortcutOfALabelActivatesTheNextControl) {
    // The walk offers the root first, then the children from the last to
    // the first: root, c, b, a.
    b->className = "LabelUI";
    b->SetShortcut('N');
    LRESULT lRes = 0;
    EXPECT_TRUE(Manager().PreTranslate(WM_SYSCHAR, 'n', 0, lRes));
    EXPECT_EQ(a, Manager().GetFocus());
    EXPECT_EQ((Journal{"a:setfocus", "a:activate"}), journal);

    journal.clear();
    c->SetShortcut('X');  // no label: activates itself
    EXPECT_TRUE(Manager().PreTranslate(WM_SYSCHAR, 'x', 0, lRes));
    EXPECT_EQ((Journal{"a:killfocus", "c:setfocus", "c:activate"}), journal);

    a->className = "LabelUI";  // a label last in the walk has no one to hand to
    a->SetShortcut('Q');
    EXPECT_FALSE(Manager().PreTranslate(WM_SYSCHAR, 'q', 0, lRes));
    EXPECT_FALSE(Manager().PreTranslate(WM_SYSCHAR, 'z', 0, lRes));
}

TEST_F(ManagerKeyboard, SetFocusDeferredLandsOnTheControlAfterLayout) {
    a->flags = b->flags = c->flags = UIFlagTabStop;
    Manager().SetFocusDeferred(c);
    EXPECT_EQ(b, Manager().GetFocus());  // silently, until the next paint
    EXPECT_FALSE(b->IsFocused());
    host->Paint();
    EXPECT_EQ(c, Manager().GetFocus());
    EXPECT_TRUE(c->IsFocused());
}

// --------------------------------------------------------------- timers

TEST_F(ManagerTimers, Win32IdsStartAt17AndAKilledTimerKeepsItsId) {
    ASSERT_TRUE(Manager().SetTimer(a, 5, 60000));
    ASSERT_TRUE(Manager().SetTimer(b, 5, 60000));
    EXPECT_FALSE(Manager().SetTimer(a, 5, 60000));  // live already
    host->Send(WM_TIMER, 17);
    host->Send(WM_TIMER, 18);
    ASSERT_EQ(1, a->Count(EventTimer));
    EXPECT_EQ(5u, a->events.back().wParam);
    EXPECT_EQ(a, a->events.back().sender);
    EXPECT_EQ(1, b->Count(EventTimer));

    EXPECT_TRUE(Manager().KillTimer(a, 5));
    EXPECT_FALSE(Manager().KillTimer(a, 5));
    host->Send(WM_TIMER, 17);  // only a killed record has it
    EXPECT_EQ(1, a->Count(EventTimer));
    ASSERT_TRUE(Manager().SetTimer(a, 5, 60000));  // revives id 17
    host->Send(WM_TIMER, 17);
    EXPECT_EQ(2, a->Count(EventTimer));
}

TEST_F(ManagerTimers, TimerFiresAndNotifies) {
    ASSERT_TRUE(Manager().SetTimer(a, 3, 10));
    EXPECT_TRUE(PumpUntil([this] { return a->Count(EventTimer) >= 2; }, 3000));
    Manager().KillTimer(a);
    const int fired = a->Count(EventTimer);
    ::Sleep(50);
    PumpMessages();
    EXPECT_EQ(fired, a->Count(EventTimer));
    // Unhandled by the probe, the timer reaches the base, which notifies.
    a->passOn = true;
    ASSERT_TRUE(Manager().SetTimer(a, 4, 60000));
    host->Send(WM_TIMER, 18);
    ASSERT_FALSE(recorder.seen.empty());
    EXPECT_STREQ("timer", recorder.seen.back().type);
    EXPECT_EQ(4u, recorder.seen.back().wParam);
}

TEST_F(ManagerTimers, IdsWrapAfter255WithoutTakingALiveTimersId) {
    std::vector<std::unique_ptr<CProbeUI>> owners;
    // 17 .. 254, then 0 .. 16: all 255 Win32 ids of the window.
    for (int i = 0; i < 255; ++i) {
        owners.emplace_back(new CProbeUI("t"));
        owners.back()->SetManager(&Manager(), nullptr, false);
        ASSERT_TRUE(Manager().SetTimer(owners.back().get(), 1, 60000)) << i;
    }
    host->Send(WM_TIMER, 0);
    EXPECT_EQ(1, owners[238]->Count(EventTimer));  // the 239th timer wrapped to 0
    CProbeUI extra("extra");
    extra.SetManager(&Manager(), nullptr, false);
    EXPECT_FALSE(Manager().SetTimer(&extra, 1, 60000));
    // A control's timers leave with the control; its id is free again.
    owners[0].reset();
    ASSERT_TRUE(Manager().SetTimer(&extra, 1, 60000));
    host->Send(WM_TIMER, 17);
    EXPECT_EQ(1, extra.Count(EventTimer));
    for (auto& owner : owners) {
        if (owner) {
            EXPECT_EQ(owner.get() == owners[238].get() ? 1 : 0, owner->Count(EventTimer));
        }
    }
}

// -------------------------------------------------------- notifications

TEST_F(ManagerNotify, AsyncNotifyFromAHandlerArrivesAfterTheMessage) {
    std::vector<std::string> order;
    a->onEvent = [&](TUIEvent& e) {
        if (e.kind == EventButtonDown) {
            Manager().SendNotify(a, "later", 1, 2, true);
            order.push_back("handler");
        }
        return true;
    };
    recorder.onNotify = [&](TUINotify& n) { order.push_back(n.type.GetData()); };
    host->SendMouse(WM_LBUTTONDOWN, 20, 20);
    EXPECT_EQ((std::vector<std::string>{"setfocus", "handler", "later"}), order);
    EXPECT_EQ(a, recorder.seen.back().sender);
    EXPECT_EQ(2, recorder.seen.back().lParam);
    host->SendMouse(WM_LBUTTONUP, 20, 20);
}

TEST_F(ManagerNotify, QueuedNotifyKeepsItsVirtualWindowAndLosesADeletedSender) {
    root->SetVirtualWnd("page");
    EXPECT_TRUE(Manager().UsesVirtualWnd());
    Manager().SendNotify(b, "first", 0, 0, true);
    root->SetVirtualWnd("other");
    Manager().SendNotify(c, "second", 0, 0, true);
    root->Remove(c);
    host->Send(WM_NULL);  // the queue is drained around every message
    ASSERT_EQ(2u, recorder.seen.size());
    EXPECT_STREQ("page", recorder.seen[0].virtualWnd);
    EXPECT_EQ(b, recorder.seen[0].sender);
    EXPECT_STREQ("other", recorder.seen[1].virtualWnd);
    // c was only handed to the delayed clean-up: still the sender.
    EXPECT_EQ(c, recorder.seen[1].sender);

    recorder.seen.clear();
    Manager().SendNotify(b, "third", 0, 0, true);
    delete root->Take(b);  // gone before the queue is drained
    b = nullptr;
    host->Send(WM_NULL);
    ASSERT_EQ(1u, recorder.seen.size());
    EXPECT_EQ(nullptr, recorder.seen[0].sender);
}

TEST_F(ManagerNotify, SenderDelegatesRunBeforeListeners) {
    struct Hook {
        static bool OnNotify(void* param) {
            static_cast<TUINotify*>(param)->wParam = 42;
            return true;
        }
    };
    a->OnNotify += Hook::OnNotify;
    Manager().SendNotify(a, "click");
    ASSERT_EQ(1u, recorder.seen.size());
    EXPECT_EQ(42u, recorder.seen[0].wParam);
}

TEST_F(ManagerNotify, ListenersMayRemoveAndAddListenersWhileNotified) {
    CNotifyRecorder second, third, late;
    recorder.onNotify = [&](TUINotify&) {
        Manager().RemoveNotifyListener(&recorder);  // itself
        Manager().RemoveNotifyListener(&second);    // one not yet called
        Manager().AddNotifyListener(&late);         // called from the next one on
    };
    Manager().AddNotifyListener(&second);
    Manager().AddNotifyListener(&third);
    Manager().SendNotify(a, "one");
    EXPECT_EQ(1u, recorder.seen.size());
    EXPECT_EQ(0u, second.seen.size());
    EXPECT_EQ(1u, third.seen.size());
    EXPECT_EQ(0u, late.seen.size());
    Manager().SendNotify(a, "two");
    EXPECT_EQ(1u, recorder.seen.size());
    EXPECT_EQ(2u, third.seen.size());
    EXPECT_EQ(1u, late.seen.size());
    EXPECT_FALSE(Manager().RemoveNotifyListener(&second));
    Manager().RemoveNotifyListener(&third);
    Manager().RemoveNotifyListener(&late);
}

TEST_F(ManagerNotify, FirstFilterThatHandlesEndsTheMessage) {
    struct CFilter : IMessageFilterUI {
        CManagerUI* manager = nullptr;
        bool handle = false;
        bool removeSelf = false;
        int calls = 0;
        LRESULT FilterMessage(UINT uMsg, WPARAM, LPARAM, bool& handled) override {
            if (uMsg != WM_USER + 7)
                return 0;
            ++calls;
            if (removeSelf)
                manager->RemoveMessageFilter(this);
            handled = handle;
            return 99;
        }
    } first, second, third;
    first.manager = &Manager();
    first.removeSelf = true;
    second.handle = true;
    Manager().AddMessageFilter(&first);
    Manager().AddMessageFilter(&second);
    Manager().AddMessageFilter(&third);
    EXPECT_EQ(99, host->Send(WM_USER + 7));
    EXPECT_EQ(99, host->Send(WM_USER + 7));
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(2, second.calls);
    EXPECT_EQ(0, third.calls);
    Manager().RemoveMessageFilter(&second);
    Manager().RemoveMessageFilter(&third);
}

// --------------------------------------------------------- the clean-up

TEST_F(ManagerCleanup, ControlRemovedInItsOwnClickHandlerLivesUntilTheCleanupMessage) {
    bool deleted = false;
    a->SetTag(reinterpret_cast<UINT_PTR>(&deleted));
    a->OnDestroy += kNoteDeletion;
    a->onEvent = [this](TUIEvent& e) {
        if (e.kind == EventButtonUp)
            root->Remove(a);
        return true;
    };
    host->SendMouse(WM_LBUTTONDOWN, 20, 20);
    host->SendMouse(WM_LBUTTONUP, 20, 20);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(nullptr, a->GetParent());
    EXPECT_TRUE(PumpUntil([&] { return deleted; }, 2000));
    EXPECT_EQ(nullptr, Manager().FindControl("a"));
    EXPECT_EQ(nullptr, Manager().GetFocus());
}

TEST_F(ManagerCleanup, ControlDeletedByItsOwnHandlerIsSurvived) {
    // Deleted outright (not through the clean-up) in the middle of a
    // button press: nothing afterwards may touch it.
    b->onEvent = [this](TUIEvent& e) {
        if (e.kind != EventSetFocus)
            return true;
        ManagerFixture* fixture = this;  // the closure dies with b
        delete fixture->root->Take(fixture->b);
        fixture->b = nullptr;
        return false;
    };
    host->SendMouse(WM_MOUSEMOVE, 80, 20);
    host->SendMouse(WM_LBUTTONDOWN, 80, 20);
    host->SendMouse(WM_MOUSEMOVE, 90, 20);
    host->SendMouse(WM_LBUTTONUP, 90, 20);
    EXPECT_EQ(nullptr, b);
    EXPECT_EQ(nullptr, Manager().GetFocus());
    EXPECT_FALSE(Manager().IsCaptured());
    host->SendMouse(WM_MOUSEMOVE, 20, 20);
    EXPECT_EQ(1, a->Count(EventMouseEnter));
}

TEST_F(ManagerCleanup, RemovedControlOutlivesItsHandlerThroughANestedMessageLoop) {
    // The handler removes its own control, then runs a message loop (a
    // modal dialog would): the clean-up message arrives inside it, but the
    // control is deleted only once its handler has returned.
    bool deleted = false;
    b->SetTag(reinterpret_cast<UINT_PTR>(&deleted));
    b->OnDestroy += kNoteDeletion;
    bool aliveAfterLoop = false;
    b->onEvent = [&](TUIEvent& e) {
        if (e.kind != EventButtonUp)
            return true;
        root->Remove(b);
        PumpMessages(50);
        aliveAfterLoop = !deleted;
        b->Note("still here");
        return true;
    };
    host->SendMouse(WM_LBUTTONDOWN, 80, 20);
    host->SendMouse(WM_LBUTTONUP, 80, 20);
    EXPECT_TRUE(aliveAfterLoop);
    EXPECT_EQ("b:still here", journal.back());
    EXPECT_TRUE(PumpUntil([&] { return deleted; }, 2000));
}

namespace {

// Waits as a message box does: blocked in GetMessage, handling whatever
// comes, until ms have passed. Returns the messages it was woken for that
// the framework can ask anything on, its timers and its own posted ones
// (not the pointer's, nor the repaints that other tests' windows cause).
std::vector<UINT> WaitInAMessageLoop(UINT ms) {
    std::vector<UINT> woken;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, ms, nullptr);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer)
            break;
        if (msg.message == WM_TIMER || msg.message >= WM_USER)
            woken.push_back(msg.message);
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    ::KillTimer(nullptr, timer);
    return woken;
}

}  // namespace

TEST(ManagerCleanupWait, ARemovedPageWaitingForItsHandlerCostsNothingAndGoesWhenItReturns) {
    // A press handler takes its page, ten thousand hidden rows in it, out
    // of the window and then waits a second in a message loop. While it
    // waits the page may not go, and nothing may keep asking whether it
    // can; once the handler returns it goes with no further input.
    CHostWindow host(200, 100);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CVerticalLayoutUI* page = new CVerticalLayoutUI;
    CProbeUI* button = new CProbeUI("button");
    button->SetFixedHeight(30);
    page->Add(button);
    for (int i = 0; i < 10000; ++i) {
        // A row with its one cell, as a list's rows are.
        CVerticalLayoutUI* row = new CVerticalLayoutUI;
        row->Add(new CControlUI);
        row->SetVisible(false);
        page->Add(row);
    }
    root->Add(page);
    ASSERT_TRUE(host.Manager().SetRootControl(root));
    ::InvalidateRect(host.Hwnd(), NULL, FALSE);
    host.Paint();
    ASSERT_EQ(30, button->GetHeight());
    bool deleted = false;
    page->SetTag(reinterpret_cast<UINT_PTR>(&deleted));
    page->OnDestroy += kNoteDeletion;
    std::vector<UINT> woken;
    bool aliveInLoop = false;
    button->onEvent = [&](TUIEvent& e) {
        if (e.kind != EventButtonUp)
            return true;
        root->Remove(page);
        woken = WaitInAMessageLoop(1000);
        aliveInLoop = !deleted;
        return true;
    };
    host.SendMouse(WM_LBUTTONDOWN, 20, 10);
    host.SendMouse(WM_LBUTTONUP, 20, 10);
    EXPECT_TRUE(aliveInLoop);
    // Asking costs a walk over every row each time the waiting thread is
    // woken for it, so the wakings are counted, not the processor time they
    // took, which a loaded machine blurs: the clean-up message the removal
    // posted, two more to spare. Asking on a clock woke it dozens of times
    // in the second.
    std::string kinds;
    for (UINT m : woken) kinds += std::to_string(m) + " ";
    EXPECT_LE(woken.size(), 3u) << "messages while waiting: " << kinds;
    // Only the clean-up message that the handler's return asked for.
    MSG msg;
    while (::PeekMessageA(&msg, host.Hwnd(), UIMsgDelayedCleanup, UIMsgDelayedCleanup, PM_REMOVE))
        ::DispatchMessageA(&msg);
    EXPECT_TRUE(deleted);
}

TEST_F(ManagerCleanup, AControlDeletedByAnotherWaitingOneIsDeletedOnce) {
    // Both wait for the clean-up; the first one's end takes the second
    // with it (as an owner deletes what it holds). The clean-up must not
    // delete the second again.
    int deletions = 0;
    static int* s_deletions = nullptr;
    s_deletions = &deletions;
    static CControlUI* s_held = nullptr;
    s_held = b;
    a->OnDestroy += [](void*) {
        ++*s_deletions;
        delete s_held;
        return true;
    };
    b->OnDestroy += [](void*) {
        ++*s_deletions;
        return true;
    };
    root->Remove(a);
    root->Remove(b);
    b = nullptr;
    a = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return deletions == 2; }, 2000));
    winharness::PumpMessages(50);
    EXPECT_EQ(2, deletions);
    host->SendMouse(WM_MOUSEMOVE, 90, 20);
    EXPECT_EQ(nullptr, Manager().FindControl("b"));
}

TEST_F(ManagerCleanup, ManagerDestroyedByAListenerIsSurvived) {
    // A window object that ends its own life from a notification handler.
    CManagerUI* manager = new CManagerUI();
    CHostWindow window(200, 100, manager);
    CPanelUI* panel = new CPanelUI("panel");
    CProbeUI* button = new CProbeUI("button", nullptr, RECT{0, 0, 50, 50});
    panel->Add(button);
    manager->SetRootControl(panel);
    ::InvalidateRect(window.Hwnd(), NULL, FALSE);
    window.Paint();
    CNotifyRecorder killer, after;
    killer.onNotify = [&](TUINotify& n) {
        if (n.type == "bye") {
            window.DropManager();
            delete manager;
        }
    };
    manager->AddNotifyListener(&killer);
    manager->AddNotifyListener(&after);
    button->onEvent = [&](TUIEvent& e) {
        if (e.kind != EventButtonUp)
            return true;
        manager->SendNotify(button, "bye");
        return false;  // the button went with the manager
    };
    window.SendMouse(WM_LBUTTONDOWN, 10, 10);
    window.SendMouse(WM_LBUTTONUP, 10, 10);
    EXPECT_TRUE(after.seen.empty() || after.seen.back().type != "bye");
}

TEST_F(ManagerCleanup, ReplacedRootIsDeletedByTheCleanupMessage) {
    bool deleted = false;
    root->OnDestroy += kNoteDeletion;
    root->SetTag(reinterpret_cast<UINT_PTR>(&deleted));
    CPanelUI* fresh = new CPanelUI("fresh");
    ASSERT_TRUE(Manager().SetRootControl(fresh));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(PumpUntil([&] { return deleted; }, 2000));
    EXPECT_EQ(fresh, Manager().GetRoot());
}

TEST_F(ManagerCleanup, TheSameRootAgainStaysAndARootWaitingForTheCleanupIsRefused) {
    bool deleted = false;
    root->OnDestroy += kNoteDeletion;
    root->SetTag(reinterpret_cast<UINT_PTR>(&deleted));
    // Set again: still the root, bound and shown, not deleted.
    ASSERT_TRUE(Manager().SetRootControl(root));
    winharness::PumpMessages(100);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(root, Manager().GetRoot());
    EXPECT_EQ(a, Manager().FindControl("a"));
    host->SendMouse(WM_MOUSEMOVE, 20, 20);
    EXPECT_EQ(1, a->Count(EventMouseEnter));
    // Replaced, the old root waits for the clean-up: it cannot come back,
    // and it is deleted once while the new root stays.
    CPanelUI* fresh = new CPanelUI("fresh");
    ASSERT_TRUE(Manager().SetRootControl(fresh));
    EXPECT_FALSE(Manager().SetRootControl(root));
    EXPECT_EQ(fresh, Manager().GetRoot());
    EXPECT_TRUE(PumpUntil([&] { return deleted; }, 2000));
    ::InvalidateRect(host->Hwnd(), NULL, FALSE);
    host->Paint();
    EXPECT_EQ(fresh, Manager().GetRoot());
}

TEST(ManagerCleanupHost, AManagerGivenANewHostWindowStillCleansUp) {
    // The clean-up message posted to the first window dies with it, whether
    // or not the manager hears that window go; the new window takes over
    // the waiting control and every later removal.
    for (bool hearsDestroy : {false, true}) {
        SCOPED_TRACE(hearsDestroy ? "hears the window go" : "does not hear it");
        CManagerUI manager;
        CPanelUI* root = new CPanelUI("root");
        CProbeUI* early = new CProbeUI("early");
        CProbeUI* late = new CProbeUI("late");
        bool earlyGone = false, lateGone = false;
        early->SetTag(reinterpret_cast<UINT_PTR>(&earlyGone));
        early->OnDestroy += kNoteDeletion;
        late->SetTag(reinterpret_cast<UINT_PTR>(&lateGone));
        late->OnDestroy += kNoteDeletion;
        root->Add(early);
        root->Add(late);
        {
            CHostWindow first(200, 100, &manager);
            manager.SetRootControl(root);
            root->Remove(early);
            if (hearsDestroy)
                ::DestroyWindow(first.Hwnd());
        }
        PumpMessages();
        EXPECT_FALSE(earlyGone);
        CHostWindow second(200, 100, &manager);
        EXPECT_TRUE(PumpUntil([&] { return earlyGone; }, 2000));
        root->Remove(late);
        EXPECT_TRUE(PumpUntil([&] { return lateGone; }, 2000));
    }
}

// -------------------------------------------------------------- painting

TEST_F(ManagerPaint, WindowInitIsSentOnceAfterTheFirstLayoutBeforeTheFirstFrame) {
    CPanelUI* fresh = new CPanelUI("fresh");
    CProbeUI* probe = new CProbeUI("probe", nullptr, RECT{5, 5, 25, 25});
    fresh->Add(probe);
    int layouts = 0, paintsAtInit = -1;
    recorder.onNotify = [&](TUINotify& n) {
        if (n.type != "windowinit")
            return;
        ++layouts;
        paintsAtInit = probe->paints;
        EXPECT_EQ(25, probe->GetPos().right);
        EXPECT_EQ(fresh, n.sender);
    };
    Manager().SetRootControl(fresh);
    ::InvalidateRect(host->Hwnd(), NULL, FALSE);
    host->Paint();
    ::InvalidateRect(host->Hwnd(), NULL, FALSE);
    host->Paint();
    EXPECT_EQ(1, layouts);
    EXPECT_EQ(0, paintsAtInit);
    EXPECT_EQ(2, probe->paints);
}

TEST_F(ManagerPaint, TreeIsPaintedThroughTheOffscreenBitmapWithOverlaysOnTop) {
    root->fill = RGB(0, 0, 255);
    a->fill = RGB(0, 255, 0);
    b->overlay = RGB(255, 255, 0);
    Manager().AddPostPaintControl(b);
    ::InvalidateRect(host->Hwnd(), NULL, FALSE);
    host->Paint();
    EXPECT_EQ(RGB(0, 0, 255), host->PixelAt(5, 5));
    EXPECT_EQ(RGB(0, 255, 0), host->PixelAt(30, 20));
    EXPECT_EQ(RGB(255, 255, 0), host->PixelAt(90, 20));
    // Only the update rectangle is painted again.
    a->fill = RGB(255, 0, 0);
    RECT part = {10, 10, 20, 40};
    ::InvalidateRect(host->Hwnd(), &part, FALSE);
    host->Paint();
    EXPECT_EQ(RGB(255, 0, 0), host->PixelAt(15, 20));
    EXPECT_EQ(RGB(0, 255, 0), host->PixelAt(30, 20));
}

TEST_F(ManagerPaint, ShowDirtyFramesTheUpdateRectangleInRed) {
    root->fill = RGB(255, 255, 255);
    Manager().SetShowDirty(true);
    RECT part = {100, 100, 150, 140};
    ::InvalidateRect(host->Hwnd(), &part, FALSE);
    host->Paint();
    EXPECT_EQ(RGB(220, 0, 0), host->PixelAt(100, 100));
    EXPECT_EQ(RGB(220, 0, 0), host->PixelAt(149, 139));
    EXPECT_EQ(RGB(255, 255, 255), host->PixelAt(101, 101));
}

TEST_F(ManagerPaint, SizeMessageLaysTheRootOutAgain) {
    ::SetWindowPos(host->Hwnd(), NULL, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
    host->Paint();
    EXPECT_EQ(400, root->GetPos().right);
    EXPECT_EQ(300, root->GetPos().bottom);
}

// -------------------------------------------------- reflection, dispatch

TEST(ManagerMessages, CommandsAndNotificationsAreReflectedToTheChildThatSentThem) {
    CHostWindow host;
    UINT got = 0;
    CHostWindow child(10, 10);
    child.onMessage = [&](UINT msg, WPARAM, LPARAM, LRESULT& result) {
        if (msg < UIMsgReflect || msg >= UIMsgReflect + 0x1000)
            return false;
        got = msg;
        result = 77;
        return true;
    };
    EXPECT_EQ(77, host.Send(WM_COMMAND, 0, reinterpret_cast<LPARAM>(child.Hwnd())));
    EXPECT_EQ(0x2111u, got);
    NMHDR header = {child.Hwnd(), 1, 0};
    EXPECT_EQ(77, host.Send(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)));
    EXPECT_EQ(0x204Eu, got);
    got = 0;
    host.Send(WM_NOTIFY, 1, 0);  // no header: handled, nothing sent
    EXPECT_EQ(0u, got);
}

TEST(ManagerMessages, QueuedMessagesOfChildWindowsReachTheAncestorsManager) {
    CHostWindow host;
    HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, host.Hwnd(),
                                  NULL, NULL, NULL);
    struct CAccel : ITranslateAccelerator {
        UINT seen = 0;
        LRESULT TranslateAccelerator(MSG* msg) override {
            seen = msg->message;
            return msg->message == WM_KEYDOWN && msg->wParam == VK_F5 ? 0 : 1;
        }
    } accel;
    host.Manager().AddTranslateAccelerator(&accel);
    MSG msg = {edit, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    EXPECT_TRUE(CManagerUI::PreDispatchMessage(&msg));
    msg.wParam = 'A';
    EXPECT_FALSE(CManagerUI::PreDispatchMessage(&msg));
    EXPECT_EQ(static_cast<UINT>(WM_KEYDOWN), accel.seen);
    MSG other = {::GetDesktopWindow(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    EXPECT_FALSE(CManagerUI::PreDispatchMessage(&other));
    EXPECT_TRUE(host.Manager().RemoveTranslateAccelerator(&accel));
    EXPECT_FALSE(host.Manager().RemoveTranslateAccelerator(&accel));
    ::DestroyWindow(edit);
}

TEST(ManagerMessages, WindowSettingsReachTheHostWindow) {
    CHostWindow host;
    host.Manager().SetInitialSize(250, 150);  // no root yet: the window follows
    RECT rc;
    ::GetWindowRect(host.Hwnd(), &rc);
    EXPECT_EQ(250, rc.right - rc.left);
    host.Manager().SetMinInfo(120, 0);
    host.Manager().SetMaxInfo(0, 400);
    MINMAXINFO info = {};
    info.ptMinTrackSize = {1, 2};
    info.ptMaxTrackSize = {3, 4};
    LRESULT lRes = 0;
    EXPECT_FALSE(host.Manager().HandleWindowMessage(WM_GETMINMAXINFO, 0,
                                                    reinterpret_cast<LPARAM>(&info), lRes));
    EXPECT_EQ(120, info.ptMinTrackSize.x);
    EXPECT_EQ(2, info.ptMinTrackSize.y);
    EXPECT_EQ(3, info.ptMaxTrackSize.x);
    EXPECT_EQ(400, info.ptMaxTrackSize.y);
    host.Manager().SetAlpha(300);
    EXPECT_EQ(255, host.Manager().GetAlpha());
    host.Manager().SetAlpha(128);
    EXPECT_TRUE(::GetWindowLongA(host.Hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
}
