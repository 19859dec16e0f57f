// Keys as a keyboard user types them: queued for the window that has the
// keyboard focus and taken from the queue by the framework's own message
// loop, with focus, clicks, scroll positions, places and texts read back.
// The loop ends when the queue is empty, before the paint: keys typed
// together meet a layout that is still pending, as fast typing does when a
// live figure changes a label's size.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UIEdit.h"
#include "UILabel.h"
#include "UIMessageBox.h"
#include "UITabLayout.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace ProbeUI;
using namespace controltest;

namespace {

const WPARAM kTab = VK_TAB;
const WPARAM kSpace = VK_SPACE;

void HoldShift(bool down) {
    BYTE state[256];
    ::GetKeyboardState(state);
    state[VK_SHIFT] = down ? 0x80 : 0;
    ::SetKeyboardState(state);
}

// Queues the keys (down, up) for the window with the keyboard focus and
// lets the framework's loop handle them; Shift is held for all of them.
void Type(const std::vector<WPARAM>& keys, bool shift = false) {
    HWND focus = ::GetFocus();
    HoldShift(shift);
    for (WPARAM key : keys) {
        ::PostMessageA(focus, WM_KEYDOWN, key, 0x00000001);
        ::PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
    }
    ::PostQuitMessage(0);
    CManagerUI::MessageLoop();
    HoldShift(false);
}

CButtonUI* Button(const char* name, int height = 30) {
    CButtonUI* button = new CButtonUI;
    button->SetName(name);
    button->SetText(name);
    button->SetFixedHeight(height);
    return button;
}

// A window of tab stops, top to bottom:
//   b0
//   panel:  b1, edit ("abc"), option o1
//   b2
//   box:    s0 .. s4, 30 high each, in a view 60 high with a vertical bar
//   b3
//   pages:  page 0 (button p0) shown, page 1 (button p1) not
struct KeyWindow {
    KeyWindow() : host(320, 420), clicks("click") {
        root = new CVerticalLayoutUI;
        root->Add(Button("b0"));
        panel = new CVerticalLayoutUI;
        panel->SetName("panel");
        panel->SetFixedHeight(90);
        panel->Add(Button("b1"));
        edit = new CEditUI;
        edit->SetName("edit");
        edit->SetText("abc");
        edit->SetFixedHeight(30);
        panel->Add(edit);
        COptionUI* option = new COptionUI;
        option->SetName("o1");
        option->SetFixedHeight(30);
        panel->Add(option);
        root->Add(panel);
        root->Add(Button("b2"));
        box = new CVerticalLayoutUI;
        box->SetName("box");
        box->SetFixedHeight(60);
        box->EnableScrollBar(true, false);
        for (const char* name : {"s0", "s1", "s2", "s3", "s4"}) box->Add(Button(name));
        root->Add(box);
        root->Add(Button("b3"));
        pages = new CTabLayoutUI;
        pages->SetName("pages");
        pages->SetFixedHeight(30);
        pages->Add(Button("p0"));
        pages->Add(Button("p1"));
        root->Add(pages);
        Manager().SetRootControl(root);
        Manager().AddNotifyListener(&clicks);
        winharness::ActivateWindow(host.Hwnd());
        host.Paint();
        Settle();
    }
    ~KeyWindow() { Manager().RemoveNotifyListener(&clicks); }

    CManagerUI& Manager() { return host.Manager(); }
    CControlUI* Find(const char* name) { return Manager().FindControl(name); }
    std::string Focus() {
        CControlUI* focus = Manager().GetFocus();
        return focus != nullptr ? focus->GetName().GetData() : "(none)";
    }
    // The names of the controls clicked since the last call.
    std::string Clicks() {
        std::string out;
        for (const TUINotify& n : clicks.m_seen)
            out += (out.empty() ? "" : " ") + std::string(n.sender->GetName().GetData());
        clicks.m_seen.clear();
        return out;
    }
    // The focus by code, painted, native windows of an earlier focus closed.
    void FocusOn(const char* name) {
        Manager().SetFocus(name != nullptr ? Find(name) : nullptr);
        Settle();
    }
    void Settle() {
        host.Paint();
        winharness::PumpMessages(30);
        host.Paint();
        clicks.m_seen.clear();
    }
    // A size changed since the last paint: a layout waits for the next one.
    void MakeLayoutPending() {
        CControlUI* b0 = Find("b0");
        b0->SetFixedHeight(b0->GetFixedHeight() == 30 ? 31 : 30);
    }
    // The native window of the edit while it has one.
    HWND Native() { return ::FindWindowExA(host.Hwnd(), nullptr, "EditWnd", nullptr); }

