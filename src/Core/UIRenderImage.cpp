// Images: loading into premultiplied DIB sections, and nine-part drawing.
//
// Loading reads the file's bytes (a resource of a given type, else the skin
// archive or the resource folder, else the name as a plain path), decodes
// them with stb_image into RGBA, and writes each pixel premultiplied into a
// top-down 32-bit DIB section, so drawing is a single blit or blend per part.
//
// Drawing splits the destination and the source into nine parts by the
// corner widths: four corners drawn as they are, four edges stretched one
// way, and the middle stretched or tiled. Only parts that meet the paint
// rectangle are drawn. Images with transparency (or a fade) go through
// AlphaBlend; msimg32 is loaded once at run time, and where it is missing
// AlphaBlendSoftware does the same premultiplied blend by hand.
#include "UICommon.h"

#include "UIRender.h"
#include "UIResourceSettings.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ProbeUI {

namespace {

// Larger image files are refused rather than read whole.
const unsigned kMaxImageFileBytes = 32u << 20;
// The software blend's scratch bitmaps hold at most this many pixels each.
const long long kMaxBlendPixels = 16LL << 20;

// Keeps the two msimg32 entry points, resolved once, and a switch that SystemAlphaBlend and
// SystemGradientFill consult. While the switch is off both report nullptr, so blends fall back to
// AlphaBlendSoftware and gradients to solid bands, while the resolved pointers stay in place for
// when it is turned back on.
struct TMsimg32 {
    CUIRender::AlphaBlendProc alphaBlend = nullptr;
    CUIRender::GradientFillProc gradientFill = nullptr;
    // Flipped by UseSystemBlending at any time; each later lookup sees the new value.
    bool use = true;

    // Either pointer stays nullptr when the module or its export cannot be found. Nothing reports
    // this; callers just see nullptr.
    TMsimg32() {
        // Under Wine the module is not mapped until something loads it, so
        // GetModuleHandleA alone would always miss.
        HMODULE module = GetModuleHandleA("msimg32.dll");
        if (module == nullptr)
            module = LoadLibraryA("msimg32.dll");
        if (module == nullptr)
            return;
        // GetProcAddress returns a generic FARPROC, which has to be cast to the exact signature
        // before it can be called.
        alphaBlend = reinterpret_cast<CUIRender::AlphaBlendProc>(
            reinterpret_cast<void*>(GetProcAddress(module, "AlphaBlend")));
        gradientFill = reinterpret_cast<CUIRender::GradientFillProc>(
            reinterpret_cast<void*>(GetProcAddress(module, "GradientFill")));
    }
};

// A function-local static is built on the first call, so the library lookup happens at most once
// per process.
TMsimg32& Msimg32() {
    static TMsimg32 functions;
    return functions;
}

// Copies a resource of the given name and type from the resource module into a malloc block that
// the caller must free. It fails when the resource is missing or empty, is larger than
// kMaxImageFileBytes, or the allocation fails. The copy is needed because the locked data belongs
// to the module and is released by FreeResource below.
bool ReadResourceBytes(const char* name, const char* type, unsigned char** bytes, unsigned* size) {
    HINSTANCE module = CManagerUI::GetResourceModule();
    HRSRC resource = FindResourceA(module, name, type);
    if (resource == nullptr)
        return false;
    DWORD length = SizeofResource(module, resource);
    HGLOBAL global = LoadResource(module, resource);
    const void* data = global ? LockResource(global) : nullptr;
    unsigned char* block = nullptr;
    // The allocation sits inside the condition, so block stays nullptr on every failure; that is
    // the one signal checked after the resource is released.
    if (data != nullptr && length > 0 && length <= kMaxImageFileBytes &&
        (block = static_cast<unsigned char*>(malloc(length))) != nullptr)
        memcpy(block, data, length);
    if (global)
        FreeResource(global);
    if (block == nullptr)
        return false;
    *bytes = block;
    *size = length;
    return true;
}

// Reads a whole file into a malloc block the caller must free. The size is checked before anything
// is allocated, so oversized or empty files cost no memory. A single ReadFile must deliver every
// byte; a short read counts as failure.
bool ReadPlainFile(const char* path, unsigned char** bytes, unsigned* size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length;
    unsigned char* block = nullptr;
    DWORD got = 0;
    // Short-circuit order matters: each step runs only if the ones before it succeeded, so block
    // is allocated only for a size between 1 byte and 32 MiB.
    bool ok = GetFileSizeEx(file, &length) && length.QuadPart > 0 &&
              length.QuadPart <= kMaxImageFileBytes &&
              (block = static_cast<unsigned char*>(malloc(static_cast<size_t>(length.QuadPart)))) !=
                  nullptr &&
              ::ReadFile(file, block, static_cast<DWORD>(length.QuadPart), &got, nullptr) &&
              got == static_cast<DWORD>(length.QuadPart);
    CloseHandle(file);
    // free(nullptr) does nothing, so this also covers failures that happen before the allocation.
    if (!ok) {
        free(block);
        return false;
    }
    *bytes = block;
    *size = got;
    return true;
}

// True only when the overlap is non-empty; an empty rectangle never intersects anything.
bool Intersects(const RECT& a, const RECT& b) {
    RECT unused;
    return IntersectRect(&unused, &a, &b) != FALSE;
}

// Draws the parts of one image: stretched parts with StretchBlt or the
// blend, unstretched tiles with BitBlt or the blend.
class CPartPainter {
public:
    // The fade becomes SourceConstantAlpha, and AC_SRC_ALPHA declares the source pixels
    // premultiplied. GetAlphaBlend never returns nullptr, so m_alphaBlend is always callable
    // whenever m_blend is set.
    CPartPainter(HDC target, HDC source, const RECT& paint, bool blend, BYTE fade)
        : m_target(target), m_source(source), m_paint(paint), m_blend(blend) {
        m_function.BlendOp = AC_SRC_OVER;
        m_function.BlendFlags = 0;
        m_function.SourceConstantAlpha = fade;
        m_function.AlphaFormat = AC_SRC_ALPHA;
        m_alphaBlend = blend ? CUIRender::GetAlphaBlend() : nullptr;
    }

