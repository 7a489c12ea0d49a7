#include "SystemIo.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

SystemIo currentTable = RealSystemIo();

} // namespace

SystemIo RealSystemIo() {
    return SystemIo{::read, ::write, ::fsync, ::close};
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
