// The few system calls the file streams and the scratch file make, behind replaceable
// function pointers.
// Production code never touches this table; tests swap entries to inject I/O faults
// (a full disk on the Nth write, short writes, read errors, failing syncs) without
// LD_PRELOAD or special files.
#pragma once

#include <sys/types.h>

struct SystemIo {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
};

// The table in use. Tests may assign entries and must restore them with ResetSystemIo().
SystemIo& CurrentSystemIo();
void ResetSystemIo();
