// A drawing surface for tests of GDI drawing: a memory DC holding a top-down
// 32-bit DIB section, whose pixels are read back after GdiFlush.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>

namespace dibfix {

class DibCanvas {
public:
    // Every pixel starts as fill (0xAARRGGBB, as the DIB stores it).
    DibCanvas(int width, int height, uint32_t fill = 0xFFFFFFFF);
    ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void Fill(uint32_t argb);
    // The pixel as stored (0xAARRGGBB), after GdiFlush; 0 outside the canvas.
    uint32_t Pixel(int x, int y) const;
    // The colour only (alpha cleared): GDI's own drawing leaves alpha as it
    // pleases.
    uint32_t Rgb(int x, int y) const { return Pixel(x, y) & 0xFFFFFF; }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    uint32_t* m_bits;
};

// Channels of 0xAARRGGBB.
inline int Red(uint32_t c) {
    return (c >> 16) & 0xFF;
}
inline int Green(uint32_t c) {
    return (c >> 8) & 0xFF;
}
inline int Blue(uint32_t c) {
    return c & 0xFF;
}
inline int Alpha(uint32_t c) {
    return (c >> 24) & 0xFF;
}
// True when every colour channel of a and b differs by at most tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance);

}  // namespace dibfix
