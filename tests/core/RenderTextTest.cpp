// Text drawing through a manager's fonts: plain text and its size, markup
// text (colours, font variants, links over several lines, raw text and
// escapes, inline images, alignment, measuring), image attribute strings
// drawn through the manager's image cache, a control painted into a bitmap,
// and the corruption sweep over markup. Sizes are measured in the same run:
// Wine maps every face to a host font.
#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"
#include "UIRender.h"

#include "CorruptionSweep.h"
#include "DibCanvas.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ProbeUI;
using namespace rendertest;
using dibfix::DibCanvas;

namespace {

// Default face and size. Expected sizes are measured with the manager's own fonts, so no pixel
// counts are written into the tests.
const char kFace[] = "Tahoma";
const int kSize = 14;

// Width of text in font on hdc, restoring the previously selected object. size starts at zero, so
// a failed call reads as width 0.
int Extent(HDC hdc, HFONT font, const std::string& text) {
    HGDIOBJ old = SelectObject(hdc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32A(hdc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(hdc, old);
    return size.cx;
}

// Line advance as height plus external leading; the markup expectations below count lines in
// multiples of this.
int LineHeight(HDC hdc, HFONT font) {
    HGDIOBJ old = SelectObject(hdc, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    return tm.tmHeight + tm.tmExternalLeading;
}

// A channel must lead the other two by more than 60, so anti-aliased edges blended with the white
// canvas still count while greys never do.
bool Reddish(uint32_t c) {
    return dibfix::Red(c) > dibfix::Green(c) + 60 && dibfix::Red(c) > dibfix::Blue(c) + 60;
}
bool Bluish(uint32_t c) {
    return dibfix::Blue(c) > dibfix::Red(c) + 60 && dibfix::Blue(c) > dibfix::Green(c) + 60;
}
bool Greenish(uint32_t c) {
    return dibfix::Green(c) > dibfix::Red(c) + 60 && dibfix::Green(c) > dibfix::Blue(c) + 60;
}
// Any pixel that is not pure white in its colour bytes; the top byte is ignored.
bool Inked(uint32_t c) {
    return (c & 0xFFFFFF) != 0xFFFFFF;
}

// Columns [first, last] holding a pixel that passes test; first > last for none.
struct Span {
    // top and bottom are the rows of the same pixels. With nothing found, first is the width, last
    // -1, top the height and bottom -1, so last == -1 means no match.
    int first, last, top, bottom;
};
// Scans the whole canvas, so ink left by earlier draws counts too; tests that draw twice refill
// the canvas white first.
Span Find(const DibCanvas& canvas, bool (*test)(uint32_t)) {
    Span s = {canvas.width(), -1, canvas.height(), -1};
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (test(canvas.Pixel(x, y))) {
                s.first = std::min(s.first, x);
                s.last = std::max(s.last, x);
                s.top = std::min(s.top, y);
                s.bottom = std::max(s.bottom, y);
            }
        }
    }
    return s;
}

// Each test gets a manager whose default font is Tahoma 14, that font as m_font, and a 400 x 120
// canvas used both to draw and to measure.
class MarkupText : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager.SetDefaultFont(kFace, kSize, false, false, false, false);
        // GetFont(-1) returns the default font just set; SetUp stops the test if it is null.
        m_font = m_manager.GetFont(-1);
        ASSERT_NE(HFONT(NULL), m_font);
    }

    // The rectangle DT_CALCRECT gives for a markup text in a wide area.
    RECT Measure(const char* text, UINT style = 0, int width = 1000) {
        // The 100-pixel height leaves room for several lines. With DT_CALCRECT the call writes the
        // text's extent back into rc. No link arrays are given, so the count passed is 0.
        RECT rc = {0, 0, width, 100};
        int none = 0;
        CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, text, 0xFF000000, nullptr, nullptr,
                                none, style | DT_CALCRECT);
        return rc;
    }
    int Width(const std::string& plain) { return Extent(m_canvas.dc(), m_font, plain); }
    int Height() { return LineHeight(m_canvas.dc(), m_font); }

    // A 40 x 10 image: four 10-pixel columns, red, green, blue, black.
    void AddStrip() {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x)
                pixels.push_back(x < 10   ? 0xFFFF0000
                                 : x < 20 ? 0xFF00FF00
                                 : x < 30 ? 0xFF0000FF
                                          : 0xFF000000);
        ImagePtr strip = MakeImage(40, 10, pixels);
        // The manager holds the bitmap under the name strip, which markup and image strings then
        // refer to.
        ASSERT_NE(nullptr, m_manager.AddImage("strip", strip->bitmap, 40, 10, false));
        strip->bitmap = NULL;  // the manager owns it now
    }

    CManagerUI m_manager;
    HFONT m_font = NULL;
    // Starts white, as the colour searches in the first draws assume.
    DibCanvas m_canvas{400, 120};
};

}  // namespace

