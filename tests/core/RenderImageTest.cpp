// Image loading (resource folder, skin archive, plain path; premultiplied
// pixels, mask, alpha flag), nine-part drawing read back from a DIB section
// (stretched, tiled, faded, blended, with msimg32 and with the software
// blend), image attribute strings, and the corruption sweep over them.
#include "UICommon.h"

#include "UIManager.h"
#include "UIRender.h"
#include "UIResourceSettings.h"

#include "CorruptionSweep.h"
#include "DibCanvas.h"
#include "PngWriter.h"
#include "ZipWriter.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace ProbeUI;
using dibfix::DibCanvas;

namespace {

using namespace rendertest;

const RECT kNoCorners = {0, 0, 0, 0};

// Runs each test once per blending switch. SetUp picks msimg32 or the replacement, and TearDown
// goes back to msimg32 so later tests are not left on the replacement.
class BlendModes : public WithSystemBlending {};
// Each test gets its own scratch folder as the resource path, with no skin archive at the start or
// the end, so files written with Write are what the loader finds by relative name.
class ImageFiles : public WithResourceFolder {};

// Opaque red, half-transparent red, transparent with colour, opaque black.
const std::vector<uint32_t> kMixed = {0xFFFF0000, 0x80FF0000, 0x00123456, 0xFF000000};

}  // namespace

TEST_F(ImageFiles, LoadsPremultipliedPixelsWithMaskAndAlphaFlag) {
    Write("mixed.png", pngfix::BuildPng(4, 1, kMixed));
    Write("opaque.png", pngfix::BuildPng(2, 1, {0xFF102030, 0xFF000000}));
    // Expected pixels are as stored, premultiplied: 0x80FF0000 keeps alpha 0x80 and its red
    // becomes 0xFF * 0x80 / 0xFF = 0x80, giving 0x80800000, and the fully transparent pixel loses
    // its colour. A nonzero mask clears the pixel equal to it to 0 and marks the image as having
    // alpha. 0xFF102031 differs from the opaque pixel by one in blue, so it matches nothing and
    // opaque.png stays without alpha.
    struct Case {
        const char* file;
        DWORD mask;
        bool hasAlpha;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"mixed.png", 0, true, {0xFFFF0000, 0x80800000, 0x00000000, 0xFF000000}},
        {"mixed.png", 0xFF000000, true, {0xFFFF0000, 0x80800000, 0x00000000, 0x00000000}},
        {"opaque.png", 0, false, {0xFF102030, 0xFF000000}},
        {"opaque.png", 0xFF000000, true, {0xFF102030, 0x00000000}},
        {"opaque.png", 0xFF102031, false, {0xFF102030, 0xFF000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " mask " + std::to_string(c.mask));
        // With no resource type the name is read as a file, here relative to the scratch resource
        // folder.
        ImagePtr image(CUIRender::LoadImage(c.file, nullptr, c.mask));
        ASSERT_TRUE(image);
        EXPECT_EQ(static_cast<int>(c.pixels.size()), image->width);
        EXPECT_EQ(1, image->height);
        EXPECT_EQ(c.hasAlpha, image->hasAlpha);
        for (size_t x = 0; x < c.pixels.size(); ++x)
            EXPECT_EQ(c.pixels[x], ImagePixel(image.get(), static_cast<int>(x), 0)) << x;
    }
}

