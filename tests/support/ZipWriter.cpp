/*
 * Assembles zip bytes in one pass over the members, writing each local header, name, extra field,
 * data and optional descriptor while keeping every member's CRC, sizes and offset; a second pass
 * writes the central records from those, then the end record. Each override replaces the computed
 * value where it is named, so headers may disagree on purpose. Offsets inside the archive count
 * from the end of the prefix; the layout's positions count from the start of the bytes.
 */
#include "ZipWriter.h"

#include <zlib.h>

#include <cstdio>

namespace zipfix {

namespace {

// Little-endian: Put32(out, 0x11223344) appends 44 33 22 11; bits beyond the width are dropped.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::string RawDeflate(const std::string& data) {
    z_stream zs = {};
    // Negative window bits give raw deflate with no zlib header or trailer, the form zip stores.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound plus slack lets one Z_FINISH call finish the stream; the result is cut to
    // total_out.
    std::string out(deflateBound(&zs, data.size()) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

uint32_t Crc32(const std::string& data) {
    return crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uInt>(data.size()));
}

std::string UtExtra(unsigned flags, const std::vector<int32_t>& unixTimes) {
    // Flags 1 with one time makes a 5-byte body, so "UT", length 5 and the body: 9 bytes.
    std::string body(1, static_cast<char>(flags));
    for (int32_t t : unixTimes) Put32(body, static_cast<uint32_t>(t));
    std::string out = "UT";
    Put16(out, static_cast<unsigned>(body.size()));
    return out + body;
}

std::string BuildZip(const ZipArchive& archive, ZipLayout* layout) {
    ZipLayout where;
    std::string out = archive.prefix;
    const size_t base = out.size();
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> crcs, packedSizes, sizes;

    for (const ZipMember& m : archive.members) {
        // payload replaces the written bytes, but the CRC and uncompressed size still come from
        // data; methods other than 8 store data as is.
        std::string packed = m.payload ? *m.payload : (m.method == 8 ? RawDeflate(m.data) : m.data);
        uint32_t crc = m.crc.value_or(Crc32(m.data));
        uint32_t packedSize = m.compressedSize.value_or(static_cast<uint32_t>(packed.size()));
        uint32_t size = m.uncompressedSize.value_or(static_cast<uint32_t>(m.data.size()));
        bool descriptor = (m.flags & 8) != 0;
        offsets.push_back(static_cast<uint32_t>(out.size() - base));
        crcs.push_back(crc);
        packedSizes.push_back(packedSize);
        sizes.push_back(size);

        where.localHeaders.push_back(out.size());
        Put32(out, 0x04034b50);
        Put16(out, m.versionNeeded);
        Put16(out, m.localFlags.value_or(m.flags));
        Put16(out, m.localMethod.value_or(m.method));
        Put32(out, m.dosDateTime);
        // With flag bit 3, the local header carries zeros for the CRC and sizes unless overridden,
        // and the values follow in the descriptor.
        Put32(out, m.localCrc.value_or(descriptor ? 0 : crc));
        Put32(out, descriptor ? 0 : packedSize);
        Put32(out, m.localUncompressedSize.value_or(descriptor ? 0 : size));
        Put16(out, m.localNameLength.value_or(static_cast<unsigned>(m.name.size())));
        Put16(out, static_cast<unsigned>(m.localExtra.size()));
        out += m.name;
        out += m.localExtra;
        where.data.push_back(out.size());
        out += packed;
        if (descriptor) {
            Put32(out, 0x08074b50);
            Put32(out, crc);
            Put32(out, packedSize);
            Put32(out, size);
        }
    }

    where.central = out.size();
    for (size_t i = 0; i < archive.members.size(); ++i) {
        const ZipMember& m = archive.members[i];
        Put32(out, 0x02014b50);
        Put16(out, m.versionMadeBy);
        Put16(out, m.versionNeeded);
        // Central records take the member's own flags, method and name length; the local overrides
        // touch only the local header.
        Put16(out, m.flags);
        Put16(out, m.method);
        Put32(out, m.dosDateTime);
        Put32(out, crcs[i]);
        Put32(out, packedSizes[i]);
        Put32(out, sizes[i]);
        Put16(out, static_cast<unsigned>(m.name.size()));
        Put16(out, static_cast<unsigned>(m.centralExtra.size()));
        Put16(out, static_cast<unsigned>(m.comment.size()));
        Put16(out, 0);  // starting disk
        Put16(out, 0);  // internal attributes
        Put32(out, m.externalAttributes);
        Put32(out, m.localHeaderOffset.value_or(offsets[i]));
        out += m.name;
        out += m.centralExtra;
        out += m.comment;
    }
    const uint32_t centralSize = static_cast<uint32_t>(out.size() - where.central);
    const unsigned count = static_cast<unsigned>(archive.members.size());

    where.endRecord = out.size();
    Put32(out, 0x06054b50);
    Put16(out, archive.thisDisk.value_or(0));
    Put16(out, archive.centralDisk.value_or(0));
    // Counts go out as 16 bits, so more than 65535 members wrap.
    Put16(out, archive.membersHere.value_or(count));
    Put16(out, archive.membersTotal.value_or(count));
    Put32(out, archive.centralSize.value_or(centralSize));
    Put32(out, archive.centralOffset.value_or(static_cast<uint32_t>(where.central - base)));
    Put16(out, archive.commentLength.value_or(static_cast<unsigned>(archive.comment.size())));
    out += archive.comment;
    if (layout)
        *layout = where;
    return out;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked too, since buffered bytes can fail to reach the file there.
    return fclose(f) == 0 && ok;
}

std::string ReadBytes(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    // A missing file and an empty one both give empty.
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

}  // namespace zipfix
