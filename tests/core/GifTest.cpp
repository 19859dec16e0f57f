// Animated GIF frames: decoding every frame with its delay, premultiplied
// frames with transparency drawn blended, files that are not GIFs or are
// damaged, the handler's frame order, and the corruption sweep over the
// frame decoder.
#include "UICommon.h"

#include "UIGif.h"
#include "UIRender.h"

#include "CorruptionSweep.h"
#include "DibCanvas.h"
#include "GifWriter.h"
#include "PngWriter.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ProbeUI;
using namespace rendertest;

namespace {

// Red, green, blue, white.
const std::vector<uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// 4 x 3 frames: red with a transparent right half (10 hundredths), solid
// green (20), solid blue (30). Only the first frame can show transparency:
// later frames are drawn over the canvas the earlier ones left.
giffix::GifImage ThreeFrames() {
    giffix::GifImage gif;
    gif.width = 4;
    gif.height = 3;
    gif.palette = kPalette;
    giffix::GifFrame first = giffix::SolidFrame(4, 3, 0, 10);
    for (int y = 0; y < 3; ++y) first.indices[y * 4 + 2] = first.indices[y * 4 + 3] = 3;
    first.transparentIndex = 3;
    gif.frames.push_back(first);
    gif.frames.push_back(giffix::SolidFrame(4, 3, 1, 20));
    gif.frames.push_back(giffix::SolidFrame(4, 3, 2, 30));
    return gif;
}

class GifFiles : public WithResourceFolder {};

struct FramesDeleter {
    int count;
    void operator()(TUIGifFrame* frames) const { FreeGifFrames(frames, count); }
};

}  // namespace

TEST_F(GifFiles, LoadsEveryFrameWithItsDelayAndTransparency) {
    Write("img\\anim.gif", giffix::BuildGif(ThreeFrames()));
    std::unique_ptr<CGifHandler> gif(CUIRender::LoadGifImage("img\\anim.gif"));
    ASSERT_TRUE(gif);
    ASSERT_EQ(3, gif->GetFrameCount());
    const DWORD delays[] = {100, 200, 300};
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 3; ++i) {
        TUIImage* frame = gif->GetFrameAt(i);
        ASSERT_NE(nullptr, frame);
        EXPECT_EQ(4, frame->width);
        EXPECT_EQ(3, frame->height);
        EXPECT_EQ(delays[i], frame->delay);
        EXPECT_EQ(colours[i], ImagePixel(frame, 0, 0));
        EXPECT_EQ(i == 0, frame->hasAlpha) << i;
    }
    TUIImage* first = gif->GetFrameAt(0);
    EXPECT_EQ(0u, ImagePixel(first, 3, 1));  // transparent: all four bytes 0

    // The transparent half leaves the background when the frame is drawn.
    dibfix::DibCanvas canvas(4, 3, 0xFF808080);
    CUIRender::DrawImage(canvas.dc(), first->bitmap, Rect(0, 0, 4, 3), Rect(0, 0, 4, 3),
                         Rect(0, 0, 4, 3), Rect(0, 0, 0, 0), first->hasAlpha);
    EXPECT_EQ(0xFF0000u, canvas.Rgb(1, 1));
    EXPECT_EQ(0x808080u, canvas.Rgb(3, 1));

    // Frames 0, 1, 2, 0, ... and the current frame stays put when asked.
    const int order[] = {0, 1, 2, 0, 1};
    for (int expected : order) {
        EXPECT_EQ(gif->GetFrameAt(expected), gif->GetCurrentFrame());
        EXPECT_EQ(gif->GetFrameAt(expected), gif->GetNextFrame());
    }
}

TEST_F(GifFiles, MaskTurnsAColourTransparent) {
    Write("anim.gif", giffix::BuildGif(ThreeFrames()));
    std::unique_ptr<CGifHandler> gif(CUIRender::LoadGifImage("anim.gif", nullptr, 0xFF00FF00));
    ASSERT_TRUE(gif);
    ASSERT_EQ(3, gif->GetFrameCount());
    EXPECT_FALSE(gif->GetFrameAt(2)->hasAlpha);
    EXPECT_TRUE(gif->GetFrameAt(1)->hasAlpha);
    EXPECT_EQ(0u, ImagePixel(gif->GetFrameAt(1), 2, 2));
}

