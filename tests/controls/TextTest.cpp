// The text control: links recorded by a markup paint (at most eight), the
// "link" notification from a release over one, plain and empty texts, the
// swallowed right click, and measuring wrapped text; and in a window driven
// by mouse messages, the hovered link, the hand cursor, clicks, presses and
// double clicks on links.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIBuilder.h"
#include "UIContainer.h"
#include "UIRender.h"
#include "UIText.h"

#include "ControlTestSupport.h"
#include "WindowReadback.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace ProbeUI;
using namespace controltest;

namespace {

struct TextFixture {
    TextFixture() : host(600, 100), canvas(600, 100), links("link") {
        host.Manager().AddNotifyListener(&links);
        host.Manager().SetLinkFontColor(0xFFFF0000);
        Attach(host, &text, Rc(0, 0, 600, 100));
    }
    ~TextFixture() { host.Manager().RemoveNotifyListener(&links); }

    // Releases the button along a row; the link indices that answered, and
    // the rightmost x that got an answer.
    std::set<WPARAM> ReleaseAlong(int y, int* lastX) {
        std::set<WPARAM> seen;
        *lastX = -1;
        for (int x = 0; x < 600; ++x) {
            const size_t before = links.m_seen.size();
            TUIEvent up = Event(EventButtonUp, x, y);
            text.ReceiveEvent(up);
            if (links.m_seen.size() > before) {
                seen.insert(links.m_seen.back().wParam);
                *lastX = x;
            }
        }
        return seen;
    }

    HostWindow host;
    dibfix::DibCanvas canvas;
    NotifyRecorder links;
    CTextUI text;
};

const char kNineLinks[] =
    "{a l0}00{/a} {a l1}11{/a} {a l2}22{/a} {a l3}33{/a} {a l4}44{/a} {a l5}55{/a} "
    "{a l6}66{/a} {a l7}77{/a} {a l8}88{/a}";

}  // namespace

TEST(Text, RecordsTheFirstEightLinks) {
    TextFixture f;
    EXPECT_EQ(static_cast<UINT>(DT_WORDBREAK), f.text.GetTextStyle());
    EXPECT_TRUE(RectIs(f.text.GetTextPadding(), Rc(2, 0, 2, 0)));
    f.text.SetShowHtml(true);
    f.text.SetText(kNineLinks);
    PaintOn(f.canvas, &f.text);
    EXPECT_EQ(static_cast<UINT>(UIFlagSetCursor), f.text.GetControlFlags());
    Ink ink = FindInk(f.canvas, Reddish);
    ASSERT_GT(ink.count, 0);

    int lastX = 0;
    std::set<WPARAM> seen = f.ReleaseAlong((ink.top + ink.bottom) / 2, &lastX);
    EXPECT_EQ(std::set<WPARAM>({0, 1, 2, 3, 4, 5, 6, 7}), seen);
    // The ninth link is drawn but answers nothing.
    EXPECT_LT(lastX + 10, ink.right);
    ASSERT_NE(nullptr, f.text.GetLinkContent(2));
    EXPECT_EQ("l2", std::string(*f.text.GetLinkContent(2)));
    EXPECT_EQ(nullptr, f.text.GetLinkContent(8));
    EXPECT_EQ(nullptr, f.text.GetLinkContent(-1));

    // Disabled: releases send nothing.
    f.text.SetEnabled(false);
    const size_t before = f.links.m_seen.size();
    f.ReleaseAlong((ink.top + ink.bottom) / 2, &lastX);
    EXPECT_EQ(before, f.links.m_seen.size());
    EXPECT_EQ(0u, f.text.GetControlFlags());
}

