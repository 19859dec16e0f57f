// Colour adjustment in HSL, filled rectangles with alpha, gradients (with
// GradientFill and in bands, opaque and blended), frames and lines, and clip
// regions, read back from a DIB section.
#include "UICommon.h"

#include "UIRender.h"

#include "DibCanvas.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace ProbeUI;
using dibfix::DibCanvas;
using dibfix::Near;

namespace {

using namespace rendertest;

class SystemBlending : public WithSystemBlending {};

// Fills the whole canvas red through GDI, so a test sees where the clip lets paint through.
void PaintAll(const DibCanvas& canvas) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all = Rect(0, 0, canvas.width(), canvas.height());
    FillRect(canvas.dc(), &all, red);
    DeleteObject(red);
}

}  // namespace

TEST(RenderColor, AdjustsInHslAndRoundTrips) {
    const DWORD colors[] = {0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0x8000FF00, 0x12FF0000,
                            0xFF808080, 0xFF123456, 0xFFFEDCBA, 0x00C0FFEE};
    for (DWORD c : colors) {
        SCOPED_TRACE(c);
        EXPECT_EQ(c, CUIRender::AdjustColor(c, 180, 100, 100));
        float h, s, l;
        CUIRender::RgbToHsl(c, &h, &s, &l);
        DWORD back = c & 0xFF000000;
        CUIRender::HslToRgb(&back, h, s, l);
        EXPECT_EQ(c, back);
        // Half the lightness darkens every channel and keeps alpha.
        DWORD dark = CUIRender::AdjustColor(c, 180, 100, 50);
        EXPECT_EQ(c & 0xFF000000, dark & 0xFF000000);
        for (int shift : {0, 8, 16}) EXPECT_LE((dark >> shift) & 0xFF, (c >> shift) & 0xFF);
    }
    EXPECT_EQ(0xFF404040u, CUIRender::AdjustColor(0xFF808080, 180, 100, 50));
    // Hue runs over the low byte first: +120 degrees moves it to the next byte.
    EXPECT_EQ(0x7F00FF00u, CUIRender::AdjustColor(0x7F0000FF, 300, 100, 100));
    EXPECT_EQ(0x7FFF0000u, CUIRender::AdjustColor(0x7F0000FF, 60, 100, 100));
    // No saturation: a grey.
    DWORD grey = CUIRender::AdjustColor(0xFF4080C0, 180, 0, 100);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
}

TEST_P(SystemBlending, FillsRectanglesWithAlpha) {
    EXPECT_EQ(GetParam(), CUIRender::SystemAlphaBlend() != nullptr);
    EXPECT_EQ(GetParam(), CUIRender::SystemGradientFill() != nullptr);
    struct Case {
        DWORD color, background, expected;
    } cases[] = {
        {0xFF00FF00, 0xFFFFFFFF, 0x00FF00}, {0x80FF0000, 0xFFFFFFFF, 0xFF7F7F},
        {0x80FF0000, 0xFF000000, 0x800000},  // the colour counts at its alpha only
        {0x00FF0000, 0xFFFFFFFF, 0xFFFFFF},  // no alpha: nothing drawn
        {0x000000FF, 0xFF000000, 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        DibCanvas canvas(10, 10, c.background);
        CUIRender::DrawColor(canvas.dc(), Rect(2, 2, 8, 8), c.color);
        EXPECT_TRUE(Near(c.expected, canvas.Rgb(4, 4), 2)) << std::hex << canvas.Rgb(4, 4);
        EXPECT_TRUE(Near(c.expected, canvas.Rgb(7, 7), 2)) << std::hex << canvas.Rgb(7, 7);
        EXPECT_EQ(c.background & 0xFFFFFF, canvas.Rgb(1, 4));
        EXPECT_EQ(c.background & 0xFFFFFF, canvas.Rgb(8, 8));
    }
}

TEST_P(SystemBlending, DrawsGradientsOpaqueAndBlended) {
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        // Along the gradient: from (4, 4) to (67, 4), or down from (4, 4) to (4, 67).
        auto at = [vertical](const DibCanvas& c, int i) {
            return vertical ? c.Rgb(4, 4 + i) : c.Rgb(4 + i, 4);
        };
        const RECT rc = vertical ? Rect(2, 4, 8, 68) : Rect(4, 2, 68, 8);

        DibCanvas opaque(72, 72);
        CUIRender::DrawGradient(opaque.dc(), rc, 0xFFFF0000, 0xFF0000FF, vertical, 8);
        // Bands step from the second colour towards the first, the last one short of it.
        EXPECT_TRUE(Near(GetParam() ? 0xFF0000 : 0xDF001F, at(opaque, 0), 8))
            << std::hex << at(opaque, 0);
        EXPECT_TRUE(Near(0x0000FF, at(opaque, 63), 8)) << std::hex << at(opaque, 63);
        for (int i = 1; i < 64; ++i)
            EXPECT_LE(dibfix::Red(at(opaque, i)), dibfix::Red(at(opaque, i - 1)));
        EXPECT_EQ(0xFFFFFFu, vertical ? opaque.Rgb(4, 68) : opaque.Rgb(68, 4));
        if (!GetParam()) {
            // Eight bands of eight pixels; the last at the far edge in the second colour.
            std::set<uint32_t> bands;
            for (int i = 0; i < 64; ++i) bands.insert(at(opaque, i));
            EXPECT_EQ(8u, bands.size());
            EXPECT_EQ(0x0000FFu, at(opaque, 56));
            EXPECT_EQ(at(opaque, 56), at(opaque, 63));
            EXPECT_NE(at(opaque, 55), at(opaque, 56));
        }

        // Mean alpha 0x80: drawn apart and blended over what is there.
        DibCanvas blended(72, 72, 0xFF000000);
        CUIRender::DrawGradient(blended.dc(), rc, 0x60FF0000, 0xA0FF0000, vertical, 4);
        EXPECT_TRUE(Near(0x800000, at(blended, 0), 2)) << std::hex << at(blended, 0);
        EXPECT_TRUE(Near(0x800000, at(blended, 63), 2)) << std::hex << at(blended, 63);
        EXPECT_EQ(0u, vertical ? blended.Rgb(4, 3) : blended.Rgb(3, 4));

        DibCanvas none(72, 72);
        CUIRender::DrawGradient(none.dc(), rc, 0x00FF0000, 0x01FF0000, vertical, 4);
        EXPECT_EQ(0xFFFFFFu, at(none, 10));
    }
}