    HostWindow host;
    NotifyRecorder clicks;
    CVerticalLayoutUI* root;
    CVerticalLayoutUI* panel;
    CEditUI* edit;
    CVerticalLayoutUI* box;
    CTabLayoutUI* pages;
};

}  // namespace

// Tab and Shift+Tab move before the next key acts, whether a layout waits
// or not: two Tabs move twice, and Space after a Tab clicks the control the
// Tab reached, not the one it left.
TEST(KeyOrder, KeysActInTheOrderTypedWithALayoutPendingOrNot) {
    KeyWindow w;
    struct Case {
        const char* from;
        bool shift;
        std::vector<WPARAM> keys;
        const char* focus;
        const char* clicks;
    } cases[] = {
        {"b0", false, {kTab, kTab}, "edit", ""},
        {"b0", false, {kTab, kSpace}, "b1", "b1"},
        {"s4", false, {kTab, kTab, kSpace}, "p0", "p0"},
        {"p0", false, {kTab, kSpace}, "b0", "b0"},  // wraps
        {"b2", true, {kTab, kTab, kSpace}, "edit", ""},
        {"o1", true, {kTab, kTab, kSpace}, "b1", "b1"},
        {"b0", true, {kTab, kSpace}, "p0", "p0"},  // wraps back
    };
    for (bool pending : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.shift ? "Shift+" : "") + "Tab x" +
                                     std::to_string(c.keys.size()) + " from " + c.from +
                                     (pending ? ", a layout pending" : "");
            w.FocusOn(c.from);
            ASSERT_EQ(c.from, w.Focus()) << what;
            if (pending)
                w.MakeLayoutPending();
            Type(c.keys, c.shift);
            EXPECT_EQ(c.focus, w.Focus()) << what << ", before the paint";
            EXPECT_EQ(c.clicks, w.Clicks()) << what;
            w.host.Paint();
            EXPECT_EQ(c.focus, w.Focus()) << what << ", after the paint";
        }
    }
}

// A move that code asked for while a layout waits (the focus given to a
// control after the layout, or to the next tab stop) is done before a key
// typed next acts.
TEST(KeyOrder, AFocusMoveAskedByCodeIsDoneBeforeTheNextKey) {
    KeyWindow w;
    w.FocusOn("b0");
    w.Manager().SetFocusDeferred(w.Find("b2"));
    Type({kSpace});
    EXPECT_EQ("b2", w.Focus());
    EXPECT_EQ("b2", w.Clicks());

    w.FocusOn("b1");
    w.MakeLayoutPending();
    w.Manager().MoveFocus(true);
    Type({kTab});
    EXPECT_EQ("o1", w.Focus()) << "the waiting move, then the Tab";
}

