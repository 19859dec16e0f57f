// A scratch folder for tests that read files: made under the temporary
// folder with a name of its own, emptied and removed when the object goes.
#pragma once

#include <string>
#include <vector>

namespace tempfix {

class TempFolder {
public:
    // tag goes into the folder's name, so leftovers can be told apart.
    explicit TempFolder(const std::string& tag);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With its trailing backslash.
    const std::string& path() const { return m_path; }
    // Writes bytes to name (backslashes make sub-folders); the full path, or
    // empty on failure.
    std::string Write(const std::string& name, const std::string& bytes);

private:
    std::string m_path;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;  // in creation order
};

}  // namespace tempfix
