#include "SystemIo.h"

#include <unistd.h>

namespace {

SystemIo realSystemIo() {
    return SystemIo{::read, ::write, ::fsync, ::close};
}

SystemIo currentTable = realSystemIo();

} // namespace

SystemIo& CurrentSystemIo() {
    return currentTable;
}

void ResetSystemIo() {
    currentTable = realSystemIo();
}