// A control that stops showing or taking input loses the focus, and no key
// typed afterwards acts on it; Tab goes on from the first tab stop, past
// it. Each kind of control, each way.
TEST(KeyOrder, AControlThatStopsShowingOrTakingInputLosesTheFocusAndItsKeys) {
    enum Way { Hide, HideParent, SwitchPage, TakeOut, Delete, Disable, DisableParent };
    const struct {
        Way way;
        const char* name;
    } ways[] = {
        {Hide, "hidden"},
        {HideParent, "its container hidden"},
        {SwitchPage, "its page switched away"},
        {TakeOut, "taken out"},
        {Delete, "deleted"},
        {Disable, "disabled"},
        {DisableParent, "its container disabled"},
    };
    for (const char* kind : {"b1", "edit", "o1"}) {
        for (const auto& way : ways) {
            const std::string what = std::string(kind) + " " + way.name;
            KeyWindow w;
            // The panel as page 0 of the tab layout, whose page 1 is p1.
            w.root->SetAutoDestroy(false);
            w.root->Remove(w.panel);
            w.root->SetAutoDestroy(true);
            w.pages->AddAt(w.panel, 0);
            w.pages->SetFixedHeight(90);
            w.pages->SelectItem(0);
            w.Settle();
            CControlUI* control = w.Find(kind);
            w.FocusOn(kind);
            ASSERT_EQ(kind, w.Focus()) << what;
            if (control == w.edit) {
                ASSERT_NE(nullptr, w.Native()) << what;
            }
            CControlUI* kept = nullptr;
            switch (way.way) {
                case Hide:
                    control->SetVisible(false);
                    break;
                case HideParent:
                    w.panel->SetVisible(false);
                    break;
                case SwitchPage:
                    w.pages->SelectItem(1);
                    break;
                case TakeOut:
                    w.panel->SetAutoDestroy(false);
                    w.panel->Remove(control);
                    kept = control;
                    break;
                case Delete:
                    // Deleted by the clean-up message that the removal posts.
                    w.panel->Remove(control);
                    winharness::PumpMessages(30);
                    break;
                case Disable:
                    control->SetEnabled(false);
                    break;
                case DisableParent:
                    w.panel->SetEnabled(false);
                    break;
            }
            EXPECT_NE(kind, w.Focus()) << what << ": it keeps the focus";
            const bool inTree = way.way != TakeOut && way.way != Delete;
            if (inTree) {
                EXPECT_FALSE(control->IsFocused()) << what;
                // Nor may code or a click give it the focus again.
                control->SetFocus();
                EXPECT_NE(kind, w.Focus()) << what << ": focused again";
            }
            winharness::PumpMessages(30);
            if (control == w.edit && inTree) {
                EXPECT_EQ(nullptr, w.Native()) << what << ": its native window stays open";
                Type({'X'});
                EXPECT_EQ("abc", std::string(w.edit->GetText().GetData())) << what;
            }
            Type({kSpace});
            const std::string clicked = w.Clicks();
            EXPECT_EQ(std::string::npos, clicked.find(kind)) << what << ": Space clicked it";
            // Tab from here skips it.
            w.FocusOn(nullptr);
            for (int i = 0; i < 14; ++i) {
                Type({kTab});
                EXPECT_NE(kind, w.Focus()) << what << ": Tab reached it";
            }
            delete kept;
        }
    }
}

// Tab and Shift+Tab visit every control that shows and takes input, in
// order, and wrap both ways; what is hidden, disabled, inside a hidden or
// disabled container or on a page not shown is passed by. A window with
// no tab stop takes Tab quietly.
TEST(KeyOrder, TabAndShiftTabPassByWhatCannotTakeTheFocusAndWrap) {
    KeyWindow w;
    w.Find("b1")->SetVisible(false);
    w.Find("o1")->SetEnabled(false);
    w.box->SetEnabled(false);
    w.Find("b2")->SetEnabled(false);
    w.Settle();
    const std::vector<std::string> order = {"b0", "edit", "b3", "p0"};
    w.FocusOn("p0");
    for (size_t i = 0; i < order.size() * 2; ++i) {
        Type({kTab});
        EXPECT_EQ(order[i % order.size()], w.Focus()) << "Tab " << i + 1;
    }
    w.FocusOn("b0");
    for (size_t i = 1; i <= order.size() * 2; ++i) {
        Type({kTab}, true);
        EXPECT_EQ(order[(order.size() * 2 - i) % order.size()], w.Focus()) << "Shift+Tab " << i;
    }
    w.panel->SetVisible(false);
    w.pages->SelectItem(1);
    w.Settle();
    w.FocusOn("b3");
    Type({kTab});
    EXPECT_EQ("p1", w.Focus());

    HostWindow bare(200, 100);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CLabelUI* label = new CLabelUI;
    label->SetText("no tab stop");
    root->Add(label);
    bare.Manager().SetRootControl(root);
    winharness::ActivateWindow(bare.Hwnd());
    bare.Paint();
    for (bool shift : {false, true}) {
        Type({kTab, kTab}, shift);
        EXPECT_EQ(nullptr, bare.Manager().GetFocus());
        EXPECT_TRUE(::IsWindow(bare.Hwnd()));
    }
}

