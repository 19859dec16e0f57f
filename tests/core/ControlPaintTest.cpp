// How the base control paints: background colours and gradients, its
// border, its background image, and an animated GIF background that runs on
// the control's own timer. Pixels are read back from a DIB section.
#include "UICommon.h"

#include "UIControl.h"
#include "UIManager.h"

#include "DibCanvas.h"
#include "GifWriter.h"
#include "HostWindow.h"
#include "PngWriter.h"
#include "TempFolder.h"
#include "WindowHarness.h"
#include "UITestControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ProbeUI;
using namespace uitest;
using hostwin::CHostWindow;

namespace {

using dibfix::DibCanvas;

const uint32_t kWhite = 0xFFFFFF;

// Lengths of the runs of one colour along a row (vertical: a column).
std::vector<int> Runs(const DibCanvas& canvas, uint32_t color, int fixed, int from, int to,
                      bool vertical) {
    std::vector<int> runs;
    int length = 0;
    for (int i = from; i < to; ++i) {
        const uint32_t pixel = vertical ? canvas.Rgb(fixed, i) : canvas.Rgb(i, fixed);
        if (pixel == color) {
            ++length;
        } else if (length) {
            runs.push_back(length);
            length = 0;
        }
    }
    if (length)
        runs.push_back(length);
    return runs;
}

}  // namespace

TEST(ControlPaint, OpaqueBackgroundFillsThePaintedAreaTranslucentTheWholeControl) {
    DibCanvas canvas(100, 60);
    CControlUI control;
    control.SetPos(RECT{10, 10, 90, 50});
    const RECT paint = {10, 10, 50, 50};

    control.SetBkColor(0xFF0000FF);
    control.Paint(canvas.dc(), paint);
    EXPECT_EQ(0x0000FFu, canvas.Rgb(20, 20));
    EXPECT_EQ(kWhite, canvas.Rgb(70, 20));  // outside the painted area
    EXPECT_EQ(kWhite, canvas.Rgb(5, 5));    // outside the control

    control.SetBkColor(0x80FF0000);
    control.Paint(canvas.dc(), paint);
    EXPECT_TRUE(dibfix::Near(canvas.Rgb(70, 20), 0xFF7F7F, 8)) << std::hex << canvas.Rgb(70, 20);
    EXPECT_EQ(kWhite, canvas.Rgb(95, 20));
}

TEST(ControlPaint, SecondAndThirdColoursMakeVerticalGradients) {
    DibCanvas canvas(40, 100);
    CControlUI control;
    control.SetPos(RECT{0, 0, 40, 100});
    control.SetBkColor(0xFFFF0000);
    control.SetBkColor2(0xFF00FF00);
    control.SetBkColor3(0xFF0000FF);
    control.Paint(canvas.dc(), control.GetPos());
    EXPECT_TRUE(dibfix::Near(canvas.Rgb(20, 0), 0xFF0000, 40)) << std::hex << canvas.Rgb(20, 0);
    EXPECT_TRUE(dibfix::Near(canvas.Rgb(20, 50), 0x00FF00, 40)) << std::hex << canvas.Rgb(20, 50);
    EXPECT_TRUE(dibfix::Near(canvas.Rgb(20, 99), 0x0000FF, 40)) << std::hex << canvas.Rgb(20, 99);

    control.SetBkColor3(0);
    control.Paint(canvas.dc(), control.GetPos());
    EXPECT_TRUE(dibfix::Near(canvas.Rgb(20, 99), 0x00FF00, 40)) << std::hex << canvas.Rgb(20, 99);
}

TEST(ControlPaint, BorderSidesDrawOneLineEachAndASingleSizeOneFrame) {
    DibCanvas canvas(100, 100);
    CControlUI control;
    control.SetPos(RECT{20, 20, 80, 80});
    control.SetAttribute("bordercolor", "#FF000000");
    control.SetAttribute("bordersize", "1,2,3,4");
    control.Paint(canvas.dc(), RECT{0, 0, 100, 100});
    EXPECT_EQ((std::vector<int>{1, 3}), Runs(canvas, 0, 50, 0, 100, false));  // left, right
    EXPECT_EQ((std::vector<int>{2, 4}), Runs(canvas, 0, 50, 0, 100, true));   // top, bottom

    DibCanvas framed(100, 100);
    control.SetAttribute("bordersize", "2");
    control.Paint(framed.dc(), RECT{0, 0, 100, 100});
    // One frame of width 2 inside the control.
    EXPECT_EQ((std::vector<int>{2, 2}), Runs(framed, 0, 50, 0, 100, false));
    EXPECT_EQ(0u, framed.Rgb(20, 50));
    EXPECT_EQ(0u, framed.Rgb(79, 50));
    EXPECT_EQ(kWhite, framed.Rgb(22, 50));
}