TEST_F(ImageFiles, ReadsFolderArchiveAndPlainPathAndFailsQuietly) {
    const std::string red = pngfix::SolidPng(3, 2, 0xFFFF0000);
    const std::string green = pngfix::SolidPng(5, 4, 0xFF00FF00);
    Write("img\\red.png", red);
    Write("broken.png", "not an image at all");
    Write("empty.png", "");
    zipfix::ZipArchive skin;
    zipfix::ZipMember member;
    member.name = "img/Green.png";
    member.data = green;
    skin.members.push_back(member);
    Write("skin.zip", zipfix::BuildZip(skin));
    // A second scratch folder outside the resource path. outside is a full path to a file in it,
    // used to show that a plain path is tried after the folder or the archive.
    tempfix::TempFolder elsewhere("render-elsewhere");
    const std::string outside = elsewhere.Write("outside.png", red);

    // Read top to bottom, the cases give the lookup order. With no archive the resource folder is
    // tried, then the plain path. With an archive its members are tried instead of the folder:
    // red.png exists only in the folder and fails. The plain path comes last. Unreadable and empty
    // files fail without throwing. Member names match with either separator and in any case. keep
    // goes straight to SetSkinArchive, and the member is found with either value.
    struct Case {
        const char* archive;  // "" for none
        bool keep;
        std::string name;
        int width;  // 0: fails
    } cases[] = {
        {"", false, "img\\red.png", 3},
        {"", false, "img\\missing.png", 0},
        {"", false, "broken.png", 0},
        {"", false, "empty.png", 0},
        {"", false, outside, 3},
        {"skin.zip", false, "img\\green.png", 5},  // member names match without case
        {"skin.zip", true, "img/green.png", 5},
        {"skin.zip", false, "img\\red.png", 0},  // the archive replaces the folder
        {"skin.zip", false, outside, 3},         // a plain path is the last try
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.name);
        // The archive setting is process-wide and changes per case; the fixture's TearDown clears
        // it afterwards.
        CUIResourceSettings::SetSkinArchive(c.archive, c.keep);
        ImagePtr image(CUIRender::LoadImage(c.name.c_str()));
        if (c.width == 0) {
            EXPECT_FALSE(image);
        } else {
            ASSERT_TRUE(image);
            EXPECT_EQ(c.width, image->width);
        }
    }
    // A resource that is not there: a name still gets its try as a path.
    EXPECT_FALSE(ImagePtr(CUIRender::LoadImage(101u, "PNG")));
    // The same type with a full path as the name: the resource lookup finds nothing, and the name
    // is then read as a file.
    ImagePtr byPath(CUIRender::LoadImage(outside.c_str(), "PNG"));
    ASSERT_TRUE(byPath);
    EXPECT_EQ(3, byPath->width);
    // An id without a type has nowhere to be read from.
    EXPECT_FALSE(ImagePtr(CUIRender::LoadImage(101u)));
    // A null name gives null instead of a load attempt.
    EXPECT_FALSE(ImagePtr(CUIRender::LoadImage(static_cast<const char*>(nullptr))));
    // FreeImage must return without effect when given null.
    CUIRender::FreeImage(nullptr);
}

TEST_F(ImageFiles, AttributeStringsLoadThroughTheManagersCache) {
    Write("img\\pair.png", pngfix::BuildPng(2, 1, {0xFFFF0000, 0xFF0000FF}));
    CManagerUI manager;
    DibCanvas canvas(20, 10);
    const RECT item = {0, 0, 20, 10};
    // The string loads img\pair.png through the manager, which caches it under its file name. The
    // mask #FF0000FF equals the right (blue) pixel, so that pixel becomes transparent. The 2 x 1
    // image is stretched over the 20 x 10 item, so column 2 lies in the red half and column 17 in
    // the cleared half.
    EXPECT_TRUE(CUIRender::DrawImageString(canvas.dc(), &manager, item, item,
                                           "file='img\\pair.png' mask='#FF0000FF'"));
    TUIImage* cached = manager.GetImage("img\\pair.png");
    ASSERT_NE(nullptr, cached);
    EXPECT_TRUE(cached->hasAlpha);  // the mask reached the loader
    EXPECT_EQ(0xFF0000u, canvas.Rgb(2, 5));
    EXPECT_EQ(0xFFFFFFu, canvas.Rgb(17, 5));  // the masked half lets the background through
    // A bare name that loads nothing makes DrawImageString report false.
    EXPECT_FALSE(CUIRender::DrawImageString(canvas.dc(), &manager, item, item, "img\\none.png"));
}

