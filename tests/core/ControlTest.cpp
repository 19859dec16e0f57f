// The base control: skin attributes, attribute lists, placement, repaint
// requests, event routing, and surviving a control deleted by its own
// delegate.
#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"

#include "HostWindow.h"
#include "UITestControls.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ProbeUI;
using namespace uitest;
using hostwin::CHostWindow;

namespace {

// One row of the attribute table: the attribute name and value applied to a fresh control, and a
// check run on that control afterwards.
struct AttributeCase {
    const char* name;
    const char* value;
    std::function<void(CControlUI&)> check;
};

// RECT has no equality operator, so the tests compare the four edges themselves.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A panel with one probe as the root of a manager in a real window; the
// panel covers (0,0)-(200,100).
struct PanelInWindow {
    // Members are built in declaration order, so the host exists before this body makes the panel
    // the manager's root. The struct keeps raw pointers and never deletes the panel or the probe
    // itself.
    PanelInWindow() : panel(new CPanelUI("panel")), probe(new CProbeUI("probe")) {
        panel->Add(probe);
        host.Manager().SetRootControl(panel);
        panel->SetPos(RECT{0, 0, 200, 100});
    }
    CHostWindow host;
    CPanelUI* panel;
    CProbeUI* probe;
};

}  // namespace

// Each case starts from its own default control, so one case's attributes never carry into the
// next.
TEST(ControlAttributes, ValuesParseAsSkinsWriteThem) {
    const AttributeCase cases[] = {
        {"pos", "-10,5,-2,25",
         [](CControlUI& c) {
             // With left -10 and right -2, the expected fixed x is the right value -2. The width
             // is -2 - (-10) = 8 and the height is 25 - 5 = 20.
             EXPECT_EQ(-2, c.GetFixedXY().cx);
             EXPECT_EQ(5, c.GetFixedXY().cy);
             EXPECT_EQ(8, c.GetFixedWidth());
             EXPECT_EQ(20, c.GetFixedHeight());
         }},
        // A list cut short reads the missing numbers as 0.
        {"padding", "1,2",
         [](CControlUI& c) {
             EXPECT_TRUE(SameRect({1, 2, 0, 0}, c.GetPadding()));
         }},
        {"pos", "7",
         [](CControlUI& c) {
             EXPECT_EQ(7, c.GetFixedXY().cx);
             // The missing right reads as 0, so the width would be 0 - 7 = -7. The test expects it
             // to come out as 0.
             EXPECT_EQ(0, c.GetFixedWidth());  // -7 is no width
         }},
        {"bkcolor", " \t#FF112233", [](CControlUI& c) { EXPECT_EQ(0xFF112233u, c.GetBkColor()); }},
        {"bkcolor1", "80FFFFFF", [](CControlUI& c) { EXPECT_EQ(0x80FFFFFFu, c.GetBkColor()); }},
        {"bkcolor2", "#FF00FF00", [](CControlUI& c) { EXPECT_EQ(0xFF00FF00u, c.GetBkColor2()); }},
        {"bkcolor3", " FF0000FF", [](CControlUI& c) { EXPECT_EQ(0xFF0000FFu, c.GetBkColor3()); }},
        {"bordercolor", "#80FF0000",
         [](CControlUI& c) { EXPECT_EQ(0x80FF0000u, c.GetBorderColor()); }},
        {"bordersize", "2",
         [](CControlUI& c) {
             // A single number sets only the uniform size and leaves the per-side sizes at 0. Four
             // numbers do the reverse: they set left, top, right and bottom, and the uniform size
             // stays 0.
             EXPECT_EQ(2, c.GetBorderSize());
             EXPECT_EQ(0, c.GetLeftBorderSize());
         }},
        {"bordersize", "1,2,3,4",
         [](CControlUI& c) {
             EXPECT_EQ(0, c.GetBorderSize());
             EXPECT_EQ(1, c.GetLeftBorderSize());
             EXPECT_EQ(4, c.GetBottomBorderSize());
         }},
        {"borderround", "4,6",
         [](CControlUI& c) {
             EXPECT_EQ(4, c.GetBorderRound().cx);
             EXPECT_EQ(6, c.GetBorderRound().cy);
         }},
        {"relativepos", "10,20,30,40",
         [](CControlUI& c) {
             ASSERT_TRUE(c.IsRelativePos());
             EXPECT_EQ(20, c.GetRelativePos().move.cy);
             EXPECT_EQ(30, c.GetRelativePos().zoom.cx);
         }},
        {"tooltip", "line<n>next<n>",
         [](CControlUI& c) { EXPECT_STREQ("line\r\nnext\r\n", c.GetToolTip()); }},
        {"enabled", "True", [](CControlUI& c) { EXPECT_FALSE(c.IsEnabled()); }},
        {"mouse", "false", [](CControlUI& c) { EXPECT_FALSE(c.IsMouseEnabled()); }},
        {"float", "true", [](CControlUI& c) { EXPECT_TRUE(c.IsFloat()); }},
        {"menu", "true", [](CControlUI& c) { EXPECT_TRUE(c.IsMenuEnabled()); }},
        {"shortcut", "xyz", [](CControlUI& c) { EXPECT_EQ('x', c.GetShortcut()); }},
        {"minwidth", "-5", [](CControlUI& c) { EXPECT_EQ(0, c.GetMinWidth()); }},
        {"maxheight", "80", [](CControlUI& c) { EXPECT_EQ(80, c.GetMaxHeight()); }},
        {"text", u8"汀岚", [](CControlUI& c) { EXPECT_STREQ(u8"汀岚", c.GetText()); }},
        // Names are compared exactly; unknown names change nothing.
        {"Name", "x", [](CControlUI& c) { EXPECT_TRUE(c.GetName().IsEmpty()); }},
        {"nosuch", "1", [](CControlUI& c) { EXPECT_EQ(0, c.GetFixedWidth()); }},
    };
    // SCOPED_TRACE labels any failure with "name=value", so it is clear which row failed.
    for (const AttributeCase& test : cases) {
        SCOPED_TRACE(std::string(test.name) + "=" + test.value);
        CControlUI control;
        control.SetAttribute(test.name, test.value);
        test.check(control);
    }
}