TEST_F(MarkupText, ColoursAndBoldVariants) {
    RECT rc = {0, 0, 400, 40};
    int links = 0;
    // The default colour passed is blue, so "red" is drawn red and the rest blue. The bold run
    // needs a bold Tahoma 14, which the markup creates in the manager.
    CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, "<c #FF0000>red</c> <b>bold</b> blue",
                            0xFF0000FF, nullptr, nullptr, links, DT_SINGLELINE);
    EXPECT_EQ(0, links);
    HFONT bold = m_manager.GetFont(kFace, kSize, true, false, false);
    ASSERT_NE(HFONT(NULL), bold) << "the markup adds the bold variant to the manager";
    const int red = Width("red"), blank = Width(" "),
              boldWidth = Extent(m_canvas.dc(), bold, "bold");
    Span reds = Find(m_canvas, Reddish), blues = Find(m_canvas, Bluish);
    EXPECT_GE(reds.first, 0);
    EXPECT_LT(reds.last, red);
    EXPECT_GE(blues.first, red);
    // Blue must end before the sum of the run widths plus one pixel of overhang: "red", blank,
    // bold "bold", blank, "blue".
    EXPECT_LT(blues.last, red + blank + boldWidth + blank + Width("blue") + 1);
    EXPECT_EQ(boldWidth, Measure("<b>bold</b>").right);
    // Doubled bold tags measure the same as single ones: the font does not get bolder.
    EXPECT_EQ(boldWidth, Measure("<b><b>bold</b></b>").right);
    // A style already in force still pushes, so its closing tag pops only itself.
    EXPECT_EQ(Measure("<b>xy</b>z").right, Measure("<b><b>x</b>y</b>z").right);
    // A colour tag changes no widths.
    EXPECT_EQ(Measure("x<c #00FF00>y</c>z").right, Width("xyz"));
}

