/*
 * Opens C streams in binary mode by name, with two special names leading to the standard streams,
 * and offers small helpers for file size and fast output.
 */
#include "StdioFile.h"

#include "StreamInput.h"
#include "WinText.h"

#include <fcntl.h>
#include <io.h>

std::FILE* OpenStdioFile(const std::string& name, const char* mode) {
    std::string flags = mode;
    // Without the b the runtime would translate line ends; "w" becomes "wb".
    if (flags.find('b') == std::string::npos) flags += 'b';
    // The standard streams themselves, whatever they were redirected to.
    for (std::FILE* standard : {stdin, stdout}) {
        if (name != (standard == stdin ? StandardInputName() : StandardOutputName())) continue;
        // The stream gets a duplicate descriptor, so closing it leaves the real stdin or stdout
        // open.
        const int copy = ::_dup(::_fileno(standard));
        if (copy < 0) return nullptr;
        ::_setmode(copy, _O_BINARY);
        std::FILE* file = ::_fdopen(copy, flags.c_str());
        if (file == nullptr) ::_close(copy);
        return file;
    }
    const std::wstring wideMode(flags.begin(), flags.end());
    return ::_wfopen(WideName(name).c_str(), wideMode.c_str());
}

const char* NullDeviceName() {
    return "NUL";
}

int64_t NamedFileSize(const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A missing file and a directory both give 0, just like an empty file.
    if (!::GetFileAttributesExW(WideName(name).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    // High part 1 and low part 5 make 4294967301.
    return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The runtime (msvcrt) has no unlocked fwrite; the lock is one per line only.
std::size_t WriteUnlocked(const void* bytes, std::size_t count, std::FILE* stream) {
    return std::fwrite(bytes, 1, count, stream);
}

int PutUnlocked(int c, std::FILE* stream) {
    // Takes no lock, so no other thread may use the stream meanwhile.
    return _putc_nolock(c, stream);
}