TEST(Text, PlainAndEmptyTexts) {
    TextFixture f;
    PaintOn(f.canvas, &f.text);
    EXPECT_EQ(0u, f.text.GetControlFlags());
    EXPECT_EQ(nullptr, f.text.GetLinkContent(0));

    // Plain text: eight empty link slots, none of which can be hit.
    f.text.SetText(kNineLinks);
    PaintOn(f.canvas, &f.text);
    EXPECT_EQ(static_cast<UINT>(UIFlagSetCursor), f.text.GetControlFlags());
    int lastX = 0;
    for (int y = 0; y < 40; y += 3) EXPECT_TRUE(f.ReleaseAlong(y, &lastX).empty());
    ASSERT_NE(nullptr, f.text.GetLinkContent(7));
    EXPECT_EQ("", std::string(*f.text.GetLinkContent(7)));
}

TEST(Text, RightClickIsSwallowed) {
    TextFixture f;
    NotifyRecorder menus("menu");
    f.host.Manager().AddNotifyListener(&menus);
    f.text.SetMenuEnabled(true);
    TUIEvent e = Event(EventContextMenu, 10, 10);
    f.text.ReceiveEvent(e);
    EXPECT_TRUE(menus.m_seen.empty());
    f.host.Manager().RemoveNotifyListener(&menus);
}

TEST(Text, MeasuresWrappedLines) {
    TextFixture f;
    f.text.SetText("one");
    const SIZE one = f.text.MeasureSize(SIZE{400, 0});
    EXPECT_GT(one.cy, 0);
    const SIZE oneWidth =
        CUIRender::GetTextSize(f.host.Manager().GetHostDC(), &f.host.Manager(), "one", -1);
    EXPECT_EQ(oneWidth.cx + 4, one.cx);
    f.text.SetText("one two three four five six seven eight nine ten eleven twelve");
    const SIZE wrapped = f.text.MeasureSize(SIZE{80, 0});
    EXPECT_GE(wrapped.cy, 3 * one.cy);
    EXPECT_LE(wrapped.cx, 80);
    f.text.SetFixedHeight(17);
    EXPECT_EQ(17, f.text.MeasureSize(SIZE{80, 0}).cy);
}

TEST(Text, BuiltFromItsTag) {
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(
        builder.Create("<Window><HorizontalLayout><Text showhtml=\"true\" text=\"{a x}go{/a}\"/>"
                       "</HorizontalLayout></Window>"));
    ASSERT_NE(nullptr, root);
    IContainerUI* row = static_cast<IContainerUI*>(root->GetInterface("IContainer"));
    ASSERT_NE(nullptr, row);
    CTextUI* text = static_cast<CTextUI*>(row->GetItemAt(0)->GetInterface("Text"));
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("TextUI", text->GetClassName());
    EXPECT_TRUE(text->IsShowHtml());
}

// A markup text that ends in a line break is one line higher than its last
// line of text, as a user sees it under a text in a window: the control
// stacked below it starts that much lower.
TEST(Text, ATrailingLineBreakAddsALine) {
    struct Case {
        const char* text;
        int extraLines;
    } cases[] = {
        {"abc", 0}, {"abc\n", 1}, {"abc<n>", 1}, {"abc\n\n", 2}, {"abc{n}{n}", 2}, {"a\nb", 1},
    };
    const TEXTMETRICA* tm = nullptr;
    int oneLine = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HostWindow host(300, 200);
        CVerticalLayoutUI* column = new CVerticalLayoutUI;
        CTextUI* text = new CTextUI;
        text->SetShowHtml(true);
        text->SetText(c.text);
        CControlUI* below = new CControlUI;
        below->SetBkColor(0xFF00FF00);
        column->Add(text);
        column->Add(below);
        host.Manager().SetRootControl(column);
        host.Paint();
        tm = &host.Manager().GetDefaultFontRecord()->metrics;
        const int line = tm->tmHeight + tm->tmExternalLeading;
        if (c.extraLines == 0)
            oneLine = text->GetHeight();
        ASSERT_GT(oneLine, 0);
        const int top = below->GetPos().top;
        EXPECT_EQ(oneLine + c.extraLines * line, top);
        HDC dc = ::GetDC(host.Hwnd());
        EXPECT_EQ(RGB(0, 0xFF, 0), ::GetPixel(dc, 150, top));
        EXPECT_NE(RGB(0, 0xFF, 0), ::GetPixel(dc, 150, top - 1));
        ::ReleaseDC(host.Hwnd(), dc);
    }
}

