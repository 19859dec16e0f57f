/*
 * Keeps the process-wide skin settings in one record reached through Settings(), which the
 * CUIResourceSettings setters write and the two file readers read. ReadSkinFile clears its
 * outputs, then reads from the resource folder when no skin archive is named, else from the
 * archive. The archive reader reuses the kept handle when there is one, and otherwise opens the
 * archive and closes it around that single read. Both readers hand out a malloc block only on
 * READ_OK and free it on every other result.
 */
#include "UICommon.h"

#include "UIResourceSettings.h"

#include "UICodePage.h"

#include <cstdlib>

namespace ProbeUI {

namespace {

// Function-local, so a static object of another file constructed before
// this one still finds them ready.
struct TResourceSettings {
    HINSTANCE instance = nullptr;
    CUIString resourcePath;
    CUIString skinArchive;
    // Can be true while skinArchiveHandle is null, after a failed ZipOpen or CloseSkinArchive;
    // ReadFromArchive then opens the archive by name for each read.
    bool skinArchiveKept = false;
    UIZipHandle* skinArchiveHandle = nullptr;
};

TResourceSettings& Settings() {
    static TResourceSettings settings;
    return settings;
}

// Marks the in-memory archive; only SetSkinArchive(data, length) compares against it.
const char kMemoryArchiveName[] = "membuffer";

CUIResourceSettings::ReadResult ReadFromFolder(const char* name, unsigned maxBytes,
                                               unsigned char** bytes, unsigned* size) {
    // The name is appended as given, e.g. "C:\\skin\\" + "main.xml".
    CUIString path = Settings().resourcePath + name;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return CUIResourceSettings::READ_OPEN_FAILED;
    CUIResourceSettings::ReadResult result = CUIResourceSettings::READ_OK;
    LARGE_INTEGER length;
    unsigned char* block = nullptr;
    // A failed size query is reported the same as a zero-length file.
    if (!GetFileSizeEx(file, &length) || length.QuadPart == 0) {
        result = CUIResourceSettings::READ_EMPTY;
    } else if (length.QuadPart > static_cast<LONGLONG>(maxBytes)) {
        result = CUIResourceSettings::READ_TOO_LARGE;
    } else if ((block = static_cast<unsigned char*>(
                    malloc(static_cast<size_t>(length.QuadPart)))) == nullptr) {
        result = CUIResourceSettings::READ_NO_MEMORY;
    } else {
        // The length is at most maxBytes, an unsigned, so it fits the DWORD of a single ReadFile.
        DWORD want = static_cast<DWORD>(length.QuadPart), got = 0;
        if (!::ReadFile(file, block, want, &got, nullptr) || got != want)
            result = CUIResourceSettings::READ_SHORT;
    }
    // The handle is closed on every path, and the outputs are written only on READ_OK, so a
    // failure leaves the nulls that ReadSkinFile set.
    CloseHandle(file);
    if (result != CUIResourceSettings::READ_OK) {
        free(block);
        return result;
    }
    *bytes = block;
    *size = static_cast<unsigned>(length.QuadPart);
    return result;
}

CUIResourceSettings::ReadResult ReadFromArchive(const char* name, unsigned maxBytes,
                                                unsigned char** bytes, unsigned* size) {
    TResourceSettings& s = Settings();
    // A kept handle is borrowed and left open; without one the archive is opened here for this
    // read only.
    UIZipHandle* zip = s.skinArchiveKept ? s.skinArchiveHandle : nullptr;
    bool ownArchive = zip == nullptr;
    if (ownArchive) {
        CUIString path = s.resourcePath + s.skinArchive;
        zip = ZipOpen(const_cast<char*>(path.GetData()), 0, UIZIP_FILE);
        if (zip == nullptr)
            return CUIResourceSettings::READ_ARCHIVE_OPEN_FAILED;
    }
    CUIResourceSettings::ReadResult result = CUIResourceSettings::READ_OK;
    TUIZipEntry entry;
    int index = -1;
    unsigned char* block = nullptr;
    if (ZipFindEntry(zip, name, true, &index, &entry) != UIZIP_SUCCESS) {
        result = CUIResourceSettings::READ_NOT_IN_ARCHIVE;
    } else if (entry.uncompressedSize == 0) {
        result = CUIResourceSettings::READ_EMPTY;
    } else if (static_cast<unsigned long>(entry.uncompressedSize) > maxBytes) {
        // Sizes past 2 GiB read as negative longs: compared unsigned.
        result = CUIResourceSettings::READ_TOO_LARGE;
    } else if ((block = static_cast<unsigned char*>(malloc(entry.uncompressedSize))) == nullptr) {
        result = CUIResourceSettings::READ_NO_MEMORY;
    } else if (ZipExtractWhole(zip, index, block, static_cast<unsigned>(entry.uncompressedSize)) !=
               UIZIP_SUCCESS) {
        result = CUIResourceSettings::READ_UNZIP_FAILED;
    }
    // Only an archive opened by this call is closed.
    if (ownArchive)
        ZipClose(zip);
    if (result != CUIResourceSettings::READ_OK) {
        free(block);
        return result;
    }
    *bytes = block;
    *size = static_cast<unsigned>(entry.uncompressedSize);
    return result;
}

}  // namespace

void CUIResourceSettings::SetInstance(HINSTANCE instance) {
    Settings().instance = instance;
}

HINSTANCE CUIResourceSettings::GetInstance() {
    return Settings().instance;
}

void CUIResourceSettings::SetResourcePath(const char* path) {
    CUIString& stored = Settings().resourcePath;
    stored = path;
    const int n = stored.GetLength();
    // UILastSeparator gives the index of the last separator, so "C:\\skin" becomes "C:\\skin\\"
    // while "C:\\skin\\" and "C:\\skin/" stay as they are; an empty path stays empty.
    if (n > 0 && UILastSeparator(stored, true) != n - 1)
        stored += '\\';
}

CUIString CUIResourceSettings::GetResourcePath() {
    return Settings().resourcePath;
}

void CUIResourceSettings::SetSkinArchive(const char* file, bool keepOpen) {
    TResourceSettings& s = Settings();
    // A null file compares as the empty name.
    if (s.skinArchive == (file ? file : "") && s.skinArchiveKept == keepOpen)
        return;
    // Closing first means a handle kept for the earlier archive is released before the name or
    // flag changes.
    CloseSkinArchive();
    s.skinArchive = file;
    s.skinArchiveKept = keepOpen;
    if (keepOpen) {
        CUIString path = s.resourcePath + s.skinArchive;
        // The path is joined with the resource path as it is now; a later SetResourcePath does not
        // reopen it. A failed open leaves the handle null.
        s.skinArchiveHandle = ZipOpen(const_cast<char*>(path.GetData()), 0, UIZIP_FILE);
    }
}

void CUIResourceSettings::SetSkinArchive(const void* data, unsigned length) {
    TResourceSettings& s = Settings();
    // A second memory block is ignored while the memory archive is named; naming a file archive
    // first replaces it.
    if (s.skinArchive == kMemoryArchiveName)
        return;
    CloseSkinArchive();
    s.skinArchive = kMemoryArchiveName;
    s.skinArchiveKept = true;
    s.skinArchiveHandle = ZipOpen(const_cast<void*>(data), length, UIZIP_MEMORY);
}

CUIString CUIResourceSettings::GetSkinArchive() {
    return Settings().skinArchive;
}

bool CUIResourceSettings::IsSkinArchiveKept() {
    return Settings().skinArchiveKept;
}

UIZipHandle* CUIResourceSettings::GetSkinArchiveHandle() {
    return Settings().skinArchiveHandle;
}

void CUIResourceSettings::CloseSkinArchive() {
    TResourceSettings& s = Settings();
    if (s.skinArchiveHandle)
        ZipClose(s.skinArchiveHandle);
    // Name and kept flag stay as they were, so later reads fall back to opening by name.
    s.skinArchiveHandle = nullptr;
}

CUIResourceSettings::ReadResult CUIResourceSettings::ReadSkinFile(const char* name,
                                                                  unsigned maxBytes,
                                                                  unsigned char** bytes,
                                                                  unsigned* size) {
    *bytes = nullptr;
    *size = 0;
    // The outputs are already cleared when a null name is refused.
    if (name == nullptr)
        return READ_OPEN_FAILED;
    // An empty archive name selects the resource folder.
    if (Settings().skinArchive.IsEmpty())
        return ReadFromFolder(name, maxBytes, bytes, size);
    return ReadFromArchive(name, maxBytes, bytes, size);
}

}  // namespace ProbeUI
