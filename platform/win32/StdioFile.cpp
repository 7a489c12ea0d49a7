#include "StdioFile.h"

#include "WinText.h"

std::FILE* OpenStdioFile(const std::string& name, const char* mode) {
    std::string flags = mode;
    if (flags.find('b') == std::string::npos) flags += 'b';
    const std::wstring wideMode(flags.begin(), flags.end());
    return ::_wfopen(WideName(name).c_str(), wideMode.c_str());
}

const char* NullDeviceName() {
    return "NUL";
}

int64_t NamedFileSize(const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideName(name).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The runtime (msvcrt) has no unlocked fwrite; the lock is one per line only.
std::size_t WriteUnlocked(const void* bytes, std::size_t count, std::FILE* stream) {
    return std::fwrite(bytes, 1, count, stream);
}

int PutUnlocked(int c, std::FILE* stream) {
    return _putc_nolock(c, stream);
}
