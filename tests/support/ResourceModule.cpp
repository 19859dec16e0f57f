/*
 * Builds a resource module: Add only collects resources, and Load copies this executable to a
 * temporary file, writes the resources into it with the update-resource calls and loads it as a
 * data file, which the destructor frees and deletes.
 */
#include "ResourceModule.h"

namespace winharness {

// The module is freed before the file is deleted, since Windows keeps a loaded file mapped.
ResourceModule::~ResourceModule() {
    if (m_module != NULL)
        FreeLibrary(m_module);
    if (!m_path.empty())
        DeleteFileA(m_path.c_str());
}

void ResourceModule::Add(const char* type, WORD id, const std::string& bytes) {
    m_resources.push_back({type, id, bytes});
}

HMODULE ResourceModule::Load() {
    char self[MAX_PATH] = "", folder[MAX_PATH] = "", path[MAX_PATH] = "";
    GetModuleFileNameA(NULL, self, sizeof self);
    GetTempPathA(sizeof folder, folder);
    // With a unique number of 0, GetTempFileNameA creates an empty file of that name, and
    // CopyFileA with FALSE may overwrite it.
    if (!GetTempFileNameA(folder, "rpm", 0, path) || !CopyFileA(self, path, FALSE))
        return NULL;
    // Recorded before the update, so the destructor deletes the copy even when a later step fails.
    m_path = path;
    HANDLE update = BeginUpdateResourceA(path, FALSE);
    if (update == NULL)
        return NULL;
    for (Resource& r : m_resources) {
        if (!UpdateResourceA(update, r.type.c_str(), MAKEINTRESOURCEA(r.id),
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), &r.bytes[0],
                             static_cast<DWORD>(r.bytes.size()))) {
            // TRUE discards every update written so far.
            EndUpdateResourceA(update, TRUE);
            return NULL;
        }
    }
    if (!EndUpdateResourceA(update, FALSE))
        return NULL;
    // As a data file, no code in the copy runs; only its resources are read.
    m_module = LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
    return m_module;
}

}  // namespace winharness