// Every pair before the malformed one is still applied, and nothing after it is. The return value
// is the control itself, which allows chaining.
TEST(ControlAttributes, AttributeListStopsQuietlyAtTheFirstMalformedPair) {
    struct {
        const char* list;
        const char* name;
        const char* text;
    } cases[] = {
        {"name=\"n\" text=\"t\"", "n", "t"},
        {"name=\"n\"  text=\"t\"", "n", ""},  // two blanks
        {"name=\"n\" text=t", "n", ""},       // no opening quotation mark
        {"name=\"n\" text=\"t", "n", ""},     // no closing one
        {"name \"n\" text=\"t\"", "", ""},    // no equals sign
        {"name=\"\" text=\"a b=c\"", "", "a b=c"},
    };
    // A new control for each list, so a name or text left from an earlier list cannot satisfy a
    // later expectation.
    for (const auto& test : cases) {
        CControlUI control;
        EXPECT_EQ(&control, control.ApplyAttributeList(test.list));
        EXPECT_STREQ(test.name, control.GetName()) << test.list;
        EXPECT_STREQ(test.text, control.GetText()) << test.list;
    }
}

TEST(ControlPlacement, SetPosNormalisesAndFloatControlsFollowTheirParent) {
    PanelInWindow tree;
    CProbeUI* floating = tree.probe;

    // Right and bottom are raised to left and top, giving an empty rectangle at (50,30) rather
    // than a flipped one.
    floating->SetPos(RECT{50, 30, 40, 20});  // right < left, bottom < top
    EXPECT_TRUE(SameRect({50, 30, 50, 30}, floating->GetPos()));
    EXPECT_FALSE(floating->IsLayoutRequested());

    // A float control stores where it was put, relative to its parent;
    // a negative offset keeps counting from the parent's far edge.
    floating->SetFloat(true);
    // The parent panel spans x 0 to 200. The new right edge 190 is 10 short of 200, so the fixed x
    // stays -10, counted from the far edge. Top 20 is stored as is, and the size is 190-170 by
    // 50-20.
    floating->SetFixedXY(SIZE{-10, 5});
    floating->SetPos(RECT{170, 20, 190, 50});
    EXPECT_EQ(-10, floating->GetFixedXY().cx);
    EXPECT_EQ(20, floating->GetFixedXY().cy);
    EXPECT_EQ(20, floating->GetFixedWidth());
    EXPECT_EQ(30, floating->GetFixedHeight());
}

