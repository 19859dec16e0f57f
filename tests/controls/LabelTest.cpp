// The label: its "align" keywords, attribute parsing, where "text" lands with
// the effect on, measuring, plain painting in the manager's colours, and the
// GDI+ effect path (outline and shadow) read back from pixels. And the rule
// the label family shares with every control: a control that does not take
// the mouse passes mouse events on to its parent.
#include "UICommon.h"

#include "UIBuilder.h"
#include "UICombo.h"
#include "UIContainer.h"
#include "UILabel.h"
#include "UIList.h"
#include "UIListHeader.h"
#include "UIRender.h"
#include "UITreeView.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ProbeUI;
using namespace controltest;

// Each case builds a fresh label, so a keyword's mask is compared with the default style alone.
// "left" clears everything, "center" and "vcenter" both carry DT_CENTER, "top" and "bottom" add
// DT_SINGLELINE, and an unknown keyword leaves the default DT_VCENTER. In "left,bottom" the later
// keyword decides the result.
TEST(Label, AlignKeywordsApplyTheirMasksInOrder) {
    struct Case {
        const char* align;
        UINT style;
    } cases[] = {
        {"left", 0},
        {"center", DT_CENTER | DT_VCENTER},
        {"right", DT_RIGHT},
        {"top", DT_SINGLELINE},
        {"vcenter", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {"bottom", DT_BOTTOM | DT_SINGLELINE},
        {"left,bottom", DT_BOTTOM | DT_SINGLELINE},
        {"nowhere", DT_VCENTER},
    };
    for (const Case& c : cases) {
        CLabelUI label;
        label.SetAttribute("align", c.align);
        EXPECT_EQ(c.style, label.GetTextStyle()) << c.align;
    }
    // Only the exact lowercase "true" turns DT_END_ELLIPSIS on; the uppercase "TRUE" turns it off
    // again, leaving the default DT_VCENTER.
    CLabelUI label;
    label.SetAttribute("endellipsis", "true");
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_END_ELLIPSIS), label.GetTextStyle());
    label.SetAttribute("endellipsis", "TRUE");
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER), label.GetTextStyle());
}

TEST(Label, AttributesAndDefaults) {
    CLabelUI label;
    EXPECT_STREQ("LabelUI", label.GetClassName());
    EXPECT_EQ(&label, label.GetInterface("Label"));
    EXPECT_EQ(&label, label.GetInterface("Control"));
    EXPECT_EQ(nullptr, label.GetInterface("Button"));
    // These are the defaults before any attribute: no font chosen (-1), and fixed transparencies
    // and colours for the effect path, such as the shadow alpha of 60 that the painting test
    // relies on.
    EXPECT_EQ(-1, label.GetFont());
    EXPECT_EQ(60, label.GetTransShadow());
    EXPECT_EQ(168, label.GetTransText1());
    EXPECT_EQ(255, label.GetTransStroke());
    EXPECT_EQ(0xFFFFFFFFu, label.GetTextColor1());
    EXPECT_EQ(0xFF000000u, label.GetTextShadowColorA());

    // Colours are read with or without a leading '#', and the unparseable "#zz" leaves the stroke
    // colour 0. A boolean attribute is set only by "true", so "yes" leaves the shadow off.
    label.SetAttribute("textcolor", "#FF102030");
    label.SetAttribute("disabledtextcolor", "FF405060");
    label.SetAttribute("strokecolor", "#zz");
    label.SetAttribute("font", "3");
    label.SetAttribute("transtext", "200");
    label.SetAttribute("gradientlength", "17");
    label.SetAttribute("enabledstroke", "true");
    label.SetAttribute("enabledshadow", "yes");
    EXPECT_EQ(0xFF102030u, label.GetTextColor());
    EXPECT_EQ(0xFF405060u, label.GetDisabledTextColor());
    EXPECT_EQ(0u, label.GetStrokeColor());
    EXPECT_EQ(3, label.GetFont());
    EXPECT_EQ(200, label.GetTransText());
    EXPECT_EQ(17, label.GetGradientLength());
    EXPECT_TRUE(label.GetEnabledStroke());
    EXPECT_FALSE(label.GetEnabledShadow());

    // A short padding list fills from the left and leaves the rest 0, so "7," gives 7,0,0,0.
    label.SetAttribute("textpadding", "2,3,4,5");
    EXPECT_TRUE(RectIs(label.GetTextPadding(), Rc(2, 3, 4, 5)));
    label.SetAttribute("textpadding", "7,");
    EXPECT_TRUE(RectIs(label.GetTextPadding(), Rc(7, 0, 0, 0)));

    struct Hint {
        const char* value;
        int stored;
    } hints[] = {{"5", 5}, {"7", 0}, {"-1", 0}, {"3", 3}};
    // "rhaa" is checked in sequence on one label: 7 and -1 are refused and store 0, and a later
    // valid value such as 3 is stored again.
    for (const Hint& h : hints) {
        label.SetAttribute("rhaa", h.value);
        EXPECT_EQ(h.stored, label.GetTextRenderingHintAntiAlias()) << h.value;
    }
}