TEST_F(MarkupText, RawTextEscapesAndWhatIsNotATag) {
    struct Case {
        // Each markup must measure as wide as its plain text. <r> shows tags as text until </r> or
        // {/r}. Braces form tags too, and <{>, <}>, {<} and {>} each print the one bracket they
        // name. Text starting with '<' that is not a closed, known lower-case tag stays as
        // written. Unknown tags and stray closers vanish. GBK characters around an escape are kept
        // whole.
        const char* markup;
        const char* plain;
    } cases[] = {
        {"<r><b>x</b></r>", "<b>x</b>"},
        {"<r>{b}x{/r}y", "{b}xy"},
        {"<{>", "{"},
        {"a<}>b", "a}b"},
        {"{<}b{>}", "<b>"},
        {"<5 and <B>", "<5 and <B>"},
        {"<b", "<b"},
        {"x</b>y", "xy"},
        {"<z>q<z x>", "q"},
        {"{/", "{/"},
        {"\xD6\xD0<{>\xCE\xC4", "\xD6\xD0{\xCE\xC4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        // Only widths are compared, so a plain text with the same glyphs in the same font is the
        // expected result.
        EXPECT_EQ(Width(c.plain), Measure(c.markup).right);
    }
}

TEST_F(MarkupText, MeasuresLinesSpacingAndAdvances) {
    const int h = Height();
    // Lines stack by h, and the widest line sets the right edge.
    RECT rc = Measure("short\nmuch longer line");
    EXPECT_EQ(Width("much longer line"), rc.right);
    EXPECT_EQ(2 * h, rc.bottom);
    // A trailing <n> adds no width.
    EXPECT_EQ(Width("short"), Measure("short<n>").right);
    // Under DT_SINGLELINE, <n> breaks nothing, so the height stays one line.
    EXPECT_EQ(h, Measure("a<n>b", DT_SINGLELINE).bottom);
    // <x 20> advances 20 pixels before "a".
    EXPECT_EQ(20 + Width("a"), Measure("<x 20>a").right);
    // After <y 50> the second line is 50 pixels high, giving h + 50.
    EXPECT_EQ(h + 50, Measure("a\n<y 50>b").bottom);
    // Inside <p 10> the break adds 10 pixels of spacing: 2h + 10.
    EXPECT_EQ(2 * h + 10, Measure("<p 10>a<n>b</p>").bottom);
    // Closing the paragraph ends the line without adding the spacing.
    EXPECT_EQ(2 * h, Measure("<p 10>a</p>b").bottom);
    // Word breaking: the line breaks after the last blank that fits.
    int width = Width("alpha beta gamma") - 1;
    // The width is one pixel short of "alpha beta gamma", so gamma moves down; the first line's
    // width includes its trailing blank.
    rc = Measure("alpha beta gamma delta", DT_WORDBREAK, width);
    EXPECT_EQ(2 * h, rc.bottom);
    EXPECT_EQ(std::max(Width("alpha beta "), Width("gamma delta")), rc.right);
    // Every Chinese character is a place to break: GBK is cut between characters.
    const std::string han = "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4";  // four characters
    // One pixel wider than three characters (6 bytes): the break falls after the third, and the
    // fourth goes to a second line.
    rc = Measure(han.c_str(), DT_WORDBREAK, Width(han.substr(0, 6)) + 1);
    EXPECT_EQ(Width(han.substr(0, 6)), rc.right);
    EXPECT_EQ(2 * h, rc.bottom);
    // Even without DT_WORDBREAK, a line too narrow for three characters is cut, here after two, at
    // a character boundary.
    rc = Measure(han.c_str(), 0, Width(han.substr(0, 6)) - 1);
    EXPECT_EQ(Width(han.substr(0, 4)), rc.right);
    EXPECT_EQ(2 * h, rc.bottom);
    // An ellipsis takes the line to its end.
    EXPECT_EQ(40,
              Measure("a long text that does not fit", DT_END_ELLIPSIS | DT_SINGLELINE, 40).right);
}

TEST_F(MarkupText, LinksOverTwoLinesAndLinkCapacity) {
    const char text[] = "<a home>alpha beta gamma delta</a>";
    // One pixel short of "alpha beta gamma", as in the measuring test, so the link wraps after
    // "beta ".
    const int width = Width("alpha beta gamma") - 1;
    RECT links[4] = {};
    CUIString names[4];
    int count = 4;
    RECT rc = {0, 0, width, 100};
    // count goes in as the capacity of links and names and comes back as the number filled. A link
    // that wraps gives one rectangle per line, each with the link's name.
    CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, text, 0xFF000000, links, names, count,
                            DT_WORDBREAK);
    ASSERT_EQ(2, count);
    EXPECT_EQ("home", names[0]);
    EXPECT_EQ("home", names[1]);
    // Link text is laid out in the underlined variant of the default font, so the expected widths
    // and heights come from that font.
    HFONT underlined = m_manager.GetFont(kFace, kSize, false, true, false);
    ASSERT_NE(HFONT(NULL), underlined);
    const int h = LineHeight(m_canvas.dc(), underlined);
    EXPECT_EQ(0, links[0].left);
    EXPECT_EQ(0, links[0].top);
    EXPECT_EQ(Extent(m_canvas.dc(), underlined, "alpha beta "), links[0].right);
    EXPECT_EQ(h, links[0].bottom);
    EXPECT_EQ(0, links[1].left);
    EXPECT_EQ(h, links[1].top);
    EXPECT_EQ(Extent(m_canvas.dc(), underlined, "gamma delta"), links[1].right);
    EXPECT_EQ(2 * h, links[1].bottom);

    // A GBK name whose trail byte is '}': the tag still ends at its own closer.
    count = 4;
    rc = RECT{0, 0, 400, 100};
    // Both bytes survive into the name, and the link covers only "x".
    CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, "<a \xB0\x7D>x</a>", 0xFF000000, links,
                            names, count, DT_SINGLELINE);
    ASSERT_EQ(1, count);
    EXPECT_EQ("\xB0\x7D", names[0]);
    EXPECT_EQ(Extent(m_canvas.dc(), underlined, "x"), links[0].right);

    RECT untouched[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    CUIString none[2] = {"x", "y"};
    // With capacity 0 nothing is written, and with capacity 1 only the first entry is filled.
    // count never exceeds what went in, although the text has two link pieces.
    for (int capacity : {0, 1}) {
        count = capacity;
        rc = RECT{0, 0, width, 100};
        CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, text, 0xFF000000, untouched, none,
                                count, DT_WORDBREAK);
        EXPECT_EQ(capacity, count);
    }
    // After both runs, entry 0 holds the name from the capacity-1 run, and entry 1 is exactly as
    // set up.
    EXPECT_EQ("home", none[0]);
    EXPECT_EQ("y", none[1]);
    EXPECT_EQ(5, untouched[1].left);
}

