// A fresh folder for one test's files, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <set>
#include <string>

class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // The full name of an entry in the folder, as a string the engine takes.
    std::string Name(const std::string& entry) const;
    // Writes bytes to an entry (creating or replacing it) and returns its full name.
    std::string Write(const std::string& entry, const std::string& bytes) const;

  private:
    std::filesystem::path FPath;
};

// A new folder in base named prefix and a random number; throws std::runtime_error.
std::filesystem::path CreateUniqueFolder(const std::filesystem::path& base,
                                         const std::string& prefix);

// The names of the entries in a folder, sorted.
std::set<std::string> EntryNames(const std::filesystem::path& folder);

// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& name);
