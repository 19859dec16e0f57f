// A GIF writer for test fixtures: GIF89a with a global colour table, one
// graphic control extension per frame (delay, transparent index, disposal)
// and LZW image data. The encoder emits only literal codes and starts a new
// table before the code width would grow, which every decoder must accept;
// the files are not small, only valid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace giffix {

struct GifFrame {
    int left = 0, top = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> indices;  // width x height palette indices, row by row
    int delayCs = 0;               // hundredths of a second
    int transparentIndex = -1;     // -1: none
    int disposal = 0;              // 0..3, as the graphic control extension has it
};

struct GifImage {
    int width = 0, height = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB, 2 to 256 entries (padded to a power of two)
    int backgroundIndex = 0;
    std::vector<GifFrame> frames;
};

std::string BuildGif(const GifImage& image);

// A frame covering the whole canvas in one palette index.
GifFrame SolidFrame(int width, int height, uint8_t index, int delayCs);

}  // namespace giffix
