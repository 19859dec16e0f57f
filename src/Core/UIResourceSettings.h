// Where the framework's loaders find the skin: the process-wide resource
// folder and skin archive (a zip file in that folder, or a block of memory
// that stays open for the life of the process), and the module instance.
//
// The manager's static interface answers with these same settings; they live
// here on their own so the loaders (XML, images, GIF frames) need nothing
// else of the manager. ReadSkinFile is the one way those loaders get a skin
// file's bytes, from the archive when one is named, else from the folder.
#pragma once

#include "UICommon.h"

#include "UIString.h"
#include "UIZip.h"

namespace ProbeUI {

class CUIResourceSettings {
public:
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();

    // A non-empty path that does not end in a backslash or a slash gets a
    // backslash appended.
    static void SetResourcePath(const char* path);
    static CUIString GetResourcePath();

    // Names a zip file in the resource folder; with keepOpen it is opened at
    // once and its handle kept. Nothing happens when name and flag are as
    // they were.
    static void SetSkinArchive(const char* file, bool keepOpen);
    // An archive in memory, named "membuffer" and always kept open; the block
    // must outlive every load. Once "membuffer" is named, later calls keep it.
    static void SetSkinArchive(const void* data, unsigned length);
    static CUIString GetSkinArchive();
    static bool IsSkinArchiveKept();
    static UIZipHandle* GetSkinArchiveHandle();
    // Closes a kept archive and forgets its handle.
    static void CloseSkinArchive();

    enum ReadResult {
        READ_OK,
        READ_OPEN_FAILED,          // the file in the resource folder
        READ_EMPTY,                // size 0
        READ_TOO_LARGE,            // more than the caller's limit
        READ_SHORT,                // fewer bytes than the file's size
        READ_ARCHIVE_OPEN_FAILED,  // the skin archive
        READ_NOT_IN_ARCHIVE,
        READ_UNZIP_FAILED,  // short member, CRC-32 mismatch or a failed read
        READ_NO_MEMORY,
    };
    // The bytes of skin file name (a member of the skin archive when one is
    // named, else resource folder + name), at most maxBytes of them. On
    // READ_OK *bytes is a malloc block of *size bytes that the caller frees.
    static ReadResult ReadSkinFile(const char* name, unsigned maxBytes, unsigned char** bytes,
                                   unsigned* size);
};

}  // namespace ProbeUI
