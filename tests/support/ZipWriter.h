// A zip writer for test fixtures: every field of the local headers, the
// central records and the end record can be set or overridden, so a test can
// build exactly the archive (sound or damaged) it needs. Deflate goes through
// zlib (raw, as zip stores it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zipfix {

struct ZipMember {
    std::string name;
    std::string data;                          // the member's uncompressed bytes
    unsigned method = 8;                       // 0 stored, 8 deflated; other values store
    unsigned flags = 0;                        // bit 3: CRC and sizes follow the data
    uint32_t dosDateTime = 0x5A8C6A31;         // 2025-04-12 13:17:34, date in the high half
    uint32_t externalAttributes = 0x00800020;  // archive, owner may write
    unsigned versionMadeBy = 0x031E;
    unsigned versionNeeded = 20;
    std::string localExtra;
    std::string centralExtra;
    std::string comment;

    // Overrides of what is written (unset: the true value).
    std::optional<unsigned> localMethod;
    std::optional<unsigned> localFlags;
    std::optional<uint32_t> crc;               // both headers
    std::optional<uint32_t> compressedSize;    // both headers
    std::optional<uint32_t> uncompressedSize;  // both headers
    std::optional<uint32_t> localCrc;
    std::optional<uint32_t> localUncompressedSize;
    std::optional<unsigned> localNameLength;
    std::optional<uint32_t> localHeaderOffset;  // as recorded in the central record
    std::optional<std::string> payload;         // the bytes written as member data
};

struct ZipArchive {
    std::string prefix;  // bytes before the archive (not counted in its offsets)
    std::vector<ZipMember> members;
    std::string comment;

    std::optional<unsigned> thisDisk;
    std::optional<unsigned> centralDisk;
    std::optional<unsigned> membersHere;
    std::optional<unsigned> membersTotal;
    std::optional<uint32_t> centralSize;
    std::optional<uint32_t> centralOffset;
    std::optional<unsigned> commentLength;
};

// Where the parts landed in the built bytes (positions include the prefix).
struct ZipLayout {
    std::vector<size_t> localHeaders;
    std::vector<size_t> data;
    size_t central = 0;
    size_t endRecord = 0;
};

std::string BuildZip(const ZipArchive& archive, ZipLayout* layout = nullptr);

std::string RawDeflate(const std::string& data);
uint32_t Crc32(const std::string& data);

// An extended-timestamp ("UT") extra sub-field: flags, then the times given.
std::string UtExtra(unsigned flags, const std::vector<int32_t>& unixTimes);

// Writes bytes to a file; false on failure.
bool WriteBytes(const std::string& path, const std::string& bytes);
// The whole file, or empty.
std::string ReadBytes(const std::string& path);

}  // namespace zipfix
