// The skin archive reader: a read-only zip reader over a file name, an open
// file handle or a block of memory.
//
// Four layers, bottom up (the first two are private to UIZip.cpp):
//   - the byte source: bounded reads at absolute positions of a memory block
//     or a duplicated / opened file handle;
//   - the archive reader: finds the end record in the last 65,535 bytes,
//     walks the central directory, checks a member's local header against its
//     central record, and reads a member (stored, or deflated through zlib's
//     raw inflate) while keeping its CRC-32;
//   - CUIZip: entries, lookup by name, extraction to memory (piecewise), to a
//     file or onto a handle, with the result codes below;
//   - the Zip* free functions over a UIZipHandle, which also keep the last
//     result of the process.
//
// Every offset and length taken from the archive is checked against the
// source before it is used: a damaged archive gives a result code, never a
// read outside the source or a loop that makes no progress.
#pragma once

#include "UICommon.h"

namespace ProbeUI {

// Result codes of CUIZip and the Zip* functions (ZipResultText has their texts).
enum : DWORD {
    UIZIP_SUCCESS = 0,
    UIZIP_DUPLICATE_FAILED = 0x100,
    UIZIP_OPEN_FILE_FAILED = 0x200,
    UIZIP_NO_MEMORY = 0x300,
    UIZIP_WRITE_FAILED = 0x400,
    UIZIP_NOT_FOUND = 0x500,
    UIZIP_MORE_DATA = 0x600,
    UIZIP_CORRUPT = 0x700,
    UIZIP_READ_FAILED = 0x800,
    UIZIP_BAD_ARGUMENTS = 0x10000,
    UIZIP_NOT_MEMORY_ZIP = 0x20000,
    UIZIP_MEMORY_TOO_SMALL = 0x30000,
    UIZIP_PREVIOUS_ERROR = 0x40000,
    UIZIP_ADDITIONS_ENDED = 0x50000,
    UIZIP_SIZE_WRONG = 0x60000,
    UIZIP_PARTLY_UNZIPPED = 0x70000,
    UIZIP_MIXED_MODES = 0x80000,
    UIZIP_NOT_INITIALISED = 0x1000000,
    UIZIP_SEEK_UNSEEKABLE = 0x2000000,
    UIZIP_MIND_CHANGED = 0x4000000,
    UIZIP_FLATE_FAILED = 0x5000000,
};

// Where ZipOpen reads from and where ZipExtract writes to.
enum : DWORD {
    UIZIP_HANDLE = 1,  // an open Win32 file handle
    UIZIP_FILE = 2,    // a file name
    UIZIP_MEMORY = 3,  // a block of memory (pointer and length)
};

// What callers see of one member.
struct TUIZipEntry {
    int index;
    char name[260];    // as stored in the archive (slashes), always terminated
    DWORD attributes;  // Win32 file attributes
    FILETIME accessTime;
    FILETIME creationTime;
    FILETIME modificationTime;
    long compressedSize;
    long uncompressedSize;
};

struct TZipArchive;

class CUIZip {
public:
    // Members read per piece when extracting to a file or a handle.
    enum { COPY_BLOCK_SIZE = 16384 };

    CUIZip();
    ~CUIZip();
    CUIZip(const CUIZip&) = delete;
    CUIZip& operator=(const CUIZip&) = delete;

    // Result: a code of the table above, or the archive reader's own -1 (no
    // end record, a failed read) or -103 (not a consistent archive).
    DWORD Open(void* source, unsigned length, DWORD flags);
    DWORD GetEntry(int index, TUIZipEntry* entry);
    DWORD FindEntry(const char* name, bool ignoreCase, int* index, TUIZipEntry* entry);
    // Memory: one piece per call (UIZIP_MORE_DATA while bytes came, then 0).
    // File name or handle: the whole member.
    DWORD Extract(int index, void* target, unsigned length, DWORD flags);
    // The whole member into a block at least as large as it: success only
    // when exactly its size came out and its CRC-32 matched.
    DWORD ExtractWhole(int index, void* block, unsigned length);
    DWORD Close();

    // Creates the directory base + path, each level above it first (levels
    // end at slashes or backslashes; existing directories are fine).
    static void EnsureDirectory(const char* base, const char* path);

    // Members in the archive, 0 when none is open.
    int GetCount() const;

private:
    // Brings the archive reader to member index (first member when it lies
    // behind the current one).
    bool GoToMember(int index);
    // Opens member index and hands all of it to sink, then closes it. The
    // outcome (UIZip.cpp) tells a failed open, read or sink from a member
    // that delivered fewer bytes than recorded or failed its CRC-32.
    typedef bool (*ChunkSink)(void* context, const void* bytes, unsigned count);
    int CopyWholeMember(int index, ChunkSink sink, void* context);
    void CloseOpenMember();

    TZipArchive* m_archive;
    int m_openMember;  // opened for piecewise extraction, -1 for none
    char m_baseDir[MAX_PATH + 1];
    TUIZipEntry m_cachedEntry;
    int m_cachedIndex;
};

// Flag 1 marks a handle that reads an archive.
struct UIZipHandle {
    DWORD flag;
    CUIZip* zip;
};

// source: the HANDLE, the file name or the memory block, after flags.
UIZipHandle* ZipOpen(void* source, unsigned length, DWORD flags);
// Index -1 gives the member count in entry->index.
DWORD ZipGetEntry(UIZipHandle* handle, int index, TUIZipEntry* entry);
DWORD ZipFindEntry(UIZipHandle* handle, const char* name, bool ignoreCase, int* index,
                   TUIZipEntry* entry);
DWORD ZipExtract(UIZipHandle* handle, int index, void* target, unsigned length, DWORD flags);
// The loaders' way to read a member: the whole of it into block, which must
// hold its uncompressed size. 0 on success; a short member or a CRC-32
// mismatch gives UIZIP_CORRUPT, a failed read UIZIP_FLATE_FAILED.
DWORD ZipExtractWhole(UIZipHandle* handle, int index, void* block, unsigned length);
DWORD ZipClose(UIZipHandle* handle);
bool ZipIsHandle(UIZipHandle* handle);
// code 1 means the last result. Answers the text's length; copies at most
// size - 1 characters and terminates when a buffer and a size are given.
unsigned ZipResultText(DWORD code, char* buffer, unsigned size);

}  // namespace ProbeUI