// The offset points away from the angle. At distance 4, an angle of 45 gives (-4,-4) and -135
// gives (4,4). 180 and -180 give different results, and a value without an angle behaves like 45.
TEST(Label, ShadowOffsetMovesAwayFromTheAngle) {
    struct Case {
        const char* value;
        float x, y;
    } cases[] = {
        {"4,45", -4, -4}, {"4,135", 4, -4}, {"4,-45", -4, 4}, {"4,-135", 4, 4},
        {"4,-90", 0, 4},  {"4,180", 4, -4}, {"4,-180", 4, 0}, {"4", -4, -4},
    };
    for (const Case& c : cases) {
        CLabelUI label;
        label.SetAttribute("shadowoffset", c.value);
        Gdiplus::RectF offset = label.GetShadowOffset();
        EXPECT_EQ(c.x, offset.X) << c.value;
        EXPECT_EQ(c.y, offset.Y) << c.value;
    }
    // Angles 181 and -181 are outside the accepted range and keep the offset of the earlier call,
    // which is (-3,-3) for distance 3 at 90.
    CLabelUI label;
    label.SetShadowOffset(3, 90);
    label.SetShadowOffset(9, 181);
    label.SetShadowOffset(9, -181);
    EXPECT_EQ(-3.0f, label.GetShadowOffset().X);
    EXPECT_EQ(-3.0f, label.GetShadowOffset().Y);
}

// "before" writes its text ahead of enabledeffect and "after" writes it behind, so with attributes
// applied in written order the text goes to the plain or the effect text depending on the flag at
// that moment.
TEST(Label, TextLandsWhereTheEffectFlagSaysAtThatMoment) {
    CManagerUI manager;
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root(
        builder.Create("<Window><HorizontalLayout>"
                       "<Label name=\"before\" text=\"base\" enabledeffect=\"true\"/>"
                       "<Label name=\"after\" enabledeffect=\"true\" text=\"effect\"/>"
                       "</HorizontalLayout></Window>",
                       NULL, NULL, &manager));
    ASSERT_NE(nullptr, root);
    IContainerUI* row = static_cast<IContainerUI*>(root->GetInterface("IContainer"));
    ASSERT_NE(nullptr, row);
    CLabelUI* before = static_cast<CLabelUI*>(row->GetItemAt(0)->GetInterface("Label"));
    CLabelUI* after = static_cast<CLabelUI*>(row->GetItemAt(1)->GetInterface("Label"));
    ASSERT_NE(nullptr, before);
    ASSERT_NE(nullptr, after);
    // While the effect is on, the label's GetText returns the effect text, so the plain text is
    // reached through CControlUI::GetText.
    EXPECT_EQ("", std::string(before->GetText()));
    EXPECT_EQ("base", std::string(before->CControlUI::GetText()));
    EXPECT_EQ("effect", std::string(after->GetText()));
    EXPECT_EQ("", std::string(after->CControlUI::GetText()));

    // With the effect off again, SetText and GetText both use the plain text.
    after->SetEnabledEffect(false);
    after->SetText("plain");
    EXPECT_EQ("plain", std::string(after->GetText()));
}

TEST(Label, MeasuresItsFontPlusFour) {
    HostWindow host(200, 100);
    // The font count before AddFont is the index the new font takes.
    const int index = host.Manager().GetFontCount();
    HFONT font = host.Manager().AddFont("Arial", 16, false, false, false, false);
    ASSERT_NE(nullptr, font);
    // The expected height comes from the font's own metrics. The font is selected into the
    // window's DC, and the old object is restored before the DC is released.
    HDC dc = ::GetDC(host.Hwnd());
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(host.Hwnd(), dc);

    CLabelUI label;
    Attach(host, &label, Rc(0, 0, 100, 30));
    label.SetFont(index);
    label.SetFixedWidth(77);
    // A fixed width is returned as it is. The height is the font height plus 4, for example 18 for
    // a font 14 high, until a fixed height replaces it.
    SIZE size = label.MeasureSize(SIZE{500, 500});
    EXPECT_EQ(77, size.cx);
    EXPECT_EQ(tm.tmHeight + 4, size.cy);
    label.SetFixedHeight(9);
    EXPECT_EQ(9, label.MeasureSize(SIZE{500, 500}).cy);
}

