#include "TempDirectory.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

// Every completed run syncs its output to the device; on a disk that costs milliseconds per
// run and makes test times depend on whatever else the disk is doing. A memory file system,
// when there is one, keeps the syncs free. TMPDIR still wins when set.
std::filesystem::path baseFolder() {
#ifndef _WIN32
    std::error_code error;
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error))
        return "/dev/shm";
#endif
    return std::filesystem::temp_directory_path();
}

} // namespace

std::filesystem::path CreateUniqueFolder(const std::filesystem::path& base,
                                         const std::string& prefix) {
    // The process id in the name: some runtimes' random_device gives every process the same
    // numbers, and tests run in parallel.
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / (prefix + std::to_string(::getpid()) + "-" +
                                       std::to_string(random() % 1000000000));
        std::error_code error;
        // False, without an error, when the name is taken already: try another.
        if (std::filesystem::create_directory(candidate, error)) return candidate;
        if (error) break;
    }
    throw std::runtime_error("cannot create a temporary folder in " + base.string());
}

TempDirectory::TempDirectory() : FPath(CreateUniqueFolder(baseFolder(), "bytereplace-")) {}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // Tests may leave entries without write permission; make them removable first.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
}

std::string TempDirectory::Name(const std::string& entry) const {
    return (FPath / entry).string();
}

std::string TempDirectory::Write(const std::string& entry, const std::string& bytes) const {
    const std::string name = Name(entry);
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + name);
    return name;
}

std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> EntryNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}
