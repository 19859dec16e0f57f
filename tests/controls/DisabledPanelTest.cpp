// A press on a control inside a disabled container does nothing, in a real
// window under Xvfb driven by mouse messages through the window procedure:
// a list header's divider and caption, the arrows, thumb and track of a
// box's scroll bar, a combo's button, a layout's separator and a text's
// link, each read back from the rectangles, scroll position, pixels and
// notifications it leaves. Each of
// them reads enabled by its own flag, as the user sees it greyed out by its
// container. Enabled again, the same press acts.
//
// The window: a panel holding a list (columns 100, 80, 120), a box that
// scrolls 300 pixels of rows in 100, a combo, a resizable layout and a text
// with a link.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UICombo.h"
#include "UIList.h"
#include "UIListElements.h"
#include "UIListHeader.h"
#include "UIScrollBar.h"
#include "UIText.h"

#include "ControlTestSupport.h"
#include "ListTestSupport.h"
#include "WindowHarness.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ProbeUI;
using namespace controltest;

namespace {

const DWORD kComboNormal = 0x00FF00;
const DWORD kComboPushed = 0xFF0000;

struct Window {
    Window()
        : host(400, 440), headerClicks("headerclick"), dropdowns("dropdown"), links("link") {
        root = new CVerticalLayoutUI;
        panel = Named(new CVerticalLayoutUI, "panel");
        panel->SetFixedHeight(300);

        list = Named(new CListUI, "list");
        list->SetFixedHeight(80);
        for (int width : {100, 80, 120}) {
            CListHeaderItemUI* column = new CListHeaderItemUI;
            column->SetFixedWidth(width);
            list->Add(column);
            columns.push_back(column);
        }
        panel->Add(list);

        box = Named(new CVerticalLayoutUI, "box");
        box->SetFixedHeight(100);
        box->EnableScrollBar(true, false);
        for (int i = 0; i < 10; ++i) {
            CControlUI* row = new CControlUI;
            row->SetFixedHeight(30);
            box->Add(row);
        }
        panel->Add(box);

        listtest::AddSolidImage(host.Manager(), "combo-normal", kComboNormal);
        listtest::AddSolidImage(host.Manager(), "combo-pushed", kComboPushed);
        combo = Named(new CComboUI, "combo");
        combo->SetFixedHeight(24);
        combo->SetNormalImage("combo-normal");
        combo->SetPushedImage("combo-pushed");
        for (const char* text : {"one", "two", "three"}) {
            CListLabelElementUI* item = new CListLabelElementUI;
            item->SetText(text);
            combo->Add(item);
        }
        panel->Add(combo);

        splitter = Named(new CVerticalLayoutUI, "splitter");
        splitter->SetAttribute("sepheight", "4");
        splitter->SetAttribute("sepimm", "true");
        splitter->SetFixedHeight(60);
        splitter->SetMinHeight(20);
        panel->Add(splitter);

        text = Named(new CTextUI, "text");
        text->SetFixedHeight(24);
        text->SetShowHtml(true);
        text->SetText("{a l0}a link to follow{/a}");
        panel->Add(text);

        root->Add(panel);
        root->Add(new CControlUI);
        host.Manager().SetRootControl(root);
        host.Manager().AddNotifyListener(&headerClicks);
        host.Manager().AddNotifyListener(&dropdowns);
        host.Manager().AddNotifyListener(&links);
        winharness::ActivateWindow(host.Hwnd());
        Settle();
    }
    ~Window() {
        if (CComboWnd* drop = combo->GetDropWindow()) {
            drop->Close(1);
            winharness::PumpUntil([this] { return combo->GetDropWindow() == nullptr; }, 2000);
        }
        host.Manager().RemoveNotifyListener(&headerClicks);
        host.Manager().RemoveNotifyListener(&dropdowns);
        host.Manager().RemoveNotifyListener(&links);
    }
    template <class T>
    T* Named(T* control, const char* name) {
        control->SetName(name);
        return control;
    }
    void Settle() {
        host.Pump();
        host.Paint();
        RunLoop(30);
    }
    CScrollBarUI* Bar() const { return box->GetVerticalScrollBar(); }
    void Mouse(UINT msg, POINT pt, WPARAM keys = 0) {
        winharness::SendMouse(host.Hwnd(), msg, pt.x, pt.y, keys);
    }
    // A press at `from`, moves to `to` held for up to `hold` ms or until
    // `moved` says the drag took, and the release there.
    void Drag(
        POINT from, POINT to, DWORD hold = 0,
        const std::function<bool()>& moved = [] { return false; }) {
        Mouse(WM_MOUSEMOVE, from);
        Mouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
        if (to.x != from.x || to.y != from.y)
            Mouse(WM_MOUSEMOVE, to, MK_LBUTTON);
        if (hold > 0)
            winharness::PumpUntil(moved, hold);
        Mouse(WM_LBUTTONUP, to);
        Settle();
    }

