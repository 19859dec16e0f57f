// CUIRender: the drawing functions every control uses, and CUIClip, the clip
// region of one painting step.
//
// Images are decoded once into 32-bit top-down DIB sections with
// premultiplied alpha and kept by the manager (TUIImage); image attributes
// are strings of key='value' pairs parsed when they are drawn
// (DrawImageString). Colours are DWORD 0xAARRGGBB; where GDI wants a
// COLORREF the red and blue bytes are swapped.
//
// The implementation is split by topic: UIRenderImage.cpp (loading, nine-part
// drawing, blending), UIRenderImageString.cpp (image attribute strings),
// UIRenderColor.cpp (clips, colours, gradients, lines), UIRenderText.cpp
// (plain text, measuring, control bitmaps), UIRenderMarkup.cpp (markup text)
// and UIGif.cpp (animated GIF frames).
#pragma once

#include "UICommon.h"

#include "UIManager.h"
#include "UIString.h"
#include "UIStringOrId.h"

namespace ProbeUI {

class CControlUI;
class CGifHandler;

// The clip region of one painting step. Creating one narrows the DC's clip
// to the previous clip AND the given area; destroying it selects the
// previous clip again.
class CUIClip {
public:
    CUIClip();
    ~CUIClip();
    CUIClip(const CUIClip&) = delete;
    CUIClip& operator=(const CUIClip&) = delete;

    static void CreateClip(HDC hdc, RECT rc, CUIClip& clip);
    // rc AND the round rectangle of rcItem with the given ellipse.
    static void CreateRoundClip(HDC hdc, RECT rc, RECT rcItem, int width, int height,
                                CUIClip& clip);
    // Selects the previous clip region again, for drawing outside the clip.
    static void SuspendClip(HDC hdc, CUIClip& clip);
    // Selects the clip's own region again.
    static void ResumeClip(HDC hdc, CUIClip& clip);

private:
    void Release();
    // Narrows the DC's clip to its clip AND rc (AND shape, when given).
    void Narrow(HDC hdc, const RECT& rc, HRGN shape);

    RECT m_rect;
    HDC m_hdc;
    HRGN m_rgn;     // the clip in force while this object lives (previous AND area)
    HRGN m_oldRgn;  // the DC's own clip region before, null when it had none
};

// The state of one image attribute string while it is parsed: what the next
// draw uses. Keys change it; "file", "res" and "restype" draw what is
// pending before they change it.
struct TUIImageAttributes {
    CUIString name;
    CUIString type;  // empty: no resource type
    RECT dest;       // absolute: already offset by the control's rectangle
    RECT source;     // all zero: the whole image
    RECT corner;
    DWORD mask;
    BYTE fade;
    bool hole;
    bool xtiled;
    bool ytiled;
};

class CUIRender {
public:
    // ---- images