    // The part is drawn whole; m_paint only decides whether it is drawn at all, and the DC's clip
    // region trims the rest.
    void Stretched(const RECT& d, const RECT& s) {
        int dw = d.right - d.left, dh = d.bottom - d.top;
        int sw = s.right - s.left, sh = s.bottom - s.top;
        if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !Intersects(d, m_paint))
            return;
        if (m_blend)
            m_alphaBlend(m_target, d.left, d.top, dw, dh, m_source, s.left, s.top, sw, sh,
                         m_function);
        else
            StretchBlt(m_target, d.left, d.top, dw, dh, m_source, s.left, s.top, sw, sh, SRCCOPY);
    }

    // The source block is the same size as the destination, so pixels are copied one to one from
    // (sx, sy).
    void Unstretched(const RECT& d, int sx, int sy) {
        int dw = d.right - d.left, dh = d.bottom - d.top;
        if (dw <= 0 || dh <= 0 || !Intersects(d, m_paint))
            return;
        if (m_blend)
            m_alphaBlend(m_target, d.left, d.top, dw, dh, m_source, sx, sy, dw, dh, m_function);
        else
            BitBlt(m_target, d.left, d.top, dw, dh, m_source, sx, sy, SRCCOPY);
    }

    // The middle: stretched, or tiled in rows, columns or a grid. Tiles
    // outside the paint rectangle are skipped without being visited, so a
    // one-pixel source over a large area stays cheap.
    void Middle(const RECT& d, const RECT& s, bool xtiled, bool ytiled) {
        // Tiles are anchored at d's top-left corner, so they land in the same place whatever the
        // paint rectangle is. Example: d.left 10, m_paint.left 95, sw 20 gives (95 - 10) / 20 * 20
        // = 80, so x0 is 90 and the first tile, 90 to 110, covers 95.
        int sw = s.right - s.left, sh = s.bottom - s.top;
        if (!xtiled && !ytiled) {
            Stretched(d, s);
            return;
        }
        // The stretched case returned above and runs its own checks inside Stretched.
        if (sw <= 0 || sh <= 0 || !Intersects(d, m_paint))
            return;
        int x0 = d.left, y0 = d.top;
        if (xtiled && m_paint.left > d.left)
            x0 = d.left + (m_paint.left - d.left) / sw * sw;
        if (ytiled && m_paint.top > d.top)
            y0 = d.top + (m_paint.top - d.top) / sh * sh;
        // Loops stop at the paint rectangle's far edge, so tiles past it are never visited.
        int xEnd = std::min<LONG>(d.right, m_paint.right);
        int yEnd = std::min<LONG>(d.bottom, m_paint.bottom);
        // Rows only: each source-high row is stretched across the full width of d.
        if (ytiled && !xtiled) {
            for (int y = y0; y < yEnd; y += sh) {
                // The last row is cut short, and its source is cut by the same amount so it is not
                // squashed. Example: sh 16 with 5 pixels left takes the top 5 source rows.
                int h = std::min<int>(sh, d.bottom - y);
                RECT row = {d.left, y, d.right, y + h};
                RECT from = {s.left, s.top, s.right, s.top + h};
                Stretched(row, from);
            }
        } else if (xtiled && !ytiled) {
            // Columns only: each source-wide column is stretched down the full height of d; the
            // last column takes the leftmost w source pixels.
            for (int x = x0; x < xEnd; x += sw) {
                int w = std::min<int>(sw, d.right - x);
                RECT column = {x, d.top, x + w, d.bottom};
                RECT from = {s.left, s.top, s.left + w, s.bottom};
                Stretched(column, from);
            }
        } else {
            // Both ways: tiles are copied unscaled, and partial tiles at the right or bottom take
            // the top-left part of the source.
            for (int y = y0; y < yEnd; y += sh) {
                for (int x = x0; x < xEnd; x += sw) {
                    RECT tile = {x, y, x + std::min<int>(sw, d.right - x),
                                 y + std::min<int>(sh, d.bottom - y)};
                    Unstretched(tile, s.left, s.top);
                }
            }
        }
    }

private:
    HDC m_target;
    HDC m_source;
    // Used only to pick which parts to draw, never to trim them.
    RECT m_paint;
    bool m_blend;
    BLENDFUNCTION m_function;
    CUIRender::AlphaBlendProc m_alphaBlend;
};

}  // namespace