// The control a Tab reaches is scrolled into view: the smallest scroll
// that shows it whole; one that shows already does not move the view.
TEST(KeyOrder, TabScrollsTheControlItReachesIntoView) {
    KeyWindow w;
    struct Case {
        const char* from;
        int scroll;  // the box's position before
        bool shift;
        const char* focus;
        int after;  // and after
    } cases[] = {
        {"b2", 0, false, "s0", 0},   {"s2", 0, false, "s3", 60}, {"s1", 60, false, "s2", 60},
        {"s1", 90, true, "s0", 0},   {"b3", 0, true, "s4", 90},  {"s3", 0, true, "s2", 30},
        {"s4", 90, false, "b3", 90}, {"p0", 30, true, "b3", 30},
    };
    for (bool pending : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.shift ? "Shift+Tab" : "Tab") + " from " +
                                     c.from + " at " + std::to_string(c.scroll) +
                                     (pending ? ", a layout pending" : "");
            w.FocusOn(c.from);
            w.box->SetScrollPos(SIZE{0, c.scroll});
            w.Settle();
            ASSERT_EQ(c.scroll, w.box->GetScrollPos().cy) << what;
            if (pending)
                w.MakeLayoutPending();
            Type({kTab, kSpace}, c.shift);
            EXPECT_EQ(c.focus, w.Focus()) << what;
            EXPECT_EQ(c.after, w.box->GetScrollPos().cy) << what;
            EXPECT_EQ(c.focus, w.Clicks()) << what;
            w.host.Paint();
            EXPECT_EQ(c.after, w.box->GetScrollPos().cy) << what << ", after the paint";
            // Where it shows: inside the box's view, bar excluded.
            const RECT place = w.Find(c.focus)->GetPos();
            const RECT view = w.box->GetPos();
            if (c.focus[0] == 's') {
                EXPECT_GE(place.top, view.top) << what;
                EXPECT_LE(place.bottom, view.bottom) << what;
            }
        }
    }
}

// A control taller than its view shows its top; each scrolling container
// above it scrolls, the inner one first.
TEST(KeyOrder, TabScrollsEveryContainerAboveAndATallControlShowsItsTop) {
    HostWindow host(320, 240);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CVerticalLayoutUI* outer = new CVerticalLayoutUI;
    outer->SetFixedHeight(100);
    outer->EnableScrollBar(true, false);
    outer->Add(Button("t0", 80));
    CVerticalLayoutUI* inner = new CVerticalLayoutUI;
    inner->SetFixedHeight(60);
    inner->EnableScrollBar(true, false);
    inner->Add(Button("u0", 30));
    inner->Add(Button("u1", 100));
    inner->Add(Button("u2", 30));
    outer->Add(inner);
    outer->Add(Button("t1", 80));
    root->Add(outer);
    host.Manager().SetRootControl(root);
    winharness::ActivateWindow(host.Hwnd());
    host.Paint();
    host.Manager().SetFocus(host.Manager().FindControl("t0"));
    host.Paint();
    const RECT outerView = outer->GetPos();
    for (const char* name : {"u0", "u1", "u2", "t1"}) {
        Type({kTab});
        CControlUI* focus = host.Manager().GetFocus();
        ASSERT_NE(nullptr, focus);
        EXPECT_EQ(name, std::string(focus->GetName().GetData()));
        const RECT place = focus->GetPos();
        if (name[0] == 'u') {
            const RECT innerView = inner->GetPos();
            if (std::string(name) == "u1") {
                EXPECT_EQ(innerView.top, place.top) << name << ": its top at the view's";
            } else {
                EXPECT_GE(place.top, innerView.top) << name;
                EXPECT_LE(place.bottom, innerView.bottom) << name;
            }
            EXPECT_GE(innerView.top, outerView.top) << name << ": the inner box shows";
            EXPECT_LE(place.top, outerView.bottom) << name;
        } else {
            EXPECT_GE(place.top, outerView.top) << name;
            EXPECT_LE(place.bottom, outerView.bottom) << name;
        }
    }
}

