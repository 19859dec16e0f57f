// The zip reader over archives built by the test zip writer: the three
// sources, the end-record search, lookups, entries and their times, memory
// (piecewise and whole), file and handle extraction, damaged members, result
// codes, and the corruption sweep.
#include "UICommon.h"

#include "UIZip.h"

#include "CorruptionSweep.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace ProbeUI;
using zipfix::BuildZip;
using zipfix::ZipArchive;
using zipfix::ZipMember;

namespace {

// The raw codes CUIZip::Open is expected to return for the two kinds of refusal in
// RefusesWhatIsNotAnArchive.
const DWORD kNoEndRecord = static_cast<DWORD>(-1);
const DWORD kNotAnArchive = static_cast<DWORD>(-103);

std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    // Deterministic bytes. The i >> 5 term shifts the sequence every 32 bytes, so it does not
    // repeat every 256 bytes. For example, with seed 1, bytes 0 and 1 are 13 and 20.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed * 13 + (i >> 5)) & 0xFF);
    return s;
}

// The lines repeat, so deflate shrinks the text; CountAttributesAndDosTimes relies on that.
std::string XmlText(size_t repeats) {
    std::string s = "<Window size=\"480,320\">\n";
    for (size_t i = 0; i < repeats; ++i)
        s += "  <Label name=\"l" + std::to_string(i) + "\" text=\"rate\" pos=\"1,2,3,4\"/>\n";
    return s + "</Window>\n";
}

// Method 8 is deflate and method 0 is stored, as in the zip format.
ZipMember Member(const std::string& name, const std::string& data, unsigned method) {
    ZipMember m;
    m.name = name;
    m.data = data;
    m.method = method;
    return m;
}

// A skin-like archive: deflated and stored files, a directory, and a member
// whose CRC and sizes follow its data.
ZipArchive SampleArchive() {
    // Tests rely on these indexes: 0 is deflated XML, 1 is a stored 700-byte file, 2 is a
    // directory (attribute 0x10), and 3 has general-purpose flag bit 3 set, so its CRC and sizes
    // come in a data descriptor.
    ZipArchive a;
    a.members.push_back(Member("main.xml", XmlText(40), 8));
    a.members.push_back(Member("img/bk_tab.png", Pattern(700, 1), 0));
    ZipMember dir = Member("img/", "", 0);
    dir.externalAttributes = 0x10;
    a.members.push_back(dir);
    ZipMember described = Member("user-info.xml", XmlText(9), 8);
    described.flags = 8;
    a.members.push_back(described);
    return a;
}

UIZipHandle* OpenMemory(const std::string& bytes) {
    // ZipOpen takes a non-const pointer, hence the cast. The size is narrowed to unsigned.
    return ZipOpen(const_cast<char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                   UIZIP_MEMORY);
}

// The last result, told by its text.
bool LastResultIs(DWORD code) {
    char last[80], expected[80];
    // Codes are compared by their texts, so any two codes without their own text count as equal;
    // RefusesWhatIsNotAnArchive uses 0x12345 for that.
    ZipResultText(1, last, sizeof last);
    ZipResultText(code, expected, sizeof expected);
    return strcmp(last, expected) == 0;
}

// Every member as "name|compressed|uncompressed|attributes|bytes".
std::vector<std::string> Listing(UIZipHandle* h) {
    std::vector<std::string> out;
    TUIZipEntry e;
    // Index -1 asks for the member count, which comes back in e.index.
    EXPECT_EQ(0u, ZipGetEntry(h, -1, &e));
    int count = e.index;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(0u, ZipGetEntry(h, i, &e)) << i;
        // Each member is extracted whole into a buffer of its uncompressed size. For the directory
        // the size is 0, and &bytes[0] still points to valid storage.
        std::string bytes(static_cast<size_t>(e.uncompressedSize), '\0');
        EXPECT_EQ(0u, ZipExtractWhole(h, i, &bytes[0], static_cast<unsigned>(bytes.size())))
            << e.name;
        out.push_back(std::string(e.name) + "|" + std::to_string(e.compressedSize) + "|" +
                      std::to_string(e.uncompressedSize) + "|" + std::to_string(e.attributes) +
                      "|" + bytes);
    }
    return out;
}

std::string TempPath(const std::string& leaf) {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    // The process id and leaf name keep paths apart between runs and between tests.
    return std::string(dir) + "rp-zip-" + std::to_string(GetCurrentProcessId()) + "-" + leaf;
}

