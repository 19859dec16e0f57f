// CUIRender: the drawing functions every control uses, and CUIClip, the clip
// region of one painting step.
//
// Images are decoded once into 32-bit top-down DIB sections with
// premultiplied alpha and kept by the manager (TUIImage); image attributes
// are strings of key='value' pairs parsed when they are drawn
// (DrawImageString). Colours are DWORD 0xAARRGGBB; where GDI wants a
// COLORREF the red and blue bytes are swapped.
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
    RECT m_rect;
    HDC m_hdc;
    HRGN m_rgn;
    HRGN m_oldRgn;
};

class CUIRender {
public:
    // ---- images

    // From the resources (with a type), else the skin archive or the resource
    // folder, else the name as a plain path. Null on any failure.
    static TUIImage* LoadImage(CUIStringOrId bitmap, const char* type = nullptr, DWORD mask = 0);
    static void FreeImage(TUIImage* image);
    // Nine-part drawing of rcSource into rc (corners unstretched), only where
    // it meets rcPaint.
    static void DrawImage(HDC hdc, HBITMAP bitmap, const RECT& rc, const RECT& rcPaint,
                          const RECT& rcSource, const RECT& rcCorners, bool alpha, BYTE fade = 255,
                          bool hole = false, bool xtiled = false, bool ytiled = false);
    // Takes the place of msimg32's AlphaBlend where the system has none.
    static BOOL WINAPI AlphaBlendSoftware(HDC hdcDest, int xDest, int yDest, int cxDest, int cyDest,
                                          HDC hdcSrc, int xSrc, int ySrc, int cxSrc, int cySrc,
                                          BLENDFUNCTION blend);
    // One colour channel of the software blend.
    static BYTE BlendPixel(BYTE source, BYTE destination, double weight);
    static bool DrawImageByName(HDC hdc, CManagerUI* manager, const RECT& rcItem,
                                const RECT& rcPaint, const char* name, const char* type,
                                RECT rcDest, RECT rcSource, RECT rcCorner, DWORD mask, BYTE fade,
                                bool hole, bool xtiled, bool ytiled);
    // An image attribute string and an optional modifier; false only without
    // a DC or a manager.
    static bool DrawImageString(HDC hdc, CManagerUI* manager, const RECT& rcItem,
                                const RECT& rcPaint, const char* image,
                                const char* modify = nullptr);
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
    // entry and the number of entries written on return.
    static void DrawHtmlText(HDC hdc, CManagerUI* manager, RECT& rc, const char* text, DWORD color,
                             RECT* links, CUIString* linkNames, int& linkCount, UINT style);
    static SIZE GetTextSize(HDC hdc, CManagerUI* manager, const char* text, int font);

    // A bitmap of the control painted over rc.
    static HBITMAP GenerateBitmap(CManagerUI* manager, CControlUI* control, RECT rc);
};

}  // namespace ProbeUI
