/*
 * Holds the table of system calls that the other platform code reaches through CurrentSystemIo.
 * That function returns a reference, so an entry replaced there redirects every later call made
 * through the table, until ResetSystemIo restores the real ones. The table is a single global
 * without a lock.
 */
#include "SystemIo.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// openat takes its mode through varargs; the table wants a plain signature.
int openAt(int folder, const char* name, int flags, mode_t mode) {
    return ::openat(folder, name, flags, mode);
}

// Linux's; elsewhere the sync before the output takes its name does all the writing.
int writeBehind([[maybe_unused]] int file, [[maybe_unused]] int64_t from,
                [[maybe_unused]] int64_t count) {
#ifdef SYNC_FILE_RANGE_WRITE
    // Starts the writing without making anything durable; a count of 0 means up to the end of the
    // file.
    return ::sync_file_range(file, from, count, SYNC_FILE_RANGE_WRITE);
#else
    return 0;
#endif
}

// Linux's; elsewhere the sync of each file does it all.
int syncFileSystem([[maybe_unused]] int file) {
#ifdef __linux__
    return ::syncfs(file);
#else
    return 0;
#endif
}

int64_t unwrittenBytes() {
#ifdef __linux__
    std::FILE* info = std::fopen("/proc/meminfo", "re");
    if (info == nullptr) return -1;
    char line[256];
    int64_t kib = 0;
    int found = 0;
    while (found < 2 && std::fgets(line, sizeof line, info) != nullptr) {
        long long value = 0;
        // The colon keeps "WritebackTmp:" from matching. With 300 kB dirty and 20 kB in writeback
        // the result is 327680 bytes; unless both are found it is -1, for unknown.
        if (std::sscanf(line, "Dirty: %lld kB", &value) == 1 ||
            std::sscanf(line, "Writeback: %lld kB", &value) == 1) {
            kib += value;
            ++found;
        }
    }
    std::fclose(info);
    return found == 2 ? kib * 1024 : -1;
#else
    return -1;
#endif
}

SystemIo currentTable = RealSystemIo();

} // namespace

SystemIo RealSystemIo() {
    // The entries are matched by position, so their order must follow the struct's members.
    return SystemIo{::read,   ::write,    ::fsync,     ::close,        openAt,
                    ::linkat, ::renameat, writeBehind, syncFileSystem, unwrittenBytes};
}

SystemIo& CurrentSystemIo() {
    return currentTable;
}

void ResetSystemIo() {
    currentTable = RealSystemIo();
}

int64_t CurrentOffset(FileHandle file) {
    return ::lseek(file, 0, SEEK_CUR);
}

bool IsSameFile(FileHandle file, const char* name) {
    struct stat open {
    }, named{};
    return ::fstat(file, &open) == 0 && ::stat(name, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}