bool IsDirectory(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // A path counts as a directory only if it exists and carries the directory attribute.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The process's working directory moved to a fresh temporary directory.
class ScopedWorkDir {
public:
    // Saves the current directory, then creates a per-process temporary directory and makes it
    // current. Relative extraction targets land inside it. The destructor restores the saved
    // directory but leaves the new one in place.
    explicit ScopedWorkDir(const char* leaf = "cwd") {
        GetCurrentDirectoryA(sizeof m_saved, m_saved);
        path_ = TempPath(leaf);
        CreateDirectoryA(path_.c_str(), NULL);
        SetCurrentDirectoryA(path_.c_str());
    }
    ~ScopedWorkDir() { SetCurrentDirectoryA(m_saved); }
    const std::string& path() const { return path_; }

private:
    char m_saved[MAX_PATH];
    std::string path_;
};

// Every file and directory below dir, as paths relative to it, sorted.
std::vector<std::string> Tree(const std::string& dir, const std::string& prefix = "") {
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    // Enumerates dir one level at a time, recursing into subdirectories with the prefix extended
    // by the directory name and a backslash.
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        out.push_back(prefix + name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            std::vector<std::string> below = Tree(dir + "\\" + name, prefix + name + "\\");
            out.insert(out.end(), below.begin(), below.end());
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // Sorting after the subtrees are merged orders the whole list by bytes. So "img" comes before
    // "img\\...".
    std::sort(out.begin(), out.end());
    return out;
}

SYSTEMTIME ToSystemTime(const FILETIME& ft) {
    // Zero-initialized, so a time that fails to convert prints as all zeros instead of garbage.
    SYSTEMTIME st = {};
    FileTimeToSystemTime(&ft, &st);
    return st;
}

std::string Ymdhms(const FILETIME& ft) {
    SYSTEMTIME st = ToSystemTime(ft);
    char buf[32];
    snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay,
             st.wHour, st.wMinute, st.wSecond);
    return buf;
}

}  // namespace

// ------------------------------------------------------------------ sources

TEST(ZipOpen, SameMembersFromMemoryFileAndHandle) {
    ZipArchive a = SampleArchive();
    const std::string plain = BuildZip(a);
    // A 1,000-byte prefix ahead of the archive, as when an archive is appended to other data. The
    // listing must not change.
    a.prefix = Pattern(1000, 9);
    const std::string prefixed = BuildZip(a);
    const std::string path = TempPath("prefixed.bin");
    ASSERT_TRUE(zipfix::WriteBytes(path, prefixed));

    UIZipHandle* h = OpenMemory(plain);
    ASSERT_NE(nullptr, h);
    const std::vector<std::string> expected = Listing(h);
    // Four members, each with its extracted bytes, form the reference for the other sources.
    ASSERT_EQ(4u, expected.size());
    EXPECT_EQ(0u, ZipClose(h));

    h = OpenMemory(prefixed);
    ASSERT_NE(nullptr, h) << "memory after 1,000 bytes";
    EXPECT_EQ(expected, Listing(h));
    ZipClose(h);

    // For a file source, the pointer is the path and the size is unused (0).
    h = ZipOpen(const_cast<char*>(path.c_str()), 0, UIZIP_FILE);
    ASSERT_NE(nullptr, h) << "file";
    EXPECT_EQ(expected, Listing(h));
    ZipClose(h);

    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // The handle is positioned past the 1,000-byte prefix before it is handed over.
    SetFilePointer(file, 1000, NULL, FILE_BEGIN);
    h = ZipOpen(file, 0, UIZIP_HANDLE);
    ASSERT_NE(nullptr, h) << "handle";
    EXPECT_EQ(expected, Listing(h));
    ZipClose(h);
    // The reader read through its own duplicate; the caller's handle is open.
    EXPECT_NE(INVALID_FILE_SIZE, GetFileSize(file, NULL));
    CloseHandle(file);
    DeleteFileA(path.c_str());
}

TEST(ZipOpen, EndRecordFoundBehindCommentsUpToTheLimit) {
    struct {
        size_t commentLength;
        bool opens;
    } cases[] = {{0, true},     {1, true},    {1020, true},  {1024, true}, {1030, true},
                 {2048, true},  {5000, true}, {65513, true},  // end record + comment = 65,535
                 {65514, false}};
    for (const auto& c : cases) {
        ZipArchive a = SampleArchive();
        // The end record is 22 bytes. So a 65,513-byte comment makes the record and comment
        // exactly 65,535 bytes, and one byte more puts the record out of the search.
        a.comment = std::string(c.commentLength, 'c');
        const std::string bytes = BuildZip(a);
        UIZipHandle* h = OpenMemory(bytes);
        EXPECT_EQ(c.opens, h != nullptr) << "comment of " << c.commentLength;
        if (h) {
            TUIZipEntry e;
            EXPECT_EQ(0u, ZipGetEntry(h, -1, &e));
            // Every archive that opens still lists its four members, whatever the comment length.
            EXPECT_EQ(4, e.index);
            ZipClose(h);
        }
    }
}

