// PNG fixtures through stb_image_write, from pixels given as 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngfix {

// width x height pixels, row by row, each 0xAARRGGBB; empty on failure.
std::string BuildPng(int width, int height, const std::vector<uint32_t>& pixels);

// Every pixel the same colour.
std::string SolidPng(int width, int height, uint32_t argb);

}  // namespace pngfix