namespace {

// A text of two links with plain words between them, above a plain control,
// in a real window. Links are red, the hovered one blue.
struct LinkWindow {
    LinkWindow() : host(400, 120), pixels(400, 120), clicks("link") {
        CVerticalLayoutUI* column = new CVerticalLayoutUI;
        text = new CTextUI;
        text->SetShowHtml(true);
        text->SetText("{a first}one one{/a} plain words {a second}two two{/a}");
        text->SetFixedHeight(40);
        column->Add(text);
        column->Add(new CControlUI);
        host.Manager().SetLinkFontColor(0xFFFF0000);
        host.Manager().SetLinkHoverFontColor(0xFF0000FF);
        host.Manager().SetRootControl(column);
        host.Manager().AddNotifyListener(&clicks);
        Show();
        links = Spans(Reddish);
        const Ink ink = FindInk(pixels, Reddish);
        y = (ink.top + ink.bottom) / 2;
    }
    ~LinkWindow() { host.Manager().RemoveNotifyListener(&clicks); }

    void Show() {
        host.Paint();
        winread::CopyClient(host.Hwnd(), pixels);
    }
    // The runs of columns of the text that hold matching pixels: one per
    // link, as a link is underlined.
    std::vector<std::pair<int, int>> Spans(bool (*match)(uint32_t)) const {
        std::vector<std::pair<int, int>> spans;
        for (int x = 0; x < pixels.width(); ++x) {
            bool hit = false;
            for (int row = 0; row < 40 && !hit; ++row) hit = match(pixels.Rgb(x, row));
            if (!hit)
                continue;
            if (!spans.empty() && spans.back().second == x)
                spans.back().second = x + 1;
            else
                spans.push_back({x, x + 1});
        }
        return spans;
    }
    int LinkX(int link) const { return (links[link].first + links[link].second) / 2; }
    int PlainX() const { return (links[0].second + links[1].first) / 2; }

    // Sends a mouse message through the window procedure; true when it left
    // the text's rectangle waiting for a repaint.
    bool Repaints(UINT msg, int x, int atY) {
        ::ValidateRect(host.Hwnd(), nullptr);
        winharness::SendMouse(host.Hwnd(), msg, x, atY);
        RECT update;
        if (!::GetUpdateRect(host.Hwnd(), &update, FALSE))
            return false;
        EXPECT_TRUE(RectIs(update, text->GetPos()));
        return true;
    }

    HostWindow host;
    dibfix::DibCanvas pixels;
    NotifyRecorder clicks;
    CTextUI* text;
    std::vector<std::pair<int, int>> links;
    int y = 0;
};

}  // namespace

// The link under the pointer is drawn in the hover colour: the text repaints
// when the pointer comes onto a link, goes to another or off every link, and
// only then.
TEST(TextLinks, HoverFollowsThePointer) {
    LinkWindow w;
    ASSERT_EQ(2u, w.links.size());
    ASSERT_TRUE(w.Spans(Bluish).empty());
    const int l0 = w.LinkX(0), l1 = w.LinkX(1), plain = w.PlainX();
    struct Step {
        const char* what;
        UINT msg;
        int x, y;
        bool repaints;
        int hovered;  // the link shown in the hover colour, -1 none
    } steps[] = {
        {"onto the first link", WM_MOUSEMOVE, l0, w.y, true, 0},
        {"along the first link", WM_MOUSEMOVE, l0 + 2, w.y, false, 0},
        {"onto the second link", WM_MOUSEMOVE, l1, w.y, true, 1},
        {"onto plain words", WM_MOUSEMOVE, plain, w.y, true, -1},
        {"along plain words", WM_MOUSEMOVE, plain + 2, w.y, false, -1},
        {"back onto the second link", WM_MOUSEMOVE, l1, w.y, true, 1},
        {"down onto the control below", WM_MOUSEMOVE, l1, 80, true, -1},
        {"back onto the first link", WM_MOUSEMOVE, l0, w.y, true, 0},
        {"out of the window", WM_MOUSELEAVE, 0, 0, true, -1},
        {"back onto plain words", WM_MOUSEMOVE, plain, w.y, false, -1},
        {"out again, no link hovered", WM_MOUSELEAVE, 0, 0, false, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.repaints, w.Repaints(s.msg, s.x, s.y));
        w.Show();
        std::vector<std::pair<int, int>> blue, red = w.links;
        if (s.hovered >= 0) {
            blue.push_back(w.links[s.hovered]);
            red.erase(red.begin() + s.hovered);
        }
        EXPECT_EQ(blue, w.Spans(Bluish));
        EXPECT_EQ(red, w.Spans(Reddish));
    }
}