TEST(ZipOpen, RefusesWhatIsNotAnArchive) {
    ZipArchive endOnly;
    ZipArchive otherDisk = SampleArchive();
    // Each copy changes one field of the end record: the disk number, the member count on this
    // disk, or the central directory size.
    otherDisk.thisDisk = 1;
    ZipArchive countsDiffer = SampleArchive();
    countsDiffer.membersHere = 3;
    ZipArchive directoryPastEnd = SampleArchive();
    directoryPastEnd.centralSize = 100000;
    struct {
        const char* name;
        std::string bytes;
        DWORD result;
    } cases[] = {
        {"an end record alone", BuildZip(endOnly), kNoEndRecord},
        {"nothing", "", kNoEndRecord},
        {"a signature without its record", "xxPK\x05\x06", kNoEndRecord},
        {"a text", "just some text, not an archive", kNoEndRecord},
        {"another disk", BuildZip(otherDisk), kNotAnArchive},
        {"member counts differ", BuildZip(countsDiffer), kNotAnArchive},
        {"directory past the end record", BuildZip(directoryPastEnd), kNotAnArchive},
    };
    for (const auto& c : cases) {
        CUIZip zip;
        // The class API returns the raw code, while ZipOpen returns null and records a result.
        EXPECT_EQ(c.result, zip.Open(const_cast<char*>(c.bytes.data()),
                                     static_cast<unsigned>(c.bytes.size()), UIZIP_MEMORY))
            << c.name;
        EXPECT_EQ(nullptr, OpenMemory(c.bytes)) << c.name;
        // The reader's own code is passed through; it has no text.
        EXPECT_TRUE(LastResultIs(0x12345)) << c.name;
    }

    // A null memory source and an unknown source kind (7) are both expected to give 0x10000. A
    // path that cannot be opened gives 0x200.
    EXPECT_EQ(nullptr, ZipOpen(nullptr, 10, UIZIP_MEMORY));
    EXPECT_TRUE(LastResultIs(0x10000));
    EXPECT_EQ(nullptr, ZipOpen((void*)"x", 1, 7));
    EXPECT_TRUE(LastResultIs(0x10000));
    EXPECT_EQ(nullptr, ZipOpen((void*)"no-such-dir\\no.zip", 0, UIZIP_FILE));
    EXPECT_TRUE(LastResultIs(0x200));

    HANDLE readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, NULL, 0));
    // A pipe has no end to search from, so opening it through a handle fails with 0x2000000.
    EXPECT_EQ(nullptr, ZipOpen(readEnd, 0, UIZIP_HANDLE));
    EXPECT_TRUE(LastResultIs(0x2000000)) << "a pipe cannot be searched from its end";
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
}

// ------------------------------------------------------------ entries, names

TEST(ZipLookup, BackslashesCaseAndLongNames) {
    ZipArchive a = SampleArchive();
    // Names of 255 and 300 characters become members 4 and 5.
    a.members.push_back(Member(std::string(255, 'n'), "255", 0));
    a.members.push_back(Member(std::string(300, 'm'), "300", 0));
    const std::string bytes = BuildZip(a);
    UIZipHandle* h = OpenMemory(bytes);
    ASSERT_NE(nullptr, h);

    struct {
        std::string request;
        bool ignoreCase;
        int index;
    } cases[] = {
        {"img\\bk_tab.png", false, 1},
        {"img/bk_tab.png", false, 1},
        {"IMG\\BK_TAB.PNG", true, 1},
        {"IMG\\BK_TAB.PNG", false, -1},
        {"user-info.xml", false, 3},
        {"user-info", true, -1},
        {"main.xml2", true, -1},
        {std::string(255, 'n'), false, 4},
        {std::string(300, 'm'), false, -1},  // 256 or more characters: never found
        {std::string(256, 'm'), true, -1},   // nor a prefix of a longer name
    };
    for (const auto& c : cases) {
        // Preset to 99, so a miss must actively set the index to -1, along with e.index.
        int index = 99;
        TUIZipEntry e;
        DWORD r = ZipFindEntry(h, c.request.c_str(), c.ignoreCase, &index, &e);
        EXPECT_EQ(c.index, index) << c.request.substr(0, 20);
        EXPECT_EQ(c.index, e.index) << c.request.substr(0, 20);
        EXPECT_EQ(c.index < 0 ? 0x500u : 0u, r) << c.request.substr(0, 20);
    }

    // The long name is reached by index, cut to 259 characters.
    TUIZipEntry e;
    ASSERT_EQ(0u, ZipGetEntry(h, 5, &e));
    // Reached by index, the 300-character name is cut to 259 characters.
    EXPECT_EQ(std::string(259, 'm'), e.name);
    ZipClose(h);
}

