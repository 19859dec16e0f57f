// The button, option and check box: press, drag and release; keys; the
// disabled state; which state image shows (read back from pixels); option
// groups and their notifications; handlers that delete the control they
// were sent by.
#include "UICommon.h"

#include "UIBuilder.h"
#include "UIButton.h"
#include "UIContainer.h"

#include "../core/RenderTestSupport.h"
#include "ControlTestSupport.h"
#include "PngWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ProbeUI;
using namespace controltest;

namespace {

// A button of 100 x 40 at (10, 10) on a host window, with "click" and
// "selectchanged" recorders.
template <class T>
struct Clickable {
    // The control spans (10,10) to (110,50), so the default point (50,30) is inside and x 150 is
    // outside.
    Clickable() : host(200, 100), clicks("click"), changes("selectchanged") {
        host.Manager().AddNotifyListener(&clicks);
        host.Manager().AddNotifyListener(&changes);
        Attach(host, &control, Rc(10, 10, 110, 50));
    }
    // The recorders are destroyed before the host, so they must leave its listener list first.
    ~Clickable() {
        host.Manager().RemoveNotifyListener(&clicks);
        host.Manager().RemoveNotifyListener(&changes);
    }
    // Events go straight to the control, not through the window.
    void Send(int kind, int x = 50, int y = 30) {
        TUIEvent e = Event(kind, x, y);
        control.ReceiveEvent(e);
    }
    void Key(char key) {
        TUIEvent e = Event(EventKeyDown);
        e.key = key;
        control.ReceiveEvent(e);
    }
    // Both at (50,30), inside the rectangle, so this makes one click.
    void Click() {
        Send(EventButtonDown);
        Send(EventButtonUp);
    }
    HostWindow host;
    NotifyRecorder clicks;
    NotifyRecorder changes;
    // Declared last, so destroyed first, while the host still exists.
    T control;
};

}  // namespace

TEST(Button, PressDragAndRelease) {
    Clickable<CButtonUI> b;
    // A press inside both pushes and captures.
    b.Send(EventButtonDown);
    EXPECT_EQ(UIStatePushed | UIStateCaptured, b.control.GetButtonState());
    // Dragging out keeps the capture but drops the pushed look; dragging back restores it.
    b.Send(EventMouseMove, 150, 30);
    EXPECT_EQ(static_cast<UINT>(UIStateCaptured), b.control.GetButtonState());
    b.Send(EventMouseMove, 20, 20);
    EXPECT_EQ(UIStatePushed | UIStateCaptured, b.control.GetButtonState());
    b.Send(EventMouseMove, 150, 30);
    // Releasing outside clears the state and sends no click.
    b.Send(EventButtonUp, 150, 30);
    EXPECT_EQ(0u, b.control.GetButtonState());
    EXPECT_TRUE(b.clicks.m_seen.empty());

    b.Click();
    ASSERT_EQ(1u, b.clicks.m_seen.size());
    EXPECT_EQ(&b.control, b.clicks.m_seen[0].sender);
    EXPECT_EQ(0u, b.control.GetButtonState());

    // A press outside the rectangle does not capture.
    b.Send(EventButtonDown, 150, 30);
    EXPECT_EQ(0u, b.control.GetButtonState());
    b.Send(EventButtonUp);
    EXPECT_EQ(1u, b.clicks.m_seen.size());
}

// Space and Return click, other keys do not: two clicks from three keys.
TEST(Button, KeysHotAndFlags) {
    Clickable<CButtonUI> b;
    EXPECT_EQ(static_cast<UINT>(UIFlagTabStop | UIFlagSetCursor), b.control.GetControlFlags());
    b.Key(VK_SPACE);
    b.Key(VK_RETURN);
    b.Key('a');
    EXPECT_EQ(2u, b.clicks.m_seen.size());
    // Without keyboard input the tab-stop flag goes too, and Space no longer clicks.
    b.control.SetKeyboardEnabled(false);
    b.Key(VK_SPACE);
    EXPECT_EQ(2u, b.clicks.m_seen.size());
    EXPECT_EQ(static_cast<UINT>(UIFlagSetCursor), b.control.GetControlFlags());

    b.Send(EventMouseEnter);
    EXPECT_EQ(static_cast<UINT>(UIStateHot), b.control.GetButtonState());
    b.Send(EventMouseLeave);
    EXPECT_EQ(0u, b.control.GetButtonState());

    // Not mouse-enabled: mouse events pass it by.
    b.control.SetMouseEnabled(false);
    b.Send(EventButtonDown);
    EXPECT_EQ(0u, b.control.GetButtonState());

    // A hidden button does not activate.
    b.control.SetVisible(false);
    EXPECT_FALSE(b.control.Activate());
}