// Returns nullptr when system blending is switched off or AlphaBlend could not be resolved.
CUIRender::AlphaBlendProc CUIRender::SystemAlphaBlend() {
    TMsimg32& m = Msimg32();
    return m.use ? m.alphaBlend : nullptr;
}

CUIRender::GradientFillProc CUIRender::SystemGradientFill() {
    TMsimg32& m = Msimg32();
    return m.use ? m.gradientFill : nullptr;
}

// Never returns nullptr; AlphaBlendSoftware has the same signature and stands in.
CUIRender::AlphaBlendProc CUIRender::GetAlphaBlend() {
    AlphaBlendProc system = SystemAlphaBlend();
    return system ? system : &CUIRender::AlphaBlendSoftware;
}

// Turning this off sends every later blend and gradient through the hand-written paths; the module
// stays loaded.
void CUIRender::UseSystemBlending(bool use) {
    Msimg32().use = use;
}

// The pixel count is capped at INT_MAX / 4 so that the byte count in biSizeImage fits an int.
// Example: 30000 x 20000 is 600,000,000, above 536,870,911, so it is refused. A negative height
// makes the rows top-down, so index y * width + x follows image order.
HBITMAP CUIRender::CreateDib32(int width, int height, DWORD** bits, bool topDown) {
    *bits = nullptr;
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > (INT_MAX / 4))
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = topDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = width * height * 4;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // A section without pixel memory counts as failure, so callers can write through *bits
    // whenever a bitmap comes back; on failure *bits stays nullptr.
    if (bitmap != nullptr && pixels == nullptr) {
        DeleteObject(bitmap);
        return nullptr;
    }
    *bits = static_cast<DWORD*>(pixels);
    return bitmap;
}