TEST(ZipEntry, CountAttributesAndDosTimes) {
    ZipArchive a = SampleArchive();
    // In the results, 0x01 is read-only, 0x02 hidden, 0x04 system, 0x10 directory, 0x20 archive
    // and 0x80 normal. 0x00800000 puts the Unix owner-write bit (0200 octal) in the high half, so
    // member 1 is not read-only.
    a.members[0].externalAttributes = 0x20;  // no Unix owner-write bit: read-only
    a.members[1].externalAttributes = 0x00800000 | 0x02 | 0x04;
    a.members[2].externalAttributes = 0x40000000;  // Unix directory
    a.members[2].dosDateTime = 0x01E00000;         // month 15: no such date
    a.members[3].dosDateTime = 0x00210000;         // month 1, day 1 of 1980, midnight
    const std::string bytes = BuildZip(a);
    UIZipHandle* h = OpenMemory(bytes);
    ASSERT_NE(nullptr, h);

    TUIZipEntry e;
    // Filled with 0x55 so the count query must visibly clear the name, the attributes and the
    // size.
    memset(&e, 0x55, sizeof e);
    EXPECT_EQ(0u, ZipGetEntry(h, -1, &e));
    EXPECT_EQ(4, e.index);
    EXPECT_STREQ("", e.name);
    EXPECT_EQ(0u, e.attributes);
    EXPECT_EQ(0, e.uncompressedSize);
    // Index 4 is one past the last member and -2 is below -1; both are bad arguments.
    EXPECT_EQ(0x10000u, ZipGetEntry(h, 4, &e));
    EXPECT_EQ(0x10000u, ZipGetEntry(h, -2, &e));

    ASSERT_EQ(0u, ZipGetEntry(h, 0, &e));
    EXPECT_EQ(0x80u | 0x20u | 0x01u, e.attributes);
    EXPECT_EQ("2025-04-12 13:17:34", Ymdhms(e.modificationTime));
    // Without an extended timestamp, access and creation times equal the modification time.
    EXPECT_EQ(Ymdhms(e.modificationTime), Ymdhms(e.accessTime));
    EXPECT_EQ(Ymdhms(e.modificationTime), Ymdhms(e.creationTime));
    EXPECT_EQ(static_cast<long>(a.members[0].data.size()), e.uncompressedSize);
    EXPECT_LT(e.compressedSize, e.uncompressedSize);
    ASSERT_EQ(0u, ZipGetEntry(h, 1, &e));
    EXPECT_EQ(0x80u | 0x02u | 0x04u, e.attributes);
    // A stored member has equal compressed and uncompressed sizes.
    EXPECT_EQ(e.compressedSize, e.uncompressedSize);
    ASSERT_EQ(0u, ZipGetEntry(h, 2, &e));
    EXPECT_EQ(0x80u | 0x10u | 0x01u, e.attributes);
    EXPECT_EQ(0u, e.modificationTime.dwLowDateTime | e.modificationTime.dwHighDateTime)
        << "a date that does not convert is skipped";
    ASSERT_EQ(0u, ZipGetEntry(h, 3, &e));
    EXPECT_EQ("1980-01-01 00:00:00", Ymdhms(e.modificationTime));
    ZipClose(h);
}

TEST(ZipEntry, ExtendedTimestampReplacesTheDosTimes) {
    // Times in seconds since 1970, as written by zipfix::UtExtra with its flags byte.
    const int32_t t1 = 1700000000;  // 2023-11-14 22:13:20 UTC
    const int32_t t2 = 1000000000;  // 2001-09-09 01:46:40 UTC
    struct {
        const char* name;
        std::string extra;
        const char* modified;
        const char* accessed;
        const char* created;
    } cases[] = {
        {"flags 5", zipfix::UtExtra(5, {t1, t2}), "2023-11-14 22:13:20", "2025-04-12 13:17:34",
         "2001-09-09 01:46:40"},
        {"after another sub-field",
         std::string("\x0a\x00\x04\x00zzzz", 8) + zipfix::UtExtra(1, {t2}), "2001-09-09 01:46:40",
         "2025-04-12 13:17:34", "2025-04-12 13:17:34"},
        {"fewer times than its flags", zipfix::UtExtra(7, {t1}), "2023-11-14 22:13:20",
         "2025-04-12 13:17:34", "2025-04-12 13:17:34"},
        {"longer than the field", zipfix::UtExtra(1, {t1}).substr(0, 7), "2025-04-12 13:17:34",
         "2025-04-12 13:17:34", "2025-04-12 13:17:34"},
        {"no flags byte", std::string("UT\0\0", 4), "2025-04-12 13:17:34", "2025-04-12 13:17:34",
         "2025-04-12 13:17:34"},
    };
    for (const auto& c : cases) {
        ZipArchive a;
        ZipMember m = Member("t.txt", "times", 8);
        m.localExtra = c.extra;
        a.members.push_back(m);
        const std::string bytes = BuildZip(a);
        UIZipHandle* h = OpenMemory(bytes);
        ASSERT_NE(nullptr, h) << c.name;
        TUIZipEntry e;
        ASSERT_EQ(0u, ZipGetEntry(h, 0, &e)) << c.name;
        EXPECT_EQ(c.modified, Ymdhms(e.modificationTime)) << c.name;
        EXPECT_EQ(c.accessed, Ymdhms(e.accessTime)) << c.name;
        EXPECT_EQ(c.created, Ymdhms(e.creationTime)) << c.name;
        ZipClose(h);
    }
}

