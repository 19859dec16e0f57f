// The zip reader: byte source, archive reader, CUIZip and the Zip* functions.
//
// OVERALL DESIGN
// The byte source knows its length up front (the block's length or the
// file's size) and reads at absolute positions; a read that would pass the
// end delivers only what is there, and every caller treats fewer bytes than
// asked as a failure. The archive reader keeps all positions as 64-bit
// absolute source positions, so "offset + length" read from a damaged archive
// can neither wrap nor point outside the source unnoticed.
//
// An archive that sits behind other bytes (a program file, or our own test
// prefix) is read through "bytes before": the end record's position minus the
// central directory's recorded offset and size. Every recorded offset is
// taken plus that count.
//
// Member data is read in 16,384-byte pieces. A stored member must record
// equal compressed and uncompressed sizes; a deflated one goes through raw
// inflate with Z_SYNC_FLUSH and ends when zlib reports the stream's end, an
// error, or that it can make no progress (input used up): no read loops
// without consuming input or producing output. The running CRC-32 is
// compared on the member's close once every recorded byte came out.
//
// CUIZip keeps at most one member open (for piecewise extraction into
// memory); every other operation closes it first. Whole-member extraction
// (to a file, a handle, or one block for the skin loaders) goes through one
// path that checks the delivered size and the CRC-32.
#include "UICommon.h"

#include "UIZip.h"

#include "UICodePage.h"
#include "UIString.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace ProbeUI {

namespace {

typedef unsigned long long SourcePos;

// The archive reader's own results.
enum {
    kOk = 0,
    kReadFailed = -1,
    kEndOfList = -100,
    kBadParameter = -102,
    kBadArchive = -103,
    kNoMemory = -104,
    kCrcMismatch = -105,
};

enum : DWORD {
    kEndRecordSignature = 0x06054b50,
    kCentralSignature = 0x02014b50,
    kLocalSignature = 0x04034b50,
};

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

unsigned Get16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

DWORD Get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24);
}

}  // namespace

// ------------------------------------------------------------- byte source

struct TZipSource {
    bool isHandle;
    bool seekable;
    HANDLE file;
    bool readError;
    const unsigned char* block;
    SourcePos length;
};

