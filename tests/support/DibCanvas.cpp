/*
 * Implements the DIB canvas. The constructor builds a 32-bit DIB section and selects it into a
 * memory DC, and Fill and Pixel then touch the section's bits directly, each after flushing
 * pending GDI drawing.
 */
#include "DibCanvas.h"

#include <cstdlib>

namespace dibfix {

DibCanvas::DibCanvas(int width, int height, uint32_t fill)
    : m_width(width), m_height(height), m_dc(NULL), m_bitmap(NULL), m_old(NULL), m_bits(nullptr) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row y starts at m_bits[y * width].
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    m_bits = static_cast<uint32_t*>(bits);
    m_dc = CreateCompatibleDC(NULL);
    // The DC's previous bitmap is kept so the destructor can select it back before it deletes the
    // DC and the bitmap.
    m_old = SelectObject(m_dc, m_bitmap);
    Fill(fill);
}

DibCanvas::~DibCanvas() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
}

void DibCanvas::Fill(uint32_t argb) {
    // GdiFlush lets batched GDI calls finish before the bits are written directly.
    GdiFlush();
    for (int i = 0; i < m_width * m_height; ++i) m_bits[i] = argb;
}

uint32_t DibCanvas::Pixel(int x, int y) const {
    GdiFlush();
    if (m_bits == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_bits[y * m_width + x];
}

// Alpha is ignored: 0xFF102030 and 0x00122130 differ by 2, 1 and 0 in red, green and blue, so they
// are near with tolerance 2.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
           std::abs(Blue(a) - Blue(b)) <= tolerance;
}

}  // namespace dibfix