TEST_P(BlendModes, CopiesStretchesAndKeepsToThePaintRectangle) {
    // 10 x 30: three columns of red, four of green, three of blue.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 10; ++x)
            pixels.push_back(x < 3 ? 0xFFFF0000 : x < 7 ? 0xFF00FF00 : 0xFF0000FF);
    ImagePtr image = MakeImage(10, 30, pixels);
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "blended" : "opaque");
        DibCanvas canvas(120, 40);
        RECT corners = {3, 3, 3, 3};
        // The destination is 100 x 30 at (10, 5), from the 10 x 30 source with 3-pixel corners.
        // The 3-pixel side columns are drawn unstretched at x 10..12 and 107..109, and the 4 green
        // middle columns stretch over the 94 pixels 13..106. Source and destination are both 30
        // high, so rows map one to one.
        CUIRender::DrawImage(canvas.dc(), image->bitmap, Rect(10, 5, 110, 35), Rect(0, 0, 120, 40),
                             Rect(0, 0, 10, 30), corners, alpha);
        for (int y : {5, 6, 7, 20, 33, 34}) {
            for (int x : {10, 11, 12}) EXPECT_EQ(0xFF0000u, canvas.Rgb(x, y)) << x << "," << y;
            for (int x : {13, 50, 106}) EXPECT_EQ(0x00FF00u, canvas.Rgb(x, y)) << x << "," << y;
            for (int x : {107, 108, 109}) EXPECT_EQ(0x0000FFu, canvas.Rgb(x, y)) << x << "," << y;
        }
        // Just outside the destination on the left, on the right and below: still the white
        // canvas.
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(9, 20));
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(110, 20));
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(50, 35));

        // Opaque, same size, no corners: a copy of only what lies in the
        // paint rectangle. (Parts are blended whole where they meet it.)
        if (alpha)
            continue;
        // A 10-wide destination at x 5 from a 10-wide source maps pixel x to source column x - 5.
        // The paint rectangle's x 6..8 are source columns 1 and 2 (red) and 3 (green). x 5 and 9
        // lie outside it and stay white.
        DibCanvas copy(20, 40);
        CUIRender::DrawImage(copy.dc(), image->bitmap, Rect(5, 5, 15, 35), Rect(6, 0, 9, 40),
                             Rect(0, 0, 10, 30), kNoCorners, alpha);
        EXPECT_EQ(0xFFFFFFu, copy.Rgb(5, 10));
        EXPECT_EQ(0xFF0000u, copy.Rgb(6, 10));
        EXPECT_EQ(0xFF0000u, copy.Rgb(7, 10));
        EXPECT_EQ(0x00FF00u, copy.Rgb(8, 10));
        EXPECT_EQ(0xFFFFFFu, copy.Rgb(9, 10));
    }
}