TEST_F(MarkupText, TheLinkUnderTheMouseTakesTheHoverColour) {
    m_manager.SetLinkFontColor(0xFFFF0000);
    m_manager.SetLinkHoverFontColor(0xFF00FF00);
    const char text[] = "<a one>first</a> <a two>second</a>";
    RECT links[2] = {};
    CUIString names[2];
    // Repaints both links from scratch each time. The link rectangles it fills are reused to aim
    // the mouse.
    auto paint = [&]() {
        m_canvas.Fill(0xFFFFFFFF);
        RECT rc = {0, 0, 400, 40};
        int count = 2;
        CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, text, 0xFF000000, links, names,
                                count, DT_SINGLELINE);
        EXPECT_EQ(2, count);
    };
    paint();
    // Before any mouse message, no link is in the hover colour.
    EXPECT_EQ(-1, Find(m_canvas, Greenish).last);
    // The manager learns the mouse position from its window's messages.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, NULL, NULL,
                                  GetModuleHandleA(NULL), NULL);
    ASSERT_NE(HWND(NULL), window);
    m_manager.Init(window);
    LRESULT result = 0;
    // The message's point is two pixels inside the second link's top-left corner.
    m_manager.HandleWindowMessage(WM_LBUTTONUP, 0, MAKELPARAM(links[1].left + 2, links[1].top + 2),
                                  result);
    paint();
    m_manager.Init(NULL);
    DestroyWindow(window);
    // Green must lie within the second link and red before the end of the first: only the link
    // under the mouse changes colour.
    Span green = Find(m_canvas, Greenish), red = Find(m_canvas, Reddish);
    EXPECT_GE(green.first, links[1].left);
    EXPECT_LE(green.last, links[1].right);
    EXPECT_GE(red.first, 0);
    EXPECT_LT(red.last, links[0].right);
}

TEST_F(MarkupText, InlineImageColumnsAndWrapping) {
    AddStrip();
    const int ab = Width("ab");
    RECT rc = {0, 0, 400, 40};
    int links = 0;
    // <i strip 4 1> splits the 40-pixel strip into 4 columns and draws column 1 (green, 10 pixels
    // wide) right after "ab". <i nothere> names an image the manager lacks.
    CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, "ab<i strip 4 1>cd<i nothere>",
                            0xFF000000, nullptr, nullptr, links, DT_SINGLELINE);
    Span green = Find(m_canvas, Greenish);
    EXPECT_EQ(ab, green.first);
    EXPECT_EQ(ab + 9, green.last);
    EXPECT_EQ(9, green.bottom - green.top);
    EXPECT_GT(Find(m_canvas, Reddish).first, green.last);  // no other column
    // The image advances the text by its column width, 10.
    EXPECT_EQ(ab + 10 + Width("cd"), Measure("ab<i strip 4 1>cd").right);

    // No room left on the line: the image starts the next one.
    m_canvas.Fill(0xFFFFFFFF);
    const int abcd = Width("abcd");
    rc = RECT{0, 0, abcd + 5, 100};
    // Column 2 is blue. The area is only 5 pixels wider than "abcd", too narrow for the 10-pixel
    // column. file='strip' works as well as a bare name.
    CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, "abcd<i file='strip' 4 2>", 0xFF000000,
                            nullptr, nullptr, links, 0);
    Span blue = Find(m_canvas, Bluish);
    EXPECT_EQ(0, blue.first);
    EXPECT_EQ(9, blue.last);
    EXPECT_GE(blue.top, Height());
    RECT measured = Measure("abcd<i strip 4 2>", 0, abcd + 5);
    // The image's line is as tall as the larger of the column (10) and a text line.
    EXPECT_EQ(Height() + std::max(10, Height()), measured.bottom);
}