INSTANTIATE_TEST_SUITE_P(RenderColor, SystemBlending, ::testing::Values(true, false), BlendingName);

TEST(RenderColor, DrawsFramesAndLines) {
    DibCanvas canvas(20, 20);
    CUIRender::DrawRect(canvas.dc(), Rect(2, 2, 12, 12), 2, 0xFF0000FF);
    for (int i : {2, 3, 10, 11}) {
        EXPECT_EQ(0x0000FFu, canvas.Rgb(i, 6)) << i;
        EXPECT_EQ(0x0000FFu, canvas.Rgb(6, i)) << i;
    }
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(4, 6));   // hollow
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(12, 6));  // the pen stays inside
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(1, 6));

    CUIRender::DrawLine(canvas.dc(), Rect(0, 15, 20, 15), 1, 0xFF00FF00);
    EXPECT_EQ(0x00FF00u, canvas.Rgb(0, 15));
    EXPECT_EQ(0x00FF00u, canvas.Rgb(19, 15));
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(5, 16));

    DibCanvas round(20, 20);
    CUIRender::DrawRoundRect(round.dc(), Rect(0, 0, 20, 20), 1, 10, 10, 0xFFFF0000);
    EXPECT_EQ(0xFF0000u, round.Rgb(10, 0));
    EXPECT_EQ(0xFFFFFFu, round.Rgb(0, 0));  // the corner is cut round
    EXPECT_EQ(0xFFFFFFu, round.Rgb(10, 10));
}

TEST(RenderColor, ClipsNestSuspendAndRestore) {
    DibCanvas canvas(40, 40);
    {
        CUIClip outer;
        CUIClip::CreateRoundClip(canvas.dc(), Rect(0, 0, 40, 40), Rect(0, 0, 39, 39), 20, 20,
                                 outer);
        {
            CUIClip inner;
            CUIClip::CreateClip(canvas.dc(), Rect(0, 0, 30, 30), inner);
            PaintAll(canvas);
            EXPECT_EQ(0xFF0000u, canvas.Rgb(15, 15));
            EXPECT_EQ(0xFFFFFFu, canvas.Rgb(35, 15));  // outside the inner clip
            EXPECT_EQ(0xFFFFFFu, canvas.Rgb(0, 0));    // outside the round corner
            canvas.Fill(0xFFFFFFFF);

            CUIClip::SuspendClip(canvas.dc(), inner);
            PaintAll(canvas);
            EXPECT_EQ(0xFF0000u, canvas.Rgb(35, 15));  // the outer clip only
            EXPECT_EQ(0xFFFFFFu, canvas.Rgb(0, 0));
            canvas.Fill(0xFFFFFFFF);

            CUIClip::ResumeClip(canvas.dc(), inner);
            PaintAll(canvas);
            EXPECT_EQ(0xFFFFFFu, canvas.Rgb(35, 15));
            EXPECT_EQ(0xFFFFFFu, canvas.Rgb(0, 0));  // still inside the round clip
            canvas.Fill(0xFFFFFFFF);
        }
        // The inner clip's end brings back the round clip, corners and all.
        PaintAll(canvas);
        EXPECT_EQ(0xFF0000u, canvas.Rgb(35, 15));
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(0, 0));
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(39, 39));
        canvas.Fill(0xFFFFFFFF);
    }
    PaintAll(canvas);
    EXPECT_EQ(0xFF0000u, canvas.Rgb(0, 0));
    EXPECT_EQ(0xFF0000u, canvas.Rgb(39, 39));
}