TEST(TextLinks, HandCursorOverALinkOnly) {
    LinkWindow w;
    ASSERT_EQ(2u, w.links.size());
    const HCURSOR hand = ::LoadCursorA(nullptr, IDC_HAND);
    const HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW);
    struct Case {
        const char* where;
        int x, y;
        bool enabled;
        HCURSOR cursor;
    } cases[] = {
        {"first link", w.LinkX(0), w.y, true, hand},
        {"second link", w.LinkX(1), w.y, true, hand},
        {"plain words", w.PlainX(), w.y, true, arrow},
        {"below the words", w.LinkX(0), 38, true, arrow},
        {"the control below", w.LinkX(0), 80, true, arrow},
        {"link of a disabled text", w.LinkX(0), w.y, false, arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        w.text->SetEnabled(c.enabled);
        w.Show();
        EXPECT_EQ(c.cursor, winread::CursorAt(w.host.Hwnd(), c.x, c.y));
    }
}

TEST(TextLinks, ClickSendsTheLinkIndex) {
    LinkWindow w;
    ASSERT_EQ(2u, w.links.size());
    struct Case {
        const char* where;
        int x;
        int link;  // -1: no "link" sent
        const char* name;
    } cases[] = {
        {"first link", w.LinkX(0), 0, "first"},
        {"second link", w.LinkX(1), 1, "second"},
        {"plain words", w.PlainX(), -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        w.clicks.m_seen.clear();
        w.host.Click(c.x, w.y);
        if (c.link < 0) {
            EXPECT_TRUE(w.clicks.m_seen.empty());
            continue;
        }
        ASSERT_EQ(1u, w.clicks.m_seen.size());
        EXPECT_EQ(static_cast<WPARAM>(c.link), w.clicks.m_seen[0].wParam);
        EXPECT_EQ(w.text, w.clicks.m_seen[0].sender);
        const CUIString* name = w.text->GetLinkContent(static_cast<int>(w.clicks.m_seen[0].wParam));
        ASSERT_NE(nullptr, name);
        EXPECT_STREQ(c.name, name->GetData());
    }
}

// A press on a link repaints the text (enabled or not); a double click does
// so only while it is enabled; neither does anything on plain words.
TEST(TextLinks, PressAndDoubleClickOnALinkRepaint) {
    LinkWindow w;
    ASSERT_EQ(2u, w.links.size());
    struct Case {
        const char* what;
        UINT msg;
        int x;
        bool enabled;
        bool repaints;
    } cases[] = {
        {"press on a link", WM_LBUTTONDOWN, w.LinkX(0), true, true},
        {"press on plain words", WM_LBUTTONDOWN, w.PlainX(), true, false},
        {"double click on a link", WM_LBUTTONDBLCLK, w.LinkX(1), true, true},
        {"double click on plain words", WM_LBUTTONDBLCLK, w.PlainX(), true, false},
        {"press on a link, disabled", WM_LBUTTONDOWN, w.LinkX(1), false, true},
        {"double click on a link, disabled", WM_LBUTTONDBLCLK, w.LinkX(0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.text->SetEnabled(c.enabled);
        w.Show();
        EXPECT_EQ(c.repaints, w.Repaints(c.msg, c.x, w.y));
        winharness::SendMouse(w.host.Hwnd(), WM_LBUTTONUP, c.x, w.y);
    }
}
