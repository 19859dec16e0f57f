// Clip regions, colour adjustment, filled rectangles, gradients, lines and
// frames.
//
// A CUIClip remembers the DC's own clip region (a copy, or none) and the
// region it put in force (previous AND its area), so suspending and resuming
// switch between exactly those two and destruction puts the previous one
// back, however the two were shaped.
//
// Colours arrive as 0xAARRGGBB. Partly transparent fills and gradients are
// blended: a fill through a premultiplied 1 x 1 bitmap stretched by
// DrawImage, a gradient drawn opaque into a scratch bitmap and blended at
// the mean alpha of its two colours. Without msimg32's GradientFill the
// gradient is a row of solid bands.
#include "UICommon.h"

#include "UIRender.h"

#include <algorithm>
#include <cmath>

namespace ProbeUI {

// ------------------------------------------------------------------ CUIClip

CUIClip::CUIClip() : m_rect(), m_hdc(nullptr), m_rgn(nullptr), m_oldRgn(nullptr) {}

CUIClip::~CUIClip() {
    Release();
}

void CUIClip::Release() {
    if (m_hdc != nullptr)
        SelectClipRgn(m_hdc, m_oldRgn);
    if (m_rgn != nullptr)
        DeleteObject(m_rgn);
    if (m_oldRgn != nullptr)
        DeleteObject(m_oldRgn);
    m_hdc = nullptr;
    m_rgn = nullptr;
    m_oldRgn = nullptr;
}

void CUIClip::Narrow(HDC hdc, const RECT& rc, HRGN shape) {
    Release();
    if (hdc == nullptr)
        return;
    m_oldRgn = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn answers 0 when the DC has no clip region of its own.
    if (m_oldRgn != nullptr && GetClipRgn(hdc, m_oldRgn) != 1) {
        DeleteObject(m_oldRgn);
        m_oldRgn = nullptr;
    }
    HRGN area = CreateRectRgnIndirect(&rc);
    if (area != nullptr && shape != nullptr)
        CombineRgn(area, area, shape, RGN_AND);
    if (area != nullptr) {
        ExtSelectClipRgn(hdc, area, RGN_AND);
        DeleteObject(area);
    }
    m_rgn = CreateRectRgn(0, 0, 0, 0);
    if (m_rgn != nullptr && GetClipRgn(hdc, m_rgn) != 1) {
        DeleteObject(m_rgn);
        m_rgn = nullptr;
    }
    m_rect = rc;
    m_hdc = hdc;
}

void CUIClip::CreateClip(HDC hdc, RECT rc, CUIClip& clip) {
    clip.Narrow(hdc, rc, nullptr);
}

void CUIClip::CreateRoundClip(HDC hdc, RECT rc, RECT rcItem, int width, int height, CUIClip& clip) {
    HRGN round = CreateRoundRectRgn(rcItem.left, rcItem.top, rcItem.right + 1, rcItem.bottom + 1,
                                    width, height);
    clip.Narrow(hdc, rc, round);
    if (round != nullptr)
        DeleteObject(round);
}

void CUIClip::SuspendClip(HDC hdc, CUIClip& clip) {
    if (hdc != nullptr && clip.m_hdc != nullptr)
        SelectClipRgn(hdc, clip.m_oldRgn);
}

void CUIClip::ResumeClip(HDC hdc, CUIClip& clip) {
    if (hdc != nullptr && clip.m_hdc != nullptr)
        SelectClipRgn(hdc, clip.m_rgn);
}

// ------------------------------------------------------------------ colours

// Hue is measured with the colour word's lowest byte as red, its next as
// green and its third as blue; AdjustColor and HslToRgb use the same order,
// so a colour survives the round trip.
void CUIRender::RgbToHsl(DWORD color, float* h, float* s, float* l) {
    float r = (color & 0xFF) / 255.0f;
    float g = ((color >> 8) & 0xFF) / 255.0f;
    float b = ((color >> 16) & 0xFF) / 255.0f;
    float low = std::min(r, std::min(g, b));
    float high = std::max(r, std::max(g, b));
    *l = (low + high) / 2.0f;
    if (low == high) {
        *h = 0.0f;
        *s = 0.0f;
        return;
    }
    float d = high - low;
    float hue;
    if (low == r)
        hue = 3.0f - (g - b) / d;
    else if (low == g)
        hue = 5.0f - (b - r) / d;
    else
        hue = 1.0f - (r - g) / d;
    if (hue >= 6.0f)
        hue -= 6.0f;
    *h = hue * 60.0f;
    *s = *l <= 0.5f ? d / (high + low) : d / (2.0f - high - low);
}

namespace {

BYTE HueChannel(float p, float q, float t) {
    if (t < 0.0f)
        t += 1.0f;
    if (t > 1.0f)
        t -= 1.0f;
    float v;
    if (6.0f * t < 1.0f)
        v = p + (q - p) * 6.0f * t;
    else if (2.0f * t < 1.0f)
        v = q;
    else if (3.0f * t < 2.0f)
        v = p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    else
        v = p;
    float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<BYTE>(std::lround(scaled));
}

}  // namespace

void CUIRender::HslToRgb(DWORD* color, float h, float s, float l) {
    if (color == nullptr)
        return;
    float q = 2.0f * l < 1.0f ? l * (1.0f + s) : l + s - l * s;
    float p = 2.0f * l - q;
    float t = h / 360.0f;
    DWORD low = HueChannel(p, q, t + 1.0f / 3.0f);
    DWORD middle = HueChannel(p, q, t);
    DWORD third = HueChannel(p, q, t - 1.0f / 3.0f);
    *color = (*color & 0xFF000000) | (third << 16) | (middle << 8) | low;
}

DWORD CUIRender::AdjustColor(DWORD color, short h, short s, short l) {
    if (h == 180 && s == 100 && l == 100)
        return color;
    float hue, saturation, lightness;
    RgbToHsl(color, &hue, &saturation, &lightness);
    hue += h - 180;
    if (hue <= 0.0f)
        hue += 360.0f;
    saturation *= s / 100.0f;
    lightness *= l / 100.0f;
    HslToRgb(&color, hue, saturation, lightness);
    return color;
}

// ------------------------------------------------------------ fills and lines

void CUIRender::DrawColor(HDC hdc, const RECT& rc, DWORD color) {
    if (hdc == nullptr || color <= 0x00FFFFFF)
        return;
    DWORD alpha = color >> 24;
    if (alpha == 0xFF) {
        COLORREF old = SetBkColor(hdc, ToColorRef(color));
        ExtTextOutA(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        SetBkColor(hdc, old);
        return;
    }
    DWORD* bits = nullptr;
    HBITMAP pixel = CreateDib32(1, 1, &bits);
    if (pixel == nullptr)
        return;
    // The blend takes premultiplied pixels; an unscaled colour would come
    // out brighter than its alpha allows.
    DWORD r = ((color >> 16) & 0xFF) * alpha / 255;
    DWORD g = ((color >> 8) & 0xFF) * alpha / 255;
    DWORD b = (color & 0xFF) * alpha / 255;
    bits[0] = (alpha << 24) | (r << 16) | (g << 8) | b;
    RECT whole = {0, 0, 1, 1};
    RECT noCorners = {0, 0, 0, 0};
    DrawImage(hdc, pixel, rc, rc, whole, noCorners, true, 255);
    DeleteObject(pixel);
}

namespace {

int BandShift(int steps) {
    if (steps >= 64)
        return 6;
    if (steps >= 32)
        return 5;
    if (steps >= 16)
        return 4;
    if (steps >= 8)
        return 3;
    if (steps >= 4)
        return 2;
    return 1;
}

// 2^k solid bands; band 0 at the right (bottom) edge in the second colour.
void FillBands(HDC hdc, const RECT& rc, DWORD first, DWORD second, bool vertical, int steps) {
    const int k = BandShift(steps);
    const int n = 1 << k;
    const int extent = vertical ? rc.bottom - rc.top : rc.right - rc.left;
    for (int i = 0; i < n; ++i) {
        DWORD channels[3];
        for (int c = 0; c < 3; ++c) {
            int shift = 16 - 8 * c;
            DWORD a = (first >> shift) & 0xFF, b = (second >> shift) & 0xFF;
            channels[c] = ((b * (n - i) + a * i) >> k) & 0xFF;
        }
        RECT band = rc;
        int from = static_cast<int>((static_cast<long long>(i + 1) * extent) >> k);
        int to = static_cast<int>((static_cast<long long>(i) * extent) >> k);
        if (vertical) {
            band.top = rc.bottom - from;
            band.bottom = rc.bottom - to;
        } else {
            band.left = rc.right - from;
            band.right = rc.right - to;
        }
        if (band.right <= band.left || band.bottom <= band.top)
            continue;
        HBRUSH brush = CreateSolidBrush(RGB(channels[0], channels[1], channels[2]));
        if (brush != nullptr) {
            FillRect(hdc, &band, brush);
            DeleteObject(brush);
        }
    }
}

void FillGradient(HDC hdc, const RECT& rc, DWORD first, DWORD second, bool vertical, int steps) {
    CUIRender::GradientFillProc gradientFill = CUIRender::SystemGradientFill();
    if (gradientFill == nullptr) {
        FillBands(hdc, rc, first, second, vertical, steps);
        return;
    }
    TRIVERTEX vertices[2];
    const DWORD colors[2] = {first, second};
    const LONG xs[2] = {rc.left, rc.right}, ys[2] = {rc.top, rc.bottom};
    for (int i = 0; i < 2; ++i) {
        vertices[i].x = xs[i];
        vertices[i].y = ys[i];
        vertices[i].Red = static_cast<COLOR16>(((colors[i] >> 16) & 0xFF) << 8);
        vertices[i].Green = static_cast<COLOR16>(((colors[i] >> 8) & 0xFF) << 8);
        vertices[i].Blue = static_cast<COLOR16>((colors[i] & 0xFF) << 8);
        vertices[i].Alpha = 0xFF00;
    }
    GRADIENT_RECT mesh = {0, 1};
    gradientFill(hdc, vertices, 2, &mesh, 1,
                 vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

}  // namespace

void CUIRender::DrawGradient(HDC hdc, const RECT& rc, DWORD first, DWORD second, bool vertical,
                             int steps) {
    const DWORD alpha = ((first >> 24) + (second >> 24)) / 2;
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    if (hdc == nullptr || alpha == 0 || width <= 0 || height <= 0)
        return;
    if (alpha == 255) {
        FillGradient(hdc, rc, first, second, vertical, steps);
        return;
    }
    // Drawn opaque into a scratch bitmap at its own origin, then blended at
    // the constant alpha: the scratch pixels carry no alpha of their own.
    DWORD* bits = nullptr;
    HBITMAP scratch = CreateDib32(width, height, &bits);
    HDC memory = scratch ? CreateCompatibleDC(hdc) : nullptr;
    if (memory != nullptr) {
        HGDIOBJ old = SelectObject(memory, scratch);
        RECT local = {0, 0, width, height};
        FillGradient(memory, local, first, second, vertical, steps);
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
        GetAlphaBlend()(hdc, rc.left, rc.top, width, height, memory, 0, 0, width, height, blend);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (scratch != nullptr)
        DeleteObject(scratch);
}

void CUIRender::DrawLine(HDC hdc, const RECT& rc, int width, DWORD color, int style) {
    if (hdc == nullptr)
        return;
    LOGPEN description = {static_cast<UINT>(style), {width, 0}, ToColorRef(color)};
    HPEN pen = CreatePenIndirect(&description);
    if (pen == nullptr)
        return;
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, rc.left, rc.top, nullptr);
    LineTo(hdc, rc.right, rc.bottom);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

namespace {

// A hollow frame: an inside-frame pen and no brush.
void DrawFrame(HDC hdc, const RECT& rc, int width, DWORD color, bool round, int ellipseWidth,
               int ellipseHeight) {
    if (hdc == nullptr)
        return;
    HPEN pen = CreatePen(PS_INSIDEFRAME, width, CUIRender::ToColorRef(color));
    if (pen == nullptr)
        return;
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    if (round)
        RoundRect(hdc, rc.left, rc.top, rc.right, rc.bottom, ellipseWidth, ellipseHeight);
    else
        Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
}

}  // namespace

void CUIRender::DrawRect(HDC hdc, const RECT& rc, int width, DWORD color) {
    DrawFrame(hdc, rc, width, color, false, 0, 0);
}

void CUIRender::DrawRoundRect(HDC hdc, const RECT& rc, int width, int ellipseWidth,
                              int ellipseHeight, DWORD color) {
    DrawFrame(hdc, rc, width, color, true, ellipseWidth, ellipseHeight);
}

}  // namespace ProbeUI