TEST_P(BlendModes, BlendsPremultipliedPixelsAndFades) {
    ImagePtr half = MakeImage(1, 1, {0x80FF0000});  // stored as 0x80800000
    ImagePtr opaque = MakeImage(1, 1, {0xFFFF0000});
    // Expected colours follow dst * (255 - a) / 255 + src with a premultiplied source. Half red on
    // white gives red 0x80 + 0x7F = 0xFF and green and blue 0xFF * 0x7F / 0xFF = 0x7F, so
    // 0xFF7F7F. A fade of 128 scales the source first, so half red faded on black is 0x80 * 128 /
    // 255 = 0x40. The opaque image is passed with its own alpha flag and still blends when faded.
    // The tolerance of 2 allows for rounding.
    struct Case {
        const char* what;
        const TUIImage* image;
        BYTE fade;
        uint32_t background, expected;
    } cases[] = {
        {"half red on white", half.get(), 255, 0xFFFFFFFF, 0xFF7F7F},
        {"half red on blue", half.get(), 255, 0xFF0000FF, 0x80007F},
        {"half red on black", half.get(), 255, 0xFF000000, 0x800000},
        {"opaque red faded on white", opaque.get(), 128, 0xFFFFFFFF, 0xFF7F7F},
        {"opaque red faded on black", opaque.get(), 128, 0xFF000000, 0x800000},
        {"half red faded on black", half.get(), 128, 0xFF000000, 0x400000},
        {"opaque red on white", opaque.get(), 255, 0xFFFFFFFF, 0xFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DibCanvas canvas(12, 12, c.background);
        CUIRender::DrawImage(canvas.dc(), c.image->bitmap, Rect(1, 1, 11, 11), Rect(0, 0, 12, 12),
                             Rect(0, 0, 1, 1), kNoCorners, c.image->hasAlpha, c.fade);
        EXPECT_TRUE(dibfix::Near(c.expected, canvas.Rgb(5, 5), 2))
            << std::hex << canvas.Rgb(5, 5) << " for " << c.expected;
        // Pixel (0, 0) is outside the 1..11 destination and must keep the background.
        EXPECT_EQ(c.background & 0xFFFFFF, canvas.Rgb(0, 0));
    }
}

TEST_P(BlendModes, TilesTheMiddleAndLeavesAHole) {
    // 24 x 4: two-pixel grey borders; the middle's first column red, the rest green.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x)
            pixels.push_back(x < 2 || x >= 22 ? 0xFF808080 : x == 2 ? 0xFFFF0000 : 0xFF00FF00);
    ImagePtr image = MakeImage(24, 4, pixels);
    RECT corners = {2, 0, 2, 0};
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "blended" : "opaque");
        // A 50-pixel middle from a 20-pixel source: columns at 2, 22 and 42, the last 10 wide.
        DibCanvas canvas(60, 4);
        // The arguments after the fade are hole, x tiled and y tiled, so here only x tiles. The
        // 20-pixel middle repeats unstretched from x 2 and is cut where the 50-pixel middle ends
        // at x 51. The 2-pixel borders sit at 0..1 and 52..53.
        CUIRender::DrawImage(canvas.dc(), image->bitmap, Rect(0, 0, 54, 4), Rect(0, 0, 60, 4),
                             Rect(0, 0, 24, 4), corners, alpha, 255, false, true, false);
        for (int x : {2, 22, 42}) EXPECT_EQ(0xFF0000u, canvas.Rgb(x, 2)) << x;
        for (int x : {3, 21, 23, 41, 43, 51}) EXPECT_EQ(0x00FF00u, canvas.Rgb(x, 2)) << x;
        for (int x : {0, 1, 52, 53}) EXPECT_EQ(0x808080u, canvas.Rgb(x, 2)) << x;
        EXPECT_EQ(0xFFFFFFu, canvas.Rgb(54, 2));

        // The same draw with the hole flag set: the borders are drawn but the middle is not, so x
        // 2 and x 30 keep the background.
        DibCanvas holed(60, 4);
        CUIRender::DrawImage(holed.dc(), image->bitmap, Rect(0, 0, 54, 4), Rect(0, 0, 60, 4),
                             Rect(0, 0, 24, 4), corners, alpha, 255, true, true, false);
        EXPECT_EQ(0x808080u, holed.Rgb(1, 2));
        EXPECT_EQ(0xFFFFFFu, holed.Rgb(2, 2));
        EXPECT_EQ(0xFFFFFFu, holed.Rgb(30, 2));
        EXPECT_EQ(0x808080u, holed.Rgb(52, 2));
    }

    // Both ways: a grid of unstretched 4 x 4 tiles whose top-left pixel is red.
    std::vector<uint32_t> tile(16, 0xFF00FF00);
    tile[0] = 0xFFFF0000;
    ImagePtr tileImage = MakeImage(4, 4, tile);
    DibCanvas grid(12, 12);
    // Across ten pixels, 4 x 4 tiles start at 0, 4 and 8 in both directions. The last tiles are
    // cut to 2 pixels, and everything from 10 on stays white.
    CUIRender::DrawImage(grid.dc(), tileImage->bitmap, Rect(0, 0, 10, 10), Rect(0, 0, 12, 12),
                         Rect(0, 0, 4, 4), kNoCorners, false, 255, false, true, true);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            uint32_t expected = x >= 10 || y >= 10         ? 0xFFFFFF
                                : x % 4 == 0 && y % 4 == 0 ? 0xFF0000
                                                           : 0x00FF00;
            EXPECT_EQ(expected, grid.Rgb(x, y)) << x << "," << y;
        }
    }
    // Only the tiles under the paint rectangle are visited: a huge area stays cheap.
    DibCanvas small(8, 8);
    // The source is only the red top-left pixel, so each 1 x 1 tile is red. The destination holds
    // about 1.6 x 10^13 such tiles, so the test finishes only if just the 64 under the 8 x 8 paint
    // rectangle are drawn; the red pixel at (7, 7) shows they were.
    CUIRender::DrawImage(small.dc(), tileImage->bitmap, Rect(0, 0, 4000000, 4000000),
                         Rect(0, 0, 8, 8), Rect(0, 0, 1, 1), kNoCorners, true, 255, false, true,
                         true);
    EXPECT_EQ(0xFF0000u, small.Rgb(7, 7));
    // A NULL bitmap: the call only has to return.
    CUIRender::DrawImage(small.dc(), NULL, Rect(0, 0, 8, 8), Rect(0, 0, 8, 8), Rect(0, 0, 1, 1),
                         kNoCorners, true);
}