TEST(ControlPlacement, HiddenControlsNeitherRepaintNorAskForLayout) {
    PanelInWindow tree;
    CHostWindow& host = tree.host;
    CProbeUI* probe = tree.probe;
    probe->SetPos(RECT{10, 10, 50, 50});
    ::ValidateRect(host.Hwnd(), NULL);

    // ValidateRect clears whatever the hide itself invalidated, so the check below sees only what
    // RequestLayout and Invalidate asked for.
    probe->SetVisible(false);
    ::ValidateRect(host.Hwnd(), NULL);
    probe->RequestLayout();
    probe->Invalidate();
    EXPECT_FALSE(probe->IsLayoutRequested());
    RECT update;
    EXPECT_FALSE(::GetUpdateRect(host.Hwnd(), &update, FALSE));

    // Shown again it repaints its rectangle, clipped by its parent.
    probe->SetVisible(true);
    ::ValidateRect(host.Hwnd(), NULL);
    probe->SetPos(RECT{180, 80, 260, 140});
    ASSERT_TRUE(::GetUpdateRect(host.Hwnd(), &update, FALSE));
    // The old rectangle (10,10)-(50,50) and the new (180,80)-(260,140) join into
    // (10,10)-(260,140). The panel's (0,0)-(200,100) clips that to the expected value.
    EXPECT_TRUE(SameRect({10, 10, 200, 100}, update));  // old and new, inside the panel
}

TEST(ControlEvents, UnhandledEventsGoToTheParentsHandler) {
    CPanelUI panel;
    CProbeUI* probe = new CProbeUI("probe");
    panel.Add(probe);
    // This gives the probe the panel as its parent but no manager, so the parent's handler is the
    // only place the event can go.
    probe->SetManager(nullptr, &panel, false);
    TUIEvent event = {};
    event.kind = EventChar;
    event.key = 'k';
    probe->ReceiveEvent(event);
    ASSERT_EQ(1u, panel.events.size());
    EXPECT_EQ('k', panel.events[0].key);

    // The context menu stays with a control that has its menu on.
    CHostWindow host;
    CNotifyRecorder recorder;
    host.Manager().AddNotifyListener(&recorder);
    // With a manager attached and the menu enabled, a context-menu event becomes a "menu"
    // notification carrying the event's wParam. It is not passed to the panel, so the panel's
    // count stays at 1.
    probe->SetManager(&host.Manager(), &panel, false);
    probe->SetMenuEnabled(true);
    event.kind = EventContextMenu;
    event.wParam = 3;
    probe->ReceiveEvent(event);
    EXPECT_EQ(1u, panel.events.size());
    ASSERT_EQ(1u, recorder.seen.size());
    EXPECT_STREQ("menu", recorder.seen[0].type);
    EXPECT_EQ(3u, recorder.seen[0].wParam);
    host.Manager().RemoveNotifyListener(&recorder);
    // The probe is detached from the host's manager before the host is destroyed at the end of the
    // test.
    probe->SetManager(nullptr, &panel, false);
}

TEST(ControlEvents, AnEventDelegateThatAnswersFalseKeepsTheEventFromTheControl) {
    CProbeUI probe("probe");
    // The unary plus turns the capture-free lambda into a plain function pointer. It answers false
    // only for EventChar, so only the key-down event reaches the probe's own handler.
    probe.OnEvent += +[](void* param) { return static_cast<TUIEvent*>(param)->kind != EventChar; };
    TUIEvent event = {};
    event.kind = EventChar;
    probe.ReceiveEvent(event);
    event.kind = EventKeyDown;
    probe.ReceiveEvent(event);
    ASSERT_EQ(1u, probe.events.size());
    EXPECT_EQ(EventKeyDown, probe.events[0].kind);
}