TEST_F(MarkupText, AlignsTheWholeLine) {
    const char text[] = "<b>ab</b>cd";
    const int w = Measure(text).right;
    // The text is centred both as a single line and as wrapped text. With w = 30 the ink must lie
    // within 84..116.
    for (UINT style : {UINT(DT_SINGLELINE | DT_CENTER | DT_VCENTER), UINT(DT_CENTER)}) {
        SCOPED_TRACE(style);
        m_canvas.Fill(0xFFFFFFFF);
        RECT rc = {0, 0, 200, 60};
        int links = 0;
        CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, text, 0xFF000000, nullptr, nullptr,
                                links, style);
        Span ink = Find(m_canvas, Inked);
        EXPECT_GE(ink.first, (200 - w) / 2 - 1);
        EXPECT_LE(ink.last, (200 + w) / 2 + 1);
        EXPECT_GE(ink.last - ink.first, w - 4) << "runs side by side, not on top of each other";
    }
    m_canvas.Fill(0xFFFFFFFF);
    RECT rc = {0, 0, 200, 60};
    int links = 0;
    CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, text, 0xFF000000, nullptr, nullptr,
                            links, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    Span ink = Find(m_canvas, Inked);
    // Right and bottom alignment put the ink within one pixel of the text's width from the right
    // edge, and inside the last line's height from the bottom.
    EXPECT_GE(ink.first, 200 - w - 1);
    EXPECT_GT(ink.top, 60 - Height() - 1);
}

TEST_F(MarkupText, SelectedTextGetsTheSelectedColour) {
    m_manager.SetSelectedColor(0xFF00FF00);
    RECT rc = {0, 0, 400, 40};
    int links = 0;
    CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, "ab<s>sel</s>cd", 0xFF000000, nullptr,
                            nullptr, links, DT_SINGLELINE);
    // <s> draws its text in the manager's selected colour: green spans from the end of "ab" to the
    // last pixel of "absel".
    Span green = Find(m_canvas, Greenish);
    EXPECT_EQ(Width("ab"), green.first);
    EXPECT_EQ(Width("absel") - 1, green.last);
}

TEST_F(MarkupText, FontTags) {
    HFONT big = m_manager.AddFont(kFace, 30, false, false, false, false);
    ASSERT_NE(HFONT(NULL), big);
    // <f 0> picks the manager's font at index 0, here the 30-pixel font just added.
    EXPECT_EQ(LineHeight(m_canvas.dc(), big), Measure("<f 0>x</f>").bottom);
    EXPECT_EQ(Height(), Measure("<f 99>x</f>").bottom);  // out of range: the default font
    // A tag naming face, size and styles creates that font in the manager, where GetFont then
    // finds it.
    RECT rc = Measure("<f Tahoma 22 bold underline>x</f>");
    HFONT spec = m_manager.GetFont(kFace, 22, true, true, false);
    ASSERT_NE(HFONT(NULL), spec) << "the markup adds the font it names";
    EXPECT_EQ(Extent(m_canvas.dc(), spec, "x"), rc.right);
    EXPECT_EQ(LineHeight(m_canvas.dc(), spec), rc.bottom);
}

TEST_F(MarkupText, PlainTextAndItsSize) {
    // Length -1 measures up to the terminator with the manager's default font; with no manager the
    // size is zero.
    SIZE size = CUIRender::GetTextSize(m_canvas.dc(), &m_manager, "Hello", -1);
    EXPECT_EQ(Width("Hello"), size.cx);
    EXPECT_EQ(0, CUIRender::GetTextSize(m_canvas.dc(), nullptr, "Hello", -1).cx);
    RECT rc = {10, 10, 300, 60};
    CUIRender::DrawText(m_canvas.dc(), &m_manager, rc, "&Hello", 0xFFFF0000, -1, DT_SINGLELINE);
    Span red = Find(m_canvas, Reddish);
    EXPECT_GE(red.first, 10);
    EXPECT_LE(red.last, 10 + Width("&Hello"));  // no prefix: the '&' is drawn
    // The right edge reaches past what "Hello" alone would need, so the '&' took up room.
    EXPECT_GT(red.last, 10 + Width("Hello") - 2);
}