TEST(Button, DisabledDropsItsStateAndIgnoresPresses) {
    Clickable<CButtonUI> b;
    b.Send(EventMouseEnter);
    b.Send(EventButtonDown);
    ASSERT_NE(0u, b.control.GetButtonState());
    // Disabling clears hot and pushed, and the set-cursor flag.
    b.control.SetEnabled(false);
    EXPECT_EQ(0u, b.control.GetButtonState());
    EXPECT_EQ(0u, b.control.GetControlFlags() & UIFlagSetCursor);
    b.Send(EventMouseEnter);
    b.Click();
    EXPECT_EQ(0u, b.control.GetButtonState());
    EXPECT_TRUE(b.clicks.m_seen.empty());
    EXPECT_FALSE(b.control.Activate());
}

TEST(Button, MeasuresItsFontPlusEight) {
    Clickable<CButtonUI> b;
    CLabelUI label;
    Attach(b.host, &label, Rc(0, 0, 10, 10));
    // The button measures 4 taller than a label in the same host, given 100 x 100.
    EXPECT_EQ(label.MeasureSize(SIZE{100, 100}).cy + 4, b.control.MeasureSize(SIZE{100, 100}).cy);
}

// ------------------------------------------------------------- state images

namespace {

// Writes five 4 x 4 solid images, one colour per state, so the colour read back names the image
// drawn.
class ButtonImages : public rendertest::WithResourceFolder {
protected:
    void SetUp() override {
        WithResourceFolder::SetUp();
        Write("n.png", pngfix::SolidPng(4, 4, 0xFFFF0000));  // normal: red
        Write("h.png", pngfix::SolidPng(4, 4, 0xFF00FF00));  // hot: green
        Write("d.png", pngfix::SolidPng(4, 4, 0xFF0000FF));  // disabled: blue
        Write("p.png", pngfix::SolidPng(4, 4, 0xFF000000));  // pushed: black
        Write("s.png", pngfix::SolidPng(4, 4, 0xFFFFFF00));  // selected: yellow
    }
    // The colour at the middle of the control after a paint on white.
    template <class T>
    uint32_t Shown(Clickable<T>& c) {
        dibfix::DibCanvas canvas(200, 100);
        PaintOn(canvas, &c.control);
        return canvas.Rgb(60, 30);
    }
};

}  // namespace

TEST_F(ButtonImages, EachStateShowsItsImageOrFallsBack) {
    Clickable<CButtonUI> b;
    b.control.SetAttribute("normalimage", "n.png");
    b.control.SetAttribute("disabledimage", "d.png");
    EXPECT_EQ(0xFF0000u, Shown(b));

    // Hot without a hot image or colour: the normal image.
    b.Send(EventMouseEnter);
    EXPECT_EQ(0xFF0000u, Shown(b));
    b.control.SetAttribute("hotbkcolor", "#FF00FFFF");
    EXPECT_EQ(0x00FFFFu, Shown(b));
    b.control.SetAttribute("hotimage", "h.png");
    EXPECT_EQ(0x00FF00u, Shown(b));

    // Pushed without a pushed image: the normal one; with one, it.
    b.Send(EventButtonDown);
    EXPECT_EQ(0xFF0000u, Shown(b));
    b.control.SetPushedImage("p.png");
    EXPECT_EQ(0x000000u, Shown(b));
    // Released outside, so no click and the pushed state ends.
    b.Send(EventButtonUp, 150, 30);

    b.control.SetEnabled(false);
    EXPECT_EQ(0x0000FFu, Shown(b));
    // A disabled image that fails to draw is emptied; the normal one shows.
    b.control.SetDisabledImage("missing.png");
    EXPECT_EQ(0xFF0000u, Shown(b));
    EXPECT_STREQ("", b.control.GetDisabledImage());
}

// An option never shows its pushed image, even while pressed.
TEST_F(ButtonImages, OptionShowsSelectionAndNeverThePushedLook) {
    Clickable<COptionUI> o;
    o.control.SetNormalImage("n.png");
    o.control.SetPushedImage("p.png");
    o.Send(EventButtonDown);
    EXPECT_EQ(0xFF0000u, Shown(o));
    o.Send(EventButtonUp, 150, 30);

    // Selected with no selected image or colour shows the normal image.
    o.control.Selected(true);
    EXPECT_EQ(0xFF0000u, Shown(o));  // no selected image, no colour: the button's
    // The colour text is accepted without a leading '#'.
    o.control.SetAttribute("selectedbkcolor", "FF00FF00");
    EXPECT_EQ(0x00FF00u, Shown(o));
    // A selected image beats the selected colour.
    o.control.SetAttribute("selectedimage", "s.png");
    EXPECT_EQ(0xFFFF00u, Shown(o));
    o.control.Selected(false);
    EXPECT_EQ(0xFF0000u, Shown(o));
}

