#include "SystemIo.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// openat takes its mode through varargs; the table wants a plain signature.
int openAt(int folder, const char* name, int flags, mode_t mode) {
    return ::openat(folder, name, flags, mode);
}

SystemIo realSystemIo() {
    return SystemIo{::read, ::write, ::fsync, ::close, openAt, ::linkat, ::renameat};
}

SystemIo currentTable = realSystemIo();

} // namespace

SystemIo& CurrentSystemIo() {
    return currentTable;
}

void ResetSystemIo() {
    currentTable = realSystemIo();
}