// --------------------------------------------------------------- extraction

TEST(ZipExtract, PiecewiseInto100ByteBlocks) {
    for (unsigned method : {8u, 0u}) {
        ZipArchive a;
        a.members.push_back(Member("first", "x", method));
        a.members.push_back(Member("piece", Pattern(1234, 3), method));
        const std::string bytes = BuildZip(a);
        UIZipHandle* h = OpenMemory(bytes);
        ASSERT_NE(nullptr, h);
        std::string got;
        char block[100];
        int pieces = 0;
        DWORD r;
        // 1,234 bytes in 100-byte blocks: 13 calls return 0x600, the last one carrying 34 bytes,
        // and a final call returns 0 with nothing more. Only the first 1,234 - got.size() bytes of
        // each block are kept.
        while ((r = ZipExtract(h, 1, block, sizeof block, UIZIP_MEMORY)) == 0x600u) {
            ASSERT_LT(++pieces, 100);
            got.append(block, std::min<size_t>(sizeof block, 1234 - got.size()));
        }
        EXPECT_EQ(0u, r);
        EXPECT_EQ(13, pieces) << "method " << method;
        EXPECT_EQ(a.members[1].data, got) << "method " << method;
        // Another operation in between closes the member: it starts again.
        EXPECT_EQ(0x600u, ZipExtract(h, 1, block, sizeof block, UIZIP_MEMORY));
        TUIZipEntry e;
        // Any other call on the handle in between also restarts the member, so the block again
        // equals the first 100 bytes.
        ZipGetEntry(h, 0, &e);
        EXPECT_EQ(0x600u, ZipExtract(h, 1, block, sizeof block, UIZIP_MEMORY));
        EXPECT_EQ(0, memcmp(block, a.members[1].data.data(), sizeof block));
        // Index 2 is past the end, -1 is not a member, and 4 is not a destination kind; each gives
        // 0x10000.
        EXPECT_EQ(0x10000u, ZipExtract(h, 2, block, sizeof block, UIZIP_MEMORY));
        EXPECT_EQ(0x10000u, ZipExtract(h, -1, block, sizeof block, UIZIP_MEMORY));
        EXPECT_EQ(0x10000u, ZipExtract(h, 1, block, sizeof block, 4));
        ZipClose(h);
    }
}

TEST(ZipExtract, DataDescriptorMembers) {
    ZipArchive a;
    for (unsigned method : {8u, 0u}) {
        // 5,000 bytes each, one deflated and one stored, both with flag bit 3.
        ZipMember m = Member("described" + std::to_string(method), Pattern(5000, method), method);
        m.flags = 8;
        a.members.push_back(m);
    }
    // Without flag bit 3 the zeros of the local header must match: they do not.
    ZipMember plain = Member("undescribed", "abc", 8);
    plain.localCrc = 0;
    plain.localUncompressedSize = 0;
    a.members.push_back(plain);
    const std::string bytes = BuildZip(a);
    UIZipHandle* h = OpenMemory(bytes);
    ASSERT_NE(nullptr, h);
    for (int i = 0; i < 2; ++i) {
        std::string out(5000, '\0');
        EXPECT_EQ(0u, ZipExtractWhole(h, i, &out[0], 5000)) << i;
        EXPECT_EQ(a.members[i].data, out) << i;
    }
    TUIZipEntry e;
    // The zeroed local fields disagree with the central directory, so member 2 is reported
    // corrupt.
    EXPECT_EQ(0x700u, ZipGetEntry(h, 2, &e));
    ZipClose(h);
}

TEST(ZipExtract, MethodMismatchOrUnknownMethod) {
    ZipArchive a;
    ZipMember mismatch = Member("mismatch", "data", 8);
    // The local header says stored while the central directory says deflate. Method 12 is not
    // handled at all.
    mismatch.localMethod = 0;
    a.members.push_back(mismatch);
    ZipMember bzip2 = Member("bzip2", "data", 12);
    a.members.push_back(bzip2);
    const std::string bytes = BuildZip(a);
    UIZipHandle* h = OpenMemory(bytes);
    ASSERT_NE(nullptr, h);
    for (int i = 0; i < 2; ++i) {
        TUIZipEntry e;
        // Both members are reported corrupt by the entry query, and both extraction paths fail
        // with 0x5000000.
        EXPECT_EQ(0x700u, ZipGetEntry(h, i, &e)) << i;
        char block[16];
        EXPECT_EQ(0x5000000u, ZipExtract(h, i, block, sizeof block, UIZIP_MEMORY)) << i;
        EXPECT_EQ(0x5000000u, ZipExtractWhole(h, i, block, sizeof block)) << i;
    }
    ZipClose(h);
}