TEST_F(GifFiles, FilesThatAreNotGoodGifs) {
    const std::string good = giffix::BuildGif(ThreeFrames());
    // Signature and screen only, then the trailer: no frame before it.
    giffix::GifImage empty = ThreeFrames();
    empty.frames.clear();
    // A frame that claims more than the screen holds.
    giffix::GifImage outside = ThreeFrames();
    outside.frames[0].left = 2;
    // Screen descriptor and palette (13 + 12 bytes), then a block no GIF has.
    const std::string screen = good.substr(0, 25);
    const size_t secondFrame = good.find("\x21\xF9", good.find("\x21\xF9") + 1);

    struct Case {
        const char* what;
        std::string bytes;
        int frames;  // -1: no handler at all
    } cases[] = {
        {"png named as a gif", pngfix::SolidPng(2, 2, 0xFFFF0000), 0},
        {"text", "GIF87 is not enough", 0},
        {"no frames", giffix::BuildGif(empty), 0},
        {"frame outside the screen", giffix::BuildGif(outside), 0},
        {"cut in the header", good.substr(0, 10), 0},
        {"unknown block before the first frame", screen + "\x99;", 0},
        {"unknown block before the second frame", good.substr(0, secondFrame) + "\x99;", 1},
        {"missing file", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.frames >= 0)
            Write("bad.gif", c.bytes);
        std::unique_ptr<CGifHandler> gif(
            CUIRender::LoadGifImage(c.frames >= 0 ? "bad.gif" : "missing.gif"));
        if (c.frames < 0) {
            EXPECT_FALSE(gif);
            continue;
        }
        ASSERT_TRUE(gif);
        EXPECT_EQ(c.frames, gif->GetFrameCount());
        if (c.frames == 0) {
            EXPECT_EQ(nullptr, gif->GetNextFrame());
            EXPECT_EQ(nullptr, gif->GetCurrentFrame());
        }
    }
}

TEST(GifHandler, OwnsItsFramesAndAnswersNullOutOfRange) {
    CGifHandler gif;
    gif.AddFrame(nullptr);
    EXPECT_EQ(0, gif.GetFrameCount());
    EXPECT_EQ(nullptr, gif.GetNextFrame());
    gif.AddFrame(MakeImage(1, 1, {0xFFFF0000}).release());
    gif.AddFrame(MakeImage(2, 1, {0xFF00FF00, 0xFF00FF00}).release());
    EXPECT_EQ(2, gif.GetFrameCount());
    EXPECT_EQ(nullptr, gif.GetFrameAt(-1));
    EXPECT_EQ(nullptr, gif.GetFrameAt(2));
    EXPECT_EQ(1, gif.GetNextFrame()->width);
    EXPECT_EQ(2, gif.GetNextFrame()->width);
    EXPECT_EQ(1, gif.GetNextFrame()->width);
}

TEST(GifHandler, DecoderSurvivesEveryCorruption) {
    const std::string base = giffix::BuildGif(ThreeFrames());
    sweep::ForEachCorruption(
        base, {0x00, 0x2C, 0x21, 0x3B, 0xFF},
        [](const sweep::GuardedBlock& variant) {
            int count = -1, components = 0;
            TUIGifFrame* frames =
                LoadGifFrames(static_cast<const unsigned char*>(variant.data()),
                              static_cast<int>(variant.size()), &count, &components, 4);
            std::unique_ptr<TUIGifFrame, FramesDeleter> owned(frames, FramesDeleter{count});
            EXPECT_EQ(frames == nullptr, count == 0);
            for (int i = 0; i < count; ++i) {
                ASSERT_NE(nullptr, frames[i].pixels);
                EXPECT_GT(frames[i].width, 0);
                EXPECT_GT(frames[i].height, 0);
                EXPECT_GE(frames[i].delay, 0);
            }
        },
        120);
}