TEST_F(MarkupText, ImageStringsThroughTheImageCache) {
    AddStrip();
    const RECT item = {10, 10, 90, 50};
    const RECT paint = {0, 0, 400, 120};
    // Source columns 10..19 are green. Dest 0,0,10,10 is relative to the item's top-left (10, 10),
    // so green starts at (10, 10).
    EXPECT_TRUE(CUIRender::DrawImageString(m_canvas.dc(), &m_manager, item, paint,
                                           "file='strip' source='10,0,20,10' dest='0,0,10,10'"));
    Span green = Find(m_canvas, Greenish);
    EXPECT_EQ(10, green.first);
    EXPECT_EQ(19, green.last);
    EXPECT_EQ(10, green.top);

    m_canvas.Fill(0xFFFFFFFF);
    // The modifier moves the same source to dest 20,20 in the item, which is x and y 30 on the
    // canvas.
    EXPECT_TRUE(CUIRender::DrawImageString(m_canvas.dc(), &m_manager, item, paint,
                                           "file='strip' source='20,0,30,10' dest='0,0,10,10'",
                                           "dest='20,20,30,30'"));
    Span blue = Find(m_canvas, Bluish);
    EXPECT_EQ(30, blue.first);
    EXPECT_EQ(30, blue.top);

    // The destination is cut to the control; none of it meets the paint area: nothing drawn.
    m_canvas.Fill(0xFFFFFFFF);
    // Success is reported although nothing lands inside the 5 x 5 paint area.
    EXPECT_TRUE(
        CUIRender::DrawImageString(m_canvas.dc(), &m_manager, item, RECT{0, 0, 5, 5}, "strip"));
    EXPECT_EQ(-1, Find(m_canvas, Inked).last);

    EXPECT_FALSE(CUIRender::DrawImageString(m_canvas.dc(), &m_manager, item, paint, "nothere"));
    // One missing image beside a good one is skipped; the string fails
    // only when none of its images draws.
    EXPECT_TRUE(CUIRender::DrawImageString(m_canvas.dc(), &m_manager, item, paint,
                                           "file='strip' file='nothere'"));
    EXPECT_FALSE(CUIRender::DrawImageString(m_canvas.dc(), &m_manager, item, paint,
                                            "file='nothere' file='nothere2'"));
    // No manager, and below it no DC: both return false.
    EXPECT_FALSE(CUIRender::DrawImageString(m_canvas.dc(), nullptr, item, paint, "strip"));
    EXPECT_FALSE(CUIRender::DrawImageString(NULL, &m_manager, item, paint, "strip"));
}

TEST_F(MarkupText, SurvivesEveryCorruption) {
    AddStrip();
    m_manager.AddFont(kFace, 20, false, false, false, false);
    // GBK text (the source is compiled to GBK): trail bytes may look like '{' or '}'.
    const std::string base =
        "<a home>link</a> <b>b</b><i>i</i><u>u</u><c #FF0000>c</c><f 0>f</f><f Tahoma 12 "
        "bold>g</f><p 4>p</p><n><s>s</s><x 3><y 20><r><b>raw</b></r><i strip 4 1>{<}{>}<{><}>\n"
        "\xD6\xD0\xCE\xC4\x7B\xB0\x7D tail";
    // In base, the '{' before the last double-byte character opens a brace tag whose only '}' is
    // that character's trail byte. The corruption bytes are the tag and brace delimiters, '/',
    // blank, newline, terminator and the GBK lead byte 0xB0, which can pair with whatever byte
    // follows it.
    sweep::ForEachCorruption(
        base, {'<', '>', '{', '}', '/', ' ', '\n', '\0', 0xB0},
        [&](const sweep::GuardedBlock& variant) {
            std::string text(static_cast<const char*>(variant.data()), variant.size());
            sweep::GuardedBlock terminated(text + '\0');
            const char* p = static_cast<const char*>(terminated.data());
            // Each variant goes through word breaking, a centred single line with an ellipsis,
            // measuring, and bottom-right alignment, in a 60 x 110 area narrow enough to wrap.
            const UINT styles[] = {DT_WORDBREAK,
                                   DT_SINGLELINE | DT_END_ELLIPSIS | DT_CENTER | DT_VCENTER,
                                   DT_CALCRECT | DT_WORDBREAK, DT_RIGHT | DT_BOTTOM};
            for (UINT style : styles) {
                RECT links[3] = {};
                CUIString names[3];
                int count = 3;
                RECT rc = {5, 5, 65, 115};
                CUIRender::DrawHtmlText(m_canvas.dc(), &m_manager, rc, p, 0xFF000000, links, names,
                                        count, style);
                // count must stay within the 3 slots given, however the link tags are broken.
                EXPECT_GE(count, 0);
                EXPECT_LE(count, 3);
            }
        },
        240);
}

