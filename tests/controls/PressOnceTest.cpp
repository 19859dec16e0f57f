// One press is one action, and a disabled control acts not, in a real
// window under Xvfb driven by key and mouse messages: a held Return or
// Space presses a button, option or check box once, and a key pressed in
// another window does nothing here, its repeats as its release; a press or
// drag under way ends without its action when the control, or the panel it
// is in, is disabled; a focused control that hides or is disabled hands the
// focus on to the next control that takes it, as Tab would.
//
// The window: a panel holding a button, an option, a check box and a
// slider, and a last button below the panel.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIButton.h"
#include "UIProgress.h"

#include "ControlTestSupport.h"
#include "WindowHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ProbeUI;
using namespace controltest;

namespace {

// lParam bits of a key message: the key was down before (an auto-repeat),
// and the key is being released.
const LPARAM kWasDown = 0x40000000;
const LPARAM kReleased = static_cast<LPARAM>(0xC0000000u);

struct Window {
    Window() : host(300, 240), clicks("click"), values("valuechanged") {
        root = new CVerticalLayoutUI;
        panel = new CVerticalLayoutUI;
        panel->SetFixedHeight(150);
        button = Add(new CButtonUI, "button", 30);
        option = Add(new COptionUI, "option", 30);
        check = Add(new CCheckBoxUI, "check", 30);
        slider = new CSliderUI;
        slider->SetFixedHeight(20);
        slider->SetFixedWidth(210);
        panel->Add(slider);
        last = new CButtonUI;
        last->SetName("last");
        last->SetFixedHeight(30);
        root->Add(panel);
        root->Add(last);
        host.Manager().SetRootControl(root);
        host.Manager().AddNotifyListener(&clicks);
        host.Manager().AddNotifyListener(&values);
        winharness::ActivateWindow(host.Hwnd());
        Settle();
        host.Manager().SetFocus(nullptr);
        Settle();
    }
    ~Window() {
        host.Manager().RemoveNotifyListener(&clicks);
        host.Manager().RemoveNotifyListener(&values);
    }
    CButtonUI* Add(CButtonUI* control, const char* name, int height) {
        control->SetName(name);
        control->SetFixedHeight(height);
        panel->Add(control);
        return control;
    }
    void Settle() {
        host.Pump();
        host.Paint();
        RunLoop(40);
    }
    std::string Focus() {
        CControlUI* focus = host.Manager().GetFocus();
        return focus != nullptr ? focus->GetName().GetData() : "(none)";
    }
    size_t ClicksOf(CControlUI* control) const {
        size_t n = 0;
        for (const TUINotify& msg : clicks.m_seen) n += msg.sender == control;
        return n;
    }
    POINT Centre(CControlUI* control) const {
        const RECT& rc = control->GetPos();
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    void Mouse(UINT msg, POINT pt, WPARAM keys = 0) {
        winharness::SendMouse(host.Hwnd(), msg, pt.x, pt.y, keys);
    }

    HostWindow host;
    NotifyRecorder clicks;
    NotifyRecorder values;
    CVerticalLayoutUI* root;
    CVerticalLayoutUI* panel;
    CButtonUI* button;
    CButtonUI* option;
    CButtonUI* check;
    CSliderUI* slider;
    CButtonUI* last;
};

// A key message as the keyboard makes it, queued for the program's loop or
// sent straight through the window procedure.
void KeyMessage(HWND hwnd, UINT msg, WPARAM key, LPARAM flags, bool queued) {
    const LPARAM lParam = flags | 1 | (static_cast<LPARAM>(::MapVirtualKeyA(key, 0)) << 16);
    if (queued)
        ::PostMessageA(hwnd, msg, key, lParam);
    else
        ::SendMessageA(hwnd, msg, key, lParam);
}

// A key held past the repeat delay: its press (unless it went to another
// window), four auto-repeats, its release.
void HoldKey(HWND hwnd, WPARAM key, bool pressHere, bool queued) {
    if (pressHere)
        KeyMessage(hwnd, WM_KEYDOWN, key, 0, queued);
    for (int i = 0; i < 4; ++i) KeyMessage(hwnd, WM_KEYDOWN, key, kWasDown, queued);
    KeyMessage(hwnd, WM_KEYUP, key, kReleased, queued);
    RunLoop(60);
}

}  // namespace

TEST(PressOnce, AHeldKeyActsOnceAndAKeyPressedElsewhereNotAtAll) {
    Window w;
    const struct {
        const char* key;
        WPARAM vk;
    } keys[] = {{"Space", VK_SPACE}, {"Return", VK_RETURN}};
    CButtonUI* const kinds[] = {w.button, w.option, w.check};
    for (bool queued : {true, false}) {
        for (const auto& key : keys) {
            for (CButtonUI* control : kinds) {
                const std::string what = std::string(key.key) + " on " +
                                         control->GetName().GetData() +
                                         (queued ? ", queued" : ", through the window procedure");
                control->SetFocus();
                w.Settle();
                ASSERT_EQ(w.Focus(), control->GetName().GetData()) << what;
                const size_t before = w.ClicksOf(control);
                HoldKey(w.host.Hwnd(), key.vk, true, queued);
                EXPECT_EQ(w.ClicksOf(control) - before, 1u) << what << ": held";
                HoldKey(w.host.Hwnd(), key.vk, false, queued);
                EXPECT_EQ(w.ClicksOf(control) - before, 1u) << what << ": pressed elsewhere";
            }
        }
    }
    // A key pressed here and still held when the keys left for another
    // window: what comes back is that window's key. Tab moves on its
    // repeats, so a repeat taken here would show.
    w.button->SetFocus();
    w.Settle();
    KeyMessage(w.host.Hwnd(), WM_KEYDOWN, VK_TAB, 0, true);
    RunLoop(60);
    ASSERT_EQ(w.Focus(), "option");
    w.host.Send(WM_KILLFOCUS, 0, 0);
    w.host.Send(WM_SETFOCUS, 0, 0);
    HoldKey(w.host.Hwnd(), VK_TAB, false, true);
    EXPECT_EQ(w.Focus(), "option") << "a held key that went to another window moved the focus";
}

// A press or drag under way when the control or its panel is disabled: no
// click, no value, no "valuechanged", and nothing follows the pointer
// afterwards. Enabled again, a new press acts as ever.
TEST(PressOnce, APressOrDragEndsWithoutItsActionWhenDisabled) {
    struct Case {
        const char* what;
        bool slider;
        bool viaPanel;
    } cases[] = {
        {"the slider", true, false},
        {"the slider's panel", true, true},
        {"the button", false, false},
        {"the button's panel", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        CControlUI* control = c.slider ? static_cast<CControlUI*>(w.slider) : w.button;
        CControlUI* disabled = c.viaPanel ? static_cast<CControlUI*>(w.panel) : control;
        const RECT track = w.slider->GetPos();
        const RECT thumb = w.slider->GetThumbRect();
        const POINT start =
            c.slider ? POINT{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2}
                     : w.Centre(w.button);
        const POINT atEnd = {track.right - 2, (track.top + track.bottom) / 2};
        const POINT mid = {(track.left + track.right) / 2, atEnd.y};
        const POINT end = c.slider ? atEnd : start;

        w.Mouse(WM_MOUSEMOVE, start);
        w.Mouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
        if (c.slider)
            w.Mouse(WM_MOUSEMOVE, mid, MK_LBUTTON);
        const int dragged = w.slider->GetValue();
        disabled->SetEnabled(false);
        w.Mouse(WM_MOUSEMOVE, end, MK_LBUTTON);
        w.Mouse(WM_LBUTTONUP, end);
        w.Settle();
        EXPECT_EQ(w.clicks.m_seen.size(), 0u) << "a click";
        EXPECT_EQ(w.values.m_seen.size(), 0u) << "a value changed";
        EXPECT_EQ(w.slider->GetValue(), dragged) << "the slider jumped to the pointer";

        // A press on the disabled slider takes no value either.
        if (!w.slider->IsEnabledInTree()) {
            w.Mouse(WM_LBUTTONDOWN, atEnd, MK_LBUTTON);
            w.Mouse(WM_LBUTTONUP, atEnd);
            EXPECT_EQ(w.slider->GetValue(), dragged) << "a disabled slider took a value";
        }

        disabled->SetEnabled(true);
        w.Mouse(WM_MOUSEMOVE, mid);
        w.Mouse(WM_MOUSEMOVE, start);
        EXPECT_EQ(w.slider->GetValue(), dragged) << "enabled again, it follows the pointer";
        EXPECT_EQ(w.values.m_seen.size(), 0u);

        w.Mouse(WM_LBUTTONDOWN, w.Centre(control), MK_LBUTTON);
        w.Mouse(WM_LBUTTONUP, w.Centre(control));
        EXPECT_EQ(c.slider ? w.values.m_seen.size() : w.clicks.m_seen.size(), 1u)
            << "a new press does not act";
    }
}

// The focused control hides or is disabled, itself or through its panel:
// the focus goes on to the next control that takes it (the option after the
// button, the last button after the panel), and Space presses that one.
TEST(PressOnce, AFocusWhoseControlGoesIsHandedOn) {
    struct Case {
        const char* what;
        bool panel;
        std::function<void(CControlUI*)> take;
        std::function<void(CControlUI*)> giveBack;
        const char* next;
    } cases[] = {
        {"button disabled", false, [](CControlUI* c) { c->SetEnabled(false); },
         [](CControlUI* c) { c->SetEnabled(true); }, "option"},
        {"panel disabled", true, [](CControlUI* c) { c->SetEnabled(false); },
         [](CControlUI* c) { c->SetEnabled(true); }, "last"},
        {"button hidden", false, [](CControlUI* c) { c->SetVisible(false); },
         [](CControlUI* c) { c->SetVisible(true); }, "option"},
        {"panel hidden", true, [](CControlUI* c) { c->SetVisible(false); },
         [](CControlUI* c) { c->SetVisible(true); }, "last"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        CControlUI* target = c.panel ? static_cast<CControlUI*>(w.panel) : w.button;
        w.button->SetFocus();
        w.Settle();
        ASSERT_EQ(w.Focus(), "button");
        c.take(target);
        w.Settle();
        EXPECT_EQ(w.Focus(), c.next) << "the focus after the change";
        CControlUI* next = w.host.Manager().FindControl(c.next);
        const size_t before = w.ClicksOf(next);
        KeyMessage(w.host.Hwnd(), WM_KEYDOWN, VK_SPACE, 0, true);
        KeyMessage(w.host.Hwnd(), WM_KEYUP, VK_SPACE, kReleased, true);
        RunLoop(60);
        EXPECT_EQ(w.ClicksOf(next) - before, 1u) << "Space pressed nothing";
        // Given back, the control finds the focus where it went.
        c.giveBack(target);
        w.Settle();
        EXPECT_EQ(w.Focus(), c.next);
    }
}