// Focus events only toggle the focused flag.
TEST(Label, FocusChangesKeepTheFlagOnly) {
    CLabelUI label;
    TUIEvent e = Event(EventSetFocus);
    label.HandleEvent(e);
    EXPECT_TRUE(label.IsFocused());
    e = Event(EventKillFocus);
    label.HandleEvent(e);
    EXPECT_FALSE(label.IsFocused());
}

namespace {

// A label on a host window with a large font, painted on a white canvas.
struct PaintFixture {
    // The font index is read before AddFont, so it names the font just added. The manager's
    // default and disabled colours differ in hue, so painted pixels show which one was used.
    PaintFixture() : host(240, 80), canvas(240, 80) {
        font = host.Manager().GetFontCount();
        host.Manager().AddFont("Arial", 36, true, false, false, false);
        host.Manager().SetDefaultFontColor(0xFF0000FF);
        host.Manager().SetDisabledFontColor(0xFFFF0000);
        Attach(host, &label, Rc(0, 0, 240, 80));
        label.SetFont(font);
    }
    HostWindow host;
    dibfix::DibCanvas canvas;
    CLabelUI label;
    int font;
};

}  // namespace

TEST(Label, PlainTextInTheManagersColourAndAtItsAlignment) {
    PaintFixture f;
    f.label.SetText("MMM");
    PaintOn(f.canvas, &f.label);
    // The colour never set becomes the manager's and stays.
    EXPECT_EQ(0xFF0000FFu, f.label.GetTextColor());
    Ink centred = FindInk(f.canvas, Bluish);
    ASSERT_GT(centred.count, 0);
    // The text height is measured with the label's font through the manager's host DC.
    SIZE text =
        CUIRender::GetTextSize(f.host.Manager().GetHostDC(), &f.host.Manager(), "MMM", f.font);
    // Default style: vertically centred, left.
    EXPECT_LT(centred.left, 6);
    // Vertical centring puts the top of the ink near (80 - text.cy) / 2. With a text height of 41
    // that is 19, and the bound allows 2 pixels less.
    EXPECT_GT(centred.top, (80 - text.cy) / 2 - 2);

    // "left" drops the vertical centring: the line sits at the padded top.
    f.canvas.Fill(0xFFFFFFFF);
    f.label.SetAttribute("align", "left");
    f.label.SetAttribute("textpadding", "10,2,0,0");
    PaintOn(f.canvas, &f.label);
    Ink top = FindInk(f.canvas, Bluish);
    ASSERT_GT(top.count, 0);
    // The padding of 10 on the left and 2 on top bounds the ink: it starts at x 10 or later and
    // ends within one text height below row 2.
    EXPECT_GE(top.left, 10);
    EXPECT_LT(top.top, centred.top);
    EXPECT_LE(top.bottom, 2 + text.cy);

    // Disabled: the manager's disabled colour, kept since the first paint.
    EXPECT_EQ(0xFFFF0000u, f.label.GetDisabledTextColor());
    // Refilling the canvas white keeps ink from the previous paint out of the count.
    f.canvas.Fill(0xFFFFFFFF);
    f.label.SetEnabled(false);
    PaintOn(f.canvas, &f.label);
    // Only the disabled colour may appear; no pixel of the enabled colour may remain.
    EXPECT_GT(FindInk(f.canvas, Reddish).count, 0);
    EXPECT_EQ(0, FindInk(f.canvas, Bluish).count);
}