TEST(ControlPaint, FocusedControlFramesInItsFocusColour) {
    DibCanvas canvas(60, 60);
    CHostWindow host;
    CProbeUI* probe = new CProbeUI("probe");
    host.Manager().SetRootControl(probe);
    probe->SetPos(RECT{10, 10, 50, 50});
    probe->SetAttribute("bordersize", "1");
    probe->SetAttribute("bordercolor", "#FF000000");
    probe->SetAttribute("focusbordercolor", "#FF00FF00");
    probe->Paint(canvas.dc(), RECT{0, 0, 60, 60});
    EXPECT_EQ(0x000000u, canvas.Rgb(10, 30));
    host.Manager().SetFocus(probe);
    probe->Paint(canvas.dc(), RECT{0, 0, 60, 60});
    EXPECT_EQ(0x00FF00u, canvas.Rgb(10, 30));
}

namespace {

// A resource folder of generated images for the tests that load by name.
class ControlImages : public ::testing::Test {
protected:
    ControlImages() : m_folder("control-images") {}
    void SetUp() override {
        m_savedPath = CManagerUI::GetResourcePath();
        CManagerUI::SetResourcePath(m_folder.path().c_str());
    }
    void TearDown() override { CManagerUI::SetResourcePath(m_savedPath); }
    void Write(const char* name, const std::string& bytes) {
        ASSERT_FALSE(m_folder.Write(name, bytes).empty());
    }

    tempfix::TempFolder m_folder;
    CUIString m_savedPath;
};

}  // namespace

TEST_F(ControlImages, BackgroundImageIsDrawnAndABrokenOneDroppedAfterOneTry) {
    Write("red.png", pngfix::SolidPng(4, 4, 0xFFFF0000));
    DibCanvas canvas(40, 40);
    CHostWindow host;
    CProbeUI* probe = new CProbeUI("probe");
    host.Manager().SetRootControl(probe);
    probe->SetPos(RECT{0, 0, 40, 40});
    probe->SetBkImage("red.png");
    probe->Paint(canvas.dc(), RECT{0, 0, 40, 40});
    EXPECT_EQ(0xFF0000u, canvas.Rgb(20, 20));
    EXPECT_STREQ("red.png", probe->GetBkImage());

    probe->SetBkImage("missing.png");
    probe->Paint(canvas.dc(), RECT{0, 0, 40, 40});
    EXPECT_TRUE(probe->GetBkImage().IsEmpty());
}

TEST_F(ControlImages, AnimatedBackgroundStepsOnItsOwnTimerAndNotifies) {
    giffix::GifImage gif;
    gif.width = gif.height = 8;
    gif.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int i = 0; i < 3; ++i) gif.frames.push_back(giffix::SolidFrame(8, 8, i, 10));
    Write("anim.gif", giffix::BuildGif(gif));

    DibCanvas canvas(16, 16);
    CHostWindow host;
    CNotifyRecorder recorder;
    host.Manager().AddNotifyListener(&recorder);
    CProbeUI* probe = new CProbeUI("probe");
    host.Manager().SetRootControl(probe);
    probe->SetPos(RECT{0, 0, 16, 16});
    probe->SetAttribute("bkimage", "anim.gif");
    probe->Paint(canvas.dc(), RECT{0, 0, 16, 16});
    EXPECT_EQ(0xFF0000u, canvas.Rgb(8, 8));

    // The first paint started the timer at the frame's delay (100 ms).
    ASSERT_TRUE(winharness::PumpUntil([&] { return probe->Count(EventTimer) > 0; }, 3000));
    EXPECT_EQ(static_cast<WPARAM>(UIGifTimerId), probe->Last(EventTimer).wParam);
    ASSERT_FALSE(recorder.seen.empty());
    EXPECT_STREQ("timer", recorder.seen.back().type);
    probe->Paint(canvas.dc(), RECT{0, 0, 16, 16});
    EXPECT_EQ(0x00FF00u, canvas.Rgb(8, 8));

    // Another background stops the animation and its timer.
    probe->SetBkImage("");
    const int fired = probe->Count(EventTimer);
    ::Sleep(250);
    winharness::PumpMessages();
    EXPECT_EQ(fired, probe->Count(EventTimer));
    host.Manager().RemoveNotifyListener(&recorder);
}