    HostWindow host;
    layouttest::NotifyRecorder headerClicks;
    layouttest::NotifyRecorder dropdowns;
    layouttest::NotifyRecorder links;
    CVerticalLayoutUI* root;
    CVerticalLayoutUI* panel;
    CListUI* list;
    std::vector<CListHeaderItemUI*> columns;
    CVerticalLayoutUI* box;
    CComboUI* combo;
    CVerticalLayoutUI* splitter;
    CTextUI* text;
    dibfix::DibCanvas pixels{400, 440};
};

POINT Centre(const RECT& rc) {
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

std::string Scroll(Window& w) {
    return "scrolled to " + std::to_string(w.box->GetScrollPos().cy);
}

// What the user sees of one control, and one press or drag on it.
struct Case {
    const char* what;
    const char* disabled;  // the container the case disables
    std::function<void(Window&)> prepare;
    std::function<std::string(Window&)> look;
    std::function<void(Window&)> press;
};

const Case kCases[] = {
    {"the header's divider", "panel", nullptr,
     [](Window& w) {
         return "column 1 at " + std::to_string(w.columns[0]->GetPos().left) + ".." +
                std::to_string(w.columns[0]->GetPos().right) + ", column 2 from " +
                std::to_string(w.columns[1]->GetPos().left);
     },
     [](Window& w) {
         const int y = Centre(w.columns[0]->GetPos()).y;
         w.Drag({98, y}, {138, y});
     }},
    {"the header's divider, the list disabled", "list", nullptr,
     [](Window& w) { return "column 1 " + std::to_string(w.columns[0]->GetWidth()) + " wide"; },
     [](Window& w) {
         const int y = Centre(w.columns[0]->GetPos()).y;
         w.Drag({98, y}, {138, y});
     }},
    {"the header's caption", "panel", nullptr,
     [](Window& w) { return std::to_string(w.headerClicks.m_seen.size()) + " headerclick"; },
     [](Window& w) {
         const POINT at = Centre(w.columns[1]->GetPos());
         w.Drag(at, at);
     }},
    {"the scroll bar's thumb", "panel", nullptr, Scroll,
     [](Window& w) {
         const POINT from = Centre(w.Bar()->GetThumbRect());
         // The position follows the pointer at the bar's timer ticks.
         w.Drag(from, {from.x, from.y + 30}, 2000, [&w] { return w.box->GetScrollPos().cy != 0; });
     }},
    {"the scroll bar's thumb, the box disabled", "box", nullptr, Scroll,
     [](Window& w) {
         const POINT from = Centre(w.Bar()->GetThumbRect());
         w.Drag(from, {from.x, from.y + 30}, 2000, [&w] { return w.box->GetScrollPos().cy != 0; });
     }},
    {"the scroll bar's down arrow", "panel", nullptr, Scroll,
     [](Window& w) {
         const POINT at = Centre(w.Bar()->GetButton2Rect());
         w.Drag(at, at);
     }},
    {"the scroll bar's up arrow", "panel",
     [](Window& w) {
         w.box->SetScrollPos(SIZE{0, 100});
         w.Settle();
     },
     Scroll,
     [](Window& w) {
         const POINT at = Centre(w.Bar()->GetButton1Rect());
         w.Drag(at, at);
     }},
    {"the scroll bar's track", "panel", nullptr, Scroll,
     [](Window& w) {
         const RECT thumb = w.Bar()->GetThumbRect();
         const POINT at = {Centre(thumb).x, (thumb.bottom + w.Bar()->GetButton2Rect().top) / 2};
         w.Drag(at, at);
     }},
    {"the combo's button", "panel", nullptr,
     [](Window& w) {
         const POINT at = Centre(w.combo->GetPos());
         winread::CopyClient(w.host.Hwnd(), w.pixels);
         const DWORD rgb = w.pixels.Rgb(at.x, at.y) & 0xFFFFFF;
         return std::string(w.combo->GetDropWindow() != nullptr ? "open" : "closed") + ", " +
                std::to_string(w.dropdowns.m_seen.size()) + " dropdown, drawn " +
                (rgb == kComboPushed   ? "pushed"
                 : rgb == kComboNormal ? "normal"
                                       : "otherwise");
     },
     [](Window& w) {
         const POINT at = Centre(w.combo->GetPos());
         w.Drag(at, at);
     }},
    {"the layout's separator", "panel", nullptr,
     [](Window& w) { return "layout " + std::to_string(w.splitter->GetHeight()) + " high"; },
     [](Window& w) {
         const POINT at = Centre(w.splitter->GetSeparatorRect(false));
         w.Drag(at, {at.x, at.y + 20});
     }},
    {"a text's link", "panel", nullptr,
     [](Window& w) { return std::to_string(w.links.m_seen.size()) + " link"; },
     [](Window& w) {
         const RECT rc = w.text->GetPos();
         const POINT at = {rc.left + 12, (rc.top + rc.bottom) / 2};
         w.Drag(at, at);
     }},
};

}  // namespace

// Disabled, the container's press leaves what the user sees as it was, and
// nothing follows the pointer once the container is enabled again; a new
// press then acts.
TEST(DisabledPanel, APressInsideADisabledContainerDoesNothing) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Window w;
        if (c.prepare)
            c.prepare(w);
        CControlUI* container = w.host.Manager().FindControl(c.disabled);
        ASSERT_NE(container, nullptr);
        const std::string before = c.look(w);