namespace {

// Paints the left half of what it is asked to paint red and the right half blue.
class TwoTone : public CControlUI {
public:
    void Paint(HDC hdc, const RECT& rcPaint) override {
        // With rcPaint 10..30, middle is 20: columns 10..19 are red and 20..29 blue.
        const LONG middle = (rcPaint.left + rcPaint.right) / 2;
        CUIRender::DrawColor(hdc, RECT{rcPaint.left, rcPaint.top, middle, rcPaint.bottom},
                             0xFFFF0000);
        CUIRender::DrawColor(hdc, RECT{middle, rcPaint.top, rcPaint.right, rcPaint.bottom},
                             0xFF0000FF);
    }
};

}  // namespace

TEST(RenderControlBitmap, CopiesWhatTheControlPaintsUnderTheRectangle) {
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, NULL, NULL,
                                  GetModuleHandleA(NULL), NULL);
    ASSERT_NE(HWND(NULL), window);
    {
        CManagerUI manager;
        TwoTone control;
        EXPECT_EQ(HBITMAP(NULL), CUIRender::GenerateBitmap(&manager, &control, RECT{0, 0, 8, 8}))
            << "no window DC to paint against";
        // Once the manager is attached to a window, the failures that remain come from the
        // arguments: a null control, and a rectangle of zero width.
        manager.Init(window);
        EXPECT_EQ(HBITMAP(NULL), CUIRender::GenerateBitmap(&manager, nullptr, RECT{0, 0, 8, 8}));
        EXPECT_EQ(HBITMAP(NULL), CUIRender::GenerateBitmap(&manager, &control, RECT{5, 5, 5, 9}));

        // A 20 x 10 rectangle gives a 20 x 10, 32-bit DIB section of what the control painted
        // under it. The control's halves meet between bitmap columns 9 and 10.
        HBITMAP bitmap = CUIRender::GenerateBitmap(&manager, &control, RECT{10, 20, 30, 30});
        ASSERT_NE(HBITMAP(NULL), bitmap);
        DIBSECTION section = {};
        ASSERT_EQ(static_cast<int>(sizeof section), GetObjectA(bitmap, sizeof section, &section));
        EXPECT_EQ(20, section.dsBmih.biWidth);
        EXPECT_EQ(10, section.dsBmih.biHeight);  // bottom-up
        EXPECT_EQ(32, section.dsBmih.biBitCount);
        const uint32_t* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
        // Every row is the same, so the bottom-up row order does not affect the checks; the top
        // byte is masked off.
        for (int row = 0; row < 10; ++row) {
            EXPECT_EQ(0xFF0000u, bits[row * 20 + 0] & 0xFFFFFF) << row;
            EXPECT_EQ(0xFF0000u, bits[row * 20 + 9] & 0xFFFFFF) << row;
            EXPECT_EQ(0x0000FFu, bits[row * 20 + 10] & 0xFFFFFF) << row;
            EXPECT_EQ(0x0000FFu, bits[row * 20 + 19] & 0xFFFFFF) << row;
        }
        // The caller owns the returned bitmap and deletes it.
        DeleteObject(bitmap);
        // The manager is detached before it leaves scope, and the window is destroyed only after
        // the manager is gone.
        manager.Init(NULL);
    }
    DestroyWindow(window);
}
