// Progress bar, slider and dial: the drawn share of the fore image and the
// range put in order at paint; the slider's thumb, value from a point, drag,
// wheel and thumb images; the dial's angle and its turned needle, read back
// from pixels through the system's rotation where it has one and through our
// own layer.
#include "UICommon.h"

#include "UIBuilder.h"
#include "UIContainer.h"
#include "UIDial.h"
#include "UIProgress.h"

#include "../core/RenderTestSupport.h"
#include "ControlTestSupport.h"
#include "PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ProbeUI;
using namespace controltest;

namespace {

// Writes three 4x4 solid PNGs (red, green, blue) into the resource folder before each test, so
// that fore and thumb images can be named by file; both ProgressImages and SliderImages use this
// fixture.
class WithImages : public rendertest::WithResourceFolder {
protected:
    void SetUp() override {
        WithResourceFolder::SetUp();
        Write("red.png", pngfix::SolidPng(4, 4, 0xFFFF0000));
        Write("green.png", pngfix::SolidPng(4, 4, 0xFF00FF00));
        Write("blue.png", pngfix::SolidPng(4, 4, 0xFF0000FF));
    }
};

// The first column (horizontal) or row (vertical) that is not red, scanning
// from the start.
int RedExtent(const dibfix::DibCanvas& canvas, bool horizontal, int across) {
    // Counts the leading reddish pixels along one row or column, stopping at the first pixel that
    // is not red; a line that is red to the edge returns the full width or height.
    const int limit = horizontal ? canvas.width() : canvas.height();
    int n = 0;
    while (n < limit && Reddish(horizontal ? canvas.Rgb(n, across) : canvas.Rgb(across, n))) ++n;
    return n;
}

}  // namespace

using ProgressImages = WithImages;

TEST_F(ProgressImages, DrawsTheShareOfTheValue) {
    HostWindow host(320, 120);
    // Stretched or not, the fore image must cover the same share, so both passes expect the same
    // count.
    for (bool stretch : {true, false}) {
        CProgressUI bar;
        // Checked on a fresh bar, before any attribute is set.
        EXPECT_EQ(12, bar.GetFixedHeight());
        EXPECT_EQ(static_cast<UINT>(DT_SINGLELINE | DT_CENTER), bar.GetTextStyle());
        Attach(host, &bar, Rc(0, 0, 295, 12));
        bar.SetAttribute("foreimage", "red.png");
        bar.SetAttribute("isstretchfore", stretch ? "true" : "false");
        bar.SetAttribute("value", "50");
        dibfix::DibCanvas canvas(320, 20);
        PaintOn(canvas, &bar);
        // Row 6 is inside the 12-pixel bar. Half of 295 is 147.5, and the test expects 147
        // columns.
        EXPECT_EQ(147, RedExtent(canvas, true, 6)) << stretch;
    }
}

TEST_F(ProgressImages, PaintPutsTheRangeInOrder) {
    HostWindow host(320, 120);
    CProgressUI bar;
    Attach(host, &bar, Rc(0, 0, 100, 12));
    bar.SetForeImage("red.png");
    dibfix::DibCanvas canvas(120, 120);

    // Returns the raw 150 until a paint brings it back into 0..100, the same range that fills the
    // whole 100-pixel bar.
    bar.SetValue(150);
    EXPECT_EQ(150, bar.GetValue());  // not checked when set
    PaintOn(canvas, &bar);
    EXPECT_EQ(100, bar.GetValue());
    EXPECT_EQ(100, RedExtent(canvas, true, 6));

    // With min equal to max, the paint raises max to 6 and pulls the value up to it, so the range
    // is never empty.
    bar.SetMinValue(5);
    bar.SetMaxValue(5);
    PaintOn(canvas, &bar);
    EXPECT_EQ(6, bar.GetMaxValue());
    EXPECT_EQ(6, bar.GetValue());

    // Zero lies halfway across the full int range, so half of the 100 columns should be red. The
    // canvas is refilled white first: the last paint left red at the start of every row, and
    // RedExtent would count it.
    bar.SetMinValue(-2147483647 - 1);
    bar.SetMaxValue(2147483647);
    bar.SetValue(0);
    canvas.Fill(0xFFFFFFFF);
    PaintOn(canvas, &bar);
    EXPECT_EQ(50, RedExtent(canvas, true, 6));
}