// Parameters true then false, named msimg32 and replacement by BlendingName.
INSTANTIATE_TEST_SUITE_P(RenderImage, BlendModes, ::testing::Values(true, false), BlendingName);

// ------------------------------------------------------------------ attribute strings

namespace {

// Flattens every state field into one line, so a whole list of draws compares with one EXPECT_EQ.
// The mask prints in upper-case hex without a prefix, and each set flag adds a word and a blank.
// snprintf truncates anything past the 300-byte buffer.
std::string Describe(const TUIImageAttributes& s) {
    char text[300];
    snprintf(text, sizeof text,
             "%s|%s|dest %ld,%ld,%ld,%ld|src %ld,%ld,%ld,%ld|corner %ld,%ld,%ld,%ld|mask %lX|fade "
             "%d|%s%s%s",
             s.name.GetData(), s.type.GetData(), s.dest.left, s.dest.top, s.dest.right,
             s.dest.bottom, s.source.left, s.source.top, s.source.right, s.source.bottom,
             s.corner.left, s.corner.top, s.corner.right, s.corner.bottom, s.mask, s.fade,
             s.hole ? "hole " : "", s.xtiled ? "x " : "", s.ytiled ? "y " : "");
    return text;
}

// The context is the vector of descriptions; each image the parser hands to the callback appends
// one.
bool Collect(const TUIImageAttributes& state, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(Describe(state));
    return true;
}

// Every image the strings draw, the last (drawn after parsing) included.
std::vector<std::string> Draws(const char* image, const char* modify = nullptr) {
    // Item coordinates are what dest offsets are added to and what dest is cut to.
    const RECT item = {10, 20, 110, 60};  // a 100 x 40 control
    std::vector<std::string> draws;
    TUIImageAttributes state;
    // Init takes the raw string too: a string with no readable pair keeps the whole input as the
    // image name, as the malformed cases show.
    CUIRender::InitImageAttributes(state, image, item);
    CUIRender::ParseImageAttributes(image, item, state, Collect, &draws);
    // The modifier is parsed into the same state, so its keys change the first string's image. A
    // null modifier adds nothing.
    CUIRender::ParseImageAttributes(modify, item, state, Collect, &draws);
    // The state left after both strings is the last image, recorded as if the callback had seen
    // it.
    draws.push_back(Describe(state));
    return draws;
}

// Describe's tail for an untouched state in the 100 x 40 control: the destination is the whole
// control, source and corners are zero, there is no mask, the fade is full and no flag is set.
const char kWhole[] = "dest 10,20,110,60|src 0,0,0,0|corner 0,0,0,0|mask 0|fade 255|";

}  // namespace

