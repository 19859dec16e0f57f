// Animated GIF backgrounds: every frame decoded by stb_image's GIF reader,
// each turned into a premultiplied TUIImage, and CGifHandler stepping
// through them.
//
// stb_image composes each frame onto one full-size RGBA canvas that it
// reuses, so every frame is copied out as soon as it is decoded. Its public
// interface offers whole-file loading only; the frame-by-frame reader is
// internal to its implementation, which is therefore compiled here (and
// only here) and driven directly. A file that is not a GIF gives no frames;
// a damaged one gives the frames decoded before the damage; frame count and
// total size are capped so a small file cannot claim the whole address
// space.
#include "UICommon.h"

#include "UIGif.h"
#include "UIRender.h"

#include <cstdlib>
#include <cstring>
#include <new>

// The image decoders the skins need, reading from memory only.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
// No skin image comes near this; larger claims in a header are refused early.
#define STBI_MAX_DIMENSIONS (1 << 14)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace ProbeUI {

namespace {

const int kMaxGifFrames = 1000;
// All frames' pixels together.
const size_t kMaxGifBytes = 64u << 20;

// Frames of the reader's canvas, one copy each, until the trailer, a
// decoding failure or a cap.
TUIGifFrame* DecodeGifFrames(stbi__context* context, int* frameCount, int* components,
                             int requestedComponents) {
    *frameCount = 0;
    stbi__gif* gif = static_cast<stbi__gif*>(calloc(1, sizeof(stbi__gif)));
    if (gif == nullptr)
        return nullptr;
    TUIGifFrame* frames = nullptr;
    int count = 0;
    size_t total = 0;
    for (;;) {
        // For "restore to previous" disposal the reader wants the canvas as
        // it was before the frame now being replaced.
        stbi_uc* twoBack = count >= 2 ? frames[count - 2].pixels : nullptr;
        stbi_uc* canvas =
            stbi__gif_load_next(context, gif, components, requestedComponents, twoBack);
        // The reader answers its context's address at the trailer.
        if (canvas == nullptr || canvas == reinterpret_cast<stbi_uc*>(context))
            break;
        size_t bytes = static_cast<size_t>(gif->w) * gif->h * 4;
        if (count >= kMaxGifFrames || bytes > kMaxGifBytes - total)
            break;
        TUIGifFrame* grown =
            static_cast<TUIGifFrame*>(realloc(frames, sizeof(TUIGifFrame) * (count + 1)));
        stbi_uc* pixels = static_cast<stbi_uc*>(malloc(bytes));
        if (grown != nullptr)
            frames = grown;
        if (grown == nullptr || pixels == nullptr) {
            free(pixels);
            break;
        }
        memcpy(pixels, canvas, bytes);
        frames[count].pixels = pixels;
        frames[count].width = gif->w;
        frames[count].height = gif->h;
        frames[count].delay = gif->delay;
        ++count;
        total += bytes;
    }
    free(gif->out);
    free(gif->history);
    free(gif->background);
    free(gif);
    // A file whose first frame does not decode has no frames at all.
    if (count == 0) {
        free(frames);
        return nullptr;
    }
    *frameCount = count;
    return frames;
}

TUIGifFrame* DecodeGifFile(stbi__context* context, int* frameCount, int* components,
                           int requestedComponents) {
    *frameCount = 0;
    if (!stbi__gif_test(context))
        return nullptr;
    return DecodeGifFrames(context, frameCount, components, requestedComponents);
}

}  // namespace

TUIGifFrame* LoadGifFrames(const unsigned char* bytes, int length, int* frameCount, int* components,
                           int requestedComponents) {
    *frameCount = 0;
    if (bytes == nullptr || length <= 0)
        return nullptr;
    stbi__context context;
    stbi__start_mem(&context, bytes, length);
    return DecodeGifFile(&context, frameCount, components, requestedComponents);
}

void FreeGifFrames(TUIGifFrame* frames, int frameCount) {
    if (frames == nullptr)
        return;
    for (int i = 0; i < frameCount; ++i) stbi_image_free(frames[i].pixels);
    free(frames);
}

CGifHandler* CUIRender::LoadGifImage(CUIStringOrId bitmap, const char* type, DWORD mask) {
    unsigned char* bytes = nullptr;
    unsigned size = 0;
    if (!ReadImageBytes(bitmap, type, &bytes, &size))
        return nullptr;
    CGifHandler* handler = new (std::nothrow) CGifHandler();
    if (handler == nullptr) {
        free(bytes);
        return nullptr;
    }
    int count = 0, components = 0;
    TUIGifFrame* frames = LoadGifFrames(bytes, static_cast<int>(size), &count, &components, 4);
    free(bytes);
    for (int i = 0; i < count; ++i) {
        TUIImage* image =
            CreateImageFromRgba(frames[i].pixels, frames[i].width, frames[i].height, mask);
        if (image != nullptr) {
            image->delay = static_cast<DWORD>(frames[i].delay);
            handler->AddFrame(image);
        }
    }
    FreeGifFrames(frames, count);
    return handler;
}

// -------------------------------------------------------------- CGifHandler

CGifHandler::CGifHandler() : m_current(0), m_destroying(false) {}

CGifHandler::~CGifHandler() {
    m_destroying = true;
    for (int i = 0; i < m_frames.GetSize(); ++i)
        CUIRender::FreeImage(static_cast<TUIImage*>(m_frames.GetAt(i)));
}

int CGifHandler::GetFrameCount() const {
    return m_frames.GetSize();
}

void CGifHandler::AddFrame(TUIImage* frame) {
    if (frame == nullptr)
        return;
    // The handler owns its frames: one it cannot keep is freed, not lost.
    if (!m_frames.Add(frame))
        CUIRender::FreeImage(frame);
}

TUIImage* CGifHandler::GetNextFrame() {
    TUIImage* frame = GetCurrentFrame();
    if (frame != nullptr)
        m_current = (m_current + 1) % m_frames.GetSize();
    return frame;
}

TUIImage* CGifHandler::GetCurrentFrame() {
    return GetFrameAt(m_current);
}

TUIImage* CGifHandler::GetFrameAt(int index) {
    if (m_destroying || index < 0 || index >= m_frames.GetSize())
        return nullptr;
    return static_cast<TUIImage*>(m_frames.GetAt(index));
}

}  // namespace ProbeUI