// Rows fill upward from the bottom. With value 30, rows 70 to 100 are red; with value 100, the red
// reaches row 0.
TEST_F(ProgressImages, VerticalFillsFromTheBottom) {
    HostWindow host(120, 120);
    CProgressUI bar;
    Attach(host, &bar, Rc(0, 0, 12, 100));
    bar.SetAttribute("hor", "false");
    bar.SetForeImage("red.png");
    dibfix::DibCanvas canvas(20, 100);
    PaintOn(canvas, &bar);
    EXPECT_EQ(0, FindInk(canvas, Reddish).count);
    bar.SetValue(30);
    PaintOn(canvas, &bar);
    Ink ink = FindInk(canvas, Reddish);
    EXPECT_EQ(70, ink.top);
    EXPECT_EQ(100, ink.bottom);
    bar.SetValue(100);
    PaintOn(canvas, &bar);
    EXPECT_EQ(0, FindInk(canvas, Reddish).top);

    // A fore image that cannot be drawn is dropped.
    bar.SetForeImage("missing.png");
    // After this paint, the name of an image that failed to load reads back empty.
    PaintOn(canvas, &bar);
    EXPECT_STREQ("", bar.GetForeImage());
}

// ------------------------------------------------------------------ slider

namespace {

// Owns a host window, a recorder of "valuechanged" notifications and a slider placed at the given
// rectangle. Send hands an event straight to the slider's ReceiveEvent, bypassing the window's
// message handling. The destructor body runs before the members are destroyed, so the manager
// stops holding the recorder's address before the recorder goes.
struct SliderFixture {
    explicit SliderFixture(const RECT& pos) : host(300, 300), changes("valuechanged") {
        host.Manager().AddNotifyListener(&changes);
        Attach(host, &slider, pos);
    }
    ~SliderFixture() { host.Manager().RemoveNotifyListener(&changes); }
    void Send(int kind, int x, int y, WPARAM wParam = 0) {
        TUIEvent e = Event(kind, x, y, wParam);
        slider.ReceiveEvent(e);
    }
    HostWindow host;
    NotifyRecorder changes;
    CSliderUI slider;
};

}  // namespace

// The thumb's centre travels from x 25 (left 20 plus half the thumb) to 125. A release at 75 gives
// (75-25)/100 of the range, which is 50, and a release at 30 gives 5. Vertical values run from the
// bottom: y 120 gives 5 and y 25 gives 100. Points past either end give the nearest limit.
TEST(Slider, ValueFromTheReleasePoint) {
    // Width 110, thumb 10, range 0..100, left edge 20.
    struct Case {
        bool horizontal;
        int at;  // x or y
        int value;
    } cases[] = {
        {true, 75, 50},   {true, 125, 100}, {true, 200, 100}, {true, 25, 0},
        {true, 0, 0},     {true, 30, 5},    {false, 75, 50},  {false, 125, 0},
        {false, 25, 100}, {false, 120, 5},  {false, 110, 15},
    };
    // Each case builds a fresh fixture, so the single release accounts for exactly one
    // notification.
    for (const Case& c : cases) {
        SliderFixture f(Rc(20, 20, 130, 130));
        f.slider.SetHorizontal(c.horizontal);
        if (c.horizontal)
            f.Send(EventButtonUp, c.at, 75);
        else
            f.Send(EventButtonUp, 75, c.at);
        EXPECT_EQ(c.value, f.slider.GetValue()) << c.horizontal << " " << c.at;
        EXPECT_EQ(1u, f.changes.m_seen.size());
    }
}

TEST(Slider, ThumbFollowsTheValueAndSurvivesDegenerateSizes) {
    SliderFixture f(Rc(20, 0, 130, 20));
    f.slider.SetValue(50);
    // Value 50 puts the thumb's centre at 75, which is 20 plus 5 plus half of 100. The 10x10 thumb
    // then spans 70..80, centred in the 20-pixel height.
    EXPECT_TRUE(RectIs(f.slider.GetThumbRect(), Rc(70, 5, 80, 15)));
    f.slider.SetHorizontal(false);
    f.slider.SetPos(Rc(0, 20, 20, 130));
    EXPECT_TRUE(RectIs(f.slider.GetThumbRect(), Rc(5, 70, 15, 80)));

    // An empty range and a thumb as long as the track divide by nothing.
    f.slider.SetMinValue(10);
    f.slider.SetMaxValue(10);
    f.slider.SetValue(10);
    // With min equal to max, the vertical thumb sits at the bottom end, rows 120..130.
    EXPECT_TRUE(RectIs(f.slider.GetThumbRect(), Rc(5, 120, 15, 130)));
    f.slider.SetHorizontal(true);
    f.slider.SetAttribute("thumbsize", "20,20");
    f.slider.SetPos(Rc(0, 0, 20, 20));
    // The thumb is now as long as the track, so no pixels are left to travel; the release must
    // leave the value at 10.
    f.Send(EventButtonUp, 10, 10);
    EXPECT_EQ(10, f.slider.GetValue());
}