// ------------------------------------------------------------------ options

TEST(Option, UngroupedTogglesGroupedStays) {
    Clickable<COptionUI> o;
    // Ungrouped, each click toggles and sends both "click" and "selectchanged".
    o.Click();
    EXPECT_TRUE(o.control.IsSelected());
    EXPECT_EQ(static_cast<UINT>(UIStateSelected), o.control.GetButtonState());
    o.Click();
    EXPECT_FALSE(o.control.IsSelected());
    EXPECT_EQ(2u, o.clicks.m_seen.size());
    EXPECT_EQ(2u, o.changes.m_seen.size());

    o.control.SetGroup("g");
    // Grouped: the first click selects, the second leaves it selected and sends no
    // "selectchanged", so four clicks and three changes.
    o.Click();
    o.Click();
    EXPECT_TRUE(o.control.IsSelected());
    EXPECT_EQ(4u, o.clicks.m_seen.size());
    EXPECT_EQ(3u, o.changes.m_seen.size());

    // Disabled keeps only the selected bit.
    o.Send(EventMouseEnter);
    o.control.SetEnabled(false);
    EXPECT_EQ(static_cast<UINT>(UIStateSelected), o.control.GetButtonState());
}

TEST(Option, SelectingOneOfAGroupDeselectsTheOthers) {
    HostWindow host(200, 100);
    NotifyRecorder changes("selectchanged");
    host.Manager().AddNotifyListener(&changes);
    COptionUI a, b, c;
    for (COptionUI* o : {&a, &b, &c}) {
        o->SetGroup("g");
        // Joining the manager registers each option in its group, giving three members.
        o->SetManager(&host.Manager(), nullptr, true);
    }
    ASSERT_NE(nullptr, host.Manager().GetOptionGroup("g"));
    EXPECT_EQ(3, host.Manager().GetOptionGroup("g")->GetSize());
    a.Selected(true);
    // Selecting b deselects a; two notifications in all, the second from b.
    b.Selected(true);
    EXPECT_FALSE(a.IsSelected());
    EXPECT_TRUE(b.IsSelected());
    EXPECT_FALSE(c.IsSelected());
    ASSERT_EQ(2u, changes.m_seen.size());
    EXPECT_EQ(&b, changes.m_seen[1].sender);

    // Leaving the group: the others no longer answer to it.
    b.SetGroup("");
    EXPECT_EQ(2, host.Manager().GetOptionGroup("g")->GetSize());
    c.Selected(true);
    EXPECT_TRUE(b.IsSelected());
    host.Manager().RemoveNotifyListener(&changes);
}

TEST(Option, BuiltGroupsAndTheSelectedAttribute) {
    HostWindow host(200, 100);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window><HorizontalLayout>"
        "<Option name=\"a\" group=\"tabs\" selected=\"true\"/>"
        "<Option name=\"b\" group=\"tabs\"/>"
        "<CheckBox name=\"c\" group=\"tabs\" selected=\"true\"/>"
        "<Button name=\"d\" text=\"go\"/>"
        "</HorizontalLayout></Window>",
        NULL, NULL, &host.Manager());
    ASSERT_NE(nullptr, root);
    ASSERT_TRUE(host.Manager().SetRootControl(root));
    COptionUI* a = static_cast<COptionUI*>(host.Manager().FindControl("a"));
    CCheckBoxUI* c = static_cast<CCheckBoxUI*>(host.Manager().FindControl("c"));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("OptionUI", a->GetClassName());
    EXPECT_STREQ("CheckBoxUI", c->GetClassName());
    EXPECT_STREQ("ButtonUI", host.Manager().FindControl("d")->GetClassName());
    // The check box joins the same group as the two options.
    EXPECT_EQ(3, host.Manager().GetOptionGroup("tabs")->GetSize());
    EXPECT_TRUE(c->GetCheck());
    // SetCheck(false) deselects, the same as Selected(false).
    c->SetCheck(false);
    EXPECT_FALSE(c->IsSelected());
    a->Selected(true);
    EXPECT_TRUE(a->IsSelected());

    // The check box answers as an option, not as a check box.
    EXPECT_EQ(nullptr, c->GetInterface("CheckBox"));
    EXPECT_EQ(static_cast<COptionUI*>(c), c->GetInterface("Option"));
    EXPECT_NE(nullptr, c->GetInterface("Button"));
    EXPECT_NE(nullptr, c->GetInterface("Label"));
}

