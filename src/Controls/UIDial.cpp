// CDialUI and its rotation layer. See UIDial.h.
//
// The rotation layer: the needle is drawn unturned twice, once on black and
// once on white, into bitmaps the size of the destination; the two results
// give each pixel's premultiplied colour and its coverage, whatever way the
// image drawing blended it. The area of the target that the turned
// destination covers is copied out, every target pixel is mapped back
// through the inverse rotation to a needle pixel (nearest pixel), blended
// over it, and the area is copied back under the DC's clip.
#include "UICommon.h"

#include "UIDial.h"

#include "UIManager.h"
#include "UIRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ProbeUI {

namespace {

// Turning by an angle about a pivot, as the world transform does it.
struct TRotation {
    float c, s;
    int px, py;
};

XFORM ToXform(const TRotation& r) {
    XFORM xf;
    xf.eM11 = r.c;
    xf.eM12 = r.s;
    xf.eM21 = -r.s;
    xf.eM22 = r.c;
    xf.eDx = r.px - r.px * r.c + r.py * r.s;
    xf.eDy = r.py - r.py * r.c - r.px * r.s;
    return xf;
}

// -1 not probed, 0 no, 1 yes.
int g_systemRotates = -1;
bool g_useSystemRotation = true;

// A memory DC holding a top-down 32-bit DIB section.
class CPixelSurface {
public:
    CPixelSurface(int width, int height) : m_width(width), m_height(height) {
        m_bitmap = CUIRender::CreateDib32(width, height, &m_bits);
        m_dc = m_bitmap ? ::CreateCompatibleDC(nullptr) : nullptr;
        if (m_dc)
            m_old = ::SelectObject(m_dc, m_bitmap);
    }
    ~CPixelSurface() {
        if (m_dc) {
            ::SelectObject(m_dc, m_old);
            ::DeleteDC(m_dc);
        }
        if (m_bitmap)
            ::DeleteObject(m_bitmap);
    }
    CPixelSurface(const CPixelSurface&) = delete;
    CPixelSurface& operator=(const CPixelSurface&) = delete;

