// The zip reader: CUIZip and the Zip* functions over the archive reader of
// UIZipArchive.cpp.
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

#include "UIZipArchive.h"

#include "UICodePage.h"
#include "UIString.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace ProbeUI {

namespace {

bool UnixTimeToFileTime(long unixTime, FILETIME* ft) {
    time_t t = static_cast<time_t>(unixTime);
    struct tm* g = gmtime(&t);
    if (g == nullptr)
        return false;
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(g->tm_year + 1900);
    st.wMonth = static_cast<WORD>(g->tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(g->tm_wday);
    st.wDay = static_cast<WORD>(g->tm_mday);
    st.wHour = static_cast<WORD>(g->tm_hour);
    st.wMinute = static_cast<WORD>(g->tm_min);
    st.wSecond = static_cast<WORD>(g->tm_sec);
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
                if (UnixTimeToFileTime(static_cast<long>(static_cast<int>(Get32(extra + pos))),
                                       &ft))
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
    return ::WriteFile(static_cast<HANDLE>(context), bytes, count, &written, nullptr) &&
           written == count;
}

struct TBlockSink {
    unsigned char* at;
    unsigned room;
};

bool WriteToBlock(void* context, const void* bytes, unsigned count) {
    TBlockSink* sink = static_cast<TBlockSink*>(context);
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

CUIZip::CUIZip() : m_archive(nullptr), m_openMember(-1), m_cachedIndex(-1) {
    m_baseDir[0] = 0;
    memset(&m_cachedEntry, 0, sizeof(m_cachedEntry));
}

CUIZip::~CUIZip() {
    Close();
}

int CUIZip::GetCount() const {
    return m_archive ? static_cast<int>(m_archive->memberCount) : 0;
}

DWORD CUIZip::Open(void* source, unsigned length, DWORD flags) {
    if (m_archive != nullptr)
        return UIZIP_NOT_INITIALISED;
    DWORD n = GetCurrentDirectoryA(sizeof(m_baseDir), m_baseDir);
    if (n == 0 || n >= sizeof(m_baseDir) - 1)
        m_baseDir[0] = 0;
    else
        strcat(m_baseDir, "\\");
    if (flags == UIZIP_HANDLE && GetFileType(static_cast<HANDLE>(source)) != FILE_TYPE_DISK)
        return UIZIP_SEEK_UNSEEKABLE;
    TZipArchive* zip = new (std::nothrow) TZipArchive();
    if (zip == nullptr)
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
        return static_cast<DWORD>(err);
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
    if (m_archive == nullptr || entry == nullptr)
        return UIZIP_BAD_ARGUMENTS;
    if (index < -1 || index >= static_cast<int>(m_archive->memberCount))
        return UIZIP_BAD_ARGUMENTS;
    CloseOpenMember();
    if (index == -1) {
        memset(entry, 0, sizeof(*entry));
        entry->index = static_cast<int>(m_archive->memberCount);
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
    unsigned char* extra = nullptr;
    if (extraLength > 0) {
        extra = static_cast<unsigned char*>(malloc(extraLength));
        if (extra == nullptr)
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
    e.compressedSize = static_cast<long>(in.compressedSize);
    e.uncompressedSize = static_cast<long>(in.uncompressedSize);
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
    if (m_archive == nullptr || name == nullptr)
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
    unsigned char* buffer = static_cast<unsigned char*>(malloc(COPY_BLOCK_SIZE));
    int outcome = buffer ? kCopyOk : kCopyReadFailed;
    while (outcome == kCopyOk) {
        int n = ReadCurrentMember(m_archive, buffer, COPY_BLOCK_SIZE);
        if (n < 0)
            outcome = kCopyReadFailed;
        else if (n == 0)
            break;
        else if (!sink(context, buffer, static_cast<unsigned>(n)))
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
    if (m_archive == nullptr)
        return UIZIP_BAD_ARGUMENTS;
    int count = static_cast<int>(m_archive->memberCount);

    if (flags == UIZIP_MEMORY) {
        if (index != m_openMember || m_archive->open == nullptr) {
            CloseOpenMember();
            if (index < 0 || index >= count)
                return UIZIP_BAD_ARGUMENTS;
            if (!GoToMember(index) || OpenCurrentMember(m_archive) != kOk)
                return UIZIP_FLATE_FAILED;
            m_openMember = index;
        }
        if (target == nullptr && length > 0) {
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
    if (index < 0 || index >= count || target == nullptr)
        return UIZIP_BAD_ARGUMENTS;
    TUIZipEntry entry;
    DWORD r = GetEntry(index, &entry);
    if (r != UIZIP_SUCCESS)
        return r;
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (flags == UIZIP_FILE && !IsUnsafePath(static_cast<const char*>(target)))
            EnsureDirectory(m_baseDir, static_cast<const char*>(target));
        return UIZIP_SUCCESS;
    }
    HANDLE h = static_cast<HANDLE>(target);
    if (flags == UIZIP_FILE) {
        const char* name = static_cast<const char*>(target);
        const int sep = UILastSeparator(name, true);
        if (sep > 0 && !IsUnsafePath(name))
            EnsureDirectory(m_baseDir, CUIString(name, sep));
        h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, entry.attributes, nullptr);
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
                t = nullptr;
        }
        SetFileTime(h, times[0], times[1], times[2]);
    }
    if (flags == UIZIP_FILE)
        CloseHandle(h);
    return ok ? UIZIP_SUCCESS : UIZIP_WRITE_FAILED;
}

DWORD CUIZip::ExtractWhole(int index, void* block, unsigned length) {
    if (m_archive == nullptr || (block == nullptr && length > 0))
        return UIZIP_BAD_ARGUMENTS;
    CloseOpenMember();
    if (index < 0 || index >= static_cast<int>(m_archive->memberCount))
        return UIZIP_BAD_ARGUMENTS;
    if (!GoToMember(index))
        return UIZIP_CORRUPT;
    if (m_archive->info.uncompressedSize > length)
        return UIZIP_BAD_ARGUMENTS;
    TBlockSink sink = {static_cast<unsigned char*>(block), length};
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
        m_archive = nullptr;
    }
    m_openMember = -1;
    m_cachedIndex = -1;
    return UIZIP_SUCCESS;
}

void CUIZip::EnsureDirectory(const char* base, const char* path) {
    if (path == nullptr || *path == 0)
        return;
    const int sep = UILastSeparator(path, true);
    if (sep > 0)
        EnsureDirectory(base, CUIString(path, sep));
    CUIString full(base ? base : "");
    full += path;
    CreateDirectoryA(full, nullptr);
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
    if (handle == nullptr)
        return UIZIP_BAD_ARGUMENTS;
    if (handle->flag != 1 || handle->zip == nullptr)
        return UIZIP_MIXED_MODES;
    return UIZIP_SUCCESS;
}

}  // namespace

UIZipHandle* ZipOpen(void* source, unsigned length, DWORD flags) {
    CUIZip* zip = new (std::nothrow) CUIZip();
    if (zip == nullptr) {
        Remember(UIZIP_NO_MEMORY);
        return nullptr;
    }
    DWORD r = zip->Open(source, length, flags);
    if (r != UIZIP_SUCCESS) {
        delete zip;
        Remember(r);
        return nullptr;
    }
    UIZipHandle* handle = new (std::nothrow) UIZipHandle;
    if (handle == nullptr) {
        delete zip;
        Remember(UIZIP_NO_MEMORY);
        return nullptr;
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
    return handle != nullptr && handle->flag == 1;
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
    unsigned length = static_cast<unsigned>(strlen(text));
    if (buffer != nullptr && size > 0) {
        unsigned n = length < size - 1 ? length : size - 1;
        memcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return length;
}

}  // namespace ProbeUI