// With a type, only the module's resources are searched; without one, the skin archive. In both
// cases a non-empty name is then tried as a plain path. The outputs are cleared first, so a
// failure leaves them nullptr and zero.
bool CUIRender::ReadImageBytes(CUIStringOrId bitmap, const char* type, unsigned char** bytes,
                               unsigned* size) {
    *bytes = nullptr;
    *size = 0;
    const char* name = bitmap.GetName();
    if (type != nullptr) {
        if (ReadResourceBytes(bitmap.m_lpstr, type, bytes, size))
            return true;
    } else if (name != nullptr && *name != '\0') {
        if (CUIResourceSettings::ReadSkinFile(name, kMaxImageFileBytes, bytes, size) ==
            CUIResourceSettings::READ_OK)
            return true;
    }
    // A resource id has nowhere else to look; a name may still be a path.
    return name != nullptr && *name != '\0' && ReadPlainFile(name, bytes, size);
}

// Turns stb's R, G, B, A bytes into 0xAARRGGBB words, premultiplying any pixel with alpha below
// 255. Example: red 200 at alpha 128 stores 200 * 128 / 255 = 100. The mask is compared after this
// conversion, so it must be given in that premultiplied form; pixels that match become zero, which
// is fully transparent.
TUIImage* CUIRender::CreateImageFromRgba(const unsigned char* rgba, int width, int height,
                                         DWORD mask) {
    if (rgba == nullptr)
        return nullptr;
    DWORD* out = nullptr;
    HBITMAP bitmap = CreateDib32(width, height, &out);
    if (bitmap == nullptr)
        return nullptr;
    bool hasAlpha = false;
    // This cannot overflow, because CreateDib32 has already refused products above INT_MAX / 4.
    const int count = width * height;
    for (int i = 0; i < count; ++i, rgba += 4) {
        DWORD r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
        if (a < 255) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
            hasAlpha = true;
        }
        DWORD pixel = (a << 24) | (r << 16) | (g << 8) | b;
        if (pixel == mask) {
            pixel = 0;
            hasAlpha = true;
        }
        out[i] = pixel;
    }
    // If the allocation fails, the bitmap is deleted so nothing leaks. A returned image belongs to
    // the caller and is released with FreeImage.
    TUIImage* image = new (std::nothrow) TUIImage();
    if (image == nullptr) {
        DeleteObject(bitmap);
        return nullptr;
    }
    image->bitmap = bitmap;
    image->width = width;
    image->height = height;
    image->hasAlpha = hasAlpha;
    return image;
}

// Asking stb for 4 components forces RGBA whatever the file stores. The file bytes are freed
// straight after decoding, since stb returns its own buffer. Sizes are capped at 32 MiB, so the
// int cast holds.
TUIImage* CUIRender::LoadImage(CUIStringOrId bitmap, const char* type, DWORD mask) {
    unsigned char* bytes = nullptr;
    unsigned size = 0;
    if (!ReadImageBytes(bitmap, type, &bytes, &size))
        return nullptr;
    int width = 0, height = 0, components = 0;
    unsigned char* rgba =
        stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &components, 4);
    free(bytes);
    if (rgba == nullptr)
        return nullptr;
    TUIImage* image = CreateImageFromRgba(rgba, width, height, mask);
    stbi_image_free(rgba);
    return image;
}

// Deletes the bitmap before the record; nullptr is accepted.
void CUIRender::FreeImage(TUIImage* image) {
    if (image == nullptr)
        return;
    if (image->bitmap != nullptr)
        DeleteObject(image->bitmap);
    delete image;
}

