// A resource module made for a test: a copy of this executable with the
// resources the test adds (UpdateResource), loaded as a data file. Tests
// give its handle to the framework as the resource module, so loaders of
// "ZIPRES" archives and "xml" layouts read real resources.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace winharness {

class ResourceModule {
public:
    ResourceModule() = default;
    ~ResourceModule();
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    // type: a name such as "ZIPRES" or "xml"; id: the resource's number.
    void Add(const char* type, WORD id, const std::string& bytes);
    // Writes the copy and loads it; null on failure.
    HMODULE Load();

private:
    struct Resource {
        std::string type;
        WORD id;
        std::string bytes;
    };
    std::vector<Resource> m_resources;
    std::string m_path;
    HMODULE m_module = NULL;
};

}  // namespace winharness