TEST_F(ControlImages, ManagerLoadsImagesOnceAndReloadsThemInPlace) {
    Write("dot.png", pngfix::SolidPng(3, 2, 0xFF00FF00));
    CManagerUI manager;
    TUIImage* image = manager.GetOrLoadImage("dot.png", nullptr, 0);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(3, image->width);
    EXPECT_EQ(image, manager.GetOrLoadImage("dot.png", nullptr, 0));
    EXPECT_EQ(nullptr, manager.AddImage("dot.png", nullptr, 0));  // present already
    EXPECT_EQ(nullptr, manager.GetOrLoadImage("none.png", nullptr, 0));

    Write("dot.png", pngfix::SolidPng(5, 7, 0xFF0000FF));
    manager.ReloadImages();
    EXPECT_EQ(image, manager.GetImage("dot.png"));
    EXPECT_EQ(5, image->width);
    EXPECT_EQ(7, image->height);
}

// Painted in a real window, repainted after a fresh invalidation: a missing
// image beside a good one in one attribute leaves the good one in place,
// paint after paint.
TEST_F(ControlImages, AMissingImageBesideAGoodOneLeavesTheGoodOneShown) {
    Write("blue.png", pngfix::SolidPng(4, 4, 0xFF0000FF));
    CHostWindow host(60, 60);
    CProbeUI* probe = new CProbeUI("probe");
    host.Manager().SetRootControl(probe);
    probe->SetBkImage("file='blue.png' file='missing.png'");
    for (int paint = 0; paint < 2; ++paint) {
        SCOPED_TRACE(paint);
        ::InvalidateRect(host.Hwnd(), nullptr, FALSE);
        host.Paint();
        EXPECT_EQ(RGB(0, 0, 0xFF), host.PixelAt(30, 30));
        EXPECT_STREQ("file='blue.png' file='missing.png'", probe->GetBkImage());
    }
    // Nothing of it draws: then it is dropped, as a single missing one is.
    probe->SetBkImage("file='missing.png' file='gone.png'");
    ::InvalidateRect(host.Hwnd(), nullptr, FALSE);
    host.Paint();
    EXPECT_TRUE(probe->GetBkImage().IsEmpty());
}

// A resource folder whose name ends in a double-byte character with the
// trail byte 0x5C (the backslash): "誠" is 0xD5 0x5C in code page 936. The
// folder gets its separator, and a control in a window shows an image from
// it.
TEST_F(ControlImages, AResourceFolderEndingInADoubleByteCharacterGetsItsSeparator) {
    ASSERT_EQ(936u, ::GetACP());
    const std::string folder = m_folder.path() + "誠";
    ASSERT_EQ('\x5C', folder.back());
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const std::string file = folder + "\\green.png";
    const std::string png = pngfix::SolidPng(4, 4, 0xFF00FF00);
    HANDLE h = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    ::WriteFile(h, png.data(), static_cast<DWORD>(png.size()), &written, nullptr);
    ::CloseHandle(h);

    CManagerUI::SetResourcePath(folder.c_str());
    EXPECT_EQ(folder + "\\", CManagerUI::GetResourcePath().GetData());
    {
        CHostWindow host(60, 60);
        CProbeUI* probe = new CProbeUI("probe");
        host.Manager().SetRootControl(probe);
        probe->SetBkImage("green.png");
        ::InvalidateRect(host.Hwnd(), nullptr, FALSE);
        host.Paint();
        EXPECT_EQ(RGB(0, 0xFF, 0), host.PixelAt(30, 30));
    }
    // Paths ending in a separator of their own are kept as they are.
    for (const char* kept : {"C:\\skin\\", "skin/", "誠\\"}) {
        CManagerUI::SetResourcePath(kept);
        EXPECT_STREQ(kept, CManagerUI::GetResourcePath());
    }
    ::DeleteFileA(file.c_str());
    ::RemoveDirectoryA(folder.c_str());
}
