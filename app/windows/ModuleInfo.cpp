/*
 * Finds the running executable's directory and reads its fixed file version, formatting major,
 * minor and build as text. Both start from GetModuleFileNameA on the process's own module, and any
 * failed step yields a default FileVersion.
 */
#include "EngineCommon.h"

#include "ModuleInfo.h"

#include "UICodePage.h"

#include <cstdio>
#include <vector>

std::string DirectoryOf(const std::string& path) {
    const int cut = ProbeUI::UILastSeparator(path.c_str(), true);
    // A path with no separator found (cut below zero) is returned whole.
    return cut < 0 ? path : path.substr(0, static_cast<size_t>(cut));
}

std::string ModuleDirectory() {
    char path[256] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A name that fills the buffer may lack its terminator, so the last byte is forced to NUL.
    if (n >= sizeof path)
        path[sizeof path - 1] = '\0';
    return DirectoryOf(path);
}

FileVersion ReadFileVersion() {
    FileVersion version;
    char path[260] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A zero or buffer-filling length means failure or a cut name, so no file is read.
    if (n == 0 || n >= sizeof path)
        return version;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return version;
    // The fixed block lies near the start; a larger resource is read in part.
    std::vector<char> block(4096);
    if (!GetFileVersionInfoA(path, 0, static_cast<DWORD>(block.size()), block.data()))
        return version;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) ||
        info == nullptr || length < sizeof(VS_FIXEDFILEINFO))
        return version;
    version.major = HIWORD(info->dwFileVersionMS);
    version.minor = LOWORD(info->dwFileVersionMS);
    version.build = HIWORD(info->dwFileVersionLS);
    version.revision = LOWORD(info->dwFileVersionLS);
    return version;
}

std::string FormatVersion(const FileVersion& version) {
    char text[64];
    snprintf(text, sizeof text, "%d.%d.%d", version.major, version.minor, version.build);
    return text;
}