TEST(Slider, DragWheelAndState) {
    SliderFixture f(Rc(20, 0, 130, 20));
    EXPECT_EQ(static_cast<UINT>(UIFlagSetCursor), f.slider.GetControlFlags());
    // A press off the thumb does not capture; moves then do nothing.
    f.Send(EventButtonDown, 100, 10);
    EXPECT_EQ(0u, f.slider.GetButtonState());
    f.Send(EventMouseMove, 75, 10);
    EXPECT_EQ(0, f.slider.GetValue());
    // On the thumb: captured; the value follows without notifying.
    f.Send(EventButtonDown, 22, 10);
    EXPECT_EQ(static_cast<UINT>(UIStateCaptured), f.slider.GetButtonState());
    f.Send(EventMouseMove, 75, 10);
    EXPECT_EQ(50, f.slider.GetValue());
    EXPECT_TRUE(f.changes.m_seen.empty());
    // The release both sets the value, 85-25 = 60, and sends the first notification.
    f.Send(EventButtonUp, 85, 10);
    EXPECT_EQ(60, f.slider.GetValue());
    EXPECT_EQ(0u, f.slider.GetButtonState());
    EXPECT_EQ(1u, f.changes.m_seen.size());

    // Wheel steps are not clamped until the next paint.
    f.slider.SetValue(100);
    f.slider.SetAttribute("step", "1");
    // The wheel's wParam picks the direction here: 0 steps up, and 1 steps down. The value may
    // pass max, reaching 101.
    f.Send(EventScrollWheel, 0, 0, 0);
    EXPECT_EQ(101, f.slider.GetValue());
    f.Send(EventScrollWheel, 0, 0, 1);
    f.Send(EventScrollWheel, 0, 0, 1);
    EXPECT_EQ(99, f.slider.GetValue());
    f.Send(EventScrollWheel, 0, 0, 7);
    EXPECT_EQ(99, f.slider.GetValue());
    // The count is the earlier release plus the three wheel events that moved the value; the event
    // with 7 neither moved it nor notified.
    EXPECT_EQ(4u, f.changes.m_seen.size());
    f.slider.SetValue(101);
    dibfix::DibCanvas canvas(200, 40);
    PaintOn(canvas, &f.slider);
    EXPECT_EQ(100, f.slider.GetValue());

    f.Send(EventMouseEnter, 0, 0);
    EXPECT_EQ(static_cast<UINT>(UIStateHot), f.slider.GetButtonState());
    // Disabling clears the hot state and the cursor flag, and the press that follows captures
    // nothing.
    f.slider.SetEnabled(false);
    EXPECT_EQ(0u, f.slider.GetButtonState());
    EXPECT_EQ(0u, f.slider.GetControlFlags());
    f.Send(EventButtonDown, 125, 10);
    EXPECT_EQ(0u, f.slider.GetButtonState());
}

using SliderImages = WithImages;

TEST_F(SliderImages, ThumbImagePerState) {
    SliderFixture f(Rc(0, 0, 110, 20));
    f.slider.SetAttribute("thumbimage", "red.png");
    f.slider.SetAttribute("thumbhotimage", "green.png");
    dibfix::DibCanvas canvas(120, 20);
    // Value 50 puts the thumb over x 50..60, so x 55 is on it and x 40 shows the white canvas.
    f.slider.SetValue(50);
    PaintOn(canvas, &f.slider);
    EXPECT_EQ(0xFF0000u, canvas.Rgb(55, 10));
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(40, 10));
    f.Send(EventMouseEnter, 55, 10);
    PaintOn(canvas, &f.slider);
    EXPECT_EQ(0x00FF00u, canvas.Rgb(55, 10));
    // Captured without a pushed image: the plain thumb, not the hot one.
    f.Send(EventButtonDown, 55, 10);
    PaintOn(canvas, &f.slider);
    EXPECT_EQ(0xFF0000u, canvas.Rgb(55, 10));
    f.slider.SetAttribute("thumbpushedimage", "blue.png");
    PaintOn(canvas, &f.slider);
    EXPECT_EQ(0x0000FFu, canvas.Rgb(55, 10));
}

// -------------------------------------------------------------------- dial

TEST(Dial, ValueMapsToAnAngle) {
    CDialUI dial;
    // The default value 0 gives the base angle 1.01. For value 2000, the expected angle is
    // computed with 1000, so the value is held to 1000 there; a negative value gives the base
    // angle again.
    EXPECT_FLOAT_EQ(1.01f, dial.GetAngle());
    dial.SetValue(2000);
    EXPECT_FLOAT_EQ(static_cast<float>(1000 * 0.02929f + 1.01), dial.GetAngle());
    EXPECT_NEAR(30.30, dial.GetAngle(), 0.01);
    dial.SetValue(-5);
    EXPECT_FLOAT_EQ(1.01f, dial.GetAngle());
    EXPECT_STREQ("DialUI", dial.GetClassName());
    EXPECT_EQ(&dial, dial.GetInterface("Dial"));
    EXPECT_EQ(nullptr, dial.GetInterface("Label"));
}