// Damaged members end with a failure (and a piecewise read stops) instead of
// looping, reading outside the source or reporting success.
TEST(ZipExtract, DamagedMembersFail) {
    const std::string data = Pattern(3000, 5);
    const std::string packed = zipfix::RawDeflate(data);
    struct {
        const char* name;
        ZipMember member;
        DWORD whole;
        DWORD piecewiseEnd;  // the result after the 0x600s
    } cases[] = {
        {"wrong CRC", Member("m", data, 8), 0x700, 0},
        {"stored, sizes disagree", Member("m", data, 0), 0x5000000, 0x5000000},
        {"deflate stream cut short", Member("m", data, 8), 0x5000000, 0x5000000},
        {"more bytes promised than the stream holds", Member("m", data, 8), 0x700, 0},
        {"data past the end of the source", Member("m", data, 8), 0x5000000, 0x5000000},
        {"garbage instead of deflate", Member("m", data, 8), 0x5000000, 0x5000000},
    };
    // The CRC differs from the real one in a single bit.
    cases[0].member.crc = zipfix::Crc32(data) ^ 1;
    // The member is stored, but only 2,000 of its 3,000 bytes are present, under a declared
    // compressed size of 2,000.
    cases[1].member.compressedSize = 2000;
    cases[1].member.payload = data.substr(0, 2000);
    cases[2].member.payload = packed.substr(0, packed.size() / 2);
    cases[3].member.flags = 8;
    // With a data descriptor, 3,500 bytes are promised where the stream yields 3,000.
    cases[3].member.uncompressedSize = 3500;
    // The compressed size reaches 5,000 bytes past the real stream, beyond the end of the archive.
    cases[4].member.compressedSize = static_cast<uint32_t>(packed.size() + 5000);
    cases[5].member.payload = std::string(packed.size(), '\xFF');
    for (auto& c : cases) {
        ZipArchive a;
        a.members.push_back(c.member);
        const std::string bytes = BuildZip(a);
        UIZipHandle* h = OpenMemory(bytes);
        ASSERT_NE(nullptr, h) << c.name;
        // 4,000 bytes fit both the real 3,000 bytes and the promised 3,500.
        std::string out(4000, '\0');
        EXPECT_EQ(c.whole, ZipExtractWhole(h, 0, &out[0], 4000)) << c.name;
        DWORD r;
        int calls = 0;
        // The 100-call cap turns an endless run of 0x600 results into a test failure.
        while ((r = ZipExtract(h, 0, &out[0], 100, UIZIP_MEMORY)) == 0x600u)
            ASSERT_LT(++calls, 100) << c.name;
        EXPECT_EQ(c.piecewiseEnd, r) << c.name;
        ZipClose(h);
    }
}

