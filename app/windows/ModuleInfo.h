// What the program knows about its own file: the folder it runs from and the
// version in its version resource.
#pragma once

#include <string>

// The running module's folder: its path cut before the last '\' or '/'
// that is a character of the system code page, not the trail byte of one
// (a path without either is returned whole).
std::string ModuleDirectory();
// The folder part of path, by the same rule.
std::string DirectoryOf(const std::string& path);

struct FileVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
};
// The program file's own version; all 0 when it cannot be read.
FileVersion ReadFileVersion();
// "major.minor.build" (the revision is not shown).
std::string FormatVersion(const FileVersion& version);
