#include "SystemIo.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

int openFile(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

SystemIo realSystemIo() {
    return SystemIo{openFile, ::read, ::write, ::fsync, ::close};
}

SystemIo currentTable = realSystemIo();

} // namespace

SystemIo& CurrentSystemIo() {
    return currentTable;
}

void ResetSystemIo() {
    currentTable = realSystemIo();
}