// rc is where the image goes, rcPaint the area being repainted, rcSource the part of the bitmap to
// use, and rcCorners the border widths that stay unscaled. hole skips the middle part.
void CUIRender::DrawImage(HDC hdc, HBITMAP bitmap, const RECT& rc, const RECT& rcPaint,
                          const RECT& rcSource, const RECT& rcCorners, bool alpha, BYTE fade,
                          bool hole, bool xtiled, bool ytiled) {
    if (hdc == nullptr || bitmap == nullptr)
        return;
    HDC memory = CreateCompatibleDC(hdc);
    if (memory == nullptr)
        return;
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    // A bitmap can be selected into only one DC at a time, so this fails if the bitmap is already
    // selected elsewhere.
    if (oldBitmap == nullptr || oldBitmap == HGDI_ERROR) {
        DeleteDC(memory);
        return;
    }
    // HALFTONE gives smoother stretching, and GDI expects the brush origin to be reset after
    // choosing it.
    int oldMode = SetStretchBltMode(hdc, HALFTONE);
    POINT oldOrigin;
    SetBrushOrgEx(hdc, 0, 0, &oldOrigin);

    const RECT& c = rcCorners;
    const RECT& s = rcSource;
    bool blend = alpha || fade < 255;
    // Fast path for an opaque, same-size copy with no corners: only the overlap with the paint
    // rectangle is blitted, shifted into the source by the same offset. Example: rc.left 100 and
    // part.left 120 read from source x s.left + 20.
    bool plainCopy = !blend && !hole && c.left == 0 && c.top == 0 && c.right == 0 &&
                     c.bottom == 0 && rc.right - rc.left == s.right - s.left &&
                     rc.bottom - rc.top == s.bottom - s.top;
    if (plainCopy) {
        RECT part;
        if (IntersectRect(&part, &rc, &rcPaint))
            BitBlt(hdc, part.left, part.top, part.right - part.left, part.bottom - part.top, memory,
                   s.left + part.left - rc.left, s.top + part.top - rc.top, SRCCOPY);
    } else {
        CPartPainter painter(hdc, memory, rcPaint, blend, fade);
        if (!hole) {
            // The middle is rc and the source, each shrunk by the corner widths.
            RECT d = {rc.left + c.left, rc.top + c.top, rc.right - c.right, rc.bottom - c.bottom};
            RECT from = {s.left + c.left, s.top + c.top, s.right - c.right, s.bottom - c.bottom};
            painter.Middle(d, from, xtiled, ytiled);
        }
        // The border parts, each present when its corner widths are.
        struct TPart {
            bool present;
            RECT d, s;
        };
        // In order: top-left, top, top-right, left, right, bottom-left, bottom, bottom-right. A
        // corner needs both of its widths and is drawn at its own size. An edge needs only its own
        // width and stretches along its length.
        const TPart parts[] = {
            {c.left > 0 && c.top > 0,
             {rc.left, rc.top, rc.left + c.left, rc.top + c.top},
             {s.left, s.top, s.left + c.left, s.top + c.top}},
            {c.top > 0,
             {rc.left + c.left, rc.top, rc.right - c.right, rc.top + c.top},
             {s.left + c.left, s.top, s.right - c.right, s.top + c.top}},
            {c.right > 0 && c.top > 0,
             {rc.right - c.right, rc.top, rc.right, rc.top + c.top},
             {s.right - c.right, s.top, s.right, s.top + c.top}},
            {c.left > 0,
             {rc.left, rc.top + c.top, rc.left + c.left, rc.bottom - c.bottom},
             {s.left, s.top + c.top, s.left + c.left, s.bottom - c.bottom}},
            {c.right > 0,
             {rc.right - c.right, rc.top + c.top, rc.right, rc.bottom - c.bottom},
             {s.right - c.right, s.top + c.top, s.right, s.bottom - c.bottom}},
            {c.left > 0 && c.bottom > 0,
             {rc.left, rc.bottom - c.bottom, rc.left + c.left, rc.bottom},
             {s.left, s.bottom - c.bottom, s.left + c.left, s.bottom}},
            {c.bottom > 0,
             {rc.left + c.left, rc.bottom - c.bottom, rc.right - c.right, rc.bottom},
             {s.left + c.left, s.bottom - c.bottom, s.right - c.right, s.bottom}},
            {c.right > 0 && c.bottom > 0,
             {rc.right - c.right, rc.bottom - c.bottom, rc.right, rc.bottom},
             {s.right - c.right, s.bottom - c.bottom, s.right, s.bottom}},
        };
        for (const TPart& part : parts) {
            if (part.present)
                painter.Stretched(part.d, part.s);
        }
    }

    // Restored in reverse order. A zero oldMode means the mode was never changed, so there is
    // nothing to restore.
    SetBrushOrgEx(hdc, oldOrigin.x, oldOrigin.y, nullptr);
    if (oldMode != 0)
        SetStretchBltMode(hdc, oldMode);
    // The bitmap is deselected before the DC goes, so it can be selected into another DC later.
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
}

