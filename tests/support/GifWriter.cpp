/*
 * Encodes a GifImage into GIF89a bytes. BuildGif writes the header, the logical screen descriptor
 * and a global colour table padded to a power of two. For each frame it then writes a graphic
 * control extension, an image descriptor and LZW data from EncodeIndices. EncodeIndices feeds only
 * literal codes and clear codes into a BitSink, which packs them into bytes and frames the bytes
 * as sub-blocks.
 */
#include "GifWriter.h"

#include <algorithm>

namespace giffix {

namespace {

// Low byte first, as GIF stores every 16-bit value.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Bits go in least significant first and leave in sub-blocks of at most
// 255 bytes, as GIF image data is framed.
class BitSink {
public:
    // m_bits stays below 8 between calls, so a code of up to 9 bits (minimum code size 8) always
    // fits in the 32-bit accumulator.
    void Put(unsigned code, int width) {
        m_acc |= static_cast<uint32_t>(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes += static_cast<char>(m_acc & 0xFF);
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    // A partial last byte is padded with zero bits. Each sub-block is preceded by its length and a
    // zero-length block ends the data: 600 bytes become blocks of 255, 255 and 90.
    std::string Finish() {
        if (m_bits > 0)
            m_bytes += static_cast<char>(m_acc & 0xFF);
        std::string out;
        for (size_t at = 0; at < m_bytes.size(); at += 255) {
            size_t n = std::min<size_t>(255, m_bytes.size() - at);
            out += static_cast<char>(n);
            out += m_bytes.substr(at, n);
        }
        out += '\0';
        return out;
    }

private:
    uint32_t m_acc = 0;
    int m_bits = 0;
    std::string m_bytes;
};

std::string EncodeIndices(const std::vector<uint8_t>& indices, int minCodeSize) {
    // With minCodeSize 2, clear is 4, end is 5 and the width is 3 bits.
    const unsigned clear = 1u << minCodeSize, end = clear + 1;
    const int width = minCodeSize + 1;
    // The decoder adds a table entry for every code after the first; the
    // table must stay below 1 << width so the code width never changes.
    const unsigned room = (1u << width) - (clear + 2) - 1;
    BitSink sink;
    // Starting at room forces a clear code before the first index. With minCodeSize 2, room is 8 -
    // 6 - 1 = 1, so a clear code precedes every index; with minCodeSize 8 it is 253.
    unsigned sinceClear = room;
    for (uint8_t index : indices) {
        if (sinceClear >= room) {
            sink.Put(clear, width);
            sinceClear = 0;
        }
        sink.Put(index, width);
        ++sinceClear;
    }
    // Empty indices give only a clear-free end code.
    sink.Put(end, width);
    // The LZW minimum code size byte precedes the sub-blocks.
    return std::string(1, static_cast<char>(minCodeSize)) + sink.Finish();
}

}  // namespace

GifFrame SolidFrame(int width, int height, uint8_t index, int delayCs) {
    GifFrame f;
    f.width = width;
    f.height = height;
    f.indices.assign(static_cast<size_t>(width) * height, index);
    f.delayCs = delayCs;
    return f;
}

std::string BuildGif(const GifImage& image) {
    // The smallest bits from 1 to 8 with 1 << bits at least the palette size: 5 entries give 3, a
    // table of 8.
    int bits = 1;
    while ((1u << bits) < image.palette.size() && bits < 8) ++bits;
    std::string out = "GIF89a";
    Put16(out, image.width);
    Put16(out, image.height);
    // The global table flag, then the colour resolution and the table size, both stored as bits -
    // 1.
    out += static_cast<char>(0x80 | ((bits - 1) << 4) | (bits - 1));
    out += static_cast<char>(image.backgroundIndex);
    // Pixel aspect ratio 0: none given.
    out += '\0';
    for (unsigned i = 0; i < (1u << bits); ++i) {
        uint32_t c = i < image.palette.size() ? image.palette[i] : 0;
        out += static_cast<char>((c >> 16) & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
    }
    for (const GifFrame& f : image.frames) {
        out += "\x21\xF9\x04";
        // Disposal goes in bits 2 to 4 and the transparency flag in bit 0; with no transparent
        // index, the index byte is written as 0.
        out += static_cast<char>(((f.disposal & 7) << 2) | (f.transparentIndex >= 0 ? 1 : 0));
        Put16(out, f.delayCs);
        out += static_cast<char>(f.transparentIndex >= 0 ? f.transparentIndex : 0);
        out += '\0';
        out += '\x2C';
        Put16(out, f.left);
        Put16(out, f.top);
        Put16(out, f.width);
        Put16(out, f.height);
        out += '\0';
        // GIF's minimum code size is at least 2, so a 2-colour palette still encodes with 2.
        out += EncodeIndices(f.indices, bits < 2 ? 2 : bits);
    }
    // The trailer byte ends the file.
    out += '\x3B';
    return out;
}

}  // namespace giffix