    bool Ok() const { return m_dc != nullptr && m_bits != nullptr; }
    HDC Dc() const { return m_dc; }
    DWORD* Bits() const { return m_bits; }
    void Fill(DWORD argb) {
        ::GdiFlush();
        for (int i = 0; i < m_width * m_height; ++i) m_bits[i] = argb;
    }

private:
    int m_width, m_height;
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_bits = nullptr;
};

// Whether a blit drawn under an eighth of a turn lands turned: a thin strip
// to the right of the pivot must come out as a diagonal, leaving the pixels
// beside the diagonal alone (a system that only moves the rectangle's
// corners fills the box around them instead). Probed with an opaque and a
// translucent image, as the drawing takes a different road for each.
bool ProbeSystemRotation() {
    const int size = 32;
    CPixelSurface target(size, size);
    if (!target.Ok())
        return false;
    const float half = static_cast<float>(std::sqrt(0.5));
    const TRotation eighth = {half, half, 8, 8};
    const XFORM xf = ToXform(eighth);
    const XFORM identity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (unsigned char alpha : {255, 200}) {
        std::vector<unsigned char> rgba;
        for (int i = 0; i < 32; ++i) {
            const unsigned char px[4] = {alpha, 0, 0, alpha};
            rgba.insert(rgba.end(), px, px + 4);
        }
        TUIImage* strip = CUIRender::CreateImageFromRgba(rgba.data(), 16, 2, 0);
        if (!strip)
            return false;
        target.Fill(0xFFFFFFFF);
        ::SetGraphicsMode(target.Dc(), GM_ADVANCED);
        ::SetWorldTransform(target.Dc(), &xf);
        const RECT rc = {8, 7, 24, 9};
        const RECT source = {0, 0, 16, 2};
        const RECT corners = {0, 0, 0, 0};
        CUIRender::DrawImage(target.Dc(), strip->bitmap, rc, rc, source, corners, alpha != 255);
        ::SetWorldTransform(target.Dc(), &identity);
        ::SetGraphicsMode(target.Dc(), GM_COMPATIBLE);
        CUIRender::FreeImage(strip);
        ::GdiFlush();
        const DWORD* bits = target.Bits();
        const DWORD onDiagonal = bits[14 * size + 14] & 0xFFFFFF;
        const DWORD beside1 = bits[10 * size + 16] & 0xFFFFFF;
        const DWORD beside2 = bits[19 * size + 9] & 0xFFFFFF;
        if ((onDiagonal & 0xFF) > 0x80 || beside1 != 0xFFFFFF || beside2 != 0xFFFFFF)
            return false;
    }
    return true;
}

bool SystemRotates() {
    if (!g_useSystemRotation)
        return false;
    if (g_systemRotates < 0)
        g_systemRotates = ProbeSystemRotation() ? 1 : 0;
    return g_systemRotates == 1;
}

bool DrawTurnedBySystem(HDC hdc, CManagerUI* manager, const RECT& dest, const char* image,
                        const TRotation& rotation) {
    ::SetGraphicsMode(hdc, GM_ADVANCED);
    const XFORM xf = ToXform(rotation);
    ::SetWorldTransform(hdc, &xf);
    const bool drawn = CUIRender::DrawImageString(hdc, manager, dest, dest, image, nullptr);
    const XFORM identity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    ::SetWorldTransform(hdc, &identity);
    ::SetGraphicsMode(hdc, GM_COMPATIBLE);
    return drawn;
}

// Draws the image over dest into a surface of dest's size filled with
// background first.
bool DrawUnturned(CPixelSurface& surface, DWORD background, CManagerUI* manager, const RECT& dest,
                  const char* image) {
    surface.Fill(background);
    POINT old;
    ::SetViewportOrgEx(surface.Dc(), -dest.left, -dest.top, &old);
    const bool drawn =
        CUIRender::DrawImageString(surface.Dc(), manager, dest, dest, image, nullptr);
    ::SetViewportOrgEx(surface.Dc(), old.x, old.y, nullptr);
    ::GdiFlush();
    return drawn;
}

bool DrawTurnedByLayer(HDC hdc, CManagerUI* manager, const RECT& dest, const char* image,
                       const TRotation& r) {
    const int w = dest.right - dest.left;
    const int h = dest.bottom - dest.top;
    if (w <= 0 || h <= 0)
        return CUIRender::DrawImageString(hdc, manager, dest, dest, image, nullptr);
    CPixelSurface onBlack(w, h), onWhite(w, h);
    if (!onBlack.Ok() || !onWhite.Ok())
        return false;
    if (!DrawUnturned(onBlack, 0xFF000000, manager, dest, image) ||
        !DrawUnturned(onWhite, 0xFFFFFFFF, manager, dest, image))
        return false;
    // Premultiplied needle pixels: black gives the colour, the difference
    // from white the coverage.
    std::vector<DWORD> needle(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < needle.size(); ++i) {
        const DWORD b = onBlack.Bits()[i], wt = onWhite.Bits()[i];
        int through = 0;
        for (int shift = 0; shift < 24; shift += 8)
            through +=
                static_cast<int>((wt >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        int alpha = 255 - (through + 1) / 3;
        alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
        needle[i] = (static_cast<DWORD>(alpha) << 24) | (b & 0xFFFFFF);
    }

    // The turned destination's bounding box, within the DC's clip.
    const XFORM xf = ToXform(r);
    const float cx[4] = {static_cast<float>(dest.left), static_cast<float>(dest.right),
                         static_cast<float>(dest.right), static_cast<float>(dest.left)};
    const float cy[4] = {static_cast<float>(dest.top), static_cast<float>(dest.top),
                         static_cast<float>(dest.bottom), static_cast<float>(dest.bottom)};
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (int i = 0; i < 4; ++i) {
        const float x = cx[i] * xf.eM11 + cy[i] * xf.eM21 + xf.eDx;
        const float y = cx[i] * xf.eM12 + cy[i] * xf.eM22 + xf.eDy;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    RECT box = {static_cast<LONG>(std::floor(minX)), static_cast<LONG>(std::floor(minY)),
                static_cast<LONG>(std::ceil(maxX)) + 1, static_cast<LONG>(std::ceil(maxY)) + 1};
    RECT clip;
    const int clipKind = ::GetClipBox(hdc, &clip);
    if (clipKind == NULLREGION)
        return true;
    if (clipKind != ERROR && !::IntersectRect(&box, &box, &clip))
        return true;
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    if (bw <= 0 || bh <= 0)
        return true;
    CPixelSurface area(bw, bh);
    if (!area.Ok())
        return false;
    ::BitBlt(area.Dc(), 0, 0, bw, bh, hdc, box.left, box.top, SRCCOPY);
    ::GdiFlush();
    DWORD* bits = area.Bits();
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            // The inverse turn of the target pixel's centre.
            const float dx = box.left + x + 0.5f - r.px;
            const float dy = box.top + y + 0.5f - r.py;
            const float sx = r.c * dx + r.s * dy + r.px;
            const float sy = -r.s * dx + r.c * dy + r.py;
            const int ix = static_cast<int>(std::floor(sx)) - dest.left;
            const int iy = static_cast<int>(std::floor(sy)) - dest.top;
            if (ix < 0 || iy < 0 || ix >= w || iy >= h)
                continue;
            const DWORD src = needle[static_cast<size_t>(iy) * w + ix];
            const DWORD a = src >> 24;
            if (a == 0)
                continue;
            DWORD& dst = bits[y * bw + x];
            DWORD out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const DWORD s = (shift == 24) ? a : (src >> shift) & 0xFF;
                const DWORD d = (dst >> shift) & 0xFF;
                DWORD v = s + (d * (255 - a) + 127) / 255;
                out |= (v > 255 ? 255 : v) << shift;
            }
            dst = out;
        }
    }
    ::BitBlt(hdc, box.left, box.top, bw, bh, area.Dc(), 0, 0, SRCCOPY);
    return true;
}

}  // namespace