namespace {

// Both roads: the probe's choice, and our own layer forced.
class DialImages : public rendertest::WithResourceFolder,
                   public ::testing::WithParamInterface<bool> {
protected:
    // The parameter picks the road: true leaves the choice of rotation to the probe, and false
    // forces the control's own layer. The needle is an 8x4 red image.
    void SetUp() override {
        WithResourceFolder::SetUp();
        Write("needle.png", pngfix::SolidPng(8, 4, 0xFFFF0000));
        CDialUI::UseSystemRotation(GetParam());
    }
    void TearDown() override {
        // Puts the default back, so tests that run later are not left on the forced road.
        CDialUI::UseSystemRotation(true);
        WithResourceFolder::TearDown();
    }
};

}  // namespace

// The expectations rotate sample points of the unturned destination about the pivot, using the
// dial's angle divided by ten as radians. Value 502 gives (502*0.02929+1.01)/10, about 1.571, a
// quarter turn. Value 1000 gives about 3.03, nearly half a turn.
TEST_P(DialImages, NeedleTurnsAboutThePivot) {
    HostWindow host(320, 440);
    CDialUI dial;
    Attach(host, &dial, Rc(0, 0, 300, 420));
    dial.SetAttribute("foreimage", "needle.png");
    // Destination (50, 365)-(163, 392), pivot (155, 404).
    const RECT dest = Rc(50, 365, 163, 392);
    const float px = 155, py = 404;
    for (int value : {0, 502, 1000}) {
        dial.SetValue(value);
        dibfix::DibCanvas canvas(320, 440);
        PaintOn(canvas, &dial);
        // The paint must leave the DC in compatible graphics mode, whichever road drew the needle.
        EXPECT_EQ(GM_COMPATIBLE, ::GetGraphicsMode(canvas.dc()));
        const double a = dial.GetAngle() / 10.0;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        // Points well inside the needle land turned; the far corner of the
        // canvas stays white.
        for (int x = dest.left + 4; x < dest.right - 4; x += 12) {
            for (int y = dest.top + 4; y < dest.bottom - 4; y += 6) {
                // Pixel centres, at +0.5, are rotated and then floored back to pixel indices, so
                // the landing pixel does not depend on rounding at the edges.
                const float dx = x + 0.5f - px, dy = y + 0.5f - py;
                const int tx = static_cast<int>(std::floor(px + c * dx - s * dy));
                const int ty = static_cast<int>(std::floor(py + s * dx + c * dy));
                EXPECT_TRUE(Reddish(canvas.Rgb(tx, ty)))
                    << "value " << value << " (" << x << "," << y << ") -> (" << tx << "," << ty
                    << ") " << std::hex << canvas.Rgb(tx, ty);
            }
        }
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(2, 2));
        // Turned a quarter and more, the unturned place is left empty.
        if (value >= 502) {
            EXPECT_FALSE(Reddish(canvas.Rgb((dest.left + dest.right) / 2, dest.top + 4)));
        }
    }
    dial.SetForeImage("missing.png");
    dibfix::DibCanvas canvas(320, 440);
    PaintOn(canvas, &dial);
    EXPECT_STREQ("", dial.GetForeImage());
}

// Names the two instantiations "probed" and "ownLayer" instead of by their bool value.
INSTANTIATE_TEST_SUITE_P(Roads, DialImages, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "probed" : "ownLayer");
                         });

// The builder parses skin markup that has no manager. Children keep their document order, so items
// 0 to 2 are the progress bar, the slider and the dial. The test deletes the returned tree itself.
TEST(ProgressTags, BuilderMakesTheValueControls) {
    CDialogBuilder builder;
    CControlUI* root = builder.Create(
        "<Window><HorizontalLayout>"
        "<Progress name=\"p\" min=\"3\" max=\"9\" value=\"4\"/><Slider name=\"s\" step=\"5\"/>"
        "<Dial name=\"d\"/></HorizontalLayout></Window>");
    ASSERT_NE(nullptr, root);
    IContainerUI* row = static_cast<IContainerUI*>(root->GetInterface("IContainer"));
    ASSERT_NE(nullptr, row);
    CProgressUI* p = static_cast<CProgressUI*>(row->GetItemAt(0)->GetInterface("Progress"));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(3, p->GetMinValue());
    EXPECT_EQ(9, p->GetMaxValue());
    EXPECT_EQ(4, p->GetValue());
    CSliderUI* s = static_cast<CSliderUI*>(row->GetItemAt(1)->GetInterface("Slider"));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(5, s->GetChangeStep());
    EXPECT_NE(nullptr, row->GetItemAt(2)->GetInterface("Dial"));
    delete root;
}