// Adds the source scaled by the constant alpha to the destination scaled by one minus the total
// weight, clamped and rounded. Example: source 100, destination 200, constant 0.5, pixel alpha 128
// gives a weight of about 0.251 and 50 + 149.8, which is 150.
BYTE CUIRender::BlendPixel(BYTE source, BYTE destination, double sourceScale, double weight) {
    double value = source * sourceScale + destination * (1.0 - weight);
    if (value <= 0.0)
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<BYTE>(std::lround(value));
}

// The source pixels are premultiplied (AC_SRC_ALPHA), so the source adds
// its colour scaled by the constant alpha only, and the destination keeps
// what the source's total opacity leaves. This is AlphaBlend's own formula;
// without AC_SRC_ALPHA every source pixel counts as opaque.
BOOL WINAPI CUIRender::AlphaBlendSoftware(HDC hdcDest, int xDest, int yDest, int cxDest, int cyDest,
                                          HDC hdcSrc, int xSrc, int ySrc, int cxSrc, int cySrc,
                                          BLENDFUNCTION blend) {
    // The source is stretched into a scratch bitmap of the destination's size, and the destination
    // is copied into a second one. Both are mixed pixel by pixel in memory and the result is
    // written back. It returns FALSE on any failure, otherwise BitBlt's result.
    if (hdcDest == nullptr || hdcSrc == nullptr || cxDest <= 0 || cyDest <= 0 || cxSrc <= 0 ||
        cySrc <= 0 || static_cast<long long>(cxDest) * cyDest > kMaxBlendPixels)
        return FALSE;
    BOOL done = FALSE;
    DWORD *sourceBits = nullptr, *destBits = nullptr;
    HDC sourceDC = CreateCompatibleDC(hdcDest);
    HDC destDC = CreateCompatibleDC(hdcDest);
    HBITMAP sourceBitmap = CreateDib32(cxDest, cyDest, &sourceBits);
    HBITMAP destBitmap = CreateDib32(cxDest, cyDest, &destBits);
    if (sourceDC && destDC && sourceBitmap && destBitmap) {
        HGDIOBJ oldSource = SelectObject(sourceDC, sourceBitmap);
        HGDIOBJ oldDest = SelectObject(destDC, destBitmap);
        // COLORONCOLOR copies whole pixels, alpha byte included.
        SetStretchBltMode(sourceDC, COLORONCOLOR);
        StretchBlt(sourceDC, 0, 0, cxDest, cyDest, hdcSrc, xSrc, ySrc, cxSrc, cySrc, SRCCOPY);
        BitBlt(destDC, 0, 0, cxDest, cyDest, hdcDest, xDest, yDest, SRCCOPY);
        // GDI may batch drawing, so pending work must finish before the DIB bits are read
        // directly.
        GdiFlush();
        const double constant = blend.SourceConstantAlpha / 255.0;
        const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
        const int count = cxDest * cyDest;
        for (int i = 0; i < count; ++i) {
            DWORD s = sourceBits[i], d = destBits[i];
            // Without per-pixel alpha the weight is just the constant, as if every source pixel
            // were opaque.
            double weight = (perPixel ? (s >> 24) / 255.0 : 1.0) * constant;
            DWORD mixed = 0;
            // The alpha byte is mixed by the same formula as the colours, so the destination's
            // alpha builds up too.
            for (int shift = 0; shift < 32; shift += 8) {
                BYTE channel = BlendPixel(static_cast<BYTE>(s >> shift),
                                          static_cast<BYTE>(d >> shift), constant, weight);
                mixed |= static_cast<DWORD>(channel) << shift;
            }
            destBits[i] = mixed;
        }
        done = BitBlt(hdcDest, xDest, yDest, cxDest, cyDest, destDC, 0, 0, SRCCOPY);
        SelectObject(sourceDC, oldSource);
        SelectObject(destDC, oldDest);
    }
    // Reached on every path; both bitmaps were deselected above before they are deleted here.
    if (sourceBitmap)
        DeleteObject(sourceBitmap);
    if (destBitmap)
        DeleteObject(destBitmap);
    if (sourceDC)
        DeleteDC(sourceDC);
    if (destDC)
        DeleteDC(destDC);
    return done;
}

}  // namespace ProbeUI