TEST(ZipExtract, ToFilesDirectoriesAndHandles) {
    ScopedWorkDir work;
    ZipArchive a = SampleArchive();
    ZipMember badCrc = Member("bad.txt", "not what the CRC says", 8);
    badCrc.crc = 1;
    a.members.push_back(badCrc);
    // Member 1 carries a modification time in an extended timestamp, and the written file must
    // take it on.
    a.members[1].localExtra = zipfix::UtExtra(1, {1700000000});
    const std::string bytes = BuildZip(a);
    UIZipHandle* h = OpenMemory(bytes);
    ASSERT_NE(nullptr, h);

    // Both kinds of separator are accepted, and the missing directories sub and deeper are
    // created.
    EXPECT_EQ(0u, ZipExtract(h, 1, (void*)"sub\\deeper/tab.png", 0, UIZIP_FILE));
    EXPECT_EQ(a.members[1].data, zipfix::ReadBytes(work.path() + "\\sub\\deeper\\tab.png"));
    HANDLE f = CreateFileA("sub\\deeper\\tab.png", GENERIC_READ, FILE_SHARE_READ, NULL,
                           OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    FILETIME written;
    // Only the last-write time is read.
    GetFileTime(f, NULL, NULL, &written);
    CloseHandle(f);
    EXPECT_EQ("2023-11-14 22:13:20", Ymdhms(written));

    // A directory member makes its path under the base directory, but never
    // an absolute path or one that climbs out with "..".
    EXPECT_EQ(0u, ZipExtract(h, 2, (void*)"made/here", 0, UIZIP_FILE));
    EXPECT_TRUE(IsDirectory(work.path() + "\\made\\here"));
    const std::string outside = TempPath("escaped");
    // The three targets escape the base in three ways: a relative "..", ".." after a subdirectory,
    // and an absolute path. Each still returns 0, but no directory appears outside.
    for (const std::string& target :
         {std::string("../") + outside.substr(outside.rfind('\\') + 1),
          std::string("made\\..\\..\\") + outside.substr(outside.rfind('\\') + 1), outside}) {
        EXPECT_EQ(0u, ZipExtract(h, 2, (void*)target.c_str(), 0, UIZIP_FILE)) << target;
        EXPECT_FALSE(IsDirectory(outside)) << target;
    }
    // Nor for the directories of a file target.
    EXPECT_EQ(0x200u, ZipExtract(h, 0, (void*)"../rp-zip-nowhere/x.xml", 0, UIZIP_FILE));

    HANDLE out = CreateFileA("handle.out", GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    EXPECT_EQ(0u, ZipExtract(h, 0, out, 0, UIZIP_HANDLE));
    // A directory member writes nothing, so handle.out holds exactly member 0.
    EXPECT_EQ(0u, ZipExtract(h, 2, out, 0, UIZIP_HANDLE)) << "a directory writes nothing";
    CloseHandle(out);
    EXPECT_EQ(a.members[0].data, zipfix::ReadBytes("handle.out"));

    // A member that fails its CRC is an error here, not a success.
    EXPECT_EQ(0x400u, ZipExtract(h, 4, (void*)"bad.txt", 0, UIZIP_FILE));
    // Index 5 is one past the last member (bad.txt is 4).
    EXPECT_EQ(0x10000u, ZipExtract(h, 5, (void*)"x", 0, UIZIP_FILE));
    ZipClose(h);
}

// Member paths that end in "誠", 0xD5 0x5C in code page 936: its trail byte
// is a backslash by value, and taking it for one made a directory of the
// path cut inside the character.
TEST(ZipExtract, PathsEndingInADoubleByteCharacterWithABackslashTrail) {
    // The member names are encoded in code page 936, so the test needs it as the active code page.
    ASSERT_EQ(936u, GetACP());
    ScopedWorkDir work("dbcs");
    ZipArchive a;
    a.members.push_back(Member("誠/main.xml", XmlText(2), 8));
    ZipMember dir = Member("made/誠", "", 0);
    dir.externalAttributes = 0x10;
    a.members.push_back(dir);
    a.members.push_back(Member("img/誠誠", Pattern(300, 2), 0));
    const std::string bytes = BuildZip(a);
    UIZipHandle* h = OpenMemory(bytes);
    ASSERT_NE(nullptr, h);

    for (const ZipMember& m : a.members) {
        int index = -1;
        TUIZipEntry e;
        ASSERT_EQ(0u, ZipFindEntry(h, m.name.c_str(), true, &index, &e)) << m.name;
        // Each member is found by its own name, then extracted to that name as a path relative to
        // the working directory.
        EXPECT_EQ(0u, ZipExtract(h, index, (void*)m.name.c_str(), 0, UIZIP_FILE)) << m.name;
    }
    ZipClose(h);

    const std::vector<std::string> expected = {"img",      "img\\誠誠", "made",
                                               "made\\誠", "誠",        "誠\\main.xml"};
    // Exactly these six paths must exist. In particular, no extra directory may come from a path
    // cut inside a character.
    EXPECT_EQ(expected, Tree(work.path()));
    EXPECT_EQ(a.members[0].data, zipfix::ReadBytes(work.path() + "\\誠\\main.xml"));
    EXPECT_EQ(a.members[2].data, zipfix::ReadBytes(work.path() + "\\img\\誠誠"));
}

// ------------------------------------------------------------ result codes

TEST(ZipResult, TextsHandlesAndTheLastResult) {
    struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {0, "Success"},
        {0x100, "Culdn't duplicate handle"},
        {0x500, "File not found in the zipfile"},
        {0x600, "Still more data to unzip"},
        {0x700, "Zipfile is corrupt or not a zipfile"},
        {0x30000, "Caller: not enough space allocated for memory zipfile"},
        {0x80000, "Caller: mixing creation and opening of zip"},
        {0x5000000, "Zip-bug: an internal error during flation"},
        {0x12345, "unknown zip result code"},
    };
    for (const auto& c : cases) {
        char text[80];
        // The returned length is that of the full text, not of what fits in the buffer.
        EXPECT_EQ(strlen(c.text), ZipResultText(c.code, text, sizeof text));
        EXPECT_STREQ(c.text, text);
    }
    char small[5] = "xxxx";
    // "Success" is 7 characters; a 5-byte buffer keeps "Succ" and a terminator, and the return is
    // still 7.
    EXPECT_EQ(7u, ZipResultText(0, small, sizeof small));
    EXPECT_STREQ("Succ", small);
    // A null buffer of size 0 only reports the length.
    EXPECT_EQ(7u, ZipResultText(0, nullptr, 0));

    TUIZipEntry e;
    // A null handle gives 0x10000 and also becomes the last result.
    EXPECT_EQ(0x10000u, ZipGetEntry(nullptr, 0, &e));
    EXPECT_TRUE(LastResultIs(0x10000));
    // A hand-built handle with 2 in its first member. ZipIsHandle rejects it, and extraction and
    // closing answer 0x80000.
    UIZipHandle creating = {2, nullptr};
    EXPECT_FALSE(ZipIsHandle(&creating));
    EXPECT_FALSE(ZipIsHandle(nullptr));
    EXPECT_EQ(0x80000u, ZipExtract(&creating, 0, nullptr, 0, UIZIP_MEMORY));
    EXPECT_EQ(0x80000u, ZipClose(&creating));
    EXPECT_EQ(0x10000u, ZipClose(nullptr));

    const std::string bytes = BuildZip(SampleArchive());
    UIZipHandle* h = OpenMemory(bytes);
    ASSERT_TRUE(ZipIsHandle(h));
    int index;
    // A miss gives 0x500 and records it as the last result.
    EXPECT_EQ(0x500u, ZipFindEntry(h, "absent", true, &index, &e));
    EXPECT_TRUE(LastResultIs(0x500));
    EXPECT_EQ(0u, ZipClose(h));
    // A successful close sets the last result back to 0.
    EXPECT_TRUE(LastResultIs(0));
}

// ---------------------------------------------------------------- the sweep

namespace {

bool IsPublicCode(DWORD r) {
    // The only results the sweep accepts from any call; any other code fails the test.
    switch (r) {
        case 0x0:
        case 0x100:
        case 0x200:
        case 0x300:
        case 0x400:
        case 0x500:
        case 0x600:
        case 0x700:
        case 0x800:
        case 0x10000:
        case 0x1000000:
        case 0x2000000:
        case 0x5000000:
            return true;
        default:
            return false;
    }
}

}  // namespace

TEST(ZipCorruption, EveryByteFlippedAndEveryCut) {
    ZipArchive a;
    a.members.push_back(Member("main.xml", XmlText(3), 8));
    a.members.push_back(Member("img/a.png", Pattern(60, 2), 0));
    ZipMember described = Member("b.xml", XmlText(1), 8);
    described.flags = 8;
    // This member uses both a data descriptor and an extended timestamp, so both paths meet the
    // corruption.
    described.localExtra = zipfix::UtExtra(5, {1700000000, 1000000000});
    a.members.push_back(described);
    a.comment = "skin";
    const std::string base = BuildZip(a);
    std::vector<std::string> originals;
    // The original data per index, compared against every successful extraction.
    for (const ZipMember& m : a.members) originals.push_back(m.data);

    int opened = 0, extracted = 0;
    sweep::ForEachCorruption(
        base, {0x00, 0x01},
        [&](const sweep::GuardedBlock& v) {
            // ZipOpen needs a writable pointer, hence mutableData. Variants that fail to open are
            // skipped.
            UIZipHandle* h = ZipOpen(v.mutableData(), v.size(), UIZIP_MEMORY);
            if (h == nullptr)
                return;
            ++opened;
            TUIZipEntry e;
            // Once an archive has opened, the count query must succeed.
            ASSERT_EQ(0u, ZipGetEntry(h, -1, &e));
            const int count = e.index;
            for (int i = 0; i < count; ++i) {
                DWORD r = ZipGetEntry(h, i, &e);
                ASSERT_TRUE(IsPublicCode(r)) << std::hex << r;
                if (r != 0)
                    continue;
                // The name must end inside the entry's own array.
                ASSERT_LT(strnlen(e.name, sizeof e.name), sizeof e.name);
                int found;
                TUIZipEntry again;
                // Corruption can make names repeat, so only the result code of the lookup is
                // checked, not the index found.
                ASSERT_TRUE(IsPublicCode(ZipFindEntry(h, e.name, true, &found, &again)));
                // Damaged sizes can be huge, so the buffer is capped at 100,000 bytes. Above that,
                // a null buffer of size 0 is passed.
                unsigned size = static_cast<unsigned long>(e.uncompressedSize) < 100000
                                    ? static_cast<unsigned>(e.uncompressedSize)
                                    : 0;
                std::string out(size, '\0');
                r = ZipExtractWhole(h, i, size ? &out[0] : nullptr, size);
                ASSERT_TRUE(IsPublicCode(r)) << std::hex << r;
                if (r == 0) {
                    ++extracted;
                    // Success means the bytes are the member's own.
                    if (i < static_cast<int>(originals.size())) {
                        ASSERT_EQ(originals[i], out) << "member " << i;
                    }
                }
                char block[512];
                int calls = 0;
                // Piecewise reading must end within 1,000 blocks of 512 bytes.
                while ((r = ZipExtract(h, i, block, sizeof block, UIZIP_MEMORY)) == 0x600u)
                    ASSERT_LT(++calls, 1000);
                ASSERT_TRUE(IsPublicCode(r)) << std::hex << r;
            }
            ZipClose(h);
        },
        240);
    // The sweep reached the members, not only the refusals.
    EXPECT_GT(opened, 100);
    // Both counts must pass 100, showing that damaged archives were opened and their members read,
    // not just refused.
    EXPECT_GT(extracted, 100);
}