        container->SetEnabled(false);
        w.Settle();
        c.press(w);
        EXPECT_EQ(c.look(w), before) << "pressed inside the disabled " << c.disabled;

        container->SetEnabled(true);
        w.Settle();
        w.Mouse(WM_MOUSEMOVE, POINT{390, 430});
        w.Settle();
        EXPECT_EQ(c.look(w), before) << "enabled again, before a new press";

        c.press(w);
        EXPECT_NE(c.look(w), before) << "enabled again, a press does nothing";
    }
}

// The pointer leaving the window while a press is held (the system's leave,
// which ends every hover) does not move what the press drags: a thumb stays
// where the pointer took it, a divider at the width the pointer gave it.
TEST(PressHeld, ALeaveMidDragLeavesWhatItDragsWhereThePointerWent) {
    struct Drag {
        const char* what;
        std::function<POINT(Window&)> from;
        POINT by;  // how far the pointer goes
        std::function<int(Window&)> read;
    };
    const Drag drags[] = {
        {"the scroll bar's thumb", [](Window& w) { return Centre(w.Bar()->GetThumbRect()); },
         {0, 30}, [](Window& w) { return static_cast<int>(w.box->GetScrollPos().cy); }},
        {"the header's divider",
         [](Window& w) { return POINT{98, Centre(w.columns[0]->GetPos()).y}; }, {40, 0},
         [](Window& w) { return w.columns[0]->GetWidth(); }},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        Window w;
        const int before = d.read(w);
        const POINT from = d.from(w);
        const POINT to = {from.x + d.by.x, from.y + d.by.y};
        w.Mouse(WM_MOUSEMOVE, from);
        w.Mouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
        w.Mouse(WM_MOUSEMOVE, to, MK_LBUTTON);
        // A thumb's position follows at the bar's timer ticks.
        winharness::PumpUntil([&] { return d.read(w) != before; }, 3000);
        const int dragged = d.read(w);
        ASSERT_NE(dragged, before) << "the drag took";

        ::SendMessageA(w.host.Hwnd(), WM_MOUSELEAVE, 0, 0);
        w.Settle();
        RunLoop(300);
        EXPECT_EQ(d.read(w), dragged) << "after the leave, the press still held";
        w.Mouse(WM_LBUTTONUP, to);
        w.Settle();
        EXPECT_EQ(d.read(w), dragged) << "released where the pointer went";
    }
}