// Tab and Shift+Tab into the edit select its whole text, so typing
// replaces it; a click selects it too; focus given by code keeps the caret
// where the native window puts it, before the text.
TEST(KeyOrder, TabIntoAnEditSelectsItsWholeText) {
    KeyWindow w;
    enum How { ByTab, ByShiftTab, ByCode, ByClick };
    const struct {
        How how;
        bool pending;
        const char* text;
        const char* name;
    } cases[] = {
        {ByTab, false, "x", "Tab"},
        {ByTab, true, "x", "Tab, a layout pending"},
        {ByShiftTab, false, "x", "Shift+Tab"},
        {ByShiftTab, true, "x", "Shift+Tab, a layout pending"},
        {ByCode, false, "xabc", "code"},
        {ByClick, false, "x", "a click"},
    };
    for (const auto& c : cases) {
        w.FocusOn(c.how == ByShiftTab ? "o1" : "b1");
        w.edit->SetText("abc");
        if (c.pending)
            w.MakeLayoutPending();
        switch (c.how) {
            case ByTab:
                Type({kTab});
                break;
            case ByShiftTab:
                Type({kTab}, true);
                break;
            case ByCode:
                w.edit->SetFocus();
                break;
            case ByClick: {
                const RECT rc = w.edit->GetPos();
                w.host.Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
                break;
            }
        }
        ASSERT_EQ("edit", w.Focus()) << c.name;
        ASSERT_NE(nullptr, w.Native()) << c.name;
        ASSERT_EQ(w.Native(), ::GetFocus()) << c.name;
        Type({'X'});
        EXPECT_EQ(c.text, std::string(w.edit->GetText().GetData())) << "focus by " << c.name;
    }
}

// A button's click that shows a message box: once it is closed, the
// window's focused button takes the keys again.
TEST(KeyOrder, AfterAMessageBoxTheFocusedButtonTakesKeysAgain) {
    KeyWindow w;
    int boxes = 0;
    NotifyHook hook("click", w.Find("b1"), [&] {
        if (boxes++ == 0)
            ::MessageBoxA(w.host.Hwnd(), "shown", "key order box", MB_OK);
    });
    w.Manager().AddNotifyListener(&hook);
    std::atomic<bool> stop{false};
    std::thread closer([&] {
        while (!stop) {
            HWND box = winharness::FindProcessWindow("#32770", "key order box");
            if (box != nullptr)
                ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            ::Sleep(20);
        }
    });
    w.FocusOn("b1");
    // Typed without a quit of the loop: a quit would end the box before its
    // OK, and a box so ended leaves its owner disabled, taking no keys.
    HWND focus = ::GetFocus();
    ::PostMessageA(focus, WM_KEYDOWN, kSpace, 0x00000001);
    ::PostMessageA(focus, WM_KEYUP, kSpace, 0xC0000001);
    winharness::PumpUntil(
        [&] {
            return boxes == 1 &&
                   winharness::FindProcessWindow("#32770", "key order box") == nullptr;
        },
        3000);
    EXPECT_EQ(1, boxes);
    EXPECT_TRUE(::IsWindowEnabled(w.host.Hwnd()));
    winharness::ActivateWindow(w.host.Hwnd());
    EXPECT_EQ("b1", w.Focus());
    w.Clicks();
    Type({kSpace});
    EXPECT_EQ(2, boxes);
    EXPECT_EQ("b1", w.Clicks());
    stop = true;
    closer.join();
    w.Manager().RemoveNotifyListener(&hook);
}

