/*
 * Turns 0xAARRGGBB pixel vectors into PNG bytes by reordering each pixel to R, G, B, A and letting
 * stb_image_write write the file through a callback that appends to a string. The implementation
 * macro compiles the library's code into this file, and STBI_WRITE_NO_STDIO leaves out its
 * file-writing functions.
 */
#include "PngWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace pngfix {

namespace {

// context is the string handed to stbi_write_png_to_func; each chunk of encoded bytes is appended
// to it.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
}

}  // namespace

std::string BuildPng(int width, int height, const std::vector<uint32_t>& pixels) {
    // The pixel count must match exactly: 2 x 3 needs 6 pixels.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height)
        return std::string();
    std::vector<unsigned char> rgba;
    rgba.reserve(pixels.size() * 4);
    // 0x80FF0000 becomes the bytes FF 00 00 80: red, green, blue, then alpha.
    for (uint32_t p : pixels) {
        rgba.push_back(static_cast<unsigned char>(p >> 16));
        rgba.push_back(static_cast<unsigned char>(p >> 8));
        rgba.push_back(static_cast<unsigned char>(p));
        rgba.push_back(static_cast<unsigned char>(p >> 24));
    }
    std::string out;
    // Rows are width * 4 bytes apart, with no padding.
    if (!stbi_write_png_to_func(AppendBytes, &out, width, height, 4, rgba.data(), width * 4))
        return std::string();
    return out;
}

std::string SolidPng(int width, int height, uint32_t argb) {
    return BuildPng(width, height,
                    std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

}  // namespace pngfix