TEST(RenderImageAttributes, KeysSetTheStateAndFileResRestypeDrawWhatIsPending) {
    // Worked cases. Dest values are offsets from the control's top-left (5,6,20,30 becomes
    // 15,26,30,50) and are cut at its right and bottom. fade is clamped to 0..255. Only the exact
    // word true sets a flag, so xtiled='True' is ignored. mask reads hex with or without '#'. A
    // short source list fills from the left. Blanks around '=' are allowed. A later name key hands
    // the pending image, with the state so far, to the callback.
    struct Case {
        const char* image;
        const char* modify;
        std::vector<std::string> draws;
    } cases[] = {
        {"img\\bk.png", nullptr, {std::string("img\\bk.png||") + kWhole}},
        {"file='img\\scrollbar.png' source='0,0,10,10' mask='#FF000000'",
         nullptr,
         {"img\\scrollbar.png||dest 10,20,110,60|src 0,0,10,10|corner 0,0,0,0|mask FF000000|"
          "fade 255|"}},
        {"file='a.png' corner='3,3,3,3' file='b.png' fade='128'",
         nullptr,
         {"a.png||dest 10,20,110,60|src 0,0,0,0|corner 3,3,3,3|mask 0|fade 255|",
          "b.png||dest 10,20,110,60|src 0,0,0,0|corner 3,3,3,3|mask 0|fade 128|"}},
        {"res='101' restype='PNG'", nullptr, {std::string("101|PNG|") + kWhole}},
        {"restype='PNG' res='101'",
         nullptr,
         {std::string("restype='PNG' res='101'|PNG|") + kWhole, std::string("101|PNG|") + kWhole}},
        // A destination is cut to the control's right and bottom.
        {"file='a.png' dest='0,0,500,500'",
         nullptr,
         {"a.png||dest 10,20,110,60|src 0,0,0,0|corner 0,0,0,0|mask 0|fade 255|"}},
        {"file='a.png' dest='5,6,20,30'",
         nullptr,
         {"a.png||dest 15,26,30,50|src 0,0,0,0|corner 0,0,0,0|mask 0|fade 255|"}},
        // The modifier moves the first string's image without naming it again.
        {"file='a.png' source='1,2,3,4'",
         "dest='10,0,30,20'",
         {"a.png||dest 20,20,40,40|src 1,2,3,4|corner 0,0,0,0|mask 0|fade 255|"}},
        {"file='a.png'",
         "file='b.png'",
         {std::string("b.png||") + kWhole}},  // the count starts again per string
        {"file = 'a.png'  hole='true' xtiled='True' ytiled='true' fade='300'",
         nullptr,
         {"a.png||dest 10,20,110,60|src 0,0,0,0|corner 0,0,0,0|mask 0|fade 255|hole y "}},
        {"file='a.png' mask='FF00FF00' fade='-5' source='7'",
         nullptr,
         {"a.png||dest 10,20,110,60|src 7,0,0,0|corner 0,0,0,0|mask FF00FF00|fade 0|"}},
        // Ignored pairs: empty values and unknown keys.
        {"file='' shadow='3' file='a.png'", nullptr, {std::string("a.png||") + kWhole}},
        // Malformed pairs end the list; what was read so far stands.
        {"file='a.png' source='1,1,1,1'corner='2,2,2,2'",
         nullptr,
         {"a.png||dest 10,20,110,60|src 1,1,1,1|corner 0,0,0,0|mask 0|fade 255|"}},
        {"file='a.png", nullptr, {std::string("file='a.png||") + kWhole}},
        {"file 'a.png' fade='1'", nullptr, {std::string("file 'a.png' fade='1'||") + kWhole}},
        {"file=a.png", nullptr, {std::string("file=a.png||") + kWhole}},
        {"", nullptr, {std::string("||") + kWhole}},
    };
    // In the malformed cases a pair not followed by a blank, an unclosed quote, a missing '=' or
    // missing quotes stops parsing; when nothing was read, the name stays the whole input.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " / " + (c.modify ? c.modify : "-"));
        EXPECT_EQ(c.draws, Draws(c.image, c.modify));
    }
}

TEST(RenderImageAttributes, SurvivesEveryCorruption) {
    // The base sets every key, with three name keys (file, res, restype), which the check below
    // takes as the ceiling on callback draws.
    const std::string base =
        "file='img\\a.png' res='101' restype='PNG' dest='1,2,300,4' source='0,0,10,10' "
        "corner='3,3,3,3' mask='#FF000000' fade='128' hole='true' xtiled='true' ytiled='false'";
    const RECT item = {0, 0, 100, 40};
    // The corruption bytes are the quote, '=', blank, terminator and comma that separate pairs and
    // numbers, so the variants break pairs in every way the parser has to survive.
    sweep::ForEachCorruption(
        base, {'\'', '=', ' ', '\0', ','},
        [&](const sweep::GuardedBlock& variant) {
            // The parser reads C strings: the terminator goes right before the guard page.
            std::string text(static_cast<const char*>(variant.data()), variant.size());
            sweep::GuardedBlock terminated(text + '\0');
            int draws = 0;
            TUIImageAttributes state;
            const char* p = static_cast<const char*>(terminated.data());
            CUIRender::InitImageAttributes(state, p, item);
            CUIRender::ParseImageAttributes(
                p, item, state,
                [](const TUIImageAttributes&, void* n) {
                    ++*static_cast<int*>(n);
                    return true;
                },
                &draws);
            // Whatever the input, dest must stay cut to the control's right edge, as in the cut
            // cases above.
            EXPECT_LE(draws, 3);
            EXPECT_LE(state.dest.right, item.right);
        },
        60);
}