// A message box that a button's press shows takes the keys from the moment
// it shows: the key that pressed the button, still held, does nothing
// there - neither its repeats (Return would press "OK") nor its release
// (Space would click it) - and a new press of the same key closes it.
TEST(KeyOrder, AMessageBoxTakesNothingOfAKeyPressedBeforeIt) {
    const char* const caption = "held key box";
    for (WPARAM key : {WPARAM(VK_RETURN), kSpace}) {
        SCOPED_TRACE(key == VK_RETURN ? "Return" : "Space");
        KeyWindow w;
        int boxes = 0;
        int result = -1;
        NotifyHook hook("click", w.Find("b1"), [&] {
            ++boxes;
            result = UIMessageBox(w.host.Hwnd(), "shown", caption, MB_OK);
        });
        w.Manager().AddNotifyListener(&hook);
        w.FocusOn("b1");
        HWND box = nullptr;
        bool stayed = false;
        int ticks = 0;
        winharness::TimerSteps steps({
            [&] { return (box = winharness::FindProcessWindow("#32770", caption)) != nullptr; },
            [&] {
                HWND focus = ::GetFocus();
                for (int i = 0; i < 4; ++i) ::PostMessageA(focus, WM_KEYDOWN, key, 0x40000001);
                ::PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
                return true;
            },
            [&] { return ++ticks == 6; },
            [&] {
                stayed = ::IsWindow(box) != FALSE;
                if (stayed) {
                    HWND focus = ::GetFocus();
                    ::PostMessageA(focus, WM_KEYDOWN, key, 0x00000001);
                    ::PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
                }
                return true;
            },
            // A box the keys left open is closed, so the test goes on.
            [&] {
                if (::IsWindow(box) && ++ticks < 40)
                    return false;
                if (::IsWindow(box))
                    ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
                return true;
            },
        });
        HWND focus = ::GetFocus();
        ::PostMessageA(focus, WM_KEYDOWN, key, 0x00000001);
        winharness::PumpUntil([&] { return steps.Done() && !::IsWindow(box); }, 6000);
        EXPECT_EQ(1, boxes);
        EXPECT_TRUE(stayed) << "the held key closed the box";
        EXPECT_EQ(IDOK, result) << "a new press did not close the box";
        EXPECT_TRUE(::IsWindowEnabled(w.host.Hwnd()));
        w.Manager().RemoveNotifyListener(&hook);
    }
}

// Across, as down: a row wider than its view scrolls by the smallest step
// that shows the button a Tab reaches.
TEST(KeyOrder, TabScrollsARowAcross) {
    HostWindow host(320, 120);
    CVerticalLayoutUI* root = new CVerticalLayoutUI;
    CHorizontalLayoutUI* row = new CHorizontalLayoutUI;
    row->SetFixedHeight(60);
    row->SetFixedWidth(150);
    row->EnableScrollBar(false, true);
    for (const char* name : {"h0", "h1", "h2", "h3", "h4"}) {
        CButtonUI* button = Button(name);
        button->SetFixedWidth(60);
        row->Add(button);
    }
    root->Add(row);
    host.Manager().SetRootControl(root);
    winharness::ActivateWindow(host.Hwnd());
    host.Paint();
    ASSERT_EQ(150, row->GetScrollRange().cx);
    // h0 0..60, h1 60..120, h2 120..180, h3 180..240, h4 240..300; view 150.
    const struct {
        bool shift;
        const char* focus;
        int scroll;
    } steps[] = {{false, "h1", 0},  {false, "h2", 30}, {false, "h3", 90}, {false, "h4", 150},
                 {true, "h3", 150}, {true, "h2", 120}, {true, "h1", 60},  {true, "h0", 0}};
    host.Manager().SetFocus(host.Manager().FindControl("h0"));
    for (const auto& step : steps) {
        Type({kTab}, step.shift);
        CControlUI* focus = host.Manager().GetFocus();
        ASSERT_NE(nullptr, focus);
        EXPECT_EQ(step.focus, std::string(focus->GetName().GetData()));
        EXPECT_EQ(step.scroll, row->GetScrollPos().cx) << step.focus;
    }
}
