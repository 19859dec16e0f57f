// The text control: links recorded by a markup paint (at most eight), the
// "link" notification from a release over one, plain and empty texts, the
// swallowed right click, and measuring wrapped text.
#include "UICommon.h"

#include "UIBoxLayout.h"
#include "UIBuilder.h"
#include "UIContainer.h"
#include "UIRender.h"
#include "UIText.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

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