TEST(Label, EffectPathDrawsOutlineAndShadowOnlyWhenAsked) {
    PaintFixture f;
    f.label.SetEnabledEffect(true);
    f.label.SetText("MMM");
    f.label.SetTextColor(0xFF000000 | 0x000001);  // near black, not the "unset" 0
    f.label.SetTransText(255);
    f.label.SetTransText1(255);
    f.label.SetEnabledStroke(true);
    f.label.SetTransStroke(255);
    // The stroke is enabled but its colour is still 0, so only the body is drawn, in the
    // near-black text colour.
    PaintOn(f.canvas, &f.label);
    Ink body = FindInk(f.canvas, Dark);
    ASSERT_GT(body.count, 0);
    // Stroke colour 0: no outline pass.
    EXPECT_EQ(0, FindInk(f.canvas, Reddish).count);

    f.canvas.Fill(0xFFFFFFFF);
    // Once a stroke colour is set, the outline pass draws around the glyphs, so its ink reaches at
    // least as far as the body on both sides.
    f.label.SetStrokeColor(0xFFFF0000);
    PaintOn(f.canvas, &f.label);
    Ink outline = FindInk(f.canvas, Reddish);
    EXPECT_GT(outline.count, 0);
    EXPECT_LE(outline.left, body.left);
    EXPECT_GE(outline.right, body.right);

    // A green shadow moved down and right by 6.
    f.canvas.Fill(0xFFFFFFFF);
    // The stroke is turned off so only the body and shadow colours remain for the shadow check.
    f.label.SetEnabledStroke(false);
    f.label.SetEnabledShadow(true);
    f.label.SetTextShadowColorA(0xFF00FF00);
    f.label.SetTransShadow(255);
    f.label.SetTransShadow1(255);
    // Distance 6 at -135 gives the offset (6,6), just as "4,-135" gives (4,4) in the offset table.
    // The shadow's right and bottom edges therefore sit 6 pixels past the body's, within 2.
    f.label.SetShadowOffset(6, -135);
    PaintOn(f.canvas, &f.label);
    Ink shadow = FindInk(f.canvas, Greenish);
    ASSERT_GT(shadow.count, 0);
    EXPECT_NEAR(body.right + 6, shadow.right, 2);
    EXPECT_NEAR(body.bottom + 6, shadow.bottom, 2);

    // The defaults: a faint black shadow (alpha 60) beside the text.
    f.canvas.Fill(0xFFFFFFFF);
    // A second label with no colours or transparencies set shows the defaults: black at alpha 60
    // over white blends to a grey with equal channels.
    CLabelUI plain;
    Attach(f.host, &plain, Rc(0, 0, 240, 80));
    plain.SetFont(f.font);
    plain.SetEnabledEffect(true);
    plain.SetEnabledShadow(true);
    plain.SetText("MMM");
    plain.SetShadowOffset(6, -135);
    PaintOn(f.canvas, &plain);
    // Grey here means equal channels strictly between 120 and 250, which excludes both the white
    // canvas and dark glyph pixels.
    auto grey = [](uint32_t c) {
        return dibfix::Red(c) == dibfix::Green(c) && dibfix::Green(c) == dibfix::Blue(c) &&
               dibfix::Red(c) > 120 && dibfix::Red(c) < 250;
    };
    Ink faint = FindInk(f.canvas, grey);
    EXPECT_GT(faint.count, 0);
    // Painting gave this label's unset text colour the manager's default as well.
    EXPECT_EQ(0xFF0000FFu, plain.GetTextColor());
}

// ---------------------------------------------- controls that do not take the mouse

namespace {

// Counts the mouse and key events that reach it as a parent.
class CountingParent : public CContainerUI {
public:
    // Each event is counted as a mouse event or not before the container's own handling runs, so
    // the counts show exactly what reached the parent.
    void HandleEvent(TUIEvent& event) override {
        ++(IsMouseEvent(event) ? mouse : other);
        CContainerUI::HandleEvent(event);
    }
    int mouse = 0;
    int other = 0;
};

}  // namespace

TEST(MouseDisabled, EveryKindPassesMouseEventsToItsParentAndKeepsTheRest) {
    // The kinds that would otherwise take a press or a move themselves.
    const struct {
        const char* name;
        CControlUI* (*make)();
    } kinds[] = {
        {"combo", [] { return static_cast<CControlUI*>(new CComboUI); }},
        {"list", [] { return static_cast<CControlUI*>(new CListUI); }},
        {"header item", [] { return static_cast<CControlUI*>(new CListHeaderItemUI); }},
        // Without an owner list, as a container: to the parent.
        {"list container element",
         [] { return static_cast<CControlUI*>(new CListContainerElementUI); }},
        {"tree node", [] { return static_cast<CControlUI*>(new CTreeNodeUI); }},
    };
    // Each kind gets its own host window and counting parent, so counts never mix between kinds.
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        HostWindow host(200, 100);
        CountingParent* parent = new CountingParent;
        host.Manager().SetRootControl(parent);
        CControlUI* control = k.make();
        parent->Add(control);
        // With the mouse turned off, the control forwards mouse events instead of handling them.
        control->SetMouseEnabled(false);
        // Of the six events, the press, move, release and wheel are mouse events and the two focus
        // events are not, so the parent must count exactly 4 and 0.
        for (int kind : {EventButtonDown, EventMouseMove, EventButtonUp, EventScrollWheel,
                         EventSetFocus, EventKillFocus}) {
            // The point 5,5 and the sender set to the control make each event look as if it were
            // delivered to the control itself.
            TUIEvent e = Event(kind, 5, 5);
            e.sender = control;
            control->HandleEvent(e);
        }
        EXPECT_EQ(4, parent->mouse);
        EXPECT_EQ(0, parent->other);
    }
}