CDialUI::CDialUI() : m_angle(0.0f) {
    SetValue(0);
}

CDialUI::~CDialUI() {}

const char* CDialUI::GetClassName() const {
    return "DialUI";
}

void* CDialUI::GetInterface(const char* name) {
    if (name && strcmp(name, "Dial") == 0)
        return this;
    return CControlUI::GetInterface(name);
}

void CDialUI::HandleEvent(TUIEvent& event) {
    CControlUI::HandleEvent(event);
}

void CDialUI::SetAttribute(const char* name, const char* value) {
    if (name && value && strcmp(name, "foreimage") == 0)
        SetForeImage(value);
    else
        CControlUI::SetAttribute(name, value);
}

void CDialUI::SetForeImage(const char* image) {
    m_foreImage = image;
    Invalidate();
}

const char* CDialUI::GetForeImage() const {
    return m_foreImage;
}

void CDialUI::SetValue(int value) {
    if (value > 1000)
        value = 1000;
    if (value < 0)
        value = 0;
    m_angle = static_cast<float>(value * 0.02929f + 1.01);
    Invalidate();
}

float CDialUI::GetAngle() const {
    return m_angle;
}

void CDialUI::UseSystemRotation(bool use) {
    g_useSystemRotation = use;
}

void CDialUI::PaintStateImage(HDC hdc) {
    if (!m_foreImage.IsEmpty()) {
        // The destination's rows are the window's, not the dial's.
        const RECT dest = {m_itemRect.left + 50, 365, m_itemRect.right / 2 + 13, 392};
        const double a = m_angle / 10.0;
        const TRotation rotation = {static_cast<float>(std::cos(a)),
                                    static_cast<float>(std::sin(a)), m_itemRect.right / 2 + 5,
                                    m_itemRect.bottom - 16};
        const bool drawn = SystemRotates()
                               ? DrawTurnedBySystem(hdc, m_manager, dest, m_foreImage, rotation)
                               : DrawTurnedByLayer(hdc, m_manager, dest, m_foreImage, rotation);
        if (!drawn)
            m_foreImage.Empty();
    }
    CControlUI::PaintStateImage(hdc);
}

}  // namespace ProbeUI