namespace {

// Delivers at most what lies between pos and the source's end.
unsigned SourceRead(TZipSource* src, SourcePos pos, void* buffer, unsigned count) {
    if (pos >= src->length || count == 0)
        return 0;
    if (count > src->length - pos)
        count = (unsigned)(src->length - pos);
    if (!src->isHandle) {
        memcpy(buffer, src->block + pos, count);
        return count;
    }
    if (!src->seekable)
        return 0;
    LARGE_INTEGER where;
    where.QuadPart = (LONGLONG)pos;
    if (!SetFilePointerEx(src->file, where, NULL, FILE_BEGIN)) {
        src->readError = true;
        return 0;
    }
    unsigned total = 0;
    while (total < count) {
        DWORD got = 0;
        if (!::ReadFile(src->file, (char*)buffer + total, count - total, &got, NULL)) {
            src->readError = true;
            break;
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

bool SourceReadExact(TZipSource* src, SourcePos pos, void* buffer, unsigned count) {
    return SourceRead(src, pos, buffer, count) == count;
}

// flags as ZipOpen's; result 0 or a public code.
DWORD SourceOpen(TZipSource* src, void* source, unsigned length, DWORD flags) {
    memset(src, 0, sizeof(*src));
    src->file = INVALID_HANDLE_VALUE;
    if (flags == UIZIP_MEMORY) {
        if (source == NULL)
            return UIZIP_BAD_ARGUMENTS;
        src->block = (const unsigned char*)source;
        src->length = length;
        src->seekable = true;
        return UIZIP_SUCCESS;
    }
    HANDLE h = INVALID_HANDLE_VALUE;
    if (flags == UIZIP_HANDLE) {
        HANDLE self = GetCurrentProcess();
        if (!DuplicateHandle(self, (HANDLE)source, self, &h, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return UIZIP_DUPLICATE_FAILED;
    } else if (flags == UIZIP_FILE) {
        if (source == NULL)
            return UIZIP_BAD_ARGUMENTS;
        h = CreateFileA((const char*)source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return UIZIP_OPEN_FILE_FAILED;
    } else {
        return UIZIP_BAD_ARGUMENTS;
    }
    src->isHandle = true;
    src->file = h;
    src->seekable = GetFileType(h) == FILE_TYPE_DISK;
    LARGE_INTEGER size;
    // A source we cannot seek or measure has length 0: no end record is found.
    if (src->seekable && GetFileSizeEx(h, &size) && size.QuadPart > 0)
        src->length = (SourcePos)size.QuadPart;
    return UIZIP_SUCCESS;
}

void SourceClose(TZipSource* src) {
    if (src->isHandle && src->file != INVALID_HANDLE_VALUE)
        CloseHandle(src->file);
    src->file = INVALID_HANDLE_VALUE;
}

}  // namespace

// ---------------------------------------------------------- archive reader

// The current member's central-directory record.
struct TZipMemberInfo {
    unsigned versionMadeBy;
    unsigned versionNeeded;
    unsigned flags;
    unsigned method;
    DWORD dosDateTime;  // date in the high half
    DWORD crc;
    DWORD compressedSize;
    DWORD uncompressedSize;
    unsigned nameLength;
    unsigned extraLength;
    unsigned commentLength;
    unsigned diskStart;
    unsigned internalAttributes;
    DWORD externalAttributes;
    DWORD localHeaderOffset;
};

// The open member.
struct TZipReadState {
    unsigned char* input;
    z_stream stream;
    bool streamReady;
    SourcePos nextCompressed;
    SourcePos localExtraPos;
    unsigned localExtraLength;
    DWORD crc;
    DWORD expectedCrc;
    DWORD compressedLeft;
    DWORD uncompressedLeft;
    bool stored;
};

struct TZipArchive {
    TZipSource source;
    DWORD memberCount;
    unsigned commentLength;
    SourcePos bytesBefore;
    int currentNumber;
    SourcePos currentPos;
    bool currentValid;
    SourcePos centralPos;  // absolute
    SourcePos centralEnd;  // absolute, one past the last record
    TZipMemberInfo info;
    TZipReadState* open;
};

namespace {

// Position of the last "PK\5\6" in the last 65,535 bytes; 0 for none (an end
// record at position 0 would describe an archive without a central directory).
SourcePos FindCentralDirEnd(TZipSource* src) {
    SourcePos length = src->length;
    SourcePos maxBack = length < kEndSearchLimit ? length : (SourcePos)kEndSearchLimit;
    SourcePos back = 4;
    unsigned char window[kEndSearchStep + 4];
    while (back < maxBack) {
        back = back + kEndSearchStep < maxBack ? back + kEndSearchStep : maxBack;
        SourcePos readPos = length - back;
        unsigned readSize = length - readPos < sizeof(window) ? (unsigned)(length - readPos)
                                                              : (unsigned)sizeof(window);
        if (!SourceReadExact(src, readPos, window, readSize))
            return 0;
        for (int i = (int)readSize - 4; i >= 0; --i) {
            if (window[i] == 'P' && window[i + 1] == 'K' && window[i + 2] == 5 &&
                window[i + 3] == 6)
                return readPos + i;
        }
    }
    return 0;
}

int ReadCurrentInfo(TZipArchive* zip) {
    unsigned char rec[kCentralRecordSize];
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
    if (end > zip->centralEnd)
        return kBadArchive;
    return kOk;
}

// The current member's name, cut to size - 1 bytes and always terminated.
int ReadCurrentName(TZipArchive* zip, char* buffer, unsigned size) {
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
    if (zip->memberCount == 0) {
        zip->currentValid = false;
        return kEndOfList;
    }
    int err = ReadCurrentInfo(zip);
    zip->currentValid = err == kOk;
    return err;
}

int GoToNextMember(TZipArchive* zip) {
    if (!zip->currentValid)
        return kEndOfList;
    if ((DWORD)zip->currentNumber + 1 >= zip->memberCount)
        return kEndOfList;
    zip->currentPos +=
        kCentralRecordSize + zip->info.nameLength + zip->info.extraLength + zip->info.commentLength;
    zip->currentNumber++;
    int err = ReadCurrentInfo(zip);
    zip->currentValid = err == kOk;
    return err;
}

int ArchiveOpen(TZipArchive* zip) {
    SourcePos endPos = FindCentralDirEnd(&zip->source);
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
    if (membersHere != members || thisDisk != 0 || centralDisk != 0)
        return kBadArchive;
    SourcePos centralEndRecorded = (SourcePos)centralOffset + centralSize;
    if (endPos < centralEndRecorded)
        return kBadArchive;
    zip->memberCount = members;
    zip->bytesBefore = endPos - centralEndRecorded;
    zip->centralPos = centralOffset + zip->bytesBefore;
    zip->centralEnd = zip->centralPos + centralSize;
    zip->open = NULL;
    GoToFirstMember(zip);
    return kOk;
}

// The member's local header against its central record; yields where its
// local extra field and its data begin.
int CheckLocalHeader(TZipArchive* zip, SourcePos* extraPos, unsigned* extraLength,
                     SourcePos* dataPos) {
    const TZipMemberInfo& in = zip->info;
    SourcePos at = in.localHeaderOffset + zip->bytesBefore;
    unsigned char rec[kLocalHeaderSize];
    if (!SourceReadExact(&zip->source, at, rec, sizeof(rec)))
        return kReadFailed;
    if (Get32(rec) != kLocalSignature)
        return kBadArchive;
    unsigned flags = Get16(rec + 6);
    unsigned method = Get16(rec + 8);
    if (method != in.method || (method != 0 && method != 8))
        return kBadArchive;
    if ((flags & 8) == 0 && (Get32(rec + 14) != in.crc || Get32(rec + 18) != in.compressedSize ||
                             Get32(rec + 22) != in.uncompressedSize))
        return kBadArchive;
    unsigned nameLength = Get16(rec + 26);
    if (nameLength != in.nameLength)
        return kBadArchive;
    *extraLength = Get16(rec + 28);
    *extraPos = at + kLocalHeaderSize + nameLength;
    *dataPos = *extraPos + *extraLength;
    return kOk;
}

int CloseCurrentMember(TZipArchive* zip) {
    TZipReadState* st = zip->open;
    if (st == NULL)
        return kBadParameter;
    int result = kOk;
    if (st->uncompressedLeft == 0 && st->crc != st->expectedCrc)
        result = kCrcMismatch;
    free(st->input);
    if (st->streamReady)
        inflateEnd(&st->stream);
    delete st;
    zip->open = NULL;
    return result;
}

int OpenCurrentMember(TZipArchive* zip) {
    if (!zip->currentValid)
        return kEndOfList;
    if (zip->open)
        CloseCurrentMember(zip);
    SourcePos extraPos, dataPos;
    unsigned extraLength;
    if (CheckLocalHeader(zip, &extraPos, &extraLength, &dataPos) != kOk)
        return kBadArchive;
    const TZipMemberInfo& in = zip->info;
    // A stored member whose sizes disagree cannot be copied byte for byte;
    // data that would run past the source's end is not there to read.
    if (in.method == 0 && in.compressedSize != in.uncompressedSize)
        return kBadArchive;
    if (dataPos + in.compressedSize > zip->source.length)
        return kBadArchive;
    TZipReadState* st = new (std::nothrow) TZipReadState();
    if (st == NULL)
        return kNoMemory;
    st->input = (unsigned char*)malloc(kInputBufferSize);
    if (st->input == NULL) {
        delete st;
        return kNoMemory;
    }
    st->stored = in.method == 0;
    if (!st->stored) {
        memset(&st->stream, 0, sizeof(st->stream));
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
    if (st == NULL)
        return kBadParameter;
    if (length > kLargestRead)
        length = kLargestRead;
    if (length > st->uncompressedLeft)
        length = st->uncompressedLeft;
    if (length == 0)
        return 0;
    if (buffer == NULL)
        return kBadParameter;
    z_stream& zs = st->stream;
    Bytef* out = (Bytef*)buffer;
    unsigned outLeft = length;
    unsigned delivered = 0;
    while (outLeft > 0) {
        if (zs.avail_in == 0 && st->compressedLeft > 0) {
            unsigned n = st->compressedLeft < kInputBufferSize ? st->compressedLeft
                                                               : (unsigned)kInputBufferSize;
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
            err = inflate(&zs, Z_SYNC_FLUSH);
            produced = outLeft - zs.avail_out;
        }
        if (produced > 0)
            st->crc = crc32(st->crc, out, produced);
        out += produced;
        outLeft -= produced;
        delivered += produced;
        st->uncompressedLeft -= produced;
        if (err == Z_STREAM_END)
            break;
        // Z_BUF_ERROR: no progress was possible (the input is used up).
        if (err != Z_OK)
            return err < 0 ? err : Z_DATA_ERROR;
    }
    return (int)delivered;
}

void ArchiveClose(TZipArchive* zip) {
    if (zip->open)
        CloseCurrentMember(zip);
    SourceClose(&zip->source);
}

// Names compared as texts of the system code page: the bytes of a
// double-byte character are neither folded nor turned into slashes.
bool NamesMatch(const char* want, const char* stored, unsigned length, bool exact) {
    for (unsigned i = 0; i < length; ++i) {
        if (UIIsLeadByte((unsigned char)want[i]) && i + 1 < length) {
            if (want[i] != stored[i] || want[i + 1] != stored[i + 1])
                return false;
            ++i;
            continue;
        }
        if (exact ? want[i] != stored[i] : UIAsciiLower(want[i]) != UIAsciiLower(stored[i]))
            return false;
    }
    return true;
}

// mode 1 compares exactly, any other mode ignores the case of ASCII letters.
int LocateMember(TZipArchive* zip, const char* name, int mode) {
    size_t length = strlen(name);
    if (length > kLongestLookupName)
        return kBadParameter;
    char want[kLongestLookupName + 1];
    for (size_t i = 0; i <= length; ++i) {
        if (UIIsDoubleByteAt(name + i)) {
            want[i] = name[i];
            want[i + 1] = name[i + 1];
            ++i;
            continue;
        }
        want[i] = name[i] == '\\' ? '/' : name[i];
    }
    int savedNumber = zip->currentNumber;
    SourcePos savedPos = zip->currentPos;
    bool savedValid = zip->currentValid;
    TZipMemberInfo savedInfo = zip->info;

    char stored[kLongestLookupName + 1];
    int err = GoToFirstMember(zip);
    while (err == kOk) {
        if (zip->info.nameLength == length && ReadCurrentName(zip, stored, sizeof(stored)) == kOk &&
            NamesMatch(want, stored, (unsigned)length, mode == 1))
            return kOk;
        err = GoToNextMember(zip);
    }
    zip->currentNumber = savedNumber;
    zip->currentPos = savedPos;
    zip->currentValid = savedValid;
    zip->info = savedInfo;
    return kEndOfList;
}

bool UnixTimeToFileTime(long unixTime, FILETIME* ft) {
    time_t t = (time_t)unixTime;
    struct tm* g = gmtime(&t);
    if (g == NULL)
        return false;
    SYSTEMTIME st;
    st.wYear = (WORD)(g->tm_year + 1900);
    st.wMonth = (WORD)(g->tm_mon + 1);
    st.wDayOfWeek = (WORD)g->tm_wday;
    st.wDay = (WORD)g->tm_mday;
    st.wHour = (WORD)g->tm_hour;
    st.wMinute = (WORD)g->tm_min;
    st.wSecond = (WORD)g->tm_sec;
    st.wMilliseconds = 0;
    return SystemTimeToFileTime(&st, ft) != FALSE;
}

// The extended-timestamp ("UT") sub-field of a local extra field replaces
// the DOS times it carries. Sub-fields are walked by their own lengths; one
// that claims more than the field holds ends the walk.
void ApplyExtendedTimestamp(const unsigned char* extra, unsigned length, TUIZipEntry* entry) {
    unsigned at = 0;
    while (at + 4 <= length) {
        unsigned size = Get16(extra + at + 2);
        if (size > length - at - 4)
            return;
        if (extra[at] == 'U' && extra[at + 1] == 'T') {
            if (size < 1)
                return;
            unsigned flags = extra[at + 4];
            unsigned pos = at + 5;
            unsigned end = at + 4 + size;
            FILETIME* fields[3] = {&entry->modificationTime, &entry->accessTime,
                                   &entry->creationTime};
            for (int bit = 0; bit < 3; ++bit) {
                if ((flags & (1u << bit)) == 0)
                    continue;
                if (pos + 4 > end)
                    return;
                FILETIME ft;
                if (UnixTimeToFileTime((long)(int)Get32(extra + pos), &ft))
                    *fields[bit] = ft;
                pos += 4;
            }
            return;
        }
        at += 4 + size;
    }
}

DWORD EntryAttributes(DWORD external) {
    DWORD attr = FILE_ATTRIBUTE_NORMAL;
    if (external & 0x40000010)
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    if (external & 0x20)
        attr |= FILE_ATTRIBUTE_ARCHIVE;
    if (external & 0x02)
        attr |= FILE_ATTRIBUTE_HIDDEN;
    if (external & 0x04)
        attr |= FILE_ATTRIBUTE_SYSTEM;
    // Writable when the Unix owner-write bit says so and the DOS read-only
    // bit does not contradict it.
    if (!((external & 0x800000) && !(external & 0x01)))
        attr |= FILE_ATTRIBUTE_READONLY;
    return attr;
}

// Absolute paths and ".." levels never get directories made for them. The
// walk steps by characters: a trail byte of 0x5C ends no level.
bool IsUnsafePath(const char* path) {
    if (path[0] == '/' || path[0] == '\\' || (path[0] != 0 && path[1] == ':'))
        return true;
    bool levelStart = true;
    for (const char* p = path; *p; p = UICharNext(p)) {
        if (levelStart && p[0] == '.' && p[1] == '.' && (p[2] == 0 || p[2] == '/' || p[2] == '\\'))
            return true;
        levelStart = *p == '/' || *p == '\\';
    }
    return false;
}

bool WriteToHandle(void* context, const void* bytes, unsigned count) {
    DWORD written = 0;
    return ::WriteFile((HANDLE)context, bytes, count, &written, NULL) && written == count;
}

struct TBlockSink {
    unsigned char* at;
    unsigned room;
};

bool WriteToBlock(void* context, const void* bytes, unsigned count) {
    TBlockSink* sink = (TBlockSink*)context;
    if (count > sink->room)
        return false;
    memcpy(sink->at, bytes, count);
    sink->at += count;
    sink->room -= count;
    return true;
}

// How CopyWholeMember ended.
enum {
    kCopyOk,
    kCopyOpenFailed,
    kCopyReadFailed,
    kCopySinkFailed,
    kCopyShort,
    kCopyCrc,
};

}  // namespace

// -------------------------------------------------------------------- CUIZip

CUIZip::CUIZip() : m_archive(NULL), m_openMember(-1), m_cachedIndex(-1) {
    m_baseDir[0] = 0;
    memset(&m_cachedEntry, 0, sizeof(m_cachedEntry));
}

CUIZip::~CUIZip() {
    Close();
}

int CUIZip::GetCount() const {
    return m_archive ? (int)m_archive->memberCount : 0;
}

DWORD CUIZip::Open(void* source, unsigned length, DWORD flags) {
    if (m_archive != NULL)
        return UIZIP_NOT_INITIALISED;
    DWORD n = GetCurrentDirectoryA(sizeof(m_baseDir), m_baseDir);
    if (n == 0 || n >= sizeof(m_baseDir) - 1)
        m_baseDir[0] = 0;
    else
        strcat(m_baseDir, "\\");
    if (flags == UIZIP_HANDLE && GetFileType((HANDLE)source) != FILE_TYPE_DISK)
        return UIZIP_SEEK_UNSEEKABLE;
    TZipArchive* zip = new (std::nothrow) TZipArchive();
    if (zip == NULL)
        return UIZIP_NO_MEMORY;
    DWORD r = SourceOpen(&zip->source, source, length, flags);
    if (r != UIZIP_SUCCESS) {
        delete zip;
        return r;
    }
    int err = ArchiveOpen(zip);
    if (err != kOk) {
        ArchiveClose(zip);
        delete zip;
        return (DWORD)err;
    }
    m_archive = zip;
    m_openMember = -1;
    m_cachedIndex = -1;
    return UIZIP_SUCCESS;
}

void CUIZip::CloseOpenMember() {
    if (m_archive && m_archive->open)
        CloseCurrentMember(m_archive);
    m_openMember = -1;
}

bool CUIZip::GoToMember(int index) {
    TZipArchive* zip = m_archive;
    if (!zip->currentValid || index < zip->currentNumber) {
        if (GoToFirstMember(zip) != kOk)
            return false;
    }
    while (zip->currentNumber < index) {
        if (GoToNextMember(zip) != kOk)
            return false;
    }
    return zip->currentValid;
}

DWORD CUIZip::GetEntry(int index, TUIZipEntry* entry) {
    if (m_archive == NULL || entry == NULL)
        return UIZIP_BAD_ARGUMENTS;
    if (index < -1 || index >= (int)m_archive->memberCount)
        return UIZIP_BAD_ARGUMENTS;
    CloseOpenMember();
    if (index == -1) {
        memset(entry, 0, sizeof(*entry));
        entry->index = (int)m_archive->memberCount;
        return UIZIP_SUCCESS;
    }
    if (index == m_cachedIndex) {
        *entry = m_cachedEntry;
        return UIZIP_SUCCESS;
    }
    if (!GoToMember(index))
        return UIZIP_CORRUPT;
    TUIZipEntry e;
    memset(&e, 0, sizeof(e));
    e.index = index;
    if (ReadCurrentName(m_archive, e.name, sizeof(e.name)) != kOk)
        return UIZIP_READ_FAILED;
    SourcePos extraPos, dataPos;
    unsigned extraLength;
    if (CheckLocalHeader(m_archive, &extraPos, &extraLength, &dataPos) != kOk)
        return UIZIP_CORRUPT;
    unsigned char* extra = NULL;
    if (extraLength > 0) {
        extra = (unsigned char*)malloc(extraLength);
        if (extra == NULL)
            return UIZIP_NO_MEMORY;
        if (!SourceReadExact(&m_archive->source, extraPos, extra, extraLength)) {
            free(extra);
            return UIZIP_READ_FAILED;
        }
    }
    const TZipMemberInfo& in = m_archive->info;
    e.attributes = EntryAttributes(in.externalAttributes);
    FILETIME dos;
    // A DOS date that does not convert leaves the times zero.
    if (DosDateTimeToFileTime(HIWORD(in.dosDateTime), LOWORD(in.dosDateTime), &dos))
        e.accessTime = e.creationTime = e.modificationTime = dos;
    e.compressedSize = (long)in.compressedSize;
    e.uncompressedSize = (long)in.uncompressedSize;
    if (extra) {
        ApplyExtendedTimestamp(extra, extraLength, &e);
        free(extra);
    }
    *entry = e;
    m_cachedEntry = e;
    m_cachedIndex = index;
    return UIZIP_SUCCESS;
}

DWORD CUIZip::FindEntry(const char* name, bool ignoreCase, int* index, TUIZipEntry* entry) {
    if (m_archive == NULL || name == NULL)
        return UIZIP_BAD_ARGUMENTS;
    CloseOpenMember();
    if (LocateMember(m_archive, name, ignoreCase ? 2 : 1) != kOk) {
        if (index)
            *index = -1;
        if (entry) {
            memset(entry, 0, sizeof(*entry));
            entry->index = -1;
        }
        return UIZIP_NOT_FOUND;
    }
    int found = m_archive->currentNumber;
    if (index)
        *index = found;
    TUIZipEntry scratch;
    return GetEntry(found, entry ? entry : &scratch);
}

int CUIZip::CopyWholeMember(int index, ChunkSink sink, void* context) {
    if (!GoToMember(index) || OpenCurrentMember(m_archive) != kOk)
        return kCopyOpenFailed;
    unsigned char* buffer = (unsigned char*)malloc(COPY_BLOCK_SIZE);
    int outcome = buffer ? kCopyOk : kCopyReadFailed;
    while (outcome == kCopyOk) {
        int n = ReadCurrentMember(m_archive, buffer, COPY_BLOCK_SIZE);
        if (n < 0)
            outcome = kCopyReadFailed;
        else if (n == 0)
            break;
        else if (!sink(context, buffer, (unsigned)n))
            outcome = kCopySinkFailed;
    }
    free(buffer);
    if (outcome == kCopyOk && m_archive->open->uncompressedLeft != 0)
        outcome = kCopyShort;
    int closed = CloseCurrentMember(m_archive);
    if (outcome == kCopyOk && closed == kCrcMismatch)
        outcome = kCopyCrc;
    return outcome;
}

DWORD CUIZip::Extract(int index, void* target, unsigned length, DWORD flags) {
    if (flags != UIZIP_HANDLE && flags != UIZIP_FILE && flags != UIZIP_MEMORY)
        return UIZIP_BAD_ARGUMENTS;
    if (m_archive == NULL)
        return UIZIP_BAD_ARGUMENTS;
    int count = (int)m_archive->memberCount;

    if (flags == UIZIP_MEMORY) {
        if (index != m_openMember || m_archive->open == NULL) {
            CloseOpenMember();
            if (index < 0 || index >= count)
                return UIZIP_BAD_ARGUMENTS;
            if (!GoToMember(index) || OpenCurrentMember(m_archive) != kOk)
                return UIZIP_FLATE_FAILED;
            m_openMember = index;
        }
        if (target == NULL && length > 0) {
            CloseOpenMember();
            return UIZIP_BAD_ARGUMENTS;
        }
        int n = ReadCurrentMember(m_archive, target, length);
        if (n > 0)
            return UIZIP_MORE_DATA;
        CloseOpenMember();
        return n == 0 ? UIZIP_SUCCESS : UIZIP_FLATE_FAILED;
    }

    CloseOpenMember();
    if (index < 0 || index >= count || target == NULL)
        return UIZIP_BAD_ARGUMENTS;
    TUIZipEntry entry;
    DWORD r = GetEntry(index, &entry);
    if (r != UIZIP_SUCCESS)
        return r;
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (flags == UIZIP_FILE && !IsUnsafePath((const char*)target))
            EnsureDirectory(m_baseDir, (const char*)target);
        return UIZIP_SUCCESS;
    }
    HANDLE h = (HANDLE)target;
    if (flags == UIZIP_FILE) {
        const char* name = (const char*)target;
        const int sep = UILastSeparator(name, true);
        if (sep > 0 && !IsUnsafePath(name))
            EnsureDirectory(m_baseDir, CUIString(name, sep));
        h = CreateFileA(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, entry.attributes, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return UIZIP_OPEN_FILE_FAILED;
    }
    bool ok = CopyWholeMember(index, WriteToHandle, h) == kCopyOk;
    if (ok && GetFileType(h) == FILE_TYPE_DISK) {
        // A time that did not convert stays zero: leave that one unchanged.
        const FILETIME* times[3] = {&entry.creationTime, &entry.accessTime,
                                    &entry.modificationTime};
        for (const FILETIME*& t : times) {
            if (t->dwLowDateTime == 0 && t->dwHighDateTime == 0)
                t = NULL;
        }
        SetFileTime(h, times[0], times[1], times[2]);
    }
    if (flags == UIZIP_FILE)
        CloseHandle(h);
    return ok ? UIZIP_SUCCESS : UIZIP_WRITE_FAILED;
}

DWORD CUIZip::ExtractWhole(int index, void* block, unsigned length) {
    if (m_archive == NULL || (block == NULL && length > 0))
        return UIZIP_BAD_ARGUMENTS;
    CloseOpenMember();
    if (index < 0 || index >= (int)m_archive->memberCount)
        return UIZIP_BAD_ARGUMENTS;
    if (!GoToMember(index))
        return UIZIP_CORRUPT;
    if (m_archive->info.uncompressedSize > length)
        return UIZIP_BAD_ARGUMENTS;
    TBlockSink sink = {(unsigned char*)block, length};
    switch (CopyWholeMember(index, WriteToBlock, &sink)) {
        case kCopyOk:
            return UIZIP_SUCCESS;
        case kCopyShort:
        case kCopyCrc:
            return UIZIP_CORRUPT;
        default:
            return UIZIP_FLATE_FAILED;
    }
}

DWORD CUIZip::Close() {
    if (m_archive) {
        CloseOpenMember();
        ArchiveClose(m_archive);
        delete m_archive;
        m_archive = NULL;
    }
    m_openMember = -1;
    m_cachedIndex = -1;
    return UIZIP_SUCCESS;
}

void CUIZip::EnsureDirectory(const char* base, const char* path) {
    if (path == NULL || *path == 0)
        return;
    const int sep = UILastSeparator(path, true);
    if (sep > 0)
        EnsureDirectory(base, CUIString(path, sep));
    CUIString full(base ? base : "");
    full += path;
    CreateDirectoryA(full, NULL);
}

// --------------------------------------------------------- free functions

namespace {

DWORD g_lastResult = UIZIP_SUCCESS;

DWORD Remember(DWORD result) {
    g_lastResult = result;
    return result;
}

// 0 when the handle reads an archive, else the code to answer.
DWORD CheckHandle(UIZipHandle* handle) {
    if (handle == NULL)
        return UIZIP_BAD_ARGUMENTS;
    if (handle->flag != 1 || handle->zip == NULL)
        return UIZIP_MIXED_MODES;
    return UIZIP_SUCCESS;
}

}  // namespace

UIZipHandle* ZipOpen(void* source, unsigned length, DWORD flags) {
    CUIZip* zip = new (std::nothrow) CUIZip();
    if (zip == NULL) {
        Remember(UIZIP_NO_MEMORY);
        return NULL;
    }
    DWORD r = zip->Open(source, length, flags);
    if (r != UIZIP_SUCCESS) {
        delete zip;
        Remember(r);
        return NULL;
    }
    UIZipHandle* handle = new (std::nothrow) UIZipHandle;
    if (handle == NULL) {
        delete zip;
        Remember(UIZIP_NO_MEMORY);
        return NULL;
    }
    handle->flag = 1;
    handle->zip = zip;
    Remember(UIZIP_SUCCESS);
    return handle;
}

DWORD ZipGetEntry(UIZipHandle* handle, int index, TUIZipEntry* entry) {
    DWORD r = CheckHandle(handle);
    return Remember(r ? r : handle->zip->GetEntry(index, entry));
}

DWORD ZipFindEntry(UIZipHandle* handle, const char* name, bool ignoreCase, int* index,
                   TUIZipEntry* entry) {
    DWORD r = CheckHandle(handle);
    return Remember(r ? r : handle->zip->FindEntry(name, ignoreCase, index, entry));
}

DWORD ZipExtract(UIZipHandle* handle, int index, void* target, unsigned length, DWORD flags) {
    DWORD r = CheckHandle(handle);
    return Remember(r ? r : handle->zip->Extract(index, target, length, flags));
}

DWORD ZipExtractWhole(UIZipHandle* handle, int index, void* block, unsigned length) {
    DWORD r = CheckHandle(handle);
    return Remember(r ? r : handle->zip->ExtractWhole(index, block, length));
}

DWORD ZipClose(UIZipHandle* handle) {
    DWORD r = CheckHandle(handle);
    if (r)
        return Remember(r);
    r = handle->zip->Close();
    delete handle->zip;
    delete handle;
    return Remember(r);
}

bool ZipIsHandle(UIZipHandle* handle) {
    return handle != NULL && handle->flag == 1;
}

unsigned ZipResultText(DWORD code, char* buffer, unsigned size) {
    static const struct {
        DWORD code;
        const char* text;
    } kTexts[] = {
        {UIZIP_SUCCESS, "Success"},
        {UIZIP_DUPLICATE_FAILED, "Culdn't duplicate handle"},
        {UIZIP_OPEN_FILE_FAILED, "Couldn't create/open file"},
        {UIZIP_NO_MEMORY, "Failed to allocate memory"},
        {UIZIP_WRITE_FAILED, "Error writing to file"},
        {UIZIP_NOT_FOUND, "File not found in the zipfile"},
        {UIZIP_MORE_DATA, "Still more data to unzip"},
        {UIZIP_CORRUPT, "Zipfile is corrupt or not a zipfile"},
        {UIZIP_READ_FAILED, "Error reading file"},
        {UIZIP_BAD_ARGUMENTS, "Caller: faulty arguments"},
        {UIZIP_NOT_MEMORY_ZIP, "Caller: can only get memory of a memory zipfile"},
        {UIZIP_MEMORY_TOO_SMALL, "Caller: not enough space allocated for memory zipfile"},
        {UIZIP_PREVIOUS_ERROR, "Caller: there was a previous error"},
        {UIZIP_ADDITIONS_ENDED, "Caller: additions to the zip have already been ended"},
        {UIZIP_SIZE_WRONG, "Zip-bug: the anticipated size turned out wrong"},
        {UIZIP_PARTLY_UNZIPPED, "Caller: the file had already been partially unzipped"},
        {UIZIP_MIXED_MODES, "Caller: mixing creation and opening of zip"},
        {UIZIP_NOT_INITIALISED, "Zip-bug: internal initialisation not completed"},
        {UIZIP_SEEK_UNSEEKABLE, "Zip-bug: trying to seek the unseekable"},
        {UIZIP_MIND_CHANGED, "Zip-bug: tried to change mind, but not allowed"},
        {UIZIP_FLATE_FAILED, "Zip-bug: an internal error during flation"},
    };
    if (code == 1)
        code = g_lastResult;
    const char* text = "unknown zip result code";
    for (const auto& t : kTexts) {
        if (t.code == code) {
            text = t.text;
            break;
        }
    }
    unsigned length = (unsigned)strlen(text);
    if (buffer != NULL && size > 0) {
        unsigned n = length < size - 1 ? length : size - 1;
        memcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return length;
}

}  // namespace ProbeUI
