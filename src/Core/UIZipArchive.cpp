// The zip archive reader: the byte source and the archive's walk (see
// UIZipArchive.h and the design block in UIZip.cpp).
#include "UICommon.h"

#include "UIZipArchive.h"

#include "UICodePage.h"
#include "UIString.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ProbeUI {

namespace {

// Each value is compared with Get32 of the first four bytes of a record, so a record is accepted
// only when its signature matches exactly.
enum : DWORD {
    kEndRecordSignature = 0x06054b50,
    kCentralSignature = 0x02014b50,
    kLocalSignature = 0x04034b50,
};

// These are the fixed parts of each record. Name, extra field and comment follow, with their
// lengths read from the fixed part.
enum {
    kEndRecordSize = 22,
    kCentralRecordSize = 46,
    kLocalHeaderSize = 30,
    kEndSearchLimit = 65535,  // the end record plus the longest comment
    kEndSearchStep = 1024,
    kInputBufferSize = 16384,
    kLongestLookupName = 255,   // longer requested names are refused
    kLargestRead = 0x40000000,  // one read's delivery must fit an int
};

}  // namespace

// ------------------------------------------------------------- byte source

namespace {

// Delivers at most what lies between pos and the source's end.
unsigned SourceRead(TZipSource* src, SourcePos pos, void* buffer, unsigned count) {
    // A count of 0 returns 0, so SourceReadExact with count 0 succeeds without reading.
    if (pos >= src->length || count == 0)
        return 0;
    // The count is cut to what remains, so a request that runs past the end delivers fewer bytes
    // and SourceReadExact fails. For example, length 100, pos 90 and count 22 deliver 10.
    if (count > src->length - pos)
        count = static_cast<unsigned>(src->length - pos);
    // The memory block is read in place: the caller's block must stay valid for as long as the
    // source is open.
    if (!src->isHandle) {
        memcpy(buffer, src->block + pos, count);
        return count;
    }
    // A pipe or other non-disk handle has length 0, so reads of it deliver nothing.
    if (!src->seekable)
        return 0;
    LARGE_INTEGER where;
    where.QuadPart = static_cast<LONGLONG>(pos);
    // The file pointer is set on every read, so no read depends on where an earlier one left it.
    if (!SetFilePointerEx(src->file, where, nullptr, FILE_BEGIN)) {
        src->readError = true;
        return 0;
    }
    unsigned total = 0;
    // ReadFile may deliver less than asked. The loop keeps reading until the count is reached, the
    // end of the file (0 bytes) or a failure, and a partial total is still returned.
    while (total < count) {
        DWORD got = 0;
        if (!::ReadFile(src->file, static_cast<char*>(buffer) + total, count - total, &got,
                        nullptr)) {
            src->readError = true;
            break;
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

}  // namespace

bool SourceReadExact(TZipSource* src, SourcePos pos, void* buffer, unsigned count) {
    return SourceRead(src, pos, buffer, count) == count;
}

// flags as ZipOpen's; result 0 or a public code.
DWORD SourceOpen(TZipSource* src, void* source, unsigned length, DWORD flags) {
    // Zeroing leaves isHandle, seekable and readError false and length 0 before any branch sets
    // them.
    memset(src, 0, sizeof(*src));
    // With the file marked invalid, SourceClose does nothing for a memory source or a failed open.
    src->file = INVALID_HANDLE_VALUE;
    if (flags == UIZIP_MEMORY) {
        if (source == nullptr)
            return UIZIP_BAD_ARGUMENTS;
        src->block = static_cast<const unsigned char*>(source);
        src->length = length;
        src->seekable = true;
        return UIZIP_SUCCESS;
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    if (flags == UIZIP_HANDLE) {
        // The caller's handle is duplicated, so SourceClose closes only the duplicate and the
        // caller's handle stays open.
        HANDLE self = GetCurrentProcess();
        if (!DuplicateHandle(self, static_cast<HANDLE>(source), self, &h, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return UIZIP_DUPLICATE_FAILED;
    } else if (flags == UIZIP_FILE) {
        if (source == nullptr)
            return UIZIP_BAD_ARGUMENTS;
        // Other readers may share the file while it is open; writers are refused by the share
        // mode.
        h = CreateFileA(static_cast<const char*>(source), GENERIC_READ, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return UIZIP_OPEN_FILE_FAILED;
    } else {
        return UIZIP_BAD_ARGUMENTS;
    }
    src->isHandle = true;
    src->file = h;
    // Only disk files are seekable; SourceRead delivers nothing from any other handle.
    src->seekable = GetFileType(h) == FILE_TYPE_DISK;
    LARGE_INTEGER size;
    // A source we cannot seek or measure has length 0: no end record is found.
    if (src->seekable && GetFileSizeEx(h, &size) && size.QuadPart > 0)
        src->length = static_cast<SourcePos>(size.QuadPart);
    return UIZIP_SUCCESS;
}

// Resetting the handle makes a second close do nothing.
void SourceClose(TZipSource* src) {
    if (src->isHandle && src->file != INVALID_HANDLE_VALUE)
        CloseHandle(src->file);
    src->file = INVALID_HANDLE_VALUE;
}

// ---------------------------------------------------------- archive reader

namespace {

// Position of the last "PK\5\6" in the last 65,535 bytes; 0 for none (an end
// record at position 0 would describe an archive without a central directory).
SourcePos FindCentralDirEnd(TZipSource* src) {
    // The search walks back in 1,024-byte steps, reading 1,028 bytes each time so a signature
    // across two windows is still found. For length 3,000, the reads start at 1,972, then 948,
    // then 0, and each window is scanned from its end so the last signature wins. A source shorter
    // than 4 bytes is never read.
    SourcePos length = src->length;
    SourcePos maxBack = length < kEndSearchLimit ? length : static_cast<SourcePos>(kEndSearchLimit);
    SourcePos back = 4;
    unsigned char window[kEndSearchStep + 4];
    while (back < maxBack) {
        back = back + kEndSearchStep < maxBack ? back + kEndSearchStep : maxBack;
        SourcePos readPos = length - back;
        unsigned readSize = length - readPos < sizeof(window)
                                ? static_cast<unsigned>(length - readPos)
                                : sizeof(window);
        // A failed read counts as no end record.
        if (!SourceReadExact(src, readPos, window, readSize))
            return 0;
        for (int i = static_cast<int>(readSize) - 4; i >= 0; --i) {
            if (window[i] == 'P' && window[i + 1] == 'K' && window[i + 2] == 5 &&
                window[i + 3] == 6)
                return readPos + i;
        }
    }
    return 0;
}

int ReadCurrentInfo(TZipArchive* zip) {
    unsigned char rec[kCentralRecordSize];
    // A record cut short by the source's end fails here as a read failure, not as a bad archive.
    if (!SourceReadExact(&zip->source, zip->currentPos, rec, sizeof(rec)))
        return kReadFailed;
    if (Get32(rec) != kCentralSignature)
        return kBadArchive;
    TZipMemberInfo& in = zip->info;
    in.versionMadeBy = Get16(rec + 4);
    in.versionNeeded = Get16(rec + 6);
    in.flags = Get16(rec + 8);
    in.method = Get16(rec + 10);
    in.dosDateTime = Get32(rec + 12);
    in.crc = Get32(rec + 16);
    in.compressedSize = Get32(rec + 20);
    in.uncompressedSize = Get32(rec + 24);
    in.nameLength = Get16(rec + 28);
    in.extraLength = Get16(rec + 30);
    in.commentLength = Get16(rec + 32);
    in.diskStart = Get16(rec + 34);
    in.internalAttributes = Get16(rec + 36);
    in.externalAttributes = Get32(rec + 38);
    in.localHeaderOffset = Get32(rec + 42);
    // A record must end inside the central directory: this bounds the walk
    // and keeps the next record's position moving forward within the source.
    SourcePos end =
        zip->currentPos + kCentralRecordSize + in.nameLength + in.extraLength + in.commentLength;
    // For example, a record at 1,000 with a 10-byte name and no extra field or comment ends at
    // 1,056, which must not pass centralEnd.
    if (end > zip->centralEnd)
        return kBadArchive;
    return kOk;
}

}  // namespace

// The current member's name, cut to size - 1 bytes and always terminated.
int ReadCurrentName(TZipArchive* zip, char* buffer, unsigned size) {
    // The name is cut to size - 1 bytes: a 300-byte name read into 256 bytes gives 255 bytes and a
    // terminator at 255.
    unsigned n = zip->info.nameLength < size - 1 ? zip->info.nameLength : size - 1;
    buffer[0] = 0;
    if (!SourceReadExact(&zip->source, zip->currentPos + kCentralRecordSize, buffer, n))
        return kReadFailed;
    buffer[n] = 0;
    return kOk;
}

int GoToFirstMember(TZipArchive* zip) {
    zip->currentPos = zip->centralPos;
    zip->currentNumber = 0;
    // An empty archive leaves no current member, so GoToNextMember and OpenCurrentMember answer
    // kEndOfList.
    if (zip->memberCount == 0) {
        zip->currentValid = false;
        return kEndOfList;
    }
    int err = ReadCurrentInfo(zip);
    // currentValid tells the other steps whether info holds a record that was read and checked.
    zip->currentValid = err == kOk;
    return err;
}

int GoToNextMember(TZipArchive* zip) {
    if (!zip->currentValid)
        return kEndOfList;
    // The end record's count bounds the walk: with 3 members the numbers run 0 to 2, and a call at
    // 2 answers kEndOfList without moving.
    if (static_cast<DWORD>(zip->currentNumber) + 1 >= zip->memberCount)
        return kEndOfList;
    // The next record starts after this one's fixed part and its three variable fields;
    // ReadCurrentInfo has already checked that this sum stays inside the central directory.
    zip->currentPos +=
        kCentralRecordSize + zip->info.nameLength + zip->info.extraLength + zip->info.commentLength;
    zip->currentNumber++;
    int err = ReadCurrentInfo(zip);
    zip->currentValid = err == kOk;
    return err;
}

int ArchiveOpen(TZipArchive* zip) {
    SourcePos endPos = FindCentralDirEnd(&zip->source);
    // A signature at position 0 is treated as no end record.
    if (endPos == 0)
        return kReadFailed;
    unsigned char rec[kEndRecordSize];
    if (!SourceReadExact(&zip->source, endPos, rec, sizeof(rec)))
        return kReadFailed;
    unsigned thisDisk = Get16(rec + 4);
    unsigned centralDisk = Get16(rec + 6);
    unsigned membersHere = Get16(rec + 8);
    unsigned members = Get16(rec + 10);
    DWORD centralSize = Get32(rec + 12);
    DWORD centralOffset = Get32(rec + 16);
    zip->commentLength = Get16(rec + 20);
    // Only single-disk archives are accepted: both disk numbers must be 0 and both member counts
    // must agree.
    if (membersHere != members || thisDisk != 0 || centralDisk != 0)
        return kBadArchive;
    // The sum is taken in 64 bits, so a large offset plus a large size cannot wrap around.
    SourcePos centralEndRecorded = static_cast<SourcePos>(centralOffset) + centralSize;
    if (endPos < centralEndRecorded)
        return kBadArchive;
    zip->memberCount = members;
    // bytesBefore is whatever precedes the archive proper, and every recorded offset is shifted by
    // it. For example, central offset 5,000, size 400 and an end record found at 6,400 give 1,000
    // bytes before, a central directory at 6,000 and an end at 6,400.
    zip->bytesBefore = endPos - centralEndRecorded;
    zip->centralPos = centralOffset + zip->bytesBefore;
    zip->centralEnd = zip->centralPos + centralSize;
    zip->open = nullptr;
    // The archive opens with kOk even when the first record is bad; that member is then simply not
    // valid.
    GoToFirstMember(zip);
    return kOk;
}

// The member's local header against its central record; yields where its
// local extra field and its data begin.
int CheckLocalHeader(TZipArchive* zip, SourcePos* extraPos, unsigned* extraLength,
                     SourcePos* dataPos) {
    const TZipMemberInfo& in = zip->info;
    // The local header is found through the recorded offset, shifted like the central directory.
    SourcePos at = in.localHeaderOffset + zip->bytesBefore;
    unsigned char rec[kLocalHeaderSize];
    if (!SourceReadExact(&zip->source, at, rec, sizeof(rec)))
        return kReadFailed;
    if (Get32(rec) != kLocalSignature)
        return kBadArchive;
    unsigned flags = Get16(rec + 6);
    unsigned method = Get16(rec + 8);
    // Only stored (0) and deflated (8) members are accepted, and the local method must equal the
    // central one.
    if (method != in.method || (method != 0 && method != 8))
        return kBadArchive;
    // With bit 3 of the flags set, the zip format places CRC and sizes after the data, so they are
    // compared only when the bit is clear.
    if ((flags & 8) == 0 && (Get32(rec + 14) != in.crc || Get32(rec + 18) != in.compressedSize ||
                             Get32(rec + 22) != in.uncompressedSize))
        return kBadArchive;
    unsigned nameLength = Get16(rec + 26);
    // Only the name's length is compared, not its bytes; the local name is skipped to reach the
    // extra field.
    if (nameLength != in.nameLength)
        return kBadArchive;
    *extraLength = Get16(rec + 28);
    *extraPos = at + kLocalHeaderSize + nameLength;
    *dataPos = *extraPos + *extraLength;
    return kOk;
}

int CloseCurrentMember(TZipArchive* zip) {
    TZipReadState* st = zip->open;
    if (st == nullptr)
        return kBadParameter;
    int result = kOk;
    // The CRC is judged only when every recorded byte was delivered; a member closed early gives
    // kOk.
    if (st->uncompressedLeft == 0 && st->crc != st->expectedCrc)
        result = kCrcMismatch;
    free(st->input);
    // inflateEnd runs only after a successful inflateInit2.
    if (st->streamReady)
        inflateEnd(&st->stream);
    delete st;
    zip->open = nullptr;
    return result;
}

int OpenCurrentMember(TZipArchive* zip) {
    if (!zip->currentValid)
        return kEndOfList;
    // A member still open is closed first, and its result is dropped.
    if (zip->open)
        CloseCurrentMember(zip);
    SourcePos extraPos, dataPos;
    unsigned extraLength;
    // Every failure of the local check, a failed read included, is answered as kBadArchive.
    if (CheckLocalHeader(zip, &extraPos, &extraLength, &dataPos) != kOk)
        return kBadArchive;
    const TZipMemberInfo& in = zip->info;
    // A stored member whose sizes disagree cannot be copied byte for byte;
    // data that would run past the source's end is not there to read.
    if (in.method == 0 && in.compressedSize != in.uncompressedSize)
        return kBadArchive;
    // For example, data at 900 with 200 compressed bytes needs a source of at least 1,100 bytes.
    // The sum is taken in 64 bits.
    if (dataPos + in.compressedSize > zip->source.length)
        return kBadArchive;
    TZipReadState* st = new (std::nothrow) TZipReadState();
    if (st == nullptr)
        return kNoMemory;
    st->input = static_cast<unsigned char*>(malloc(kInputBufferSize));
    if (st->input == nullptr) {
        delete st;
        return kNoMemory;
    }
    st->stored = in.method == 0;
    if (!st->stored) {
        // Stored members use the zeroed stream too: next_in and avail_in are the cursor into the
        // input buffer.
        memset(&st->stream, 0, sizeof(st->stream));
        // Negative window bits make zlib inflate raw deflate data with no zlib header or trailer.
        if (inflateInit2(&st->stream, -MAX_WBITS) != Z_OK) {
            free(st->input);
            delete st;
            return kNoMemory;
        }
        st->streamReady = true;
    }
    st->nextCompressed = dataPos;
    st->localExtraPos = extraPos;
    st->localExtraLength = extraLength;
    // crc32 with a null buffer gives the starting value that later calls extend.
    st->crc = crc32(0L, Z_NULL, 0);
    st->expectedCrc = in.crc;
    st->compressedLeft = in.compressedSize;
    st->uncompressedLeft = in.uncompressedSize;
    zip->open = st;
    return kOk;
}

// Bytes delivered (0 after the member's end), or a negative result.
int ReadCurrentMember(TZipArchive* zip, void* buffer, unsigned length) {
    TZipReadState* st = zip->open;
    if (st == nullptr)
        return kBadParameter;
    // The cap keeps the delivered count inside the int result.
    if (length > kLargestRead)
        length = kLargestRead;
    // Delivery stops at the recorded uncompressed size, even if the deflate stream would produce
    // more.
    if (length > st->uncompressedLeft)
        length = st->uncompressedLeft;
    if (length == 0)
        return 0;
    if (buffer == nullptr)
        return kBadParameter;
    z_stream& zs = st->stream;
    Bytef* out = static_cast<Bytef*>(buffer);
    unsigned outLeft = length;
    unsigned delivered = 0;
    while (outLeft > 0) {
        // Input is refilled only when it is used up, 16,384 bytes at most each time: 40,000
        // compressed bytes are read as 16,384, 16,384 and 7,232.
        if (zs.avail_in == 0 && st->compressedLeft > 0) {
            unsigned n = st->compressedLeft < kInputBufferSize
                             ? st->compressedLeft
                             : static_cast<unsigned>(kInputBufferSize);
            if (!SourceReadExact(&zip->source, st->nextCompressed, st->input, n))
                return kReadFailed;
            st->nextCompressed += n;
            st->compressedLeft -= n;
            zs.next_in = st->input;
            zs.avail_in = n;
        }
        unsigned produced;
        int err = Z_OK;
        if (st->stored) {
            produced = zs.avail_in < outLeft ? zs.avail_in : outLeft;
            // Sizes are checked equal on open; no input left here means the
            // member cannot deliver what it promised.
            if (produced == 0)
                return kBadArchive;
            memcpy(out, zs.next_in, produced);
            zs.next_in += produced;
            zs.avail_in -= produced;
        } else {
            zs.next_out = out;
            zs.avail_out = outLeft;
            // Z_SYNC_FLUSH makes inflate hand over all the output that fits now.
            err = inflate(&zs, Z_SYNC_FLUSH);
            produced = outLeft - zs.avail_out;
        }
        // The CRC runs over every delivered byte, so CloseCurrentMember can compare it after the
        // last one.
        if (produced > 0)
            st->crc = crc32(st->crc, out, produced);
        out += produced;
        outLeft -= produced;
        delivered += produced;
        st->uncompressedLeft -= produced;
        // At the stream's end fewer bytes than asked may come back; uncompressedLeft then stays
        // above 0.
        if (err == Z_STREAM_END)
            break;
        // Z_BUF_ERROR: no progress was possible (the input is used up).
        if (err != Z_OK)
            return err < 0 ? err : Z_DATA_ERROR;
    }
    return static_cast<int>(delivered);
}

void ArchiveClose(TZipArchive* zip) {
    // An open member is closed before the source, while its buffer and stream still exist.
    if (zip->open)
        CloseCurrentMember(zip);
    SourceClose(&zip->source);
}

namespace {

// Names compared as texts of the system code page: the bytes of a
// double-byte character are neither folded nor turned into slashes.
bool NamesMatch(const char* want, const char* stored, unsigned length, bool exact) {
    for (unsigned i = 0; i < length; ++i) {
        // A lead byte and its trail byte are compared exactly as a pair. A lead byte in the last
        // position is compared alone, like any other byte.
        if (UIIsLeadByte(static_cast<unsigned char>(want[i])) && i + 1 < length) {
            if (want[i] != stored[i] || want[i + 1] != stored[i + 1])
                return false;
            ++i;
            continue;
        }
        // Only ASCII letters are folded; every other byte must match exactly.
        if (exact ? want[i] != stored[i] : UIAsciiLower(want[i]) != UIAsciiLower(stored[i]))
            return false;
    }
    return true;
}

}  // namespace

// mode 1 compares exactly, any other mode ignores the case of ASCII letters.
int LocateMember(TZipArchive* zip, const char* name, int mode) {
    size_t length = strlen(name);
    // A name of at most 255 bytes fits want with its terminator.
    if (length > kLongestLookupName)
        return kBadParameter;
    char want[kLongestLookupName + 1];
    // The terminator is copied too. A backslash becomes a slash, except when it is the second byte
    // of a double-byte character.
    for (size_t i = 0; i <= length; ++i) {
        if (UIIsDoubleByteAt(name + i)) {
            want[i] = name[i];
            want[i + 1] = name[i + 1];
            ++i;
            continue;
        }
        want[i] = name[i] == '\\' ? '/' : name[i];
    }
    // The position is saved so that a failed search leaves the current member as it was; a match
    // leaves the matching member current.
    int savedNumber = zip->currentNumber;
    SourcePos savedPos = zip->currentPos;
    bool savedValid = zip->currentValid;
    TZipMemberInfo savedInfo = zip->info;

    char stored[kLongestLookupName + 1];
    int err = GoToFirstMember(zip);
    while (err == kOk) {
        // Lengths are compared first, so only names of the requested length are read and compared.
        if (zip->info.nameLength == length && ReadCurrentName(zip, stored, sizeof(stored)) == kOk &&
            NamesMatch(want, stored, static_cast<unsigned>(length), mode == 1))
            return kOk;
        err = GoToNextMember(zip);
    }
    zip->currentNumber = savedNumber;
    zip->currentPos = savedPos;
    zip->currentValid = savedValid;
    zip->info = savedInfo;
    return kEndOfList;
}

}  // namespace ProbeUI
