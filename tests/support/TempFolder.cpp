/*
 * Implements the scratch folder: the constructor picks a unique name and creates it, Write creates
 * sub-folders and writes files through zipfix::WriteBytes while recording both, and the destructor
 * removes what was recorded.
 */
#include "TempFolder.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>

#include "ZipWriter.h"

namespace tempfix {

TempFolder::TempFolder(const std::string& tag) {
    // The counter keeps folders of one process apart: the first with tag "zip" is
    // "rp-zip-<pid>-0\".
    static std::atomic<int> counter{0};
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    m_path = std::string(temp) + "rp-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(counter++) + "\\";
    // Only folders this object created are recorded, so an existing folder is never removed.
    if (CreateDirectoryA(m_path.c_str(), NULL))
        m_folders.push_back(m_path);
}

TempFolder::~TempFolder() {
    // Files go first, then folders newest first, since RemoveDirectoryA removes only empty
    // folders.
    for (const std::string& f : m_files) DeleteFileA(f.c_str());
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) RemoveDirectoryA(it->c_str());
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) {
    // For "a\b\c.txt" this creates "a" and then "a\b" before the file is written; a folder that
    // already exists is not recorded.
    for (size_t slash = name.find('\\'); slash != std::string::npos;
         slash = name.find('\\', slash + 1)) {
        std::string folder = m_path + name.substr(0, slash);
        if (CreateDirectoryA(folder.c_str(), NULL))
            m_folders.push_back(folder);
    }
    std::string path = m_path + name;
    if (!zipfix::WriteBytes(path, bytes))
        return std::string();
    m_files.push_back(path);
    return path;
}

}  // namespace tempfix