TEST(ControlEvents, ControlDeletedByItsOwnDelegatesIsSurvived) {
    CHostWindow host;
    CPanelUI* panel = new CPanelUI("panel");
    host.Manager().SetRootControl(panel);
    // Both delegates remove the control from its parent panel and delete it while the control is
    // still inside its own SetPos or ReceiveEvent call.
    struct Deleter {
        static bool Delete(void* param) {
            CControlUI* control = static_cast<CControlUI*>(param);
            // Take removes the control from the panel and returns it, and that returned pointer is
            // what gets deleted.
            delete static_cast<CPanelUI*>(control->GetParent())->Take(control);
            return true;
        }
        static bool DeleteFromEvent(void* param) {
            return Delete(static_cast<TUIEvent*>(param)->sender);
        }
    };
    CProbeUI* sized = new CProbeUI("sized");
    panel->Add(sized);
    sized->OnSize += Deleter::Delete;
    sized->SetPos(RECT{0, 0, 10, 10});
    // The lookup through the manager shows the deletion took effect, and reaching this line shows
    // SetPos returned normally.
    EXPECT_EQ(nullptr, host.Manager().FindControl("sized"));

    CProbeUI* evented = new CProbeUI("evented");
    panel->Add(evented);
    evented->OnEvent += Deleter::DeleteFromEvent;
    TUIEvent event = {};
    event.kind = EventButtonDown;
    event.sender = evented;
    evented->ReceiveEvent(event);
    EXPECT_EQ(nullptr, host.Manager().FindControl("evented"));
}

TEST(ControlLifecycle, HidingOrDeletingAControlReleasesWhatTheManagerHeld) {
    PanelInWindow tree;
    CHostWindow& host = tree.host;
    CManagerUI& manager = host.Manager();
    CPanelUI* panel = tree.panel;
    CProbeUI* probe = tree.probe;
    EXPECT_EQ(probe, manager.FindControl("probe"));

    manager.SetFocus(probe);
    ASSERT_EQ(probe, manager.GetFocus());
    probe->SetVisible(false);
    // Hiding a focused control takes the focus away. SetInternalVisible(false) is checked the same
    // way below, after the focus is set again.
    EXPECT_EQ(nullptr, manager.GetFocus());
    probe->SetVisible(true);
    manager.SetFocus(probe);
    probe->SetInternalVisible(false);
    EXPECT_EQ(nullptr, manager.GetFocus());

    int destroyed = 0;
    // The tag carries the counter's address, so the capture-free OnDestroy delegate can reach the
    // counter through the control it is passed.
    probe->SetTag(reinterpret_cast<UINT_PTR>(&destroyed));
    probe->OnDestroy += +[](void* p) {
        ++*reinterpret_cast<int*>(static_cast<CControlUI*>(p)->GetTag());
        return true;
    };
    // A timer and a post-paint entry are registered so the deletion below must also clear what the
    // manager holds for the probe.
    ASSERT_TRUE(manager.SetTimer(probe, 1, 60000));
    manager.AddPostPaintControl(probe);
    delete panel->Take(probe);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(nullptr, manager.FindControl("probe"));
    // The post-paint count dropping to 0 shows the deleted probe's entry was removed.
    EXPECT_EQ(0, manager.GetPostPaintControlCount());
    host.Send(WM_TIMER, 17);  // its timer went with it
}

TEST(ControlLifecycle, VirtualWindowNameComesFromTheNearestAncestorThatHasOne) {
    CHostWindow host;
    CPanelUI* outer = new CPanelUI("outer");
    CPanelUI* inner = new CPanelUI("inner");
    CProbeUI* probe = new CProbeUI("probe");
    inner->Add(probe);
    outer->Add(inner);
    host.Manager().SetRootControl(outer);
    EXPECT_FALSE(host.Manager().UsesVirtualWnd());
    // Setting a name on any control in the tree makes the manager report that virtual windows are
    // in use.
    outer->SetVirtualWnd("settings");
    EXPECT_TRUE(host.Manager().UsesVirtualWnd());
    EXPECT_STREQ("settings", probe->GetVirtualWnd());
    inner->SetVirtualWnd("page");
    // The nearer ancestor's name wins for the probe, while the outer panel keeps its own name.
    EXPECT_STREQ("page", probe->GetVirtualWnd());
    EXPECT_STREQ("settings", outer->GetVirtualWnd());
}
