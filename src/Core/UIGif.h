// CGifHandler: the frames of an animated GIF background, one premultiplied
// TUIImage per frame in file order, with the index of the frame shown now.
// CUIRender::LoadGifImage fills it; the control that loaded it owns it.
#pragma once

#include "UICommon.h"

#include "UIManager.h"
#include "UIPtrArray.h"

namespace ProbeUI {

// One decoded frame: RGBA pixels owned by the frame until the loader frees them.
struct TUIGifFrame {
    unsigned char* pixels;  // width x height x 4 bytes
    int width;
    int height;
    int delay;  // milliseconds
};

class CGifHandler {
public:
    CGifHandler();
    // Frees every frame.
    virtual ~CGifHandler();
    CGifHandler(const CGifHandler&) = delete;
    CGifHandler& operator=(const CGifHandler&) = delete;

    int GetFrameCount() const;
    // Takes the frame; null is ignored.
    void AddFrame(TUIImage* frame);
    // The current frame; the index then moves on, wrapping to 0.
    TUIImage* GetNextFrame();
    TUIImage* GetCurrentFrame();
    // Null out of range.
    TUIImage* GetFrameAt(int index);

private:
    CUIPtrArray m_frames;  // TUIImage*, owned
    int m_current;
    bool m_destroying;
};

// Every frame of a GIF held in memory (the pixels are always RGBA), or null
// with a count of 0 when it is not a GIF or its first frame does not decode.
// A damaged file gives the frames before the damage. FreeGifFrames frees
// the result.
TUIGifFrame* LoadGifFrames(const unsigned char* bytes, int length, int* frameCount, int* components,
                           int requestedComponents);
void FreeGifFrames(TUIGifFrame* frames, int frameCount);

}  // namespace ProbeUI
