// The zip archive reader beneath CUIZip: a byte source over a block or a
// file, the central directory's walk and the open member's inflation (see
// the design block in UIZip.cpp). Shared by the zip's source files and by
// nothing else.
#pragma once

#include "UICommon.h"

#include "UIZip.h"

#include <zlib.h>

namespace ProbeUI {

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

inline unsigned Get16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

inline DWORD Get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

struct TZipSource {
    bool isHandle;
    bool seekable;
    HANDLE file;
    bool readError;
    const unsigned char* block;
    SourcePos length;
};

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

// The reader's steps, each described where it is defined (UIZipArchive.cpp).
// The int results are the codes above.
bool SourceReadExact(TZipSource* src, SourcePos pos, void* buffer, unsigned count);
DWORD SourceOpen(TZipSource* src, void* source, unsigned length, DWORD flags);
void SourceClose(TZipSource* src);
int ReadCurrentName(TZipArchive* zip, char* buffer, unsigned size);
int GoToFirstMember(TZipArchive* zip);
int GoToNextMember(TZipArchive* zip);
int ArchiveOpen(TZipArchive* zip);
// The member's local header against its central record; yields where its
// local extra field and its data begin.
int CheckLocalHeader(TZipArchive* zip, SourcePos* extraPos, unsigned* extraLength,
                     SourcePos* dataPos);
int CloseCurrentMember(TZipArchive* zip);
int OpenCurrentMember(TZipArchive* zip);
int ReadCurrentMember(TZipArchive* zip, void* buffer, unsigned length);
void ArchiveClose(TZipArchive* zip);
int LocateMember(TZipArchive* zip, const char* name, int mode);

}  // namespace ProbeUI