TEST(Option, SelectedTextColourStandsInForOnePaint) {
    Clickable<COptionUI> o;
    dibfix::DibCanvas canvas(200, 100);
    o.control.SetTextColor(0xFF0000FF);
    o.control.SetSelectedTextColor(0xFFFF0000);
    o.control.Selected(true);
    // With empty text the normal colour is left in place after painting.
    PaintOn(canvas, &o.control);  // empty text
    EXPECT_EQ(0xFF0000FFu, o.control.GetTextColor());
    o.control.SetText("MMM");
    PaintOn(canvas, &o.control);
    // After painting text the getter returns the normal blue again, yet the ink is red and none is
    // blue.
    EXPECT_EQ(0xFF0000FFu, o.control.GetTextColor());
    EXPECT_GT(FindInk(canvas, Reddish).count, 0);
    EXPECT_EQ(0, FindInk(canvas, Bluish).count);
    // The getter turns 0 into the manager's default colour.
    o.control.SetSelectedTextColor(0);
    EXPECT_EQ(o.host.Manager().GetDefaultFontColor(), o.control.GetSelectedTextColor());
}

// Text ink follows the state: blue normal, red hot, green pushed.
TEST(Button, TextColourFollowsTheState) {
    Clickable<CButtonUI> b;
    dibfix::DibCanvas canvas(200, 100);
    b.control.SetText("MMM");
    b.control.SetTextColor(0xFF0000FF);
    b.control.SetHotTextColor(0xFFFF0000);
    b.control.SetPushedTextColor(0xFF00FF00);
    PaintOn(canvas, &b.control);
    EXPECT_GT(FindInk(canvas, Bluish).count, 0);
    b.Send(EventMouseEnter);
    canvas.Fill(0xFFFFFFFF);
    PaintOn(canvas, &b.control);
    EXPECT_GT(FindInk(canvas, Reddish).count, 0);
    b.Send(EventButtonDown);
    canvas.Fill(0xFFFFFFFF);
    PaintOn(canvas, &b.control);
    Ink text = FindInk(canvas, Greenish);
    EXPECT_GT(text.count, 0);
    // Centred both ways by the button's default style.
    EXPECT_NEAR(60, (text.left + text.right) / 2, 3);
    EXPECT_GT(text.top, 12);
    EXPECT_LT(text.bottom, 48);
}

// ------------------------------------------- handlers that delete the sender

namespace {

// Deletes the sender of the notification it waits for.
struct DeleteOnNotify : INotifyUI {
    // Counts and deletes the sender of each notification of the given type.
    explicit DeleteOnNotify(const char* type) : type(type) {}
    void Notify(TUINotify& msg) override {
        if (msg.type == type.c_str() && msg.sender) {
            ++count;
            delete msg.sender;
        }
    }
    std::string type;
    int count = 0;
};

}  // namespace

// Each case deletes the control from inside the notification sent by its own release; the test
// passes only if the control touches nothing of itself afterwards.
TEST(Button, SurvivesHandlersThatDeleteIt) {
    struct Case {
        const char* type;
        bool option;
        bool grouped;
    } cases[] = {
        {"click", false, false},
        {"click", true, false},
        {"selectchanged", true, false},
        {"selectchanged", true, true},
    };
    for (const Case& c : cases) {
        HostWindow host(200, 100);
        DeleteOnNotify killer(c.type);
        COptionUI* other = nullptr;
        CButtonUI* button = c.option ? new COptionUI : new CButtonUI;
        // Another option is selected in group "g" first, so the button's selection must deselect
        // it.
        if (c.grouped) {
            other = new COptionUI;
            other->SetGroup("g");
            other->SetManager(&host.Manager(), nullptr, true);
            other->Selected(true);
            // Grouped cases are all options, so the cast holds.
            static_cast<COptionUI*>(button)->SetGroup("g");
        }
        Attach(host, button, Rc(0, 0, 50, 50));
        host.Manager().AddNotifyListener(&killer);
        TUIEvent down = Event(EventButtonDown, 5, 5);
        button->ReceiveEvent(down);
        TUIEvent up = Event(EventButtonUp, 5, 5);
        button->ReceiveEvent(up);
        // Exactly one deletion per case.
        EXPECT_EQ(1, killer.count) << c.type;
        if (other) {
            // The other option was deselected, and the deleted one left the group, which now has
            // one member.
            EXPECT_FALSE(other->IsSelected());
            // The deleted option left its group.
            EXPECT_EQ(1, host.Manager().GetOptionGroup("g")->GetSize());
            // Not in the host's tree, so deleted here.
            delete other;
        }
        host.Manager().RemoveNotifyListener(&killer);
    }
}