    // From the resources (with a type), else the skin archive or the resource
    // folder, else the name as a plain path. Null on any failure.
    static TUIImage* LoadImage(CUIStringOrId bitmap, const char* type = nullptr, DWORD mask = 0);
    static void FreeImage(TUIImage* image);
    // The bytes of an image as LoadImage and LoadGifImage read them; on
    // success *bytes is a malloc block of *size bytes that the caller frees.
    static bool ReadImageBytes(CUIStringOrId bitmap, const char* type, unsigned char** bytes,
                               unsigned* size);
    // A new TUIImage over a top-down premultiplied DIB section made from
    // RGBA pixels; pixels equal to mask after premultiplying become 0. Null
    // when the DIB cannot be made.
    static TUIImage* CreateImageFromRgba(const unsigned char* rgba, int width, int height,
                                         DWORD mask);
    // Nine-part drawing of rcSource into rc (corners unstretched), only where
    // it meets rcPaint.
    static void DrawImage(HDC hdc, HBITMAP bitmap, const RECT& rc, const RECT& rcPaint,
                          const RECT& rcSource, const RECT& rcCorners, bool alpha, BYTE fade = 255,
                          bool hole = false, bool xtiled = false, bool ytiled = false);
    // Takes the place of msimg32's AlphaBlend where the system has none:
    // the same premultiplied source-over blend, constant alpha included.
    static BOOL WINAPI AlphaBlendSoftware(HDC hdcDest, int xDest, int yDest, int cxDest, int cyDest,
                                          HDC hdcSrc, int xSrc, int ySrc, int cxSrc, int cySrc,
                                          BLENDFUNCTION blend);
    // One channel of the software blend: source x sourceScale + destination
    // x (1 - weight), rounded and kept within 0..255.
    static BYTE BlendPixel(BYTE source, BYTE destination, double sourceScale, double weight);
    // Tests turn the msimg32 functions off (false) to run the replacements.
    static void UseSystemBlending(bool use);
    static bool DrawImageByName(HDC hdc, CManagerUI* manager, const RECT& rcItem,
                                const RECT& rcPaint, const char* name, const char* type,
                                RECT rcDest, RECT rcSource, RECT rcCorner, DWORD mask, BYTE fade,
                                bool hole, bool xtiled, bool ytiled);
    // An image attribute string and an optional modifier. False without a DC
    // or a manager, or when none of the images it names could be loaded (the
    // control then empties the attribute so it is not tried again); an image
    // that fails beside one that draws is skipped.
    static bool DrawImageString(HDC hdc, CManagerUI* manager, const RECT& rcItem,
                                const RECT& rcPaint, const char* image,
                                const char* modify = nullptr);
    // The state DrawImageString starts from for a control at rcItem.
    static void InitImageAttributes(TUIImageAttributes& state, const char* image,
                                    const RECT& rcItem);
    // Parses one attribute string into state; each image the string finishes
    // before its end goes to draw (may be null). The image still pending at
    // the end is the caller's to draw. Answers where the key='value' pairs
    // end: the string's end, or the first text that is no such pair.
    typedef bool (*ImageDrawProc)(const TUIImageAttributes& state, void* context);
    static const char* ParseImageAttributes(const char* text, const RECT& rcItem,
                                            TUIImageAttributes& state, ImageDrawProc draw,
                                            void* context);
    // Every frame of an animated GIF; null when no bytes could be read.
    static CGifHandler* LoadGifImage(CUIStringOrId bitmap, const char* type = nullptr,
                                     DWORD mask = 0);

    // ---- colours, lines and frames

    static DWORD AdjustColor(DWORD color, short h, short s, short l);
    static void RgbToHsl(DWORD color, float* h, float* s, float* l);
    static void HslToRgb(DWORD* color, float h, float s, float l);
    static void DrawColor(HDC hdc, const RECT& rc, DWORD color);
    static void DrawGradient(HDC hdc, const RECT& rc, DWORD first, DWORD second, bool vertical,
                             int steps);
    static void DrawLine(HDC hdc, const RECT& rc, int width, DWORD color, int style = PS_SOLID);
    static void DrawRect(HDC hdc, const RECT& rc, int width, DWORD color);
    static void DrawRoundRect(HDC hdc, const RECT& rc, int width, int ellipseWidth,
                              int ellipseHeight, DWORD color);

    // ---- text

    static void DrawText(HDC hdc, CManagerUI* manager, RECT& rc, const char* text, DWORD color,
                         int font, UINT style);
    // Markup text. linkCount holds the capacity of links and linkNames on
    // entry (either may be null with capacity 0) and the number of entries
    // written on return.
    static void DrawHtmlText(HDC hdc, CManagerUI* manager, RECT& rc, const char* text, DWORD color,
                             RECT* links, CUIString* linkNames, int& linkCount, UINT style);
    static SIZE GetTextSize(HDC hdc, CManagerUI* manager, const char* text, int font);

    // A bitmap of the control painted over rc.
    static HBITMAP GenerateBitmap(CManagerUI* manager, CControlUI* control, RECT rc);

    // ---- shared by the drawing files

    // 0xAARRGGBB (or a markup 0xRRGGBB) as a GDI COLORREF.
    static COLORREF ToColorRef(DWORD color) {
        return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
    }
    // msimg32's functions, looked up once; null when the system has none or
    // UseSystemBlending(false) is in force.
    typedef BOOL(WINAPI* AlphaBlendProc)(HDC, int, int, int, int, HDC, int, int, int, int,
                                         BLENDFUNCTION);
    typedef BOOL(WINAPI* GradientFillProc)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
    static AlphaBlendProc SystemAlphaBlend();
    static GradientFillProc SystemGradientFill();
    // SystemAlphaBlend, else AlphaBlendSoftware.
    static AlphaBlendProc GetAlphaBlend();
    // A 32-bit DIB section (top-down unless asked otherwise) and its pixels;
    // null when it cannot be made.
    static HBITMAP CreateDib32(int width, int height, DWORD** bits, bool topDown = true);
};

}  // namespace ProbeUI
